// One face of an avatar (open or closed eyes): it requests the face template, adds its instance,
// reads the face elements and the skin colour and keeps the composed face texture. Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class DRE_Texture;
class SGA_Face;

class SGS_Face : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGS_Face)

public:
    using Text = MOS_StringT<24, 1>;

    enum : int32_t
    {
        FF_CLOSED = 0x1,
        FF_TEXTURE_READY = 0x2,
        FF_TEXTURE_FLAG = 0x4,
        FF_EYES_CANNOT_CLOSE = 0x8,
    };

    SGS_Face();
    ~SGS_Face() override;

    void Face_Request(const MOS_StringTemp& textureName, const MOS_StringTemp& description, int32_t size,
                      int32_t generic, int32_t closed, int32_t requestOption);
    int32_t Face_IsGeneric() const;
    int32_t Face_GetFlags() const { return m_Flags; }
    // The current record's texture name (empty while nothing is shown).
    const Text& Face_GetTextureName() const;
    DRE_Texture* Face_GetTexture() const;
    SGA_Face* Face_GetPendingAsset() const;
    SGA_Face* Face_GetCurrentAsset() const;

private:
    int32_t m_Flags = 0;
};
