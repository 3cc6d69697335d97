// The background embed on item visuals of a stepped room scene, with a recording background
// applet: the kinds its "env" section makes, the sky dome's placement, rotation and the window
// modes in and out of edit mode, registration once the picture is ready, the environment map, and
// nothing asked of a missing applet.
#include "scene/avatar/visual_world.h"

#include "picture/png_test_util.h"
#include "render/dre_sky_box.h"
#include "render/dre_texture.h"
#include "render/scene/ren_scene.h"
#include "scene/ady_body.h"
#include "scene/embeds/emb_back_ground.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_user_texture.h"
#include "scene/sgs_grid.h"
#include "support/scene_host_stand_ins.h"

#include <array>
#include <limits>

namespace
{
using BgText = MOS_StringT<24, 1>;

// Each byte becomes one UTF-16 unit, so a two-byte UTF-8 character would turn into two wrong
// letters.
BgText BgW(const std::string& s)
{
    // ASCII texts only.
    const std::u16string wide(s.begin(), s.end());
    // The length is handed over explicitly, and the returned text is built while `wide` still
    // exists.
    return BgText(MOS_StringTemp(wide.c_str(), int32_t(wide.size())));
}

// A 4 x 4 PNG of a single colour. The plane test counts 16 pixels in the loaded texture, so the
// size here and that number belong together.
std::string BgPng(PIG_Color::BGRA_U8 colour)
{
    // The 16 has to match the 4 x 4 given to the encoder below, which reads width times height
    // pixels from this buffer.
    std::vector<PIG_Color::BGRA_U8> pixels(16, colour);
    const std::vector<uint8_t> png = EncodePNG(4, 4, PNG_FORMAT_BGRA, pixels.data());
    return std::string(png.begin(), png.end());
}

// The plane's mesh (not named "m": the resource manager keeps the first mesh of a name) shows the picture
// "sky.png" on its first part.
const char* const kBgPlaneMaterials =
    "{\"Material0\":{\"Base\":{\"MaterialName\":\"stone\"},\"Diffuse\":{\"PropertyFlags\":{\"IsEnabled\":"
    "true},"
    "\"Texture\":{\"PropertyFlags\":{\"IsEnabled\":true},\"FileName\":\"sky.png\"}}}}";

} // namespace

