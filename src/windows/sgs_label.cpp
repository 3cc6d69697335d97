/*
 * Shows the marks around a visual of the scene, such as its user's name, country, typing and
 * presence, and the pointers to seats, each as a window of one layout. m_Flags holds both the
 * label's types and the conditions they depend on. Label_Start reads the conditions and connects
 * the events of each type; the condition handlers change bits and call Label_UpdateWindows, which
 * turns the bits into shown and hidden windows. On each simulation call Label_Place moves the
 * windows to the visual's anchor points. An update can end in Label_DeleteSelf, so m_Deleted is
 * tested before work goes on.
 */
#include "windows/sgs_label.h"

#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "files/mos_file.h"
#include "net/net_net_code.h"
#include "picture/font/pig_font.h"
#include "picture/font/pig_text_output.h"
#include "platform/os_input_message.h"
#include "presence/sgd_object.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "render/scene/ren_visual.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/behaviors/sgs_user_quiz.h"
#include "scene/sgs_quiz_show.h"
#include "scene/sgs_scene.h"
#include "ui/observers/aui_node_lookup.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_tooltip.h"
#include "windows/sgs_help_key.h"

#include <algorithm>
#include <cmath>

RTTI_DEFINE_CLASS(SGS_Label, "SGS_Label", SGS_Menu)

namespace
{
using LabelText = SGS_Label::Text;

// The type windows by type; 13 shares the window of 9.
const char16_t* const kLabelTypeWindows[SGS_Label::LT_COUNT] = {
    u"TypeTooltipWindow",       u"TypeCountryWindow",          u"TypeTypingWindow",
    u"TypeLoadingWindow",       u"TypeOfflineWindow",          u"TypeAwayWindow",
    u"TypeOccupiedWindow",      u"TypeIgnoredWindow",          u"TypeUsernameWindow",
    u"TypeAvatarPointerWindow", u"TypeDjStationPointerWindow", u"TypeQuizStationPointerWindow",
    u"TypeTrophyWindow",        u"TypeAvatarPointerWindow",
};

// Shifts in 64 bits, the width of m_Flags; the type must be 0 to 63.
constexpr uint64_t LabelBit(int32_t type)
{
    return 1ull << type;
}

// The vector row 0 of an options child; zero when missing.
MAT_Vector3 LabelOptionVector(const char16_t* name)
{
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    const auto* node = options ? options->FindNode<DAB_Vector3>(MOS_StringTemp(name)) : nullptr;
    const DAB_Vector3Value value = node ? node->Vector3_GetValue(0) : DAB_Vector3Value();
    return MAT_Vector3{value.x, value.y, value.z};
}

// Either channel alone is enough, so a visual that is still in CH_SHOWING counts as shown.
bool LabelShownState(const SGS_Member* member)
{
    for (int32_t channel : {SGS_Member::CH_SHOWN, SGS_Member::CH_SHOWING})
    {
        const uint32_t state = member->Member_GetChannel(channel).state;
        if (state == SGS_Member::ST_ENTERED || state == SGS_Member::ST_REPEATED) return true;
    }
    return false;
}

LabelText LabelDecimal(int32_t value)
{
    return LabelText(value);
}

// Accepts null, so callers can pass the result of a node lookup straight in. The text is set
// before the resources are made again.
void LabelSetToolTip(USI_Node_Button* button, const LabelText& text)
{
    if (!button) return;
    button->ToolTipText = text;
    button->CreateResources(1);
}
} // namespace

