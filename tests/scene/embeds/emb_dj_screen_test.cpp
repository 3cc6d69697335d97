// Screen items of a stepped room: the frame fitting of the pictures that the room's DJ battle and
// quiz show broadcast, the ticker from data URLs, the texture on the item's picture surface and
// the screen's life with the room's members and viewport.
#include "scene/avatar/visual_world.h"

#include "base/mos_unicode.h"
#include "data/jsn_json.h"
#include "picture/png_test_util.h"
#include "render/dre_substitution.h"
#include "render/dre_texture.h"
#include "render/dx11_texture.h"
#include "scene/embeds/emb_dj_screen.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_dj_battle.h"
#include "scene/sgs_quiz_show.h"
#include "window/vis_viewport.h"
#include "render/material/drawn_substitute.h"

#include <chrono>
#include <cstring>
#include <set>
#include <thread>

namespace
{
using ScreenText = MOS_StringT<24, 1>;
using ScreenPicture = EMB_DJScreen::Picture;

// The length travels with the pointer, so the text needs no terminator and an empty one is a plain
// zero-length call. The cast to int32_t limits texts to below 2^31 bytes; the longest here is
// about 10 MB.
ScreenText ScreenW(const std::string& s)
{
    ScreenText out;
    out.StringMemory_SetChars(s.data(), int32_t(s.size()), 0);
    return out;
}

// A picture whose every pixel names its column and row.
ScreenPicture ScreenPattern(int32_t w, int32_t h, uint32_t salt = 0)
{
    // The column fills the low 14 bits and the row starts at bit 14, so sides up to 16384 keep
    // pixels distinct: column 3 of row 2 is 0x80008003. The salt may be 0 to 7 without touching
    // bit 31. With salt 0 the top byte is 0x80 for the sizes used here, so no pattern pixel can
    // pass for the 0xFF000000 of a black bar.
    ScreenPicture p;
    p.Reconstruct(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.Bitmap_At(x, y) = 0x80000000u | salt << 28 | uint32_t(y) << 14 | uint32_t(x);
    return p;
}

// "data:image/<type>;base64," and the Base64 of the bytes.
std::string ScreenDataUrl(const std::vector<uint8_t>& bytes, const std::string& type = "png")
{
    // The string gets its full encoded length first, because the encoder writes through the raw
    // pointer and cannot grow it.
    std::string b64(MOS_Base64_EncodedSize(bytes.size()), '\0');
    MOS_Base64_EncodeTo(bytes.data(), bytes.size(), b64.data());
    return "data:image/" + type + ";base64," + b64;
}
// A PNG of w x h BGRA pixels, each naming its column and row (alpha 255).
std::vector<uint8_t> ScreenPng(uint32_t w, uint32_t h)
{
    // Here the row starts at bit 12, so columns stay apart from rows up to 4095: column 3 of row 1
    // is 0xFF001003. The 20000 x 1 picture goes beyond that, but its pixels are never compared.
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) pixels[size_t(y) * w + x] = 0xFF000000u | y << 12 | x;
    return EncodePNG(w, h, PNG_FORMAT_BGRA, pixels.data());
}
} // namespace

// Each test makes a loaded item with Screen, takes its embed with Embed, fires pictures or texts
// at it, and then ticks. An event changes the embed's state at once, while the item's texture,
// read with Shown, follows at a tick.
class ScreensWorld : public VisualWorld
{
protected:
    void SetUp() override
    {
        VisualWorld::SetUp();
        // The switch values must be stored before the classes read them below. The test of the old
        // template style searches the collected lines for a warning of EMB_DJScreen.
        for (const char* name : {"-EMB_Embed", "-EMB_DJScreen"})
            m_Assets->Switches().m_Values[name] = "e,w,i,d,wd";
        for (RTTI_Class* cls : {EMB_Embed::GetStaticClass(), EMB_DJScreen::GetStaticClass()})
            cls->Class_ReadLogSwitch();
        // The name "screen.png" must stay the one that Shown looks up, or every check of a shown
        // texture would find nothing.
        ServePlain("tv", "[specialtexture]\n{\npicture = \"screen.png\"\n}\n");
    }

