/*
 * Implements a text field: it turns input events into changes of the text, the insertion point and
 * the selection, and shows them through a text node and a cursor node found by name below it.
 * Input is handled as editing only while the field has the focus and editing has begun; a copy of
 * the text taken at that moment serves a later cancel. Text changes go through one setter, which
 * cuts to the limit, rebuilds the display and then places the cursor, in that order, because the
 * cursor's place is read from the fresh layout. Selection ends are text indices, with -1 for none,
 * and become visible only when the display's commands are rebuilt.
 */
#include "ui/usi_node_edit.h"

#include "files/rti_archive.h"
#include "platform/os_time.h"
#include "platform/os_windows.h"
#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <cmath>

RTTI_DEFINE_CLASS(USI_Node_Edit, "USI_Node_Edit", USI_Node_Control)
RTI_DEFINE_CLASS(USI_Node_Edit, "USI_Node_Edit", "USI_Node_Control")

namespace
{

constexpr char16_t kBullet = u'\u2022';
constexpr float kDoubleClickTime = 0.6f;
constexpr float kDoubleClickDistance = 5.0f;

// A float as a whole number toward zero, far values held at +-1e9 and NaN as 0.
int32_t Whole(float value)
{
    // NaN is the one value unequal to itself. It must go first, because the clamp would let it
    // through to the cast.
    if (!(value == value)) return 0;
    // The clamp precedes the cast because converting a float outside the integer's range is
    // undefined.
    return int32_t(std::clamp(std::trunc(value), -1e9f, 1e9f));
}

MOS_StringTemp View(const std::u16string& text)
{
    return MOS_StringTemp(text.data(), int32_t(text.size()));
}

int32_t IsShiftDown()
{
    OS_Windows* os = OS_GetInstance();
    return os && os->OS_IsShiftDown(1, 1) ? 1 : 0;
}

int32_t IsControlDown()
{
    OS_Windows* os = OS_GetInstance();
    return os && os->OS_IsControlDown(1, 1) ? 1 : 0;
}

// Without a clock the time stands at 0.
float ApplicationSeconds()
{
    OS_Time* clock = OS_ApplicationTime.load();
    return clock ? clock->Time_GetSecondsF() : 0.0f;
}

// The punctuation, currency, typographic and mathematical signs of the Windows-1252 code page at
// or above "0", as inclusive ranges.
constexpr char16_t kSeparatorRanges[][2] = {
    {0x003A, 0x003C}, {0x003E, 0x003F}, {0x005B, 0x005B}, {0x005D, 0x0060}, {0x007B, 0x007E},
    {0x00A1, 0x00A3}, {0x00A5, 0x00AC}, {0x00AE, 0x00B4}, {0x00B7, 0x00BF}, {0x00D7, 0x00D7},
    {0x00DE, 0x00DF}, {0x00F7, 0x00F7}, {0x00FE, 0x00FE}, {0x0192, 0x0192}, {0x02C6, 0x02C6},
    {0x02DC, 0x02DC}, {0x2013, 0x2014}, {0x2018, 0x2019}, {0x201C, 0x201E}, {0x2020, 0x2022},
    {0x2026, 0x2026}, {0x2030, 0x2030}, {0x2039, 0x203A}, {0x20AC, 0x20AC}, {0x2122, 0x2122},
};

// The vertical offset that brings a line of height lh at y (in the display scrolled by v) inside
// the height h.
int32_t ScrolledDown(int32_t v, float y, float h, float lh)
{
    float scrolled = float(v);
    if (y < 0.0f)
        scrolled = float(v) + y;
    else if (lh + y > h)
        scrolled = float(v) + y + lh - h;
    return Whole(scrolled + 0.5f);
}
} // namespace

// The first text node found becomes the field's display and receives the real text even when
// masked, because CreateResources swaps in the bullets for its layout. Further text nodes, such as
// copies drawn beside it, receive the mask itself. Returning 1 lets the walk go on to them.
int32_t USI_Node_Edit::ReplaceTextsVisitor::VisitPrimitive(USI_Node_Primitive* node)
{
    USI_Node_Text* textNode = USI_Node_Text::DynamicCast(node);
    if (!textNode) return 1;
    if (!first)
    {
        first = textNode;
        textNode->Text = text;
    }
    else
    {
        textNode->Text = masked ? mask : text;
        textNode->HiddenText = masked;
    }
    textNode->TextDirty = 1;
    return 1;
}

std::u16string USI_Node_Edit::Units() const
{
    return std::u16string(Text.StringMemory_GetText(), size_t(Length()));
}

void USI_Node_Edit::UnsetSelection()
{
    SelectionStart = -1;
    SelectionEnd = -1;
}

// The ends may stand in either order and may lie beyond a text that has become shorter, so they
// are sorted and clamped first. Without a selection both become 0 and the result is empty.
std::u16string USI_Node_Edit::SelectedText() const
{
    const int32_t n = Length();
    const int32_t lo = std::clamp(std::min(SelectionStart, SelectionEnd), 0, n);
    const int32_t hi = std::clamp(std::max(SelectionStart, SelectionEnd), 0, n);
    return Units().substr(size_t(lo), size_t(hi - lo));
}

void USI_Node_Edit::EnterState(const char16_t* left, const char16_t* entered)
{
    USI_VisitorStartAnimation visitor(left, entered, 1);
    VisitSubtree(visitor, 0);
}