// The background applet as the embeds see it: one list per applet type through the embeds' list
// nodes, the first registered embed whose picture is ready made active (the default mode once
// none is left), and the window calls in the order they came.
class TST_BackgroundRecorder : public SGS_SceneBackgroundApplet
{
public:
    // An embed with no scene, or with an applet type that has no list, is still recorded as "add"
    // but goes into no list, so Registered does not count it. The update runs after the append, so
    // a ready embed becomes active within this very call.
    void BackGround_AddEmbed(EMB_BackGround* embed) override
    {
        calls.push_back("add");
        if (CON_ListDLL<EMB_BackGround>* list = List(embed))
            list->ListDLL_AppendNode(&embed->BackGround_GetListNode());
        BackGround_Update();
    }
    // The list is taken from the node itself, not from the embed's scene, so unlinking does not
    // depend on what the scene reports by now. A node that is in no list is only recorded.
    void BackGround_RemoveEmbed(EMB_BackGround* embed) override
    {
        calls.push_back("remove");
        if (CON_ListDLL<EMB_BackGround>* list = embed->BackGround_GetListNode().Node_GetList())
            list->ListBase_Unlink(&embed->BackGround_GetListNode());
        if (active == embed)
        {
            // The leaving embed gets no BackGround_SetActive(0) call. m_Dropped keeps the fact
            // that something was active, since the pointer alone no longer tells
            // BackGround_Update.
            active = nullptr;
            m_Dropped = true;
        }
        BackGround_Update();
    }
    // Lists are searched by ascending applet type and, inside a list, in order of registration.
    // Once one embed reports its picture ready the `!chosen` test stops the search, so the embeds
    // after it are not asked at all.
    void BackGround_Update() override
    {
        EMB_BackGround* chosen = nullptr;
        for (auto& list : lists)
            for (auto* node = list.ListDLL_GetFirst(); node && !chosen; node = node->Node_GetNext())
                if (node->Node_GetItem()->BackGround_ApplyPicture(0)) chosen = node->Node_GetItem();
        // While the same embed stays chosen nothing is called again, which is why further frames
        // leave the record empty. With nothing chosen and nothing active the code runs on, so that
        // a removal can still be noticed below.
        if (chosen && chosen == active) return;
        // Example: the only embed, active, is removed. `active` is already null, m_Dropped is true
        // and gets reset here, nothing is chosen, and "default" is recorded exactly once. An
        // update with nothing active before and nothing dropped records no "default".
        const bool had = active || std::exchange(m_Dropped, false);
        // The old embed is switched off before the new one is switched on, so in the record its
        // closing calls come ahead of the new one's opening calls.
        if (active) active->BackGround_SetActive(0);
        active = chosen;
        if (chosen)
            chosen->BackGround_SetActive(1);
        else if (had)
            calls.push_back("default");
    }
    // Null or zero arguments leave their word out: kind 1 alone reads "mode 1", while kind 0 with
    // a picture and hide set reads "mode 0 picture hide".
    void BackGround_SetDefault(int32_t kind, DRE_Texture* picture, int32_t hide) override
    {
        calls.push_back("mode " + std::to_string(kind) + (picture ? " picture" : "") + (hide ? " hide" : ""));
    }
    void BackGround_SetSkyBox(DRE_SkyBox* skyBox, SGS_Scene* scene, int32_t) override
    {
        calls.push_back(std::string("skybox ") + (skyBox ? "set" : "none") + (scene ? " scene" : ""));
    }
    void BackGround_SetPicture(DRE_Texture* texture, int32_t value, SGS_Scene* scene, int32_t) override
    {
        // The pointer is kept so that a test can look into the texture itself. The recorder
        // doesn't own it.
        pictures.push_back(texture);
        calls.push_back("picture " + std::to_string(value) + (scene ? " scene" : ""));
    }

    // A missing scene counts as type -1 and fails the range test just as type 15 does, so both
    // give null and callers must check for it.
    CON_ListDLL<EMB_BackGround>* List(EMB_BackGround* embed)
    {
        SGS_Scene* scene = embed->Embed_GetScene();
        const int32_t type = scene ? scene->Scene_GetAppletType() : -1;
        return type >= 0 && type < int32_t(lists.size()) ? &lists[size_t(type)] : nullptr;
    }
    // The sum runs over the lists of all applet types, so a result of 1 also rules out a second
    // registration under another type.
    int Registered() const
    {
        int n = 0;
        for (const auto& list : lists) n += list.ListDLL_GetCount();
        return n;
    }
    // Returns the calls since the last Take and empties the record, so each check sees only its
    // own step. `pictures` is not emptied by this.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    // Indexed by applet type, 0 to 14. The nodes live inside the embeds, so an embed has to be
    // unlinked before it is destroyed.
    std::array<CON_ListDLL<EMB_BackGround>, 15> lists;
    EMB_BackGround* active = nullptr;
    std::vector<std::string> calls;
    std::vector<DRE_Texture*> pictures;
    bool m_Dropped = false;
};

