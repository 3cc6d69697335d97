// The embeds that light and colour a room on real item visuals of a stepped room scene drawn on
// Mesa: palette colours on the server clock, lights in the scene's light set, halos at slots,
// recoloured materials (read back as pixels) and particle emitters in the render scene.
#include "scene/avatar/visual_world.h"

#include "asset/kinds/sga_color_palettes.h"
#include "asset/kinds/sga_vis_file.h"
#include "base/mat_rng_uniform.h"
#include "data/jsn_json.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/picture_test_util.h"
#include "platform/os_time.h"
#include "render/dre_color.h"
#include "render/dre_device.h"
#include "render/dre_fragment.h"
#include "render/dre_particle.h"
#include "render/dre_resource_manager.h"
#include "render/dre_substitution.h"
#include "render/material/dob_illumination.h"
#include "render/material/dob_light.h"
#include "render/material/dob_screen.h"
#include "render/material/dob_transformation.h"
#include "render/material/dre_material.h"
#include "render/render_drawing.h"
#include "render/scene/ren_emitter.h"
#include "render/scene/ren_frame.h"
#include "render/scene/ren_scene.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_halo.h"
#include "scene/embeds/emb_light.h"
#include "scene/embeds/emb_material.h"
#include "scene/embeds/emb_palette_color.h"
#include "scene/embeds/emb_particles.h"
#include "scene/sgs_scene.h"
#include "support/log_capture.h"
#include "support/narrow.h"
#include "window/vis_render_host.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace
{
// The error and warning lines of the four kinds, read before any test so that the order of the
// test programs' environments does not matter.
class GlowLogSwitches : public ::testing::Environment
{
public:
    // The constructor runs while the global below is initialised, before main starts the tests.
    // The switch texts are therefore registered by the time any environment's SetUp calls Install,
    // whichever environment comes first.
    GlowLogSwitches()
    {
        TestLogSwitches::Add({"-EMB_Halo", "-EMB_Material", "-EMB_Particles", "-EMB_Light"}, "e,w,i");
    }
    void SetUp() override
    {
        TestLogSwitches::Install();
        // Installing the switches is not enough by itself: each class is told to read its own
        // switch again, so a value read earlier does not stay in force.
        for (RTTI_Class* cls : {EMB_Halo::GetStaticClass(), EMB_Material::GetStaticClass(),
                                EMB_Particles::GetStaticClass(), EMB_Light::GetStaticClass()})
            cls->Class_ReadLogSwitch();
    }
};
// GoogleTest takes ownership of a registered environment and deletes it at the end, so nothing
// here may delete it. The variable exists so that the registration runs during static
// initialisation.
[[maybe_unused]] ::testing::Environment* const g_GlowLogSwitches =
    ::testing::AddGlobalTestEnvironment(new GlowLogSwitches);

using GlowText = MOS_StringT<24, 1>;

// Widens byte by byte, which is right for ASCII only. A UTF-8 sequence would become several wrong
// characters, so names and meta texts passed through here must stay ASCII.
GlowText GlowWide(const std::string& s)
{
    std::u16string wide(s.begin(), s.end());
    return GlowText(MOS_StringTemp(wide.c_str()));
}

// The canvas, the device, the eye and the read-back all use this one size. A pixel computed by the
// eye matches the picture only while they agree.
constexpr int32_t kGlowPictureSize = 64;
// Red, green, blue in bytes. Picture clears to this colour, and a test compares with it to prove
// that something was drawn at a pixel.
const std::array<int, 3> kGlowBackground{0, 0, 64};
// The palette "glow": red, green, blue, then white at alpha 0.4; two colours per second.
const MAT_Vector4 kGlowC[4] = {
    {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.4f}};

// Builds the palette picture as PNG bytes, one pixel for each colour of kGlowC. The file is read
// back into the returned string, so the result does not depend on the temporary folder, which goes
// out of scope here.
std::string GlowStrip()
{
    TempFolder dir;
    PIG_Bitmap32 strip;
    strip.Reconstruct(4, 1);
    // The pixel is filled in the order blue, green, red, alpha, hence z before x. Alpha 0.4 is
    // written as 102 because 102 / 255 = 0.4; the other three colours are opaque and get 255.
    for (int32_t x = 0; x < 4; ++x)
        strip.Bitmap_At(x, 0) = {uint8_t(kGlowC[x].z * 255), uint8_t(kGlowC[x].y * 255),
                                 uint8_t(kGlowC[x].x * 255), uint8_t(kGlowC[x].w == 1.0f ? 255 : 102)};
    EXPECT_EQ(PIG_SaveBitmapToFile(dir.Name("strip.png"), strip, 0, MOS_StringTemp(u".png"), 0), 1);
    const std::vector<uint8_t> bytes = dir.Read("strip.png");
    return std::string(bytes.begin(), bytes.end());
}

// The tests find materials by these names, so "stone" and "glass" can be overridden while a name
// such as "marble" is reported as not found. The numbering skips Material1.
const char* const kGlowMaterials = "{\"Material0\":{\"Base\":{\"MaterialName\":\"stone\"},\"Diffuse\":{"
                                   "\"PropertyFlags\":{\"IsEnabled\":true}}},"
                                   "\"Material2\":{\"Base\":{\"MaterialName\":\"glass\"},\"Diffuse\":{"
                                   "\"PropertyFlags\":{\"IsEnabled\":true}}}}";

// The tolerance allows for rounding only. A palette position that is one colour off, or a wrong
// alpha multiplication, differs by far more than 1e-5. The label in what tells apart the many
// calls within one test.
void GlowExpectColor(const MAT_Vector4& got, const MAT_Vector4& want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
    EXPECT_NEAR(got.w, want.w, 1e-5f) << what;
}
// Also used for positions and directions, which share the vector type with light colours.
void GlowExpectColor(const MAT_Vector3& got, const MAT_Vector3& want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Counts a light's changes.
struct GlowLightCount : RTTI_Node
{
    // Keeps the flags of each event in order, so a test can check both how many changes were
    // reported and what each of them named.
    void On(const EVS_RecordT<uint32_t>& r) { flags.push_back(r.Arg<0>()); }
    EVS_HandlerTemplate<GlowLightCount> handler;
    std::vector<uint32_t> flags;
};

int32_t GlowListLength(const CON_ListDLL<DOB_Light>& list)
{
    int32_t n = 0;
    for (auto* node = list.ListDLL_GetFirst(); node; node = node->Node_GetNext()) ++n;
    return n;
}
// Adds up the nine lists, three for each of the three kinds. Lights in the inactive list count
// too, so a light shows up here as soon as it is made and not first when it is enabled.
int32_t GlowLightTotal(DOB_Illumination& set)
{
    int32_t n = 0;
    for (int kind = 0; kind < 3; ++kind)
        for (int list = 0; list < 3; ++list) n += GlowListLength(set.Illumination_GetList(kind, list));
    return n;
}
int32_t GlowEmitterTotal(REN_Scene* scene)
{
    int32_t n = 0;
    for (auto* node = scene->Scene_GetEmitters().ListDLL_GetFirst(); node; node = node->Node_GetNext()) ++n;
    return n;
}
// The hidden channel counts as set in the entered and in the repeated state. Any other state, such
// as one still on the way there, reads as not hidden, so tests wait with FrameUntil after
// Member_Hide.
bool GlowHidden(const SGS_Member* m)
{
    const int32_t s = m->Member_GetChannel(SGS_Member::CH_HIDDEN).state;
    return s == SGS_Member::ST_ENTERED || s == SGS_Member::ST_REPEATED;
}
// Goes by m_Alive instead of the list's length, because a particle can be in the list without
// being alive.
int32_t GlowAlive(REN_Emitter* e)
{
    int32_t n = 0;
    for (auto* node = e->Emitter_GetParticles().ListDLL_GetFirst(); node; node = node->Node_GetNext())
        n += node->Node_GetItem()->m_Alive ? 1 : 0;
    return n;
}
} // namespace

class GlowWorld : public VisualWorld
{
protected:
    // Prepares what all the tests share: log switches, a fixed server time, a small screen, white
    // light and three assets. The tests' expected numbers rest on these values, so a change to a
    // slot, the palette or the time has to be carried through to them.
    void SetUp() override
    {
        VisualWorld::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the lines below would go on with members that may not have been created.
        if (HasFatalFailure()) return;
        // The values must be in place before the loop that follows, which makes each class read
        // its switch. Tests that count log lines need these levels switched on.
        for (const char* name : {"-EMB_Embed", "-EMB_Halo", "-EMB_Material", "-EMB_Particles", "-EMB_Light"})
            m_Assets->Switches().m_Values[name] = "e,w,i,d,wd";
        for (RTTI_Class* cls :
             {EMB_Embed::GetStaticClass(), EMB_Halo::GetStaticClass(), EMB_Material::GetStaticClass(),
              EMB_Particles::GetStaticClass(), EMB_Light::GetStaticClass()})
            cls->Class_ReadLogSwitch();
        // At 5500 ms the four-colour palette, at two colours per second, stands at its last entry,
        // white with alpha 0.4. That is the one colour that shows whether alpha was multiplied in.
        OS_SetServerTime(5500);
        // The scene's viewport answers its render scene to the renderer; the mesh programs come
        // from data.big.
        VIS_RenderHost::Install();
        m_Pack = std::make_unique<render_test::DataBigScope>();
        ASSERT_TRUE(m_Pack->IsOpen());
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, kGlowPictureSize, kGlowPictureSize},
                                 {0, 0, kGlowPictureSize, kGlowPictureSize}, 32, 0.0f, 1.0f);
        ASSERT_EQ(m_Device->ResizeDevice(1, m_Handle, kGlowPictureSize, kGlowPictureSize, 0), 1);
        m_Renderer->Renderer_UpdateScreenSize();
        // Picture passes m_Lights to the renderer, separate from the scene's own light set. Its
        // single white ambient light adds no tint of its own to the material colours that are read
        // back.
        DOB_LightAmbient* ambient = m_Lights.Illumination_CreateAmbientLight();
        ambient->m_Color = {1.0f, 1.0f, 1.0f};
        ASSERT_EQ(m_Lights.Illumination_EnableLight(ambient), 1);

        // Each position comes back in the expected origins: a lamp at (1, 2, 0) has its "slight"
        // slot at (1, 2, 2). There is one slot of each type, so a second light of a type finds
        // none. The numbers matter as well: the wand test chains with 3, the number of "torch".
        const std::string slots = VisualSlot(0, "slight", "rc", "0, 0, 2") +
                                  VisualSlot(1, "plight", "rc", "0, 0, 1", "rot = 0, 0, 90\n") +
                                  VisualSlot(2, "glow", "rc", "2, 0, 0") +
                                  VisualSlot(3, "torch", "rc", "0, 0, 1");
        // Sampling is "Nearest", so a position between two entries gives one entry exactly and the
        // tests can compare with kGlowC without blending.
        const std::string palette =
            "[palette0]\n{\nname = \"glow\"\npicture = \"strip.png\"\nrate = 2\nsample = \"Nearest\"\n"
            "wrap = \"Wrap\"\n}\n";
        const std::string strip = GlowStrip();
        Serve("lamp", {{"m.msh", mesh_builders::MeshText()},
                       {"m.mat.json", kGlowMaterials},
                       {"m.vis", "[visual]\n{\nsolid0 = 1\n}\n"},
                       {"m.slt", slots},
                       {"m.pal", palette},
                       {"strip.png", strip}});
        // This asset has no palettes and no slots. Its lighting block is what the light embed
        // falls back on when the meta has no light sections.
        Serve("litlamp", {{"m.msh", mesh_builders::MeshText()},
                          {"m.vis", "[lighting]\n{\nambient = 0.5, 0.25, 0.5\nparallel_front = 1, 0, 0\n"
                                    "parallel_back = 0, 0, 1\nparallel_rotation = 0\nparallel_a = 0\n"
                                    "parallel_b = 0\n}\n"}});
        // An asset without palettes: a visual made from it can show a palette colour only by
        // finding the palette on a visual it is chained to.
        Serve("spark", {{"m.msh", mesh_builders::MeshText()}, {"m.mat.json", kGlowMaterials}});
    }
    void TearDown() override
    {
        // The server time, the window host and the screen's canvases live outside the fixture and
        // would carry over into the next test. The world is torn down before m_Pack is released,
        // so the data file is still open while the scene and the renderer go.
        OS_SetServerTime(std::numeric_limits<int64_t>::max());
        VisualWorld::TearDown();
        m_Pack.reset();
        REN_SetWindowHost(nullptr);
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
    }

    // A loaded item visual of the asset with its own meta text, at the position.
    SGS_Visual* Item(const std::string& name, int32_t id, const std::string& meta,
                     const char16_t* asset = u"lamp", MAT_Vector3 at = {0.0f, 0.0f, 0.0f},
                     SGS_Scene* scene = nullptr)
    {
        // Makes the data node, then the visual, and steps until the asset has loaded. It returns a
        // value, so it can use EXPECT but not ASSERT: after a failed load the caller still gets
        // the visual.
        const GlowText n = GlowWide(name);
        // The template's NPC keeps the embeds container, whose synchronisation pass follows the
        // changes of the item's own meta text.
        SGD_Visual* data = MakeItem(n.StringMemory_GetText(), u"anim", asset, id, u"{\"npc\":{}}");
        // The text is written straight into the field because no visual exists yet to be told of
        // it. Once the visual has its data, changes must go through SetMeta, which uses the setter
        // that the embeds follow.
        static_cast<SGD_Object*>(data->Node_GetParent())->m_Meta = GlowWide(meta);
        SGS_Visual* v = MakeVisual(n.StringMemory_GetText(), scene);
        v->Visual_SetData(data, 1, 0);
        v->Body_SetPosition(at, 0);
        EXPECT_TRUE(LoadFor(v));
        return v;
    }
    static SGD_Object* ItemOf(SGS_Visual* v)
    {
        return static_cast<SGD_Object*>(v->Visual_GetDataNode()->Node_GetParent());
    }
    // Changes the meta of a living visual. A test should call Find again afterwards, because an
    // embed pointer from before may belong to the old sections.
    void SetMeta(SGS_Visual* v, const std::string& meta) { ItemOf(v)->Object_SetMetaText(GlowWide(meta)); }
    template <class K> static K* Find(SGS_Visual* v)
    {
        // The kind check comes before the cast, so a result that is not a K becomes null. The
        // tests read null as the visual having no embed of that kind.
        EMB_Embed* e = EMB_CreateEmbed(v->Visual_GetEmbeds(0), K::GetStaticClass()->Class_GetName(), 0);
        return RTTI_IsKindOf(e, K::GetStaticClass()) ? static_cast<K*>(e) : nullptr;
    }
    // Counts over the whole log collected so far, including lines of earlier steps. Tests
    // therefore take the count before an action and expect one more, instead of expecting an
    // absolute number.
    int32_t Logged(const std::string& text)
    {
        int32_t n = 0;
        for (const std::string& l : m_Assets->Lines()) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) Frame();
    }

    // Draws the scene's render scene from the eye and reads the screen back.
    void Picture()
    {
        // The order matters: the frame is begun first, then the target is reset and cleared, then
        // the scene is drawn and finished, and the read-back comes last. A failed ASSERT here
        // returns to a caller that goes on with the previous m_Screen.
        DX11_Device* device = DX11_Device::GetStaticDevice();
        const uint8_t clear[4] = {uint8_t(kGlowBackground[0]), uint8_t(kGlowBackground[1]),
                                  uint8_t(kGlowBackground[2]), 255};
        DOB_Transformation camera;
        m_Eye.Look(camera);
        m_Renderer->Renderer_PresentAndBeginFrame(0);
        device->ResetViewportAndRenderTarget();
        device->ClearBuffers(clear, 1);
        m_Renderer->Renderer_BeginScene(m_Scene->Scene_GetViewport(), 0.0f, 0.0f, &camera, &m_Lights, 0,
                                        2147483647);
        m_Renderer->Renderer_RenderFrame();
        m_Renderer->Renderer_EndScene();
        m_Renderer->Renderer_FinishFrame();
        ASSERT_EQ(device->Device_ReadRectangle({0, 0}, {0, 0}, &m_Screen), 1);
    }
    // The colour drawn at the middle of the test mesh's stone triangle of an item at p.
    std::array<int, 3> StoneAt(const MAT_Vector3& p) const
    {
        // One third along both axes is the middle of a right triangle with legs of length 1 at p.
        // Only the position is added, so the item has to be unrotated and grown to its full size.
        // The pixel comes from the last Picture call.
        return m_Eye.At(m_Screen, m_Eye.Pixel({p.x + 1.0f / 3.0f, p.y + 1.0f / 3.0f, p.z}));
    }
    static void ExpectPixel(const std::array<int, 3>& got, const std::array<int, 3>& want,
                            const std::string& what)
    {
        // Three steps of 255 leave room for rounding in drawing and read-back.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[size_t(i)], want[size_t(i)], 3) << what << " channel " << i;
    }

    // Three units below (2, 2, 0), looking straight up: the test mesh's triangles face it.
    RenFrameEye m_Eye{{2, 2, -3}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, kGlowPictureSize};
    // The light set for drawing pictures. The embeds do not put their lights here but into the
    // scene's own set.
    DOB_Illumination m_Lights{1, 1, 4};
    PIG_Bitmap32 m_Screen;
    std::unique_ptr<render_test::DataBigScope> m_Pack;
};

