// The balloon's geometry and animation: the content measure, the nine-part frame, the tail, the
// colours, the glide and the per-frame step.
#include "ui/observers/aui_balloon.h"

#include "chat/sgc_chat_message.h"
#include "picture/font/pig_font.h"
#include "picture/font/pig_text_output.h"
#include "platform/os_time.h"
#include "ui/usi_device.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <typeinfo>

namespace
{
constexpr const char* kBalloonLayoutMethod = "AUI_Balloon::Resize";
// Logged by the setters that fall back to m_Window when their window argument is null and find no
// window there either.
constexpr const char16_t* kBalloonNotCloned = u"No balloon USI has been cloned yet.";

// Rounds odd values up: 181 becomes 182 and -5 becomes -4. Even content sizes keep the halves
// taken by the frame code whole.
int32_t BalloonLayoutEven(int32_t value)
{
    return value % 2 ? value + 1 : value;
}

// Differs from BalloonLayoutEven below zero, because the remainder keeps the sign of the value: 5
// becomes 6, but -5 becomes -6.
int32_t BalloonLayoutOddAway(int32_t value)
{
    return value + value % 2;
}

// A null root gives null, so a search can be chained onto the result of another search or cast
// without a check between them.
USI_Node* BalloonLayoutFind(USI_Node* root, const char16_t* name)
{
    return root ? root->FindNodeByName(MOS_StringTemp(name)) : nullptr;
}

// The node as a group, or null; the node types a balloon is made of answer from their exact type.
USI_Node_Group* BalloonLayoutGroupOf(USI_Node* node)
{
    // The node must not be null. The cast to a reference makes typeid report the object's real
    // type, and the exact comparisons settle the common node types without a DynamicCast; other
    // types still go through it.
    const std::type_info* type = &typeid(static_cast<RTI_Class&>(*node));
    if (type == &typeid(USI_Node_Bitmap) || type == &typeid(USI_Node_Text)) return nullptr;
    if (type == &typeid(USI_Node_Group) || type == &typeid(USI_Node_Switch))
        return static_cast<USI_Node_Group*>(node);
    return USI_Node_Group::DynamicCast(node);
}

// The walk of USI_Node_Group::FindNodeByName below a group whose own name is none of the open names,
// for several names at once: the children's names, then each child group's subtree in turn (other
// nodes only compare their own name). Each name (none empty) gets its first match in that order.
template <size_t N>
void BalloonLayoutFindBelow(USI_Node_Group* group, const MOS_StringTemp (&names)[N], USI_Node* (&found)[N],
                            size_t& open)
{
    // Runs before the loops, which dereference the children without a null check.
    group->CompactChildren();
    for (USI_Node* child : group->m_Children)
    {
        const int32_t length = child->m_Name.StringMemory_GetLength();
        // A nameless child cannot match, and the test of the last unit below would read in front
        // of its text.
        if (length == 0) continue;
        const char16_t* text = child->m_Name.StringMemory_GetText();
        // The last unit first: the pieces' names differ there.
        for (size_t i = 0; i < N; ++i)
            if (names[i].m_Length == length && names[i].m_Text[length - 1] == text[length - 1] && !found[i] &&
                std::memcmp(names[i].m_Text, text, sizeof(char16_t) * size_t(length)) == 0)
            {
                // The test of found[i] above keeps the first match. A later node of the same name
                // neither replaces it nor lowers the open count a second time, so zero open names
                // means that the whole walk can stop.
                found[i] = child;
                --open;
            }
    }
    // Descends only after the names of this level have been compared, so a direct child wins over
    // a deeper node of the same name. The recursion shares the open count and ends early once it
    // is zero.
    for (size_t i = 0; open > 0 && i < group->m_Children.size(); ++i)
        if (USI_Node_Group* below = BalloonLayoutGroupOf(group->m_Children[i]))
            BalloonLayoutFindBelow(below, names, found, open);
}

// Each name as root->FindNodeByName(name) finds it, in one walk.
template <size_t N>
void BalloonLayoutFindAll(USI_Node* root, const MOS_StringTemp (&names)[N], USI_Node* (&found)[N])
{
    // Results line up by index with the names, and a name without a match leaves null. A root that
    // is no group is asked name by name, and a null root yields null for all of them.
    USI_Node_Group* group = root ? USI_Node_Group::DynamicCast(root) : nullptr;
    if (!group)
    {
        for (size_t i = 0; i < N; ++i) found[i] = root ? root->FindNodeByName(names[i]) : nullptr;
        return;
    }
    size_t open = 0;
    for (size_t i = 0; i < N; ++i)
    {
        // The root's own name counts as a match too and comes before its children, as in a single
        // search.
        found[i] = USI_IsEqual(group->m_Name, names[i]) ? group : nullptr;
        if (!found[i]) ++open;
    }
    if (open > 0) BalloonLayoutFindBelow(group, names, found, open);
}

// The size of a frame piece's bitmap; zero when the node is none or has no picture.
MAT_Vector2 BalloonPieceSize(USI_Node* node)
{
    MAT_Vector2 offset{0.0f, 0.0f}, size{0.0f, 0.0f};
    if (USI_Node_Bitmap* bitmap = USI_Node_Bitmap::DynamicCast(node)) bitmap->GetExtent(offset, size);
    return size;
}

// The node must not be null. World coordinates include the movement of parent nodes, so a corner
// that shifts because its parent was moved is noticed as well.
MAT_Vector3 BalloonWorldPosition(USI_Node* node)
{
    MAT_CoordinateSystem world;
    node->GetWorldTransform(world);
    return world.origin;
}

// The screen factor: widths in screen pixels become UI units by floor(W / f).
int32_t BalloonUnits(int32_t width)
{
    // With a factor of 1.5, for example, 301 pixels become floor(200.67) = 200 units.
    const float f = USI_Device::ScaleByScreenDpi(1.0f);
    return int32_t(std::floor(float(width) / f));
}
} // namespace

