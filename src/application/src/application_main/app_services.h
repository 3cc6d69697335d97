// What the shell's nodes need of controllers that are not built yet, and of the application
// object: each is a hook that the owner fills at start-up; an empty hook answers nothing.
// Main thread unless said otherwise.
#pragma once

#include "base/mos_string.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class RTTI_HeartBeat;
class DAB_Node;
class APP_Sound;
class APP_SceneGraph;

struct APP_Services
{
    // The application's heart-beat (application object).
    RTTI_HeartBeat* heartBeat = nullptr;
    // The options node (application controller).
    DAB_Node* options = nullptr;
    // The sound system and the scene graph (application object).
    APP_Sound* sound = nullptr;
    APP_SceneGraph* sceneGraph = nullptr;
    // Settings of the web requester's HTTP component beyond its own ("Name=Value"); empty in the
    // application, tests set trusted authorities and host addresses of their servers.
    std::vector<std::string> webRequestSettings;

    // Presence controller: the login key of the presence session (empty before a login); the
    // auto-login query text; sending a room invitation to a user when the own user is in a room.
    std::function<MOS_StringT<24, 1>()> sessionKey;
    std::function<MOS_StringT<24, 1>(int flag)> autoLoginString;
    std::function<void(const MOS_StringT<24, 1>& userName)> sendInvite;
    // The hardware fingerprint text (JSON).
    std::function<MOS_StringT<24, 1>()> hardwareFingerprint;
    // Print an inventory item with a user texture (the item's image editor).
    std::function<void(int32_t itemId)> printItem;

    // Web bridge: a freshly built client key (argument 1).
    std::function<MOS_StringT<24, 1>(int fresh)> clientKey;

    // Opening a web address with the desktop (empty: the platform object's OS_OpenDocument).
    std::function<void(const MOS_StringT<24, 1>& address)> openDocument;

    // Interface controller: events by name, with a text, a scene request and the internal browser.
    std::function<void(const char16_t* name)> fireEvent;
    std::function<void(const char16_t* name, const MOS_StringT<24, 1>& text)> fireStringEvent;
    std::function<void(const MOS_StringT<24, 1>& text, int32_t roomId)> sceneRequestReceived;
    std::function<void(const MOS_StringT<24, 1>& address, int32_t flag)> openWebsiteInBrowser;
    // A web address a link asks for: the interface controller's checked road to a browser.
    std::function<void(const MOS_StringT<24, 1>& address, int32_t flag)> openInWebBrowserSecure;
    std::function<void(int32_t animation)> stopAnimation;
};

// The process's hooks.
APP_Services& APP_GetServices();