// The text is cut to the limit. CreateResources must come before UpdateCursor: it finds the
// display and cursor nodes again and lays out the new text from which the cursor's place is read.
// Without cursorToEnd the index stays, except that UpdateCursor pulls it back into a shorter text.
void USI_Node_Edit::SetText(const MOS_StringTemp& text, int32_t cursorToEnd)
{
    const int32_t length = std::min(text.m_Length, Limit());
    Text = MOS_StringTemp(text.m_Text, length);
    if (cursorToEnd) CursorIndex = length;
    CreateResources(0);
    UpdateCursor(1);
}

void USI_Node_Edit::SetCursorPosition(int32_t index)
{
    CursorIndex = index;
    UpdateCursor(1);
}

// Needs both the display and the cursor node, which UpdateCursor checks before calling. Returns
// the cursor's x in the display's space, after scrolling the display vertically if the cursor's
// line was outside it.
float USI_Node_Edit::PlaceCursor(int32_t storeGoal)
{
    USI_Node_Text* display = DisplayText.Get();
    USI_Node* cursor = CursorNode.Get();
    MAT_Vector2 p = display->GetCharacterPosition(CursorIndex);
    const int32_t offset =
        ScrolledDown(display->VerticalOffset, p.y, display->TextAreaSize.y, float(display->GetFontHeight()));
    if (offset != display->VerticalOffset)
    {
        display->VerticalOffset = offset;
        display->CreateResources(0);
        // The new layout has moved the character, so its position is read again.
        p = display->GetCharacterPosition(CursorIndex);
    }
    // At offset 0 the text cannot be scrolled further right, so a slightly negative x is taken as
    // the left edge.
    if (p.x < 0.0f && display->HorizontalOffset == 0) p.x = 0.0f;
    CursorAt = p;
    // The display's place is its own, the cursor a node beside it: the layout's position is carried
    // from the display's space into the cursor's parent's.
    MAT_CoordinateSystem displayWorld;
    display->GetWorldTransform(displayWorld);
    MAT_Vector3 at = displayWorld.CoordinateSystem_Transform(MAT_Vector3{p.x, p.y, 0.0f});
    if (const USI_Node* parent = cursor->m_Parent)
    {
        MAT_CoordinateSystem inverse;
        parent->GetInverseWorldTransform(inverse);
        at = inverse.CoordinateSystem_Transform(at);
    }
    // Only x and y are written; the cursor node keeps its own depth.
    cursor->m_Position.x = at.x;
    cursor->m_Position.y = at.y;
    // The goal is the column that UP and DOWN aim for. Callers pass 0 to keep it, so that crossing
    // a short line does not lose the column.
    if (storeGoal) GoalX = p.x;
    return p.x;
}

// Does nothing until CreateResources has found both nodes. It may lay out the display several
// times, and it changes the offsets and GoalX when it has to scroll.
void USI_Node_Edit::UpdateCursor(int32_t storeGoal)
{
    USI_Node_Text* display = DisplayText.Get();
    if (!display || !CursorNode) return;
    if (CursorIndex > Limit()) CursorIndex = Limit();
    // The insertion point stays inside the text, whatever code set it to.
    CursorIndex = std::clamp(CursorIndex, 0, Length());
    float x = PlaceCursor(storeGoal);
    // Scroll sideways until the goal lies inside the display: each pass takes the goal again from
    // the scrolled position, moves by at least one pixel and ends when nothing moves any more.
    const int32_t w = Whole(display->TextAreaSize.x);
    // A jump of half the width keeps text visible around the cursor. While the mouse drags a
    // selection the step is one pixel, so the text does not leap under the pointer.
    const int32_t step = DragMoved ? 1 : std::max(1, Whole(float(w) * 0.5f));
    const auto next = [w, step](int32_t before, float goal) -> int32_t
    {
        // Offsets to the left are negative. With w = 200 and step = 100, a goal of 250 at offset 0
        // gives -100 and the cursor lands at 150, inside the display. The 64-bit sum keeps the
        // subtraction from overflowing.
        if (goal > float(w)) return int32_t(std::max<int64_t>(int64_t(before) - step, INT32_MIN));
        // Scrolling back stops at 0, so the text does not move right of its starting place.
        if (goal < 0.0f) return int64_t(before) + step < 0 ? before + step : 0;
        return before;
    };
    // Only the first pass lays the text out again. The horizontal offset either moves the laid out
    // text sideways (and the vertical one up and down) or, where the display lays nothing out,
    // changes nothing; the further passes are counted on the cursor's place alone and the text is
    // laid out once at their end.
    const float h = display->TextAreaSize.y;
    const float lh = float(display->GetFontHeight());
    const float firstX = display->GetCharacterPosition(CursorIndex).x;
    int32_t offset = display->HorizontalOffset;
    int32_t vertical = 0;
    int64_t base = 0;
    float y = 0.0f;
    float goal = GoalX;
    bool counted = false, moves = false, pending = false;
    for (int64_t pass = 0;; ++pass)
    {
        const int32_t moved = next(offset, goal);
        if (moved == offset) break;
        const float previous = x;
        if (!counted)
        {
            display->HorizontalOffset = moved;
            display->CreateResources(0);
            x = PlaceCursor(1);
            goal = x;
            const MAT_Vector2 at = display->GetCharacterPosition(CursorIndex);
            if (pass == 0)
            {
                // The real layout of the first pass tells which case holds: the character moved by
                // just the change of the offset, or it did not move at all. In any other case
                // counted stays false and the further passes lay the text out for real.
                moves = int64_t(at.x) - int64_t(firstX) == int64_t(moved) - offset;
                counted = moves || at.x == firstX;
                // For moving text the base is the character's x at offset 0. With w = 200, step =
                // 100 and a character at 500, the first pass gives offset -100, x = 400 and base
                // 500. Counting then yields 300 at -200 and 200 at -300, which fits, so one final
                // layout replaces two.
                base = moves ? int64_t(at.x) - moved : int64_t(at.x);
                y = at.y;
                vertical = display->VerticalOffset;
            }
        }
        else
        {
            // The cursor placed by the pass before may have scrolled the display down.
            if (pending)
            {
                const int32_t down = ScrolledDown(vertical, y, h, lh);
                if (moves) y += float(vertical) - float(down);
                vertical = down;
            }
            pending = true;
            const int64_t placed = moves ? base + moved : base;
            // Repeats the left edge rule of PlaceCursor, so that counted and real passes agree.
            x = placed < 0 && moved == 0 ? 0.0f : float(placed);
            goal = x;
        }
        offset = moved;
        // If the cursor stays where it was, more scrolling cannot help. Without this test a
        // display that ignores the offset would keep the loop going.
        if (x == previous) break;
    }
    if (pending)
    {
        // The counted offsets have not reached the display yet. They are stored together, laid out
        // once, and the cursor is placed from the result.
        display->HorizontalOffset = offset;
        display->VerticalOffset = vertical;
        display->CreateResources(0);
        PlaceCursor(1);
    }
    USI_Handler* handler = GetHandler();
    // The world position is worked out only when someone listens for it.
    if (!handler || !handler->ChangeCursorPos.Event_IsFireable()) return;
    MAT_CoordinateSystem world;
    CursorNode->GetWorldTransform(world);
    handler->ChangeCursorPos.Event_Fire(this, PIG_Point{Whole(world.origin.x), Whole(world.origin.y)});
}

