/*
 * Lets the user load a picture, move, turn, zoom, crop, key out and colour it on five tabs, and
 * hands the result to the bound embed as its texture. Layer 0 of the engine feeds the preview,
 * layer 1 the texture. ProcessInputEvent turns the pointer into view coordinates and passes it to
 * the input method of the active tab; ProcessNotificationEvent serves buttons, sliders and
 * choices. Both mostly change engine or crop frame state only, and ImageEditor_UpdateOutput builds
 * the bitmaps on the next scene step. Applying takes two stages: the embed answers a request with
 * a picture, which the user then confirms or refuses.
 */
#include "windows/editors/image/sgs_image_editor.h"

#include "base/mat_coordinate_system.h"
#include "files/mos_file.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture.h"
#include "picture/pig_picture_sequence.h"
#include "platform/os_global_events.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_back_ground.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_user_texture.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_host.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_choice.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_state_animator.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/editors/image/sgs_image_editor_engine.h"
#include "windows/mainmenu/sgs_tarvo.h"

#include <algorithm>
#include <cmath>
#include <string>

RTTI_DEFINE_CLASS(SGS_ImageEditor, "SGS_ImageEditor", SGS_Menu)

namespace
{
constexpr float kPi = 3.14159265f;
constexpr float kWheelZoom = 1.157625f; // 1.05^3
// This is 1 / 1.005, so one step in and one step out of a drag zoom cancel each other.
constexpr float kDragZoomIn = 0.99502486f;
constexpr float kDragZoomOut = 1.005f;
constexpr float kStepAngle = 0.0872664626f; // 5 degrees
// Bounds for the texture size as a power of two: 1 gives 2 pixels a side, 12 gives 4096, and the
// default 9 gives 512.
constexpr int32_t kMinExponent = 1;
constexpr int32_t kMaxExponent = 12;
constexpr int32_t kDefaultExponent = 9;

// The index is the tool number kept in m_Tool. The strings serve both as node names and as the
// action texts that ImageEditor_OnButton compares, so a rename in the layout has to keep the two
// alike.
const char16_t* const kToolButtons[3] = {u"Move", u"Rotate", u"Zoom"};
// The index is the tab number. A navigation button is recognised by its name "Nav-", but the tab
// it opens comes from its action text in this list.
const char16_t* const kTabActions[5] = {u"Open", u"MovePic", u"Crop", u"MoveTex", u"Color"};
// The controls that stay disabled until a picture is loaded.
const char16_t* const kToolControls[23] = {
    u"Nav-0",   u"Nav-1",   u"Nav-2",    u"Nav-3",    u"Nav-4",    u"Move",     u"MoveU",    u"MoveD",
    u"MoveL",   u"MoveR",   u"Rotate",   u"RotateL",  u"RotateR",  u"Zoom",     u"Zoom+",    u"Zoom-",
    u"Apply",   u"Close",   u"Mirror-H", u"Mirror-V", u"Reset",    u"Colorize", u"Transparency"};
const char16_t* const kNavButtons[5] = {u"Nav-0", u"Nav-1", u"Nav-2", u"Nav-3", u"Nav-4"};
const char16_t* const kTabButtons[4] = {u"TabButton0", u"TabButton1", u"TabButton2", u"TabButton3"};
// Per tab: the active layer, its crop frame, the opacity outside the picture and the "Tabs" child.
struct TabSetting
{
    int32_t layer;
    int32_t cropFrame;
    float outsideOpacity;
    int32_t tabsChild;
};
// ImageEditor_SelectTab copies the layer into m_ActiveLayer, so drags, wheel and step buttons act
// on layer 0 on the first three tabs and on layer 1 on the last two. Both move tabs share child 1
// of "Tabs".
constexpr TabSetting kTabSettings[5] = {
    {0, 0, 1.0f, 0}, // open
    {0, 1, 1.0f, 1}, // move the picture
    {0, 1, 0.5f, 2}, // crop
    {1, 0, 0.0f, 1}, // move the texture
    {1, 0, 0.0f, 3}, // colour
};

bool ImageEditorIs(const MOS_StringT<24, 1>& text, const char16_t* literal)
{
    return MOS_StringTemp(text).StringTemp_IsEqual(MOS_StringTemp(literal));
}

bool ImageEditorStartsWith(const MOS_StringT<24, 1>& text, const std::u16string_view prefix)
{
    // The length test comes first because the view below reads prefix.size() characters whatever
    // the text holds.
    const MOS_StringTemp t(text);
    if (t.m_Length < int32_t(prefix.size())) return false;
    return std::u16string_view(t.m_Text, prefix.size()) == prefix;
}

void ImageEditorWarn(const char* method, const std::string& text)
{
    SGS_ImageEditor::GetStaticClass()->Class_Warn(method, text.c_str());
}

int32_t ImageEditorRound(float v)
{
    // Only NaN differs from itself, and it becomes 0. The clamp keeps the conversion to int32_t
    // defined for huge values. Halves round upwards: 2.5 gives 3, -2.5 gives -2.
    if (!(v == v)) return 0;
    return int32_t(std::clamp(std::floor(v + 0.5f), -1.0e9f, 1.0e9f));
}

bool ImageEditorIsButtonDown(int32_t type)
{
    return type == USI_InputEvent::LEFT_DOWN || type == USI_InputEvent::RIGHT_DOWN ||
           type == USI_InputEvent::MIDDLE_DOWN;
}

bool ImageEditorIsButtonUp(int32_t type)
{
    return type == USI_InputEvent::LEFT_UP || type == USI_InputEvent::RIGHT_UP || type == USI_InputEvent::MIDDLE_UP;
}

PIG_Color::RGBA_F32 ImageEditorColour(PIG_Color::BGRA_U8 c)
{
    // Alpha is fixed at 1 so that a swatch shows the colour opaque, even when the sampled pixel
    // was transparent.
    return {float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, 1.0f};
}
} // namespace

