// Video items of a stepped room: the configuration from the item's two meta texts, the page's
// address, switching on and off through the control window's events, the page's messages both
// ways and the page's pictures on the item's picture surface. The page is a web view of the test
// that draws numbered frames of the size it is asked for and records what the embed calls.
#include "scene/avatar/visual_world.h"

#include "data/dab_value.h"
#include "render/dre_substitution.h"
#include "render/dre_texture.h"
#include "runtime/int_show_hide.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_video.h"
#include "scene/sgs_scene_services.h"
#include "render/material/drawn_substitute.h"
#include "support/scene_host_stand_ins.h"
#include "support/web_pages_stand_in.h"

#include <chrono>
#include <thread>

namespace
{
using VideoTestText = MOS_StringT<24, 1>;

VideoTestText VideoW(const std::string& s)
{
    VideoTestText out;
    out.StringMemory_SetChars(s.data(), int32_t(s.size()), 0);
    return out;
}

// The page: records the embed's calls as lines; Draw makes a frame that the next delivery hands out.
class TST_VideoPage : public SGS_SceneWebView
{
public:
    // The newest page registers itself as s_Live. The tests reach the page through this pointer
    // and read a null there as proof that the embed has deleted it.
    explicit TST_VideoPage(std::vector<std::string>& log) : m_Log(log) { s_Live = this; }
    ~TST_VideoPage() override
    {
        // Cleared only by the page it names, so a page destroyed after a newer one was made does
        // not wipe out the newer one's entry.
        if (s_Live == this) s_Live = nullptr;
    }
    int32_t CreateView(PIG_Point size, int32_t flag) override
    {
        m_Log.push_back("create " + std::to_string(size.x) + "x" + std::to_string(size.y) + " " +
                        std::to_string(flag));
        // The log line above holds the size asked for, while m_Size holds that size cut to m_Cap.
        // With the default cap of 1048576 in both directions no size used in these tests is cut.
        m_Size = {std::min(size.x, m_Cap.x), std::min(size.y, m_Cap.y)};
        // A result of 0 tells the embed that the view could not be made. The object itself exists
        // by then, so the embed still has to delete it.
        return s_Refuse ? 0 : 1;
    }
    void LoadUrl(const Text& address) override { m_Log.push_back("load " + Narrow(address)); }
    void ResizeWebView(int32_t w, int32_t h) override
    {
        // Only recorded: m_Size keeps the value from CreateView, so GetViewSize does not follow a
        // resize.
        m_Log.push_back("resize " + std::to_string(w) + "x" + std::to_string(h));
    }
    PIG_Point GetViewSize() const override { return m_Size; }
    void CallClientToWeb(const Text& name, const Text& argument) override
    {
        m_Log.push_back(Narrow(name) + " " + Narrow(argument));
    }
    void DeliverBitmap(int32_t force) override
    {
        // Without force a frame goes out once per Draw. A tick without a new picture ends here and
        // leaves m_Deliveries alone.
        if (!m_Changed && !force) return;
        m_Changed = false;
        ++m_Deliveries;
        // Listeners get a pointer to the page's own frame, which the next Draw rebuilds, so the
        // pixels must be taken during the event.
        BitmapUpdated.Event_Fire(&m_Frame, nullptr);
    }
    void Shutdown() override { m_Log.push_back("shutdown"); }

    // A frame of w x h whose pixels name the frame number, the column and the row.
    void Draw(int32_t w, int32_t h, uint32_t number)
    {
        m_Frame.Reconstruct(w, h);
        // The word packs the number into bits 24 to 31, the row into 12 to 23 and the column into
        // 0 to 11, so rows and columns must stay below 4096 and the number below 256. Frame 2, row
        // 49, column 99 gives 0x02031063, which lets a test tell from one pixel where it was
        // copied from and from which frame.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                m_Frame.Bitmap_At(x, y) = PIG_PixelFromWord(number << 24 | uint32_t(y) << 12 | uint32_t(x));
        m_Changed = true;
    }
    // A page message as the page sends it.
    void Send(const std::string& command, const std::string& data)
    {
        // Both texts are locals and the event carries pointers to them, so they are valid only
        // while Event_Fire runs. The tests check the outcome right after Send and so rely on the
        // message being handled within that call.
        const Text c = VideoW(command), d = VideoW(data);
        CallbackWebToClient.Event_Fire(&c, &d);
    }