// Refused for a read-only or disabled field, without a handler, and while editing already runs,
// which protects SavedText from being overwritten halfway. The flag is set before the
// notification, so listeners see the field as editing.
void USI_Node_Edit::BeginEditing()
{
    if (IsEditing || ReadOnly || !IsEnabled()) return;
    USI_Handler* handler = GetHandler();
    if (!handler) return;
    SavedText = Text;
    IsEditing = 1;
    handler->SendNotificationEvent(u"EditStarting", this);
    CursorIndex = Length();
    UpdateCursor(1);
    EnterState(u"Active", u"Editing");
}

// Ends editing, putting the saved text back on cancel. Without a handler nothing changes. When the
// field was not editing, the selection is still dropped, StopEditing still fires and the state is
// still entered; only the editing reports are left out.
void USI_Node_Edit::EndEditing(int32_t cancel)
{
    USI_Handler* handler = GetHandler();
    if (!handler) return;
    UnsetSelection();
    if (cancel && IsEditing) Text = SavedText;
    // Comes after the text is restored and the selection dropped, so the display shows both.
    CreateResources(0);
    if (IsEditing)
    {
        handler->SendNotificationEvent(cancel ? u"EditCanceled" : u"EditReleased", this);
        // Fires after a cancel too, and then carries the restored text. IsEditing is still set
        // while these listeners run.
        if (EditFinished.Event_IsFireable()) EditFinished.Event_Fire(Text);
    }
    if (handler->StopEditing.Event_IsFireable()) handler->StopEditing.Event_Fire(this);
    IsEditing = 0;
    // A field that is still the handler's active control returns to "Active" rather than "Normal".
    EnterState(u"Editing", handler->activeControl.Get() == this ? u"Active" : u"Normal");
    Dragging = 0;
    RightPressed = 0;
}

void USI_Node_Edit::QueryClipboardActions(int32_t& copyCut, int32_t& hasText) const
{
    // One comparison covers both an unset selection, where both ends are -1, and an empty one. A
    // blind field offers neither copy nor cut.
    copyCut = !BlindMode && SelectionEnd != SelectionStart ? 1 : 0;
    hasText = Length() > 0 ? 1 : 0;
}

bool USI_Node_Edit::IsAllowedCharacter(char16_t c) const
{
    const MOS_StringTemp allowed(AllowedCharacters);
    // An empty list allows every character.
    if (allowed.m_Length <= 0) return true;
    return std::u16string_view(allowed.m_Text, size_t(allowed.m_Length)).find(c) != std::u16string_view::npos;
}

// The insertion takes precedence over the text behind it. With a limit of 10, a text of 8 and 6
// characters inserted at 5, keep is 5, the joined text has 13 and the last 3 of the old text are
// cut. The cursor is not advanced; callers do that.
int32_t USI_Node_Edit::InsertText(const MOS_StringTemp& text, int32_t index)
{
    const int32_t n = Length();
    const int32_t at = std::clamp(index, 0, n);
    // What lies beyond the limit is cut anyway: a long insertion is cut before it is copied.
    const int32_t keep = std::min(text.m_Length, std::max(Limit() - at, 0));
    std::u16string joined = Units();
    joined.insert(size_t(at), text.m_Text, size_t(keep));
    if (int32_t(joined.size()) > Limit()) joined.resize(size_t(Limit()));
    SetText(View(joined), 0);
    return 1;
}

void USI_Node_Edit::DeleteSelection()
{
    if (!HasSelection()) return;
    const int32_t n = Length();
    const int32_t lo = std::clamp(std::min(SelectionStart, SelectionEnd), 0, n);
    const int32_t hi = std::clamp(std::max(SelectionStart, SelectionEnd), 0, n);
    // Set before SetText, which places the cursor, so that it goes straight to where the selection
    // began.
    CursorIndex = lo;
    if (lo != hi)
    {
        std::u16string text = Units();
        text.erase(size_t(lo), size_t(hi - lo));
        SetText(View(text), 0);
    }
    UnsetSelection();
    WordAnchor = -1;
    // SetText ran while the selection was still set, so its marks are removed by building once
    // more.
    CreateResources(0);
}

