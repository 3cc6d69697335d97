// The main menu window: construction, start, the current applet and room, stateful buttons, named
// windows, the menus of the menu bar, the chat input area, focus, pictures and the strip's drags.
#include "windows/mainmenu/sgs_tarvo.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "base/mos_file_name.h"
#include "data/dab_value.h"
#include "files/mos_file.h"
#include "platform/os_command_line.h"
#include "platform/os_windows.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_room_list.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_state_animator.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_tooltip.h"
#include "ui/usi_node_window.h"
#include "window/vis_app_window.h"
#include "windows/mainmenu/sgs_mini_gallery.h"
#include "windows/notifications/sgs_room_popups.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/sgs_message_box.h"

#include <cmath>
#include <string>

RTTI_DEFINE_CLASS(SGS_Tarvo, "SGS_Tarvo", SGS_Menu)

const char16_t* const SGS_Tarvo::kButtonNames[20] = {
    u"ChatInfoButton",
    u"ChatScrollUpButton",
    u"ChatScrollDownButton",
    u"ChatScrollEndButton",
    u"RoomScrollUpButton",
    u"RoomScrollDownButton",
    u"RoomScrollEndButton",
    u"EditModeButton",
    u"Undo",
    u"Redo",
    u"PickItemButton",
    u"RemoveItemButton",
    u"Link",
    u"Grid",
    u"Magnet",
    u"Group",
    u"UserTabButton",
    u"SceneTabButton",
    u"HdButton",
    u"HdButtonBroken",
};

// Null for a null node and for a node that is no main menu applet, so callers may pass whatever
// node is current.
SGS_MainMenuApplet* SGS_GetMainMenuApplet(RTTI_Node* node)
{
    return dynamic_cast<SGS_MainMenuApplet*>(node);
}

namespace
{
using TarvoText = SGS_Tarvo::Text;

// Null when there is no presence controller or it has no user yet; callers have to handle both
// cases alike.
SGD_User* TarvoOwnUser()
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    return presence ? presence->Presence_GetUser() : nullptr;
}

TarvoText TarvoNumber(int64_t value)
{
    return TarvoText(std::to_string(value).c_str());
}

// The pointer leads into the OS object and is not owned by the caller.
const OS_CommandLine* TarvoCommandLine()
{
    OS_Windows* os = OS_GetInstance();
    return os ? &os->OS_GetCommandLine() : nullptr;
}

// The file asset of the picture text's name and extension; null when none could be requested.
SGA_Asset* TarvoRequestPicture(const TarvoText& pictureText, uint32_t flags)
{
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    if (!assets || pictureText.StringMemory_IsEmpty()) return nullptr;
    MOS_FileName file(pictureText);
    MOS_StringT<24, 1> name(file.FileName_GetName());
    name += file.FileName_GetExtension();
    return assets->AssetController_RequestFile(MOS_StringTemp(name), flags, 0);
}
} // namespace

