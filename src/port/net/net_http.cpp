/*
 * Runs HTTP GET and POST requests and multipart form uploads over libcurl, and splits addresses
 * into host and path. A call first claims the component through BeginCall, which also makes a new
 * easy handle; a CurlExchange on the stack then sets the options, performs the transfer and turns
 * libcurl's result into a result code. While the transfer blocks the caller, libcurl's callbacks
 * fill the component's status and body, fire its events and watch the interrupted_ flag. The
 * running_ flag stays set from the claim until the call has cleaned up, so calls on one component
 * can't overlap.
 */
#include "port/net/net_http.h"

#include "port/net/net_internal.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace port::net
{

namespace
{
// The constructor and ParseUrl both come through here, since an address may be parsed before any
// component exists. Simultaneous first callers wait until the one initialisation is done.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

// The result is a view into the caller's buffer and lives no longer than that. Tabs are kept.
std::string_view TrimLine(std::string_view s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

std::span<const uint8_t> BytesOf(const char* p, size_t n)
{
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(p), n);
}
} // namespace

// The state of one running exchange and libcurl's callbacks.
struct CurlExchange
{
    HttpBase& c;
    // Only a view: the text behind it must stay unchanged until Perform returns.
    std::string_view request; // POST body, sent through Read()
    size_t requestPos = 0;
    // Set by the first status line of a reply, not by the socket's connection. Perform uses it to
    // tell a bad address from a bad redirect target.
    bool connected = false;
    bool finalSeen = false;
    std::string reason;
    // -1 while the length is unknown; progress is then reported as -1 percent.
    int64_t contentLength = -1;
    int64_t received = 0;
    // -2 before the first body block, -1 when the length is unknown, else 0 to 100.
    int32_t lastPercent = -2;
    int64_t lastSent = 0;
    // When a callback stops the transfer, libcurl reports only a general failure, so the callbacks
    // leave the real cause in these two flags.
    bool tooLarge = false;
    bool interrupted = false;
    // Set for form uploads only. A POST reports its progress from Read, and setting this as well
    // would report it twice.
    bool reportUpload = false; // direction-0 events from the progress callback

    enum
    {
        kGet,
        kPost,
        kUpload
    };

    explicit CurlExchange(HttpBase& component) : c(component) {}
    int32_t Perform(CURL* easy, std::string_view url, int kind, curl_slist* headers, curl_mime* mime);

    void FireConnected()
    {
        // Redirects and interim replies bring several status lines in one call; only the first
        // reports the connection.
        if (connected) return;
        connected = true;
        if (c.events_) c.events_->OnConnected(0, "OK");
    }

    // Receives one header line per call, not null-terminated. A return value other than size * n
    // would abort the transfer, so ignored lines return the full length too.
    static size_t Header(char* buf, size_t size, size_t n, void* ud)
    {
        auto* x = static_cast<CurlExchange*>(ud);
        std::string_view line = TrimLine(std::string_view(buf, size * n));
        if (line.size() >= 5 && line.substr(0, 5) == "HTTP/")
        {
            x->FireConnected();
            // "HTTP/1.1 404 Not Found" gives the version "HTTP/1.1", code 404 and the text "Not
            // Found"; "HTTP/2 200" leaves the text empty. A line without a space gives code 0.
            size_t sp = line.find(' ');
            std::string_view version = line.substr(0, sp);
            std::string_view rest =
                sp == std::string_view::npos ? std::string_view() : TrimLine(line.substr(sp + 1));
            int32_t code = 0;
            size_t i = 0;
            while (i < rest.size() && i < 3 && rest[i] >= '0' && rest[i] <= '9')
                code = code * 10 + (rest[i++] - '0');
            std::string_view desc = TrimLine(rest.substr(i));
            // A status line opens a new header block, so the length of a redirect or interim reply
            // must not be used for the body that follows.
            x->contentLength = -1;
            // An interim reply such as 100 is not the outcome; status_ and OnStatus wait for the
            // next status line. After redirects the last reply's status remains.
            if (code >= 100 && code < 200) return size * n;
            x->c.status_ = code;
            x->reason.assign(desc);
            if (x->c.events_) x->c.events_->OnStatus(version, code, desc);
        }
        else if (StartsWithNoCase(line, "content-length:"))
        {
            int64_t v = 0;
            std::string_view t = TrimLine(line.substr(15));
            // The upper limit leaves room for the multiplication by 100 in Write. A length that
            // can't be parsed stays unknown and does not fail the call.
            if (ParseCount(t, INT64_MAX / 200, &v)) x->contentLength = v;
        }
        return size * n;
    }

    // Called for each block of the body as it arrives. Returning 0 for a non-empty block makes
    // libcurl end the transfer.
    static size_t Write(char* data, size_t size, size_t n, void* ud)
    {
        auto* x = static_cast<CurlExchange*>(ud);
        size_t len = size * n;
        if (x->c.interrupted_.load())
        {
            x->interrupted = true;
            return 0;
        }
        // Checked before appending, so body_ never grows past the limit: with a limit of 1000 and
        // 900 bytes held, a block of 100 is taken and one of 101 is refused whole.
        if (static_cast<int64_t>(x->c.body_.size() + len) > x->c.maxBody_)
        {
            x->tooLarge = true;
            return 0;
        }
        x->c.body_.append(data, len);
        x->received += static_cast<int64_t>(len);
        int32_t pct = -1;
        // With a length of 2000, 500 bytes received give 25 percent.
        if (x->contentLength > 0)
            pct = static_cast<int32_t>(std::min<int64_t>(100, x->received * 100 / x->contentLength));
        x->lastPercent = pct;
        if (x->c.events_) x->c.events_->OnTransfer(1, x->received, pct, BytesOf(data, len));
        return len;
    }

    static size_t Read(char* out, size_t size, size_t n, void* ud)
    {
        auto* x = static_cast<CurlExchange*>(ud);
        if (x->c.interrupted_.load())
        {
            x->interrupted = true;
            return CURL_READFUNC_ABORT;
        }
        // A body of 100000 bytes read through a 65536-byte buffer goes out as 65536 bytes (65
        // percent) and 34464 bytes (100 percent, then OnEndTransfer). After that len is 0, which
        // also keeps an empty body away from the division below.
        size_t len = std::min(size * n, x->request.size() - x->requestPos);
        std::memcpy(out, x->request.data() + x->requestPos, len);
        x->requestPos += len;
        if (len && x->c.events_)
        {
            int32_t pct = static_cast<int32_t>(x->requestPos * 100 / x->request.size());
            x->c.events_->OnTransfer(0, static_cast<int64_t>(x->requestPos), pct, BytesOf(out, len));
            if (x->requestPos == x->request.size()) x->c.events_->OnEndTransfer(0);
        }
        return len;
    }

    // Lets libcurl go back in the body when it must send it again, for example after a redirect.
    // An offset equal to the size is valid and leaves nothing to send.
    static int Seek(void* ud, curl_off_t offset, int origin)
    {
        auto* x = static_cast<CurlExchange*>(ud);
        if (origin != SEEK_SET || offset < 0 || static_cast<size_t>(offset) > x->request.size())
            return CURL_SEEKFUNC_CANTSEEK;
        x->requestPos = static_cast<size_t>(offset);
        return CURL_SEEKFUNC_OK;
    }

    static int Progress(void* ud, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
    {
        auto* x = static_cast<CurlExchange*>(ud);
        // libcurl calls this regularly even when no data flows, so an interruption is noticed
        // while waiting for a connection or a reply, when Read and Write don't run. A non-zero
        // return aborts the transfer.
        if (x->c.interrupted_.load())
        {
            x->interrupted = true;
            return 1;
        }
        // Calls come without new data too; lastSent limits the events to those where the sent
        // count has grown.
        if (x->reportUpload && ulnow > x->lastSent && x->c.events_)
        {
            x->lastSent = ulnow;
            int32_t pct =
                ultotal > 0 ? static_cast<int32_t>(std::min<int64_t>(100, ulnow * 100 / ultotal)) : -1;
            x->c.events_->OnTransfer(0, ulnow, pct, {});
            if (ultotal > 0 && ulnow >= ultotal) x->c.events_->OnEndTransfer(0);
        }
        return 0;
    }
};

HttpBase::HttpBase(HttpEvents* events) : events_(events)
{
    GlobalInit();
}

HttpBase::~HttpBase()
{
    // The easy handle goes first, because libcurl refuses to free a share that a handle still
    // uses.
    if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
    if (share_) curl_share_cleanup(static_cast<CURLSH*>(share_));
}

namespace
{
// "<host>:<port>:<address>": a host without colons, a port of 1 to 65535 and an address.
bool IsHostAddress(std::string_view value)
{
    const size_t first = value.find(':');
    if (first == std::string_view::npos || first == 0) return false;
    // Only the first two colons separate, so the address may contain colons itself, as IPv6 does.
    // Its form is not checked here, only that it is not empty.
    const size_t second = value.find(':', first + 1);
    if (second == std::string_view::npos || second + 1 >= value.size()) return false;
    int64_t port = 0;
    return ParseCount(value.substr(first + 1, second - first - 1), 65535, &port) && port >= 1;
}
} // namespace

// Settings are stored here and reach libcurl in the next Perform. ResolveHost adds an entry each
// time, while the others replace the earlier value. A known name with an unacceptable value, such
// as "UseIPv6=3", falls through to the last branch and is reported as unknown.
int32_t HttpBase::Config(std::string_view setting)
{
    std::string_view name, value;
    int64_t n = 0;
    if (!SplitSetting(setting, &name, &value))
    {
        lastError_ = "Malformed configuration text";
        return kErrBadConfig;
    }
    if (EqualNoCase(name, "UseIPv6") && ParseCount(value, 2, &n))
        families_ = static_cast<IpFamilies>(n);
    else if (EqualNoCase(name, "UserAgent"))
        userAgent_.assign(value);
    else if (EqualNoCase(name, "MaxBodySize") && ParseCount(value, INT64_MAX / 2, &n))
        maxBody_ = n;
    else if (EqualNoCase(name, "MaxRedirects") && ParseCount(value, 100, &n))
        maxRedirects_ = static_cast<int32_t>(n);
    else if (EqualNoCase(name, "TrustedCAFile") && !value.empty())
        caFile_.assign(value);
    else if (EqualNoCase(name, "ResolveHost") && IsHostAddress(value))
        hostAddresses_.emplace_back(value);
    else
    {
        lastError_ = "Unknown configuration setting: " + std::string(setting);
        return kErrBadConfig;
    }
    return kOk;
}

namespace
{

bool IsHttpUrl(std::string_view url)
{
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

// Asked only for codes that the switch in Perform doesn't name; the rest become kErrTransfer.
bool IsTlsError(CURLcode rc)
{
    switch (rc)
    {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return true;
    default:
        return false;
    }
}
} // namespace

// Runs one exchange on the component's handle with its settings. mime: the upload form, or null.
int32_t CurlExchange::Perform(CURL* easy, std::string_view url, int kind, curl_slist* headers,
                              curl_mime* mime)
{
    HttpEvents* events = c.events_;
    const int32_t redirects = c.redirects_;
    const IpFamilies families = c.families_;
    const int32_t timeout = c.timeout_;
    // libcurl needs a terminating null, which a string_view doesn't promise.
    std::string u(url);
    curl_easy_setopt(easy, CURLOPT_URL, u.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    bool https = StartsWithNoCase(url, "https://");
    // With kRedirectSameScheme a call that began with http may not move to https either; the
    // scheme of the first address decides for the whole chain.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                     redirects == kRedirectSameScheme ? (https ? "https" : "http") : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, redirects == kRedirectNever ? 0L : 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(c.maxRedirects_));
    // Both checks are needed: the first wants a chain to a known authority, the second a
    // certificate issued for this very host.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!c.caFile_.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, c.caFile_.c_str());
    // libcurl keeps the pointer to this list and does not copy it, so it is freed only after
    // curl_easy_perform. Without entries it stays null.
    curl_slist* addresses = nullptr;
    for (const std::string& entry : c.hostAddresses_) addresses = curl_slist_append(addresses, entry.c_str());
    curl_easy_setopt(easy, CURLOPT_RESOLVE, addresses);
    curl_easy_setopt(easy, CURLOPT_IPRESOLVE,
                     families == kIp4Only   ? CURL_IPRESOLVE_V4
                     : families == kIp6Only ? CURL_IPRESOLVE_V6
                                            : CURL_IPRESOLVE_WHATEVER);
    if (!c.userAgent_.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, c.userAgent_.c_str());
    // Keeps libcurl from using signals for its time-outs, which would affect the whole process
    // when several threads run.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The time-out limits connecting and standstill, not the total time: with 30, a transfer ends
    // after 30 seconds below 1 byte per second, but a slow steady one may go on. Zero or less
    // leaves libcurl's defaults.
    if (timeout > 0)
    {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeout));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeout));
    }
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlExchange::Header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlExchange::Write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // Without this libcurl never calls Progress, and an interruption during a silent wait would go
    // unnoticed.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlExchange::Progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (kind == kGet)
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    else if (kind == kPost)
    {
        // The body is pulled through Read instead of being handed over whole, which gives the
        // upload events. Stating the size lets libcurl announce a length, and Seek lets it repeat
        // the body.
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.size()));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &CurlExchange::Read);
        curl_easy_setopt(easy, CURLOPT_READDATA, this);
        curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &CurlExchange::Seek);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, this);
    }
    else
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime);

    CURLcode rc = curl_easy_perform(easy);
    curl_slist_free_all(addresses);

    int32_t code = kOk;
    std::string text;
    bool beforeConnect = false;
    if (rc == CURLE_OK)
    {
        // An empty body or one of unknown length has never reported 100 percent, so a closing
        // event without data does it here.
        if (lastPercent != 100 && events) events->OnTransfer(1, received, 100, {});
        if (events) events->OnEndTransfer(1);
        // To libcurl an exchange with status 404 is a success, so the status is judged here and
        // the reply's body stays in body_. A redirect that kRedirectNever leaves unfollowed ends
        // here too, for example as "HTTP protocol error. 302 Found".
        if (c.status_ >= 300)
        {
            code = kErrHttpStatus;
            text = "HTTP protocol error. " + std::to_string(c.status_) + " " + reason;
        }
        else if (c.status_ == 0)
        {
            code = kErrBadResponse;
            text = "No HTTP status line in the reply";
        }
    }
    else if (interrupted)
    {
        code = kErrInterrupted;
        text = "Interrupted";
    }
    else if (tooLarge)
    {
        code = kErrTooLarge;
        text = "Reply body larger than the limit";
    }
    else
    {
        text = curl_easy_strerror(rc);
        switch (rc)
        {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            // Once a server has answered, the first address was usable, so the refused one came
            // from a redirect.
            code = connected ? kErrRedirect : kErrBadUrl;
            break;
        case CURLE_TOO_MANY_REDIRECTS:
            code = kErrRedirect;
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            code = kErrHostNotFound;
            beforeConnect = true;
            break;
        case CURLE_COULDNT_CONNECT:
        {
            long err = 0;
            curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &err);
            // The system's error number gives the precise code; without one, or when it maps only
            // to the general kErrSocket, the failure counts as a refused connection.
            code = err ? CodeOfErrno(static_cast<int>(err)) : kErrConnRefused;
            if (code == kErrSocket) code = kErrConnRefused;
            if (err) text += std::string(": ") + std::strerror(static_cast<int>(err));
            beforeConnect = true;
            break;
        }
        case CURLE_OPERATION_TIMEDOUT:
        {
            curl_off_t connectTime = 0;
            curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
            // A connect time of 0 means that no connection was made. This separates kErrTimedOut,
            // for connecting, from kErrTimeout, for a standstill afterwards.
            beforeConnect = !connected && connectTime == 0;
            code = beforeConnect ? kErrTimedOut : kErrTimeout;
            break;
        }
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            code = kErrIncomplete;
            break;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_BAD_CONTENT_ENCODING:
            code = kErrBadResponse;
            break;
        default:
            code = IsTlsError(rc) ? kErrTls : kErrTransfer;
            break;
        }
    }
    c.lastError_ = text;
    if (code != kOk && events)
    {
        // A failure before the connection is told through OnConnected instead of OnError. A failed
        // name lookup on the first address gives just OnConnected with kErrHostNotFound, while a
        // failed TLS handshake there gives OnError and then OnDisconnected.
        if (beforeConnect)
            events->OnConnected(code, text);
        else
            events->OnError(code, text);
    }
    if (events && (connected || !beforeConnect)) events->OnDisconnected(0, "");
    return code;
}