// Stores the ends in ascending order and lets -1 through as none. The display is laid out with the
// commands it already has; the selection marks are made in CreateResources, which callers run
// afterwards.
void USI_Node_Edit::SetSelection(int32_t a, int32_t b)
{
    const int32_t n = Length();
    SelectionStart = std::clamp(std::min(a, b), -1, n);
    SelectionEnd = std::clamp(std::max(a, b), -1, n);
    if (USI_Node_Text* display = DisplayText.Get()) display->CreateResources(0);
}

// Widens the selection by the word around the character before index, together with the spaces
// after it. In "foo bar", index 1 gives 0 and 4. An existing selection grows to cover both ranges
// and does not shrink.
void USI_Node_Edit::ExtendSelectionToWord(int32_t index)
{
    const int32_t b = FindWordBoundary(index, -1);
    const int32_t e = FindWordBoundary(index - 1, +1);
    // With no selection yet the ends are stored without a new layout, which is left to the caller.
    if (SelectionStart == -1 && SelectionEnd == -1)
    {
        SelectionStart = b;
        SelectionEnd = e;
        return;
    }
    if (SelectionEnd == -1)
    {
        SetSelection(std::min(SelectionStart, b), std::max(SelectionStart, e));
        return;
    }
    const int32_t lo = std::min(SelectionStart, SelectionEnd), hi = std::max(SelectionStart, SelectionEnd);
    SetSelection(std::min(lo, b), std::max(hi, e));
}

int32_t USI_Node_Edit::IsWordSeparator(char16_t c)
{
    // This covers the space, line breaks and other control characters, and the ASCII punctuation
    // before the digits. The underscore is in the table, so "a_b" counts as two words.
    if (c < u'0') return 1;
    for (const auto& range : kSeparatorRanges)
        if (c >= range[0] && c <= range[1]) return 1;
    return 0;
}

// Forward, it passes the run of word characters or punctuation at index and then the spaces after
// it: "foo bar" from 0 gives 4. Backward, it passes the spaces before index and then one run: from
// 7 it gives 4, from 4 it gives 0. Only the space is skipped as a gap; a line break belongs to the
// punctuation. Any other direction returns index unchanged.
int32_t USI_Node_Edit::FindWordBoundary(int32_t index, int32_t direction) const
{
    const int32_t n = Length();
    if (n == 0) return 0;
    const char16_t* t = Text.StringMemory_GetText();
    const auto separator = [&](int32_t j) { return IsWordSeparator(t[j]) != 0; };
    const auto punctuation = [&](int32_t j) { return t[j] != u' ' && separator(j); };
    if (direction == 1)
    {
        // An index at the end starts from the last character and so still yields the text's
        // length.
        int32_t j = std::clamp(index, 0, n - 1);
        if (separator(j))
            while (j < n && punctuation(j)) ++j;
        else
            while (j < n && !separator(j)) ++j;
        while (j < n && t[j] == u' ') ++j;
        return j;
    }
    if (direction == -1)
    {
        int32_t j = std::max(std::min(index, n) - 1, 0);
        while (j >= 0 && t[j] == u' ') --j;
        if (j < 0) return 0;
        if (separator(j))
            while (j >= 0 && punctuation(j)) --j;
        else
            while (j >= 0 && !separator(j)) --j;
        return j + 1;
    }
    return index;
}

// Takes a point in world space. Without a display the cursor's present index is returned, so the
// cursor stays in place.
int32_t USI_Node_Edit::GetIndexAtPoint(const MAT_Vector3& point)
{
    USI_Node_Text* display = DisplayText.Get();
    if (!display) return CursorIndex;
    MAT_CoordinateSystem inverse;
    display->GetInverseWorldTransform(inverse);
    const MAT_Vector3 p = inverse.CoordinateSystem_Transform(MAT_Vector3{point.x, point.y, 0.0f});
    // The layout measures y from its top edge, while the display's own space lies half its height
    // lower. In an area 100 high, y = -50 becomes 0.
    const float y = p.y + display->TextAreaSize.y * 0.5f;
    const int32_t index = display->GetLayout().TextPositions_GetIndexAt({Whole(p.x), Whole(y)});
    // The display may be showing a placeholder, which is longer than the empty text.
    return std::min(index, Length());
}

// Takes a point in the display's own space and carries it to the world, because GetIndexAtPoint
// applies the inverse.
int32_t USI_Node_Edit::IndexAtDisplayPoint(float x, float y)
{
    USI_Node_Text* display = DisplayText.Get();
    if (!display) return CursorIndex;
    const float z = CursorNode ? CursorNode->m_Position.z : 0.0f;
    MAT_CoordinateSystem world;
    display->GetWorldTransform(world);
    return GetIndexAtPoint(world.CoordinateSystem_Transform(MAT_Vector3{x, y, z}));
}

void USI_Node_Edit::SetCursorFromPoint(const MAT_Vector3& point, int32_t storeGoal)
{
    CursorIndex = GetIndexAtPoint(point);
    UpdateCursor(storeGoal);
}

// Called after the cursor has moved, with SelectionStart already set to the old index by the
// caller. With Shift held the end follows the cursor: from 3, one step right selects 3 to 4.
// Without Shift the selection is dropped, including a start the caller has just set.
void USI_Node_Edit::ApplyShiftSelection()
{
    if (IsShiftDown())
    {
        if (SelectionEnd == CursorIndex) return;
        SelectionEnd = CursorIndex;
        CreateResources(0);
        return;
    }
    if (SelectionStart == -1 && SelectionEnd == -1) return;
    UnsetSelection();
    WordAnchor = -1;
    CreateResources(0);
}

