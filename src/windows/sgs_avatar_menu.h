// The context menu of the own avatar: the own pages, the face editor, the snapshot, the shop, and
// stopping an animation or sending a file through its events. Main thread only.
#pragma once

#include "windows/sgs_context_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct ShowCameraNavigation;
struct StopAnimation;
struct SendFile;
} // namespace EVS_Tag

class SGS_AvatarMenu : public SGS_ContextMenu
{
    RTTI_DECLARE_CLASS(SGS_AvatarMenu)

public:
    SGS_AvatarMenu();
    ~SGS_AvatarMenu() override;

    // Fills and shows the menu. sendFileMode 0: no file entries; 1: "SendFile" only (a file for the
    // chat partner); 2: "SendFileAll" only (a file for the room); any other value keeps both.
    void AvatarMenu_Start(int32_t sendFileMode);
    void ContextMenu_HandleMenuItem(const Text& action) override;

    EVS_Event0<SGS_AvatarMenu, EVS_Tag::ShowCameraNavigation> ShowCameraNavigation;
    EVS_Event0<SGS_AvatarMenu, EVS_Tag::StopAnimation> StopAnimation;
    EVS_Event0<SGS_AvatarMenu, EVS_Tag::SendFile> SendFile;
};
