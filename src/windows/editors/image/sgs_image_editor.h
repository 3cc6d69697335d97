// The image editor panel: puts a user's picture onto a room item's texture slot. The window loads a
// picture from the file dialog or a drop, keys out one colour, frames and crops it, places it on the
// texture by moving, turning and zooming, tints it, shows the texture live on the item and hands it
// to the item's user-texture embed after the user confirms. The picture processing is the Engine
// (sgs_image_editor_engine.h). Main thread only.
#pragma once

#include "picture/pig_bitmap.h"
#include "windows/sgs_menu.h"

#include <cstdint>
#include <memory>

class EMB_BackGround;
class EMB_UserTexture;
class SGS_Visual;
class USI_Node_Slider;

namespace EVS_Tag
{
struct ImageEditorClosed;
} // namespace EVS_Tag

class SGS_ImageEditor : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_ImageEditor)

public:
    class Engine;
    using Text = MOS_StringT<24, 1>;

    enum TAB : int32_t
    {
        TAB_OPEN = 0,
        TAB_MOVE_PIC = 1,
        TAB_CROP = 2,
        TAB_MOVE_TEX = 3,
        TAB_COLOR = 4,
    };
    enum TOOL : int32_t
    {
        TOOL_MOVE = 0,
        TOOL_ROTATE = 1,
        TOOL_ZOOM = 2,
    };
    // Crop line bits.
    enum : int32_t
    {
        LINE_TOP = 1,
        LINE_BOTTOM = 2,
        LINE_LEFT = 4,
        LINE_RIGHT = 8,
    };
    // Cursor kinds of the main window.
    enum : int32_t
    {
        CURSOR_ARROW = 2,
        CURSOR_CROSS = 5,
        CURSOR_RESIZE_NWSE = 7,
        CURSOR_RESIZE_NESW = 8,
        CURSOR_RESIZE_WE = 9,
        CURSOR_RESIZE_NS = 10,
        CURSOR_MOVE = 11,
    };
    static constexpr uint32_t kMaxPicturePixels = 4194304;
    static constexpr int32_t kCropTolerance = 12;

    SGS_ImageEditor();
    ~SGS_ImageEditor() override;

    int32_t Member_IsFocusable() const override { return 1; }
    int32_t Member_IsMarked() const override { return 0; }
    // Files only.
    int32_t Member_GetDropKinds(const MAT_Vector2&) override { return 4; }

    // ---- called by the applet ----
    void ImageEditor_Start(const PIG_Point& position);
    // Binds the item's visual and the source node that mirrors the edit; nothing without a visual.
    void ImageEditor_Bind(SGS_Member* visual, RTTI_Node* source);
    EVS_Event0<SGS_ImageEditor, EVS_Tag::ImageEditorClosed> ImageEditorClosed;

    // ---- scene queries ----
    int32_t ImageEditor_IsInputPassedOn() const { return m_PassOn; }
    int32_t ImageEditor_GetCursor() const { return m_ActiveCursor ? m_ActiveCursor : m_HoverCursor; }
    int32_t Menu_HasNoWindow() override { return ImageEditor_IsInputPassedOn(); }
    int32_t Member_GetCursor(const MAT_Vector2&) override { return ImageEditor_GetCursor(); }

    int32_t ProcessInputEvent(USI_InputEvent& event) override;
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;

    // ---- panel ----
    void ImageEditor_Initialise();
    void ImageEditor_EnableTools(int32_t enable);
    void ImageEditor_SelectTab(int32_t index);
    void ImageEditor_SelectTool(int32_t tool);
    void ImageEditor_SelectSlot(int32_t slot);
    void ImageEditor_UpdatePictureCentre();
    void ImageEditor_ResetTab(int32_t tab);
    // 1 when the file was read and set as the picture.
    int32_t ImageEditor_LoadPicture(const MOS_FileName& file);
    void ImageEditor_ShowConfirmation(int32_t show);
    void ImageEditor_UpdateOutput();
    void ImageEditor_Close();

    // ---- crop frame ----
    int32_t ImageEditor_GetCropLine(int32_t line);
    void ImageEditor_SetCropLine(int32_t line, int32_t value, int32_t push);
    PIG_Point ImageEditor_ToCropOrigin(const MAT_Vector2& point);
    int32_t ImageEditor_GetSector(const PIG_Point& view);
    int32_t ImageEditor_GetCropHits(const PIG_Point& view, int32_t tolerance);
    void ImageEditor_DragCropLines(int32_t lines, const PIG_Point& view);
    void ImageEditor_UpdateCropHint();

    // ---- colour tools ----
    void ImageEditor_ApplyTransparency();
    void ImageEditor_SetColorStartValues();

    // ---- handlers ----
    void OnFileDialogDoneImplementation(const EVS_RecordT<RTTI_Node*, Text>& record);
    void OnFileDialogCanceledImplementation(const EVS_RecordT<RTTI_Node*>& record);
    void ImageEditor_OnFileDropped(const EVS_RecordT<const CON_Array1D<MOS_FileName>*>& record);
    void ImageEditor_OnSceneStep(const EVS_RecordT<>& record);
    void OnSubmissionRequestedImplementation(const EVS_RecordT<MOS_FileName, int32_t, int32_t>& record);
    void ImageEditor_OnSelfEvent(const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);

    // ---- state for the applet and the tests ----
    Engine& ImageEditor_GetEngine() { return *m_Engine; }
    int32_t ImageEditor_GetTab() const { return m_Tab; }
    int32_t ImageEditor_GetTool() const { return m_Tool; }
    int32_t ImageEditor_GetActiveLayer() const { return m_ActiveLayer; }
    int32_t ImageEditor_GetGrabbedLines() const { return m_GrabbedLines; }
    float ImageEditor_GetCropHintStart() const { return m_CropHintStart; }
    EMB_UserTexture* ImageEditor_GetUserTexture() const;
    EMB_BackGround* ImageEditor_GetBackGround() const;
    SGS_Member* ImageEditor_GetVisual() const { return m_Visual.Get(); }
    // Hue, lightness, saturation.
    const float* ImageEditor_GetColorAdjust() const { return m_ColorAdjust; }
    int32_t ImageEditor_IsAdjustmentOff() const { return m_AdjustmentOff; }
    float ImageEditor_GetTolerance() const { return m_Tolerance; }
    int32_t ImageEditor_IsTransparencyOn() const { return m_TransparencyOn; }
    int32_t ImageEditor_IsColorPicked() const { return m_ColorPicked; }
    PIG_Color::BGRA_U8 ImageEditor_GetPickedColor() const { return m_PickedColor; }
    int32_t ImageEditor_IsHoveredValid() const { return m_HoveredValid; }
    int32_t ImageEditor_GetTextureSize() const { return m_TextureSize; }