    static inline TST_VideoPage* s_Live = nullptr;
    static inline bool s_Refuse = false;
    // Refers to the fixture's m_Page, so the lines, "shutdown" included, can still be read after
    // the page is gone.
    std::vector<std::string>& m_Log;
    PIG_Point m_Size{0, 0};
    PIG_Point m_Cap{1 << 20, 1 << 20};
    PIG_Bitmap32 m_Frame;
    bool m_Changed = false;
    int m_Deliveries = 0;
};
// The control window of the tests: a scene member found by the embed under its key
// ("videocontrols-0" below the visual); it records the embed's calls.
class TST_VideoControls : public SGS_Logic, public SGS_SceneVideoControls
{
    RTTI_DECLARE_CLASS_INLINE(TST_VideoControls, "TST_VideoControls", SGS_Logic)

public:
    void VideoControls_Start(SGS_Visual*) override { m_Calls.push_back("start"); }
    void VideoControls_SetPlayState(int32_t index) override { m_PlayState = index; }
    void VideoControls_EnableControl(int32_t number, int32_t enable) override
    {
        // The mask keeps the index inside the 16 entries; a number of 16 or more wraps round, so
        // 16 would land in entry 0.
        m_Enabled[number & 15] = enable;
    }
    void VideoControls_SetDuration(int32_t seconds) override { m_Duration = seconds; }
    void VideoControls_SetPosition(int32_t seconds) override { m_Position = seconds; }
    int32_t Menu_Show(int32_t front, int32_t focus, float duration) override
    {
        // std::to_string gives six decimals, and the first three characters are kept: 0.2 becomes
        // "0.200000" and then "0.2".
        m_Calls.push_back("show " + std::to_string(front) + " " + std::to_string(focus) + " " +
                          std::to_string(duration).substr(0, 3));
        // The embed reads this state back through SceneVideoControls_GetShowState. Without the
        // change a second activation would still find the window hidden.
        m_ShowState = INT_ShowHide::SHOWN;
        return 1;
    }
    void Menu_SetPosition(const MAT_Vector2& p, int32_t relative, float duration, const MAT_Vector2&) override
    {
        // The casts drop the fraction, so an expected line must cut its coordinates the same way.
        // The last vector is not recorded.
        m_Calls.push_back("position " + std::to_string(int(p.x)) + " " + std::to_string(int(p.y)) + " " +
                          std::to_string(relative) + " " + std::to_string(int(duration)));
    }
    SGS_Member* SceneVideoControls_GetMember() override { return this; }
    int32_t SceneVideoControls_GetShowState() override { return m_ShowState; }
    EVS_EventT<>& SceneVideoControls_GetStop() override { return Stop; }
    EVS_EventT<int32_t>& SceneVideoControls_GetSeek() override { return Seek; }
    EVS_EventT<PLAY_PAUSE_STATE>& SceneVideoControls_GetPlayPause() override { return PlayPause; }

