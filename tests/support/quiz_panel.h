// The quiz page's panel with the quiz state the test sets. Attached to a scene's members under the
// quiz browser's key ("quizbrowser-1"), the room's quiz show takes it as its page.
#pragma once

#include "scene/sgs_quiz_show.h"

#include <cstdint>

namespace EVS_Tag
{
struct TstQuizPanelVideoUpdated;
struct TstQuizPanelTitleUpdated;
} // namespace EVS_Tag

class TstQuizPanel : public SGS_Logic, public SGS_QuizPanel
{
    RTTI_DECLARE_CLASS_INLINE(TstQuizPanel, "TstQuizPanel", SGS_Logic)

public:
    using Text = MOS_StringT<24, 1>;

    int32_t QuizPanel_GetQuizState() const override { return m_State; }
    void QuizPanel_SetSessionKey(const Text&) override {}
    void QuizPanel_TunnelApiCall(int64_t, uint64_t, const Text&, const Text&) override {}
    int32_t QuizPanel_ArrangeAndShow(int32_t, int32_t, float) override { return 1; }
    EVS_EventT<Picture*>& QuizPanel_GetVideoUpdated() override { return VideoUpdated; }
    EVS_EventT<Picture*>& QuizPanel_GetTitleUpdated() override { return TitleUpdated; }
    SGS_Member* QuizPanel_GetMember() override { return this; }

    EVS_Event1<Picture*, TstQuizPanel, EVS_Tag::TstQuizPanelVideoUpdated> VideoUpdated;
    EVS_Event1<Picture*, TstQuizPanel, EVS_Tag::TstQuizPanelTitleUpdated> TitleUpdated;
    // 0 no question open, 1 a question open (the quiz runs), else no quiz.
    int32_t m_State = 2;
};