void AUI_Balloon::Balloon_SetSize(int32_t minimumWidth, int32_t maximumWidth, int32_t horizontalPadding,
                                  int32_t verticalPadding)
{
    // Stores the limits without laying anything out; they take effect at the next resize by
    // content kind. The widths are screen pixels, converted there by BalloonUnits. The paddings
    // reach the frame for text, while picture kinds replace them.
    m_MinimumWidth = BalloonLayoutOddAway(minimumWidth);
    m_MaximumWidth = BalloonLayoutOddAway(maximumWidth);
    m_HorizontalPadding = horizontalPadding;
    m_VerticalPadding = verticalPadding;
}

void AUI_Balloon::Balloon_SetScale(float x)
{
    if (m_Window) m_Window->m_Scale = MAT_Vector3{x, x, 1.0f};
}

void AUI_Balloon::Balloon_SetText(USI_Node_Window* window, const Text& text)
{
    // The text is stored first because the layout measures and displays m_Text. With a null window
    // the text is still kept and the layout is skipped.
    m_Text = text;
    Resize(window, MIME_TEXT);
}

void AUI_Balloon::BindPicture(USI_Node* node)
{
    USI_Node_Bitmap* bitmap = USI_Node_Bitmap::DynamicCast(node);
    if (!bitmap) return;
    // Scale and tint are reset so that the picture appears at its own size and in its own colours,
    // whatever the template node had.
    bitmap->m_Scale = MAT_Vector3{1.0f, 1.0f, 1.0f};
    bitmap->m_Color = PIG_Color::RGBA_F32{1.0f, 1.0f, 1.0f, 1.0f};
    bitmap->SetSourcePicture(&m_Picture);
    // The old resources are dropped and new ones created after the source is set, so that they are
    // built from the new picture.
    bitmap->ReleaseResources();
    bitmap->CreateResources(1);
}

