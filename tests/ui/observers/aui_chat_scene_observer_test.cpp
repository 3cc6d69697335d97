// The chat scene observer on the overlay's layout of data.big: its start, the placement kinds with
// their capacities and areas, base lines and targets over avatars of a real scene with its camera,
// rebuilds that reuse balloons, the layout pass over scene time (expiry, hold-back, piles, columns,
// tails, colours, glides), overlaps, the background panel and its hit test, scrolling, pokes with
// the shared generator, the glide record, the forwarded balloon events, release and hostile input.
#include "chat/chat_world.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"
#include "windows/applet_scenes.h"
#include "windows/chat_scene_avatar.h"

#include "base/mat_rng_uniform.h"
#include "data/dab_value.h"
#include "render/material/dob_screen.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/aui_balloon.h"
#include "ui/observers/aui_chat_scene_observer.h"
#include "ui/ui_text_support.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_window.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using CSO = AUI_ChatSceneObserver;
using MT = SGC_ChatMessage::MESSAGE_TYPE;

// Records the observer's events, one line each.
class CsoTrace : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(CsoTrace, "CsoTrace", RTTI_Node)

public:
    // Each event gets its own slot of h, so the ten connections can be cut one by one or all
    // together. Start calls this before ChatSceneObserver_Init, so events fired during the start
    // are recorded as well; tests that compare whole lists empty the record with Take first.
    void Watch(CSO& o)
    {
        EVS_Connect(o.WhisperBalloonClicked, &o, this, h[0], &CsoTrace::OnWhisper);
        EVS_Connect(o.BalloonTouched, &o, this, h[1], &CsoTrace::OnTouched);
        EVS_Connect(o.BrowseImages, &o, this, h[2], &CsoTrace::OnBrowse);
        EVS_Connect(o.LinkBalloonClicked, &o, this, h[3], &CsoTrace::OnLink);
        EVS_Connect(o.BalloonMenuRootClicked, &o, this, h[4], &CsoTrace::OnMenu);
        EVS_Connect(o.PairAnimationAccept, &o, this, h[5], &CsoTrace::OnAccept);
        EVS_Connect(o.PairAnimationReject, &o, this, h[6], &CsoTrace::OnReject);
        EVS_Connect(o.PairAnimationTimeout, &o, this, h[7], &CsoTrace::OnTimeout);
        EVS_Connect(o.PairAnimationPlay, &o, this, h[8], &CsoTrace::OnPlay);
        EVS_Connect(o.UpdateScrollButton, &o, this, h[9], &CsoTrace::OnScroll);
    }
    // A null message becomes the text "null" instead of being dereferenced, so an event without a
    // message still leaves a comparable line.
    static std::string Id(SGC_ChatMessage* m) { return m ? std::to_string(m->m_MessageId) : "null"; }
    void OnWhisper(const EVS_RecordT<int32_t>& r)
    {
        lines.push_back("whisper " + std::to_string(r.Arg<0>()));
    }
    void OnTouched(const EVS_RecordT<RTTI_Node*, int32_t, SGC_ChatMessage*, int32_t>& r)
    {
        // The sender balloon is an address and cannot go into the text line, so it is kept aside
        // for a pointer comparison. The line holds the other three values, for example "touched 1
        // 4 1" for message 4.
        touchedBalloon = r.Arg<0>();
        lines.push_back("touched " + std::to_string(r.Arg<1>()) + " " + Id(r.Arg<2>()) + " " +
                        std::to_string(r.Arg<3>()));
    }
    void OnBrowse(const EVS_RecordT<SGC_ChatMessage*>& r) { lines.push_back("browse " + Id(r.Arg<0>())); }
    void OnLink(const EVS_RecordT<SGC_ChatMessage*>& r) { lines.push_back("link " + Id(r.Arg<0>())); }
    void OnMenu(const EVS_RecordT<SGC_ChatMessage*>& r) { lines.push_back("menu " + Id(r.Arg<0>())); }
    void OnAccept(const EVS_RecordT<SGC_ChatMessage*>& r) { lines.push_back("accept " + Id(r.Arg<0>())); }
    void OnReject(const EVS_RecordT<SGC_ChatMessage*>& r) { lines.push_back("reject " + Id(r.Arg<0>())); }
    void OnTimeout(const EVS_RecordT<SGC_ChatMessage*>& r) { lines.push_back("timeout " + Id(r.Arg<0>())); }
    void OnPlay(const EVS_RecordT<SGC_ChatMessage*, int32_t>& r)
    {
        lines.push_back("play " + Id(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    void OnScroll(const EVS_RecordT<int32_t, int32_t, int32_t>& r)
    {
        lines.push_back("scroll " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()) + " " +
                        std::to_string(r.Arg<2>()));
        // Runs inside the observer's own event, after the line is recorded. This is how a test
        // calls back into the observer while it is still rebuilding. An empty function is skipped,
        // since calling it would throw.
        if (nested) nested();
    }
    // The exchange leaves an empty list behind, so each call returns just the lines recorded since
    // the previous one.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }

    std::vector<std::string> lines;
    RTTI_Node* touchedBalloon = nullptr;
    std::function<void()> nested;
    EVS_HandlerTemplate<CsoTrace> h[10];
};

// Builds a real scene, chat and overlay layout once per test, then lets a test start several
// observers on them in turn. Only the observer and its trace are replaced by Start; avatars,
// messages and the pointer position carry over from one start to the next unless the test changes
// them.
class ChatSceneObserverTest : public ChatWorld
{
protected:
    void SetUp() override
    {
        ChatWorld::SetUp();
        // The switch has to be in place before the class reads it in the next line. The test with
        // hostile head positions later looks for a logged line of the overlap pass and depends on
        // it.
        m_Switches.m_Values["-AUI_ChatSceneObserver"] = "w,e";
        CSO::GetStaticClass()->Class_ReadLogSwitch();
        ASSERT_TRUE(ui_test::MountDataBig());
        // The expected pixel numbers of the tests assume this canvas of 1280 by 720 at scale 1,
        // unless a test sets another one.
        Canvas(1280, 720, 0.0f);
        SGS_GetSceneServices().dataBase = DataBase();
        // With a neutral option a poke's size is the given size times the call's own scale, so 80
        // by 40 at scale 2 gives 160 by 80.
        m_Options->Options_SetPokeSizeScale(MAT_Vector3{1.0f, 1.0f, 1.0f});
        m_Scene = m_Scenes.Make(DataBase(), Factory(), m_Holder, 4, u"cso-");
        ASSERT_NE(m_Scene, nullptr);
        // Head points are projections through the scene's camera, so one must be set before a test
        // compares positions with Head.
        m_Scene->Scene_SetCamera(m_Scene->Scene_GetCamera(u"cam-main", 1));
        m_Chat = m_Chats->ChatController_CreateRoomChat(55);
        ASSERT_NE(m_Chat, nullptr);
        LoadLayout();
    }
    void TearDown() override
    {
        // The observer was given plain pointers to the handler, the scene and the chat, so it goes
        // first, while all of them still exist. The trace and the handler follow, then the window
        // tree, then the scene.
        m_Observer.reset();
        m_Trace.reset();
        m_Handler.reset();
        if (USI_Device* device = USI_Device::GetInstance())
        {
            // m_Root is a plain pointer, and the tests never delete the tree directly. It is
            // queued with the device and collected at once, after the handler that showed it has
            // gone.
            device->AddToGarbageCollector(m_Root, 0, 0);
            device->GarbageCollect();
        }
        m_Root = nullptr;
        m_Scenes.DeleteAll(Factory());
        // This is the overload without a time, brought in from ChatWorld by the using declaration
        // below. Frame(float) goes through m_Observer, which is already null here.
        Frame();
        // The services are a global object that SetUp pointed at this test's database. Assigning a
        // fresh value keeps that pointer from reaching the next test.
        SGS_GetSceneServices() = SGS_SceneServices();
        TST_ClearSceneHostStandIns();
        TST_ClearPresenceView();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        ChatWorld::TearDown();
    }

    static void Canvas(int32_t w, int32_t h, float dpi)
    {
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        // Earlier canvases are removed first, so the size under test is the only one. Tests call
        // this repeatedly with different sizes, and a canvas left over could take part in the
        // layout.
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(1, 1, PIG_Rectangle{0, 0, w, h}, PIG_Rectangle{0, 0, w, h}, 32, dpi, 1.0f);
    }
    // The overlay's layout as a handler's shown root; a window of the missing name is renamed.
    void LoadLayout(const char16_t* missing = nullptr)
    {
        // The order matters on a reload: first the observer that watches the windows, then the
        // handler that shows them, and only then is the old tree queued for deletion.
        m_Observer.reset();
        m_Handler.reset();
        if (m_Root) USI_Device::GetInstance()->AddToGarbageCollector(m_Root, 0, 1);
        m_Root = nullptr;
        USI_File::LanguageIndex = nullptr;
        USI_File file;
        m_Root = USI_Node_Window::DynamicCast(file.Load(MOS_FileName("gui/chatscene.usi"), 1, 0));
        // A failed ASSERT returns from this helper only. The calling test would go on with
        // m_Handler still null, so a failure here can bring further ones after it.
        ASSERT_NE(m_Root, nullptr);
        if (missing)
            if (USI_Node* node = m_Root->FindNodeByName(MOS_StringTemp(missing)))
                node->SetName(MOS_StringT<24, 1>(u"gone"));
        m_Handler = std::make_unique<USI_Handler>();
        m_Handler->SetRootWindow(m_Root);
        m_Handler->ShowRootWindow(0);
    }
    // The returned pointer is owned by the fixture and dies with the next Start, LoadLayout or
    // TearDown. The defaults give an observer of kind 1 in a room chat with n = 5, which makes
    // room for 15 balloons.
    CSO* Start(int32_t kind = 1, int32_t n = 5, float hideDelay = 20.0f, int32_t isPrivate = 0,
               float fraction = 1.0f)
    {
        // The assignment deletes the previous observer before Init connects the new one to the
        // same windows. In the other order the old one's clean-up would run after the new one had
        // taken the windows over.
        m_Observer = std::make_unique<CSO>();
        m_Trace = std::make_unique<CsoTrace>();
        m_Trace->Watch(*m_Observer);
        // The 7 is the user's own id. Messages that Say delivers from sender 7 therefore count as
        // own lines in the tests of columns, colours and scrolling.
        m_Observer->ChatSceneObserver_Init(m_Handler.get(), 7, isPrivate, m_Scene, m_Chat, n, hideDelay, kind,
                                           fraction);
        return m_Observer.get();
    }
    // An avatar of the user standing at the point, its head 1.5 above it.
    SGS_User* Avatar(int32_t userId, const MAT_Vector3& at)
    {
        const std::u16string name = ui_test::Wide(std::to_string(userId));
        // The avatar's name is its user id in decimal, so a second call for the same user finds
        // the existing avatar and moves it instead of making another.
        SGS_User* avatar = m_Scene->FindMember<SGS_User>(MOS_StringTemp(name.c_str()));
        if (!avatar) avatar = MakeSceneAvatar(Factory(), m_Holder, m_Scene, userId, name.c_str());
        if (!avatar) return nullptr;
        avatar->Body_SetPosition(at, 0);
        avatar->User_SetHeadOffset(MAT_Vector3{0.0f, 0.0f, 1.5f});
        // The user joins whatever chat m_Chat points to at this moment. A test that changes the
        // chat afterwards has to name its participants again, which is what NewChat's list is for.
        m_Chat->Chat_AddParticipant(uint64_t(userId));
        return avatar;
    }
    // The avatar's projected head point.
    static MAT_Vector3 Head(SGS_User* avatar)
    {
        MAT_Vector3 p{0.0f, 0.0f, 0.0f};
        // This is the same point that the observer's raw target is expected to return, so tests
        // derive balloon positions from it, such as 36 pixels above it, instead of fixing screen
        // numbers that depend on the camera.
        EXPECT_EQ(avatar->Visual_GetAnchorPoint(p, 3, 1), 1);
        return p;
    }
    SGC_ChatMessage* Say(uint64_t id, uint64_t sender, const char* text = R"({"t":"hello there"})")
    {
        // Delivers the message without rebuilding the balloons; the test calls
        // ChatSceneObserver_Rebuild itself. Tests that need another type write m_Type on the
        // returned message, before or after the rebuild depending on whether the balloon should be
        // made for that type.
        SGC_ChatMessage* message = Deliver(m_Chat, id, Who(sender, sender == 7 ? u"ann" : u"bob"), text, 55);
        EXPECT_NE(message, nullptr);
        return message;
    }
    // One frame at the scene time with the overlay's window at the scene origin.
    void Frame(float now)
    {
        // The time is kept so that loops can advance with Frame(m_Now + step).
        m_Now = now;
        const MAT_Vector2 origin = m_Scene->Scene_GetOrigin();
        // The origin is cut to whole pixels for the point. With the window at the scene's origin,
        // the anchor takes that place too, and placements are compared relative to it.
        m_Observer->ChatSceneObserver_Update(now, PIG_Point{int32_t(origin.x), int32_t(origin.y)});
    }
    // A new room chat whose participants are the users.
    void NewChat(uint64_t room, std::initializer_list<uint64_t> users)
    {
        // An observer that is already running keeps the chat it was started with, so this comes
        // before Start. A new room also gives a test loop an empty message list for each round.
        m_Chat = m_Chats->ChatController_CreateRoomChat(room);
        ASSERT_NE(m_Chat, nullptr);
        for (uint64_t user : users) m_Chat->Chat_AddParticipant(user);
    }
    MAT_Vector2 Anchor() const { return m_Observer->ChatSceneObserver_GetLayout().anchor; }
    using ChatWorld::Frame;
    const std::vector<AUI_Balloon*>& Balloons() const { return m_Observer->ChatSceneObserver_GetBalloons(); }
    static bool Shown(AUI_Balloon* b)
    {
        // A balloon without a window counts as hidden, and a window still on its way in counts as
        // shown, so the tests do not depend on how long the appearance takes.
        USI_Node_Window* w = b->Balloon_GetWindow();
        return w && (w->state == USI_Node_Window::STATE_SHOWN || w->state == USI_Node_Window::STATE_SHOWING);
    }
    size_t ShownCount() const
    {
        size_t n = 0;
        for (AUI_Balloon* b : Balloons()) n += Shown(b) ? 1 : 0;
        return n;
    }
    // Returns null when the last layout pass made no record for the balloon. The pointer leads
    // into the observer's own list, so it should be used before another frame rebuilds that list.
    const CSO::Placement* PlacementOf(AUI_Balloon* b) const
    {
        for (const CSO::Placement& p : m_Observer->ChatSceneObserver_GetPlacements())
            if (p.balloon == b) return &p;
        return nullptr;
    }

    AppletScenes m_Scenes;
    // Made by m_Scenes in SetUp and gone after its DeleteAll in TearDown; observers borrow it.
    SGS_Scene* m_Scene = nullptr;
    SGC_Chat* m_Chat = nullptr;
    USI_Node_Window* m_Root = nullptr;
    std::unique_ptr<USI_Handler> m_Handler;
    std::unique_ptr<CSO> m_Observer;
    std::unique_ptr<CsoTrace> m_Trace;
    float m_Now = 0.0f;
};
} // namespace

