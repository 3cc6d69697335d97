/*
 * Translates system and resolver error numbers into the layer's result codes, and takes
 * configuration text apart. The helpers share no state, so their order is up to the caller.
 * TcpPort::Config, for one, splits the text first, compares the name without regard to case and
 * then reads the value as a bounded number.
 */
#include "port/net/net_internal.h"

#include "port/net/net_error.h"

#include <netdb.h>

#include <cerrno>

namespace port::net
{

int32_t CodeOfErrno(int err)
{
    switch (err)
    {
    case 0:
        return kOk;
    case EINTR:
        return kErrInterrupted;
    case EACCES:
    case EPERM:
        return kErrAccess;
    case EINVAL:
        return kErrInvalidArg;
    case EMFILE:
    case ENFILE:
        return kErrTooManySockets;
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so a second case label for it would not
    // compile.
    case EAGAIN:
        return kErrWouldBlock;
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT:
        return kErrAddrNotAvailable;
    case ENETDOWN:
        return kErrNetDown;
    case ENETUNREACH:
        return kErrNetUnreachable;
    case ECONNABORTED:
    case EPIPE:
        return kErrConnAborted;
    case ECONNRESET:
        return kErrConnReset;
    case EISCONN:
        return kErrAlreadyConnected;
    case ENOTCONN:
        return kErrNotConnected;
    case ETIMEDOUT:
        return kErrTimedOut;
    case ECONNREFUSED:
        return kErrConnRefused;
    case EHOSTDOWN:
        return kErrHostDown;
    case EHOSTUNREACH:
        return kErrHostUnreachable;
    default:
        return kErrSocket;
    }
}

int32_t CodeOfLookup(int gaiError)
{
    switch (gaiError)
    {
    case 0:
        return kOk;
    case EAI_NONAME:
        return kErrHostNotFound;
    case EAI_AGAIN:
        return kErrTryAgain;
#ifdef EAI_NODATA
    case EAI_NODATA:
        return kErrNoAddress;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
        return kErrNoAddress;
#endif
    case EAI_FAMILY:
        return kErrNoAddress;
    default:
        return kErrNoRecovery;
    }
}

static std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool SplitSetting(std::string_view setting, std::string_view* name, std::string_view* value)
{
    // The first '=' splits, so a value may contain more of them: "A = b=c" gives "A" and "b=c".
    // Both results are views into setting and must not outlive its text.
    size_t eq = setting.find('=');
    if (eq == std::string_view::npos) return false;
    *name = Trim(setting.substr(0, eq));
    *value = Trim(setting.substr(eq + 1));
    return !name->empty();
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool ParseCount(std::string_view text, int64_t max, int64_t* out)
{
    if (text.empty()) return false;
    int64_t v = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9') return false;
        // v is at most max before this step, so max * 10 + 9 has to fit in int64_t. With max 3600,
        // "3601" grows 3, 36, 360, 3601 and is refused at the last digit, leaving *out untouched.
        v = v * 10 + (c - '0');
        if (v > max) return false;
    }
    *out = v;
    return true;
}

} // namespace port::net
