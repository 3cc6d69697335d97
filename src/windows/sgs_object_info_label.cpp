#include "windows/sgs_object_info_label.h"

#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "platform/os_input_message.h"
#include "presence/sgd_object.h"
#include "presence/sgd_options.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "runtime/int_show_hide.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_visual_graph.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_device.h"
#include "windows/sgs_help_key.h"

#include <cmath>

RTTI_DEFINE_CLASS(SGS_ObjectInfoLabel, "SGS_ObjectInfoLabel", SGS_Menu)

namespace
{
using InfoText = SGS_ObjectInfoLabel::Text;

bool InfoLabelIsShown(const SGS_Visual* visual)
{
    if (!visual) return false;
    const uint32_t state = visual->Member_GetChannel(SGS_Member::CH_SHOWN).state;
    return state == SGS_Member::ST_ENTERED || state == SGS_Member::ST_REPEATED;
}

bool InfoLabelIsReady(SGS_Visual* visual)
{
    return visual && InfoLabelIsShown(visual) && visual->Visual_CanBeRendered();
}

bool InfoLabelInEditMode(const SGS_Scene* scene)
{
    return scene && (scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE);
}

bool InfoLabelNear(float a, float b)
{
    return std::fabs(a - b) <= 1.0f / 1048576.0f;
}

SGD_ChatSceneController* InfoLabelRoomSession(SGS_Scene* scene)
{
    DAB_Node* controller = scene ? scene->Scene_GetRoomController() : nullptr;
    return RTTI_IsKindOf(controller, SGD_ChatSceneController::GetStaticClass())
               ? static_cast<SGD_ChatSceneController*>(controller)
               : nullptr;
}

SGD_Object* InfoLabelInventoryItem(int32_t itemId)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGP_Inventory* inventory = presence ? presence->Presence_GetInventory() : nullptr;
    return inventory ? inventory->Inventory_FindItem(itemId) : nullptr;
}
} // namespace