SGS_ImageEditor::SGS_ImageEditor() : m_Engine(std::make_unique<Engine>())
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_ImageEditor::~SGS_ImageEditor()
{
    // Handlers go first, so that no event can call into the editor while its engine and references
    // are being released.
    for (EVS_HandlerTemplate<SGS_ImageEditor>& handler : m_Handlers) handler.Handler_DisconnectAll();
    m_Engine.reset();
    m_Visual.Reference_Assign(nullptr);
    m_UserTexture.Reference_Assign(nullptr);
    m_BackGround.Reference_Assign(nullptr);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

EMB_UserTexture* SGS_ImageEditor::ImageEditor_GetUserTexture() const
{
    return m_UserTexture.Get();
}

EMB_BackGround* SGS_ImageEditor::ImageEditor_GetBackGround() const
{
    return m_BackGround.Get();
}

// ---- nodes ----

void SGS_ImageEditor::ImageEditor_SetSwitch(const char16_t* name, int32_t child)
{
    // A node that is missing or is no switch is passed over silently, so a layout may leave out
    // optional parts.
    if (USI_Node_Switch* s = USI_Node_Switch::DynamicCast(Menu_FindNode(name))) s->SetActiveChild(child);
}

void SGS_ImageEditor::ImageEditor_SetSelected(USI_Node* button, int32_t selected)
{
    if (!button) return;
    if (auto* state = USI_Node_StateAnimator::DynamicCast(button->FindNodeByName(MOS_StringTemp(u"SelectedState"))))
        state->SetState(selected);
}

void SGS_ImageEditor::ImageEditor_SetBitmapColor(const char16_t* name, const PIG_Color::RGBA_F32& colour)
{
    if (USI_Node* node = Menu_FindNode(name)) node->m_Color = colour;
}

// ---- start ----

void SGS_ImageEditor::ImageEditor_Start(const PIG_Point& position)
{
    // The connections below are made only when not yet present, so starting the editor again does
    // not make a handler run twice for one event.
    Menu_Start(position, 0, 0, 0);
    ImageEditor_Place();
    if (SGS_Renderer* renderer = SGS_SceneHost::SceneHost_Renderer())
        if (!renderer->DisplayResolutionChanged.Event_IsConnected(&m_Handlers[H_DISPLAY_RESOLUTION]))
            EVS_Connect(renderer->DisplayResolutionChanged, renderer, this, m_Handlers[H_DISPLAY_RESOLUTION],
                        &SGS_ImageEditor::ImageEditor_OnDisplayResolutionChanged);
    m_PressInside = 0;
    // ImageEditor_SetCropLine keeps lines within 1 to 254, so these values give the same full
    // frame as the 0 and 255 that ImageEditor_Initialise passes later.
    ImageEditor_SetCropLine(LINE_TOP, 1, 1);
    ImageEditor_SetCropLine(LINE_BOTTOM, 254, 1);
    ImageEditor_SetCropLine(LINE_LEFT, 1, 1);
    ImageEditor_SetCropLine(LINE_RIGHT, 254, 1);
    ImageEditor_SetSwitch(u"Tabs", 0);
    if (SGS_Scene* scene = Member_GetScene())
    {
        if (!scene->DroppedFile.Event_IsConnected(&m_Handlers[H_FILE_DROPPED]))
            EVS_Connect(scene->DroppedFile, scene, this, m_Handlers[H_FILE_DROPPED],
                        &SGS_ImageEditor::ImageEditor_OnFileDropped);
        if (!scene->SceneCallsPerSimulation.Event_IsConnected(&m_Handlers[H_SCENE_STEP]))
            EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_Handlers[H_SCENE_STEP],
                        &SGS_ImageEditor::ImageEditor_OnSceneStep);
    }
    if (!MemberPicked.Event_IsConnected(&m_Handlers[H_SELF_PICK]))
        EVS_Connect(MemberPicked, this, this, m_Handlers[H_SELF_PICK], &SGS_ImageEditor::ImageEditor_OnSelfEvent);
    // Lower case letters are admitted because the "TextChanged" branch of ProcessNotificationEvent
    // turns them into upper case.
    if (USI_Node_Edit* code = USI_Node_Edit::DynamicCast(Menu_FindNode(u"CodeEdit")))
        code->AllowedCharacters = Text(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890");
    ImageEditor_Initialise();
    Menu_Show(1, 0, 0.2f);
}

void SGS_ImageEditor::ImageEditor_Place()
{
    Menu_CentreNodeInArea(Menu_FindNode(u"Back"), SGS_Tarvo::GetStaticRoomArea());
}

void SGS_ImageEditor::ImageEditor_OnDisplayResolutionChanged(const EVS_RecordT<PIG_Point, PIG_Point>&)
{
    ImageEditor_Place();
}

// Binds the editor to the embeds of a visual. A null visual leaves the former binding as it is; a
// member that is no SGS_Visual clears all three references, because embeds then stays null and
// both casts yield null.
void SGS_ImageEditor::ImageEditor_Bind(SGS_Member* visual, RTTI_Node* source)
{
    if (!visual) return;
    SGS_Visual* item = RTTI_IsKindOf(visual, SGS_Visual::GetStaticClass()) ? static_cast<SGS_Visual*>(visual) : nullptr;
    DAB_Node* embeds = item ? item->Visual_GetEmbeds(0) : nullptr;
    EMB_Embed* texture = embeds ? EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_UserTexture"), 0) : nullptr;
    m_UserTexture.Reference_Assign(RTTI_IsKindOf(texture, EMB_UserTexture::GetStaticClass())
                                       ? static_cast<EMB_UserTexture*>(texture)
                                       : nullptr);
    if (EMB_UserTexture* embed = m_UserTexture.Get())
    {
        embed->UserTexture_SetEditing(1);
        embed->UserTexture_SetUser(source);
    }
    EMB_Embed* background = embeds ? EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_BackGround"), 0) : nullptr;
    m_BackGround.Reference_Assign(RTTI_IsKindOf(background, EMB_BackGround::GetStaticClass())
                                      ? static_cast<EMB_BackGround*>(background)
                                      : nullptr);
    m_Visual.Reference_Assign(item);
    // Forgetting the embed last warned about lets ImageEditor_WarnExponent report once more after
    // a new binding.
    m_WarnedEmbed = nullptr;
}

// Puts engine, crop frame, sliders and tab back to their starting state. It runs at the start and
// again after each picture that loads, and it leaves the tools disabled, so
// ImageEditor_LoadPicture has to enable them afterwards.
void SGS_ImageEditor::ImageEditor_Initialise()
{
    Engine& engine = *m_Engine;
    engine.Engine_Reset(0, 0, 0);
    engine.Engine_SetFilter(0, 1);
    // For layer 0 this frame flag and the opacity 0.7 hold only until
    // ImageEditor_SelectTab(TAB_OPEN) below, which writes the values of kTabSettings[0], 0 and
    // 1.0, if the layout has "Tabs".
    engine.Engine_SetCropFrame(0, 1);
    engine.Engine_SetOutsideOpacity(0, 0.7f);
    engine.Engine_SetFilter(1, 1);
    engine.Engine_SetCropFrame(1, 0);
    engine.Engine_SetOutsideOpacity(1, 0.0f);
    engine.Engine_SetCropRect(0, {0.0f, 0.0f}, {1.0f, 1.0f});
    ImageEditor_SetCropLine(LINE_TOP, 0, 1);
    ImageEditor_SetCropLine(LINE_LEFT, 0, 1);
    ImageEditor_SetCropLine(LINE_BOTTOM, 255, 1);
    ImageEditor_SetCropLine(LINE_RIGHT, 255, 1);
    ImageEditor_SetSelected(Menu_FindNode(u"Nav-0"), 1);
    ImageEditor_SetColorStartValues();
    ImageEditor_SelectTab(TAB_OPEN);
    // ImageEditor_SelectTab returns early without a "Tabs" node and then leaves m_Tab alone, so
    // the tab is stored here as well.
    m_Tab = TAB_OPEN;
    m_Tool = TOOL_MOVE;
    ImageEditor_EnableTools(0);
    // The call above disabled "Close" with the other controls; it is enabled again so that the
    // user can leave without loading a picture.
    Menu_EnableControl(u"Close", 1);
    if (USI_Node_Choice* choice = USI_Node_Choice::DynamicCast(Menu_FindNode(u"Transparency")))
        choice->SetChoiceIndex(0);
    m_TransparencyOn = 0;
    m_ColorPicked = 0;
    m_HoveredValid = 0;
    m_HoveredColor = {0, 0, 0, 0};
    m_PickedColor = {0, 0, 0, 0};
}

// Half way is the neutral position of the three sliders: ImageEditor_OnSliderChanged maps 0.5 to
// (2 * 0.5 - 1) * pi = 0 for "H" and to (1 - 0.5) * 2 - 1 = 0 for "S" and "L". Red is the colour
// of hue 0.
void SGS_ImageEditor::ImageEditor_SetColorStartValues()
{
    ImageEditor_SetBitmapColor(u"SatDrag", {1.0f, 0.0f, 0.0f, 1.0f});
    for (const char16_t* name : {u"HueSlider", u"SatSlider", u"LightSlider"})
        if (USI_Node_Slider* slider = USI_Node_Slider::DynamicCast(Menu_FindNode(name)))
        {
            slider->SetRelativeValue(0.5f);
            slider->invertWheel = 1;
        }
    m_TransparencyOn = 0;
    m_ColorPicked = 0;
    m_HoveredValid = 0;
    m_HoveredColor = {0, 0, 0, 0};
    m_PickedColor = {0, 0, 0, 0};
    if (USI_Node_Choice* choice = USI_Node_Choice::DynamicCast(Menu_FindNode(u"Transparency")))
        choice->SetChoiceIndex(0);
}

// ---- tools and tabs ----

void SGS_ImageEditor::ImageEditor_EnableTools(int32_t enable)
{
    for (const char16_t* name : kToolControls)
    {
        // Enabling leaves out the buttons of the current tab and tool, which ImageEditor_SelectTab
        // and ImageEditor_SelectTool keep disabled while they are selected. With m_Tab 2 and
        // m_Tool 1, "Nav-2" and "Rotate" are skipped and the other 21 controls enabled. Disabling
        // has no exceptions.
        if (enable)
        {
            const std::u16string_view n(name);
            if (n == kNavButtons[std::clamp(m_Tab, 0, 4)] || n == kToolButtons[std::clamp(m_Tool, 0, 2)]) continue;
        }
        Menu_EnableControl(name, enable);
    }
}

// Changes only the look of the three buttons and does not store the tool in m_Tool. Gestures rely
// on this: the wheel or the right button highlights another tool for the moment, and the next
// button release calls this with m_Tool to bring back the chosen one.
void SGS_ImageEditor::ImageEditor_SelectTool(int32_t tool)
{
    for (int32_t i = 0; i < 3; ++i)
    {
        USI_Node* button = Menu_FindNode(kToolButtons[i]);
        ImageEditor_SetSelected(button, i == tool ? 1 : 0);
        Menu_EnableControl(kToolButtons[i], i == tool ? 0 : 1);
    }
}

// Makes a tab current: its layer, frame settings and page, then its navigation button, which is
// shown selected and disabled so that it cannot be pressed again. Without a "Tabs" node nothing
// changes, m_Tab included. An index outside 0 to 4 is clamped.
void SGS_ImageEditor::ImageEditor_SelectTab(int32_t index)
{
    if (!Menu_FindNode(u"Tabs")) return;
    index = std::clamp(index, 0, 4);
    m_Tab = index;
    Engine& engine = *m_Engine;
    const TabSetting& tab = kTabSettings[index];
    m_ActiveLayer = tab.layer;
    engine.Engine_SetCropFrame(tab.layer, tab.cropFrame);
    engine.Engine_SetOutsideOpacity(tab.layer, tab.outsideOpacity);
    ImageEditor_SetSwitch(u"Tabs", tab.tabsChild);
    switch (index)
    {
    case TAB_OPEN:
        ImageEditor_ShowOpenHints();
        break;
    case TAB_MOVE_PIC:
    case TAB_MOVE_TEX:
        ImageEditor_UpdatePictureCentre();
        ImageEditor_SelectTool(m_Tool);
        break;
    case TAB_CROP:
        // A negative start time means that the hint has not run yet. It is set only then, so
        // coming back to this tab does not restart the animation.
        if (m_CropHintStart < 0.0f)
            if (SGS_Scene* scene = Member_GetScene()) m_CropHintStart = scene->Scene_GetTime();
        break;
    default:
        break;
    }
    for (int32_t i = 0; i < 5; ++i)
    {
        USI_Node* button = Menu_FindNode(kNavButtons[i]);
        // The first missing navigation button ends the loop, so a layout with fewer tabs needs
        // them numbered without a gap from 0.
        if (!button) break;
        ImageEditor_SetSelected(button, i == index ? 1 : 0);
        Menu_EnableControl(kNavButtons[i], i == index ? 0 : 1);
    }
}

// Picks the help shown on the open tab: child 1 asks for a picture while none is loaded, child 2
// appears while transparency is on and no colour has been picked, and child 0 otherwise. The
// transparency choice can be used only with a picture.
void SGS_ImageEditor::ImageEditor_ShowOpenHints()
{
    USI_Node_Choice* transparency = USI_Node_Choice::DynamicCast(Menu_FindNode(u"Transparency"));
    if (!Menu_FindNode(u"DragPickHelpSwitch") || !transparency) return;
    ImageEditor_SetSwitch(u"OpenButtonSwitch", 0);
    ImageEditor_SetSwitch(u"DragHintTextSwitch", 0);
    if (m_Engine->Engine_HasPicture())
    {
        transparency->Enable();
        ImageEditor_SetSwitch(u"DragPickHelpSwitch", !m_TransparencyOn || m_ColorPicked ? 0 : 2);
    }
    else
    {
        transparency->Disable();
        ImageEditor_SetSwitch(u"DragPickHelpSwitch", 1);
    }
}

void SGS_ImageEditor::ImageEditor_UpdatePictureCentre()
{
    USI_Node* mark = Menu_FindNode(u"Handle-PicCenter");
    if (!mark) return;
    const PIG_Point p = m_Engine->Engine_GetPicturePosition(m_ActiveLayer);
    // The engine counts y upwards and the layout downwards, so y is mirrored: a centre at (40, 55)
    // puts the mark at (40, 200).
    mark->m_Position = {float(p.x), float(255 - p.y), 0.0f};
    const bool inside = p.x >= 0 && p.x <= 256 && p.y >= 0 && p.y <= 256;
    // A centre outside 0 to 256 makes the mark transparent; the node itself stays in place and
    // active.
    mark->m_Color.a = inside ? 1.0f : 0.0f;
}

// The nodes are looked up below the active child of "SlotSwitch" and not in the whole window,
// because the same names can occur under each child. The button of the chosen slot is disabled,
// the others are enabled.
void SGS_ImageEditor::ImageEditor_SelectSlot(int32_t slot)
{
    USI_Node_Switch* slots = USI_Node_Switch::DynamicCast(Menu_FindNode(u"SlotSwitch"));
    USI_Node* active = slots ? slots->GetActiveChild() : nullptr;
    if (!active) return;
    if (auto* s = USI_Node_Switch::DynamicCast(active->FindNodeByName(MOS_StringTemp(u"ActiveSwitch"))))
        s->SetActiveChild(slot);
    for (int32_t i = 0; i < 4; ++i)
    {
        USI_Node_Control* button =
            USI_Node_Control::DynamicCast(active->FindNodeByName(MOS_StringTemp(kTabButtons[i])));
        if (!button) break;
        if (i == slot)
            button->Disable();
        else
            button->Enable();
    }
}

// Resets only what the given tab controls, so work done on the other tabs survives. The two move
// tabs differ just in the layer they reset.
void SGS_ImageEditor::ImageEditor_ResetTab(int32_t tab)
{
    Engine& engine = *m_Engine;
    switch (tab)
    {
    case TAB_OPEN:
        ImageEditor_ResetOpenColors();
        // Mirroring twice cancels out, so the two flags need to hold only whether the number of
        // presses was odd. Three presses of "MirrorH" leave 1, and one more mirroring brings the
        // picture back.
        engine.Engine_Mirror(m_MirrorH, m_MirrorV);
        m_MirrorH = 0;
        m_MirrorV = 0;
        break;
    case TAB_MOVE_PIC:
        ImageEditor_SelectTool(TOOL_MOVE);
        engine.Engine_ResetLayer(0);
        break;
    case TAB_CROP:
        engine.Engine_SetCropRect(0, {0.0f, 0.0f}, {1.0f, 1.0f});
        ImageEditor_SetCropLine(LINE_TOP, 0, 1);
        ImageEditor_SetCropLine(LINE_LEFT, 0, 1);
        ImageEditor_SetCropLine(LINE_BOTTOM, 255, 1);
        ImageEditor_SetCropLine(LINE_RIGHT, 255, 1);
        break;
    case TAB_MOVE_TEX:
        ImageEditor_SelectTool(TOOL_MOVE);
        engine.Engine_ResetLayer(1);
        break;
    case TAB_COLOR:
        ImageEditor_ResetColorTab();
        break;
    default:
        break;
    }
}

void SGS_ImageEditor::ImageEditor_ResetOpenColors()
{
    if (USI_Node_Choice* choice = USI_Node_Choice::DynamicCast(Menu_FindNode(u"Transparency")))
        choice->SetChoiceIndex(0);
    m_TransparencyOn = 0;
    m_HoveredValid = 0;
    m_Tolerance = 0.3f;
    if (USI_Node_Slider* range = USI_Node_Slider::DynamicCast(Menu_FindNode(u"TransparencyRange")))
        range->SetRelativeValue(0.3f);
    // The first argument is the on/off flag that is filled with m_TransparencyOn elsewhere. The
    // tolerance given here lasts only until a pick or ImageEditor_ApplyTransparency sends
    // m_Tolerance, which was set to 0.3 above.
    m_Engine->Engine_SetTransparencyKey(0, m_PickedColor, 0.078431375f);
    ImageEditor_SetSwitch(u"DragPickHelpSwitch", 0);
    ImageEditor_SetBitmapColor(u"TransparentColorPicked", {0.0f, 0.0f, 0.0f, 1.0f});
}

void SGS_ImageEditor::ImageEditor_ResetColorTab()
{
    for (const char16_t* name : {u"HueSlider", u"SatSlider", u"LightSlider"})
        if (USI_Node_Slider* slider = USI_Node_Slider::DynamicCast(Menu_FindNode(name)))
            slider->SetRelativeValue(0.5f);
    ImageEditor_SetBitmapColor(u"SatDrag", {1.0f, 0.0f, 0.0f, 1.0f});
    // The stored values are reset together with the sliders, since ImageEditor_SendColorAdjust
    // later sends all of them even when just one slider has moved.
    m_AdjustmentOff = 0;
    m_ColorAdjust[0] = m_ColorAdjust[1] = m_ColorAdjust[2] = 0.0f;
    m_AlphaFactor = 1.0f;
    m_Engine->Engine_SetColorAdjust(1, 0, 0.0f, 0.0f, 0.0f, 1.0f);
}

// ---- pictures ----

int32_t SGS_ImageEditor::ImageEditor_LoadPicture(const MOS_FileName& file)
{
    PIG_Bitmap32 bitmap;
    // Dropped and chosen names come from outside: only a readable regular file is opened (a FIFO
    // would block the main thread, a folder or device read forever).
    uint32_t size = 0;
    MOS_FileTime times{};
    // The checks run from left to right, so the loader is not called for a name that failed the
    // file test or for an empty file.
    const int32_t loaded = MOS_FileName_GetFileInfo(file, size, times) && size > 0
                               ? PIG_LoadFileToBitmap(file, bitmap, 0, kMaxPicturePixels, 0)
                               : 0;
    // A failed load returns before the engine is touched: the user is told through the event, and
    // the picture edited so far stays.
    if (!loaded || bitmap.Bitmap_GetWidth() <= 0 || bitmap.Bitmap_GetHeight() <= 0)
    {
        if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->UGTItemFileFormatError.Event_Fire();
        return 0;
    }
    m_Engine->Engine_SetPicture(bitmap, 0, 0, 0);
    // The order counts. ImageEditor_Initialise disables the tools and clears the transparency
    // state, so enabling comes last, when m_Tab and m_Tool already name the buttons that must stay
    // disabled.
    ImageEditor_Initialise();
    ImageEditor_SelectTab(TAB_OPEN);
    ImageEditor_ResetTab(TAB_OPEN);
    ImageEditor_EnableTools(1);
    return 1;
}

// Done and canceled are two answers to one request, so both connections are dropped as soon as
// either answer arrives.
void SGS_ImageEditor::ImageEditor_DisconnectDialog()
{
    m_Handlers[H_DIALOG_DONE].Handler_DisconnectAll();
    m_Handlers[H_DIALOG_CANCELED].Handler_DisconnectAll();
}

void SGS_ImageEditor::OnFileDialogDoneImplementation(const EVS_RecordT<RTTI_Node*, Text>& record)
{
    // The dialog events belong to the one global event object and carry the member that asked. An
    // answer meant for another member is ignored and this editor goes on waiting for its own.
    if (record.Arg<0>() != this) return;
    ImageEditor_DisconnectDialog();
    ImageEditor_LoadPicture(MOS_FileName(record.Arg<1>()));
}

void SGS_ImageEditor::OnFileDialogCanceledImplementation(const EVS_RecordT<RTTI_Node*>&)
{
    ImageEditor_DisconnectDialog();
}

void SGS_ImageEditor::ImageEditor_OnFileDropped(const EVS_RecordT<const CON_Array1D<MOS_FileName>*>& record)
{
    const CON_Array1D<MOS_FileName>* files = record.Arg<0>();
    SGS_Scene* scene = Member_GetScene();
    if (!files || files->Array_GetCount() <= 0 || !scene) return;
    // Dropped files are announced to the scene as a whole; only an editor that is shown and has
    // the focus takes them. Of several files dropped together just the first is loaded.
    if (scene->Scene_GetChannelMember(CH_FOCUSED) != this || !Menu_IsShown()) return;
    ImageEditor_LoadPicture((*files)[0]);
}

// ---- scene step ----

void SGS_ImageEditor::ImageEditor_WarnExponent(int32_t exponent)
{
    // The check runs on every scene step, so the embed last reported is remembered and a bad size
    // is logged once, not once a step.
    const void* embed = m_UserTexture.Get();
    if (m_WarnedEmbed == embed) return;
    m_WarnedEmbed = embed;
    ImageEditorWarn("SGS_ImageEditor::ImageEditor_UpdateOutput",
                    "texture size exponent out of range: " + std::to_string(exponent));
}

// Carries the window state over to the engine and rebuilds what is outdated. It runs on every
// scene step but builds a bitmap only while the engine holds none for that layer, so a series of
// input events between two steps costs one rebuild.
void SGS_ImageEditor::ImageEditor_UpdateOutput()
{
    USI_Node_Bitmap* output = USI_Node_Bitmap::DynamicCast(Menu_FindNode(u"OutputBitmap"));
    if (!output) return;
    Engine& engine = *m_Engine;
    EMB_UserTexture* embed = m_UserTexture.Get();
    // With a background bound, both layers work without alpha, which fits the "jpg" that is
    // requested for it on "Apply".
    const int32_t useAlpha = m_BackGround.Get() ? 0 : 1;
    engine.Engine_SetUseAlpha(0, useAlpha);
    engine.Engine_SetUseAlpha(1, useAlpha);
    int32_t exponent = kDefaultExponent;
    if (embed && embed->Embed_IsValid())
    {
        // Item data from the server: only sizes the bitmaps can hold are used.
        const int32_t e = embed->UserTexture_GetMeta().m_MipMapMax;
        if (e >= kMinExponent && e <= kMaxExponent)
            exponent = e;
        else
            ImageEditor_WarnExponent(e);
    }
    m_TextureSize = 1 << exponent;
    engine.Engine_SetSize(1, m_TextureSize, m_TextureSize);
    const float top = float(ImageEditor_GetCropLine(LINE_TOP));
    const float bottom = float(ImageEditor_GetCropLine(LINE_BOTTOM));
    const float left = float(ImageEditor_GetCropLine(LINE_LEFT));
    const float right = float(ImageEditor_GetCropLine(LINE_RIGHT));
    // Moves the edges of the crop rectangle inwards by a tiny part of a unit, so that an edge
    // lying exactly on a pixel border does not reach into the next pixel.
    constexpr float kNudge = 1.0f / 32768.0f;
    // Turns lines in view units into fractions of the picture, with y mirrored. Lines at 1 and 254
    // mean the whole picture: (1 - 1) / 256 = 0 and (254 + 2) / 256 = 1. Left 65 and right 190
    // give 0.25 and 0.75; top 65 gives (255 - 63) / 256 = 0.75 as the upper bound.
    engine.Engine_SetCropRect(0, {(left - 1.0f + kNudge) / 256.0f, (255.0f - (bottom + 1.0f) + kNudge) / 256.0f},
                              {(right + 2.0f - kNudge) / 256.0f, (255.0f - (top - 2.0f) - kNudge) / 256.0f});
    if (!engine.Engine_GetLayer(0).m_Preview)
    {
        if (const PIG_Bitmap32* preview = engine.Engine_BuildPreview(0))
        {
            output->FileName = MOS_FileName();
            // The node gets a pointer to a bitmap that the engine keeps, so it has to be set again
            // whenever a new preview is built.
            output->SourceBitmap = preview;
            output->SourceRegions = nullptr;
            output->SourceSize = preview->Bitmap_GetSize();
            output->CreateResources(0);
        }
    }
    // The texture is built only when there is an embed to receive it and a picture to build it
    // from, so an editor without a picture leaves the embed's bitmap alone.
    if (embed && engine.Engine_HasPicture() && !engine.Engine_GetLayer(1).m_Output)
    {
        const uint8_t* tint = embed->UserTexture_GetMeta().m_Tint;
        const PIG_Color::BGRA_U8 background{tint[0], tint[1], tint[2], tint[3]};
        if (const PIG_Bitmap32* texture = engine.Engine_BuildOutput(1, background))
            embed->UserTexture_SetBitmap(0, texture);
    }
    // The hint moves the lines after they were read above, so each of its positions reaches the
    // picture on the following step.
    ImageEditor_UpdateCropHint();
}

void SGS_ImageEditor::ImageEditor_OnSceneStep(const EVS_RecordT<>&)
{
    ImageEditor_UpdateOutput();
}

// For one second after the first visit to the crop tab the frame opens from the top left corner,
// to show that its edges can be moved. Before the start, marked by a negative time, and after that
// second it does nothing.
void SGS_ImageEditor::ImageEditor_UpdateCropHint()
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene || m_CropHintStart < 0.0f) return;
    const float time = scene->Scene_GetTime();
    if (time > m_CropHintStart + 1.0f) return;
    const float c = std::clamp(time - m_CropHintStart, 0.0f, 1.0f);
    // The exponent is about 0.76 and makes d reach 0.5 at c = 0.4. The edge then is (1 - 0.25) *
    // 96 + 160 = 232. It starts at 160 and slows towards 256; from about c = 0.82 on,
    // ImageEditor_SetCropLine holds it at 254, the full frame.
    const float d = std::pow(c, -std::log(2.0f) / std::log(0.4f));
    const int32_t edge = int32_t(std::trunc((1.0f - (1.0f - d) * (1.0f - d)) * 96.0f + 160.0f));
    ImageEditor_SetCropLine(LINE_TOP, 0, 1);
    ImageEditor_SetCropLine(LINE_LEFT, 0, 1);
    ImageEditor_SetCropLine(LINE_BOTTOM, edge, 1);
    ImageEditor_SetCropLine(LINE_RIGHT, edge, 1);
}

