// The tests' stand-ins of the presence layer's roles above it: the chat layer's private-chat store
// (its making and its unread question go to their entries; an empty entry answers as no owner does)
// and the applet controller's screenshot applet, each installed while it lives; the application
// controller's host and its web requester, each with one instance that installs itself whenever a
// test reaches it (TST_GetPresenceHost, TST_GetPresenceWeb; TST_ClearPresenceStandIns empties both).
#pragma once

#include "presence/sgp_presence_services.h"
#include "support/role_stand_in.h"

#include <cstdint>
#include <functional>

class TST_ChatStore final : public TST_RoleStandIn<SGP_ChatStore>
{
public:
    std::function<void()> create;
    std::function<int32_t(int64_t partnerId)> hasUnread;

    void ChatStore_Create() override
    {
        if (create) create();
    }
    int32_t ChatStore_HasUnread(int64_t partnerId) override { return hasUnread ? hasUnread(partnerId) : 0; }
};

class TST_ScreenShotApplets final : public TST_RoleStandIn<SGP_ScreenShotApplets>
{
public:
    SGP_ScreenShotApplet* applet = nullptr;

    SGP_ScreenShotApplet* ScreenShotApplets_GetFirst() override { return applet; }
};

class TST_PresenceHost final : public SGP_PresenceHost
{
public:
    TST_PresenceHost() = default;
    TST_PresenceHost& operator=(const TST_PresenceHost&) = default;
    ~TST_PresenceHost() override { Role_Remove(this); }

    std::function<SGD_Options*()> options;
    std::function<int()> spectatorMode;
    std::function<int()> stealthMode;
    std::function<int()> itemProcessingMode;
    std::function<int()> noGui;
    std::function<Text()> machineId;
    std::function<Text()> machineKey;
    std::function<void(const Text& text, int32_t roomId)> sceneRequestReceived;

    SGD_Options* PresenceHost_GetOptions() override { return options ? options() : nullptr; }
    int PresenceHost_GetSpectatorMode() override { return spectatorMode ? spectatorMode() : 0; }
    int PresenceHost_IsStealthMode() override { return stealthMode ? stealthMode() : 0; }
    int PresenceHost_IsItemProcessingMode() override { return itemProcessingMode ? itemProcessingMode() : 0; }
    int PresenceHost_IsNoGui() override { return noGui ? noGui() : 0; }
    Text PresenceHost_GetMachineId() override { return machineId ? machineId() : Text(); }
    Text PresenceHost_GetMachineKey() override { return machineKey ? machineKey() : Text(); }
    void PresenceHost_SceneRequestReceived(const Text& text, int32_t roomId) override
    {
        if (sceneRequestReceived) sceneRequestReceived(text, roomId);
    }
};

// An empty reply-id entry answers the id of the last request, so that every answer is the awaited one.
class TST_PresenceWeb final : public SGP_PresenceWeb
{
public:
    TST_PresenceWeb() = default;
    TST_PresenceWeb& operator=(const TST_PresenceWeb&) = default;
    ~TST_PresenceWeb() override { Role_Remove(this); }

    // The sender of the events, and the events (null: none).
    RTTI_Node* webRequester = nullptr;
    Events events;
    std::function<uint64_t(const Text& userId)> requestPresenceRouting;
    std::function<uint64_t()> presenceRoutingReplyId;
    std::function<void(uint64_t transaction, int32_t templateId, int32_t currency)> requestItemBuy;
    std::function<void(const Text& text, int32_t type, const Text& key1, const Text& key2)>
        sendCrashInfoByWeb;

    RTTI_Node* PresenceWeb_GetSender() override { return webRequester; }
    Events PresenceWeb_GetEvents() override { return events; }
    uint64_t PresenceWeb_RequestPresenceRouting(const Text& userId) override
    {
        m_LastRequest = requestPresenceRouting ? requestPresenceRouting(userId) : 0;
        return m_LastRequest;
    }
    uint64_t PresenceWeb_GetRoutingReplyId() override
    {
        return presenceRoutingReplyId ? presenceRoutingReplyId() : m_LastRequest;
    }
    void PresenceWeb_RequestItemBuy(uint64_t transaction, int32_t templateId, int32_t currency) override
    {
        if (requestItemBuy) requestItemBuy(transaction, templateId, currency);
    }
    void PresenceWeb_SendCrashInfo(const Text& text, int32_t type, const Text& key1,
                                   const Text& key2) override
    {
        if (sendCrashInfoByWeb) sendCrashInfoByWeb(text, type, key1, key2);
    }

private:
    uint64_t m_LastRequest = 0;
};

inline TST_PresenceHost& TST_GetPresenceHost()
{
    return TST_GetStandIn<TST_PresenceHost>();
}
inline TST_PresenceWeb& TST_GetPresenceWeb()
{
    return TST_GetStandIn<TST_PresenceWeb>();
}

// Empties every entry of the two (where a test empties the presence layer's hooks).
inline void TST_ClearPresenceStandIns()
{
    TST_StandInInstance<TST_PresenceHost>() = TST_PresenceHost();
    TST_StandInInstance<TST_PresenceWeb>() = TST_PresenceWeb();
}
