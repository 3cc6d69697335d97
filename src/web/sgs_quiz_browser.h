// The quiz room's browser panel: the quiz state the page sets, the room session key the page
// reads, and the page's video and title pictures. Main thread only.
#pragma once

#include "scene/sgs_quiz_show.h"
#include "web/sgs_web_browser_cef.h"

#include <cstdint>

namespace EVS_Tag
{
struct VideoUpdated;
struct TitleUpdated;
} // namespace EVS_Tag

class SGS_QuizBrowser : public SGS_WebBrowserCef, public SGS_QuizPanel
{
    RTTI_DECLARE_CLASS(SGS_QuizBrowser)

public:
    SGS_QuizBrowser();
    ~SGS_QuizBrowser() override;

    // The page's "quiz.state".
    void QuizBrowser_SetQuizState(int32_t state) { m_QuizState = state; }
    // The room session key; a secret, never logged.
    const Text& QuizBrowser_GetSessionKey() const { return m_SessionKey; }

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

    EVS_Event1<Picture*, SGS_QuizBrowser, EVS_Tag::VideoUpdated> VideoUpdated;
    EVS_Event1<Picture*, SGS_QuizBrowser, EVS_Tag::TitleUpdated> TitleUpdated;

private:
    int32_t m_QuizState = -1;
    Text m_SessionKey;
};
