/*
 * Holds the state of one open drop-down list, turns input into changes of that state, and paints
 * it. Open copies the items and fixes the box, the row height and the number of visible rows; the
 * other methods rely on these, so it comes first. Mouse and Key work in the view's coordinates and
 * on window messages, and end in MoveTo, ScrollTo or Choose, whose Answer tells the caller whether
 * to redraw, to close or to pass the input on. Draw paints the box into a bitmap of its own size,
 * with the box's corner as origin.
 */
#include "web/net_web_select_list.h"

#include "base/os_string_conversion.h"
#include "picture/font/pig_text_output.h"
#include "port/kernel/kernel_files.h"

#include <algorithm>

namespace
{
// Window message numbers and key codes of the keyboard messages.
constexpr uint32_t kKeyDown = 0x100, kSysKeyDown = 0x104, kChar = 0x102;
constexpr uint32_t kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B, kVkPrior = 0x21, kVkNext = 0x22,
                   kVkEnd = 0x23, kVkHome = 0x24, kVkUp = 0x26, kVkDown = 0x28, kVkF4 = 0x73;

constexpr int32_t kTextPad = 4;       // left and right of an item's text
constexpr int32_t kThumbWidth = 4;    // the scroll position's bar at the right edge
constexpr int32_t kWheelRows = 3;     // rows per wheel notch
constexpr int32_t kMinRowHeight = 16; // also the row height without a font

// The channels stand in the order blue, green, red, alpha, so kHighlight is a blue and not an
// orange.
constexpr PIG_Color::BGRA_U8 kBackground{255, 255, 255, 255};
constexpr PIG_Color::BGRA_U8 kBorder{0x76, 0x76, 0x76, 255};
constexpr PIG_Color::BGRA_U8 kHighlight{0xD7, 0x78, 0x00, 255};
constexpr PIG_Color::BGRA_U8 kText{0, 0, 0, 255};
constexpr PIG_Color::BGRA_U8 kHighlightText{255, 255, 255, 255};
constexpr PIG_Color::BGRA_U8 kDisabledText{0x6D, 0x6D, 0x6D, 255};
constexpr PIG_Color::BGRA_U8 kThumb{0xA0, 0xA0, 0xA0, 255};

// The right and bottom edges are exclusive. The rectangle is cut to the bitmap first, so callers
// may pass one that sticks out; nothing is drawn when no part is left.
void FillRect(PIG_Bitmap32& target, PIG_Rectangle r, PIG_Color::BGRA_U8 colour)
{
    PIG_Rectangle clipped;
    if (!PIG_Rectangle::Rectangle_Intersect(r, {0, 0, target.Bitmap_GetWidth(), target.Bitmap_GetHeight()},
                                            &clipped))
        return;
    for (int32_t y = clipped.top; y < clipped.bottom; ++y)
        std::fill(target.Bitmap_GetRow(y) + clipped.left, target.Bitmap_GetRow(y) + clipped.right, colour);
}

// Lays the text's coverage (the alpha of a white drawing) over the target at (x, y) in the colour.
void BlendCoverage(PIG_Bitmap32& target, const PIG_Bitmap16& coverage, int32_t x, int32_t y,
                   PIG_Color::BGRA_U8 colour)
{
    for (int32_t row = 0; row < coverage.Bitmap_GetHeight(); ++row)
    {
        const int32_t ty = y + row;
        if (ty < 0 || ty >= target.Bitmap_GetHeight()) continue;
        for (int32_t column = 0; column < coverage.Bitmap_GetWidth(); ++column)
        {
            const int32_t tx = x + column;
            // The alpha is the top four bits of the 16-bit pixel, 0 to 15, hence the division by
            // 15 below. Black text on white with a = 5 gives (255 * 10 + 0 * 5) / 15 = 170, and a
            // = 15 gives the text colour exactly.
            const int32_t a = coverage.Bitmap_At(column, row) >> 12;
            if (a == 0 || tx < 0 || tx >= target.Bitmap_GetWidth()) continue;
            PIG_Color::BGRA_U8& p = target.Bitmap_At(tx, ty);
            const auto mix = [a](uint8_t under, uint8_t over)
            { return uint8_t((under * (15 - a) + over * a) / 15); };
            p = {mix(p.b, colour.b), mix(p.g, colour.g), mix(p.r, colour.r), 255};
        }
    }
}

// Folds A to Z only; other letters must match exactly in JumpToLetter.
char16_t FoldedLetter(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}
} // namespace

