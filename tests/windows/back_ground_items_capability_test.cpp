// Background items of a room with real assets from the loopback host and the scene background
// window on its layout and generated pictures from data.big: a plane item and a sky-dome item
// register with an applet that keeps them in lists and hands the active one's picture to the
// window, which shows that texture on its canvas; with the dome active, edit mode asks the window
// for the default room picture.
#include "scene/avatar/visual_world.h"

#include "data/dab_value.h"
#include "files/mos_pack_file.h"
#include "picture/png_test_util.h"
#include "presence/sgd_object.h"
#include "render/dre_bitmap.h"
#include "render/dre_texture.h"
#include "scene/embeds/emb_back_ground.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_grid.h"
#include "support/data_big_depot.h"
#include "support/scene_host_stand_ins.h"
#include "support/test_paths.h"
#include "ui/ui_text_support.h"
#include "windows/sgs_back_ground.h"

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using BgItemText = MOS_StringT<24, 1>;

// Copies each char into one UTF-16 unit without decoding, so the text has to be ASCII; the length
// is passed along with the pointer.
BgItemText BgItemW(const std::string& s)
{
    const std::u16string wide(s.begin(), s.end());
    return BgItemText(MOS_StringTemp(wide.c_str(), int32_t(wide.size())));
}

// A 4 x 4 picture in one colour. The 16 pixels have to match the two sides given to EncodePNG,
// which gets only a pointer to them. The bytes go into a string, the form in which Serve takes
// file contents.
std::string BgItemPng(PIG_Color::BGRA_U8 colour)
{
    std::vector<PIG_Color::BGRA_U8> pixels(16, colour);
    const std::vector<uint8_t> png = EncodePNG(4, 4, PNG_FORMAT_BGRA, pixels.data());
    return std::string(png.begin(), png.end());
}

// The FileName here has to equal the name under which SetUp serves the picture.
const char* const kBgItemPlaneMaterials =
    "{\"Material0\":{\"Base\":{\"MaterialName\":\"stone\"},\"Diffuse\":{\"PropertyFlags\":{\"IsEnabled\":"
    "true},\"Texture\":{\"PropertyFlags\":{\"IsEnabled\":true},\"FileName\":\"sky.png\"}}}}";

// The background applet between the embeds and the window: a list per applet type, the first
// registered embed with a ready picture made active, its calls passed to the window.
class BgItemApplet : public SGS_SceneBackgroundApplet
{
public:
    // The applet type of the embed's scene is the list index: types 0 to 14 are listed, while an
    // embed without a scene gets -1 and stays unlisted.
    void BackGround_AddEmbed(EMB_BackGround* embed) override
    {
        SGS_Scene* scene = embed->Embed_GetScene();
        const int32_t type = scene ? scene->Scene_GetAppletType() : -1;
        if (type >= 0 && type < int32_t(lists.size()))
            lists[size_t(type)].ListDLL_AppendNode(&embed->BackGround_GetListNode());
        BackGround_Update();
    }
    void BackGround_RemoveEmbed(EMB_BackGround* embed) override
    {
        // The node knows its own list, so the applet type isn't needed here, and an embed that was
        // never listed is skipped.
        if (CON_ListDLL<EMB_BackGround>* list = embed->BackGround_GetListNode().Node_GetList())
            list->ListBase_Unlink(&embed->BackGround_GetListNode());
        // Cleared before the update, so the leaving embed gets no BackGround_SetActive(0). When
        // the plane leaves, active is null, the dome is chosen and only the dome is called.
        if (active == embed) active = nullptr;
        BackGround_Update();
    }
    void BackGround_Update() override
    {
        // Lower applet types win over higher ones, and within a type the earlier node wins. Once
        // one is chosen, the inner loop ends at once for the remaining lists.
        EMB_BackGround* chosen = nullptr;
        for (auto& list : lists)
            for (auto* node = list.ListDLL_GetFirst(); node && !chosen; node = node->Node_GetNext())
                if (node->Node_GetItem()->BackGround_ApplyPicture(0)) chosen = node->Node_GetItem();
        // An unchanged choice makes no calls, so repeated updates don't activate the same embed
        // again.
        if (chosen == active) return;
        if (active) active->BackGround_SetActive(0);
        // Set before the new embed is activated, so an update nested in that call which picks the
        // same embed returns at the check above.
        active = chosen;
        if (chosen) chosen->BackGround_SetActive(1);
    }
    // The kind is recorded even while no window is connected. The texture is ignored, and the
    // window gets the applet's own scene, since this call brings none.
    void BackGround_SetDefault(int32_t kind, DRE_Texture*, int32_t) override
    {
        modes.push_back(kind);
        if (window) window->BackGround_SetMode(kind, scene);
    }
    void BackGround_SetSkyBox(DRE_SkyBox* skyBox, SGS_Scene* at, int32_t) override
    {
        if (window) window->BackGround_SetSkyBox(skyBox, at);
    }
    void BackGround_SetPicture(DRE_Texture* texture, int32_t value, SGS_Scene* at, int32_t) override
    {
        if (window) window->BackGround_SetTexture(texture, value, at);
    }
    // Counts over the lists of all applet types; an embed that BackGround_AddEmbed couldn't list
    // isn't included.
    int Registered() const
    {
        int n = 0;
        for (const auto& list : lists) n += list.ListDLL_GetCount();
        return n;
    }

