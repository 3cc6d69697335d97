/*
 * Runs the snapshot window: it frames a part of the scene, has the scene controller capture it,
 * and turns the captured file into a picture for upload and a preview. The work is a chain of
 * callbacks (screenshot, conversion job, preview job), and a stage's handler is disconnected once
 * its answer is in. The frame's size runs through two animated channels, from which the per-tick
 * update lays the window out, shrunk where the screen is too small. An upload goes out if the
 * converted file still has the digest taken after its conversion.
 */
#include "windows/editors/snapshot/sgs_snap_shot.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "files/mos_file.h"
#include "net/net_md5.h"
#include "picture/bitmap/pig_picture_modifier.h"
#include "picture/bitmap/pig_scale_bitmap.h"
#include "picture/pig_picture.h"
#include "picture/pig_picture_sequence.h"
#include "platform/os_command_line.h"
#include "platform/os_global_events.h"
#include "platform/os_windows.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_room_list.h"
#include "render/material/dob_screen.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_input.h"
#include "scene/sgs_scene_host.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_device.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_choice.h"
#include "ui/usi_node_rich_text.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/editors/snapshot/sgs_image_upload.h"
#include "windows/mainmenu/sgs_tarvo.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>
#include <vector>

RTTI_DEFINE_CLASS(SGS_SnapShot, "SGS_SnapShot", SGS_Menu)

