// The presence client's three worker threads: the login, the spectator-mode tour and the item
// pictures. Each is a member of the presence client and runs its job holding the application
// lock. The tour and the item pictures are not built yet: a started job ends at once.
#pragma once

#include "base/mos_string.h"
#include "platform/tht_thread.h"

#include <cstdint>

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

// Runs as "spectatormode_thread".
class THT_SpectatorMode : public THT_Thread
{
public:
    THT_SpectatorMode() = default;
    // Stops the job before the members it uses go.
    ~THT_SpectatorMode() override;

    int Thread_RunCommands() override;

    // How long each room is shown, in seconds.
    int32_t m_CountdownLength = 0;
};

// Runs as "itemprocessing_thread".
class THT_ItemProcessing : public THT_Thread
{
public:
    THT_ItemProcessing() = default;
    // Stops the job before the members it uses go.
    ~THT_ItemProcessing() override;

    int Thread_RunCommands() override;
};