// A press close in time and place to the last one selects whole words; other presses set the
// cursor, or extend the selection with Shift. WordAnchor records which it was, so a following drag
// goes on by words or, at -1, by characters.
void USI_Node_Edit::PointerPress(const USI_InputEvent& event)
{
    const float x = event.position.x, y = event.position.y;
    const MAT_Vector3 p{x, y, 0.0f};
    Dragging = 1;
    const float now = ApplicationSeconds();
    if (LastClickTime > now - kDoubleClickTime && std::fabs(x - LastClickPos.x) < kDoubleClickDistance &&
        std::fabs(y - LastClickPos.y) < kDoubleClickDistance)
    {
        CursorIndex = WordAnchor = GetIndexAtPoint(p);
        UnsetSelection();
        if (IsShiftDown())
        {
            ExtendSelectionToWord(CursorIndex);
            if (CursorIndex < ClickAnchor)
            {
                // The selection runs backward from the anchor, so the word before the anchor is
                // included and the cursor goes to the left end.
                ExtendSelectionToWord(ClickAnchor);
                WordAnchor = SelectionEnd;
                CursorIndex = SelectionStart;
            }
            else
            {
                // ExtendSelectionToWord looks at the character before its index. Adding 1
                // therefore takes the word that starts at the anchor, and the same holds for the
                // WordAnchor set next.
                ExtendSelectionToWord(ClickAnchor + 1);
                WordAnchor = SelectionStart + 1;
                CursorIndex = SelectionEnd;
            }
        }
        else
        {
            ExtendSelectionToWord(CursorIndex);
            CursorIndex = SelectionEnd;
        }
        UpdateCursor(1);
        // Clears the time so that, once the clock is past the double-click time, a third press
        // counts as a single one.
        LastClickTime = 0.0f;
    }
    else
    {
        if (IsShiftDown())
        {
            CursorIndex = GetIndexAtPoint(p);
            // Passes 0 to leave the stored column alone while the selection is being extended.
            UpdateCursor(0);
            const int32_t n = Length();
            SelectionStart = std::clamp(std::min(ClickAnchor, CursorIndex), -1, n);
            SelectionEnd = std::clamp(std::max(ClickAnchor, CursorIndex), -1, n);
            if (USI_Node_Text* display = DisplayText.Get()) display->CreateResources(0);
        }
        else
        {
            CursorIndex = GetIndexAtPoint(p);
            UpdateCursor(1);
            // Fixed end of the selection for later Shift presses and for dragging.
            ClickAnchor = CursorIndex;
            UnsetSelection();
        }
        WordAnchor = -1;
        LastClickTime = now;
    }
    LastClickPos = {x, y};
    // The branches above changed the selection after their last full build, so its marks are made
    // anew here.
    CreateResources(0);
    USI_Handler* handler = GetHandler();
    if (handler && handler->StartEditing.Event_IsFireable()) handler->StartEditing.Event_Fire(this);
}