class EmbBackGround : public VisualWorld
{
protected:
    // A fatal assertion in the base's SetUp returns only from that function. The failure test
    // after the call keeps this one from going on with a scene that may not exist.
    void SetUp() override
    {
        VisualWorld::SetUp();
        if (HasFatalFailure()) return;
        TST_GetSceneApplets().backgroundApplet = [this] { return &m_Applet; };
        // The room's grid, whose size changes move a world dome.
        ASSERT_NE(m_Scene->CreateMember<SGS_Grid>(u"grid", nullptr, 0), nullptr);
        for (const char* name : {"-EMB_Embed", "-DAB_Factory"})
            m_Assets->Switches().m_Values[name] = "e,w,i,d,wd";
        for (RTTI_Class* cls : {EMB_Embed::GetStaticClass(), DAB_Factory::GetStaticClass()})
            cls->Class_ReadLogSwitch();
        ServePlain("lamp");
        Serve("plane", {{"p.msh", mesh_builders::MeshText()},
                        {"p.mat.json", kBgPlaneMaterials},
                        {"sky.png", BgPng({200, 100, 50, 255})}});
        // The description names "sky.png" and "env.png", but the asset holds six face pictures for
        // each, from "sky_rt.png" to "env_bk.png", twelve in all. No file with the bare name is
        // packed.
        VisualFiles room = {{"m.msh", mesh_builders::MeshText()},
                            {"m.vis", "[visual]\n{\nskybox = \"sky.png\"\nenvmap = \"env.png\"\n}\n"}};
        for (const char* face : {"_rt", "_lf", "_up", "_dn", "_fr", "_bk"})
            for (const char* cube : {"sky", "env"})
                room.push_back({std::string(cube) + face + ".png", BgPng({10, 20, 30, 255})});
        Serve("skyroom", room);
        // The dome's description turns it by 90 degrees about z.
        ServePlain("dome-a", "[visual]\n{\nrot = 0, 0, 90\n}\n");
    }
    // The base goes first, while the applet function still hands out m_Applet, so embeds that
    // unregister during the teardown reach a live recorder. The function is cleared afterwards
    // because it captures this fixture, which is about to be destroyed.
    void TearDown() override
    {
        VisualWorld::TearDown();
        TST_GetSceneApplets().backgroundApplet = nullptr;
    }

    // The meta text is written to the item before the visual receives its data, so the visual's
    // first look at the item already finds the "env" section. A failed load is reported, but the
    // visual is returned all the same.
    SGS_Visual* Item(const std::string& name, const std::string& meta, const char16_t* asset = u"lamp")
    {
        const BgText n = BgW(name);
        SGD_Visual* data = MakeItem(n.StringMemory_GetText(), u"anim", asset, 9);
        static_cast<SGD_Object*>(data->Node_GetParent())->m_Meta = BgW(meta);
        SGS_Visual* v = MakeVisual(n.StringMemory_GetText());
        v->Visual_SetData(data, 1, 0);
        v->Body_SetPosition({3.0f, 4.0f, 0.0f}, 0);
        EXPECT_TRUE(LoadFor(v));
        return v;
    }
    static SGD_Object* ItemOf(SGS_Visual* v)
    {
        return static_cast<SGD_Object*>(v->Visual_GetDataNode()->Node_GetParent());
    }
    // With 0 as the last argument the call serves as a lookup: the tests expect null for a visual
    // whose meta makes no background. The class test comes before the cast because the result is
    // typed only as the base embed.
    static EMB_BackGround* Embed(SGS_Visual* v)
    {
        EMB_Embed* e = EMB_CreateEmbed(v->Visual_GetEmbeds(0), MOS_StringTemp(u"EMB_BackGround"), 0);
        return RTTI_IsKindOf(e, EMB_BackGround::GetStaticClass()) ? static_cast<EMB_BackGround*>(e) : nullptr;
    }
    // The last show or hide asked of the member: 1 shown, 0 hidden.
    static int Wanted(SGS_Visual* v)
    {
        // The order of the tests matters. A request still pending on the visual is newer than
        // anything in its fade, and a pending fade request is newer than the state the fade is in.
        // A fade under way counts as its goal, so SHOWING gives 1. Without a fade the answer is
        // -1, which matches neither expectation.
        if (v->Visual_GetFlags() & SGS_Visual::VF_SHOW_PENDING) return 1;
        if (v->Visual_GetFlags() & SGS_Visual::VF_HIDE_PENDING) return 0;
        const INT_ShowHide* fade = v->Member_FindShowHide();
        if (!fade) return -1;
        const INT_ShowHide::Request& pending = fade->ShowHide_GetPending();
        if (pending.kind == 0) return 1;
        if (pending.kind == 1) return 0;
        const INT_ShowHide::SHOWHIDE_STATE s = fade->ShowHide_GetState();
        return s == INT_ShowHide::SHOWN || s == INT_ShowHide::SHOWING ? 1 : 0;
    }
    // The fallback of -99 on each axis is far from the places the tests expect, so a visual
    // without dynamics fails their checks instead of passing by chance.
    static MAT_Vector3 Target(SGS_Visual* v)
    {
        ADY_Body* body = v->Body_FindDynamics();
        return body ? body->Body_GetPositionChannels(1) : MAT_Vector3{-99.0f, -99.0f, -99.0f};
    }
    void SetEditMode(bool on)
    {
        // The flag changes before the event fires, so a handler that reads the scene's flags
        // already finds the new mode.
        const uint32_t flags = m_Scene->Scene_GetFlags();
        m_Scene->Scene_SetFlags(on ? flags | SGS_Scene::FLAG_EDIT_MODE
                                   : flags & ~uint32_t(SGS_Scene::FLAG_EDIT_MODE));
        m_Scene->SceneEditModeOnOff.Event_Fire(on ? 1 : 0);
    }
    SGS_Camera* Camera() { return m_Scene->Scene_GetCurrentCamera(); }

