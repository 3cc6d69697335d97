#include "port/net/net_internal.h"

#include "port/net/net_error.h"

#include <netdb.h>

#include <cerrno>

int32_t NETP_CodeOfErrno(int err)
{
    switch (err)
    {
    case 0:
        return NETP_OK;
    case EINTR:
        return NETP_ERR_INTERRUPTED;
    case EACCES:
    case EPERM:
        return NETP_ERR_ACCESS;
    case EINVAL:
        return NETP_ERR_INVALID_ARG;
    case EMFILE:
    case ENFILE:
        return NETP_ERR_TOO_MANY_SOCKETS;
    case EAGAIN:
        return NETP_ERR_WOULD_BLOCK;
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT:
        return NETP_ERR_ADDR_NOT_AVAILABLE;
    case ENETDOWN:
        return NETP_ERR_NET_DOWN;
    case ENETUNREACH:
        return NETP_ERR_NET_UNREACHABLE;
    case ECONNABORTED:
    case EPIPE:
        return NETP_ERR_CONN_ABORTED;
    case ECONNRESET:
        return NETP_ERR_CONN_RESET;
    case EISCONN:
        return NETP_ERR_ALREADY_CONNECTED;
    case ENOTCONN:
        return NETP_ERR_NOT_CONNECTED;
    case ETIMEDOUT:
        return NETP_ERR_TIMED_OUT;
    case ECONNREFUSED:
        return NETP_ERR_CONN_REFUSED;
    case EHOSTDOWN:
        return NETP_ERR_HOST_DOWN;
    case EHOSTUNREACH:
        return NETP_ERR_HOST_UNREACHABLE;
    default:
        return NETP_ERR_SOCKET;
    }
}

int32_t NETP_CodeOfLookup(int gaiError)
{
    switch (gaiError)
    {
    case 0:
        return NETP_OK;
    case EAI_NONAME:
        return NETP_ERR_HOST_NOT_FOUND;
    case EAI_AGAIN:
        return NETP_ERR_TRY_AGAIN;
#ifdef EAI_NODATA
    case EAI_NODATA:
        return NETP_ERR_NO_ADDRESS;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
        return NETP_ERR_NO_ADDRESS;
#endif
    case EAI_FAMILY:
        return NETP_ERR_NO_ADDRESS;
    default:
        return NETP_ERR_NO_RECOVERY;
    }
}

static std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool NETP_SplitSetting(std::string_view setting, std::string_view* name, std::string_view* value)
{
    size_t eq = setting.find('=');
    if (eq == std::string_view::npos) return false;
    *name = trim(setting.substr(0, eq));
    *value = trim(setting.substr(eq + 1));
    return !name->empty();
}

bool NETP_EqualNoCase(std::string_view a, std::string_view b)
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

bool NETP_ParseCount(std::string_view text, int64_t max, int64_t* out)
{
    if (text.empty()) return false;
    int64_t v = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > max) return false;
    }
    *out = v;
    return true;
}
