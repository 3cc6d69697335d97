// The tests' stand-ins of the chat layer's roles above it: the application controller's host, with one
// instance that installs itself whenever a test reaches it (TST_GetChatHost; TST_ClearChatHost empties
// it and takes it out), the web requester's translations and the applet controller's text balloons,
// each installed while it lives. An empty entry answers as no owner does.
#pragma once

#include "chat/sgc_chat_services.h"
#include "runtime/rtti_node.h"
#include "support/role_stand_in.h"

#include <cstdint>
#include <functional>

class TST_ChatHost final : public SGC_ChatHost
{
public:
    TST_ChatHost() = default;
    TST_ChatHost& operator=(const TST_ChatHost&) = default;
    ~TST_ChatHost() override { Role_Remove(this); }

    std::function<int()> noGui;
    std::function<int(const char* name)> hasSwitch;
    std::function<int()> cameraStateActive;

    int ChatHost_IsNoGui() override { return noGui ? noGui() : 0; }
    int ChatHost_HasSwitch(const char* name) override { return hasSwitch ? hasSwitch(name) : 0; }
    int ChatHost_IsCameraStateActive() override { return cameraStateActive ? cameraStateActive() : 0; }
};

// The requests go to the entry; the answer is the stand-in's own event with its own sender, fired by
// the test.
class TST_ChatTranslations final : public TST_RoleStandIn<SGC_ChatTranslations>
{
public:
    std::function<void(const Text& chatName, uint64_t messageId, const Text& text)> request;
    RTTI_Node sender;
    Received received;

    void ChatTranslations_Request(const Text& chatName, uint64_t messageId, const Text& text) override
    {
        if (request) request(chatName, messageId, text);
    }
    RTTI_Node* ChatTranslations_GetSender() override { return &sender; }
    Received* ChatTranslations_GetReceived() override { return &received; }
};

class TST_TextBalloons final : public TST_RoleStandIn<SGC_TextBalloons>
{
public:
    std::function<void(const MOS_StringT<24, 1>& text, int32_t key)> show;

    void TextBalloons_Show(const MOS_StringT<24, 1>& text, int32_t key) override
    {
        if (show) show(text, key);
    }
};

inline TST_ChatHost& TST_GetChatHost()
{
    return TST_GetStandIn<TST_ChatHost>();
}
inline void TST_ClearChatHost()
{
    TST_StandInInstance<TST_ChatHost>() = TST_ChatHost();
    SGC_ChatHost::Role_Remove(&TST_StandInInstance<TST_ChatHost>());
}
