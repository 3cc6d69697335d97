// The browser's protocol reader: the input is the pipe's byte stream (messages ended by NUL
// bytes); every whole message is read into its envelope and into each record the layer reads,
// and the page-call and world-report payloads are read as the page would send them.
#include "port/browser/browser_protocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace port::browser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MessageFramer framer;
    framer.Feed(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string text;
    while (framer.Next(&text) == MessageFramer::Result::kMessage)
    {
        Message m;
        if (!ParseMessage(text, &m))
        {
            // Payloads are JSON texts of their own.
            PageCallPayload call;
            std::string why;
            ReadPageCall(text, &call, &why);
            WorldReport report;
            ReadWorldReport(text, &report);
            CheckText(&text, 4096, true);
            continue;
        }
        ScreencastFrame frame;
        ReadScreencastFrame(m, &frame);
        ExecutionContext context;
        ReadExecutionContextCreated(m, &context);
        int64_t id = 0;
        ReadExecutionContextDestroyed(m, &id);
        FrameNavigation nav;
        ReadFrameNavigated(m, &nav);
        ReadFrameStartedNavigating(m, &nav);
        std::string s;
        ReadFrameId(m, &s);
        RequestSent request;
        ReadRequestWillBeSent(m, &request);
        LoadingFailed failed;
        ReadLoadingFailed(m, &failed);
        TargetInfo target;
        if (ReadTargetInfo(m, &target)) CheckText(&target.title, 4096, true);
        ReadTargetId(m, &s);
        ReadWindowOpen(m, &s);
        ReadResultString(m, "targetId", &s);
        History history;
        ReadNavigationHistory(m, &history);
        ReadEvaluatedString(m, &s);
        BindingCall binding;
        if (ReadBindingCalled(m, &binding))
        {
            PageCallPayload call;
            std::string why;
            if (ReadPageCall(binding.payload, &call, &why))
            {
                CheckText(&call.name, kMaxPageCallBytes, false);
                CheckText(&call.data, kMaxPageCallBytes, false);
            }
            WorldReport report;
            ReadWorldReport(binding.payload, &report);
        }
    }
    return 0;
}