// ---- apply ----

void SGS_ImageEditor::ImageEditor_ShowConfirmation(int32_t show)
{
    // The visual is hidden while the question is open and shown again with either answer, so each
    // call with 1 needs a later call with 0.
    USI_Node_Window* window = USI_Node_Window::DynamicCast(Menu_FindNode(u"ConfirmationWindow"));
    SGS_Member* visual = m_Visual.Get();
    if (show)
    {
        if (window) window->Show(0);
        if (visual) visual->Member_Hide(0.0f, 0.0f);
    }
    else
    {
        if (window) window->Hide();
        if (visual) visual->Member_Show(0.0f, 0.0f);
    }
}

void SGS_ImageEditor::OnSubmissionRequestedImplementation(const EVS_RecordT<MOS_FileName, int32_t, int32_t>& record)
{
    // The connection serves one request only and is dropped before anything can fail; the next
    // "Apply" makes a new one.
    m_Handlers[H_SUBMISSION].Handler_DisconnectAll();
    PIG_Bitmap32 picture;
    if (!PIG_Bitmap32::Bitmap_LoadFromFile(record.Arg<0>(), picture, 0, PIG_Picture::NO_PIXEL_LIMIT, 0)) return;
    USI_Node* backgroundSwitch = Menu_FindNode(u"BackgroundSwitch");
    USI_Node_Bitmap* image = USI_Node_Bitmap::DynamicCast(Menu_FindNode(u"ImageBitmap"));
    USI_Node_Text* legal = USI_Node_Text::DynamicCast(Menu_FindNode(u"LegalText"));
    // All nodes are checked before m_ConfirmPicture is replaced, so an incomplete layout leaves
    // the window unchanged.
    if (!backgroundSwitch || !image || !legal) return;
    ImageEditor_SetSwitch(u"BackgroundSwitch", record.Arg<2>() == 1 ? 1 : 0);
    // The image node keeps a pointer to its bitmap, so the picture moves into a member; the local
    // one would be gone when this method returns.
    m_ConfirmPicture = std::move(picture);
    image->FileName = MOS_FileName();
    image->SourceBitmap = &m_ConfirmPicture;
    image->SourceRegions = nullptr;
    image->SourceSize = m_ConfirmPicture.Bitmap_GetSize();
    image->CreateResources(0);
    const MOS_StringTemp text(legal->Text);
    std::u16string broken;
    for (int32_t i = 0; i < text.m_Length; ++i)
    {
        // The layout text may hold a backslash followed by n as two characters; the pair becomes
        // one line break, so the four characters a\nb become three. A backslash at the very end is
        // kept. Showing the window again changes nothing more, as no pair is left.
        if (text.m_Text[i] == u'\\' && i + 1 < text.m_Length && text.m_Text[i + 1] == u'n')
        {
            broken.push_back(u'\n');
            ++i;
        }
        else
            broken.push_back(text.m_Text[i]);
    }
    legal->Text = Text(MOS_StringTemp(broken.c_str(), int32_t(broken.size())));
    legal->TextDirty = 1;
    ImageEditor_ShowConfirmation(1);
}

