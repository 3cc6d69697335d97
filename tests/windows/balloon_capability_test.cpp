// Chat balloons on the render device: balloons cloned from the overlay's template of data.big for a
// room text, another user's whisper, a smiley, a user link, a pair-animation request and a picture
// shared through the loopback asset host show with their frames stretched around their content;
// clicks on the whisper and the picture balloon, sent through the input handler, ask to whisper back
// and to browse the pictures. The notification balloon of a room shows in its scene and reports its
// close button clicked through the application window. The room overlay draws its balloons over
// their senders' projected heads in the start scene and moves them into the left column.
#include "chat/chat_world.h"
#include "picture/png_test_util.h"
#include "support/narrow.h"
#include "ui/drawing/ui_drawing_support.h"
#include "windows/chat_scene_avatar.h"
#include "windows/scene_window_world.h"

#include "asset/kinds/sga_smiley.h"
#include "chat/sgc_chat_message.h"
#include "data/dab_value.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_camera.h"
#include "support/presence_roles_stand_ins.h"
#include "ui/observers/aui_balloon.h"
#include "ui/observers/aui_chat_scene_observer.h"
#include "ui/usi_file.h"
#include "ui/usi_node_button.h"
#include "windows/sgs_chat_scene.h"
#include "windows/sgs_system_event_balloon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace ui_test;

namespace
{

class ClickSink : public RTTI_Node
{
public:
    void OnWhisper(const EVS_RecordT<int32_t>& r)
    {
        m_Lines.push_back("whisper " + std::to_string(r.Arg<0>()));
    }
    void OnBrowse(const EVS_RecordT<SGC_ChatMessage*>& r)
    {
        m_Lines.push_back(std::string("browse ") + (r.Arg<0>() == m_Expected ? "its message" : "another"));
    }
    void OnClosed(const EVS_RecordT<>&) { m_Lines.push_back("closed"); }
    std::vector<std::string> m_Lines;
    SGC_ChatMessage* m_Expected = nullptr;
    EVS_HandlerTemplate<ClickSink> m_Whisper, m_Browse, m_Closed;
};

class BalloonCapability : public UiHandlerDrawing
{
protected:
    void SetUp() override
    {
        UiHandlerDrawing::SetUp();
        USI_File::LanguageIndex = nullptr;
        m_Layout = USI_File().Load(MOS_FileName("gui/chatscene.usi"), 1, 0);
        ASSERT_NE(m_Layout, nullptr);
        m_Template = m_Layout->FindNodeByName(MOS_StringTemp(u"BalloonTemplate"));
        ASSERT_NE(USI_Node_Window::DynamicCast(m_Template), nullptr);
    }
    void TearDown() override
    {
        ReleaseBalloons();
        UiHandlerDrawing::TearDown();
    }
    // The balloons, their messages, the shown root window and the layout go.
    void ReleaseBalloons()
    {
        m_Balloons.clear();
        m_Messages.clear();
        m_Handler.SetRootWindow(nullptr);
        delete m_Root;
        m_Root = nullptr;
        delete m_Layout;
        m_Layout = nullptr;
    }
    SGC_ChatMessage* Message(SGC_ChatMessage::MESSAGE_TYPE type, uint64_t sender, const char16_t* name,
                             const char16_t* text)
    {
        auto message = std::make_unique<SGC_ChatMessage>();
        message->ChatMessage_Init(1, {sender, AUI_Balloon::Text(name), AUI_Balloon::Text()}, 0, 0, type,
                                  AUI_Balloon::Text(text), 1704164640, 0, 0, 0);
        message->m_StateFlags |= SGC_ChatMessage::FLAG_READY;
        m_Messages.push_back(std::move(message));
        return m_Messages.back().get();
    }
    // The balloon of the message, shown alone in the root window at (x, y).
    AUI_Balloon* Show(SGC_ChatMessage* message, float x, float y)
    {
        m_Balloons.push_back(std::make_unique<AUI_Balloon>(64, 128));
        AUI_Balloon* balloon = m_Balloons.back().get();
        USI_Node_Window* window = balloon->Balloon_Create(m_Template, message, 0.0f);
        EXPECT_NE(window, nullptr);
        if (!window) return balloon;
        m_Handler.SetRootWindow(nullptr);
        delete m_Root;
        m_Root = Window("root");
        m_Root->SetHiddenState();
        window->m_Position = {x, y, 0.0f};
        m_Root->InsertChild(window, -1);
        m_Handler.SetRootWindow(m_Root);
        m_Handler.ShowRootWindow(1);
        balloon->Balloon_Show();
        RunTo(m_Time + 1.0f);
        return balloon;
    }
    // The frame drawn over exactly the balloon's outer size, its lower edge at the window's place
    // (x, y): the border colour in the two outermost pixels on each side, the clear colour beyond,
    // across the middle rows and a column away from the tail. Pixel centres put the frame's span
    // at (left, right] x (top, bottom].
    void ExpectFrame(AUI_Balloon* balloon, int32_t x, int32_t y)
    {
        const int32_t w = int32_t(balloon->Balloon_GetOuterSize().x),
                      h = int32_t(balloon->Balloon_GetOuterSize().y);
        const int32_t left = x - w / 2, right = x + w / 2, top = y - h, bottom = y;
        const int32_t midY = y - h / 2, quarterX = left + w / 4;
        const Rgb border = ScreenRgb(left + 1, midY);
        EXPECT_NE(border, kGrey);
        EXPECT_NE(border, ScreenRgb(left + 4, midY)) << "the fill";
        const std::vector<std::pair<int32_t, int32_t>> inside = {
            {left + 1, midY},    {left + 2, midY},    {right - 1, midY},      {right, midY},
            {quarterX, top + 1}, {quarterX, top + 2}, {quarterX, bottom - 1}, {quarterX, bottom}};
        for (const auto& [px, py] : inside) EXPECT_EQ(ScreenRgb(px, py), border) << px << "," << py;
        const std::vector<std::pair<int32_t, int32_t>> outside = {
            {left, midY}, {right + 1, midY}, {quarterX, top}, {quarterX, bottom + 1}};
        for (const auto& [px, py] : outside) EXPECT_EQ(ScreenRgb(px, py), kGrey) << px << "," << py;
    }

