// Replies of the web API: the first byte picks the request type, the rest is the reply text.
#include "application/src/application_main/sgb_web_requester.h"
#include "data/jsn_json.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static SGB_WebRequester* requester = new SGB_WebRequester();
    MOS_StringT<24, 1> reply;
    reply.StringMemory_SetChars(reinterpret_cast<const char*>(data + 1), int32_t(size - 1), 0);
    JSN_Json document;
    requester->WebRequester_DecodeResultString(reply, data[0] % 17, document);
    SGB_WebRequester::WebRequest result;
    result.requestType = data[0] % 18;
    result.response = reply;
    requester->WebRequester_HandleResult(result);
    return 0;
}
