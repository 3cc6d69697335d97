// Avatar and item labels in the start scene of the real application window and render device, with
// the users and items of a room entered at the room test server: two scripted users' name plates and
// flags show for six seconds after their visuals appear, then hide, and show again at their
// visuals' anchor points while F1 is held, pressed and released through the application window's
// key messages; a typing notice shows the typing mark and the user's next line hides it; the own DJ
// seat shows its station pointer until the own user sits on it (the seat's lock granted by the
// room); a door's info label is drawn at half size with the option on and at full size with the
// scene's input focus, and a click on the label through the window asks for the door's room. Pixel
// probes compare the drawn screen with the pictures of the generated skin and with the screen
// before the labels showed.
#include "windows/scene_window_world.h"

#include "application/src/application_main/sgb_factory.h"
#include "asset/kinds/sga_visual.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_database.h"
#include "data/dab_value.h"
#include "net/net_transport_client_ipw_txt.h"
#include "presence/sgd_object.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_presence_services.h"
#include "protocol/anw_protocol_line.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_item_embeds.h"
#include "support/given_asset_visual.h"
#include "support/narrow.h"
#include "support/presence_roles_stand_ins.h"
#include "support/room_lines.h"
#include "support/room_test_server.h"
#include "ui/usi_node_window.h"
#include "window/vis_viewport.h"
#include "windows/sgs_label.h"
#include "windows/sgs_object_info_label.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace desk = port::desktop;
using LabelCapText = MOS_StringT<24, 1>;

LabelCapText LabelCapW(const std::string& text)
{
    return LabelCapText(std::u16string(text.begin(), text.end()).c_str());
}

// A seat of the room: an item visual of the seat kind.
class LabelCapSeat : public TST_GivenAssetVisual
{
    RTTI_DECLARE_CLASS_INLINE(LabelCapSeat, "TST_LabelCapSeat", TST_GivenAssetVisual)

public:
    void MakeSeat() { m_Kind = VK_SEAT; }
};

// The room lines the session received, and the rooms a door asked for.
class LabelCapWatch : public RTTI_Node, public RoomLines
{
public:
    void OnLine(const EVS_RecordT<LabelCapText, LabelCapText>& r) { lines.push_back(Narrow(r.Arg<1>())); }
    void OnRoomLink(const EVS_RecordT<>&) { ++roomLinks; }
    int roomLinks = 0;
    EVS_HandlerTemplate<LabelCapWatch> handlers[2];
};

constexpr int32_t kOwnId = 5, kSeatId = 40, kDoorItemId = 41;
// The generated marks' disc colours: the typing, away, avatar pointer and beginner's trophy marks.
constexpr std::array<int, 3> kTypingMark{70, 90, 120}, kAwayMark{240, 170, 30}, kAvatarPointer{40, 170, 230},
    kNoobTrophy{60, 170, 90};
// The generated flag of "de": bands of black, red and yellow from the top.
constexpr std::array<int, 3> kFlagTop{20, 20, 20}, kFlagMiddle{200, 30, 40}, kFlagBottom{250, 200, 30};
// The open DJ station pointer's colour.
constexpr std::array<int, 3> kOpenStationPointer{230, 40, 160};

class LabelCapability : public SceneWindowTest
{
protected:
    void SetUp() override
    {
        SceneWindowTest::SetUp();
        if (HasFatalFailure()) return;
        SGB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        factory->Factory_RegisterClass<TST_GivenAssetVisual>();
        factory->Factory_RegisterClass<LabelCapSeat>();
        auto* data = new SGA_Visual::Data();
        data->m_MeshBox.minimum = {-0.3f, -0.3f, 0.0f};
        data->m_MeshBox.maximum = {0.3f, 0.3f, 1.8f};
        m_Asset.Asset_SetLoadData(data);
        m_Asset.m_State = SGA_Asset::ASSET_STATE::loaded;
        // A child's figure, a third as tall.
        auto* small = new SGA_Visual::Data();
        small->m_MeshBox.minimum = {-0.1f, -0.1f, 0.0f};
        small->m_MeshBox.maximum = {0.1f, 0.1f, 0.6f};
        m_SmallAsset.Asset_SetLoadData(small);
        m_SmallAsset.m_State = SGA_Asset::ASSET_STATE::loaded;
        // The program's options, as the options template gives them.
        int32_t code = 0;
        DAB_Node* options = m_Graph.SceneGraph_GetDataBase()->DataBase_ReadNodeFromString(
            u"data.template.options", u"options", &code);
        ASSERT_TRUE(RTTI_IsKindOf(options, SGD_Options::GetStaticClass()));
        m_Options = static_cast<SGD_Options*>(options);
        m_Nodes.push_back(m_Options);
        TST_GetPresenceHost().options = [this] { return m_Options; };
        ASSERT_NO_FATAL_FAILURE(EnterRoom());
    }
    void TearDown() override
    {
        TST_GetPresenceHost().options = nullptr;
        DAB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        // Each visual with its labels before the room's data.
        for (auto it = m_Nodes.rbegin(); it != m_Nodes.rend(); ++it)
            if (DAB_Node* node = *it) factory->Factory_DeleteNode(&node, 0, 1);
        m_Nodes.clear();
        if (m_Session) m_Session->ChatSceneController_Stop();
        m_Watch.handlers[0].Handler_DisconnectAll();
        m_Watch.handlers[1].Handler_DisconnectAll();
        if (m_Holder) factory->Factory_DeleteNode(&m_Holder, 0, 1);
        m_Server.reset();
        SceneWindowTest::TearDown();
    }

