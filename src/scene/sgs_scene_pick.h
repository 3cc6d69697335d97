// A scene's pointer record: the member under the pointer and the per-button settings that the
// scene's begin and edit mode set. The press, release and drag handling comes with the pointer
// input. Main thread only.
#pragma once

#include "runtime/rtti_node.h"

#include <cstdint>

class SGS_Member;

struct SGS_ScenePick
{
    enum BUTTON_TYPE : int32_t
    {
        BT_LEFT = 0,
        BT_MIDDLE = 1,
        BT_RIGHT = 2,
        BT_ANY = 3,
    };

    // The pick result: the member under the pointer.
    RTTI_Reference<SGS_Member> m_Member;
    float m_DragThreshold = 1.0f;
    float m_DoubleClickIntervals[3] = {0.3f, 0.3f, 0.3f};
};