// ---- palette colours ----

TEST_F(GlowWorld, PaletteColoursFollowTheServerClockOnTheVisualAndItsParents)
{
    // The empty meta means that the lamp makes no coloured embeds itself. The colours are read
    // from a separate document and only ask the lamp for its palettes.
    SGS_Visual* lamp = Item("lamp", 3, "");
    JSN_Json document;
    ASSERT_TRUE(document.Json_ReadFromString(
        MOS_StringTemp(u"{\"c\":{\"p\":\"glow\"},\"fast\":{\"p\":\"glow\",\"rate\":4},"
                       u"\"still\":{\"p\":\"glow\",\"rate\":1e10},\"none\":{\"p\":\"nope\"}}"),
        0));
    const MAT_Vector4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    EMB_PaletteColor a, b, fast, still, none;
    ASSERT_EQ(a.PaletteColor_Read(&document, u"c"), 1);
    ASSERT_EQ(b.PaletteColor_Read(&document, u"c"), 1);
    ASSERT_EQ(fast.PaletteColor_Read(&document, u"fast"), 1);
    ASSERT_EQ(still.PaletteColor_Read(&document, u"still"), 1);
    ASSERT_EQ(none.PaletteColor_Read(&document, u"none"), 1);

    // 5500 ms in a period of 2000 ms: 1.5 s, position 3.
    GlowExpectColor(a.PaletteColor_GetColor(lamp, 2, 0, zero), kGlowC[3], "5500 ms");
    // The fourth argument asks for premultiplied colour: white (1, 1, 1) times alpha 0.4 gives 0.4
    // in each channel, and alpha itself stays 0.4.
    GlowExpectColor(b.PaletteColor_GetColor(lamp, 2, 1, zero), {0.4f, 0.4f, 0.4f, 0.4f}, "premultiplied");
    EXPECT_EQ(a.PaletteColor_GetPalettes(), lamp->Visual_GetCurrentAsset()->Visual_GetPalettes());
    EXPECT_EQ(a.PaletteColor_GetIndex(), 0);
    // Four colours per second: a period of 1000 ms, 0.5 s, position 2.
    GlowExpectColor(fast.PaletteColor_GetColor(lamp, 2, 0, zero), kGlowC[2], "rate 4");
    // A period that truncates to nothing stays at the first colour.
    GlowExpectColor(still.PaletteColor_GetColor(lamp, 2, 0, zero), kGlowC[0], "period 0");
    // An unknown palette name still reads without error. It shows first when the colour is asked
    // for, as the caller's fallback, and as a Resolve that returns 0.
    GlowExpectColor(none.PaletteColor_GetColor(lamp, 2, 0, zero), zero, "unknown name");
    EXPECT_EQ(none.PaletteColor_Resolve(lamp), 0);
    // Positions 0, 2 and 0.69 (nearest: 1).
    const struct
    {
        int64_t ms;
        int colour;
    } times[] = {{6000, 0}, {7000, 2}, {12345, 1}};
    for (const auto& r : times)
    {
        // Both readers of the section must agree at each time. The position is worked out from the
        // server time alone, so it does not matter when a reader was made or last asked.
        OS_SetServerTime(r.ms);
        GlowExpectColor(a.PaletteColor_GetColor(lamp, 2, 0, zero), kGlowC[r.colour], std::to_string(r.ms));
        GlowExpectColor(b.PaletteColor_GetColor(lamp, 2, 0, zero), kGlowC[r.colour], std::to_string(r.ms));
    }

    // A visual without palettes chained to the lamp finds the lamp's.
    SGS_Visual* hat = Item("hat", 4, "", u"spark");
    ASSERT_EQ(hat->Visual_GetGraph()->VisualGraph_ChainTo(lamp->Visual_GetGraph(), 0), 1);
    Frames(2);
    EMB_PaletteColor worn;
    ASSERT_EQ(worn.PaletteColor_Read(&document, u"c"), 1);
    // The loop above left the clock at 12345 ms. It goes back to 5500 so that the fourth colour is
    // expected again.
    OS_SetServerTime(5500);
    GlowExpectColor(worn.PaletteColor_GetColor(hat, 2, 0, zero), kGlowC[3], "through the parent");
    EXPECT_EQ(worn.PaletteColor_GetPalettes(), lamp->Visual_GetCurrentAsset()->Visual_GetPalettes());

    // A visual whose asset has not arrived yet gives the fallback until it has.
    SGD_Visual* data = MakeItem(u"late", u"anim", u"lamp", 5);
    SGS_Visual* late = MakeVisual(u"late");
    late->Visual_SetData(data, 1, 0);
    EMB_PaletteColor waiting;
    ASSERT_EQ(waiting.PaletteColor_Read(&document, u"c"), 1);
    // The fallback here is grey and not zero, to show that the caller's own value comes back. The
    // same object is asked again after loading and then finds the palette, so a failed search must
    // not be remembered as final.
    GlowExpectColor(waiting.PaletteColor_GetColor(late, 2, 0, {0.5f, 0.5f, 0.5f, 0.5f}),
                    {0.5f, 0.5f, 0.5f, 0.5f}, "loading");
    ASSERT_TRUE(LoadFor(late));
    GlowExpectColor(waiting.PaletteColor_GetColor(late, 2, 0, zero), kGlowC[3], "loaded");
}