    TST_BackgroundRecorder m_Applet;
};

TEST_F(EmbBackGround, TheEnvSectionChoosesTheKind)
{
    struct Case
    {
        const char* meta;
        const char16_t* asset;
        int32_t kind; // -1: no embed stays
    };
    // The type is matched with its case, so "Plane" makes nothing, and neither does a number or a
    // missing type. An unknown anchor such as "moon" is no error: it falls back to the world dome.
    const std::vector<Case> cases = {
        {R"({"env":{"type":"plane"}})", u"lamp", EMB_BackGround::KIND_PLANE},
        {R"({"env":{"type":"Plane"}})", u"lamp", -1},
        {R"({"env":{"type":"skydome"}})", u"lamp", EMB_BackGround::KIND_DOME_WORLD},
        {R"({"env":{"type":"skydome","anchor":"moon"}})", u"lamp", EMB_BackGround::KIND_DOME_WORLD},
        {R"({"env":{"type":"skydome","anchor":"camera"}})", u"lamp", EMB_BackGround::KIND_DOME_CAMERA},
        {R"({"env":{"type":"skybox"}})", u"lamp", EMB_BackGround::KIND_SKY_BOX},
        {R"({"env":{"type":5}})", u"lamp", -1},
        {R"({"env":{}})", u"lamp", -1},
        // A sky box in the description decides whatever the section says.
        {R"({"env":{"type":"plane"}})", u"skyroom", EMB_BackGround::KIND_SKY_BOX},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        SGS_Visual* v = Item("item" + std::to_string(i++), c.meta, c.asset);
        EMB_BackGround* embed = Embed(v);
        if (c.kind < 0)
        {
            EXPECT_EQ(embed, nullptr) << c.meta;
            // The remaining checks read the embed, which this case rightly does not have.
            continue;
        }
        ASSERT_NE(embed, nullptr) << c.meta;
        EXPECT_EQ(embed->BackGround_GetKind(), c.kind) << c.meta;
        // Even the sky dome cases have no dome visual, because none of these sections names an
        // "asset".
        EXPECT_EQ(embed->BackGround_GetDome(), nullptr) << c.meta;
        // A background item is off the walking grid, never glows, and is hidden outside edit mode.
        EXPECT_EQ(v->Visual_GetFlags() & SGS_Visual::VF_GRID_REGISTERED, 0u) << c.meta;
        EXPECT_EQ(v->Member_IsBackground(), 1) << c.meta;
        EXPECT_EQ(EMB_HasBackGround(v->Visual_GetEmbeds(0)), 1) << c.meta;
        // Whether the item is hidden is checked for planes and domes only. Sky box items are left
        // out of this one check.
        if (c.kind != EMB_BackGround::KIND_SKY_BOX)
        {
            EXPECT_EQ(Wanted(v), 0) << c.meta;
        }
    }
    EXPECT_EQ(EMB_HasBackGround(nullptr), 0);
}

