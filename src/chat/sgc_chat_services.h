// What the chat layer needs of the layers above it, one role per owner: the room applet of a room
// login, the application controller's host, the web requester's translations and the applet
// controller's text balloons. The interface controller's side is reached through SGC_ChatEvents.
// Main thread.
#pragma once

#include "base/mos_string.h"
#include "presence/thc_command.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_role.h"

#include <cstdint>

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

// What the chat layer asks of the application controller: whether the program runs without its user
// interface ("-nogui" or stealth mode), whether the command line holds a switch (e.g.
// "-usebillboardpokes"), whether the web application's camera-state interface is active, a sound
// sample node started at the offset with the volume (-1 and -1.0: the sample's own), and the address
// made specific to the user-interface language. The application controller is the one owner: it
// installs its host while it is published to the chat layer. Without an owner: every switch off, no
// camera state, no sound, and an address stays as it is.
class SGC_ChatHost : public RTTI_Role<SGC_ChatHost>
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGC_ChatHost() = default;
    virtual int ChatHost_IsNoGui() { return 0; }
    virtual int ChatHost_HasSwitch(const char* name)
    {
        (void)name;
        return 0;
    }
    virtual int ChatHost_IsCameraStateActive() { return 0; }
    virtual void ChatHost_PlaySample(DAB_Node* sample, int32_t offset, float volume)
    {
        (void)sample, (void)offset, (void)volume;
    }
    virtual Text ChatHost_LocalizeUrl(const Text& address) { return address; }

    // The installed owner, or one that answers as none does.
    static SGC_ChatHost& ChatHost_Get()
    {
        static SGC_ChatHost none;
        SGC_ChatHost* host = Role_Get();
        return host ? *host : none;
    }
};

// The web requester's translation of a chat line (session name, message id, text) and its answer,
// TranslationReceived (session name, message id, translated text), with the event's sender. The web
// requester is the one owner: the application controller installs it while it is published to the
// chat layer, and a requester that ends first removes itself. Without an owner nothing is asked and
// no answer comes.
class SGC_ChatTranslations : public RTTI_Role<SGC_ChatTranslations>
{
public:
    using Text = MOS_StringT<24, 1>;
    using Received = EVS_EventT<Text, uint64_t, Text>;

    virtual ~SGC_ChatTranslations() = default;
    virtual void ChatTranslations_Request(const Text& chatName, uint64_t messageId, const Text& text) = 0;
    virtual RTTI_Node* ChatTranslations_GetSender() = 0;
    virtual Received* ChatTranslations_GetReceived() = 0;

    // The installed owner's request; nothing without one.
    static void ChatTranslations_Ask(const Text& chatName, uint64_t messageId, const Text& text)
    {
        if (SGC_ChatTranslations* translations = Role_Get())
            translations->ChatTranslations_Request(chatName, messageId, text);
    }
};

// The root applet's text balloon of a room's "show_text" text, keyed by the low 32 bits of the push's
// transaction id. The applet controller is the one owner: it installs itself while it runs and hands
// the text to its root applet. Without an owner no balloon shows.
class SGC_TextBalloons : public RTTI_Role<SGC_TextBalloons>
{
public:
    virtual ~SGC_TextBalloons() = default;
    virtual void TextBalloons_Show(const MOS_StringT<24, 1>& text, int32_t key) = 0;
};
