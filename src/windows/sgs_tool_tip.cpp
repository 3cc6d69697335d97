/*
 * Keeps one tooltip window that other windows share by raising show and hide events on the
 * interface controller. A show request records its owner, measures and places the text, and only
 * then fades the tip in. The owner decides who may hide it again and whether input in another
 * scene should remove it. Minimizing the application hides it regardless of owner.
 */
#include "windows/sgs_tool_tip.h"

#include "picture/font/pig_font.h"
#include "picture/font/pig_text_output.h"
#include "platform/os_input_message.h"
#include "render/material/dob_screen.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/usi_device.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <cmath>

RTTI_DEFINE_CLASS(SGS_ToolTip, "SGS_ToolTip", SGS_Menu)

namespace
{
// v + (v mod 2) with the remainder of truncating division: odd values move one step from zero.
int32_t ToolTipEven(int32_t value)
{
    // Gives 8 for 7, 6 for 6 and -8 for -7. Even sizes can be halved without losing a pixel when
    // the tip is centred.
    return value + value % 2;
}

// Truncated to a whole number, saturating; NaN counts as 0.
int32_t ToolTipWhole(float value)
{
    // NaN is the one value that does not equal itself.
    if (!(value == value)) return 0;
    // The bounds are the largest floats that fit in 32 bits, so the conversion cannot overflow.
    return int32_t(std::clamp(std::trunc(value), -2147483520.0f, 2147483520.0f));
}

// The main canvas's layout rectangle; the screen's size without a main canvas.
PIG_Rectangle ToolTipLayoutArea()
{
    const DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    if (const DOB_Canvas* canvas = screen->Screen_GetMainCanvas()) return canvas->Canvas_GetRect(1);
    return PIG_Rectangle{0, 0, screen->Screen_GetSize().x, screen->Screen_GetSize().y};
}
} // namespace

SGS_ToolTip::SGS_ToolTip()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // The window is scaled by the screen density later, so the limit is divided by it here: at a
    // scale of 1.5 the text may use two thirds of kMaximumWidth in layout units. It is also capped
    // at the main canvas's width.
    m_MaximumWidth = kMaximumWidth / USI_Device::ScaleByScreenDpi(1.0f);
    if (const DOB_Canvas* canvas = DOB_Screen::Screen_GetInstance()->Screen_GetMainCanvas())
    {
        const PIG_Rectangle& area = canvas->Canvas_GetRect(1);
        m_MaximumWidth = std::min(m_MaximumWidth, float(area.right - area.left));
    }
}

SGS_ToolTip::~SGS_ToolTip()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGS_ToolTip::Menu_GetDensityScale(float& scale)
{
    scale = USI_Device::ScaleByScreenDpi(1.0f);
    return 1;
}

// Loads the window and connects its sources without showing it; the first show event does that. A
// source that does not exist is skipped.
void SGS_ToolTip::ToolTip_Start()
{
    Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
    const SGS_SceneServices& services = SGS_GetSceneServices();
    if (SGI_InterfaceController* controller = SGI_InterfaceController::GetInstance())
    {
        EVS_Connect(controller->ShowToolTip, controller, this, m_Handlers[H_SHOW_TOOL_TIP],
                    &SGS_ToolTip::OnShowToolTipImplementation);
        EVS_Connect(controller->HideToolTip, controller, this, m_Handlers[H_HIDE_TOOL_TIP],
                    &SGS_ToolTip::OnHideToolTipImplementation);
    }
    if (services.applicationController && services.applicationMinimized)
        EVS_Connect(*services.applicationMinimized, services.applicationController, this,
                    m_Handlers[H_APPLICATION_MINIMIZED], &SGS_ToolTip::OnApplicationMinimizedImplementation);
    if (SGS_SceneController* sceneController =
            SGS_SceneHost::SceneHost_SceneController())
        EVS_Connect(sceneController->UserInput, sceneController, this, m_Handlers[H_USER_INPUT],
                    &SGS_ToolTip::OnUserInputImplementation);
}