void AUI_Balloon::Resize(USI_Node_Window* window, int32_t mimeType)
{
    if (!window) return;
    ResizeWithText(window, mimeType, USI_Node_Text::DynamicCast(BalloonLayoutFind(window, u"BalloonText")));
}

void AUI_Balloon::ResizeWithText(USI_Node_Window* window, int32_t mimeType, USI_Node_Text* text)
{
    if (!window) return;
    const int32_t maximum = BalloonUnits(m_MaximumWidth);
    int32_t measuredWidth = 0, measuredHeight = 0;
    if (text)
    {
        PIG_Bitmap16 target;
        // The target serves measuring alone: one pixel high and as wide as the text may get. The
        // lower bound of 1 keeps the bitmap from having an empty side when the maximum is zero or
        // negative.
        target.Reconstruct(std::max(maximum, 1), 1);
        PIG_TextOutput output;
        output.m_Target = &target;
        output.m_Clip = PIG_Rectangle{0, 0, std::max(maximum, 1), 1};
        output.m_Font = PIG_FontManager::FontManager_GetInstance()->GetFont(text->FontName, 0);
        output.m_Wrap = 1;
        // The text goes in after target, font and wrapping are set, since the width and height
        // read next depend on them.
        output.TextOutput_SetText(MOS_StringTemp(m_Text));
        measuredWidth = std::min(output.TextOutput_GetWidth(), 1024);
        measuredHeight = output.TextOutput_GetHeight();
    }
    // The content width is the measured width held between the limits, then made even. With limits
    // 100 and 300, a measure of 80 gives 100, 181 gives 182 and 400 gives 300.
    int32_t c = BalloonUnits(m_MinimumWidth);
    if (measuredWidth >= c) c = std::min(maximum, measuredWidth);
    c = BalloonLayoutEven(c);
    int32_t h = BalloonLayoutEven(measuredHeight);
    // The text area is up to 16 units wider than the measured content, but stays within the
    // maximum.
    const int32_t areaWidth = std::min(c + 16, maximum);
    // Another user's text may be of any length: the area stays within what a text node can draw.
    const int32_t tallest =
        int32_t(std::min<int64_t>(PIG_BITMAP_MAX_SIDE, PIG_BITMAP_MAX_PIXELS / std::max(areaWidth, 1))) & ~1;
    if (h > tallest)
    {
        Warn(kBalloonLayoutMethod, u"text too long: cut to the tallest text area");
        h = tallest;
    }
    // Area and text are set before the resources are rebuilt, so that the new ones match the new
    // layout.
    if (text)
    {
        text->TextAreaSize = MAT_Vector2{float(areaWidth), float(h)};
        text->Text = m_Text;
        text->ReleaseResources();
        text->CreateResources(1);
    }

    // Starting values for a text balloon; the picture kinds below replace the content size and
    // paddings.
    int32_t cw = c, ch = h, px = m_HorizontalPadding, py = m_VerticalPadding;
    const int32_t pw = m_Picture.Bitmap_GetWidth(), ph = m_Picture.Bitmap_GetHeight();
    switch (mimeType)
    {
    case MIME_TEXT:
        break;
    case MIME_IMAGE:
    case MIME_SOUND:
    case MIME_SMILEY:
    case MIME_LINK:
    {
        // A picture defines the content by itself, without padding. If a side is zero, the image
        // nodes stay untouched, but the frame is still laid out below.
        cw = pw;
        ch = ph;
        px = py = 0;
        if (pw == 0 || ph == 0)
        {
            Warn(kBalloonLayoutMethod, u"illegal bitmap");
            break;
        }
        // The switch child and the holder name below must be chosen alike, as the switch shows one
        // child while the picture is bound to the named node.
        const int32_t child = mimeType == MIME_SOUND ? 2 : mimeType == MIME_SMILEY ? 0 : 1;
        if (USI_Node_Switch* images =
                USI_Node_Switch::DynamicCast(BalloonLayoutFind(window, u"BalloonImageSwitch")))
            images->SetActiveChild(child);
        const char16_t* holder = mimeType == MIME_SOUND    ? u"SoundPicture"
                                 : mimeType == MIME_SMILEY ? u"DefaultPicture"
                                                           : u"ImagePicture";
        USI_Node* node = BalloonLayoutFind(window, holder);
        if (!USI_Node_Bitmap::DynamicCast(node))
            Warn(kBalloonLayoutMethod, u"bitmap node not found");
        else
            BindPicture(node);
        break;
    }
    case MIME_PAIR_ANIM:
    {
        // Negative y is up. With a text 20 high and a picture 64 high, the image switch moves down
        // by 10 and the text goes to -64 / 2 - 6 = -38.
        if (!m_Text.StringMemory_IsEmpty())
        {
            if (USI_Node* images = BalloonLayoutFind(window, u"BalloonImageSwitch"))
                images->m_Position = MAT_Vector3{0.0f, float(h) * 0.5f, 0.0f};
            if (text)
            {
                // Shifts the text left under a wider picture: with c = 100 and a picture width of
                // 160 this gives 42 - 80 = -38. Otherwise the text returns to 0, which also clears
                // an earlier shift.
                text->m_Position.x = pw > c ? float(c - 16) * 0.5f - float(pw) * 0.5f : 0.0f;
                text->m_Position.y = float(ph) * -0.5f - 6.0f;
                text->m_Position.z = 0.0f;
            }
            // The frame must hold the wider of the two, here 160.
            cw = std::max(pw, c);
        }
        else
            cw = pw;
        ch = ph;
        if (pw == 0 || ph == 0)
        {
            Warn(kBalloonLayoutMethod, u"illegal bitmap");
            break;
        }
        // Replaces the configured paddings: a picture 64 high gets a frame content of 64 + 2 * 8 =
        // 80.
        px = 0;
        py = 8;
        if (USI_Node_Switch* images =
                USI_Node_Switch::DynamicCast(BalloonLayoutFind(window, u"BalloonImageSwitch")))
            images->SetActiveChild(0);
        USI_Node* node = BalloonLayoutFind(window, u"DefaultPicture");
        if (!USI_Node_Bitmap::DynamicCast(node))
            Warn(kBalloonLayoutMethod, u"bitmap node not found");
        else
        {
            node->m_Position = MAT_Vector3{4.0f, 0.0f, 0.0f};
            BindPicture(node);
        }
        break;
    }
    default:
        // Content kinds without a case, MIME_NONE among them, still get a frame around the
        // measured text.
        Warn(kBalloonLayoutMethod, u"unhandled MIME type");
        break;
    }
    // The padding applies on both sides of each axis, hence the doubling.
    Resize(window, cw + 2 * px, ch + 2 * py);
}