SGS_Tarvo::SGS_Tarvo()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Tarvo::~SGS_Tarvo()
{
    // The handlers are disconnected first, so that no event can call into a window that is being
    // destroyed.
    for (EVS_HandlerTemplate<SGS_Tarvo>& handler : m_Handlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// One value shared by all windows of this class, handed out by reference so that
// Tarvo_SetCurrentRoom can change it. It starts at -1 for no room and outlives the window.
int32_t& SGS_Tarvo::GetStaticLastRoomId()
{
    static int32_t lastRoomId = -1;
    return lastRoomId;
}

void SGS_Tarvo::Tarvo_Warn(const char* method, const char* text)
{
    GetStaticClass()->Class_Warn(method, MOS_StringTemp(TarvoText(text)));
}

float SGS_Tarvo::Tarvo_Now() const
{
    return Member_GetSceneTime();
}

// ---- named nodes ----

USI_Node* SGS_Tarvo::Tarvo_Find(const MOS_StringTemp& name) const
{
    USI_Node_Window* window = Menu_GetWindow();
    if (!window) return nullptr;
    // The window itself is compared first, so callers can name it in the same way as a node inside
    // it. Without a window nothing is found.
    if (USI_IsEqual(MOS_StringTemp(window->m_Name), name)) return window;
    return window->FindNodeByName(name);
}

void SGS_Tarvo::Tarvo_SetSwitch(const MOS_StringTemp& name, int32_t child)
{
    // A layout without the switch is accepted silently; callers therefore set switches without
    // asking whether they exist.
    if (USI_Node_Switch* node = Tarvo_FindAs<USI_Node_Switch>(name)) node->SetActiveChild(child);
}

void SGS_Tarvo::Tarvo_EnableControl(const MOS_StringTemp& name, int32_t on)
{
    // Works on nodes derived from USI_Node_Control; a node of another type is ignored like a name
    // that is not found.
    USI_Node_Control* control = dynamic_cast<USI_Node_Control*>(Tarvo_Find(name));
    if (!control) return;
    if (on)
        control->Enable();
    else
        control->Disable();
}

void SGS_Tarvo::Tarvo_SetCheckMark(USI_Node* within, const MOS_StringTemp& item, int32_t checked)
{
    if (!within) return;
    if (USI_Node_MenuItem* node = USI_Node_MenuItem::DynamicCast(within->FindNodeByName(item)))
        node->SetChecked(checked);
}

// Searches for the animator below the given group instead of the whole window, so several tabs can
// use the same animator name. Returns 1 only when the state was really passed on.
int32_t SGS_Tarvo::Tarvo_SetStateOf(USI_Node* node, const Text& animatorName, int32_t state)
{
    if (!USI_Node_Group::DynamicCast(node)) return 0;
    USI_Node_StateAnimator* animator =
        USI_Node_StateAnimator::DynamicCast(node->FindNodeByName(MOS_StringTemp(animatorName)));
    if (!animator) return 0;
    animator->SetState(state);
    return 1;
}

SGS_MiniGallery* SGS_Tarvo::Tarvo_GetMiniGallery() const
{
    return m_MiniGallery.Get();
}

SGS_RoomPopups* SGS_Tarvo::Tarvo_GetRoomPopups() const
{
    return m_RoomPopups.Get();
}

SGS_MessageBox* SGS_Tarvo::Tarvo_GetRestartMessageBox() const
{
    return m_RestartMessageBox.Get();
}

SGS_MainMenuApplet* SGS_Tarvo::Tarvo_GetAppletView() const
{
    return SGS_GetMainMenuApplet(m_CurrentApplet.Get());
}

// ---- start ----

SGS_Tarvo::Text SGS_Tarvo::Tarvo_MakeWindowTitle()
{
    Text title(MOS_GetApplicationTitle());
    // With "-donottell" the title gets one space and an empty suffix.
    if (OS_GetDoNotTellFlag()) title += u" ";
    return title;
}

// Turns the command line value into a full path in the user data folder, or into an empty text
// when it is no plain file name. "chat.txt" is accepted; an empty value, "logs\chat.txt",
// "C:chat.txt" and ".." are refused.
MOS_StringT<24, 1> SGS_Tarvo::Tarvo_AutoLogFileName(const Text& value)
{
    const int32_t length = value.StringMemory_GetLength();
    const char16_t* text = value.StringMemory_GetText();
    bool plain = length > 0;
    for (int32_t i = 0; plain && i < length; ++i)
        if (text[i] == u'/' || text[i] == u'\\' || text[i] == u':' || text[i] == 0) plain = false;
    // These two contain no separator and pass the loop above, but they name folders.
    if (plain && (MOS_StringTemp(value).StringTemp_IsEqual(MOS_StringTemp(u".")) ||
                  MOS_StringTemp(value).StringTemp_IsEqual(MOS_StringTemp(u".."))))
        plain = false;
    OS_Windows* os = OS_GetInstance();
    if (!plain || !os) return MOS_StringT<24, 1>();
    MOS_StringT<24, 1> full(os->OS_GetDataStorageLocation(OS_DATA_USER).FileName_GetFullName());
    const int32_t folderLength = full.StringMemory_GetLength();
    // A separator is added only where the folder lacks one: "D:\data" and "D:\data\" both lead to
    // "D:\data\chat.txt".
    if (folderLength > 0)
    {
        const char16_t last = full.StringMemory_GetText()[folderLength - 1];
        if (last != u'\\' && last != u'/') full += u"\\";
    }
    full += value;
    return full;
}

// Does nothing without the parameter. With it the file is opened, gets its opening bytes and is
// closed again, so no handle stays open between this start and later writing.
void SGS_Tarvo::Tarvo_OpenAutoLog()
{
    const OS_CommandLine* commandLine = TarvoCommandLine();
    if (!commandLine || !commandLine->CommandLine_HasParameter(MOS_StringTemp(u"-autologroomchat"))) return;
    const Text value(commandLine->CommandLine_GetValue(MOS_StringTemp(u"-autologroomchat")));
    const MOS_StringT<24, 1> name = Tarvo_AutoLogFileName(value);
    if (name.StringMemory_IsEmpty())
    {
        Tarvo_Warn("SGS_Tarvo::Tarvo_Start", "log file refused");
        return;
    }
    MOS_File file;
    if (!file.File_OpenForWrite(MOS_FileName(name), 1)) return;
    static const uint8_t kStart[] = {0xEF, 0xBB, 0xBF, '-', '-', '-', '-', '\r', '\n'};
    // The array is no string literal, so its size counts exactly the listed bytes, with no ending
    // zero.
    file.File_Write(kStart, uint32_t(sizeof kStart), nullptr);
    file.File_Close();
}

// Copies the stored settings into the option menus when the window starts. Options 5 to 7, 8 to 11
// and 15 to 20 are choices: one option is set in each of these ranges.
void SGS_Tarvo::Tarvo_ApplyInitialOptions()
{
    const SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    // This setting does not come from SGD_Options, so it is applied even when the options are not
    // there.
    const int32_t autostart = SGI_Role<SGI_UserSettings>().UserSettings_IsAutostartSet();
    Tarvo_SetOption(2, autostart ? 1 : 0);
    if (!options) return;
    Tarvo_SetOption(3, options->Options_GetShowCountryFlags());
    Tarvo_SetOption(4, options->Options_GetAllowChatNow());
    Tarvo_SetOption(12, options->Options_GetRenderQuality() != 0 ? 1 : 0);
    Tarvo_SetOption(13, options->Options_GetFlag(MOS_StringTemp(u"lowbandwidth")));
    Tarvo_SetOption(14, options->Options_GetConfirmItemPurchase());
    const int32_t presenceChat = options->Options_GetS32(MOS_StringTemp(u"balloonplacementpresencechat"), 0);
    // 0 selects option 5 and 3 selects option 7; other values, 1 and 2 among them, end at option
    // 6.
    Tarvo_SetOption(presenceChat == 0 ? 5 : presenceChat == 3 ? 7 : 6, 1);
    const int32_t chatScene = options->Options_GetS32(MOS_StringTemp(u"balloonplacementchatscene"), 0);
    // 0, 2 and 3 select options 8, 10 and 11; other values end at option 9.
    Tarvo_SetOption(chatScene == 0 ? 8 : chatScene == 2 ? 10 : chatScene == 3 ? 11 : 9, 1);
    int32_t language = SGI_Role<SGI_UiHost>().UiHost_GetLanguageIndex();
    // An index outside 0 to 5 falls back to the first language: 7 becomes 0 and selects option 15,
    // while 5 selects option 20.
    if (language < 0 || language > 5) language = 0;
    Tarvo_SetOption(15 + language, 1);
}

// Starts the menu, subscribes to the services, fills the displays with their present values,
// creates the strip and the popups, and connects the input near the end. Each service is tested
// before use, so the window also starts without presence, options or a scene, with the matching
// displays left as they are.
void SGS_Tarvo::Tarvo_Start()
{
    Menu_Start(PIG_Point{0, 0}, 1, 0, 0);
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGD_User* own = TarvoOwnUser();
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    SGS_Scene* scene = Member_GetScene();

    // The subscriptions of the displays; the input's come with the command table.
    if (presence)
        EVS_Connect(presence->UserPresenceChanged, presence, this, m_Handlers[H_USER_PRESENCE_CHANGED],
                    &SGS_Tarvo::OnUserPresenceChangedImplementation);
    {
        // Handed to the getter, which names the event's sender through it. Without an event
        // nothing is connected.
        RTTI_Node* sender = nullptr;
        if (EVS_EventT<>* event = SGI_Role<SGI_UiWeb>().UiWeb_GetXPProgressEvent(sender))
            EVS_Connect(*event, sender, this, m_Handlers[H_XP_PROGRESS],
                        &SGS_Tarvo::OnXPProgressUpdateReceivedImplementation);
    }
    if (ui)
    {
        EVS_Connect(ui->ChatSceneHistoryUpdate, ui, this, m_Handlers[H_CHAT_SCENE_HISTORY_UPDATE],
                    &SGS_Tarvo::OnChatSceneHistoryUpdateImplementation);
        EVS_Connect(ui->ShowHideDjBrowserButton, ui, this, m_Handlers[H_SHOW_HIDE_DJ_BROWSER_BUTTON],
                    &SGS_Tarvo::OnShowHideDjBrowserButtonImplementation);
        EVS_Connect(ui->FaceEditorShowHide, ui, this, m_Handlers[H_FACE_EDITOR_SHOW_HIDE],
                    &SGS_Tarvo::OnFaceEditorShowHideImplementation);
    }
    if (own)
    {
        // Credits and level share a handler slot and a method, since both just refresh the user
        // stats. The XP count has its own, because its method also requests new progress.
        EVS_Connect(own->CreditsChanged, own, this, m_Handlers[H_USER_STATS_CHANGED],
                    &SGS_Tarvo::OnUserStatsChangedImplementation);
        EVS_Connect(own->XPLevelChanged, own, this, m_Handlers[H_USER_STATS_CHANGED],
                    &SGS_Tarvo::OnUserStatsChangedImplementation);
        EVS_Connect(own->UserImageURLChanged, own, this, m_Handlers[H_USER_IMAGE_URL_CHANGED],
                    &SGS_Tarvo::OnUserImageURLChangedImplementation);
        EVS_Connect(own->XPCountChanged, own, this, m_Handlers[H_XP_COUNT_CHANGED],
                    &SGS_Tarvo::OnXPCountChangedImplementation);
    }
    if (options)
    {
        EVS_Connect(options->AllowRandomChat, options, this, m_Handlers[H_ALLOW_RANDOM_CHAT],
                    &SGS_Tarvo::OnAllowRandomChatImplementation);
        EVS_Connect(options->ShowCountryFlags, options, this, m_Handlers[H_SHOW_COUNTRY_FLAGS],
                    &SGS_Tarvo::OnShowCountryFlagsImplementation);
        EVS_Connect(options->SoundVolumeSet, options, this, m_Handlers[H_SOUND_VOLUME_SET],
                    &SGS_Tarvo::OnSoundVolumeSetImplementation);
        EVS_Connect(options->ConfirmItemPurchase, options, this, m_Handlers[H_CONFIRM_ITEM_PURCHASE],
                    &SGS_Tarvo::OnConfirmItemPurchaseImplementation);
    }
    if (SGS_Renderer* renderer = scene ? scene->Scene_GetRenderer() : nullptr)
        EVS_Connect(renderer->DisplayResolutionChanged, renderer, this,
                    m_Handlers[H_DISPLAY_RESOLUTION_CHANGED],
                    &SGS_Tarvo::OnDisplayResolutionChangedTarvoImplementation);

    // Events report changes only, so the present state is written once here. -1 stands for no
    // user.
    Tarvo_UpdateStatusMenu(own ? own->m_PresenceState : -1);
    if (own) Tarvo_SetUserTabText(own->m_Name);
    if (USI_Node_Menu* help = Tarvo_FindAs<USI_Node_Menu>(MOS_StringTemp(u"HelpMenu")))
        if (OS_Windows* os = OS_GetInstance()) help->SetWildcard(1, os->OS_GetVersionText(1));
    Tarvo_UpdateRoomHistory();
    Tarvo_ApplyInitialOptions();
    if (options)
    {
        for (int32_t channel = 0; channel < 4; ++channel)
        {
            const float volume = options->Options_GetVolume(channel);
            // Channels 0 to 2 go through Tarvo_SetVolume; channel 3 is written straight back to
            // the options.
            if (channel < 3)
                Tarvo_SetVolume(channel, volume);
            else
                options->Options_SetVolume(channel, volume);
        }
    }
    VIS_SetWindowTitle_Post(Tarvo_MakeWindowTitle());
    if (options)
    {
        Tarvo_SetRoomOption(0, options->Options_GetShowUsernameLabels());
        Tarvo_SetRoomOption(1, options->Options_GetShowCountryFlags());
        Tarvo_SetRoomOption(2, options->Options_GetShowItemLinkLabels());
    }
    // Having no user counts like an account of another type: the entry is hidden.
    if (!own || own->m_Acg != 1)
        if (USI_Node_MenuItem* item = Tarvo_FindAs<USI_Node_MenuItem>(MOS_StringTemp(u"PickOwnMenuItem")))
            item->HideItem();
    if (USI_Node_ListBox* tabs = Tarvo_FindAs<USI_Node_ListBox>(MOS_StringTemp(u"TabListBox")))
    {
        tabs->itemCount = 0;
        tabs->firstItem = 0;
        // The slot count and the button position of the layout are remembered before
        // Tarvo_UpdateTabSlots works on the list box.
        m_LayoutTabSlots = tabs->NumOfVisibleItems;
        if (USI_Node* down = Tarvo_Find(MOS_StringTemp(tabs->ScrollDownButton)))
            m_LayoutTabScrollDownX = down->m_Position.x;
        Tarvo_UpdateTabSlots(tabs);
    }
    static const struct
    {
        const char16_t* menu;
        int32_t mask;
    } kPlacements[] = {
        {u"NewsMenu", 6},         {u"FriendMenu", 6},          {u"ShopMenu", 6},
        {u"RoomOptionsMenu", 6},  {u"ItemFilterMenu", 2},      {u"OptionLanguageMenu", 2},
        {u"OptionVolumeMenu", 2}, {u"AdvancedOptionsMenu", 2}, {u"OptionMenu", 10},
        {u"HelpMenu", 10},        {u"StatusMenu", 10},
    };
    // Menus that the layout does not contain are passed over, so the table may name more than are
    // present.
    for (const auto& placement : kPlacements)
        if (USI_Node_Menu* menu = Tarvo_FindAs<USI_Node_Menu>(MOS_StringTemp(placement.menu)))
            menu->SetForbiddenDirections(placement.mask);
    for (const char16_t* label : {u"MasterMenuItem", u"EffectsMenuItem", u"MusicMenuItem", u"VideoMenuItem"})
        Tarvo_EnableControl(MOS_StringTemp(label), 0);
    // Without a user the type is 0, and the admin entries are hidden as for an ordinary account.
    // Types 1 and 5 keep them.
    const int32_t accountType = own ? own->m_Acg : 0;
    if (accountType != 1 && accountType != 5)
    {
        for (const char16_t* name : {u"AdminSubMenu", u"AdminSep"})
            if (USI_Node_MenuItem* item = Tarvo_FindAs<USI_Node_MenuItem>(MOS_StringTemp(name)))
                item->HideItem();
    }
    if (USI_Node_MenuItem* item = Tarvo_FindAs<USI_Node_MenuItem>(MOS_StringTemp(u"TutorialMenuItem")))
        item->HideItem();
    Tarvo_UpdateUserStats();

    if (scene)
    {
        m_MiniGallery.Reference_Assign(scene->CreateMember<SGS_MiniGallery>(MOS_StringTemp(u"0"), this, 0));
        if (SGS_MiniGallery* strip = m_MiniGallery.Get())
        {
            strip->MiniGallery_Start(Tarvo_Find(MOS_StringTemp(u"MiniGalleryWindow")));
            // Connected after the strip's start, so a type that is set during the start reaches no
            // handler here. Tarvo_UpdateGalleryButtons further down brings the buttons up to date.
            EVS_Connect(strip->TypeChanged, strip, this, m_Handlers[H_MINI_GALLERY_TYPE],
                        &SGS_Tarvo::OnMiniGalleryTypeChangedImplementation);
        }
    }
    if (USI_Node_ToolTip* tip = Tarvo_FindAs<USI_Node_ToolTip>(MOS_StringTemp(u"MiniGalleryToolTip")))
        tip->Offset = PIG_Point{0, -60};
    if (scene)
    {
        m_RoomPopups.Reference_Assign(scene->CreateMember<SGS_RoomPopups>(MOS_StringTemp(u"1"), this, 0));
        if (SGS_RoomPopups* popups = m_RoomPopups.Get())
        {
            // Begins at zero, so the popups get a defined anchor even if the offset is left
            // unchanged.
            PIG_Point anchor{0, 0};
            Tarvo_GetRoomPopupsOffset(anchor);
            popups->RoomPopups_Start(anchor);
        }
    }
    Tarvo_UpdateGalleryButtons();

    if (own)
    {
        SGA_Asset* image = nullptr;
        // A user with an image text gets that picture requested; without one, a default picture is
        // chosen by gender.
        if (!own->m_ImageURL.StringMemory_IsEmpty())
            image = TarvoRequestPicture(own->m_ImageURL, 0);
        else
        {
            SGA_AssetController* assets = SGA_GetAssetServices().assetController;
            const char16_t* fallback = own->m_Gender == 1 ? u"gui/default/gallery/default-female-48.tga"
                                                          : u"gui/default/gallery/default-male-48.tga";
            image = assets ? assets->AssetController_RequestFile(MOS_StringTemp(fallback), 128, 0) : nullptr;
        }
        // The reference has to be set before the watching starts: Tarvo_WatchImageAsset compares
        // the asset with it to learn which bitmap the picture is for.
        m_UserImage.Reference_Assign(image);
        Tarvo_WatchImageAsset(m_UserImage.Get());
    }

    if (USI_Node_Text* text = Tarvo_FindAs<USI_Node_Text>(MOS_StringTemp(u"RoomChatEditText")))
    {
        // The layout's own size and positions are kept as the starting values for the room's text
        // field.
        m_RoomChatTextSize = text->TextAreaSize;
        m_RoomChatTextPosition = text->m_Position;
    }
    if (USI_Node* cursor = Tarvo_Find(MOS_StringTemp(u"RoomChatCursorBitmap")))
        m_RoomChatCursorPosition = cursor->m_Position;
    Tarvo_SelectTab(Text(u"UserTab"));
    // Tarvo_FocusInput picks one of these three fields by view mode. Until they are set here it
    // finds no field to focus.
    m_MeDummyEdit = Tarvo_FindAs<USI_Node_Edit>(MOS_StringTemp(u"MeDummyEdit"));
    m_ChatEdit = Tarvo_FindAs<USI_Node_Edit>(MOS_StringTemp(u"ChatEdit"));
    m_RoomChatEdit = Tarvo_FindAs<USI_Node_Edit>(MOS_StringTemp(u"RoomChatEdit"));
    Tarvo_OpenAutoLog();
    Tarvo_ShowWindow(Text(u"OpenBrowserButtonWindow"), 0);
    // Input is connected after the fields, menus and tabs have been prepared, so a first key or
    // click finds them ready.
    Tarvo_ConnectInput();
    Menu_Show(1, 1, 0.2f);
    Tarvo_UpdateLayout();
    // Requested after the progress event was connected above, so that the answer has a receiver.
    SGI_Role<SGI_UiWeb>().UiWeb_RequestXPProgress();
}

// ---- current applet and room ----

void SGS_Tarvo::Tarvo_SetCurrentApplet(DAB_Node* applet)
{
    // Null and the applet that is already current change nothing; in particular the chat field is
    // not filled a second time.
    if (!applet || applet == m_CurrentApplet.Get()) return;
    SGS_MainMenuApplet* view = SGS_GetMainMenuApplet(applet);
    const SGS_MainMenuApplet::KIND kind =
        view ? view->MainMenuApplet_GetKind() : SGS_MainMenuApplet::KIND_OTHER;
    // An unknown applet is refused before anything is touched, so the previous applet stays
    // current and complete.
    if (kind == SGS_MainMenuApplet::KIND_OTHER)
    {
        Tarvo_Warn("SGS_Tarvo::Tarvo_SetCurrentApplet", "applet type mismatch");
        return;
    }
    // Must be read before m_CurrentApplet is replaced. The text typed into a private chat is
    // handed back to its applet here, because the field is shared and may be overwritten with the
    // next chat's text below.
    SGS_MainMenuApplet* previous = Tarvo_GetAppletView();
    USI_Node_Edit* chatEdit = m_ChatEdit.Get();
    if (previous && previous->MainMenuApplet_GetKind() == SGS_MainMenuApplet::KIND_PRESENCE_CHAT && chatEdit)
        previous->MainMenuApplet_SetUnsentInput(chatEdit->Text);
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    switch (kind)
    {
    case SGS_MainMenuApplet::KIND_USER:
        Tarvo_SetViewMode(0);
        break;
    case SGS_MainMenuApplet::KIND_PREVIEW:
        if (SGS_MiniGallery* strip = m_MiniGallery.Get())
            strip->MiniGallery_SetType(SGS_MiniGallery::PREVIEWS);
        // The strip has to count as shown before Tarvo_SetViewMode runs, since that method reads
        // this option to decide whether the strip's window appears.
        if (options) options->Options_SetShowMiniGallery(1);
        Tarvo_SetViewMode(0);
        Tarvo_UpdateGalleryButtons();
        break;
    case SGS_MainMenuApplet::KIND_PRESENCE_CHAT:
        // Set before the end of the method, because Tarvo_UpdateScrollButtons asks the current
        // applet what it can scroll. With the old applet in place the buttons would show its
        // state.
        m_CurrentApplet.Reference_Assign(applet);
        Tarvo_SetViewMode(1);
        Tarvo_SetButtonState(CHAT_INFO, BS_ENABLE);
        Tarvo_EnableControl(MOS_StringTemp(u"SaveChatLogButton"), view->MainMenuApplet_HasLogLines());
        Tarvo_UpdateScrollButtons();
        if (chatEdit) chatEdit->SetText(MOS_StringTemp(view->MainMenuApplet_GetUnsentInput()), 1);
        // Bit 0x2 of the state flags decides: flags 0x3 enable the field, flags 0x1 disable it.
        Tarvo_EnableChatEdit((view->MainMenuApplet_GetStateFlags() & 0x2) ? 1 : 0);
        break;
    default:
    {
        m_CurrentApplet.Reference_Assign(applet);
        SGS_Scene* scene = view->MainMenuApplet_GetScene();
        // The lowest scene flag picks between the two room modes: 0 gives mode 2, 1 gives mode 3.
        // Without a scene it is mode 2.
        Tarvo_SetViewMode(2 + ((scene ? scene->Scene_GetFlags() : 0u) & 1u));
        Tarvo_EnableRoomControls(view->MainMenuApplet_IsRoomReady());
        Tarvo_EnableControl(MOS_StringTemp(u"SaveRoomChatLogButton"), view->MainMenuApplet_HasLogLines());
        Tarvo_UpdateScrollButtons();
        break;
    }
    }
    if (SGS_RoomPopups* popups = m_RoomPopups.Get())
    {
        // The popups belong to rooms, so they are hidden while a user, preview or private chat
        // applet is in front.
        if (kind == SGS_MainMenuApplet::KIND_CHAT_SCENE)
            popups->RoomPopups_ShowAll();
        else
            popups->RoomPopups_HideAll();
    }
    m_CurrentApplet.Reference_Assign(applet);
    // Connected last, when the new applet is current and its controls are set up.
    Tarvo_ConnectApplet(view);
}

// Works in two parts. The room tab is shown, selected and stops flashing on each call; the room's
// buttons, options, picture and subscriptions are set up only when the id differs from the last
// room.
void SGS_Tarvo::Tarvo_SetCurrentRoom(int32_t roomId)
{
    const Text id = TarvoNumber(roomId);
    USI_Node_Button* sceneTab = Tarvo_FindAs<USI_Node_Button>(MOS_StringTemp(u"SceneTabButton"));
    // The tab button carries the room id as its action text, the same text by which the tab is
    // selected below.
    if (sceneTab) sceneTab->Action = id;
    if (SGS_TutorialAppState* tutorial = SGS_TutorialAppState::GetInstance())
        tutorial->TutorialAppState_RoomTabOnOff(1);
    Tarvo_SetSwitch(MOS_StringTemp(u"SceneButtonSwitch"), 1);
    Tarvo_SetSwitch(MOS_StringTemp(u"TabRoomScrollBackSwitch"), 1);
    m_RoomTabShown = 1;
    Tarvo_SelectTab(id);
    Tarvo_RefreshTabs();
    Tarvo_SetStateOf(sceneTab, Text(u"FlashingState"), 0);
    // The flag is cleared before Tarvo_IsAnyTabFlashing is asked for the state of the common
    // switch.
    m_RoomTabFlashing = 0;
    Tarvo_SetSwitch(MOS_StringTemp(u"NoTabsFlashingSwitch"), Tarvo_IsAnyTabFlashing());
    // Fired before the comparison with the last room, so listeners also hear of a return to the
    // same room.
    TarvoMenuSceneTabClicked.Event_Fire(roomId);

    int32_t& lastRoomId = GetStaticLastRoomId();
    if (roomId == lastRoomId) return;
    lastRoomId = roomId;
    // These states belong to the room that was left. They are reset here so that the new room does
    // not begin with its predecessor's undo, selection or link state.
    for (int32_t button : {UNDO, REDO, PICK_ITEM, REMOVE_ITEM, LINK, GROUP})
        Tarvo_SetButtonState(button, BS_DISABLE);
    Tarvo_SetRoomOption(3, 1);
    Tarvo_SetRoomOption(7, 1);
    Tarvo_SetRoomOption(4, 0);
    Tarvo_SetRoomOption(5, 0);
    for (int32_t item : {8, 9, 10, 7}) Tarvo_EnableRoomOptionsMenuItem(item, 0);
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (presence) presence->Presence_RequestRoomInfo(roomId);
    SGP_RoomList* infos = presence ? presence->Presence_GetRoomInfoList() : nullptr;
    SGP_Room* info = infos ? infos->RoomList_FindRoom(roomId) : nullptr;
    // Without a record there is no name, picture or event to connect to, so the rest of the setup
    // is left out.
    if (!info)
    {
        Tarvo_Warn("SGS_Tarvo::Tarvo_SetCurrentRoom", "room info data not found");
        return;
    }
    // The previous room is disconnected first; its changes would otherwise still rewrite the tab
    // that now belongs to the new room.
    m_Handlers[H_ROOM_DATA_CHANGED].Handler_DisconnectAll();
    EVS_Connect(info->RoomDataChanged, info, this, m_Handlers[H_ROOM_DATA_CHANGED],
                &SGS_Tarvo::OnRoomDataChangedImplementation);
    if (sceneTab && !info->m_RoomName.StringMemory_IsEmpty()) Tarvo_SetRoomTabName(info->m_RoomName);
    // Child 1 shows until a picture is there; Tarvo_ShowAssetPicture then selects child 2.
    Tarvo_SetSwitch(MOS_StringTemp(u"SceneImageSwitch"), 1);
    if (!info->m_ImageURL.StringMemory_IsEmpty())
    {
        // Assigned before it is watched, as Tarvo_WatchImageAsset recognises the scene picture by
        // this reference.
        m_SceneImage.Reference_Assign(TarvoRequestPicture(info->m_ImageURL, 0));
        Tarvo_WatchImageAsset(m_SceneImage.Get());
    }
    m_Handlers[H_ROOM_DATA_CHANGED_ONCE].Handler_DisconnectAll();
    // The room list is searched apart from the info list used above, so this record has its own
    // subscription, which ends after its first event.
    SGP_RoomList* rooms = presence ? presence->Presence_GetRoomList() : nullptr;
    if (SGP_Room* room = rooms ? rooms->RoomList_FindRoom(roomId) : nullptr)
        EVS_Connect(room->RoomDataChanged, room, this, m_Handlers[H_ROOM_DATA_CHANGED_ONCE],
                    &SGS_Tarvo::OnRoomDataChangedOnceImplementation);
}

// ---- buttons and windows ----

void SGS_Tarvo::Tarvo_SetButtonState(int32_t button, int32_t state)
{
    // The button number is an index into the 20 names of kButtonNames; anything outside 0 to 19 is
    // ignored.
    if (button < 0 || button > 19) return;
    USI_Node_Button* node = Tarvo_FindAs<USI_Node_Button>(MOS_StringTemp(kButtonNames[button]));
    if (!node) return;
    // Picking and removing share one place in the bar. Enabling either of them also turns the
    // switch to it, child 0 for pick and child 1 for remove; the other states leave the switch
    // alone.
    if (button == PICK_ITEM && state == BS_ENABLE)
    {
        Tarvo_SetSwitch(MOS_StringTemp(u"PickRemoveButtonSwitch"), 0);
        node->Enable();
        return;
    }
    if (button == REMOVE_ITEM && state == BS_ENABLE)
    {
        Tarvo_SetSwitch(MOS_StringTemp(u"PickRemoveButtonSwitch"), 1);
        node->Enable();
        return;
    }
    // Remembers which of the two HD buttons was selected last. Deselecting or disabling does not
    // change it.
    if (state == BS_SELECT && (button == HD || button == HD_BROKEN)) m_HdBroken = button == HD_BROKEN ? 1 : 0;
    switch (state)
    {
    case BS_ENABLE:
        node->Enable();
        break;
    case BS_DISABLE:
        node->Disable();
        break;
    case BS_SELECT:
        node->Select();
        break;
    case BS_DESELECT:
        node->Deselect();
        break;
    default:
        break;
    }
}

void SGS_Tarvo::Tarvo_ShowWindow(const Text& name, int32_t show)
{
    // The tab window is not shown or hidden through this method; requests for it are dropped.
    if (MOS_StringTemp(name).StringTemp_IsEqual(MOS_StringTemp(u"TabWindow"))) return;
    Menu_ShowWindow(MOS_StringTemp(name), show);
    if (!MOS_StringTemp(name).StringTemp_IsEqual(MOS_StringTemp(u"RotateSceneWindow"))) return;
    // Showing or hiding the camera window is announced to listeners, and showing it closes an open
    // menu at once. Tarvo_OpenMenu hides this window with 0, so that call does not run into the
    // closing.
    TarvoCameraNavigationMenuOnOff.Event_Fire(show);
    if (show == 1) Tarvo_CloseMenu(0);
}

void SGS_Tarvo::Menu_BringToFront(int32_t takeInputFocus, int32_t focusViewport)
{
    // In front of an open large panel the strip and the chat field would cover the page: a click on
    // the bar gives the menu the input focus and leaves the order as it is.
    if (!m_PanelOpen)
    {
        SGS_Menu::Menu_BringToFront(takeInputFocus, focusViewport);
        return;
    }
    SGS_Scene* scene = Member_GetScene();
    if (focusViewport && scene) scene->Scene_SetViewportFocus(takeInputFocus);
    if (takeInputFocus && scene) scene->Scene_SetInputFocus(CH_FOCUSED, this);
}

// Shows the menu, remembers it as the open one and selects its button. Returns 0 for a null menu,
// otherwise 1.
int32_t SGS_Tarvo::Tarvo_OpenMenu(USI_Node_Menu* menu)
{
    if (!menu) return 0;
    Tarvo_ShowWindow(Text(u"RotateSceneWindow"), 0);
    Tarvo_ShowWindow(Text(u"ChatRadarRequestWindow"), 0);
    // The menu is drawn above every window, a panel in front of the bar included, while the bar
    // and its strip keep their place behind the panel; it stays lifted while it fades out.
    if (USI_Node_Window* root = Menu_GetHandler().rootWindow.Get()) root->Lifted = menu;
    menu->ShowAt();
    m_OpenMenu = menu;
    // Menu and button are paired by name: "HelpMenu" belongs to "HelpMenuButton". Renaming one of
    // them in the layout breaks the pair, and the button no longer shows that its menu is open.
    Text button(menu->m_Name.Get());
    button += u"Button";
    if (USI_Node_Button* node = Tarvo_FindAs<USI_Node_Button>(MOS_StringTemp(button))) node->Select();
    return 1;
}

// Closes at once, or starts a short wait when delayed is set. Returns 1 when something was closed
// or a wait began, and 0 without an open menu or while a wait is already running.
int32_t SGS_Tarvo::Tarvo_CloseMenu(int32_t delayed)
{
    USI_Node_Menu* menu = m_OpenMenu;
    if (!menu) return 0;
    if (!delayed)
    {
        Text button(menu->m_Name.Get());
        button += u"Button";
        if (USI_Node_Button* node = Tarvo_FindAs<USI_Node_Button>(MOS_StringTemp(button))) node->Deselect();
        menu->Hide();
        m_OpenMenu = nullptr;
        return 1;
    }
    // FLT_MAX means that no wait is running. A second delayed request is refused, so it cannot
    // push the closing further back.
    if (m_MenuCloseTime != FLT_MAX) return 0;
    m_MenuCloseTime = std::min(m_MenuCloseTime, Tarvo_Now());
    // The wait has no timer of its own: the scene's simulation event calls the handler again and
    // again until the time is up.
    if (SGS_Scene* scene = Member_GetScene())
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_Handlers[H_MENU_CLOSE_TIMER],
                    &SGS_Tarvo::OnMenuCloseTimerImplementation);
    return 1;
}

void SGS_Tarvo::OnMenuCloseTimerImplementation(const EVS_RecordT<>&)
{
    // Half a second has to be exceeded: a wait begun at 10.0 is still open at 10.5 and ends with
    // the first call after that.
    if (!(Tarvo_Now() > m_MenuCloseTime + 0.5f)) return;
    // Back to the idle value, or Tarvo_CloseMenu would refuse the next delayed request.
    m_MenuCloseTime = FLT_MAX;
    m_Handlers[H_MENU_CLOSE_TIMER].Handler_DisconnectAll();
    USI_Node_Menu* menu = m_OpenMenu;
    m_OpenMenu = nullptr;
    if (!menu) return;
    menu->Hide();
}

// ---- the chat input area ----

void SGS_Tarvo::Tarvo_SetViewMode(int32_t mode)
{
    // Without the strip's window the method leaves at once, and m_ViewMode stays unchanged too.
    if (!Tarvo_Find(MOS_StringTemp(u"MiniGalleryWindow"))) return;
    if (mode != 4)
    {
        Tarvo_SetSwitch(MOS_StringTemp(u"NavSwitch"), mode);
        m_ViewMode = mode;
    }
    Tarvo_SetSwitch(MOS_StringTemp(u"ChatSceneEditSwitch"), m_ViewMode == 2 || m_ViewMode == 3 ? 1 : 0);
    const SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    // Having no options counts as a hidden strip.
    const int32_t strip = options && options->Options_IsMiniGalleryShown() ? 1 : 0;
    // Hangs a node below one of two anchors, depending on whether the strip is shown. A node that
    // is already in the right place is left alone, so repeated calls do not reorder children.
    auto moveUnder = [&](const char16_t* nodeName, const char16_t* withStrip, const char16_t* withoutStrip)
    {
        USI_Node* node = Tarvo_Find(MOS_StringTemp(nodeName));
        USI_Node_Group* anchor =
            Tarvo_FindAs<USI_Node_Group>(MOS_StringTemp(strip ? withStrip : withoutStrip));
        if (!node || !anchor || node->m_Parent == anchor) return;
        // A node has one parent, so it is taken out of the old group before it is appended as the
        // last child of the anchor.
        if (USI_Node_Group* parent = node->m_Parent) parent->RemoveChild(node);
        anchor->InsertChild(node, anchor->GetNumOfChildren());
    };
    if (m_ViewMode == 1) moveUnder(u"ChatEditGroup", u"ChatEditAnchor", u"ChatEditAnchorNoGallery");
    // The private chat's field stands where the room's does: it shows in its own mode only, or its
    // "Type here" showed through the room's text.
    if (USI_Node* group = Tarvo_Find(MOS_StringTemp(u"ChatEditGroup")))
        group->m_Color.a = m_ViewMode == 1 ? 1.0f : 0.0f;
    if (m_ViewMode == 2 || m_ViewMode == 3)
        moveUnder(u"ChatSceneEditSwitch", u"ChatSceneEditAnchor", u"ChatSceneEditAnchorNoGallery");
    Menu_ShowWindow(MOS_StringTemp(u"MiniGalleryWindow"), strip);
    Tarvo_UpdateBackSwitch();
}

// Derives the child of both switches from view and strip: mode 0 gives 0, or 2 with the strip;
// modes 1 to 3 give 1, or 3 with the strip. Other modes give 0.
void SGS_Tarvo::Tarvo_UpdateBackSwitch()
{
    const SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    const int32_t strip = options && options->Options_IsMiniGalleryShown() ? 1 : 0;
    int32_t child = 0;
    if (m_ViewMode == 0)
        child = strip ? 2 : 0;
    else if (m_ViewMode >= 1 && m_ViewMode <= 3)
        child = strip ? 3 : 1;
    Tarvo_SetSwitch(MOS_StringTemp(u"BackSwitch"), child);
    Tarvo_SetSwitch(MOS_StringTemp(u"MiniGalleryGripSwitch"), child);
}

// Reasons 1 and 2 put the focus into the field of the present view; any other reason takes the
// focus away from the fields.
void SGS_Tarvo::Tarvo_FocusInput(int32_t reason)
{
    USI_Handler& handler = Menu_GetHandler();
    if (reason != 1 && reason != 2)
    {
        handler.SetFocus(nullptr);
        return;
    }
    // Mode 3 has no field here, so the focus then stays where it is.
    USI_Node_Edit* edit = m_ViewMode == 0   ? m_MeDummyEdit.Get()
                          : m_ViewMode == 1 ? m_ChatEdit.Get()
                          : m_ViewMode == 2 ? m_RoomChatEdit.Get()
                                            : nullptr;
    // A field that already has the focus is not focused again, and a disabled one is refused.
    // Callers that enable a field must do so before they call this.
    if (!edit || handler.focusControl.Get() == edit || !edit->AcceptsFocus() || !edit->IsEnabled()) return;
    handler.SetFocus(edit);
}

// Puts a line back into the room's field. An empty line is ignored, so it does not wipe out what
// stands there.
void SGS_Tarvo::Tarvo_RestoreRoomLine(const Text& line)
{
    if (USI_Node_Edit* edit = m_RoomChatEdit.Get(); edit && !line.StringMemory_IsEmpty())
        edit->SetText(MOS_StringTemp(line), 1);
}

// Asks the current applet in which directions it can scroll and sets the matching three buttons.
// Applets other than private chats and rooms have none, and nothing changes for them.
void SGS_Tarvo::Tarvo_UpdateScrollButtons()
{
    SGS_MainMenuApplet* view = Tarvo_GetAppletView();
    if (!view) return;
    int32_t first = -1;
    if (view->MainMenuApplet_GetKind() == SGS_MainMenuApplet::KIND_PRESENCE_CHAT) first = CHAT_SCROLL_UP;
    if (view->MainMenuApplet_GetKind() == SGS_MainMenuApplet::KIND_CHAT_SCENE) first = ROOM_SCROLL_UP;
    if (first < 0) return;
    // The up, down and end buttons must have consecutive numbers, in the order that
    // MainMenuApplet_CanScroll uses: i = 1 is the down button and also the question about
    // scrolling down.
    for (int32_t i = 0; i < 3; ++i)
        Tarvo_SetButtonState(first + i, view->MainMenuApplet_CanScroll(i) ? BS_ENABLE : BS_DISABLE);
}

void SGS_Tarvo::Tarvo_EnableChatEdit(int32_t on)
{
    if (USI_Node_Edit* edit = m_ChatEdit.Get())
    {
        if (on)
            edit->Enable();
        else
            edit->Disable();
    }
    // The focus is given again only if this menu holds it, and after the field was enabled,
    // because Tarvo_FocusInput refuses a disabled one.
    const uint32_t focus = Member_GetChannel(CH_FOCUSED).state;
    if (focus == ST_ENTERED || focus == ST_REPEATED) Tarvo_FocusInput(2);
}

// Switches the room's controls when the room becomes ready or stops being so. Turning on lets the
// applet decide about the scroll buttons; turning off disables them and the edit mode button.
void SGS_Tarvo::Tarvo_EnableRoomControls(int32_t on)
{
    Tarvo_EnableControl(MOS_StringTemp(u"RoomOptionsMenuButton"), on);
    if (on)
        Tarvo_UpdateScrollButtons();
    else
        for (int32_t button : {EDIT_MODE, ROOM_SCROLL_UP, ROOM_SCROLL_DOWN, ROOM_SCROLL_END})
            Tarvo_SetButtonState(button, BS_DISABLE);
    Tarvo_EnableControl(MOS_StringTemp(u"RoomShoutButton"), on);
    Tarvo_EnableControl(MOS_StringTemp(u"RoomDiscussButton"), on);
    // The field takes typing while the room is not ready (entered, or entered again after a lost
    // connection): a disabled field would leave the keys to the hidden own-avatar field. Enter is
    // refused with the notice until the room takes lines.
    if (USI_Node_Edit* edit = m_RoomChatEdit.Get()) edit->Enable();
    const uint32_t focus = Member_GetChannel(CH_FOCUSED).state;
    if (focus == ST_ENTERED || focus == ST_REPEATED) Tarvo_FocusInput(2);
}

void SGS_Tarvo::Tarvo_SetUserTabText(const Text& text)
{
    USI_Node_Button* button = Tarvo_FindAs<USI_Node_Button>(MOS_StringTemp(u"UserTabButton"));
    if (!button) return;
    // Both texts are set before the button's resources are created again, so the new ones can show
    // the new text.
    button->Text = text;
    button->ToolTipText = text;
    button->CreateResources(1);
}

// ---- pictures ----

void SGS_Tarvo::Tarvo_SetBitmapPicture(const Text& bitmapName, const PIG_Bitmap32* picture)
{
    // Multiplied in 64 bits: 65536 by 65536 pixels would wrap to 0 in 32 bits and be taken for an
    // empty picture.
    if (!picture || int64_t(picture->Bitmap_GetWidth()) * picture->Bitmap_GetHeight() == 0) return;
    USI_Node_Bitmap* bitmap = Tarvo_FindAs<USI_Node_Bitmap>(MOS_StringTemp(bitmapName));
    if (!bitmap) return;
    PIG_Bitmap32* shown = nullptr;
    // There is one entry per node, so a later picture replaces the earlier copy and does not add
    // another.
    for (auto& entry : m_ShownPictures)
        if (entry.first == bitmap) shown = &entry.second;
    if (!shown)
    {
        // Nodes keep pointers to the copies, so m_ShownPictures has to be a container whose
        // entries stay in place when it grows.
        m_ShownPictures.emplace_back(bitmap, PIG_Bitmap32());
        shown = &m_ShownPictures.back().second;
    }
    *shown = *picture;
    bitmap->SourceBitmap = shown;
    bitmap->SourceRegions = nullptr;
    bitmap->SourceSize = PIG_Point{shown->Bitmap_GetWidth(), shown->Bitmap_GetHeight()};
    bitmap->SourceOrigin = PIG_Point::GetStaticUndefined();
    bitmap->FileName.FileName_Clear();
    bitmap->CreateResources(1);
}

// Returns the copy made by Tarvo_SetBitmapPicture, or null for a node that has not been given a
// picture that way.
const PIG_Bitmap32* SGS_Tarvo::Tarvo_GetShownPicture(const Text& bitmapName) const
{
    const USI_Node* bitmap = Tarvo_Find(MOS_StringTemp(bitmapName));
    for (const auto& entry : m_ShownPictures)
        if (entry.first == bitmap) return &entry.second;
    return nullptr;
}

// Shows the picture of an asset as soon as it is loaded: now if it already is, otherwise when its
// event arrives. The asset must already be stored in m_UserImage or m_SceneImage, or it matches
// neither test.
void SGS_Tarvo::Tarvo_WatchImageAsset(SGA_Asset* asset)
{
    if (!asset) return;
    EVS_Connect(asset->AssetEvent, asset, this, m_Handlers[H_IMAGE_ASSET],
                &SGS_Tarvo::OnImageAssetEventImplementation);
    if (asset->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded)
    {
        // Two separate tests, because one asset can be the user's and the room's picture at the
        // same time.
        if (asset == m_UserImage.Get()) Tarvo_ShowAssetPicture(asset, Text(u"UserImage"));
        if (asset == m_SceneImage.Get()) Tarvo_ShowAssetPicture(asset, Text(u"SceneImage"));
    }
}

// Takes the picture scaled for 24 by 24 and passes it to the named node. An asset without a usable
// picture leaves the old display, and for the scene the switch stays on its present child.
void SGS_Tarvo::Tarvo_ShowAssetPicture(SGA_Asset* asset, const Text& bitmapName)
{
    SGA_File* file =
        RTTI_IsKindOf(asset, SGA_File::GetStaticClass()) ? static_cast<SGA_File*>(asset) : nullptr;
    const PIG_Bitmap32* picture = file ? file->File_GetScaledPicture(0, PIG_Point{24, 24}) : nullptr;
    if (!picture || int64_t(picture->Bitmap_GetWidth()) * picture->Bitmap_GetHeight() <= 0) return;
    Tarvo_SetBitmapPicture(bitmapName, picture);
    if (MOS_StringTemp(bitmapName).StringTemp_IsEqual(MOS_StringTemp(u"SceneImage")))
        Tarvo_SetSwitch(MOS_StringTemp(u"SceneImageSwitch"), 2);
}

// ---- drags from the strip ----

namespace
{
// Recognises slots by the start of their name: "MiniGalleryListItem3" passes.
bool TarvoIsStripItem(const USI_Node* node)
{
    if (!node) return false;
    const MOS_StringTemp name(node->m_Name);
    const MOS_StringTemp prefix(u"MiniGalleryListItem");
    // The length is tested first, as the comparison then reads as many characters as the prefix
    // has.
    return name.m_Length >= prefix.m_Length &&
           MOS_StringTemp(name.m_Text, prefix.m_Length).StringTemp_IsEqual(prefix);
}
} // namespace

// A drag can begin when the pressed control is a slot of the strip, but not while the strip shows
// smileys or previews.
int32_t SGS_Tarvo::Tarvo_CanStartDrag() const
{
    const SGS_MiniGallery* strip = m_MiniGallery.Get();
    // Menu_GetHandler is not const, hence the cast; the handler is only read here.
    const USI_Node* pressed = const_cast<SGS_Tarvo*>(this)->Menu_GetHandler().activeControl.Get();
    if (!strip || !TarvoIsStripItem(pressed)) return 0;
    const int32_t type = strip->MiniGallery_GetType();
    return type != SGS_MiniGallery::SMILEYS && type != SGS_MiniGallery::PREVIEWS ? 1 : 0;
}

// Stricter than Tarvo_CanStartDrag about the node, which must also be a button. The strip itself
// then says what is dragged; 0 means nothing.
int32_t SGS_Tarvo::Tarvo_GetDragKind() const
{
    const SGS_MiniGallery* strip = m_MiniGallery.Get();
    USI_Node* pressed = const_cast<SGS_Tarvo*>(this)->Menu_GetHandler().activeControl.Get();
    if (!strip || !USI_Node_Button::DynamicCast(pressed) || !TarvoIsStripItem(pressed)) return 0;
    return strip->MiniGallery_GetDragKind();
}

bool SGS_Tarvo::Tarvo_FillDragData(SGS_PullRecord& record) const
{
    SGS_MiniGallery* strip = m_MiniGallery.Get();
    USI_Node* pressed = const_cast<SGS_Tarvo*>(this)->Menu_GetHandler().activeControl.Get();
    return strip && pressed && strip->MiniGallery_FillDragData(record, pressed);
}

// Picks the pointer for a pressed slot: over the pin or unpin mark the strip's hint, otherwise 11
// if the slot can be dragged. In the remaining cases the base class decides.
int32_t SGS_Tarvo::Tarvo_GetPointerState()
{
    USI_Handler& handler = Menu_GetHandler();
    USI_Node* pressed = handler.activeControl.Get();
    SGS_MiniGallery* strip = m_MiniGallery.Get();
    if (strip && USI_Node_Button::DynamicCast(pressed) && TarvoIsStripItem(pressed))
    {
        const USI_Node* hovered = handler.pointerNode.Get();
        const MOS_StringTemp name = hovered ? MOS_StringTemp(hovered->m_Name) : MOS_StringTemp();
        // The mark under the pointer is asked before the drag kind, or a draggable slot would hide
        // the pin hint.
        if (hovered && (MOS_StringTemp(name).StringTemp_IsEqual(MOS_StringTemp(u"MiniGalleryItemPin")) ||
                        MOS_StringTemp(name).StringTemp_IsEqual(MOS_StringTemp(u"MiniGalleryItemUnpin"))))
            return strip->MiniGallery_GetPinHintState();
        if (Tarvo_GetDragKind() != 0) return 11;
    }
    return SGS_Menu::Menu_GetPointerState();
}

// The menu gets 19 instead of 20 only while the strip is visible and shows previews; a hidden
// strip of that type changes nothing.
int32_t SGS_Tarvo::Tarvo_GetDrawOrder() const
{
    const SGS_MiniGallery* strip = m_MiniGallery.Get();
    const SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    return strip && strip->MiniGallery_GetType() == SGS_MiniGallery::PREVIEWS && options &&
                   options->Options_IsMiniGalleryShown()
               ? 19
               : 20;
}

// ---- handlers that refresh ----

void SGS_Tarvo::OnUserPresenceChangedImplementation(const EVS_RecordT<>&)
{
    const SGD_User* own = TarvoOwnUser();
    Tarvo_UpdateStatusMenu(own ? own->m_PresenceState : -1);
}

void SGS_Tarvo::OnChatSceneHistoryUpdateImplementation(const EVS_RecordT<>&)
{
    Tarvo_UpdateRoomHistory();
}

void SGS_Tarvo::OnShowHideDjBrowserButtonImplementation(const EVS_RecordT<int32_t>& record)
{
    Tarvo_ShowLoadDjBrowserButton(record.Arg<0>());
}

// The button follows the editor's real state, however the editor was opened or closed.
void SGS_Tarvo::OnFaceEditorShowHideImplementation(const EVS_RecordT<int32_t>& record)
{
    USI_Node_Button* button = Tarvo_FindAs<USI_Node_Button>(MOS_StringTemp(u"FaceEditButton"));
    if (!button) return;
    if (record.Arg<0>())
        button->Select();
    else
        button->Deselect();
}

void SGS_Tarvo::OnUserStatsChangedImplementation(const EVS_RecordT<>&)
{
    Tarvo_UpdateUserStats();
}

// More XP also changes the way to the next level, so new progress is requested. The bar is updated
// later, when the progress event arrives.
void SGS_Tarvo::OnXPCountChangedImplementation(const EVS_RecordT<>&)
{
    Tarvo_UpdateUserStats();
    SGI_Role<SGI_UiWeb>().UiWeb_RequestXPProgress();
}

void SGS_Tarvo::OnUserImageURLChangedImplementation(const EVS_RecordT<>&)
{
    const SGD_User* own = TarvoOwnUser();
    if (!own) return;
    SGA_Asset* asset = TarvoRequestPicture(own->m_ImageURL, 0);
    // If no picture could be requested, for instance for an empty image text, the old one stays.
    if (!asset) return;
    if (asset != m_UserImage.Get()) m_UserImage.Reference_Assign(asset);
    Tarvo_WatchImageAsset(asset);
}

// Writes the received progress into the level bar and its tooltip.
void SGS_Tarvo::OnXPProgressUpdateReceivedImplementation(const EVS_RecordT<>&)
{
    USI_Node_Slider* slider = Tarvo_FindAs<USI_Node_Slider>(MOS_StringTemp(u"XPLevelBarSlider"));
    if (!slider) return;
    int32_t levelUpXp = 0;
    int32_t levelPercent = 0;
    SGI_Role<SGI_UiWeb>().UiWeb_GetXPProgress(levelUpXp, levelPercent);
    slider->SetValue(levelPercent);
    USI_Node_Button* button = Tarvo_FindAs<USI_Node_Button>(MOS_StringTemp(u"XPLevelBarButton"));
    if (!button) return;
    const SGD_User* own = TarvoOwnUser();
    // With 250 XP to go at level 4 the tooltip reads "+250 XP -> Level 5". Without a user the
    // level counts as 0.
    Text tip(u"+");
    tip += TarvoNumber(levelUpXp);
    tip += u" XP -> Level ";
    tip += TarvoNumber(int64_t(own ? own->m_Level : 0) + 1);
    button->ToolTipText = tip;
}

// This and the next two handlers keep the menu's check marks in step with changes made elsewhere.
// Their option numbers must match those in Tarvo_ApplyInitialOptions.
void SGS_Tarvo::OnAllowRandomChatImplementation(const EVS_RecordT<int32_t>& record)
{
    Tarvo_SetOption(4, record.Arg<0>());
}

void SGS_Tarvo::OnShowCountryFlagsImplementation(const EVS_RecordT<int32_t>& record)
{
    Tarvo_SetOption(3, record.Arg<0>());
}

void SGS_Tarvo::OnConfirmItemPurchaseImplementation(const EVS_RecordT<int32_t>& record)
{
    Tarvo_SetOption(14, record.Arg<0>());
}

void SGS_Tarvo::OnSoundVolumeSetImplementation(const EVS_RecordT<int32_t, float>& record)
{
    static const char16_t* const kSliders[4] = {u"VolumeMasterSlider", u"VolumeFXSlider",
                                                u"VolumeMusicSlider", u"VolumeVideoSlider"};
    const int32_t kind = record.Arg<0>();
    // The kind comes from the event and is used as an index, so values outside the four sliders
    // are dropped.
    if (kind < 0 || kind > 3) return;
    if (USI_Node_Slider* slider = Tarvo_FindAs<USI_Node_Slider>(MOS_StringTemp(kSliders[kind])))
        slider->SetRelativeValue(record.Arg<1>());
}

void SGS_Tarvo::OnDisplayResolutionChangedTarvoImplementation(const EVS_RecordT<PIG_Point, PIG_Point>&)
{
    Tarvo_UpdateLayout();
}

void SGS_Tarvo::OnImageAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    // Other asset events, failures included, leave the present picture in place.
    if (record.Arg<0>() != SGA_Asset::ASSET_LOADED) return;
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    // The user's and the room's picture share this handler, so the sender decides. An asset that
    // was replaced in the meantime matches neither reference and is ignored.
    if (sender && sender == m_UserImage.Get()) Tarvo_ShowAssetPicture(m_UserImage.Get(), Text(u"UserImage"));
    if (sender && sender == m_SceneImage.Get())
        Tarvo_ShowAssetPicture(m_SceneImage.Get(), Text(u"SceneImage"));
}

