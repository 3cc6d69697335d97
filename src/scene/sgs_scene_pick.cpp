/*
 * Fills and empties the pick half of the pointer record: a pick starts by storing the point,
 * origin and ray with the three references emptied, then the offered members register a window or
 * a visual, each replacing the one before. The button state is not touched here.
 */
#include "scene/sgs_scene_pick.h"

#include "scene/avatar/sgs_visual.h"

#include <cmath>

namespace
{
// Truncates towards zero; values beyond the int range (or NaN) keep to its ends.
int32_t SgsPickTruncate(float v)
{
    // NaN fails this comparison too, so it ends here as INT32_MAX, the value that a cleared point
    // holds; the cast below then sees only values that fit, such as -2.7, which gives -2.
    if (!(v > -2147483648.0f)) return std::isnan(v) ? INT32_MAX : INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return int32_t(v);
}
} // namespace

void SGS_ScenePick::ScenePick_ClearPickResult()
{
    m_Member.Reference_Assign(nullptr);
    m_Menu.Reference_Assign(nullptr);
    m_Visual.Reference_Assign(nullptr);
    m_PickOrigin = {FLT_MAX, FLT_MAX};
    m_PickRelative = {FLT_MAX, FLT_MAX};
    m_PickPosition = {FLT_MAX, FLT_MAX};
    m_PickRelativePoint = {INT32_MAX, INT32_MAX};
    m_PickPoint = {INT32_MAX, INT32_MAX};
}

void SGS_ScenePick::ScenePick_SetPickResult(const MAT_Vector2& position, const MAT_Vector2& origin,
                                            const GEO_Ray& ray)
{
    m_Member.Reference_Assign(nullptr);
    m_Menu.Reference_Assign(nullptr);
    m_Visual.Reference_Assign(nullptr);
    m_PickOrigin = origin;
    m_PickPosition = position;
    m_PickPoint = {SgsPickTruncate(position.x), SgsPickTruncate(position.y)};
    m_PickRelative = {position.x - origin.x, position.y - origin.y};
    m_PickRelativePoint = {SgsPickTruncate(m_PickRelative.x), SgsPickTruncate(m_PickRelative.y)};
    m_PickRay = ray;
}

void SGS_ScenePick::ScenePick_SetMenuCandidate(SGS_Member* window)
{
    m_Menu.Reference_Assign(window);
}

void SGS_ScenePick::ScenePick_SetVisualCandidate(RTTI_Node* visual)
{
    m_Visual.Reference_Assign(visual);
}