    EVS_EventT<> Stop;
    EVS_EventT<int32_t> Seek;
    EVS_EventT<PLAY_PAUSE_STATE> PlayPause;
    std::vector<std::string> m_Calls;
    int32_t m_ShowState = INT_ShowHide::HIDDEN;
    // The value -1 means that the embed has not called the setter yet. A test can put it back to
    // see whether a later message causes a call.
    int32_t m_PlayState = -1, m_Duration = -1, m_Position = -1;
    int32_t m_Enabled[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
} // namespace

class VideoWorld : public VisualWorld
{
protected:
    void SetUp() override
    {
        VisualWorld::SetUp();
        m_Factory.Factory_RegisterClass<TST_VideoControls>();
        // The switch values have to be in place before the classes read their switches in the next
        // loop; the tests search the log for lines of these classes.
        for (const char* name : {"-EMB_Embed", "-EMB_Video"})
            m_Assets->Switches().m_Values[name] = "e,w,i,d,wd";
        for (RTTI_Class* cls : {EMB_Embed::GetStaticClass(), EMB_Video::GetStaticClass()})
            cls->Class_ReadLogSwitch();
        // The material names its picture "video.png", the same name under which Shown looks for
        // the embed's substitute.
        ServePlain("screen", "[specialtexture]\n{\npicture = \"video.png\"\n}\n");
        m_Options = m_Factory.Node_Create(u"dab_node", u"options", 0);
        m_Volume = static_cast<DAB_F32*>(m_Factory.Node_Create(u"dab_f32", u"volume", 1));
        // One value per row, all at full volume. The play test changes rows 0 and 3, whose product
        // is what the page receives.
        m_Volume->Value_SetCount(4);
        for (int32_t row = 0; row < 4; ++row) m_Volume->F32_SetValue(1.0, row);
        m_Options->Node_ChildAttach(m_Volume);
        SGS_SceneServices& services = SGS_GetSceneServices();
        TST_GetSceneHost().options = [this] { return m_Options; };
        services.optionsSender = m_Options;
        services.soundVolumeSet = &m_SoundVolumeSet;
        // The host is read when the hook is called, not here, so a test can change m_Host after
        // SetUp.
        m_Pages.webApplicationHost = [this] { return VideoW(m_Host); };
        // Each call hands a new page to the embed, which has to delete it; the fixture keeps no
        // pointer of its own apart from s_Live.
        m_Pages.createWebView = [this]() -> SGS_SceneWebView* { return new TST_VideoPage(m_Page); };
        // The flag is static and outlives a test. WithoutAPageTheVideoStaysOff ends with it set to
        // true, which would make the pages of a following test fail.
        TST_VideoPage::s_Refuse = false;
    }
    void TearDown() override
    {
        SGS_SceneServices& services = SGS_GetSceneServices();
        // The hooks capture this fixture and the services point at its members, so they are taken
        // back before the fixture goes away.
        TST_GetSceneHost().options = nullptr;
        services.optionsSender = nullptr;
        services.soundVolumeSet = nullptr;
        m_Pages.webApplicationHost = nullptr;
        m_Pages.createWebView = nullptr;
        VisualWorld::TearDown();
        // Deleted only after the base class has torn down its world. m_Volume gets no delete of
        // its own, since it was attached as a child of this node.
        DeleteNode(m_Options);
    }

    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            m_Assets->Frame();
            Beat(m_Scene, ++m_Beat);
        }
    }
    // A loaded video item with its two meta texts.
    SGS_Visual* Video(const std::string& name, int32_t id, const std::string& templateMeta,
                      const std::string& meta = "")
    {
        // Kept in a local because the pointers from StringMemory_GetText below must stay valid
        // through MakeItem and MakeVisual.
        const VideoTestText n = VideoW(name);
        SGD_Visual* data = MakeItem(n.StringMemory_GetText(), u"anim", u"screen", id);
        // The meta texts belong to the item object, the parent of the visual data. They are set
        // before the visual receives its data and loads, so the embed finds them when it is
        // created.
        auto* item = static_cast<SGD_Object*>(data->Node_GetParent());
        item->Object_SetTemplateMetaText(VideoW(templateMeta));
        item->m_Meta = VideoW(meta);
        SGS_Visual* v = MakeVisual(n.StringMemory_GetText());
        v->Visual_SetData(data, 1, 0);
        v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        EXPECT_TRUE(LoadFor(v));
        // Creating the window here under the visual lets the embed find this recording one when it
        // is activated, so this has to come before Embed_Activate.
        m_Scene->Scene_CreateMember(u"TST_VideoControls", u"0", v);
        return v;
    }
    TST_VideoControls* ControlsOf(SGS_Visual* v)
    {
        SGS_Member* m = m_Scene->Scene_FindMember(u"TST_VideoControls", u"0", v);
        return RTTI_IsKindOf(m, TST_VideoControls::GetStaticClass()) ? static_cast<TST_VideoControls*>(m)
                                                                     : nullptr;
    }
    static EMB_Video* Embed(SGS_Visual* v)
    {
        // For an item whose configuration is not valid this gives null, so callers test the
        // pointer before using it.
        EMB_Embed* e = EMB_CreateEmbed(v->Visual_GetEmbeds(0), MOS_StringTemp(u"EMB_Video"), 0);
        return RTTI_IsKindOf(e, EMB_Video::GetStaticClass()) ? static_cast<EMB_Video*>(e) : nullptr;
    }
    static DRE_Texture* Shown(SGS_Visual* v)
    {
        REN_Visual* render = v->Visual_GetRenderVisual();
        // A visual without a render visual passes a null list on. A null result from Shown is read
        // by the tests as the item showing its own picture.
        DRE_Substitution* list = render ? render->Visual_GetSubstitution(0) : nullptr;
        return DrawnSubstitute(list, VideoTestText(u"video.png"));
    }
    static void Press(SGS_SceneVideoControls* controls, SGS_SceneVideoControls::PLAY_PAUSE_STATE state)
    {
        controls->SceneVideoControls_GetPlayPause().Event_Fire(state);
    }
    // A configured item with a page switched on and loaded.
    EMB_Video* SwitchedOn(SGS_Visual*& v, const std::string& name, int32_t id)
    {
        // The texture is 4 x 2 and the view 8 x 4, small enough for tests that care about messages
        // and state rather than pixels. The visual goes out through v even when a later step
        // fails.
        v = Video(name, id, R"({"video":{"url":"u","tx":4,"ty":2,"fx":8,"fy":4}})");
        EMB_Video* video = Embed(v);
        // ASSERT macros need a function that returns void, so this one uses EXPECT with an
        // explicit return, and the callers assert on the result.
        EXPECT_NE(video, nullptr);
        if (!video) return nullptr;
        EXPECT_EQ(video->Embed_Activate(), 1);
        Press(video->Video_GetControlWindow(), SGS_SceneVideoControls::PPS_PLAY);
        EXPECT_NE(TST_VideoPage::s_Live, nullptr);
        return video;
    }
    bool Logged(const std::string& text)
    {
        // Matches part of a line anywhere in the log, older lines included. Clear Lines() before
        // the step under test if an earlier one could have written the same text.
        return std::any_of(m_Assets->Lines().begin(), m_Assets->Lines().end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // Hands out the recorded lines and leaves the log empty, so each comparison covers just the
    // calls since the previous one.
    std::vector<std::string> TakePage() { return std::exchange(m_Page, {}); }

    DAB_Node* m_Options = nullptr;
    TST_WebPages m_Pages;
    DAB_F32* m_Volume = nullptr;
    EVS_EventT<int32_t, float> m_SoundVolumeSet;
    std::string m_Host = "tarvo.example.org";
    std::vector<std::string> m_Page;
};

TEST_F(VideoWorld, TheConfigurationComesFromBothMetaTexts)
{
    // The second text overrides single keys of the first: fx 1024 with 800 on top gives a view of
    // 800 x 512, while fy stays. A true counts as 1. A missing url leaves the video valid but
    // without an action. A missing fy, a size that is negative or too large (20000 for fx), a tx
    // of 1.5 and a "djscreen" key each make it invalid.
    const struct
    {
        const char* templateMeta;
        const char* meta;
        int32_t valid, action;
        PIG_Point texture, view;
    } cases[] = {
        {R"({"video":{"url":"u","tx":512,"ty":256,"fx":1024,"fy":512}})",
         R"({"video":{"fx":800}})",
         1,
         1,
         {512, 256},
         {800, 512}},
        {R"({"video":{"url":"u","tx":4,"ty":2,"fx":true,"fy":4}})", "", 1, 1, {4, 2}, {1, 4}},
        {R"({"video":{"tx":4,"ty":2,"fx":8,"fy":4}})", "", 1, 0, {4, 2}, {8, 4}},
        {R"({"video":{"url":"u","tx":4,"ty":2,"fx":8,"fy":4},"djscreen":0})", "", 0, 1, {0, 0}, {0, 0}},
        {R"({"video":{"url":"u","tx":4,"ty":2,"fx":8}})", "", 0, 1, {4, 2}, {8, 0}},
        {R"({"video":{"url":"u","tx":-4,"ty":-2,"fx":-8,"fy":-4}})", "", 0, 1, {-4, -2}, {-8, -4}},
        {R"({"video":{"url":"u","tx":2147483647,"ty":2,"fx":8,"fy":4}})", "", 0, 1, {2147483647, 2}, {8, 4}},
        {R"({"video":{"url":"u","tx":4,"ty":2,"fx":20000,"fy":4}})", "", 0, 1, {4, 2}, {20000, 4}},
        {R"({"video":{"url":"u","tx":"4","ty":2,"fx":8,"fy":4}})",
         R"({"video":{"tx":1.5}})",
         0,
         1,
         {0, 2},
         {8, 4}},
    };
    // Gives every case its own item name and id, "cfg1" with 11 for the first, so that no case
    // meets an item of an earlier one.
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.templateMeta);
        ++n;
        SGS_Visual* v = Video("cfg" + std::to_string(n), 10 + n, c.templateMeta, c.meta);
        // An unconfigured video is removed again.
        EMB_Video* video = Embed(v);
        ASSERT_EQ(video != nullptr, c.valid == 1);
        // Rows with valid 0 end here, so their action and size columns are not compared with
        // anything.
        if (!video) continue;
        EXPECT_EQ(video->Embed_IsValid(), 1);
        EXPECT_EQ(video->Embed_HasAction(), c.action);
        EXPECT_EQ(video->Video_GetTextureSize(), c.texture);
        EXPECT_EQ(video->Video_GetViewSize(), c.view);
        EXPECT_EQ(video->Video_GetPlayState(), EMB_Video::PLAY_NONE);
        // Only a video with an address opens its window.
        EXPECT_EQ(video->Embed_Activate(), c.action);
    }
    // A start without the section: the old-template warning with the document, and an
    // unconfigured video.
    SGS_Visual* plain = Video("plain", 40, R"({"web":{"url":"x"}})");
    // Emptied so that the two log checks below can match only what this start writes.
    m_Assets->Lines().clear();
    // Unlike the helper Embed, this call passes 1 to both functions and gets the unconfigured
    // embed back, so its validity can be checked.
    EMB_Embed* made = EMB_CreateEmbed(plain->Visual_GetEmbeds(1), MOS_StringTemp(u"EMB_Video"), 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Embed_IsValid(), 0);
    EXPECT_TRUE(Logged("EMB_Video::Embed_Start"));
    EXPECT_TRUE(Logged("old meta template style no longer supported! {\"web\":{\"url\":\"x\"}}"));
}

