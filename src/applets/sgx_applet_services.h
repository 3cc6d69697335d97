// What the applets ask of the application that no lower hook block answers. The application
// controller fills it at start-up and empties it at shutdown; an empty entry answers nothing.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <functional>

class RTTI_Node;
class SPA_ArcInterface;

struct SGX_AppletServices
{
    // The application window's state (1 restored).
    std::function<int32_t()> windowState;
    // The two numbers of "-videomode" (defaults 1.0 and 0.01).
    std::function<void(float& first, float& second)> videoModeValues;
    // The web side's camera state; null while there is none.
    std::function<SPA_ArcInterface*()> arcInterface;
    // The two numbers of "-spectatormode" / "-spectatormode2" (defaults 0.02 and 0).
    std::function<void(float& first, float& second)> spectatorModeParameters;
    // The animation id of "-roomstartanim"; 0 without it.
    std::function<int64_t()> roomStartAnimation;
    // The application controller's "ApplicationMaximized" and "ApplicationActivated" with their
    // sender (its "ApplicationMinimized" is in the scene services).
    RTTI_Node* applicationSender = nullptr;
    EVS_EventT<>* applicationMaximized = nullptr;
    EVS_EventT<>* applicationActivated = nullptr;
    // Reports an earned tutorial step by its name to the web service; the answer is not used.
    std::function<void(const MOS_StringT<24, 1>& step)> sendTutorialStep;
};

// The one hook block of the process.
SGX_AppletServices& SGX_GetAppletServices();
