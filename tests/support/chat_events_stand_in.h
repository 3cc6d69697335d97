// The tests' stand-in of the chat layer's reports: the GUI events by name go to their entries, an
// empty entry drops them, as no owner does. It is installed while it lives.
#pragma once

#include "chat/sgc_chat_events.h"
#include "support/role_stand_in.h"

#include <functional>

class TST_ChatEvents final : public TST_RoleStandIn<SGC_ChatEvents>
{
public:
    std::function<void(const MOS_StringTemp& name)> fireEvent;
    std::function<void(const MOS_StringTemp& name, int32_t value)> fireIntegerEvent;

    void ChatEvents_FireEvent(const MOS_StringTemp& name) override
    {
        if (fireEvent) fireEvent(name);
    }
    void ChatEvents_FireIntegerEvent(const MOS_StringTemp& name, int32_t value) override
    {
        if (fireIntegerEvent) fireIntegerEvent(name, value);
    }
};