TEST_F(VideoWorld, PlayOpensThePageOfTheItemAndStopShutsItDown)
{
    SGS_Visual* v = Video("tv", 7, R"({"video":{"url":"u","tx":512,"ty":256,"fx":1024,"fy":512}})",
                          R"({"video":{"fx":800}})");
    EMB_Video* video = Embed(v);
    ASSERT_NE(video, nullptr);
    // The host comes from the webApplicationHost hook and the 7 at the end is the id of the item.
    EXPECT_EQ(video->Video_GetPageAddress(), VideoW("https://tarvo.example.org/item/video/render/7"));
    // Activation shows the window under the visual at the pointer less 20 pixels in y; a second
    // one while it is shown does nothing.
    ASSERT_EQ(video->Embed_Activate(), 1);
    SGS_SceneVideoControls* controls = video->Video_GetControlWindow();
    ASSERT_NE(controls, nullptr);
    TST_VideoControls* window = ControlsOf(v);
    EXPECT_EQ(controls->SceneVideoControls_GetMember(), window);
    MAT_Vector2 mouse{0.0f, 0.0f};
    m_Scene->Scene_GetPick().ScenePick_GetMousePosition(mouse, 1);
    // The comparison is exact, so it also fixes the order, show before position, and that no
    // "start" was recorded for the window that already existed.
    EXPECT_EQ(window->m_Calls,
              (std::vector<std::string>{"show 1 0 0.2", "position " + std::to_string(int(mouse.x)) + " " +
                                                            std::to_string(int(mouse.y - 20.0f)) + " 1 0"}));
    EXPECT_EQ(window->m_PlayState, 0);
    EXPECT_EQ(window->m_Enabled[8], 0);
    EXPECT_EQ(video->Embed_Activate(), 0);

    // Play: on, the page of the item at the view size.
    Press(controls, SGS_SceneVideoControls::PPS_PLAY);
    ASSERT_NE(TST_VideoPage::s_Live, nullptr);
    EXPECT_EQ(video->Video_IsOn(), 1);
    // The view is created at the view size of 800 x 512, not at the texture size, and the address
    // is loaded only after that.
    EXPECT_EQ(TakePage(), (std::vector<std::string>{"create 800x512 0",
                                                    "load https://tarvo.example.org/item/video/render/7"}));
    // Loading ends: the volume goes to the page, and again with every volume change.
    m_Volume->F32_SetValue(0.5, 0);
    m_Volume->F32_SetValue(0.8, 3);
    TST_VideoPage::s_Live->IsNowLoading.Event_Fire(1);
    EXPECT_TRUE(TakePage().empty());
    TST_VideoPage::s_Live->IsNowLoading.Event_Fire(0);
    EXPECT_EQ(TakePage(), (std::vector<std::string>{R"(video.volume {"volume":40})"}));
    m_Volume->F32_SetValue(0.25, 3);
    // Setting the row alone sends nothing; this event makes the embed read the volumes again. Now
    // 0.5 times 0.25 is 0.125, which arrives as 12.
    m_SoundVolumeSet.Event_Fire(3, 0.25f);
    EXPECT_EQ(TakePage(), (std::vector<std::string>{R"(video.volume {"volume":12})"}));

    // The page's pictures reach the item once per tick, the top-left 512 x 256 upside down.
    TST_VideoPage::s_Live->Draw(800, 512, 1);
    Tick();
    EXPECT_EQ(TST_VideoPage::s_Live->m_Deliveries, 1);
    // Nothing was drawn since the last tick, so the count has to stay at 1.
    Tick();
    EXPECT_EQ(TST_VideoPage::s_Live->m_Deliveries, 1);
    DRE_Texture* texture = Shown(v);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, video->Video_GetTexture());
    // Only the low 16 bits are compared; whatever the texture keeps above them does not matter
    // here.
    EXPECT_EQ(texture->m_Flags & 0xFFFFu, EMB_Video::kTextureFlags | DRE_Texture::FLAG_LOADED);
    // Held by reference, so the checks after the second frame see the updated picture.
    const PIG_Bitmap32& picture = video->Video_GetPicture();
    ASSERT_EQ(picture.Bitmap_GetWidth(), 512);
    ASSERT_EQ(picture.Bitmap_GetHeight(), 256);
    // Counting the differences gives one failure line instead of up to 131072. Row 0 of the
    // picture must hold page row 255 and row 255 page row 0; page columns from 512 and rows from
    // 256 do not appear.
    int wrong = 0;
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 512; ++x)
            wrong +=
                PIG_PixelWord(picture.Bitmap_At(x, y)) != (1u << 24 | uint32_t(255 - y) << 12 | uint32_t(x));
    EXPECT_EQ(wrong, 0);

    // A page picture smaller than the view (before its resize) fills only what it has.
    TST_VideoPage::s_Live->Draw(100, 50, 2);
    Tick();
    // Row 0 holds page row 49, so the flip runs over the 50 rows copied and not over the 256 of
    // the picture. Column 100 lies outside the small frame and still shows frame 1.
    EXPECT_EQ(PIG_PixelWord(picture.Bitmap_At(99, 0)), 2u << 24 | 49u << 12 | 99u);
    EXPECT_EQ(PIG_PixelWord(picture.Bitmap_At(100, 0)) >> 24, 1u);

    // Stop: the page shut down, the window deleted, the item's picture restored.
    controls->SceneVideoControls_GetStop().Event_Fire();
    EXPECT_EQ(video->Video_IsOn(), 0);
    EXPECT_EQ(TST_VideoPage::s_Live, nullptr);
    EXPECT_EQ(TakePage(), (std::vector<std::string>{"shutdown"}));
    EXPECT_EQ(video->Video_GetControlWindow(), nullptr);
    EXPECT_EQ(Shown(v), nullptr);
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(m_Scene->Scene_FindMember(u"SGS_VideoControls", u"0", v), nullptr);
}

