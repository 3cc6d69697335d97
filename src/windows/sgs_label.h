// The label window over a visual, as a rule an avatar: by its type mask it shows the user's tool
// tip, country flag, typing, loading, presence and ignore marks, the user-name plate, pointers over
// the own avatar, over stations and over a chat balloon's sender, and a trophy. Conditions kept
// current by events decide which type windows show; every simulation tick the windows follow the
// visual's anchor points. Main thread only.
#pragma once

#include "scene/sgs_scene_label.h"
#include "ui/observers/aui_label_observer.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/sgs_menu.h"
#include "windows/sgs_tick_reference.h"

#include <cstdint>

class SGD_Object;
class SGD_User;
class SGS_Visual;

class SGS_Label : public SGS_Menu, public SGS_SceneLabel
{
    RTTI_DECLARE_CLASS(SGS_Label)

public:
    // Label types; bit n of the mask enables type n.
    enum LABEL_TYPE : int32_t
    {
        LT_TOOLTIP = 0,
        LT_COUNTRY = 1,
        LT_TYPING = 2,
        LT_LOADING = 3,
        LT_OFFLINE = 4,
        LT_AWAY = 5,
        LT_OCCUPIED = 6,
        LT_IGNORED = 7,
        LT_USERNAME = 8,
        LT_AVATAR_POINTER = 9,
        LT_DJ_POINTER = 10,
        LT_QUIZ_POINTER = 11,
        LT_TROPHY = 12,
        LT_CHAT_SOURCE = 13,
        LT_COUNT = 14,
    };
    // Bits of the flags word above the type mask.
    enum : uint64_t
    {
        LF_COUNTRY_SHOWN = 1ull << 14,
        LF_TROPHY_SHOWN = 1ull << 15,
        LF_OPTION_COUNTRY = 1ull << 16,
        LF_OPTION_USERNAME = 1ull << 17,
        LF_F1_HELD = 1ull << 18,
        LF_TYPING = 1ull << 19,
        LF_DISPLAYABLE = 1ull << 20,
        LF_SHOWN = 1ull << 21,
        LF_POINTER_OVER_VISUAL = 1ull << 22,
        LF_POINTER_OVER_LABEL = 1ull << 23,
        LF_ONLINE = 1ull << 24,
        LF_AWAY = 1ull << 25,
        LF_OCCUPIED = 1ull << 26,
        LF_IGNORED = 1ull << 27,
        LF_WALKED = 1ull << 28,
        LF_SEAT_LOCKED = 1ull << 29,
        LF_DJ_WANTED = 1ull << 30,
        LF_QUIZ_WANTED = 1ull << 31,
        LF_LEAVE_PENDING = 1ull << 32,
        LF_TYPE_MASK = (1ull << 14) - 1,
    };
    // Seconds a new avatar's plate and flag show, and a typing mark at most.
    static constexpr float kAppearanceSeconds = 6.0f;
    static constexpr float kTypingSeconds = 8.0f;
    // The opacity of a plate that a nearer plate covers, and its change a tick while it fades.
    static constexpr float kCoveredPlateAlpha = 0.25f;
    static constexpr float kPlateFadeStep = 0.25f;

    SGS_Label();
    ~SGS_Label() override;

    // ---- the scene layer's interface ----
    void Label_Start(uint64_t typeMask, RTTI_Node* owner, RTTI_Node* userData) override;
    // The typing filter: -1 ignores every notice, 0 takes all, a positive value only its own.
    void Label_SetIndex(int32_t index) override { m_TypingFilter = index; }

    // ---- class properties ----
    int32_t Member_IsTouchable() const override;
    int32_t Member_IsEditable() const override { return 1; }
    int32_t Member_GetCursor(const MAT_Vector2& point) override;
    int32_t Menu_IsViewportRelative() final { return 1; }
    int32_t Menu_GetKeepVisibleWidth() override { return 0; }
    int32_t Menu_GetKeepVisibleHeight() override { return 0; }
    int32_t Menu_IsPopup() override { return 1; }

    // ---- conditions, windows and placement ----
    void Label_UpdateConditions();
    // Shows and hides the type windows; true when any shows. A chat-source label whose visual is
    // gone from the screen, and a loading-only label whose visual became displayable, delete
    // themselves and answer false.
    bool Label_UpdateWindows();
    USI_Node_Window* Label_GetTypeWindow(int32_t type);
    void Label_Place(SGS_Scene* scene);
    void Label_EndTooltipTouch();
    bool Label_CheckDJSeat();
    bool Label_CheckQuizSeat();