    // The room 31 of the world with the own user 5, two scripted users to come, the own DJ seat and
    // a lamp; the program's room session logged in at the room test server and its cache read.
    void EnterRoom()
    {
        // The own user leads the room's experience: the scripted users are not its top-XP user.
        m_World.addUser({kOwnId, "me", "avatar-f", 0, 0, 20, 5000, ""});
        m_World.addUser({21, "ann", "avatar-f", 0, 0, 9, 0, "", "Ann"});
        m_World.addUser({22, "bob", "avatar-m", 0, 0, 9, 0, "", "Bob"});
        // Names of ten characters (shown whole) and of more (cut to seven and "...").
        m_World.addUser({23, "max", "avatar-m", 0, 0, 9, 0, "", "Maximilian"});
        m_World.addUser({24, "bart", "avatar-m", 0, 0, 9, 0, "", "Bartholomew Smith"});
        // A beginner below level 5: his labels show the trophy window.
        m_World.addUser({25, "cy", "avatar-m", 0, 0, 2, 0, "", "Cy"});
        worldtest::Room room;
        room.id = 31;
        room.name = "Lounge";
        room.owner = kOwnId;
        room.items.push_back({kSeatId, kOwnId, "deco", "dj-booth", "{\"posH\":[0,0,0],\"rotH\":[0,0,0]}",
                              "{\"djSeat\":{\"maxSongs\":3}}", 0, ""});
        room.items.push_back(
            {kDoorItemId, kOwnId, "deco", "lamp", "{\"posH\":[0,0,0],\"rotH\":[0,0,0]}", "", 0, ""});
        m_World.addRoom(room);
        const std::string token = m_World.issueToken(31, kOwnId);
        m_Server =
            std::make_unique<roomtest::RoomTestServer>(std::string(ANW_GetDefaultMessageKey()), m_World, 31);
        m_Server->setClock(1700000000000);

        SGB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        m_Holder = factory->Node_Create(u"dab_node", u"labelroom", 0);
        int32_t code = 0;
        DAB_Node* node = m_Graph.SceneGraph_GetDataBase()->DataBase_ReadNodeFromString(
            u"data.template.chatscenecontroller", u"room", &code);
        ASSERT_TRUE(RTTI_IsKindOf(node, SGD_ChatSceneController::GetStaticClass()));
        m_Holder->Node_ChildAttach(node);
        m_Session = static_cast<SGD_ChatSceneController*>(node);
        m_Session->Marshaler_SetTransportFactory(&NET_Transport_Client_IPW_Txt::Transport_Create);
        EVS_Connect(m_Session->GenericNETCallBack, m_Session, &m_Watch, m_Watch.handlers[0],
                    &LabelCapWatch::OnLine);
        m_Session->ChatSceneController_Start();

        ASSERT_NO_FATAL_FAILURE(RoomLinesEnter(m_Session, m_Watch, LabelCapW(m_Server->address()),
                                               LabelCapW(token), [this](auto done) { return Until(done); }));
        ASSERT_NE(m_Session->ChatSceneController_GetItem(kSeatId), nullptr);
    }
    // Beats of the scene with the session's heart-beat until the condition holds; bounded.
    template <class F> bool Until(F done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end)
        {
            m_Session->Heartbeat(25.0f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // A scripted user enters; his data from the room, with a country.
    SGD_User* Enters(int32_t id)
    {
        worldtest::User user;
        EXPECT_TRUE(m_World.user(id, user));
        m_Server->userEnters(user);
        SGD_User* data = nullptr;
        EXPECT_TRUE(Until([&] { return (data = m_Session->ChatSceneController_GetUser(id)) != nullptr; }));
        if (data) data->User_SetCountry(LabelCapText(u"de"));
        return data;
    }
    int ScreenWidth() const override { return 400; }
    int ScreenHeight() const override { return 360; }
    void Send(desk::SystemEvent::Kind kind, uint32_t key)
    {
        ASSERT_TRUE(PostWindowEvent(kind, 0, 0, key));
        Beats(1);
    }
    void Pointer(desk::SystemEvent::Kind kind, int x, int y)
    {
        ASSERT_TRUE(PostWindowEvent(kind, x, y));
        Beats(1);
    }
    template <class T = TST_GivenAssetVisual> T* Visual(const char16_t* name, float x, const char16_t* cls)
    {
        auto* visual =
            static_cast<T*>(m_Scene->Scene_CreateMember(cls, name, m_Scene->Scene_GetMemberNode()));
        EXPECT_NE(visual, nullptr);
        if (!visual) return nullptr;
        m_Nodes.push_back(visual);
        visual->Take(&m_Asset, m_Scene->Scene_GetRenderScene());
        visual->Body_SetPosition({x, 0.0f, 0.0f}, 0);
        return visual;
    }
    // A user's visual with its label (flag, typing mark and plate) started before the visual is loaded.
    SGS_Label* Avatar(SGD_User* user, float x)
    {
        if (!user) return nullptr;
        return Labelled(user,
                        (1ull << SGS_Label::LT_COUNTRY) | (1ull << SGS_Label::LT_TYPING) |
                            (1ull << SGS_Label::LT_USERNAME),
                        &m_Asset, {x, 0.0f, 0.0f});
    }
    // A visual of the asset at the point with its label of the types, started before the visual is
    // loaded; the visual, named by its place in m_Nodes (a member of a name in use is found, not
    // made), is the last of m_Nodes.
    SGS_Label* Labelled(SGD_User* user, uint64_t types, SGA_Visual* asset,
                        MAT_Vector3 at = {0.0f, 0.0f, 0.0f})
    {
        const std::u16string name = u"labelled" + std::u16string(1, char16_t(u'a' + m_Nodes.size()));
        auto* visual = static_cast<TST_GivenAssetVisual*>(m_Scene->Scene_CreateMember(
            u"TST_GivenAssetVisual", name.c_str(), m_Scene->Scene_GetMemberNode()));
        EXPECT_NE(visual, nullptr);
        if (!visual) return nullptr;
        m_Nodes.push_back(visual);
        auto* label = static_cast<SGS_Label*>(m_Scene->Scene_CreateMember(u"SGS_Label", u"0", visual));
        EXPECT_NE(label, nullptr);
        if (!label) return nullptr;
        label->Label_Start(types, visual, user);
        visual->Take(asset, m_Scene->Scene_GetRenderScene());
        visual->Body_SetPosition(at, 0);
        return label;
    }
    // The last visual of m_Nodes goes, with its label.
    void DropLast()
    {
        DAB_Node* node = m_Nodes.back();
        m_Nodes.pop_back();
        m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&node, 0, 1);
        Beats(4);
    }
    static bool Shows(SGS_Label* label, int32_t type)
    {
        const USI_Node_Window* window = label->Label_GetTypeWindow(type);
        return window && (window->state == USI_Node_Window::STATE_SHOWN ||
                          window->state == USI_Node_Window::STATE_SHOWING);
    }
    // The visual's anchor of the kind on the screen, floored.
    static PIG_Point Anchor(SGS_Visual* visual, int32_t kind)
    {
        MAT_Vector3 anchor{0.0f, 0.0f, 0.0f};
        EXPECT_EQ(visual->Visual_GetAnchorPoint(anchor, kind, 1), 1);
        return {int32_t(std::floor(anchor.x)), int32_t(std::floor(anchor.y))};
    }
    // Where the point (x, y) of the window's node is drawn on the screen.
    static PIG_Point OnScreen(SGS_Menu* menu, const char16_t* node, float x, float y)
    {
        USI_Node_Window* window = menu ? menu->Menu_GetWindow() : nullptr;
        USI_Node* found = window ? window->FindNodeByName(MOS_StringTemp(node)) : nullptr;
        EXPECT_NE(found, nullptr) << Narrow(node);
        if (!found) return {-1, -1};
        MAT_CoordinateSystem world;
        found->GetWorldTransform(world);
        const MAT_Vector3 p = world.CoordinateSystem_Transform(MAT_Vector3{x, y, 0.0f});
        return {int32_t(std::floor(p.x)), int32_t(std::floor(p.y))};
    }
    static std::array<int, 3> At(const PIG_Bitmap32& shot, PIG_Point p)
    {
        if (p.x < 0 || p.y < 0 || p.x >= shot.Bitmap_GetWidth() || p.y >= shot.Bitmap_GetHeight())
        {
            ADD_FAILURE() << "(" << p.x << ", " << p.y << ") is off the screen";
            return {-1, -1, -1};
        }
        return CaptureRgb(shot, p.x, p.y);
    }
    // The flag of "de" drawn: down its middle column, its black, red and yellow bands in this order.
    static ::testing::AssertionResult FlagDrawn(const PIG_Bitmap32& shot, SGS_Label* label)
    {
        const std::array<int, 3> bands[] = {kFlagTop, kFlagMiddle, kFlagBottom};
        size_t next = 0;
        std::string seen;
        for (int y = -8; y < 20 && next < 3; ++y)
        {
            const PIG_Point p = OnScreen(label, u"CountryBitmap", 8.0f, float(y));
            if (p.x < 0 || p.y < 0 || p.x >= shot.Bitmap_GetWidth() || p.y >= shot.Bitmap_GetHeight())
                continue;
            const std::array<int, 3> got = CaptureRgb(shot, p.x, p.y);
            seen +=
                " " + std::to_string(got[0]) + "," + std::to_string(got[1]) + "," + std::to_string(got[2]);
            if (Near(shot, p, bands[next])) ++next;
        }
        if (next == 3) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "bands found " << next << ":" << seen;
    }
    // How many pixels of the square of the radius around the point differ from the plain screen, and
    // how many of them are near the colour.
    static std::pair<int, int> Drawn(const PIG_Bitmap32& shot, const PIG_Bitmap32& plain, PIG_Point centre,
                                     int radius, std::array<int, 3> colour = {-100, -100, -100})
    {
        int differ = 0, coloured = 0;
        for (int y = centre.y - radius; y <= centre.y + radius; ++y)
            for (int x = centre.x - radius; x <= centre.x + radius; ++x)
            {
                if (x < 0 || y < 0 || x >= shot.Bitmap_GetWidth() || y >= shot.Bitmap_GetHeight()) continue;
                const std::array<int, 3> got = CaptureRgb(shot, x, y);
                if (got == CaptureRgb(plain, x, y)) continue;
                ++differ;
                coloured += std::abs(got[0] - colour[0]) <= 8 && std::abs(got[1] - colour[1]) <= 8 &&
                            std::abs(got[2] - colour[2]) <= 8;
            }
        return {differ, coloured};
    }
    // The drawn pixel is the colour within a step of the blending.
    static ::testing::AssertionResult Near(const PIG_Bitmap32& shot, PIG_Point p, std::array<int, 3> colour)
    {
        const int x = p.x, y = p.y;
        if (x < 0 || y < 0 || x >= shot.Bitmap_GetWidth() || y >= shot.Bitmap_GetHeight())
            return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is off the screen";
        const std::array<int, 3> got = CaptureRgb(shot, x, y);
        for (int i = 0; i < 3; ++i)
            if (std::abs(got[size_t(i)] - colour[size_t(i)]) > 8)
                return ::testing::AssertionFailure()
                       << "(" << x << ", " << y << ") is " << got[0] << " " << got[1] << " " << got[2]
                       << ", not " << colour[0] << " " << colour[1] << " " << colour[2];
        return ::testing::AssertionSuccess();
    }

    SGA_Visual m_Asset, m_SmallAsset;
    std::vector<DAB_Node*> m_Nodes;
    SGD_Options* m_Options = nullptr;
    worldtest::World m_World;
    std::unique_ptr<roomtest::RoomTestServer> m_Server;
    DAB_Node* m_Holder = nullptr;
    SGD_ChatSceneController* m_Session = nullptr;
    LabelCapWatch m_Watch;
};

} // namespace

