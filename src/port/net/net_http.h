// HTTP(S) client and multipart form upload on libcurl, and the address parser.
//
// Every request checks the server's TLS certificate and host name against the trusted
// authorities (the system's, or the file named by "TrustedCAFile"); nothing turns that off.
// Only http and https addresses are fetched.
//
// Threads: one thread uses a component; its events run on that thread inside get, post and
// upload. interrupt() is the one call that any thread may make.
// Results: every call returns NETP_OK or a code of net_error.h; lastError() holds the text.
// A server answer with a final status of 300 or more is NETP_ERR_HTTP_STATUS, with the body
// still delivered through the events and transferredData().
//
// Order of the events of one exchange: onConnected(0) once the server answered (or
// onConnected(code) when no connection came about, the call then returns that code);
// onStatus for each status line (redirects included, 1xx left out); onTransfer for the
// request body (direction 0, the bytes sent) and the response body (direction 1); a last
// onTransfer of direction 1 with percent 100 and no data when the body ended without having
// reached 100; onEndTransfer(1) when the response body is complete; onError for a failure
// after the connection stood (and for NETP_ERR_HTTP_STATUS); onDisconnected(0) at the end.
#pragma once

#include "port/net/net_error.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class NETP_HttpEvents
{
public:
    virtual ~NETP_HttpEvents() = default;
    virtual void onConnected(int32_t /*status*/, std::string_view /*description*/) {}
    virtual void onDisconnected(int32_t /*status*/, std::string_view /*description*/) {}
    virtual void onEndTransfer(int32_t /*direction*/) {}
    virtual void onError(int32_t /*code*/, std::string_view /*description*/) {}
    virtual void onStatus(std::string_view /*httpVersion*/, int32_t /*code*/,
                          std::string_view /*description*/)
    {
    }
    // percent: -1 while the length is not announced. data is valid during the call only.
    virtual void onTransfer(int32_t /*direction*/, int64_t /*bytesTransferred*/, int32_t /*percent*/,
                            std::span<const uint8_t> /*data*/)
    {
    }
};

enum NETP_Redirects : int32_t
{
    NETP_REDIRECT_NEVER = 0,       // a redirect ends the call with NETP_ERR_HTTP_STATUS (default)
    NETP_REDIRECT_ALWAYS = 1,      // between http and https in either direction
    NETP_REDIRECT_SAME_SCHEME = 2, // only to addresses of the scheme of the request
};

struct NETP_CurlExchange;

// Settings and the exchange shared by the HTTP and upload components.
class NETP_HttpBase
{
public:
    NETP_HttpBase(const NETP_HttpBase&) = delete;
    NETP_HttpBase& operator=(const NETP_HttpBase&) = delete;

    // Configuration text "Name=Value": "UseIPv6=0|1|2" (IPv4 only until set), "UserAgent=<text>",
    // "MaxBodySize=<bytes>" (64 MB by default), "MaxRedirects=<n>" (10),
    // "TrustedCAFile=<path>" (authorities trusted in place of the system's). Unknown names:
    // NETP_ERR_BAD_CONFIG.
    int32_t config(std::string_view setting);
    void setFollowRedirects(NETP_Redirects mode) { redirects_ = mode; }
    // Seconds without progress (and for the connect) before the call fails; 0: no limit.
    void setTimeout(int32_t seconds) { timeout_ = seconds < 0 ? 0 : seconds; }
    // Any thread: a running call ends with NETP_ERR_INTERRUPTED within about a second; a call
    // that starts later is not affected.
    void interrupt() { interrupted_.store(true); }

    // The response body of the last call; owned by the component, valid until the next call.
    const std::string& transferredData() const { return body_; }
    // Final status code of the last call (0 when no status line arrived).
    int32_t statusCode() const { return status_; }
    const std::string& lastError() const { return lastError_; }

protected:
    explicit NETP_HttpBase(NETP_HttpEvents* events);
    ~NETP_HttpBase();
    friend struct NETP_CurlExchange;
    void* beginCall(std::string_view url, int32_t* result);

    NETP_HttpEvents* events_;
    NETP_IpFamilies families_ = NETP_IP4_ONLY;
    NETP_Redirects redirects_ = NETP_REDIRECT_NEVER;
    int32_t timeout_ = 60;
    int64_t maxBody_ = 64 << 20;
    int32_t maxRedirects_ = 10;
    std::string userAgent_;
    std::string caFile_;
    std::string body_;
    int32_t status_ = 0;
    std::string lastError_;
    std::atomic<bool> interrupted_{false};
    std::atomic<bool> running_{false};
    void* easy_ = nullptr; // kept between calls so that connections are reused
};

class NETP_Http : public NETP_HttpBase
{
public:
    // events: not owned, may be null, must outlive the component.
    explicit NETP_Http(NETP_HttpEvents* events = nullptr) : NETP_HttpBase(events) {}

    // Content type of a POST body (default "application/x-www-form-urlencoded").
    void setContentType(std::string_view type) { contentType_.assign(type); }
    // Body of the next POSTs (copied).
    void setPostData(std::string_view bytes) { postData_.assign(bytes); }

    int32_t get(std::string_view url);
    int32_t post(std::string_view url);
    // Events of this component run inside get and post; nothing is left pending.
    int32_t doEvents() { return NETP_OK; }

private:
    std::string contentType_ = "application/x-www-form-urlencoded";
    std::string postData_;
};

class NETP_WebUpload : public NETP_HttpBase
{
public:
    // events: not owned, may be null, must outlive the component.
    explicit NETP_WebUpload(NETP_HttpEvents* events = nullptr) : NETP_HttpBase(events) {}

    // The file part: its form name (default "file"), the file name sent, its bytes (copied).
    void setFileFormName(std::string_view name) { fileFormName_.assign(name); }
    void setFileName(std::string_view name) { fileName_.assign(name); }
    void setFileData(std::span<const uint8_t> bytes) { fileData_.assign(bytes.begin(), bytes.end()); }
    // A form field, sent before the file part in the order added.
    int32_t addFormVar(std::string_view name, std::string_view value);
    // Clears the form fields, the file part and the last response.
    void reset();
    // Posts the form as multipart/form-data.
    int32_t upload(std::string_view url);

private:
    std::vector<std::pair<std::string, std::string>> fields_;
    std::string fileFormName_ = "file";
    std::string fileName_;
    std::vector<uint8_t> fileData_;
};

// Host and path (with its query) of an address "scheme://[user@]host[:port]/path?query".
// An address without "scheme://" has an empty host and its whole text as path. A malformed
// address has both empty. The host is lower case, without brackets for IPv6. In http and
// https addresses "\" counts as "/", as browsers read it.
struct NETP_UrlParts
{
    std::string host;
    std::string pathAndQuery;
};
NETP_UrlParts NETP_ParseUrl(std::string_view url);