void AUI_Balloon::Resize(USI_Node_Window* window, int32_t w, int32_t h)
{
    if (!window)
    {
        Warn(kBalloonLayoutMethod, u"Invalid pointer for _Balloon. Must not be NULL.");
        return;
    }
    // The corners are taken from the balloon's own window, even when another window is being laid
    // out. Their places must be read before the frame changes, because the icon and the menu
    // button are moved relative to them.
    USI_Node* corner0 = m_Window ? BalloonLayoutFind(m_Window, u"B_0") : nullptr;
    USI_Node* corner9 = m_Window ? BalloonLayoutFind(m_Window, u"B_9") : nullptr;
    const MAT_Vector3 before0 = corner0 ? BalloonWorldPosition(corner0) : MAT_Vector3{0.0f, 0.0f, 0.0f};
    const MAT_Vector3 before9 = corner9 ? BalloonWorldPosition(corner9) : MAT_Vector3{0.0f, 0.0f, 0.0f};
    // Nothing below renames a node or moves it between groups: what is found once stays what a new
    // search would find.
    USI_Node* background = BalloonLayoutFind(window, u"Background");
    if (background) Balloon_ArrangeFrame(background, w, h);
    USI_Node* border = BalloonLayoutFind(window, u"Border");
    if (border) Balloon_ArrangeFrame(border, w, h);
    if (m_Window)
    {
        if (USI_Node* icon = BalloonLayoutFind(m_Window, u"IconSwitch"); icon && corner0)
        {
            // The icon follows the first corner by the distance it moved, keeping the offset
            // designed in the template. If the content grows from 100 to 140, the corner goes from
            // -58 to -78 and an icon under unscaled parents moves by -20.
            const MAT_Vector3 after = BalloonWorldPosition(corner0);
            icon->m_Position.x += after.x - before0.x;
            icon->m_Position.y += after.y - before0.y;
            icon->m_Position.z += after.z - before0.z;
        }
        if (USI_Node* menu = BalloonLayoutFind(m_Window, u"MenuRootSwitch"); menu && corner9)
        {
            const MAT_Vector3 after = BalloonWorldPosition(corner9);
            menu->m_Position.x += after.x - before9.x + 8.0f;
            menu->m_Position.y += after.y - before9.y + 8.0f;
            menu->m_Position.z += after.z - before9.z;
        }
    }
    // The click area is sized from positions the frame step has just set, so it must come after
    // it. For a content of 100 x 40 the right corner is at 58 and the bottom row at 24, giving 2 *
    // 62 = 124 by 2 * 28 = 56.
    if (USI_Node* area = BalloonLayoutFind(window, u"BalloonButtonCA"))
    {
        USI_Node* right = window == m_Window ? corner9 : BalloonLayoutFind(window, u"B_9");
        USI_Node* bottom = BalloonLayoutFind(window, u"B_bottom");
        const float x = right ? right->m_Position.x : 0.0f;
        const float y = bottom ? bottom->m_Position.y : 0.0f;
        area->m_Scale = MAT_Vector3{2.0f * (x + 4.0f), 2.0f * (y + 4.0f), 0.0f};
    }
    // The tail pieces depend on the new edge length, so they are placed after the frame, and
    // centred. A caller that wants the tail elsewhere has to call SetTailPosition after each
    // resize.
    PlaceTail(background, 0.5f);
    PlaceTail(border, 0.5f);
}