// Starts the fade out and then announces the closing; listeners therefore hear of it while the
// window may still be fading.
void SGS_ImageEditor::ImageEditor_Close()
{
    Menu_Hide(0.2f, 0.0f);
    if (ImageEditorClosed.Event_IsFireable()) ImageEditorClosed.Event_Fire();
}

void SGS_ImageEditor::ImageEditor_OnSelfEvent(const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    // Picks on the editor itself matter only when a background is bound, and then only on entering
    // the state with button 0.
    if (!m_BackGround.Get() || record.Arg<0>() != ST_ENTERED || int32_t(record.Arg<1>()) != 0) return;
    SGI_Role<SGI_Background>().Background_HandlePick();
}

// ---- crop frame ----

int32_t SGS_ImageEditor::ImageEditor_GetCropLine(int32_t line)
{
    // The line constants are single bits, 1, 2, 4 and 8, and the node names end in the same
    // numbers. A missing node gives -1, which cannot be mistaken for a line placed by
    // ImageEditor_SetCropLine, as those lie within 1 to 254.
    const std::u16string name = u"CropLine-" + std::u16string(line == LINE_TOP      ? u"1"
                                                              : line == LINE_BOTTOM ? u"2"
                                                              : line == LINE_LEFT   ? u"4"
                                                                                    : u"8");
    USI_Node* node = Menu_FindNode(name.c_str());
    if (!node) return -1;
    return ImageEditorRound(line == LINE_TOP || line == LINE_BOTTOM ? node->m_Position.y : node->m_Position.x);
}

