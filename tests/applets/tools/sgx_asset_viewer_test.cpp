// The asset viewer and image editor applets over the program's templates with the real applet and
// scene controllers: the asset viewer's file list from a temporary folder, its selection and
// stepping, the window close, the seat line of the dummy; the image editor's start with and
// without an item visual, its fitting into the box and its close.
#include "applets/presence_chat_world.h"

#include "applets/tools/sgx_asset_viewer.h"
#include "applets/tools/sgx_image_editor.h"
#include "asset/kinds/sga_visual.h"
#include "base/geo_box.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture.h"
#include "picture/pig_picture_png.h"
#include "port/kernel/kernel_files.h"
#include "support/log_capture.h"
#include "support/scene_host_stand_ins.h"
#include "support/test_paths.h"
#include "presence/sgd_object.h"
#include "presence/sgd_visual.h"
#include "render/dre_mesh.h"
#include "render/dre_resource_manager.h"
#include "render/mesh/msh_mesh.h"
#include "files/mos_pack_file.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_animation.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_renderer.h"
#include "window/vis_viewport.h"
#include "windows/editors/assetviewer/sgs_asset_viewer.h"
#include "windows/editors/image/sgs_image_editor.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace
{
namespace fs = std::filesystem;

// The copy is made from pointer and length, so the result does not hang on a terminating zero in
// the text.
std::string Utf8(const MOS_StringT<24, 1>& text)
{
    return Narrow(std::u16string(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())));
}

