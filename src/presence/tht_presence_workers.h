// The presence client's three worker threads: the login, the spectator-mode tour and the item
// pictures. Each is a member of the presence client and runs its job holding the application
// lock. Their jobs are not built yet: a started job ends at once (the login thread runs the job
// it was given instead, when one was given).
#pragma once

#include "platform/tht_thread.h"

#include <cstdint>
#include <functional>

// Runs as "presence_login_thread".
class THT_PresenceLogin : public THT_Thread
{
public:
    THT_PresenceLogin() = default;
    // Stops the job before the members it uses go.
    ~THT_PresenceLogin() override;

    int Thread_RunCommands() override;

    // The job to run in place of the login commands; none ends at once with success.
    std::function<int(THT_PresenceLogin&)> m_Job;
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
