#include "application/src/application_main/sgb_factory.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/root/sgx_preview.h"
#include "applets/root/sgx_user.h"
#include "applets/service/sgs_tray_icon.h"
#include "applets/service/sgx_avatar.h"
#include "applets/service/sgx_back_ground.h"
#include "applets/service/sgx_snap_shot.h"
#include "applets/service/sgx_system_tray.h"
#include "applets/service/sgx_tool_tip.h"
#include "applets/service/sgx_tutorial.h"
#include "applets/sgx_applet.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_auto_screen_shot.h"
#include "applets/sgx_presence_chat.h"
#include "applets/root/sgx_tarvo.h"
#include "applets/tools/sgx_image_editor.h"
#include "applets/tools/sgx_asset_viewer.h"
#include "asset/kinds/sga_animation.h"
#include "asset/kinds/sga_avatar.h"
#include "asset/kinds/sga_face.h"
#include "asset/kinds/sga_poke.h"
#include "asset/kinds/sga_smiley.h"
#include "asset/kinds/sga_sound.h"
#include "asset/kinds/sga_texture.h"
#include "asset/kinds/sga_texture_manager.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_file.h"
#include "asset/sga_file_uploader.h"
#include "asset/sga_media_selector.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_controller.h"
#include "chat/sgc_chat_message.h"
#include "chat/sgd_chat_scene_controller.h"
#include "presence/sgd_avatar.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_poke.h"
#include "presence/sgd_shop.h"
#include "presence/sgd_user.h"
#include "presence/sgd_user_info.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_buddy_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_room_list.h"
#include "presence/sgp_roster.h"
#include "scene/avatar/sgs_user.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/behaviors/sgs_user_follow.h"
#include "scene/behaviors/sgs_user_idle.h"
#include "scene/behaviors/sgs_user_leave.h"
#include "scene/behaviors/sgs_user_pair_anim.h"
#include "scene/behaviors/sgs_user_quiz.h"
#include "scene/behaviors/sgs_user_slot.h"
#include "scene/behaviors/sgs_user_walk.h"
#include "scene/embeds/emb_back_ground.h"
#include "scene/embeds/emb_choreo.h"
#include "scene/embeds/emb_dj_screen.h"
#include "scene/embeds/emb_editor_visual.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_halo.h"
#include "scene/embeds/emb_light.h"
#include "scene/embeds/emb_material.h"
#include "scene/embeds/emb_particles.h"
#include "scene/embeds/emb_pet_ki.h"
#include "scene/embeds/emb_poke_handler.h"
#include "scene/embeds/emb_user_floor.h"
#include "scene/embeds/emb_user_texture.h"
#include "scene/embeds/emb_user_texture_submitter.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/navigation/sgs_debug.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "scene/sgs_body.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_debug_voxel.h"
#include "scene/sgs_dj_battle.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_member.h"
#include "scene/sgs_quiz_show.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "ui/observers/sgi_interface_controller.h"
#include "web/sgs_maxi_browser.h"
#include "web/sgs_dj_browser.h"
#include "web/sgs_quiz_browser.h"
#include "web/sgs_web_login.h"
#include "windows/editors/snapshot/sgs_snap_shot.h"
#include "windows/editors/snapshot/sgs_image_upload.h"
#include "windows/editors/assetviewer/sgs_asset_viewer.h"
#include "windows/editors/face/sgs_face_editor.h"
#include "windows/editors/image/sgs_image_editor.h"
#include "windows/mainmenu/sgs_mini_gallery.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/mainmenu/sgs_item_info.h"
#include "windows/mainmenu/sgs_user_gallery.h"
#include "windows/notifications/sgs_drag_label.h"
#include "windows/notifications/sgs_notification.h"
#include "windows/notifications/sgs_popup_events.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/notifications/sgs_room_popups.h"
#include "windows/notifications/tutorial/sgs_tutorial_handler.h"
#include "windows/notifications/tutorial/sgs_tutorial_menu.h"
#include "windows/notifications/tutorial/sgs_tutorial_step_kinds.h"
#include "windows/notifications/tutorial/sgs_tutorial_step_list.h"
#include "windows/notifications/update/sgs_update.h"
#include "windows/sgs_avatar_menu.h"
#include "windows/sgs_back_ground.h"
#include "windows/sgs_balloon_menu.h"
#include "windows/sgs_buddy_menu.h"
#include "windows/sgs_chat_scene.h"
#include "windows/sgs_chat_scene_buddy_menu.h"
#include "windows/sgs_chat_scene_item_menu.h"
#include "windows/sgs_cut_paste_menu.h"
#include "windows/sgs_finder.h"
#include "windows/sgs_generic_menu.h"
#include "windows/sgs_image_viewer.h"
#include "windows/sgs_label.h"
#include "windows/sgs_menu.h"
#include "windows/sgs_message_box.h"
#include "windows/sgs_object_info_label.h"
#include "windows/sgs_overlay.h"
#include "windows/sgs_room_login.h"
#include "windows/sgs_system_event_balloon.h"
#include "windows/sgs_tool_tip.h"
#include "windows/sgs_video_controls.h"

