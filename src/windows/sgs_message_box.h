// The client's message box: a scene window that shows one of its layout's message templates with
// up to three buttons and an icon, and on request a check box, a preview picture, a progress bar or
// a wait animation. The embedded observer drives the widgets; the box answers with the pressed
// button through Selected once it has faded out, then deletes itself. Main thread only (the room
// login thread starts the access warning while it holds the application lock).
#pragma once

#include "asset/sga_asset.h"
#include "picture/pig_bitmap.h"
#include "ui/observers/aui_message_box_observer.h"
#include "windows/sgs_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct Selected;
} // namespace EVS_Tag

class SGS_Scene;

class SGS_MessageBox : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_MessageBox)

public:
    using Arguments = AUI_MessageBoxObserver::Arguments;
    // The button that closed the box: 0 "One", 1 "Two", 2 "Three".
    using SELECT_BUTTON = int32_t;

    // Message types: the purchase in the first or the second currency, the access warning.
    static constexpr int32_t kTypeBuyFirstCurrency = 5;
    static constexpr int32_t kTypeBuySecondCurrency = 4;
    static constexpr int32_t kTypeAccessWarning = 25;
    static constexpr int32_t kLayer = 18;
    static constexpr float kFadeDuration = 0.2f;
    // The preview picture's size in pixels.
    static constexpr int32_t kPreviewSize = 48;

    SGS_MessageBox();
    ~SGS_MessageBox() override;

    int32_t Member_IsDraggable() const override { return m_Draggable; }
    int32_t Member_IsFocusable() const override { return 1; }
    int32_t Menu_ClosesWhenHidden() override { return 1; }
    int32_t Menu_GetLayer() override { return kLayer; }

    // Starts and shows the box at the point (viewport-relative as Menu_Start reads the flag) with
    // the template of the type and the arguments (none: no arguments).
    void MessageBox_Start(const PIG_Point& point, int32_t viewportRelative, int32_t type,
                          const Arguments* arguments);
    // The scene's box of the name under parent, made when absent; nullptr without scene or box.
    static SGS_MessageBox* MessageBox_FindOrCreate(SGS_Scene* scene, const MOS_StringTemp& name,
                                                   DAB_Node* parent);
    // A new box of the name at the top of the scene; nullptr without scene or box.
    static SGS_MessageBox* MessageBox_Create(SGS_Scene* scene, const MOS_StringTemp& name);
    // MessageBox_Start at the centre of the main canvas (the point 0, 0 without one), without
    // arguments.
    void MessageBox_StartCentred(int32_t type);
    // Puts another type and arguments into the open box.
    void MessageBox_SetMessage(int32_t type, const Arguments* arguments);
    // Shows picture 0 of the file asset of the name at 48 x 48, at once or once it has loaded.
    void MessageBox_SetPreviewImage(const Text& name);
    // Shows the asset's transfer percentage until it has loaded.
    void MessageBox_ShowProgress(SGA_Asset* asset);

    AUI_MessageBoxObserver& MessageBox_GetObserver() { return m_Observer; }
    SGA_Asset* MessageBox_GetPreviewAsset() const { return m_PreviewAsset.Get(); }
    SGA_Asset* MessageBox_GetTrackedAsset() const { return m_TrackedAsset.Get(); }
    SELECT_BUTTON MessageBox_GetPressedButton() const { return m_PressedButton; }
    // The box's own copy of the preview picture (empty when none is shown).
    const PIG_Bitmap32& MessageBox_GetPreview() const { return m_Preview; }
    // 1 while the progress tick is connected.
    int32_t MessageBox_IsTracking() const;

    void OnButtonOneImplementation(const EVS_RecordT<int32_t>& record);
    void OnButtonTwoImplementation(const EVS_RecordT<int32_t>& record);
    void OnButtonThreeImplementation(const EVS_RecordT<int32_t>& record);
    void OnChoiceToggledImplementation(const EVS_RecordT<int32_t, int32_t>& record);
    void OnBoxHiddenImplementation(const EVS_RecordT<>& record);
    void OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnProgressTickImplementation(const EVS_RecordT<>& record);

    EVS_Event1<SELECT_BUTTON, SGS_MessageBox, EVS_Tag::Selected> Selected;

    // Not 0 (the start's value): a press hides the box and Selected follows the hide; 0: each
    // press raises Selected at once and the box stays.
    int32_t m_ClosesOnPress = 1;

private:
    enum : int32_t
    {
        H_BUTTON_ONE,
        H_BUTTON_TWO,
        H_BUTTON_THREE,
        H_CHOICE_TOGGLED,
        H_BOX_HIDDEN,
        H_ASSET_EVENT,
        H_PROGRESS_TICK,
        H_COUNT,
    };

    void MessageBox_Press(SELECT_BUTTON button);
    void MessageBox_Warn(const char* text);
    // Copies picture 0 of the preview asset at 48 x 48 and shows the copy; 0 when there is none.
    int32_t MessageBox_ShowPreview();

    EVS_HandlerTemplate<SGS_MessageBox> m_Handlers[H_COUNT];
    AUI_MessageBoxObserver m_Observer;
    SELECT_BUTTON m_PressedButton = -1;
    RTTI_Reference<SGA_Asset> m_TrackedAsset;
    RTTI_Reference<SGA_Asset> m_PreviewAsset;
    PIG_Bitmap32 m_Preview;
    int32_t m_Draggable = 1;
};