void SGS_Tarvo::OnChatTabImageAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    // The event does not say which tab uses the picture, so the tabs are refreshed together.
    if (record.Arg<0>() == SGA_Asset::ASSET_LOADED) Tarvo_RefreshTabs();
}

void SGS_Tarvo::OnRoomDataChangedImplementation(const EVS_RecordT<>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    // The type is checked before the cast, because the sender arrives as a general node and may be
    // null.
    if (RTTI_IsKindOf(sender, SGP_Room::GetStaticClass()))
        Tarvo_UpdateRoomTab(static_cast<SGP_Room*>(sender));
}

void SGS_Tarvo::OnRoomDataChangedOnceImplementation(const EVS_RecordT<>& record)
{
    // The sender is taken before the disconnection below, after which the event may no longer name
    // it.
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    m_Handlers[H_ROOM_DATA_CHANGED_ONCE].Handler_DisconnectAll();
    if (RTTI_IsKindOf(sender, SGP_Room::GetStaticClass()))
        Tarvo_UpdateRoomTab(static_cast<SGP_Room*>(sender));
}

void SGS_Tarvo::OnMiniGalleryTypeChangedImplementation(const EVS_RecordT<SGS_MiniGallery::MINI_GALLERY_TYPE>&)
{
    // The type can change from within the strip or through Tarvo_SetCurrentApplet; both ways end
    // in the same update of the buttons.
    Tarvo_UpdateGalleryButtons();
}