SGS_Label::SGS_Label()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Label::~SGS_Label()
{
    // The events belong to the scene, the user, the options and others; none may call into the
    // label while it is destroyed.
    for (EVS_HandlerTemplate<SGS_Label>& handler : m_LabelHandlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_Visual* SGS_Label::Label_GetVisual() const
{
    return m_Visual.Get();
}

SGD_User* SGS_Label::Label_GetUser() const
{
    return m_User.Get();
}

float SGS_Label::Label_GetSceneTime() const
{
    SGS_Scene* scene = Member_GetScene();
    return scene ? scene->Scene_GetTime() : 0.0f;
}

void SGS_Label::Label_SetFlag(uint64_t bit, bool on)
{
    m_Flags = on ? (m_Flags | bit) : (m_Flags & ~bit);
}

// The seat is the parent of the visual's data node. A missing visual, a missing data node or a
// parent of another class gives null.
SGD_Object* SGS_Label::Label_GetSeatItem() const
{
    SGS_Visual* visual = m_Visual.Get();
    DAB_Node* data = visual ? visual->Visual_GetDataNode() : nullptr;
    DAB_Node* parent = data ? data->Node_GetParent() : nullptr;
    return RTTI_IsKindOf(parent, SGD_Object::GetStaticClass()) ? static_cast<SGD_Object*>(parent) : nullptr;
}

// ---- start ----

void SGS_Label::Label_Start(uint64_t typeMask, RTTI_Node* owner, RTTI_Node* userData)
{
    // Only the type bits are taken from the caller; the condition bits above them start clear and
    // are filled by Label_UpdateConditions.
    m_Flags = typeMask & LF_TYPE_MASK;
    // An owner or user data of another class becomes null, and the label then runs without it: the
    // code below tests both before each use.
    m_Visual = RTTI_IsKindOf(owner, SGS_Visual::GetStaticClass()) ? static_cast<SGS_Visual*>(owner) : nullptr;
    m_User = RTTI_IsKindOf(userData, SGD_User::GetStaticClass()) ? static_cast<SGD_User*>(userData) : nullptr;
    Menu_Start(PIG_Point{0, 0}, 1, 0, 1);
    // The plate's frame pieces, icon, texts and marks go in one draw.
    if (USI_Node_Window* window = Menu_GetWindow()) window->BatchDraws = 1;
    m_Started = 1;
    // Comes after Menu_Start, because the pointer scales are written into the windows it built.
    // From here on the conditions change through events.
    Label_UpdateConditions();
    // Attached before the types are connected: the user name type lays out its plate through the
    // observer and listens to its button events.
    m_Observer.AttachToLabelRoot(&Menu_GetHandler());
    for (int32_t type = 0; type < LT_COUNT; ++type)
        if (Label_HasType(type)) Label_Connect(type);
    SGS_Scene* scene = Member_GetScene();
    if (SGS_Visual* visual = m_Visual.Get())
    {
        // Visibility, displayability and the tick matter to every type, so they are connected here
        // and not in Label_Connect.
        EVS_Connect(visual->VisualChangedVisibility, visual, this, m_LabelHandlers[LH_VISIBILITY],
                    &SGS_Label::OnVisualChangedVisibilityImplementation);
        EVS_Connect(visual->VisualCanBeRendered, visual, this, m_LabelHandlers[LH_RENDERED],
                    &SGS_Label::OnVisualCanBeRenderedImplementation);
    }
    if (scene)
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_LabelHandlers[LH_TICK],
                    &SGS_Label::OnSceneCallsPerSimulationImplementation);
    m_Starting = 1;
    Label_UpdateWindows();
    m_Starting = 0;
    // m_Starting holds back the deletion of a label that is only a loading mark, but a chat source
    // whose visual is off screen still deletes the label in this update. Such a label must not be
    // shown.
    if (m_Deleted) return;
    Menu_Show(0, 0, 0.2f);
    Menu_SendToBack();
}

// The scene's pointer events, the label's own and the keyboard: what the attention conditions
// follow.
void SGS_Label::Label_ConnectAttention()
{
    if (SGS_Scene* scene = Member_GetScene())
    {
        EVS_Connect(scene->MemberTouched, scene, this, m_LabelHandlers[LH_SCENE_TOUCHED],
                    &SGS_Label::OnMemberTouchedImplementation);
        EVS_Connect(scene->UserInputKeyboard, scene, this, m_LabelHandlers[LH_KEYBOARD],
                    &SGS_Label::OnUserInputKeyboardImplementation);
    }
    EVS_Connect(MemberTouched, this, this, m_LabelHandlers[LH_OWN_TOUCHED],
                &SGS_Label::OnLabelTouchedImplementation);
}

// Fills the contents of one type and connects the events that change them. Label_Start calls it
// once for each type of the label; without a scene, user or options the connections to them are
// left out.
void SGS_Label::Label_Connect(int32_t type)
{
    SGS_Scene* scene = Member_GetScene();
    SGD_User* user = m_User.Get();
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    switch (type)
    {
    case LT_TOOLTIP:
        Label_SetTooltipText();
        if (scene)
        {
            // Touching the visual opens the tool tip and leaving closes it; picking the visual
            // closes it too, while the pointer is still there.
            EVS_Connect(scene->MemberTouched, scene, this, m_LabelHandlers[LH_SCENE_TOUCHED],
                        &SGS_Label::OnMemberTouchedImplementation);
            EVS_Connect(scene->MemberPicked, scene, this, m_LabelHandlers[LH_SCENE_PICKED],
                        &SGS_Label::OnMemberPickedImplementation);
        }
        if (user)
        {
            EVS_Connect(user->UserMottoChanged, user, this, m_LabelHandlers[LH_MOTTO],
                        &SGS_Label::OnUserMottoChangedImplementation);
            EVS_Connect(user->XPLevelChanged, user, this, m_LabelHandlers[LH_XP],
                        &SGS_Label::OnXPChangedImplementation);
            EVS_Connect(user->XPCountChanged, user, this, m_LabelHandlers[LH_XP],
                        &SGS_Label::OnXPChangedImplementation);
        }
        break;
    case LT_COUNTRY:
        Label_SetCountryFlag();
        Label_ConnectAttention();
        if (options)
            EVS_Connect(options->ShowCountryFlags, options, this, m_LabelHandlers[LH_SHOW_COUNTRY],
                        &SGS_Label::OnShowCountryFlagsImplementation);
        if (user)
        {
            EVS_Connect(user->UserCountryChanged, user, this, m_LabelHandlers[LH_COUNTRY_CHANGED],
                        &SGS_Label::OnUserCountryChangedImplementation);
            EVS_Connect(user->IgnoreChanged, user, this, m_LabelHandlers[LH_IGNORE],
                        &SGS_Label::OnIgnoreChangedImplementation);
        }
        break;
    case LT_TYPING:
        if (user)
        {
            // The notification starts the typing mark and the user's chat message ends it. When no
            // message comes, Label_Place ends it after kTypingSeconds.
            EVS_Connect(user->TypingNotificationReceived, user, this, m_LabelHandlers[LH_TYPING],
                        &SGS_Label::OnTypingNotificationReceivedImplementation);
            EVS_Connect(user->ChatMessageReceived, user, this, m_LabelHandlers[LH_CHAT],
                        &SGS_Label::OnTypingEndedImplementation);
        }
        break;
    case LT_OFFLINE:
    case LT_AWAY:
    // The three presence marks listen to the same events; which of them shows is decided in
    // LabelShowMask from the presence bits.
    case LT_OCCUPIED:
        Label_ConnectAttention();
        if (user)
            EVS_Connect(user->PresenceStateChanged, user, this, m_LabelHandlers[LH_PRESENCE],
                        &SGS_Label::OnPresenceStateChangedImplementation);
        if (options)
            EVS_Connect(options->ShowUsernameLabels, options, this, m_LabelHandlers[LH_SHOW_USERNAME],
                        &SGS_Label::OnShowUsernameLabelsImplementation);
        break;
    case LT_IGNORED:
        if (user)
            EVS_Connect(user->IgnoreChanged, user, this, m_LabelHandlers[LH_IGNORE],
                        &SGS_Label::OnIgnoreChangedImplementation);
        break;
    case LT_USERNAME:
        Label_SetUsername();
        EVS_Connect(m_Observer.XPLevelButtonPressed, &m_Observer, this, m_LabelHandlers[LH_XP_BUTTON],
                    &SGS_Label::OnXPLevelButtonPressedImplementation);
        EVS_Connect(m_Observer.PremiumIconPressed, &m_Observer, this, m_LabelHandlers[LH_PREMIUM],
                    &SGS_Label::OnPremiumIconPressedImplementation);
        Label_ConnectAttention();
        if (options)
            EVS_Connect(options->ShowUsernameLabels, options, this, m_LabelHandlers[LH_SHOW_USERNAME],
                        &SGS_Label::OnShowUsernameLabelsImplementation);
        break;
    case LT_AVATAR_POINTER:
        if (SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance())
            EVS_Connect(hub->UserWalked, hub, this, m_LabelHandlers[LH_WALKED],
                        &SGS_Label::OnUserWalkedImplementation);
        break;
    case LT_DJ_POINTER:
    case LT_QUIZ_POINTER:
    {
        SGD_Object* seat = Label_GetSeatItem();
        // Child 1 is for a seat whose ranked state is 0; any other state, or no seat at all, gives
        // child 0.
        if (type == LT_DJ_POINTER)
            Menu_SetSwitchIndex(MOS_StringTemp(u"DjStationPointerTypeSwitch"),
                                seat && SGS_UserDJ::UserDJ_GetRankedState(seat) == 0 ? 1 : 0);
        // What the local user does and the state of the quiz show have no event connected here, so
        // the seat conditions are checked again on this recurring scene event.
        if (scene)
            EVS_Connect(scene->SceneCallsPerSecond1, scene, this, m_LabelHandlers[LH_STATION_CHECK],
                        &SGS_Label::OnStationCheckImplementation);
        if (options)
        {
            EVS_Connect(options->PointerSizeScaleModifiedDJ, options, this, m_LabelHandlers[LH_SCALE_DJ],
                        &SGS_Label::OnPointerScaleDJImplementation);
            EVS_Connect(options->PointerSizeScaleModifiedQuiz, options, this, m_LabelHandlers[LH_SCALE_QUIZ],
                        &SGS_Label::OnPointerScaleQuizImplementation);
        }
        if (seat)
        {
            // A changed meta text can change whether the seat is wanted, so it runs the same check
            // as the recurring event.
            EVS_Connect(seat->ObjectMetaTextChanged, seat, this, m_LabelHandlers[LH_META],
                        &SGS_Label::OnStationCheckImplementation);
            EVS_Connect(seat->SlotLocked, seat, this, m_LabelHandlers[LH_LOCKED],
                        &SGS_Label::OnSlotLockedImplementation);
            EVS_Connect(seat->SlotUnlocked, seat, this, m_LabelHandlers[LH_UNLOCKED],
                        &SGS_Label::OnSlotUnlockedImplementation);
        }
        break;
    }
    case LT_TROPHY:
        // The trophy's button ends in the same handler as the level button of the user name plate:
        // both open the badges.
        EVS_Connect(m_Observer.XPLevelButtonPressed, &m_Observer, this, m_LabelHandlers[LH_XP_BUTTON],
                    &SGS_Label::OnXPLevelButtonPressedImplementation);
        if (user)
        {
            EVS_Connect(user->XPLevelChanged, user, this, m_LabelHandlers[LH_XP],
                        &SGS_Label::OnXPChangedImplementation);
            EVS_Connect(user->XPCountChanged, user, this, m_LabelHandlers[LH_XP],
                        &SGS_Label::OnXPChangedImplementation);
        }
        Label_SetXPLevelSwitch();
        break;
    default:
        break;
    }
}

// ---- conditions ----

void SGS_Label::Label_UpdateConditions()
{
    // These conditions are known through events alone, so they start as off; the ones below can be
    // read from their source now.
    m_Flags &= ~(LF_F1_HELD | LF_TYPING | LF_POINTER_OVER_VISUAL | LF_POINTER_OVER_LABEL | LF_WALKED |
                 LF_SEAT_LOCKED);
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    // Missing options count as both options being off.
    Label_SetFlag(LF_OPTION_COUNTRY, options && options->Options_GetShowCountryFlags());
    Label_SetFlag(LF_OPTION_USERNAME, options && options->Options_GetShowUsernameLabels());
    SGS_Visual* visual = m_Visual.Get();
    Label_SetFlag(LF_DISPLAYABLE, visual && visual->Visual_CanBeRendered());
    Label_SetFlag(LF_SHOWN, visual && LabelShownState(visual));
    const SGD_User* user = m_User.Get();
    // Without a user the presence counts as 0, which leaves LF_ONLINE off.
    const int32_t presence = user ? user->m_PresenceState : 0;
    Label_SetFlag(LF_ONLINE, user && presence >= 1);
    Label_SetFlag(LF_AWAY, user && presence >= 2);
    Label_SetFlag(LF_OCCUPIED, user && presence >= 3);
    SGP_PresenceController* presenceController = SGP_PresenceController::GetInstance();
    Label_SetFlag(LF_IGNORED, user && presenceController &&
                                  presenceController->Presence_IsIgnoredByOwnUser(user->m_UserId));
    Label_SetFlag(LF_DJ_WANTED, Label_HasType(LT_DJ_POINTER) && Label_CheckDJSeat());
    Label_SetFlag(LF_QUIZ_WANTED, Label_HasType(LT_QUIZ_POINTER) && Label_CheckQuizSeat());
    Label_ReadPointerScales();
}

void SGS_Label::Label_ReadPointerScales()
{
    // A scale is read only for a window that the layout has, which spares the search through the
    // options for other labels.
    if (Label_GetTypeWindow(LT_DJ_POINTER))
        Label_SetPointerScale(MOS_StringTemp(kLabelTypeWindows[LT_DJ_POINTER]),
                              LabelOptionVector(u"pointersizescaledj"));
    if (Label_GetTypeWindow(LT_QUIZ_POINTER))
        Label_SetPointerScale(MOS_StringTemp(kLabelTypeWindows[LT_QUIZ_POINTER]),
                              LabelOptionVector(u"pointersizescalequiz"));
}

void SGS_Label::Label_SetPointerScale(const MOS_StringTemp& window, const MAT_Vector3& scale)
{
    USI_Node* root = Menu_GetWindow();
    if (USI_Node_Window* node = AUI_FindNode<USI_Node_Window>(root, window)) node->m_Scale = scale;
}

// The pointer is wanted only while the local user is not a DJ already, the visual is a seat, and
// the seat check answers exactly 1. A missing scene, visual or item means no.
bool SGS_Label::Label_CheckDJSeat()
{
    if (!Label_HasType(LT_DJ_POINTER)) return false;
    SGS_Scene* scene = Member_GetScene();
    SGS_Visual* visual = m_Visual.Get();
    if (!scene || !visual) return false;
    if (SGS_User* local = scene->Scene_GetLocalUser())
        if (RTTI_IsKindOf(local->Visual_GetActiveBehavior(), SGS_UserDJ::GetStaticClass())) return false;
    if (visual->Visual_GetKind() != SGS_Visual::VK_SEAT) return false;
    SGS_VisualItem* item = visual->Visual_GetObjectData();
    return item && SGS_UserDJ::UserDJ_CheckSeat(item, scene, scene->Scene_GetTime()) == 1;
}

// Follows the DJ check with one more condition: while the quiz show is in state 1, no quiz seat is
// pointed at.
bool SGS_Label::Label_CheckQuizSeat()
{
    if (!Label_HasType(LT_QUIZ_POINTER)) return false;
    SGS_Scene* scene = Member_GetScene();
    SGS_Visual* visual = m_Visual.Get();
    if (!scene || !visual) return false;
    if (SGS_User* local = scene->Scene_GetLocalUser())
        if (RTTI_IsKindOf(local->Visual_GetActiveBehavior(), SGS_UserQuiz::GetStaticClass())) return false;
    if (SGS_QuizShow* show = scene->FindMember<SGS_QuizShow>(MOS_StringTemp(u"0"));
        show && show->QuizShow_GetState() == 1)
        return false;
    if (visual->Visual_GetKind() != SGS_Visual::VK_SEAT) return false;
    SGS_VisualItem* item = visual->Visual_GetObjectData();
    return item && SGS_UserQuiz::UserQuiz_CheckSeat(item, scene, scene->Scene_GetTime()) == 1;
}

// ---- windows ----

RTI_Pointer<USI_Node_Window>* SGS_Label::Label_FindTypeWindows(USI_Node_Window* root)
{
    if (!root) return nullptr;
    // Remembers which root the pointers were found under, so that windows of another root are not
    // mistaken for them.
    m_TypeWindowsOf = root;
    for (int32_t i = 0; i < LT_COUNT; ++i)
        m_TypeWindows[i] = AUI_FindNode<USI_Node_Window>(root, MOS_StringTemp(kLabelTypeWindows[i]));
    // Both cached results belong to the former windows. All bits set can't be a real key, since a
    // key has only the type bits in each half, so the next update has to read the windows.
    m_TypeWindowListStamp = ~0ull;
    m_WindowsQuietKey = ~0ull;
    return m_TypeWindows;
}

// Hands out plain pointers for quick reading in the tick. They hold only while the tree stamp is
// the one stored with them.
USI_Node_Window* const* SGS_Label::Label_CopyTypeWindowList()
{
    if (!Label_GetTypeWindows()) return nullptr;
    Label_RefreshTypeWindowList();
    return m_TypeWindowList;
}

void SGS_Label::Label_RefreshTypeWindowList()
{
    for (int32_t i = 0; i < LT_COUNT; ++i) m_TypeWindowList[i] = m_TypeWindows[i].Get();
    // Stored with the copy; Label_Place compares it and copies again when the tree has changed
    // since.
    m_TypeWindowListStamp = USI_Node::GetTreeStamp();
}

USI_Node_Window* SGS_Label::Label_GetTypeWindow(int32_t type)
{
    if (type < 0 || type >= LT_COUNT) return nullptr;
    RTI_Pointer<USI_Node_Window>* windows = Label_GetTypeWindows();
    return windows ? windows[type].Get() : nullptr;
}

// Returns false so that an update can end with its result, meaning that nothing shows. A second
// call does nothing, so the label is handed to the factory once.
bool SGS_Label::Label_DeleteSelf()
{
    if (m_Deleted) return false;
    m_Deleted = 1;
    // Disconnected before the deletion, so that no further event runs a handler of a label that is
    // going away.
    for (EVS_HandlerTemplate<SGS_Label>& handler : m_LabelHandlers) handler.Handler_DisconnectAll();
    DAB_Node* node = this;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        factory->Factory_DeleteNode(&node, 0, 0);
    return false;
}

namespace
{
// What the type windows' show decisions take once an update.
struct LabelShowInputs
{
    bool ready, appearing, countryAttention, presenceAttention, topXp;
    const SGD_User* user;
};

// The type windows that show, one bit per type of the label's mask (the chat source aside), from
// the update's inputs and the flags as they are now.
[[gnu::always_inline]] inline uint64_t LabelShowMask(uint64_t flags, const LabelShowInputs& in)
{
    using L = SGS_Label;
    // Ready means displayable and shown, and gates all but two marks: the loading mark shows
    // exactly while the visual is not displayable, and the country mark also shows during the
    // appearance time.
    const bool ready = in.ready;
    uint64_t show = 0;
    // Puts each decision at the bit of its type, so the result lines up with the type bits of
    // m_Flags: type 3 decided as on adds 8.
    const auto set = [&show](int32_t type, bool on) { show |= uint64_t(on) << type; };
    set(L::LT_TOOLTIP, ready && (flags & L::LF_POINTER_OVER_VISUAL));
    set(L::LT_COUNTRY, in.appearing || (ready && !(flags & L::LF_IGNORED) && in.countryAttention));
    set(L::LT_TYPING, ready && (flags & L::LF_TYPING));
    set(L::LT_LOADING, !(flags & L::LF_DISPLAYABLE));
    set(L::LT_OFFLINE, ready && !(flags & L::LF_ONLINE));
    set(L::LT_AWAY, ready && (flags & L::LF_AWAY) && in.presenceAttention);
    set(L::LT_OCCUPIED, ready && (flags & L::LF_OCCUPIED) && in.presenceAttention);
    set(L::LT_IGNORED, ready && (flags & L::LF_IGNORED));
    set(L::LT_USERNAME, in.user && ready && (in.appearing || in.topXp || in.presenceAttention));
    set(L::LT_AVATAR_POINTER, ready && !(flags & L::LF_WALKED));
    set(L::LT_DJ_POINTER, ready && (flags & L::LF_DJ_WANTED) && !(flags & L::LF_SEAT_LOCKED));
    set(L::LT_QUIZ_POINTER, ready && (flags & L::LF_QUIZ_WANTED) && !(flags & L::LF_SEAT_LOCKED));
    set(L::LT_TROPHY, ready && in.user && (in.topXp || in.user->m_Level < 5));
    // The type bits of the flags strike out the types that the label doesn't have: decisions 0110
    // with types 0010 leave 0010. The chat source is left out because Label_UpdateWindows decides
    // it from the visual itself.
    return show & flags & (L::LF_TYPE_MASK & ~LabelBit(L::LT_CHAT_SOURCE));
}

// Whether Show or Hide would act on the window for the decision: not already in or on its way to
// that state.
bool LabelWindowMustChange(const USI_Node_Window& window, bool show)
{
    const int32_t state = window.state;
    return show ? state != USI_Node_Window::STATE_SHOWN && state != USI_Node_Window::STATE_SHOWING
                : state != USI_Node_Window::STATE_HIDDEN && state != USI_Node_Window::STATE_HIDING;
}
// LabelAnyWindowMustChange reads the states as bits, so renumbering them would break it without
// any other sign; this stops the build instead.
static_assert(USI_Node_Window::STATE_SHOWN == 0 && USI_Node_Window::STATE_HIDDEN == 1 &&
              USI_Node_Window::STATE_SHOWING == 2 && USI_Node_Window::STATE_HIDING == 3);

// Whether LabelWindowMustChange holds for any window of the types, with one bit per type of the
// decisions. A window need not change when its state is 0 to 3 and its bit 0 is the decision's hide
// bit (0 shown or showing, 1 hidden or hiding): the states' bits 0 are gathered into one word and
// compared with the hide bits at once; any state above 3 must change.
bool LabelAnyWindowMustChange(USI_Node_Window* const* windows, uint64_t types, uint64_t show)
{
    uint64_t hidden = 0, present = 0;
    uint32_t odd = 0;
#pragma GCC unroll 14
    for (int32_t type = 0; type < SGS_Label::LT_COUNT; ++type)
    {
        if (!((types >> type) & 1)) continue;
        // A type without a window in the layout gets no bit in `present`, so it never asks for a
        // change.
        if (const USI_Node_Window* window = windows[type])
        {
            // Taken as unsigned so that a negative state has high bits set and also counts as one
            // that must change.
            const uint32_t state = uint32_t(window->state);
            odd |= state & ~3u;
            hidden |= uint64_t(state & 1) << type;
            present |= 1ull << type;
        }
    }
    // With types 1 and 2 present and only type 1 to show, the hide bits are 100. If window 2 is
    // hidden and window 1 shown, `hidden` is 100 too and nothing differs; if window 2 is still
    // shown, `hidden` is 000 and bit 2 reports the change.
    return odd != 0 || ((hidden ^ ~show) & present) != 0;
}
} // namespace

// Works out which windows should show and shows or hides those that are not there yet. True when
// at least one type shows; false when none does or the label is deleted, which tells Label_Place
// to stop.
bool SGS_Label::Label_UpdateWindows()
{
    if (m_Deleted) return false;
    const bool ready = (m_Flags & LF_DISPLAYABLE) && (m_Flags & LF_SHOWN);
    // A loading mark alone has nothing left to show once its visual can be drawn; at the start the
    // visual may still draw its previous asset while the new one loads.
    if (!m_Starting && Label_GetTypeMask() == LabelBit(LT_LOADING) && (m_Flags & LF_DISPLAYABLE))
        return Label_DeleteSelf();
    const float now = Label_GetSceneTime();
    const SGD_User* user = m_User.Get();
    // Taken once, so every type of this update is decided on the same time and attention, even
    // when a call out changes the flags. An appearance time of 0 means that the visual has not
    // appeared yet. Holding F1, pointing at the visual or pointing at the label replaces a
    // switched-off option.
    const LabelShowInputs in{
        ready,
        m_AppearanceTime > 0.0f && now <= m_AppearanceTime + kAppearanceSeconds,
        (m_Flags & (LF_OPTION_COUNTRY | LF_F1_HELD | LF_POINTER_OVER_VISUAL | LF_POINTER_OVER_LABEL)) != 0,
        (m_Flags & (LF_OPTION_USERNAME | LF_F1_HELD | LF_POINTER_OVER_VISUAL | LF_POINTER_OVER_LABEL)) != 0,
        user && (user->m_UserFlags & SGD_User::UF_LEADING),
        user,
    };
    USI_Node_Window* const* list = Label_GetTypeWindowList();
    const uint64_t types = Label_GetTypeMask();
    uint64_t show = LabelShowMask(m_Flags, in);
    // The time marks the start of the typing mark and is set only while it is 0. With
    // notifications at 10 and 12 it stays 10, so the second does not prolong the mark; hiding the
    // mark sets it back to 0.
    const auto setTypingTime = [&](bool on)
    {
        if (!on)
            m_TypingTime = 0.0f;
        else if (m_TypingTime == 0.0f)
            m_TypingTime = now;
    };

    // Without a chat source or a hub to tell, and with every window already in or on its way to its
    // state, nothing is shown or hidden: only the flags and the typing time follow. While no window's
    // state was written since a check found none to change for the same decisions, the windows are
    // not read again (a window deleted since only drops out of the check).
    const auto quiet = [&]
    {
        if (!list) return true;
        // The types go into the upper half and the decisions into the lower, so a change of either
        // gives another key: types 0110 and decisions 0010 make 0x600000002.
        const uint64_t key = show | (types << 32);
        const uint64_t stamp = USI_WindowState::GetStamp();
        if (m_WindowsQuietKey == key && m_WindowsQuietStamp == stamp) return true;
        if (LabelAnyWindowMustChange(list, types, show)) return false;
        // Remembered only after the windows were read and found in place; a failed check leaves
        // the former key, so the next update looks again.
        m_WindowsQuietKey = key;
        m_WindowsQuietStamp = stamp;
        return true;
    };
    // The hub is told the pointer's state at every update, even when no window changes, so a DJ
    // pointer with a hub always takes the long way.
    const bool tellsHub = (types & LabelBit(LT_DJ_POINTER)) && SGS_TutorialAppState::GetInstance();
    if (!(types & LabelBit(LT_CHAT_SOURCE)) && !tellsHub && quiet())
    {
        // The same flags and typing time that the loop below would set; Label_Place reads them for
        // the side-by-side offset and the timeout.
        if (types & LabelBit(LT_COUNTRY)) Label_SetFlag(LF_COUNTRY_SHOWN, show & LabelBit(LT_COUNTRY));
        if (types & LabelBit(LT_TYPING)) setTypingTime(show & LabelBit(LT_TYPING));
        if (types & LabelBit(LT_TROPHY)) Label_SetFlag(LF_TROPHY_SHOWN, show & LabelBit(LT_TROPHY));
        return show != 0;
    }

    // Type by type; after each call out (a window shown or hidden, the hub told) the decisions of
    // the later types follow the flags as they are then.
    RTI_Pointer<USI_Node_Window>* windows = list ? m_TypeWindows : nullptr;
    bool any = false;
    for (int32_t type = 0; type < LT_COUNT; ++type)
    {
        // Asked from the flags at each turn, not from `types`, so that it follows what a call out
        // did to them.
        if (!Label_HasType(type)) continue;
        const bool on = (show >> type) & 1;
        switch (type)
        {
        case LT_COUNTRY:
            Label_SetFlag(LF_COUNTRY_SHOWN, on);
            break;
        case LT_TYPING:
            setTypingTime(on);
            break;
        case LT_DJ_POINTER:
            if (SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance())
            {
                // The hub gets 0 while the pointer shows and 1 while it doesn't.
                hub->TutorialAppState_SetDJStationState(m_Visual.Get(), on ? 0 : 1);
                show = LabelShowMask(m_Flags, in);
            }
            break;
        case LT_TROPHY:
            Label_SetFlag(LF_TROPHY_SHOWN, on);
            break;
        case LT_CHAT_SOURCE:
        {
            SGS_Visual* visual = m_Visual.Get();
            REN_Visual* render = visual ? visual->Visual_GetRenderVisual() : nullptr;
            // The chat source follows neither the ready state nor the mask: either the visual's
            // own shown flag or a visible render visual keeps it. With neither, the mark has lost
            // its place and the whole label goes.
            const bool onScreen = visual && ((visual->Visual_GetFlags() & SGS_Visual::VF_SHOWN) ||
                                             (render && render->Visual_IsVisible()));
            if (!onScreen) return Label_DeleteSelf();
            if (USI_Node_Window* window = windows ? windows[type].Get() : nullptr) window->Show(0);
            any = true;
            // Skips the common part below, where the missing bit in the mask would hide the window
            // that was just shown.
            continue;
        }
        default:
            break;
        }
        // The chat-source pointer keeps the shared window shown.
        if (type == LT_AVATAR_POINTER && !on && Label_HasType(LT_CHAT_SOURCE)) continue;
        // Read through m_TypeWindows, because the plain list holds only until a node is destroyed,
        // which an earlier Show or Hide in this loop could bring about.
        if (USI_Node_Window* window = windows ? windows[type].Get() : nullptr)
            if (LabelWindowMustChange(*window, on))
            {
                if (on)
                    window->Show(0);
                else
                    window->Hide();
                // Affects the types still to come; those already handled keep their decision until
                // the next update.
                show = LabelShowMask(m_Flags, in);
            }
        any = any || on;
    }
    return any;
}

// ---- placement ----

void SGS_Label::Label_Place(SGS_Scene*)
{
    // Done first: a leave that no new touch of the visual has cancelled by now is a real one.
    Label_EndTooltipTouch();
    // Tested after the touch was ended, since that updates the windows and can delete the label.
    if (m_Deleted || Menu_IsHidden()) return;
    // The viewport's origin in screen units is zero (of either sign), so the move is a repeat while
    // the request is within MAT_kZero of zero.
    if (!Menu_IsRequestedAtZero())
        Menu_SetPosition(MAT_Vector2{0.0f, 0.0f}, 1, 0.0f, MAT_Vector2{0.0f, 0.0f});
    // The windows sit on whole pixels: x and y of the anchor point, rounded down. Each anchor kind
    // (1, 2 and 5) is asked once a tick: 0 not yet, 1 given, -1 none. A label that follows both kind
    // 1 and kind 5 asks for the two at once.
    constexpr uint64_t kAtBase =
        LabelBit(LT_OFFLINE) | LabelBit(LT_AWAY) | LabelBit(LT_OCCUPIED) | LabelBit(LT_USERNAME);
    constexpr uint64_t kAtHead =
        LabelBit(LT_COUNTRY) | LabelBit(LT_TYPING) | LabelBit(LT_IGNORED) | LabelBit(LT_AVATAR_POINTER) |
        LabelBit(LT_TROPHY) | LabelBit(LT_CHAT_SOURCE) | LabelBit(LT_DJ_POINTER) | LabelBit(LT_QUIZ_POINTER);
    // A record rather than lambdas over the locals: the placement keeps it in its frame instead of
    // handing the asking code a closure of references.
    struct Anchors
    {
        Anchors(SGS_Visual* v, bool both) : visual(v), bothEnds(both) {}
        void Ask(int32_t kind)
        {
            if (bothEnds && (kind == 1 || kind == 5))
            {
                MAT_Vector3 base{0.0f, 0.0f, 0.0f}, head{0.0f, 0.0f, 0.0f};
                const int32_t given = visual ? visual->Visual_GetAnchorPoints(base, 1, head, 5, 1) : 0;
                // Bit 0 of the answer stands for the base point and bit 1 for the head point: 3
                // gives both, while 2 gives asked[1] = -1 and asked[5] = 1.
                asked[1] = given & 1 ? 1 : -1;
                asked[5] = given & 2 ? 1 : -1;
                at[1] = MAT_Vector2{std::floor(base.x), std::floor(base.y)};
                at[5] = MAT_Vector2{std::floor(head.x), std::floor(head.y)};
                depth[1] = base.z;
                depth[5] = head.z;
                return;
            }
            MAT_Vector3 point{0.0f, 0.0f, 0.0f};
            asked[kind] = visual && visual->Visual_GetAnchorPoint(point, kind, 1) ? 1 : -1;
            at[kind] = MAT_Vector2{std::floor(point.x), std::floor(point.y)};
            depth[kind] = point.z;
        }
        bool Has(int32_t kind)
        {
            if (!asked[kind]) Ask(kind);
            return asked[kind] == 1;
        }

        SGS_Visual* visual;
        bool bothEnds;
        // Indexed by the anchor kind itself, hence six slots for three kinds.
        int8_t asked[6] = {};
        MAT_Vector2 at[6];
        float depth[6] = {};
    } anchors(m_Visual.Get(), (m_Flags & kAtBase) && (m_Flags & kAtHead));
    const auto anchor = [&anchors](int32_t kind) { return anchors.Has(kind); };
    // The type windows, looked up again after they were shown and hidden; the list is copied again
    // when a node was destroyed since.
    USI_Node_Window* const* windows = Label_GetTypeWindowList();
    // Moves a window without asking for the anchor, so anchor(kind) must have answered true
    // before; otherwise the point is not filled in. An anchor at 100.7, 50.2 with dx -10 puts the
    // window at 90, 50.
    const auto place = [&](int32_t type, int32_t kind, float dx)
    {
        // An update in this tick can destroy nodes, which would leave the plain pointers dangling;
        // a changed stamp has them copied again.
        if (windows && m_TypeWindowListStamp != USI_Node::GetTreeStamp()) Label_RefreshTypeWindowList();
        if (USI_Node_Window* window = windows ? windows[type] : nullptr)
            window->m_Position = MAT_Vector3{anchors.at[kind].x + dx, anchors.at[kind].y, 0.0f};
    };
    // The windows are shown and hidden once a tick, again only when the typing mark ran out.
    int8_t showing = -1;
    const auto update = [&]
    {
        // A finished update is not repeated within the tick; the types below share its answer.
        if (showing < 0)
        {
            showing = Label_UpdateWindows() ? 1 : 0;
            if (showing == 1) windows = Label_GetTypeWindowList();
        }
        return showing == 1;
    };
    // The country and trophy marks share the head anchor. When both show they move apart by 10
    // each way: at x = 100 the country goes to 90 and the trophy to 110.
    const bool both = (m_Flags & LF_COUNTRY_SHOWN) && (m_Flags & LF_TROPHY_SHOWN);
    if (Label_HasType(LT_COUNTRY))
    {
        // When nothing shows, or the label was just deleted, there is nothing left to place for
        // the later types either.
        if (!update()) return;
        if (anchor(5)) place(LT_COUNTRY, 5, both ? -10.0f : 0.0f);
    }
    if (Label_HasType(LT_TYPING))
    {
        if (!update()) return;
        if (Label_GetSceneTime() > m_TypingTime + kTypingSeconds && (m_Flags & LF_TYPING))
        {
            // Clearing the bit alone hides nothing. Setting `showing` back to -1 lets a later
            // update of this tick take the mark down; without one, the next tick does it.
            m_Flags &= ~LF_TYPING;
            showing = -1;
        }
        if (anchor(5)) place(LT_TYPING, 5, 0.0f);
    }
    // Once the visual is displayable the loading mark never shows again.
    if (Label_HasType(LT_LOADING) && !(m_Flags & LF_DISPLAYABLE) && anchor(2)) place(LT_LOADING, 2, 0.0f);
    // All three are moved, shown or not, so a presence change brings up its mark in the right
    // place. Types without a window are passed over.
    if ((Label_HasType(LT_OFFLINE) || Label_HasType(LT_AWAY) || Label_HasType(LT_OCCUPIED)) && anchor(1))
        for (int32_t type : {LT_OFFLINE, LT_AWAY, LT_OCCUPIED}) place(type, 1, 0.0f);
    if (Label_HasType(LT_USERNAME))
    {
        if (!update()) return;
        if (anchor(1)) place(LT_USERNAME, 1, 0.0f);
        USI_Node_Window* plate = windows ? windows[LT_USERNAME] : nullptr;
        // Only a plate that is on screen and has an anchor takes part in the covering. Clearing
        // m_PlateShown keeps other labels from fading under a plate that isn't there.
        if (plate &&
            (plate->state == USI_Node_Window::STATE_SHOWN ||
             plate->state == USI_Node_Window::STATE_SHOWING) &&
            anchor(1))
            Label_FadeCoveredPlate(plate, anchors.depth[1]);
        else
            m_PlateShown = 0;
    }
    if (Label_HasType(LT_IGNORED) && anchor(5)) place(LT_IGNORED, 5, 0.0f);
    // The chat source has no placement of its own: it shares the window of the avatar pointer,
    // which is moved here.
    if ((Label_HasType(LT_AVATAR_POINTER) || Label_HasType(LT_TROPHY) || Label_HasType(LT_CHAT_SOURCE)) &&
        anchor(5))
    {
        place(LT_AVATAR_POINTER, 5, 0.0f);
        // Read again, because the updates above may have shown or hidden one of the two marks.
        const bool bothNow = (m_Flags & LF_COUNTRY_SHOWN) && (m_Flags & LF_TROPHY_SHOWN);
        place(LT_TROPHY, 5, bothNow ? 10.0f : 0.0f);
    }
    if ((Label_HasType(LT_DJ_POINTER) || Label_HasType(LT_QUIZ_POINTER)) && anchor(5))
    {
        place(LT_DJ_POINTER, 5, 0.0f);
        place(LT_QUIZ_POINTER, 5, 0.0f);
    }
}

// ---- plates that cover each other ----

// A plate that a nearer label's plate covers in part fades to kCoveredPlateAlpha, and back when it
// is clear again, a step each tick. Of two at the same depth the later in memory yields.
void SGS_Label::Label_FadeCoveredPlate(USI_Node_Window* plate, float depth)
{
    // The background node is searched by name only when the plate is another one than last time,
    // as this runs every tick.
    if (m_PlateBackOf.Get() != plate)
    {
        m_PlateBackOf = plate;
        m_PlateBack = plate->FindNodeByName(u"UserNameBack");
    }
    USI_Node* back = m_PlateBack.Get();
    MAT_Vector2 offset{0.0f, 0.0f}, size{0.0f, 0.0f};
    // A plate without a background or a size has no box, so it neither fades nor covers others.
    if (!back || !back->GetExtent(offset, size))
    {
        m_PlateShown = 0;
        return;
    }
    MAT_CoordinateSystem world;
    back->GetWorldTransform(world);
    const MAT_Vector3 a = world.CoordinateSystem_Transform(MAT_Vector3{offset.x, offset.y, 0.0f});
    const MAT_Vector3 b =
        world.CoordinateSystem_Transform(MAT_Vector3{offset.x + size.x, offset.y + size.y, 0.0f});
    // Built from two opposite corners; min and max keep left below right and top below bottom even
    // when the transform mirrors the plate.
    m_PlateBox = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), depth};
    m_PlateShown = 1;
    bool covered = false;
    SGS_Scene* scene = Member_GetScene();
    RTTI_List* menus = scene ? scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_MENU_ORDERED, 0) : nullptr;
    for (auto* link = menus ? menus->ListDLL_GetFirst() : nullptr; link && !covered;
         link = link->Node_GetNext())
    {
        RTTI_Node* node = link->Node_GetItem();
        if (node == this || !RTTI_IsKindOf(node, SGS_Label::GetStaticClass())) continue;
        const auto* other = static_cast<const SGS_Label*>(node);
        // The other label's box is the one from its own last placement, which may be a tick old.
        // Labels without a plate on screen, deleted or hidden are passed over.
        if (!other->m_PlateShown || other->m_Deleted || other->Menu_IsHidden()) continue;
        const PlateBox& o = other->m_PlateBox;
        // A smaller depth is nearer. At equal depth the addresses decide, so exactly one of two
        // overlapping plates yields and not both.
        const bool nearer = o.depth < depth || (o.depth == depth && other < this);
        // The comparisons are strict, so plates that only touch don't cover each other: a right
        // edge at 50 and a left edge at 50 stay clear.
        covered = nearer && o.left < m_PlateBox.right && m_PlateBox.left < o.right &&
                  o.top < m_PlateBox.bottom && m_PlateBox.top < o.bottom;
    }
    const float target = covered ? kCoveredPlateAlpha : 1.0f;
    float& alpha = plate->m_Color.a;
    // Moves towards the target by at most one step and stops on it, so the value neither
    // overshoots nor swings around it.
    alpha =
        alpha < target ? std::min(target, alpha + kPlateFadeStep) : std::max(target, alpha - kPlateFadeStep);
}

