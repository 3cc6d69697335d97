// HTTP(S) client and multipart form upload on libcurl, and the address parser.
//
// Every request checks the server's TLS certificate and host name against the trusted
// authorities (the system's, or the file named by "TrustedCAFile"); nothing turns that off.
// Only http and https addresses are fetched.
//
// Threads: one thread uses a component; its events run on that thread inside Get, Post and
// Upload. Interrupt() is the one call that any thread may make.
// Results: every call returns kOk or a code of net_error.h; LastError() holds the text.
// A server answer with a final status of 300 or more is kErrHttpStatus, with the body
// still delivered through the events and TransferredData().
//
// Order of the events of one exchange: OnConnected(0) once the server answered (or
// OnConnected(code) when no connection came about, the call then returns that code);
// OnStatus for each status line (redirects included, 1xx left out); OnTransfer for the
// request body (direction 0, the bytes sent) and the response body (direction 1); a last
// OnTransfer of direction 1 with percent 100 and no data when the body ended without having
// reached 100; OnEndTransfer(1) when the response body is complete; OnError for a failure
// after the connection stood (and for kErrHttpStatus); OnDisconnected(0) at the end.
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

namespace port::net
{

class HttpEvents
{
public:
    virtual ~HttpEvents() = default;
    virtual void OnConnected(int32_t /*status*/, std::string_view /*description*/) {}
    virtual void OnDisconnected(int32_t /*status*/, std::string_view /*description*/) {}
    virtual void OnEndTransfer(int32_t /*direction*/) {}
    virtual void OnError(int32_t /*code*/, std::string_view /*description*/) {}
    virtual void OnStatus(std::string_view /*httpVersion*/, int32_t /*code*/,
                          std::string_view /*description*/)
    {
    }
    // percent: -1 while the length is not announced. data is valid during the call only.
    virtual void OnTransfer(int32_t /*direction*/, int64_t /*bytesTransferred*/, int32_t /*percent*/,
                            std::span<const uint8_t> /*data*/)
    {
    }
};

enum Redirects : int32_t
{
    kRedirectNever = 0,      // a redirect ends the call with kErrHttpStatus (default)
    kRedirectAlways = 1,     // between http and https in either direction
    kRedirectSameScheme = 2, // only to addresses of the scheme of the request
};

struct CurlExchange;

// Settings and the exchange shared by the HTTP and upload components.
class HttpBase
{
public:
    HttpBase(const HttpBase&) = delete;
    HttpBase& operator=(const HttpBase&) = delete;

    // Configuration text "Name=Value": "UseIPv6=0|1|2" (IPv4 only until set), "UserAgent=<text>",
    // "MaxBodySize=<bytes>" (64 MB by default), "MaxRedirects=<n>" (10),
    // "TrustedCAFile=<path>" (authorities trusted in place of the system's),
    // "ResolveHost=<host>:<port>:<address>" (the host's address for that port, in place of the
    // resolver's; one entry a call, they add up). Unknown names: kErrBadConfig.
    int32_t Config(std::string_view setting);
    void SetFollowRedirects(Redirects mode) { redirects_ = mode; }
    // Seconds without progress (and for the connect) before the call fails; 0: no limit.
    void SetTimeout(int32_t seconds) { timeout_ = seconds < 0 ? 0 : seconds; }
    // Any thread: a running call ends with kErrInterrupted within about a second; a call
    // that starts later is not affected.
    void Interrupt() { interrupted_.store(true); }

    // The response body of the last call; owned by the component, valid until the next call.
    const std::string& TransferredData() const { return body_; }
    // Final status code of the last call (0 when no status line arrived).
    int32_t StatusCode() const { return status_; }
    const std::string& LastError() const { return lastError_; }

protected:
    explicit HttpBase(HttpEvents* events);
    ~HttpBase();
    friend struct CurlExchange;
    void* BeginCall(std::string_view url, int32_t* result);

    HttpEvents* events_;
    IpFamilies families_ = kIp4Only;
    Redirects redirects_ = kRedirectNever;
    int32_t timeout_ = 60;
    int64_t maxBody_ = 64 << 20;
    int32_t maxRedirects_ = 10;
    std::string userAgent_;
    std::string caFile_;
    std::vector<std::string> hostAddresses_;
    std::string body_;
    int32_t status_ = 0;
    std::string lastError_;
    std::atomic<bool> interrupted_{false};
    std::atomic<bool> running_{false};
    // Each call has a handle of its own: a reused handle keeps state of the former reply that
    // libcurl 7.88 reads again (a folded first header line then reads freed memory). The
    // connections live in the share, so they are still reused from call to call.
    void* easy_ = nullptr;
    void* share_ = nullptr;
};

class Http : public HttpBase
{
public:
    // events: not owned, may be null, must outlive the component.
    explicit Http(HttpEvents* events = nullptr) : HttpBase(events) {}

    // Content type of a POST body (default "application/x-www-form-urlencoded").
    void SetContentType(std::string_view type) { contentType_.assign(type); }
    // Body of the next POSTs (copied).
    void SetPostData(std::string_view bytes) { postData_.assign(bytes); }

    int32_t Get(std::string_view url);
    int32_t Post(std::string_view url);
    // Events of this component run inside Get and Post; nothing is left pending.
    int32_t DoEvents() { return kOk; }

private:
    // A GET, or a POST of the body with its content type.
    int32_t Exchange(std::string_view url, bool post);

    std::string contentType_ = "application/x-www-form-urlencoded";
    std::string postData_;
};

class WebUpload : public HttpBase
{
public:
    // events: not owned, may be null, must outlive the component.
    explicit WebUpload(HttpEvents* events = nullptr) : HttpBase(events) {}

    // The file part: its form name (default "file"), the file name sent, its bytes (copied).
    void SetFileFormName(std::string_view name) { fileFormName_.assign(name); }
    void SetFileName(std::string_view name) { fileName_.assign(name); }
    void SetFileData(std::span<const uint8_t> bytes) { fileData_.assign(bytes.begin(), bytes.end()); }
    // A form field, sent before the file part in the order added.
    int32_t AddFormVar(std::string_view name, std::string_view value);
    // Clears the form fields, the file part and the last response.
    void Reset();
    // Posts the form as multipart/form-data.
    int32_t Upload(std::string_view url);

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
struct UrlParts
{
    std::string host;
    std::string pathAndQuery;
};
UrlParts ParseUrl(std::string_view url);

} // namespace port::net