// Measures the text, sizes the text node and frame to it, then positions the window. It must run
// after ToolTip_Start, which loads the nodes it looks up.
void SGS_ToolTip::ToolTip_Layout(const PIG_Point& anchor)
{
    USI_Node_Window* window = Menu_GetWindow();
    USI_Node_Text* text =
        window ? USI_Node_Text::DynamicCast(window->FindNodeByName(u"ToolTipText")) : nullptr;
    if (!text) return;
    PIG_Font* font = PIG_FontManager::FontManager_GetInstance()->GetFont(text->FontName, 0);
    USI_Node_ScalableBitmap* background =
        USI_Node_ScalableBitmap::DynamicCast(window->FindNodeByName(u"ToolTipBackground"));
    // Read once only, because the frame is resized further down and its size would then include an
    // earlier tip's text. Without a background node the margins keep their previous values.
    if (m_MarginFromLayoutPending)
    {
        // The frame's designed size is the room around the text.
        if (background)
        {
            m_HorizontalMargin = background->Size.x;
            m_VerticalMargin = background->Size.y;
        }
        m_MarginFromLayoutPending = 0;
    }

    const int32_t wrapWidth = ToolTipEven(ToolTipWhole(m_MaximumWidth));
    m_Width = wrapWidth;
    // A bitmap one row high is enough, as it serves only as the target for measuring wrapped text;
    // its width is kept at 1 or more.
    PIG_Bitmap16 scratch;
    scratch.Reconstruct(std::max(wrapWidth, 1), 1);
    PIG_TextOutput output;
    output.m_Target = &scratch;
    output.m_Clip = PIG_Rectangle{0, 0, wrapWidth, 1};
    output.m_Font = font;
    output.m_Wrap = 1;
    output.TextOutput_SetText(m_Text);
    const int32_t measured = output.TextOutput_GetWidth();
    const int32_t margin = ToolTipWhole(m_HorizontalMargin);
    // Short text is widened to the margin and long text is held to the maximum. With a margin of
    // 20 and a large maximum, a measured 13 becomes 20 and a measured 75 becomes 75, then 76 once
    // made even.
    const int32_t textWidth = measured < margin ? margin : std::min(measured, ToolTipWhole(m_MaximumWidth));
    int32_t width = ToolTipEven(textWidth);
    int32_t height = ToolTipEven(output.TextOutput_GetHeight());
    // A tip of someone else's long text is cut to what the main canvas can show with the tip's
    // margins: the text node's bitmap stays within the size a bitmap may have.
    const PIG_Rectangle area = ToolTipLayoutArea();
    int32_t tallest = area.bottom - area.top - ToolTipWhole(m_VerticalMargin) - 2 * kScreenMargin;
    // Rounded down here, unlike the other sizes, so that the limit is not exceeded: 575 becomes
    // 574. A canvas smaller than the margins gives 0.
    tallest = std::max(tallest - tallest % 2, 0);
    height = std::min(height, tallest);

    // The area gets up to 16 extra units of width beyond the measured text, within the maximum.
    text->TextAreaSize = MAT_Vector2{std::min(float(width + 16), m_MaximumWidth), float(height)};
    text->m_Position = MAT_Vector3{float(-width / 2), 0.0f, 0.0f};
    text->Text = m_Text;
    text->ReleaseResources();
    text->CreateResources(1);

    // Rounded again because the margin may be odd: 21 + 76 = 97 becomes 98.
    width = ToolTipEven(margin + width);
    height = ToolTipEven(ToolTipWhole(m_VerticalMargin) + height);
    m_Width = width;
    m_Height = height;
    if (background) background->SetSize(float(width), float(height));

    // The tip's top left lies below the pointer; the tip with its margin is fitted into the canvas
    // that holds the pointer.
    const int32_t hw = width / 2, hh = height / 2;
    // The position is given by the tip's centre. For an anchor of (100, 200) and a size of 98 by
    // 40, the centre is 149 across and 220 plus kPointerGap down.
    const PIG_Point centre{anchor.x + hw, anchor.y + kPointerGap + hh};
    const PIG_Rectangle box{anchor.x - kScreenMargin, anchor.y + kPointerGap - kScreenMargin,
                            anchor.x + 2 * hw + kScreenMargin,
                            anchor.y + kPointerGap + 2 * hh + kScreenMargin};
    // The box includes the screen margin on all sides, so the shift that fits it also keeps the
    // tip that far from the canvas edge.
    const PIG_Point shift =
        DOB_Screen::Screen_GetInstance()->Screen_GetOffsetToFitCanvas(anchor, 0, box, PIG_Point{0, 0});
    Menu_SetPosition(MAT_Vector2{float(centre.x + shift.x), float(centre.y + shift.y)}, 0, 0.0f,
                     MAT_Vector2{0.0f, 0.0f});
}

// With the owner forgotten, later input and hide requests naming that owner no longer act on the
// tip.
void SGS_ToolTip::ToolTip_HideAndForget(float duration)
{
    Menu_Hide(duration, 0.0f);
    m_Owner.Reference_Assign(nullptr);
}

void SGS_ToolTip::OnShowToolTipImplementation(const EVS_RecordT<DAB_Node*, Text, PIG_Point>& record)
{
    DAB_Node* owner = record.Arg<0>();
    m_Owner.Reference_Assign(RTTI_IsKindOf(owner, DAB_Node::GetStaticClass()) ? owner : nullptr);
    m_Text = record.Arg<1>();
    // Laid out before it is shown, so the tip does not appear with the previous text's size or
    // place.
    ToolTip_Layout(record.Arg<2>());
    Menu_BringToFront(0, 1);
    Menu_Show(0, 0, kFadeDuration);
}

void SGS_ToolTip::OnHideToolTipImplementation(const EVS_RecordT<DAB_Node*>& record)
{
    // A window hides only its own tip.
    DAB_Node* owner = record.Arg<0>();
    // A request without an owner hides any tip. One from a window whose tip has already been
    // replaced is ignored, so it cannot remove the newer tip.
    if (owner && owner != m_Owner.Get()) return;
    ToolTip_HideAndForget(kFadeDuration);
}

void SGS_ToolTip::OnApplicationMinimizedImplementation(const EVS_RecordT<>&)
{
    ToolTip_HideAndForget(kFadeDuration);
}

void SGS_ToolTip::OnUserInputImplementation(const EVS_RecordT<SGS_Scene*, const OS_InputMessage*>& record)
{
    DAB_Node* owner = m_Owner.Get();
    // Only a scene member has a scene to compare; tips of other owners, or of none, are left
    // alone.
    if (!RTTI_IsKindOf(owner, SGS_Member::GetStaticClass())) return;
    if (record.Arg<0>() == static_cast<SGS_Member*>(owner)->Member_GetScene()) return;
    // Input in another scene removes the tip at once, without the fade.
    ToolTip_HideAndForget(0.0f);
}