    USI_Node* m_Layout = nullptr;
    USI_Node* m_Template = nullptr;
    std::vector<std::unique_ptr<SGC_ChatMessage>> m_Messages;
    std::vector<std::unique_ptr<AUI_Balloon>> m_Balloons;
};

TEST_F(BalloonCapability, BalloonsShowFramedAroundTheirContentAndAWhisperBalloonAnswersItsClick)
{
    struct Case
    {
        const char* name;
        SGC_ChatMessage::MESSAGE_TYPE type;
        const char16_t* text;
    } cases[] = {
        {"room text", SGC_ChatMessage::MT_TEXT_ROOM, u"hi"},
        {"whisper", SGC_ChatMessage::MT_TEXT_WHISPERED, u"psst"},
        {"wrapped room text", SGC_ChatMessage::MT_TEXT_ROOM, u"a line long enough to wrap once"},
        {"user link", SGC_ChatMessage::MT_LINK_USER, u"Bob"},
        {"pair animation request", SGC_ChatMessage::MT_PAIR_ANIM_REQUEST, u"5"},
        {"smiley", SGC_ChatMessage::MT_SMILEY, u"pack 0"},
    };
    // A smiley of 40 x 30 pixels.
    SGA_Smiley smiley;
    auto* pack = new SGA_Smiley::Data(AUI_Balloon::Text(u"en"));
    smiley.Asset_SetLoadData(pack);
    pack->m_Smileys.push_back(std::make_unique<SGA_Smiley::Data::SmileyEntry>());
    pack->m_Smileys.back()->m_Picture.Reconstruct(40, 30);
    pack->m_Smileys.back()->m_Text = AUI_Balloon::Text(u"grin");
    std::vector<MAT_Vector2> sizes;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SGC_ChatMessage* message = Message(c.type, 9, u"Ann", c.text);
        if (c.type == SGC_ChatMessage::MT_SMILEY) message->m_Asset = &smiley;
        AUI_Balloon* balloon = Show(message, 100.0f, 120.0f);
        EXPECT_NE(balloon->Balloon_GetMimeType(), AUI_Balloon::MIME_NONE);
        ExpectFrame(balloon, 100, 120);
        sizes.push_back(balloon->Balloon_GetOuterSize());
        if (::testing::Test::HasFailure()) break;
    }
    // The frame follows the content: the wrapped text is wider and taller than the short one, the
    // 48-pixel link picture taller than a line of text.
    ASSERT_EQ(sizes.size(), std::size(cases));
    EXPECT_GT(sizes[2].x, sizes[0].x);
    EXPECT_GT(sizes[2].y, sizes[0].y);
    EXPECT_GT(sizes[3].y, sizes[0].y);
    // The smiley without padding: its picture and the frame's pieces, 16 on each side, 8 of them
    // overlapping the content's height.
    EXPECT_EQ(sizes[5].x, 40.0f + 32.0f);
    EXPECT_EQ(sizes[5].y, 30.0f - 8.0f + 32.0f);

