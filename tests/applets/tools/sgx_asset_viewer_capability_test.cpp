// The asset viewer in the whole client started with "-viewer", headless on Mesa: a folder of two
// depots, the first item shown with its slots and materials, the grid, axes and seated dummy from
// data.big, a snapshot that becomes the item's thumbnails and preview picture, Next, and the dummy
// on the first seat slot moved by "X+" putting its seat line on the clipboard; the image editor
// keeping its item copy inside its box.
#include "support/running_client.h"

#include "applets/root/sgx_tarvo.h"
#include "applets/sgx_applet_controller.h"
#include "applets/tools/sgx_asset_viewer.h"
#include "applets/tools/sgx_image_editor.h"
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/sgb_factory.h"
#include "asset/kinds/sga_visual.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "platform/os_windows.h"
#include "presence/sgd_object.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_presence_controller.h"
#include "render/mesh/mesh_builders.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_visitors.h"
#include "scene/sgs_scene.h"
#include "support/asset_depots.h"
#include "support/log_capture.h"
#include "support/narrow.h"
#include "support/net_test_servers.h"
#include "windows/editors/assetviewer/sgs_asset_viewer.h"
#include "windows/editors/image/sgs_image_editor.h"

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;

// A green quad drawn from both sides under the material "panel", so that a shot of it holds pixels.
std::string ViewerPanelMesh()
{
    std::string t = "[Mesh]\n{\nVersion = 4\n}\n[Material]\n{\n[Material0]\n{\n[Base]\n{\nMaterialName = "
                    "\"panel\"\n[PropertyFlags]\n{\nIsEnabled = 1\n}\n}\n[Diffuse]\n{\n[PropertyFlags]\n{\n"
                    "IsEnabled = 1\n}\nColor = 0.3, 0.55, 0.35, 1\n}\n}\n}\n[Vertex]\n{\n";
    const char* points[] = {"-0.5,0,0", "0.5,0,0", "-0.5,0,1", "0.5,0,1"};
    for (int i = 0; i < 4; ++i)
        t += "[V" + std::to_string(i) + "]\n{\nP = " + points[i] + "\nN = 0,-1,0\nT = 0,0\n}\n";
    t += "}\n[Triangle]\n{\n";
    const int triangles[][3] = {{0, 1, 2}, {1, 3, 2}, {2, 1, 0}, {2, 3, 1}};
    for (int i = 0; i < 4; ++i)
        t += "[T" + std::to_string(i) + "]\n{\nV0 = " + std::to_string(triangles[i][0]) +
             "\nV1 = " + std::to_string(triangles[i][1]) + "\nV2 = " + std::to_string(triangles[i][2]) +
             "\nM = 0\nG = 0\n}\n";
    return t + "}\n";
}

// Width and height of a PNG, or (0, 0).
std::pair<uint32_t, uint32_t> PngSize(const fs::path& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {0, 0};
    png_image_free(&image);
    return {image.width, image.height};
}

class AssetViewerCapability : public RunningClientTest
{
protected:
    void SetUp() override
    {
        RunningClientTest::SetUp();
        m_Os->OS_GetCommandLine().CommandLine_AddParameter(u"-viewer", u"");
        ASSERT_NO_FATAL_FAILURE(RunningClient_Enter());
    }
    void TearDown() override
    {
        RunningClient_Leave();
        RunningClientTest::TearDown();
    }
    // The asset the visual asked for last, or the one it shows.
    static SGA_Asset* AssetOf(SGS_Visual* visual)
    {
        if (!visual) return nullptr;
        if (SGA_Asset* requested = visual->Visual_GetRequestedAsset()) return requested;
        return visual->Visual_GetAsset();
    }
    static bool Settled(SGS_Visual* visual)
    {
        SGA_Asset* asset = AssetOf(visual);
        if (!asset) return false;
        const int32_t state = asset->m_State.m_Value;
        return state == SGA_Asset::ASSET_STATE::loaded || state == SGA_Asset::ASSET_STATE::canceled ||
               state == SGA_Asset::ASSET_STATE::corrupted;
    }
    static bool Loaded(SGS_Visual* visual)
    {
        SGA_Asset* asset = AssetOf(visual);
        return asset && asset->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded;
    }

};
} // namespace

