// The tests' stand-in of the web application's bridges: each answer comes from its entry, and an
// empty entry answers 0 or sends nothing, as no owner does. It is installed while it lives.
#pragma once

#include "scene/sgs_web_application.h"
#include "support/role_stand_in.h"

#include <functional>

class TST_WebApplication final : public TST_RoleStandIn<SGS_WebApplication>
{
public:
    using Text = MOS_StringT<24, 1>;

    std::function<int32_t()> arcState;
    std::function<void(DAB_Node* item, int32_t sceneId, const Text& action)> sendItemContext;

    int32_t WebApplication_GetArcState() override { return arcState ? arcState() : 0; }
    void WebApplication_SendItemContext(DAB_Node* item, int32_t sceneId, const Text& action) override
    {
        if (sendItemContext) sendItemContext(item, sceneId, action);
    }
};