TEST_F(LabelCapability, PlatesShowForSixSecondsThenWhileF1IsHeldAndTypingShowsItsMark)
{
    // Flags and plates on demand only.
    m_Options->Options_SetShowCountryFlags(0);
    m_Options->Options_SetShowUsernameLabels(0);
    SGD_User* ann = Enters(21);
    SGD_User* bob = Enters(22);
    ASSERT_TRUE(ann && bob);
    EXPECT_EQ(ann->m_Level, 9);
    const PIG_Bitmap32 plain = Capture();
    SGS_Label* labels[] = {Avatar(ann, -1.0f), Avatar(bob, 1.0f)};
    ASSERT_NE(labels[0], nullptr);
    ASSERT_NE(labels[1], nullptr);
    Beats(10);
    for (SGS_Label* label : labels)
    {
        ASSERT_GT(label->Label_GetAppearanceTime(), 0.0f);
        EXPECT_TRUE(Shows(label, SGS_Label::LT_USERNAME));
        EXPECT_TRUE(Shows(label, SGS_Label::LT_COUNTRY));
    }
    // Each flag drawn with its bands.
    PIG_Bitmap32 shot = Capture();
    for (SGS_Label* label : labels)
    {
        EXPECT_TRUE(FlagDrawn(shot, label));
    }
    // Still shown just before six seconds have passed, hidden after.
    Beats(30 * 5);
    for (SGS_Label* label : labels) EXPECT_TRUE(Shows(label, SGS_Label::LT_USERNAME));
    Beats(30 * 2);
    shot = Capture();
    for (SGS_Label* label : labels)
    {
        EXPECT_FALSE(Shows(label, SGS_Label::LT_USERNAME)) << std::hex << label->Label_GetFlags();
        EXPECT_FALSE(Shows(label, SGS_Label::LT_COUNTRY));
        const PIG_Point flag = OnScreen(label, u"CountryBitmap", 8.0f, 5.0f);
        EXPECT_EQ(At(shot, flag), At(plain, flag));
    }
    // F1 held through the window's key messages shows plates and flags; released, they hide.
    m_Scene->Scene_GetViewport()->Viewport_Raise(1);
    Send(desk::SystemEvent::KeyDown, 0x70);
    Beats(8);
    shot = Capture();
    for (SGS_Label* label : labels)
    {
        EXPECT_TRUE(Shows(label, SGS_Label::LT_USERNAME));
        EXPECT_TRUE(Shows(label, SGS_Label::LT_COUNTRY));
        EXPECT_TRUE(FlagDrawn(shot, label));
        // The plate at its visual's floored base anchor as the scene projects it, drawn there.
        const PIG_Point base = Anchor(label->Label_GetVisual(), 1);
        const MAT_Vector3 at = label->Label_GetTypeWindow(SGS_Label::LT_USERNAME)->m_Position;
        EXPECT_EQ(at.x, float(base.x));
        EXPECT_EQ(at.y, float(base.y));
        const PIG_Point plate = OnScreen(label, u"UserNameBack", 4.0f, 9.0f);
        EXPECT_NE(At(shot, plate), At(plain, plate));
    }
    EXPECT_NE(labels[0]->Label_GetTypeWindow(SGS_Label::LT_USERNAME)->m_Position.x,
              labels[1]->Label_GetTypeWindow(SGS_Label::LT_USERNAME)->m_Position.x);
    Send(desk::SystemEvent::KeyUp, 0x70);
    Beats(8);
    for (SGS_Label* label : labels)
    {
        EXPECT_FALSE(Shows(label, SGS_Label::LT_USERNAME));
        EXPECT_FALSE(Shows(label, SGS_Label::LT_COUNTRY));
    }

    // A typing notice shows the mark; the user's next line hides it.
    ann->TypingNotificationReceived.Event_Fire(0);
    Beats(1);
    EXPECT_TRUE(Shows(labels[0], SGS_Label::LT_TYPING));
    EXPECT_FALSE(Shows(labels[1], SGS_Label::LT_TYPING));
    ann->ChatMessageReceived.Event_Fire();
    Beats(1);
    EXPECT_FALSE(Shows(labels[0], SGS_Label::LT_TYPING));
}

