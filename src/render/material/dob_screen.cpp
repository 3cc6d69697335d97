/*
 * Keeps a list of display areas, derives one surface from them and answers geometry questions
 * about it. A monitor report passes through Screen_UpdateCanvas and Screen_SetCanvas to
 * Canvas_SetGeometry, which finds the owning screen through the list node and runs Screen_Update.
 * That step recomputes the union and rewrites each canvas's rectangles relative to its top left
 * corner. The lookups and fit functions read these shifted rectangles, so points and boxes passed
 * to them must be relative to the screen origin, not to the desktop.
 */
#include "render/material/dob_screen.h"

#include "base/mos_static.h"
#include "platform/os_screen.h"
#include "platform/os_windows.h"

#include <climits>

RTTI_DEFINE_CLASS(DOB_Canvas, "DOB_Canvas", RTTI_Node)
RTTI_DEFINE_CLASS(DOB_Screen, "DOB_Screen", RTTI_Node)

namespace
{
// 1 / 2.54, as an inch has 2.54 cm.
constexpr float kInchesPerCentimetre = 0.39370078f;

// Squares in 64 bits, since a distance of 65536 pixels already gives 2^32, too large for int32_t.
int64_t Square(int64_t v)
{
    return v * v;
}

// The rectangle grown by the margins (negative margins shrink it).
PIG_Rectangle Grown(const PIG_Rectangle& r, const PIG_Point& m)
{
    return {r.left - m.x, r.top - m.y, r.right + m.x, r.bottom + m.y};
}

void RegisterMonitor(const OS_WIN32_Monitor& m)
{
    DOB_Screen::Screen_GetInstance()->Screen_UpdateCanvas(m);
}
} // namespace

// ---- DOB_Canvas ----

DOB_Canvas::DOB_Canvas(uint64_t key, CON_ListDLL<DOB_Canvas>* list) : m_Key(key)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // Linking comes before any geometry is set, because Canvas_SetGeometry reaches the screen only
    // through this node's list.
    if (list) list->ListDLL_AppendNode(&m_Node);
}

DOB_Canvas::~DOB_Canvas()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void DOB_Canvas::Canvas_SetGeometry(const PIG_Rectangle& rect, const PIG_Rectangle& workRect,
                                    int32_t bitsPerPixel, float dpi, float scale)
{
    m_BitsPerPixel = bitsPerPixel;
    m_Scale = scale;
    // With the default of 94.34 dpi the lines below give about 37.14 dots per centimetre and 3.71
    // per millimetre.
    m_Dpi = dpi > 0.0f ? dpi : DOB_DEFAULT_DPI;
    // Derived from the resolution in use, so that a canvas without a given one still has dots per mm.
    m_DotsPerCentimetre = m_Dpi * kInchesPerCentimetre;
    m_DotsPerMillimetre = m_DotsPerCentimetre * 0.1f;
    // Both copies start out equal. In a screen's list, Screen_Update then replaces m_Rect and
    // m_WorkRect with shifted values; a canvas in no list keeps them as given.
    m_Rect = m_GivenRect = rect;
    m_WorkRect = m_GivenWorkRect = workRect;
    // The cast relies on the list's owner being a DOB_Screen, as it is for m_Canvases. A canvas
    // must not be put into a list with another kind of owner.
    if (CON_ListDLL<DOB_Canvas>* list = m_Node.Node_GetList())
        if (auto* screen = static_cast<DOB_Screen*>(list->ListDLL_GetOwner())) screen->Screen_Update();
}

int DOB_Canvas::Canvas_SetFromCommandLine()
{
    OS_Windows* os = OS_GetInstance();
    if (!os) return 0;
    const OS_CommandLine& line = os->OS_GetCommandLine();
    int32_t width = 0, height = 0;
    float dpi = 0.0f;
    if (!line.CommandLine_GetInt(u"-dresx", width) || !line.CommandLine_GetInt(u"-dresy", height) ||
        !line.CommandLine_GetFloat(u"-dppi", dpi))
        return 0;
    // The area starts at (0, 0) and has no separate work area, so the same rectangle serves as
    // both.
    const PIG_Rectangle rect{0, 0, width, height};
    Canvas_SetGeometry(rect, rect, 32, dpi, 1.0f);
    return 1;
}