// ---- tool-tip touch ----

bool SGS_Label::Label_IsAboutVisual(SGS_Member* member, int32_t stopAtInf) const
{
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return false;
    SGS_VisualGraph* root =
        static_cast<SGS_Visual*>(member)->Visual_GetGraph()->VisualGraph_GetRoot(stopAtInf);
    // The last test is needed because a root without an owner would otherwise match a label whose
    // visual is gone: both sides would be null.
    return root && root->VisualGraph_GetOwner() == m_Visual.Get() && m_Visual.Get();
}

// Sends the notification in the name of the label's "ToolTipButton", so that pointing at the
// visual in the scene works like pointing at the button. A layout without the button gets none.
void SGS_Label::Label_SendToolTipNotification(const char16_t* name)
{
    USI_Node* button = Menu_GetWindow() ? Menu_GetWindow()->FindNodeByName(u"ToolTipButton") : nullptr;
    if (button) Menu_GetHandler().SendNotificationEvent(name, button);
}

void SGS_Label::OnMemberTouchedImplementation(const EVS_RecordT<SGS_Member*, STATE_TRANSITION>& record)
{
    if (!Label_IsAboutVisual(record.Arg<0>(), 1)) return;
    const STATE_TRANSITION transition = record.Arg<1>();
    if (transition == ST_LEFT)
    {
        // A leave is only noted here; Label_EndTooltipTouch carries it out at the next placement.
        // Moving from one part of the visual to another gives a leave and an enter, and acting on
        // the leave at once would make the marks flicker.
        m_Flags |= LF_LEAVE_PENDING;
        return;
    }
    if (transition != ST_ENTERED) return;
    if (m_Flags & LF_LEAVE_PENDING)
    {
        // The enter that follows a noted leave cancels it. The pointer flag is still set and the
        // tool tip still open, so nothing else has to be done.
        m_Flags &= ~LF_LEAVE_PENDING;
        return;
    }
    if (Label_HasType(LT_TOOLTIP))
    {
        SGS_Scene* scene = Member_GetScene();
        if (!scene) return;
        MAT_Vector2 pointer{0.0f, 0.0f};
        scene->Scene_GetPick().ScenePick_GetMousePosition(pointer, 0);
        // Without a usable pointer position the touch is dropped before the flag is set, so
        // neither the tool tip nor the marks react.
        if (!std::isfinite(pointer.x) || !std::isfinite(pointer.y) || pointer.x >= 3.0e38f ||
            pointer.y >= 3.0e38f)
            return;
        // Set before the notification, so that the tool tip finds the current pointer position
        // when it is activated.
        Menu_GetHandler().SetPointerPosition(pointer);
        Label_SendToolTipNotification(u"ControlActivated");
    }
    m_Flags |= LF_POINTER_OVER_VISUAL;
    Label_UpdateWindows();
}