// ---- start and configuration ----

TEST_F(ChatSceneObserverTest, EachMissingWindowLeavesTheObserverInactive)
{
    for (const char16_t* name : {u"BalloonBackWindow", u"BalloonArrayWindow", u"BalloonTemplate",
                                 u"PokeArrayWindow", u"PokeTemplate"})
    {
        SCOPED_TRACE(Narrow(std::u16string(name)));
        // The layout is loaded anew in each round, because the renamed window of the round before
        // would otherwise be missing too. Exactly one of the five names is absent at a time.
        LoadLayout(name);
        CSO* o = Start();
        EXPECT_EQ(o->ChatSceneObserver_GetScene(), nullptr);
        EXPECT_EQ(o->ChatSceneObserver_GetChat(), nullptr);
        Say(1, 12);
        // From here to the poke, every entry point is called on the inactive observer. None may
        // crash, and none may leave a balloon or a poke behind.
        o->ChatSceneObserver_Rebuild(1, 0);
        Frame(1.0f);
        PIG_Bitmap32 picture;
        picture.Reconstruct(4, 4);
        o->ChatSceneObserver_CreatePoke(1.0f, {12, 0}, {}, &picture, PIG_Point{4, 4}, 5.0f, 1.0f);
        EXPECT_TRUE(o->ChatSceneObserver_GetBalloons().empty());
        EXPECT_TRUE(o->ChatSceneObserver_GetPokes().empty());
    }
    LoadLayout();
    // The counterpart with an intact layout: it shows that the renamed window, and nothing in the
    // fixture, kept the observer inactive above.
    CSO* o = Start();
    EXPECT_EQ(o->ChatSceneObserver_GetScene(), m_Scene);
    EXPECT_EQ(o->ChatSceneObserver_GetBalloonArrayWindow()->observer.Get(), o);
    EXPECT_EQ(o->ChatSceneObserver_GetPokeArrayWindow()->observer.Get(), o);
    const MAT_Vector2 origin = m_Scene->Scene_GetOrigin();
    // No frame has run yet, so the anchor must already have been set to the scene's origin by
    // Init.
    EXPECT_FLOAT_EQ(o->ChatSceneObserver_GetLayout().anchor.x, origin.x);
    EXPECT_FLOAT_EQ(o->ChatSceneObserver_GetLayout().anchor.y, origin.y);
}

// The overlay draws nothing of its own: its layout holds the back, the balloons and the pokes only.
TEST_F(ChatSceneObserverTest, TheLayoutHoldsOnlyTheBackTheBalloonsAndThePokes)
{
    LoadLayout();
    std::vector<std::string> names;
    for (int32_t i = 0; i < m_Root->GetNumOfChildren(); ++i)
    {
        const auto& name = m_Root->GetChild(i)->m_Name.Get();
        names.push_back(Narrow(std::u16string(name.StringMemory_GetText(), size_t(name.StringMemory_GetLength()))));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"BalloonBackWindow", "BalloonArrayWindow", "BalloonTemplate",
                                               "PokeArrayWindow", "PokeTemplate"}));
}

