// What the chat layer needs of the layers above it (windows, applets, the web bridge, the
// application's switches): each member is filled by its owner at start-up and answers nothing while
// it is empty. The interface controller's side is reached through SGC_ChatEvents. Main thread.
#pragma once

#include "base/mos_string.h"
#include "presence/thc_command.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <functional>

class DAB_Node;
class RTTI_Node;
class SGD_ChatSceneController;

// What the room login job needs of the room applet that owns it; the room applet fills it.
class SGC_RoomApplet
{
public:
    using Text = MOS_StringT<24, 1>;

    // The room as the token reply gave it, and the applet's flags.
    struct Entry
    {
        int32_t roomId = 0;
        Text roomName;
        // "host:port"
        Text serverAddress;
        // Never logged.
        Text sceneToken;
        uint32_t flags = 0;
    };
    // Bit 0 of the flags: the room was connected once.
    static constexpr uint32_t FLAG_CONNECTED_ONCE = 1;

    virtual ~SGC_RoomApplet() = default;
    virtual RTTI_Node* RoomApplet_GetNode() = 0;
    virtual Entry& RoomApplet_GetEntry() = 0;
    // The applet's room session; null when it has none.
    virtual SGD_ChatSceneController* RoomApplet_GetSession() = 0;
    // Connects the session to the entry's address (with the presence client's scene address
    // override when one is configured). Stays on the job's thread.
    virtual void RoomApplet_Connect() = 0;
    // After the login: sets the room up and asks for its chat history and its items.
    virtual void RoomApplet_LoggedIn(int32_t reconnect) = 0;
    // The entry position in front of a door, as a position text, at the distance; 0 when the room
    // cannot give one yet. The text goes back to RoomApplet_PlaceAvatar.
    virtual int32_t RoomApplet_PlaceAtDoor(Text& position, float distance) = 0;
    virtual void RoomApplet_PlaceAvatar(const Text& position) = 0;
    // Removes the "chatsceneconnecting" box.
    virtual void RoomApplet_RemoveConnectingBox() = 0;
    // Deletes the applet through the applet controller.
    virtual void RoomApplet_Delete() = 0;
    // The room-login window (password: mode 1 before the first connection, else 0; payment: mode 0
    // with the prices) and the access warning, made anew in the root applet's scene and shown;
    // false when they cannot be made. Their events go to the sources.
    virtual bool RoomApplet_OpenRoomLogin(int32_t mode, int32_t priceFirst, int32_t priceSecond,
                                          THC_LoginAccess::Sources& sources) = 0;
    virtual bool RoomApplet_OpenAccessWarning(EVS_EventT<int32_t>*& selected, RTTI_Node*& sender) = 0;
};

struct SGC_ChatServices
{
    // The root applet's text balloon of a room's "show_text" text, keyed by the low 32 bits of
    // the push's transaction id.
    std::function<void(const MOS_StringT<24, 1>& text, int32_t key)> showText;
    // Whether the program runs without its user interface ("-nogui" or stealth mode).
    std::function<int()> isNoGui;
    // The web requester's translation of a chat line (session name, message id, text).
    std::function<void(const MOS_StringT<24, 1>& chatName, uint64_t messageId,
                       const MOS_StringT<24, 1>& text)>
        requestTranslation;
    // The web requester's TranslationReceived (session name, message id, translated text) and its
    // sender (null without web requester).
    std::function<EVS_EventT<MOS_StringT<24, 1>, uint64_t, MOS_StringT<24, 1>>*(RTTI_Node*& sender)>
        translationReceived;
    // Whether the web application's camera-state interface is active.
    std::function<int()> cameraStateActive;
    // Whether the command line holds the switch (e.g. "-usebillboardpokes").
    std::function<int(const char* name)> hasSwitch;
    // Starts a sound sample node at the offset with the volume (-1 and -1.0: the sample's own).
    std::function<void(DAB_Node* sample, int32_t offset, float volume)> playSample;
    // The address made specific to the user-interface language (the address itself without a
    // language).
    std::function<MOS_StringT<24, 1>(const MOS_StringT<24, 1>& address)> localizeUrl;
};

// The one hook block of the process.
SGC_ChatServices& SGC_GetChatServices();
