// A scene's pointer record: the result of the last pick (member, window and visual under the
// pointer, where and along which ray it was picked, the hit point and normal that the visual's hit
// test writes), the per-button settings that the scene's begin and edit mode set, and the press,
// release and drag state of each button with its pressed and dragged member. Main thread only.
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
    // The version of the scene's render list that the result was picked from: a member added or
    // removed since makes an unchanged point be picked again.
    uint32_t m_RenderVersion = 0;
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

    // ---- buttons: press, deferred release, double click and drag ----
    // 0 for the left button's messages, 1 middle, 2 right, 3 for every other type.
    static BUTTON_TYPE ScenePick_GetButtonType(int32_t messageType);
    // The pointer, or its press position of a button, in canvas pixels; relative to the scene
    // origin with the flag.
    void ScenePick_GetMousePosition(MAT_Vector2& out, int32_t relative) const;
    void ScenePick_GetPressPosition(MAT_Vector2& out, int32_t button, int32_t relative) const;
    // The state of a button, or of any of them for BT_ANY.
    int32_t ScenePick_IsDown(int32_t button) const;
    int32_t ScenePick_IsDoubleClick(int32_t button) const;
    int32_t ScenePick_IsDragging(int32_t button) const;
    int32_t ScenePick_WasDragging(int32_t button) const;
    int32_t ScenePick_IsReleasePending(int32_t button) const;
    // Whether the last release ended a drag; with clear the answer is taken (all three for BT_ANY).
    int32_t ScenePick_TakeDragEnded(int32_t button, int32_t clear);
    // A press at the scene time: a double click while the release of a press within the button's
    // interval is pending, which keeps the member of the first press.
    void ScenePick_Press(int32_t button, const MAT_Vector2& position, const MAT_Vector2& origin, float time,
                         RTTI_Node* member);
    // A move; a button held past the drag threshold starts dragging.
    void ScenePick_Move(const MAT_Vector2& position, const MAT_Vector2& origin);
    // A release: pending keeps the button down until the deferred release.
    void ScenePick_Release(int32_t button, const MAT_Vector2& position, const MAT_Vector2& origin,
                           int32_t pending);
    // Every button up at once, without a new position.
    void ScenePick_ReleaseAll();
    // A negative interval stores 0.3 s; 0 releases the button at once.
    void ScenePick_SetDoubleClickInterval(int32_t button, float seconds);
    // The member that a gesture kind (0-3) of a button holds on to; null when not a member.
    void ScenePick_SetCapturedMember(int32_t kind, int32_t button, RTTI_Node* member);
    SGS_Member* ScenePick_TakeCapturedMember(int32_t kind, int32_t button, int32_t clear);

    // Three bits per group, one per button: down, double click, dragging, was dragging, drag
    // ended, release pending.
    uint32_t m_ButtonFlags = 0;
    MAT_Vector2 m_Position{0.0f, 0.0f};
    MAT_Vector2 m_Origin{0.0f, 0.0f};
    MAT_Vector2 m_Movement{0.0f, 0.0f};
    MAT_Vector2 m_PressPositions[3] = {};
    float m_LastPressTimes[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    RTTI_Reference<SGS_Member> m_CapturedMembers[4][3];
    RTTI_Reference<SGS_Member> m_PressedMembers[3];
};
