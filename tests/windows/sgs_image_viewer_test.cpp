// The image viewer over a room chat whose shared files the loopback asset host serves: which
// messages are pictures and how the search steps over the others, the start and the loading
// states, the buttons' actions, updates from the chat, a second start, saving through the chat
// overlay into the data folder, and hostile chats, ids, pictures and names.
#include "windows/media_window_world.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_file.h"
#include "chat/sgc_chat.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_switch.h"
#include "windows/sgs_chat_scene.h"
#include "windows/sgs_image_viewer.h"

#include <zlib.h>

#include <chrono>
#include <fstream>
#include <iterator>

namespace image_viewer_test
{
using Text = MOS_StringT<24, 1>;

const PIG_Color::BGRA_U8 kRed{0, 0, 255, 255};
const PIG_Color::BGRA_U8 kGreen{0, 255, 0, 255};
const PIG_Color::BGRA_U8 kBlue{255, 0, 0, 255};

class ImageViewerWorld : public MediaWindowWorld
{
protected:
    ImageViewerWorld() : MediaWindowWorld(true) {}
    void SetUp() override
    {
        MediaWindowWorld::SetUp();
        m_Server.serveFile("/p/a.png", SolidPng(640, 480, kRed));
        m_Server.serveFile("/p/b.png", SolidPng(100, 50, kGreen));
        m_Server.serveFile("/p/c.png", SolidPng(30, 300, kBlue));
        m_Server.serveFile("/p/notes.txt", "some notes");
        m_Server.serveFile("/p/wrong.txt", SolidPng(8, 8, kRed));
        m_Chat = m_Chats->ChatController_CreateRoomChat(55);
        ASSERT_NE(m_Chat, nullptr);
    }

    SGC_ChatMessage* Said(SGC_Chat* chat, uint64_t id, const char* data = R"({"t":"hello"})")
    {
        return Deliver(chat, id, Who(9, u"bob"), data, 55);
    }
    // The chat [A, text, link, B named ".txt", C] of ids 1 to 5.
    void FillChat()
    {
        m_A = Shared(m_Chat, 1, "/p/a.png", u"a.png");
        m_Text = Shared(m_Chat, 2, "/p/notes.txt", u"notes.txt");
        m_Link = Said(m_Chat, 3, R"({"linku":"carl"})");
        m_Wrong = Shared(m_Chat, 4, "/p/wrong.txt", u"wrong.png");
        m_C = Shared(m_Chat, 5, "/p/c.png", u"c.png");
    }
    SGS_ImageViewer* MakeViewer(SGS_Scene* scene = nullptr)
    {
        scene = scene ? scene : m_Scene;
        auto* viewer = scene->CreateMember<SGS_ImageViewer>(MOS_StringTemp(u"0"), nullptr, 1);
        EXPECT_NE(viewer, nullptr);
        if (viewer) EVS_Connect(viewer->SaveFile, viewer, &m_Relay, m_Relay.handler, &SaveRelay::OnSave);
        return viewer;
    }
    // Pumps the loader until the viewer's switch leaves "loading".
    bool WaitShown(SGS_ImageViewer* viewer)
    {
        return PumpAssets([&] { return viewer->Menu_GetSwitchIndex(MOS_StringTemp(u"LoadingSwitch")) != 1; });
    }
    static int32_t Switch(SGS_ImageViewer* viewer)
    {
        return viewer->Menu_GetSwitchIndex(MOS_StringTemp(u"LoadingSwitch"));
    }
    static USI_Node_Control* Control(SGS_ImageViewer* viewer, const char16_t* name)
    {
        return USI_Node_Control::DynamicCast(viewer->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(name)));
    }
    // Prev, Next, Save enabled, as "PNS" with "-" for disabled.
    static std::string Buttons(SGS_ImageViewer* viewer)
    {
        std::string out;
        for (const auto& [name, letter] :
             {std::pair{u"PrevButton", 'P'}, {u"NextButton", 'N'}, {u"SaveButton", 'S'}})
            out += Control(viewer, name)->IsEnabled() ? letter : '-';
        return out;
    }
    static int32_t Release(SGS_ImageViewer* viewer, const char16_t* buttonName,
                           const char16_t* action = nullptr, const char16_t* event = u"ButtonReleased")
    {
        auto* button = USI_Node_Button::DynamicCast(
            viewer->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(buttonName)));
        EXPECT_NE(button, nullptr);
        if (action) button->Action = Text(action);
        USI_NotificationEvent notification;
        notification.name = Text(event);
        notification.source = button;
        return viewer->ProcessNotificationEvent(notification);
    }
    static PIG_Point PlacedAt(SGS_Menu* window)
    {
        PIG_Point p;
        window->Menu_GetScreenPosition(p, 0, 0);
        return p;
    }
    static int32_t HideKind(SGS_Member* member)
    {
        return member->Member_GetShowHide()->ShowHide_GetActive().kind;
    }
    static float HideDuration(SGS_Member* member)
    {
        return member->Member_GetShowHide()->ShowHide_GetActive().duration;
    }

    SGC_Chat* m_Chat = nullptr;
    SGC_ChatMessage* m_A = nullptr;
    SGC_ChatMessage* m_Text = nullptr;
    SGC_ChatMessage* m_Link = nullptr;
    SGC_ChatMessage* m_Wrong = nullptr;
    SGC_ChatMessage* m_C = nullptr;
    SaveRelay m_Relay;
};