void NET_WebSelectList::Open(const port::browser::SelectList& list, int32_t viewWidth, int32_t viewHeight,
                             PIG_Font* font)
{
    m_Items.clear();
    m_Items.reserve(list.items.size());
    for (const port::browser::SelectItem& item : list.items)
        m_Items.push_back({OS_ToString(port::kernel::Utf8ToUtf16(item.text)), item.disabled});
    m_Font = font;
    const int32_t fontHeight = font ? font->GetHeight() : 0;
    // Two pixels of air above and below the text: a font of height 15 gives rows of 19, one of
    // height 10 the minimum of 16.
    m_RowHeight = std::max(kMinRowHeight, fontHeight + 4);
    m_Chosen = -1;
    m_Pressed = false;
    // At least 1, so that the upper bounds of the clamps below never fall under their lower
    // bounds.
    viewWidth = std::max(viewWidth, 1);
    viewHeight = std::max(viewHeight, 1);

    // As wide as the element, wider where an item's text needs it, never wider than the view.
    int32_t width = std::max(list.width, 1);
    // The extra width covers the padding on both sides, the two border pixels and the scroll bar,
    // which is reserved even when the list turns out not to scroll.
    if (font)
    {
        PIG_TextOutput measure;
        measure.m_Font = font;
        for (const Item& item : m_Items)
            width = std::max(width, measure.TextOutput_MeasureText(MOS_StringTemp(item.text)) + 2 * kTextPad +
                                        2 + kThumbWidth);
    }
    width = std::min(width, viewWidth);
    // Shifts a list that would stick out back into the view: x = 250 with width 120 in a view of
    // 300 gives 180.
    const int32_t left = std::clamp(list.x, 0, viewWidth - width);

    // Below the element, or above it where more rows fit there.
    const int32_t count = int32_t(m_Items.size());
    const int32_t elementTop = std::clamp(list.y, 0, viewHeight);
    const int32_t elementBottom = std::clamp(list.y + list.height, 0, viewHeight);
    const int32_t below = viewHeight - elementBottom, above = elementTop;
    // An empty list still gets one blank row.
    const int32_t wanted = std::min(std::max(count, 1), kMaxVisibleRows);
    // Whole rows that fit in the space once the two border pixels are taken off.
    const auto rowsIn = [this](int32_t space) { return std::max((space - 2) / m_RowHeight, 0); };
    // Opens upwards only when the rows don't fit below and more fit above; a tie stays below. For
    // a view of 400, an element from 300 to 320, rows of 20 and 8 wanted, 3 fit below and 14
    // above, so the box is 162 high and starts at 138.
    const bool up = rowsIn(below) < wanted && rowsIn(above) > rowsIn(below);
    // One row is shown even where none fits; the height and top are then held inside the view, and
    // the box may cover the element.
    m_Visible = std::max(std::min(wanted, rowsIn(up ? above : below)), 1);
    const int32_t height = std::min(m_Visible * m_RowHeight + 2, viewHeight);
    const int32_t top = up ? std::max(elementTop - height, 0) : std::min(elementBottom, viewHeight - height);
    m_Box = {left, top, left + width, top + height};

    // A selected index that is out of range or disabled leaves nothing highlighted.
    m_Highlighted = Enabled(list.selected) ? list.selected : -1;
    m_First = 0;
    // Puts the highlighted row near the middle: item 20 with 8 visible rows asks for first row 16.
    // Needs m_Visible and m_Items, so it runs after both are set.
    ScrollTo(m_Highlighted >= 0 ? m_Highlighted - m_Visible / 2 : 0);
    m_Open = true;
}

