// The tests' stand-in of the scene's web pages: each answer comes from its entry, and an empty
// entry answers "none", as no owner does. It is installed while it lives.
#pragma once

#include "scene/sgs_web_pages.h"
#include "support/role_stand_in.h"

#include <functional>

class TST_WebPages final : public TST_RoleStandIn<SGS_WebPages>
{
public:
    std::function<SGS_SceneWebView*()> createWebView;
    std::function<Text()> webApplicationHost;
    std::function<Text()> quizRoomAddress;
    std::function<Text()> djRoomAddress;
    std::function<int32_t()> djAutoShowOwner;
    std::function<float()> openPanelWidth;
    std::function<float()> openPanelRightEdge;

    SGS_SceneWebView* WebPages_CreateWebView() override { return createWebView ? createWebView() : nullptr; }
    Text WebPages_GetWebApplicationHost() override { return webApplicationHost ? webApplicationHost() : Text(); }
    Text WebPages_GetQuizRoomAddress() override { return quizRoomAddress ? quizRoomAddress() : Text(); }
    Text WebPages_GetDjRoomAddress() override { return djRoomAddress ? djRoomAddress() : Text(); }
    int32_t WebPages_GetDjAutoShowOwner(int32_t unset) override
    {
        return djAutoShowOwner ? djAutoShowOwner() : unset;
    }
    float WebPages_GetOpenPanelWidth() override { return openPanelWidth ? openPanelWidth() : 0.0f; }
    float WebPages_GetOpenPanelRightEdge() override { return openPanelRightEdge ? openPanelRightEdge() : 0.0f; }
};
