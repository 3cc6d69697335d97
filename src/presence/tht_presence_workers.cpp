#include "presence/tht_presence_workers.h"

int THT_PresenceLogin::Thread_RunCommands()
{
    return m_Job ? m_Job(*this) : 1;
}

int THT_SpectatorMode::Thread_RunCommands()
{
    return 1;
}

int THT_ItemProcessing::Thread_RunCommands()
{
    return 1;
}

THT_PresenceLogin::~THT_PresenceLogin()
{
    Thread_Cancel();
    Thread_WaitForEnd();
}

THT_SpectatorMode::~THT_SpectatorMode()
{
    Thread_Cancel();
    Thread_WaitForEnd();
}

THT_ItemProcessing::~THT_ItemProcessing()
{
    Thread_Cancel();
    Thread_WaitForEnd();
}