    // One beat of exactly 1/32 s, so that scene times add up without rounding.
    void Tick(int n = 1)
    {
        // Sixteen beats make exactly half a second, the time between two ticker frames, and the
        // ticker test counts on it. The beat number is raised before each use, so no beat is
        // stepped twice.
        for (int i = 0; i < n; ++i)
        {
            m_Assets->Frame();
            Beat(m_Scene, ++m_Beat, 32);
        }
    }
    // A loaded screen item with the template meta.
    SGS_Visual* Screen(const std::string& name, int32_t id, const std::string& templateMeta,
                       const char16_t* asset = u"tv")
    {
        // The text is kept in a local because MakeItem and MakeVisual take a bare pointer into it.
        const ScreenText n = ScreenW(name);
        SGD_Visual* data = MakeItem(n.StringMemory_GetText(), u"anim", asset, id);
        // The template meta is set before Visual_SetData, so the visual already finds the "screen"
        // section when it takes the data.
        static_cast<SGD_Object*>(data->Node_GetParent())->Object_SetTemplateMetaText(ScreenW(templateMeta));
        SGS_Visual* v = MakeVisual(n.StringMemory_GetText());
        v->Visual_SetData(data, 1, 0);
        v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        // Loading runs on wall-clock time, so the loop ticks and sleeps until no request is
        // pending and an asset is current, for 60 seconds at most. The number of beats spent here
        // varies, so a test must count scene time from its own events and not from this return.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((v->Visual_GetRequestedAsset() || !v->Visual_GetCurrentAsset()) &&
               std::chrono::steady_clock::now() < deadline)
        {
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_NE(v->Visual_GetCurrentAsset(), nullptr);
        return v;
    }
    // The final 0 only looks the embed up and creates none, which is why a null result can prove
    // that a screen was deleted.
    static EMB_DJScreen* Embed(SGS_Visual* v)
    {
        EMB_Embed* e = EMB_CreateEmbed(v->Visual_GetEmbeds(0), MOS_StringTemp(u"EMB_DJScreen"), 0);
        return RTTI_IsKindOf(e, EMB_DJScreen::GetStaticClass()) ? static_cast<EMB_DJScreen*>(e) : nullptr;
    }
    // The texture on the item's "screen.png"; null without a substitution.
    static DRE_Texture* Shown(SGS_Visual* v)
    {
        // Without a render visual the list stays null, and the lookup then reports no texture.
        REN_Visual* render = v->Visual_GetRenderVisual();
        DRE_Substitution* list = render ? render->Visual_GetSubstitution(0) : nullptr;
        return DrawnSubstitute(list, ScreenText(u"screen.png"));
    }
    // The screen connects to the battle at a tick, not at the battle's creation. A test therefore
    // needs a Tick between this call and the first event it wants the screen to receive.
    SGS_DJBattle* Battle() { return m_Scene->CreateMember<SGS_DJBattle>(u"0", nullptr, 0); }
    bool Logged(const std::string& text)
    {
        return std::any_of(m_Assets->Lines().begin(), m_Assets->Lines().end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

TEST_F(ScreensWorld, StartsReadTheKindTheAspectAndTheTickerSpeed)
{
    // The default aspect depends on the kind: 6.333333 for a ticker and 2 for the others. Values
    // of the wrong JSON type fall back to the defaults one by one, so "tickerPPS":"fast" gives 32
    // while the aspect 1.5 beside it is kept. 1e30 is odd but fits a float, so it is taken as it
    // is.
    const struct
    {
        const char* section;
        int32_t kind;
        float aspect;
        int32_t speed;
    } cases[] = {
        {R"({"type":2})", EMB_DJScreen::KIND_TICKER, 6.333333f, 32},
        {R"({"type":3})", EMB_DJScreen::KIND_QUIZ, 2.0f, 32},
        {R"({"type":true})", EMB_DJScreen::KIND_PICTURE, 2.0f, 32},
        {R"({"type":2,"aspect":4,"tickerPPS":64})", EMB_DJScreen::KIND_TICKER, 4.0f, 64},
        {R"({"aspect":1.5,"tickerPPS":"fast"})", EMB_DJScreen::KIND_PICTURE, 1.5f, 32},
        {R"({"aspect":"wide"})", EMB_DJScreen::KIND_PICTURE, 2.0f, 32},
        {R"({"aspect":1e30})", EMB_DJScreen::KIND_PICTURE, 1e30f, 32},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.section);
        ++n;
        SGS_Visual* v =
            Screen("screen" + std::to_string(n), 40 + n, std::string(R"({"screen":)") + c.section + "}");
        EMB_DJScreen* screen = Embed(v);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->DJScreen_GetKind(), c.kind);
        EXPECT_FLOAT_EQ(screen->DJScreen_GetAspect(), c.aspect);
        EXPECT_EQ(screen->DJScreen_GetTickerSpeed(), c.speed);
        // A new screen is ready although it has no picture yet; being cleared is its normal
        // resting state.
        EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_CLEARED);
        EXPECT_EQ(screen->Embed_IsReady(), 1);
        EXPECT_EQ(screen->Embed_GetTag(), 1);
    }
}

