// The DJ room's browser panel: the DJ page as a tall panel at the left edge of the screen that
// slides in and out, the sound volumes and session keys sent to the page once a second, the page's
// commands (taken only from an own page), a video and a ticker picture cut out of every frame for
// the room, and the page's look-ups: a fetched page searched with the page's pattern off the main
// thread. The session keys go only to an own page and never into the log. Main thread only.
#pragma once

#include "picture/pig_bitmap.h"
#include "scene/sgs_dj_battle.h"
#include "web/sgs_dj_search.h"
#include "web/sgs_web_browser_cef.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

class JSN_Section;

namespace EVS_Tag
{
struct DjVideoUpdated;
struct DjTitleUpdated;
} // namespace EVS_Tag

class SGS_DjBrowser : public SGS_WebBrowserCef, public SGS_DJPanel
{
    RTTI_DECLARE_CLASS(SGS_DjBrowser)

public:
    using Picture = PIG_Bitmap<uint32_t>;
    using Text = SGS_WebBrowserCef::Text;

    static constexpr int32_t kMaxWidth = 500;
    static constexpr float kSlideTime = 0.25f;

    SGS_DjBrowser();
    ~SGS_DjBrowser() override;

    // Starts the panel on the address (content type 2, shown, the page's calls not given to the
    // base window) with the close-button switch on 2, and connects the slides, the re-layouts, the
    // page's commands and links and the once-a-second volumes and keys.
    void DjBrowser_Start(const Text& url, const PIG_Point& canvasSize, const PIG_Point& position);
    // The page as high as the drawing area less 62 and at most 500 wide, both even.
    void DjBrowser_FitToScreen();
    static PIG_Point DjBrowser_GetFitSize(const PIG_Point& area);
    // "audio.volume" and "c2wAuth" to the page, only while it is an own page.
    void DjBrowser_SendAudioAndAuth();
    // Sends the two messages to the browser's page when it is an own page (the room key: empty
    // leaves "sskey" out).
    static void DjBrowser_SendAudioAndAuthTo(NET_WebBrowserCef* browser, const Text& roomKey);
    // Whether the page's command comes from an own page; a WARN "page command refused: " otherwise.
    static bool DjBrowser_IsCallerAllowed(NET_WebBrowserCef* browser, const Text& name, const char* method);
    // The region's "left", "top", "width", "height" (0 when missing) from the section of the name;
    // false when there is no such section.
    static bool DjBrowser_ReadRegion(const JSN_Section& document, const char16_t* section, PIG_Point& position,
                                     PIG_Point& size);
    // The part of the frame at the region, clipped to the frame, in the frame's row order; false
    // (out untouched) when nothing of it lies on the frame.
    template <class P>
    static bool DjBrowser_CutRegion(const SGS_SceneWebView::Picture& frame, const PIG_Point& position,
                                    const PIG_Point& size, PIG_Bitmap<P>& out)
    {
        static_assert(sizeof(P) == 4);
        if (position.x < 0 || position.y < 0 || size.x <= 0 || size.y <= 0) return false;
        const PIG_Point frameSize = frame.Bitmap_GetSize();
        const int64_t w = std::min<int64_t>(frameSize.x, int64_t(position.x) + size.x) - position.x;
        const int64_t h = std::min<int64_t>(frameSize.y, int64_t(position.y) + size.y) - position.y;
        if (w <= 0 || h <= 0) return false;
        out.Reconstruct(int32_t(w), int32_t(h));
        if (out.Bitmap_GetSize().x != w || out.Bitmap_GetSize().y != h) return false;
        for (int32_t i = 0; i < int32_t(h); ++i)
            std::memcpy(out.Bitmap_GetRow(i), frame.Bitmap_GetRow(frameSize.y - position.y - 1 - i) + position.x,
                        size_t(w) * 4u);
        return true;
    }
    // Cuts the region (0 video, 1 ticker) and fires its event.
    void DjBrowser_ExtractRegion(int32_t index, const SGS_SceneWebView::Picture& frame);
    // Shows the child of "CloseButtonSwitch".
    void DjBrowser_SetCloseButtonState(int32_t child);
    // The member of the name under the parent when it is a DJ panel.
    static SGS_DjBrowser* DjBrowser_Find(DAB_Node* parent, const MOS_StringTemp& name);

    int32_t DjBrowser_IsShown() const { return m_Shown; }
    const Text& DjBrowser_GetDJName() const { return m_DJName; }
    const Text& DjBrowser_GetSessionKey() const { return m_SessionKey; }
    uint64_t DjBrowser_GetSearchCounter() const { return m_SearchCounter; }
    const PIG_Point& DjBrowser_GetRegionPosition(int32_t index) const { return m_RegionPosition[index & 1]; }
    const PIG_Point& DjBrowser_GetRegionSize(int32_t index) const { return m_RegionSize[index & 1]; }
    // Waits for the running look-up and sends its answer (tests).
    void DjBrowser_FinishSearch();

