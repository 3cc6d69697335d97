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

    // Switches of the process command line.
    std::function<int32_t()> isViewer;
    std::function<int32_t()> isNoGui;
    // "-nowelcome", also true without a user interface.
    std::function<int32_t()> isNoWelcome;
    std::function<int32_t()> isStealthMode;
    // The user interface's language code.
    std::function<MOS_StringT<24, 1>()> languageCode;
    // The value of "-url" (honoured only with "-donottell"); 0 without.
    std::function<int32_t(MOS_StringT<24, 1>& out)> urlSwitch;
    // The command-line text after the program path.
    std::function<MOS_StringT<24, 1>()> commandLineParameters;
    // The web requester's auto-login token; its analytics datum.
    std::function<void(const MOS_StringT<24, 1>& token)> setWebToken;
    std::function<void(const MOS_StringT<24, 1>& datum)> sendAnalytics;
    // The named pipe's request events with their sender.
    RTTI_Node* namedPipe = nullptr;
    EVS_EventT<MOS_StringT<24, 1>>* chatRequestReceived = nullptr;
    EVS_EventT<int32_t>* shopRequestReceived = nullptr;
    EVS_EventT<int32_t>* tryItemRequestReceived = nullptr;
    EVS_EventT<int32_t>* tryAnimRequestReceived = nullptr;
    EVS_EventT<int32_t>* equipItemRequestReceived = nullptr;
    EVS_EventT<int32_t, MOS_StringT<24, 1>, int32_t>* playAnimRequestReceived = nullptr;
    EVS_EventT<>* toFrontReceived = nullptr;
};

// The one hook block of the process.
SGX_AppletServices& SGX_GetAppletServices();