// Takes any index, including the -1 used for "none", which gives false.
bool NET_WebSelectList::Enabled(int32_t index) const
{
    return index >= 0 && index < int32_t(m_Items.size()) && !m_Items[size_t(index)].disabled;
}

// The search includes the start index itself. A start outside the list, as when moving up from the
// first item, gives -1 at once.
int32_t NET_WebSelectList::EnabledFrom(int32_t index, int32_t step) const
{
    for (; index >= 0 && index < int32_t(m_Items.size()); index += step)
        if (Enabled(index)) return index;
    return -1;
}

void NET_WebSelectList::ScrollTo(int32_t first)
{
    // The last page stays full: 30 items with 8 visible rows allow 0 to 22, and a list shorter
    // than its rows stays at 0.
    m_First = std::clamp(first, 0, std::max(int32_t(m_Items.size()) - m_Visible, 0));
}

int32_t NET_WebSelectList::ItemAt(int32_t x, int32_t y) const
{
    // The one-pixel border belongs to the box but to no item.
    if (!m_Open || x < m_Box.left + 1 || x >= m_Box.right - 1 || y < m_Box.top + 1 || y >= m_Box.bottom - 1)
        return -1;
    // With the box's top at 100, rows of 20 and m_First at 5, y = 145 gives 5 + 44 / 20 = 7. The
    // blank row of an empty list fails the count check below and gives -1.
    const int32_t index = m_First + (y - m_Box.top - 1) / m_RowHeight;
    return index < int32_t(m_Items.size()) && index < m_First + m_Visible ? index : -1;
}

// Takes -1 as "nowhere to go", so results of EnabledFrom can be passed straight in. It does not
// check for a disabled item; callers do that.
NET_WebSelectList::Answer NET_WebSelectList::MoveTo(int32_t index)
{
    if (index < 0 || index == m_Highlighted) return Answer::kKept;
    m_Highlighted = index;
    // Scrolls just far enough to show the item: index 12 with m_First at 3 and 8 visible rows
    // moves m_First to 5.
    if (index < m_First) ScrollTo(index);
    if (index >= m_First + m_Visible) ScrollTo(index - m_Visible + 1);
    return Answer::kRedraw;
}

// Closes the list in every case. With -1 or a disabled item m_Chosen keeps the -1 from Open and
// the answer is kClosed.
NET_WebSelectList::Answer NET_WebSelectList::Choose(int32_t index)
{
    m_Open = false;
    if (!Enabled(index)) return Answer::kClosed;
    m_Chosen = index;
    return Answer::kChosen;
}