TEST_F(LabelCapability, TheOwnDJSeatShowsItsPointerUntilTheOwnUserSitsOnIt)
{
    auto* item = static_cast<SGD_Object*>(m_Session->ChatSceneController_GetItem(kSeatId));
    ASSERT_NE(item, nullptr);
    // The station's template, as the item template's reply gives it.
    item->Object_SetTemplateMetaText(LabelCapText(u"{\"djSeat\":{}}"));
    const PIG_Bitmap32 plain = Capture();
    auto* seat = Visual<LabelCapSeat>(u"seat", 0.0f, u"TST_LabelCapSeat");
    ASSERT_NE(seat, nullptr);
    seat->MakeSeat();
    seat->Visual_SetDataNode(item->Object_GetVisual());
    seat->Visual_UpdateStationLabels();
    auto* label = static_cast<SGS_Label*>(m_Scene->Scene_FindMember(
        MOS_StringTemp(u"SGS_Label"), MOS_StringTemp(u"djstationpointerlabel"), seat));
    ASSERT_NE(label, nullptr);
    Beats(40);
    EXPECT_TRUE(Shows(label, SGS_Label::LT_DJ_POINTER));
    // The open station's pointer drawn in its colour near its place (a box of 32 x 48 around it).
    const PIG_Point pointer = OnScreen(label, u"OpenStationPointer", 8.0f, 12.0f);
    EXPECT_GT(Drawn(Capture(), plain, pointer, 24, kOpenStationPointer).second, 40);

    // The own user sits down: the room grants the seat's lock, and the pointer goes.
    m_Session->ChatSceneController_LockSlot(LabelCapW("i." + std::to_string(kSeatId) + ".1"));
    ASSERT_TRUE(Until([&] { return m_Watch.Count("locu") >= 1; }));
    Beats(30);
    EXPECT_FALSE(Shows(label, SGS_Label::LT_DJ_POINTER));
    EXPECT_EQ(Drawn(Capture(), plain, pointer, 24).first, 0);
}

