#include "presence/sgp_presence_controller.h"

#include "asset/sga_asset_services.h"

RTTI_DEFINE_CLASS(SGP_PresenceController, "SGP_PresenceController", ANW_Connection_Presence)

SGP_PresenceController::SGP_PresenceController(NET_TransportFactory transportFactory)
    : ANW_Connection_Presence(std::move(transportFactory))
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    SGA_GetAssetServices().presence = this;
}

SGP_PresenceController::~SGP_PresenceController()
{
    SGA_AssetServices& services = SGA_GetAssetServices();
    if (services.presence == this) services.presence = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}