// ---- lights ----

TEST_F(GlowWorld, LightsAreEnabledAtTheFirstTickAndFollowTheirSlots)
{
    DOB_Illumination& set = m_Scene->Scene_GetIllumination();
    // The scene's set may already hold lights of its own, so the test compares against this count
    // and not against zero.
    const int32_t before = GlowLightTotal(set);
    SGS_Visual* lamp = Item("lamp", 7, "", u"lamp", {1.0f, 2.0f, 0.0f});
    EXPECT_EQ(Find<EMB_Light>(lamp), nullptr);
    // The first section of a kind has the bare name and the second ends in 1. The two "plight"
    // sections differ in "r": with 2 the light turns with its slot, with 1 its direction is left
    // alone.
    SetMeta(lamp, R"({"slight":{"c":{"r":1,"g":0.5,"b":0.25},"d":{"d0":1,"d1":3}},"slight1":{"c":{"r":0.5}},)"
                  R"("plight":{"a":{"a":1,"b":0,"r":2}},"plight1":{"a":{"a":1,"b":0,"r":1}}})");
    EMB_Light* embed = Find<EMB_Light>(lamp);
    ASSERT_NE(embed, nullptr);
    const DOB_Illumination::LightGroup& lights = embed->Light_GetLights();
    ASSERT_EQ(lights.LightGroup_GetCount(DOB_Light::KIND_SPHERICAL), 2);
    ASSERT_EQ(lights.LightGroup_GetCount(DOB_Light::KIND_PARALLEL), 2);
    EXPECT_EQ(embed->Light_GetPaletteCount(), 0);
    // Four sections give four lights, and they count at once because the total includes the
    // inactive list.
    EXPECT_EQ(GlowLightTotal(set), before + 4);
    auto* s0 = static_cast<DOB_LightSpherical*>(lights.LightGroup_Get(DOB_Light::KIND_SPHERICAL, 0));
    auto* s1 = static_cast<DOB_LightSpherical*>(lights.LightGroup_Get(DOB_Light::KIND_SPHERICAL, 1));
    auto* p0 = static_cast<DOB_LightParallel*>(lights.LightGroup_Get(DOB_Light::KIND_PARALLEL, 0));
    auto* p1 = static_cast<DOB_LightParallel*>(lights.LightGroup_Get(DOB_Light::KIND_PARALLEL, 1));
    // Made in the light set but not enabled before the first tick.
    EXPECT_EQ(s0->m_ListNode.Node_GetList(),
              &set.Illumination_GetList(DOB_Light::KIND_SPHERICAL, DOB_Illumination::LIST_INACTIVE));
    EXPECT_EQ(embed->Light_GetFlags() & EMB_Light::FLAG_ENABLED, 0u);
    Frame();
    EXPECT_NE(embed->Light_GetFlags() & EMB_Light::FLAG_ENABLED, 0u);
    EXPECT_NE(s0->m_ListNode.Node_GetList(),
              &set.Illumination_GetList(DOB_Light::KIND_SPHERICAL, DOB_Illumination::LIST_INACTIVE));

    // Grown to its size: the first light at the one "slight" slot, the second at the visual.
    EXPECT_TRUE(FrameUntil([&] { return std::fabs(s0->m_System.origin.z - 2.0f) < 1e-4f; }, 300));
    GlowExpectColor(s0->m_System.origin, {1.0f, 2.0f, 2.0f}, "at the slot");
    GlowExpectColor(s1->m_System.origin, {1.0f, 2.0f, 0.0f}, "at the visual");
    GlowExpectColor(s0->m_Color, {1.0f, 0.5f, 0.25f}, "own colour");

    // The object-relative parallel light turns with slot "plight" (turned a quarter about z); the
    // other keeps whatever direction it has.
    MAT_CoordinateSystem slot;
    ASSERT_EQ(lamp->Visual_GetSlotTransformByType(MOS_StringTemp(u"plight"), 0, 1, slot, nullptr), 1);
    // Row 1 is the slot's y axis. A quarter turn about z lays it along x, so its y component must
    // be close to zero. This proves that the slot is turned before the light is compared with it.
    const MAT_Vector3 y{slot.axes.row[1].x, slot.axes.row[1].y, slot.axes.row[1].z};
    EXPECT_LT(std::fabs(y.y), 0.01f);
    // A known direction is planted in the second parallel light, so that a write by the placement
    // update would show.
    p1->m_WorldDirection = {0.0f, 0.0f, -1.0f};
    embed->Light_UpdatePlacements();
    GlowExpectColor(p0->m_WorldDirection, y, "turned by its slot");
    GlowExpectColor(p1->m_WorldDirection, {0.0f, 0.0f, -1.0f}, "mode 1 untouched");

    // The meta loses its lights: the garbage hook takes them out of the light set.
    SetMeta(lamp, "{}");
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(Find<EMB_Light>(lamp), nullptr);
    EXPECT_EQ(GlowLightTotal(set), before);
}