// Applies one event to a field that is being edited. If done is set, the caller returns answer at
// once and does not report a text change. If only answer is cleared, the caller reports a change
// first and then returns 0. The length n is taken before the event changes the text, and the
// caller has already made sure of the handler.
void USI_Node_Edit::HandleEditingEvent(USI_InputEvent& event, int32_t& answer, int32_t& done)
{
    using E = USI_InputEvent;
    const int32_t n = Length();
    USI_Handler* handler = GetHandler();
    switch (event.type)
    {
    case E::UP:
    case E::DOWN:
    {
        USI_Node_Text* display = DisplayText.Get();
        if (!Multiline || !display || !CursorNode) break;
        if (SelectionStart == -1) SelectionStart = CursorIndex;
        const float line = float(display->GetFontHeight()) * (event.type == E::UP ? -1.0f : 1.0f);
        // CursorAt measures from the top of the layout, the display's space from half its height.
        // In an area 100 high, a cursor at 40 with lines of 20 moves down to 40 - 50 + 20 = 10,
        // which GetIndexAtPoint turns into 60.
        CursorIndex =
            IndexAtDisplayPoint(GoalX, CursorAt.y - display->TextAreaSize.y * 0.5f + line);
        // Passes 0 so that several steps up or down aim for the same column.
        UpdateCursor(0);
        ApplyShiftSelection();
        break;
    }
    case E::ESCAPE:
        // The restored text is not reported as a change, because done makes the caller return
        // first.
        EndEditing(1);
        answer = 0;
        done = 1;
        break;
    case E::BACKSPACE:
        if (HasSelection() && SelectionStart != SelectionEnd)
        {
            DeleteSelection();
            UpdateCursor(1);
        }
        else if (CursorIndex > 0)
        {
            CursorIndex = std::min(CursorIndex, n);
            std::u16string text = Units();
            if (CursorIndex > 0) text.erase(size_t(CursorIndex - 1), 1);
            SetText(View(text), 0);
            UnsetSelection();
            CursorIndex = std::max(CursorIndex - 1, 0);
            UpdateCursor(1);
        }
        break;
    case E::DELETE_KEY:
        if (HasSelection() && SelectionStart != SelectionEnd)
        {
            DeleteSelection();
            UpdateCursor(1);
            break;
        }
        // An empty selection counts as none: the character at the cursor goes.
        if (HasSelection())
        {
            UnsetSelection();
            WordAnchor = -1;
        }
        CursorIndex = std::clamp(CursorIndex, 0, n);
        if (CursorIndex < n)
        {
            std::u16string text = Units();
            text.erase(size_t(CursorIndex), 1);
            SetText(View(text), 0);
        }
        else
            CreateResources(0);
        UpdateCursor(1);
        break;
    case E::LEFT:
    case E::RIGHT:
    {
        const bool left = event.type == E::LEFT;
        // An empty selection counts as none.
        if (HasSelection() && SelectionStart == SelectionEnd) UnsetSelection();
        // Remembers where the cursor stood before it moves; ApplyShiftSelection keeps or drops it.
        if (SelectionStart == -1) SelectionStart = CursorIndex;
        if (IsControlDown())
            CursorIndex = FindWordBoundary(CursorIndex, left ? -1 : 1);
        else if (SelectionEnd == -1 || IsShiftDown())
        {
            if (left && CursorIndex > 0) --CursorIndex;
            if (!left && CursorIndex < n) ++CursorIndex;
        }
        else
            CursorIndex =
                left ? std::min(SelectionStart, SelectionEnd) : std::max(SelectionStart, SelectionEnd);
        UpdateCursor(1);
        ApplyShiftSelection();
        break;
    }
    case E::HOME:
    case E::END:
    {
        const bool home = event.type == E::HOME;
        if (SelectionStart == -1) SelectionStart = CursorIndex;
        USI_Node_Text* display = DisplayText.Get();
        if (IsControlDown() || !Multiline)
            CursorIndex = home ? 0 : n;
        else if (display && CursorNode)
            CursorIndex = IndexAtDisplayPoint(home ? 0.0f : display->TextAreaSize.x,
                                              CursorAt.y - display->TextAreaSize.y * 0.5f);
        UpdateCursor(1);
        ApplyShiftSelection();
        break;
    }
    case E::CHARACTER:
    {
        // Control codes are not inserted as text; line breaks and deletions have event types of
        // their own.
        if (event.keyCode < 0x20) break;
        const char16_t c = char16_t(event.keyCode);
        if (!IsAllowedCharacter(c)) break;
        // A typed character replaces the selection. DeleteSelection leaves the cursor at its
        // start, where the insertion follows.
        DeleteSelection();
        InsertText(MOS_StringTemp(&c, 1), CursorIndex);
        // In a full field nothing is added at the end, and the bound keeps the cursor from passing
        // the text.
        CursorIndex = std::min(CursorIndex + 1, Length());
        UpdateCursor(1);
        break;
    }
    case E::ENTER_DOWN:
        if (Multiline)
        {
            const char16_t c = u'\n';
            InsertText(MOS_StringTemp(&c, 1), CursorIndex);
            CursorIndex = std::min(CursorIndex + 1, Length());
            UpdateCursor(1);
            // A line break is reported like every other change.
            answer = 0;
            break;
        }
        // In a single line the text stays as it is and the field remains in editing; the listeners
        // decide what follows.
        handler->SendNotificationEvent(u"EnterPressed", this);
        if (EnterPressed.Event_IsFireable()) EnterPressed.Event_Fire(Text);
        answer = 0;
        done = 1;
        break;
    case E::SELECT_ALL:
        CursorIndex = n;
        UpdateCursor(1);
        SetSelection(0, n);
        // SetSelection does not make the selection marks, so the full build follows it.
        CreateResources(0);
        break;
    case E::CUT:
    case E::COPY:
    {
        // A blind field does not give its text to the clipboard.
        if (BlindMode || !HasSelection())
        {
            answer = 0;
            done = 1;
            break;
        }
        const std::u16string selected = SelectedText();
        OS_Windows* os = OS_GetInstance();
        // The platform refuses an empty text; a cut removes only what the clipboard took.
        const int32_t taken = !selected.empty() && os && os->OS_SetClipboardText(View(selected));
        if (event.type == E::COPY || (!selected.empty() && !taken)) break;
        DeleteSelection();
        UpdateCursor(1);
        break;
    }
    case E::PASTE:
    {
        // The clipboard is read first: without a text nothing changes.
        OS_Windows* os = OS_GetInstance();
        MOS_StringT<24, 1> clip;
        if (!os || !os->OS_GetClipboardText(clip) || clip.StringMemory_IsEmpty()) break;
        DeleteSelection();
        UnsetSelection();
        WordAnchor = -1;
        const int32_t length = clip.StringMemory_GetLength();
        InsertText(clip, CursorIndex);
        // The cursor goes behind the pasted text, or to the end if the limit cut it: from 2,
        // pasting 3 characters gives 5. The sum is formed in 64 bits so that a long clipboard text
        // cannot overflow it.
        CursorIndex = int32_t(std::min<int64_t>(int64_t(std::clamp(CursorIndex, 0, n)) + length, Length()));
        UpdateCursor(1);
        break;
    }
    case E::POINTER_MOVED:
    {
        if (!Dragging || !DisplayText) break;
        // Tells UpdateCursor to scroll in steps of one pixel until the button is released.
        DragMoved = 1;
        const MAT_Vector3 p{event.position.x, event.position.y, 0.0f};
        if (WordAnchor != -1)
        {
            const int32_t u = GetIndexAtPoint(p);
            // The selection is built anew from the anchor's word and the word under the pointer,
            // so it can shrink again when the pointer returns. In "one two three" with the anchor
            // at 5, pointing at 9 selects 4 to 13 and puts the cursor at 13; pointing at 1 selects
            // 0 to 8 and puts it at 0.
            UnsetSelection();
            ExtendSelectionToWord(WordAnchor);
            ExtendSelectionToWord(u);
            if (u >= WordAnchor)
            {
                CursorIndex = SelectionEnd;
                ClickAnchor = SelectionStart;
            }
            else
            {
                CursorIndex = SelectionStart;
                ClickAnchor = SelectionEnd;
            }
            UpdateCursor(1);
        }
        else
        {
            SetCursorFromPoint(p, 1);
            SetSelection(ClickAnchor, CursorIndex);
        }
        CreateResources(0);
        break;
    }
    case E::LEFT_UP:
        DragMoved = 0;
        Dragging = 0;
        break;
    default:
        break;
    }
}

