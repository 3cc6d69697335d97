#include "presence/sgp_presence_controller.h"

#include "asset/sga_asset_services.h"

RTTI_DEFINE_CLASS(SGP_PresenceController, "SGP_PresenceController", ANW_Connection_Presence)

SGP_PresenceController::SGP_PresenceController(NET_TransportFactory transportFactory)
    : ANW_Connection_Presence(std::move(transportFactory))
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    SGA_GetAssetServices().presence = this;

    // Uploads: the signed-in user, the session key and private messages.
    SGA_AssetServices& uploads = SGA_GetAssetServices();
    uploads.signedInUser = [this](int32_t& out) { return Presence_GetUserNumber(out); };
    uploads.sessionKey = [this] { return m_SessionKey; };
    uploads.sendTextMessage = [this](int32_t user, const Text& data) { Presence_SendTextMessage(user, data); };
}

SGP_PresenceController::~SGP_PresenceController()
{
    SGA_AssetServices& services = SGA_GetAssetServices();
    if (services.presence == this)
    {
        services.presence = nullptr;
        services.signedInUser = nullptr;
        services.sessionKey = nullptr;
        services.sendTextMessage = nullptr;
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

bool SGP_PresenceController::Presence_GetUserNumber(int32_t& out) const
{
    if (!m_UserNumber) return false;
    out = *m_UserNumber;
    return true;
}

void SGP_PresenceController::Presence_SendTextMessage(int32_t userNumber, const Text& data)
{
    if (data.StringMemory_IsEmpty()) return;
    m_SentMessages.emplace_back(userNumber, data);
}