TEST_F(GlowWorld, PaletteLightsCycleWithTheServerClockAndStayQuietWhileItStands)
{
    SGS_Visual* lamp = Item("lamp", 8, "");
    // Three lights take a colour from the palette, one of each kind. The "cb" section also names
    // the palette, yet the count stays 3 and the back colour comes from its own values.
    SetMeta(lamp,
            R"({"slight":{"c":{"p":"glow","i":2},"d":{"d1":4}},)"
            R"("plight":{"cf":{"p":"glow"},"cb":{"p":"glow","r":0.5}},"alight":{"c":{"p":"glow","r":0.5}}})");
    EMB_Light* embed = Find<EMB_Light>(lamp);
    ASSERT_NE(embed, nullptr);
    EXPECT_EQ(embed->Light_GetPaletteCount(), 3);
    const DOB_Illumination::LightGroup& lights = embed->Light_GetLights();
    auto* sphere = static_cast<DOB_LightSpherical*>(lights.LightGroup_Get(DOB_Light::KIND_SPHERICAL, 0));
    auto* parallel = static_cast<DOB_LightParallel*>(lights.LightGroup_Get(DOB_Light::KIND_PARALLEL, 0));
    auto* ambient = static_cast<DOB_LightAmbient*>(lights.LightGroup_Get(DOB_Light::KIND_AMBIENT, 0));
    Frames(60);
    // At 5500 ms: white at alpha 0.4, premultiplied.
    GlowExpectColor(sphere->m_Color, {0.8f, 0.8f, 0.8f}, "spherical");
    // The length of white (1, 1, 1) is sqrt(3), and times "i" = 2 that makes about 3.46. The
    // colour of the moment, (0.8, 0.8, 0.8), has a length of only about 1.39, so the brightness is
    // not taken from it.
    EXPECT_NEAR(sphere->m_Brightness, std::sqrt(3.0f) * 2.0f, 1e-5f);
    // White times alpha 0.4, with no further factor in the "cf" section.
    GlowExpectColor(parallel->m_Color[0], {0.4f, 0.4f, 0.4f}, "front");
    // "r" is 0.5 and the channels that are not given default to 1; no 0.4 from the palette
    // appears.
    GlowExpectColor(parallel->m_Color[1], {0.5f, 1.0f, 1.0f}, "back keeps its own");
    // The section's own "r" = 0.5 is multiplied onto the premultiplied palette colour: 0.5 * 0.4 =
    // 0.2, and 0.4 for the other two channels.
    GlowExpectColor(ambient->m_Color, {0.2f, 0.4f, 0.4f}, "ambient");

    GlowLightCount count;
    EVS_Connect(sphere->LightModified, sphere, &count, count.handler, &GlowLightCount::On);
    // Ticks go by but the server time stands still, so the colour comes out the same and the light
    // must report nothing.
    Frames(2);
    EXPECT_TRUE(count.flags.empty());
    GlowExpectColor(sphere->m_Color, {0.8f, 0.8f, 0.8f}, "unchanged");
    // 6000 is a multiple of the 2000 ms period, so the position is 0: red at alpha 1, times "i" =
    // 2, gives (2, 0, 0). One change is reported and it names the colour alone.
    OS_SetServerTime(6000);
    Frame();
    GlowExpectColor(sphere->m_Color, {2.0f, 0.0f, 0.0f}, "red");
    ASSERT_EQ(count.flags.size(), 1u);
    EXPECT_EQ(count.flags[0], uint32_t(DOB_Light::MF_COLOR));
    // Brightness from the whole palette: steady while the colour cycles.
    EXPECT_NEAR(sphere->m_Brightness, std::sqrt(3.0f) * 2.0f, 1e-5f);
}

TEST_F(GlowWorld, WithoutLightSectionsTheDescriptionsAmbientAndParallelLightsAreCopied)
{
    SGS_Visual* lit = Item("lit", 9, "", u"litlamp");
    // The embed is asked for explicitly here, since no meta section calls for one. It copies the
    // ambient and the parallel light of the asset's description.
    EMB_Embed* made = EMB_CreateEmbed(lit->Visual_GetEmbeds(1), MOS_StringTemp(u"EMB_Light"), 1);
    ASSERT_TRUE(RTTI_IsKindOf(made, EMB_Light::GetStaticClass()));
    const DOB_Illumination::LightGroup& lights = static_cast<EMB_Light*>(made)->Light_GetLights();
    EXPECT_EQ(lights.LightGroup_GetCount(DOB_Light::KIND_AMBIENT), 1);
    EXPECT_EQ(lights.LightGroup_GetCount(DOB_Light::KIND_PARALLEL), 1);
    EXPECT_EQ(lights.LightGroup_GetCount(DOB_Light::KIND_SPHERICAL), 0);
    GlowExpectColor(static_cast<DOB_LightAmbient*>(lights.LightGroup_Get(0, 0))->m_Color, {0.5f, 0.25f, 0.5f},
                    "copied ambient");
    // Copied lights have fixed colours, so there is nothing for the palette clock to drive.
    EXPECT_EQ(static_cast<EMB_Light*>(made)->Light_GetPaletteCount(), 0);

    // A description with only spherical lights gives none: the embed is not kept.
    SGS_Visual* lamp = Item("lamp", 10, "");
    // The description belongs to the loaded asset and is changed in place, which needs the cast.
    // The test takes the added illumination out again at its end, so that other users of the asset
    // do not see it.
    auto* description = const_cast<SGA_VisFile*>(lamp->Visual_GetCurrentAsset()->Visual_GetVisFile());
    // A visual without a description of its own would get the shared default here. Writing into
    // that would change it for everyone who uses it, so the test stops instead.
    ASSERT_NE(description, &SGA_VisFile::VisFile_GetDefault());
    description->m_Illumination = std::make_unique<DOB_Illumination>(1, 1, 4);
    description->m_Illumination->Illumination_EnableLight(
        description->m_Illumination->Illumination_CreateSphericalLight());
    EMB_Embeds* embeds = lamp->Visual_GetEmbeds(1);
    EMB_Embed* none = EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_Light"), 1);
    // The call still hands back an embed although there was nothing to copy. It reports itself as
    // not valid, recreating it gives null, and after the garbage collection it can no longer be
    // found.
    ASSERT_TRUE(RTTI_IsKindOf(none, EMB_Light::GetStaticClass()));
    EXPECT_EQ(none->Embed_IsValid(), 0);
    EXPECT_EQ(embeds->Embeds_RecreateLight(none, 1, 1), nullptr);
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(Find<EMB_Light>(lamp), nullptr);
    description->m_Illumination.reset();
}

// ---- halos ----