// Arranges the pieces around the group's origin, which is the centre of the content. For 100 x 40,
// the side columns sit at x = -58 and 58, the top and bottom rows at y = -24 and 24, and the
// middle pieces are stretched to 100 wide and 32 high. Missing pieces are skipped.
void AUI_Balloon::Balloon_ArrangeFrame(USI_Node* group, int32_t w, int32_t h)
{
    if (!group) return;
    const float fw = float(w), fh = float(h);
    // Only positions and scales change below: the pieces are found at once.
    static const MOS_StringTemp kPieces[] = {u"B_top", u"B_0", u"B_1",      u"B_2", u"B_3",
                                             u"B_4",   u"B_5", u"B_bottom", u"B_6", u"B_9"};
    // The indices follow the order of kPieces and not the numbers in the names: pieces[7] is
    // B_bottom and pieces[8] is B_6. Keep both in step when adding a piece.
    USI_Node* pieces[std::size(kPieces)];
    BalloonLayoutFindAll(group, kPieces, pieces);
    if (USI_Node* n = pieces[0]) n->m_Position.y = -(fh / 2 + 4);
    if (USI_Node* n = pieces[1]) n->m_Position.x = -(fw / 2 + 8);
    USI_Node* top = pieces[2];
    // This scale equals the edge length in units, and PlaceTail reads it back as such.
    if (top) top->m_Scale.x = fw;
    if (USI_Node* n = pieces[3]) n->m_Position.x = fw / 2 + 8;
    USI_Node* left = pieces[4];
    if (left)
    {
        left->m_Position.x = -(fw / 2 + 8);
        left->m_Scale.y = fh - 8;
    }
    if (USI_Node* n = pieces[5])
    {
        n->m_Scale.x = fw;
        n->m_Scale.y = fh - 8;
    }
    if (USI_Node* n = pieces[6])
    {
        n->m_Position.x = fw / 2 + 8;
        n->m_Scale.y = fh - 8;
    }
    if (USI_Node* n = pieces[7]) n->m_Position.y = fh / 2 + 4;
    USI_Node* corner = pieces[8];
    if (corner) corner->m_Position.x = -(fw / 2 + 8);
    if (USI_Node* n = pieces[9]) n->m_Position.x = fw / 2 + 8;
    const MAT_Vector2 topSize = BalloonPieceSize(top);
    const MAT_Vector2 leftSize = BalloonPieceSize(left);
    const MAT_Vector2 cornerSize = BalloonPieceSize(corner);
    // Adds the unstretched border pieces to the stretched middle: with pieces of 16 x 16, a
    // content of 100 x 40 gives 132 x 64. A missing piece counts as zero. Each call overwrites the
    // size, so after a resize with both groups the one from Border remains.
    m_OuterSize = MAT_Vector2{fw + leftSize.x + cornerSize.x, fh - 8 + topSize.y + cornerSize.y};
}

