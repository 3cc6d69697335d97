// A screen rectangle in pixels with a flag: the areas that menus cover and that a scene draws into.
// Also the render quad that a UI window reports for each rectangle it draws. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "picture/pig_bitmap.h"

#include <cstdint>

// One rectangle a window draws: its flags word (bit 3 the area flag) and four corners in pixels.
struct REN_WindowQuad
{
    // Set on the quads of the part of a window that is drawn above every window (a bar's open menu).
    static constexpr uint32_t FLAG_LIFTED = 0x10000;
    uint32_t m_Flags = 0;
    MAT_Vector2 m_Corners[4] = {};
};

class REN_RenderArea
{
public:
    enum : uint32_t
    {
        QUAD_AREA_FLAG = 0x8,
    };
    // One eighth of the largest float: the bounds of the empty area.
    static constexpr float kEmptyBound = 4.2535293e37f;

    REN_RenderArea() = default;
    virtual ~REN_RenderArea() = default;
    REN_RenderArea(const REN_RenderArea&) = default;
    REN_RenderArea& operator=(const REN_RenderArea&) = default;

    // Empty, flag 1.
    void RenderArea_Reset() { *this = REN_RenderArea(); }
    int32_t RenderArea_IsEmpty() const { return m_Rect[2] >= m_Rect[0] && m_Rect[3] >= m_Rect[1] ? 0 : 1; }
    // The bounds of the quad's corners; the flag becomes the quad's area bit.
    void RenderArea_SetFromQuad(const REN_WindowQuad& quad);
    // Grows to include the other's rectangle.
    void RenderArea_Include(const REN_RenderArea& other);
    // A non-empty area moves; an empty one stays.
    void RenderArea_Move(float dx, float dy);
    // Grown by n and clipped to lower..upper; 1 when the result is non-empty. An empty area stays.
    int32_t RenderArea_Clip(PIG_Point lower, PIG_Point upper, int32_t growth);

    // Minimum x, minimum y, maximum x, maximum y.
    float m_Rect[4] = {kEmptyBound, kEmptyBound, -kEmptyBound, -kEmptyBound};
    uint32_t m_Flag = 1;
};