// Places one crop line within 1 to 254 and, with push set, keeps top at or above bottom and left
// at or before right. The nodes themselves hold the positions; there is no second copy to keep in
// step.
void SGS_ImageEditor::ImageEditor_SetCropLine(int32_t line, int32_t value, int32_t push)
{
    const int32_t l = value <= 0 ? 1 : std::min(value, 254);
    const std::u16string name = u"CropLine-" + std::u16string(line == LINE_TOP      ? u"1"
                                                              : line == LINE_BOTTOM ? u"2"
                                                              : line == LINE_LEFT   ? u"4"
                                                                                    : u"8");
    if (USI_Node* node = Menu_FindNode(name.c_str()))
    {
        if (line == LINE_TOP || line == LINE_BOTTOM)
            node->m_Position.y = float(l);
        else
            node->m_Position.x = float(l);
        node->m_Position.z = 0.0f;
    }
    if (push)
    {
        const int32_t opposite = line == LINE_TOP      ? LINE_BOTTOM
                                 : line == LINE_BOTTOM ? LINE_TOP
                                 : line == LINE_LEFT   ? LINE_RIGHT
                                                       : LINE_LEFT;
        // A missing opposite line reads as -1 and is excluded by the test for other >= 0 below.
        const int32_t other = ImageEditor_GetCropLine(opposite);
        const bool crossed = (line == LINE_TOP || line == LINE_LEFT) ? other < l : l < other;
        if (other >= 0 && crossed)
        {
            // A grabbed line that passes its opposite trades places with it. With top grabbed,
            // bottom at 100 and the pointer at 120, top becomes 100, bottom 120, and the grab
            // passes from top to bottom, so the user keeps pulling the same edge. A line not
            // grabbed pushes the opposite one along, and both end at 120. The inner calls do not
            // push, which ends the recursion after one level.
            if (m_GrabbedLines & line)
            {
                ImageEditor_SetCropLine(line, other, 0);
                ImageEditor_SetCropLine(opposite, value, 0);
                m_GrabbedLines = (m_GrabbedLines & ~line) | opposite;
            }
            else
                ImageEditor_SetCropLine(opposite, value, 0);
        }
    }
    ImageEditor_PlaceHandles();
}

// The eight outer handles lie one unit outside the lines and the middle ones at the whole-number
// mean, so lines at 1 and 254 give 127.
void SGS_ImageEditor::ImageEditor_PlaceHandles()
{
    const int32_t t = ImageEditor_GetCropLine(LINE_TOP), b = ImageEditor_GetCropLine(LINE_BOTTOM);
    const int32_t l = ImageEditor_GetCropLine(LINE_LEFT), r = ImageEditor_GetCropLine(LINE_RIGHT);
    const int32_t mx = (l + r) / 2, my = (t + b) / 2;
    const struct
    {
        const char16_t* name;
        int32_t x, y;
    } handles[9] = {{u"Handle-TopLeft", l - 1, t - 1},    {u"Handle-Top", mx, t - 1},
                    {u"Handle-TopRight", r + 1, t - 1},   {u"Handle-Left", l - 1, my},
                    {u"Handle-CropCenter", mx, my},       {u"Handle-Right", r + 1, my},
                    {u"Handle-BottomLeft", l - 1, b + 1}, {u"Handle-Bottom", mx, b + 1},
                    {u"Handle-BottomRight", r + 1, b + 1}};
    for (const auto& h : handles)
        if (USI_Node* node = Menu_FindNode(h.name)) node->m_Position = {float(h.x), float(h.y), 0.0f};
}

// Converts a pointer position into the units of the crop view, x to the right and y downwards, in
// which the lines are placed too. The transform is fetched on each call, so a moved window needs
// no extra care. Without a "CropOrigin" node the result is (0, 0).
PIG_Point SGS_ImageEditor::ImageEditor_ToCropOrigin(const MAT_Vector2& point)
{
    USI_Node* origin = Menu_FindNode(u"CropOrigin");
    if (!origin) return {0, 0};
    MAT_CoordinateSystem inverse;
    origin->GetInverseWorldTransform(inverse);
    const MAT_Vector3 p = inverse.CoordinateSystem_Transform(
        MAT_Vector3{std::floor(point.x + 0.5f), std::floor(point.y + 0.5f), 0.0f});
    return {ImageEditorRound(p.x), ImageEditorRound(p.y)};
}

// Each sector is the sum of the bits of the lines beyond which the point lies: above and left is 1
// + 4 = 5, below and right 2 + 8 = 10, and 15 stands for inside. A point exactly on the left or
// top line counts as inside, one on the right or bottom line as outside.
int32_t SGS_ImageEditor::ImageEditor_GetSector(const PIG_Point& view)
{
    const int32_t t = ImageEditor_GetCropLine(LINE_TOP), b = ImageEditor_GetCropLine(LINE_BOTTOM);
    const int32_t l = ImageEditor_GetCropLine(LINE_LEFT), r = ImageEditor_GetCropLine(LINE_RIGHT);
    const int32_t column = view.x < l ? 0 : view.x < r ? 1 : 2;
    const int32_t row = view.y < t ? 0 : view.y < b ? 1 : 2;
    static constexpr int32_t kSectors[3][3] = {{5, 1, 9}, {4, 15, 8}, {6, 2, 10}};
    return kSectors[row][column];
}

// Returns the lines the pointer can grab as a sum of line bits, 0 for none. A distance equal to
// the tolerance no longer counts as near.
int32_t SGS_ImageEditor::ImageEditor_GetCropHits(const PIG_Point& view, int32_t tolerance)
{
    const int32_t t = ImageEditor_GetCropLine(LINE_TOP), b = ImageEditor_GetCropLine(LINE_BOTTOM);
    const int32_t l = ImageEditor_GetCropLine(LINE_LEFT), r = ImageEditor_GetCropLine(LINE_RIGHT);
    const int32_t sector = ImageEditor_GetSector(view);
    int32_t near = 0;
    if (std::abs(t - view.y) < tolerance) near |= LINE_TOP;
    if (std::abs(b - view.y) < tolerance) near |= LINE_BOTTOM;
    if (std::abs(l - view.x) < tolerance) near |= LINE_LEFT;
    if (std::abs(r - view.x) < tolerance) near |= LINE_RIGHT;
    int32_t hits = 0;
    // A line runs only along its side of the frame. Far to the left of the frame but level with
    // the top line, near is LINE_TOP while the sector is 4 or 5, so nothing is hit.
    if (near == LINE_TOP || near == LINE_BOTTOM || near == LINE_LEFT || near == LINE_RIGHT)
        hits = sector == 15 || sector == near ? near : 0;
    else
    {
        hits = near;
        // On a flat frame both opposite lines can be near at once, but only one may be grabbed.
        // With tolerance 8, top 100, bottom 103 and the pointer at y 98 above the frame, the
        // sector is 1 and top wins. If the sector names neither line, both are dropped.
        if ((near & (LINE_TOP | LINE_BOTTOM)) == (LINE_TOP | LINE_BOTTOM))
            hits = (hits & ~(LINE_TOP | LINE_BOTTOM)) |
                   (sector == 1 ? LINE_TOP : sector == 2 ? LINE_BOTTOM : 0);
        if ((near & (LINE_LEFT | LINE_RIGHT)) == (LINE_LEFT | LINE_RIGHT))
            hits = (hits & ~(LINE_LEFT | LINE_RIGHT)) |
                   (sector == 4 ? LINE_LEFT : sector == 8 ? LINE_RIGHT : 0);
    }
    // The text is composed only when the layout contains the debug node.
    if (USI_Node_Text* debug = USI_Node_Text::DynamicCast(Menu_FindNode(u"DBG_Out")))
    {
        std::string out = "Mouse: " + std::to_string(view.x) + "/" + std::to_string(view.y) + "\nLines: T" +
                          std::to_string(t) + " B" + std::to_string(b) + " L" + std::to_string(l) + " R" +
                          std::to_string(r) + "\nSel: ";
        if (hits & LINE_TOP) out += "Top ";
        if (hits & LINE_BOTTOM) out += "Bottom ";
        if (hits & LINE_LEFT) out += "Left ";
        if (hits & LINE_RIGHT) out += "Right";
        out += "\nSector: " + std::to_string(sector);
        debug->Text = Text(out.c_str());
        debug->TextDirty = 1;
    }
    return hits;
}

void SGS_ImageEditor::ImageEditor_DragCropLines(int32_t lines, const PIG_Point& view)
{
    if (!Menu_FindNode(u"CropOrigin")) return;
    // A line whose grab passed to the opposite line on the way was set by the push already.
    const struct
    {
        // The offsets are stored as left, top, right, bottom, unlike the order of the line bits.
        // Each line is clamped by itself, so a frame moved against the border gets narrower: left
        // 10 and right 50 moved by 20 to the left become 1 and 30.
        int32_t line, offset, coordinate;
    } order[4] = {{LINE_TOP, m_GrabOffset[1], view.y},
                  {LINE_BOTTOM, m_GrabOffset[3], view.y},
                  {LINE_LEFT, m_GrabOffset[0], view.x},
                  {LINE_RIGHT, m_GrabOffset[2], view.x}};
    for (const auto& o : order)
        if (lines & m_GrabbedLines & o.line) ImageEditor_SetCropLine(o.line, o.coordinate + o.offset, 1);
}

void SGS_ImageEditor::ImageEditor_ClearGrab()
{
    m_GrabOffset[0] = m_GrabOffset[1] = m_GrabOffset[2] = m_GrabOffset[3] = 0;
    m_GrabbedLines = 0;
}

