// The window's restore-info text, as the options file gives it back: twelve numbers read by the
// window's number reader.
#include "base/mos_unicode.h"
#include "fuzz_common.h"
#include "window/vis_app_window_winos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    MOS_StringT<24, 1> text;
    MOS_StringT_SetFromUTF8(text, reinterpret_cast<const char*>(data), int32_t(size));
    int32_t fields[12];
    VIS_AppWindow_WinOS::AppWindow_ParseRestoreInfo(text, fields);
    return 0;
}
