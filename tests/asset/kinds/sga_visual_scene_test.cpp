// A room object on its whole road: served as a ".pakc" by the loopback host, requested through the
// asset controller, loaded by the real visual data job and drawn by the scene renderer through a
// render visual on Mesa, lit by the description's own lighting.
#include "asset/asset_road.h"
#include "asset/kinds/sga_color_palettes.h"
#include "asset/kinds/sga_slots.h"
#include "asset/kinds/sga_vis_file.h"
#include "asset/kinds/sga_visual.h"
#include "pack_writer.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/picture_test_util.h"
#include "port/desktop/desktop_messages.h"
#include "render/dre_mesh.h"
#include "render/dx11_device.h"
#include "render/material/dob_illumination.h"
#include "render/material/dob_screen.h"
#include "render/material/dob_transformation.h"
#include "render/material/dre_material.h"
#include "render/mesh/mesh_builders.h"
#include "render/mesh/vox_grid.h"
#include "render/render_drawing.h"
#include "render/scene/ren_frame.h"
#include "render/scene/ren_renderer_winos.h"
#include "render/scene/ren_scene.h"
#include "support/net_test_servers.h"
#include "window/vis_render_host.h"
#include "window/vis_viewport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kRoomFrameSize = 64;

// A camera 3 units below (1, 1, 0) that looks straight up, -y up on the screen: the test mesh's
// triangles face it.
const RenFrameEye kRoomEye{{1, 1, -3}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, kRoomFrameSize};

std::string RoomPack(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files)
{
    std::vector<PackItem> items;
    for (const auto& [name, bytes] : files)
        items.push_back({folder + "/" + name, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    const std::vector<uint8_t> pack = Pack_Build(items, PackOptions());
    return std::string(pack.begin(), pack.end());
}

// A palette strip of four pixels, x-th (x * 60, 10, 200 - x * 50).
std::string RoomStrip()
{
    TempFolder dir;
    PIG_Bitmap32 strip;
    strip.Reconstruct(4, 1);
    for (int32_t x = 0; x < 4; ++x) strip.Bitmap_At(x, 0) = {uint8_t(200 - x * 50), 10, uint8_t(x * 60), 255};
    EXPECT_EQ(PIG_SaveBitmapToFile(dir.Name("strip.png"), strip, 0, MOS_StringTemp(u".png"), 0), 1);
    const std::vector<uint8_t> bytes = dir.Read("strip.png");
    return std::string(bytes.begin(), bytes.end());
}
} // namespace

class RoomObjectScene : public AssetWorld
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.ok());
        AssetRoadPrepare(m_Server.url("/int/"), m_Presence);
        AssetWorld::SetUp();
        m_Switches.m_Values["-SGA_Visual"] = "e";
        UseTemplateClass(u"SGA_Visual", u"visual");
        Loader()->AssetLoader_SetRemoteFolder(SGA_Asset::KIND_VISUAL,
                                              MOS_StringT<24, 1>(m_Server.url("/visual/").c_str()));

        // The renderer makes the window and the device (the world's platform object stands for the
        // operating system); the visual's render mesh is made on it.
        port::desktop::DiscardMessages();
        VIS_RenderHost::Install();
        m_Pack = std::make_unique<render_test::DataBigScope>();
        m_Renderer = new REN_Renderer_WinOS();
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, kRoomFrameSize, kRoomFrameSize}, {0, 0, kRoomFrameSize, kRoomFrameSize},
                                 32, 0.0f, 1.0f);
        m_Renderer->Renderer_UpdateScreenSize();
    }
    void TearDown() override
    {
        AssetWorld::TearDown();
        delete m_Renderer;
        m_Pack.reset();
        REN_SetWindowHost(nullptr);
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        port::desktop::DiscardMessages();
        SGA_AssetLoader::GetStaticAssetPathInternal() = MOS_StringT<24, 1>();
    }

    SGA_AssetLoader* Loader() { return m_Controller->AssetController_GetAssetLoader(); }

    nettest::LoopbackHttpServer m_Server;
    AssetRoadPresence m_Presence;
    std::unique_ptr<render_test::DataBigScope> m_Pack;
    REN_Renderer_WinOS* m_Renderer = nullptr;
};

