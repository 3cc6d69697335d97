// The quiz room's browser panel: the quiz page laid out at the size the page asks for, only its
// menu part shown in the panel (raised to the screen's height, slid in from the left edge over the
// room applet), its video part handed to the room, and the quiz state the page reports for the
// quiz show. Volumes and session keys go to the page as the DJ panel sends them. Main thread only.
#pragma once

#include "scene/sgs_quiz_show.h"
#include "web/sgs_web_browser_cef.h"

#include <cstdint>

class SGS_MainMenuApplet;

namespace EVS_Tag
{
struct VideoUpdated;
struct TitleUpdated;
} // namespace EVS_Tag

class SGS_QuizBrowser : public SGS_WebBrowserCef, public SGS_QuizPanel
{
    RTTI_DECLARE_CLASS(SGS_QuizBrowser)

public:
    static constexpr float kSlideTime = 0.25f;
    // The regions the page names.
    enum REGION : int32_t
    {
        REGION_MENU = 0,
        REGION_VIDEO = 1,
        REGION_VIEW = 2,
    };

    SGS_QuizBrowser();
    ~SGS_QuizBrowser() override;

    // Starts the panel on the address (content type 3, not shown, the base window's page commands
    // kept), connects its slides, re-layouts, the room tab and the page, and slides it in at once
    // when it may show.
    void QuizBrowser_Start(const Text& url, const PIG_Point& canvasSize, const PIG_Point& position);
    // One page command (names without regard to the case of A to Z).
    void QuizBrowser_RunCommand(const Text& name, const Text& data);
    void QuizBrowser_SendAudioAndAuth();
    // The quiz state of a "quiz.state" text: blanks skipped, a minus before the first digit makes it
    // negative unless another character follows it before the digits, the digits up to the first
    // other character (beyond 32 bits: the largest or smallest int); no digits: 0. False for an
    // empty text (the state stays).
    static bool QuizBrowser_ParseState(const Text& text, int32_t& state);
    // Cuts the region (0 menu into the canvas while shown, 1 video for VideoUpdated).
    void QuizBrowser_ExtractRegion(int32_t index, const SGS_SceneWebView::Picture& frame);

    void QuizBrowser_SetQuizState(int32_t state) { m_QuizState = state; }
    // The room session key; a secret, never logged.
    const Text& QuizBrowser_GetSessionKey() const { return m_SessionKey; }
    int32_t QuizBrowser_IsShown() const { return m_Shown; }
    int32_t QuizBrowser_GetReshow() const { return m_Reshow; }
    // The canvas size of the last layout.
    const PIG_Point& QuizBrowser_GetLayoutSize() const { return m_LayoutSize; }
    const PIG_Point& QuizBrowser_GetRegionPosition(int32_t index) const { return m_RegionPosition[index]; }
    const PIG_Point& QuizBrowser_GetRegionSize(int32_t index) const { return m_RegionSize[index]; }

    int32_t QuizPanel_GetQuizState() const override { return m_QuizState; }
    void QuizPanel_SetSessionKey(const Text& key) override { m_SessionKey = key; }
    void QuizPanel_TunnelApiCall(int64_t sceneId, uint64_t id, const Text& name, const Text& body) override
    {
        WebBrowser_TunnelAPICallToWeb(sceneId, id, name, body);
    }
    int32_t QuizPanel_ArrangeAndShow(int32_t arrange, int32_t focus, float duration) override
    {
        return Menu_Show(arrange, focus, duration);
    }
    EVS_EventT<Picture*>& QuizPanel_GetVideoUpdated() override { return VideoUpdated; }
    EVS_EventT<Picture*>& QuizPanel_GetTitleUpdated() override { return TitleUpdated; }
    SGS_Member* QuizPanel_GetMember() override { return this; }

    // ---- slots ----
    int32_t Member_IsDraggable() const override { return 0; }
    int32_t Member_IsFocusable() const override { return 0; }
    int32_t Menu_GetKeepVisibleWidth() override { return 0; }
    int32_t Menu_GetKeepVisibleHeight() override { return 0; }
    int32_t WebBrowser_KeepsCentred() override { return 0; }
    // The canvas at least 250 x 70 (even), the frame as high as the drawing area at least.
    void WebBrowser_SetCanvasSize(const PIG_Point& size, int32_t keepCentred) override;
    void OnBitmapUpdatedImplementation(
        const EVS_RecordT<const SGS_SceneWebView::Picture*, const SGS_SceneWebView::Rectangles*>& record) override;
    // Only the close button: by the switch's child 0 hides the window, 3 gives the room applet the
    // scene focus and fires ShowQuizBrowser, 4 fires HideQuizBrowser and clears reshow.
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;

    // ---- handlers ----
    void OnQuizPageCallImplementation(const EVS_RecordT<const Text*, const Text*>& record);
    void OnShowQuizBrowserImplementation(const EVS_RecordT<>& record);
    void OnHideQuizBrowserImplementation(const EVS_RecordT<>& record);
    void OnQuizFrameResizedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>& record);
    void OnQuizDisplayChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>& record);
    void OnQuizPickedImplementation(const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnQuizTabClickedImplementation(const EVS_RecordT<int32_t>& record);
    void OnQuizSecondImplementation(const EVS_RecordT<>& record);
    void OnQuizVolumeImplementation(const EVS_RecordT<int32_t, float>& record);

    EVS_Event1<Picture*, SGS_QuizBrowser, EVS_Tag::VideoUpdated> VideoUpdated;
    EVS_Event1<Picture*, SGS_QuizBrowser, EVS_Tag::TitleUpdated> TitleUpdated;

private:
    // The main menu's current applet (the member "tarvomenu" of the panel's scene); null: none.
    SGS_MainMenuApplet* QuizBrowser_GetCurrentApplet() const;
    void QuizBrowser_Reapply();
    void QuizBrowser_Fire(int32_t show);

    EVS_HandlerTemplate<SGS_QuizBrowser> m_ShowHandler;
    EVS_HandlerTemplate<SGS_QuizBrowser> m_HideHandler;
    EVS_HandlerTemplate<SGS_QuizBrowser> m_ResizedHandler;
    EVS_HandlerTemplate<SGS_QuizBrowser> m_PickHandler;
    EVS_HandlerTemplate<SGS_QuizBrowser> m_DisplayHandler;
    EVS_HandlerTemplate<SGS_QuizBrowser> m_TabHandler;
    EVS_HandlerTemplate<SGS_QuizBrowser> m_PageHandler;
    EVS_HandlerTemplate<SGS_QuizBrowser> m_SecondHandler;
    EVS_HandlerTemplate<SGS_QuizBrowser> m_VolumeHandler;
    SGS_SceneWebView::Picture m_Menu;
    Picture m_Video;
    int32_t m_Shown = 0;
    int32_t m_Reshow = 1;
    int32_t m_Instant = 0;
    PIG_Point m_RegionPosition[3] = {{-1, -1}, {-1, -1}, {-1, -1}};
    PIG_Point m_RegionSize[3] = {{-1, -1}, {-1, -1}, {-1, -1}};
    PIG_Point m_LayoutSize{0, 0};
    int32_t m_QuizState = 2;
    Text m_SessionKey;
};