TEST_F(ChatSceneObserverTest, KindsAndCapacities)
{
    const struct
    {
        // Capacity is a multiple of n, here 5: kind 1 takes 3 * 5 = 15, kind 2 takes 2 * 5 = 10
        // and the others 6 * 5 = 30. A private chat turns kind 1 into kind 2 and sets the changed
        // flag; kind 0 stays as it is. Kinds outside 0 to 6 fall back to 1 without the flag.
        int32_t isPrivate, kind, expectedKind, capacity;
        bool kindChanged;
    } cases[] = {
        {0, 0, 0, 30, false}, {0, 1, 1, 15, false}, {0, 2, 2, 10, false},  {0, 3, 3, 30, false},
        {0, 4, 4, 30, false}, {0, 5, 5, 30, false}, {0, 6, 6, 30, false},  {1, 1, 2, 10, true},
        {1, 0, 0, 30, false}, {0, 7, 1, 15, false}, {0, -2, 1, 15, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.isPrivate) + " kind " + std::to_string(c.kind));
        CSO* o = Start(c.kind, 5, 20.0f, c.isPrivate);
        EXPECT_EQ(o->ChatSceneObserver_GetPlacementKind(), c.expectedKind);
        EXPECT_EQ(o->ChatSceneObserver_GetLayout().capacity, c.capacity);
        EXPECT_EQ((o->ChatSceneObserver_GetLayout().flags & CSO::LF_KIND_CHANGED) != 0, c.kindChanged);
        EXPECT_EQ(o->ChatSceneObserver_GetLayout().flags & CSO::LF_FRACTION_CHANGED, 0u);
    }
    // A fraction other than the default 1 sets its flag already at the start, in contrast to the
    // rounds above.
    CSO* o = Start(1, 5, 20.0f, 0, 0.5f);
    EXPECT_NE(o->ChatSceneObserver_GetLayout().flags & CSO::LF_FRACTION_CHANGED, 0u);
    // A placement change: the new kind's capacity, and the background goes.
    o = Start(4);
    Say(1, 12);
    o->ChatSceneObserver_Rebuild(1, 0);
    Frame(1.0f);
    ASSERT_EQ(o->ChatSceneObserver_IsBackgroundShown(), 1);
    // The panel must vanish within the setter itself, since no frame runs before the checks.
    o->ChatSceneObserver_SetPlacementKind(2);
    EXPECT_EQ(o->ChatSceneObserver_GetLayout().capacity, 10);
    EXPECT_NE(o->ChatSceneObserver_GetLayout().flags & CSO::LF_KIND_CHANGED, 0u);
    EXPECT_EQ(o->ChatSceneObserver_IsBackgroundShown(), 0);
    EXPECT_NE(o->ChatSceneObserver_GetBackWindow()->state, USI_Node_Window::STATE_SHOWN);
    // The setter applies the same fallback as Init: 7 is out of range and becomes kind 1.
    o->ChatSceneObserver_SetPlacementKind(7);
    EXPECT_EQ(o->ChatSceneObserver_GetPlacementKind(), 1);
}

TEST_F(ChatSceneObserverTest, LayoutAreasOverCanvases)
{
    const struct
    {
        // Kinds 0 and 3 use 12 percent of the width: 1280 * 0.12 = 153.6 and 600 * 0.12 = 72. For
        // the panel kinds, 320 is an eighth of 2560, 300 is a quarter of the portrait width 1200,
        // and narrower results are raised to 256. A canvas of 200 is narrower than that, so the
        // panel fills it and the full-width flag is set.
        int32_t w, h;
        float dpi;
        int32_t kind;
        float columnLeft, columnRight, areaLeft, areaRight, sideMargin, maximumWidth;
        bool fullWidth;
    } cases[] = {
        {1280, 720, 0.0f, 0, 0.0f, 153.6f, 0.0f, 1280.0f, -3.0f, 256.0f, false},
        {1280, 720, 0.0f, 3, 1126.4f, 1280.0f, 0.0f, 1280.0f, -3.0f, 256.0f, false},
        {1280, 720, 0.0f, 4, 0.0f, 256.0f, 0.0f, 256.0f, -3.0f, 192.0f, false},
        {1280, 720, 0.0f, 5, -28.0f, 228.0f, -28.0f, 228.0f, -3.0f, 192.0f, false},
        {1280, 720, 0.0f, 6, 1024.0f, 1280.0f, 1024.0f, 1280.0f, -3.0f, 192.0f, false},
        {1280, 720, 0.0f, 1, 0.0f, 0.0f, 0.0f, 1280.0f, 0.0f, 256.0f, false},
        {2560, 720, 0.0f, 4, 0.0f, 320.0f, 0.0f, 320.0f, -3.0f, 240.0f, false},
        {800, 600, 0.0f, 4, 0.0f, 256.0f, 0.0f, 256.0f, -3.0f, 192.0f, false},
        {600, 800, 0.0f, 0, 0.0f, 72.0f, 0.0f, 600.0f, -3.0f, 256.0f, false},
        {1200, 1600, 0.0f, 6, 900.0f, 1200.0f, 900.0f, 1200.0f, -3.0f, 226.0f, false},
        {200, 300, 0.0f, 4, 0.0f, 200.0f, 0.0f, 200.0f, -3.0f, 150.0f, true},
        // At scale 1.5: the panel at least 384 wide, widths in unscaled units.
        {1280, 720, 141.51f, 4, 0.0f, 384.0f, 0.0f, 384.0f, -4.5f, 170.0f, false},
        {1280, 720, 141.51f, 1, 0.0f, 0.0f, 0.0f, 1280.0f, 0.0f, 170.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " kind " + std::to_string(c.kind));
        // The canvas is replaced before Start, so that Init and the following passes see the same
        // size and scale.
        Canvas(c.w, c.h, c.dpi);
        CSO* o = Start(c.kind);
        Frame(1.0f);
        // The window is moved to x = 100 for kind 5, whose panel is centred on the anchor: 100 -
        // 128 = -28 to 100 + 128 = 228. The areas of the other kinds hang on the canvas edges and
        // do not move with it.
        m_Observer->ChatSceneObserver_Update(1.0f, PIG_Point{100, 0});
        const CSO::Layout& l = o->ChatSceneObserver_GetLayout();
        EXPECT_NEAR(l.columnLeft, c.columnLeft, 1e-3f);
        EXPECT_NEAR(l.columnRight, c.columnRight, 1e-3f);
        EXPECT_NEAR(l.columnWidth, c.columnRight - c.columnLeft, 1e-3f);
        EXPECT_NEAR(l.areaLeft, c.areaLeft, 1e-3f);
        EXPECT_NEAR(l.areaRight, c.areaRight, 1e-3f);
        EXPECT_FLOAT_EQ(l.sideMargin, c.sideMargin);
        EXPECT_FLOAT_EQ(l.minimumWidth, 64.0f);
        // Three quarters of the panel where that decides: 256 gives 192, 320 gives 240, 200 gives
        // 150. At scale 1.5 the limit of 256 pixels decides, and 256 / 1.5 = 170.67 becomes 170
        // units.
        EXPECT_FLOAT_EQ(l.maximumWidth, c.maximumWidth);
        EXPECT_EQ((l.flags & CSO::LF_FULL_WIDTH) != 0, c.fullWidth);
        const bool panel = c.kind >= 4;
        EXPECT_FLOAT_EQ(l.colour.g, panel ? 0.807843f : 1.0f);
    }
}

