// Messages of the web application for the input devices: the first byte picks a browser pointer
// event or a touch sensitivity text, the rest is the JSON text. Each run ends with a frame, so the
// touch device and its recognisers digest what the event queued.
#include "render/material/dob_screen.h"
#include "window/aio_browser.h"
#include "window/aio_touch.h"
#include "window/vis_app_window.h"
#include "window/vis_viewport.h"

#include <cstddef>
#include <cstdint>

namespace
{
class FuzzEverywhere : public VIS_Viewport::CallBack
{
    RTTI_DECLARE_CLASS_INLINE(FuzzEverywhere, "FuzzEverywhere", VIS_Viewport::CallBack)

public:
    int CallBack_HitTest(float x, float) override { return x < 500.0f ? 1 : 0; }
};

AIO_Input* FuzzSetUp()
{
    DOB_Screen::Screen_GetInstance()->Screen_SetCanvas(1, 1, {0, 0, 1024, 768}, {0, 0, 1024, 768}, 32, 0.0f, 1.0f);
    new VIS_ViewportManager_WinOS(0);
    new VIS_AppWindow();
    VIS_Viewport* viewport = VIS_ViewportManager::ViewportManager_GetInstance()->Viewport_Create(nullptr);
    viewport->Viewport_SetCallBack(new FuzzEverywhere());
    AIO_Input* input = AIO_Input::GetStatic();
    input->Input_SetDevices(15);
    input->Input_GetTouch()->Touch_SetEnabledGestures(7);
    input->Input_OnFocusGained();
    return input;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static AIO_Input* input = FuzzSetUp();
    MOS_StringT<24, 1> text;
    text.StringMemory_SetChars(reinterpret_cast<const char*>(data + 1), int32_t(size - 1), 0);
    const MOS_StringTemp view(text.StringMemory_GetText(), text.StringMemory_GetLength());
    if (data[0] & 1)
        AIO_SetGestureSensitivity(view);
    else
        input->Input_GetBrowser()->Browser_HandleEvent(view);
    input->Input_Update();
    return 0;
}