SGS_ObjectInfoLabel::SGS_ObjectInfoLabel()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_ObjectInfoLabel::~SGS_ObjectInfoLabel()
{
    for (EVS_HandlerTemplate<SGS_ObjectInfoLabel>& handler : m_InfoHandlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_Visual* SGS_ObjectInfoLabel::ObjectInfoLabel_GetVisual() const
{
    return m_Visual.Get();
}

SGS_Visual* SGS_ObjectInfoLabel::ObjectInfoLabel_GetRootVisual() const
{
    SGS_Visual* visual = m_Visual.Get();
    if (!visual) return nullptr;
    SGS_VisualGraph* root = visual->Visual_GetGraph()->VisualGraph_GetRoot(0);
    return root ? root->VisualGraph_GetOwner() : nullptr;
}

SGD_Object* SGS_ObjectInfoLabel::ObjectInfoLabel_GetItem() const
{
    SGS_Visual* visual = m_Visual.Get();
    SGS_VisualItem* item = visual ? visual->Visual_GetObjectData() : nullptr;
    DAB_Node* node = item ? item->VisualItem_GetNode() : nullptr;
    return RTTI_IsKindOf(node, SGD_Object::GetStaticClass()) ? static_cast<SGD_Object*>(node) : nullptr;
}

// ---- start ----

void SGS_ObjectInfoLabel::ObjectInfoLabel_Start(SGS_Visual* visual)
{
    Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
    m_Started = 1;
    m_Observer.ObjectInfoObserver_Attach(&Menu_GetHandler());
    if (visual != m_Visual.Get()) m_Visual = visual;
    m_InfoFlags &= ~(OF_F1_HELD | OF_PET | OF_OWN_PET);
    SGS_Scene* scene = Member_GetScene();
    if (SGS_Visual* root = visual ? ObjectInfoLabel_GetRootVisual() : nullptr)
        if (SGS_Scene* rootScene = root->Member_GetScene())
        {
            EVS_Connect(rootScene->MemberShown, rootScene, this, m_InfoHandlers[IH_ROOT_SHOWN],
                        &SGS_ObjectInfoLabel::OnRootMemberShownImplementation);
            EVS_Connect(rootScene->MemberHidden, rootScene, this, m_InfoHandlers[IH_ROOT_HIDDEN],
                        &SGS_ObjectInfoLabel::OnRootMemberShownImplementation);
        }
    EVS_Connect(MemberSelected, this, this, m_InfoHandlers[IH_SELECTED],
                &SGS_ObjectInfoLabel::OnLabelSelectedImplementation);
    EVS_Connect(MemberTouched, this, this, m_InfoHandlers[IH_TOUCHED],
                &SGS_ObjectInfoLabel::OnTouchedImplementation);
    if (visual)
    {
        EVS_Connect(visual->MemberTouched, visual, this, m_InfoHandlers[IH_TOUCHED],
                    &SGS_ObjectInfoLabel::OnTouchedImplementation);
        EVS_Connect(visual->MemberShowing, visual, this, m_InfoHandlers[IH_SHOWING],
                    &SGS_ObjectInfoLabel::OnUpdateImplementation);
        EVS_Connect(visual->MemberHiding, visual, this, m_InfoHandlers[IH_HIDING],
                    &SGS_ObjectInfoLabel::OnUpdateImplementation);
        EVS_Connect(visual->MemberShown, visual, this, m_InfoHandlers[IH_SHOWN],
                    &SGS_ObjectInfoLabel::OnUpdateImplementation);
        EVS_Connect(visual->MemberHidden, visual, this, m_InfoHandlers[IH_HIDDEN],
                    &SGS_ObjectInfoLabel::OnUpdateImplementation);
        EVS_Connect(visual->VisualChangedVisibility, visual, this, m_InfoHandlers[IH_VISIBILITY],
                    &SGS_ObjectInfoLabel::OnVisibilityImplementation);
    }
    SGD_Object* item = ObjectInfoLabel_GetItem();
    if (scene)
    {
        EVS_Connect(scene->UserInputKeyboard, scene, this, m_InfoHandlers[IH_KEYBOARD],
                    &SGS_ObjectInfoLabel::OnUserInputKeyboardImplementation);
        EVS_Connect(scene->SceneEditModeOnOff, scene, this, m_InfoHandlers[IH_EDIT_MODE],
                    &SGS_ObjectInfoLabel::OnEditModeImplementation);
        if (item && item->Object_HasSlot(SGD_Object::SLOT_MUSIC))
        {
            EVS_Connect(scene->MusicStarted, scene, this, m_InfoHandlers[IH_MUSIC_STARTED],
                        &SGS_ObjectInfoLabel::OnMusicStartedImplementation);
            EVS_Connect(scene->MusicStopped, scene, this, m_InfoHandlers[IH_MUSIC_STOPPED],
                        &SGS_ObjectInfoLabel::OnMusicStoppedImplementation);
        }
    }
    if (item && item->Object_HasSlot(SGD_Object::SLOT_PET))
    {
        if (InfoLabelInventoryItem(item->m_ObjectId))
        {
            m_InfoFlags |= OF_OWN_PET;
            EVS_Connect(m_Observer.IconClicked, &m_Observer, this, m_InfoHandlers[IH_ICON],
                        &SGS_ObjectInfoLabel::OnIconClickedImplementation);
        }
        else
            m_Observer.ObjectInfoObserver_DisableIcon();
        m_InfoFlags |= OF_PET;
    }
    ObjectInfoLabel_SetText(Text());
    if (SGD_Options* options = SGP_PresenceHost::PresenceHost_Options())
        EVS_Connect(options->ShowItemLinkLabels, options, this, m_InfoHandlers[IH_OPTION],
                    &SGS_ObjectInfoLabel::OnLinkLabelsOptionImplementation);
    ObjectInfoLabel_Update();
}

void SGS_ObjectInfoLabel::ObjectInfoLabel_SetText(const Text& text)
{
    m_Text = text;
    m_Observer.ObjectInfoObserver_SetText(text);
}

void SGS_ObjectInfoLabel::ObjectInfoLabel_SetIconType(int32_t kind)
{
    m_IconKind = kind;
    const bool none = kind == ICON_NONE || kind == ICON_NO_LINK;
    m_Observer.ObjectInfoObserver_SetIcon(none ? 0 : kind);
    m_Observer.ObjectInfoObserver_SetLinkState(!none);
    // Another user's pet: its icon opens nothing, so it stays disabled whatever icon shows.
    if ((m_InfoFlags & OF_PET) && !(m_InfoFlags & OF_OWN_PET)) m_Observer.ObjectInfoObserver_DisableIcon();
}

// ---- class properties ----

int32_t SGS_ObjectInfoLabel::Member_GetCursor(const MAT_Vector2& point)
{
    SGS_Visual* visual = m_Visual.Get();
    if (visual && visual->Visual_HasActiveEmbed()) return 13;
    return SGS_Menu::Member_GetCursor(point);
}

int32_t SGS_ObjectInfoLabel::Menu_GetDensityScale(float& out)
{
    out = USI_Device::ScaleByScreenDpi(1.0f);
    return 1;
}

// ---- showing ----

int32_t SGS_ObjectInfoLabel::ObjectInfoLabel_Show(int32_t bringToFront, int32_t takeInputFocus)
{
    if (InfoLabelInEditMode(Member_GetScene())) return 0;
    return Menu_Show(bringToFront, takeInputFocus, 0.2f);
}

void SGS_ObjectInfoLabel::ObjectInfoLabel_Hide()
{
    m_InfoHandlers[IH_TICK].Handler_DisconnectAll();
    Menu_Hide(0.1f, (m_InfoFlags & OF_OWN_PET) ? 2.0f : 0.1f);
    Menu_SendToBack();
}

void SGS_ObjectInfoLabel::ObjectInfoLabel_Update()
{
    SGS_Visual* visual = m_Visual.Get();
    if (!visual) return;
    SGS_Visual* root = ObjectInfoLabel_GetRootVisual();
    if (!InfoLabelIsReady(visual) || (root && !InfoLabelIsReady(root)))
    {
        ObjectInfoLabel_Hide();
        return;
    }
    SGS_Scene* scene = Member_GetScene();
    SGS_Member* focus = scene ? scene->Scene_GetChannelMember(CH_FOCUSED) : nullptr;
    float scale = 1.0f;
    if (focus != this && focus != visual)
    {
        SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
        const bool option = options && options->Options_GetShowItemLinkLabels();
        const bool held = (m_InfoFlags & OF_F1_HELD) != 0;
        if (option == held)
        {
            ObjectInfoLabel_Hide();
            return;
        }
        scale = 0.5f;
    }
    MAT_Vector2 target{0.0f, 0.0f};
    if (ObjectInfoLabel_Show(scale == 1.0f ? 1 : 0, 0))
        ObjectInfoLabel_FillStationText();
    else
    {
        Menu_GetScaleTarget(target, 0);
        if (InfoLabelNear(target.x, scale) && InfoLabelNear(target.y, scale)) return;
    }
    if (scale != 1.0f) Menu_SendToBack();
    Menu_ScaleTo(MAT_Vector2{scale, scale}, 0.2f);
    if (scene)
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_InfoHandlers[IH_TICK],
                    &SGS_ObjectInfoLabel::OnSceneCallsPerSimulationImplementation);
}

// ---- DJ station text ----

InfoText SGS_ObjectInfoLabel::ObjectInfoLabel_GetStationWord(int32_t row)
{
    DAB_Node* node = Node_GetChild(MOS_StringTemp(u"djstation"), 0);
    const auto* words =
        RTTI_IsKindOf(node, DAB_String::GetStaticClass()) ? static_cast<DAB_String*>(node) : nullptr;
    return words && row < words->Value_GetCount() ? InfoText(words->String_GetValue(row)) : InfoText();
}

InfoText SGS_ObjectInfoLabel::ObjectInfoLabel_GetLevelText(int32_t minimum, int32_t maximum)
{
    InfoText text(u"DJ Level ");
    auto number = [&](int64_t value) { text += MOS_StringTemp(InfoText(std::to_string(value).c_str())); };
    if (minimum > 0 && maximum != 0)
    {
        number(minimum);
        text += MOS_StringTemp(u" - ");
        number(maximum);
    }
    else if (minimum > 0)
    {
        number(minimum);
        text += MOS_StringTemp(u"+");
    }
    else if (minimum == 0 && maximum > 0)
    {
        text += MOS_StringTemp(u"<");
        // In 64 bits: the highest level has a successor too.
        number(int64_t(maximum) + 1);
    }
    else if (minimum < 0 && maximum > 0)
    {
        number(minimum);
        text += MOS_StringTemp(u" - ");
        number(maximum);
    }
    else
        return InfoText();
    return text;
}

bool SGS_ObjectInfoLabel::ObjectInfoLabel_FillStationText()
{
    SGS_Visual* visual = m_Visual.Get();
    if (visual && !visual->Visual_HasInfoHint())
    {
        m_InfoHandlers[IH_META].Handler_DisconnectAll();
        return false;
    }
    SGS_VisualItem* data = visual ? visual->Visual_GetObjectData() : nullptr;
    if (!data) return false;
    SGD_Object* item = ObjectInfoLabel_GetItem();
    if (item)
    {
        m_InfoHandlers[IH_META].Handler_DisconnectAll();
        EVS_Connect(item->ObjectMetaTextChanged, item, this, m_InfoHandlers[IH_META],
                    &SGS_ObjectInfoLabel::OnMetaTextChangedImplementation);
    }
    if (!data->VisualItem_HasSlot(SGD_Object::SLOT_DJ_SEAT)) return true;
    if (SGS_UserDJ::UserDJ_GetRankedState(data) == 0)
    {
        int32_t minimum = 0, maximum = 0;
        SGS_UserDJ::UserDJ_GetMinMaxLevel(data, minimum, maximum);
        const InfoText text = ObjectInfoLabel_GetLevelText(minimum, maximum);
        const bool shown = !text.StringMemory_IsEmpty();
        ObjectInfoLabel_SetText(text);
        m_IconKind = shown ? int32_t{ICON_DJ_STATION} : int32_t{ICON_NONE};
        m_Observer.ObjectInfoObserver_SetIcon(m_IconKind);
        m_Observer.ObjectInfoObserver_SetLinkState(shown);
        m_Observer.ObjectInfoObserver_DisableIcon();
        return true;
    }
    InfoText text;
    int32_t songs = 0, vipSongs = 0;
    SGS_UserDJ::UserDJ_GetSongLimits(data, songs, vipSongs);
    if (songs > 0)
    {
        text += MOS_StringTemp(InfoText(std::to_string(songs).c_str()));
        text += MOS_StringTemp(u" ");
        text += MOS_StringTemp(ObjectInfoLabel_GetStationWord(songs == 1 ? 0 : 1));
        text += MOS_StringTemp(u", ");
    }
    int32_t length = 0, vipLength = 0;
    SGS_UserDJ::UserDJ_GetSongLength(data, length, vipLength);
    static const struct
    {
        int32_t seconds;
        const char16_t* text;
    } kLengths[] = {{60, u"1:00, "},  {120, u"2:00, "},  {180, u"3:00, "}, {240, u"4:00, "},
                    {300, u"5:00, "}, {600, u"10:00, "}, {900, u"15:00, "}};
    for (const auto& entry : kLengths)
        if (entry.seconds == length) text += MOS_StringTemp(entry.text);
    const int32_t access = SGS_UserDJ::UserDJ_GetAccessPermission(data);
    if (access >= 0 && access <= 2) text += MOS_StringTemp(ObjectInfoLabel_GetStationWord(access + 2));
    ObjectInfoLabel_SetText(text);
    m_IconKind = ICON_DJ_STATION;
    m_Observer.ObjectInfoObserver_SetIcon(ICON_DJ_STATION);
    m_Observer.ObjectInfoObserver_SetLinkState(true);
    if (SGD_ChatSceneController* session = InfoLabelRoomSession(Member_GetScene()))
    {
        if (session->ChatSceneController_CanPickUpItem(data->VisualItem_GetId()))
            EVS_Connect(m_Observer.IconClicked, &m_Observer, this, m_InfoHandlers[IH_ICON],
                        &SGS_ObjectInfoLabel::OnIconClickedImplementation);
        else
            m_Observer.ObjectInfoObserver_DisableIcon();
        EVS_Connect(session->PermissionsChanged, session, this, m_InfoHandlers[IH_PERMISSIONS],
                    &SGS_ObjectInfoLabel::OnPermissionsChangedImplementation);
    }
    else
        m_Observer.ObjectInfoObserver_DisableIcon();
    return true;
}

void SGS_ObjectInfoLabel::ObjectInfoLabel_OpenLinkEdit()
{
    SGD_Object* item = ObjectInfoLabel_GetItem();
    if (!item) return;
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    if (item->Object_HasSlot(SGD_Object::SLOT_PET))
    {
        SGD_Object* own = InfoLabelInventoryItem(item->m_ObjectId);
        if (!own) return;
        if (ui) ui->ShowLinkEdit.Event_Fire(own);
    }
    if (!item->Object_HasSlot(SGD_Object::SLOT_DJ_SEAT) || SGS_UserDJ::UserDJ_GetRankedState(item) == 0)
        return;
    SGD_ChatSceneController* session = InfoLabelRoomSession(Member_GetScene());
    if (!session || !session->ChatSceneController_CanPickUpItem(item->m_ObjectId)) return;
    if (SGD_Object* roomItem = session->ChatSceneController_GetItem(item->m_ObjectId))
        if (ui) ui->ShowLinkEdit.Event_Fire(roomItem);
}

// ---- handlers ----

void SGS_ObjectInfoLabel::OnRootMemberShownImplementation(const EVS_RecordT<SGS_Member*>& record)
{
    SGS_Member* member = record.Arg<0>();
    if (RTTI_IsKindOf(member, SGS_Visual::GetStaticClass()) && member == ObjectInfoLabel_GetRootVisual())
        ObjectInfoLabel_Update();
}

void SGS_ObjectInfoLabel::OnLabelSelectedImplementation(
    const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    if (record.Arg<0>() != ST_ENTERED || record.Arg<1>() != 0) return;
    Member_LeaveState(CH_SELECTED);
    if (SGS_Visual* visual = m_Visual.Get()) visual->Visual_ActivateEmbeds();
}

void SGS_ObjectInfoLabel::OnTouchedImplementation(const EVS_RecordT<STATE_TRANSITION>& record)
{
    if (record.Arg<0>() != ST_REPEATED) ObjectInfoLabel_Update();
}

void SGS_ObjectInfoLabel::OnUpdateImplementation(const EVS_RecordT<>&)
{
    ObjectInfoLabel_Update();
}

void SGS_ObjectInfoLabel::OnVisibilityImplementation(const EVS_RecordT<int32_t>&)
{
    ObjectInfoLabel_Update();
}

void SGS_ObjectInfoLabel::OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    if (message && SGS_FollowHelpKey(*message, m_InfoFlags, int32_t(OF_F1_HELD))) ObjectInfoLabel_Update();
}

