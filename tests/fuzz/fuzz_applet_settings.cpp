// Main-view settings sections from the web application: read into an entry of the active applet's
// table, the entry checked for what the reader may leave.
#include "applets/service/sgx_active_applet.h"
#include "data/jsn_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    for (size_t i = 0; i < size; ++i) text += char16_t(data[i]);
    JSN_Json document;
    if (!document.Json_ReadFromString(JSN_View(text.data(), int32_t(text.size())), 0)) return 0;
    SGX_ActiveApplet::Settings entry;
    SGX_ActiveApplet::ActiveApplet_ReadSettings(entry, document);
    if (entry.m_UserVisible < -1 || entry.m_UserVisible > 1) std::abort();
    return 0;
}