TEST_F(GlowWorld, HalosAreMadeAtTheirSlotsWithTheirColoursAndBillboards)
{
    SGS_Visual* sign = Item("sign", 11, "");
    // Three sections but two halos: with no "halo2" the numbering has a gap and "halo3" is not
    // made. The second section turns "ftc" off, which the check on the facing below depends on.
    SetMeta(sign, R"({"halo":{"c":{"r":0.5,"i":2,"a":0.5},"g":{"a":"spark","l":"glow","s":2,"d":0.5}},)"
                  R"("halo1":{"c":{},"g":{"a":"spark","l":"glow","ftc":false}},)"
                  R"("halo3":{"c":{},"g":{"a":"spark","l":"glow"}}})");
    EMB_Halo* embed = Find<EMB_Halo>(sign);
    ASSERT_NE(embed, nullptr);
    ASSERT_EQ(embed->Halo_GetCount(), 2);
    SGS_Visual* first = embed->Halo_Get(0)->m_Visual.Get();
    SGS_Visual* second = embed->Halo_Get(1)->m_Visual.Get();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Named by the process-wide counter (the scene puts the template's name before a member's).
    const auto memberName = [](SGS_Visual* v)
    {
        // If the name has no dash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is
        // returned.
        const std::string n = Narrow(v->Node_GetName());
        return n.substr(n.rfind('-') + 1);
    };
    const std::string a = memberName(first), b = memberName(second);
    // rfind with position 0 tests for a prefix. It has to hold before the digits are cut off at
    // index 4, because std::stoul throws on text that is not a number.
    ASSERT_EQ(a.rfind("halo", 0), 0u) << a;
    EXPECT_EQ(b, "halo" + std::to_string(std::stoul(a.substr(4)) + 1));
    EXPECT_EQ(first->Visual_GetKind(), int32_t(SGS_Visual::VK_HALO));
    // The intensity scales red, green and blue but not alpha: "r" 0.5 * 2 = 1, the channels not
    // given are 1 * 2 = 2, and alpha stays 0.5.
    const PIG_Color::RGBA_F32& c = first->Member_GetColor(0);
    GlowExpectColor(MAT_Vector4{c.r, c.g, c.b, c.a}, {1.0f, 2.0f, 2.0f, 0.5f}, "colour");
    EXPECT_NE(first->Body_GetFacing(), nullptr);
    EXPECT_EQ(second->Body_GetFacing(), nullptr);
    // Each halo is a visual of its own, chained to the sign. This chain carries its placement and
    // is also the way to the sign's palettes.
    EXPECT_EQ(first->Visual_GetGraph()->VisualGraph_GetParent(), sign->Visual_GetGraph());

    // halo0 comes before the bare name.
    SGS_Visual* other = Item("other", 12, "");
    // Both names stand for the first halo. The count must be 1 and the green 0.25, so "halo0" wins
    // and the bare section is left out instead of becoming a second halo.
    SetMeta(other, R"({"halo":{"c":{"g":0.75},"g":{"a":"spark","l":"glow"}},)"
                   R"("halo0":{"c":{"g":0.25},"g":{"a":"spark","l":"glow"}}})");
    ASSERT_NE(Find<EMB_Halo>(other), nullptr);
    ASSERT_EQ(Find<EMB_Halo>(other)->Halo_GetCount(), 1);
    EXPECT_EQ(Find<EMB_Halo>(other)->Halo_Get(0)->m_Color.y, 0.25f);

    // A palette tint, found through the chain to the sign.
    SGS_Visual* tinted = Item("tinted", 13, "");
    SetMeta(tinted, R"({"halo":{"c":{"p":"glow","g":0.5},"g":{"a":"spark","l":"glow"}}})");
    ASSERT_NE(Find<EMB_Halo>(tinted), nullptr);
    SGS_Visual* glow = Find<EMB_Halo>(tinted)->Halo_Get(0)->m_Visual.Get();
    // The palette colour reaches the halo's visual through ticks. At 5500 ms it is white at alpha
    // 0.4, so the tint is (1, 0.5, 1) with alpha 0.4: here the alpha is not multiplied into the
    // colour.
    Frames(30);
    const PIG_Color::RGBA_F32& t = glow->Member_GetColor(0);
    GlowExpectColor(MAT_Vector4{t.r, t.g, t.b, t.a}, {1.0f, 0.5f, 1.0f, 0.4f}, "palette tint");
    // Halos are never picked.
    EXPECT_NE(first->Visual_GetFlags() & SGS_Visual::VF_NOT_PICKABLE, 0u);
}

TEST_F(GlowWorld, EachHaloErrorEndsTheReading)
{
    const struct
    {
        const char* halo;
        const char* line;
    } rows[] = {
        {R"("g":{"a":"spark","l":"glow"})", "no color section in halo found."},
        {R"("c":{})", "no geometry section in halo found."},
        {R"("c":{},"g":{"l":"glow"})", "halo has no asset name given."},
        {R"("c":{},"g":{"a":"spark"})", "slot for halo has wrong name."},
        {R"("c":{},"g":{"a":"spark","l":"nowhere"})", "slot for halo not found. nowhere"},
    };
    int32_t id = 20;
    // Behind each faulty section stands a correct "halo1". Finding no embed at all shows that
    // reading stopped at the first error and did not skip to the next section.
    for (const auto& r : rows)
    {
        SGS_Visual* v = Item("bad" + std::to_string(id), id, "");
        const int32_t before = Logged(r.line);
        SetMeta(v,
                std::string(R"({"halo":{)") + r.halo + R"(},"halo1":{"c":{},"g":{"a":"spark","l":"glow"}}})");
        EXPECT_EQ(Find<EMB_Halo>(v), nullptr) << r.line;
        EXPECT_EQ(Logged(r.line), before + 1) << r.line;
        ++id;
    }
}

TEST_F(GlowWorld, HalosGoWithTheObjectsVisibilityAndFadeBackIn)
{
    SGS_Visual* sign = Item("sign", 30, "");
    SetMeta(
        sign,
        R"({"halo":{"c":{},"g":{"a":"spark","l":"glow"}},"halo1":{"c":{},"g":{"a":"spark","l":"glow"}}})");
    EMB_Halo* embed = Find<EMB_Halo>(sign);
    ASSERT_NE(embed, nullptr);
    ASSERT_EQ(embed->Halo_GetCount(), 2);
    SGS_Visual* halos[2] = {embed->Halo_Get(0)->m_Visual.Get(), embed->Halo_Get(1)->m_Visual.Get()};
    // Halos fade in when they are made, so the test waits for full visibility. Otherwise the later
    // checks could not tell this first fade from the one after showing again.
    ASSERT_TRUE(FrameUntil(
        [&] { return halos[0]->Member_GetVisibility() == 1.0f && halos[1]->Member_GetVisibility() == 1.0f; },
        300));
    for (SGS_Visual* h : halos)
        EXPECT_EQ(h->Visual_GetGraph()->VisualGraph_GetState(), SGS_VisualGraph::CS_CHAINED);

    // Hidden: the next tick that sees it unchains and hides every halo at once.
    sign->Member_Hide(0.0f, 0.0f);
    ASSERT_TRUE(FrameUntil([&] { return GlowHidden(sign); }, 10));
    // The wait ends in the frame where the sign becomes hidden. One more tick makes sure that the
    // embed has seen it and acted on it.
    Frame();
    for (SGS_Visual* h : halos)
    {
        EXPECT_EQ(h->Visual_GetGraph()->VisualGraph_GetState(), SGS_VisualGraph::CS_UNCHAINED);
        EXPECT_EQ(h->Visual_GetGraph()->VisualGraph_GetParent(), nullptr);
    }
    // Unchaining is visible at once, while the halos' own hidden channel gets two more frames to
    // reach a state that GlowHidden accepts.
    Frames(2);
    for (SGS_Visual* h : halos) EXPECT_TRUE(GlowHidden(h));

    // Shown again: chained and faded in over 0.2 s (six ticks of 1/30 s).
    sign->Member_Show(0.0f, 0.0f);
    ASSERT_TRUE(FrameUntil([&] { return !GlowHidden(sign); }, 10));
    Frame();
    for (SGS_Visual* h : halos)
        EXPECT_NE(h->Visual_GetGraph()->VisualGraph_GetState(), SGS_VisualGraph::CS_UNCHAINED);
    // Ten samples cover the fade of six ticks. The first must still be below 1, the last exactly
    // 1, and none may fall below the one before it.
    std::vector<float> seen;
    for (int i = 0; i < 10; ++i)
    {
        Frame();
        seen.push_back(halos[0]->Member_GetVisibility());
    }
    EXPECT_LT(seen.front(), 1.0f);
    EXPECT_EQ(seen.back(), 1.0f);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
}

// ---- materials ----

