// The tests' stand-in of the presence controller's side of the asset layer: it carries the cache
// events and answers itself as their sender; requests and answers go to their entries, an empty
// entry answers as no owner does. It is installed while it lives.
#pragma once

#include "asset/sga_asset_services.h"
#include "runtime/rtti_node.h"
#include "support/role_stand_in.h"

#include <functional>

class TST_AssetPresence : public RTTI_Node, public TST_RoleStandIn<SGA_PresenceEvents>
{
public:
    std::function<void(int32_t version)> requestCacheAssets;
    std::function<void(const Text& text, int32_t type, const Text& key1, const Text& key2)> sendCrashInfo;
    std::function<Text()> connectionName;
    std::function<bool(const Text& connection, Text& path)> remotePathOverride;
    std::function<bool(int32_t& userNumber)> signedInUser;
    std::function<Text()> sessionKey;

    RTTI_Node* PresenceEvents_GetSender() override { return this; }
    void Presence_RequestCacheAssets(int32_t version) override
    {
        if (requestCacheAssets) requestCacheAssets(version);
    }
    void Presence_SendCrashInfo(const Text& text, int32_t type, const Text& key1, const Text& key2) override
    {
        if (sendCrashInfo) sendCrashInfo(text, type, key1, key2);
    }
    Text PresenceEvents_GetConnectionName() override { return connectionName ? connectionName() : Text(); }
    bool PresenceEvents_GetRemotePathOverride(const Text& connection, Text& path) override
    {
        return remotePathOverride && remotePathOverride(connection, path);
    }
    bool PresenceEvents_GetSignedInUser(int32_t& userNumber) override
    {
        return signedInUser && signedInUser(userNumber);
    }
    Text PresenceEvents_GetSessionKey() override { return sessionKey ? sessionKey() : Text(); }
};
