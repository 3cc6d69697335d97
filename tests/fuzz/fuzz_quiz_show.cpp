// The quiz show of a quiz room over the room session's received messages (fuzz_room_session.h): a
// quiz show member of a scene whose room controller is the fuzzed session, with its browser panel
// open, takes the session's api replies (the "quiz_" ones go to the panel). The input is a room
// session input; the member is made, started and its panel opened before the lines, and goes after.
#include "fuzz_room_session.h"
#include "fuzz_scene_world.h"
#include "scene/sgs_quiz_show.h"
#include "scene/sgs_room_panels.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzRoomWorld* rooms = new FuzzRoomWorld();
    static FuzzSceneWorld* world = []
    {
        auto* made = new FuzzSceneWorld();
        made->scene->Scene_SetRoomController(rooms->room);
        // The panels open the quiz browser member in the scene, as the interface does.
        struct Panels final : SGS_RoomPanels
        {
            SGS_Scene* scene = nullptr;
            void RoomPanels_ShowWebBrowser(const SGS_BrowserParams&) override
            {
                if (!scene->Scene_FindMember(MOS_StringTemp(SGS_QuizShow::kBrowserClass),
                                             MOS_StringTemp(u"1"), nullptr))
                    scene->Scene_CreateMember(SGS_QuizShow::kBrowserClass, u"1",
                                              scene->Scene_GetMemberNode());
            }
            void RoomPanels_DeleteWebBrowser(const SGS_BrowserParams&) override {}
            void RoomPanels_ShowQuizBrowser() override {}
            EVS_EventT<>* RoomPanels_GetLoadDjBrowser(RTTI_Node*&) override { return nullptr; }
            void RoomPanels_ShowDjBrowser() override {}
            void RoomPanels_HideDjBrowser() override {}
            void RoomPanels_ShowHideDjBrowserButton(int32_t) override {}
        };
        static Panels panels;
        panels.scene = made->scene;
        SGS_RoomPanels::Role_Install(&panels);
        return made;
    }();
    SGS_Scene* scene = world->scene;
    auto* quiz = static_cast<SGS_QuizShow*>(
        scene->Scene_CreateMember(u"SGS_QuizShow", u"quiz", scene->Scene_GetMemberNode()));
    if (!quiz) std::abort();
    RTTI_Reference<SGS_Member> alive(quiz);
    quiz->QuizShow_Start(scene);
    quiz->QuizShow_OpenBrowser();
    FuzzRoomInput(*rooms, data, size);
    if (alive.Get()) quiz->QuizShow_GetState();
    world->Step();
    world->factory.Factory_GarbageCollect();
    if (SGS_Member* left = alive.Get())
    {
        DAB_Node* node = left;
        world->factory.Factory_DeleteNode(&node, 0, 1);
    }
    return 0;
}