void AUI_Balloon::SetTailPosition(float relative, USI_Node_Window* window)
{
    USI_Node_Window* target = window ? window : m_Window;
    if (!target)
    {
        Warn("AUI_Balloon::SetTailPosition", kBalloonNotCloned);
        return;
    }
    // Both groups get the same placement, so that the border's tail stays on top of the
    // background's.
    for (const char16_t* name : {u"Background", u"Border"})
        PlaceTail(BalloonLayoutFind(target, name), relative);
}

void AUI_Balloon::PlaceTail(USI_Node* group, float relative)
{
    if (!group) return;
    static const MOS_StringTemp kTailPieces[] = {u"B_1", u"Tail", u"B_7", u"B_8"};
    USI_Node* pieces[std::size(kTailPieces)];
    BalloonLayoutFindAll(group, kTailPieces, pieces);
    USI_Node* top = pieces[0];
    // The edge length comes from the scale that Balloon_ArrangeFrame gave B_1, so the frame has to
    // be arranged first.
    const float length = top ? top->m_Scale.x : 0.0f;
    // The tail takes 16 units and its centre stays 8 from either end for a relative place from 0
    // to 1; other values are not clamped. The added half makes floor round to whole units. With
    // length 100, place 0 gives -42, 0.5 gives 0 and 1 gives 42.
    const float tail = std::floor((length - 16) * relative + 8.5f - length / 2);
    const float fromLeft = tail + length / 2;
    if (USI_Node* node = pieces[1]) node->m_Position.x = tail;
    // The two stretches fill the edge on either side of the tail. With length 100 and the tail in
    // the middle, both are 42 wide, centred at -29 and 29, and 42 + 16 + 42 makes 100 again. With
    // the tail at one end, the stretch there shrinks to zero.
    if (USI_Node* node = pieces[2])
    {
        node->m_Position.x = (fromLeft - 8) / 2 - length / 2;
        node->m_Scale.x = fromLeft - 8;
    }
    if (USI_Node* node = pieces[3])
    {
        node->m_Position.x = (length - fromLeft - 8) / 2 + (fromLeft + 8) - length / 2;
        node->m_Scale.x = length - fromLeft - 8;
    }
}

