/*
 * Stores the fields of a poke and fetches its asset by class and asset name in the same call.
 * Poke_Set keeps the result in m_Asset and subscribes to its event; the handler then raises
 * PokeAssetTransferred for a loaded asset with content. Without a controller or a fitting asset
 * nothing is subscribed.
 */
#include "presence/sgd_poke.h"

#include "asset/kinds/sga_poke.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "presence/sgd_nodes.h"

RTTI_DEFINE_CLASS(SGD_Poke, "SGD_Poke", DAB_Node)

SGD_Poke::SGD_Poke()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_Poke::~SGD_Poke()
{
    m_AssetHandler.Handler_DisconnectAll();
    PokeAssetTransferred.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGD_Poke::Poke_Set(int32_t number, const Subject& sender, const Subject& target, const Text& assetName,
                        const Text& text, float factor)
{
    m_Number = number;
    m_Sender = sender;
    m_Target = target;
    m_AssetName = assetName;
    m_Text = text;
    m_Factor = factor;

    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    SGA_Asset* asset = controller ? controller->AssetController_RequestAssetByClassName(
                                        u"SGA_Poke", MOS_StringTemp(m_AssetName), 0, 1)
                                  : nullptr;
    // The cast is made only after the class check, so an asset of another class counts as none;
    // the null then also replaces a formerly held asset.
    auto* poke = RTTI_IsKindOf(asset, SGA_Poke::GetStaticClass()) ? static_cast<SGA_Poke*>(asset) : nullptr;
    if (poke != m_Asset.Get()) m_Asset = poke;
    if (SGA_Poke* held = m_Asset.Get())
        EVS_Connect(held->AssetEvent, held, this, m_AssetHandler, &SGD_Poke::OnAssetEventImplementation);
}

void SGD_Poke::OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    // Disconnecting before the result is tested makes success and failure alike use up the
    // subscription.
    m_AssetHandler.Handler_DisconnectAll();
    if (record.Arg<0>() != SGA_Asset::ASSET_LOADED)
    {
        SGD_LogWarning(GetStaticClass(), "SGD_Poke::OnAssetEventImplementation", u"error loading poke image");
        return;
    }
    SGA_Poke* poke = m_Asset.Get();
    if (poke && poke->Poke_HasContent()) PokeAssetTransferred.Event_Fire();
}

SGA_Poke* SGD_Poke::Poke_GetAsset() const
{
    return m_Asset.Get();
}