// Pointer logic of the crop tab. The left button drags a line, a corner, the whole frame or opens
// a new frame; the middle and right buttons move and turn the picture, and the wheel zooms it. A
// press decides what is grabbed, the moves carry it out, and a release clears it.
int32_t SGS_ImageEditor::ImageEditor_CropInput(USI_InputEvent& event, const PIG_Point& view)
{
    const int32_t type = event.type;
    if (ImageEditorIsButtonUp(type))
    {
        ImageEditor_ClearGrab();
        m_PassOn = 0;
        m_PressPoint = {-1, -1};
        return 0;
    }
    if (type == USI_InputEvent::WHEEL)
    {
        ImageEditor_Zoom(0, view, event.wheelDelta);
        return 0;
    }
    const int32_t t = ImageEditor_GetCropLine(LINE_TOP), b = ImageEditor_GetCropLine(LINE_BOTTOM);
    const int32_t l = ImageEditor_GetCropLine(LINE_LEFT), r = ImageEditor_GetCropLine(LINE_RIGHT);
    if (type == USI_InputEvent::POINTER_MOVED)
    {
        // While something is grabbed the cursor follows the grab and not what lies under the
        // pointer, so it stays steady when a fast drag leaves the line behind.
        const int32_t grabbed = m_GrabbedLines ? m_GrabbedLines : ImageEditor_GetCropHits(view, kCropTolerance);
        switch (grabbed)
        {
        case 0:
            m_HoverCursor = ImageEditor_GetSector(view) == 15 ? CURSOR_MOVE : CURSOR_ARROW;
            break;
        case 1:
        case 2:
            m_HoverCursor = CURSOR_RESIZE_NS;
            break;
        case 4:
        case 8:
            m_HoverCursor = CURSOR_RESIZE_WE;
            break;
        case 5:
        case 10:
            m_HoverCursor = CURSOR_RESIZE_NWSE;
            break;
        case 6:
        case 9:
            m_HoverCursor = CURSOR_RESIZE_NESW;
            break;
        default:
            m_HoverCursor = CURSOR_ARROW;
            break;
        }
        // A press that began outside the window passes on its moves; only the hover cursor has
        // been updated until here.
        if (m_PassOn) return 1;
        if (event.buttons & 1)
        {
            m_PassOn = 0;
            // A press on free ground starts a new frame only after the pointer has moved more than
            // 8 units in x or y, so a plain click keeps the old frame.
            if (m_PressPoint.x >= 0 &&
                (std::abs(view.x - m_PressPoint.x) > 8 || std::abs(view.y - m_PressPoint.y) > 8))
            {
                const PIG_Point p = m_PressPoint;
                m_PressPoint = {-1, -1};
                // All four lines collapse onto the press point, with nothing grabbed so that they
                // push and do not trade places. Then the bottom right corner is grabbed with zero
                // offsets and follows the pointer. A drag up or to the left passes the grab to the
                // top or left line in ImageEditor_SetCropLine.
                ImageEditor_SetCropLine(LINE_TOP, p.y, 1);
                ImageEditor_SetCropLine(LINE_BOTTOM, p.y, 1);
                ImageEditor_SetCropLine(LINE_LEFT, p.x, 1);
                ImageEditor_SetCropLine(LINE_RIGHT, p.x, 1);
                ImageEditor_ClearGrab();
                m_GrabbedLines = LINE_BOTTOM | LINE_RIGHT;
            }
            if (m_GrabbedLines) ImageEditor_DragCropLines(m_GrabbedLines, view);
        }
        else if (event.buttons & 4)
            ImageEditor_DragMove(view);
        else if (event.buttons & 2)
            ImageEditor_DragRotate(view);
        else
        {
            // A move without any button ends the grab as well, so a release that did not reach
            // this window cannot leave the lines stuck to the pointer.
            ImageEditor_ClearGrab();
            m_ActiveCursor = 0;
            m_PressPoint = {-1, -1};
        }
        return 0;
    }
    if (type == USI_InputEvent::LEFT_DOWN)
    {
        m_GrabbedLines = ImageEditor_GetCropHits(view, kCropTolerance);
        // For a single line or corner the offsets stay 0, so the line jumps onto the pointer with
        // the first move.
        m_GrabOffset[0] = m_GrabOffset[1] = m_GrabOffset[2] = m_GrabOffset[3] = 0;
        m_ActiveCursor = m_HoverCursor;
        if (!m_GrabbedLines)
        {
            const bool inside = ImageEditor_GetSector(view) == 15;
            // Inside a frame that already fills the view there is nothing to shift, so a press
            // there begins a new frame like a press outside.
            const bool fullView = t == 1 && b == 254 && l == 1 && r == 254;
            if (inside && !fullView)
            {
                // The offsets keep the distance from the pointer to each line. With lines at 50
                // and 120 and a press at 70 they are -20 and 50, so at 80 the lines stand at 60
                // and 130.
                m_GrabOffset[0] = l - view.x;
                m_GrabOffset[1] = t - view.y;
                m_GrabOffset[2] = r - view.x;
                m_GrabOffset[3] = b - view.y;
                const bool fullHeight = t == 1 && b == 254;
                const bool fullWidth = l == 1 && r == 254;
                // A frame of full height moves only sideways and one of full width only up and
                // down; otherwise the clamp at the border would cut into the full extent.
                m_GrabbedLines = fullHeight ? (LINE_LEFT | LINE_RIGHT) : fullWidth ? (LINE_TOP | LINE_BOTTOM) : 15;
            }
            else
                m_PressPoint = view;
        }
        return 0;
    }
    if ((type == USI_InputEvent::RIGHT_DOWN || type == USI_InputEvent::MIDDLE_DOWN) && !m_PassOn)
    {
        ImageEditor_ClearGrab();
        m_PassOn = 0;
        m_ActiveCursor = type == USI_InputEvent::RIGHT_DOWN ? CURSOR_ARROW : CURSOR_MOVE;
        if (type == USI_InputEvent::RIGHT_DOWN) m_LastPoint = view;
        return 0;
    }
    return 1;
}

// ---- transform input ----

void SGS_ImageEditor::ImageEditor_DragMove(const PIG_Point& view)
{
    if (!m_PressInside) return;
    // The signs match the step buttons: ten units to the right give x = -10 as for "MoveR", ten
    // units down give y = 10 as for "MoveD".
    const MAT_Vector2 d{float(m_LastPoint.x - view.x), float(view.y - m_LastPoint.y)};
    m_Engine->Engine_Move(m_ActiveLayer, d, 1);
    m_LastPoint = view;
    ImageEditor_UpdatePictureCentre();
}

void SGS_ImageEditor::ImageEditor_DragRotate(const PIG_Point& view)
{
    if (!m_PressInside) return;
    // The picture is turned about its own centre, so the centre is first mirrored in y into view
    // units, as for the mark in ImageEditor_UpdatePictureCentre.
    PIG_Point c = m_Engine->Engine_GetPicturePosition(m_ActiveLayer);
    c.y = 255 - c.y;
    const float a1 = std::atan2(float(m_LastPoint.y - c.y), float(m_LastPoint.x - c.x));
    const float a2 = std::atan2(float(view.y - c.y), float(view.x - c.x));
    // Where atan2 passes from pi to -pi the difference jumps by a full turn: from 3.1 to -3.1 it
    // is -6.2, while the pointer moved by only about 0.08. Wrapping removes that jump.
    m_Engine->Engine_Rotate(m_ActiveLayer, a1 == a2 ? 0.0f : MAT_WrapAngle(a2 - a1), 1);
    m_LastPoint = view;
}

void SGS_ImageEditor::ImageEditor_Zoom(int32_t dragMode, const PIG_Point& view, float amount)
{
    if (!dragMode)
    {
        // Only the sign of the wheel amount counts, not its size, and 0 is treated like a negative
        // amount. One notch equals three presses of a zoom button, since 1.05 cubed is 1.157625.
        m_Engine->Engine_Zoom(m_ActiveLayer, amount > 0.0f ? kWheelZoom : 1.0f / kWheelZoom, 1);
        return;
    }
    const int32_t n = m_LastPoint.y - view.y;
    // A drag across the whole view is at most a few hundred steps.
    const int32_t steps = std::min(std::abs(n), 4096);
    // One step for each unit moved since m_LastPoint makes the zoom independent of how many events
    // the drag is split into. Ten units up multiply by 1.005 ten times, about 1.051; no vertical
    // movement means no step.
    for (int32_t i = 0; i < steps; ++i) m_Engine->Engine_Zoom(m_ActiveLayer, n <= 0 ? kDragZoomIn : kDragZoomOut, 1);
}

int32_t SGS_ImageEditor::ImageEditor_TransformInput(USI_InputEvent& event, const PIG_Point& view)
{
    const int32_t type = event.type;
    // The wheel and the right and middle buttons highlight their own tool for the time of use;
    // this puts the highlight back on the chosen one.
    if (ImageEditorIsButtonUp(type)) ImageEditor_SelectTool(m_Tool);
    if (type == USI_InputEvent::WHEEL)
    {
        ImageEditor_Zoom(0, view, event.wheelDelta);
        ImageEditor_SelectTool(TOOL_ZOOM);
        return 0;
    }
    if (m_PassOn) return 1;
    if (type == USI_InputEvent::POINTER_MOVED)
    {
        if (event.buttons & 1)
        {
            if (m_Tool == TOOL_MOVE)
                ImageEditor_DragMove(view);
            else if (m_Tool == TOOL_ROTATE)
                ImageEditor_DragRotate(view);
            else if (m_PressInside)
            {
                // Unlike the two drag methods, ImageEditor_Zoom neither checks m_PressInside nor
                // stores the point. Without the update of m_LastPoint the whole distance would be
                // applied again on each move.
                ImageEditor_Zoom(1, view, 0.0f);
                m_LastPoint = view;
            }
        }
        else if (event.buttons & 4)
            ImageEditor_DragMove(view);
        else if (event.buttons & 2)
            ImageEditor_DragRotate(view);
        else
        {
            m_GrabOffset[0] = m_GrabOffset[1] = m_GrabOffset[2] = m_GrabOffset[3] = 0;
            m_PassOn = 0;
            m_ActiveCursor = 0;
        }
        return 0;
    }
    if (type == USI_InputEvent::RIGHT_DOWN)
    {
        ImageEditor_SelectTool(TOOL_ROTATE);
        m_LastPoint = view;
        m_ActiveCursor = CURSOR_ARROW;
        return 0;
    }
    if (type == USI_InputEvent::MIDDLE_DOWN)
    {
        ImageEditor_SelectTool(TOOL_MOVE);
        m_ActiveCursor = CURSOR_MOVE;
        return 0;
    }
    if (type == USI_InputEvent::LEFT_DOWN) return 0;
    return 1;
}