TEST_F(EmbBackGround, AWorldDomeStandsUnderTheCameraTargetAndMovesWithTheGrid)
{
    SGS_Visual* v = Item("dome", R"({"env":{"type":"skydome"}})");
    EMB_BackGround* embed = Embed(v);
    ASSERT_NE(embed, nullptr);
    // Without a dome asset the item takes the dome's place: shown while active.
    embed->BackGround_SetActive(1);
    EXPECT_EQ(Wanted(v), 1);
    const MAT_Vector3 before = Target(v);
    EXPECT_EQ(before.z, 0.0f);
    // The camera looks at another point: a grid change brings the dome under it.
    const MAT_Vector3 point{2.0f, -3.0f, 1.5f};
    // Turning the camera is not enough to move a world dome: after three frames its target x is
    // still the old one. Only the grid's event brings it to x = 2, y = -3, and its z stays 0
    // although the point lies at 1.5.
    Camera()->Camera_FocusOn(&point, 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i) Frame(false);
    EXPECT_NEAR(Target(v).x, before.x, 1e-4f);
    m_Scene->Scene_GetGrid()->GridSizeChanged.Event_Fire();
    EXPECT_NEAR(Target(v).x, 2.0f, 1e-4f);
    EXPECT_NEAR(Target(v).y, -3.0f, 1e-4f);
    EXPECT_EQ(Target(v).z, 0.0f);
    embed->BackGround_SetActive(0);
    EXPECT_EQ(Wanted(v), 0);
}

TEST_F(EmbBackGround, ACameraDomeSitsOnTheCameraAndTurnsWithEditMode)
{
    SGS_Visual* v = Item("sky", R"({"env":{"type":"skydome","anchor":"camera","asset":"dome-a"}})");
    EMB_BackGround* embed = Embed(v);
    ASSERT_NE(embed, nullptr);
    // The section's asset "dome-a" yields a visual named "skydome-dome-a" that is a child of the
    // embed. It starts hidden, even before its asset is loaded.
    SGS_Visual* dome = embed->BackGround_GetDome();
    ASSERT_NE(dome, nullptr);
    EXPECT_EQ(m_Scene->Scene_FindMemberOfClass<SGS_Visual>(MOS_StringTemp(u"skydome-dome-a"), embed), dome);
    EXPECT_EQ(dome->Node_GetParent(), embed);
    EXPECT_EQ(Wanted(dome), 0);
    ASSERT_TRUE(LoadFor(dome));
    m_Applet.Take();

    // Active outside edit mode: the dome is shown at the camera, the item hidden, no window picture.
    embed->BackGround_SetActive(1);
    EXPECT_EQ(Wanted(dome), 1);
    EXPECT_EQ(Wanted(v), 0);
    const MAT_Vector3 camera = Camera()->Body_GetWorld().origin;
    EXPECT_NEAR((Target(dome) - camera).Vector3_GetLengthSquared(), 0.0f, 1e-6f);
    // A quarter turn about z takes the x axis (1, 0, 0) to (0, 1, 0), so the first row has its 1
    // in y. In edit mode the turn is gone and the 1 is back in x.
    const MAT_Matrix3 model = dome->Body_GetCoordinateSystem(1).axes;
    EXPECT_NEAR(model.row[0].y, 1.0f, 1e-4f);
    EXPECT_EQ(m_Applet.Take(), (std::vector<std::string>{"mode 0"}));

    // A camera change not of kind 0 leaves the dome; one of kind 0 moves it along.
    const MAT_Vector3 point{5.0f, 5.0f, 0.0f};
    Camera()->Camera_FocusOn(&point, 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i) Frame(false);
    const MAT_Vector3 moved = Camera()->Body_GetWorld().origin;
    // The camera must have moved by more than 0.5, whose square is 0.25. Otherwise a dome that
    // stayed and a dome that followed could not be told apart below.
    ASSERT_GT((moved - camera).Vector3_GetLengthSquared(), 0.25f);
    Camera()->CameraModified.Event_Fire(1, 1, 0, 0);
    EXPECT_NEAR((Target(dome) - camera).Vector3_GetLengthSquared(), 0.0f, 1e-6f);
    // Drops whatever was recorded up to here, so that the single "mode 0" expected next can come
    // only from the event of kind 0.
    m_Applet.Take();
    Camera()->CameraModified.Event_Fire(0, 1, 0, 0);
    EXPECT_NEAR((Target(dome) - moved).Vector3_GetLengthSquared(), 0.0f, 1e-6f);
    EXPECT_EQ(m_Applet.Take(), (std::vector<std::string>{"mode 0"}));

    // Edit mode: the item shows, the dome loses its turn and the window its default picture; back.
    SetEditMode(true);
    EXPECT_EQ(Wanted(v), 1);
    EXPECT_EQ(Wanted(dome), 1);
    EXPECT_NEAR(dome->Body_GetCoordinateSystem(1).axes.row[0].x, 1.0f, 1e-6f);
    EXPECT_EQ(m_Applet.Take(), (std::vector<std::string>{"mode 1"}));
    SetEditMode(false);
    EXPECT_EQ(Wanted(v), 0);
    EXPECT_NEAR(dome->Body_GetCoordinateSystem(1).axes.row[0].y, model.row[0].y, 1e-6f);
    EXPECT_EQ(m_Applet.Take(), (std::vector<std::string>{"mode 0"}));

    // Inactive, the dome hides again.
    embed->BackGround_SetActive(0);
    EXPECT_EQ(Wanted(dome), 0);
}