TEST_F(ScreensWorld, UnconfiguredScreensAreDeletedAtTheirFirstTick)
{
    int n = 0;
    // An aspect must be positive and finite. 1e39 lies above the largest float, about 3.4e38, and
    // so fails where the 1e30 of the previous test passes.
    for (const char* section : {R"({"aspect":0})", R"({"aspect":-2})", R"({"aspect":1e39})"})
    {
        SCOPED_TRACE(section);
        ++n;
        SGS_Visual* v =
            Screen("flat" + std::to_string(n), 60 + n, std::string(R"({"screen":)") + section + "}");
        EMB_DJScreen* screen = Embed(v);
        // Screen has already ticked while loading, so the embed may be gone by now. If it is still
        // there, it must at least report itself invalid.
        if (screen) { EXPECT_EQ(screen->Embed_IsValid(), 0); }
        Tick(2);
        EXPECT_EQ(Embed(v), nullptr);
    }
    // A screen that is no object: the old-template warning with the document, and no screen.
    ServePlain(
        "oldtv",
        "[visual]\n{\nmeta = <{{\"screen\":5}}>\n}\n[specialtexture]\n{\npicture = \"screen.png\"\n}\n");
    // Earlier lines are dropped, so the warning found below comes from this item.
    m_Assets->Lines().clear();
    // The template's section is a proper object here; the number 5 sits in the asset's own meta.
    // That one is enough to leave the item without a screen.
    SGS_Visual* old = Screen("old", 70, R"({"screen":{}})", u"oldtv");
    Tick(2);
    EXPECT_EQ(Embed(old), nullptr);
    EXPECT_TRUE(Logged("EMB_DJScreen::Embed_Start"));
    EXPECT_TRUE(Logged("old meta template style no longer supported! {\"screen\":5}"));
}

TEST_F(ScreensWorld, PicturesAreFittedIntoAFrameOfTheAspectUpsideDownOnBlack)
{
    // The frame is the smallest one of the aspect that holds the picture, with the picture centred
    // in it. For aspect 2, a 100 x 100 picture gets a 200 x 100 frame with bars of 50 columns at
    // each side, and a 400 x 100 picture a 400 x 200 frame with bars of 50 rows. The bitmap is a
    // square of the frame's longer side. The right and bottom of a placed rectangle are exclusive.
    const struct
    {
        const char* aspect;
        int32_t w, h;
        int32_t side, fw, fh;
        PIG_Rectangle placed;
    } cases[] = {
        {"2", 100, 100, 200, 200, 100, {50, 0, 150, 100}},
        {"2", 400, 100, 400, 400, 200, {0, 50, 400, 150}},
        {"0.5", 100, 100, 200, 100, 200, {0, 50, 100, 150}},
        {"1", 30, 20, 30, 30, 30, {0, 5, 30, 25}},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.aspect) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        ++n;
        SGS_Visual* v = Screen("fit" + std::to_string(n), 80 + n,
                               std::string(R"({"screen":{"aspect":)") + c.aspect + "}}");
        EMB_DJScreen* screen = Embed(v);
        ASSERT_NE(screen, nullptr);
        const ScreenPicture picture = ScreenPattern(c.w, c.h);
        // No tick runs in this loop body after the item is loaded, so the states below are set by
        // DJScreen_SetPicture alone.
        screen->DJScreen_SetPicture(&picture);
        EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_CHANGED);
        const ScreenPicture& s = screen->DJScreen_GetScreenPicture();
        ASSERT_EQ(s.Bitmap_GetWidth(), c.side);
        ASSERT_EQ(s.Bitmap_GetHeight(), c.side);
        int wrong = 0;
        // Only the frame is compared. The rest of the square, such as rows 100 to 199 of the first
        // case, is left unchecked.
        for (int32_t y = 0; y < c.fh; ++y)
            for (int32_t x = 0; x < c.fw; ++x)
            {
                const bool inside =
                    x >= c.placed.left && x < c.placed.right && y >= c.placed.top && y < c.placed.bottom;
                // The rows are mirrored inside the placed rectangle. In the second case screen row
                // 50 shows picture row 150 - 1 - 50 = 99, and screen row 149 shows picture row 0.
                const uint32_t expected =
                    inside ? picture.Bitmap_At(x - c.placed.left, c.placed.bottom - 1 - y) : 0xFF000000u;
                wrong += s.Bitmap_At(x, y) != expected;
            }
        EXPECT_EQ(wrong, 0);
        // The same picture again changes nothing.
        screen->DJScreen_SetPicture(&picture);
        EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_UNCHANGED);
        // No picture, or one without pixels: cleared.
        const ScreenPicture empty;
        screen->DJScreen_SetPicture(&empty);
        EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_CLEARED);
        screen->DJScreen_SetPicture(nullptr);
        EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_CLEARED);
    }
}