MAT_Vector2 DOB_Canvas::Canvas_PixelToRelative(const MAT_Vector2& p) const
{
    const float w = float(m_Rect.right - m_Rect.left), h = float(m_Rect.bottom - m_Rect.top);
    // An empty rectangle would divide by zero, so it yields the zero vector. Otherwise a canvas
    // from x = 1920 to 3840 maps x = 2880 to 0.5.
    if (w == 0.0f || h == 0.0f) return MAT_Vector2::GetStaticZero();
    return {(p.x - float(m_Rect.left)) / w, (p.y - float(m_Rect.top)) / h};
}

MAT_Vector2 DOB_Canvas::Canvas_RelativeToPixel(const MAT_Vector2& p) const
{
    // Inverse of Canvas_PixelToRelative; values outside 0 to 1 are not clamped and land outside
    // the canvas.
    return {float(m_Rect.left) + float(m_Rect.right - m_Rect.left) * p.x,
            float(m_Rect.top) + float(m_Rect.bottom - m_Rect.top) * p.y};
}

PIG_Point& DOB_Canvas::Canvas_GetOffsetToFit(PIG_Point& offset, int space, const PIG_Rectangle& box,
                                             const PIG_Point& margins) const
{
    const PIG_Rectangle area = Grown(Canvas_GetRect(space), margins);
    offset = {0, 0};
    // The order of the tests decides for a box that is too large, as right and bottom overwrite
    // left and top. With an area from 0 to 100 and a box from -10 to 120, x is first 10 and then
    // -20, which puts the box at -30 to 100.
    if (box.left < area.left) offset.x = area.left - box.left;
    if (box.top < area.top) offset.y = area.top - box.top;
    if (box.right > area.right) offset.x = area.right - box.right;
    if (box.bottom > area.bottom) offset.y = area.bottom - box.bottom;
    return offset;
}

// ---- DOB_Screen ----

DOB_Screen::DOB_Screen()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

