#include "net/net_web_request_thread.h"

#include "net/net_record_queue.h"
#include "platform/os_windows.h"
#include "port/net/net_http.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace
{
constexpr int64_t kMaxCodePoint = 0x10FFFF;
constexpr int64_t kTooLarge = kMaxCodePoint + 1; // values are held at this once above the range

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Hex value of [p, p + n): the digits after the first "x" or "X", else all; a character that is
// no digit adds 0.
int64_t parseHex(const char16_t* p, int32_t n)
{
    int32_t start = 0;
    for (int32_t i = 0; i < n; ++i)
        if (p[i] == u'x' || p[i] == u'X')
        {
            start = i + 1;
            break;
        }
    int64_t v = 0;
    for (int32_t i = start; i < n; ++i)
    {
        int d = hexDigit(p[i]);
        v = v * 16 + (d < 0 ? 0 : d);
        if (v > kMaxCodePoint) v = kTooLarge;
    }
    return v;
}

bool isSurrogate(int64_t v)
{
    return v >= 0xD800 && v <= 0xDFFF;
}

void appendCodePoint(std::u16string& out, int64_t v)
{
    if (v < 0 || v > kMaxCodePoint || isSurrogate(v)) v = 0xFFFD;
    if (v > 0xFFFF)
    {
        v -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (v >> 10));
        out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
    else
        out += static_cast<char16_t>(v);
}

// Value of a numeric entity name ("#x..." or "#..."); -1 when the name is not numeric.
int64_t numericEntity(const char16_t* name, int32_t n)
{
    if (n < 1 || name[0] != u'#') return -1;
    if (n >= 2 && name[1] == u'x') return parseHex(name, n);
    int32_t i = 1;
    bool negative = false;
    for (; i < n && !(name[i] >= u'0' && name[i] <= u'9'); ++i)
    {
        if (name[i] == u' ') continue;
        negative = name[i] == u'-' ? !negative : false;
    }
    int64_t v = 0;
    for (; i < n && name[i] >= u'0' && name[i] <= u'9'; ++i)
    {
        v = v * 10 + (name[i] - u'0');
        if (v > kMaxCodePoint) v = kTooLarge;
    }
    return negative ? -v : v;
}

bool nameIs(const char16_t* name, int32_t n, const char16_t* word)
{
    int32_t i = 0;
    for (; i < n && word[i]; ++i)
        if (name[i] != word[i]) return false;
    return i == n && !word[i];
}
} // namespace

MOS_StringT<24, 1> NET_WebRequestThread::WebRequestThread_UnescapeText(MOS_StringTemp text)
{
    const char16_t* t = text.m_Text;
    const int32_t n = text.m_Length;
    std::u16string out;
    out.reserve(static_cast<size_t>(n > 0 ? n : 0));
    for (int32_t i = 0; i < n;)
    {
        char16_t c = t[i];
        if (c == u'\\' && i + 1 < n && (t[i + 1] == u'u' || t[i + 1] == u'U') && n - (i + 2) >= 3)
        {
            int32_t digits = std::min(4, n - (i + 2));
            int64_t v = parseHex(t + i + 2, digits);
            i += 2 + digits;
            // A high surrogate escape followed by a low surrogate escape is one character.
            if (v >= 0xD800 && v <= 0xDBFF && i + 1 < n && t[i] == u'\\' &&
                (t[i + 1] == u'u' || t[i + 1] == u'U') && n - (i + 2) >= 4)
            {
                int64_t low = parseHex(t + i + 2, 4);
                if (low >= 0xDC00 && low <= 0xDFFF)
                {
                    appendCodePoint(out, 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00));
                    i += 6;
                    continue;
                }
            }
            appendCodePoint(out, v);
            continue;
        }
        if (c == u'&')
        {
            int32_t start = i + 1;
            int32_t end = start;
            while (end < n && t[end] != u';') ++end;
            const char16_t* name = t + start;
            int32_t len = end - start;
            i = end < n ? end + 1 : n;
            if (nameIs(name, len, u"quot"))
                out += u'"';
            else if (nameIs(name, len, u"apos"))
                out += u'\'';
            else if (nameIs(name, len, u"amp"))
                out += u'&';
            else if (nameIs(name, len, u"lt"))
                out += u'<';
            else if (nameIs(name, len, u"gt"))
                out += u'>';
            else if (len >= 1 && name[0] == u'#')
                appendCodePoint(out, numericEntity(name, len));
            continue;
        }
        out += c;
        ++i;
    }
    MOS_StringT<24, 1> result;
    result.StringMemory_SetWide(out.data(), static_cast<int32_t>(out.size()), 0);
    return result;
}