TEST_F(ScreensWorld, TheBattlesVideoGoesOnTheItemAndOnlyAChangedPictureIsUploaded)
{
    SGS_Visual* v = Screen("dj", 90, R"({"screen":{"aspect":2}})");
    EMB_DJScreen* screen = Embed(v);
    ASSERT_NE(screen, nullptr);
    // No battle yet: nothing connected, events of a later battle before the next tick are lost.
    Tick();
    EXPECT_EQ(screen->DJScreen_GetFlags() & EMB_DJScreen::FLAG_BATTLE, 0u);
    SGS_DJBattle* battle = Battle();
    ASSERT_NE(battle, nullptr);
    // The flag is taken off by hand, so finding it set after the next tick shows that connecting
    // the screen set it.
    battle->Member_SetFlags(battle->Member_GetFlags() & ~SGS_DJBattle::kScreenConnectedFlag);
    ScreenPicture picture = ScreenPattern(100, 100);
    battle->VideoUpdated.Event_Fire(&picture);
    EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_CLEARED);
    Tick();
    EXPECT_EQ(screen->DJScreen_GetFlags() & EMB_DJScreen::FLAG_BATTLE, EMB_DJScreen::FLAG_BATTLE);
    EXPECT_EQ(battle->Member_GetFlags() & SGS_DJBattle::kScreenConnectedFlag,
              SGS_DJBattle::kScreenConnectedFlag);
    // Connecting does not replay the picture fired before it, so the item still shows its own.
    EXPECT_EQ(Shown(v), nullptr);

    Tick(3);
    battle->VideoUpdated.Event_Fire(&picture);
    // The event only fits the picture and marks it as changed. The upload and the substitution
    // wait for the next tick, which moves the state on to shown.
    EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_CHANGED);
    Tick();
    EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_SHOWN);
    DRE_Texture* texture = Shown(v);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, screen->DJScreen_GetTexture());
    // Only the low 16 bits are compared; higher flag bits do not matter here.
    EXPECT_EQ(texture->m_Flags & 0xFFFFu, EMB_DJScreen::kTextureFlags | DRE_Texture::FLAG_LOADED);

    // The device holds the screen picture: frame row 0 carries the picture's last row from column 50.
    for (int i = 0; i < 3; ++i) m_Scene->Scene_Render(1);
    auto* device = dynamic_cast<DX11_Texture*>(texture);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->Texture_HasView(), 1);
    // The texture is the whole 200 x 200 square, not the 200 x 100 frame.
    ASSERT_EQ(device->m_Size, PIG_Point(200, 200));
    PIG_Bitmap32 read;
    // The flag before the output is 1 for an R8G8B8A8 texture, so the words read can be compared
    // with the picture's whichever format the device uses.
    ASSERT_EQ(m_Device->Device_ReadTextureRows(
                  device->m_Texture.get(), 0, 199, 200, 200,
                  device->m_Format == int32_t(port::gpu::Format::R8G8B8A8_UNORM) ? 1 : 0, &read),
              1);
    // The read bitmap's first row is the texture's last.
    EXPECT_EQ(PIG_PixelWord(read.Bitmap_At(50, 199)), picture.Bitmap_At(0, 99));
    // Read row 100 is texture row 199 - 100 = 99, the last row of the frame, and holds picture row
    // 0. Column 149 is 50 + 99, the picture's last column.
    EXPECT_EQ(PIG_PixelWord(read.Bitmap_At(149, 100)), picture.Bitmap_At(99, 0));
    // One column left of the picture lies the black bar.
    EXPECT_EQ(PIG_PixelWord(read.Bitmap_At(49, 199)), 0xFF000000u);

    // The same picture: the substitution stays and the texture is not rebuilt.
    texture->m_Flags = 0;
    battle->VideoUpdated.Event_Fire(&picture);
    EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_UNCHANGED);
    Tick();
    // The flags were zeroed above as a marker. Rebuilding the texture sets them again, so a zero
    // after the tick means that no upload took place.
    EXPECT_EQ(texture->m_Flags, 0u);
    EXPECT_EQ(Shown(v), texture);
    // A changed one is uploaded.
    picture.Bitmap_At(3, 3) ^= 1;
    // The bitmap object is the same as before and only one bit of one pixel differs, so the
    // comparison has to look at pixels and not at addresses.
    battle->VideoUpdated.Event_Fire(&picture);
    Tick();
    EXPECT_EQ(texture->m_Flags & 0xFFFFu, EMB_DJScreen::kTextureFlags | DRE_Texture::FLAG_LOADED);
    // The ticker's events are not the picture screen's.
    ScreenPicture title = ScreenPattern(10, 10, 1);
    battle->TitleUpdated.Event_Fire(&title);
    EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_SHOWN);

    // A picture event without a picture clears the screen: the item shows its own picture.
    battle->VideoUpdated.Event_Fire(nullptr);
    Tick();
    EXPECT_EQ(Shown(v), nullptr);
    battle->VideoUpdated.Event_Fire(&picture);
    Tick();
    // These pixels were shown before, but the clear in between makes them count as new. The screen
    // puts them into the texture object it already has.
    EXPECT_EQ(Shown(v), texture);

    // A hidden or minimized viewport removes the substitution; the next changed picture brings
    // the screen back.
    VIS_Viewport* viewport = m_Scene->Scene_GetViewport();
    ASSERT_NE(viewport, nullptr);
    viewport->Viewport_Minimize();
    // The picture is altered first, since an equal one would be reported as unchanged and would
    // not test the viewport.
    picture.Bitmap_At(4, 4) ^= 1;
    battle->VideoUpdated.Event_Fire(&picture);
    Tick();
    EXPECT_EQ(Shown(v), nullptr);
    // The event delivered a new picture, yet the tick finds the viewport minimized and clears the
    // screen instead of showing it.
    EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_CLEARED);
}