TEST_F(EmbBackGround, APlaneRegistersOnceItsPictureIsReadyAndHandsItOn)
{
    SGS_Visual* v = Item("plane", R"({"env":{"type":"plane"}})", u"plane");
    EMB_BackGround* embed = Embed(v);
    ASSERT_NE(embed, nullptr);
    // Polled a few times a second until the picture is ready; registered once.
    ASSERT_TRUE(FrameUntil([&] { return m_Applet.Registered() == 1; }, 3000, false));
    EXPECT_EQ(m_Applet.active, embed);
    ASSERT_EQ(m_Applet.pictures.size(), 1u);
    DRE_Texture* texture = m_Applet.pictures[0];
    ASSERT_NE(texture, nullptr);
    // The 4 x 4 picture of the plane's first part, at full resolution.
    ASSERT_GT(texture->Texture_GetChainCount(), 0);
    ASSERT_NE(texture->Texture_GetChain(0), nullptr);
    EXPECT_EQ(texture->Texture_GetChain(0)->m_PixelCount, 16u);
    EXPECT_EQ(texture->m_Flags & DRE_Texture::FLAG_COARSENABLE, 0u);
    // "add" comes first because the recorder chooses the active embed only after listing it, and
    // the picture is handed on during that activation.
    EXPECT_EQ(m_Applet.Take(), (std::vector<std::string>{"add", "picture 0 scene"}));
    // More frames after registration must add no call: the embed doesn't register again, and its
    // picture isn't handed on a second time.
    for (int i = 0; i < 64; ++i) Frame(false);
    EXPECT_EQ(m_Applet.Take(), (std::vector<std::string>{}));
    EXPECT_EQ(Wanted(v), 0);

    // Edit mode shows the plane, unless it is chained to a parent visual.
    SetEditMode(true);
    EXPECT_EQ(Wanted(v), 1);
    SetEditMode(false);
    EXPECT_EQ(Wanted(v), 0);
    SGS_Visual* holder = Item("holder", "");
    // Chained to the holder, the plane stays hidden in edit mode although the same switch showed
    // it a moment ago. The chain is undone afterwards so that the next step starts from a
    // free-standing plane.
    v->Visual_GetGraph()->VisualGraph_ChainTo(holder->Visual_GetGraph(), 0);
    SetEditMode(true);
    EXPECT_EQ(Wanted(v), 0);
    SetEditMode(false);
    v->Visual_GetGraph()->VisualGraph_Unchain(0);

    // The meta loses its section: the embed goes and the applet forgets it.
    m_Applet.Take();
    // The change of meta acts at once, with no frame in between. The record holds just "remove"
    // and "default", as the recorder doesn't deactivate an embed that is leaving.
    ItemOf(v)->Object_SetMetaText(BgW("{}"));
    EXPECT_EQ(Embed(v), nullptr);
    EXPECT_EQ(m_Applet.Registered(), 0);
    EXPECT_EQ(m_Applet.active, nullptr);
    EXPECT_EQ(m_Applet.Take(), (std::vector<std::string>{"remove", "default"}));
}

