// The room login job of a room applet: the room's entry token from the web API on the presence
// connection with the refusals it brings (password, entry fee, access warning, bans, locks, full
// rooms), then the room session's connection, greeting, clock, login, seat or behaviour restore and
// the room's data. Runs as "login_thread" holding the application lock except inside its waits.
#pragma once

#include "base/mos_string.h"
#include "platform/tht_thread.h"

#include <cstdint>

class SGC_RoomApplet;
class SGD_ChatSceneController;

class THT_ChatSceneLogin : public THT_Thread
{
public:
    using Text = MOS_StringT<24, 1>;

    // Results of one token request.
    enum TOKEN_RESULT : int32_t
    {
        TOKEN_GIVE_UP = 0,
        TOKEN_ASK_AGAIN = 1,
        TOKEN_RECEIVED = 2,
    };

    // What a "scene_get_token" reply says. Without a "msg" object nothing else is read; prices are
    // held to 0 .. INT32_MAX, a room id beyond 32 bits or of another type reads 0.
    struct TokenReply
    {
        bool hasMsg = false;
        bool error = true;
        Text reason;
        int32_t roomId = 0;
        Text roomName;
        // Never logged.
        Text token;
        Text serverAddress;
        int32_t priceFirst = 0;
        int32_t priceSecond = 0;
        bool warnAccess = false;
    };
    static TokenReply ChatSceneLogin_ReadTokenReply(const Text& body);

    THT_ChatSceneLogin() = default;
    // Stops the job before the members it uses go.
    ~THT_ChatSceneLogin() override;

    // A first entry of the room applet. Main thread.
    void ChatSceneLogin_Start(SGC_RoomApplet* applet);
    // A new login of the owner's session; 1 when the job was started, 0 without an owner or while
    // the job runs. Main thread.
    int32_t ChatSceneLogin_Reconnect();
    int Thread_RunCommands() override;
    int32_t TryLoginRoom();
    // The interface controller's event for a room server's refusal code (case ignored).
    void ChatSceneLogin_ReportJoinError(const Text& code);
    // 1: the room is entered and the connecting box goes; 0: the session is disconnected and, unless
    // reconnecting, the applet deleted. Returns its argument.
    int32_t ChatSceneLogin_Finish(int32_t entered);

    SGC_RoomApplet* m_Applet = nullptr;
    int32_t m_OfferFirst = 0;
    int32_t m_OfferSecond = 0;
    // Never logged.
    Text m_Password;
    int32_t m_Reconnect = 0;

    static constexpr float kTokenWait = 10.0f;
    static constexpr float kDialogWait = 100.0f;
    static constexpr float kConnectWait = 30.0f;
    static constexpr float kLineWait = 10.0f;
    static constexpr float kCacheWait = 100.0f;

private:
    int RunJob();
    SGD_ChatSceneController* Session() const;
    // Disconnects the session and, unless reconnecting, deletes the applet; 0.
    int CleanUp();
    // The clock anchor cleared, "connect_failed" on a first entry, then the clean-up; 0.
    int ConnectionFailed();
};
