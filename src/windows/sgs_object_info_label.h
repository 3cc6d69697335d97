// The object info label: the small window over a placed item with a line of text, an icon that
// tells what kind of link the item carries and a link-state animation. It shows at full size over
// the item with the input focus and at half size over linked items while the option is on (F1
// inverts it), follows its visual every tick, shows a DJ station's levels or rules, activates the
// item when pressed and opens the link editor from its icon. Main thread only.
#pragma once

#include "scene/sgs_scene_label.h"
#include "ui/observers/aui_object_info_observer.h"
#include "windows/sgs_menu.h"
#include "windows/sgs_tick_reference.h"

#include <cstdint>

class SGD_Object;

class SGS_ObjectInfoLabel final : public SGS_Menu, public SGS_SceneInfoLabel
{
    RTTI_DECLARE_CLASS(SGS_ObjectInfoLabel)

public:
    // Flag bits: F1 held, the item is a slot pet, the pet is the user's own.
    enum : int32_t
    {
        OF_F1_HELD = 0x1,
        OF_PET = 0x2,
        OF_OWN_PET = 0x4,
    };
    // Icons the label sets itself.
    enum : int32_t
    {
        ICON_MUSIC_PLAYING = 3,
        ICON_DJ_STATION = 7,
    };

    SGS_ObjectInfoLabel();
    ~SGS_ObjectInfoLabel() override;

    int32_t Member_IsDraggable() const override { return 0; }

    // ---- the scene layer's interface ----
    void ObjectInfoLabel_Start(SGS_Visual* visual) override;
    // Kinds 0 and 9 show no icon and the "NoLink" state; any other shows its icon, "Normal".
    void ObjectInfoLabel_SetIcon(int32_t kind) override { ObjectInfoLabel_SetIconType(kind); }
    void ObjectInfoLabel_SetText(const Text& text) override;
    void ObjectInfoLabel_SetIconType(int32_t kind);

    // ---- class properties ----
    int32_t Member_GetCursor(const MAT_Vector2& point) override;
    int32_t Menu_GetDensityScale(float& out) override;
    int32_t Menu_GetKeepVisibleWidth() override { return 0; }
    int32_t Menu_GetKeepVisibleHeight() override { return 0; }
    int32_t Menu_IsPopup() override { return 1; }
    int32_t Menu_IsViewportRelative() override { return 0; }

    // ---- showing ----
    // Unless the scene is in edit mode: the base's show over 0.2 s; 1 when a new show began.
    int32_t ObjectInfoLabel_Show(int32_t bringToFront, int32_t takeInputFocus);
    // Decides between hidden, half and full size.
    void ObjectInfoLabel_Update();
    // The DJ station's text; false when the visual needs no label or has no item.
    bool ObjectInfoLabel_FillStationText();
    void ObjectInfoLabel_OpenLinkEdit();
    // The DJ station text of a ranked station's level range.
    static Text ObjectInfoLabel_GetLevelText(int32_t minimum, int32_t maximum);

    // ---- state ----
    SGS_Visual* ObjectInfoLabel_GetVisual() const;
    // The kind last given; the icon shown is none for kinds 0 and 9.
    int32_t ObjectInfoLabel_GetIconKind() const { return m_IconKind; }
    int32_t ObjectInfoLabel_ShowsIcon() const
    {
        return m_IconKind != ICON_NONE && m_IconKind != ICON_NO_LINK;
    }
    const Text& ObjectInfoLabel_GetText() const { return m_Text; }
    int32_t ObjectInfoLabel_IsStarted() const { return m_Started; }
    int32_t ObjectInfoLabel_GetFlags() const { return m_InfoFlags; }
    AUI_ObjectInfoObserver& ObjectInfoLabel_GetObserver() { return m_Observer; }

    // ---- handlers ----
    void OnRootMemberShownImplementation(const EVS_RecordT<SGS_Member*>& record);
    void
    OnLabelSelectedImplementation(const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnTouchedImplementation(const EVS_RecordT<STATE_TRANSITION>& record);
    void OnUpdateImplementation(const EVS_RecordT<>& record);
    void OnVisibilityImplementation(const EVS_RecordT<int32_t>& record);
    void OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnEditModeImplementation(const EVS_RecordT<int32_t>& record);
    void OnMusicStartedImplementation(const EVS_RecordT<int32_t>& record);
    void OnMusicStoppedImplementation(const EVS_RecordT<>& record);
    void OnIconClickedImplementation(const EVS_RecordT<>& record);
    void OnLinkLabelsOptionImplementation(const EVS_RecordT<int32_t>& record);
    void OnMetaTextChangedImplementation(const EVS_RecordT<>& record);
    void OnPermissionsChangedImplementation(const EVS_RecordT<>& record);
    void OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>& record);

private:
    enum INFO_HANDLER : int32_t
    {
        IH_ROOT_SHOWN,
        IH_ROOT_HIDDEN,
        IH_SELECTED,
        IH_TOUCHED,
        IH_SHOWING,
        IH_HIDING,
        IH_SHOWN,
        IH_HIDDEN,
        IH_VISIBILITY,
        IH_KEYBOARD,
        IH_EDIT_MODE,
        IH_MUSIC_STARTED,
        IH_MUSIC_STOPPED,
        IH_ICON,
        IH_OPTION,
        IH_META,
        IH_PERMISSIONS,
        IH_TICK,
        IH_COUNT,
    };

    SGS_Visual* ObjectInfoLabel_GetRootVisual() const;
    SGD_Object* ObjectInfoLabel_GetItem() const;
    Text ObjectInfoLabel_GetStationWord(int32_t row);
    void ObjectInfoLabel_Hide();

    // The tick's handler is the last; the tick reads the flags, the show stamp and the visual after it.
    EVS_HandlerTemplate<SGS_ObjectInfoLabel> m_InfoHandlers[IH_COUNT];
    int32_t m_InfoFlags = 0;
    // The fades' request stamp when the tick's show found the same show pending (0: none since).
    uint64_t m_ShowPendingStamp = 0;
    SGS_TickReference<SGS_Visual> m_Visual;
    AUI_ObjectInfoObserver m_Observer;
    int32_t m_IconKind = ICON_NONE;
    int32_t m_Started = 0;
    Text m_Text;
};