private:
    void ImageEditor_SetSwitch(const char16_t* name, int32_t child);
    void ImageEditor_SetSelected(USI_Node* button, int32_t selected);
    void ImageEditor_SetBitmapColor(const char16_t* name, const PIG_Color::RGBA_F32& colour);
    void ImageEditor_ShowOpenHints();
    void ImageEditor_PlaceHandles();
    void ImageEditor_SendColorAdjust();
    void ImageEditor_ResetOpenColors();
    void ImageEditor_ResetColorTab();
    void ImageEditor_ClearGrab();
    void ImageEditor_DragMove(const PIG_Point& view);
    void ImageEditor_DragRotate(const PIG_Point& view);
    void ImageEditor_Zoom(int32_t dragMode, const PIG_Point& view, float amount);
    void ImageEditor_DisconnectDialog();
    int32_t ImageEditor_TransformInput(USI_InputEvent& event, const PIG_Point& view);
    int32_t ImageEditor_ColorTabInput(USI_InputEvent& event, const PIG_Point& view);
    int32_t ImageEditor_CropInput(USI_InputEvent& event, const PIG_Point& view);
    int32_t ImageEditor_OpenTabInput(USI_InputEvent& event, const PIG_Point& view);
    int32_t ImageEditor_OnSliderChanged(USI_Node_Slider* slider);
    int32_t ImageEditor_OnButton(const Text& action, const Text& name, int32_t released);
    void ImageEditor_WarnExponent(int32_t exponent);
    // Centres the back in the room that the main menu leaves free, inside the screen.
    void ImageEditor_Place();
    void ImageEditor_OnDisplayResolutionChanged(const EVS_RecordT<PIG_Point, PIG_Point>& record);

    enum HANDLER : int32_t
    {
        H_DIALOG_DONE,
        H_DIALOG_CANCELED,
        H_FILE_DROPPED,
        H_SCENE_STEP,
        H_SUBMISSION,
        H_SELF_PICK,
        H_DISPLAY_RESOLUTION,
        H_COUNT,
    };
    EVS_HandlerTemplate<SGS_ImageEditor> m_Handlers[H_COUNT];
    // Crop grab: offsets of the left, top, right and bottom lines.
    int32_t m_GrabOffset[4] = {0, 0, 0, 0};
    int32_t m_GrabbedLines = 0;
    PIG_Point m_PressPoint{-1, -1};
    float m_CropHintStart = -2.0f;
    // Colour tools.
    int32_t m_TransparencyOn = 0;
    int32_t m_ColorPicked = 0;
    PIG_Color::BGRA_U8 m_HoveredColor{0, 0, 0, 0};
    int32_t m_HoveredValid = 0;
    PIG_Color::BGRA_U8 m_PickedColor{0, 0, 0, 0};
    float m_Tolerance = 0.3f;
    int32_t m_PassOn = 1;
    int32_t m_PressInside = 0;
    PIG_Point m_LastPoint{0, 0};
    int32_t m_ActiveCursor = 0;
    int32_t m_HoverCursor = CURSOR_ARROW;
    int32_t m_Tab = TAB_OPEN;
    int32_t m_Tool = TOOL_MOVE;
    float m_ColorAdjust[3] = {0.0f, 0.0f, 0.0f};
    float m_AlphaFactor = 1.0f;
    int32_t m_AdjustmentOff = 0;
    RTI_Pointer<USI_Node> m_DraggedSlider;
    int32_t m_MirrorH = 0;
    int32_t m_MirrorV = 0;
    std::unique_ptr<Engine> m_Engine;
    int32_t m_ActiveLayer = 0;
    RTTI_Reference<SGS_Member> m_Visual;
    RTTI_Reference<EMB_UserTexture> m_UserTexture;
    RTTI_Reference<EMB_BackGround> m_BackGround;
    int32_t m_TextureSize = 512;
    // The picture of the confirmation window.
    PIG_Bitmap32 m_ConfirmPicture;
    // The embed whose out-of-range exponent was reported, and the value.
    const void* m_WarnedEmbed = nullptr;
};