TEST_F(ScreensWorld, TheHiddenViewportShowsTheItemsOwnPictureAndDeletionRestoresIt)
{
    SGS_Visual* v = Screen("hidden", 91, R"({"screen":{}})");
    SGS_DJBattle* battle = Battle();
    Tick();
    // With the default aspect 2 a 40 x 20 picture fills its frame without bars.
    const ScreenPicture picture = ScreenPattern(40, 20);
    ScreenPicture copy = picture;
    battle->VideoUpdated.Event_Fire(&copy);
    Tick();
    ASSERT_NE(Shown(v), nullptr);
    m_Scene->Scene_GetViewport()->Viewport_Hide(0.0f);
    copy.Bitmap_At(0, 0) ^= 1;
    battle->VideoUpdated.Event_Fire(&copy);
    Tick();
    EXPECT_EQ(Shown(v), nullptr);
    m_Scene->Scene_GetViewport()->Viewport_Show(0.0f);
    // The second flip undoes the first. The picture equals the one shown at the start again and
    // differs from the one fired while the viewport was hidden.
    copy.Bitmap_At(0, 0) ^= 1;
    battle->VideoUpdated.Event_Fire(&copy);
    Tick();
    ASSERT_NE(Shown(v), nullptr);
    // Deleting the screen restores the item's own picture.
    DAB_Node* node = Embed(v);
    // The factory takes the address of a node pointer, so the embed is first held in a DAB_Node
    // variable.
    m_Factory.Factory_DeleteNode(&node, 0, 1);
    EXPECT_EQ(Embed(v), nullptr);
    EXPECT_EQ(Shown(v), nullptr);
}