    // ---- contents ----
    void Label_SetTooltipText();
    void Label_SetCountryFlag();
    void Label_SetUsername();
    void Label_SetXPLevelSwitch();
    void Label_OpenBadges();
    // The tool-tip text of the user (empty without user data).
    Text Label_GetTooltipText() const;
    // The plate's name: more than 10 units become 7 and "..." (6 when the 7th starts a pair).
    static Text Label_ShortenName(const Text& name);
    // A country code names a flag picture only when it is 1 to 8 letters, digits, "-" or "_".
    static bool Label_IsFlagCode(const MOS_StringTemp& code);

    // ---- state ----
    uint64_t Label_GetTypeMask() const { return m_Flags & LF_TYPE_MASK; }
    uint64_t Label_GetFlags() const { return m_Flags; }
    int32_t Label_HasType(int32_t type) const { return (m_Flags >> type) & 1 ? 1 : 0; }
    int32_t Label_GetIndex() const { return m_TypingFilter; }
    float Label_GetTypingTime() const { return m_TypingTime; }
    float Label_GetAppearanceTime() const { return m_AppearanceTime; }
    SGS_Visual* Label_GetVisual() const;
    SGD_User* Label_GetUser() const;
    int32_t Label_IsStarted() const { return m_Started; }
    AUI_LabelObserver& Label_GetObserver() { return m_Observer; }

    // ---- handlers ----
    void OnMemberTouchedImplementation(const EVS_RecordT<SGS_Member*, STATE_TRANSITION>& record);
    void OnMemberPickedImplementation(
        const EVS_RecordT<SGS_Member*, STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnLabelTouchedImplementation(const EVS_RecordT<STATE_TRANSITION>& record);
    void OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnShowCountryFlagsImplementation(const EVS_RecordT<int32_t>& record);
    void OnShowUsernameLabelsImplementation(const EVS_RecordT<int32_t>& record);
    void OnTypingNotificationReceivedImplementation(const EVS_RecordT<int32_t>& record);
    void OnTypingEndedImplementation(const EVS_RecordT<>& record);
    void OnPresenceStateChangedImplementation(const EVS_RecordT<>& record);
    void OnIgnoreChangedImplementation(const EVS_RecordT<>& record);
    void OnUserWalkedImplementation(const EVS_RecordT<SGS_TutorialAppState::APPLET_TYPE>& record);
    void OnStationCheckImplementation(const EVS_RecordT<>& record);
    void OnSlotLockedImplementation(const EVS_RecordT<int32_t>& record);
    void OnSlotUnlockedImplementation(const EVS_RecordT<int32_t>& record);
    void OnPointerScaleDJImplementation(const EVS_RecordT<MAT_Vector3>& record);
    void OnPointerScaleQuizImplementation(const EVS_RecordT<MAT_Vector3>& record);
    void OnVisualCanBeRenderedImplementation(const EVS_RecordT<>& record);
    void OnVisualChangedVisibilityImplementation(const EVS_RecordT<int32_t>& record);
    void OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>& record);
    void OnUserCountryChangedImplementation(const EVS_RecordT<>& record);
    void OnUserMottoChangedImplementation(const EVS_RecordT<>& record);
    void OnXPChangedImplementation(const EVS_RecordT<>& record);
    void OnPremiumIconPressedImplementation(const EVS_RecordT<>& record);
    void OnXPLevelButtonPressedImplementation(const EVS_RecordT<>& record);

private:
    enum LABEL_HANDLER : int32_t
    {
        LH_TICK, // first: beside the fields the tick reads
        LH_SCENE_TOUCHED,
        LH_SCENE_PICKED,
        LH_MOTTO,
        LH_XP,
        LH_OWN_TOUCHED,
        LH_KEYBOARD,
        LH_SHOW_COUNTRY,
        LH_COUNTRY_CHANGED,
        LH_IGNORE,
        LH_TYPING,
        LH_CHAT,
        LH_PRESENCE,
        LH_SHOW_USERNAME,
        LH_XP_BUTTON,
        LH_PREMIUM,
        LH_WALKED,
        LH_STATION_CHECK,
        LH_SCALE_DJ,
        LH_SCALE_QUIZ,
        LH_META,
        LH_LOCKED,
        LH_UNLOCKED,
        LH_VISIBILITY,
        LH_RENDERED,
        LH_SPARE,
        LH_COUNT,
    };

