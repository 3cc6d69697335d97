// The browser under a room panel, without a page: it takes the view size it is given, records the
// resizes, the calls to the page and the forced paints, and hands the panel page calls and frames.
#pragma once

#include "support/blank_browser.h"
#include "support/narrow.h"

#include "scene/embeds/emb_video.h"

#include <string>
#include <vector>

class TstPanelPageBrowser : public TstBlankBrowser
{
public:
    explicit TstPanelPageBrowser(std::vector<std::string>* calls) : m_Calls(calls) {}
    void CreateWebView(PIG_Point size, int32_t) override { m_View = size; }
    void LoadUrl(const Text& url) override { m_Url = url; }
    void ResizeWebView(int32_t w, int32_t h) override
    {
        m_View = {w, h};
        m_Calls->push_back("resize " + std::to_string(w) + "x" + std::to_string(h));
    }
    Text GetCurrentURL() override { return m_Url; }
    void CallClientToWeb(const Text& name, const Text& data) override
    {
        m_Calls->push_back(NarrowView(name) + " " + NarrowView(data));
    }
    // A call of the page's main-frame document at the address.
    void PageCall(const char16_t* url, const Text& name, const Text& data)
    {
        m_PageCallURL = Text(url);
        const Text* pn = &name;
        const Text* pd = &data;
        CallbackWebToClient.Event_Fire(pn, pd);
        m_PageCallURL = Text();
    }
    PIG_Point GetWebViewSize() override { return m_View; }
    void DeliverPaint(int32_t force) override
    {
        if (force) m_Calls->push_back("paint");
    }
    PIG_Point GetViewSize() const override { return m_View; }
    // Hands the frame to the panel as a painted frame.
    void Frame(const SGS_SceneWebView::Picture& picture)
    {
        const SGS_SceneWebView::Picture* p = &picture;
        const SGS_SceneWebView::Rectangles* none = nullptr;
        BitmapUpdated.Event_Fire(p, none);
    }

    std::vector<std::string>* m_Calls;
    Text m_Url;
    PIG_Point m_View{0, 0};
};