void SGS_Label::Label_EndTooltipTouch()
{
    // Runs at every placement and does its work only when a leave was noted and no enter came
    // after it.
    if (!(m_Flags & LF_LEAVE_PENDING)) return;
    m_Flags &= ~LF_LEAVE_PENDING;
    if (Label_HasType(LT_TOOLTIP)) Label_SendToolTipNotification(u"ControlDeactivated");
    m_Flags &= ~LF_POINTER_OVER_VISUAL;
    Label_UpdateWindows();
}

void SGS_Label::OnMemberPickedImplementation(
    const EVS_RecordT<SGS_Member*, STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    // Only the start of a pick with button type 0 closes the tool tip. The pointer flag stays,
    // because the pointer is still over the visual.
    if (record.Arg<2>() != 0 || record.Arg<1>() != ST_ENTERED) return;
    if (Label_IsAboutVisual(record.Arg<0>(), 0)) Label_SendToolTipNotification(u"ControlDeactivated");
}

// ---- condition handlers ----

void SGS_Label::OnLabelTouchedImplementation(const EVS_RecordT<STATE_TRANSITION>& record)
{
    if (record.Arg<0>() == ST_ENTERED)
        m_Flags |= LF_POINTER_OVER_LABEL;
    else if (record.Arg<0>() == ST_LEFT)
        m_Flags &= ~LF_POINTER_OVER_LABEL;
    else
        return;
    Label_UpdateWindows();
}

