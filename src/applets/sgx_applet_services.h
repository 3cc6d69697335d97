// What the applets ask of the application that no lower role answers, one role per owner: the
// application controller's host and its command-line switches, the web requester's reports and the
// named pipe's requests. Event sources are the events themselves with their sender node; an owner that
// ends removes itself. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_role.h"

#include <cstdint>

class RTTI_Node;
class SPA_ArcInterface;

// The application controller's window state (1 restored), the web side's camera state (null while
// there is none), the user interface's language code, the command-line text after the program path,
// and its "ApplicationMaximized" and "ApplicationActivated" with their sender (its
// "ApplicationMinimized" is in the scene services). The application controller is the one owner: it
// installs its host while it is published to the applet layer. Without an owner the window counts as
// restored and every other answer is empty.
class SGX_AppletHost : public RTTI_Role<SGX_AppletHost>
{
public:
    using Text = MOS_StringT<24, 1>;
    struct Events
    {
        EVS_EventT<>* applicationMaximized = nullptr;
        EVS_EventT<>* applicationActivated = nullptr;
    };

    virtual ~SGX_AppletHost() = default;
    virtual int32_t AppletHost_GetWindowState() { return 1; }
    virtual SPA_ArcInterface* AppletHost_GetArcInterface() { return nullptr; }
    virtual Text AppletHost_GetLanguageCode() { return Text(); }
    virtual Text AppletHost_GetCommandLineParameters() { return Text(); }
    // The sender of the events (null: none), and the events.
    virtual RTTI_Node* AppletHost_GetSender() { return nullptr; }
    virtual Events AppletHost_GetEvents() { return Events(); }

    // The installed owner, or one that answers as none does.
    static SGX_AppletHost& AppletHost_Get()
    {
        static SGX_AppletHost none;
        SGX_AppletHost* host = Role_Get();
        return host ? *host : none;
    }
};

// The switches of the process command line: the viewer, "-nogui", "-nowelcome" (also on without a
// user interface), stealth mode; the two numbers of "-videomode" and of "-spectatormode" /
// "-spectatormode2" (each left as the caller's defaults while unset: 1.0 and 0.01, 0.02 and 0); the
// animation id of "-roomstartanim" (0 without it); the value of "-url" (honoured only with
// "-donottell"; 0 without). The application controller is the one owner: it installs its switches
// while it is published to the applet layer. Without an owner every switch is off.
class SGX_AppletSwitches : public RTTI_Role<SGX_AppletSwitches>
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGX_AppletSwitches() = default;
    virtual int32_t AppletSwitches_IsViewer() { return 0; }
    virtual int32_t AppletSwitches_IsNoGui() { return 0; }
    virtual int32_t AppletSwitches_IsNoWelcome() { return 0; }
    virtual int32_t AppletSwitches_IsStealthMode() { return 0; }
    virtual void AppletSwitches_GetVideoModeValues(float& first, float& second) { (void)first, (void)second; }
    virtual void AppletSwitches_GetSpectatorModeParameters(float& first, float& second)
    {
        (void)first, (void)second;
    }
    virtual int64_t AppletSwitches_GetRoomStartAnimation() { return 0; }
    virtual int32_t AppletSwitches_GetUrl(Text& out)
    {
        (void)out;
        return 0;
    }

    // The installed owner, or one that answers as none does.
    static SGX_AppletSwitches& AppletSwitches_Get()
    {
        static SGX_AppletSwitches none;
        SGX_AppletSwitches* switches = Role_Get();
        return switches ? *switches : none;
    }
};

// The web requester's reports of the applets: an earned tutorial step by its name (the answer is not
// used), the auto-login token its later requests carry, and an analytics datum. The web requester is
// the one owner: the application controller installs it while it is published to the applet layer,
// and a requester that ends first removes itself. Without an owner nothing is sent.
class SGX_AppletWeb : public RTTI_Role<SGX_AppletWeb>
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGX_AppletWeb() = default;
    virtual void AppletWeb_SendTutorialStep(const Text& step) = 0;
    virtual void AppletWeb_SetToken(const Text& token) = 0;
    virtual void AppletWeb_SendAnalytics(const Text& datum) = 0;
};

// The named pipe's requests with their sender: a chat (its text), the shop, trying an item or an
// animation, equipping an item (each by its id), playing an animation (id, text, flag) and bringing
// the window to the front. The named pipe is the one owner: the application controller installs it
// while it is published to the applet layer, and a pipe that ends first removes itself. Without an
// owner no request comes.
class SGX_PipeRequests : public RTTI_Role<SGX_PipeRequests>
{
public:
    using Text = MOS_StringT<24, 1>;
    struct Events
    {
        EVS_EventT<Text>* chatRequestReceived = nullptr;
        EVS_EventT<int32_t>* shopRequestReceived = nullptr;
        EVS_EventT<int32_t>* tryItemRequestReceived = nullptr;
        EVS_EventT<int32_t>* tryAnimRequestReceived = nullptr;
        EVS_EventT<int32_t>* equipItemRequestReceived = nullptr;
        EVS_EventT<int32_t, Text, int32_t>* playAnimRequestReceived = nullptr;
        EVS_EventT<>* toFrontReceived = nullptr;
    };

    virtual ~SGX_PipeRequests() = default;
    virtual RTTI_Node* PipeRequests_GetSender() = 0;
    virtual Events PipeRequests_GetEvents() = 0;
};
