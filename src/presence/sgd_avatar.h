// An avatar entry of the presence client's avatar list, named by its avatar id and filled from the
// avatar updates; the entry whose id is the signed-in user's avatar id is the current avatar.
// Main thread only.
#pragma once

#include "base/mos_string.h"
#include "data/dab_node.h"

#include <cstdint>

class SGD_Avatar : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGD_Avatar)

public:
    using Text = MOS_StringT<24, 1>;

    SGD_Avatar();
    ~SGD_Avatar() override;

    // Stores the fields; no event.
    void Avatar_Set(int32_t avatarId, int32_t templateId, const Text& assetName, const Text& name, int32_t ownerId,
                    const Text& text);

    int32_t m_AvatarId = -1;
    int32_t m_TemplateId = -1;
    // "ta" and "tn".
    Text m_AssetName;
    Text m_Name;
    int32_t m_OwnerId = -1;
    // Left empty by the avatar updates.
    Text m_Text;
};