void SGS_Label::OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    // The cast gives the bit the same type as m_Flags, from which the template's Flags is deduced
    // too.
    if (message && SGS_FollowHelpKey(*message, m_Flags, uint64_t(LF_F1_HELD))) Label_UpdateWindows();
}

void SGS_Label::OnShowCountryFlagsImplementation(const EVS_RecordT<int32_t>& record)
{
    Label_SetFlag(LF_OPTION_COUNTRY, record.Arg<0>() != 0);
    Label_UpdateWindows();
}

void SGS_Label::OnShowUsernameLabelsImplementation(const EVS_RecordT<int32_t>& record)
{
    Label_SetFlag(LF_OPTION_USERNAME, record.Arg<0>() != 0);
    Label_UpdateWindows();
}

void SGS_Label::OnTypingNotificationReceivedImplementation(const EVS_RecordT<int32_t>& record)
{
    // A filter of -1 takes no notification and a positive one only its own value, so with filter 5
    // a notification of 7 is ignored; 0 takes them all.
    if (m_TypingFilter == -1 || (m_TypingFilter > 0 && m_TypingFilter != record.Arg<0>())) return;
    m_Flags |= LF_TYPING;
    Label_UpdateWindows();
}

void SGS_Label::OnTypingEndedImplementation(const EVS_RecordT<>&)
{
    m_Flags &= ~LF_TYPING;
    Label_UpdateWindows();
}

