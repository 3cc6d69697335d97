// The presence client's three worker threads: the login, the spectator-mode tour and the item
// pictures. Each is a member of the presence client and runs its job holding the application
// lock.
#pragma once

#include "base/mos_string.h"
#include "platform/tht_thread.h"

#include <cstdint>
#include <vector>

class SGP_PresenceController;

// Takes the presence client from a login token to a synchronised session: the server's address
// from the web API, the connection and its greeting, the login, the own user, then the cached
// data, the clock, the inventory, the pokes and the presence state; ends with exactly one result
// event of the presence client. Runs as "presence_login_thread".
class THT_PresenceLogin : public THT_Thread
{
public:
    using Text = MOS_StringT<24, 1>;

    // Results of the job.
    enum RESULT : int32_t
    {
        RESULT_OK = 0,
        RESULT_CONNECTION = 1,
        RESULT_BANNED = 2,
        RESULT_DELETED = 3,
        RESULT_AUTO_LOGIN = 4,
        RESULT_REFUSED = 5,
    };

    explicit THT_PresenceLogin(SGP_PresenceController* presence = nullptr) : m_Presence(presence) {}
    // Stops the job before the members it uses go.
    ~THT_PresenceLogin() override;

    // Keeps the token and starts the job; an empty token starts nothing. Main thread.
    void StartLogin(const Text& token);
    int Thread_RunCommands() override;
    // One connection attempt: address, connect, greeting. 1 on success; the reason stays in
    // m_FailureReason otherwise.
    int PresenceLogin_Connect();
    // The synchronisation after an accepted login; 1 on success.
    int PresenceLogin_AfterLogin();
    // Turns the result into the presence client's events; 1 for success.
    int PresenceLogin_Finish(int32_t result);
    // The description of the one report of a login cancelled before its end; not a failure of the connection.
    static const char16_t* PresenceLogin_AbortedText() { return u"aborted"; }
    // Scales every wait and pause of the login (tests shorten them; 0 or less: 1). Any thread.
    static void PresenceLogin_SetWaitScale(float scale);

    // What a login reply ("auth", "auths": the command and the text after it) says: the result
    // (RESULT_OK or the refusal's), "rc" and "key" unquoted, and for an accepted login the own
    // user's id, name, display name ("dname", or the name when empty) and image address.
    struct LoginReply
    {
        int32_t result = RESULT_REFUSED;
        Text rc, key;
        int32_t id = 0;
        Text name, displayName, image;
    };
    static LoginReply PresenceLogin_ReadReply(const Text& command, const Text& parameters);

    SGP_PresenceController* m_Presence;
    Text m_FailureReason;
    // Never logged.
    Text m_LoginToken;
    int32_t m_TransportErrorCode = 0;
    Text m_TransportErrorText;
    Text m_TriedAddress;
};

// Tours random rooms: asks the web API for one ("scene_search"), asks the client to enter it and
// counts the seconds down in the window title with the room and its owner; a failed search costs a
// 10-second pause. Starts once the presence connection is logged in. Runs as "spectatormode_thread".
class THT_SpectatorMode : public THT_Thread
{
public:
    using Text = MOS_StringT<24, 1>;

    explicit THT_SpectatorMode(SGP_PresenceController* presence = nullptr) : m_Presence(presence) {}
    // Stops the job before the members it uses go.
    ~THT_SpectatorMode() override;

    int Thread_RunCommands() override;
    // One room search; true when a room was found and asked for (its name and owner kept).
    bool SpectatorMode_FindRoom();

    // The room of a "scene_search" reply: the first element of "res" in "msg", its "id" (number or
    // boolean), "name" and "owner_name" (empty when missing). False for an error reply, or a
    // missing, zero or out-of-range id.
    struct Room
    {
        int32_t id = 0;
        Text name, ownerName;
    };
    static bool SpectatorMode_ReadRoom(const Text& body, Room& out);

    SGP_PresenceController* m_Presence;
    // How long each room is shown, in seconds.
    int32_t m_CountdownLength = 0;
    Text m_RoomName;
    Text m_RoomOwnerName;
    // Where the countdown titles go; the window's title when null.
    void (*m_PostTitle)(const Text& title) = nullptr;
};

// Pictures of items: asks the web API for the templates of the "chest" slot ("itemtemplatesearch"),
// puts each on the own avatar ("itemtemplateequip"), waits for its attachment and has the
// automatic-screenshot applet photograph the avatar into "item<id>.png" of the picture folder.
// Runs as "itemprocessing_thread".
class THT_ItemProcessing : public THT_Thread
{
public:
    using Text = MOS_StringT<24, 1>;

    explicit THT_ItemProcessing(SGP_PresenceController* presence = nullptr) : m_Presence(presence) {}
    // Stops the job before the members it uses go.
    ~THT_ItemProcessing() override;

    int Thread_RunCommands() override;
    // "item" + the id in decimal + ".png" in the folder.
    static Text ItemProcessing_GetFileName(const Text& folder, int64_t templateId);
    // The "id" (number or boolean, else 0) of each element of the "templates" array in "msg" of an
    // "itemtemplatesearch" reply, in order; false for an error reply or without that array.
    static bool ItemProcessing_ReadTemplates(const Text& body, std::vector<int64_t>& out);

    SGP_PresenceController* m_Presence;
    // The folder the pictures go to (ends with a separator); the "picture" folder below the
    // pictures folder when empty.
    Text m_PictureFolder;
};