void SGS_ObjectInfoLabel::OnEditModeImplementation(const EVS_RecordT<int32_t>& record)
{
    if (record.Arg<0>() == 0) Menu_Hide(0.2f, 0.0f);
}

void SGS_ObjectInfoLabel::OnMusicStartedImplementation(const EVS_RecordT<int32_t>& record)
{
    SGD_Object* item = ObjectInfoLabel_GetItem();
    m_IconKind =
        item && record.Arg<0>() == item->m_ObjectId ? int32_t{ICON_MUSIC_PLAYING} : int32_t{ICON_MUSIC};
    m_Observer.ObjectInfoObserver_SetIcon(m_IconKind);
    m_Observer.ObjectInfoObserver_SetLinkState(true);
}

void SGS_ObjectInfoLabel::OnMusicStoppedImplementation(const EVS_RecordT<>&)
{
    m_IconKind = ICON_MUSIC;
    m_Observer.ObjectInfoObserver_SetIcon(ICON_MUSIC);
    m_Observer.ObjectInfoObserver_SetLinkState(true);
}

void SGS_ObjectInfoLabel::OnIconClickedImplementation(const EVS_RecordT<>&)
{
    ObjectInfoLabel_OpenLinkEdit();
}

void SGS_ObjectInfoLabel::OnLinkLabelsOptionImplementation(const EVS_RecordT<int32_t>&)
{
    ObjectInfoLabel_Update();
}