void SGS_Label::OnPresenceStateChangedImplementation(const EVS_RecordT<>&)
{
    const SGD_User* user = m_User.Get();
    const int32_t state = user ? user->m_PresenceState : 0;
    Label_SetFlag(LF_ONLINE, state >= 1);
    Label_SetFlag(LF_AWAY, state == 2);
    Label_SetFlag(LF_OCCUPIED, state == 3);
    Label_UpdateWindows();
}

void SGS_Label::OnIgnoreChangedImplementation(const EVS_RecordT<>&)
{
    const SGD_User* user = m_User.Get();
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    Label_SetFlag(LF_IGNORED, user && presence && presence->Presence_IsIgnoredByOwnUser(user->m_UserId));
    Label_UpdateWindows();
}

void SGS_Label::OnUserWalkedImplementation(const EVS_RecordT<SGS_TutorialAppState::APPLET_TYPE>&)
{
    // No handler clears this bit again: after the first walk the avatar pointer stays away for as
    // long as the label runs.
    m_Flags |= LF_WALKED;
    Label_UpdateWindows();
}

void SGS_Label::OnStationCheckImplementation(const EVS_RecordT<>&)
{
    // Each check answers false at once for a type that the label doesn't have, so one handler
    // serves both pointers.
    Label_SetFlag(LF_DJ_WANTED, Label_CheckDJSeat());
    Label_SetFlag(LF_QUIZ_WANTED, Label_CheckQuizSeat());
    Label_UpdateWindows();
}