    AUI_Balloon* whisper =
        Show(Message(SGC_ChatMessage::MT_TEXT_WHISPERED, 9, u"Bob", u"psst"), 100.0f, 75.0f);
    ClickSink sink;
    EVS_Connect(whisper->WhisperBalloonClicked, whisper, &sink, sink.m_Whisper, &ClickSink::OnWhisper);
    Click(100.0f, 75.0f - 0.5f * whisper->Balloon_GetOuterSize().y);
    RunTo(m_Time + 0.5f);
    EXPECT_EQ(sink.m_Lines, (std::vector<std::string>{"whisper 9"}));
    // The balloons go before the smiley they show.
    m_Balloons.clear();
    m_Messages.clear();
}

// The chat world with the program's asset controller on a loopback host, brought up beside the
// drawing fixture: shared files are fetched from the host as the chat layer requests them.
class BalloonAssetHost : public ChatWorld
{
public:
    BalloonAssetHost()
    {
        m_StartAssets = true;
        m_AssetServer = &m_Server;
    }
    void Start()
    {
        ASSERT_TRUE(m_Server.ok());
        SetUp();
    }
    void Stop() { TearDown(); }
    void TestBody() override {}
    template <class F> bool Pump(F done) { return PumpAssets(done); }

    nettest::LoopbackHttpServer m_Server;
};

class PictureBalloonCapability : public BalloonCapability
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BalloonCapability::SetUp());
        ASSERT_NO_FATAL_FAILURE(m_Host.Start());
    }
    void TearDown() override
    {
        // The messages let their assets go before the asset controller ends.
        ReleaseBalloons();
        m_Host.Stop();
        BalloonCapability::TearDown();
    }

    BalloonAssetHost m_Host;
};

TEST_F(PictureBalloonCapability, ASharedPictureShowsFramedAndItsClickBrowsesThePictures)
{
    // 96 x 48 in one colour (pixels in BGRA), fitted into the 64 x 64 picture box.
    const PIG_Color::BGRA_U8 orange{0, 128, 255, 255};
    std::vector<PIG_Color::BGRA_U8> pixels(96 * 48, orange);
    const std::vector<uint8_t> png = EncodePNG(96, 48, PNG_FORMAT_BGRA, pixels.data());
    m_Host.m_Server.serveFile("/p/pic.png", std::string(png.begin(), png.end()));
    const std::string url = m_Host.m_Server.url("/p/pic.png");
    const std::u16string data = std::u16string(url.begin(), url.end()) + u" pic.png";

    // The chat layer requests the file of the message from the asset controller.
    SGC_ChatMessage* message = Message(SGC_ChatMessage::MT_FILE, 9, u"Bob", data.c_str());
    message->ChatMessage_ExtractMessageData();
    SGA_Asset* asset = static_cast<SGA_Asset*>(message->m_Asset.Get());
    ASSERT_NE(asset, nullptr);
    ASSERT_TRUE(m_Host.Pump([&] { return asset->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded; }));

    AUI_Balloon* balloon = Show(message, 100.0f, 120.0f);
    ASSERT_EQ(balloon->Balloon_GetMimeType(), AUI_Balloon::MIME_IMAGE);
    EXPECT_EQ(balloon->Balloon_GetPicture().Bitmap_GetSize(), (PIG_Point{64, 32}));
    // The picture without padding inside the frame's pieces.
    EXPECT_EQ(balloon->Balloon_GetOuterSize().x, 64.0f + 32.0f);
    EXPECT_EQ(balloon->Balloon_GetOuterSize().y, 32.0f - 8.0f + 32.0f);
    ExpectFrame(balloon, 100, 120);
    const Rgb centre = ScreenRgb(100, 120 - int32_t(balloon->Balloon_GetOuterSize().y) / 2);
    EXPECT_EQ(centre, (Rgb{255, 128, 0}));

    ClickSink sink;
    sink.m_Expected = message;
    EVS_Connect(balloon->BrowseImages, balloon, &sink, sink.m_Browse, &ClickSink::OnBrowse);
    Click(100.0f, 120.0f - 0.5f * balloon->Balloon_GetOuterSize().y);
    RunTo(m_Time + 0.5f);
    EXPECT_EQ(sink.m_Lines, (std::vector<std::string>{"browse its message"}));
}