// Fixture for the applet tests. A test puts files into m_Folder with Touch, starts a viewer with
// Viewer or makes an applet with Made, drives it by firing the panel's or the scene's events by
// hand, and reads the result back from the applet, the panel and the scene. No real window input
// or screenshot is involved.
class ToolApplets : public PresenceChatWorld
{
protected:
    void SetUp() override
    {
        // Created before the base class sets up its world and deleted after the base class has
        // torn it down, so the viewport manager outlives that world. Keep the two orders mirrored.
        m_Viewports = new VIS_ViewportManager_WinOS(0);
        // A fatal assertion only leaves the function it stands in. The wrapper makes this SetUp
        // stop as well, before it looks for the renderer in a half-built world.
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        m_Glue = Root()->FindNode<SGS_Renderer>(u"scene.renderer");
        ASSERT_NE(m_Glue, nullptr);
        // The host gets a function rather than a pointer: it reads m_Glue through the fixture at
        // the time of the call.
        TST_GetSceneHost().renderer = [this] { return m_Glue; };
        // The process id keeps test programs that run side by side apart. Tests within one process
        // share the path, so the folder is emptied before it is created.
        m_Folder = fs::temp_directory_path() / ("tarvo-viewer-" + std::to_string(::getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override
    {
        PresenceChatWorld::TearDown();
        delete m_Viewports;
        // With an error code the removal reports a failure instead of throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }
    // Deletes the applet of this class and instance "0" before it creates the new one, so a second
    // call starts afresh and pointers from the first call must no longer be used. A wrong class is
    // recorded as a non-fatal failure and returned as nullptr; callers have to check for it before
    // going on.
    template <class T> T* Made(const char16_t* className)
    {
        m_Applets->AppletController_AppletDelete(m_Applets->AppletController_GetApplet(className, u"0"));
        SGX_Applet* applet = m_Applets->AppletController_AppletCreate(className, u"0");
        EXPECT_TRUE(RTTI_IsKindOf(applet, T::GetStaticClass())) << Narrow(className);
        return RTTI_IsKindOf(applet, T::GetStaticClass()) ? static_cast<T*>(applet) : nullptr;
    }
    // Only the name matters to the listing, so the content is plain text. An existing file of that
    // name is overwritten.
    void Touch(const std::string& name) { std::ofstream(m_Folder / name) << "not an asset"; }
    // The slash at the end lets a test append a file name directly; left as it is, the path names
    // a folder and no file.
    std::string Folder() const { return m_Folder.string() + "/"; }
    // A viewer started on the path.
    SGX_AssetViewer* Viewer(const std::string& path)
    {
        // The path option is set before the start because the start scans it: callers read the
        // file list and the selection right after this returns.
        SGX_AssetViewer* viewer = Made<SGX_AssetViewer>(u"SGX_AssetViewer");
        if (!viewer) return nullptr;
        viewer->AssetViewer_SetOptionText(u"assetpath", W(path));
        viewer->AssetViewer_Start();
        return viewer;
    }
    // The extension carries its own dot, so "a" and ".pakc" join to "a.pakc" with nothing put
    // between them.
    static std::vector<std::string> Names(const SGX_AssetViewer* viewer)
    {
        std::vector<std::string> names;
        for (const MOS_FileName& file : viewer->AssetViewer_GetFiles())
            names.push_back(Utf8(file.FileName_GetName()) + Utf8(file.FileName_GetExtension()));
        return names;
    }
    // The listing's own order of one pattern, files only.
    std::vector<std::string> Listed(const char16_t* pattern) const
    {
        // The order in which a file system hands out entries is not fixed, so expected lists are
        // built from this listing instead of being written down. Folders are left out even if
        // their name fits the pattern.
        std::vector<std::string> names;
        for (const auto& entry : port::kernel::ListFolder(m_Folder.u16string() + u"/", pattern))
            if (!entry.is_folder) names.push_back(Narrow(entry.name));
        return names;
    }
    // One beat steps the scene twice, with 0 and then 1 as first argument and the same beat and
    // time. m_Beat is not reset between calls, so time keeps rising: beat 45 gives 1.5.
    void StepScene(SGS_Scene* scene, int beats)
    {
        for (int i = 0; i < beats; ++i)
        {
            ++m_Beat;
            scene->Scene_Step(0, m_Beat, 30, float(m_Beat) / 30.0f);
            scene->Scene_Step(1, m_Beat, 30, float(m_Beat) / 30.0f);
        }
    }

    // Owned by the fixture and deleted in TearDown.
    VIS_ViewportManager* m_Viewports = nullptr;
    // Found in the node tree by SetUp, not owned here.
    SGS_Renderer* m_Glue = nullptr;
    fs::path m_Folder;
};
} // namespace

TEST_F(ToolApplets, AssetViewerListsRarBeforePakcAndSelectsByExactName)
{
    // Five of the seven entries may be listed: b.rar, c.RAR and chair.rar, then a.pakc and d.pakc.
    // notes.txt has the wrong extension and folder.rar is a folder. The count of 5 also shows that
    // the pattern "*.rar" takes in the capitals of c.RAR.
    for (const char* name : {"b.rar", "a.pakc", "c.RAR", "chair.rar", "notes.txt", "d.pakc"}) Touch(name);
    fs::create_directories(m_Folder / "folder.rar");
    // The two patterns are listed one after the other, so a .rar file comes before a .pakc file
    // whatever their names are.
    std::vector<std::string> expected = Listed(u"*.rar");
    for (const std::string& name : Listed(u"*.pakc")) expected.push_back(name);
    ASSERT_EQ(expected.size(), 5u);
    auto indexOf = [&](const std::string& name)
    { return int32_t(std::find(expected.begin(), expected.end(), name) - expected.begin()); };

    struct Case
    {
        std::string path;
        int32_t index;
    };
    const Case cases[] = {
        {Folder(), 0},
        {Folder() + "a.pakc", indexOf("a.pakc")},
        {Folder() + "c.RAR", indexOf("c.RAR")},
        {Folder() + "Chair.rar", 0}, // the comparison is case-sensitive
        {Folder() + "missing.rar", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        SGX_AssetViewer* viewer = Viewer(c.path);
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(Names(viewer), expected);
        EXPECT_EQ(viewer->AssetViewer_GetFileIndex(), c.index);
        SGS_AssetViewer* panel = viewer->AssetViewer_GetPanel();
        ASSERT_NE(panel, nullptr);
        // Panel and option hold the file that was really selected, not the path asked for: after
        // "missing.rar" both name the first file of the list.
        const std::string shown = Folder() + expected[size_t(c.index)];
        EXPECT_EQ(Utf8(panel->AssetViewer_GetFileNameText()), shown);
        EXPECT_EQ(Utf8(viewer->AssetViewer_GetOptionText(u"assetpath")), shown);
        // The index counts from 0 and the text from 1, so index 0 reads "1/5".
        EXPECT_EQ(Utf8(panel->AssetViewer_GetFileIndexText()), std::to_string(c.index + 1) + "/5");
        ASSERT_NE(viewer->AssetViewer_GetItemVisual(), nullptr);
        EXPECT_EQ(viewer->Applet_GetScene()->FindMember<SGS_Visual>(u"itemvisual"), viewer->AssetViewer_GetItemVisual());
        // No "_120.png" beside the file: the no-picture state.
        EXPECT_EQ(panel->AssetViewer_GetBitmapSwitch(), 2);
    }
}

TEST_F(ToolApplets, AssetViewerWithoutFilesShowsWhyAndStepsNowhere)
{
    struct Case
    {
        std::string path;
        const char* text;
        const char* index;
    };
    // An unset path and a path without matches are told apart by their texts. "1/0" is index 0
    // shown as 1, followed by the count of 0.
    const Case cases[] = {
        {"", "<Asset directory not set>", ""},
        {Folder(), "<No file found>", "1/0"},
        {Folder() + "nothing-here/", "<No file found>", "1/0"},
    };
    // The folder is not empty, but nothing in it fits the two patterns.
    Touch("readme.txt");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        SGX_AssetViewer* viewer = Viewer(c.path);
        ASSERT_NE(viewer, nullptr);
        SGS_AssetViewer* panel = viewer->AssetViewer_GetPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(Utf8(panel->AssetViewer_GetFileNameText()), c.text);
        EXPECT_EQ(Utf8(panel->AssetViewer_GetFileIndexText()), c.index);
        // With a count of 0 there is nothing to wrap round, so a step either way has to leave the
        // index at 0.
        panel->NextButtonPressed.Event_Fire();
        EXPECT_EQ(viewer->AssetViewer_GetFileIndex(), 0);
        panel->PrevButtonPressed.Event_Fire();
        EXPECT_EQ(viewer->AssetViewer_GetFileIndex(), 0);
        EXPECT_EQ(viewer->AssetViewer_GetItemVisual(), nullptr);
    }
}

TEST_F(ToolApplets, AssetViewerStepsRoundTheListWithTheButtonsHeld)
{
    // Three files give the indices 0 to 2. Back from 0 wraps to 2, shown as "3/3"; forward from 2
    // wraps to 0, and once more gives 1.
    for (const char* name : {"one.rar", "two.rar", "three.pakc"}) Touch(name);
    SGX_AssetViewer* viewer = Viewer(Folder());
    ASSERT_NE(viewer, nullptr);
    SGS_AssetViewer* panel = viewer->AssetViewer_GetPanel();
    ASSERT_NE(panel, nullptr);
    panel->PrevButtonPressed.Event_Fire();
    EXPECT_EQ(viewer->AssetViewer_GetFileIndex(), 2);
    // A step disables both buttons. Event_Fire below goes straight to the event and not through
    // the button, so the next steps still happen while they are disabled.
    EXPECT_EQ(panel->AssetViewer_IsButtonEnabled(MOS_StringT<24, 1>(u"NextButton")), 0);
    EXPECT_EQ(panel->AssetViewer_IsButtonEnabled(MOS_StringT<24, 1>(u"PrevButton")), 0);
    EXPECT_EQ(Utf8(panel->AssetViewer_GetFileIndexText()), "3/3");
    panel->NextButtonPressed.Event_Fire();
    EXPECT_EQ(viewer->AssetViewer_GetFileIndex(), 0);
    panel->NextButtonPressed.Event_Fire();
    EXPECT_EQ(viewer->AssetViewer_GetFileIndex(), 1);
    EXPECT_EQ(Utf8(panel->AssetViewer_GetFileNameText()), Folder() + Names(viewer)[1]);

    // A folder dropped on the panel rescans it.
    fs::create_directories(m_Folder / "more");
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // drop starts the scan.
    std::ofstream(m_Folder / "more" / "x.pakc") << "x";
    MOS_FileName more;
    more.FileName_Set(MOS_StringTemp(W(Folder() + "more/")));
    panel->FileOrDirectoryDropped.Event_Fire(more);
    // The new scan replaces the old list instead of adding to it, and the option moves on to the
    // first file found.
    EXPECT_EQ(Names(viewer), std::vector<std::string>{"x.pakc"});
    EXPECT_EQ(Utf8(viewer->AssetViewer_GetOptionText(u"assetpath")), Folder() + "more/x.pakc");
}

TEST_F(ToolApplets, AssetViewerWindowCloseEndsTheProgram)
{
    // The panel exists even without an asset folder, so an empty path is enough here.
    SGX_AssetViewer* viewer = Viewer("");
    ASSERT_NE(viewer, nullptr);
    // Counts the shutdown requests. The checks inside On run only if the event arrives, which is
    // why the count is compared at the end as well.
    struct Catcher : RTTI_Node
    {
        int fired = 0;
        void On(const EVS_RecordT<MOS_StringT<24, 1>, int32_t>& record)
        {
            ++fired;
            EXPECT_TRUE(record.Arg<0>().StringMemory_IsEmpty());
            EXPECT_EQ(record.Arg<1>(), 0);
        }
    } catcher;
    EVS_HandlerTemplate<Catcher> handler;
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    EVS_Connect(events->RequestShutDown, events, &catcher, handler, &Catcher::On);
    viewer->AssetViewer_GetPanel()->WindowClosed.Event_Fire();
    // The global events live on after this test while the catcher is on the stack, so the
    // connection has to be cut before the test returns.
    handler.Handler_DisconnectAll();
    EXPECT_EQ(catcher.fired, 1);
}

TEST_F(ToolApplets, AssetViewerSeatLineGivesTheDummyInTheItemsFrame)
{
    Touch("seat.rar");
    SGX_AssetViewer* viewer = Viewer(Folder());
    ASSERT_NE(viewer, nullptr);
    SGS_AssetViewer* panel = viewer->AssetViewer_GetPanel();
    SGS_Scene* scene = viewer->Applet_GetScene();
    SGS_Visual* item = viewer->AssetViewer_GetItemVisual();
    ASSERT_TRUE(panel && scene && item);
    // Selecting a model stores its number as an option and puts the dummy into the scene as the
    // member "model".
    panel->ModelSelected.Event_Fire(1);
    EXPECT_EQ(viewer->AssetViewer_GetOptionInt(u"model"), 1);
    SGS_Visual* dummy = scene->FindMember<SGS_Visual>(u"model");
    ASSERT_NE(dummy, nullptr);
    // The line starts with fixed words and the full path of the file. The numbers of the case
    // follow, with a space after the last one too.
    const std::string prefix = "02-gr2\\item\\ " + Folder() + "seat.rar seat . rc origin . 0 ";

    struct Case
    {
        MAT_Vector3 dummyAt;
        const char* numbers;
    };
    // The first three numbers are the dummy's position as seen from the item. The cases fit an
    // item at (2, 2, 0): a dummy at (3, 4, 0.5) gives 1.0 2.0 0.5, and one at (2, 2, 0) gives
    // zeros.
    const Case cases[] = {
        {{2.0f, 2.0f, 0.0f}, "0.0 0.0 0.0 0.0 0.0 0.0 1.0 1.0 1.0 "},
        {{3.0f, 4.0f, 0.5f}, "1.0 2.0 0.5 0.0 0.0 0.0 1.0 1.0 1.0 "},
    };
    for (const Case& c : cases)
    {
        // A model chosen again stands at the stored pose.
        viewer->AssetViewer_SetDummyPose(c.dummyAt, MAT_Vector3{0, 0, 0});
        panel->ModelSelected.Event_Fire(1);
        // Looked up again, since selecting the model may have replaced the earlier dummy.
        dummy = scene->FindMember<SGS_Visual>(u"model");
        ASSERT_NE(dummy, nullptr);
        // With both scales at 1 and no rotation the relative position is a plain difference. The
        // steps that follow bring the bodies up to date before the line is made.
        for (SGS_Visual* v : {item, dummy}) v->Body_GetDynamics()->Body_SetTargetScale(MAT_Vector3{1, 1, 1}, 0, 0.0f);
        StepScene(scene, 3);
        EXPECT_EQ(Utf8(viewer->AssetViewer_MakeSeatLine()), prefix + c.numbers);
    }

    // Steps by "stepsize" hundredths; "Rot+" turns by that many hundredths of a half turn.
    struct Move
    {
        const char16_t* button;
        int32_t step;
        MAT_Vector3 position;
        float heading;
    };
    // Each move starts from (2, 2.5, 0) with no rotation, so the moves do not add up. "X+" with 10
    // gives 2.0 + 10 / 100 = 2.1; "Rot+" with 100 gives 100 / 100 of a half turn, which is pi. An
    // unknown button leaves the pose as it was.
    const Move moves[] = {
        {u"X+", 10, {2.1f, 2.5f, 0.0f}, 0.0f},
        {u"Y-", 10, {2.0f, 2.4f, 0.0f}, 0.0f},
        {u"Z+", 50, {2.0f, 2.5f, 0.5f}, 0.0f},
        {u"Rot+", 100, {2.0f, 2.5f, 0.0f}, std::numbers::pi_v<float>},
        {u"Unknown", 10, {2.0f, 2.5f, 0.0f}, 0.0f},
    };
    for (const Move& m : moves)
    {
        SCOPED_TRACE(Narrow(m.button));
        viewer->AssetViewer_SetDummyPose(MAT_Vector3{2.0f, 2.5f, 0.0f}, MAT_Vector3{0, 0, 0});
        // The click carries only the name of the button; the distance comes from the step size
        // stored before it.
        panel->StepSizeSet.Event_Fire(m.step);
        EXPECT_EQ(viewer->AssetViewer_GetOptionInt(u"stepsize"), m.step);
        panel->ButtonClicked.Event_Fire(MOS_StringT<24, 1>(m.button));
        const MAT_Vector3& p = viewer->AssetViewer_GetDummyPosition();
        EXPECT_NEAR(p.x, m.position.x, 1e-5f);
        EXPECT_NEAR(p.y, m.position.y, 1e-5f);
        EXPECT_NEAR(p.z, m.position.z, 1e-5f);
        EXPECT_NEAR(viewer->AssetViewer_GetDummyAngles().z, m.heading, 1e-5f);
    }

    // A slot text the item does not have: the default pose.
    viewer->AssetViewer_SetDummyPose(MAT_Vector3{9, 9, 9}, MAT_Vector3{1, 1, 1});
    // The pose set just before differs from the default in position and angles, so a call that did
    // nothing would fail the two checks.
    panel->SlotSelected.Event_Fire(MOS_StringT<24, 1>(u"nowhere"));
    EXPECT_EQ(viewer->AssetViewer_GetDummyPosition().y, 2.5f);
    EXPECT_EQ(viewer->AssetViewer_GetDummyAngles().x, 0.0f);

    // Model 0 deletes the dummy; 2 makes the female one.
    panel->ModelSelected.Event_Fire(0);
    EXPECT_EQ(scene->FindMember<SGS_Visual>(u"model"), nullptr);
    panel->ModelSelected.Event_Fire(2);
    EXPECT_NE(scene->FindMember<SGS_Visual>(u"model"), nullptr);
}

TEST_F(ToolApplets, ImageEditorStartsTheCopyTurnedAndFrozen)
{
    SGX_ImageEditor* editor = Made<SGX_ImageEditor>(u"SGX_ImageEditor");
    ASSERT_NE(editor, nullptr);
    // Without an item the editor starts no scene.
    editor->ImageEditor_Start(nullptr, nullptr);
    EXPECT_EQ(editor->Applet_GetScene(), nullptr);

    struct Case
    {
        const char16_t* type;
        bool withVisual;
        float heading;
    };
    const float pi = std::numbers::pi_v<float>;
    // "wear" and "default" lie exactly half a turn apart: 0.9 pi - (-0.1 pi) = pi. The heading of
    // the last case is not used, as an item without a visual yields no copy.
    const Case cases[] = {
        {u"wear", true, 0.9f * pi},
        {u"default", true, -0.1f * pi},
        {u"wear", false, 0.0f},
    };
    // Counted up before use, so the first item gets 4101. The copy is found in the scene under
    // this number as text, so it has to be set before the editor starts.
    int32_t id = 4100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.type));
        editor = Made<SGX_ImageEditor>(u"SGX_ImageEditor");
        ASSERT_NE(editor, nullptr);
        auto* item = static_cast<SGD_Object*>(Factory()->Node_Create(u"SGD_Object", MOS_StringTemp(u"item"), 0));
        ASSERT_NE(item, nullptr);
        item->m_ObjectId = ++id;
        item->m_Type = MOS_StringT<24, 1>(c.type);
        if (c.withVisual) { ASSERT_NE(item->Object_CreateVisual(), nullptr); }
        editor->ImageEditor_Start(item, m_Root);
        SGS_Scene* scene = editor->Applet_GetScene();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->Scene_GetFlags() & 0x8u, 0u);
        ASSERT_NE(editor->ImageEditor_GetPanel(), nullptr);
        ASSERT_NE(editor->Applet_GetCameraNavigation(0), nullptr);
        SGS_Visual* copy = editor->ImageEditor_GetItemVisual();
        if (!c.withVisual)
        {
            // Scene, panel and camera navigation exist all the same; only the copy is missing.
            EXPECT_EQ(copy, nullptr);
        }
        else
        {
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(scene->FindMember<SGS_Visual>(MOS_StringTemp(W(std::to_string(id)))), copy);
            StepScene(scene, 2);
            const MAT_Vector3& forward = copy->Body_GetCoordinateSystem(0).axes.row[1];
            // A heading h turns the forward axis (0, 1) into (-sin h, cos h). Expected and real
            // direction both go through Vector2_GetHeading, so its zero direction and its range
            // cancel out of the comparison.
            const float expected = MAT_Vector2{-std::sin(c.heading), std::cos(c.heading)}.Vector2_GetHeading();
            const float heading = MAT_Vector2{forward.x, forward.y}.Vector2_GetHeading();
            EXPECT_NEAR(heading, expected, 1e-4f);
            EMB_Animation* animation = copy->Visual_GetAnimationEmbed();
            ASSERT_NE(animation, nullptr);
            EXPECT_NE(animation->m_AnimationFlags & EMB_Animation::FLAG_FROZEN, 0u);
            // Nothing has reported the asset as loaded yet, so the fitting time is still unset
            // although the scene has been stepped.
            EXPECT_EQ(editor->ImageEditor_GetFitCount(), 2);
            EXPECT_EQ(editor->ImageEditor_GetFitTime(), SGX_ImageEditor::kFitUnset);

            // A canceled asset places nothing and keeps waiting; the loaded one binds the copy with
            // the item's data node and puts the scene beside the panel.
            SGS_ImageEditor* panel = editor->ImageEditor_GetPanel();
            copy->VisualAssetEvent.Event_Fire(SGA_Asset::ASSET_CANCELED);
            EXPECT_EQ(panel->ImageEditor_GetVisual(), nullptr);
            copy->VisualAssetEvent.Event_Fire(SGA_Asset::ASSET_LOADED);
            EXPECT_EQ(panel->ImageEditor_GetVisual(), copy);
            PIG_Point at{0, 0};
            // The scene's x is the panel's x plus 211, divided by the canvas width: a panel at x =
            // 109 gives 320 / 1280 = 0.25. Its y is the panel's y over 720, without an offset.
            panel->Menu_GetScreenPosition(at, 0, 1);
            // Kept relative to the 1280 x 720 canvas.
            EXPECT_NEAR(scene->Scene_GetScreenPosition().x, (float(at.x) + 211.0f) / 1280.0f, 1e-6f);
            EXPECT_NEAR(scene->Scene_GetScreenPosition().y, float(at.y) / 720.0f, 1e-6f);
            // The fitting starts on the next tick; an item without a screen area is not fitted.
            StepScene(scene, 2);
            EXPECT_NE(editor->ImageEditor_GetFitTime(), SGX_ImageEditor::kFitUnset);
            // The time is set now, but the count stays at 2 because no fitting has taken place.
            EXPECT_EQ(editor->ImageEditor_GetFitCount(), 2);
        }
        // Closing the panel deletes the copy and the applet.
        RTTI_Reference<SGX_ImageEditor> alive(editor);
        editor->ImageEditor_GetPanel()->ImageEditorClosed.Event_Fire();
        // The applet may be gone at once or only marked for deletion, so both pass. The reference
        // is asked because the plain editor pointer may be dangling by now.
        EXPECT_TRUE(alive.Get() == nullptr || alive.Get()->Applet_IsBeingDeleted());
        // The item was made by this test and is deleted here once the editor is closed. The
        // factory takes the address of a DAB_Node pointer, hence the extra variable.
        DAB_Node* node = item;
        Factory()->Factory_DeleteNode(&node, 0, 1);
    }
}