// The description colours the material "stone" (one triangle of the unit square) and scales the
// object by 2; its lighting is grey ambient light only, so the drawn stone shows the description's
// colour at half strength and the glass beside it the mesh's own white.
TEST_F(RoomObjectScene, TheDrawnObjectShowsTheDescriptionsMaterialColour)
{
    const std::string vis = "[visual]\n{\nscale = 2, 2, 2\nmaterial0 = \"stone\"\nsolid0 = 1\n"
                            "color0 = 0.8, 0.2, 0.1, 1\n}\n"
                            "[lighting]\n{\nambient = 0.5, 0.5, 0.5\nparallel_front = 0, 0, 0\nparallel_back = 0, 0, 0\n"
                            "parallel_rotation = 0\nparallel_a = 0\nparallel_b = 0\n}\n";
    const std::string slots = "[slot0]\n{\ntype = \"seat\"\ntext = \"chair\"\nlink = \"rc\"\ntrans = 1, 1, 0\n}\n";
    // The material file turns the diffuse colour of the stone and the glass on.
    const std::string materials =
        "{\"Material0\":{\"Base\":{\"MaterialName\":\"stone\"},\"Diffuse\":{\"PropertyFlags\":{\"IsEnabled\":true}}},"
        "\"Material1\":{\"Base\":{\"MaterialName\":\"glass\"},\"Diffuse\":{\"PropertyFlags\":{\"IsEnabled\":true}}}}";
    const std::string palette = "[palette0]\n{\nname = \"glow\"\npicture = \"strip.png\"\nrate = 4\n}\n";
    m_Server.serveFile("/visual/dds/room.pakc",
                       RoomPack("room", {{"m.msh", mesh_builders::MeshText()},
                                         {"m.mat.json", materials},
                                         {"m.vis", vis},
                                         {"m.slt", slots},
                                         {"m.pal", palette},
                                         {"strip.png", RoomStrip()},
                                         {"m.vox", mesh_builders::VoxBytes(2, 2, 1, {0, 0, 0}, {2, 2, 1},
                                                                           {0x01, 0, 0, 0})}}));
    SGA_Asset* asset = Request(SGA_Asset::KIND_VISUAL, u"room");
    ASSERT_TRUE(RTTI_IsKindOf(asset, SGA_Visual::GetStaticClass()));
    auto* room = static_cast<SGA_Visual*>(asset);
    ASSERT_NO_FATAL_FAILURE(AssetRoadReleasePreloadWait(m_Presence, m_Clock, Loader()));
    ASSERT_TRUE(AssetRoadPumpUntilFinal(m_Clock, Loader(), room));
    ASSERT_EQ(room->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded);

    // Every file of the set reached the visual.
    const SGA_VisFile* description = room->Visual_GetVisFile();
    ASSERT_NE(description, &SGA_VisFile::VisFile_GetDefault());
    ASSERT_NE(description->m_ModelTransformation, nullptr);
    ASSERT_NE(description->m_Illumination, nullptr);
    EXPECT_EQ(room->Visual_GetSlots()->Slots_GetCount(), 1);
    ASSERT_NE(room->Visual_GetPalettes(), nullptr);
    ASSERT_EQ(room->Visual_GetPalettes()->ColorPalettes_GetCount(), 1);
    const SGA_ColorPalette* glow = room->Visual_GetPalettes()->ColorPalettes_Get(0);
    EXPECT_TRUE(glow->m_Loaded);
    EXPECT_EQ(glow->m_Samples.m_Samples.size(), 4u);
    ASSERT_NE(room->Visual_GetVoxels(), nullptr);
    ASSERT_EQ(room->Visual_GetVoxels()->size(), 1u);
    EXPECT_EQ((*room->Visual_GetVoxels())[0]->Grid_GetTotal(), 4);
    EXPECT_NE(room->Visual_GetCollisionMesh(), nullptr);
    EXPECT_EQ(room->Visual_GetTransformedBox().maximum.x, 2.0f);
    DRE_Mesh* mesh = room->Visual_GetMesh();
    ASSERT_NE(mesh, nullptr);

    // The object in a render scene of the renderer, placed at the origin. As a scene's visual does,
    // the drawn placement is the world system: the placement composed with the description's model
    // transformation.
    auto scene = std::make_unique<REN_Scene>();
    REN_Visual* visual = scene->Scene_CreateVisual();
    visual->Visual_SetVisible(1);
    visual->Visual_SetMesh(REN_Visual::kNoBatchingKey, mesh, 1);
    const MAT_CoordinateSystem& model = *description->m_ModelTransformation;
    visual->Visual_SetPlacement(MAT_CoordinateSystem::GetStaticIdentity().CoordinateSystem_Multiply(model), model);

    DOB_Transformation camera;
    kRoomEye.Look(camera);

    VIS_ViewportManager* viewports = VIS_ViewportManager::ViewportManager_GetInstance();
    VIS_Viewport* viewport = viewports->Viewport_Create(this);
    RenSceneCallBack callBack;
    callBack.m_Scene = scene.get();
    viewport->Viewport_SetCallBack(&callBack);

    PIG_Bitmap32 screen;
    ASSERT_NO_FATAL_FAILURE(
        RenDrawFirstFrame(*m_Renderer, viewport, &camera, description->m_Illumination.get(), screen));

    // Half the light: the stone shows half the description's colour, the glass half its own white.
    const std::array<int, 3> stone = kRoomEye.At(screen, kRoomEye.Pixel({0.5f, 0.5f, 0.0f}));
    const std::array<int, 3> glass = kRoomEye.At(screen, kRoomEye.Pixel({1.5f, 1.5f, 0.0f}));
    const std::array<int, 3> stoneExpected{102, 26, 13}, glassExpected{128, 128, 128};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(stone[i], stoneExpected[i], 3) << "stone channel " << i;
        EXPECT_NEAR(glass[i], glassExpected[i], 3) << "glass channel " << i;
    }
    viewports->ViewportManager_DeleteViewport(this);
}