// Starts a call: refuses a second one and addresses that are not http(s); gives the handle.
CURL* HttpBase::BeginCall(std::string_view url, int32_t* result)
{
    // Tests and sets in one step, so of two simultaneous callers only one goes on. The refused one
    // leaves the flag alone, since it belongs to the running call.
    if (running_.exchange(true))
    {
        lastError_ = "A call is already running";
        *result = kErrBusy;
        return nullptr;
    }
    interrupted_.store(false);
    body_.clear();
    status_ = 0;
    *result = kOk;
    if (!IsHttpUrl(url))
    {
        lastError_ = "Not an http or https address";
        // running_ is still set during this event, as during those of Perform, so a call on the
        // same component from the handler returns kErrBusy.
        if (events_) events_->OnError(kErrBadUrl, lastError_);
        *result = kErrBadUrl;
    }
    else
    {
        // A new handle for each call keeps options of the previous one, such as a form or a
        // request method, from carrying over.
        if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
        easy_ = curl_easy_init();
        // Open connections and looked-up names live in the share, so they outlast the handle and
        // serve later calls. If it can't be made, calls work without reuse.
        if (!share_ && (share_ = curl_share_init()))
        {
            curl_share_setopt(static_cast<CURLSH*>(share_), CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
            curl_share_setopt(static_cast<CURLSH*>(share_), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        }
        if (!easy_)
        {
            lastError_ = "Out of resources";
            *result = kErrTransfer;
        }
        else if (share_)
            curl_easy_setopt(static_cast<CURL*>(easy_), CURLOPT_SHARE, static_cast<CURLSH*>(share_));
    }
    // A failed start releases the claim here. After a successful one the caller must clear
    // running_ once its clean-up is done.
    if (*result != kOk)
    {
        running_.store(false);
        return nullptr;
    }
    return static_cast<CURL*>(easy_);
}

int32_t Http::Get(std::string_view url)
{
    return Exchange(url, false);
}

int32_t Http::Post(std::string_view url)
{
    return Exchange(url, true);
}

int32_t Http::Exchange(std::string_view url, bool post)
{
    int32_t r;
    CURL* easy = BeginCall(url, &r);
    if (!easy) return r;
    CurlExchange x(*this);
    // A header name without a value removes that header. libcurl would otherwise add it to larger
    // bodies and wait for an interim reply before sending them.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    if (post)
    {
        x.request = postData_;
        const std::string type = "Content-Type: " + contentType_;
        headers = curl_slist_append(headers, type.c_str());
    }
    r = x.Perform(easy, url, post ? CurlExchange::kPost : CurlExchange::kGet, headers, nullptr);
    // The handle keeps only the pointer to this list, so it must live until Perform has returned.
    // The handle is not used for another transfer: BeginCall replaces it.
    curl_slist_free_all(headers);
    running_.store(false);
    return r;
}

int32_t WebUpload::AddFormVar(std::string_view name, std::string_view value)
{
    if (name.empty())
    {
        lastError_ = "Form field without name";
        return kErrInvalidArg;
    }
    // Equal names are kept side by side and sent in the order added. Upload doesn't empty the
    // list, so the fields go out again with the next one until Reset.
    fields_.emplace_back(std::string(name), std::string(value));
    return kOk;
}

// Clears the form and the last reply; the configuration and lastError_ stay.
void WebUpload::Reset()
{
    fields_.clear();
    fileFormName_ = "file";
    fileName_.clear();
    fileData_.clear();
    body_.clear();
    status_ = 0;
}

int32_t WebUpload::Upload(std::string_view url)
{
    int32_t r;
    CURL* easy = BeginCall(url, &r);
    if (!easy) return r;
    CurlExchange x(*this);
    x.reportUpload = true;
    curl_mime* mime = curl_mime_init(easy);
    for (const auto& [name, value] : fields_)
    {
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, name.c_str());
        // The explicit length lets a value contain zero bytes; the name above ends at its first
        // one.
        curl_mime_data(part, value.data(), value.size());
    }
    // Either a name or data is enough, so an empty file with a name is still sent. With neither,
    // the form holds just the fields.
    if (!fileName_.empty() || !fileData_.empty())
    {
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, fileFormName_.c_str());
        curl_mime_filename(part, fileName_.c_str());
        curl_mime_type(part, "application/octet-stream");
        curl_mime_data(part, reinterpret_cast<const char*>(fileData_.data()), fileData_.size());
    }
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    r = x.Perform(easy, url, CurlExchange::kUpload, headers, mime);
    curl_slist_free_all(headers);
    // The handle outlives this call, so it must let go of the form before the form is freed.
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, nullptr);
    curl_mime_free(mime);
    running_.store(false);
    return r;
}

