// One channel of the camera navigation: heading (kind 0), pitch (kind 1) or zoom (kind 2). It keeps
// its value as a fixed-point number of steps above a base within limits, reads and writes its
// parameters as a text row of the navigation's "navchannel" node and moves the camera. Main thread only.
#pragma once

#include "base/mos_string.h"

#include <cstdint>

class DAB_String;
class SGS_Camera;

struct SGS_NavChannel
{
    enum KIND : int32_t
    {
        KIND_HEADING = 0,
        KIND_PITCH = 1,
        KIND_ZOOM = 2,
    };
    enum : uint32_t
    {
        FLAG_LOCKED = 0x1,
        FLAG_LOCKED_2 = 0x2,
    };
    enum OPERATION : int32_t
    {
        OP_RESET = 0,
        OP_SET = 1,
        OP_ADD = 2,
        OP_SUBTRACT = 3,
        OP_KEEP = 4,
        OP_RESET_2 = 5,
    };
    static constexpr int32_t kOneStep = 32767;
    static constexpr float kNoLimit = 3.4028235e38f; // an override of -kNoLimit / kNoLimit: none

    // Kinds 0 and 1: the angle; kind 2: the zoom factor 2 / value.
    float NavChannel_GetValue() const;
    // Kind 2: the smallest zoom factor 2 / maximum; otherwise the minimum.
    float NavChannel_GetMinimum() const;
    // base + position * step / 32767.
    float NavChannel_GetRawValue() const;
    // Takes the arguments (step and speed as magnitudes), then a stored row of the node, when there is
    // one: a row with step 0 or a field that is not finite is ignored with a warning.
    void NavChannel_Load(DAB_String* node, int32_t kind, float base, float step, float speed, float minimum,
                         float maximum);
    // "base,position,step,speed,minimum,maximum".
    MOS_StringT<24, 1> NavChannel_ToText() const;
    // Moves the position by the operation and the camera to the value; frame-mode cameras go through
    // their navigation. Locked channels and a missing camera do nothing.
    void NavChannel_Apply(int32_t operation, SGS_Camera* camera, float amount, int32_t immediate,
                          float minimumOverride, float maximumOverride);
    // The zoom factor clamped into the channel's range, set on the camera at once.
    void NavChannel_SetZoom(SGS_Camera* camera, float zoom);

    uint32_t flags = 0;
    int32_t kind = KIND_HEADING;
    float base = 0.0f;
    int32_t position = 0;
    float step = 1.0f;
    float speed = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;

private:
    // The position of a value, truncated towards zero and held within the 32-bit range.
    int32_t NavChannel_PositionOf(float value) const;
};