TEST_F(ChatSceneObserverTest, BaseLinesAndTargets)
{
    CSO* o = Start(1, 5, 20.0f, 0, 0.5f);
    m_Observer->ChatSceneObserver_Update(0.0f, PIG_Point{0, 100});
    // Empty list: bottom 720 - 110, top 24; relative to the anchor.
    EXPECT_FLOAT_EQ(o->ChatSceneObserver_GetBaseLineY(0, 0), (610.0f - 24.0f) * 0.5f + 24.0f - 100.0f);
    // With both arguments 1 the result is the plain share of the canvas height: 720 * 0.5 - 100 =
    // 260. The call before it leaves out the margins and gives 293 + 24 - 100 = 217.
    EXPECT_FLOAT_EQ(o->ChatSceneObserver_GetBaseLineY(1, 1), 260.0f);
    o->ChatSceneObserver_AddPixelOffset(5.0f, 0);
    // With 0 as the second argument offsets add up, 260 + 5 + 2 = 267. With 1, as below, the new
    // offset replaces the sum, 260 + 3 = 263.
    o->ChatSceneObserver_AddPixelOffset(2.0f, 0);
    EXPECT_FLOAT_EQ(o->ChatSceneObserver_GetBaseLineY(1, 1), 267.0f);
    o->ChatSceneObserver_AddPixelOffset(3.0f, 1);
    EXPECT_FLOAT_EQ(o->ChatSceneObserver_GetBaseLineY(1, 1), 263.0f);
    o = Start(1, 5, 20.0f, 0, -1.0f);
    m_Observer->ChatSceneObserver_Update(0.0f, PIG_Point{10, 40});
    // A negative fraction is taken as the line itself, -1 - 40 = -41. Run through the share
    // formula it would be -586 + 24 - 40 = -602.
    EXPECT_FLOAT_EQ(o->ChatSceneObserver_GetBaseLineY(0, 0), -41.0f);

    SGS_User* bob = Avatar(12, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(bob, nullptr);
    const MAT_Vector3 head = Head(bob);
    const struct
    {
        // Raw rows return the bare head point whatever the kind; otherwise the head kinds stand 36
        // pixels higher. Kinds 0 and 3 replace x by the screen edge, and the panel kinds need no
        // avatar at all: in kind 4 the own user 7 is at the left edge and others at the right one.
        int32_t kind, userId, raw;
        int32_t found;
        float x, y;
    } cases[] = {
        {1, 12, 0, 1, head.x, head.y - 36.0f},
        {2, 12, 0, 1, head.x, head.y - 36.0f},
        {1, 12, 1, 1, head.x, head.y},
        {0, 12, 0, 1, 0.0f, head.y - 36.0f},
        {3, 12, 0, 1, 1280.0f, head.y - 36.0f},
        {1, 99, 0, 0, 0.0f, 0.0f},
        {4, 7, 0, 1, 0.0f, 0.0f},
        {4, 12, 0, 1, 256.0f, 0.0f},
        {6, 12, 0, 1, 1280.0f, 0.0f},
        {6, 99, 0, 1, 1280.0f, 0.0f},
        {6, 12, 1, 1, head.x, head.y},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " user " + std::to_string(c.userId));
        o = Start(c.kind);
        Frame(0.0f);
        // The start value of 9 proves that the point is written even when nothing is found: the
        // row for user 99 in kind 1 expects zeros.
        MAT_Vector3 p{9.0f, 9.0f, 9.0f};
        EXPECT_EQ(o->ChatSceneObserver_GetTargetPosition({c.userId, 0}, 0, c.raw, p, nullptr), c.found);
        // Area edges are relative to the anchor, head points are the scene's projection.
        const bool edge = !c.raw && c.found && c.kind != 1 && c.kind != 2;
        EXPECT_NEAR(p.x, c.x - (edge ? Anchor().x : 0.0f), 1e-3f);
        EXPECT_NEAR(p.y, c.y, 1e-3f);
    }
    // The panel kinds' target with the base line.
    o = Start(4);
    Frame(0.0f);
    MAT_Vector3 p;
    // The second argument asks for the base line. The rows above passed 0 there and got y = 0 for
    // the panel kinds.
    ASSERT_EQ(o->ChatSceneObserver_GetTargetPosition({12, 0}, 1, 0, p, nullptr), 1);
    EXPECT_FLOAT_EQ(p.y, o->ChatSceneObserver_GetBaseLineY(0, 0));
}

// ---- rebuilds ----

TEST_F(ChatSceneObserverTest, RebuildsKeepBalloonsOfUnchangedMessagesUpToTheCapacity)
{
    SGS_User* bob = Avatar(12, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(bob, nullptr);
    CSO* o = Start(1);
    for (uint64_t id = 1; id <= 20; ++id) Say(id, 12);
    o->ChatSceneObserver_Rebuild(1, 0);
    // The list runs from the newest message back. With room for 15 of 20 messages it holds ids 20
    // down to 6, and 1 to 5 get no balloon.
    ASSERT_EQ(Balloons().size(), 15u);
    EXPECT_EQ(Balloons()[0]->Balloon_GetMessage()->m_MessageId, 20u);
    EXPECT_EQ(Balloons()[14]->Balloon_GetMessage()->m_MessageId, 6u);
    EXPECT_EQ(Balloons()[0]->Balloon_GetWindow()->m_Parent, o->ChatSceneObserver_GetBalloonArrayWindow());
    EXPECT_EQ(Narrow(Balloons()[0]->Balloon_GetWindow()->m_Name), "BalloonWindow");

    // Unchanged messages keep their balloons; a rebuild without a new message renews their time.
    const std::vector<AUI_Balloon*> before = Balloons();
    Frame(3.0f);
    o->ChatSceneObserver_Rebuild(1, 0);
    EXPECT_EQ(Balloons(), before);
    // The first argument says whether a new message caused the rebuild. With 1 the time stays at
    // 0, set before the first frame; with 0 it becomes 3, the time of the last frame.
    EXPECT_FLOAT_EQ(Balloons()[0]->m_CreationTime, 0.0f);
    o->ChatSceneObserver_Rebuild(0, 0);
    EXPECT_EQ(Balloons(), before);
    EXPECT_FLOAT_EQ(Balloons()[0]->m_CreationTime, 3.0f);

    // A changed message gets a new balloon; the old one is retired until the next update.
    SGC_ChatMessage* changed = Balloons()[1]->Balloon_GetMessage();
    changed->m_StateFlags |= SGC_ChatMessage::FLAG_CHANGED;
    o->ChatSceneObserver_Rebuild(0, 0);
    // Comparing addresses is reliable here because the old balloon still lives in the retired
    // list, so the new one cannot have been given its memory.
    EXPECT_NE(Balloons()[1], before[1]);
    EXPECT_EQ(Balloons()[1]->Balloon_GetMessage(), changed);
    EXPECT_EQ(changed->m_StateFlags & SGC_ChatMessage::FLAG_CHANGED, 0u);
    ASSERT_EQ(o->ChatSceneObserver_GetRetired().size(), 1u);
    EXPECT_EQ(o->ChatSceneObserver_GetRetired()[0], before[1]);
    Frame(3.1f);
    EXPECT_TRUE(o->ChatSceneObserver_GetRetired().empty());

    // Kind 2: every balloon made anew, at most 10.
    o->ChatSceneObserver_SetPlacementKind(2);
    // The test calls no Rebuild of its own: after the kind change, one frame must be enough to
    // have the list filled again.
    Frame(3.2f);
    ASSERT_EQ(Balloons().size(), 10u);
    for (AUI_Balloon* b : Balloons()) EXPECT_EQ(std::find(before.begin(), before.end(), b), before.end());
}

TEST_F(ChatSceneObserverTest, ScrolledBackTheViewKeepsItsMessagesUntilAnOwnLine)
{
    CSO* o = Start(1);
    Say(1, 12);
    Say(2, 12);
    Say(3, 12);
    o->ChatSceneObserver_Rebuild(1, 0);
    o->ChatSceneObserver_ScrollBy(1);
    // An offset of 1 skips the newest message, so id 2 leads the list. When message 4 arrives the
    // offset has to grow to 2, skipping 4 and 3, or the text would slide away under the reader.
    ASSERT_FLOAT_EQ(o->ChatSceneObserver_GetScrollOffset(), 1.0f);
    ASSERT_EQ(Balloons()[0]->Balloon_GetMessage()->m_MessageId, 2u);
    Say(4, 12);
    o->ChatSceneObserver_Rebuild(1, 0);
    EXPECT_FLOAT_EQ(o->ChatSceneObserver_GetScrollOffset(), 2.0f);
    EXPECT_EQ(Balloons()[0]->Balloon_GetMessage()->m_MessageId, 2u);
    Say(5, 7);
    // The second argument marks an own line. The user has just written something, so the view
    // returns to the newest message instead of keeping its place.
    o->ChatSceneObserver_Rebuild(1, 1);
    EXPECT_FLOAT_EQ(o->ChatSceneObserver_GetScrollOffset(), 0.0f);
    EXPECT_EQ(Balloons()[0]->Balloon_GetMessage()->m_MessageId, 5u);
}

TEST_F(ChatSceneObserverTest, ScrollButtonsStepsClampsAndTheWheel)
{
    CSO* o = Start(1);
    m_Trace->Take();
    o->ChatSceneObserver_ScrollBy(1);
    EXPECT_FLOAT_EQ(o->ChatSceneObserver_GetScrollOffset(), 0.0f);
    // An empty chat still fires the event, so the buttons can be switched off. With three messages
    // it reads 0 1 1 at the oldest and 1 0 0 at the newest: the first number goes with older
    // messages left, the other two with newer ones.
    EXPECT_EQ(m_Trace->Take(), (std::vector<std::string>{"scroll 0 0 0"}));
    Say(1, 12);
    Say(2, 12);
    Say(3, 12);
    // Three steps are asked for but only two are possible: with three messages the offset ends at
    // 2, where the oldest one leads the list.
    for (int i = 0; i < 3; ++i) o->ChatSceneObserver_ScrollBy(1);
    EXPECT_FLOAT_EQ(o->ChatSceneObserver_GetScrollOffset(), 2.0f);
    EXPECT_EQ(m_Trace->Take().back(), "scroll 0 1 1");
    const struct
    {
        // Backward steps stop at 0 instead of going negative. The last row shows that a step of 0
        // is no empty move: it jumps from offset 1 to the newest message.
        int32_t steps;
        float offset;
    } steps[] = {{-1, 1.0f}, {-1, 0.0f}, {-1, 0.0f}, {1, 1.0f}, {0, 0.0f}};
    for (const auto& c : steps)
    {
        o->ChatSceneObserver_ScrollBy(c.steps);
        EXPECT_FLOAT_EQ(o->ChatSceneObserver_GetScrollOffset(), c.offset) << c.steps;
    }
    EXPECT_NE(o->ChatSceneObserver_GetLayout().flags & CSO::LF_SCROLLED, 0u);
    EXPECT_EQ(m_Trace->Take().back(), "scroll 1 0 0");
    // The wheel: 120 (1.2) one message, 240 (2.4) 2^1.2, nothing for 0.
    for (uint64_t id = 4; id <= 10; ++id) Say(id, 12);
    o->ChatSceneObserver_ScrollByWheel(1.2f);
    EXPECT_NEAR(o->ChatSceneObserver_GetScrollOffset(), 1.0f, 1e-5f);
    EXPECT_EQ(o->ChatSceneObserver_GetLayout().flags & CSO::LF_SCROLLED, 0u);
    // 2.4 is twice the single notch of 1.2, and 2^1.2 is about 2.297, so the offset becomes about
    // 3.297. Ten messages allow up to 9, so no clamp disturbs the result.
    o->ChatSceneObserver_ScrollByWheel(2.4f);
    EXPECT_NEAR(o->ChatSceneObserver_GetScrollOffset(), 1.0f + std::pow(2.0f, 1.2f), 1e-4f);
    m_Trace->Take();
    o->ChatSceneObserver_ScrollByWheel(0.0f);
    EXPECT_TRUE(m_Trace->Take().empty());
    // A large turn towards the newest messages is clamped at 0.
    o->ChatSceneObserver_ScrollByWheel(-100.0f);
    EXPECT_FLOAT_EQ(o->ChatSceneObserver_GetScrollOffset(), 0.0f);
}

TEST_F(ChatSceneObserverTest, ARebuildInsideARebuildIsSkippedAndForeignTypesGetNoBalloon)
{
    CSO* o = Start(1, 1);
    int nested = 0;
    // The rebuild fires the scroll event, and the trace calls back into it. If the inner call were
    // not skipped, it would fire the event again and recurse without end; the count of 1 shows
    // that it returned early.
    m_Trace->nested = [&]
    {
        ++nested;
        o->ChatSceneObserver_Rebuild(0, 0);
    };
    o->ChatSceneObserver_Rebuild(0, 0);
    EXPECT_EQ(nested, 1);
    // The function refers to a local variable of this test, while the trace lives until TearDown,
    // so it is cleared before any later event could call it.
    m_Trace->nested = nullptr;

    // Capacity 3: typing marks, unknown and foreign types take no place.
    Say(1, 12);
    Say(2, 12);
    Say(3, 12);
    for (uint64_t id : {4, 5, 6})
    {
        SGC_ChatMessage* m = Say(id, 12);
        // The types are written before the rebuild, which decides by type whether a message gets a
        // balloon. The three newest are passed over without using up room, so all of 3, 2 and 1
        // still fit.
        m->m_Type = static_cast<MT>(id == 4 ? 14 : id == 5 ? 15 : 99);
    }
    o->ChatSceneObserver_Rebuild(1, 0);
    ASSERT_EQ(Balloons().size(), 3u);
    EXPECT_EQ(Balloons()[0]->Balloon_GetMessage()->m_MessageId, 3u);
    EXPECT_EQ(Balloons()[2]->Balloon_GetMessage()->m_MessageId, 1u);
}

// ---- layout passes over scene time ----

TEST_F(ChatSceneObserverTest, BalloonsExpireByKind)
{
    const struct
    {
        // The times lie on both sides of each limit: 2 * 20 = 40 s for kind 1 and 3 * 20 = 60 s
        // for kind 2. Kinds 0 and 4 end at 1440 s with a delay of 20 as well as 0, so the delay
        // does not matter there. A delay of 0 keeps the head kinds' balloons for good.
        int32_t kind;
        float hideDelay, before, after;
    } cases[] = {
        {1, 20.0f, 39.0f, 41.0f},    {2, 20.0f, 59.0f, 61.0f}, {0, 20.0f, 1439.0f, 1441.0f},
        {4, 0.0f, 1439.0f, 1441.0f}, {1, 0.0f, 1e6f, 1e7f},    {2, 0.0f, 1e6f, 1e7f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " delay " + std::to_string(c.hideDelay));
        // The room number differs in every row, for example 100 + 100 + 20 = 220 for the first, so
        // message 1 is new each time and no balloon of an earlier row comes along.
        NewChat(uint64_t(100 + c.kind * 100 + int(c.hideDelay)), {12});
        CSO* o = Start(c.kind, 5, c.hideDelay);
        Avatar(12, {0.0f, 0.0f, 0.0f});
        Say(1, 12);
        o->ChatSceneObserver_Rebuild(1, 0);
        Frame(c.before);
        ASSERT_EQ(Balloons().size(), 1u);
        EXPECT_TRUE(Shown(Balloons()[0]));
        // An expired balloon stays in the list and only its window is hidden, which is why the
        // entry can still be read afterwards.
        Frame(c.after);
        EXPECT_EQ(Shown(Balloons()[0]), c.hideDelay == 0.0f && c.kind <= 2);
    }
}

TEST_F(ChatSceneObserverTest, TheChatHoldHoldsNewBalloonsBackUntilItEnds)
{
    Avatar(12, {0.0f, 0.0f, 0.0f});
    CSO* o = Start(1);
    Say(1, 12);
    o->ChatSceneObserver_Rebuild(1, 0);
    Frame(1.0f);
    m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() | CSO::kChatHoldFlag);
    // The hold starts at the scene's time.
    for (int i = 0; i < 60; ++i) m_Scene->Scene_Step(0, uint32_t(30 + i), 30, float(30 + i) / 30.0f);
    // The hold is measured by the scene's clock, not by the time given to Frame, so the scene is
    // stepped first. After the last step, number 89 at 30 per second, it stands near 2.97 s.
    const float holdStart = m_Scene->Scene_GetTime();
    Frame(holdStart);
    EXPECT_FLOAT_EQ(o->ChatSceneObserver_GetHoldBackTime(), holdStart);
    Say(2, 12);
    o->ChatSceneObserver_Rebuild(1, 0);
    Frame(holdStart + 1.0f);
    ASSERT_EQ(Balloons().size(), 2u);
    EXPECT_FALSE(Shown(Balloons()[0]));
    // The hold affects only balloons that came after it began. Message 1 was on screen before and
    // has to stay visible.
    EXPECT_TRUE(Shown(Balloons()[1]));
    m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() & ~CSO::kChatHoldFlag);
    Frame(holdStart + 2.0f);
    // Ending the hold also resets the stored time to its marker value. A time left behind would go
    // on hiding newer balloons.
    EXPECT_FLOAT_EQ(o->ChatSceneObserver_GetHoldBackTime(), CSO::kNoHoldBack);
    EXPECT_TRUE(Shown(Balloons()[0]));
}

