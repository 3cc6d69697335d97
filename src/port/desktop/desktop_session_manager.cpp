// The session manager's client: XSMP over ICE (libSM, libICE), where $SESSION_MANAGER names a
// manager. A "SaveYourself" is answered at once (the program keeps no session state of its own to
// save for a later restore, and asks never to be restarted); "Die", the manager's word at a log-out
// or shutdown, ends the session as the login manager's shutdown does. The connection's socket is
// watched with the buses (desktop_bus.cpp); every call is made on the main thread.
//
// Missing: interaction with the user during a save (no "cancel the log-out" question) and a
// restore of the program in a later session. Opening the connection waits for the manager's
// answer, as XSMP clients do.
#include "port/desktop/desktop_internal.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <climits>
#include <cstdlib>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace port::desktop
{

namespace
{
struct ManagerClient
{
    SmcConn connection = nullptr;
    int fd = -1;
    bool died = false;
    bool lost = false;
    void (*log)(int, std::string_view) = nullptr;
};
ManagerClient g_manager;

// libICE's own handlers end the process: here a broken connection only makes the pump close it.
void ManagerIoError(IceConn)
{
    g_manager.lost = true;
}
void ManagerIceError(IceConn, Bool, int, unsigned long, int, int, IcePointer) {}
void ManagerSmError(SmcConn, Bool, int, unsigned long, int, int, SmPointer) {}

void ManagerSaveYourself(SmcConn connection, SmPointer, int, Bool, int, Bool)
{
    SmcSaveYourselfDone(connection, True);
}
void ManagerDie(SmcConn, SmPointer)
{
    g_manager.died = true;
}
void ManagerNothing(SmcConn, SmPointer) {}

// One property of one or more text values.
struct ManagerProperty
{
    std::string name, type;
    std::vector<std::string> values;
};

void ManagerSetProperties(SmcConn connection, const std::vector<ManagerProperty>& properties)
{
    std::vector<std::vector<SmPropValue>> values;
    std::vector<SmProp> props;
    values.reserve(properties.size());
    props.reserve(properties.size());
    for (const ManagerProperty& p : properties)
    {
        std::vector<SmPropValue>& v = values.emplace_back();
        for (const std::string& text : p.values)
            v.push_back(SmPropValue{int(text.size()), const_cast<char*>(text.data())});
        props.push_back(SmProp{const_cast<char*>(p.name.c_str()), const_cast<char*>(p.type.c_str()),
                               int(v.size()), v.data()});
    }
    std::vector<SmProp*> list;
    for (SmProp& p : props) list.push_back(&p);
    SmcSetProperties(connection, int(list.size()), list.data());
}

void ManagerClose()
{
    if (!g_manager.connection) return;
    StopWatchingDesktopSocket(g_manager.fd);
    SmcCloseConnection(g_manager.connection, 0, nullptr);
    g_manager.connection = nullptr;
    g_manager.fd = -1;
}

// Reads what the manager has sent; after its "Die" the connection is closed and the session ends.
void ManagerPump()
{
    while (g_manager.connection && !g_manager.died && !g_manager.lost)
    {
        pollfd p{g_manager.fd, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) break;
        if (IceProcessMessages(SmcGetIceConnection(g_manager.connection), nullptr, nullptr) !=
            IceProcessMessagesSuccess)
            g_manager.lost = true;
    }
    if (g_manager.died)
    {
        ManagerClose();
        if (EndDesktopSession() && g_manager.log)
            g_manager.log(1, "session: the session manager ends the session; the program ends");
    }
    else if (g_manager.lost && g_manager.connection)
    {
        ManagerClose();
        if (g_manager.log)
            g_manager.log(2, "session: the session manager's connection broke; a log-out is not seen");
    }
}
} // namespace

bool ConnectSessionManager(void (*log)(int level, std::string_view line))
{
    DisconnectSessionManager();
    const char* address = std::getenv("SESSION_MANAGER");
    if (!address || !*address) return false;
    g_manager = ManagerClient{};
    g_manager.log = log;
    IceSetIOErrorHandler(&ManagerIoError);
    IceSetErrorHandler(&ManagerIceError);
    SmcSetErrorHandler(&ManagerSmError);

    SmcCallbacks callbacks{};
    callbacks.save_yourself.callback = &ManagerSaveYourself;
    callbacks.die.callback = &ManagerDie;
    callbacks.save_complete.callback = &ManagerNothing;
    callbacks.shutdown_cancelled.callback = &ManagerNothing;
    char* clientId = nullptr;
    char error[256] = "";
    SmcConn connection = SmcOpenConnection(nullptr, nullptr, SmProtoMajor, SmProtoMinor,
                                           SmcSaveYourselfProcMask | SmcDieProcMask |
                                               SmcSaveCompleteProcMask | SmcShutdownCancelledProcMask,
                                           &callbacks, nullptr, &clientId, int(sizeof error), error);
    if (!connection)
    {
        if (log)
            log(2, std::string("session: no session manager at ") + address + " (" + error +
                       "); a log-out is not seen");
        return false;
    }
    std::free(clientId);
    g_manager.connection = connection;
    g_manager.fd = IceConnectionNumber(SmcGetIceConnection(connection));

    char program[PATH_MAX] = "tarvo";
    const ssize_t n = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (n > 0) program[n] = '\0';
    const passwd* user = ::getpwuid(::getuid());
    const std::string never(1, char(SmRestartNever));
    ManagerSetProperties(connection, {{SmProgram, SmARRAY8, {program}},
                                      {SmRestartCommand, SmLISTofARRAY8, {program}},
                                      {SmCloneCommand, SmLISTofARRAY8, {program}},
                                      {SmUserID, SmARRAY8, {user && user->pw_name ? user->pw_name : ""}},
                                      {SmProcessID, SmARRAY8, {std::to_string(::getpid())}},
                                      {SmRestartStyleHint, SmCARD8, {never}}});
    WatchDesktopSocket(g_manager.fd, &ManagerPump);
    if (log) log(1, "session: connected to the session manager");
    return true;
}

void DisconnectSessionManager()
{
    ManagerClose();
}

} // namespace port::desktop
