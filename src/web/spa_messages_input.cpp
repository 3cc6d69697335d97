// Web messages of input and camera control: pointer and touch events for the browser device, the
// touch gesture sensitivity, and the setups of camera rotation, dragging, the view's limits, the
// augmented-reality extents, the automatic reset and the sniper zoom.
#include "base/mat_vector.h"
#include "web/spa_messages.h"
#include "window/aio_browser.h"
#include "window/aio_touch.h"

#include <cfloat>

namespace
{
using InputText = SPA_WebInterface::Text;
using Orientation = SPA_WebInterface::Orientation;

// Just under a right angle, about 1.57078 radians, so that a clamped beta limit stops short of
// exactly 90 degrees.
constexpr float kBetaLimitDegrees = 89.999f;

// The state name, or false when it is empty or missing.
bool InputState(const JSN_Json& document, InputText& state)
{
    // The output is written even when the answer is false. The name itself is not compared with a
    // list, so an unknown state goes through to the listeners.
    state = SPA_ReadString(document, u"state");
    return !state.StringMemory_IsEmpty();
}

// The text goes to the browser device as it came, without use of the document. With no browser
// device the event is dropped and still counts as handled; the input object itself has to exist by
// then.
int32_t InputBrowserEvent(SPA_WebInterface&, JSN_Json*, const InputText& text)
{
    if (AIO_Browser* browser = AIO_Input::GetStatic()->Input_GetBrowser())
        browser->Browser_HandleEvent(MOS_StringTemp(text));
    return 1;
}

// The touch device is asked for only to see that there is one; the sensitivity is set through a
// free function that takes the raw text.
int32_t InputTouchSensitivity(SPA_WebInterface&, JSN_Json*, const InputText& text)
{
    if (AIO_Input::GetStatic()->Input_GetTouch()) AIO_SetGestureSensitivity(MOS_StringTemp(text));
    return 1;
}

// Listeners get converted values, not those of the page: scale is doubled, factor is multiplied by
// 0.8 and range stays as sent. With sx 0.5, fx 0.5 and rx 0.5 they see 1.0, 0.4 and 0.5. A missing
// member gives 0.
int32_t InputCameraRotation(SPA_WebInterface& bridge, JSN_Json* document, const InputText&)
{
    InputText state;
    if (!InputState(*document, state)) return 0;
    const Orientation orientation = SPA_ReadOrientation(*document);
    const MAT_Vector2 scale{2.0f * SPA_ReadFloat(*document, u"sx", 0.0f), 2.0f * SPA_ReadFloat(*document, u"sy", 0.0f)};
    const MAT_Vector2 factor{0.8f * SPA_ReadFloat(*document, u"fx", 0.0f), 0.8f * SPA_ReadFloat(*document, u"fy", 0.0f)};
    const MAT_Vector2 range{SPA_ReadFloat(*document, u"rx", 0.0f), SPA_ReadFloat(*document, u"ry", 0.0f)};
    bridge.InputCameraRotationSetup.Event_Fire(state, orientation, scale, factor, range);
    return 1;
}

// Without a hintdelay the listeners get 0.75; a value that is sent goes on without a range check.
int32_t InputDragSetup(SPA_WebInterface& bridge, JSN_Json* document, const InputText&)
{
    InputText state;
    if (!InputState(*document, state)) return 0;
    const Orientation orientation = SPA_ReadOrientation(*document);
    const float hintDelay = SPA_ReadFloat(*document, u"hintdelay", 0.75f);
    bridge.InputDragSetup.Event_Fire(state, orientation, hintDelay);
    return 1;
}

// Limits arrive in degrees and leave in radians. A missing limit is open and travels as plus or
// minus FLT_MAX. For example, alpha_max 180 becomes about 3.1416, and beta_max 120 is first cut to
// 89.999 and then becomes about 1.5708.
int32_t InputControlsSetup(SPA_WebInterface& bridge, JSN_Json* document, const InputText&)
{
    InputText state;
    if (!InputState(*document, state)) return 0;
    const Orientation orientation = SPA_ReadOrientation(*document);
    // The switches go to the event as integers 1 and 0, and a missing one counts as on.
    const int32_t alpha = SPA_ReadBool(*document, u"alpha", true) ? 1 : 0;
    float alphaMin = SPA_ReadFloat(*document, u"alpha_min", -FLT_MAX);
    float alphaMax = SPA_ReadFloat(*document, u"alpha_max", FLT_MAX);
    const int32_t beta = SPA_ReadBool(*document, u"beta", true) ? 1 : 0;
    float betaMin = SPA_ReadFloat(*document, u"beta_min", -FLT_MAX);
    float betaMax = SPA_ReadFloat(*document, u"beta_max", FLT_MAX);
    const int32_t zoom = SPA_ReadBool(*document, u"zoom", true) ? 1 : 0;
    const int32_t drag = SPA_ReadBool(*document, u"drag", true) ? 1 : 0;
    // The float limits stand for an open limit and stay as they are.
    if (alphaMin != -FLT_MAX) alphaMin *= MAT_kDegreesToRadians;
    // Scaling the open mark would turn FLT_MAX into about 5.94e36, an ordinary finite number that
    // no longer compares equal to it.
    if (alphaMax != FLT_MAX) alphaMax *= MAT_kDegreesToRadians;
    if (betaMin != -FLT_MAX)
    {
        // The clamp works in degrees, so it has to come before the conversion. Afterwards even 120
        // degrees would be about 2.09 and pass a comparison with 89.999.
        if (betaMin < -kBetaLimitDegrees) betaMin = -kBetaLimitDegrees;
        betaMin *= MAT_kDegreesToRadians;
    }
    if (betaMax != FLT_MAX)
    {
        // Each beta limit is clamped on its own outer side: the maximum from above here, the
        // minimum from below before. A beta_max of 45 is left alone and becomes about 0.7854.
        if (betaMax > kBetaLimitDegrees) betaMax = kBetaLimitDegrees;
        betaMax *= MAT_kDegreesToRadians;
    }
    bridge.InputControlsSetup.Event_Fire(state, orientation, alpha, alphaMin, alphaMax, beta, betaMin, betaMax,
                                         zoom, drag);
    return 1;
}

// Reads no orientation: one message sets up both, landscape first, so listeners run twice. Since
// the smallest and the largest extent both default to 1.0, a message without them describes a
// range of a single value.
int32_t InputControlsSetupArc(SPA_WebInterface& bridge, JSN_Json* document, const InputText&)
{
    InputText state;
    if (!InputState(*document, state)) return 0;
    const float extentInit = SPA_ReadFloat(*document, u"extent_init", 1.0f);
    const float extentStep = SPA_ReadFloat(*document, u"extent_step", 1.125f);
    const float extentMin = SPA_ReadFloat(*document, u"extent_min", 1.0f);
    const float extentMax = SPA_ReadFloat(*document, u"extent_max", 1.0f);
    const int32_t alpha = SPA_ReadBool(*document, u"alpha", true) ? 1 : 0;
    // The same extents for both orientations.
    for (const Orientation orientation : {DOB_Screen::SO_LANDSCAPE, DOB_Screen::SO_PORTRAIT})
        bridge.InputControlsSetupArc.Event_Fire(state, orientation, extentInit, extentStep, extentMin, extentMax,
                                                alpha);
    return 1;
}

// Here drag is off unless the page asks for it, while InputControlsSetup turns it on by default.
// The two defaults differ and should not be merged into a shared reader.
int32_t InputControlsSetupAutoReset(SPA_WebInterface& bridge, JSN_Json* document, const InputText&)
{
    InputText state;
    if (!InputState(*document, state)) return 0;
    const Orientation orientation = SPA_ReadOrientation(*document);
    const int32_t zoom = SPA_ReadBool(*document, u"zoom", true) ? 1 : 0;
    const int32_t drag = SPA_ReadBool(*document, u"drag", false) ? 1 : 0;
    const float delay = SPA_ReadFloat(*document, u"delay", 0.5f);
    const float duration = SPA_ReadFloat(*document, u"duration", 0.3f);
    bridge.InputControlsSetupAutoReset.Event_Fire(state, orientation, zoom, drag, delay, duration);
    return 1;
}

// A message with only a state gives one level, a scale of 2.0 and a duration of 0.25. The number
// of levels is passed on unchecked, so listeners have to cope with 0 or a negative count.
int32_t InputSniperSetup(SPA_WebInterface& bridge, JSN_Json* document, const InputText&)
{
    InputText state;
    if (!InputState(*document, state)) return 0;
    const Orientation orientation = SPA_ReadOrientation(*document);
    const int32_t levels = SPA_ReadInt(*document, u"numoflevels", 1);
    const float scale = SPA_ReadFloat(*document, u"levelscale", 2.0f);
    const float duration = SPA_ReadFloat(*document, u"levelduration", 0.25f);
    bridge.InputSniperSetup.Event_Fire(state, orientation, levels, scale, duration);
    return 1;
}

int32_t InputSniperCancel(SPA_WebInterface& bridge, JSN_Json*, const InputText&)
{
    bridge.InputSniperCancel.Event_Fire();
    return 1;
}

// The one handler here that reads the document without asking for a state. A missing orientation
// is reported as portrait, so the event fires for every such message.
int32_t InputDeviceOrientation(SPA_WebInterface& bridge, JSN_Json* document, const InputText&)
{
    bridge.RenderWebOrientation.Event_Fire(SPA_ReadOrientation(*document));
    return 1;
}
} // namespace