TEST_F(GlowWorld, MaterialOverridesReadTheirSectionsAndColourTheirResources)
{
    SGS_Visual* chair = Item("chair", 40, "");
    // The "marble" override is expected to log one line and be dropped, while the correct "stone"
    // override before it stays.
    const int32_t before = Logged("material name not found in mesh (marble).");
    SetMeta(chair, R"({"material0":{"n":"stone","c":{"g":0.5}},"material1":{"n":"marble","c":{}}})");
    EMB_Material* embed = Find<EMB_Material>(chair);
    ASSERT_NE(embed, nullptr);
    ASSERT_EQ(embed->Material_GetCount(), 1);
    EXPECT_EQ(Logged("material name not found in mesh (marble)."), before + 1);
    DRE_Color* resource = embed->Material_Get(0)->m_Resource.Get();
    ASSERT_NE(resource, nullptr);
    DRE_Substitution* list = chair->Visual_GetRenderVisual()->Visual_GetSubstitution(0);
    ASSERT_NE(list, nullptr);
    // The recolouring reaches the drawing through the render visual's substitution list, keyed by
    // material name. The entry must be the very resource the embed writes to, or later colour
    // changes would not be drawn.
    EXPECT_EQ(list->Substitution_FindColor(GlowText(u"stone")), resource);
    Frame();
    GlowExpectColor(
        MAT_Vector4{resource->m_Color.r, resource->m_Color.g, resource->m_Color.b, resource->m_Color.a},
        {1.0f, 0.5f, 1.0f, 1.0f}, "fixed colour");

    // An unknown palette shows as transparent black; the other override is not touched.
    SetMeta(chair, R"({"material":{"n":"stone","c":{"p":"nope"}},"material1":{"n":"glass","c":{"r":0.25}}})");
    // The embed is fetched again after each new meta, since the earlier pointer may refer to an
    // override that is gone.
    embed = Find<EMB_Material>(chair);
    ASSERT_NE(embed, nullptr);
    ASSERT_EQ(embed->Material_GetCount(), 2);
    Frame();
    const PIG_Color::RGBA_F32 stone = embed->Material_Get(0)->m_Resource->m_Color;
    const PIG_Color::RGBA_F32 glass = embed->Material_Get(1)->m_Resource->m_Color;
    GlowExpectColor(MAT_Vector4{stone.r, stone.g, stone.b, stone.a}, {0.0f, 0.0f, 0.0f, 0.0f},
                    "unknown palette");
    GlowExpectColor(MAT_Vector4{glass.r, glass.g, glass.b, glass.a}, {0.25f, 1.0f, 1.0f, 1.0f}, "other");

    // A palette colour times the section's colour, not premultiplied.
    SetMeta(chair, R"({"material":{"n":"stone","c":{"p":"glow","g":0.5}}})");
    embed = Find<EMB_Material>(chair);
    ASSERT_NE(embed, nullptr);
    Frame();
    const PIG_Color::RGBA_F32 cycled = embed->Material_Get(0)->m_Resource->m_Color;
    // The palette's white at 0.4 times "g" = 0.5 gives (1, 0.5, 1, 0.4). Unlike in lights, alpha
    // stays apart as the material's own alpha.
    GlowExpectColor(MAT_Vector4{cycled.r, cycled.g, cycled.b, cycled.a}, {1.0f, 0.5f, 1.0f, 0.4f}, "palette");

    // Configuration errors end the reading.
    const struct
    {
        const char* meta;
        const char* line;
    } rows[] = {
        {R"({"material":{"c":{}},"material1":{"n":"glass","c":{}}})", "no material name found."},
        {R"({"material":{"n":"stone"},"material1":{"n":"glass","c":{}}})",
         "no color section in material found."},
    };
    int32_t id = 41;
    // As with the halos, a correct "material1" follows each faulty section, and it must not be
    // read either.
    for (const auto& r : rows)
    {
        SGS_Visual* v = Item("bad" + std::to_string(id), id, "");
        const int32_t logged = Logged(r.line);
        SetMeta(v, r.meta);
        EXPECT_EQ(Find<EMB_Material>(v), nullptr) << r.line;
        EXPECT_EQ(Logged(r.line), logged + 1) << r.line;
        ++id;
    }

    // The resource is written only when the colour changes.
    DRE_Color own(GlowText(u"own"));
    EXPECT_EQ(own.Color_Set({0.5f, 0.5f, 0.5f, 1.0f}), 1);
    EXPECT_EQ(own.Color_Set({0.5f, 0.5f, 0.5f, 1.0f}), 0);
    // Alpha takes part in the comparison: the same red, green and blue with another alpha still
    // count as a change.
    EXPECT_EQ(own.Color_Set({0.5f, 0.5f, 0.5f, 0.0f}), 1);
}

TEST_F(GlowWorld, ARecolouredChairDrawsItsOwnColourAgainOnceTheSectionGoes)
{
    // The twin stands far enough away that the two stone triangles do not overlap. Both are drawn
    // in the same picture, under the same light.
    const MAT_Vector3 at{0.0f, 0.0f, 0.0f}, beside{2.5f, 2.5f, 0.0f};
    SGS_Visual* chair =
        Item("chair", 50, R"({"material":{"n":"stone","c":{"r":0.2,"g":0.8,"b":0.4}}})", u"lamp", at);
    Item("plain", 51, "", u"lamp", beside);
    ASSERT_NE(Find<EMB_Material>(chair), nullptr);
    for (int i = 0; i < 30; ++i) Frame();
    Picture();
    const std::array<int, 3> own = StoneAt(beside);
    // If both items were missing from the picture, the comparison at the end would match
    // background with background. This check rules that out.
    EXPECT_NE(own, kGlowBackground);
    // Green over blue over red, as the colour (0.2, 0.8, 0.4) gives under white light.
    const std::array<int, 3> green = StoneAt(at);
    // The order of the channels is tested with a margin and not as exact values, so the test does
    // not depend on how the shader scales the colour.
    EXPECT_GT(green[1], green[2] + 40);
    EXPECT_GT(green[2], green[0] + 30);

    // A new colour for the same material replaces the old one.
    SetMeta(chair, R"({"material":{"n":"stone","c":{"r":0.8,"g":0.2,"b":0.4}}})");
    Frames(2);
    Picture();
    const std::array<int, 3> red = StoneAt(at);
    EXPECT_GT(red[0], red[2] + 40);
    EXPECT_GT(red[2], red[1] + 30);

    // Without the section the chair draws as its twin beside it.
    SetMeta(chair, "{}");
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(Find<EMB_Material>(chair), nullptr);
    Frames(2);
    Picture();
    // The reference was taken from the twin in the first picture. The chair has to return to it
    // although two overrides were applied in between.
    ExpectPixel(StoneAt(at), own, "own colour");
    EXPECT_EQ(chair->Visual_GetRenderVisual()->Visual_GetSubstitution(1)->Substitution_FindColor(
                  GlowText(u"stone")),
              nullptr);
}

// ---- particles ----

class GlowParticles : public GlowWorld
{
protected:
    // Gives every emitter of the embed a particle batch, as a loaded texture would.
    void Batches(EMB_Particles* embed)
    {
        // An emitter made by a later meta change has no batch yet, so this must be called again
        // after each change that makes new emitters.
        DRE_ResourceManager* manager = DRE_Device::GetStaticDevice()->Device_GetResourceManager();
        for (int32_t i = 0; i < embed->Particles_GetCount(); ++i)
            embed->Particles_Get(i)->m_ParticleResource.Reference_Assign(
                manager->ResourceManager_GetParticle(GlowText(u"glow-batch"), 2));
    }
    static void Started(EMB_Animation* animation, int32_t type)
    {
        // Fires the event that the particle embeds listen to, without playing an animation. Only
        // the type of the current animation is set; the previous one keeps its default.
        EMB_Animation::Animation previous, current;
        current.m_Type.m_Value = type;
        animation->AnimationStarted.Event_Fire(&previous, &current);
    }
};