TEST_F(AssetViewerCapability, ViewerShowsSnapsStepsAndCopiesTheSeatLine)
{
    // Two depots: "a-panel" drawn, with one material and a seat slot; "b-tiles" with three materials.
    const fs::path folder = Path("assets");
    fs::create_directories(folder);
    const std::string slots = "[slot0]\n{\ntype = \"seat\"\ntext = \"chair\"\nlink = \"rc\"\ntrans = 1, 1, 0\n}\n";
    std::ofstream(folder / "a-panel.pakc", std::ios::binary)
        << VisualPackBytes("a-panel", {{"m.msh", ViewerPanelMesh()}, {"m.slt", slots}});
    std::ofstream(folder / "b-tiles.pakc", std::ios::binary)
        << VisualPackBytes("b-tiles", {{"m.msh", mesh_builders::MeshText()}});

    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    ASSERT_NE(controller, nullptr);
    SGX_AppletController* applets = controller->ApplicationController_GetAppletController();
    ASSERT_NE(applets, nullptr);
    // The wait for the server's asset versions ends as after a login.
    SGP_PresenceController* presence = controller->ApplicationController_GetPresenceController();
    ASSERT_NE(presence, nullptr);
    presence->CacheEnd.Event_Fire(SGA_AssetLoader::CACHE_DATA_TYPE_ASSETS, 0);
    auto* viewer = dynamic_cast<SGX_AssetViewer*>(applets->AppletController_GetApplet(u"SGX_AssetViewer", u"0"));
    ASSERT_NE(viewer, nullptr) << "the viewer mode starts the asset viewer";
    SGS_AssetViewer* panel = viewer->AssetViewer_GetPanel();
    SGS_Scene* scene = viewer->Applet_GetScene();
    ASSERT_TRUE(panel && scene);

    // The window has been up for a few frames, as before a user's drop: the scene's clock runs, so
    // the item's loading time is above 0 and shown.
    ASSERT_TRUE(Until([&] { return scene->Scene_GetStepCount() >= 2 && scene->Scene_GetTime() > 0.0f; }));
    // The folder named as the user drops it: the first file is shown.
    viewer->AssetViewer_SetOptionInt(u"showgrid", 1);
    viewer->AssetViewer_SetOptionInt(u"showaxes", 1);
    const std::string path = folder.string() + "/";
    const std::u16string wide = folder.u16string() + u"/";
    panel->FileOrDirectoryDropped.Event_Fire(MOS_FileName(MOS_StringTemp(wide.data(), int32_t(wide.size()))));
    panel->GridToggled.Event_Fire(1);
    panel->AxesToggled.Event_Fire(1);
    panel->ModelSelected.Event_Fire(1);
    ASSERT_EQ(viewer->AssetViewer_GetFiles().size(), 2u);
    EXPECT_EQ(Narrow(panel->AssetViewer_GetFileNameText()), path + "a-panel.pakc");

    // The item and the fixed assets of data.big load.
    SGS_Visual* item = viewer->AssetViewer_GetItemVisual();
    std::vector<SGS_Visual*> fixed;
    for (const char16_t* name : {u"grid", u"coordinatesystem", u"model"})
    {
        fixed.push_back(scene->FindMember<SGS_Visual>(MOS_StringTemp(name)));
        ASSERT_NE(fixed.back(), nullptr) << Narrow(name);
    }
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(Until(
        [&]
        {
            for (SGS_Visual* v : fixed)
                if (!Settled(v)) return false;
            return Settled(item) && !panel->AssetViewer_GetLoadingTimeText().StringMemory_IsEmpty();
        }))
        << LogText();
    EXPECT_TRUE(Loaded(item)) << LogText();
    for (SGS_Visual* v : fixed) EXPECT_TRUE(Loaded(v)) << Narrow(v->Node_GetName()) << LogText();
    EXPECT_EQ(LogText().find("asset canceled/corrupted"), std::string::npos);
    ASSERT_EQ(panel->AssetViewer_GetSlots().size(), 1u);
    EXPECT_EQ(Narrow(panel->AssetViewer_GetSlots()[0]), "chair");
    EXPECT_EQ(panel->AssetViewer_GetSelectedSlot(), 1);
    // "All" heads the material list.
    ASSERT_EQ(panel->AssetViewer_GetMaterials().size(), 2u);
    EXPECT_EQ(Narrow(panel->AssetViewer_GetMaterials()[1]), "panel");
    EXPECT_EQ(panel->AssetViewer_GetSelectedMaterial(), 1);

    // A snapshot: the thumbnails beside the depot, then the new preview picture.
    ASSERT_TRUE(Until([&] { return item->Member_IsDrawn() != 0; })) << LogText();
    const uint32_t drawnAt = scene->Scene_GetStepCount();
    ASSERT_TRUE(Until([&] { return scene->Scene_GetStepCount() >= drawnAt + 2; }));
    panel->SnapshotButtonPressed.Event_Fire();
    ASSERT_TRUE(Until([&] { return fs::exists(folder / "a-panel_48.png"); })) << LogText();
    EXPECT_EQ(PngSize(folder / "a-panel_120.png"), (std::pair<uint32_t, uint32_t>{120, 120}));
    EXPECT_EQ(PngSize(folder / "a-panel_48.png"), (std::pair<uint32_t, uint32_t>{48, 48}));
    ASSERT_TRUE(Until([&] { return panel->AssetViewer_GetImageBitmap().Bitmap_GetWidth() > 0; })) << LogText();
    // The picture shown (0) in place of the loading (1) or missing (2) child.
    EXPECT_EQ(panel->AssetViewer_GetBitmapSwitch(), 0);

    // The male dummy on the seat slot, one step along x: the seat line on the clipboard.
    panel->SlotSelected.Event_Fire(MOS_StringT<24, 1>(u"chair"));
    SGS_Visual* dummy = scene->FindMember<SGS_Visual>(u"model");
    ASSERT_NE(dummy, nullptr);
    ASSERT_TRUE(Until(
        [&]
        {
            for (SGS_Visual* v : {item, dummy})
                if (std::abs(v->Body_GetCombinedScale().x - 1.0f) > 1e-4f) return false;
            return true;
        }))
        << LogText();
    panel->ButtonClicked.Event_Fire(MOS_StringT<24, 1>(u"X+"));
    MOS_StringT<24, 1> clipboard;
    ASSERT_EQ(OS_GetInstance()->OS_GetClipboardText(clipboard), 1);
    const std::string line = Narrow(clipboard);
    EXPECT_EQ(line.rfind("02-gr2\\item\\ ", 0), 0u) << line;
    const std::string numbers = "1.1 1.0 0.0 0.0 0.0 0.0 1.0 1.0 1.0 ";
    ASSERT_GE(line.size(), numbers.size()) << line;
    EXPECT_EQ(line.substr(line.size() - numbers.size()), numbers) << line;

    // Next: the second item, its materials under "All".
    panel->NextButtonPressed.Event_Fire();
    EXPECT_EQ(Narrow(panel->AssetViewer_GetFileNameText()), path + "b-tiles.pakc");
    SGS_Visual* second = viewer->AssetViewer_GetItemVisual();
    ASSERT_TRUE(Until([&] { return Settled(second) && panel->AssetViewer_GetMaterials().size() > 2; })) << LogText();
    EXPECT_TRUE(Loaded(second));
    // The mesh reader may add a mirrored copy of a material: the three named ones are listed after "All".
    const auto& materials = panel->AssetViewer_GetMaterials();
    ASSERT_GE(materials.size(), 4u);
    EXPECT_EQ(Narrow(materials[0]), "All");
    for (const char* name : {"stone", "wood", "glass"})
        EXPECT_NE(std::find_if(materials.begin(), materials.end(), [&](const auto& m) { return Narrow(m) == name; }),
                  materials.end())
            << name;
    EXPECT_EQ(panel->AssetViewer_GetSelectedMaterial(), 0);
    EXPECT_TRUE(panel->AssetViewer_GetSlots().empty());
}

