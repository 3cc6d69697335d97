// Replies to the web API's request thread: a loopback peer answers the request with the input's
// raw HTTP reply, read by the thread's HTTP component and its event handlers into the request's
// response or error; the result then goes to the web requester and its listeners as in the client
// (fuzz_web_listeners.h). The first byte picks the request type and number and, with its bit 7,
// a POST instead of a GET; the rest is the reply.
#include "fuzz_raw_http.h"
#include "fuzz_web_listeners.h"
#include "net/net_web_request_thread.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size < 1) return 0;
    // The thread is stopped at once: the harness performs each request itself.
    static NET_WebRequestThread* thread = []
    {
        auto* t = new NET_WebRequestThread();
        t->WebRequestThread_Stop();
        return t;
    }();
    FuzzRawHttpServer& server = FuzzRawHttp();
    server.SetReply(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    NET_WebRequestThread::WebRequest request;
    request.url = MOS_StringT<24, 1>(("http://127.0.0.1:" + std::to_string(server.Port()) + "/api").c_str());
    request.parameters = MOS_StringT<24, 1>(u"a=1&b=2");
    request.method = data[0] & 0x80 ? NET_WebRequestThread::METHOD_POST : NET_WebRequestThread::METHOD_GET;
    thread->WebRequestThread_Perform(request);
    FuzzWebResult(uint8_t(data[0] & 0x7F), request.response);
    return 0;
}