TEST_F(GlowParticles, EmittersComeFromTheEmitterSectionsWithSeedsOfTheId)
{
    SGS_Visual* torch = Item("torch", 60, "");
    // The first emitter must have the bare name. Unlike with halos and materials, a section ending
    // in 0 does not count, and without "emitter" the following "emitter1" is not read either.
    SetMeta(torch, R"({"emitter0":{"slt":"torch"},"emitter1":{"slt":"torch"}})");
    EXPECT_EQ(Find<EMB_Particles>(torch), nullptr);

    REN_Scene* scene = m_Scene->Scene_GetRenderScene();
    const int32_t before = GlowEmitterTotal(scene);
    SetMeta(torch, R"({"emitter":{"slt":"torch","pps":30},"emitter1":{"slt":"nowhere"}})");
    EMB_Particles* embed = Find<EMB_Particles>(torch);
    ASSERT_NE(embed, nullptr);
    // A slot that does not exist does not prevent the emitter: both are made and both enter the
    // render scene.
    ASSERT_EQ(embed->Particles_GetCount(), 2);
    EXPECT_EQ(GlowEmitterTotal(scene), before + 2);
    // The seed is the item's id times the emitter's place counted from 1: 60 * 1 and 60 * 2. The
    // particles are therefore repeatable for an item, yet differ between its emitters.
    MAT_RNG_Uniform once(60), twice(120);
    EXPECT_EQ(embed->Particles_Get(0)->m_Generator.RNG_Uniform_Next(), once.RNG_Uniform_Next());
    EXPECT_EQ(embed->Particles_Get(1)->m_Generator.RNG_Uniform_Next(), twice.RNG_Uniform_Next());

    // Shown: the first emits at its slot; the second's slot is missing and it stays put.
    Batches(embed);
    torch->Body_SetPosition({1.0f, 1.0f, 0.0f}, 0);
    Frames(60);
    REN_Emitter* at = embed->Particles_Get(0);
    // The item at (1, 1, 0) plus the "torch" slot at (0, 0, 1) gives (1, 1, 1).
    GlowExpectColor(at->m_PreviousFrame.origin, {1.0f, 1.0f, 1.0f}, "at the slot");
    EXPECT_GT(GlowAlive(at), 0);
    // The largest float is what the field holds until the first step. Seeing it after 60 frames
    // shows that the emitter without a slot was not stepped.
    EXPECT_EQ(embed->Particles_Get(1)->m_LastStepTime, 3.4028235e38f);

    // Hidden: no emitter is visible after the next tick.
    torch->Member_Hide(0.0f, 0.0f);
    ASSERT_TRUE(FrameUntil([&] { return GlowHidden(torch); }, 10));
    Frame();
    for (int32_t i = 0; i < embed->Particles_GetCount(); ++i)
        EXPECT_EQ(embed->Particles_Get(i)->m_DrawingEnabled, 0);

    // The garbage hook removes the emitters from the render scene.
    SetMeta(torch, "{}");
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(Find<EMB_Particles>(torch), nullptr);
    EXPECT_EQ(GlowEmitterTotal(scene), before);
}

TEST_F(GlowParticles, AnimationTypesPermitTheEmittersTheirListsName)
{
    SGS_Visual* torch = Item("torch", 61, "");
    SetMeta(torch, R"({"emitter":{"slt":"torch","anim":["walk"]},"emitter1":{"slt":"torch"}})");
    EMB_Particles* embed = Find<EMB_Particles>(torch);
    ASSERT_NE(embed, nullptr);
    ASSERT_EQ(embed->Particles_GetCount(), 2);
    REN_Emitter* walker = embed->Particles_Get(0);
    REN_Emitter* always = embed->Particles_Get(1);
    // The "walk" list becomes the single bit of value 4. The second emitter has no list and is
    // permitted for every type tried below.
    EXPECT_EQ(walker->m_AnimationMask, 4u);
    // The emitter with a list made the animation embed it listens to.
    EMB_Animation* animation = Find<EMB_Animation>(torch);
    ASSERT_NE(animation, nullptr);
    const struct
    {
        int32_t type, walker;
    } rows[] = {{0, 0}, {1, 1}, {0, 0}, {3, 1}, {2, 0}, {4, 0}, {5, 1}};
    // Types 1, 3 and 5 permit the emitter that lists "walk"; 0, 2 and 4 do not. Type 0 comes again
    // after 1 to show that the permission is taken back and not only given.
    for (const auto& r : rows)
    {
        Started(animation, r.type);
        EXPECT_EQ(walker->m_SpawningEnabled, r.walker) << r.type;
        EXPECT_EQ(always->m_SpawningEnabled, 1) << r.type;
    }
    // Hiding clears the visible flags and keeps the permissions.
    Started(animation, 0);
    torch->Member_Hide(0.0f, 0.0f);
    ASSERT_TRUE(FrameUntil([&] { return GlowHidden(torch); }, 10));
    // Two separate flags are at work: drawing follows the visibility, spawning follows the
    // animation. Both emitters lose the first, while the second keeps what type 0 left behind.
    Frame();
    EXPECT_EQ(walker->m_DrawingEnabled, 0);
    EXPECT_EQ(always->m_DrawingEnabled, 0);
    EXPECT_EQ(walker->m_SpawningEnabled, 0);
    EXPECT_EQ(always->m_SpawningEnabled, 1);

    // A material emitter takes its mesh entry and the visual's own skeleton source and placement.
    SetMeta(torch, R"({"emitter":{"spawnType":2,"spawnP1":"STONE"}})");
    // The mesh calls the material "stone" and the section asks for "STONE", so the search must
    // ignore case.
    embed = Find<EMB_Particles>(torch);
    ASSERT_NE(embed, nullptr);
    ASSERT_EQ(embed->Particles_GetCount(), 1);
    REN_Emitter* skin = embed->Particles_Get(0);
    ASSERT_NE(skin->m_MeshFragment, nullptr);
    EXPECT_EQ(
        Narrow(DRE_Fragment::GetMaterialName(skin->m_MeshFragment->Fragment_GetMaterial()->m_Properties)),
        "stone");
    // The torch was hidden above and has to be shown again before the new emitter can step. It
    // also needs a batch of its own, as the earlier one went to other emitters.
    torch->Member_Show(0.0f, 0.0f);
    Batches(embed);
    torch->Body_SetPosition({2.0f, 0.0f, 0.0f}, 0);
    // Waits for the emitter's first step, which replaces the largest float in the field. Its
    // skeleton and placement are checked after that.
    ASSERT_TRUE(FrameUntil([&] { return skin->m_LastStepTime != 3.4028235e38f; }, 60));
    Frames(30);
    EXPECT_EQ(skin->m_Skeleton.Get(), torch->Visual_GetSkeleton());
    // The section names no slot, so the placement is compared with the torch's own world origin.
    GlowExpectColor(skin->m_PreviousFrame.origin, torch->Body_GetWorld().origin, "own placement");
}

// ---- hostile meta ----

TEST_F(GlowWorld, HostileSectionsAreBoundedAndHarmless)
{
    // Names far longer than any real one, used for the first eight sections of each kind. The
    // remaining ones use two dots, which keeps the text to a manageable size.
    const std::string long_dots(1024, '.');
    std::string meta = "{";
    for (int i = 0; i < 10000; ++i)
    {
        // Follows the naming the readers expect: bare for the first, then 1, 2 and so on without a
        // gap. A gap would end the reading early and the counts below would not be reached.
        const std::string n = i == 0 ? "" : std::to_string(i);
        const std::string dots = i < 8 ? long_dots : "..";
        // 1e39 lies above the largest float, about 3.4e38, so a plain conversion would give
        // infinity.
        meta +=
            "\"halo" + n + "\":{\"c\":{\"r\":1e39},\"g\":{\"a\":\"" + dots + "\",\"l\":\"" + dots + "\"}},";
        meta += "\"material" + n + "\":{\"n\":\"" + dots + "\",\"c\":{\"g\":-1e39}},";
        meta += "\"emitter" + n + "\":{\"slt\":\"" + dots + "\"},";
        // The light set looks each light's section up by name: fewer of them keep the test short.
        if (i < 2000)
            meta += "\"slight" + n + "\":{\"c\":{\"r\":1e39,\"g\":-1e39,\"p\":\"glow\",\"rate\":" +
                    std::string(i % 2 ? "0" : "-5") + "}},";
    }
    // A last harmless entry takes up the comma that the loop leaves behind, so the text stays
    // valid JSON.
    meta += "\"x\":0}";
    SGS_Visual* v = Item("hostile", 70, "");
    SetMeta(v, meta);
    // No halo and no material survives because their first section already names something that
    // cannot be found. Lights and emitters do not depend on a slot being there, so their full
    // numbers are expected.
    EXPECT_EQ(Find<EMB_Halo>(v), nullptr);
    EXPECT_EQ(Find<EMB_Material>(v), nullptr);
    EMB_Light* light = Find<EMB_Light>(v);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->Light_GetLights().LightGroup_GetCount(DOB_Light::KIND_SPHERICAL), 2000);
    EMB_Particles* particles = Find<EMB_Particles>(v);
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(particles->Particles_GetCount(), 10000);
    Frames(3);
    auto* sphere = static_cast<DOB_LightSpherical*>(
        light->Light_GetLights().LightGroup_Get(DOB_Light::KIND_SPHERICAL, 0));
    // The sections gave red as 1e39 and green as -1e39. After three ticks both must be finite,
    // with red inside the limit that the embeds set.
    EXPECT_TRUE(std::isfinite(sphere->m_Color.x) && std::isfinite(sphere->m_Color.y));
    EXPECT_LE(std::fabs(sphere->m_Color.x), EMB_kColorLimit);
    SetMeta(v, "{}");
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(Find<EMB_Light>(v), nullptr);
}

// ---- the capability in the visual world ----