namespace
{
using Text = SGS_Menu::Text;

constexpr float kFade = 0.2f;
constexpr float kZoomSeconds = 0.25f;
constexpr float kZoomStep = 0.1f;
constexpr float kZoomMin = 0.7f;
constexpr float kZoomMax = 1.3f;
constexpr uint32_t kConversionBudget = 3686400; // 1920 x 1920
constexpr int32_t kConversionSide = 1920;
constexpr int32_t kConversionQuality = 90;
constexpr int32_t kPreviewQuality = 80;
constexpr int32_t kWholeViewPreview = 800;
constexpr int32_t kWholeViewFrame = 480;
// The frame's border around it, and the gap from the frame's lower half to the controls.
constexpr float kBorderWidth = 32.0f;
constexpr float kBorderHeight = 48.0f;
constexpr int32_t kControlsGap = 10;
// The smallest factor a frame is shown at, however small the screen.
constexpr float kLeastFrameScale = 0.1f;

// The view borrows the text's buffer, so the MOS_StringTemp has to outlive it.
std::u16string_view SnapShotView(const MOS_StringTemp& text)
{
    return {text.m_Text, size_t(text.m_Length)};
}

bool SnapShotIs(const MOS_StringTemp& text, std::u16string_view literal)
{
    return SnapShotView(text) == literal;
}

// Converts toward zero with a defined result for every float, where a plain cast could be
// undefined: NaN gives 0, and values past the int32_t range stop at 2147483520, the largest float
// below 2^31.
int32_t SnapShotTrunc(float v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return 2147483520;
    if (v <= -2147483520.0f) return -2147483520;
    return int32_t(v);
}

// Clears the lowest bit, which rounds down to an even number: 375 gives 374, and -3 gives -4.
int32_t SnapShotEven(int32_t v)
{
    return v & ~1;
}

// Null when there are no options, no such child or a child of another type; both callers check for
// it.
DAB_S32* SnapShotOption()
{
    DAB_Node* options = SGS_SceneHost::SceneHost_Options();
    DAB_Node* child = options ? options->Node_GetChildByPath(MOS_StringTemp(u"snapshotformat"), 0) : nullptr;
    return RTTI_IsKindOf(child, DAB_S32::GetStaticClass()) ? static_cast<DAB_S32*>(child) : nullptr;
}

SGS_SceneController* SnapShotSceneController()
{
    return SGS_SceneHost::SceneHost_SceneController();
}

void SnapShotWarn(const char* method, const char16_t* text)
{
    SGS_SnapShot::GetStaticClass()->Class_Warn(method, MOS_StringTemp(text));
}

// The layout area that windows are kept inside: the main canvas's, less what the main menu keeps
// for itself (its tab row above, the open strip's arrows and slots below).
PIG_Rectangle SnapShotLayoutArea()
{
    // Without a screen the area is empty, and the window is then neither shrunk nor moved.
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    if (!screen) return PIG_Rectangle{0, 0, 0, 0};
    const PIG_Point size = screen->Screen_GetSize();
    DOB_Canvas* canvas = screen->Screen_GetMainCanvas();
    PIG_Rectangle area = canvas ? canvas->Canvas_GetRect(1) : PIG_Rectangle{0, 0, size.x, size.y};
    const PIG_Rectangle room = SGS_Tarvo::GetStaticRoomArea();
    // Intersects the two rectangles. Where they do not overlap, right is at or below left, or
    // bottom at or below top, which the callers read as no area.
    return PIG_Rectangle{std::max(area.left, room.left), std::max(area.top, room.top),
                         std::min(area.right, room.right), std::min(area.bottom, room.bottom)};
}

bool SnapShotSameArea(const PIG_Rectangle& a, const PIG_Rectangle& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct SnapShotBox
{
    // The box starts inside out, so the first Add sets all four sides and Empty is true until
    // then.
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    bool Empty() const { return x0 > x1; }
    void Add(float ax, float ay, float bx, float by)
    {
        x0 = std::min(x0, ax);
        y0 = std::min(y0, ay);
        x1 = std::max(x1, bx);
        y1 = std::max(y1, by);
    }
};

// What a subtree draws around the origin its position is given from: its pictures and its texts'
// areas, of each switch only the shown child.
void SnapShotDrawnBox(USI_Node* node, MAT_Vector2 at, SnapShotBox& box)
{
    if (!node || node->IsInvisible()) return;
    // Positions add up on the way down, while a group's scale is not applied to its children; a
    // bitmap's own scale counts for its extent.
    at = MAT_Vector2{at.x + node->m_Position.x, at.y + node->m_Position.y};
    MAT_Vector2 offset, size;
    if (auto* bitmap = USI_Node_Bitmap::DynamicCast(node); bitmap && bitmap->GetExtent(offset, size))
    {
        // The absolute value keeps a mirrored picture, one with a negative scale, from giving a
        // box with its sides swapped.
        const float sx = std::fabs(node->m_Scale.x), sy = std::fabs(node->m_Scale.y);
        box.Add(at.x + offset.x * sx, at.y + offset.y * sy, at.x + (offset.x + size.x) * sx,
                at.y + (offset.y + size.y) * sy);
    }
    if (auto* text = USI_Node_Text::DynamicCast(node))
    {
        const float w = text->TextAreaSize.x, h = text->TextAreaSize.y;
        // Alignment 0 starts the text at its position, 1 ends it there, other values centre it. A
        // text 100 wide at x 40 covers 40 to 140, -60 to 40 or -10 to 90.
        const float x = text->Alignment == 0 ? at.x : text->Alignment == 1 ? at.x - w : at.x - w / 2;
        if (w > 0.0f && h > 0.0f) box.Add(x, at.y - h / 2, x + w, at.y + h / 2);
    }
    if (auto* shown = USI_Node_Switch::DynamicCast(node))
    {
        SnapShotDrawnBox(shown->GetActiveChild(), at, box);
        // Returning here keeps the group walk below from adding children that are not shown.
        return;
    }
    if (auto* group = USI_Node_Group::DynamicCast(node))
        for (USI_Node* child : group->m_Children) SnapShotDrawnBox(child, at, box);
}

// The snapshot window's edges around its origin as a + b s, s the factor the frame of the given
// size is shown at: the border's, the controls' (they hang below the frame) and those of the other
// nodes (fixed).
struct SnapShotEdges
{
    // A frame 400 wide at x 0 has its left edge at -16 - 200 s, which is -116 at half size.
    struct Edge
    {
        float a, b;
    };
    std::vector<Edge> left, right, top, bottom;

    // The box at the factor.
    SnapShotBox At(float s) const
    {
        SnapShotBox box;
        for (const Edge& e : left) box.x0 = std::min(box.x0, e.a + e.b * s);
        for (const Edge& e : right) box.x1 = std::max(box.x1, e.a + e.b * s);
        for (const Edge& e : top) box.y0 = std::min(box.y0, e.a + e.b * s);
        for (const Edge& e : bottom) box.y1 = std::max(box.y1, e.a + e.b * s);
        return box;
    }
    // The largest factor up to 1 at which every span between an edge of one side and one of the
    // other, growing with s by the difference of their slopes, fits the area.
    float Fit(float width, float height) const
    {
        // A span is (h.a - l.a) + slope s long and has to stay within room, which gives the limit
        // on s. A frame 800 wide with its 32 of border in an area 632 wide gives (632 - 32) / 800
        // = 0.75. Pairs that do not grow with s are skipped, since a smaller factor would not help
        // them.
        float scale = 1.0f;
        const auto fit = [&scale](const std::vector<Edge>& low, const std::vector<Edge>& high, float room)
        {
            for (const Edge& h : high)
                for (const Edge& l : low)
                    if (const float slope = h.b - l.b; slope > 0.0f)
                        scale = std::min(scale, (room - (h.a - l.a)) / slope);
        };
        fit(left, right, width);
        fit(top, bottom, height);
        // The lower limit wins over fitting, so on a very small screen the window can still be
        // larger than the area.
        return std::max(scale, kLeastFrameScale);
    }
};

// Works for a frame size that need not be laid out yet: SnapShot_GetFitScale asks before a factor
// is chosen, SnapShot_KeepInside afterwards. A missing or invisible part adds no edges.
SnapShotEdges SnapShotWindowEdges(USI_Node_Window* root, USI_Node* frame, USI_Node* controls, float width,
                                  float height)
{
    SnapShotEdges edges;
    if (!root) return edges;
    const float fx = frame ? frame->m_Position.x : 0.0f, fy = frame ? frame->m_Position.y : 0.0f;
    if (frame && !frame->IsInvisible())
    {
        edges.left.push_back({fx - kBorderWidth / 2, -width / 2});
        edges.right.push_back({fx + kBorderWidth / 2, width / 2});
        edges.top.push_back({fy - kBorderHeight / 2, -height / 2});
        edges.bottom.push_back({fy + kBorderHeight / 2, height / 2});
    }
    // The children are measured from the origin, without the controls window's own position: that
    // one stems from the last layout, while the edges are for the size asked about.
    SnapShotBox below;
    if (auto* group = controls ? USI_Node_Group::DynamicCast(controls) : nullptr;
        group && !controls->IsInvisible())
        for (USI_Node* child : group->m_Children) SnapShotDrawnBox(child, MAT_Vector2{0.0f, 0.0f}, below);
    if (!below.Empty())
    {
        // The controls move down with the frame's lower edge, so their top and bottom share the
        // slope height / 2. Paired with the frame's top edge, the distance grows by the full
        // height.
        const float y = fy + float(kControlsGap);
        edges.left.push_back({fx + below.x0, 0.0f});
        edges.right.push_back({fx + below.x1, 0.0f});
        edges.top.push_back({y + below.y0, height / 2});
        edges.bottom.push_back({y + below.y1, height / 2});
    }
    SnapShotBox fixed;
    // The frame and the controls have edges of their own above; counted here, they would enter
    // again at a fixed size.
    for (USI_Node* child : root->m_Children)
        if (child != frame && child != controls) SnapShotDrawnBox(child, MAT_Vector2{0.0f, 0.0f}, fixed);
    if (!fixed.Empty())
    {
        edges.left.push_back({fixed.x0, 0.0f});
        edges.right.push_back({fixed.x1, 0.0f});
        edges.top.push_back({fixed.y0, 0.0f});
        edges.bottom.push_back({fixed.y1, 0.0f});
    }
    return edges;
}

// The shift that brings a span into the area's span, its low end first where it is longer.
float SnapShotShiftInto(float low, float high, float areaLow, float areaHigh)
{
    // For an area from 100 to 200, a span 90 to 130 moves by 10 and a span 180 to 230 by -30. A
    // span 50 to 300 is too long, so it moves by 50 and its high end sticks out.
    if (low < areaLow || high - low > areaHigh - areaLow) return areaLow - low;
    return high > areaHigh ? areaHigh - high : 0.0f;
}

// Enlarges the capture of a frame shown smaller than the picture it takes by two factors: the span
// between the capture's first and last pixels scales (the corners' pixels are both read), so that
// it gets the size the full frame's capture has.
class SnapShotEnlarge : public PIG_PictureOperator
{
public:
    explicit SnapShotEnlarge(MAT_Vector2 factors) : m_Factors(factors) {}
    int32_t PictureOperator_Apply(PIG_Bitmap32& source, PIG_Bitmap32& destination) override
    {
        // A frame shown 300 wide is captured as 301 pixels. With the factor 2 this gives 300 x 2 +
        // 1 = 601, just what a frame 600 wide is captured at, where scaling all 301 pixels would
        // give 602.
        const auto scaled = [](int32_t side, float factor)
        { return int32_t(std::lround(float(side - 1) * factor)) + 1; };
        const PIG_Point size{scaled(source.Bitmap_GetWidth(), m_Factors.x),
                             scaled(source.Bitmap_GetHeight(), m_Factors.y)};
        // The result is 1 when the scaling succeeded and 2 otherwise, also for an empty size.
        if (size.x < 1 || size.y < 1) return 2;
        return PIG_ScaleBitmap(source, MOS_FileName(), size, &destination, kConversionQuality) ? 1 : 2;
    }
    PIG_PictureOperator* PictureOperator_Clone() const override { return new SnapShotEnlarge(m_Factors); }

private:
    MAT_Vector2 m_Factors;
};
} // namespace

// Gives 1 and fills the 16 bytes, or gives 0 and leaves them untouched when the file cannot be
// read. The digest is taken after the conversion and again before an upload, to tell whether the
// file is still the same.
int32_t SGS_ComputeFileDigest(const MOS_FileName& file, uint8_t digest[16])
{
    std::vector<uint8_t> bytes;
    if (!MOS_File::File_ReadContent(file, bytes)) return 0;
    NET_MD5_Context context;
    NET_MD5_Init(context);
    // An empty vector may have a null data pointer; without the update the result is the digest of
    // an empty message.
    if (!bytes.empty()) NET_MD5_Update(context, bytes.data(), bytes.size());
    NET_MD5_DigestToBytes(NET_MD5_Final(context), digest);
    return 1;
}

// Falls back to format 0 when the option is missing or has no value. The stored number itself can
// be out of range, so code that indexes with it checks it first.
int32_t SGS_GetSnapshotFormat()
{
    const DAB_S32* option = SnapShotOption();
    return option && option->Value_GetCount() > 0 ? option->S32_GetValue(0) : 0;
}

SGS_SnapShot::SGS_SnapShot()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_SnapShot::~SGS_SnapShot()
{
    // Handlers come off before the members go, so a capture or conversion still under way cannot
    // call back into this object.
    for (EVS_HandlerTemplate<SGS_SnapShot>& handler : m_Handlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- nodes ----

int32_t SGS_SnapShot::SnapShot_IsOwnAvatarView() const
{
    SGS_Scene* scene = m_Scene.Get();
    return scene && scene->Scene_GetAppletType() == 1 ? 1 : 0;
}

// Tells the interface which background is wanted. The value 0 needs both the own avatar view and
// choice 0; in other scenes it is 1 whatever was chosen. Without a scene nothing is raised.
void SGS_SnapShot::SnapShot_RaiseBackground(int32_t choiceIndex)
{
    if (!m_Scene.Get()) return;
    const int32_t value = SnapShot_IsOwnAvatarView() && choiceIndex == 0 ? 0 : 1;
    if (SGI_InterfaceController* ui = SGI_InterfaceController::GetInstance()) ui->SnapBackground.Event_Fire(value);
}

void SGS_SnapShot::SnapShot_SetLoading(int32_t on)
{
    Menu_SetSwitchIndex(MOS_StringTemp(u"LoadingAnimSwitch"), on ? 1 : 0);
}

// ---- the applet's calls ----

void SGS_SnapShot::SnapShot_Start()
{
    Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
    // Row i of "framesize" is the base size of format i, and formats without a row get 0 x 0. The
    // sizes have to be there before SnapShot_Reset, which derives the frame from them.
    const auto* sizes = FindNode<DAB_Vector3>(MOS_StringTemp(u"framesize"));
    const int32_t rows = sizes ? sizes->Value_GetCount() : 0;
    for (int32_t i = 0; i < kFormatCount; ++i)
    {
        m_FrameSizes[i] = PIG_Point{0, 0};
        if (i < rows)
        {
            const DAB_Vector3Value v = sizes->Vector3_GetValue(i);
            m_FrameSizes[i] = PIG_Point{SnapShotTrunc(float(v.x)), SnapShotTrunc(float(v.y))};
        }
        m_Zooms[i] = 1.0f;
    }
    SnapShot_ShowBitmap(nullptr);
    SnapShot_Reset();
    m_Started = 1;
    m_Shown = 0;
}

void SGS_SnapShot::SnapShot_SetScene(SGS_Scene* scene)
{
    // Assigned first, because SnapShot_RaiseBackground reads the scene to decide whether choice 0
    // counts.
    m_Scene.Reference_Assign(scene);
    if (!scene) return;
    USI_Node_Choice* choice = USI_Node_Choice::DynamicCast(Menu_FindNode(u"SnapBackgroundChoice"));
    SnapShot_RaiseBackground(choice ? choice->GetChoiceIndex() : 1);
}

SGS_Scene* SGS_SnapShot::SnapShot_GetScene() const
{
    return m_Scene.Get();
}

SGS_ImageUpload* SGS_SnapShot::SnapShot_GetUploadWindow() const
{
    return m_UploadWindow.Get();
}

// Frees one of the two choices and pins the other: in chat mode the background is held at 1,
// otherwise the menu choice is held at 0. The pinned values still matter, as the capture and the
// conversion read them.
void SGS_SnapShot::SnapShot_SetChoiceMode(int32_t chatMode)
{
    m_ChatMode = chatMode ? 1 : 0;
    if (m_ChatMode)
    {
        SnapShot_SetBackgroundChoice(1);
        Menu_EnableControl(u"SnapMenuChoice", 1);
        Menu_EnableControl(u"SnapBackgroundChoice", 0);
        Menu_SetSwitchIndex(MOS_StringTemp(u"SnapMenuOrBackgroundSwitch"), 1);
        return;
    }
    SnapShot_SetMenuChoice(0);
    Menu_EnableControl(u"SnapMenuChoice", 0);
    Menu_EnableControl(u"SnapBackgroundChoice", 1);
    Menu_SetSwitchIndex(MOS_StringTemp(u"SnapMenuOrBackgroundSwitch"), 0);
}

void SGS_SnapShot::SnapShot_SetUploadTarget(const Text& target)
{
    // An empty key leaves the remembered target alone.
    if (!target.StringMemory_IsEmpty()) m_LastUploadTarget = target;
}

// Returns 0 when the menu refuses to show, before position and contents are touched. Otherwise the
// window goes to the scene's place on the screen, or to the last pointer position without a scene,
// and starts with no picture and the default choices.
int32_t SGS_SnapShot::SnapShot_Open(int32_t bringToFront, int32_t argument)
{
    m_Shown = 1;
    m_HideSeconds = -1.0f;
    if (!Menu_Show(bringToFront, argument, kFade)) return 0;
    MAT_Vector2 at = SGS_SceneInput::GetStaticLastPointerPosition();
    if (SGS_Scene* scene = m_Scene.Get())
    {
        at = scene->Scene_GetScreenOffset();
        if (DOB_Screen* screen = DOB_Screen::Screen_GetInstance()) at = screen->Screen_RelativeToPixel(at);
    }
    Menu_SetPosition(at, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
    SnapShot_Reset();
    SnapShot_SetMenuChoice(0);
    SnapShot_SetBackgroundChoice(1);
    SnapShot_PlaceControls();
    return 1;
}

int32_t SGS_SnapShot::SnapShot_Hide(float seconds, float delay)
{
    m_Shown = 0;
    m_HideSeconds = seconds;
    return Menu_Hide(seconds, delay);
}

// Closing the upload window is tied to the hide itself, so it also goes when the menu is hidden by
// another path than SnapShot_Hide. A refused hide leaves it open.
int32_t SGS_SnapShot::Menu_Hide(float duration, float delay)
{
    if (!SGS_Menu::Menu_Hide(duration, delay)) return 0;
    SnapShot_CloseUpload();
    return 1;
}

// ---- the frame ----

void SGS_SnapShot::SnapShot_Reset()
{
    // Puts the window back to framing: no picture, the stored format at its own zoom, the create
    // button ready to capture. m_SnapshotFile and m_Digest are left alone, and the upload handlers
    // depend on that, since they reset first and upload after.
    SnapShot_ShowBitmap(nullptr);
    const int32_t format = SGS_GetSnapshotFormat();
    SnapShot_SelectFormat(format);
    const float zoom = format >= 0 && format < kFormatCount ? m_Zooms[format] : 1.0f;
    SnapShot_SetZoom(zoom, kZoomSeconds);
    SnapShot_SetCreateButtonState(0);
    SnapShot_EnableClearButton(0);
}

// Writes the format to the option that SGS_GetSnapshotFormat reads back, so callers select first
// and reset afterwards; the frame's size is not changed here.
void SGS_SnapShot::SnapShot_SelectFormat(int32_t format)
{
    if (DAB_S32* option = SnapShotOption())
    {
        if (option->Value_GetCount() < 1) option->Value_SetCount(1);
        option->S32_SetValue(format, 0);
    }
    if (USI_Node* frame = Menu_FindNode(u"SnapshotFrameWindow"))
    {
        // The whole view has no frame to show, so the frame window is scaled to nothing; another
        // format brings it back.
        const float s = format == kWholeView ? 0.0f : 1.0f;
        frame->m_Scale = MAT_Vector3{s, s, s};
    }
    for (int32_t i = 0; i < kFormatCount; ++i)
    {
        // One character holds the number, so the button names work for at most ten formats,
        // Format0Button to Format9Button.
        const char16_t digit[2] = {char16_t(u'0' + i), 0};
        const std::u16string name = std::u16string(u"Format") + digit + u"Button";
        USI_Node* button = Menu_FindNode(name.c_str());
        USI_Node* found = button ? button->FindNodeByName(MOS_StringTemp(u"SelectedSwitch")) : nullptr;
        USI_Node_Switch* selected = USI_Node_Switch::DynamicCast(found);
        if (selected && selected->GetNumOfChildren() > 0) selected->SetActiveChild(i == format ? 1 : 0);
    }
}

void SGS_SnapShot::SnapShot_SetChannels(int32_t width, int32_t height, float seconds)
{
    // Even sides have whole halves, which the capture needs: its corners lie half a side from the
    // centre.
    m_Width.Channel_SetTarget(float(SnapShotEven(width)), 0.0f, seconds, -1.0f);
    m_Height.Channel_SetTarget(float(SnapShotEven(height)), 0.0f, seconds, -1.0f);
    // 0 x 0 marks the layout as out of date, so the next Menu_Update lays the frame out even if
    // the channels already hold the new values.
    m_LaidOutSize = MAT_Vector2{0.0f, 0.0f};
}

void SGS_SnapShot::SnapShot_SetZoom(float zoom, float seconds)
{
    // Written as a negation so that NaN also becomes the lower limit.
    if (!(zoom >= kZoomMin)) zoom = kZoomMin;
    if (zoom > kZoomMax) zoom = kZoomMax;
    const int32_t format = SGS_GetSnapshotFormat();
    const PIG_Point base = format >= 0 && format < kFormatCount ? m_FrameSizes[format] : PIG_Point{0, 0};
    if (format >= 0 && format < kFormatCount) m_Zooms[format] = zoom;
    // The zoom applies to the base size and not to the current one, so rounding does not add up
    // over several steps. A base width of 401 at 1.1 gives 441.1, floored to 441 and then made
    // 440.
    SnapShot_SetChannels(SnapShotTrunc(std::floor(float(base.x) * zoom)),
                         SnapShotTrunc(std::floor(float(base.y) * zoom)), seconds);
}

// Leaves the stored zooms alone, so the next SnapShot_Reset returns to the format's zoomed size.
void SGS_SnapShot::SnapShot_SetFrameSize(const PIG_Point& size, float seconds)
{
    SnapShot_SetChannels(size.x, size.y, seconds);
}

// State 0 is the button that captures, state 1 the one that puts the shown picture away. The click
// handler goes by m_PictureShown, so the two have to change together. The tooltip is copied from a
// text node, found inside the button for state 0 and in the window for state 1.
void SGS_SnapShot::SnapShot_SetCreateButtonState(int32_t state)
{
    USI_Node_Button* button = USI_Node_Button::DynamicCast(Menu_FindNode(u"SnapshotCreateButton"));
    if (!button) return;
    USI_Node_Switch* bitmaps =
        USI_Node_Switch::DynamicCast(button->FindNodeByName(MOS_StringTemp(u"SnapshotCreateBitmapSwitch")));
    if (bitmaps && bitmaps->GetNumOfChildren() > 0) bitmaps->SetActiveChild(state);
    USI_Node* tip = nullptr;
    if (state == 0)
        tip = button->FindNodeByName(MOS_StringTemp(u"CreateToolTipText"));
    else if (state == 1)
        tip = Menu_FindNode(u"ClearToolTipText");
    else
        return;
    if (USI_Node_ComplexText* complex = USI_Node_ComplexText::DynamicCast(tip))
        button->ToolTipText = complex->Text;
    else if (USI_Node_Text* text = USI_Node_Text::DynamicCast(tip))
        button->ToolTipText = text->Text;
}

void SGS_SnapShot::SnapShot_EnableClearButton(int32_t on)
{
    Menu_EnableControl(u"SnapshotClearButton", on);
}

// Null clears the picture. m_PictureShown changes even if the bitmap node is missing, as the
// create button and the upload go by it. The node is given the pointer, so the bitmap has to stay
// alive while it is shown.
void SGS_SnapShot::SnapShot_ShowBitmap(const PIG_Bitmap32* bitmap)
{
    m_PictureShown = bitmap ? 1 : 0;
    USI_Node_Bitmap* node = USI_Node_Bitmap::DynamicCast(Menu_FindNode(u"SnapshotBitmap"));
    if (!node) return;
    node->FileName = MOS_FileName();
    node->SourceBitmap = bitmap;
    node->SourceRegions = nullptr;
    node->SourceSize = bitmap ? bitmap->Bitmap_GetSize() : PIG_Point{0, 0};
    node->CreateResources(0);
}

void SGS_SnapShot::SnapShot_SetMenuChoice(int32_t state)
{
    if (USI_Node_Choice* choice = USI_Node_Choice::DynamicCast(Menu_FindNode(u"SnapMenuChoice")))
        choice->SetChoiceIndex(state == 1 ? 1 : 0);
}

void SGS_SnapShot::SnapShot_SetBackgroundChoice(int32_t state)
{
    if (USI_Node_Choice* choice = USI_Node_Choice::DynamicCast(Menu_FindNode(u"SnapBackgroundChoice")))
        choice->SetChoiceIndex(state == 1 ? 1 : 0);
    // Raised here as well, so that the interface hears the value even when the choice node is
    // missing; a state other than 1 counts as 0.
    SnapShot_RaiseBackground(state == 1 ? 1 : 0);
}

void SGS_SnapShot::SnapShot_PlaceControls()
{
    USI_Node* frame = Menu_FindNode(u"SnapshotFrameWindow");
    USI_Node* controls = Menu_FindNode(u"SnapshotControlsWindow");
    if (!frame || !controls) return;
    // Goes by the size shown, not the full one. A shown height of 300 puts the controls 150 + 10 =
    // 160 below the frame's position.
    const int32_t height = SnapShotTrunc(m_ShownSize.y);
    controls->m_Position = MAT_Vector3{
        frame->m_Position.x, frame->m_Position.y + float(height / 2 + kControlsGap), frame->m_Position.z};
}

float SGS_SnapShot::SnapShot_GetFitScale(float width, float height)
{
    const PIG_Rectangle area = SnapShotLayoutArea();
    // The negated comparisons also catch NaN; without an area or a size the frame stays unscaled.
    if (area.right <= area.left || area.bottom <= area.top || !(width > 0.0f) || !(height > 0.0f))
        return 1.0f;
    return SnapShotWindowEdges(Menu_GetWindow(), Menu_FindNode(u"SnapshotFrameWindow"),
                               Menu_FindNode(u"SnapshotControlsWindow"), width, height)
        .Fit(float(area.right - area.left), float(area.bottom - area.top));
}

// Moves the window by whole pixels so that its box lies in the layout area. The box comes from
// m_LaidOutSize and m_FrameScale, so both have to be up to date before the call.
void SGS_SnapShot::SnapShot_KeepInside(float duration)
{
    const PIG_Rectangle area = SnapShotLayoutArea();
    if (area.right <= area.left || area.bottom <= area.top) return;
    const SnapShotBox box =
        SnapShotWindowEdges(Menu_GetWindow(), Menu_FindNode(u"SnapshotFrameWindow"),
                            Menu_FindNode(u"SnapshotControlsWindow"), m_LaidOutSize.x, m_LaidOutSize.y)
            .At(m_FrameScale);
    if (box.Empty()) return;
    PIG_Point at;
    Menu_GetScreenPosition(at, 0, 0);
    const float x = float(at.x), y = float(at.y);
    const float dx =
        std::round(SnapShotShiftInto(x + box.x0, x + box.x1, float(area.left), float(area.right)));
    const float dy =
        std::round(SnapShotShiftInto(y + box.y0, y + box.y1, float(area.top), float(area.bottom)));
    if (dx == 0.0f && dy == 0.0f) return;
    // Calls the base method, because the override ends in SnapShot_KeepInside and would come back
    // here.
    SGS_Menu::Menu_SetPosition(MAT_Vector2{x + dx, y + dy}, 0, duration, MAT_Vector2{0.0f, 0.0f});
    SnapShot_PlaceControls();
}

void SGS_SnapShot::SnapShot_LayOutFrame(float width, float height)
{
    // Remembered so that Menu_Update notices a changed area and fits the frame again.
    m_FittedArea = SnapShotLayoutArea();
    // The factor comes first, as the sizes below follow from it. A side of 500 at 0.75 would be
    // 375 and is shown as 374.
    m_FrameScale = SnapShot_GetFitScale(width, height);
    // A frame shown smaller keeps even sides, so that its capture's corners lie on whole pixels.
    m_ShownSize = m_FrameScale >= 1.0f
                      ? MAT_Vector2{width, height}
                      : MAT_Vector2{float(SnapShotEven(SnapShotTrunc(width * m_FrameScale))),
                                    float(SnapShotEven(SnapShotTrunc(height * m_FrameScale)))};
    const float w = m_ShownSize.x, h = m_ShownSize.y;
    if (USI_Node_ScalableBitmap* border =
            USI_Node_ScalableBitmap::DynamicCast(Menu_FindNode(u"SnapshotFrame")))
        border->SetSize(w + kBorderWidth, h + kBorderHeight);
    for (const char16_t* name : {u"BackgroundBitmap", u"FlashBitmap"})
        if (USI_Node* node = Menu_FindNode(name)) node->m_Scale = MAT_Vector3{w, h, 1.0f};
    // The picture shown fills the frame it was made for.
    if (USI_Node* picture = Menu_FindNode(u"SnapshotBitmap"))
        picture->m_Scale =
            MAT_Vector3{width > 0.0f ? w / width : 1.0f, height > 0.0f ? h / height : 1.0f, 1.0f};
    SnapShot_PlaceControls();
    SnapShot_KeepInside(0.0f);
}

PIG_Point SGS_SnapShot::SnapShot_GetBaseFrameSize(int32_t format) const
{
    return format >= 0 && format < kFormatCount ? m_FrameSizes[format] : PIG_Point{0, 0};
}

float SGS_SnapShot::SnapShot_GetZoom(int32_t format) const
{
    return format >= 0 && format < kFormatCount ? m_Zooms[format] : 0.0f;
}

PIG_Point SGS_SnapShot::SnapShot_GetFrameSize() const
{
    // The full size at this moment, before the fit to the screen; during a zoom it lies on the way
    // to the new target.
    return PIG_Point{SnapShotTrunc(m_Width.Channel_GetValue()), SnapShotTrunc(m_Height.Channel_GetValue())};
}

PIG_Point SGS_SnapShot::SnapShot_GetShownFrameSize() const
{
    return PIG_Point{SnapShotTrunc(m_ShownSize.x), SnapShotTrunc(m_ShownSize.y)};
}

// ---- window slots ----

void SGS_SnapShot::Menu_Update(float time, float tickLength)
{
    // A channel with a pending segment or target counts as running even if it reports idle, since
    // Channel_Update still has to take that up.
    const auto running = [](const ADY_Channel& c)
    {
        return !c.Channel_IsIdle() || c.Channel_GetState() == ADY_Channel::STATE_SEGMENT_PENDING ||
               c.Channel_GetState() == ADY_Channel::STATE_TARGET_PENDING;
    };
    if (running(m_Width) || running(m_Height))
    {
        // The scene's clock drives the channels when the window belongs to a scene, else the time
        // passed in.
        SGS_Scene* scene = Member_GetScene();
        const float now = scene ? scene->Scene_GetTime() : time;
        m_Width.Channel_Update(now);
        m_Height.Channel_Update(now);
    }
    const float w = m_Width.Channel_GetValue(), h = m_Height.Channel_GetValue();
    constexpr float kEpsilon = 1.0f / 1048576.0f;
    // A new layout has three causes: a side that moved by more than 2^-20, the 0 x 0 mark, or a
    // changed layout area. m_LaidOutSize is set before the call, because SnapShot_KeepInside reads
    // it there.
    if (std::fabs(w - m_LaidOutSize.x) > kEpsilon || std::fabs(h - m_LaidOutSize.y) > kEpsilon ||
        (m_LaidOutSize.x == 0.0f && m_LaidOutSize.y == 0.0f) ||
        !SnapShotSameArea(SnapShotLayoutArea(), m_FittedArea))
    {
        m_LaidOutSize = MAT_Vector2{w, h};
        SnapShot_LayOutFrame(w, h);
    }
    SGS_Menu::Menu_Update(time, tickLength);
}

void SGS_SnapShot::Menu_SetPosition(const MAT_Vector2& pixelPoint, int32_t pointIsViewportRelative, float duration,
                                    const MAT_Vector2& spare)
{
    SGS_Menu::Menu_SetPosition(pixelPoint, pointIsViewportRelative, duration, spare);
    SnapShot_PlaceControls();
    // Corrects the move over the same duration, so a position asked for near the border is not
    // kept exactly.
    SnapShot_KeepInside(duration);
}

int32_t SGS_SnapShot::Menu_GetDensityScale(float& scale)
{
    scale = USI_Device::ScaleByScreenDpi(1.0f);
    return 1;
}

// Returns 0 for an event that was dealt with here and 1 for the rest. Controls are told apart by
// node name, so renaming a node cuts it off from its action.
int32_t SGS_SnapShot::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    USI_Node* source = event.source;
    if (!source) return 1;
    // Kept as a local, because name is a view into its buffer for the rest of the method.
    const MOS_StringTemp sender(source->m_Name.Get());
    const std::u16string_view name = SnapShotView(sender);
    const MOS_StringTemp kind(event.name);
    if (SnapShotIs(kind, u"ChoiceToggled"))
    {
        // Nothing to do yet: SnapShot_RequestPicture reads this choice when the picture is taken.
        if (name == u"SnapMenuChoice") return 0;
        if (name == u"SnapBackgroundChoice")
        {
            USI_Node_Choice* choice = USI_Node_Choice::DynamicCast(source);
            SnapShot_RaiseBackground(choice ? choice->GetChoiceIndex() : 1);
            return 0;
        }
        return 1;
    }
    if (!SnapShotIs(kind, u"ButtonReleased")) return 1;
    if (name == u"HideButton")
    {
        SnapShot_Hide(kFade, 0.0f);
        return 0;
    }
    // The number is matched from the end, as "Format2Button" ends in "2Button". A name with this
    // prefix but no known number is swallowed as well.
    if (name.substr(0, 6) == u"Format")
    {
        for (int32_t n = 0; n < kFormatCount; ++n)
        {
            const char16_t tail[8] = {char16_t(u'0' + n), u'B', u'u', u't', u't', u'o', u'n', 0};
            const std::u16string_view t(tail, 7);
            if (name.size() >= t.size() && name.substr(name.size() - t.size()) == t)
            {
                SnapShot_SelectFormat(n);
                SnapShot_Reset();
                return 0;
            }
        }
        return 0;
    }
    if (name == u"SnapshotCreateButton")
    {
        SnapShot_CloseUpload();
        // With a picture shown, the same button puts it away instead of taking another.
        if (m_PictureShown)
        {
            SnapShot_Reset();
            return 0;
        }
        // Forgets the previous file, so until the new conversion succeeds the upload handlers have
        // nothing to send.
        m_SnapshotFile = MOS_FileName();
        MOS_FileName file;
        if (SGS_SceneController* controller = SnapShotSceneController())
            controller->SceneController_MakeSnapShotFileName(file);
        SnapShot_RequestPicture(file);
        OS_GlobalEvents::GetInstance()->RequestSound.Event_Fire(Text(u"PhotoSoundEvent"));
        return 0;
    }
    if (name == u"SnapshotPlusButton" || name == u"SnapshotMinusButton")
    {
        // SnapShot_SetZoom clamps and stores the step, and SnapShot_Reset then takes up the stored
        // zoom: at 1.3 another plus stays at 1.3. From kWholeView on there is no zoom, and the
        // click just resets.
        const int32_t format = SGS_GetSnapshotFormat();
        if (format >= 0 && format < kWholeView)
            SnapShot_SetZoom(m_Zooms[format] + (name == u"SnapshotPlusButton" ? kZoomStep : -kZoomStep),
                             kZoomSeconds);
        SnapShot_Reset();
        return 0;
    }
    if (name == u"SnapshotClearButton")
    {
        // Opens the upload window; putting the picture away is the create button's part.
        SnapShot_OpenUpload();
        return 0;
    }
    if (name == u"SnapshotBrowseButton")
    {
        if (OS_Windows* os = OS_GetInstance()) os->OS_OpenDocument(os->OS_GetDataStorageLocation(1));
        return 0;
    }
    if (name == u"DetailedInfoButton")
    {
        USI_Node_Button* button = USI_Node_Button::DynamicCast(source);
        if (OS_Windows* os = OS_GetInstance(); os && button) os->OS_OpenDocument(MOS_FileName(button->Text));
        return 0;
    }
    return 1;
}

// ---- capture ----

uint32_t SGS_SnapShot::SnapShot_GetShotFlags(int32_t windows, int32_t keepFile)
{
    // The terms are bits: combined, never added (two ignored terms stay one bit).
    uint32_t flags = SHOT_BASE;
    // With windows 1 and keepFile 0 the result is SHOT_BASE, SHOT_DELETE and SHOT_WINDOWS
    // together.
    flags |= keepFile ? SHOT_IGNORED : SHOT_DELETE;
    flags |= windows ? SHOT_WINDOWS : SHOT_IGNORED;
    return flags;
}

// Starts the capture; the answer comes through SnapShot_OnSceneScreenShot. Without a scene or the
// flash window nothing is requested.
void SGS_SnapShot::SnapShot_RequestPicture(const MOS_FileName& file)
{
    SGS_Scene* scene = m_Scene.Get();
    USI_Node_Window* flash = USI_Node_Window::DynamicCast(Menu_FindNode(u"FlashWindow"));
    if (!scene || !flash) return;
    // Hidden first, so that the flash starts over if an earlier one is still showing.
    flash->Hide();
    flash->Show(0);
    if (!scene->SceneScreenShotEvent.Event_IsConnected(&m_Handlers[H_SCREEN_SHOT]))
        EVS_Connect(scene->SceneScreenShotEvent, scene, this, m_Handlers[H_SCREEN_SHOT],
                    &SGS_SnapShot::SnapShot_OnSceneScreenShot);
    USI_Node_Choice* menuChoice = USI_Node_Choice::DynamicCast(Menu_FindNode(u"SnapMenuChoice"));
    // SHOT_WINDOWS is asked for in the own avatar view, when the choice is missing, and for a
    // choice other than 0.
    const bool windows = SnapShot_IsOwnAvatarView() || !menuChoice || menuChoice->GetChoiceIndex() != 0;
    // Noted for the callbacks, as the stored format can change before they run. For the whole view
    // both corners stay at 0, 0.
    m_WholeView = SGS_GetSnapshotFormat() == kWholeView ? 1 : 0;
    m_ShotEnlarge = MAT_Vector2{1.0f, 1.0f};
    PIG_Point a{0, 0}, b{0, 0};
    if (!m_WholeView)
    {
        PIG_Point centre;
        Menu_GetScreenPosition(centre, 0, 1);
        // The frame as shown; its picture is enlarged to the full frame's.
        const PIG_Point size = SnapShot_GetShownFrameSize(), full = SnapShot_GetFrameSize();
        // Centre 500 and a shown width of 300 give the corners 350 and 650.
        a = PIG_Point{centre.x - size.x / 2, centre.y - size.y / 2};
        b = PIG_Point{centre.x + size.x / 2, centre.y + size.y / 2};
        // A frame shown 300 wide for a full 600 gives the factor 2. The test keeps a side of 0 out
        // of the division, and equal sizes leave the factors at 1, for which no scaling step is
        // added later.
        if (size.x > 0 && size.y > 0 && size != full)
            m_ShotEnlarge = MAT_Vector2{float(full.x) / float(size.x), float(full.y) / float(size.y)};
    }
    const uint32_t flags = SnapShot_GetShotFlags(windows ? 1 : 0, OS_GetDoNotTellFlag());
    if (SGS_SceneController* controller = SnapShotSceneController())
        controller->SceneController_ScreenShotRequest(scene, file, flags, a, b, Text());
}

void SGS_SnapShot::SnapShot_OnSceneScreenShot(
    const EVS_RecordT<int32_t, MOS_FileName, PIG_Bitmap<PIG_Color::BGRA_U8>*>& record)
{
    // The sender is known only while the handler is connected.
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    // The handler comes off before the outcome is looked at, so a failed capture leaves nothing
    // connected.
    m_Handlers[H_SCREEN_SHOT].Handler_DisconnectAll();
    // Taken and reset at once, so that the factors of this capture do not reach a later picture.
    const MAT_Vector2 enlarge = m_ShotEnlarge;
    m_ShotEnlarge = MAT_Vector2{1.0f, 1.0f};
    // A failed capture is dropped, and so is one whose scene was replaced in the meantime.
    if (record.Arg<0>() == 0 || !sender || sender != m_Scene.Get()) return;
    SnapShot_ConvertPicture(record.Arg<1>(), enlarge);
}

void SGS_SnapShot::SnapShot_LoadPicture(const MOS_FileName& file)
{
    SnapShot_ConvertPicture(file, MAT_Vector2{1.0f, 1.0f});
}

// Rewrites a picture as the file to upload, under the same name with .png or .jpg. It starts the
// job and returns; SnapShot_OnPictureConverted goes on from there. The exits on failure switch the
// loading animation off again.
void SGS_SnapShot::SnapShot_ConvertPicture(const MOS_FileName& file, MAT_Vector2 enlarge)
{
    m_Picture = file;
    SGS_Scene* scene = m_Scene.Get();
    // The room is noted now, so a later upload goes to the room the picture belongs to even if the
    // window has been given another scene. Without a room the id is 0, with which nothing is sent
    // to "room".
    m_RoomId = 0;
    m_OwnRoom = 0;
    if (DAB_Node* room = scene ? scene->Scene_GetRoomController() : nullptr)
    {
        const auto* id = room->FindNode<DAB_S32>(MOS_StringTemp(u"sceneid"));
        m_RoomId = id && id->Value_GetCount() > 0 ? id->S32_GetValue(0) : 0;
        if (RTTI_IsKindOf(room, SGD_ChatSceneController::GetStaticClass()))
            m_OwnRoom = static_cast<SGD_ChatSceneController*>(room)->ChatSceneController_IsOwnRoom() ? 1 : 0;
    }
    SnapShot_SetLoading(1);
    std::vector<uint8_t> bytes;
    if (!MOS_File::File_ReadContent(file, bytes))
    {
        SnapShotWarn("SGS_SnapShot::SnapShot_LoadPicture", u"the picture cannot be read");
        SnapShot_SetLoading(0);
        return;
    }
    USI_Node_Choice* background = USI_Node_Choice::DynamicCast(Menu_FindNode(u"SnapBackgroundChoice"));
    // PNG is chosen for the same pair of conditions under which SnapShot_RaiseBackground sends 0;
    // otherwise the picture becomes a JPEG.
    const bool png = SnapShot_IsOwnAvatarView() && background && background->GetChoiceIndex() == 0;
    MOS_FileName output(file);
    Text name(file.FileName_GetDirectory());
    name += file.FileName_GetName();
    name += Text(png ? u".png" : u".jpg");
    output.FileName_Set(MOS_StringTemp(name));
    PIG_PictureModifier* modifier = PIG_PictureModifier::GetStaticReference().Get();
    if (!modifier)
    {
        SnapShotWarn("SGS_SnapShot::SnapShot_LoadPicture", u"no picture modifier");
        SnapShot_SetLoading(0);
        return;
    }
    if (!modifier->PictureSequenceEnded.Event_IsConnected(&m_Handlers[H_CONVERTED]))
        EVS_Connect(modifier->PictureSequenceEnded, modifier, this, m_Handlers[H_CONVERTED],
                    &SGS_SnapShot::SnapShot_OnPictureConverted);
    auto* sequence = new PIG_PictureSequence(this, bytes, PIG_Picture::Picture_GetFormatOfFile(file),
                                             kConversionBudget, 1, output, kConversionQuality);
    // The clamp is added after the enlarging, so that the limit of 1920 a side holds for the
    // enlarged picture too.
    if (enlarge.x != 1.0f || enlarge.y != 1.0f)
        sequence->PictureSequence_AddOperator(SnapShotEnlarge(enlarge));
    sequence->PictureSequence_AddOperator(PIG_PictureOperatorClamp(PIG_Point{kConversionSide, kConversionSide}));
    // Set before the run, because the callback knows its job by this pointer. A newer conversion
    // overwrites it, and the result of the older one is then ignored.
    m_Conversion = sequence;
    if (modifier->PictureModifier_Run(sequence, 1, 1) == MOS_Executable::GetInvalidIdentifier())
    {
        // The callback cannot be counted on for a job that did not start, so its cleanup is done
        // here.
        m_Conversion = nullptr;
        m_Handlers[H_CONVERTED].Handler_DisconnectAll();
        SnapShot_SetLoading(0);
        return;
    }
    if (SGS_GetSnapshotFormat() == kWholeView)
    {
        // Later steps go by m_WholeView, as SnapShot_SelectFormat overwrites the stored format.
        // The frame size is set after the reset, which would otherwise replace it with the
        // format's own.
        m_WholeView = 1;
        SnapShot_SelectFormat(2);
        SnapShot_Reset();
        SnapShot_SetFrameSize(PIG_Point{kWholeViewFrame, kWholeViewFrame}, 0.0f);
    }
}

void SGS_SnapShot::SnapShot_OnPictureConverted(
    const EVS_RecordT<const MOS_Executable::EXECUTABLE_RESULT, const PIG_PictureSequence*>& record)
{
    // Another job of the shared modifier: not ours.
    if (!record.Arg<1>() || record.Arg<1>() != m_Conversion) return;
    m_Conversion = nullptr;
    m_Handlers[H_CONVERTED].Handler_DisconnectAll();
    const PIG_PictureSequence* sequence = record.Arg<1>();
    PIG_PictureModifier* modifier = PIG_PictureModifier::GetStaticReference().Get();
    // The digest is taken from the file just written, and m_SnapshotFile is set once both the job
    // and the digest have succeeded.
    if (record.Arg<0>() != MOS_Executable::ER_SUCCEEDED || !modifier ||
        !SGS_ComputeFileDigest(sequence->m_Destination, m_Digest))
    {
        SnapShot_SetLoading(0);
        return;
    }
    m_SnapshotFile = sequence->m_Destination;
    const PIG_Point frame = SnapShot_GetFrameSize();
    // The preview is clamped to the frame it will be shown in, or to 800 x 800 for the whole view.
    const PIG_Point size = m_WholeView ? PIG_Point{kWholeViewPreview, kWholeViewPreview} : frame;
    if (!modifier->PictureSequenceEnded.Event_IsConnected(&m_Handlers[H_PREVIEW]))
        EVS_Connect(modifier->PictureSequenceEnded, modifier, this, m_Handlers[H_PREVIEW],
                    &SGS_SnapShot::SnapShot_OnPreviewReady);
    // Reads the converted file and names no output; SnapShot_OnPreviewReady takes the bitmap from
    // m_Result.
    auto* preview = new PIG_PictureSequence(this, m_SnapshotFile, uint32_t(-1), 0, MOS_FileName(), kPreviewQuality);
    preview->PictureSequence_AddOperator(PIG_PictureOperatorClamp(size));
    m_Preview = preview;
    if (modifier->PictureModifier_Run(preview, 1, 1) == MOS_Executable::GetInvalidIdentifier())
    {
        m_Preview = nullptr;
        m_Handlers[H_PREVIEW].Handler_DisconnectAll();
        SnapShot_SetLoading(0);
    }
}

void SGS_SnapShot::SnapShot_OnPreviewReady(
    const EVS_RecordT<const MOS_Executable::EXECUTABLE_RESULT, const PIG_PictureSequence*>& record)
{
    // The null test matters when m_Preview is null itself, as two null pointers would compare
    // equal.
    if (!record.Arg<1>() || record.Arg<1>() != m_Preview) return;
    m_Preview = nullptr;
    m_Handlers[H_PREVIEW].Handler_DisconnectAll();
    SnapShot_SetLoading(0);
    if (record.Arg<0>() != MOS_Executable::ER_SUCCEEDED) return;
    // Kept in a member, because the bitmap node is given its address and shows it long after this
    // call.
    m_PreviewBitmap = record.Arg<1>()->m_Result;
    SnapShot_ShowBitmap(&m_PreviewBitmap);
    // The frame takes the preview's size, made even, at once: a clamped picture can be smaller
    // than the frame it was made for.
    SnapShot_SetFrameSize(m_PreviewBitmap.Bitmap_GetSize(), 0.0f);
    SnapShot_PlaceControls();
    SnapShot_SetCreateButtonState(1);
    SnapShot_EnableClearButton(1);
}

// ---- upload ----

int32_t SGS_SnapShot::SnapShot_IsOwnRoomWithoutImage()
{
    // A missing link anywhere from the scene to the room's list entry answers 0. Ownership is
    // asked of the current scene, while the entry is looked up by the id noted at the conversion.
    SGS_Scene* scene = m_Scene.Get();
    DAB_Node* room = scene ? scene->Scene_GetRoomController() : nullptr;
    if (!room || !RTTI_IsKindOf(room, SGD_ChatSceneController::GetStaticClass())) return 0;
    if (!static_cast<SGD_ChatSceneController*>(room)->ChatSceneController_IsOwnRoom()) return 0;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGP_RoomList* rooms = presence ? presence->Presence_GetRoomList() : nullptr;
    const SGP_Room* found = rooms ? rooms->RoomList_FindRoom(m_RoomId) : nullptr;
    return found && found->m_ImageURL.StringMemory_IsEmpty() ? 1 : 0;
}

void SGS_SnapShot::SnapShot_OpenUpload()
{
    SGS_Scene* scene = m_Scene.Get();
    SGS_Scene* own = Member_GetScene();
    // Needs a picture on show, the scene it shows, and the scene this window lives in, which holds
    // the upload window as a member.
    if (!scene || !own || !m_PictureShown) return;
    SnapShot_CloseUpload();
    SGS_ImageUpload* window = own->FindMember<SGS_ImageUpload>(u"upload");
    if (!window) window = own->CreateMember<SGS_ImageUpload>(MOS_StringTemp(u"upload"), nullptr, 1);
    m_UploadWindow.Reference_Assign(window);
    if (!window) return;
    const MAT_Vector2& mouse = SGS_SceneInput::GetStaticLastPointerPosition();
    window->ImageUpload_Start(PIG_Point{SnapShotTrunc(mouse.x), SnapShotTrunc(mouse.y)}, 1);
    // The empty key switches every option off first, so nothing stays enabled from an earlier
    // opening; then the targets that apply now are switched on.
    window->ImageUpload_SetOptionEnabled(Text(), 0);
    window->ImageUpload_SetOptionEnabled(Text(u"gallery"), 1);
    if (m_OwnRoom) window->ImageUpload_SetOptionEnabled(Text(u"room"), 1);
    window->ImageUpload_SetOptionEnabled(Text(u"user"), 1);
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGD_User* user = presence ? presence->Presence_GetUser() : nullptr;
    if (user && user->m_Afid == 1 &&
        SGI_Role<SGI_TutorialApplets>().TutorialApplets_OwnAvatarOwnsScene(scene))
        window->ImageUpload_SetOptionEnabled(Text(u"avatar"), 1);
    // The last target used wins, then the user's picture if there is none yet, then the own room's
    // if it has none, else the gallery.
    Text preselect(u"gallery");
    if (!m_LastUploadTarget.StringMemory_IsEmpty())
        preselect = m_LastUploadTarget;
    else if (user && user->m_ImageURL.StringMemory_IsEmpty())
        preselect = Text(u"user");
    else if (SnapShot_IsOwnRoomWithoutImage() && m_OwnRoom)
        preselect = Text(u"room");
    window->ImageUpload_SelectOption(preselect);
    // SnapShot_CloseUpload takes these three connections off again.
    EVS_Connect(window->UploadSelected, window, this, m_Handlers[H_UPLOAD_SELECTED],
                &SGS_SnapShot::SnapShot_OnUploadSelected);
    EVS_Connect(window->UploadToWallSelected, window, this, m_Handlers[H_UPLOAD_TO_WALL],
                &SGS_SnapShot::SnapShot_OnUploadToWallSelected);
    EVS_Connect(window->CancelSelected, window, this, m_Handlers[H_UPLOAD_CANCELLED],
                &SGS_SnapShot::SnapShot_OnUploadCancelled);
}

void SGS_SnapShot::SnapShot_CloseUpload()
{
    SGS_ImageUpload* window = m_UploadWindow.Get();
    // The reference is emptied first, so a nested call finds no window and returns. The handlers
    // come off before the window is deleted, which its owning factory does.
    m_UploadWindow.Reference_Assign(nullptr);
    if (!window) return;
    EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectHandlers(this, window);
    if (auto* factory = static_cast<DAB_Factory*>(window->Node_GetListOwner()))
    {
        DAB_Node* node = window;
        factory->Factory_DeleteNode(&node, 0, 0);
    }
}

// The callers use type 0 for the gallery and 2 for the room, both with the room id, and 1 for the
// user and 3 for the avatar, both with the user id. The wall flag and a text go with type 0.
void SGS_SnapShot::SnapShot_Upload(int32_t type, int32_t id, bool wall, const Text& text)
{
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    if (assets) assets->AssetController_UploadImage(m_SnapshotFile, type, id, wall, text);
}

void SGS_SnapShot::SnapShot_OnUploadSelected(const EVS_RecordT<Text>& record)
{
    // Copied before the window is closed, as the record comes from an event of the window being
    // deleted.
    const Text target = record.Arg<0>();
    SnapShot_CloseUpload();
    SnapShot_Reset();
    uint8_t digest[16];
    // Tests the name first, then reads the file again and compares the 16 digest bytes, so a
    // changed, deleted or not yet converted picture stops the upload.
    const bool same = !m_SnapshotFile.FileName_GetFullName().StringMemory_IsEmpty() &&
                      SGS_ComputeFileDigest(m_SnapshotFile, digest) &&
                      std::equal(digest, digest + 16, m_Digest);
    if (!same)
    {
        SnapShotWarn("SGS_SnapShot::SnapShot_OnUploadSelected", u"the picture changed or went; nothing uploaded");
        return;
    }
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGD_User* user = presence ? presence->Presence_GetUser() : nullptr;
    const int32_t own = user ? user->m_UserId : 0;
    const std::u16string_view t(target.StringMemory_GetText(), size_t(target.StringMemory_GetLength()));
    if (t == u"user")
        SnapShot_Upload(1, own, false, Text());
    else if (t == u"room")
    {
        // An id of 0 means that no room was noted, so nothing is sent.
        if (m_RoomId > 0) SnapShot_Upload(2, m_RoomId, false, Text());
    }
    else if (t == u"gallery")
        SnapShot_Upload(0, m_RoomId, false, Text());
    else if (t == u"avatar")
        SnapShot_Upload(3, own, false, Text());
    // Becomes the preselection the next time the upload window opens.
    m_LastUploadTarget = target;
    SnapShot_Hide(kFade, 0.0f);
}

void SGS_SnapShot::SnapShot_OnUploadToWallSelected(const EVS_RecordT<Text>& record)
{
    // Here the text is the user's comment and not a target key, so the target is fixed: the
    // gallery, with the wall flag set.
    const Text text = record.Arg<0>();
    SnapShot_CloseUpload();
    SnapShot_Reset();
    uint8_t digest[16];
    if (m_SnapshotFile.FileName_GetFullName().StringMemory_IsEmpty() ||
        !SGS_ComputeFileDigest(m_SnapshotFile, digest) || !std::equal(digest, digest + 16, m_Digest))
    {
        SnapShotWarn("SGS_SnapShot::SnapShot_OnUploadToWallSelected", u"the picture changed or went; nothing uploaded");
        return;
    }
    SnapShot_Upload(0, m_RoomId, true, text);
    m_LastUploadTarget = Text(u"gallery");
    SnapShot_Hide(kFade, 0.0f);
}

void SGS_SnapShot::SnapShot_OnUploadCancelled(const EVS_RecordT<>&)
{
    // The picture and its file stay, so the upload window can be opened again.
    SnapShot_CloseUpload();
}
