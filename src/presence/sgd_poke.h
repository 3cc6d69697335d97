// A received poke: its running number, who poked whom, the poke asset's name (the poke's name) and
// its text. Only what the room's seats read lives here until the poke data comes whole. Main
// thread only.
#pragma once

#include "base/mos_string.h"
#include "data/dab_node.h"
#include "scene/avatar/sgs_visual_data.h"

#include <cstdint>

class SGD_Poke : public DAB_Node, public SGS_PokeData
{
    RTTI_DECLARE_CLASS(SGD_Poke)

public:
    using Text = MOS_StringT<24, 1>;

    // A user {user id, 0} or an item {0, item id}.
    struct Subject
    {
        int32_t userId = 0;
        int32_t itemId = 0;
    };

    SGD_Poke();
    ~SGD_Poke() override;

    // Stores the fields.
    void Poke_Set(int32_t number, const Subject& sender, const Subject& target, const Text& assetName,
                  const Text& text, float factor);

    const Text& PokeData_GetName() const override { return m_AssetName; }
    int32_t PokeData_GetReceiverId() const override { return m_Target.userId; }

    int32_t m_Number = -1;
    Subject m_Sender;
    Subject m_Target;
    Text m_AssetName;
    Text m_Text;
    float m_Factor = 1.0f;
};
