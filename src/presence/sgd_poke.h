// A received poke: its running number, who poked whom, the name of its poke asset (the poke's
// name), its text and size factor. The node asks for its poke asset at once and raises
// PokeAssetTransferred when the asset arrived with something to show. Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "base/mos_string.h"
#include "data/dab_node.h"
#include "runtime/evs_event.h"
#include "scene/avatar/sgs_visual_data.h"

#include <cstdint>

namespace EVS_Tag
{
struct PokeAssetTransferred;
} // namespace EVS_Tag

class SGA_Poke;

class SGD_Poke : public DAB_Node, public SGS_PokeData
{
    RTTI_DECLARE_CLASS(SGD_Poke)

public:
    // A user {user id, 0} or an item {0, item id}.
    struct Subject
    {
        int32_t userId = 0;
        int32_t itemId = 0;
    };

    SGD_Poke();
    ~SGD_Poke() override;

    // Stores the fields, then asks the asset controller for the poke asset and listens for its
    // one asset event.
    void Poke_Set(int32_t number, const Subject& sender, const Subject& target, const Text& assetName,
                  const Text& text, float factor);
    // The poke asset's event: failures are logged; a loaded asset with something to show raises
    // PokeAssetTransferred. Only the first event is handled.
    void OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    // The requested poke asset; null before the request or when there is none.
    SGA_Poke* Poke_GetAsset() const;

    const Text& PokeData_GetName() const override { return m_AssetName; }
    int32_t PokeData_GetReceiverId() const override { return m_Target.userId; }

    EVS_Event0<SGD_Poke, EVS_Tag::PokeAssetTransferred> PokeAssetTransferred;

    Text m_AssetName;
    EVS_HandlerTemplate<SGD_Poke> m_AssetHandler;
    // The running number given by the receiver; also the node's name.
    int32_t m_Number = -1;
    Subject m_Sender;
    Subject m_Target;
    Text m_Text;
    // Sent in hundredths: 100 is 1.0.
    float m_Factor = 1.0f;
    RTTI_Reference<SGA_Poke> m_Asset;
};