NET_WebSelectList::Answer NET_WebSelectList::Mouse(const OS_InputMessage& message)
{
    if (!m_Open) return Answer::kIgnored;
    const int32_t x = int32_t(message.m_Position.x), y = int32_t(message.m_Position.y);
    const bool inside = x >= m_Box.left && x < m_Box.right && y >= m_Box.top && y < m_Box.bottom;
    const int32_t item = ItemAt(x, y);
    switch (message.m_Type)
    {
    case OS_InputMessage::MT_MOUSEMOVE:
        // Over a disabled item, the border or the outside, the last highlight stays.
        if (item >= 0 && Enabled(item)) return MoveTo(item);
        return Answer::kKept;
    case OS_InputMessage::MT_MOUSELBUTTONDOWN:
    case OS_InputMessage::MT_MOUSELBUTTONDBLCLK:
        if (!inside) return Choose(-1);
        // Remembers that a press began in the list, so that its release outside is kept from the
        // page. It stays set until the next Open.
        m_Pressed = true;
        if (Enabled(item)) MoveTo(item);
        return Answer::kRedraw;
    case OS_InputMessage::MT_MOUSELBUTTONUP:
        // The release of the press that opened the list belongs to the page.
        if (!inside) return m_Pressed ? Answer::kKept : Answer::kIgnored;
        // m_Pressed is not asked for here, so one drag from the element to an item, with a single
        // press, also chooses.
        if (Enabled(item)) return Choose(item);
        return Answer::kKept;
    case OS_InputMessage::MT_MOUSERBUTTONDOWN:
    case OS_InputMessage::MT_MOUSEMBUTTONDOWN:
        if (!inside) return Choose(-1);
        return Answer::kKept;
    case OS_InputMessage::MT_MOUSEWHEEL:
    {
        if (!inside) return Answer::kKept;
        const int32_t before = m_First;
        // Windows' sign: a positive delta moves the list up, towards its first item.
        const int32_t notches = message.m_WheelDelta / 120 != 0 ? message.m_WheelDelta / 120
                                                                : (message.m_WheelDelta > 0 ? 1 : -1);
        // A delta of 0 must be skipped, as the fallback above would turn it into a notch down. The
        // highlight does not move with the wheel.
        if (message.m_WheelDelta != 0) ScrollTo(m_First - notches * kWheelRows);
        return m_First != before ? Answer::kRedraw : Answer::kKept;
    }
    default:
        return Answer::kKept;
    }
}

NET_WebSelectList::Answer NET_WebSelectList::JumpToLetter(char16_t letter)
{
    const int32_t count = int32_t(m_Items.size());
    // Control characters, such as the one that accompanies Enter, and the space are no search
    // letters.
    if (count == 0 || letter <= u' ') return Answer::kKept;
    const char16_t wanted = FoldedLetter(letter);
    for (int32_t step = 1; step <= count; ++step)
    {
        // Starts behind the highlighted item and wraps round to it last: with 5 items and 3
        // highlighted the order is 4, 0, 1, 2, 3, so repeated presses step through the matches.
        // Without a highlight it starts at 0.
        const int32_t index = ((m_Highlighted < 0 ? -1 : m_Highlighted) + step + count) % count;
        const Item& item = m_Items[size_t(index)];
        const MOS_StringTemp text(item.text);
        int32_t first = 0;
        while (first < text.m_Length && text.m_Text[first] == u' ') ++first;
        if (!item.disabled && first < text.m_Length && FoldedLetter(text.m_Text[first]) == wanted)
            return MoveTo(index);
    }
    return Answer::kKept;
}

NET_WebSelectList::Answer NET_WebSelectList::Key(const OS_InputMessage& message)
{
    if (!m_Open) return Answer::kIgnored;
    if (message.m_Type != OS_InputMessage::MT_KEYRAW) return Answer::kKept;
    const uint32_t number = message.m_KeyData[0], key = message.m_KeyData[1];
    const int32_t last = int32_t(m_Items.size()) - 1;
    if (number == kChar) return JumpToLetter(char16_t(key));
    // With Alt held, up or down closes the list and takes the highlighted item.
    if (number == kSysKeyDown) return key == kVkUp || key == kVkDown ? Choose(m_Highlighted) : Answer::kKept;
    if (number != kKeyDown) return Answer::kKept;
    switch (key)
    {
    case kVkEscape:
        return Choose(-1);
    case kVkReturn:
    case kVkTab:
    case kVkF4:
        return Choose(m_Highlighted);
    case kVkUp:
        // Without a highlight, up starts from the last item. At the first enabled item EnabledFrom
        // gives -1 and the highlight stays.
        return MoveTo(m_Highlighted < 0 ? EnabledFrom(last, -1) : EnabledFrom(m_Highlighted - 1, -1));
    case kVkDown:
        return MoveTo(EnabledFrom(m_Highlighted + 1, 1));
    case kVkHome:
        return MoveTo(EnabledFrom(0, 1));
    case kVkEnd:
        return MoveTo(EnabledFrom(last, -1));
    case kVkPrior:
    {
        // A page is one row less than is visible, so one row stays in sight: from 10 with 8
        // visible rows it goes to 3. If nothing from there upwards is enabled, the search turns
        // back down.
        const int32_t to = std::max(m_Highlighted - (m_Visible - 1), 0);
        const int32_t index = EnabledFrom(to, -1);
        return MoveTo(index >= 0 ? index : EnabledFrom(to, 1));
    }
    case kVkNext:
    {
        // The mirror image, capped at the last item. In an empty list last is -1, both searches
        // fail and nothing moves.
        const int32_t to = std::min(m_Highlighted + (m_Visible - 1), last);
        const int32_t index = EnabledFrom(to, 1);
        return MoveTo(index >= 0 ? index : EnabledFrom(to, -1));
    }
    default:
        return Answer::kKept;
    }
}