// Returns 0 when the event has been consumed. Pointer shape comes first, then editing for the
// focused field, then the context menu, and what remains goes to the control.
int32_t USI_Node_Edit::ProcessInputEvent(USI_InputEvent& event)
{
    using E = USI_InputEvent;
    if (!IsEnabled()) return 0;
    USI_Handler* handler = GetHandler();
    if (!handler) return USI_Node_Control::ProcessInputEvent(event);
    USI_Node* over = handler->PickNode(this, event.position, 0);

    if (event.type == E::POINTER_MOVED)
    {
        if (over && IsActive())
        {
            if (handler->ChangeMouseCursor.Event_IsFireable()) handler->ChangeMouseCursor.Event_Fire(0);
            PointerShapeSet = 1;
        }
        else if (PointerShapeSet)
        {
            // The flag makes sure the shape is given back only by a field that had set it, and
            // once.
            if (handler->ChangeMouseCursor.Event_IsFireable()) handler->ChangeMouseCursor.Event_Fire(1);
            PointerShapeSet = 0;
        }
    }
    else if (event.type == E::POINTER_LEFT && PointerShapeSet)
    {
        if (handler->ChangeMouseCursor.Event_IsFireable()) handler->ChangeMouseCursor.Event_Fire(1);
        PointerShapeSet = 0;
    }

    if (handler->focusControl.Get() == this)
    {
        if (!IsEditing)
        {
            if (event.type == E::ENTER_DOWN || (event.type == E::LEFT_DOWN && over))
            {
                BeginEditing();
                // BeginEditing put the cursor at the end; it now moves to the index at the event's
                // position. The event is consumed even if editing was refused.
                CursorIndex = GetIndexAtPoint(MAT_Vector3{event.position.x, event.position.y, 0.0f});
                UpdateCursor(1);
                return 0;
            }
        }
        else
        {
            // A press outside is passed on and leaves the text and selection alone.
            if (event.type == E::LEFT_DOWN && !over) return 1;
            // Comparing with a copy reports each kind of edit in one place, and an event that
            // leaves the text equal reports nothing.
            const MOS_StringT<24, 1> before = Text;
            int32_t answer = 1, done = 0;
            HandleEditingEvent(event, answer, done);
            if (done) return answer;
            if (!USI_IsEqual(before, Text))
            {
                handler->SendNotificationEvent(u"TextChanged", this);
                if (TextChanged.Event_IsFireable()) TextChanged.Event_Fire(Text);
            }
            if (!answer) return 0;
            // Asked again because a listener to the change may have ended the editing.
            if (IsEditing && DisplayText && event.type == E::LEFT_DOWN) PointerPress(event);
        }
    }

    if (event.type == E::RIGHT_DOWN && over)
    {
        RightPressed = 1;
        return 0;
    }
    // The menu opens on release, and only if the press began on this field and the field was not
    // deactivated in between.
    if (event.type == E::RIGHT_UP && RightPressed)
    {
        RightPressed = 0;
        handler->SendNotificationEvent(u"ShowContextMenu", this);
        if (ShowContextMenu.Event_IsFireable()) ShowContextMenu.Event_Fire();
        return 0;
    }
    // While editing, other events stop here. Key up, key down and the two navigation events still
    // reach the control.
    if (IsEditing && event.type != E::KEY_UP && event.type != E::KEY_DOWN && event.type != E::PREVIOUS &&
        event.type != E::NEXT)
        return 0;
    return USI_Node_Control::ProcessInputEvent(event);
}

USI_Fields<USI_Node_Edit> USI_Node_Edit::Fields()
{
    static constexpr USI_Field<USI_Node_Edit> fields[] = {
        {u"Text", &USI_Node_Edit::Text, USI_FieldKind::TEXT},
        {u"ClickArea", &USI_Node_Edit::ClickArea},
        {u"TextDisplay", &USI_Node_Edit::TextDisplay},
        {u"TextEmpty", &USI_Node_Edit::TextEmpty},
        {u"Cursor", &USI_Node_Edit::Cursor},
        {u"EditOnActivate", &USI_Node_Edit::EditOnActivate, USI_FieldKind::BOOL},
        {u"ReadOnly", &USI_Node_Edit::ReadOnly, USI_FieldKind::BOOL},
        {u"MaxChars", &USI_Node_Edit::MaxChars},
        {u"Multiline", &USI_Node_Edit::Multiline, USI_FieldKind::BOOL},
        {u"BlindMode", &USI_Node_Edit::BlindMode, USI_FieldKind::BOOL},
    };
    return fields;
}