TEST_F(LabelCapability, ADoorsInfoLabelIsDrawnAtHalfSizeAndAtFullSizeWithTheFocusAndAClickAsksForItsRoom)
{
    m_Options->Options_SetShowItemLinkLabels(1);
    SGD_Object* item = m_Session->ChatSceneController_GetItem(kDoorItemId);
    ASSERT_NE(item, nullptr);
    const PIG_Bitmap32 plain = Capture();
    auto* door = Visual(u"door", 0.0f, u"TST_GivenAssetVisual");
    ASSERT_NE(door, nullptr);
    door->Visual_SetDataNode(item->Object_GetVisual());
    // The embeds read their sections of the item's meta as they start.
    item->m_Meta = SGD_Object::Text(uR"({"door":{"id":12},"label":{"text":"Park"}})");
    auto* embed =
        static_cast<EMB_Door*>(EMB_CreateEmbed(door->Visual_GetEmbeds(1), MOS_StringTemp(u"EMB_Door"), 1));
    ASSERT_NE(embed, nullptr);
    EXPECT_EQ(embed->Door_GetId(), 12);
    auto* text =
        static_cast<EMB_Label*>(EMB_CreateEmbed(door->Visual_GetEmbeds(1), MOS_StringTemp(u"EMB_Label"), 1));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(MOS_StringTemp(text->Label_GetText()).StringTemp_IsEqual(MOS_StringTemp(u"Park")));
    EVS_Connect(door->RoomLinkActivated, door, &m_Watch, m_Watch.handlers[1], &LabelCapWatch::OnRoomLink);
    door->Visual_UpdateInfoLabel();
    auto* label = static_cast<SGS_ObjectInfoLabel*>(
        m_Scene->Scene_FindMember(MOS_StringTemp(u"SGS_ObjectInfoLabel"), MOS_StringTemp(u"0"), door));
    ASSERT_NE(label, nullptr);
    Beats(20);

    // Half size: the plate of about 100 px is drawn about 50 wide around the item's anchor.
    ASSERT_FALSE(label->Menu_IsHidden());
    MAT_Vector2 target{0.0f, 0.0f};
    label->Menu_GetScaleTarget(target, 0);
    EXPECT_FLOAT_EQ(target.x, 0.5f);
    // Half size: the plate is drawn about a quarter of its full area around the item's anchor.
    PIG_Point centre{0, 0};
    label->Menu_GetScreenPosition(centre, 0, 0);
    // At the item's floored anchor, which the projection gives relative to the scene's origin.
    const PIG_Point anchor = Anchor(door, 8);
    const MAT_Vector2 origin = m_Scene->Scene_GetOrigin();
    EXPECT_EQ(centre.x, anchor.x + int32_t(origin.x));
    EXPECT_EQ(centre.y, anchor.y + int32_t(origin.y));
    const int half = Drawn(Capture(), plain, centre, 70).first;
    EXPECT_GT(half, 200);

    // The scene's input focus on the label, and the pointer moved onto it through the window: full
    // size. (The focus is the scene's keyboard focus, which a pointer over the label alone does not
    // give; the label is made to take it.)
    label->Member_SetFlags(label->Member_GetFlags() | SGS_Member::MF_FOCUSABLE);
    m_Scene->Scene_SetInputFocus(SGS_Member::CH_FOCUSED, label);
    ASSERT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_FOCUSED), label);
    Pointer(desk::SystemEvent::PointerMove, centre.x, centre.y);
    Beats(20);
    label->Menu_GetScaleTarget(target, 0);
    EXPECT_FLOAT_EQ(target.x, 1.0f);
    const int full = Drawn(Capture(), plain, centre, 70).first;
    EXPECT_GT(full, half * 2) << half;

    // A click on the label asks for the door's room.
    Pointer(desk::SystemEvent::ButtonDown, centre.x, centre.y);
    Pointer(desk::SystemEvent::ButtonUp, centre.x, centre.y);
    Beats(2);
    EXPECT_EQ(m_Watch.roomLinks, 1);
    EXPECT_EQ(embed->Door_GetId(), 12);
}

