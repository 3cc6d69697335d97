// A scene's pointer record: the result of the last pick (member, window and visual under the
// pointer, where and along which ray it was picked, the hit point and normal that the visual's hit
// test writes), the dragged member per button and the per-button settings that the scene's begin
// and edit mode set. The press, release and drag handling comes with the pointer input. Main
// thread only.
#pragma once

#include "base/geo_box.h"
#include "base/mat_vector.h"
#include "picture/pig_bitmap.h"
#include "runtime/rtti_node.h"

#include <cfloat>
#include <cstdint>

class SGS_Member;
class SGS_Visual;

struct SGS_ScenePick
{
    enum BUTTON_TYPE : int32_t
    {
        BT_LEFT = 0,
        BT_MIDDLE = 1,
        BT_RIGHT = 2,
        BT_ANY = 3,
    };

    // Empties the result: no member, window or visual; positions far away.
    void ScenePick_ClearPickResult();
    // Starts a new result at the absolute point: the three references emptied, the origin, the
    // positions (absolute and relative to the origin, also truncated) and the ray stored.
    void ScenePick_SetPickResult(const MAT_Vector2& position, const MAT_Vector2& origin, const GEO_Ray& ray);
    // The members register themselves as candidates while they are offered the pick. A window
    // candidate is a member that is a scene window.
    void ScenePick_SetMenuCandidate(SGS_Member* window);
    void ScenePick_SetVisualCandidate(RTTI_Node* visual);

    // The pick result: the member under the pointer and the scene window and visual candidates.
    RTTI_Reference<SGS_Member> m_Member;
    RTTI_Reference<SGS_Member> m_Menu;
    RTTI_Reference<SGS_Visual> m_Visual;
    MAT_Vector2 m_PickOrigin{FLT_MAX, FLT_MAX};
    MAT_Vector2 m_PickRelative{FLT_MAX, FLT_MAX};
    PIG_Point m_PickRelativePoint{INT32_MAX, INT32_MAX};
    MAT_Vector2 m_PickPosition{FLT_MAX, FLT_MAX};
    PIG_Point m_PickPoint{INT32_MAX, INT32_MAX};
    GEO_Ray m_PickRay{{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    // Written by the hit test of the visual that was hit.
    MAT_Vector3 m_HitPoint{0.0f, 0.0f, 0.0f};
    MAT_Vector3 m_HitNormal{0.0f, 0.0f, 0.0f};

    float m_DragThreshold = 1.0f;
    float m_DoubleClickIntervals[3] = {0.3f, 0.3f, 0.3f};
    // The member that a drag of each button carries.
    RTTI_Reference<SGS_Member> m_DraggedMembers[3];
};