TEST_F(ImageViewerWorld, PicturesOfAChatAndTheSearchThatSkipsTheRest)
{
    FillChat();
    SGC_ChatMessage* bare = Said(m_Chat, 6, R"({"file":"x.png"})");
    ASSERT_EQ(bare->m_Type, SGC_ChatMessage::MT_FILE); // a file message whose asset was never requested
    const struct
    {
        const char* name;
        SGC_ChatMessage* message;
        bool viewable;
    } rows[] = {{"png file", m_A, true},
                {"text file", m_Text, false},
                {"no file asset", bare, false},
                {"room text", Said(m_Chat, 7), false},
                {"none", nullptr, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SGS_ImageViewer::ImageViewer_IsViewable(row.message), row.viewable);
    }

    SGS_ImageViewer* viewer = MakeViewer();
    viewer->m_Chat.Reference_Assign(m_Chat);
    SGC_ChatMessage* unknown = Said(m_Chats->ChatController_CreateRoomChat(56), 99);
    const struct
    {
        const char* name;
        int32_t direction;
        SGC_ChatMessage* from;
        SGC_ChatMessage* expected;
    } searches[] = {{"back from C", -1, m_C, m_A},       {"forward from C", 1, m_C, nullptr},
                    {"C itself", 0, m_C, m_C},           {"the text itself", 0, m_Text, nullptr},
                    {"direction 5", 5, m_A, m_C},        {"direction -7", -7, m_C, m_A},
                    {"unknown id", -1, unknown, nullptr}};
    for (const auto& s : searches)
    {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(viewer->ImageViewer_FindImage(s.direction, s.from), s.expected);
    }
    // Without a given message the current one is the start; without either, none.
    EXPECT_EQ(viewer->ImageViewer_FindImage(1, nullptr), nullptr);
    viewer->m_Message.Reference_Assign(m_A);
    EXPECT_EQ(viewer->ImageViewer_FindImage(1, nullptr), m_C);
}

TEST_F(ImageViewerWorld, AMessageThatIsNoPictureLeavesTheWindowUnstarted)
{
    FillChat();
    SGS_ImageViewer* viewer = MakeViewer();
    const int32_t handlers = m_Chat->FileAppended.Event_GetHandlerCount();
    viewer->ImageViewer_Start(m_Chat, m_Text);
    EXPECT_EQ(viewer->Menu_GetWindow(), nullptr);
    EXPECT_TRUE(viewer->Menu_IsHidden());
    EXPECT_EQ(viewer->m_Message.Get(), nullptr);
    EXPECT_EQ(m_Chat->FileAppended.Event_GetHandlerCount(), handlers + 1);
    // No chat: nothing at all.
    SGS_ImageViewer* other = MakeViewer(MakeMediaScene(1));
    other->ImageViewer_Start(nullptr, m_A);
    EXPECT_EQ(other->m_Chat.Get(), nullptr);
    EXPECT_EQ(other->Menu_GetWindow(), nullptr);
}