// The name plate hangs centred under its avatar's feet (the base anchor): its back's drawn pixels and
// its texts' dark pixels are centred on the anchor's column, the texts lie inside the back, and the
// plate lies below the feet, clear of the figure above them, for short and long names over a small
// and a tall avatar.
TEST_F(LabelCapability, ThePlateStandsCentredUnderTheFeetOfSmallAndTallAvatars)
{
    m_Options->Options_SetShowUsernameLabels(1);
    SGD_User* users[] = {Enters(21), Enters(23), Enters(24)};
    for (SGD_User* user : users) ASSERT_NE(user, nullptr);
    const PIG_Bitmap32 plain = Capture();
    struct Case
    {
        const char* what;
        SGD_User* user;
        SGA_Visual* asset;
    };
    const Case cases[] = {
        {"short name, tall avatar", users[0], &m_Asset},
        {"ten characters, tall avatar", users[1], &m_Asset},
        {"cut name, tall avatar", users[2], &m_Asset},
        {"short name, small avatar", users[0], &m_SmallAsset},
        {"ten characters, small avatar", users[1], &m_SmallAsset},
        {"cut name, small avatar", users[2], &m_SmallAsset},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SGS_Label* label = Labelled(c.user, 1ull << SGS_Label::LT_USERNAME, c.asset);
        ASSERT_NE(label, nullptr);
        SGS_Visual* visual = label->Label_GetVisual();
        Beats(10);
        ASSERT_TRUE(Shows(label, SGS_Label::LT_USERNAME));
        const PIG_Bitmap32 shot = Capture();
        // The feet's point (the base anchor, where the label put its plate's window) as drawn on the
        // screen, and the top of the figure above it.
        const PIG_Point base = Anchor(visual, 1), top = Anchor(visual, 3);
        ASSERT_LT(top.y, base.y);
        const PIG_Point feet = OnScreen(label, u"TypeUsernameWindow", 0.0f, 0.0f);
        const PIG_Point head{feet.x, feet.y - (base.y - top.y)};
        // The plate's pixels: those that differ from the screen without it, near the feet; of them
        // the back's fill is light, and the texts are the darker ones inside the back's rim. Dark
        // pixels off the back are a text that runs past it.
        struct Span
        {
            int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
            void Add(int x, int y)
            {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
            bool Inside(int x, int y, int rim) const
            {
                return x > left + rim && x < right - rim && y > top + rim && y < bottom - rim;
            }
            double Middle() const { return (left + right) / 2.0; }
        } plate, back, text;
        const int fromY = std::max(0, head.y - 20), toY = std::min(shot.Bitmap_GetHeight(), feet.y + 40);
        const auto drawn = [&](auto&& each)
        {
            for (int y = fromY; y < toY; ++y)
                for (int x = 0; x < shot.Bitmap_GetWidth(); ++x)
                {
                    const std::array<int, 3> got = CaptureRgb(shot, x, y);
                    if (got != CaptureRgb(plain, x, y)) each(x, y, got[0] + got[1] + got[2], got);
                }
        };
        drawn(
            [&](int x, int y, int, const std::array<int, 3>& got)
            {
                plate.Add(x, y);
                if (got[0] > 150 && got[1] > 150 && got[2] > 150) back.Add(x, y);
            });
        int darkOffTheBack = 0;
        drawn(
            [&](int x, int y, int sum, const std::array<int, 3>&)
            {
                if (back.Inside(x, y, 1) && sum < 450)
                    text.Add(x, y);
                else if (!back.Inside(x, y, -1) && sum < 180)
                    ++darkOffTheBack;
            });
        ASSERT_GE(back.right, 0) << "no plate drawn";
        ASSERT_GE(text.right, 0) << "no text drawn";
        // Centred: the middle of either span within two pixels of the anchor's column.
        EXPECT_NEAR(back.Middle(), feet.x, 2.0) << "the back over " << back.left << ".." << back.right;
        EXPECT_NEAR(text.Middle(), feet.x, 2.0) << "the texts over " << text.left << ".." << text.right;
        // The texts on the back, with a margin on either side.
        EXPECT_EQ(darkOffTheBack, 0);
        EXPECT_GT(text.left, back.left + 2);
        EXPECT_LT(text.right, back.right - 2);
        // Below the feet: nothing of the plate over the figure.
        EXPECT_GT(plate.top, feet.y) << "the plate's top at " << plate.top << ", the feet at " << feet.y;
        // The visual with its label goes before the next case's.
        DropLast();
    }
}

// Each mark over an avatar is drawn centred on its anchor: the typing mark and the own avatar's
// pointer on the head point, the away mark on the feet point, the flag alone on the head point;
// with the flag and the trophy both shown, the flag 10 pixels left and the trophy 10 pixels right
// of it. A mark's middle is that of the span of its drawn pixels of its colour.
TEST_F(LabelCapability, TheMarksOverAnAvatarAreCentredOnTheirAnchors)
{
    m_Options->Options_SetShowCountryFlags(1);
    m_Options->Options_SetShowUsernameLabels(1);
    SGD_User* ann = Enters(21);
    SGD_User* cy = Enters(25);
    ASSERT_TRUE(ann && cy);
    using L = SGS_Label;
    struct Mark
    {
        int32_t type;
        const char16_t* window;
        int32_t kind; // the anchor: 5 the head point, 1 the feet point
        std::array<int, 3> colour;
        int32_t dx; // the mark's middle, right of the anchor
    };
    struct Case
    {
        const char* what;
        SGD_User* user;
        uint64_t types;
        std::vector<Mark> marks;
    };
    const Mark flag{L::LT_COUNTRY, u"TypeCountryWindow", 5, kFlagMiddle, 0};
    const Case cases[] = {
        {"typing mark", ann, 1ull << L::LT_TYPING, {{L::LT_TYPING, u"TypeTypingWindow", 5, kTypingMark, 0}}},
        {"away mark", ann, 1ull << L::LT_AWAY, {{L::LT_AWAY, u"TypeAwayWindow", 1, kAwayMark, 0}}},
        {"own avatar's pointer",
         ann,
         1ull << L::LT_AVATAR_POINTER,
         {{L::LT_AVATAR_POINTER, u"TypeAvatarPointerWindow", 5, kAvatarPointer, 0}}},
        {"flag alone", ann, 1ull << L::LT_COUNTRY, {flag}},
        {"flag and trophy",
         cy,
         (1ull << L::LT_COUNTRY) | (1ull << L::LT_TROPHY),
         {{L::LT_COUNTRY, u"TypeCountryWindow", 5, kFlagMiddle, -10},
          {L::LT_TROPHY, u"TypeTrophyWindow", 5, kNoobTrophy, 10}}},
    };
    const PIG_Bitmap32 plain = Capture();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SGS_Label* label = Labelled(c.user, c.types, &m_Asset);
        ASSERT_NE(label, nullptr);
        SGS_Visual* visual = label->Label_GetVisual();
        Beats(10);
        // The user away, as the presence reports it, and typing, as the room's notice tells.
        c.user->User_SetPresenceState(2);
        c.user->TypingNotificationReceived.Event_Fire(0);
        Beats(10);
        const PIG_Bitmap32 shot = Capture();
        for (const Mark& mark : c.marks)
        {
            SCOPED_TRACE(Narrow(mark.window));
            ASSERT_TRUE(Shows(label, mark.type));
            const PIG_Point anchor = Anchor(visual, mark.kind);
            const MAT_Vector3 at = label->Label_GetTypeWindow(mark.type)->m_Position;
            EXPECT_EQ(at.y, float(anchor.y));
            // The anchor's column on the screen (the window's, less its shift from the anchor), and
            // the mark's drawn pixels of its colour near it.
            const PIG_Point window = OnScreen(label, mark.window, 0.0f, 0.0f);
            const int column = window.x - int(at.x - float(anchor.x));
            int left = INT_MAX, right = -1;
            for (int y = std::max(0, window.y - 40); y < std::min(shot.Bitmap_GetHeight(), window.y + 10);
                 ++y)
                for (int x = std::max(0, column - 40); x < std::min(shot.Bitmap_GetWidth(), column + 40); ++x)
                {
                    const std::array<int, 3> got = CaptureRgb(shot, x, y);
                    if (got == CaptureRgb(plain, x, y) || !Near(shot, {x, y}, mark.colour)) continue;
                    left = std::min(left, x), right = std::max(right, x);
                }
            ASSERT_GE(right, 0) << "nothing of the mark drawn";
            EXPECT_NEAR((left + right) / 2.0, column + mark.dx, 1.0)
                << "the mark over " << left << ".." << right << ", the anchor at " << column;
        }
        DropLast();
    }
}