    void Label_Connect(int32_t type);
    void Label_ConnectAttention();
    void Label_SetFlag(uint64_t bit, bool on);
    SGD_Object* Label_GetSeatItem() const;
    float Label_GetSceneTime() const;
    void Label_SetPointerScale(const MOS_StringTemp& window, const MAT_Vector3& scale);
    // The pointer scale vectors from the options.
    void Label_ReadPointerScales();
    bool Label_DeleteSelf();
    void Label_SendToolTipNotification(const char16_t* name);
    bool Label_IsAboutVisual(SGS_Member* member, int32_t stopAtInf) const;
    // The type windows of the current layout window by type; null without a window. Looked up
    // once per layout window; a window deleted since reads as none.
    RTI_Pointer<USI_Node_Window>* Label_GetTypeWindows()
    {
        USI_Node_Window* root = Menu_GetWindow();
        return root && m_TypeWindowsOf.Get() == root ? m_TypeWindows : Label_FindTypeWindows(root);
    }
    // Looks the type windows up in the layout window.
    RTI_Pointer<USI_Node_Window>* Label_FindTypeWindows(USI_Node_Window* root);
    // The same windows as plain pointers, as Label_GetTypeWindows gives them: copied again when the
    // tree stamp moved (a node was destroyed) or the windows were looked up again.
    USI_Node_Window* const* Label_GetTypeWindowList()
    {
        USI_Node_Window* root = Menu_GetWindow();
        if (root && m_TypeWindowsOf.Get() == root && m_TypeWindowListStamp == USI_Node::GetTreeStamp())
            return m_TypeWindowList;
        return Label_CopyTypeWindowList();
    }
    USI_Node_Window* const* Label_CopyTypeWindowList();
    // Copies the pointers of m_TypeWindows into the list.
    void Label_RefreshTypeWindowList();
    // Notes the shown plate's screen box at the depth of its anchor and fades the plate while a
    // nearer label's plate overlaps it.
    void Label_FadeCoveredPlate(USI_Node_Window* plate, float depth);

    // First, together, what the simulation tick reads: the flags, times and state, the windows'
    // check, the layout window and the type windows' list, the visual and the user, the list's stamp,
    // then the tick's handler; next to the menu's close request and root window.
    uint64_t m_Flags = 0;
    float m_TypingTime = 0.0f;
    float m_AppearanceTime = 0.0f;
    int32_t m_Deleted = 0;
    int32_t m_Starting = 0;
    // The last check that found no type window to show or hide: the window state stamp then, and
    // the types and decisions (show mask, types above bit 32) it was made for.
    uint64_t m_WindowsQuietStamp = 0;
    uint64_t m_WindowsQuietKey = ~0ull;
    RTI_Pointer<USI_Node_Window> m_TypeWindowsOf;
    USI_Node_Window* m_TypeWindowList[LT_COUNT] = {}; // valid while the tree stamp is m_TypeWindowListStamp
    // What a read of each takes is on one line, with the label on a 64-byte boundary or 16 bytes past.
    SGS_TickReference<SGS_Visual> m_Visual;
    SGS_TickReference<SGD_User> m_User;
    uint64_t m_TypeWindowListStamp = ~0ull;
    EVS_HandlerTemplate<SGS_Label> m_LabelHandlers[LH_COUNT];
    AUI_LabelObserver m_Observer;
    // The type windows as last looked up in the layout window m_TypeWindowsOf.
    RTI_Pointer<USI_Node_Window> m_TypeWindows[LT_COUNT];
    int32_t m_TypingFilter = 0;
    int32_t m_Started = 0;
    // The plate's box on the screen and its anchor's depth as last placed, while m_PlateShown; the
    // plate's back, looked up in the plate window m_PlateBackOf.
    struct PlateBox
    {
        float left, top, right, bottom, depth;
    };
    PlateBox m_PlateBox{};
    int32_t m_PlateShown = 0;
    RTI_Pointer<USI_Node_Window> m_PlateBackOf;
    RTI_Pointer<USI_Node> m_PlateBack;
};