    // Indexed by applet type. The nodes belong to the embeds, so the lists own nothing.
    std::array<CON_ListDLL<EMB_BackGround>, 15> lists;
    EMB_BackGround* active = nullptr;
    // Null until StartWindow has finished and again from TearDown on; picture calls made outside
    // that span are dropped.
    SGS_BackGround* window = nullptr;
    SGS_Scene* scene = nullptr;
    std::vector<int32_t> modes;
};

class BackGroundItems : public VisualWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base only returns from the base, so it has to be checked here
        // before going on.
        ASSERT_NO_FATAL_FAILURE(VisualWorld::SetUp());
        ASSERT_TRUE(ui_test::MountDataBig());
        std::ifstream in(std::string(TARVO_TEST_FIXTURES) + "/../../content/gui/background.usi",
                         std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // A file that couldn't be opened also leaves the text empty and stops the set-up here.
        ASSERT_FALSE(text.str().empty());
        m_Layouts->Layout("background", text.str());
        // The hook hands out the address of a fixture member, so TearDown has to clear it before
        // the fixture goes.
        TST_GetSceneApplets().backgroundApplet = [this] { return &m_Applet; };
        ASSERT_NE(m_Scene->CreateMember<SGS_Grid>(u"grid", nullptr, 0), nullptr);
        ServePlain("lamp");
        ServePlain("dome-a");
        Serve("plane", {{"p.msh", mesh_builders::MeshText()},
                        {"p.mat.json", kBgItemPlaneMaterials},
                        {"sky.png", BgItemPng({200, 100, 50, 255})}});
    }
    void TearDown() override
    {
        // The window pointer and the hook are cleared first, so nothing the base does while taking
        // down the scene reaches the window through the applet.
        m_Applet.window = nullptr;
        TST_GetSceneApplets().backgroundApplet = nullptr;
        VisualWorld::TearDown();
        test_data_big::DeleteDepots();
    }
    SGS_BackGround* StartWindow()
    {
        // The class has to be registered before the scene can create a member by its name.
        m_Factory.Factory_RegisterClass<SGS_BackGround>();
        auto* window = static_cast<SGS_BackGround*>(
            m_Scene->Scene_CreateMember(u"SGS_BackGround", u"0", m_Scene->Scene_GetMemberNode()));
        EXPECT_TRUE(RTTI_IsKindOf(window, SGS_BackGround::GetStaticClass()));
        // The expectation above only records a failure; a function that returns a value can't use
        // ASSERT, so it leaves with null and the test stops on that.
        if (!RTTI_IsKindOf(window, SGS_BackGround::GetStaticClass())) return nullptr;
        // The usi child names the layout file and is attached before Menu_Start, after which the
        // menu's window is expected to exist.
        auto* usi = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 1));
        usi->Value_SetCount(1);
        usi->String_SetValue(MOS_StringTemp(u"gui/background.usi"), 0);
        window->Node_ChildAttach(usi);
        window->Menu_Start();
        EXPECT_NE(window->Menu_GetWindow(), nullptr);
        // Connected only after the start, so the applet never calls a window that hasn't been
        // started.
        m_Applet.window = window;
        m_Applet.scene = m_Scene;
        return window;
    }
    SGS_Visual* Item(const std::string& name, const std::string& meta, const char16_t* asset)
    {
        const BgItemText n = BgItemW(name);
        SGD_Visual* data = MakeItem(n.StringMemory_GetText(), u"anim", asset, 9);
        // The meta text sits on the data node's parent object and is set before the visual
        // receives its data, so the env section is already there when the item loads.
        static_cast<SGD_Object*>(data->Node_GetParent())->m_Meta = BgItemW(meta);
        SGS_Visual* v = MakeVisual(n.StringMemory_GetText());
        v->Visual_SetData(data, 1, 0);
        EXPECT_TRUE(LoadFor(v));
        return v;
    }
    static EMB_BackGround* Embed(SGS_Visual* v)
    {
        EMB_Embed* e = EMB_CreateEmbed(v->Visual_GetEmbeds(0), MOS_StringTemp(u"EMB_BackGround"), 0);
        // An embed of another class becomes null, which the test's assertions report.
        return RTTI_IsKindOf(e, EMB_BackGround::GetStaticClass()) ? static_cast<EMB_BackGround*>(e) : nullptr;
    }
    // The texture the window's canvas shows, or null.
    static DRE_Texture* Shown(SGS_BackGround* window)
    {
        USI_Node_Bitmap* canvas = window->BackGround_GetCanvas();
        DRE_Bitmap* bitmap = canvas ? canvas->ExternalBitmap.Get() : nullptr;
        if (!bitmap || bitmap->Bitmap_GetSize().x <= 0) return nullptr;
        // Only the first tile is returned, which stands for the whole picture as long as it fits
        // into one tile.
        return bitmap->Bitmap_GetTileTexture(0, 0, 0);
    }
    void SetEditMode(bool on)
    {
        // Only the edit bit changes. The flags are set before the event fires, so a handler that
        // reads them sees the new mode.
        const uint32_t flags = m_Scene->Scene_GetFlags();
        m_Scene->Scene_SetFlags(on ? flags | SGS_Scene::FLAG_EDIT_MODE
                                   : flags & ~uint32_t(SGS_Scene::FLAG_EDIT_MODE));
        m_Scene->SceneEditModeOnOff.Event_Fire(on ? 1 : 0);
    }

    BgItemApplet m_Applet;
};
} // namespace