// The notification balloon in the start scene on the application window.
class EventBalloonOnScreen : public SceneWindowTest
{
protected:
    int ScreenWidth() const override { return kScreenW; }
    int ScreenHeight() const override { return kScreenH; }
    void TearDown() override
    {
        if (DAB_Node* node = m_Balloon.Get())
            m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&node, 0, 1);
        SceneWindowTest::TearDown();
    }
    // The first and last column of the row, or row of the column, that differ from the empty screen.
    static std::pair<int, int> Changed(const PIG_Bitmap32& shot, const PIG_Bitmap32& empty, int at, bool row)
    {
        int first = -1, last = -1;
        for (int i = 0; i < (row ? kScreenW : kScreenH); ++i)
        {
            const int x = row ? i : at, y = row ? at : i;
            if (CaptureRgb(shot, x, y) == CaptureRgb(empty, x, y)) continue;
            if (first < 0) first = i;
            last = i;
        }
        return {first, last};
    }

    static constexpr int kScreenW = 640, kScreenH = 480;
    RTTI_Reference<SGS_SystemEventBalloon> m_Balloon;
    ClickSink m_Sink;
};

TEST_F(EventBalloonOnScreen, ARoomEnteredBalloonShowsFramedAndClosesFromItsCloseButton)
{
    namespace desk = port::desktop;
    const PIG_Bitmap32 empty = Capture();
    auto* balloon = static_cast<SGS_SystemEventBalloon*>(m_Scene->Scene_CreateMember(
        u"SGS_SystemEventBalloon", u"roompopup-1", m_Scene->Scene_GetMemberNode()));
    ASSERT_NE(balloon, nullptr);
    m_Balloon.Reference_Assign(balloon);
    if (!balloon->FindNode<DAB_String>(MOS_StringTemp(u"usi")))
    {
        auto* usi =
            static_cast<DAB_String*>(m_Graph.SceneGraph_GetFactory()->Node_Create(u"dab_string", u"usi", 1));
        usi->Value_SetCount(1);
        usi->String_SetValue(MOS_StringTemp(u"gui/systemeventballoon.usi"), 0);
        balloon->Node_ChildAttach(usi);
    }
    EVS_Connect(balloon->BalloonClosed, balloon, &m_Sink, m_Sink.m_Closed, &ClickSink::OnClosed);

    // As the room popups start it: a text of two lines with its event icon, placed and shown.
    balloon->SystemEventBalloon_StartText(1, SGS_SystemEventBalloon::Text(u"Bob entered\\nthe lobby"));
    const int32_t icon =
        SGS_SystemEventBalloon::SystemEventBalloon_GetIconType(MOS_StringTemp(u"room-enter"));
    EXPECT_EQ(icon, 18);
    balloon->SystemEventBalloon_SetIcon(icon);
    const int cx = kScreenW / 2, cy = kScreenH / 2;
    balloon->Menu_SetPosition(MAT_Vector2{float(cx), float(cy)}, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
    balloon->Menu_Show(0, 0, 0.0f);
    Beats(20);
    ASSERT_TRUE(balloon->Menu_IsShown());
    ASSERT_GT(balloon->m_Width, 0);
    ASSERT_GT(balloon->m_Height, 0);

    // The frame spans the laid-out outer size across the window's middle row and down a column a
    // quarter in from its left, away from the tail.
    const PIG_Bitmap32 shown = Capture();
    const auto [left, right] = Changed(shown, empty, cy, true);
    ASSERT_GE(left, 0);
    EXPECT_EQ(right - left + 1, balloon->m_Width);
    const int quarter = left + balloon->m_Width / 4;
    const auto [top, bottom] = Changed(shown, empty, quarter, false);
    ASSERT_GE(top, 0);
    EXPECT_EQ(bottom - top + 1, balloon->m_Height);
    // The border's colour in the two outermost pixels of each side, the fill's inside.
    const std::array<int, 3> border = CaptureRgb(shown, left, (top + bottom) / 2);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{left + 1, (top + bottom) / 2},
                                                               {right, (top + bottom) / 2},
                                                               {right - 1, (top + bottom) / 2},
                                                               {quarter, top},
                                                               {quarter, top + 1},
                                                               {quarter, bottom},
                                                               {quarter, bottom - 1}})
        EXPECT_EQ(CaptureRgb(shown, x, y), border) << x << "," << y;
    EXPECT_NE(CaptureRgb(shown, left + 4, (top + bottom) / 2), border) << "the fill";

    // The close button, clicked through the application window.
    auto* close = USI_Node_Button::DynamicCast(
        balloon->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"CloseButton")));
    ASSERT_NE(close, nullptr);
    PIG_Rectangle r;
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(close, r) ||
                SGS_Menu::Menu_GetBitmapScreenRect(close, MOS_StringTemp(u""), r));
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    using E = desk::SystemEvent;
    ASSERT_TRUE(PostWindowEvent(E::PointerMove, x, y));
    Beats(12);
    EXPECT_TRUE(m_Sink.m_Lines.empty());
    ASSERT_TRUE(PostWindowEvent(E::ButtonDown, x, y));
    Beats(1);
    ASSERT_TRUE(PostWindowEvent(E::ButtonUp, x, y));
    Beats(3);
    EXPECT_EQ(m_Sink.m_Lines, (std::vector<std::string>{"closed"}));
}

