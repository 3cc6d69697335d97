// The context menu of the own avatar: its entries are its events. Its layout comes with the
// windows' own layouts. Main thread only.
#pragma once

#include "windows/sgs_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct ShowCameraNavigation;
struct StopAnimation;
struct SendFile;
} // namespace EVS_Tag

class SGS_AvatarMenu : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_AvatarMenu)

public:
    SGS_AvatarMenu();
    ~SGS_AvatarMenu() override;

    // Starts the window with its mode.
    void AvatarMenu_Start(int32_t mode);

    EVS_Event0<SGS_AvatarMenu, EVS_Tag::ShowCameraNavigation> ShowCameraNavigation;
    EVS_Event0<SGS_AvatarMenu, EVS_Tag::StopAnimation> StopAnimation;
    EVS_Event0<SGS_AvatarMenu, EVS_Tag::SendFile> SendFile;

    int32_t m_Mode = 0;
};
