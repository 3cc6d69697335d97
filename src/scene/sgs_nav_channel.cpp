#include "scene/sgs_nav_channel.h"

#include "data/dab_value.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_scene.h"

#include <cmath>

namespace
{
constexpr float kNavChannelOne = 9.536743e-7f; // 2^-20

// x truncated towards zero within the 32-bit range; 0 for a NaN.
int32_t NavChannelTruncate(double x)
{
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    return int32_t(x);
}

void NavChannelWarn(const MOS_StringT<24, 1>& text)
{
    SGS_CameraNavigation::GetStaticClass()->Class_LogIfEnabled(
        RTTI_Class::LOG_WARN, "SGS_NavChannel::NavChannel_Load", MOS_StringTemp(text));
}
} // namespace

float SGS_NavChannel::NavChannel_GetRawValue() const
{
    return base + float(position) * step / float(kOneStep);
}

float SGS_NavChannel::NavChannel_GetValue() const
{
    const float value = NavChannel_GetRawValue();
    return kind == KIND_ZOOM ? 2.0f / value : value;
}

float SGS_NavChannel::NavChannel_GetMinimum() const
{
    return kind == KIND_ZOOM ? 2.0f / maximum : minimum;
}

int32_t SGS_NavChannel::NavChannel_PositionOf(float value) const
{
    return NavChannelTruncate(double((value - base) * float(kOneStep) / step));
}

void SGS_NavChannel::NavChannel_Load(DAB_String* node, int32_t channelKind, float channelBase, float channelStep,
                                     float channelSpeed, float channelMinimum, float channelMaximum)
{
    kind = channelKind;
    base = channelBase;
    step = std::fabs(channelStep);
    speed = std::fabs(channelSpeed);
    minimum = channelMinimum;
    maximum = channelMaximum;
    position = 0;
    if (!node) return;
    const DAB_Text& row = node->String_GetValue(channelKind);
    if (row.StringMemory_IsEmpty()) return;
    SGS_NavChannel read = *this;
    row.ScanF(u"%f,%d,%f,%f,%f,%f", &read.base, &read.position, &read.step, &read.speed, &read.minimum,
              &read.maximum);
    const bool finite = std::isfinite(read.base) && std::isfinite(read.step) && std::isfinite(read.speed) &&
                        std::isfinite(read.minimum) && std::isfinite(read.maximum) &&
                        std::isfinite(read.NavChannel_GetRawValue());
    if (!finite || read.step == 0.0f)
    {
        NavChannelWarn(MOS_StringT<24, 1>().StringT_Format("stored channel %d ignored: \"%s\"", int(channelKind),
                                                           row.StringMemory_GetText()));
        return;
    }
    *this = read;
    if (kind == KIND_ZOOM)
    {
        base = 0.3f;
        step = 0.1f;
        speed = 0.3f;
        minimum = 0.12f;
        maximum = 1.0f;
    }
}

MOS_StringT<24, 1> SGS_NavChannel::NavChannel_ToText() const
{
    MOS_StringT<24, 1> text(base);
    text += ",";
    text += MOS_StringT<24, 1>().StringT_Format("%d", int(position));
    for (float field : {step, speed, minimum, maximum})
    {
        text += ",";
        text += MOS_StringT<24, 1>(field);
    }
    return text;
}

void SGS_NavChannel::NavChannel_Apply(int32_t operation, SGS_Camera* camera, float amount, int32_t immediate,
                                      float minimumOverride, float maximumOverride)
{
    if (!camera || (flags & (FLAG_LOCKED | FLAG_LOCKED_2))) return;
    if (camera->Camera_GetFlags() & SGS_Camera::CF_FRAME_MODE)
    {
        SGS_CameraNavigation* navigation = camera->Camera_GetNavigation();
        if (!navigation) return;
        if (kind == KIND_HEADING)
            navigation->CameraNavigation_TurnFrame(amount, operation);
        else if (kind == KIND_ZOOM)
            navigation->CameraNavigation_SetFrameZoom(amount, operation);
        return;
    }

    const double steps = double(amount) * double(kOneStep);
    switch (operation)
    {
    case OP_RESET:
    case OP_RESET_2:
        position = 0;
        break;
    case OP_SET:
        position = NavChannelTruncate(steps);
        break;
    case OP_ADD:
        position = NavChannelTruncate(double(position) + double(NavChannelTruncate(steps)));
        break;
    case OP_SUBTRACT:
        position = NavChannelTruncate(double(position) + double(NavChannelTruncate(-steps)));
        break;
    default:
        break;
    }
    if (operation != OP_KEEP && std::fabs(amount - 1.0f) <= kNavChannelOne)
    {
        // A move of one step lands on a whole step.
        const float t = float(position) / float(kOneStep);
        const float n = (t - std::floor(t) < 0.5f) ? std::floor(t) : std::ceil(t);
        position = NavChannelTruncate(double(n) * double(kOneStep));
    }

    float value = NavChannel_GetRawValue();
    if (kind == KIND_HEADING || kind == KIND_PITCH)
    {
        const float wrapped = MAT_WrapAngle(value);
        if (wrapped != value)
        {
            value = wrapped;
            position = NavChannel_PositionOf(value);
        }
    }
    const float lower = minimumOverride == -kNoLimit ? minimum : minimumOverride;
    if (lower != -kNoLimit && lower > value)
    {
        value = lower;
        position = NavChannel_PositionOf(value);
    }
    const float upper = maximumOverride == kNoLimit ? maximum : maximumOverride;
    if (upper != kNoLimit && upper < value)
    {
        value = upper;
        position = NavChannel_PositionOf(value);
    }

    // A move takes |amount| steps' time (a negative one would not move the camera at all).
    const float duration =
        (immediate || operation == OP_RESET || operation == OP_KEEP) ? 0.0f : std::fabs(amount * speed);
    if (kind == KIND_HEADING)
        camera->Camera_OrbitToHeading(value, -1.0f, duration);
    else if (kind == KIND_PITCH)
        camera->Camera_OrbitToPitch(value, -1.0f, duration);
    else if (kind == KIND_ZOOM)
        camera->Camera_SetZoomD(2.0f / value, 2.0f / value, duration);
    if (SGS_Scene* scene = camera->Member_GetScene()) scene->Scene_MarkUserActivity();
}

void SGS_NavChannel::NavChannel_SetZoom(SGS_Camera* camera, float zoom)
{
    if (!camera || (flags & (FLAG_LOCKED | FLAG_LOCKED_2))) return;
    if (camera->Camera_GetFlags() & SGS_Camera::CF_FRAME_MODE)
    {
        if (kind == KIND_ZOOM)
            if (SGS_CameraNavigation* navigation = camera->Camera_GetNavigation())
                navigation->CameraNavigation_SetFrameZoom(zoom, 1);
        return;
    }
    const float lower = kind == KIND_ZOOM ? 2.0f / maximum : minimum;
    const float upper = kind == KIND_ZOOM ? 2.0f / minimum : maximum;
    zoom = zoom < lower ? lower : (zoom < upper ? zoom : upper);
    position = NavChannel_PositionOf(kind == KIND_ZOOM ? 2.0f / zoom : zoom);
    camera->Camera_SetZoomD(zoom, zoom, 0.0f);
}