TEST_F(ChatSceneObserverTest, HeadPilesStandOverTheirSendersWithTheTailOnTheNewest)
{
    SGS_User* bob = Avatar(12, {-1.0f, 0.0f, 0.0f});
    SGS_User* cid = Avatar(13, {1.0f, 0.0f, 0.0f});
    CSO* o = Start(1);
    Say(1, 12);
    Say(2, 13);
    Say(3, 12);
    o->ChatSceneObserver_Rebuild(1, 0);
    Frame(1.0f);
    Frame(2.0f);
    ASSERT_EQ(Balloons().size(), 3u);
    AUI_Balloon* newestBob = Balloons()[0];
    AUI_Balloon* cidLine = Balloons()[1];
    AUI_Balloon* olderBob = Balloons()[2];
    const MAT_Vector3 bobHead = Head(bob), cidHead = Head(cid);
    // The newest balloon's bottom stands 36 pixels above its sender's head.
    EXPECT_NEAR(newestBob->Balloon_GetWindow()->m_Position.y, std::floor(bobHead.y - 36.0f), 1.0f);
    EXPECT_NEAR(newestBob->Balloon_GetWindow()->m_Position.x, std::floor(bobHead.x), 1.0f);
    EXPECT_NEAR(cidLine->Balloon_GetWindow()->m_Position.x, std::floor(cidHead.x), 1.0f);
    // The older line of bob's stands on top of the newer one: gap -11 and half a pixel.
    const CSO::Placement* newest = PlacementOf(newestBob);
    const CSO::Placement* older = PlacementOf(olderBob);
    ASSERT_NE(newest, nullptr);
    ASSERT_NE(older, nullptr);
    // With a newest balloon of height 40 at y = 300, the older one stands at 300 + 11 - 40 - 0.5 =
    // 270.5. The negative gap lets the two windows overlap by about 10 pixels.
    EXPECT_NEAR(older->position.y, newest->position.y + 11.0f - newest->height - 0.5f, 1e-3f);
    // Only the newest head balloon has a tail; on the left of the anchor it points from 0.45.
    EXPECT_EQ(newest->moveStyle, 3);
    // This is the newest line of its own sender but not of the whole list, so it gets the style
    // without a tail.
    EXPECT_EQ(PlacementOf(cidLine)->moveStyle, 2);
    for (AUI_Balloon* b : Balloons()) EXPECT_TRUE(Shown(b));
}

