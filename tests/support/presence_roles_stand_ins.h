// The tests' stand-ins of the presence layer's roles above it: the chat layer's private-chat store
// (its making and its unread question go to their entries; an empty entry answers as no owner does)
// and the applet controller's screenshot applet. Each is installed while it lives.
#pragma once

#include "presence/sgp_presence_services.h"
#include "support/role_stand_in.h"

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