TEST_F(BackGroundItems, APlaneAndASkyDomeRegisterTheWindowShowsThePlaneAndEditModeTheRoomPicture)
{
    SGS_BackGround* window = StartWindow();
    ASSERT_NE(window, nullptr);
    SGS_Visual* plane = Item("plane", R"({"env":{"type":"plane"}})", u"plane");
    // Both items use the mesh asset "plane"; the dome's own asset is named in its meta text.
    SGS_Visual* dome = Item("dome", R"({"env":{"type":"skydome","asset":"dome-a"}})", u"plane");
    EMB_BackGround* planeEmbed = Embed(plane);
    EMB_BackGround* domeEmbed = Embed(dome);
    ASSERT_NE(planeEmbed, nullptr);
    ASSERT_NE(domeEmbed, nullptr);
    ASSERT_TRUE(FrameUntil([&] { return m_Applet.Registered() == 2; }, 3000, false));
    ASSERT_NE(m_Applet.active, nullptr);

    // The plane registered first and is active: its picture is the window's custom picture.
    EXPECT_EQ(m_Applet.active, planeEmbed);
    window->Menu_Update(0.0f, 0.0f);
    EXPECT_EQ(window->BackGround_GetShownSlot(), SGS_BackGround::kCustomSlot);
    DRE_Texture* picture = window->BackGround_GetSlot(SGS_BackGround::kCustomSlot).texture.Get();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(Shown(window), picture);

    // The plane's section goes: the applet makes the dome active, and in edit mode the dome asks
    // the window for the room picture, which it loads from the generated file.
    static_cast<SGD_Object*>(plane->Visual_GetDataNode()->Node_GetParent())
        ->Object_SetMetaText(BgItemW("{}"));
    // No frame runs between the new meta text and these checks: the count has to fall from 2 to 1
    // and the dome has to take over within that call.
    EXPECT_EQ(m_Applet.Registered(), 1);
    EXPECT_EQ(m_Applet.active, domeEmbed);
    // Forgets earlier requests, so the last mode below can only come from switching edit mode on.
    m_Applet.modes.clear();
    SetEditMode(true);
    ASSERT_FALSE(m_Applet.modes.empty());
    EXPECT_EQ(m_Applet.modes.back(), 1);
    window->Menu_Update(0.0f, 0.0f);
    // Kind and slot are separate numbers: the request for kind 1 is shown from slot 3.
    EXPECT_EQ(window->BackGround_GetShownSlot(), 3);
    DRE_Texture* room = Shown(window);
    ASSERT_NE(room, nullptr);
    EXPECT_NE(room, picture);
    // A texture may exist before its picture has arrived, so the loaded flag is checked as well.
    EXPECT_NE(room->m_Flags & DRE_Texture::FLAG_LOADED, 0u);
}