void AUI_Balloon::SetTailState(int32_t state, USI_Node_Window* window)
{
    USI_Node_Window* target = window ? window : m_Window;
    if (!target)
    {
        Warn("AUI_Balloon::SetTailState", kBalloonNotCloned);
        return;
    }
    // The state is used directly as the index of the switch child; other values are ignored
    // without a warning.
    if (state < 0 || state > 2) return;
    for (const char16_t* name : {u"Background", u"Border"})
    {
        USI_Node* group = BalloonLayoutFind(target, name);
        if (!group) continue;
        // Searched inside the group rather than the window, since both groups have a node of this
        // name and a search from the window would return the same one twice.
        USI_Node_Switch* tail = USI_Node_Switch::DynamicCast(BalloonLayoutFind(group, u"Tail"));
        if (!tail)
        {
            Warn("AUI_Balloon::SetTailState", u"Tail switch not found.");
            // A missing tail in one group does not keep the other from being switched.
            continue;
        }
        tail->SetActiveChild(state);
    }
}

void AUI_Balloon::SetColourOfGroup(const char16_t* group, const PIG_Color::RGBA_F32& colour,
                                   USI_Node_Window* window) const
{
    if (USI_Node* node = BalloonLayoutFind(window, group)) node->m_Color = colour;
}

void AUI_Balloon::SetColor(const PIG_Color::RGBA_F32& colour, USI_Node_Window* window, float startTime,
                           float duration)
{
    USI_Node_Window* target = window ? window : m_Window;
    if (!target)
    {
        Warn("AUI_Balloon::SetColor", kBalloonNotCloned);
        return;
    }
    // A positive start time asks for a fade, which is just recorded here and carried out by
    // Balloon_Update. It starts from the colour currently shown, so a fade replaced halfway
    // continues without a jump.
    if (startTime > 0.0f)
    {
        USI_Node* background = BalloonLayoutFind(target, u"Background");
        m_FadeFrom = background ? background->m_Color : colour;
        m_FadeTo = colour;
        m_FadeStart = startTime;
        m_FadeEnd = startTime + duration;
        return;
    }
    // Both ends of the fade get the new colour as well; otherwise the next update would bring back
    // the old target on the background.
    m_FadeFrom = m_FadeTo = colour;
    m_FadeStart = m_FadeEnd = startTime;
    SetColourOfGroup(u"Balloon", colour, target);
}

void AUI_Balloon::SetBorderColor(const PIG_Color::RGBA_F32& colour)
{
    if (!m_Window)
    {
        Warn("AUI_Balloon::SetBorderColor", u" No balloon USI has been cloned yet.");
        return;
    }
    // Takes effect at once and lasts through a running fade, because Balloon_Update recolours the
    // background node alone.
    SetColourOfGroup(u"Border", colour, m_Window);
}

void AUI_Balloon::Balloon_MoveTo(const MAT_Vector3& target, float startTime, float duration)
{
    // Whole units at rest; floor goes down for negatives too, so -0.5 becomes -1.
    const MAT_Vector3 floored{std::floor(target.x), std::floor(target.y), std::floor(target.z)};
    if (std::fabs(duration) <= AUI_CubicMotion::kJumpLimit)
    {
        m_MotionEndTime = startTime;
        m_Motion.CubicMotion_Jump(startTime, floored);
    }
    else
    {
        MAT_Vector3 position{0.0f, 0.0f, 0.0f}, velocity{0.0f, 0.0f, 0.0f};
        // The new glide takes over position and velocity from the current path, so a change of
        // target in mid-flight shows no jerk. This needs the old end time, so it must precede the
        // assignment below. With an old end of 5.0, a start at 4.2 evaluates at 4.2, and a start
        // at 7.0 evaluates at 5.0, where the balloon has come to rest.
        m_Motion.CubicMotion_Evaluate(std::min(startTime, m_MotionEndTime), position, &velocity);
        m_MotionEndTime = startTime + duration;
        // The length is taken from the stored end time, which float rounding can make slightly
        // different from start plus duration. This way the plan ends where Balloon_Update stops
        // evaluating it.
        m_Motion.CubicMotion_Plan(startTime, position, velocity, floored, m_MotionEndTime - startTime);
    }
    m_Flags |= FLAG_MOVING;
}