TEST_F(ScreensWorld, AQuizScreenShowsTheQuizPictures)
{
    SGS_Visual* v = Screen("quiz", 92, R"({"screen":{"type":3}})");
    EMB_DJScreen* screen = Embed(v);
    ASSERT_NE(screen, nullptr);
    // The battle is not the quiz screen's member.
    SGS_DJBattle* battle = Battle();
    Tick();
    // A battle exists and a tick has passed, so zero flags show that a quiz screen does not
    // connect to it.
    EXPECT_EQ(screen->DJScreen_GetFlags(), 0u);
    EXPECT_EQ(battle->Member_GetFlags() & SGS_DJBattle::kScreenConnectedFlag, 0u);
    SGS_QuizShow* quiz = m_Scene->CreateMember<SGS_QuizShow>(u"0", nullptr, 0);
    ASSERT_NE(quiz, nullptr);
    Tick();
    // The comparison is exact: the battle is still in the scene, and its flag must not appear
    // beside the quiz flag.
    EXPECT_EQ(screen->DJScreen_GetFlags(), EMB_DJScreen::FLAG_QUIZ);
    ScreenPicture picture = ScreenPattern(100, 100);
    quiz->QuizVideoUpdated.Event_Fire(&picture);
    EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_CHANGED);
    // The default aspect 2 widens the 100 x 100 picture to a frame of 200 x 100.
    EXPECT_EQ(screen->DJScreen_GetScreenPicture().Bitmap_GetWidth(), 200);
    Tick();
    EXPECT_NE(Shown(v), nullptr);
}