TEST_F(VideoWorld, ThePagesMessagesDriveThePlayStateAndTheControlsSendBack)
{
    SGS_Visual* v = nullptr;
    EMB_Video* video = SwitchedOn(v, "msg", 8);
    ASSERT_NE(video, nullptr);
    TST_VideoPage* page = TST_VideoPage::s_Live;
    SGS_SceneVideoControls* controls = video->Video_GetControlWindow();
    // Drops the create and load lines, so the list compared further down starts with the first
    // button press.
    TakePage();

    // Command names are matched without regard to case but as a whole: the longer "video.playingx"
    // below is logged as unhandled and leaves the state alone.
    page->Send("VIDEO.PLAYING", "");
    EXPECT_EQ(video->Video_GetPlayState(), EMB_Video::PLAY_PLAYING);
    m_Assets->Lines().clear();
    page->Send("video.playingx", "");
    EXPECT_EQ(video->Video_GetPlayState(), EMB_Video::PLAY_PLAYING);
    EXPECT_TRUE(Logged("unhandled command: video.playingx"));
    EXPECT_TRUE(Logged("EMB_Video::OnCallbackWebToClientImplementation"));
    TST_VideoControls* window = ControlsOf(v);
    EXPECT_EQ(window->m_PlayState, 1);
    EXPECT_EQ(window->m_Enabled[0], 0);
    EXPECT_EQ(window->m_Enabled[7], 0);
    EXPECT_EQ(window->m_Enabled[8], 1);
    page->Send("video.time", R"({"duration": 125, "position": 3})");
    EXPECT_EQ(window->m_Duration, 125);
    EXPECT_EQ(window->m_Position, 3);
    page->Send("video.time", "not json");
    // A true is read as 1 and the missing position as 0, so both setters are called.
    page->Send("video.time", R"({"duration": true})");
    EXPECT_EQ(window->m_Duration, 1);
    EXPECT_EQ(window->m_Position, 0);
    // Back to the mark for "not called", so the next check shows that data which does not parse
    // never reaches the window.
    window->m_Duration = -1;
    page->Send("video.time", "not json");
    EXPECT_EQ(window->m_Duration, -1);

    // Pause twice: sent once. Play while paused: sent, the state waits for the page.
    Press(controls, SGS_SceneVideoControls::PPS_PAUSE);
    Press(controls, SGS_SceneVideoControls::PPS_PAUSE);
    EXPECT_EQ(video->Video_GetPlayState(), EMB_Video::PLAY_PAUSED);
    EXPECT_EQ(window->m_PlayState, 0);
    Press(controls, SGS_SceneVideoControls::PPS_PLAY);
    EXPECT_EQ(video->Video_GetPlayState(), EMB_Video::PLAY_PAUSED);
    page->Send("video.complete", "");
    EXPECT_EQ(video->Video_GetPlayState(), EMB_Video::PLAY_COMPLETED);
    controls->SceneVideoControls_GetSeek().Event_Fire(42);
    // Being exact, the list also shows that none of the page's own messages above caused a call
    // back to it.
    EXPECT_EQ(TakePage(),
              (std::vector<std::string>{"video.pause []", "video.play []", R"(video.seek {"position":42})"}));

    // Hostile messages: long names and data are answered without harm.
    page->Send(std::string(1024, 'v'), std::string(1 << 20, '{'));
    page->Send("video.time", std::string(1 << 20, '['));
    page->Send("video.time", R"({"duration": 1e300, "position": 99999999999})");
    EXPECT_EQ(video->Video_GetPlayState(), EMB_Video::PLAY_COMPLETED);
}