TEST_F(ImageViewerWorld, TheStartOpensAtThePointerAndShowsThePictureOnceLoaded)
{
    FillChat();
    SGC_ChatMessage* b = Shared(m_Chat, 6, "/p/b.png", u"b.png");
    m_Scene->Scene_GetPick().ScenePick_Move(MAT_Vector2{200.7f, 150.2f}, MAT_Vector2{0.0f, 0.0f});
    SGS_ImageViewer* viewer = MakeViewer();
    viewer->ImageViewer_Start(m_Chat, m_C);
    ASSERT_NE(viewer->Menu_GetWindow(), nullptr);
    EXPECT_EQ(PlacedAt(viewer), (PIG_Point{200, 150}));
    EXPECT_EQ(HideKind(viewer), 0);
    EXPECT_FLOAT_EQ(HideDuration(viewer), 0.2f);
    EXPECT_EQ(Switch(viewer), 1);
    EXPECT_FALSE(Control(viewer, u"ChatButton")->IsEnabled());
    // The layout's states until the picture has loaded.
    EXPECT_EQ(Buttons(viewer), "PNS");
    ASSERT_TRUE(WaitShown(viewer));
    EXPECT_EQ(Switch(viewer), 0);
    // 30 x 300 fitted into 320 x 240 keeps its aspect.
    EXPECT_EQ(viewer->ImageViewer_GetPicture().Bitmap_GetSize(), (PIG_Point{24, 240}));
    USI_Node_Bitmap* image = viewer->Menu_FindBitmap(MOS_StringTemp(u"Image"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->SourceBitmap, &viewer->ImageViewer_GetPicture());
    EXPECT_TRUE(image->FileName.FileName_GetFullName().StringMemory_IsEmpty());
    // C is neither the oldest nor the newest picture.
    EXPECT_EQ(Buttons(viewer), "PNS");

    // The sizes, and the buttons at the ends of the chat and for an own picture.
    SGC_ChatMessage* own = Shared(m_Chat, 7, "/p/b.png", u"mine.png", 7);
    const struct
    {
        const char* name;
        SGC_ChatMessage* message;
        PIG_Point size;
        const char* buttons;
    } rows[] = {{"oldest, 640 x 480", m_A, {320, 240}, "-NS"},
                {"100 x 50 kept", b, {100, 50}, "PNS"},
                {"newest and own", own, {100, 50}, "P--"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        viewer->ImageViewer_ShowMessage(row.message);
        ASSERT_TRUE(WaitShown(viewer));
        EXPECT_EQ(Switch(viewer), 0);
        EXPECT_EQ(viewer->m_Message.Get(), row.message);
        EXPECT_EQ(viewer->ImageViewer_GetPicture().Bitmap_GetSize(), row.size);
        EXPECT_EQ(Buttons(viewer), row.buttons);
    }
}

TEST_F(ImageViewerWorld, AChatOfOnePictureHasNeitherPrevNorNext)
{
    SGC_ChatMessage* only = Shared(m_Chat, 1, "/p/b.png", u"b.png");
    Said(m_Chat, 2);
    SGS_ImageViewer* viewer = MakeViewer();
    viewer->ImageViewer_Start(m_Chat, only);
    ASSERT_TRUE(WaitShown(viewer));
    EXPECT_EQ(Buttons(viewer), "--S");
}

TEST_F(ImageViewerWorld, FailedLoadsShowTheFailedChild)
{
    m_Server.serveFile("/p/d1.png", SolidPng(8, 8, kRed));
    m_Server.serveFile("/p/d2.png", SolidPng(8, 8, kGreen));
    SGC_ChatMessage* gone = Shared(m_Chat, 1, "/p/gone.png", u"gone.png");
    SGS_ImageViewer* viewer = MakeViewer();
    // A file the host does not have ends corrupted; the buttons keep their layout states.
    viewer->ImageViewer_Start(m_Chat, gone);
    ASSERT_TRUE(WaitShown(viewer));
    EXPECT_EQ(Switch(viewer), 2);
    EXPECT_EQ(Buttons(viewer), "PNS");
    // Shared only now: while the waits above pump the assets, their downloads would finish early.
    SGC_ChatMessage* d1 = Shared(m_Chat, 2, "/p/d1.png", u"d1.png");
    SGC_ChatMessage* d2 = Shared(m_Chat, 3, "/p/d2.png", u"d2.png");

    // Canceled while loading.
    viewer->ImageViewer_ShowMessage(d1);
    ASSERT_EQ(Switch(viewer), 1);
    viewer->ImageViewer_GetAsset()->AssetEvent.Event_Fire(SGA_Asset::ASSET_CANCELED);
    EXPECT_EQ(Switch(viewer), 2);

    // Not loaded at its event; the first event decides, the real one that follows is not seen.
    viewer->ImageViewer_ShowMessage(d2);
    SGA_Asset* asset = viewer->ImageViewer_GetAsset();
    ASSERT_NE(asset, nullptr);
    ASSERT_EQ(Switch(viewer), 1);
    asset->AssetEvent.Event_Fire(SGA_Asset::ASSET_LOADED);
    EXPECT_EQ(Switch(viewer), 2);
    ASSERT_TRUE(PumpAssets([&] { return asset->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded; }));
    EXPECT_EQ(Switch(viewer), 2);
    // The next request of the loaded asset shows it at once.
    viewer->ImageViewer_ShowMessage(nullptr);
    EXPECT_EQ(Switch(viewer), 0);
    EXPECT_EQ(Buttons(viewer), "P-S");

    // A layout without "Image".
    USI_Node_Bitmap* image = viewer->Menu_FindBitmap(MOS_StringTemp(u"Image"));
    image->SetName(Text(u"Renamed"));
    viewer->ImageViewer_ShowMessage(nullptr);
    EXPECT_EQ(Switch(viewer), 2);
    image->SetName(Text(u"Image"));
    // Load data without pictures.
    asset->Asset_SetLoadData(nullptr);
    viewer->ImageViewer_ShowMessage(nullptr);
    EXPECT_EQ(Switch(viewer), 2);
}

TEST_F(ImageViewerWorld, TheShownPictureOutlivesTheAssetsCollection)
{
    FillChat();
    SGS_ImageViewer* viewer = MakeViewer();
    viewer->ImageViewer_Start(m_Chat, m_A);
    ASSERT_TRUE(WaitShown(viewer));
    SGA_Asset* asset = viewer->ImageViewer_GetAsset();
    ASSERT_NE(asset, nullptr);
    // The collection frees the asset's pictures; the node still draws and reloads its copy.
    asset->Asset_SetLoadData(nullptr);
    USI_Node_Bitmap* image = viewer->Menu_FindBitmap(MOS_StringTemp(u"Image"));
    image->CreateResources(0);
    const PIG_Bitmap32* shown = image->SourceBitmap;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Bitmap_GetSize(), (PIG_Point{320, 240}));
    EXPECT_EQ(shown->Bitmap_At(160, 120).r, 255);
    EXPECT_EQ(shown->Bitmap_At(0, 0).g, 0);
}

TEST_F(ImageViewerWorld, ButtonsStepSaveCloseAndPassOtherActionsOn)
{
    FillChat();
    SGS_ImageViewer* viewer = MakeViewer();
    viewer->ImageViewer_Start(m_Chat, m_A);
    ASSERT_TRUE(WaitShown(viewer));

    // "Prev" on the oldest picture loads it again.
    EXPECT_EQ(Release(viewer, u"PrevButton"), 0);
    EXPECT_EQ(viewer->m_Message.Get(), m_A);
    EXPECT_EQ(Switch(viewer), 0);
    // "Next" skips the text, the link and the file of another format.
    EXPECT_EQ(Release(viewer, u"NextButton"), 0);
    EXPECT_EQ(viewer->m_Message.Get(), m_C);
    ASSERT_TRUE(WaitShown(viewer));
    EXPECT_EQ(Switch(viewer), 0);
    EXPECT_EQ(Buttons(viewer), "P-S");
    EXPECT_EQ(Release(viewer, u"NextButton"), 0);
    EXPECT_EQ(viewer->m_Message.Get(), m_C);
    EXPECT_EQ(Release(viewer, u"PrevButton"), 0);
    EXPECT_EQ(viewer->m_Message.Get(), m_A);

    // "Save" hands on the local file, the file name and the sender's name.
    EXPECT_EQ(Release(viewer, u"SaveButton"), 0);
    ASSERT_EQ(m_Relay.calls.size(), 1u);
    const std::string local =
        Narrow(static_cast<SGA_File*>(m_A->m_Asset.Get())->File_GetLocalFileName().FileName_GetFullName());
    EXPECT_FALSE(local.empty());
    EXPECT_EQ(m_Relay.calls[0], local + "|a.png|bob");
    // Without a file asset nothing is raised.
    RTTI_Reference<SGA_Asset> kept;
    kept.Reference_Assign(m_A->m_Asset.Get());
    m_A->m_Asset.Reference_Assign(nullptr);
    viewer->ImageViewer_Save();
    m_A->m_Asset.Reference_Assign(kept.Get());
    EXPECT_EQ(m_Relay.calls.size(), 1u);

    // "Chat" is consumed; other actions and other notifications pass on.
    EXPECT_EQ(Release(viewer, u"ChatButton"), 0);
    EXPECT_EQ(viewer->m_Message.Get(), m_A);
    EXPECT_EQ(Release(viewer, u"ChatButton", u"prev"), 1);
    EXPECT_EQ(Release(viewer, u"ChatButton", u"zoom"), 1);
    EXPECT_EQ(Release(viewer, u"SaveButton", nullptr, u"ButtonPressed"), 1);
    EXPECT_EQ(m_Relay.calls.size(), 1u);
    EXPECT_EQ(HideKind(viewer), 0);

    // "Close" hides over 0.2 s; the hidden viewer deletes itself.
    RTTI_Reference<SGS_ImageViewer> alive;
    alive.Reference_Assign(viewer);
    EXPECT_EQ(Release(viewer, u"CloseButton"), 0);
    EXPECT_EQ(HideKind(viewer), 1);
    EXPECT_FLOAT_EQ(HideDuration(viewer), 0.2f);
    for (int i = 0; i < 10 && alive.Get(); ++i)
    {
        StepScene(0.1f);
        Frame();
    }
    EXPECT_EQ(alive.Get(), nullptr);
}

TEST_F(ImageViewerWorld, ARightClickClosesTheViewerOtherButtonsDoNot)
{
    FillChat();
    SGS_ImageViewer* viewer = MakeViewer();
    viewer->ImageViewer_Start(m_Chat, m_A);
    for (const int32_t button : {0, 1})
    {
        viewer->MemberSelected.Event_Fire(SGS_Member::STATE_TRANSITION(1),
                                          SGS_ScenePick::BUTTON_TYPE(button));
        EXPECT_EQ(HideKind(viewer), 0) << button;
    }
    viewer->MemberSelected.Event_Fire(SGS_Member::STATE_TRANSITION(3), SGS_ScenePick::BUTTON_TYPE(2));
    EXPECT_EQ(HideKind(viewer), 1);
    EXPECT_FLOAT_EQ(HideDuration(viewer), 0.2f);
}

TEST_F(ImageViewerWorld, UpdatesFromTheChatAndFromTheApplets)
{
    FillChat();
    SGC_ChatMessage* d = Shared(m_Chat, 20, "/p/c.png", u"d.png");
    SGS_ImageViewer* viewer = MakeViewer();
    viewer->ImageViewer_Start(m_Chat, d);
    ASSERT_TRUE(WaitShown(viewer));
    USI_Node_Control* next = Control(viewer, u"NextButton");
    ASSERT_FALSE(next->IsEnabled());

    // Older pictures (a smaller id, though appended later), messages that are no picture and
    // unknown ids change nothing.
    SGC_ChatMessage* older = Shared(m_Chat, 10, "/p/b.png", u"b.png");
    SGC_ChatMessage* newerText = Said(m_Chat, 8);
    for (const uint64_t id : {older->m_MessageId, newerText->m_MessageId, uint64_t(123456789)})
    {
        m_Chat->FileAppended.Event_Fire(id);
        EXPECT_FALSE(next->IsEnabled()) << id;
    }
    // An id above 2^63 - 1 is newer.
    SGC_ChatMessage* huge = Shared(m_Chat, (uint64_t(1) << 63) + 5, "/p/b.png", u"b.png");
    m_Chat->FileAppended.Event_Fire(huge->m_MessageId);
    EXPECT_TRUE(next->IsEnabled());
    EXPECT_EQ(viewer->m_Message.Get(), d);

    // A message of another chat is ignored; a message of the chat that is no picture keeps the
    // current picture.
    SGC_Chat* other = m_Chats->ChatController_CreateRoomChat(56);
    SGC_ChatMessage* foreign = Shared(other, 1, "/p/b.png", u"b.png");
    viewer->ImageViewer_ShowMessage(foreign);
    EXPECT_EQ(viewer->m_Message.Get(), d);
    viewer->ImageViewer_ShowMessage(m_Text);
    EXPECT_EQ(viewer->m_Message.Get(), d);
    ASSERT_TRUE(WaitShown(viewer));

    // Cursor: the link cursor while "ImageButton" is the active control.
    EXPECT_EQ(viewer->Member_GetCursor(MAT_Vector2{0.0f, 0.0f}), 2);
    Control(viewer, u"ImageButton")->active = 1;
    EXPECT_EQ(viewer->Member_GetCursor(MAT_Vector2{0.0f, 0.0f}), 13);
    Control(viewer, u"ImageButton")->active = 0;
    // Not drawn while the scene is edited.
    EXPECT_EQ(viewer->Member_IsMarked(), 0);
    EXPECT_EQ(viewer->Menu_ClosesWhenHidden(), 1);
    EXPECT_EQ(viewer->Menu_GetKeepVisibleWidth(), 100);
    EXPECT_EQ(viewer->Menu_GetKeepVisibleHeight(), 100);

    // A second start switches the open window to the other chat's picture; the first chat's
    // FileAppended no longer reaches it.
    USI_Node_Window* window = viewer->Menu_GetWindow();
    viewer->ImageViewer_Start(other, foreign);
    EXPECT_EQ(viewer->Menu_GetWindow(), window);
    EXPECT_EQ(viewer->m_Chat.Get(), other);
    EXPECT_EQ(viewer->m_Message.Get(), foreign);
    ASSERT_TRUE(WaitShown(viewer));
    EXPECT_EQ(Switch(viewer), 0);
    EXPECT_EQ(viewer->ImageViewer_GetPicture().Bitmap_GetSize(), (PIG_Point{100, 50}));
    EXPECT_FALSE(next->IsEnabled());
    // Started again with a message that is no picture, it stays as it is.
    viewer->ImageViewer_Start(m_Chat, m_Text);
    EXPECT_EQ(viewer->m_Chat.Get(), other);
    EXPECT_EQ(viewer->m_Message.Get(), foreign);
    SGC_ChatMessage* later = Shared(m_Chat, 50, "/p/b.png", u"b.png");
    m_Chat->FileAppended.Event_Fire(later->m_MessageId);
    EXPECT_FALSE(next->IsEnabled());
    SGC_ChatMessage* laterThere = Shared(other, 50, "/p/b.png", u"b.png");
    other->FileAppended.Event_Fire(laterThere->m_MessageId);
    EXPECT_TRUE(next->IsEnabled());
}

TEST_F(ImageViewerWorld, SavedPicturesStayInsideTheSendersFolder)
{
    SGS_ChatScene* overlay = m_Scene->CreateMember<SGS_ChatScene>(MOS_StringTemp(u"chatscene"), nullptr, 0);
    ASSERT_NE(overlay, nullptr);
    overlay->ChatScene_Start(m_Presence.get(), 0, ChatText(u"Lobby"), 55, ChatText());
    SGC_Chat* chat = overlay->ChatScene_GetChat();
    ASSERT_NE(chat, nullptr);
    m_Relay.overlay = overlay;
    SGC_ChatMessage* hostile = Shared(chat, 1, "/p/b.png", u"../../x.png");
    ASSERT_NE(hostile, nullptr);
    hostile->m_SenderName = Text(u"a/b");
    SGC_ChatMessage* plain = Shared(chat, 2, "/p/a.png", u"x.png");
    SGS_ImageViewer* viewer = MakeViewer();
    viewer->ImageViewer_Start(chat, hostile);
    ASSERT_TRUE(WaitShown(viewer));
    EXPECT_EQ(Release(viewer, u"SaveButton"), 0);
    const std::filesystem::path copy = Saves() / "b" / "x.png";
    ASSERT_TRUE(std::filesystem::exists(copy));
    std::ifstream in(copy, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, SolidPng(100, 50, kGreen));
    EXPECT_FALSE(std::filesystem::exists(m_Saves / "x.png"));

    // Twice the same name: the second copy gets a free name.
    plain->m_SenderName = Text(u"carl");
    viewer->ImageViewer_ShowMessage(plain);
    ASSERT_TRUE(WaitShown(viewer));
    Release(viewer, u"SaveButton");
    Release(viewer, u"SaveButton");
    EXPECT_TRUE(std::filesystem::exists(Saves() / "carl" / "x.png"));
    EXPECT_TRUE(std::filesystem::exists(Saves() / "carl" / "x (1).png"));
}

TEST_F(ImageViewerWorld, HostileChatsIdsPicturesAndNames)
{
    // 100,000 messages between two pictures: the search walks them.
    SGC_ChatMessage* first = Shared(m_Chat, 1, "/p/b.png", u"b.png");
    for (uint64_t id = 2; id < 100002; ++id) Said(m_Chat, id);
    SGC_ChatMessage* last = Shared(m_Chat, 100002, "/p/c.png", u"c.png");
    SGS_ImageViewer* viewer = MakeViewer();
    viewer->ImageViewer_Start(m_Chat, first);
    EXPECT_EQ(viewer->ImageViewer_FindImage(1, first), last);
    EXPECT_EQ(viewer->ImageViewer_FindImage(-1, last), first);
    // Ids of messages that do not exist.
    for (const uint64_t id : {uint64_t(0), uint64_t(200000), ~uint64_t(0)})
        m_Chat->FileAppended.Event_Fire(id);

    // A picture that declares 100,000 x 100,000 pixels fails to show.
    std::string huge = SolidPng(4, 4, kRed);
    const auto put32 = [&](size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) huge[at + size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put32(16, 100000);
    put32(20, 100000);
    put32(29, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17)));
    m_Server.serveFile("/p/huge.png", huge);
    // Hostile names: separators, "..", control characters and 10 KB.
    std::u16string name(10240, u'n');
    name.replace(0, 12, u"../a/\x01\x02..\\b");
    SGC_ChatMessage* bad = Shared(m_Chat, 100003, "/p/huge.png", (name + u".png").c_str());
    bad->m_SenderName = Text((u"../" + name).c_str());
    viewer->ImageViewer_ShowMessage(bad);
    ASSERT_TRUE(WaitShown(viewer));
    EXPECT_EQ(Switch(viewer), 2);
    viewer->ImageViewer_Save();
    ASSERT_FALSE(m_Relay.calls.empty());
    EXPECT_EQ(m_Relay.calls.back().find("|../a/"), m_Relay.calls.back().find('|'));
}
} // namespace image_viewer_test