// On this tab the left button does not drag: a move with only that button held ends in the last
// branch, like a move with none. The middle button moves and the right one turns the texture, as
// on the other tabs.
int32_t SGS_ImageEditor::ImageEditor_ColorTabInput(USI_InputEvent& event, const PIG_Point& view)
{
    const int32_t type = event.type;
    if (type == USI_InputEvent::WHEEL)
    {
        ImageEditor_Zoom(0, view, event.wheelDelta);
        return 0;
    }
    if (m_PassOn) return 1;
    if (type == USI_InputEvent::MIDDLE_DOWN)
    {
        m_ActiveCursor = CURSOR_MOVE;
        return 0;
    }
    if (type == USI_InputEvent::RIGHT_DOWN)
    {
        m_LastPoint = view;
        m_ActiveCursor = CURSOR_ARROW;
        return 0;
    }
    if (type == USI_InputEvent::POINTER_MOVED)
    {
        if (event.buttons & 4)
            ImageEditor_DragMove(view);
        else if (event.buttons & 2)
            ImageEditor_DragRotate(view);
        else
        {
            ImageEditor_ClearGrab();
            m_PassOn = 0;
            m_ActiveCursor = 0;
        }
        return 0;
    }
    return 1;
}

int32_t SGS_ImageEditor::ImageEditor_OpenTabInput(USI_InputEvent& event, const PIG_Point& view)
{
    const int32_t type = event.type;
    if (type == USI_InputEvent::POINTER_MOVED)
    {
        if (!Menu_FindNode(u"ColorPreviewSwitch") || !Menu_FindNode(u"DragPickHelpSwitch")) return 1;
        // Outside the view no colour can be picked, so the stored one is marked invalid; otherwise
        // a later press would take the last colour seen inside.
        if (view.x < 0 || view.x > 255 || view.y < 0 || view.y > 255)
        {
            if (m_TransparencyOn && !m_ColorPicked) ImageEditor_SetSwitch(u"DragPickHelpSwitch", 2);
            m_HoverCursor = CURSOR_ARROW;
            m_HoveredValid = 0;
            ImageEditor_SetSwitch(u"ColorPreviewSwitch", 0);
        }
        else if (m_TransparencyOn)
        {
            m_HoverCursor = CURSOR_CROSS;
            PIG_Color::BGRA_U8 colour{0, 0, 0, 0};
            // When sampling fails, m_HoveredColor keeps its old value and only m_HoveredValid
            // tells that it must not be picked.
            if (m_Engine->Engine_SampleColor(0, view, colour))
            {
                m_HoveredColor = colour;
                m_HoveredValid = 1;
            }
            else
                m_HoveredValid = 0;
            if (Menu_FindNode(u"TransparentColorHovered"))
            {
                ImageEditor_SetBitmapColor(u"TransparentColorHovered", ImageEditorColour(m_HoveredColor));
                ImageEditor_SetSwitch(u"ColorPreviewSwitch", m_HoveredValid ? 1 : 0);
                // The hint to pick a colour has done its work once the pointer is over the
                // picture, so it gives way to the preview.
                if (Menu_GetSwitchIndex(MOS_StringTemp(u"DragPickHelpSwitch")) == 2)
                    ImageEditor_SetSwitch(u"DragPickHelpSwitch", 0);
            }
        }
        return 0;
    }
    if (type == USI_InputEvent::LEFT_DOWN)
    {
        m_HoverCursor = CURSOR_ARROW;
        if (m_HoveredValid)
        {
            // A press takes the colour stored by the last move; nothing is sampled here. The
            // engine hears of it only once a colour was picked with transparency on, which
            // m_ColorPicked records.
            m_PickedColor = m_HoveredColor;
            if (m_TransparencyOn) m_ColorPicked = 1;
            if (m_ColorPicked) m_Engine->Engine_SetTransparencyKey(m_TransparencyOn, m_PickedColor, m_Tolerance);
            ImageEditor_SetBitmapColor(u"TransparentColorPicked", ImageEditorColour(m_PickedColor));
        }
    }
    return 0;
}

int32_t SGS_ImageEditor::ProcessInputEvent(USI_InputEvent& event)
{
    // A member that cannot be hit ignores input, here and as a holder of a press.
    if (!(Member_GetFlags() & MF_HITTABLE)) return 0;
    // A press held by another visible, hittable member keeps its events, so dragging from
    // elsewhere across this window does not disturb the editor.
    if (SGS_Scene* scene = Member_GetScene())
        for (int32_t b = 0; b < 3; ++b)
        {
            SGS_Member* pressed = scene->Scene_GetPick().m_PressedMembers[b].Get();
            if (pressed && pressed != this && (pressed->Member_GetFlags() & MF_HITTABLE) &&
                pressed->Member_GetVisibility() > 0.0f)
                return 0;
        }
    // Computed once, so all tab methods work in the same units and compare it directly with
    // m_LastPoint and the crop lines.
    const PIG_Point view = ImageEditor_ToCropOrigin(event.position);
    USI_Handler& handler = Menu_GetHandler();
    USI_Node* hovered = handler.pointerNode.Get();
    const int32_t type = event.type;
    if (ImageEditorIsButtonDown(type))
    {
        USI_Node* sensor = Menu_FindNode(u"Sensor");
        USI_Node* picked = sensor ? handler.PickNode(sensor, event.position, 0) : nullptr;
        // A press that meets neither the "Sensor" area nor a control belongs to what lies behind
        // the window. m_PassOn keeps that decision for the moves that follow, until a release or
        // until the pointer comes over a control.
        if (!picked && !hovered)
            m_PassOn = 1;
        else
        {
            m_PressInside = 1;
            m_PassOn = 0;
        }
        // Each press sets the starting point here, whichever button it was, so the first move of a
        // drag measures from the press and not from an older drag.
        m_LastPoint = view;
        USI_Node_Slider* slider = USI_Node_Slider::DynamicCast(hovered);
        USI_Node_Group* group = slider ? slider->m_Parent : nullptr;
        if (slider && group && MOS_StringTemp(group->m_Name.Get()).StringTemp_IsEqual(MOS_StringTemp(u"HSVSliders")))
        {
            // Drawn last while it is dragged.
            group->RemoveChild(slider);
            group->InsertChild(slider, -1);
            // The larger click area keeps the slider under a pointer that strays during the drag;
            // the release puts the small one back.
            slider->ClickArea = Text(u"ClickAreaL");
            m_DraggedSlider = slider;
            // The tools stay disabled until the slider is released, so m_DraggedSlider has to be
            // kept: it alone tells the release that they must be enabled again.
            ImageEditor_EnableTools(0);
        }
    }
    else if (ImageEditorIsButtonUp(type))
    {
        m_ActiveCursor = 0;
        m_PassOn = 0;
        m_PressInside = 0;
        if (USI_Node_Slider* slider = USI_Node_Slider::DynamicCast(m_DraggedSlider.Get()))
        {
            slider->ClickArea = Text(u"ClickAreaS");
            m_DraggedSlider = nullptr;
            ImageEditor_EnableTools(1);
        }
    }
    else if (type == USI_InputEvent::POINTER_MOVED && hovered)
        m_PassOn = 0;
    // The state of the press is already up to date at this point; on a release m_PassOn and
    // m_PressInside are cleared before the tab method sees the event.
    switch (m_Tab)
    {
    case TAB_OPEN:
        return ImageEditor_OpenTabInput(event, view);
    case TAB_MOVE_PIC:
    case TAB_MOVE_TEX:
        return ImageEditor_TransformInput(event, view);
    case TAB_CROP:
        return ImageEditor_CropInput(event, view);
    default:
        return ImageEditor_ColorTabInput(event, view);
    }
}

// ---- notifications ----

void SGS_ImageEditor::ImageEditor_SendColorAdjust()
{
    // Sends the complete set each time. The entries of m_ColorAdjust come from the sliders "H",
    // "L" and "S", in this order, and always go to layer 1.
    m_Engine->Engine_SetColorAdjust(1, m_AdjustmentOff, m_ColorAdjust[0], m_ColorAdjust[1], m_ColorAdjust[2],
                                    m_AlphaFactor);
}

void SGS_ImageEditor::ImageEditor_ApplyTransparency()
{
    // Before a first pick m_PickedColor is only a placeholder, so toggling transparency or moving
    // the range slider sends nothing until then.
    if (m_ColorPicked) m_Engine->Engine_SetTransparencyKey(m_TransparencyOn, m_PickedColor, m_Tolerance);
}

int32_t SGS_ImageEditor::ImageEditor_OnSliderChanged(USI_Node_Slider* slider)
{
    const float v = slider->GetRelativeValue();
    const Text& action = slider->Action;
    if (ImageEditorIs(action, u"H"))
    {
        // Maps 0 to 1 onto -pi to pi: a slider at 0.75 gives a hue shift of pi / 2. "SatDrag"
        // shows the same hue.
        m_ColorAdjust[0] = (2.0f * v - 1.0f) * kPi;
        float r = 0.0f, g = 0.0f, b = 0.0f;
        PIG_ConvertHSLToRGB(m_ColorAdjust[0], 0.5f, 1.0f, r, g, b);
        ImageEditor_SetBitmapColor(u"SatDrag", {r, g, b, 1.0f});
    }
    else if (ImageEditorIs(action, u"S"))
        m_ColorAdjust[2] = (1.0f - v) * 2.0f - 1.0f;
    else if (ImageEditorIs(action, u"L"))
    {
        m_ColorAdjust[1] = (1.0f - v) * 2.0f - 1.0f;
        const float l = m_ColorAdjust[1];
        ImageEditor_SetBitmapColor(u"SatLight", {l, l, l, 1.0f});
    }
    else if (ImageEditorIs(action, u"T"))
    {
        // The factor keeps the tolerance just below 1 at the end of the slider. The colour
        // adjustment is not concerned, hence the return before it is sent.
        m_Tolerance = v * 0.999f;
        ImageEditor_ApplyTransparency();
        return 0;
    }
    ImageEditor_SendColorAdjust();
    return 1;
}