UrlParts ParseUrl(std::string_view url)
{
    UrlParts parts;
    size_t sep = url.find("://");
    // Without a scheme the whole text counts as path and query, and the host stays empty.
    if (sep == std::string_view::npos || sep == 0)
    {
        parts.pathAndQuery.assign(url);
        return parts;
    }
    GlobalInit();
    CURLU* h = curl_url();
    if (!h) return parts;
    std::string u(url);
    // Browsers read "\" as "/" in web addresses; so do we, so that both see the same host.
    if (IsHttpUrl(url)) std::replace(u.begin(), u.end(), '\\', '/');
    // The flags admit schemes that libcurl can't transfer, keep "/a/../b" as written and accept
    // spaces.
    if (curl_url_set(h, CURLUPART_URL, u.c_str(),
                     CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS | CURLU_ALLOW_SPACE) == CURLUE_OK)
    {
        char* host = nullptr;
        char* path = nullptr;
        char* query = nullptr;
        if (curl_url_get(h, CURLUPART_HOST, &host, 0) == CURLUE_OK && host)
        {
            std::string_view hv(host);
            // An IPv6 host comes in brackets; the result holds the bare address.
            if (hv.size() >= 2 && hv.front() == '[' && hv.back() == ']') hv = hv.substr(1, hv.size() - 2);
            parts.host.assign(hv);
            // Only ASCII letters change, whatever the locale: 'A' is 65 and becomes 97, 'a'.
            for (char& ch : parts.host)
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
        }
        if (curl_url_get(h, CURLUPART_PATH, &path, 0) == CURLUE_OK && path) parts.pathAndQuery = path;
        if (curl_url_get(h, CURLUPART_QUERY, &query, 0) == CURLUE_OK && query)
            parts.pathAndQuery += std::string("?") + query;
        // Parts that were not found are still null, which curl_free accepts.
        curl_free(host);
        curl_free(path);
        curl_free(query);
    }
    curl_url_cleanup(h);
    return parts;
}

} // namespace port::net
