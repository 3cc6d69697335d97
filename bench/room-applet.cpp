// One item window of a room turned into scene members: 1,000 items (700 plain, 100 floors, 100
// backgrounds, 100 seats; no asset loaded) already in the room session's data tree, announced one
// by one through the session's ItemAdded and handled by the room applet, set up as after its login
// (grid, edit navigation), against a plain loop that makes the same members with
// Scene_CreateMember, Visual_SetData and the edit navigation's placement, without the applet's
// bookkeeping. Every window starts from a room without item members; taking them away is not timed.
#include "applets/room/sgx_chat_scene.h"
#include "application/src/application_main/sgb_factory.h"
#include "base/mos_unicode.h"
#include "bench_scene_windows.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_database.h"
#include "data/dab_value.h"
#include "presence/sgd_object.h"
#include "presence/sgd_visual.h"
#include "protocol/anw_marshaler_base.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "support/room_templates.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

constexpr int32_t kItems = 1000;
constexpr int32_t kFirstItem = 200000;
constexpr int32_t kOwner = 4000;

// The kind of the nth item: 700 plain, then 100 floors, 100 backgrounds and 100 seats.
const char* ItemKind(int32_t i)
{
    if (i < 700) return "deco";
    if (i < 800) return "floor";
    if (i < 900) return "background";
    return "seat";
}

Text Wide(const std::string& text)
{
    Text out;
    MOS_StringT_SetFromUTF8(out, text.data(), int32_t(text.size()));
    return out;
}

// A text as a line's quoted value.
std::string Quoted(const std::string& text)
{
    Text quoted = Wide(text);
    ANW_QuoteString(quoted);
    std::string out(size_t(quoted.StringMemory_GetLength()) * 3, '\0');
    const ptrdiff_t n =
        MOS_UTF16ToUTF8(quoted.StringMemory_GetText(), size_t(quoted.StringMemory_GetLength()), out.data());
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

// The item window as the room server sends it.
std::vector<Text> WindowLines()
{
    std::vector<std::string> lines;
    lines.push_back("cacheb item 1");
    for (int32_t i = 0; i < kItems; ++i)
    {
        const std::string placement = "{\"posH\":[" + std::to_string((i % 40) * 65536 + 32768) + "," +
                                      std::to_string((i / 40) * 65536) + ",0],\"rotH\":[0,0," +
                                      std::to_string((i % 8) * 51472) + "]}";
        lines.push_back("itmu id=" + std::to_string(kFirstItem + i) + " tid=" + std::to_string(300 + i % 50) +
                        " tt=" + ItemKind(i) + " ta=lamp-" + std::to_string(i % 50) +
                        " oid=" + std::to_string(kOwner) + " data=" + Quoted(placement) + " de=0");
    }
    lines.push_back("cachee item 1");
    std::vector<Text> out;
    for (const std::string& line : lines) out.push_back(Wide(line));
    return out;
}

// The room applet with the world's scene as its own.
class BenchRoomApplet : public SGX_ChatScene
{
    RTTI_DECLARE_CLASS_INLINE(BenchRoomApplet, "BenchRoomApplet", SGX_ChatScene)

public:
    void UseScene(SGS_Scene* scene) { m_Scene.Reference_Assign(scene); }
};

// The scene windows' world (data.big for the chat overlay's layout) with the room session's
// templates, and a room applet of room 7 set up over its session, which holds the item window.
struct RoomAppletWorld : BenchSceneWindows
{
    RoomAppletWorld() : BenchSceneWindows("room_applet", u"room")
    {
        const std::filesystem::path file = m_Folder / "room.des";
        std::ofstream(file, std::ios::binary) << RoomTemplatesText();
        if (!m_Ready ||
            !m_DataBase.DataBase_Load(Text(file.u16string().c_str()), 1, m_DataBase.DataBase_GetRoot(), 0))
            return;
        // The chat overlay's template with its layout, as the program's content gives it.
        DAB_Node* templates = m_DataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.template");
        DAB_Node* overlay = m_Factory.Node_Create(u"sgs_chatscene", u"chatscene", 1);
        auto* layout = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 1));
        if (!templates || !overlay || !layout) return;
        layout->String_SetValue(u"gui/chatscene.usi", 0);
        overlay->Node_ChildAttach(layout);
        templates->Node_ChildAttach(overlay);
        scene = m_Scene;
        applet = new BenchRoomApplet();
        applet->Node_SetName(u"chatscene-7");
        m_Factory.m_Live.ListDLL_AppendNode(&applet->m_ListLink);
        m_DataBase.DataBase_GetRoot()->Node_ChildAttach(applet);
        applet->ChatScene_AttachRoomSession();
        session = applet->ChatScene_GetRoomSession();
        if (!session) return;
        applet->m_Entry.roomId = 7;
        session->ChatSceneController_Start();
        if (DAB_S32* dimension = session->FindNode<DAB_S32>(MOS_StringTemp(u"dimension")))
        {
            dimension->S32_SetValue(40, 0);
            dimension->S32_SetValue(25, 1);
        }
        applet->UseScene(scene);
        // The window reaches the session before the applet listens: the timed part is the applet's.
        for (const Text& line : WindowLines()) session->ProcessMessage(line);
        applet->ChatScene_SetupRoom(0);
        edit = applet->ChatScene_GetEditNavigation();
        if (DAB_Node* items = session->FindNode<DAB_Node>(MOS_StringTemp(u"items")))
            for (int32_t i = 0; i < items->Node_GetNumOfChildren(); ++i)
                if (auto* item = dynamic_cast<SGD_Object*>(items->Node_GetChildAt(i)))
                    ids.push_back(item->m_ObjectId);
    }
    ~RoomAppletWorld() override
    {
        Empty();
        if (applet)
        {
            applet->UseScene(nullptr);
            DeleteNode(applet);
        }
        DeleteScene();
    }
    bool Ready() const { return session && edit && ids.size() == size_t(kItems); }
    // The item members taken away and freed.
    void Empty()
    {
        if (!scene) return;
        for (int32_t id : ids)
            if (DAB_Node* member = scene->FindMember<SGS_Visual>(MOS_StringTemp(Text(id))))
                DeleteNode(member);
        m_Factory.Factory_GarbageCollect();
    }
    int32_t Members() const
    {
        int32_t n = 0;
        for (int32_t id : ids) n += scene->FindMember<SGS_Visual>(MOS_StringTemp(Text(id))) ? 1 : 0;
        return n;
    }

    SGS_Scene* scene = nullptr;
    BenchRoomApplet* applet = nullptr;
    SGD_ChatSceneController* session = nullptr;
    SGS_NavigationEdit* edit = nullptr;
    std::vector<int32_t> ids;
};

