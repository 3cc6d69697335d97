// A web browser that stands for a page: every call does nothing, the address is empty and the view is
// 2x2. Test browsers derive from it and override only the calls they record or answer.
#pragma once

#include "web/net_web_browser_cef.h"

#include <cstdint>

class TstBlankBrowser : public NET_WebBrowserCef
{
public:
    void CreateWebView(PIG_Point, int32_t) override {}
    bool HasPage() const override { return true; }
    void LoadUrl(const Text&) override {}
    void LoadHTMLString(const Text&, const Text&) override {}
    void Shutdown() override {}
    void ResizeWebView(int32_t, int32_t) override {}
    void Stop() override {}
    void Reload(int32_t) override {}
    bool CanGoBack() override { return false; }
    void NavigateBack() override {}
    bool CanGoForward() override { return false; }
    void NavigateForward() override {}
    void SetFocus(int32_t) override {}
    void Cut() override {}
    void Copy() override {}
    void Paste() override {}
    void SelectAll() override {}
    void Undo() override {}
    void Redo() override {}
    Text GetCurrentURL() override { return Text(); }
    void CallClientToWeb(const Text&, const Text&) override {}
    void TunnelAPICallToWeb(int64_t, uint64_t, const Text&, const Text&) override {}
    bool IsTransparentAt(PIG_Point, uint8_t) override { return false; }
    PIG_Point GetWebViewSize() override { return {2, 2}; }
    void InjectMouseEvent(const OS_InputMessage&) override {}
    void InjectKeyboardEvent(const OS_InputMessage&) override {}
    Text GetErrorCodeText(int32_t) override { return Text(); }
    void DeliverPaint(int32_t) override {}
    int32_t CreateView(PIG_Point, int32_t) override { return 0; }
    PIG_Point GetViewSize() const override { return {2, 2}; }
    void DeliverBitmap(int32_t) override {}
};