int32_t AUI_Balloon::Balloon_Update(float time, int32_t move)
{
    // Without a window there is nothing to step, and the balloon still counts as living.
    if (!m_Window) return 1;
    MAT_Vector3 position{0.0f, 0.0f, 0.0f};
    // Past the end time the path is held at its end point. With move at 0 the window stays put,
    // but countdown and fade go on.
    m_Motion.CubicMotion_Evaluate(std::min(time, m_MotionEndTime), position);
    if (move) m_Window->m_Position = position;
    // Both conditions are needed: a finished balloon lives on until its window is hidden.
    // Returning here also skips the countdown, so no timeout is raised any more.
    if ((m_Flags & FLAG_FINISHED) && m_Window->state == USI_Node_Window::STATE_HIDDEN) return 0;

    // A base of 0 means that no countdown runs. Expiry is decided by the chat clock in whole
    // seconds, while the slider uses the finer application clock.
    if (m_CountdownBase != 0)
    {
        if (SGC_ChatMessage::ChatMessage_GetNowSeconds() < m_CountdownBase + GetStaticAnswerTimeout())
        {
            const double seconds = OS_GetApplicationSeconds();
            // Turns the end back into a start, and the elapsed part into a slider value from 0 to
            // 1000. With an end of 100 and an answer time of 60 the start is 40, so at 55 seconds
            // the slider gets 15 / 60 * 1000 = 250.
            const double start = double(m_CountdownEnd) - double(GetStaticAnswerTimeout());
            if (USI_Node_Slider* slider =
                    USI_Node_Slider::DynamicCast(BalloonLayoutFind(m_Window, u"PairAnimTimeoutSlider")))
                slider->SetValue(int32_t((seconds - start) / double(GetStaticAnswerTimeout()) * 1000.0));
        }
        else
        {
            // Stopped before the event, so a countdown begun by a handler is not cancelled here
            // afterwards. The event goes out for requests received from somebody else; one's own
            // request just stops counting.
            Balloon_StopAnswerTimeout();
            SGC_ChatMessage* message = m_Message.Get();
            if (message && message->m_Type == SGC_ChatMessage::MT_PAIR_ANIM_REQUEST && IsFromSomeoneElse())
                PairAnimationTimeout.Event_Fire(message);
        }
    }

    if (USI_Node* background = BalloonLayoutFind(m_Window, u"Background"))
    {
        // Once the fade is over, each update writes the target again, so a colour set directly on
        // the background node does not last. Use SetColor to change it.
        if (time >= m_FadeEnd)
            background->m_Color = m_FadeTo;
        else
        {
            const float d = m_FadeEnd - m_FadeStart;
            // Used when the fade is too short to divide by its length: the halfway colour is shown
            // until the end time is reached.
            float s = 0.5f;
            if (std::fabs(d) > AUI_CubicMotion::kJumpLimit)
            {
                // The clamp holds the starting colour while the start time still lies ahead.
                const float u = std::clamp((time - m_FadeStart) / d, 0.0f, 1.0f);
                // Eases in and out: a quarter of the way gives 0.1875 - 0.03125 = 0.15625, so a
                // channel going from 0.2 to 1.0 stands at 0.325.
                s = 3 * u * u - 2 * u * u * u;
            }
            background->m_Color = PIG_Color::RGBA_F32{m_FadeFrom.r + (m_FadeTo.r - m_FadeFrom.r) * s,
                                                      m_FadeFrom.g + (m_FadeTo.g - m_FadeFrom.g) * s,
                                                      m_FadeFrom.b + (m_FadeTo.b - m_FadeFrom.b) * s,
                                                      m_FadeFrom.a + (m_FadeTo.a - m_FadeFrom.a) * s};
        }
    }
    return 1;
}