TEST_F(ChatSceneObserverTest, ColumnsStackFromTheBaseLineWithinTheCapacity)
{
    Avatar(12, {0.0f, 0.0f, 0.0f});
    CSO* o = Start(0, 1);
    // With n = 1 a column has room for 6, so ids 8 down to 3 are placed. The own line is id 3, the
    // oldest that still fits, so both x positions below are covered.
    for (uint64_t id = 1; id <= 8; ++id) Say(id, id == 3 ? 7 : 12);
    o->ChatSceneObserver_Rebuild(1, 0);
    Frame(1.0f);
    ASSERT_EQ(Balloons().size(), 6u);
    const std::vector<CSO::Placement>& placed = o->ChatSceneObserver_GetPlacements();
    ASSERT_FALSE(placed.empty());
    float m = o->ChatSceneObserver_GetBaseLineY(0, 0);
    for (size_t i = 0; i < placed.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(placed[i].position.y, m, 1e-3f);
        const bool own = placed[i].balloon->m_SenderId == 7;
        // A balloon 100 wide stands at -3 + 50 = 47 from the left edge of the screen, an own one
        // 30 further in at 77. The anchor is subtracted because placements are relative to the
        // window.
        EXPECT_NEAR(placed[i].position.x, -Anchor().x - 3.0f + placed[i].width / 2 + (own ? 30.0f : 0.0f),
                    1e-3f);
        // The next balloon starts above this one's top: a height of 40 moves the line up by -11 +
        // 40 + 0.5 = 29.5.
        m -= -11.0f + placed[i].height + 0.5f;
    }
    // A balloon whose bottom is above the top of the screen is hidden.
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(Shown(placed[i].balloon), placed[i].boxB[3] + Anchor().y >= 0.0f) << i;
}

