// The web API's request thread: performs queued GET and POST requests one at a time on the HTTP
// component and queues each request with its response as a result; and the text unescaping of
// reply values.
#pragma once

#include "base/con_stack_fifod.h"
#include "base/mos_string.h"
#include "base/os_critical_section.h"
#include "platform/os_event.h"
#include "platform/os_thread.h"

#include <cstdint>
#include <string>
#include <vector>

class NET_IPW_HTTP;

class NET_WebRequestThread : public OS_Thread
{
    RTTI_DECLARE_CLASS(NET_WebRequestThread)

public:
    enum : int32_t
    {
        METHOD_POST = 0,
        METHOD_GET = 1,
    };
    static constexpr uint32_t QUEUE_SLOTS = 8;
    // The pause between the thread's looks at its queue, unless set.
    static constexpr int PASS_MS = 100;
    // Any thread: the pause of the threads' next looks; 0 or less is PASS_MS.
    static void WebRequestThread_SetPassMs(int milliseconds);
    static int WebRequestThread_GetPassMs();

    // One record for a request and its result.
    struct WebRequest
    {
        int32_t requestType = 16;
        MOS_StringT<24, 1> url;        // without query
        MOS_StringT<24, 1> parameters; // form-encoded: the query of a GET, the body of a POST
        int32_t method = 0;            // METHOD_POST, METHOD_GET; other values are returned unsent
        uint64_t userValue = 0;
        MOS_StringT<24, 1> userText;
        MOS_StringT<24, 1> response; // response body
        MOS_StringT<24, 1> error;    // empty on success

        void WebRequest_Reset() { *this = WebRequest(); }
    };

    // Makes the HTTP component, hands it the settings ("Name=Value" of the component; one it
    // refuses is logged and left out) and starts the thread.
    explicit NET_WebRequestThread(const std::vector<std::string>& settings = {});
    // Stops the thread and destroys the component.
    ~NET_WebRequestThread() override;

    int32_t Run() override;

    // Any thread: queues a copy of the request; one without URL is refused with a warning.
    void SendRequest(const WebRequest& request);
    // Main thread: moves the oldest result into out; false (out untouched) when there is none.
    bool WebRequestThread_PopResult(WebRequest& out);
    // Sets the stop event and waits for the thread's end.
    void WebRequestThread_Stop();
    // Performs the request on the HTTP component and fills in its response and error (a request
    // of another method comes back unsent). The thread's work for each queued request; another
    // thread may call it only once the request thread has ended.
    void WebRequestThread_Perform(WebRequest& request);

    // Resolves "\uXXXX" escapes and the XML and numeric character entities of a reply value.
    // Any thread; uses no state. Never reads beyond the text; a value that is no Unicode
    // scalar value (a lone surrogate, above U+10FFFF, negative) becomes U+FFFD.
    static MOS_StringT<24, 1> WebRequestThread_UnescapeText(MOS_StringTemp text);

private:
    friend class NET_IPW_HTTP;

    void PushResult(const WebRequest& record);

    NET_IPW_HTTP* m_Component = nullptr;
    OS_Event m_StopEvent;
    OS_CriticalSection m_Lock; // guards both queues
    WebRequest m_Current;      // the request being performed (request thread)
    CON_Stack_FIFOD<WebRequest*> m_Requests;
    CON_Stack_FIFOD<WebRequest*> m_Results;
};
