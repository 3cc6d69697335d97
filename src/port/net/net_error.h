// Result codes of the network layer. Every call returns 0 (NETP_OK) or one of these; the
// component's lastError() holds the matching text. Socket-level codes keep the numbers that
// the callers' failure tables classify; component codes are the layer's own.
#pragma once

#include <cstdint>

enum NETP_Result : int32_t
{
    NETP_OK = 0,

    // component codes
    NETP_ERR_TRANSFER = 100,     // any other transfer failure
    NETP_ERR_BAD_URL = 118,      // malformed address or a scheme other than http and https
    NETP_ERR_TIMEOUT = 143,      // no progress within the time-out after the connection stood
    NETP_ERR_HTTP_STATUS = 151,  // the server answered with a status of 300 or more; the text
                                 // is "HTTP protocol error. " + code + " " + reason phrase
    NETP_ERR_REDIRECT = 152,     // a redirect that may not be followed (limit or scheme)
    NETP_ERR_BAD_RESPONSE = 153, // the reply is not HTTP
    NETP_ERR_INCOMPLETE = 155,   // the connection ended before the reply was complete
    NETP_ERR_TOO_LARGE = 156,    // the reply body is larger than MaxBodySize
    NETP_ERR_BUSY = 157,         // a call of the component is already running
    NETP_ERR_INTERRUPTED = 200,  // interrupt() ended the call
    NETP_ERR_TLS = 270,          // TLS handshake failed or the certificate was refused
    NETP_ERR_BAD_CONFIG = 280,   // unknown or malformed configuration text

    // socket-level codes
    NETP_ERR_SOCKET = 10000, // any other socket failure
    NETP_ERR_ACCESS = 10013,
    NETP_ERR_INVALID_ARG = 10022,
    NETP_ERR_TOO_MANY_SOCKETS = 10024,
    NETP_ERR_WOULD_BLOCK = 10035, // the send buffer is full; try again later
    NETP_ERR_ADDR_NOT_AVAILABLE = 10049,
    NETP_ERR_NET_DOWN = 10050,
    NETP_ERR_NET_UNREACHABLE = 10051,
    NETP_ERR_CONN_ABORTED = 10053,
    NETP_ERR_CONN_RESET = 10054,
    NETP_ERR_ALREADY_CONNECTED = 10056,
    NETP_ERR_NOT_CONNECTED = 10057,
    NETP_ERR_TIMED_OUT = 10060, // connect time-out
    NETP_ERR_CONN_REFUSED = 10061,
    NETP_ERR_HOST_DOWN = 10064,
    NETP_ERR_HOST_UNREACHABLE = 10065,
    NETP_ERR_HOST_NOT_FOUND = 11001,
    NETP_ERR_TRY_AGAIN = 11002,   // temporary failure of the name lookup
    NETP_ERR_NO_RECOVERY = 11003, // permanent failure of the name lookup
    NETP_ERR_NO_ADDRESS = 11004,  // the name has no address of the allowed families
};

// IP families a component may use, set by the configuration text "UseIPv6=<n>".
enum NETP_IpFamilies : int32_t
{
    NETP_IP4_ONLY = 0, // the default
    NETP_IP6_ONLY = 1,
    NETP_IP6_AND_IP4 = 2,
};