// Carries the field's text, mask and selection over to the nodes below. The nodes are looked up by
// name on each call, so DisplayText and CursorNode are current only after it has run.
void USI_Node_Edit::CreateResources(int32_t flag)
{
    USI_Node_Control::CreateResources(flag);
    const bool empty = Text.StringMemory_IsEmpty();
    USI_Node_Text* placeholder = nullptr;
    if (!TextEmpty.StringMemory_IsEmpty() && empty)
        placeholder = USI_Node_Text::DynamicCast(FindNodeByName(TextEmpty));
    // The placeholder counts only while the field's text is empty and the placeholder itself has
    // some.
    const bool placeholderShown = placeholder && !placeholder->Text.StringMemory_IsEmpty();
    // A multiline field is shown in the clear even with BlindMode set.
    const bool blind = !empty && BlindMode && !Multiline;
    const MOS_StringT<24, 1> bullets =
        blind ? MOS_StringT<24, 1>(View(std::u16string(size_t(Length()), kBullet))) : MOS_StringT<24, 1>();
    USI_Node_Text* display = nullptr;
    if (USI_Node* node = FindNodeByName(TextDisplay))
    {
        ReplaceTextsVisitor visitor(placeholderShown ? placeholder->Text : Text);
        visitor.masked = blind ? 1 : 0;
        visitor.mask = bullets;
        node->VisitSubtree(visitor, 0);
        display = visitor.first;
    }
    DisplayText = display;
    CursorNode = Cursor.StringMemory_IsEmpty() ? nullptr : FindNodeByName(Cursor);
    if (!display) return;

    // The commands are cleared first, otherwise marks of earlier selections would pile up. Two
    // invert commands, one at each end, bound the selected stretch.
    display->ClearCommands();
    if (HasSelection())
    {
        display->AddCommand(new PIG_TextOutput::Command(PIG_TextOutput::COMMAND_INVERT, SelectionStart));
        display->AddCommand(new PIG_TextOutput::Command(PIG_TextOutput::COMMAND_INVERT, SelectionEnd));
    }
    display->m_Color.a = placeholderShown ? placeholder->TextColor.a : display->TextColor.a;
    // A one-line password is drawn as bullets and never logged; the node keeps the real text.
    display->HiddenText = blind ? 1 : 0;
    const MOS_StringT<24, 1> kept = display->Text;
    // The bullets stand in the node only during its layout, and the real text is put back
    // afterwards.
    if (blind) display->Text = bullets;
    display->WrapText = Multiline;
    display->CreateResources(0);
    display->RenderURI = 0;
    if (blind) display->Text = kept;
}

// The base's checks go first, then the first failing test decides the message. TextDisplay and
// Cursor are required, while ClickArea and TextEmpty may stay empty. The null test of the display
// must precede the type test.
int32_t USI_Node_Edit::Validate(int32_t flag)
{
    if (!USI_Node_Control::Validate(flag)) return 0;
    const auto textOrGroup = [](USI_Node* node)
    { return USI_Node_Text::DynamicCast(node) || USI_Node_Group::DynamicCast(node); };
    USI_Node* display = TextDisplay.StringMemory_IsEmpty() ? nullptr : FindNodeByName(TextDisplay);
    USI_Node* placeholder = TextEmpty.StringMemory_IsEmpty() ? nullptr : FindNodeByName(TextEmpty);
    MOS_StringT<24, 1> message;
    if (!ClickArea.StringMemory_IsEmpty() && !FindNodeByName(ClickArea))
        message = USI_QuotedMessage("ClickArea object ", ClickArea, " not found");
    else if (USI_NameBeginsWithUnderscore(ClickArea))
        message = "ClickArea name must not begin with underscore ('_').";
    else if (TextDisplay.StringMemory_IsEmpty())
        message = "TextDisplay object not specified";
    else if (!display)
        message = USI_QuotedMessage("TextDisplay object ", TextDisplay, " not found");
    else if (!textOrGroup(display))
        message = "TextDisplay object must be a text or a group";
    else if (USI_NameBeginsWithUnderscore(TextDisplay))
        message = "TextDisplay name must not begin with underscore ('_').";
    else if (!TextEmpty.StringMemory_IsEmpty() && !placeholder)
        message = USI_QuotedMessage("TextEmpty object ", TextEmpty, " not found");
    else if (placeholder && !textOrGroup(placeholder))
        message = "TextEmpty object must be a text or a group";
    else if (USI_NameBeginsWithUnderscore(TextEmpty))
        message = "TextEmpty name must not begin with underscore ('_').";
    else if (Cursor.StringMemory_IsEmpty())
        message = "Cursor object not specified";
    else if (!FindNodeByName(Cursor))
        message = USI_QuotedMessage("Cursor object ", Cursor, " not found");
    else if (USI_NameBeginsWithUnderscore(Cursor))
        message = "Cursor name must not begin with underscore ('_').";
    return ConsistencyResult(message);
}

USI_Node* USI_Node_Edit::Clone()
{
    return USI_CloneNode<FieldsBase>(this, [](USI_Node_Edit* edit)
    {
        // A copy starts out of editing, whatever the original is doing.
        edit->IsEditing = 0;
    });
}

void USI_Node_Edit::CollectStates(StateList& list)
{
    USI_Node_Control::CollectStates(list);
    AddStateEntry(list, u"Editing", u"Editing");
}

void USI_Node_Edit::Activate()
{
    if (!IsEnabled()) return;
    USI_Node_Control::Activate();
    if (EditOnActivate) BeginEditing();
    // The base has just entered "Active", or EditOnActivate has begun editing; a field in editing
    // is put back into "Editing".
    if (IsEditing) EnterState(u"Editing", u"Editing");
}

void USI_Node_Edit::Deactivate(int32_t force)
{
    if (!IsEnabled()) return;
    USI_Node_Control::Deactivate(force);
    // Losing the pointer does not end editing, so the "Normal" entered by the base is replaced.
    // Only a running drag and a pending menu press are dropped.
    if (IsEditing) EnterState(u"Editing", u"Editing");
    Dragging = 0;
    RightPressed = 0;
}

// Gaining the focus begins editing, and losing it ends editing with the text kept. A disabled
// field does neither and returns 0, so the handler does not report the change.
int32_t USI_Node_Edit::OnFocusChanged(int32_t gained)
{
    if (!IsEnabled()) return 0;
    if (gained)
        BeginEditing();
    else
        EndEditing(0);
    return 1;
}