TEST_F(ChatSceneObserverTest, ColoursScalesAndStillPairRequests)
{
    SGS_User* bob = Avatar(12, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(bob, nullptr);
    // The own user needs an avatar here. Without one the message would count as sent by somebody
    // absent, like the one of user 44, and the colours could not be told apart.
    ASSERT_NE(Avatar(7, {1.0f, 0.0f, 0.0f}), nullptr);
    CSO* o = Start(4);
    SGC_ChatMessage* own = Say(1, 7);
    SGC_ChatMessage* absent = Say(2, 44);
    SGC_ChatMessage* pair = Say(3, 12);
    o->ChatSceneObserver_Rebuild(1, 0);
    // The type is changed after the rebuild, so the balloon stays the same and the scale must come
    // from the message as the layout pass finds it.
    pair->m_Type = SGC_ChatMessage::MT_PAIR_ANIM_REQUEST;
    // The answer time is measured in application seconds, not in the scene time given to Frame. A
    // thousand seconds of margin keep the request open even on a slow machine.
    pair->m_PairAnimationTime = float(OS_GetApplicationSeconds()) + 1000.0f;
    Frame(1.0f);
    const auto colourOf = [&](SGC_ChatMessage* m)
    {
        for (const CSO::Placement& p : o->ChatSceneObserver_GetPlacements())
            if (p.balloon->Balloon_GetMessage() == m) return p.colour;
        ADD_FAILURE() << "no placement";
        return PIG_Color::RGBA_F32{};
    };
    const PIG_Color::RGBA_F32 a = colourOf(absent);
    EXPECT_FLOAT_EQ(a.r, 0.9f);
    EXPECT_FLOAT_EQ(a.a, 0.85f);
    const PIG_Color::RGBA_F32 mine = colourOf(own);
    EXPECT_FLOAT_EQ(mine.r, 0.529412f);
    EXPECT_FLOAT_EQ(mine.b, 0.980392f);
    // The request within its answer time grows by 1.15.
    EXPECT_FLOAT_EQ(Balloons()[0]->Balloon_GetWindow()->m_Scale.x, 1.15f);
    // A rejected one after its time shrinks to 0.7.
    pair->m_Type = SGC_ChatMessage::MT_PAIR_ANIM_REJECTED;
    pair->m_PairAnimationTime = 0.0f;
    Frame(1.1f);
    EXPECT_FLOAT_EQ(Balloons()[0]->Balloon_GetWindow()->m_Scale.x, 0.7f);
}

TEST_F(ChatSceneObserverTest, OverlapsPushLaterRecordsAboveEarlierOnes)
{
    // Kind 1: two present senders apart stay side by side; kind 2 piles every balloon.
    Avatar(12, {-3.0f, 0.0f, 0.0f});
    Avatar(13, {3.0f, 0.0f, 0.0f});
    for (int32_t kind : {1, 2})
    {
        SCOPED_TRACE(kind);
        // The avatars were added to the chat of SetUp, so each new chat needs both users named
        // again.
        NewChat(uint64_t(300 + kind), {12, 13});
        CSO* o = Start(kind);
        Say(uint64_t(kind * 10 + 1), 12);
        Say(uint64_t(kind * 10 + 2), 13);
        o->ChatSceneObserver_Rebuild(1, 0);
        Frame(1.0f);
        const std::vector<CSO::Placement>& placed = o->ChatSceneObserver_GetPlacements();
        // boxA is the balloon's box before the overlaps are resolved and boxB the one after. Equal
        // bottoms mean that it was not moved; in kind 2 the second one's bottom may reach at most
        // 11 pixels below the first one's top.
        ASSERT_EQ(placed.size(), 2u);
        if (kind == 1)
            EXPECT_FLOAT_EQ(placed[1].boxB[3], placed[1].boxA[3]);
        else
            EXPECT_LE(placed[1].boxB[3], placed[0].boxB[1] + 11.0f);
    }
}

TEST_F(ChatSceneObserverTest, HostileHeadPositionsEndWithinThePassLimit)
{
    SGS_User* bob = Avatar(12, {0.0f, 0.0f, 0.0f});
    SGS_User* cid = Avatar(13, {0.0f, 0.0f, 0.0f});
    CSO* o = Start(2, 10);
    for (uint64_t id = 1; id <= 20; ++id) Say(id, id % 2 ? 12 : 13);
    o->ChatSceneObserver_Rebuild(1, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const MAT_Vector3& at :
         {MAT_Vector3{nan, nan, nan}, MAT_Vector3{1e30f, -1e30f, 1e30f}, MAT_Vector3{-1e30f, 1e30f, -1e30f}})
    {
        bob->Body_SetPosition(at, 0);
        // The second head goes the opposite way in z, so the two targets lie far apart as well as
        // far out.
        cid->Body_SetPosition(MAT_Vector3{at.x, at.y, -at.z}, 0);
        // The log is emptied each round, so a warning found below belongs to this position.
        m_Log.m_Lines.clear();
        Frame(m_Now + 0.1f);
        EXPECT_LE(o->ChatSceneObserver_GetPlacements().size(), 20u);
        // Positions that never settle end at the limit with a warning.
        if (at.x != at.x)
        {
            // NaN is the one value that differs from itself, which is how this round is
            // recognised. The huge but finite positions need not give a warning; they only have to
            // end with at most 2 * 10 = 20 records.
            EXPECT_TRUE(m_Log.Has("ChatSceneObserver_ResolveOverlaps"));
        }
    }
}

// ---- background and hit test ----

TEST_F(ChatSceneObserverTest, TheBackgroundFollowsKindPointerAndButtons)
{
    Avatar(12, {0.0f, 0.0f, 0.0f});
    const struct
    {
        int32_t kind;
        float x, y;
        int32_t shown;
    } cases[] = {
        {4, 900.0f, 10.0f, 1},  {5, 900.0f, 10.0f, 1},  {6, -5.0f, -5.0f, 1},  {1, 10.0f, 10.0f, 0},
        {2, 10.0f, 10.0f, 0},   {0, 100.0f, 10.0f, 1},  {0, 200.0f, 10.0f, 0}, {3, 1200.0f, 10.0f, 1},
        {3, 1000.0f, 10.0f, 0}, {0, 100.0f, 800.0f, 0}, {0, -1.0f, 10.0f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " at " + std::to_string(c.x));
        CSO* o = Start(c.kind);
        Say(uint64_t(100 + c.kind), 12);
        o->ChatSceneObserver_Rebuild(1, 0);
        // The pointer is set before the frame because the update decides the panel from it. Kinds
        // 4 to 6 ignore it. Kind 0 needs it within 0 to 153.6 and kind 3 within 1126.4 to 1280,
        // both also within the height of 720.
        m_Scene->Scene_GetPick().m_Position = MAT_Vector2{c.x, c.y};
        Frame(1.0f);
        EXPECT_EQ(o->ChatSceneObserver_IsBackgroundShown(), c.shown);
        EXPECT_EQ(o->ChatSceneObserver_GetBackWindow()->state == USI_Node_Window::STATE_SHOWN, c.shown == 1);
    }
    // Scrolled back by a fraction: the panel going off returns to the newest.
    CSO* o = Start(0);
    for (uint64_t id = 200; id < 205; ++id) Say(id, 12);
    o->ChatSceneObserver_Rebuild(1, 0);
    // A turn of 1.0 is less than the notch of 1.2, so the view stands between two messages. The
    // pointer at x = 600 is then outside the column, and the frame must set the offset back to 0.
    o->ChatSceneObserver_ScrollByWheel(1.0f);
    ASSERT_GT(o->ChatSceneObserver_GetScrollOffset(), 0.0f);
    m_Scene->Scene_GetPick().m_Position = MAT_Vector2{600.0f, 10.0f};
    Frame(1.0f);
    EXPECT_FLOAT_EQ(o->ChatSceneObserver_GetScrollOffset(), 0.0f);
}

TEST_F(ChatSceneObserverTest, HitTestAroundTheColumnAndTheBaseLine)
{
    CSO* o = Start(4);
    EXPECT_EQ(o->ChatSceneObserver_HitTest(PIG_Point{10, 10}), 0); // no background yet
    Say(1, 12);
    o->ChatSceneObserver_Rebuild(1, 0);
    Frame(1.0f);
    ASSERT_EQ(o->ChatSceneObserver_IsBackgroundShown(), 1);
    const struct
    {
        // The borders belong to the area: 256 and 720 still hit, while 257 and 721 miss, as does
        // any negative coordinate.
        int32_t x, y, hit;
    } cases[] = {{0, 0, 1},    {256, 0, 1},   {257, 0, 0},  {-1, 10, 0},
                 {100, -1, 0}, {100, 720, 1}, {100, 721, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(o->ChatSceneObserver_HitTest(PIG_Point{c.x, c.y}), c.hit) << c.x << "," << c.y;
}

// ---- pokes ----

TEST_F(ChatSceneObserverTest, PokesStackOnTheirTargetAndFlyThere)
{
    SGS_User* bob = Avatar(12, {-1.0f, 0.0f, 0.0f});
    SGS_User* cid = Avatar(13, {1.0f, 0.0f, 0.0f});
    CSO* o = Start(1);
    PIG_Bitmap32 picture;
    picture.Reconstruct(8, 4);
    PIG_Bitmap32 empty;
    // Neither a null picture nor one without pixels may make a poke. Both calls come before the
    // seeding, so they cannot disturb the random numbers compared below.
    o->ChatSceneObserver_CreatePoke(0.0f, {12, 0}, {13, 0}, nullptr, PIG_Point{8, 4}, 10.0f, 1.0f);
    o->ChatSceneObserver_CreatePoke(0.0f, {12, 0}, {13, 0}, &empty, PIG_Point{8, 4}, 10.0f, 1.0f);
    EXPECT_TRUE(o->ChatSceneObserver_GetPokes().empty());

    MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Seed(1234);
    // A second generator with the same seed predicts the shared one. The test must draw in the
    // same order and number as CreatePoke, so a change to the draws there has to be repeated here.
    MAT_RNG_Uniform expected(1234);
    const auto draw = [&] { return float(double(expected.RNG_Uniform_Next()) / 4294967296.0); };
    o->ChatSceneObserver_CreatePoke(0.0f, {12, 0}, {13, 0}, &picture, PIG_Point{80, 40}, 10.0f, 2.0f);
    ASSERT_EQ(o->ChatSceneObserver_GetPokes().size(), 1u);
    const CSO::Poke* first = o->ChatSceneObserver_GetPokes()[0];
    EXPECT_FLOAT_EQ(first->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(first->width, 160.0f);
    EXPECT_FLOAT_EQ(first->height, 80.0f);
    // The offset lifts the poke by half its height, 80 / 2 = 40, so that its lower edge rests on
    // the target.
    EXPECT_FLOAT_EQ(first->offset.y, -40.0f);
    EXPECT_EQ(std::signbit(first->offset.x), draw() < 0.5f);
    EXPECT_EQ(Narrow(first->window->m_Name), "PokeWindow");

    // A second poke on cid: the first goes up by the average height and a random part, and aside.
    const float firstSide = first->offset.x;
    o->ChatSceneObserver_CreatePoke(0.0f, {13, 0}, {}, &picture, PIG_Point{80, 40}, 10.0f, 1.0f);
    ASSERT_EQ(o->ChatSceneObserver_GetPokes().size(), 2u);
    const CSO::Poke* second = o->ChatSceneObserver_GetPokes()[1];
    // This value is drawn only to keep both generators in step; it belongs to the new poke, and
    // the next two move the first one.
    draw(); // the new poke's side
    const float r = draw(), rs = draw();
    // The sum comes to -80 - 5r: the average height is (40 + 80) / 2 = 60 and the random part at
    // most 40 / 8 = 5. With r = 0.5 the first poke goes to -82.5.
    EXPECT_NEAR(first->offset.y, -40.0f + (-20.0f) - (-40.0f) - ((40.0f + 80.0f) / 2 + r * 40.0f / 8) + 0.0f,
                1e-3f);
    // The distance aside lies between a sixth and a third of the width of 160, so between 26.67
    // and 53.33; rs = 0.5 gives 40.
    EXPECT_NEAR(std::fabs(first->offset.x), 160.0f / 6 + rs * (160.0f / 3 - 160.0f / 6), 1e-3f);
    EXPECT_EQ(std::signbit(first->offset.x), std::signbit(firstSide));
    EXPECT_NE(std::signbit(second->offset.x), std::signbit(first->offset.x));
    EXPECT_EQ(second->target.userId, 13);

    // Flight: 1.5 s from bob to cid at 30 frames a second; the poke from cid to cid lands after 0.5 s.
    const MAT_Vector3 from = Head(bob), to = Head(cid) + first->offset;
    // This frame starts both flights at time 0. The states are 0 for waiting, 1 for flying and 2
    // for resting on the target.
    Frame(0.0f);
    EXPECT_EQ(first->state, 1);
    int frame = 1;
    // Frame 18 is at 0.6 s: past the short flight of 0.5 s, but not halfway through the other one
    // of 1.5 s, so the first poke must still be between the two heads.
    for (; frame <= 18; ++frame) Frame(float(frame) / 30.0f);
    EXPECT_EQ(second->state, 2);
    const float x = first->window->m_Position.x;
    EXPECT_GT(x, std::min(from.x, to.x));
    EXPECT_LT(x, std::max(from.x, to.x));
    // Frame 44 is at 1.467 s, the last one before the landing at 1.5 s.
    for (; frame <= 44; ++frame) Frame(float(frame) / 30.0f);
    EXPECT_EQ(first->state, 1);
    Frame(1.5f);
    EXPECT_EQ(first->state, 2);
    EXPECT_FLOAT_EQ(first->window->m_Position.x, std::floor(to.x));
    // Following: cid moves, the poke follows with half a second of lag.
    cid->Body_SetPosition({2.0f, 0.0f, 0.0f}, 0);
    const MAT_Vector3 moved = Head(cid) + first->offset;
    Frame(1.5f + 1.0f / 30.0f);
    // One frame after the move the poke must still be visibly behind. The 3 s of small steps that
    // follow give it time to catch up, well within its duration of 10 s.
    EXPECT_GT(std::fabs(first->window->m_Position.x - std::floor(moved.x)), 2.0f);
    for (frame = 2; frame <= 90; ++frame) Frame(1.5f + float(frame) / 30.0f);
    EXPECT_NEAR(first->window->m_Position.x, std::floor(moved.x), 1.0f);
    EXPECT_EQ(first->window->m_Position.x, std::floor(first->window->m_Position.x));
    // After their duration the pokes go, their windows queued for deletion.
    USI_Node_Window* window = first->window;
    // The window pointer was saved because the poke itself is deleted in this frame. The window is
    // only queued, so its parent can still be read until the device collects it.
    Frame(10.5f);
    EXPECT_TRUE(o->ChatSceneObserver_GetPokes().empty());
    EXPECT_EQ(window->m_Parent, nullptr);
}

TEST_F(ChatSceneObserverTest, APokeWaitsForItsAvatarAndKeepsItsOwnPicture)
{
    CSO* o = Start(1);
    auto picture = std::make_unique<PIG_Bitmap32>();
    picture->Reconstruct(4, 4);
    o->ChatSceneObserver_CreatePoke(0.0f, {12, 0}, {}, picture.get(), PIG_Point{4, 4}, 10.0f, 1.0f);
    ASSERT_EQ(o->ChatSceneObserver_GetPokes().size(), 1u);
    const CSO::Poke* poke = o->ChatSceneObserver_GetPokes()[0];
    // The asset goes while the poke waits: the poke's bitmap shows its own copy.
    picture.reset();
    // Without an avatar for user 12 there is no place to start from, so the poke stays in state 0
    // instead of being dropped.
    Frame(1.0f);
    EXPECT_EQ(poke->state, 0);
    auto* bitmap = USI_Node_Bitmap::DynamicCast(poke->window->FindNodeByName(MOS_StringTemp(u"PokeBitmap")));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->SourceBitmap, &poke->picture);
    EXPECT_EQ(bitmap->SourceBitmap->Bitmap_GetSize().x, 4);
    Avatar(12, {0.0f, 0.0f, 0.0f});
    Frame(1.1f);
    EXPECT_EQ(poke->state, 1);
}

TEST(AuiCubicMotion, PlannedMotionsReachTheirEnd)
{
    AUI_CubicMotion motion;
    const MAT_Vector3 pa{1.0f, -2.0f, 3.0f}, va{4.0f, 0.5f, -1.0f}, pb{10.0f, 20.0f, -30.0f};
    // The motion starts at time 2 and lasts 1.5, so it is checked at 2 and at 3.5. It takes over
    // the starting velocity but always ends at rest, hence the zeros expected for v.
    motion.CubicMotion_Plan(2.0f, pa, va, pb, 1.5f);
    MAT_Vector3 p, v;
    motion.CubicMotion_Evaluate(2.0f, p, &v);
    EXPECT_NEAR(p.x, pa.x, 1e-4f);
    EXPECT_NEAR(v.y, va.y, 1e-4f);
    motion.CubicMotion_Evaluate(3.5f, p, &v);
    EXPECT_NEAR(p.x, pb.x, 1e-3f);
    EXPECT_NEAR(p.y, pb.y, 1e-3f);
    EXPECT_NEAR(p.z, pb.z, 1e-3f);
    EXPECT_NEAR(v.x, 0.0f, 1e-3f);
    EXPECT_NEAR(v.z, 0.0f, 1e-3f);
    // A duration within 2^-20: the rest record at the end.
    motion.CubicMotion_Plan(5.0f, pa, va, pb, 1.0f / 2097152.0f);
    // The duration used is 2^-21, below the limit. Dividing by it would give enormous values, so
    // the end is stored directly, and the comparison can be exact because nothing is calculated.
    EXPECT_EQ(motion.position, pb);
    EXPECT_EQ(motion.velocity, (MAT_Vector3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(motion.jerk, (MAT_Vector3{0.0f, 0.0f, 0.0f}));
}

// ---- forwarding and release ----

TEST_F(ChatSceneObserverTest, BalloonEventsAreForwardedUnderTheirNames)
{
    CSO* o = Start(4);
    SGC_ChatMessage* m = Say(1, 12);
    o->ChatSceneObserver_Rebuild(1, 0);
    ASSERT_EQ(Balloons().size(), 1u);
    AUI_Balloon* b = Balloons()[0];
    m_Trace->Take();
    // All events are fired at a plain text balloon, although only the menu reaches the trace.
    // Connecting every event for every type would show up here as extra lines.
    b->WhisperBalloonClicked.Event_Fire(12);
    b->BrowseImages.Event_Fire(m);
    b->LinkBalloonClicked.Event_Fire(m);
    b->BalloonMenuRootClicked.Event_Fire(m);
    b->PairAnimationAccept.Event_Fire(m);
    b->PairAnimationReject.Event_Fire(m);
    b->PairAnimationTimeout.Event_Fire(m);
    b->PairAnimationPlay.Event_Fire(m);
    // A text balloon is connected only to the touch and the menu.
    EXPECT_EQ(m_Trace->Take(), (std::vector<std::string>{"menu 1"}));

    // Every type's events, through the balloons made for them.
    SGC_ChatMessage* whisper = Say(2, 12, R"({"t":"psst"})");
    whisper->m_Type = SGC_ChatMessage::MT_TEXT_WHISPERED;
    SGC_ChatMessage* link = Say(3, 12);
    link->m_Type = SGC_ChatMessage::MT_LINK_ROOM;
    SGC_ChatMessage* pair = Say(4, 12);
    pair->m_Type = SGC_ChatMessage::MT_PAIR_ANIM_REQUEST;
    SGC_ChatMessage* file = Say(5, 12);
    file->m_Type = SGC_ChatMessage::MT_FILE;
    // The connections depend on the type a balloon is made for, so the types are set before this
    // rebuild. Changing them later would leave balloons with the connections of a text line.
    o->ChatSceneObserver_Rebuild(1, 0);
    m_Trace->Take();
    const auto balloonOf = [&](SGC_ChatMessage* message)
    {
        for (AUI_Balloon* x : Balloons())
            if (x->Balloon_GetMessage() == message) return x;
        return static_cast<AUI_Balloon*>(nullptr);
    };
    ASSERT_NE(balloonOf(whisper), nullptr);
    balloonOf(whisper)->WhisperBalloonClicked.Event_Fire(12);
    balloonOf(file)->BrowseImages.Event_Fire(file);
    balloonOf(link)->LinkBalloonClicked.Event_Fire(link);
    AUI_Balloon* request = balloonOf(pair);
    request->PairAnimationAccept.Event_Fire(pair);
    request->PairAnimationReject.Event_Fire(pair);
    request->PairAnimationTimeout.Event_Fire(pair);
    request->PairAnimationPlay.Event_Fire(pair);
    // The balloon's own event carries three values; the observer puts the balloon itself in front
    // and remembers it as touched. A first value of 0, as fired below, clears that memory again.
    request->BalloonTouched.Event_Fire(1, pair, 1);
    EXPECT_EQ(m_Trace->Take(),
              (std::vector<std::string>{"whisper 12", "browse 5", "link 3", "accept 4", "reject 4",
                                        "timeout 4", "play 4 0", "touched 1 4 1"}));
    EXPECT_EQ(m_Trace->touchedBalloon, request);
    EXPECT_EQ(o->ChatSceneObserver_GetLayout().touched.Get(), request);
    request->BalloonTouched.Event_Fire(0, pair, 1);
    EXPECT_EQ(o->ChatSceneObserver_GetLayout().touched.Get(), nullptr);
    m_Trace->Take();

    // Without connections nothing is fired.
    for (auto& handler : m_Trace->h) handler.Handler_DisconnectAll();
    // Firing with every listener gone must be harmless. The balloon is still connected to the
    // observer, but the observer has nobody to pass the event on to.
    request->PairAnimationAccept.Event_Fire(pair);
    EXPECT_TRUE(m_Trace->Take().empty());
}

TEST_F(ChatSceneObserverTest, ReleaseLetsEverythingGo)
{
    Avatar(12, {0.0f, 0.0f, 0.0f});
    CSO* o = Start(1);
    for (uint64_t id = 1; id <= 4; ++id) Say(id, 12);
    o->ChatSceneObserver_Rebuild(1, 0);
    Balloons()[0]->Balloon_GetMessage()->m_StateFlags |= SGC_ChatMessage::FLAG_CHANGED;
    o->ChatSceneObserver_Rebuild(0, 0); // one balloon retired in this frame
    PIG_Bitmap32 picture;
    picture.Reconstruct(4, 4);
    o->ChatSceneObserver_CreatePoke(0.0f, {12, 0}, {}, &picture, PIG_Point{4, 4}, 10.0f, 1.0f);
    // Both windows are remembered now because the getters return null after the release, while the
    // windows themselves live on in the layout.
    USI_Node_Window* balloons = o->ChatSceneObserver_GetBalloonArrayWindow();
    USI_Node_Window* pokes = o->ChatSceneObserver_GetPokeArrayWindow();
    const int32_t count = AUI_Balloon::GetStaticClass()->Class_GetInstanceCount(0);
    o->ChatSceneObserver_Release();
    // Four listed balloons and the one just retired make 5. Counting instances shows that they are
    // really deleted, not merely taken off the lists.
    EXPECT_EQ(AUI_Balloon::GetStaticClass()->Class_GetInstanceCount(0), count - 5);
    EXPECT_EQ(o->ChatSceneObserver_GetScene(), nullptr);
    EXPECT_EQ(o->ChatSceneObserver_GetChat(), nullptr);
    EXPECT_TRUE(o->ChatSceneObserver_GetBalloons().empty());
    EXPECT_TRUE(o->ChatSceneObserver_GetRetired().empty());
    EXPECT_TRUE(o->ChatSceneObserver_GetPokes().empty());
    EXPECT_EQ(balloons->observer.Get(), nullptr);
    EXPECT_EQ(pokes->observer.Get(), nullptr);
    EXPECT_NE(balloons->state, USI_Node_Window::STATE_SHOWN);
    EXPECT_EQ(o->ChatSceneObserver_GetBalloonArrayWindow(), nullptr);
    // A frame after the release has to pass without touching the scene or the chat that were let
    // go.
    Frame(1.0f);
    USI_Device::GetInstance()->GarbageCollect();
}

TEST_F(ChatSceneObserverTest, HostileChatsAvatarsAndPokes)
{
    // 10,000 participants with ids beyond 32 bits, 100,000 messages.
    SGS_User* bob = Avatar(12, {0.0f, 0.0f, 0.0f});
    auto* rows = m_Chat->FindNode<DAB_U64>(u"participants");
    ASSERT_NE(rows, nullptr);
    rows->Value_SetCount(10001);
    // Row 0 is left as it was. The ids are 2^40 + i, so cutting one to 32 bits leaves i: row 12
    // would become user 12, who is present in the scene.
    for (int32_t i = 1; i <= 10000; ++i) rows->U64_SetValue((uint64_t(1) << 40) + uint64_t(i), i);
    CSO* o = Start(1, 10);
    // Every third message comes from user 99, who has no avatar. Whatever the length of the chat,
    // the list ends at 3 * 10 = 30 balloons.
    for (uint64_t id = 1; id <= 100000; ++id) Say(id, id % 3 ? 12 : 99);
    o->ChatSceneObserver_Rebuild(1, 0);
    EXPECT_EQ(Balloons().size(), 30u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const MAT_Vector3& at :
         {MAT_Vector3{nan, 0.0f, 0.0f}, MAT_Vector3{1e30f, 1e30f, 0.0f}, MAT_Vector3{-1e30f, -1e30f, -1e30f}})
    {
        bob->Body_SetPosition(at, 0);
        Frame(m_Now + 0.1f);
    }
    m_Options->Options_SetPokeSizeScale(MAT_Vector3{1e6f, 1e6f, 1e6f});
    PIG_Bitmap32 picture;
    picture.Reconstruct(2, 2);
    // The sizes go far beyond what a 32-bit integer holds, and the target 99 has no avatar. With a
    // duration of 1e30 neither poke may expire in the 2.5 s of frames below, so both must still be
    // there.
    o->ChatSceneObserver_CreatePoke(m_Now, {12, 0}, {99, 0}, &picture, PIG_Point{65535, 65535}, 1e30f, 1e6f);
    o->ChatSceneObserver_CreatePoke(m_Now, {12, 0}, {12, 0}, &picture, PIG_Point{65535, 65535}, 1e30f, 1.0f);
    for (int i = 0; i < 5; ++i) Frame(m_Now + 0.5f);
    EXPECT_EQ(o->ChatSceneObserver_GetPokes().size(), 2u);
}