DOB_Screen::~DOB_Screen()
{
    // The canvases go while the list member still exists; its own destructor runs only after this
    // body.
    Screen_RemoveAllCanvases();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

DOB_Screen* DOB_Screen::Screen_GetInstance()
{
    static MOS_Static::Node<DOB_Screen, 1> node;
    return node.Node_GetInstance();
}

int DOB_Screen::Screen_SetCanvas(uint64_t key, int isMain, const PIG_Rectangle& rect,
                                 const PIG_Rectangle& workRect, int32_t bitsPerPixel, float dpi, float scale)
{
    DOB_Canvas* canvas = Screen_FindCanvas(key);
    // A known key reuses its canvas, so a repeated report changes the geometry instead of adding a
    // second entry.
    if (!canvas) canvas = new DOB_Canvas(key, &m_Canvases);
    canvas->Canvas_SetGeometry(rect, workRect, bitsPerPixel, dpi, scale);
    // Done after the geometry, so that listeners to MainCanvasChanged see the canvas with its
    // final rectangles. A zero isMain does not take the role away from a canvas that has it.
    if (isMain) Screen_SetMainCanvas(key);
    return 1;
}

int DOB_Screen::Screen_SetMainCanvas(uint64_t key)
{
    DOB_Canvas* canvas = Screen_FindCanvas(key);
    if (!canvas) return 0;
    const DOB_Canvas* previous = m_MainCanvas.Get();
    // Naming the current main canvas again succeeds without an event.
    if (previous == canvas) return 1;
    m_MainCanvas = canvas;
    // The member is already updated, so a handler that asks the screen gets the new canvas. The
    // previous one is null when there was no main canvas.
    MainCanvasChanged.Event_Fire(previous, canvas);
    return 1;
}

void DOB_Screen::Screen_RemoveAllCanvases()
{
    m_Size = {16, 16};
    m_Origin = {0, 0};
    // Cleared before the deletions below, whose loop ends only because deleting a canvas also
    // takes its node out of the list.
    m_MainCanvas = nullptr;
    while (CON_ListDLL<DOB_Canvas>::Node* node = m_Canvases.ListDLL_GetFirst()) delete node->Node_GetItem();
}

void DOB_Screen::Screen_Update()
{
    // Inverted limits, so that the first rectangle replaces all four.
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (auto* n = m_Canvases.ListDLL_GetFirst(); n; n = n->Node_GetNext())
    {
        const PIG_Rectangle& r = n->Node_GetItem()->m_GivenRect;
        if (r.left < left) left = r.left;
        if (r.top < top) top = r.top;
        if (r.right > right) right = r.right;
        if (r.bottom > bottom) bottom = r.bottom;
    }
    // Without canvases the limits above are meaningless, so origin and size stay as they were and
    // no event fires.
    if (m_Canvases.ListDLL_GetCount() == 0) return;
    const PIG_Point oldOrigin = m_Origin, oldSize = m_Size;
    // A square counts as landscape, including the initial 16 by 16. A first canvas of 1080 by 1920
    // therefore fires an orientation change, one of 1920 by 1080 does not.
    const auto oldOrientation = oldSize.x >= oldSize.y ? SO_LANDSCAPE : SO_PORTRAIT;
    m_Origin = {left, top};
    m_Size = {int32_t(int64_t(right) - left), int32_t(int64_t(bottom) - top)};
    // Given rectangles (-1920, 0, 0, 1080) and (0, 0, 2560, 1440) make the origin (-1920, 0), the
    // size (4480, 1440) and the shift (1920, 0); the second canvas ends up at (1920, 0, 4480,
    // 1440).
    const PIG_Point shift{-left, -top};
    for (auto* n = m_Canvases.ListDLL_GetFirst(); n; n = n->Node_GetNext())
    {
        DOB_Canvas* c = n->Node_GetItem();
        // Starting from the given rectangle each time keeps shifts from adding up over repeated
        // updates.
        c->m_Rect = c->m_GivenRect;
        c->m_Rect.Rectangle_Translate(shift);
        c->m_WorkRect = c->m_GivenWorkRect;
        c->m_WorkRect.Rectangle_Translate(shift);
    }
    // Events wait until every canvas has moved, so handlers see origin, size and rectangles that
    // agree.
    if (m_Origin != oldOrigin) ScreenOriginChanged.Event_Fire(oldOrigin, m_Origin);
    if (m_Size != oldSize) ScreenSizeChanged.Event_Fire(oldSize, m_Size);
    const auto orientation = m_Size.x >= m_Size.y ? SO_LANDSCAPE : SO_PORTRAIT;
    if (orientation != oldOrientation) ScreenOrientationChanged.Event_Fire(oldOrientation, orientation);
}

DOB_Canvas* DOB_Screen::Screen_FindCanvas(uint64_t key) const
{
    for (auto* n = m_Canvases.ListDLL_GetFirst(); n; n = n->Node_GetNext())
        if (n->Node_GetItem()->m_Key == key) return n->Node_GetItem();
    return nullptr;
}

DOB_Canvas* DOB_Screen::Screen_GetFirstCanvas() const
{
    auto* first = m_Canvases.ListDLL_GetFirst();
    return first ? first->Node_GetItem() : nullptr;
}

DOB_Canvas* DOB_Screen::Screen_GetCanvasAtPoint(const PIG_Point& point, int space) const
{
    // Squared lengths are compared throughout, which avoids a square root. Starting at the
    // diagonal makes the result null for a point at least that far from every canvas.
    int64_t best = Square(m_Size.x) + Square(m_Size.y);
    DOB_Canvas* result = nullptr;
    for (auto* n = m_Canvases.ListDLL_GetFirst(); n; n = n->Node_GetNext())
    {
        const PIG_Rectangle& r = n->Node_GetItem()->Canvas_GetRect(space);
        // Right and bottom edges are exclusive, so a point on the border of two adjoining canvases
        // belongs to just one. At x = 1920 a canvas from 0 to 1920 is only remembered with
        // distance 0, and a later one from 1920 to 3840 is still returned.
        if (r.left <= point.x && point.x < r.right && r.top <= point.y && point.y < r.bottom)
            return n->Node_GetItem();
        const int64_t dx = point.x < r.left    ? int64_t(r.left) - point.x
                           : point.x > r.right ? int64_t(r.right) - point.x
                                               : 0;
        const int64_t dy = point.y < r.top      ? int64_t(r.top) - point.y
                           : point.y > r.bottom ? int64_t(r.bottom) - point.y
                                                : 0;
        // Strictly less, so the earlier canvas in the list wins a tie.
        if (Square(dx) + Square(dy) < best)
        {
            best = Square(dx) + Square(dy);
            result = n->Node_GetItem();
        }
    }
    return result;
}

// The box must fit into a single canvas; one that spans two adjoining canvases gives 0.
int DOB_Screen::Screen_IsBoxInsideCanvas(int space, const PIG_Rectangle& box) const
{
    if (box.Rectangle_IsEmpty()) return 0;
    for (auto* n = m_Canvases.ListDLL_GetFirst(); n; n = n->Node_GetNext())
    {
        const PIG_Rectangle& r = n->Node_GetItem()->Canvas_GetRect(space);
        if (!r.Rectangle_IsEmpty() && box.left >= r.left && box.right <= r.right && box.top >= r.top &&
            box.bottom <= r.bottom)
            return 1;
    }
    return 0;
}

int DOB_Screen::Screen_IsBoxOffScreen(int space, const PIG_Rectangle& box) const
{
    for (auto* n = m_Canvases.ListDLL_GetFirst(); n; n = n->Node_GetNext())
        if (PIG_Rectangle::Rectangle_Overlaps(box, n->Node_GetItem()->Canvas_GetRect(space))) return 0;
    // Also the answer when there are no canvases.
    return 1;
}

PIG_Point DOB_Screen::Screen_GetOffsetToFitCanvas(const PIG_Point& point, int space, const PIG_Rectangle& box,
                                                  const PIG_Point& margins) const
{
    PIG_Point offset{0, 0};
    // The point alone picks the canvas, even if the box lies mostly on another. Without a canvas
    // in reach the offset stays zero.
    if (const DOB_Canvas* canvas = Screen_GetCanvasAtPoint(point, space))
        canvas->Canvas_GetOffsetToFit(offset, space, box, margins);
    return offset;
}

PIG_Point DOB_Screen::Screen_GetOffsetToNearestCanvas(int space, const PIG_Rectangle& box,
                                                      const PIG_Point& margins) const
{
    if (m_Canvases.ListDLL_GetCount() == 0) return {0, 0};
    PIG_Point best = m_Size;
    int64_t bestLength = Square(best.x) + Square(best.y);
    for (auto* n = m_Canvases.ListDLL_GetFirst(); n; n = n->Node_GetNext())
    {
        const PIG_Rectangle area = Grown(n->Node_GetItem()->Canvas_GetRect(space), margins);
        // Testing the right edge first gives a box that is too wide the same right alignment as
        // Canvas_GetOffsetToFit.
        const int32_t sx = box.right > area.right ? area.right - box.right
                           : box.left < area.left ? area.left - box.left
                                                  : 0;
        const int32_t sy = box.bottom > area.bottom ? area.bottom - box.bottom
                           : box.top < area.top     ? area.top - box.top
                                                    : 0;
        // A canvas that already holds the box gives length 0, which no later canvas can beat.
        if (Square(sx) + Square(sy) < bestLength)
        {
            bestLength = Square(sx) + Square(sy);
            best = {sx, sy};
        }
    }
    return best;
}

MAT_Vector2 DOB_Screen::Screen_PixelToRelative(const MAT_Vector2& p) const
{
    // No origin is subtracted, because points here are already relative to it.
    if (m_Size.x == 0 || m_Size.y == 0) return MAT_Vector2::GetStaticZero();
    return {p.x / float(m_Size.x), p.y / float(m_Size.y)};
}

MAT_Vector2 DOB_Screen::Screen_PixelPointToRelative(const PIG_Point& p) const
{
    return Screen_PixelToRelative({float(p.x), float(p.y)});
}

MAT_Vector2 DOB_Screen::Screen_RelativeToPixel(const MAT_Vector2& p) const
{
    return {float(m_Size.x) * p.x, float(m_Size.y) * p.y};
}

int DOB_Screen::Screen_UpdateCanvas(const OS_WIN32_Monitor& m)
{
    const PIG_Rectangle rect{m.monitorRect[0], m.monitorRect[1], m.monitorRect[2], m.monitorRect[3]};
    const PIG_Rectangle work{m.workRect[0], m.workRect[1], m.workRect[2], m.workRect[3]};
    // The monitor handle serves as the key, and the density of 0 selects DOB_DEFAULT_DPI.
    return Screen_SetCanvas(uint64_t(m.monitor), m.primary, rect, work, m.bitsPerPixel, 0.0f, m.scale);
}

void DOB_Screen_InstallMonitorHook()
{
    OS_WIN32_SetMonitorHook(&RegisterMonitor);
}