void NET_WebSelectList::Draw(PIG_Bitmap32& target) const
{
    const int32_t width = m_Box.right - m_Box.left, height = m_Box.bottom - m_Box.top;
    if (width <= 0 || height <= 0) return;
    // The bitmap takes the size of the box, so everything below is relative to the box's corner
    // and not to the view.
    target.Reconstruct(width, height);
    FillRect(target, {0, 0, width, height}, kBorder);
    FillRect(target, {1, 1, width - 1, height - 1}, kBackground);
    const int32_t count = int32_t(m_Items.size());
    const bool scrolls = count > m_Visible;
    // Rows end before the scroll bar, so the highlight does not run under it.
    const int32_t rowRight = width - 1 - (scrolls ? kThumbWidth : 0);
    PIG_Bitmap16 coverage;
    const int32_t textWidth = std::max(rowRight - 1 - 2 * kTextPad, 1);
    const int32_t fontHeight = m_Font ? m_Font->GetHeight() : 0;
    for (int32_t row = 0; row < m_Visible && m_First + row < count; ++row)
    {
        const int32_t index = m_First + row;
        const Item& item = m_Items[size_t(index)];
        const int32_t top = 1 + row * m_RowHeight;
        const bool lit = index == m_Highlighted;
        if (lit) FillRect(target, {1, top, rowRight, top + m_RowHeight}, kHighlight);
        // Without a usable font the highlight is still painted, just no text.
        if (!m_Font || fontHeight <= 0) continue;
        // The same coverage bitmap serves every row, so it is cleared each time; otherwise the
        // previous item's text would show through. Its width also cuts off text that is too long.
        coverage.Reconstruct(textWidth, fontHeight);
        for (int32_t y = 0; y < fontHeight; ++y)
            std::fill(coverage.Bitmap_GetRow(y), coverage.Bitmap_GetRow(y) + textWidth, uint16_t(0));
        PIG_TextOutput output;
        output.m_Target = &coverage;
        output.m_Clip = {0, 0, textWidth, fontHeight};
        output.m_Font = m_Font;
        output.TextOutput_SetText(MOS_StringTemp(item.text));
        output.TextOutput_Draw(nullptr);
        // Centres the text in the row. The disabled colour comes before the highlight's, so a
        // disabled item never looks selectable.
        BlendCoverage(target, coverage, 1 + kTextPad, top + (m_RowHeight - fontHeight) / 2,
                      item.disabled ? kDisabledText
                      : lit         ? kHighlightText
                                    : kText);
    }
    if (scrolls)
    {
        const int32_t track = height - 2;
        // The bar's length is the visible share of the track, at least 4 pixels. With 8 of 32 rows
        // visible and a track of 160 it is 40; m_First = 12 of at most 24 puts it at 1 + 120 * 12
        // / 24 = 61, and 24 puts its end exactly at the lower border.
        const int32_t thumb = std::max(track * m_Visible / count, 4);
        const int32_t at = 1 + (track - thumb) * m_First / std::max(count - m_Visible, 1);
        FillRect(target, {rowRight, at, width - 1, at + thumb}, kThumb);
    }
}
