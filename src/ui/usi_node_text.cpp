/*
 * Turns a label's text and settings into glyph pixels and character positions, then draws, picks
 * and finds links from those results. CreateResources copies the settings into m_PendingInput;
 * UpdateLayout later runs LayOut on that copy, which strips tags through ParseMarkup, draws into a
 * scratch bitmap, uploads it and lets MakeOutline widen the same pixels. Render, PickNode,
 * GetExtent and IsLinkAt first run a pending layout, so they work on current results.
 * ExtraCommands are not part of the copy and are read when the layout runs, which is why changing
 * them flushes a pending layout first. The scratch pixels are shared between nodes and hold a
 * picture only until the next layout.
 */
#include "ui/usi_node_text.h"

#include "base/mos_string_tokenizer.h"
#include "files/rti_archive.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_window.h"
#include "render/scene/ren_frame_pacer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>

RTTI_DEFINE_CLASS(USI_Node_Text, "USI_Node_Text", USI_Node_Primitive)
RTI_DEFINE_CLASS(USI_Node_Text, "USI_Node_Text", "USI_Node_Primitive")

namespace
{

// Pixels of text made since the start, for the debug log.
int64_t g_TextPixels = 0;

// The order matches the numbers LayOut and Render work with: 0 left, 1 right, 2 centre. Reordering
// the names would change which alignment each one selects.
const USI_Property::PropertyEnum::ValueList& AlignmentValues()
{
    static USI_Property::PropertyEnum::ValueList values;
    // The list is static and is filled on the first call; without the count check each further
    // call would append the three names again.
    if (values.Array_GetCount() == 0)
        for (const char* text : {"Left", "Right", "Center"}) values.Array_Append(MOS_StringT<24, 1>(text));
    return values;
}

// A colour component as a byte: times 255, truncated, kept inside 0 to 255.
uint8_t ColourByte(float value)
{
    const float scaled = value * 255.0f;
    // Written as a negated comparison so that NaN, for which every comparison is false, also
    // becomes 0 and never reaches the conversion to a byte.
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255 : uint8_t(scaled);
}

// The characters a found tag takes up in the text.
int32_t TagLength(const MOS_StringTemp& text, const PIG_TextOutput::Command& command)
{
    switch (command.m_Type)
    {
    case PIG_TextOutput::COMMAND_UNDERLINE_END:
    case PIG_TextOutput::COMMAND_RESETCOLOR:
        return 4;
    case PIG_TextOutput::COMMAND_SETCOLOR:
        // The colour tag comes in two lengths: with '=' as its third character it takes 12
        // characters, otherwise 3. The position must still be the one in the unshortened text when
        // this is read.
        return text.m_Text[command.m_Position + 2] == u'=' ? 12 : 3;
    default:
        return 3;
    }
}

// Compares without regard to case for A to Z only; other characters must match exactly. A token
// shorter than the prefix does not match, and the length is tested before each character is read.
bool BeginsWithNoCase(const MOS_StringTemp& token, const char16_t* prefix)
{
    int32_t i = 0;
    for (; prefix[i]; ++i)
    {
        if (i >= token.m_Length) return false;
        char16_t a = token.m_Text[i], b = prefix[i];
        if (a >= u'A' && a <= u'Z') a = char16_t(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z') b = char16_t(b - u'A' + u'a');
        if (a != b) return false;
    }
    return true;
}

// A cleared 16-bit picture of w x h on pixels kept from layout to layout (main thread only), so that
// laying a text out allocates nothing once the largest area was seen; pixels beyond a megapixel are
// not kept.
void ScratchBitmap(std::vector<uint16_t>& pixels, PIG_Bitmap16& bitmap, int32_t w, int32_t h)
{
    constexpr size_t kKept = size_t(1) << 20;
    const size_t count = size_t(w) * size_t(h);
    // After a 2000 x 1000 layout the vector holds 2,000,000 pixels; a following 300 x 40 one needs
    // 12,000, so the vector is replaced by one of 1,048,576. Swapping gives the memory back, which
    // a resize to fewer elements would not do.
    if (pixels.size() > kKept && count <= kKept) std::vector<uint16_t>(kKept).swap(pixels);
    if (pixels.size() < count) pixels.resize(count);
    // Clears just the part in use. Dilate relies on a zeroed target, because it takes the maximum
    // with what is already there.
    std::fill_n(pixels.data(), count, uint16_t(0));
    // The bitmap is attached to the vector's own memory, so the vector must not be resized while
    // the bitmap is in use. The last argument is the row length in bytes.
    bitmap.Bitmap_Attach(pixels.data(), w, h, w * int32_t(sizeof(uint16_t)));
}

// The text as the debug log may show it: bullets in place of a secret.
MOS_StringT<24, 1> TextNodeLoggedText(const MOS_StringT<24, 1>& text, int32_t hidden)
{
    if (!hidden) return text;
    const std::u16string bullets(size_t(text.StringMemory_GetLength()), u'\u2022');
    return MOS_StringTemp(bullets.data(), int32_t(bullets.size()));
}

// Callers count on the record being empty afterwards: LayOut and MakeOutline load a new bitmap
// when they find none in it. Without a current renderer there is nobody to hand the bitmap back
// to, so the record is just reset.
void ReleaseRef(USI_Renderer::BitmapRef& record)
{
    if (USI_Renderer* renderer = USI_Device::GetCurrentRenderer())
        renderer->ReleaseBitmapRef(record);
    else
        record = USI_Renderer::BitmapRef();
}

// The greatest value of the source within a window of 2t + 1 to the left and above, by rows then
// by columns (the maximum over a rectangle is separable).
void Dilate(const PIG_Bitmap16& source, PIG_Bitmap16& target, int32_t t)
{
    const int32_t w = source.Bitmap_GetWidth(), h = source.Bitmap_GetHeight();
    const int32_t ow = target.Bitmap_GetWidth(), oh = target.Bitmap_GetHeight();
    const int32_t span = 2 * t;
    // Rows: wide[y][X] = max of source[y][x] for X - 2t <= x <= X.
    std::vector<uint16_t> wide(size_t(ow) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y)
    {
        const uint16_t* in = source.Bitmap_GetRow(y);
        uint16_t* out = wide.data() + size_t(y) * size_t(ow);
        for (int32_t x = 0; x < w; ++x)
        {
            const uint16_t g = in[x];
            if (!g) continue;
            // The last source column reaches x + i = w - 1 + 2t, which is the last column of the
            // wider row, so no bounds test is needed as long as the target has the size described
            // above.
            for (int32_t i = 0; i <= span; ++i) out[x + i] = std::max(out[x + i], g);
        }
    }
    for (int32_t y = 0; y < h; ++y)
    {
        const uint16_t* in = wide.data() + size_t(y) * size_t(ow);
        for (int32_t j = 0; j <= span; ++j)
        {
            uint16_t* out = target.Bitmap_GetRow(y + j);
            for (int32_t x = 0; x < ow; ++x) out[x] = std::max(out[x], in[x]);
        }
    }
    (void)oh;
}
} // namespace

USI_Node_Text::USI_Node_Text()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

USI_Node_Text::~USI_Node_Text()
{
    ReleaseRef(TextBitmap);
    ReleaseRef(OutlineBitmap);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const USI_Property::PropertyEnum::ValueList& USI_Node_Text::GetAlignmentValues()
{
    return AlignmentValues();
}

// The commands given in are dropped first. Tag commands come before link commands in the result,
// so the list as a whole is not ordered by position; LayOut sorts a separate list of pointers for
// drawing.
MOS_StringT<24, 1> USI_Node_Text::ParseMarkup(const MOS_StringTemp& text, int32_t renderBB, int32_t renderURI,
                                              CommandList& commands)
{
    commands.clear();
    MOS_StringT<24, 1> out;
    if (!renderBB)
        out = text;
    else
    {
        // Each tag found is cut out and the search goes on behind it: what follows a removed tag
        // is what the search would meet at the same position of the shortened text.
        std::u16string kept;
        kept.reserve(size_t(text.m_Length));
        int32_t at = 0;
        while (auto command = PIG_TextOutput::TextOutput_ParseCommand(text, at))
        {
            const int32_t begin = command->m_Position;
            kept.append(text.m_Text + at, size_t(begin - at));
            // TagLength looks at the text through the command's original position, so it has to
            // run before the next line replaces that position. Example: a 3-character tag at 5 and
            // a 4-character tag at 12 get the positions 5 and 9, because 5 characters were kept
            // before the first and 4 more, from 8 to 11, before the second.
            at = begin + TagLength(text, *command);
            command->m_Position = int32_t(kept.size());
            commands.push_back(std::move(command));
        }
        kept.append(text.m_Text + at, size_t(text.m_Length - at));
        out = MOS_StringTemp(kept.data(), int32_t(kept.size()));
    }
    if (!renderURI) return out;

    static const char16_t* const kPrefixes[] = {u"http://", u"https://", u"www.", u"\\\\", u"tarvo:"};
    // Links are looked for in the text without tags, so their positions count in the same text as
    // those of the tag commands.
    MOS_StringTokenizer tokenizer(out, 0, u' ');
    MOS_StringT<24, 1> token;
    const MOS_StringT<24, 1>& none = MOS_StringT_GetEmpty();
    while (tokenizer.GetNextToken(token, none) && !token.StringMemory_IsEmpty())
    {
        const int32_t end = tokenizer.Tokenizer_GetPosition();
        const int32_t begin = end - token.StringMemory_GetLength();
        const MOS_StringTemp view = token;
        for (const char16_t* prefix : kPrefixes)
            if (BeginsWithNoCase(view, prefix))
            {
                // No two prefixes can match the same word, so a word yields at most one pair. The
                // begin and end commands stand directly next to each other, which IsLinkAt depends
                // on.
                commands.push_back(
                    std::make_unique<PIG_TextOutput::Command>(PIG_TextOutput::COMMAND_LINK_BEGIN, begin));
                commands.push_back(
                    std::make_unique<PIG_TextOutput::Command>(PIG_TextOutput::COMMAND_LINK_END, end));
            }
    }
    return out;
}

void USI_Node_Text::ClearCommands()
{
    // A pending layout reads the commands as they are now.
    UpdateLayout();
    ExtraCommands.clear();
}

// The node owns the command from here on; null is ignored. Positions count in the text without
// tags. A pending layout runs before the insertion and does not see the new command, which takes
// part from the next CreateResources on.
void USI_Node_Text::AddCommand(PIG_TextOutput::Command* command)
{
    if (!command) return;
    UpdateLayout();
    auto at = std::upper_bound(ExtraCommands.begin(), ExtraCommands.end(), command->m_Position,
                               [](int32_t position, const std::unique_ptr<PIG_TextOutput::Command>& c)
                               { return position < c->m_Position; });
    ExtraCommands.insert(at, std::unique_ptr<PIG_TextOutput::Command>(command));
}

// The position is in pixels of the text bitmap, not in the node's coordinates.
MAT_Vector2 USI_Node_Text::GetCharacterPosition(int32_t index)
{
    const PIG_Point p = GetLayout().TextPositions_GetPositionOf(index);
    return {float(p.x), float(p.y)};
}

void USI_Node_Text::CenterVertically()
{
    CreateResources(0);
    const MAT_Vector2 size = GetTextSize();
    if (size.y < TextAreaSize.y)
    {
        // The result is negative or zero, since LayOut starts the pen at minus VerticalOffset: a
        // text 20 high in an area of 50 gives -15, and the first line then starts 15 pixels down.
        VerticalOffset = int32_t((size.y - TextAreaSize.y) * 0.5f);
        CreateResources(0);
    }
}

int32_t USI_Node_Text::FitToArea(const MOS_StringT<24, 1>& text)
{
    Text = text;
    CreateResources(0);
    // Uses the text width and not GetTextSize, whose x is cut to the area width and could not show
    // that the text is too wide.
    if (WrapText || GetTextWidth() <= int32_t(TextAreaSize.x)) return 0;
    // The longest beginning that fits with the ellipsis, found by halving: widths grow with length.
    const std::u16string_view whole(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
    // Throughout the loop, over is a length known to be too wide and fits one that has passed, or
    // 0, which is never measured. A text of 100 characters takes about seven layouts, as each
    // CreateResources followed by GetTextWidth runs one.
    size_t fits = 0, over = whole.size();
    while (over - fits > 1)
    {
        // The step back for a surrogate pair is taken only when mid stays above fits; otherwise
        // the range could stop shrinking and the loop would not end.
        size_t mid = (fits + over) / 2;
        // Never between the two halves of a surrogate pair.
        if (mid > fits + 1 && whole[mid - 1] >= 0xD800 && whole[mid - 1] <= 0xDBFF) --mid;
        Text = MOS_StringTemp((std::u16string(whole.substr(0, mid)) + u"\u2026").c_str());
        CreateResources(0);
        (GetTextWidth() <= int32_t(TextAreaSize.x) ? fits : over) = mid;
    }
    // A length of fits + 1 is tried without the step back, so fits can still end between two
    // halves of a pair and is corrected here.
    if (fits > 0 && whole[fits - 1] >= 0xD800 && whole[fits - 1] <= 0xDBFF) --fits;
    Text = MOS_StringTemp((std::u16string(whole.substr(0, fits)) + u"\u2026").c_str());
    CreateResources(0);
    return 1;
}

// Looks at MarkupCommands only, so commands added by code never count as links here. A link covers
// its begin position but not its end: with a link from 4 to 11, index 4 and index 10 are inside
// and 11 is not. Text found is taken from OutputText, since the positions do not fit the text with
// tags.
int32_t USI_Node_Text::IsLinkAt(int32_t index)
{
    UpdateLayout();
    int32_t start = -1;
    for (const auto& command : MarkupCommands)
    {
        if (command->m_Type == PIG_TextOutput::COMMAND_LINK_BEGIN && command->m_Position <= index)
        {
            start = command->m_Position;
            continue;
        }
        if (command->m_Type == PIG_TextOutput::COMMAND_LINK_END && command->m_Position > index && start >= 0)
        {
            // Always the link under the pointer: one met before stays only while it is this one, so
            // that a pointer jumping straight onto an earlier link reports that link.
            const MOS_StringTemp text = OutputText;
            const int32_t end = std::min(command->m_Position, text.m_Length);
            if (start < end) HoveredLink = MOS_StringTemp(text.m_Text + start, end - start);
            return 1;
        }
        // Reached by a command that neither opens a link at or before the index nor closes one
        // behind it. Forgetting the start keeps a link that ended earlier from being joined to the
        // end of a later one.
        HoveredLink = MOS_StringT<24, 1>();
        start = -1;
    }
    return 0;
}

// Several calls before a result is read cost one layout, because each overwrites the copy of the
// one before. Shadow and colours other than TextColor are not copied, as they are read when
// drawing and need no new layout.
void USI_Node_Text::CreateResources(int32_t)
{
    // The change is announced here and not when the layout runs, since that may not happen before
    // something draws or asks for a result.
    m_RenderRecord.flags |= RenderRecord::FLAG_CONTENT_CHANGED;
    REN_FramePacer::GetInstance().Pacer_MarkChanged();
    TextDirty = 0;
    if (Debug_NoText) TextAreaSize = {8.0f, 8.0f};
    LayoutInput& in = m_PendingInput;
    in.text = Text;
    in.fontName = FontName;
    in.areaSize = TextAreaSize;
    in.alignment = Alignment;
    in.wrapText = WrapText;
    in.renderURI = RenderURI;
    in.renderBB = RenderBB;
    in.textColor = TextColor;
    in.outlineThickness = OutlineThickness;
    in.horizontalOffset = HorizontalOffset;
    in.verticalOffset = VerticalOffset;
    in.hiddenText = HiddenText;
    m_LayoutPending = 1;
    // A new request cancels a release noted for the previous one, so the bitmaps of the coming
    // layout are kept.
    m_PendingRelease = 0;
}

void USI_Node_Text::RunPendingLayout()
{
    // Cleared before the layout, so that an accessor reached from within it would not start it a
    // second time.
    m_LayoutPending = 0;
    LayOut(m_PendingInput);
    if (m_PendingRelease)
    {
        m_PendingRelease = 0;
        // The log line of the release still needs the pending text, so this has to come before
        // that text is cleared.
        ReleaseBitmaps(m_PendingInput);
    }
    // A long text is not kept twice.
    m_PendingInput.text.StringMemory_ClearWide();
}

void USI_Node_Text::LayOut(const LayoutInput& in)
{
    // Cuts off fractions, 99.9 becoming 99, and limits the value first so that the conversion to
    // an integer cannot overflow for huge sides.
    const auto whole = [](float value) { return int32_t(std::clamp(std::trunc(value), -1e9f, 1e9f)); };
    const int32_t w = whole(in.areaSize.x), h = whole(in.areaSize.y);
    TextSize = {0.0f, 0.0f};
    if (!(w > 0 && h > 0)) return; // NaN sides land here too
    // An area larger than a bitmap may be is the bitmap's size failure (a fatal stop with checks on).
    if (!PIG_IsBitmapSizeAllowed(w, h))
    {
        PIG_Bitmap_CheckSize(w, h);
        return;
    }
    USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
    // A bitmap of the right size is kept and merely uploaded again. BitmapSize is set even without
    // a renderer, so that GetExtent answers the same with and without a device.
    if (BitmapSize.x != w || BitmapSize.y != h)
    {
        ReleaseRef(TextBitmap);
        BitmapSize = {w, h};
    }
    if (!TextBitmap.bitmap.Get())
    {
        if (GetDebugLevel() > 1)
        {
            g_TextPixels += int64_t(w) * h;
            MOS_StringT<24, 1> line("creating text '");
            line += TextNodeLoggedText(in.text, in.hiddenText);
            MOS_StringT<24, 1> numbers;
            numbers.StringT_Format("' (%dx%d=%d) %d", int(w), int(h), int(w * h), int(g_TextPixels));
            line += numbers;
            Debug_WriteLog(line);
        }
        if (renderer) TextBitmap = renderer->LoadBitmapRef({w, h}, MOS_FileName());
    }
    // Separate from the pixels of the outline, because Dilate reads this picture while it writes
    // the other.
    static std::vector<uint16_t> workPixels;
    PIG_Bitmap16 work;
    ScratchBitmap(workPixels, work, w, h);

    PIG_Font* font = PIG_FontManager::FontManager_GetInstance()->GetFont(in.fontName, 0);
    // The unsigned comparison also turns away negative alignments: -1 becomes 4294967295.
    if (!font || uint32_t(in.alignment) > 2) return;
    PIG_TextOutput output;
    output.m_Target = &work;
    output.m_Clip = {0, 0, w, h};
    output.m_Font = font;
    output.m_Alignment = in.alignment;
    const PIG_Color::BGRA_U8 colour{ColourByte(in.textColor.b), ColourByte(in.textColor.g),
                                    ColourByte(in.textColor.r), ColourByte(in.textColor.a)};
    output.m_Color = colour;
    output.m_DefaultColor = colour;
    FontHeight = font->GetHeight();
    output.m_Wrap = in.wrapText;
    // The x at which lines are anchored: in an area 200 wide this is 0 for left, 200 for right and
    // 100 for centred text.
    const int32_t anchor = in.alignment == 0 ? 0 : in.alignment == 1 ? w : w / 2;
    const int32_t startX = in.horizontalOffset + anchor;
    output.m_PenX = startX;
    output.m_PenY = -in.verticalOffset;
    output.m_XOffset = in.horizontalOffset;
    // The tag-free text and its commands are kept as members because IsLinkAt needs both after the
    // layout is done.
    OutputText = ParseMarkup(in.text, in.renderBB, in.renderURI, MarkupCommands);
    output.TextOutput_SetText(OutputText);

    // The commands of code first, then those of the markup, ordered by position once; at equal
    // positions each keeps its place.
    std::vector<PIG_TextOutput::Command*> commands;
    commands.reserve(ExtraCommands.size() + MarkupCommands.size());
    for (const auto& command : ExtraCommands) commands.push_back(command.get());
    for (const auto& command : MarkupCommands) commands.push_back(command.get());
    // Needed because links follow all tags in MarkupCommands: tags at 3 and 20 and a link from 8
    // to 15 become 3, 8, 15, 20. MarkupCommands itself must not be sorted, or a colour tag inside
    // a link would come between its begin and end and IsLinkAt would lose the link.
    std::stable_sort(commands.begin(), commands.end(),
                     [](const PIG_TextOutput::Command* a, const PIG_TextOutput::Command* b)
                     { return a->m_Position < b->m_Position; });
    for (PIG_TextOutput::Command* command : commands) output.TextOutput_AppendCommand(command);

    Layout.TextPositions_Reset(startX, in.horizontalOffset);
    output.TextOutput_Draw(&Layout);
    TextWidth = output.TextOutput_GetWidth();
    TextHeight = output.TextOutput_GetHeight();
    TextSize = {float(TextWidth), float(TextHeight)};
    // TextSize is limited to the area for picking, while TextWidth and TextHeight keep the full
    // measure: a line of 250 in an area of 200 gives TextSize.x = 200 and TextWidth = 250.
    if (TextSize.x - in.areaSize.x > USI_Device::kEpsilon) TextSize.x = in.areaSize.x;
    if (TextSize.y - in.areaSize.y > USI_Device::kEpsilon) TextSize.y = in.areaSize.y;
    MissingGlyph = output.m_MissingGlyph;

    if (renderer) renderer->UploadBitmap(TextBitmap, work, nullptr, 0, 0, PIG_Point::GetStaticUndefined());
    // Must follow the drawing in the same call, as the outline is made from the scratch pixels and
    // not from the uploaded bitmap.
    MakeOutline(work, w, h, in.outlineThickness);
}

void USI_Node_Text::MakeOutline(const PIG_Bitmap16& text, int32_t width, int32_t height, int32_t thickness)
{
    const int32_t t = thickness;
    if (t <= 0)
    {
        ReleaseRef(OutlineBitmap);
        return;
    }
    // Computed in 64 bits so that a very large thickness cannot overflow. An area of 200 x 50 with
    // thickness 3 needs 206 x 56.
    const int64_t ow = int64_t(width) + 2 * int64_t(t), oh = int64_t(height) + 2 * int64_t(t);
    // The limit of 16384 is tested first, which makes the conversions to 32 bits in the last test
    // exact.
    if (ow > 16384 || oh > 16384 || !PIG_IsBitmapSizeAllowed(int32_t(ow), int32_t(oh)))
    {
        PIG_Bitmap_CheckSize(int32_t(std::min<int64_t>(ow, INT32_MAX)),
                             int32_t(std::min<int64_t>(oh, INT32_MAX)));
        return;
    }
    const PIG_Point size{int32_t(ow), int32_t(oh)};
    if (size.x != OutlineBitmapSize.x || size.y != OutlineBitmapSize.y)
    {
        ReleaseRef(OutlineBitmap);
        OutlineBitmapSize = size;
    }
    USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
    if (!OutlineBitmap.bitmap.Get() && renderer)
        OutlineBitmap = renderer->LoadBitmapRef(size, MOS_FileName());
    static std::vector<uint16_t> outlinePixels;
    PIG_Bitmap16 outline;
    ScratchBitmap(outlinePixels, outline, size.x, size.y);
    Dilate(text, outline, t);
    if (renderer)
        renderer->UploadBitmap(OutlineBitmap, outline, nullptr, 0, 0, PIG_Point::GetStaticUndefined());
}

// Shadow, outline and text are drawn in this order so that each later one lies over those before.
// The shadow is the text bitmap itself in another colour and needs no bitmap of its own.
void USI_Node_Text::Render()
{
    if (TextDirty) CreateResources(0);
    UpdateLayout();
    USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
    if (!renderer) return;
    MAT_CoordinateSystem m;
    GetLocalTransform(m);
    m.axes.row[1] = m.axes.row[1] * -1.0f;
    const float w = float(BitmapSize.x);
    // The bitmap is drawn around the origin, so a left-aligned one 200 wide is moved by 100 to
    // cover 0 to 200, a right-aligned one by -100 to cover -200 to 0, and a centred one stays at
    // -100 to 100.
    if (Alignment == 0)
        m.origin = m.origin + m.axes.row[0] * (w * 0.5f);
    else if (Alignment == 1)
        m.origin = m.origin + m.axes.row[0] * (-w * 0.5f);
    if (std::fabs(ShadowOffset.x) > USI_Device::kEpsilon || std::fabs(ShadowOffset.y) > USI_Device::kEpsilon)
    {
        MAT_CoordinateSystem shadow = m;
        // The y axis was reversed above, so the minus sign makes a positive ShadowOffset.y point
        // along the node's own y axis again.
        shadow.origin = m.origin + m.axes.row[0] * ShadowOffset.x + m.axes.row[1] * -ShadowOffset.y;
        renderer->PushState(shadow, ShadowColor);
        renderer->DrawPrimitive(this, TextBitmap, 1);
        renderer->PopState();
    }
    // The outline bitmap holds at each pixel the text within 2t up and to the left of it; drawn
    // centred where the text is, it reaches t beyond the text on every side.
    if (OutlineThickness > 0)
    {
        renderer->PushState(m, OutlineColor);
        renderer->DrawPrimitive(this, OutlineBitmap, 1);
        renderer->PopState();
    }
    renderer->PushState(m, m_Color);
    renderer->DrawPrimitive(this, TextBitmap, 1);
    renderer->PopState();
}

// Any flag makes the node pickable even when PerformHitTest is off. Example: centred text of 80 x
// 20 in an area of 200 x 50 is hit for x from -40 to 40 and y from -25 to -5, give or take the
// epsilon.
USI_Node* USI_Node_Text::PickNode(const MAT_Vector3& point, uint32_t flags)
{
    if (!flags && !PerformHitTest) return nullptr;
    UpdateLayout();
    const float u = Alignment == 0   ? point.x
                    : Alignment == 1 ? point.x + TextSize.x
                                     : point.x + TextSize.x * 0.5f;
    const float v = point.y + TextAreaSize.y * 0.5f;
    const bool hit = -u <= USI_Device::kEpsilon && u - TextSize.x <= USI_Device::kEpsilon &&
                     -v <= USI_Device::kEpsilon && v - TextSize.y <= USI_Device::kEpsilon;
    return hit ? this : nullptr;
}

int32_t USI_Node_Text::GetExtent(MAT_Vector2& offset, MAT_Vector2& size)
{
    // The rectangle comes from the bitmap and not from TextAreaSize, so it follows the last
    // layout: 200 x 50 centred gives the offset (-100, -25).
    UpdateLayout();
    const float w = float(BitmapSize.x), h = float(BitmapSize.y);
    offset = {Alignment == 0 ? 0.0f : Alignment == 1 ? -w : -w * 0.5f, -h * 0.5f};
    size = {w, h};
    return 1;
}

void USI_Node_Text::ReleaseResources()
{
    // A pending layout still runs when its results are read, and then releases its bitmaps; a
    // CreateResources before that replaces it.
    if (m_LayoutPending) m_PendingRelease = 1;
    // Only the text and its secrecy are filled in, as ReleaseBitmaps uses nothing else, and that
    // just for the log.
    LayoutInput now;
    now.text = Text;
    now.hiddenText = HiddenText;
    ReleaseBitmaps(now);
}

void USI_Node_Text::ReleaseBitmaps(const LayoutInput& input)
{
    if (TextBitmap.bitmap.Get())
    {
        if (GetDebugLevel() > 1)
        {
            MOS_StringT<24, 1> line("destroying text: ");
            line += TextNodeLoggedText(input.text, input.hiddenText);
            Debug_WriteLog(line);
        }
        ReleaseRef(TextBitmap);
    }
    ReleaseRef(OutlineBitmap);
    // A size of zero makes the next layout treat any area as changed and load a new bitmap.
    BitmapSize = {0, 0};
}

// Just the first problem found is passed on; the message stays empty when there is none. The area
// is truncated as in LayOut, so a side of 0.5 is reported too, and the negated test also catches
// NaN.
int32_t USI_Node_Text::Validate(int32_t flag)
{
    USI_Node_Primitive::Validate(flag);
    MOS_StringT<24, 1> message;
    if (!PIG_FontManager::FontManager_GetInstance()->GetFont(FontName, 0))
        message = USI_QuotedMessage("Font ", FontName.FileName_GetFullName(), "not found.");
    else if (!(std::trunc(TextAreaSize.x) > 0.0f && std::trunc(TextAreaSize.y) > 0.0f))
        message = "TextAreaSize must be greater then 0.";
    else if (uint32_t(Alignment) > 2)
        message = "Illegal Alignment.";
    else if (OutlineThickness < 0)
        message = "OutlineThickness must not be negative.";
    return ConsistencyResult(message);
}

int32_t USI_Node_Text::ProcessInputEvent(USI_InputEvent& event)
{
    USI_Handler* handler = GetHandler();
    if (!handler || !RenderURI) return USI_Node_Primitive::ProcessInputEvent(event);
    switch (event.type)
    {
    case USI_InputEvent::POINTER_MOVED:
    {
        MAT_CoordinateSystem inverse;
        GetInverseWorldTransform(inverse);
        const MAT_Vector3 p =
            inverse.CoordinateSystem_Transform(MAT_Vector3{event.position.x, event.position.y, 0.0f});
        // Moves the pointer from the node's coordinates to bitmap pixels counted from the corner:
        // with right alignment and a width of 200, x from -200 to 0 becomes 0 to 200.
        const float shift = Alignment == 0 ? 0.0f : Alignment == 1 ? TextAreaSize.x : TextAreaSize.x * 0.5f;
        const float bx = p.x + shift, by = p.y + TextAreaSize.y * 0.5f;
        // Far outside the bitmap every position is as good as its edge.
        const auto whole = [](float value) { return int32_t(std::clamp(value, -1e9f, 1e9f)); };
        const int32_t index = GetLayout().TextPositions_GetIndexAt({whole(bx), whole(by)});
        // Also updates HoveredLink. Moving straight from one link to another therefore changes the
        // link held without a new notification, since the events below are sent only when
        // LinkHovered changes.
        const int32_t onLink = IsLinkAt(index);
        if (onLink && !LinkHovered)
        {
            handler->SendNotificationEvent(u"LinkEntered", this);
            LinkHovered = 1;
        }
        else if (!onLink && LinkHovered)
        {
            handler->SendNotificationEvent(u"LinkLeft", this);
            LinkHovered = 0;
        }
        break;
    }
    case USI_InputEvent::POINTER_LEFT:
        if (LinkHovered)
        {
            handler->SendNotificationEvent(u"LinkLeft", this);
            LinkHovered = 0;
            // Emptied after the notification, so a handler can still read which link was left.
            HoveredLink = MOS_StringT<24, 1>();
        }
        break;
    case USI_InputEvent::LEFT_UP:
        // No position is tested here: the click belongs to the link found by the last pointer
        // move.
        if (LinkHovered) handler->SendNotificationEvent(u"LinkClicked", this);
        break;
    default:
        break;
    }
    return USI_Node_Primitive::ProcessInputEvent(event);
}

// The properties point at this node's fields. The name "Text" is looked up again by RTI_Serialize,
// so the two must stay the same.
void USI_Node_Text::DefineProperties(USI_PropertyList& list)
{
    USI_Node_Primitive::DefineProperties(list);
    list.AddProperty(u"Text", new USI_Property::PropertyText(&Text));
    list.AddProperty(u"FontName", new USI_Property::PropertyDirectory(&FontName));
    list.AddProperty(u"TextAreaSize", new USI_Property::PropertyVector2(&TextAreaSize));
    auto* alignment = new USI_Property::PropertyEnum(&Alignment);
    alignment->SetValueArray(AlignmentValues());
    list.AddProperty(u"Alignment", alignment);
    list.AddProperty(u"WrapText", new USI_Property::PropertyBool(&WrapText));
    list.AddProperty(u"RenderURI", new USI_Property::PropertyBool(&RenderURI));
    list.AddProperty(u"RenderBB", new USI_Property::PropertyBool(&RenderBB));
    list.AddProperty(u"TextColor", new USI_Property::PropertyColor(&TextColor));
    list.AddProperty(u"ShadowOffset", new USI_Property::PropertyVector2(&ShadowOffset));
    list.AddProperty(u"ShadowColor", new USI_Property::PropertyColor(&ShadowColor));
    list.AddProperty(u"OutlineThickness", new USI_Property::PropertyS32(&OutlineThickness));
    list.AddProperty(u"OutlineColor", new USI_Property::PropertyColor(&OutlineColor));
}

// Copies settings and not layout results or bitmaps, which each node makes for itself. A new
// setting has to be added here as well to reach a copy.
USI_Node* USI_Node_Text::Clone()
{
    return USI_CloneNode<USI_Node_Primitive>(this, [this](USI_Node_Text* text)
    {
        CloneText(text, u"Text", text->Text, Text);
        text->FontName = FontName;
        text->TextAreaSize = TextAreaSize;
        text->Alignment = Alignment;
        text->WrapText = WrapText;
        text->RenderURI = RenderURI;
        text->RenderBB = RenderBB;
        text->TextColor = TextColor;
        text->ShadowOffset = ShadowOffset;
        text->ShadowColor = ShadowColor;
        text->OutlineThickness = OutlineThickness;
        text->OutlineColor = OutlineColor;
    });
}

// Reading and writing go through the same calls, so their order is the format of the record;
// moving, adding or removing one makes existing records unreadable.
void USI_Node_Text::RTI_Serialize(RTI_Archive& archive)
{
    USI_Node_Primitive::RTI_Serialize(archive);
    auto* text = USI_Property::PropertyText::DynamicCast(FindProperty(u"Text"));
    // The text is stored as the ID of a text resource and not as characters; -1 stands for none
    // and reads back as an empty text.
    int32_t id = text && text->m_IsEnabled ? text->m_TextID : -1;
    archive.Archive_SerializeTextID(&id);
    if (archive.Archive_IsReading() && !archive.Archive_IsCorrupt())
    {
        if (id == -1)
            Text = MOS_StringT<24, 1>();
        else if (auto* file = static_cast<USI_File*>(archive.m_Context))
        {
            MOS_StringT<24, 1> comment;
            Text = file->LoadTextResource(id, comment);
            if (text)
            {
                // The ID is put back into the property so that a later write finds it there.
                text->m_TextID = id;
                text->m_Comment = comment;
            }
        }
    }
    archive.Archive_SerializeFileName(FontName);
    archive.Archive_Serialize8(&TextAreaSize);
    archive.Archive_SerializeInt(&Alignment);
    archive.Archive_SerializeInt(&WrapText);
    archive.Archive_SerializeInt(&RenderURI);
    archive.Archive_SerializeInt(&RenderBB);
    archive.Archive_Serialize16(&TextColor);
    archive.Archive_Serialize8(&ShadowOffset);
    archive.Archive_Serialize16(&ShadowColor);
    archive.Archive_SerializeInt(&OutlineThickness);
    archive.Archive_Serialize16(&OutlineColor);
    if (archive.Archive_IsReading() && Debug_NoOutline) OutlineThickness = 0;
    if (OutlineThickness > 0)
    {
        RTTI_Class* cls = GetStaticClass();
        if (cls->Class_IsLogEnabled(RTTI_Class::LOG_WARN, cls))
        {
            MOS_StringT<24, 1> line("warning outline detected: ");
            line += m_Name;
            cls->Class_Log(RTTI_Class::LOG_WARN, "USI_Node_Text::Serialize", line);
        }
    }
}