TEST_F(GlowParticles, LampSignChairTorchAndAWornWandLightAndColourTheRoom)
{
    // Two clients' scenes show the same lamp: the light at its slot cycles through the palette in
    // step at two server times.
    SGS_Scene* second = MakeScene(4, u"scene-2");
    ASSERT_NE(second, nullptr);
    // Steps the fixture's scene first and then the second one with the same beat, so both have run
    // equally far when their lights are compared.
    const auto both = [&]
    {
        Frame();
        Beat(second, m_Beat);
    };
    const std::string lampMeta = R"({"slight":{"c":{"p":"glow","i":2},"d":{"d1":5}}})";
    SGS_Visual* lamps[2] = {Item("lamp", 80, lampMeta, u"lamp", {0.0f, 3.0f, 0.0f}), nullptr};
    {
        // The second lamp is built by hand because its loading depends on the second scene being
        // stepped, which the wait below does in its condition. It gets the same id and meta as the
        // first.
        SGD_Visual* data = MakeItem(u"lamp2", u"anim", u"lamp", 80, u"{\"npc\":{}}");
        static_cast<SGD_Object*>(data->Node_GetParent())->m_Meta = GlowWide(lampMeta);
        lamps[1] = MakeVisual(u"lamp2", second);
        lamps[1]->Visual_SetData(data, 1, 0);
        lamps[1]->Body_SetPosition({0.0f, 3.0f, 0.0f}, 0);
        ASSERT_TRUE(FrameUntil(
            [&]
            {
                Beat(second, m_Beat);
                // Loaded means that no request is pending any more and that an asset is set. The
                // first part alone would also hold before anything was requested.
                return !lamps[1]->Visual_GetRequestedAsset() && lamps[1]->Visual_GetCurrentAsset();
            },
            3000, false));
    }
    DOB_LightSpherical* lights[2];
    for (int i = 0; i < 2; ++i)
    {
        EMB_Light* embed = Find<EMB_Light>(lamps[i]);
        ASSERT_NE(embed, nullptr) << i;
        lights[i] = static_cast<DOB_LightSpherical*>(
            embed->Light_GetLights().LightGroup_Get(DOB_Light::KIND_SPHERICAL, 0));
    }
    // The owner of the list tells which light set a light is in. Each lamp must have put its light
    // into its own scene's set and not into a shared one.
    EXPECT_EQ(lights[0]->m_ListNode.Node_GetList()->ListDLL_GetOwner(), &m_Scene->Scene_GetIllumination());
    EXPECT_EQ(lights[1]->m_ListNode.Node_GetList()->ListDLL_GetOwner(), &second->Scene_GetIllumination());
    for (int i = 0; i < 60; ++i) both();
    const struct
    {
        int64_t ms;
        MAT_Vector3 colour;
    } times[] = {{5500, {0.8f, 0.8f, 0.8f}}, {6500, {0.0f, 2.0f, 0.0f}}};
    // At 5500 ms white at alpha 0.4 times 2 gives 0.8. At 6500 ms the position is 0.5 s * 2 = 1,
    // green, which times 2 gives (0, 2, 0).
    for (const auto& t : times)
    {
        // The last value stays set after the loop. The chair further down relies on the clock
        // standing at 6500 ms to be green.
        OS_SetServerTime(t.ms);
        both();
        for (DOB_LightSpherical* light : lights)
        {
            GlowExpectColor(light->m_Color, t.colour, std::to_string(t.ms));
            GlowExpectColor(light->m_System.origin, {0.0f, 3.0f, 2.0f}, "at the slot");
        }
    }

    // A sign's two halos go and come back with it.
    SGS_Visual* sign = Item("sign", 81,
                            R"({"halo":{"c":{},"g":{"a":"spark","l":"glow"}},)"
                            R"("halo1":{"c":{"b":0.5},"g":{"a":"spark","l":"glow"}}})");
    EMB_Halo* halos = Find<EMB_Halo>(sign);
    ASSERT_NE(halos, nullptr);
    ASSERT_EQ(halos->Halo_GetCount(), 2);
    // True only when both halos are in the given state, so a wait on it cannot end while one of
    // them lags behind.
    const auto haloState = [&](SGS_VisualGraph::CHAIN_STATE state)
    {
        return halos->Halo_Get(0)->m_Visual->Visual_GetGraph()->VisualGraph_GetState() == state &&
               halos->Halo_Get(1)->m_Visual->Visual_GetGraph()->VisualGraph_GetState() == state;
    };
    ASSERT_TRUE(FrameUntil([&] { return haloState(SGS_VisualGraph::CS_CHAINED); }, 300));
    sign->Member_Hide(0.0f, 0.0f);
    EXPECT_TRUE(FrameUntil([&] { return haloState(SGS_VisualGraph::CS_UNCHAINED); }, 10));
    sign->Member_Show(0.0f, 0.0f);
    EXPECT_TRUE(FrameUntil([&] { return haloState(SGS_VisualGraph::CS_CHAINED); }, 10));
    EXPECT_TRUE(FrameUntil([&] { return halos->Halo_Get(1)->m_Visual->Member_GetVisibility() == 1.0f; }, 30));

    // A chair recoloured green from the palette at 6500 ms, and its own colour once the meta
    // drops the section.
    const MAT_Vector3 at{0.0f, 0.0f, 0.0f}, beside{2.5f, 2.5f, 0.0f};
    SGS_Visual* chair = Item("chair", 82, R"({"material":{"n":"stone","c":{"p":"glow"}}})", u"lamp", at);
    Item("twin", 83, "", u"lamp", beside);
    for (int i = 0; i < 30; ++i) Frame();
    Picture();
    const std::array<int, 3> own = StoneAt(beside), green = StoneAt(at);
    // The pure green of the palette leaves almost no red or blue, so a far wider margin can be
    // asked for than with the mixed colours of the earlier picture test.
    EXPECT_GT(green[1], green[0] + 100);
    EXPECT_GT(green[1], green[2] + 100);
    SetMeta(chair, "{}");
    m_Factory.Factory_GarbageCollect();
    Frames(2);
    Picture();
    ExpectPixel(StoneAt(at), own, "own colour");

    // A torch emits at its slot while it is shown.
    SGS_Visual* torch = Item("torch", 84, R"({"emitter":{"slt":"torch","pps":30,"lt":[0.2,0.2]}})", u"lamp",
                             {3.0f, 0.0f, 0.0f});
    EMB_Particles* flame = Find<EMB_Particles>(torch);
    ASSERT_NE(flame, nullptr);
    Batches(flame);
    REN_Emitter* fire = flame->Particles_Get(0);
    // The first particle is awaited before the item has grown to its size. The position is
    // compared only after the extra frames, when the slot has moved out to its full distance.
    EXPECT_TRUE(FrameUntil([&] { return GlowAlive(fire) > 0; }, 60));
    Frames(30); // grown to its size
    EXPECT_GT(GlowAlive(fire), 0);
    GlowExpectColor(fire->m_PreviousFrame.origin, {3.0f, 0.0f, 1.0f}, "at the torch's slot");
    torch->Member_Hide(0.0f, 0.0f);
    ASSERT_TRUE(FrameUntil([&] { return GlowHidden(torch); }, 10));
    Frame();
    EXPECT_EQ(fire->m_DrawingEnabled, 0);
    // While the torch is hidden the emitter must stand still and not merely go undrawn, so its
    // step time may not change over the next frames.
    const float stopped = fire->m_LastStepTime;
    Frames(5);
    EXPECT_EQ(fire->m_LastStepTime, stopped);

    // A wand worn on a wearer's slot emits only while its wearer walks.
    SGS_Visual* wearer = Item("wearer", 85, "", u"lamp", {1.0f, 4.0f, 0.0f});
    SGS_Visual* wand = Item("wand", 86, R"({"emitter":{"slt":"torch","pps":30,"anim":["walk"]}})", u"lamp");
    EMB_Particles* sparks = Find<EMB_Particles>(wand);
    ASSERT_NE(sparks, nullptr);
    Batches(sparks);
    // The last argument, 3, is the number of the "torch" slot in the asset's slot file, which the
    // wearer shares.
    ASSERT_EQ(wand->Visual_GetGraph()->VisualGraph_ChainTo(wearer->Visual_GetGraph(), 3), 1);
    Frames(2);
    // The wearer has no sections of its own. Its animation embed is there for the wand, whose
    // "walk" list has to follow the wearer's animation, so it is looked up after the chaining and
    // two frames.
    EMB_Animation* walking = Find<EMB_Animation>(wearer);
    ASSERT_NE(walking, nullptr);
    REN_Emitter* spark = sparks->Particles_Get(0);
    Started(walking, 0);
    Frames(30);
    // Sparks made before the first animation report may still fly; none is made from here on.
    EXPECT_EQ(spark->m_SpawningEnabled, 0);
    // The same event that the wearer's real animation would cause. The particle count has to rise
    // now, where the frames under type 0 gave no permission to spawn.
    Started(walking, 1);
    EXPECT_TRUE(FrameUntil([&] { return GlowAlive(spark) > 0; }, 60));
    Started(walking, 0);
    EXPECT_EQ(spark->m_SpawningEnabled, 0);
}