TEST_F(ScreensWorld, TheTickerScrollsTwoFramesASecondAndWrapsAroundTheFrame)
{
    // Height 10 and aspect 30: frames of 300 x 10; 100 pixels a second.
    SGS_Visual* v = Screen("ticker", 93, R"({"screen":{"type":2,"aspect":30,"tickerPPS":100}})");
    EMB_DJScreen* screen = Embed(v);
    ASSERT_NE(screen, nullptr);
    SGS_DJBattle* battle = Battle();
    Tick();
    const ScreenText url = ScreenW(ScreenDataUrl(ScreenPng(100, 10)));
    battle->TickerImageUpdated.Event_Fire(&url);
    // This is a reference to the embed's own bitmap, so it follows every later ticker text, down
    // to the 4 x 2 picture at the end.
    const PIG_Bitmap32& ticker = screen->DJScreen_GetTickerPicture();
    ASSERT_EQ(ticker.Bitmap_GetWidth(), 100);
    ASSERT_EQ(ticker.Bitmap_GetHeight(), 10);
    const auto word = [](const PIG_Color::BGRA_U8& p) { return PIG_PixelWord(p); };
    // The frame row y of the ticker frame is screen row 9 - y; its column x shows ticker column
    // source(x), or black for -1.
    const auto check = [&](const std::function<int32_t(int32_t)>& source)
    {
        // The picture is fetched at each check, after the tick that drew the frame under test.
        const ScreenPicture& s = screen->DJScreen_GetScreenPicture();
        ASSERT_EQ(s.Bitmap_GetWidth(), 300);
        int wrong = 0;
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 300; ++x)
            {
                const int32_t c = source(x);
                const uint32_t expected = c < 0 ? 0xFF000000u : word(ticker.Bitmap_At(c, y));
                wrong += s.Bitmap_At(x, 9 - y) != expected;
            }
        EXPECT_EQ(wrong, 0);
    };
    // The first frame at offset 0.
    Tick();
    EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_SHOWN);
    // At offset 0 the ticker fills columns 0 to 99 and the other 200 stay black.
    check([](int32_t x) { return x < 100 ? x : -1; });
    ASSERT_NE(Shown(v), nullptr);
    // No frame before half a second has passed.
    for (int i = 0; i < 15; ++i)
    {
        Tick();
        EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_SHOWN);
    }
    // Offset 50: the first 50 columns at 250 to 299, the last 50 at 0 to 49.
    m_Assets->Frame();
    // This is the sixteenth beat since the first frame, which completes the half second.
    Beat(m_Scene, ++m_Beat, 32);
    // Half a second at 100 pixels a second moves the ticker 50 columns to the left. Screen column
    // 0 shows ticker column 50, column 250 shows ticker column 0, and columns 50 to 249 are black.
    check([](int32_t x) { return x >= 250 ? x - 250 : x < 50 ? x + 50 : -1; });

    // A ticker wider than the frame: from column d mod W on, wrapping around the ticker's end.
    const ScreenText wide = ScreenW(ScreenDataUrl(ScreenPng(400, 10)));
    battle->TickerImageUpdated.Event_Fire(&wide);
    Tick();
    // A new ticker starts again at offset 0. Being 400 wide, it covers the whole frame of 300 and
    // leaves no black.
    check([](int32_t x) { return x; });
    Tick(16);
    // The highest column read is 299 + 50 = 349, still inside the ticker, so this step does not
    // yet reach its end.
    check([](int32_t x) { return x + 50; });

    // Undecodable texts clear the ticker and the screen, and no frames follow.
    const std::vector<uint8_t> png = ScreenPng(4, 2);
    // The prefix "data:image/png;base64," is 22 characters long, so substr(22) below is the bare
    // payload. Two of the bad texts keep that payload intact and differ from a good one only by a
    // space in place of the semicolon or of the comma.
    const std::string good = ScreenDataUrl(png);
    for (const std::string& bad :
         {ScreenDataUrl(png, "svg+xml"), std::string("data:image/png base64,") + good.substr(22),
          std::string("data:image/png;base64 ") + good.substr(22), std::string("data:image/png;base64,!!!!"),
          ScreenDataUrl(ScreenPng(20000, 1)), std::string()})
    {
        SCOPED_TRACE(bad.substr(0, 40));
        // Every round first shows a good ticker; otherwise the clearing could not be told from a
        // screen that was empty all along.
        battle->TickerImageUpdated.Event_Fire(&url);
        Tick();
        ASSERT_NE(Shown(v), nullptr);
        const ScreenText text = ScreenW(bad);
        battle->TickerImageUpdated.Event_Fire(&text);
        // The ticker bitmap is emptied by the event itself, while the item gets its own picture
        // back only at the tick.
        EXPECT_EQ(screen->DJScreen_GetTickerPicture().Bitmap_GetWidth(), 0);
        Tick();
        EXPECT_EQ(Shown(v), nullptr);
        // Seventeen beats are more than half a second, so a frame still scheduled would have been
        // drawn by now.
        Tick(17);
        EXPECT_EQ(Shown(v), nullptr);
    }
    // A good 4 x 2 picture is read with its pixels.
    const ScreenText small = ScreenW(good);
    battle->TickerImageUpdated.Event_Fire(&small);
    ASSERT_EQ(ticker.Bitmap_GetWidth(), 4);
    ASSERT_EQ(ticker.Bitmap_GetHeight(), 2);
    // Sets compare the eight pixel words without regard to their places, so the order of rows in
    // the decoded bitmap does not matter.
    std::set<uint32_t> got, expected;
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x)
        {
            got.insert(word(ticker.Bitmap_At(int32_t(x), int32_t(y))));
            expected.insert(0xFF000000u | y << 12 | x);
        }
    EXPECT_EQ(got, expected);
    // The low 12 bits hold the column, so this fixes the left-to-right order that the sets leave
    // open.
    EXPECT_EQ(word(ticker.Bitmap_At(3, 0)) & 0xFFFu, 3u);
}