void SGS_Label::OnSlotLockedImplementation(const EVS_RecordT<int32_t>&)
{
    // A lock hides the pointer without touching the wanted bits, so unlocking brings it back
    // without a new check.
    m_Flags |= LF_SEAT_LOCKED;
    Label_UpdateWindows();
}

void SGS_Label::OnSlotUnlockedImplementation(const EVS_RecordT<int32_t>&)
{
    m_Flags &= ~LF_SEAT_LOCKED;
    Label_UpdateWindows();
}

void SGS_Label::OnPointerScaleDJImplementation(const EVS_RecordT<MAT_Vector3>& record)
{
    Label_SetPointerScale(MOS_StringTemp(kLabelTypeWindows[LT_DJ_POINTER]), record.Arg<0>());
}

void SGS_Label::OnPointerScaleQuizImplementation(const EVS_RecordT<MAT_Vector3>& record)
{
    Label_SetPointerScale(MOS_StringTemp(kLabelTypeWindows[LT_QUIZ_POINTER]), record.Arg<0>());
}

void SGS_Label::OnVisualCanBeRenderedImplementation(const EVS_RecordT<>&)
{
    m_Flags |= LF_DISPLAYABLE;
    // The appearance starts when the visual is both displayable and shown, whichever comes last,
    // so this handler and the visibility handler both test for it. It is set only once: hiding and
    // showing the visual again does not repeat it.
    if (m_AppearanceTime == 0.0f && (m_Flags & LF_SHOWN)) m_AppearanceTime = Label_GetSceneTime();
    Label_UpdateWindows();
}

void SGS_Label::OnVisualChangedVisibilityImplementation(const EVS_RecordT<int32_t>& record)
{
    if (record.Arg<0>() != 0)
    {
        m_Flags |= LF_SHOWN;
        if (m_AppearanceTime == 0.0f && (m_Flags & LF_DISPLAYABLE)) m_AppearanceTime = Label_GetSceneTime();
    }
    else
        m_Flags &= ~LF_SHOWN;
    Label_UpdateWindows();
}

void SGS_Label::OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>&)
{
    Label_Place(Member_GetScene());
}

// ---- contents ----

LabelText SGS_Label::Label_GetTooltipText() const
{
    const SGD_User* user = m_User.Get();
    if (!user) return LabelText();
    // Built in a fixed order. A user "Guest" of level 12 with permission text "Staff", group
    // "Helpers" and motto "Hi" gives: Guest (Lvl 12) <Staff> (Helpers), then "Hi" in quotes on a
    // line of its own. Empty permission text and motto leave out their part.
    LabelText text(user->m_DisplayName);
    text += MOS_StringTemp(u" (Lvl ");
    text += MOS_StringTemp(LabelDecimal(user->m_Level));
    text += MOS_StringTemp(u")");
    if (!user->m_PermissionText.StringMemory_IsEmpty())
    {
        text += MOS_StringTemp(u" <");
        text += MOS_StringTemp(user->m_PermissionText);
        text += MOS_StringTemp(u">");
    }
    // The position in this table is the row of the group's name: role 4 reads row 3 and role 6
    // reads row 4, as 5 has no row. A role that is not listed adds no group.
    static const int32_t kGroupRoles[6] = {1, 2, 3, 4, 6, 7};
    for (int32_t row = 0; row < 6; ++row)
    {
        if (user->m_Acg != kGroupRoles[row]) continue;
        const MOS_StringTemp key(u"groupname");
        // The label's own node: its template gives the group names.
        DAB_Node* self = const_cast<SGS_Label*>(this);
        DAB_Node* node = self->Node_GetChild(key, 0);
        LabelText group;
        if (const auto* names =
                RTTI_IsKindOf(node, DAB_String::GetStaticClass()) ? static_cast<DAB_String*>(node) : nullptr;
            names && row < names->Value_GetCount())
            group = names->String_GetValue(row);
        text += MOS_StringTemp(u" (");
        text += MOS_StringTemp(group);
        text += MOS_StringTemp(u")");
    }
    if (!user->m_Motto.StringMemory_IsEmpty())
    {
        text += MOS_StringTemp(u"\n\"");
        text += MOS_StringTemp(user->m_Motto);
        text += MOS_StringTemp(u"\"");
    }
    return text;
}

void SGS_Label::Label_SetTooltipText()
{
    if (!m_User.Get())
    {
        SGS_Label::GetStaticClass()->Class_Warn("SGS_Label::Label_SetTooltipText", "user data not set");
        return;
    }
    const LabelText text = Label_GetTooltipText();
    USI_Node_Window* window = Menu_GetWindow();
    LabelSetToolTip(AUI_FindNode<USI_Node_Button>(window, u"ToolTipButton"), text);
    // The tool tip node may lie outside the label's own window, so the search starts at the
    // topmost parent. The button's text above and the tip's text are set together, so they don't
    // differ.
    USI_Node* top = window;
    while (top && top->m_Parent) top = top->m_Parent;
    if (auto* tip = AUI_FindNode<USI_Node_ToolTip>(top, u"ToolTip")) tip->SetText(MOS_StringTemp(text));
}

// Lets through 1 to 8 ASCII letters, digits, hyphens and underscores. Dots and slashes fail, so a
// path built from the code can't leave its folder: "de" passes, "../x" doesn't.
bool SGS_Label::Label_IsFlagCode(const MOS_StringTemp& code)
{
    if (code.m_Length < 1 || code.m_Length > 8) return false;
    for (int32_t i = 0; i < code.m_Length; ++i)
    {
        const char16_t c = code.m_Text[i];
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                        c == u'-' || c == u'_';
        if (!ok) return false;
    }
    return true;
}