// Plates of avatars that stand close enough for them to overlap on the screen: the farther
// avatar's plate (its figure the smaller one) fades while the nearer one's covers part of it, and
// shows fully again once the two stand apart; plates side by side stay full.
TEST_F(LabelCapability, APlateThatANearerPlateCoversFadesUntilItIsClearAgain)
{
    m_Options->Options_SetShowUsernameLabels(1);
    SGD_User* ann = Enters(21);
    SGD_User* bob = Enters(22);
    ASSERT_TRUE(ann && bob);
    SGS_Label* first = Labelled(ann, 1ull << SGS_Label::LT_USERNAME, &m_Asset, {0.0f, 0.0f, 0.0f});
    // The second stands farther along the view's ray through a point 12 px right of the first's
    // feet, so that the two feet are close on the screen.
    const MAT_Vector3 feet = m_Scene->Scene_WorldToScreen({0.0f, 0.0f, 0.0f});
    const MAT_Vector3 behind =
        m_Scene->Scene_ScreenToWorld({feet.x + 12.0f, feet.y, feet.z + (1.0f - feet.z) * 0.5f}, 0);
    SGS_Label* second = Labelled(bob, 1ull << SGS_Label::LT_USERNAME, &m_Asset, behind);
    ASSERT_TRUE(first && second);
    Beats(10);
    const auto opacity = [](SGS_Label* label)
    { return label->Label_GetTypeWindow(SGS_Label::LT_USERNAME)->m_Color.a; };
    const auto height = [](SGS_Label* label)
    { return Anchor(label->Label_GetVisual(), 1).y - Anchor(label->Label_GetVisual(), 3).y; };
    for (SGS_Label* label : {first, second}) ASSERT_TRUE(Shows(label, SGS_Label::LT_USERNAME));
    const PIG_Point a = Anchor(first->Label_GetVisual(), 1), b = Anchor(second->Label_GetVisual(), 1);
    // The feet close on the screen: the plates, wider than 40 and 18 high, overlap.
    ASSERT_LT(std::abs(a.x - b.x), 20) << a.x << " " << b.x;
    ASSERT_LT(std::abs(a.y - b.y), 12) << a.y << " " << b.y;
    ASSERT_NE(height(first), height(second));
    SGS_Label* nearer = height(first) > height(second) ? first : second;
    SGS_Label* farther = nearer == first ? second : first;
    EXPECT_EQ(opacity(nearer), 1.0f);
    EXPECT_LT(opacity(farther), 0.5f);
    // The farther one steps aside: both plates full.
    farther->Label_GetVisual()->Body_SetPosition({3.0f, 0.0f, 0.0f}, 0);
    Beats(10);
    EXPECT_EQ(opacity(nearer), 1.0f);
    EXPECT_EQ(opacity(farther), 1.0f);
}