// Runs twice for a full click: tab changes, apply, reset, files and closing act on the release,
// while tools and the move, rotate and zoom steps act on the press.
int32_t SGS_ImageEditor::ImageEditor_OnButton(const Text& action, const Text& name, int32_t released)
{
    Engine& engine = *m_Engine;
    if (released)
    {
        if (ImageEditorStartsWith(name, u"Nav-"))
        {
            for (int32_t i = 0; i < 5; ++i)
                if (ImageEditorIs(action, kTabActions[i])) ImageEditor_SelectTab(i);
            return 1;
        }
        if (ImageEditorStartsWith(action, u"Slot"))
        {
            const MOS_StringTemp a(action);
            // The slot is the last character of the action, so "Slot2" gives 2. Anything other
            // than 0 to 3 falls back to slot 0.
            const char16_t last = a.m_Length > 0 ? a.m_Text[a.m_Length - 1] : u'0';
            ImageEditor_SelectSlot(last >= u'0' && last <= u'3' ? int32_t(last - u'0') : 0);
        }
        else if (ImageEditorIs(action, u"MirrorH"))
        {
            engine.Engine_Mirror(1, 0);
            m_MirrorH ^= 1;
        }
        else if (ImageEditorIs(action, u"MirrorV"))
        {
            engine.Engine_Mirror(0, 1);
            m_MirrorV ^= 1;
        }
        else if (ImageEditorIs(action, u"Reset"))
            ImageEditor_ResetTab(m_Tab);
        else if (ImageEditorIs(action, u"Apply"))
        {
            if (EMB_UserTexture* embed = m_UserTexture.Get())
            {
                // Dropping the old connection first means that a second press of "Apply" does not
                // answer twice. Connecting before the request catches an answer that arrives
                // during the call.
                m_Handlers[H_SUBMISSION].Handler_DisconnectAll();
                EVS_Connect(embed->SubmissionRequested, embed, this, m_Handlers[H_SUBMISSION],
                            &SGS_ImageEditor::OnSubmissionRequestedImplementation);
                embed->UserTexture_RequestSubmission(MOS_StringTemp(m_BackGround.Get() ? u"jpg" : u"png"), -1);
            }
        }
        else if (ImageEditorIs(action, u"ApplyYes"))
        {
            // Shows the visual again before the submission is confirmed and the editor closes;
            // "ApplyNo" does the same but cancels and stays open for further changes.
            ImageEditor_ShowConfirmation(0);
            if (EMB_UserTexture* embed = m_UserTexture.Get()) embed->UserTexture_ConfirmSubmission(-1);
            ImageEditor_Close();
        }
        else if (ImageEditorIs(action, u"ApplyNo"))
        {
            ImageEditor_ShowConfirmation(0);
            if (EMB_UserTexture* embed = m_UserTexture.Get()) embed->UserTexture_CancelSubmission(-1);
        }
        else if (ImageEditorIs(action, u"OpenFile"))
        {
            OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
            // Ends any wait for an earlier dialog before the new one. Passing this as the
            // requester is what lets OnFileDialogDoneImplementation recognise its own answer.
            ImageEditor_DisconnectDialog();
            EVS_Connect(events->FileDialogDone, events, this, m_Handlers[H_DIALOG_DONE],
                        &SGS_ImageEditor::OnFileDialogDoneImplementation);
            EVS_Connect(events->FileDialogCanceled, events, this, m_Handlers[H_DIALOG_CANCELED],
                        &SGS_ImageEditor::OnFileDialogCanceledImplementation);
            events->GlobalEvents_OpenFileDialog(this);
        }
        else if (ImageEditorIs(action, u"Close"))
            ImageEditor_Close();
        return 1;
    }
    for (int32_t i = 0; i < 3; ++i)
        if (ImageEditorIs(action, kToolButtons[i]))
        {
            // A press on a tool button is what changes the chosen tool; the step buttons below
            // only highlight the tool they belong to.
            m_Tool = i;
            ImageEditor_SelectTool(i);
            return 1;
        }
    const struct
    {
        const char16_t* action;
        float x, y;
    } moves[4] = {{u"MoveU", 0.0f, -10.0f}, {u"MoveD", 0.0f, 10.0f}, {u"MoveL", 10.0f, 0.0f}, {u"MoveR", -10.0f, 0.0f}};
    for (const auto& m : moves)
        if (ImageEditorIs(action, m.action))
        {
            engine.Engine_Move(m_ActiveLayer, {m.x, m.y}, 1);
            ImageEditor_SelectTool(TOOL_MOVE);
            ImageEditor_UpdatePictureCentre();
            return 1;
        }
    if (ImageEditorIs(action, u"RotateL") || ImageEditorIs(action, u"RotateR"))
    {
        engine.Engine_Rotate(m_ActiveLayer, ImageEditorIs(action, u"RotateL") ? -kStepAngle : kStepAngle, 1);
        ImageEditor_SelectTool(TOOL_ROTATE);
        return 1;
    }
    if (ImageEditorIs(action, u"Zoom+") || ImageEditorIs(action, u"Zoom-"))
    {
        // The two factors are inverse, 1 / 1.05 and 1.05, so "Zoom+" followed by "Zoom-" leads
        // back to the former size.
        engine.Engine_Zoom(m_ActiveLayer, ImageEditorIs(action, u"Zoom+") ? 0.952381f : 1.05f, 1);
        ImageEditor_SelectTool(TOOL_ZOOM);
        return 1;
    }
    return 1;
}

int32_t SGS_ImageEditor::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    USI_Node* source = event.source;
    if (!source) return 1;
    const Text& name = event.name;
    if (ImageEditorIs(name, u"ButtonReleased") || ImageEditorIs(name, u"ButtonPressed"))
    {
        USI_Node_Button* button = USI_Node_Button::DynamicCast(source);
        // Choices are kept out here because they are served by "ChoiceToggled"; otherwise one
        // click could be handled twice.
        if (!button || USI_Node_Choice::DynamicCast(source)) return 1;
        return ImageEditor_OnButton(button->Action, Text(button->m_Name.Get()),
                                    ImageEditorIs(name, u"ButtonReleased") ? 1 : 0);
    }
    if (ImageEditorIs(name, u"SliderValueChanged"))
    {
        USI_Node_Slider* slider = USI_Node_Slider::DynamicCast(source);
        return slider ? ImageEditor_OnSliderChanged(slider) : 1;
    }
    if (ImageEditorIs(name, u"ChoiceToggled"))
    {
        USI_Node_Choice* choice = USI_Node_Choice::DynamicCast(source);
        if (!choice) return 1;
        if (ImageEditorIs(choice->Action, u"Colorize"))
        {
            m_AdjustmentOff = choice->GetChoiceIndex() == 1 ? 1 : 0;
            ImageEditor_SendColorAdjust();
        }
        else if (ImageEditorIs(choice->Action, u"ToggleTransparency"))
        {
            m_TransparencyOn = choice->GetChoiceIndex() == 1 ? 1 : 0;
            // The flag is stored first because the method sends m_TransparencyOn. A colour picked
            // earlier therefore takes effect again at once when transparency is switched back on.
            ImageEditor_ApplyTransparency();
            if (!Menu_FindNode(u"DragPickHelpSwitch")) return 0;
            if (!m_TransparencyOn)
                ImageEditor_SetSwitch(u"DragPickHelpSwitch", 0);
            else if (!m_ColorPicked)
                ImageEditor_SetSwitch(u"DragPickHelpSwitch", 2);
        }
        return 1;
    }
    if (ImageEditorIs(name, u"TextChanged"))
    {
        USI_Node_Edit* edit = USI_Node_Edit::DynamicCast(source);
        if (!edit || !MOS_StringTemp(edit->m_Name.Get()).StringTemp_IsEqual(MOS_StringTemp(u"CodeEdit"))) return 1;
        const MOS_StringTemp text(edit->Text);
        // Works on a copy, turns a to z into capitals and cuts it to MaxChars, where a negative
        // limit counts as 0: "ab1c" with a limit of 3 becomes "AB1".
        std::u16string code(text.m_Text, size_t(std::max(text.m_Length, 0)));
        for (char16_t& c : code)
            if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
        const int32_t limit = std::max(edit->MaxChars, 0);
        if (int32_t(code.size()) > limit) code.resize(size_t(limit));
        // The cursor is read before the text is replaced and put back afterwards, so typing in the
        // middle does not throw it to another place. It may not pass the new end: 7 becomes 6 if
        // the text was cut to 6 characters.
        const int32_t cursor = edit->CursorIndex;
        edit->SetText(MOS_StringTemp(code.c_str(), int32_t(code.size())), 0);
        edit->SetCursorPosition(std::min(cursor, int32_t(code.size())));
        return 1;
    }
    // While a control is in use the arrow takes precedence over the cursor of the tab; 0 gives
    // that up again.
    if (ImageEditorIs(name, u"ControlActivated"))
        m_ActiveCursor = CURSOR_ARROW;
    else if (ImageEditorIs(name, u"ControlDeactivated"))
        m_ActiveCursor = 0;
    return 1;
}
