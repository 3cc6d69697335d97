// One face of an avatar (open or closed eyes): it requests the face template, adds its instance,
// reads the face elements and the skin colour and keeps the composed face texture. Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <vector>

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

    // A face request: the instance name in the face asset, the face text and how it was asked for.
    struct Record
    {
        Text m_TextureName;
        Text m_Description;
        RTTI_Reference<SGA_Face> m_Asset;
        int32_t m_Generic = 0;
        int32_t m_TextureSize = 256;
        int32_t m_RequestOption = 1;

        void Record_Reset();
    };

    // A face element: the slot it names, the item asset of its variant and its colour.
    struct Element
    {
        Text m_Name;
        Text m_AssetName;
        PIG_Color::RGBA_F32 m_Colour{1.0f, 1.0f, 1.0f, 1.0f};
    };

    SGS_Face();
    // Releases the current instance from the current face asset.
    ~SGS_Face() override;

    // Starts loading a face; a request equal to the one loading (or, while none loads, to the one
    // shown) is dropped.
    void Face_Request(const MOS_StringTemp& textureName, const MOS_StringTemp& description, int32_t size,
                      int32_t generic, int32_t closed, int32_t requestOption);
    int32_t Face_IsGeneric() const;
    int32_t Face_GetFlags() const { return m_Flags; }
    // The current record's texture name (empty while nothing is shown).
    const Text& Face_GetTextureName() const { return m_Current.m_TextureName; }
    const Record& Face_GetPending() const { return m_Pending; }
    const Record& Face_GetCurrent() const { return m_Current; }
    DRE_Texture* Face_GetTexture() const;
    SGA_Face* Face_GetPendingAsset() const;
    SGA_Face* Face_GetCurrentAsset() const;
    int32_t Face_GetElementCount() const { return m_ElementCount; }
    const Element* Face_GetElement(int32_t index) const
    {
        return index >= 0 && index < m_ElementCount ? &m_Elements[size_t(index)] : nullptr;
    }
    // The "Head" colour's place in the template's palette; -1 without a palette.
    int32_t Face_GetSkinColourIndex() const { return m_SkinColourIndex; }

    void OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnFaceTextureAvailableImplementation(const EVS_RecordT<const Text*, DRE_Texture*, int32_t>& record);

    // Steps of the face's update once its asset has loaded.
    void Face_ApplyDescription();
    void Face_ReadElements();
    void Face_ReadSkinColour();

private:
    EVS_HandlerTemplate<SGS_Face> m_TextureHandler;
    EVS_HandlerTemplate<SGS_Face> m_PendingHandler;
    int32_t m_Flags = 0;
    Record m_Pending;
    Record m_Current;
    RTTI_Reference<DRE_Texture> m_Texture;
    int32_t m_ElementCount = 0;
    std::vector<Element> m_Elements;
    int32_t m_SkinColourIndex = 0;
};