TEST_F(EmbBackGround, ASkyBoxItemLendsItsEnvironmentMapUntilItGoes)
{
    REN_Scene* render = m_Scene->Scene_GetRenderScene();
    ASSERT_NE(render, nullptr);
    // Kept to prove that the item's map replaces whatever the scene had. It isn't put back later:
    // once the embed goes, the scene's map is null.
    DRE_Texture* before = render->Scene_GetEnvironmentMap();
    SGS_Visual* v = Item("room", R"({"env":{"type":"skybox"}})", u"skyroom");
    EMB_BackGround* embed = Embed(v);
    ASSERT_NE(embed, nullptr);
    ASSERT_EQ(embed->BackGround_GetKind(), EMB_BackGround::KIND_SKY_BOX);
    DRE_Texture* map = render->Scene_GetEnvironmentMap();
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map, before);
    EXPECT_EQ(map->m_Purpose, 7);
    ASSERT_TRUE(FrameUntil([&] { return m_Applet.Registered() == 1; }, 3000, false));
    EXPECT_EQ(m_Applet.Take(), (std::vector<std::string>{"add", "skybox set scene"}));
    // Deactivated, the window drops the scene's sky box.
    embed->BackGround_SetActive(0);
    EXPECT_EQ(m_Applet.Take(), (std::vector<std::string>{"skybox none scene"}));
    // The embed was deactivated directly, behind the recorder's back. Clearing the pointer here
    // makes the two agree, so the removal below is not taken for the loss of an active background.
    m_Applet.active = nullptr;
    ItemOf(v)->Object_SetMetaText(BgW("{}"));
    EXPECT_EQ(Embed(v), nullptr);
    EXPECT_EQ(render->Scene_GetEnvironmentMap(), nullptr);
    EXPECT_EQ(m_Applet.Registered(), 0);
}

TEST_F(EmbBackGround, WithoutAnAppletEveryCallIsSkipped)
{
    // The function is installed but returns null, which is how a missing applet looks to the
    // embeds. m_Applet still exists, so its empty record at the end shows that nothing reached it.
    TST_GetSceneApplets().backgroundApplet = [] { return static_cast<SGS_SceneBackgroundApplet*>(nullptr); };
    SGS_Visual* plane = Item("plane", R"({"env":{"type":"plane"}})", u"plane");
    SGS_Visual* sky = Item("sky", R"({"env":{"type":"skydome","anchor":"camera","asset":"dome-a"}})");
    // Gives the plane time to poll for its picture, so that the attempt to register also happens
    // without an applet.
    for (int i = 0; i < 40; ++i) Frame(false);
    for (SGS_Visual* v : {plane, sky})
    {
        EMB_BackGround* embed = Embed(v);
        ASSERT_NE(embed, nullptr);
        embed->BackGround_SetActive(1);
        SetEditMode(true);
        SetEditMode(false);
        embed->BackGround_SetActive(0);
    }
    // With the function itself cleared, removing the section also makes the embed go while no
    // applet can be had.
    TST_GetSceneApplets().backgroundApplet = nullptr;
    ItemOf(plane)->Object_SetMetaText(BgW("{}"));
    EXPECT_EQ(Embed(plane), nullptr);
    EXPECT_TRUE(m_Applet.calls.empty());
    EXPECT_EQ(m_Applet.Registered(), 0);
}