TEST_F(ToolApplets, AssetViewerSnapshotBecomesCentredThumbnailsOfTheFileShotAtRequest)
{
    for (const char* name : {"one.rar", "two.rar"}) Touch(name);
    // The file is named in the path, so the test starts on "one" whichever of the two the folder
    // lists first.
    SGX_AssetViewer* viewer = Viewer(Folder() + "one.rar");
    ASSERT_NE(viewer, nullptr);
    SGS_AssetViewer* panel = viewer->AssetViewer_GetPanel();
    SGS_Scene* scene = viewer->Applet_GetScene();
    ASSERT_TRUE(panel && scene);
    ASSERT_EQ(Names(viewer)[size_t(viewer->AssetViewer_GetFileIndex())], "one.rar");

    // A 300 x 150 screenshot: opaque, shaded along both axes.
    std::vector<PIG_Color::BGRA_U8> pixels(300 * 150);
    // The shades change with x and y, so a shifted or flipped thumbnail shows up in the
    // comparison. x runs to 299 and would not fit a byte, so it starts again at 250: x = 260 gives
    // 10.
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 0; x < 300; ++x) pixels[size_t(y * 300 + x)] = {uint8_t(x % 250), uint8_t(y), 200, 255};
    MOS_FileName shot;
    shot.FileName_Set(MOS_StringTemp(W(Folder() + "shot.png")));
    ASSERT_TRUE(PIG_PicturePNG::WriteData_BGRA8888(300, 150, pixels.data(), shot, 1));
    // "two" has thumbnails of its own that must stay as they are.
    std::ofstream(m_Folder / "two_120.png") << "two's own";

    struct Case
    {
        int32_t result;
        const char* file;
        bool written;
    };
    // The successful case has to stay last: the pixel checks further down read the thumbnails it
    // leaves behind, and each round deletes those of the round before.
    const Case cases[] = {
        {0, "shot.png", false},          // a failed shot
        {1, "missing-shot.png", false},  // an unreadable screenshot file
        {1, "shot.png", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        fs::remove(m_Folder / "one_120.png");
        fs::remove(m_Folder / "one_48.png");
        viewer->AssetViewer_TakeSnapshot();
        // Stepping between the request and the result.
        panel->NextButtonPressed.Event_Fire();
        MOS_FileName file;
        file.FileName_Set(MOS_StringTemp(W(Folder() + c.file)));
        // Fired by hand in place of a real screenshot, with the result and the file name of the
        // case.
        scene->SceneScreenShotEvent.Event_Fire(c.result, file, nullptr);
        EXPECT_EQ(fs::exists(m_Folder / "one_120.png"), c.written);
        EXPECT_EQ(fs::exists(m_Folder / "one_48.png"), c.written);
        EXPECT_FALSE(fs::exists(m_Folder / "two_48.png"));
        std::ifstream two(m_Folder / "two_120.png");
        // Compared by content, since a check that the file exists would miss an overwritten one.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(two), {}), "two's own");
        // Goes back to "one", so the next round makes its request for the same file.
        panel->PrevButtonPressed.Event_Fire();
    }

    struct Thumb
    {
        const char* name;
        int32_t size, top, bottom;
    };
    // 300 x 150 fits a square of 120 as 120 x 60. That leaves (120 - 60) / 2 = 30 empty rows
    // above, so the picture fills rows 30 to 89. For 48 it is 48 x 24 with 12 rows above, rows 12
    // to 35.
    for (const Thumb& t : {Thumb{"one_120.png", 120, 30, 89}, Thumb{"one_48.png", 48, 12, 35}})
    {
        SCOPED_TRACE(t.name);
        PIG_Bitmap32 read;
        MOS_FileName file;
        file.FileName_Set(MOS_StringTemp(W(Folder() + t.name)));
        ASSERT_TRUE(PIG_LoadFileToBitmap(file, read, 0, PIG_Picture::NO_PIXEL_LIMIT, 0));
        ASSERT_EQ(read.Bitmap_GetWidth(), t.size);
        ASSERT_EQ(read.Bitmap_GetHeight(), t.size);
        // The screenshot scaled into the square: full width, half the height.
        PIG_Bitmap32 source, scaled;
        ASSERT_TRUE(PIG_LoadFileToBitmap(shot, source, 0, PIG_Picture::NO_PIXEL_LIMIT, 0));
        // The expected pixels come from the same scaling function, so the comparison tests where
        // the picture is placed and not how it is scaled.
        ASSERT_TRUE(PIG_SaveBitmapFitted(source, MOS_FileName(), PIG_Point{t.size, t.size}, &scaled, 80));
        ASSERT_EQ(scaled.Bitmap_GetWidth(), t.size);
        ASSERT_EQ(scaled.Bitmap_GetHeight(), t.bottom - t.top + 1);
        // Differences are counted and checked once; a misplaced picture would otherwise report up
        // to 120 x 120 = 14400 failures.
        int32_t wrong = 0;
        for (int32_t y = 0; y < t.size; ++y)
            for (int32_t x = 0; x < t.size; ++x)
            {
                const PIG_Color::BGRA_U8 p = read.Bitmap_GetRow(y)[x];
                const bool inside = y >= t.top && y <= t.bottom;
                // Rows above and below the picture have to be fully transparent, with their
                // colours at zero too.
                PIG_Color::BGRA_U8 want{0, 0, 0, 0};
                if (inside) want = scaled.Bitmap_GetRow(y - t.top)[x];
                if (p.b != want.b || p.g != want.g || p.r != want.r || p.a != want.a) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
    // The new thumbnail is the preview picture now.
    EXPECT_EQ(panel->AssetViewer_GetBitmapSwitch(), 1);
}

TEST_F(ToolApplets, AssetViewerDropsOnTheScenePlayOneAnimationFile)
{
    Touch("item.rar");
    SGX_AssetViewer* viewer = Viewer(Folder());
    ASSERT_NE(viewer, nullptr);
    SGS_Scene* scene = viewer->Applet_GetScene();
    SGS_Visual* item = viewer->AssetViewer_GetItemVisual();
    ASSERT_TRUE(scene && item);
    // Makes a drop list out of full paths. The files need not exist, as the drops below are judged
    // by their count and extension.
    auto files = [](CON_Array1D<MOS_FileName>& out, std::vector<std::string> names)
    {
        out.Resize(int32_t(names.size()), 0);
        for (size_t i = 0; i < names.size(); ++i) out[int32_t(i)].FileName_Set(MOS_StringTemp(W(names[i])));
    };
    LogCapture log;

    // Dropped on no visual: nothing.
    scene->Scene_GetPick().m_Member.Reference_Assign(nullptr);
    CON_Array1D<MOS_FileName> one, two, text;
    files(one, {Folder() + "wave.RAR"});
    files(two, {Folder() + "a.rar", Folder() + "b.rar"});
    files(text, {Folder() + "notes.txt"});
    scene->DroppedFile.Event_Fire(&one);
    // The same list is played further down once the item is picked, so here it is only the missing
    // pick that stops it.
    EXPECT_EQ(item->Visual_GetAnimationEmbed(), nullptr);

    scene->Scene_GetPick().m_Member.Reference_Assign(item);
    scene->DroppedFile.Event_Fire(&two);
    EXPECT_TRUE(log.Has("too many items dropped"));
    scene->DroppedFile.Event_Fire(&text);
    // Covers both drops before it: two files at once are refused with a log line, and a text file
    // is not taken for an animation.
    EXPECT_EQ(item->Visual_GetAnimationEmbed(), nullptr);

    // One animation file, its extension in capitals: played on the item, the local-file mode only
    // for the call.
    scene->DroppedFile.Event_Fire(&one);
    EMB_Animation* animation = item->Visual_GetAnimationEmbed();
    ASSERT_NE(animation, nullptr);
    // wave.RAR is not on disk, so the check stops at the request and does not wait for a loaded
    // animation.
    EXPECT_NE(animation->m_AnimationFlags & EMB_Animation::FLAG_REQUESTED, 0u);
    // The mode belongs to the class and not to one animation, so left on it would also affect
    // animations started later.
    EXPECT_EQ(EMB_Animation::Animation_GetLocalFileMode(), 0);

    // A 32 KB file name dropped on the panel: a scan that finds nothing.
    MOS_FileName huge;
    huge.FileName_Set(MOS_StringTemp(W(Folder() + std::string(32 * 1024, 'n') + ".rar")));
    viewer->AssetViewer_GetPanel()->FileOrDirectoryDropped.Event_Fire(huge);
    EXPECT_EQ(viewer->AssetViewer_GetFileIndex(), 0);
}

TEST_F(ToolApplets, AssetViewerListsAHostileFolderAsTheFileSystemHasIt)
{
    // Names outside ASCII, names of 255 bytes and plenty of them.
    std::vector<std::string> made;
    for (int i = 0; i < 20000; ++i)
    {
        // Every third name starts with two characters that take five bytes in UTF-8, so its length
        // in bytes differs from its length in characters. The number at the end keeps the names
        // distinct.
        std::string name = (i % 3 == 0 ? "\xc3\xa4\xe2\x82\xac-" : "f-") + std::to_string(i);
        const std::string extension = i % 2 ? ".rar" : ".pakc";
        // Pads 21 of the names to 255 bytes with the extension, the longest name common file
        // systems take. For i = 0 the name has 7 bytes and ".pakc" 5, so 243 are added.
        if (i % 997 == 0) name += std::string(255 - name.size() - extension.size(), 'x');
        name += extension;
        std::ofstream(m_Folder / name).put('x');
        made.push_back(name);
    }
    std::vector<std::string> expected = Listed(u"*.rar");
    for (const std::string& name : Listed(u"*.pakc")) expected.push_back(name);
    // Shows that the listing itself lost or doubled no name before it serves as the measure for
    // the viewer.
    ASSERT_EQ(expected.size(), made.size());
    SGX_AssetViewer* viewer = Viewer(Folder());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(Names(viewer), expected);
    // An entry that vanished after the scan is shown by its name all the same.
    fs::remove(m_Folder / expected[1]);
    // Steps from index 0 to 1, the entry just removed. The step works on the list of the last scan
    // and does not read the folder again.
    viewer->AssetViewer_GetPanel()->NextButtonPressed.Event_Fire();
    EXPECT_EQ(Utf8(viewer->AssetViewer_GetPanel()->AssetViewer_GetFileNameText()), Folder() + expected[1]);
}

// The viewer's fixed assets: their mesh sources read as meshes, and their converted depots packed
// into data.big under the names the viewer requests.
TEST(ViewerAssets, SourcesAreMeshesAndTheirDepotsArePacked)
{
    const std::string big = std::string(TARVO_GENERATED_CONTENT) + "/../data.big";
    auto* depot = new MOS_PackFile::Depot(MOS_FileName(big.c_str()), 0x22);
    ASSERT_TRUE(depot->Depot_IsOpen()) << big;
    // The depot is handed over to the pack file here and goes away with PackFile_DeleteAllDepots
    // at the end.
    ASSERT_TRUE(MOS_PackFile::GetInstance().PackFile_AddDepot(depot));

    // The asset, the materials of its mesh and the extent of its box along x.
    struct Case
    {
        const char* name;
        std::vector<const char16_t*> materials;
        float minX, maxX;
    };
    const Case cases[] = {
        {"grid", {u"grid"}, -5.01f, 5.01f},
        {"cs", {u"axis-x", u"axis-y", u"axis-z"}, -0.015f, 1.0f},
        {"sitting-dummy-male", {u"dummy"}, -0.3f, 0.3f},
        {"sitting-dummy-female", {u"dummy"}, -0.3f, 0.3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Names inside the pack use a backslash and the converted extension, as in
        // "viewer\grid.pakc", while the source is read from an ordinary path on disk.
        EXPECT_TRUE(MOS_PackFile::GetInstance().PackFile_Contains(
            MOS_FileName(MOS_StringTemp(W(std::string("viewer\\") + c.name + ".pakc"))), depot));
        const std::string source =
            std::string(TARVO_TEST_FIXTURES) + "/../../content/world/viewer/visual/" + c.name + "/m.msh";
        // Widened byte by byte, which is right for the plain ASCII names of the table.
        const std::u16string name(c.name, c.name + std::strlen(c.name));
        MSH_Mesh file(name.c_str());
        ASSERT_TRUE(MSH_Loader::LoadFromFile(std::u16string(source.begin(), source.end()), file) ==
                    MSH_Mesh::CREATION_RESULT::CR_SUCCEEDED);
        // A new manager for each asset, so no mesh of an earlier round can be found in it.
        DRE_ResourceManager manager;
        DRE_Mesh* mesh = manager.ResourceManager_GetMesh(name.c_str(), 1);
        ASSERT_EQ(mesh->Mesh_Create(file, nullptr), 1);
        // The count and the lookups by name belong together: the lookups alone would pass a mesh
        // with extra materials.
        EXPECT_EQ(mesh->Mesh_GetMaterialCount(), int32_t(c.materials.size()));
        for (const char16_t* name : c.materials) EXPECT_NE(mesh->Mesh_FindMaterialByName(name), nullptr);
        const GEO_Box& box = mesh->Mesh_GetBoundingBox();
        EXPECT_NEAR(box.minimum.x, c.minX, 0.05f);
        EXPECT_NEAR(box.maximum.x, c.maxX, 0.05f);
    }
    // The pack file is one instance for the whole program, so the depot must not stay behind for
    // later tests.
    MOS_PackFile::GetInstance().PackFile_DeleteAllDepots();
}