// ---- the request thread ----

RTTI_DEFINE_CLASS(NET_WebRequestThread, "NET_WebRequestThread", OS_Thread)

namespace
{

void AppendBytes(MOS_StringT<24, 1>& text, std::string_view bytes)
{
    text.StringMemory_SetChars(bytes.data(), static_cast<int32_t>(bytes.size()), 1);
}

void RequestLog(int32_t level, const char* method, const MOS_StringT<24, 1>& text)
{
    NET_WebRequestThread::GetStaticClass()->Class_LogIfEnabled(level, method, MOS_StringTemp(text));
}
} // namespace

// The HTTP component with the request thread's event handlers; they run on the request thread.
class NET_IPW_HTTP : public port::net::HttpEvents
{
public:
    explicit NET_IPW_HTTP(NET_WebRequestThread* thread) : m_Http(this), m_Thread(thread) {}

    // Only the response direction is collected: the request body is no part of the reply.
    void OnTransfer(int32_t direction, int64_t, int32_t, std::span<const uint8_t> data) override
    {
        if (direction != 1) return;
        AppendBytes(m_ResponseText,
                    std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    void OnEndTransfer(int32_t direction) override
    {
        if (direction == 0) return;
        m_Thread->m_Current.response = m_ResponseText;
        m_Thread->m_Current.error = m_ErrorText;
    }
    void OnError(int32_t code, std::string_view description) override
    {
        m_ErrorText = MOS_StringT<24, 1>(std::to_string(code).c_str());
        m_ErrorText += " - ";
        AppendBytes(m_ErrorText, description);
        RequestLog(RTTI_Class::LOG_ERROR, "NET_IPW_HTTP::FireError", m_ErrorText);
    }

    port::net::Http m_Http;
    MOS_StringT<24, 1> m_ResponseText;
    MOS_StringT<24, 1> m_ErrorText;
    NET_WebRequestThread* m_Thread;
};

NET_WebRequestThread::NET_WebRequestThread(const std::vector<std::string>& settings) : m_StopEvent(1, 0)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Requests.Stack_Resize(QUEUE_SLOTS, 0);
    m_Results.Stack_Resize(QUEUE_SLOTS, 0);
    m_Component = new NET_IPW_HTTP(this);
    m_Component->m_Http.SetFollowRedirects(port::net::kRedirectSameScheme);
    OS_Windows* os = OS_GetInstance();
    if (!(os && os->OS_GetCommandLine().CommandLine_HasParameter(u"-no_ip6")))
        m_Component->m_Http.Config("UseIPv6=2");
    m_Component->m_Http.SetContentType("application/x-www-form-urlencoded");
    for (const std::string& setting : settings)
        if (m_Component->m_Http.Config(setting) != port::net::kOk)
        {
            MOS_StringT<24, 1> line("setting refused: ");
            AppendBytes(line, setting.substr(0, setting.find('=')));
            RequestLog(RTTI_Class::LOG_WARN, "NET_WebRequestThread::NET_WebRequestThread", line);
        }
    Start("NET_WebRequestThread");
}

NET_WebRequestThread::~NET_WebRequestThread()
{
    WebRequestThread_Stop();
    delete m_Component;
    while (!m_Requests.Stack_IsEmpty()) delete m_Requests.Stack_Pop();
    while (!m_Results.Stack_IsEmpty()) delete m_Results.Stack_Pop();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void NET_WebRequestThread::SendRequest(const WebRequest& request)
{
    if (request.url.StringMemory_IsEmpty())
    {
        RequestLog(RTTI_Class::LOG_WARN, "NET_WebRequestThread::SendRequest",
                   MOS_StringT<24, 1>("no URL set"));
        return;
    }
    auto* copy = new WebRequest(request);
    OS_CriticalSectionGuard guard(m_Lock);
    m_Requests.Stack_Push(copy, QUEUE_SLOTS);
}

bool NET_WebRequestThread::WebRequestThread_PopResult(WebRequest& out)
{
    return NET_PopRecord(m_Lock, m_Results, out);
}

void NET_WebRequestThread::WebRequestThread_Stop()
{
    m_StopEvent.Set();
    Thread_WaitForEnd();
}

void NET_WebRequestThread::PushResult(const WebRequest& record)
{
    auto* copy = new WebRequest(record);
    OS_CriticalSectionGuard guard(m_Lock);
    m_Results.Stack_Push(copy, QUEUE_SLOTS);
}

namespace
{
std::atomic<int> g_WebRequestPassMs{NET_WebRequestThread::PASS_MS};
} // namespace

void NET_WebRequestThread::WebRequestThread_SetPassMs(int milliseconds)
{
    g_WebRequestPassMs.store(milliseconds > 0 ? milliseconds : PASS_MS);
}

int NET_WebRequestThread::WebRequestThread_GetPassMs()
{
    return g_WebRequestPassMs.load();
}

int32_t NET_WebRequestThread::Run()
{
    port::net::Http& http = m_Component->m_Http;
    while (!m_StopEvent.Wait(WebRequestThread_GetPassMs()))
    {
        http.DoEvents();
        WebRequest* next = nullptr;
        {
            OS_CriticalSectionGuard guard(m_Lock);
            if (m_Requests.Stack_IsEmpty()) continue;
            next = m_Requests.Stack_Pop();
        }
        WebRequest request = *next;
        delete next;
        WebRequestThread_Perform(request);
        PushResult(request);
    }
    return 0;
}

void NET_WebRequestThread::WebRequestThread_Perform(WebRequest& request)
{
    port::net::Http& http = m_Component->m_Http;
    m_Current = request;
    m_Component->m_ResponseText = MOS_StringT<24, 1>();
    m_Component->m_ErrorText = MOS_StringT<24, 1>();

    int32_t code = 0;
    if (m_Current.method == METHOD_GET)
    {
        MOS_StringT<24, 1> address = m_Current.url;
        address += "?";
        address += m_Current.parameters;
        const std::string url = OS_NarrowBytes(address);
        Thread_EnterBlocking();
        code = http.Get(url);
        Thread_LeaveBlocking();
    }
    else if (m_Current.method == METHOD_POST)
    {
        const std::string url = OS_NarrowBytes(m_Current.url);
        http.SetPostData(OS_NarrowBytes(m_Current.parameters));
        Thread_EnterBlocking();
        code = http.Post(url);
        Thread_LeaveBlocking();
    }
    else
    {
        // Returned unsent.
        m_Current.WebRequest_Reset();
        return;
    }

    if (code != 0 || !m_Current.error.StringMemory_IsEmpty())
    {
        m_Current.error = MOS_StringT<24, 1>(std::to_string(code).c_str());
        m_Current.error += " - ";
        AppendBytes(m_Current.error, http.LastError());
        MOS_StringT<24, 1> line("error ");
        line += m_Current.error;
        RequestLog(RTTI_Class::LOG_WARN, "NET_WebRequestThread::Run", line);
    }
    request = m_Current;
    m_Current.WebRequest_Reset();
}
