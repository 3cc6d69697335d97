// The display surface: one canvas per display area (monitor or application window), the union of
// their rectangles and the main canvas. Main thread only.
#pragma once

#include "base/con_list_dll.h"
#include "base/mat_vector.h"
#include "picture/pig_bitmap.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class DOB_Screen;
struct OS_WIN32_Monitor;

namespace EVS_Tag
{
struct ScreenOrientationChanged;
struct ScreenOriginChanged;
struct ScreenSizeChanged;
struct MainCanvasChanged;
} // namespace EVS_Tag

constexpr float DOB_DEFAULT_DPI = 94.34f;

class DOB_Canvas : public RTTI_Node
{
    RTTI_DECLARE_CLASS(DOB_Canvas)

public:
    // Appended to the list when one is given.
    DOB_Canvas(uint64_t key, CON_ListDLL<DOB_Canvas>* list);
    ~DOB_Canvas() override;

    // Stores the geometry (dpi 0 or less: the default) and updates the screen that holds the canvas.
    void Canvas_SetGeometry(const PIG_Rectangle& rect, const PIG_Rectangle& workRect, int32_t bitsPerPixel,
                            float dpi, float scale);
    // "-dresx", "-dresy" and "-dppi" of the process command line; 0 and no change unless all three are given.
    int Canvas_SetFromCommandLine();
    MAT_Vector2 Canvas_PixelToRelative(const MAT_Vector2& p) const;
    MAT_Vector2 Canvas_RelativeToPixel(const MAT_Vector2& p) const;
    // The shift that brings the box inside the rectangle of the space (0 rect, else workRect) grown by
    // the margins; a box larger than that area is aligned to its right and bottom edges.
    PIG_Point& Canvas_GetOffsetToFit(PIG_Point& offset, int space, const PIG_Rectangle& box,
                                     const PIG_Point& margins) const;
    const PIG_Rectangle& Canvas_GetRect(int space) const { return space == 0 ? m_Rect : m_WorkRect; }

    uint64_t m_Key;
    PIG_Rectangle m_Rect;     // relative to the screen origin
    PIG_Rectangle m_WorkRect; // relative to the screen origin
    int32_t m_BitsPerPixel = 0;
    PIG_Rectangle m_GivenRect;     // as given, in the platform's coordinates
    PIG_Rectangle m_GivenWorkRect; // as given
    float m_Scale = 1.0f;
    float m_Dpi = 0.0f;
    float m_DotsPerCentimetre = 0.0f;
    float m_DotsPerMillimetre = 0.0f;
    CON_ListDLL<DOB_Canvas>::Node m_Node{this};
};

class DOB_Screen : public RTTI_Node
{
    RTTI_DECLARE_CLASS(DOB_Screen)

public:
    // 1 landscape (width at least height), 0 portrait.
    enum SCREEN_ORIENTATION : int32_t
    {
        SO_PORTRAIT = 0,
        SO_LANDSCAPE = 1,
    };

    DOB_Screen();
    ~DOB_Screen() override;

    static DOB_Screen* Screen_GetInstance();

    EVS_Event2<SCREEN_ORIENTATION, SCREEN_ORIENTATION, DOB_Screen, EVS_Tag::ScreenOrientationChanged>
        ScreenOrientationChanged;
    EVS_Event2<PIG_Point, PIG_Point, DOB_Screen, EVS_Tag::ScreenOriginChanged> ScreenOriginChanged;
    EVS_Event2<PIG_Point, PIG_Point, DOB_Screen, EVS_Tag::ScreenSizeChanged> ScreenSizeChanged;
    EVS_Event2<const DOB_Canvas*, const DOB_Canvas*, DOB_Screen, EVS_Tag::MainCanvasChanged>
        MainCanvasChanged;

    // Finds or creates the canvas of the key, sets its geometry, and makes it the main canvas when asked.
    int Screen_SetCanvas(uint64_t key, int isMain, const PIG_Rectangle& rect, const PIG_Rectangle& workRect,
                         int32_t bitsPerPixel, float dpi, float scale);
    // Registers one monitor of the platform layer as the canvas of its handle (its rectangles as the
    // desktop gives them, default density); primary monitors become the main canvas. Returns 1.
    int Screen_UpdateCanvas(const OS_WIN32_Monitor& monitor);
    // 0 when no canvas has the key.
    int Screen_SetMainCanvas(uint64_t key);
    // Deletes every canvas; size (16, 16), origin (0, 0), no main canvas; no event.
    void Screen_RemoveAllCanvases();
    // Origin and size from the given rectangles, canvases moved to the new origin, change events.
    void Screen_Update();

    const PIG_Point& Screen_GetOrigin() const { return m_Origin; }
    const PIG_Point& Screen_GetSize() const { return m_Size; }
    DOB_Canvas* Screen_GetMainCanvas() const { return m_MainCanvas.Get(); }

    // Lookups; space 0 uses each canvas's rect, any other value its workRect.
    DOB_Canvas* Screen_FindCanvas(uint64_t key) const;
    DOB_Canvas* Screen_GetFirstCanvas() const;
    // The canvas holding the point, else the nearest one closer than the screen's diagonal.
    DOB_Canvas* Screen_GetCanvasAtPoint(const PIG_Point& point, int space) const;
    int Screen_IsBoxInsideCanvas(int space, const PIG_Rectangle& box) const;
    int Screen_IsBoxOffScreen(int space, const PIG_Rectangle& box) const;
    PIG_Point Screen_GetOffsetToFitCanvas(const PIG_Point& point, int space, const PIG_Rectangle& box,
                                          const PIG_Point& margins) const;
    PIG_Point Screen_GetOffsetToNearestCanvas(int space, const PIG_Rectangle& box,
                                              const PIG_Point& margins) const;

    MAT_Vector2 Screen_PixelToRelative(const MAT_Vector2& p) const;
    MAT_Vector2 Screen_PixelPointToRelative(const PIG_Point& p) const;
    MAT_Vector2 Screen_RelativeToPixel(const MAT_Vector2& p) const;

    const CON_ListDLL<DOB_Canvas>& Screen_GetCanvases() const { return m_Canvases; }

private:
    PIG_Point m_Origin{0, 0};
    PIG_Point m_Size{16, 16};
    CON_ListDLL<DOB_Canvas> m_Canvases{this};
    RTTI_Reference<DOB_Canvas> m_MainCanvas;
};

// Makes the platform layer register every monitor it finds as a canvas of the process-wide screen.
void DOB_Screen_InstallMonitorHook();