TEST_F(ScreensWorld, ExtremeAspectsAndHugeTickersStayBounded)
{
    // The aspect 1e-30 is positive and finite, so the screen is valid, but a ticker of height 10
    // gets a frame width that rounds to 0. The speed is the largest int32_t.
    SGS_Visual* v = Screen("wild", 94, R"({"screen":{"type":2,"aspect":1e-30,"tickerPPS":2147483647}})");
    EMB_DJScreen* screen = Embed(v);
    ASSERT_NE(screen, nullptr);
    SGS_DJBattle* battle = Battle();
    Tick();
    // A frame that rounds to nothing: no picture.
    const ScreenText url = ScreenW(ScreenDataUrl(ScreenPng(100, 10)));
    battle->TickerImageUpdated.Event_Fire(&url);
    // Twenty beats are 0.625 seconds, enough to pass the time of a second frame at this extreme
    // speed.
    Tick(20);
    EXPECT_EQ(Shown(v), nullptr);
    const ScreenPicture picture = ScreenPattern(100, 100);
    screen->DJScreen_SetPicture(&picture);
    // Fitting 100 x 100 at this aspect would need a frame 100 wide and about 1e32 high, so the
    // picture is refused.
    EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_CLEARED);

    // A frame beyond the bitmap limits: refused, the screen cleared.
    const struct
    {
        const char* aspect;
        int32_t w, h;
    } refused[] = {{"1e30", 100, 100}, {"1000", 500, 100}, {"0.001", 100, 500}};
    // By the fitting rule the frames would be about 1e32 x 100, 100000 x 100 and 100 x 100000. The
    // last two show that ordinary pictures reach the limit through the aspect alone, in either
    // direction.
    int n = 0;
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.aspect);
        ++n;
        SGS_Visual* other = Screen("refused" + std::to_string(n), 95 + n,
                                   std::string(R"({"screen":{"aspect":)") + c.aspect + "}}");
        EMB_DJScreen* refusing = Embed(other);
        ASSERT_NE(refusing, nullptr);
        const ScreenPicture p = ScreenPattern(c.w, c.h);
        refusing->DJScreen_SetPicture(&p);
        EXPECT_EQ(refusing->DJScreen_GetState(), EMB_DJScreen::STATE_CLEARED);
        // A refused picture leaves no partly built bitmap behind.
        EXPECT_EQ(refusing->DJScreen_GetScreenPicture().Bitmap_GetWidth(), 0);
    }

    // A ticker text of 10 MB that decodes to nothing readable.
    std::string big = "data:image/png;base64,";
    // 'A' is a valid Base64 digit with the value 0, and the count 10485760 is a multiple of 4. The
    // text therefore decodes in full, to 7864320 zero bytes, and it is the PNG reading that fails.
    big.append(10u << 20, 'A');
    const ScreenText text = ScreenW(big);
    battle->TickerImageUpdated.Event_Fire(&text);
    EXPECT_EQ(screen->DJScreen_GetTickerPicture().Bitmap_GetWidth(), 0);
    Tick(20);
    EXPECT_EQ(Shown(v), nullptr);
}

TEST_F(ScreensWorld, AThumbnailThatLoadsIsShownAndOneThatFailsClearsTheScreen)
{
    SGS_Visual* v = Screen("thumbs", 97, R"({"screen":{"aspect":2}})");
    EMB_DJScreen* screen = Embed(v);
    ASSERT_NE(screen, nullptr);
    SGS_DJBattle* battle = Battle();
    Tick();
    const std::vector<uint8_t> png = ScreenPng(100, 50);
    m_Server.serveFile("/thumbs/good.png", std::string(png.begin(), png.end()));
    m_Server.serveFile("/thumbs/bad.png", "not a picture");
    // The thumbnail arrives from the test server some time after the event, so the loop ticks
    // until the item reaches the expected state or 60 seconds pass. The result is what is shown at
    // the end, so a wrong outcome fails the caller's check after the full wait.
    const auto load = [&](const std::string& path, bool shown)
    {
        const ScreenText name = ScreenW(m_Server.url(path));
        battle->ThumbNailUpdated.Event_Fire(&name);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((Shown(v) != nullptr) != shown && std::chrono::steady_clock::now() < deadline)
        {
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Shown(v) != nullptr;
    };
    EXPECT_TRUE(load("/thumbs/good.png", true));
    // The 100 x 50 picture fills its frame of aspect 2: one column of it checked, upside down.
    const ScreenPicture& s = screen->DJScreen_GetScreenPicture();
    ASSERT_EQ(s.Bitmap_GetWidth(), 100);
    // Only the column bits are compared, so this holds whichever row lies on top.
    EXPECT_EQ(s.Bitmap_At(7, 0) & 0xFFFu, 7u);
    // The good thumbnail is still on the item at this point, so the wait ends only when the failed
    // load takes it off.
    EXPECT_FALSE(load("/thumbs/bad.png", false));
    EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_CLEARED);
    // An empty name clears the screen at once.
    EXPECT_TRUE(load("/thumbs/good.png", true));
    const ScreenText empty;
    battle->ThumbNailUpdated.Event_Fire(&empty);
    // No tick runs after the event, so its handler alone clears the state.
    EXPECT_EQ(screen->DJScreen_GetState(), EMB_DJScreen::STATE_CLEARED);
}