// The handlers registered with 0 work from the raw text or need no data at all; the others
// dereference the document and are registered with 1.
void SPA_RegisterInputMessages()
{
    using W = SPA_WebInterface;
    W::RegisterHandler(W::W2C_INPUT_EVENT, &InputBrowserEvent, 0);
    W::RegisterHandler(W::W2C_INPUT_TOUCHSENSITIVITY, &InputTouchSensitivity, 0);
    W::RegisterHandler(W::W2C_INPUT_CAMERAROTATION, &InputCameraRotation, 1);
    W::RegisterHandler(W::W2C_INPUT_DRAG_SETUP, &InputDragSetup, 1);
    W::RegisterHandler(W::W2C_INPUT_CONTROLS_SETUP, &InputControlsSetup, 1);
    W::RegisterHandler(W::W2C_INPUT_CONTROLS_SETUP_AR, &InputControlsSetupArc, 1);
    W::RegisterHandler(W::W2C_INPUT_CONTROLS_SETUP_AUTORESET, &InputControlsSetupAutoReset, 1);
    W::RegisterHandler(W::W2C_INPUT_SNIPER_SETUP, &InputSniperSetup, 1);
    W::RegisterHandler(W::W2C_INPUT_SNIPER_CANCEL, &InputSniperCancel, 0);
    W::RegisterHandler(W::W2C_DEVICE_ORIENTATION, &InputDeviceOrientation, 1);
}