// The room overlay in the drawn start scene: the own avatar and two others placed before the
// scene's camera, a line from each of the others drawn as a balloon 36 pixels above its sender's
// projected head, and the balloons drawn in the left column once the placement switches to it.
class DrawnOverlay : public SceneWindowTest
{
protected:
    using Text = MOS_StringT<24, 1>;
    int ScreenWidth() const override { return 1280; }
    int ScreenHeight() const override { return 720; }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SceneWindowTest::SetUp());
        SGS_ChatScene::History::GetStaticInstance()->History_Reset();
        m_Options = m_Graph.SceneGraph_GetRoot()->FindNode<SGD_Options>(u"data.template.options");
        ASSERT_NE(m_Options, nullptr);
        TST_GetPresenceHost().options = [options = m_Options] { return options; };
        m_Options->Options_SetS32(u"balloonplacementchatscene", 1);
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        ASSERT_NE(presence, nullptr);
        presence->Presence_SetupDataTree();
        ASSERT_NE(presence->Presence_GetUser(), nullptr);
        presence->Presence_GetUser()->m_UserId = 7;
        m_Scene->Scene_SetCamera(m_Scene->Scene_GetCamera(u"cam-main", 1));
        m_Holder = m_Graph.SceneGraph_GetFactory()->Node_Create(u"dab_node", u"avatardata", 0);
    }
    void TearDown() override
    {
        if (DAB_Node* node = m_Overlay.Get())
        {
            m_Overlay.Get()->ChatScene_Stop();
            m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&node, 0, 1);
        }
        if (m_Holder) m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&m_Holder, 0, 1);
        TST_GetPresenceHost().options = nullptr;
        SGS_ChatScene::History::GetStaticInstance()->History_Reset();
        SceneWindowTest::TearDown();
    }
    SGS_User* Avatar(int32_t userId, const char16_t* name, float x)
    {
        SGS_User* avatar = MakeSceneAvatar(m_Graph.SceneGraph_GetFactory(), m_Holder, m_Scene, userId, name);
        if (!avatar) return nullptr;
        avatar->Body_SetPosition({x, 0.0f, 0.0f}, 0);
        avatar->User_SetHeadOffset({0.0f, 0.0f, 1.5f});
        return avatar;
    }
    // The screen position of the window's origin.
    static MAT_Vector2 OnScreen(USI_Node_Window* window)
    {
        MAT_CoordinateSystem world;
        window->GetWorldTransform(world);
        const MAT_Vector3 p = world.CoordinateSystem_Transform(MAT_Vector3{0.0f, 0.0f, 0.0f});
        return {p.x, p.y};
    }
    // The first and last row of column x, between rows y0 and y1, that differ from the empty screen.
    static std::pair<int, int> Changed(const PIG_Bitmap32& shot, const PIG_Bitmap32& empty, int x, int y0,
                                       int y1)
    {
        int first = -1, last = -1;
        for (int y = std::max(y0, 0); y <= std::min(y1, kH - 1); ++y)
        {
            if (CaptureRgb(shot, x, y) == CaptureRgb(empty, x, y)) continue;
            if (first < 0) first = y;
            last = y;
        }
        return {first, last};
    }

    static constexpr int kH = 720;
    SGD_Options* m_Options = nullptr;
    DAB_Node* m_Holder = nullptr;
    RTTI_Reference<SGS_ChatScene> m_Overlay;
};