    // ---- the panel interface of the DJ battle ----
    Text DJPanel_GetDJName() const override { return m_DJName; }
    void DJPanel_SetSessionKey(const Text& key) override { m_SessionKey = key; }
    void DJPanel_TunnelApiCall(int64_t sceneId, uint64_t id, const Text& name, const Text& body) override
    {
        WebBrowser_TunnelAPICallToWeb(sceneId, id, name, body);
    }
    void DJPanel_PlaceAndShow(const MAT_Vector2& position) override;
    EVS_EventT<Picture*>* DJPanel_GetVideoUpdated() override { return &VideoUpdated; }
    EVS_EventT<Picture*>* DJPanel_GetTitleUpdated() override { return &TitleUpdated; }

    // ---- slots ----
    int32_t Member_IsDraggable() const override { return 0; }
    int32_t Menu_GetKeepVisibleWidth() override { return 0; }
    int32_t Menu_GetKeepVisibleHeight() override { return 0; }
    int32_t WebBrowser_KeepsCentred() override { return 0; }
    void Menu_Update(float time, float tickLength) override;
    void OnBitmapUpdatedImplementation(
        const EVS_RecordT<const SGS_SceneWebView::Picture*, const SGS_SceneWebView::Rectangles*>& record) override;
    // Only the close button: by the switch's child 0 hides the window, 1 fires ShowDjBrowser,
    // 2 HideDjBrowser; 0 for the close button, 1 for everything else.
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;

    // ---- handlers ----
    void OnDjPageCallImplementation(const EVS_RecordT<const Text*, const Text*>& record);
    // One page command (names without regard to the case of A to Z).
    void DjBrowser_RunCommand(const Text& name, const Text& data);
    void OnDJSearchReceivedImplementation(const EVS_RecordT<uint64_t, Text, Text>& record);
    void OnShowDjBrowserImplementation(const EVS_RecordT<>& record);
    void OnHideDjBrowserImplementation(const EVS_RecordT<>& record);
    void OnDjFrameResizedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>& record);
    void OnDjDisplayChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>& record);
    void OnDjPickedImplementation(const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnDjLinkClickedImplementation(const EVS_RecordT<Text>& record);
    void OnDjSecondImplementation(const EVS_RecordT<>& record);
    void OnDjVolumeImplementation(const EVS_RecordT<int32_t, float>& record);

    EVS_Event1<Picture*, SGS_DjBrowser, EVS_Tag::DjVideoUpdated> VideoUpdated;
    EVS_Event1<Picture*, SGS_DjBrowser, EVS_Tag::DjTitleUpdated> TitleUpdated;

private:
    void DjBrowser_Reapply();
    // Slides the panel in (shown) or out; false when the window has no frame to place.
    bool DjBrowser_Slide(int32_t shown);
    void DjBrowser_Fire(int32_t show);
    void DjBrowser_SendSearchReply(uint64_t id, const SGS_DjSearch::Result* result, const Text& error);
    void DjBrowser_TakeSearchResult();

    EVS_HandlerTemplate<SGS_DjBrowser> m_ShowHandler;
    EVS_HandlerTemplate<SGS_DjBrowser> m_HideHandler;
    EVS_HandlerTemplate<SGS_DjBrowser> m_ResizedHandler;
    EVS_HandlerTemplate<SGS_DjBrowser> m_PickHandler;
    EVS_HandlerTemplate<SGS_DjBrowser> m_DisplayHandler;
    EVS_HandlerTemplate<SGS_DjBrowser> m_LinkHandler;
    EVS_HandlerTemplate<SGS_DjBrowser> m_PageHandler;
    EVS_HandlerTemplate<SGS_DjBrowser> m_SecondHandler;
    EVS_HandlerTemplate<SGS_DjBrowser> m_VolumeHandler;
    EVS_HandlerTemplate<SGS_DjBrowser> m_SearchHandler;
    Picture m_Video;
    Picture m_Ticker;
    int32_t m_Shown = 0;
    int32_t m_Instant = 0;
    PIG_Point m_RegionPosition[2] = {{-1, -1}, {-1, -1}};
    PIG_Point m_RegionSize[2] = {{-1, -1}, {-1, -1}};
    Text m_DJName;
    uint64_t m_SearchId = 0;
    Text m_SearchHandle;
    Text m_SearchAddress;
    Text m_SearchQuery;
    Text m_SearchPattern;
    int32_t m_SearchStrip = 0;
    uint64_t m_SearchCounter = 0;
    Text m_SessionKey;
    std::unique_ptr<SGS_DjSearch> m_Search;
};
