// The quiz show: the logic member of a quiz room. Twenty seconds of scene time after its start it
// asks the interface for the quiz page in a browser panel, keeps the panel's room session key
// current, passes the room's "quiz_" messages to the page, relays the page's pictures and answers
// the quiz state. The room session and the panel live above the scene layer and fill their
// interfaces (the room session's in sgs_room_session.h). The page address carries session keys:
// it is never logged. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "scene/sgs_member.h"
#include "scene/sgs_room_session.h"

#include <cstdint>

class SGS_Scene;

namespace EVS_Tag
{
struct QuizVideoUpdated;
struct QuizTitleUpdated;
} // namespace EVS_Tag

// The quiz browser panel as the quiz show needs it.
class SGS_QuizPanel
{
public:
    using Picture = PIG_Bitmap<uint32_t>;

    virtual ~SGS_QuizPanel() = default;
    // The state the page last set ("quiz.state").
    virtual int32_t QuizPanel_GetQuizState() const = 0;
    virtual void QuizPanel_SetSessionKey(const MOS_StringT<24, 1>& key) = 0;
    // Passes a room web-API message to the page.
    virtual void QuizPanel_TunnelApiCall(int64_t sceneId, uint64_t id, const MOS_StringT<24, 1>& name,
                                         const MOS_StringT<24, 1>& body) = 0;
    // Arranges the scene's windows (with arrange), takes the focus (with focus) and fades in.
    virtual int32_t QuizPanel_ArrangeAndShow(int32_t arrange, int32_t focus, float duration) = 0;
    virtual EVS_EventT<Picture*>& QuizPanel_GetVideoUpdated() = 0;
    virtual EVS_EventT<Picture*>& QuizPanel_GetTitleUpdated() = 0;
    // The panel as a scene member.
    virtual SGS_Member* QuizPanel_GetMember() = 0;

    // The member as a quiz panel; null when it is none.
    static SGS_QuizPanel* QuizPanel_Of(RTTI_Node* member);
};

class SGS_QuizShow : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_QuizShow)

public:
    // The panel's class name and its browser number.
    static constexpr const char16_t* kBrowserClass = u"SGS_QuizBrowser";
    static constexpr int32_t kBrowserNumber = 1;
    // Scene seconds before the page is asked for.
    static constexpr float kOpenDelay = 20.0f;

    SGS_QuizShow();
    ~SGS_QuizShow() override;

    // Starts the member and listens to the scene's seconds, the room session's messages and its own
    // deletion.
    void QuizShow_Start(SGS_Scene* scene);
    // The panel's quiz state when it is 0 or 1; 2 otherwise and without a panel.
    int32_t QuizShow_GetState() const;
    // Asks for the panel unless there is one; 1 when there is one afterwards.
    int32_t QuizShow_OpenBrowser();
    // The page address: the quiz room page, the scene id, the auto-login query and the session keys.
    MOS_StringT<24, 1> QuizShow_MakeAddress() const;
    SGS_QuizPanel* QuizShow_GetBrowser() const;

    EVS_Event1<SGS_QuizPanel::Picture*, SGS_QuizShow, EVS_Tag::QuizVideoUpdated> QuizVideoUpdated;
    EVS_Event1<SGS_QuizPanel::Picture*, SGS_QuizShow, EVS_Tag::QuizTitleUpdated> QuizTitleUpdated;

    void OnApiMessageReceivedImplementation(
        const EVS_RecordT<uint64_t, const MOS_StringT<24, 1>*, const MOS_StringT<24, 1>*>& record);
    void OnVideoUpdatedImplementation(const EVS_RecordT<SGS_QuizPanel::Picture*>& record);
    void OnTitleUpdatedImplementation(const EVS_RecordT<SGS_QuizPanel::Picture*>& record);
    void OnSceneCallsPerSecond1Implementation(const EVS_RecordT<>& record);
    void OnNodeGetsDeletedImplementation(const EVS_RecordT<>& record);

private:
    // The room's "sceneid" (0 when missing).
    int32_t QuizShow_GetSceneId() const;

    RTTI_Reference<SGS_Scene> m_Scene;
    EVS_HandlerTemplate<SGS_QuizShow> m_ApiMessageHandler;
    EVS_HandlerTemplate<SGS_QuizShow> m_VideoHandler;
    EVS_HandlerTemplate<SGS_QuizShow> m_TitleHandler;
    EVS_HandlerTemplate<SGS_QuizShow> m_SecondHandler;
    EVS_HandlerTemplate<SGS_QuizShow> m_DeletedHandler;
    RTTI_Reference<SGS_Member> m_Browser;
};
