#include "scene/sgs_quiz_show.h"

#include "data/dab_value.h"
#include "scene/behaviors/sgs_station.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_room_panels.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_web_pages.h"

#include <string>

RTTI_DEFINE_CLASS(SGS_QuizShow, "SGS_QuizShow", SGS_Logic)

using QuizText = MOS_StringT<24, 1>;

SGS_QuizPanel* SGS_QuizPanel::QuizPanel_Of(RTTI_Node* member)
{
    return dynamic_cast<SGS_QuizPanel*>(member);
}

SGS_QuizShow::SGS_QuizShow()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_QuizShow::~SGS_QuizShow()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_QuizShow::QuizShow_Start(SGS_Scene* scene)
{
    Member_StartSimulation();
    m_Scene = RTTI_IsKindOf(scene, SGS_Scene::GetStaticClass()) ? scene : nullptr;
    if (!m_Scene) return;
    DAB_Node* room = scene->Scene_GetRoomController();
    if (SGS_RoomSession* session = SGS_RoomSession::RoomSession_Of(room))
        EVS_Connect(session->RoomSession_GetApiMessageReceived(), room, this, m_ApiMessageHandler,
                    &SGS_QuizShow::OnApiMessageReceivedImplementation);
    EVS_Connect(scene->SceneCallsPerSecond1, scene, this, m_SecondHandler,
                &SGS_QuizShow::OnSceneCallsPerSecond1Implementation);
    EVS_Connect(NodeGetsDeleted, this, this, m_DeletedHandler,
                &SGS_QuizShow::OnNodeGetsDeletedImplementation);
}

SGS_QuizPanel* SGS_QuizShow::QuizShow_GetBrowser() const
{
    SGS_Member* member = m_Browser.Get();
    return member && !member->Node_IsGarbage() ? SGS_QuizPanel::QuizPanel_Of(member) : nullptr;
}

int32_t SGS_QuizShow::QuizShow_GetState() const
{
    const SGS_QuizPanel* browser = QuizShow_GetBrowser();
    const int32_t state = browser ? browser->QuizPanel_GetQuizState() : 2;
    return state == 0 || state == 1 ? state : 2;
}

int32_t SGS_QuizShow::QuizShow_GetSceneId() const
{
    return SGS_StationPanel::StationPanel_GetRoomValue(m_Scene.Get(), u"sceneid");
}

QuizText SGS_QuizShow::QuizShow_MakeAddress() const
{
    SGS_WebPages* pages = SGS_WebPages::Role_Get();
    return SGS_StationPanel::StationPanel_MakeAddress(
        m_Scene.Get(), pages ? pages->WebPages_GetQuizRoomAddress() : QuizText(), false);
}

int32_t SGS_QuizShow::QuizShow_OpenBrowser()
{
    if (QuizShow_GetBrowser()) return 1;
    SGS_RoomPanels* panels = SGS_RoomPanels::Role_Get();
    if (panels)
        SGS_StationPanel::StationPanel_ShowBrowser(*panels, QuizShow_MakeAddress(), 270, 458, 3,
                                                   kBrowserNumber);
    SGS_Scene* scene = m_Scene.Get();
    SGS_Member* member =
        scene ? scene->Scene_FindMember(MOS_StringTemp(kBrowserClass), MOS_StringTemp(u"1"), nullptr)
              : nullptr;
    SGS_QuizPanel* browser = SGS_QuizPanel::QuizPanel_Of(member);
    m_Browser = browser ? member : nullptr;
    if (!browser) return 0;
    browser->QuizPanel_ArrangeAndShow(1, 0, 0.0f);
    if (panels) panels->RoomPanels_ShowQuizBrowser();
    EVS_Connect(browser->QuizPanel_GetVideoUpdated(), member, this, m_VideoHandler,
                &SGS_QuizShow::OnVideoUpdatedImplementation);
    EVS_Connect(browser->QuizPanel_GetTitleUpdated(), member, this, m_TitleHandler,
                &SGS_QuizShow::OnTitleUpdatedImplementation);
    return 1;
}

void SGS_QuizShow::OnApiMessageReceivedImplementation(
    const EVS_RecordT<uint64_t, const QuizText*, const QuizText*>& record)
{
    if (!record.Arg<1>() || !record.Arg<2>()) return;
    const QuizText& name = *record.Arg<1>();
    static constexpr char16_t kPrefix[] = u"quiz_";
    constexpr int32_t kLength = int32_t(sizeof kPrefix / sizeof kPrefix[0]) - 1;
    if (name.StringMemory_GetLength() < kLength ||
        std::char_traits<char16_t>::compare(name.StringMemory_GetText(), kPrefix, kLength) != 0)
        return;
    if (SGS_QuizPanel* browser = QuizShow_GetBrowser())
        browser->QuizPanel_TunnelApiCall(QuizShow_GetSceneId(), record.Arg<0>(), name, *record.Arg<2>());
}

void SGS_QuizShow::OnVideoUpdatedImplementation(const EVS_RecordT<SGS_QuizPanel::Picture*>& record)
{
    if (QuizVideoUpdated.Event_IsFireable()) QuizVideoUpdated.Event_Fire(record.Arg<0>());
}

void SGS_QuizShow::OnTitleUpdatedImplementation(const EVS_RecordT<SGS_QuizPanel::Picture*>& record)
{
    if (QuizTitleUpdated.Event_IsFireable()) QuizTitleUpdated.Event_Fire(record.Arg<0>());
}

void SGS_QuizShow::OnSceneCallsPerSecond1Implementation(const EVS_RecordT<>&)
{
    SGS_Scene* scene = m_Scene.Get();
    if (!scene) return;
    if (SGS_QuizPanel* browser = QuizShow_GetBrowser())
    {
        SGS_RoomSession* session = SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController());
        browser->QuizPanel_SetSessionKey(session ? session->RoomSession_GetSessionId() : QuizText());
        return;
    }
    if (scene->Scene_GetTime() > kOpenDelay) QuizShow_OpenBrowser();
}

void SGS_QuizShow::OnNodeGetsDeletedImplementation(const EVS_RecordT<>&)
{
    SGS_RoomPanels* panels = SGS_RoomPanels::Role_Get();
    if (!panels) return;
    panels->RoomPanels_DeletePanel(3, kBrowserNumber);
}
