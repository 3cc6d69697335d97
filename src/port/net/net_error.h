// Result codes of the network layer. Every call returns 0 (kOk) or one of these; the
// component's LastError() holds the matching text. Socket-level codes keep the numbers that
// the callers' failure tables classify; component codes are the layer's own.
#pragma once

#include <cstdint>

namespace port::net
{

enum Result : int32_t
{
    kOk = 0,

    // component codes
    kErrTransfer = 100,    // any other transfer failure
    kErrBadUrl = 118,      // malformed address or a scheme other than http and https
    kErrTimeout = 143,     // no progress within the time-out after the connection stood
    kErrHttpStatus = 151,  // the server answered with a status of 300 or more; the text
                           // is "HTTP protocol error. " + code + " " + reason phrase
    kErrRedirect = 152,    // a redirect that may not be followed (limit or scheme)
    kErrBadResponse = 153, // the reply is not HTTP
    kErrIncomplete = 155,  // the connection ended before the reply was complete
    kErrTooLarge = 156,    // the reply body is larger than MaxBodySize
    kErrBusy = 157,        // a call of the component is already running
    kErrInterrupted = 200, // Interrupt() ended the call
    kErrTls = 270,         // TLS handshake failed or the certificate was refused
    kErrBadConfig = 280,   // unknown or malformed configuration text

    // socket-level codes
    kErrSocket = 10000, // any other socket failure
    kErrAccess = 10013,
    kErrInvalidArg = 10022,
    kErrTooManySockets = 10024,
    kErrWouldBlock = 10035, // the send buffer is full; try again later
    kErrAddrNotAvailable = 10049,
    kErrNetDown = 10050,
    kErrNetUnreachable = 10051,
    kErrConnAborted = 10053,
    kErrConnReset = 10054,
    kErrAlreadyConnected = 10056,
    kErrNotConnected = 10057,
    kErrTimedOut = 10060, // connect time-out
    kErrConnRefused = 10061,
    kErrHostDown = 10064,
    kErrHostUnreachable = 10065,
    kErrHostNotFound = 11001,
    kErrTryAgain = 11002,   // temporary failure of the name lookup
    kErrNoRecovery = 11003, // permanent failure of the name lookup
    kErrNoAddress = 11004,  // the name has no address of the allowed families
};

// IP families a component may use, set by the configuration text "UseIPv6=<n>".
enum IpFamilies : int32_t
{
    kIp4Only = 0, // the default
    kIp6Only = 1,
    kIp6AndIp4 = 2,
};

} // namespace port::net