#include "application/src/application_main/sgb_application_controller.h"
#include "application/src/application_main/sgb_named_pipe.h"
#include "application/src/application_main/sgb_sound.h"
#include "application/src/application_main/sgb_web_requester.h"
#include "presence/sgd_options.h"
#include "web/spa_arc_interface.h"
#include "web/spa_web_interface.h"

RTTI_DEFINE_CLASS(SGB_Factory, "SGB_Factory", DAB_Factory)

SGB_Factory::SGB_Factory()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // The order of the groups decides the order in which class records not built yet take their
    // indices; every name is distinct, so no registration is refused.

    // Assets: the pipeline's nodes and the asset kinds.
    Factory_RegisterClass<SGA_AssetController>();
    Factory_RegisterClass<SGA_AssetLoader>();
    Factory_RegisterClass<SGA_FileUploader>();
    Factory_RegisterClass<SGA_TextureManager>();
    Factory_RegisterClass<SGA_MediaSelector>();
    Factory_RegisterClass<SGA_Animation>();
    Factory_RegisterClass<SGA_Visual>();
    Factory_RegisterClass<SGA_Avatar>();
    Factory_RegisterClass<SGA_File>();
    Factory_RegisterClass<SGA_Face>();
    Factory_RegisterClass<SGA_Smiley>();
    Factory_RegisterClass<SGA_Poke>();
    Factory_RegisterClass<SGA_Sound>();
    Factory_RegisterClass<SGA_Texture>();

    // Scene core, windows and logic, from the scene to the notification window.
    Factory_RegisterClass<SGS_Scene>();
    Factory_RegisterClass<SGS_SceneController>();
    Factory_RegisterClass<SGS_Renderer>();
    Factory_RegisterClass<SGS_Member>();
    Factory_RegisterClass<SGS_Body>();
    Factory_RegisterClass<SGS_Camera>();
    Factory_RegisterClass<SGS_Logic>();
    Factory_RegisterClass<SGS_Grid>();
    Factory_RegisterClass<SGS_Visual>();
    Factory_RegisterClass<SGS_User>();
    Factory_RegisterClass<SGS_Menu>();
    Factory_RegisterClass<SGS_MessageBox>();
    Factory_RegisterClass<SGS_AvatarMenu>();
    Factory_RegisterClass<SGS_GenericMenu>();
    Factory_RegisterClass<SGS_ChatSceneItemMenu>();
    Factory_RegisterClass<SGS_BalloonMenu>();
    Factory_RegisterClass<SGS_CutPasteMenu>();
    Factory_RegisterClass<SGS_BuddyMenu>();
    Factory_RegisterClass<SGS_ChatSceneBuddyMenu>();
    Factory_RegisterClass<SGS_Label>();
    Factory_RegisterClass<SGS_ObjectInfoLabel>();
    Factory_RegisterClass<SGS_SystemEventBalloon>();
    Factory_RegisterClass<SGS_RoomLogin>();
    Factory_RegisterClass<SGS_ToolTip>();
    Factory_RegisterClass<SGS_ImageViewer>();
    Factory_RegisterClass<SGS_VideoControls>();
    Factory_RegisterClass<SGS_ChatScene>();
    Factory_RegisterClass<SGS_TrayIcon>();
    Factory_RegisterClass<SGS_DJBattle>();
    Factory_RegisterClass<SGS_QuizShow>();
    Factory_RegisterClass<SGS_NavigationEdit>();
    Factory_RegisterClass<SGS_NavigationUser>();
    Factory_RegisterClass<SGS_CameraNavigation>();
    Factory_RegisterClass<SGS_Debug>();
    Factory_RegisterClass<SGS_DebugPrimitive>();
    Factory_RegisterClass<SGS_DebugGrid>();
    Factory_RegisterClass<SGS_DebugSkeleton>();
    Factory_RegisterClass<SGS_DebugVoxel>();
    Factory_RegisterClass<SGS_DebugWireframe>();
    Factory_RegisterClass<SGS_DebugNormals>();
    Factory_RegisterClass<SGS_BackGround>();
    Factory_RegisterClass<SGS_Overlay>();
    Factory_RegisterClass<SGS_WebBrowserCef>();
    Factory_RegisterClass<SGS_DjBrowser>();
    Factory_RegisterClass<SGS_QuizBrowser>();
    Factory_RegisterClass<SGS_MaxiBrowser>();
    Factory_RegisterClass<SGS_WebLogin>();
    Factory_RegisterClass<SGS_Tarvo>();
    Factory_RegisterClass<SGS_ItemInfo>();
    Factory_RegisterClass<SGS_UserGallery>();
    Factory_RegisterClass<SGS_MiniGallery>();
    Factory_RegisterClass<SGS_SnapShot>();
    Factory_RegisterClass<SGS_ImageUpload>();
    Factory_RegisterClass<SGS_ImageEditor>();
    Factory_RegisterClass<SGS_AssetViewer>();
    Factory_RegisterClass<SGS_FaceEditor>();
    Factory_RegisterClass<SGS_PopupEvents>();
    Factory_RegisterClass<SGS_RoomPopups>();
    Factory_RegisterClass<SGS_Update>();
    Factory_RegisterClass<SGS_DragLabel>();
    Factory_RegisterClass<SGS_Notification>();

    // Web bridge.
    Factory_RegisterClass<SPA_WebInterface>();
    Factory_RegisterClass<SPA_ArcInterface>();

    // Behaviours; SGS_Behavior itself is not creatable.
    Factory_RegisterClass<SGS_BehaviorManager>();
    Factory_RegisterClass<SGS_UserWalk>();
    Factory_RegisterClass<SGS_UserIdle>();
    Factory_RegisterClass<SGS_UserSlot>();
    Factory_RegisterClass<SGS_UserLeave>();
    Factory_RegisterClass<SGS_UserFollow>();
    Factory_RegisterClass<SGS_UserPairAnim>();
    Factory_RegisterClass<SGS_UserDJ>();
    Factory_RegisterClass<SGS_UserQuiz>();

    // Finder window.
    Factory_RegisterClass<SGS_Finder>();

    // Embeds; EMB_Embed itself is not creatable.
    Factory_RegisterClass<EMB_Embeds>();
    Factory_RegisterClass<EMB_UserTextureSubmitter>();
    Factory_RegisterClass<EMB_Animation>();
    Factory_RegisterClass<EMB_BackGround>();
    Factory_RegisterClass<EMB_Choreo>();
    Factory_RegisterClass<EMB_Color>();
    Factory_RegisterClass<EMB_DJScreen>();
    Factory_RegisterClass<EMB_Door>();
    Factory_RegisterClass<EMB_EditorVisual>();
    Factory_RegisterClass<EMB_Halo>();
    Factory_RegisterClass<EMB_Label>();
    Factory_RegisterClass<EMB_Light>();
    Factory_RegisterClass<EMB_Material>();
    Factory_RegisterClass<EMB_Music>();
    Factory_RegisterClass<EMB_NPC>();
    Factory_RegisterClass<EMB_Obstacle>();
    Factory_RegisterClass<EMB_Particles>();
    Factory_RegisterClass<EMB_PetKI>();
    Factory_RegisterClass<EMB_Pickup>();
    Factory_RegisterClass<EMB_Poke>();
    Factory_RegisterClass<EMB_SlotPet>();
    Factory_RegisterClass<EMB_UserFloor>();
    Factory_RegisterClass<EMB_UserTexture>();
    Factory_RegisterClass<EMB_Video>();
    Factory_RegisterClass<EMB_WebLink>();

    // Tutorial: the menu, state, handler, step list and the sixteen steps.
    Factory_RegisterClass<SGS_TutorialMenu>();
    Factory_RegisterClass<SGS_TutorialAppState>();
    Factory_RegisterClass<SGS_TutorialHandler>();
    Factory_RegisterClass<SGS_TutorialStepList>();
    Factory_RegisterClass<SGS_TutorialStep_Banner>();
    Factory_RegisterClass<SGS_TutorialStep_BitmapShow>();
    Factory_RegisterClass<SGS_TutorialStep_ButtonClick>();
    Factory_RegisterClass<SGS_TutorialStep_CloseBrowser>();
    Factory_RegisterClass<SGS_TutorialStep_MenuClosed>();
    Factory_RegisterClass<SGS_TutorialStep_OpenBrowser>();
    Factory_RegisterClass<SGS_TutorialStep_ScenePlusButton>();
    Factory_RegisterClass<SGS_TutorialStep_UserContextMenu>();
    Factory_RegisterClass<SGS_TutorialStep_UserDJStation>();
    Factory_RegisterClass<SGS_TutorialStep_UserDrag>();
    Factory_RegisterClass<SGS_TutorialStep_UserRotate>();
    Factory_RegisterClass<SGS_TutorialStep_UserWalk>();
    Factory_RegisterClass<SGS_TutorialStep_UserZoom>();
    Factory_RegisterClass<SGS_TutorialStep_RoomChat>();
    Factory_RegisterClass<SGS_TutorialStep_MiniGalleryActivate>();
    Factory_RegisterClass<SGS_TutorialStep_MiniGalleryItemSelect>();

    // Chat.
    Factory_RegisterClass<SGC_ChatMessage>();
    Factory_RegisterClass<SGC_Chat>();
    Factory_RegisterClass<SGC_ChatController>();

    // Data objects.
    Factory_RegisterClass<SGD_Options>();
    Factory_RegisterClass<SGD_Visual>();
    Factory_RegisterClass<SGD_Object>();
    Factory_RegisterClass<SGD_User>();
    Factory_RegisterClass<SGD_Avatar>();
    Factory_RegisterClass<SGD_UserInfo>();
    Factory_RegisterClass<SGD_Shop>();
    Factory_RegisterClass<SGD_ObjectTemplate>();
    Factory_RegisterClass<SGD_Poke>();
    Factory_RegisterClass<SGD_ChatSceneController>();

    // Presence.
    Factory_RegisterClass<SGP_PresenceController>();
    Factory_RegisterClass<SGP_Animation>();
    Factory_RegisterClass<SGP_AnimationList>();
    Factory_RegisterClass<SGP_BuddyList>();
    Factory_RegisterClass<SGP_Inventory>();
    Factory_RegisterClass<SGP_Roster>();
    Factory_RegisterClass<SGP_RoomList>();
    Factory_RegisterClass<SGP_Room>();
    Factory_RegisterClass<SGP_Notification>();
    Factory_RegisterClass<SGP_Invitation>();
    Factory_RegisterClass<SGP_RandomChat>();

    // Shell.
    Factory_RegisterClass<SGB_NamedPipe>();
    Factory_RegisterClass<SGB_ApplicationController>();
    Factory_RegisterClass<SGB_Sound>();
    Factory_RegisterClass<SGB_Sample>();
    Factory_RegisterClass<SGB_WebRequester>();

    // Interface controller.
    Factory_RegisterClass<SGI_InterfaceController>();

    // Applets.
    Factory_RegisterClass<SGX_AppletController>();
    Factory_RegisterClass<SGX_Applet>();
    Factory_RegisterClass<SGX_Tarvo>();
    Factory_RegisterClass<SGX_User>();
    Factory_RegisterClass<SGX_ChatScene>();
    Factory_RegisterClass<SGX_Preview>();
    Factory_RegisterClass<SGX_SystemTray>();
    Factory_RegisterClass<SGX_Avatar>();
    Factory_RegisterClass<SGX_Model>();
    Factory_RegisterClass<SGX_ImageEditor>();
    Factory_RegisterClass<SGX_AutoScreenShot>();
    Factory_RegisterClass<SGX_AssetViewer>();
    Factory_RegisterClass<SGX_SnapShot>();
    Factory_RegisterClass<SGX_ToolTip>();
    Factory_RegisterClass<SGX_Tutorial>();
    Factory_RegisterClass<SGX_BackGround>();
    Factory_RegisterClass<SGX_PresenceChat>();
}

SGB_Factory::~SGB_Factory()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