// ---- ours: the room applet's item handler ----

void Ours_RoomAppletItems(benchmark::State& state)
{
    RoomAppletWorld world;
    if (!world.Ready())
    {
        state.SkipWithError("the room applet was not set up with its items");
        return;
    }
    const auto window = [&]
    {
        for (int32_t id : world.ids) world.session->ItemAdded.Event_Fire(id);
    };
    window();
    if (world.Members() != kItems)
    {
        state.SkipWithError("not every item became a member");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        world.Empty();
        state.ResumeTiming();
        window();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// ---- peer: the same members in a plain loop ----

void Peer_RoomAppletItems(benchmark::State& state)
{
    RoomAppletWorld world;
    if (!world.Ready())
    {
        state.SkipWithError("the room applet was not set up with its items");
        return;
    }
    std::vector<SGD_Object*> items;
    for (int32_t id : world.ids) items.push_back(world.session->ChatSceneController_GetItem(id));
    DAB_Node* members = world.scene->Scene_GetMemberNode();
    const auto window = [&]
    {
        for (SGD_Object* item : items)
        {
            auto* visual = static_cast<SGS_Visual*>(world.scene->Scene_CreateMember(
                u"SGS_Visual", MOS_StringTemp(Text(item->m_ObjectId)), members));
            const int32_t type = SGD_Object::Object_GetTypeFromString(MOS_StringTemp(item->m_Type));
            if (SGD_Visual* data = item->Object_GetVisual())
                visual->Visual_SetData(data, type == 2 ? 4 : 1, 1);
            visual->Body_SetCoordinateSystem(item->m_Transform, 0);
            world.edit->NavigationEdit_PlaceItemVisual(visual, item->m_Transform);
        }
    };
    window();
    if (world.Members() != kItems)
    {
        state.SkipWithError("not every item became a member");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        world.Empty();
        state.ResumeTiming();
        window();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
} // namespace

BENCHMARK(Ours_RoomAppletItems)->Name("ours:room_applet_items")->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_RoomAppletItems)->Name("peer:room_applet_items")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