void SGS_ObjectInfoLabel::OnMetaTextChangedImplementation(const EVS_RecordT<>&)
{
    ObjectInfoLabel_FillStationText();
    ObjectInfoLabel_Update();
}

void SGS_ObjectInfoLabel::OnPermissionsChangedImplementation(const EVS_RecordT<>&)
{
    ObjectInfoLabel_FillStationText();
}

void SGS_ObjectInfoLabel::OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>&)
{
    SGS_Visual* visual = m_Visual.Get();
    if (!visual) return;
    MAT_Vector3 point{0.0f, 0.0f, 0.0f};
    if (!InfoLabelIsReady(visual) || !visual->Visual_GetAnchorPoint(point, (m_InfoFlags & OF_PET) ? 3 : 8, 1))
    {
        Menu_Hide(0.2f, 0.0f);
        return;
    }
    // The projected anchor is relative to the scene's origin; the label is not viewport-relative.
    Menu_MoveTo(MAT_Vector2{std::floor(point.x), std::floor(point.y)}, 1, false, 0.0f);
    // While no fade's request changed since the show found the same show pending, it would again.
    if (m_ShowPendingStamp == INT_ShowHide::ShowHide_GetRequestStamp()) return;
    if (ObjectInfoLabel_Show(0, 0))
        ObjectInfoLabel_FillStationText();
    else if (!InfoLabelInEditMode(Member_GetScene()))
        m_ShowPendingStamp = INT_ShowHide::ShowHide_GetRequestStamp();
}