TEST_F(EmbBackGround, HostileSectionsAndFlappingMetaKeepTheListsRight)
{
    const std::string big(1024, 'x');
    const std::string huge(10240, 'a');
    // The first text has an unknown type and the second an unknown anchor. The others name dome
    // assets with a slash, a backslash (the escaped pair is one character in JSON) or 10240
    // letters.
    for (const std::string& meta :
         {R"({"env":{"type":")" + big + R"("}})", R"({"env":{"type":"skydome","anchor":")" + big + R"("}})",
          std::string(R"({"env":{"type":"skydome","asset":"../up"}})"),
          std::string(R"({"env":{"type":"skydome","asset":"a/b"}})"),
          std::string(R"({"env":{"type":"skydome","asset":"a\\b"}})"),
          R"({"env":{"type":"skydome","asset":")" + huge + R"("}})"})
    {
        SGS_Visual* v = Item("hostile", meta);
        for (int i = 0; i < 8; ++i) Frame(false);
        EMB_BackGround* embed = Embed(v);
        SGS_Visual* dome = embed ? embed->BackGround_GetDome() : nullptr;
        // Both outcomes are accepted, no dome at all or a dome without an asset. What must not
        // happen is that such a name leads to a loaded asset.
        if (dome)
        {
            EXPECT_EQ(dome->Visual_GetCurrentAsset(), nullptr) << meta.substr(0, 60);
        }
        // Each round uses the name "hostile" again, so the visual is deleted before the next one
        // is made.
        DeleteNode(v);
    }
    EXPECT_EQ(m_Applet.Registered(), 0);

    SGS_Visual* v = Item("flap", R"({"env":{"type":"plane"}})", u"plane");
    ASSERT_TRUE(FrameUntil([&] { return m_Applet.Registered() == 1; }, 3000, false));
    for (int i = 0; i < 100; ++i)
    {
        ItemOf(v)->Object_SetMetaText(BgW("{}"));
        ASSERT_EQ(Embed(v), nullptr);
        ItemOf(v)->Object_SetMetaText(BgW(R"({"env":{"type":"plane"}})"));
        ASSERT_NE(Embed(v), nullptr);
        // A frame runs only in every tenth round, so most embeds come and go without ever seeing
        // one. At no point may more than one be listed, which would mean that an earlier embed was
        // left behind.
        if (i % 10 == 0) Frame(false);
        ASSERT_LE(m_Applet.Registered(), 1);
    }
    ASSERT_TRUE(FrameUntil([&] { return m_Applet.Registered() == 1; }, 3000, false));
    // Compared with the embed looked up now, since each round made a new one and an older pointer
    // would no longer be valid.
    EXPECT_EQ(m_Applet.active, Embed(v));
    ItemOf(v)->Object_SetMetaText(BgW("{}"));
    EXPECT_EQ(m_Applet.Registered(), 0);
    EXPECT_EQ(m_Applet.active, nullptr);
}

TEST_F(EmbBackGround, AUserPictureStillComingKeepsThePlaneWaiting)
{
    // The item's own pictures have no host here: they never arrive.
    SGS_Visual* v = Item("photo", R"({"env":{"type":"plane"},"ugt":{"tex":["9,0,0,png"]}})", u"plane");
    ASSERT_NE(Embed(v), nullptr);
    EMB_Embed* found = EMB_CreateEmbed(v->Visual_GetEmbeds(0), MOS_StringTemp(u"EMB_UserTexture"), 0);
    ASSERT_TRUE(RTTI_IsKindOf(found, EMB_UserTexture::GetStaticClass()));
    auto* pictures = static_cast<EMB_UserTexture*>(found);
    // The plane's own "sky.png" comes with its asset, and the plane test shows that it registers
    // with that alone. Here the item's "ugt" section holds it back, through all 90 frames.
    for (int i = 0; i < 90; ++i) Frame(false);
    EXPECT_EQ(m_Applet.Registered(), 0);
    EXPECT_EQ(Embed(v)->BackGround_ApplyPicture(0), 0);
    // Once asked, the pictures' readiness is always tested anew, not taken from the latch.
    EXPECT_NE(pictures->UserTexture_GetFlags() & EMB_UserTexture::FLAG_WAIT_FOR_PICTURES, 0u);
    // The ready flag is set by hand while the pictures are still missing. Both the embed's
    // readiness and the plane's ApplyPicture must go on answering 0.
    pictures->UserTexture_SetFlag(EMB_UserTexture::FLAG_READY, 1);
    EXPECT_EQ(pictures->Embed_IsReady(), 0);
    EXPECT_EQ(Embed(v)->BackGround_ApplyPicture(0), 0);
}
