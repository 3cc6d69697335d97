// The open drop-down list of a web page, drawn by the client: the headless browser shows none, so
// the page's list arrives as its box and items (port::browser::SelectList) and this window stands
// over the page below the element (above it where there is more room), takes the mouse and the
// keys while open and tells its owner what was chosen. Main thread only.
//
// Implemented: a click or a release on an item chooses it, a press outside closes without a choice,
// the wheel scrolls; Up, Down, Home, End, Page Up and Page Down move the highlight over the enabled
// items, Enter and Tab choose the highlighted one, Escape closes, a typed letter goes to the next
// item that begins with it. Missing: groups are not drawn as headings, and items are one line each.
#pragma once

#include "picture/font/pig_font.h"
#include "picture/pig_bitmap.h"
#include "platform/os_input_message.h"
#include "port/browser/browser_host.h"

#include <cstdint>
#include <vector>

class NET_WebSelectList
{
public:
    // What the owner does after an input message.
    enum class Answer
    {
        kIgnored, // not the list's: the page gets the message
        kKept,    // the list took it and needs no redraw
        kRedraw,  // the list took it and looks different now
        kChosen,  // closed with Chosen() as the choice
        kClosed,  // closed without a choice
    };

    static constexpr int32_t kMaxVisibleRows = 20;

    // Opens the list inside a view of the size given. font: may be null (rows without text).
    void Open(const port::browser::SelectList& list, int32_t viewWidth, int32_t viewHeight, PIG_Font* font);
    void Close() { m_Open = false; }
    bool IsOpen() const { return m_Open; }

    // The list's window in view pixels (empty while closed).
    const PIG_Rectangle& Box() const { return m_Box; }
    int32_t RowHeight() const { return m_RowHeight; }
    int32_t Highlighted() const { return m_Highlighted; }
    int32_t FirstVisible() const { return m_First; }
    int32_t VisibleRows() const { return m_Visible; }
    // The item of the last kChosen.
    int32_t Chosen() const { return m_Chosen; }

    // Mouse messages in view pixels; keyboard messages (MT_KEYRAW: message number, key code).
    Answer Mouse(const OS_InputMessage& message);
    Answer Key(const OS_InputMessage& message);

    // The item under the view point, -1 where none.
    int32_t ItemAt(int32_t x, int32_t y) const;
    // Draws the window into the bitmap, sized to the box (rows top first).
    void Draw(PIG_Bitmap32& target) const;

private:
    struct Item
    {
        MOS_StringT<24, 1> text;
        bool disabled = false;
    };

    bool Enabled(int32_t index) const;
    // The nearest enabled item from index on in the step's direction (index itself counts), else -1.
    int32_t EnabledFrom(int32_t index, int32_t step) const;
    Answer MoveTo(int32_t index);
    Answer Choose(int32_t index);
    void ScrollTo(int32_t first);
    Answer JumpToLetter(char16_t letter);

    bool m_Open = false;
    std::vector<Item> m_Items;
    PIG_Font* m_Font = nullptr;
    PIG_Rectangle m_Box;
    int32_t m_RowHeight = 16;
    int32_t m_Visible = 0;
    int32_t m_First = 0;
    int32_t m_Highlighted = -1;
    int32_t m_Chosen = -1;
    bool m_Pressed = false; // a press inside the list since it opened
};