TEST_F(DrawnOverlay, EachLineIsDrawnAboveItsSendersHeadAndMovesIntoTheLeftColumn)
{
    // Named by their user ids, as the scene finds its users.
    SGS_User* avatars[] = {Avatar(7, u"7", 0.0f), Avatar(9, u"9", -1.5f), Avatar(10, u"10", 1.5f)};
    for (SGS_User* avatar : avatars) ASSERT_NE(avatar, nullptr);
    auto* overlay = m_Scene->CreateMember<SGS_ChatScene>(u"chatscene", nullptr, 0);
    ASSERT_NE(overlay, nullptr);
    m_Overlay.Reference_Assign(overlay);
    overlay->ChatScene_Start(nullptr, 0, Text(u"Lounge"), 31, Text());
    overlay->Menu_Show(0, 0, 0.0f);
    SGC_Chat* chat = overlay->ChatScene_GetChat();
    ASSERT_NE(chat, nullptr);
    AUI_ChatSceneObserver* observer = overlay->ChatScene_GetObserver();
    ASSERT_EQ(observer->ChatSceneObserver_GetPlacementKind(), 1);
    for (uint64_t id : {7, 9, 10}) chat->Chat_AddParticipant(id);
    Beats(10);
    const PIG_Bitmap32 empty = Capture();

    // The projected head on the screen: the projection is relative to the scene's origin.
    const auto head = [&](SGS_User* avatar)
    {
        MAT_Vector3 point{0.0f, 0.0f, 0.0f};
        EXPECT_EQ(avatar->Visual_GetAnchorPoint(point, 3, 1), 1);
        const MAT_Vector2 origin = m_Scene->Scene_GetOrigin();
        return MAT_Vector2{point.x + origin.x, point.y + origin.y};
    };
    const auto balloonOf = [&](uint64_t messageId) -> AUI_Balloon*
    {
        for (AUI_Balloon* b : observer->ChatSceneObserver_GetBalloons())
            if (b->Balloon_GetMessage() && b->Balloon_GetMessage()->m_MessageId == messageId) return b;
        return nullptr;
    };
    struct Line
    {
        uint64_t id;
        SGS_User* sender;
        uint64_t senderId;
        const char16_t* name;
        const char16_t* text;
    } lines[] = {{1, avatars[1], 9, u"bob", u"hi from bob"}, {2, avatars[2], 10, u"cid", u"hi from cid"}};
    for (const Line& line : lines)
    {
        SGC_ChatMessage* message = chat->Chat_AppendMessage(line.id, {line.senderId, Text(line.name), Text()},
                                                            0, 31, SGC_ChatMessage::MT_TEXT_ROOM,
                                                            Text(line.text), 1700000000, 0, 0, 0, nullptr);
        ASSERT_NE(message, nullptr);
        chat->ChatMessageAppended.Event_Fire(message, 1);
    }
    Beats(30);
    const PIG_Bitmap32 shown = Capture();

    // Down a column a quarter in from each balloon's left edge, away from the tail, the drawing
    // ends 36 pixels above the sender's projected head.
    std::vector<std::pair<int, int>> overHeads;
    for (const Line& line : lines)
    {
        SCOPED_TRACE(Narrow(std::u16string(line.name)));
        AUI_Balloon* balloon = balloonOf(line.id);
        ASSERT_NE(balloon, nullptr);
        ASSERT_NE(balloon->Balloon_GetWindow(), nullptr);
        const MAT_Vector2 h = head(line.sender);
        ASSERT_GT(h.x, 100.0f);
        ASSERT_LT(h.x, 1180.0f);
        ASSERT_GT(h.y, 136.0f);
        ASSERT_LT(h.y, float(kH));
        const MAT_Vector2 at = OnScreen(balloon->Balloon_GetWindow());
        EXPECT_NEAR(at.y, h.y - 36.0f, 1.0f);
        const int w = int(balloon->Balloon_GetOuterSize().x), ht = int(balloon->Balloon_GetOuterSize().y);
        ASSERT_GT(w, 8);
        ASSERT_GT(ht, 8);
        const int x = int(std::lround(h.x)) - w / 2 + w / 4;
        EXPECT_NEAR(Changed(shown, empty, x, int(h.y) - 36 - ht, int(h.y)).second, h.y - 36.0f, 1.0f);
        overHeads.emplace_back(x, int(std::lround(h.y - 36.0f)) - ht / 2);
        EXPECT_NE(CaptureRgb(shown, overHeads.back().first, overHeads.back().second),
                  CaptureRgb(empty, overHeads.back().first, overHeads.back().second));
    }

    // The left column: the balloons' centres in the left 12 % of the screen, the newer one lowest;
    // down each one's quarter column the drawing spans from the older balloon's top to the newer
    // one's bottom (the column's gap is negative: they overlap), and the places over the heads are
    // empty again.
    m_Options->Options_SetBalloonPlacementChatScene(0);
    Beats(45);
    ASSERT_EQ(observer->ChatSceneObserver_GetPlacementKind(), 0);
    const PIG_Bitmap32 column = Capture();
    MAT_Vector2 at[2];
    int quarter[2], heights[2];
    for (int i = 0; i < 2; ++i)
    {
        AUI_Balloon* balloon = balloonOf(lines[i].id);
        ASSERT_NE(balloon, nullptr);
        at[i] = OnScreen(balloon->Balloon_GetWindow());
        const int w = int(balloon->Balloon_GetOuterSize().x);
        heights[i] = int(balloon->Balloon_GetOuterSize().y);
        quarter[i] = int(std::lround(at[i].x)) - w / 2 + w / 4;
        EXPECT_GT(at[i].x, 0.0f) << i;
        EXPECT_LT(at[i].x, 0.12f * 1280.0f) << i;
    }
    ASSERT_LT(at[0].y, at[1].y);
    for (int x : quarter)
    {
        const auto [first, last] = Changed(column, empty, x, int(at[0].y) - heights[0] - 8, int(at[1].y) + 8);
        EXPECT_NEAR(first, at[0].y - float(heights[0]) + 1.0f, 1.0f) << x;
        EXPECT_NEAR(last, at[1].y, 1.0f) << x;
    }
    for (const auto& [x, y] : overHeads)
        EXPECT_EQ(CaptureRgb(column, x, y), CaptureRgb(empty, x, y)) << x << "," << y;
}

} // namespace