void SGS_Label::Label_SetCountryFlag()
{
    const SGD_User* user = m_User.Get();
    if (!user)
    {
        SGS_Label::GetStaticClass()->Class_Warn("SGS_Label::Label_SetCountryFlag", "user data not set");
        return;
    }
    const MOS_StringTemp code(user->m_Country);
    // An empty code leaves the picture and its tool tip as they were; only the windows are
    // updated.
    if (code.m_Length > 0)
    {
        USI_Node_Window* window = Menu_GetWindow();
        if (auto* bitmap = AUI_FindNode<USI_Node_Bitmap>(window, u"CountryBitmap"))
        {
            // Another user's code names a picture only in the flags folder.
            MOS_FileName picture;
            if (Label_IsFlagCode(code))
            {
                LabelText name(u"gui/default/flags/");
                name += code;
                name += MOS_StringTemp(u".tga");
                picture = MOS_FileName(MOS_StringTemp(name));
            }
            const MOS_FileName empty(u"gui/default/common/emptyflag.tga");
            bitmap->SourceBitmap = nullptr;
            // Falls back in steps: the flag of the code, then the empty flag, then no file name at
            // all. A code that fails the test never gets as far as a file lookup.
            if (Label_IsFlagCode(code) && MOS_FileName_Exists(picture, 0))
                bitmap->FileName = picture;
            else if (MOS_FileName_Exists(empty, 0))
                bitmap->FileName = empty;
            else
                bitmap->FileName = MOS_FileName();
            bitmap->CreateResources(1);
        }
        LabelSetToolTip(AUI_FindNode<USI_Node_Button>(window, u"CountryButton"),
                        SGI_Role<SGI_UiHost>().UiHost_GetCountryName(code));
    }
    // This also runs when the user's country changes, so the country mark is decided again for the
    // new flag.
    Label_UpdateWindows();
}

LabelText SGS_Label::Label_ShortenName(const LabelText& name)
{
    const MOS_StringTemp text(name);
    // Counts UTF-16 units. Up to 10 stay as they are, and a longer name keeps 7 and gets three
    // dots, so the result is never longer than 10: the 11 units of "Abcdefghijk" become
    // "Abcdefg...".
    if (text.m_Length <= 10) return name;
    // The seventh unit starting a surrogate pair is left out with its pair.
    const int32_t keep = text.m_Text[6] >= 0xD800 && text.m_Text[6] <= 0xDBFF ? 6 : 7;
    LabelText shortened(MOS_StringTemp(text.m_Text, keep));
    shortened += MOS_StringTemp(u"...");
    return shortened;
}

void SGS_Label::Label_SetUsername()
{
    const SGD_User* user = m_User.Get();
    if (!user)
    {
        SGS_Label::GetStaticClass()->Class_Warn("SGS_Label::Label_SetUsername", "user data not set");
        return;
    }
    USI_Node_Window* window = Menu_GetWindow();
    auto* nameText = AUI_FindNode<USI_Node_Text>(window, u"UserNameText");
    PIG_Font* font =
        nameText ? PIG_FontManager::FontManager_GetInstance()->GetFont(nameText->FontName, 0) : nullptr;
    // Without the text node or its font the width can't be measured; the method ends here and
    // leaves the icon and the level as they are too.
    if (!font)
    {
        SGS_Label::GetStaticClass()->Class_Warn("SGS_Label::Label_SetUsername", "font not found");
        return;
    }
    const LabelText name = Label_ShortenName(user->m_DisplayName);
    PIG_TextOutput output;
    output.m_Font = font;
    output.m_Clip = {0, 0, 1024, 1024};
    output.TextOutput_SetText(MOS_StringTemp(name));
    int32_t width = output.TextOutput_GetWidth();
    // Rounds up to an even width, so that half of it is a whole number: 57 becomes 58, and 58
    // stays.
    width += width % 2;
    nameText->Text = name;
    nameText->TextAreaSize.x = float(width);
    nameText->CreateResources(1);
    const int32_t role = user->m_Acg;
    // Maps the role to a child of the icon switch: 1 to 4 keep their number, 6 and 7 move down to
    // 5 and 6 because 5 has no icon. Without a role, m_Acp 1 gives child 7. Everything else, role
    // 5 included, stays at 0.
    int32_t icon = 0;
    if (role >= 1 && role <= 4)
        icon = role;
    else if (role == 6)
        icon = 5;
    else if (role == 7)
        icon = 6;
    else if (role <= 0)
        icon = user->m_Acp == 1 ? 7 : 0;
    if (auto* icons = AUI_FindNode<USI_Node_Switch>(window, u"UserIconSwitch")) icons->SetActiveChild(icon);
    if (auto* level = AUI_FindNode<USI_Node_Text>(window, u"UserXPLevelText"))
    {
        level->Text = LabelDecimal(user->m_Level);
        level->CreateResources(1);
    }
    // Comes last, because the layout works on the plate with its new name width, icon and level.
    m_Observer.LayoutUserName();
}

void SGS_Label::Label_SetXPLevelSwitch()
{
    const SGD_User* user = m_User.Get();
    if (!user) return;
    // The level is tested first: up to 4 it gives child 2 whatever m_Acp is. This is the same
    // limit below which LabelShowMask shows the trophy for any user.
    const int32_t child = user->m_Level <= 4 ? 2 : user->m_Acp == 1 ? 1 : 0;
    if (auto* levels = AUI_FindNode<USI_Node_Switch>(Menu_GetWindow(), u"XPLevelSwitch"))
        levels->SetActiveChild(child);
}

void SGS_Label::Label_OpenBadges()
{
    const SGD_User* user = m_User.Get();
    if (!user) return;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    // Names go into the path and the query percent-encoded.
    LabelText address(u"users/badges/");
    address += MOS_StringTemp(NET_NetCode_Encode(user->m_Name));
    // The label of the own user leads to the plain page; for another user the own name is added to
    // the query. The ids are compared and not the names.
    if (!own || own->m_UserId != user->m_UserId)
    {
        address += MOS_StringTemp(u"?cmp=");
        if (own) address += MOS_StringTemp(NET_NetCode_Encode(own->m_Name));
    }
    if (SGI_InterfaceController* controller = SGI_GetInterfaceController())
        controller->OpenTarvoWebsiteInWebBrowser.Event_Fire(address, 0);
}

int32_t SGS_Label::Member_IsTouchable() const
{
    // Goes by the label's types and not by what shows at the moment, so the answer stays the same
    // while marks come and go.
    return (m_Flags & (LabelBit(LT_COUNTRY) | LabelBit(LT_USERNAME) | LabelBit(LT_TROPHY))) ? 1 : 0;
}

int32_t SGS_Label::Member_GetCursor(const MAT_Vector2&)
{
    USI_Node_Window* window = Menu_GetWindow();
    // One active button is enough for the other cursor; names that the layout doesn't have are
    // passed over.
    for (const char16_t* name : {u"PremiumButton", u"XPLevelButton", u"XPTrophyButton1", u"XPTrophyButton2"})
        if (auto* button = AUI_FindNode<USI_Node_Button>(window, MOS_StringTemp(name));
            button && button->IsActive())
            return 13;
    return 2;
}

void SGS_Label::OnUserCountryChangedImplementation(const EVS_RecordT<>&)
{
    Label_SetCountryFlag();
}

void SGS_Label::OnUserMottoChangedImplementation(const EVS_RecordT<>&)
{
    Label_SetTooltipText();
}

void SGS_Label::OnXPChangedImplementation(const EVS_RecordT<>&)
{
    // The tool tip and the trophy both connect this handler, and each has only its own contents
    // renewed. The level also decides whether the trophy shows, so the windows are updated after
    // it.
    if (Label_HasType(LT_TOOLTIP)) Label_SetTooltipText();
    if (Label_HasType(LT_TROPHY)) Label_SetXPLevelSwitch();
    Label_UpdateWindows();
}

void SGS_Label::OnPremiumIconPressedImplementation(const EVS_RecordT<>&)
{
    if (SGI_InterfaceController* controller = SGI_GetInterfaceController())
        controller->OpenTarvoWebsiteInWebBrowser.Event_Fire(LabelText(u"credits/vip"), 0);
}

void SGS_Label::OnXPLevelButtonPressedImplementation(const EVS_RecordT<>&)
{
    Label_OpenBadges();
}