TEST_F(VideoWorld, PlayBeforeThePageReportsAnythingSwitchesTheVideoOff)
{
    SGS_Visual* v = nullptr;
    EMB_Video* video = SwitchedOn(v, "early", 9);
    ASSERT_NE(video, nullptr);
    SGS_SceneVideoControls* controls = video->Video_GetControlWindow();
    // SwitchedOn has already pressed play once and the page has reported nothing, so the play
    // state is still PLAY_NONE. In that state a second play closes the video, whereas in the
    // paused state it is sent to the page.
    Press(controls, SGS_SceneVideoControls::PPS_PLAY);
    EXPECT_EQ(video->Video_IsOn(), 0);
    EXPECT_EQ(TST_VideoPage::s_Live, nullptr);
    EXPECT_EQ(video->Video_GetControlWindow(), nullptr);
    EXPECT_EQ(Shown(v), nullptr);
}

TEST_F(VideoWorld, WithoutAPageTheVideoStaysOff)
{
    const struct
    {
        const char* host;
        bool browser, refuse;
    } cases[] = {{"", true, false}, {"tarvo.example.org", false, false}, {"tarvo.example.org", true, true}};
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(n);
        m_Host = c.host;
        // Put back in every round, because the row without a browser sets it to null and the next
        // row needs it again.
        m_Pages.createWebView = [this]() -> SGS_SceneWebView* { return new TST_VideoPage(m_Page); };
        if (!c.browser) m_Pages.createWebView = nullptr;
        TST_VideoPage::s_Refuse = c.refuse;
        ++n;
        SGS_Visual* v = Video("off" + std::to_string(n), 50 + n,
                              R"({"video":{"url":"u","tx":4,"ty":2,"fx":8,"fy":4}})");
        EMB_Video* video = Embed(v);
        ASSERT_NE(video, nullptr);
        // Opening the window needs only a valid configuration with an address. Whether a page can
        // be had is decided when play is pressed.
        ASSERT_EQ(video->Embed_Activate(), 1);
        Press(video->Video_GetControlWindow(), SGS_SceneVideoControls::PPS_PLAY);
        EXPECT_EQ(video->Video_IsOn(), 0);
        EXPECT_EQ(video->Video_GetWebView(), nullptr);
        // In the last row a page was constructed and then refused in CreateView, so a null here
        // means the embed deleted it after the failure.
        EXPECT_EQ(TST_VideoPage::s_Live, nullptr);
        EXPECT_EQ(Shown(v), nullptr);
    }
}

TEST_F(VideoWorld, DeletingThePlayingVideoStopsEverything)
{
    SGS_Visual* v = nullptr;
    EMB_Video* video = SwitchedOn(v, "gone", 10);
    ASSERT_NE(video, nullptr);
    TST_VideoPage::s_Live->Draw(8, 4, 3);
    Tick();
    // Makes sure the page's picture is on the item first; without this the final check for null
    // could pass without anything having been restored.
    ASSERT_NE(Shown(v), nullptr);
    // Factory_DeleteNode takes the address of a DAB_Node pointer, hence this local of the base
    // type. No stop is fired before, so the deletion alone has to end the page and restore the
    // picture, and video must not be used after it.
    DAB_Node* node = video;
    m_Factory.Factory_DeleteNode(&node, 0, 1);
    EXPECT_EQ(TST_VideoPage::s_Live, nullptr);
    EXPECT_EQ(Shown(v), nullptr);
}