// The image editor opened in the viewer client for an item whose visual comes from the asset host:
// once its copy has loaded and the fitting has run, the copy's screen area stays inside the
// 180 x 216 box over the frames that follow.
TEST_F(AssetViewerCapability, ImageEditorKeepsTheItemInsideItsBox)
{
    nettest::LoopbackHttpServer server;
    ASSERT_TRUE(server.ok());
    server.serveFile("/item/dds/panel.pakc", VisualPackBytes("panel", {{"m.msh", ViewerPanelMesh()}}));
    SGA_AssetLoader::GetStaticAssetPathInternal() = MOS_StringT<24, 1>(server.url("/int/").c_str());
    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    ASSERT_NE(controller, nullptr);
    SGX_AppletController* applets = controller->ApplicationController_GetAppletController();
    ASSERT_NE(applets, nullptr);
    SGA_AssetLoader* loader = SGA_GetAssetServices().assetController->AssetController_GetAssetLoader();
    ASSERT_NE(loader, nullptr);
    loader->AssetLoader_SetRemoteFolder(SGA_Asset::KIND_VISUAL, MOS_StringT<24, 1>(server.url("/item/").c_str()));
    controller->ApplicationController_GetPresenceController()->CacheEnd.Event_Fire(
        SGA_AssetLoader::CACHE_DATA_TYPE_ASSETS, 0);

    SGB_Factory* factory = APP_GetServices().sceneGraph->SceneGraph_GetFactory();
    auto* item = static_cast<SGD_Object*>(factory->Node_Create(u"SGD_Object", MOS_StringTemp(u"item"), 0));
    ASSERT_NE(item, nullptr);
    item->m_ObjectId = 4242;
    SGD_Visual* data = item->Object_CreateVisual();
    ASSERT_NE(data, nullptr);
    data->m_AssetName = MOS_StringT<24, 1>(u"panel");
    auto* editor = dynamic_cast<SGX_ImageEditor*>(applets->AppletController_AppletCreate(u"SGX_ImageEditor", u"0"));
    ASSERT_NE(editor, nullptr);
    editor->ImageEditor_Start(item, applets->AppletController_GetTarvoApplet());
    SGS_ImageEditor* panel = editor->ImageEditor_GetPanel();
    SGS_Visual* copy = editor->ImageEditor_GetItemVisual();
    SGS_Scene* scene = editor->Applet_GetScene();
    ASSERT_TRUE(panel && copy && scene);
    ASSERT_TRUE(Until([&] { return panel->ImageEditor_GetVisual() == copy; })) << LogText();

    // The screen area of the copy, relative to the scene's origin.
    auto area = [&]
    {
        SGS_VisualVisitors::DetermineRenderArea visitor;
        SGS_VisualGraph::VisualGraph_Walk(copy->Visual_GetGraph(), visitor, 0);
        return visitor.DetermineRenderArea_GetArea();
    };
    // Fitted: the fitting has started and a second of scene time has passed since.
    ASSERT_TRUE(Until(
        [&]
        {
            const float start = editor->ImageEditor_GetFitTime();
            return start != SGX_ImageEditor::kFitUnset && scene->Scene_GetTime() > start + 1.0f;
        }))
        << LogText();
    // Over the frames that follow: as large as the box allows, centred 211 pixels right of the
    // panel's corner.
    PIG_Point corner{0, 0};
    panel->Menu_GetScreenPosition(corner, 0, 1);
    for (int frame = 0; frame < 30; ++frame)
    {
        ASSERT_EQ(RunningClient_Frame(), 0);
        const REN_RenderArea shown = area();
        ASSERT_FALSE(shown.RenderArea_IsEmpty()) << frame;
        const float ratio = std::max((shown.m_Rect[2] - shown.m_Rect[0]) / 180.0f,
                                     (shown.m_Rect[3] - shown.m_Rect[1]) / 216.0f);
        EXPECT_GT(ratio, 0.95f) << frame;
        EXPECT_LE(ratio, 1.01f) << frame;
        const MAT_Vector2 origin = scene->Scene_GetOrigin();
        EXPECT_NEAR(origin.x + (shown.m_Rect[0] + shown.m_Rect[2]) * 0.5f, float(corner.x) + 211.0f, 1.5f) << frame;
        EXPECT_NEAR(origin.y + (shown.m_Rect[1] + shown.m_Rect[3]) * 0.5f, float(corner.y), 1.5f) << frame;
    }
    RTTI_Reference<SGX_ImageEditor> alive(editor);
    panel->ImageEditorClosed.Event_Fire();
    EXPECT_TRUE(alive.Get() == nullptr || alive.Get()->Applet_IsBeingDeleted());
    SGA_AssetLoader::GetStaticAssetPathInternal() = MOS_StringT<24, 1>();
    DAB_Node* node = item;
    factory->Factory_DeleteNode(&node, 0, 1);
}
