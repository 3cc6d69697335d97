/*
 * Runs a viewer that lists the asset files of a folder, shows one at a time in a scene and lets a
 * panel inspect and change it. AssetViewer_Start connects the panel's events, then a scan fills
 * the file list and the current file is requested. Loading ends in an asset event that fills the
 * slot and material choices, and the item's first showing picks a slot and may take a snapshot.
 * Options held in named nodes carry the settings between handlers. The panel, the scene and the
 * item can each be absent, so handlers test for them before use.
 */
#include "applets/tools/sgx_asset_viewer.h"

#include "asset/kinds/sga_slots.h"
#include "asset/kinds/sga_visual.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "files/mos_file.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture_png.h"
#include "platform/os_global_events.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"
#include "render/dre_mesh.h"
#include "render/material/dre_material.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_animation_request.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_host.h"
#include "window/vis_app_window.h"
#include "windows/editors/assetviewer/sgs_asset_viewer.h"

#include <cmath>
#include <numbers>
#include <string>

RTTI_DEFINE_CLASS(SGX_AssetViewer, "SGX_AssetViewer", SGX_Applet)

namespace
{
using Text = SGX_AssetViewer::Text;

constexpr uint32_t kRequestFlags = SGA_Asset::REQUEST_LOCAL_FILE;
// Bits of a material's BaseFlags word; the material switches, the snapshot code and the copied
// material line all use these two masks.
constexpr uint32_t kFlagDoubleSided = 0x4;
constexpr uint32_t kFlagSelfIlluminated = 0x8;
// The item, the grid and the axes are all placed here, so the grid and the axes mark the item's
// own origin.
const MAT_Vector3 kItemPosition{2.0f, 2.0f, 0.0f};
// Used when the chosen slot can't be resolved: 0.5 from the item's position along y, with no
// rotation.
const MAT_Vector3 kDummyDefault{2.0f, 2.5f, 0.0f};
const MAT_Vector3 kZero{0.0f, 0.0f, 0.0f};

void ViewerLog(int32_t level, const char* where, const char16_t* text)
{
    SGX_AssetViewer::GetStaticClass()->Class_LogIfEnabled(level, where, MOS_StringTemp(text));
}

// A node is removed through the factory whose list holds it, never with a plain delete. Null and a
// node without a list owner are ignored, so callers can pass a look-up's result directly. The
// owner is cast without a kind check, so the node must belong to a factory's list.
void DeleteNode(DAB_Node* node)
{
    if (!node) return;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner())) factory->Factory_DeleteNode(&node, 0, 0);
}

// Returns a reference into the material itself, so writing through it changes the material at
// once. The visual still has to be marked with Visual_MarkRenderChanged afterwards, which the
// callers do once after their loop.
uint32_t& MaterialFlags(DRE_Material* material)
{
    return material->m_Properties.Base.m_Value.BaseFlags.m_Value;
}

void SetMaterialFlag(DRE_Material* material, uint32_t flag, bool on)
{
    if (on)
        MaterialFlags(material) |= flag;
    else
        MaterialFlags(material) &= ~flag;
}

const Text& MaterialName(const DRE_Material* material)
{
    return material->m_Properties.Base.m_Value.BaseMaterialName.m_Value;
}

// A name from program-form text.
MOS_FileName MakeFileName(const std::u16string& text)
{
    MOS_FileName file;
    file.FileName_Set(MOS_StringTemp(text.c_str(), int32_t(text.size())));
    return file;
}

std::u16string ToU16(const Text& text)
{
    // Copies by the stored length and so doesn't depend on a terminator.
    return std::u16string(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
}

bool IsExactly(const Text& a, const char16_t* b)
{
    // Compares the whole text and the case of its letters: "all" is not the choice "All" and would
    // be looked up as a material name.
    return ToU16(a) == std::u16string_view(b);
}

// Pitch, roll and heading of the axes.
MAT_Vector3 AxesAngles(const MAT_Matrix3& axes)
{
    MAT_Angle heading, pitch, roll;
    // The matrix call hands out heading, pitch, roll, while the vector holds pitch in x, roll in y
    // and heading in z. The Rot- and Rot+ moves count on the heading being in z.
    axes.Matrix3_GetEulerAngles(&heading, &pitch, &roll);
    return MAT_Vector3{pitch.angle, roll.angle, heading.angle};
}

// The numbers of the seat line, each with one blank after it; a negative zero reads "0.0".
void AppendNumber(Text& out, float value)
{
    Text number;
    // Adding positive zero turns -0.0 into +0.0 and leaves other numbers as they are; without it a
    // minus sign could get into the copied text.
    number.StringT_SetFloat(double(value + 0.0f));
    out += MOS_StringTemp(number);
    out += MOS_StringTemp(u" ");
}
} // namespace

SGX_AssetViewer::SGX_AssetViewer()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Files.reserve(32);
}

SGX_AssetViewer::~SGX_AssetViewer()
{
    // The handlers are cut while the object is still whole, so no event can call into a viewer
    // that is already being torn down.
    for (auto& handler : m_Handlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_AssetViewer* SGX_AssetViewer::AssetViewer_GetPanel() const
{
    return m_Panel.Get();
}

SGS_Visual* SGX_AssetViewer::AssetViewer_GetItemVisual() const
{
    return m_ItemVisual.Get();
}

// ---- options ----

int32_t SGX_AssetViewer::AssetViewer_GetOptionInt(const char16_t* name) const
{
    // A missing node reads as 0, which the callers take as off, as no dummy model, or as a step
    // size that moves nothing.
    const DAB_S32* node = FindNode<DAB_S32>(MOS_StringTemp(name));
    return node ? node->S32_GetValue(0) : 0;
}

Text SGX_AssetViewer::AssetViewer_GetOptionText(const char16_t* name) const
{
    const DAB_String* node = FindNode<DAB_String>(MOS_StringTemp(name));
    return node ? Text(MOS_StringTemp(node->String_GetValue(0))) : Text();
}

void SGX_AssetViewer::AssetViewer_SetOptionInt(const char16_t* name, int32_t value)
{
    // Writes to an existing node only. A name without a node is dropped silently, and later reads
    // go on giving 0, so a new option needs its node before it can hold anything.
    if (DAB_S32* node = FindNode<DAB_S32>(MOS_StringTemp(name))) node->S32_SetValue(value, 0);
}

void SGX_AssetViewer::AssetViewer_SetOptionText(const char16_t* name, const Text& value)
{
    if (DAB_String* node = FindNode<DAB_String>(MOS_StringTemp(name))) node->String_SetValue(MOS_StringTemp(value), 0);
}

int32_t SGX_AssetViewer::AssetViewer_IsSolid(const DRE_Material* material)
{
    // Blending mode 0 counts as solid and every other mode as not solid.
    // OnSolidToggledImplementation writes the same 0 when the switch is on.
    return material->m_Properties.Base.m_Value.BaseBlendingMode.m_Value.m_Value == 0 ? 1 : 0;
}

// ---- start ----

void SGX_AssetViewer::AssetViewer_Start()
{
    Applet_Start(nullptr);
    SGS_Scene* scene = Applet_GetScene();
    if (!scene) return;
    scene->Scene_SetFlags(scene->Scene_GetFlags() | 0x4u);
    // An existing window "0" is reused and a new one is made only if there is none. The kind test
    // guards the cast, because creation is asked for by class name and returns a general member.
    SGS_AssetViewer* panel = scene->FindMember<SGS_AssetViewer>(u"0");
    if (!panel)
    {
        SGS_Member* made = scene->Scene_CreateMember(SGS_AssetViewer::GetStaticClass()->Class_GetName(), u"0",
                                                     scene->Scene_GetMemberNode());
        if (RTTI_IsKindOf(made, SGS_AssetViewer::GetStaticClass())) panel = static_cast<SGS_AssetViewer*>(made);
    }
    m_Panel.Reference_Assign(panel);
    if (panel)
    {
        panel->AssetViewer_Setup();
        // This text stays on the panel when the option "assetpath" is empty, because the scan
        // further down then returns before it shows anything. Otherwise the scan replaces it.
        panel->AssetViewer_SetFileNameText(Text(u"<Asset directory not set>"));
        // Ties one event to one row of m_Handlers. The row is emptied first, so it never holds two
        // connections and a handler isn't called twice for one click. Each row must be used for
        // one event only, or the later connection would cut the earlier one.
        auto connect = [&](auto& event, HANDLER row, auto method)
        {
            m_Handlers[row].Handler_DisconnectAll();
            EVS_Connect(event, panel, this, m_Handlers[row], method);
        };
        connect(panel->NextButtonPressed, H_NEXT, &SGX_AssetViewer::OnNextButtonPressedImplementation);
        connect(panel->PrevButtonPressed, H_PREV, &SGX_AssetViewer::OnPrevButtonPressedImplementation);
        connect(panel->SnapshotButtonPressed, H_SNAPSHOT, &SGX_AssetViewer::OnSnapshotButtonPressedImplementation);
        connect(panel->OnTopToggled, H_ON_TOP, &SGX_AssetViewer::OnOnTopToggledImplementation);
        connect(panel->GridToggled, H_GRID, &SGX_AssetViewer::OnGridToggledImplementation);
        connect(panel->AxesToggled, H_AXES, &SGX_AssetViewer::OnAxesToggledImplementation);
        connect(panel->SidesToggled, H_SIDES, &SGX_AssetViewer::OnSidesToggledImplementation);
        connect(panel->SolidToggled, H_SOLID, &SGX_AssetViewer::OnSolidToggledImplementation);
        connect(panel->SelfIlluToggled, H_SELF_ILLU, &SGX_AssetViewer::OnSelfIlluToggledImplementation);
        connect(panel->MipMapSelected, H_MIPMAP, &SGX_AssetViewer::OnMipMapSelectedImplementation);
        connect(panel->AutoSnapToggled, H_AUTO_SNAP, &SGX_AssetViewer::OnAutoSnapToggledImplementation);
        connect(panel->ForceDoubleSidedToggled, H_FORCE_DOUBLE_SIDED,
                &SGX_AssetViewer::OnForceDoubleSidedToggledImplementation);
        connect(panel->WindowClosed, H_WINDOW_CLOSED, &SGX_AssetViewer::OnWindowClosedImplementation);
        connect(panel->CopyMats, H_COPY_MATS, &SGX_AssetViewer::OnCopyMatsImplementation);
        connect(panel->FileOrDirectoryDropped, H_FILE_DROPPED,
                &SGX_AssetViewer::OnFileOrDirectoryDroppedImplementation);
        connect(panel->ModelSelected, H_MODEL, &SGX_AssetViewer::OnModelSelectedImplementation);
        connect(panel->StepSizeSet, H_STEP_SIZE, &SGX_AssetViewer::OnStepSizeSetImplementation);
        connect(panel->ButtonClicked, H_BUTTON, &SGX_AssetViewer::OnButtonClickedImplementation);
        connect(panel->SlotSelected, H_SLOT, &SGX_AssetViewer::OnSlotSelectedImplementation);
        connect(panel->MaterialSelected, H_MATERIAL, &SGX_AssetViewer::OnMaterialSelectedImplementation);
    }
    // Comes after the panel is set up and connected, since the scan writes the file name, index
    // and buttons' picture state to it. The option may name a file or a folder.
    AssetViewer_ScanDirectory(MOS_FileName(AssetViewer_GetOptionText(u"assetpath")));

    const float pi = std::numbers::pi_v<float>;
    // Turns degrees into radians: 135 degrees become about 2.356.
    const float degree = pi / 180.0f;
    if (SGS_CameraNavigation* navigation = Applet_CreateCameraNavigation(0, 1, 1, 1, 1))
    {
        navigation->CameraNavigation_ConfigureChannel(nullptr, 0, 135.0f * degree, 30.0f * degree, 0.4f,
                                                      -2000.0f * pi, 2000.0f * pi);
        navigation->CameraNavigation_ConfigureChannel(nullptr, 1, 10.0f * degree, 15.0f * degree, 0.3f,
                                                      -2000.0f * pi, 2000.0f * pi);
        navigation->CameraNavigation_ConfigureChannel(nullptr, 2, 1.0f, 0.05f, 0.1f, 0.025f, 4.0f);
        navigation->CameraNavigation_ApplyAxes(1);
    }
    VIS_SetWindowTitle_Post(Text(u"Asset Viewer"));
    // Stored options are applied in two steps, the panel's choice and then the effect itself. With
    // no panel the effect still takes place.
    if (AssetViewer_GetOptionInt(u"ontop"))
    {
        if (panel) panel->AssetViewer_SetChoice(Text(u"OnTop"), 1);
        Applet_SetTopmost();
    }
    if (AssetViewer_GetOptionInt(u"showgrid"))
    {
        if (panel) panel->AssetViewer_SetChoice(Text(u"Grid"), 1);
        AssetViewer_PlaceFixed(u"grid", u"viewer\\grid.pakc");
    }
    if (AssetViewer_GetOptionInt(u"showaxes"))
    {
        if (panel) panel->AssetViewer_SetChoice(Text(u"Axes"), 1);
        AssetViewer_PlaceFixed(u"coordinatesystem", u"viewer\\cs.pakc");
    }
    // Any value but 1 and 2 makes no dummy here. The dummy isn't posed at this point; that waits
    // for a call of AssetViewer_PoseDummy, for example when the item's first slot is selected.
    const int32_t model = AssetViewer_GetOptionInt(u"model");
    if (panel) panel->AssetViewer_SetChoice(Text(u"Model"), model);
    if (model == 1 || model == 2)
        if (SGS_Visual* dummy = scene->CreateMember<SGS_Visual>(u"model", nullptr, 0))
        {
            dummy->Visual_Reset(0, 0);
            dummy->Visual_RequestAsset(
                model == 1 ? u"viewer\\sitting-dummy-male.pakc" : u"viewer\\sitting-dummy-female.pakc",
                kRequestFlags, 1, 1);
        }
    if (panel) panel->AssetViewer_SetChoice(Text(u"StepSize"), AssetViewer_GetOptionInt(u"stepsize"));
    Applet_FitCamera();
    // Files dropped in the scene play as animations, unlike files dropped on the panel, which
    // start a new scan.
    m_Handlers[H_DROPPED_FILE].Handler_DisconnectAll();
    EVS_Connect(scene->DroppedFile, scene, this, m_Handlers[H_DROPPED_FILE],
                &SGX_AssetViewer::OnDroppedFileImplementation);
}

SGS_Visual* SGX_AssetViewer::AssetViewer_PlaceFixed(const char16_t* name, const char16_t* asset)
{
    // Returns null without a scene or when the member can't be made. The name is the handle by
    // which AssetViewer_DeleteVisual finds the visual again, so both must be given the same one.
    SGS_Scene* scene = Applet_GetScene();
    SGS_Visual* visual = scene ? scene->CreateMember<SGS_Visual>(MOS_StringTemp(name), nullptr, 0) : nullptr;
    if (!visual) return nullptr;
    visual->Visual_Reset(0, 0);
    visual->Visual_RequestAsset(MOS_StringTemp(asset), kRequestFlags, 1, 1);
    visual->Body_GetDynamics()->Body_SetTargetPositionAndAngles(kItemPosition, kZero, 0.0f);
    return visual;
}

void SGX_AssetViewer::AssetViewer_DeleteVisual(const char16_t* name)
{
    SGS_Scene* scene = Applet_GetScene();
    if (scene) DeleteNode(scene->FindMember<SGS_Visual>(MOS_StringTemp(name)));
}

// ---- the file list ----

void SGX_AssetViewer::AssetViewer_ScanDirectory(const MOS_FileName& name)
{
    const Text& directory = name.FileName_GetDirectory();
    const Text& base = name.FileName_GetName();
    const Text& extension = name.FileName_GetExtension();
    // A wholly empty name leaves the present list, index and option alone.
    if (directory.StringMemory_IsEmpty() && base.StringMemory_IsEmpty() && extension.StringMemory_IsEmpty()) return;
    Text folder;
    std::u16string selection;
    // Decides between a file and a folder. A name with a base or an extension is a file: its
    // directory is listed and the file is selected. With "C:\items\" the whole name is the folder
    // and nothing is selected; with "C:\items\chair.pakc" the folder is "C:\items\" and the
    // selection is the chair file.
    const bool endsWithSeparator =
        !directory.StringMemory_IsEmpty() &&
        (directory.StringMemory_EndsWith(MOS_StringTemp(u"\\")) || directory.StringMemory_EndsWith(MOS_StringTemp(u"/")));
    if (!base.StringMemory_IsEmpty() || !extension.StringMemory_IsEmpty() || !endsWithSeparator)
    {
        folder = directory;
        selection = ToU16(base) + ToU16(extension);
    }
    else
        folder = name.FileName_GetFullName();

    m_Files = std::vector<MOS_FileName>();
    m_Files.reserve(32);
    // The index must go back to 0 with the new list, since the old one could lie past its end. It
    // also stays 0 when the selected name isn't found, so the first file is shown then.
    m_FileIndex = 0;
    const std::u16string folderText = ToU16(folder);
    // The two patterns are listed one after the other, so archives ending in .rar come before all
    // .pakc files, and the next and previous buttons follow that order.
    for (const char16_t* pattern : {u"*.rar", u"*.pakc"})
        for (const port::kernel::FolderEntry& entry : port::kernel::ListFolder(folderText, pattern))
        {
            if (entry.is_folder) continue;
            // Folder and entry are joined without a separator, so the folder text has to bring its
            // own at the end.
            m_Files.push_back(MakeFileName(folderText + entry.name));
        }
    // The match takes case into account and compares base and extension together, since a .rar and
    // a .pakc may share a base name. The first match wins.
    if (!selection.empty())
        for (size_t i = 0; i < m_Files.size(); ++i)
            if (ToU16(m_Files[i].FileName_GetName()) + ToU16(m_Files[i].FileName_GetExtension()) == selection)
            {
                m_FileIndex = int32_t(i);
                break;
            }
    // Stored before showing. If a file can be shown, AssetViewer_ShowCurrentFile overwrites the
    // option with that file's full name; if the list is empty, the scanned name remains for the
    // next start.
    AssetViewer_SetOptionText(u"assetpath", name.FileName_GetFullName());
    AssetViewer_ShowCurrentFile();
}

void SGX_AssetViewer::AssetViewer_ShowCurrentFile()
{
    SGS_AssetViewer* panel = m_Panel.Get();
    SGS_Scene* scene = Applet_GetScene();
    // The panel counts from 1: index 0 of 12 files reads as 1 and 12. An empty list gives 1 and 0.
    if (panel) panel->AssetViewer_SetFileIndexText(m_FileIndex + 1, int32_t(m_Files.size()));
    if (m_Files.empty() || size_t(m_FileIndex) >= m_Files.size() ||
        m_Files[size_t(m_FileIndex)].FileName_GetFullName().StringMemory_IsEmpty())
    {
        if (panel) panel->AssetViewer_SetFileNameText(Text(u"<No file found>"));
        return;
    }
    if (!scene) return;
    const MOS_FileName file = m_Files[size_t(m_FileIndex)];
    if (panel) panel->AssetViewer_SetLoadingTime(0.0f);
    // The old item goes before the new one is made under the same member name, so the look-ups by
    // m_ItemVisual and the scene agree on one item.
    DeleteNode(m_ItemVisual.Get());
    SGS_Visual* visual = scene->CreateMember<SGS_Visual>(u"itemvisual", nullptr, 0);
    m_ItemVisual.Reference_Assign(visual);
    if (!visual) return;
    visual->Visual_Reset(0, 1);
    // Connected before the request below, so an event fired while the request is being made isn't
    // missed. Emptying the row also ends the wait for the previous item.
    m_Handlers[H_VISUAL_ASSET].Handler_DisconnectAll();
    EVS_Connect(visual->VisualAssetEvent, visual, this, m_Handlers[H_VISUAL_ASSET],
                &SGX_AssetViewer::OnVisualAssetEventImplementation);
    // The start of the time measurement; OnVisualAssetEventImplementation subtracts it from the
    // scene time when the asset has loaded.
    m_LoadStartTime = scene->Scene_GetTime();
    visual->Visual_RequestAsset(MOS_StringTemp(file.FileName_GetFullName()), kRequestFlags, 1, 1);
    visual->Body_GetDynamics()->Body_SetTargetPositionAndAngles(kItemPosition, kZero, 0.0f);
    // Lets files be dropped on the item, which OnDroppedFileImplementation handles. The word is
    // combined with the existing one so that other drop kinds are kept.
    visual->Visual_SetDropKinds(visual->Visual_GetDropKindsWord() | SGS_Visual::DROP_FILE);
    if (panel) panel->AssetViewer_SetFileNameText(file.FileName_GetFullName());
    AssetViewer_SetOptionText(u"assetpath", file.FileName_GetFullName());
    // The name under which AssetViewer_WriteThumbnails saves the larger thumbnail, beside the
    // asset. If it doesn't exist, an empty name is passed on, which makes the panel show its state
    // without a picture.
    const MOS_FileName picture =
        MakeFileName(ToU16(file.FileName_GetDirectory()) + ToU16(file.FileName_GetName()) + u"_120.png");
    AssetViewer_LoadAssetImage(MOS_FileName_Exists(picture, 0) ? picture : MOS_FileName());
}

void SGX_AssetViewer::OnNextButtonPressedImplementation(const EVS_RecordT<>&)
{
    // Wraps to the first file after the last: with 3 files, index 2 goes to 0. The test also
    // yields 0 for an empty list.
    m_FileIndex = size_t(m_FileIndex) + 1 >= m_Files.size() ? 0 : m_FileIndex + 1;
    // Both buttons go off while a file is loading, and the asset event turns them on again whether
    // the load succeeded or not. This keeps quick clicks from stacking up requests.
    if (SGS_AssetViewer* panel = m_Panel.Get())
    {
        panel->AssetViewer_EnableButton(Text(u"NextButton"), 0);
        panel->AssetViewer_EnableButton(Text(u"PrevButton"), 0);
    }
    AssetViewer_ShowCurrentFile();
}

void SGX_AssetViewer::OnPrevButtonPressedImplementation(const EVS_RecordT<>&)
{
    // Wraps from the first file to the last: with 3 files, index 0 goes to 2. An empty list is
    // tested separately, because its size minus 1 would give -1.
    if (m_FileIndex > 0)
        --m_FileIndex;
    else
        m_FileIndex = m_Files.empty() ? 0 : int32_t(m_Files.size()) - 1;
    if (SGS_AssetViewer* panel = m_Panel.Get())
    {
        panel->AssetViewer_EnableButton(Text(u"NextButton"), 0);
        panel->AssetViewer_EnableButton(Text(u"PrevButton"), 0);
    }
    AssetViewer_ShowCurrentFile();
}

// ---- the preview picture ----

void SGX_AssetViewer::AssetViewer_LoadAssetImage(const MOS_FileName& picture)
{
    // Ends the wait for an earlier picture, so its late event can't change the panel after another
    // file has been chosen.
    m_Handlers[H_IMAGE_ASSET].Handler_DisconnectAll();
    SGS_AssetViewer* panel = m_Panel.Get();
    if (picture.FileName_GetFullName().StringMemory_IsEmpty())
    {
        // The switch takes 2 for no picture, 1 while one is loading and 0 when the picture is set.
        if (panel) panel->AssetViewer_SetBitmapSwitch(2);
        return;
    }
    if (panel) panel->AssetViewer_SetBitmapSwitch(1);
    DeleteNode(m_ImageAsset.Get());
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    SGA_Asset* asset = controller ? controller->AssetController_RequestAssetByClassName(
                                        MOS_StringTemp(u"SGA_File"), MOS_StringTemp(picture.FileName_GetFullName()),
                                        kRequestFlags, 1)
                                  : nullptr;
    m_ImageAsset.Reference_Assign(asset);
    if (!asset) return;
    if (asset->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded)
        ViewerLog(RTTI_Class::LOG_WARN, "SGX_AssetViewer::AssetViewer_LoadAssetImage", u"asset already loaded");
    EVS_Connect(asset->AssetEvent, asset, this, m_Handlers[H_IMAGE_ASSET], &SGX_AssetViewer::OnAssetEventImplementation);
}

void SGX_AssetViewer::OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    // One event is enough, whatever its kind; the connection is renewed with the next picture.
    m_Handlers[H_IMAGE_ASSET].Handler_DisconnectAll();
    SGS_AssetViewer* panel = m_Panel.Get();
    const SGA_Asset::ASSET_EVENT event = record.Arg<0>();
    if (event == SGA_Asset::ASSET_CANCELED || event == SGA_Asset::ASSET_CORRUPTED)
    {
        ViewerLog(RTTI_Class::LOG_WARN, "SGX_AssetViewer::OnAssetEventImplementation", u"asset canceled/corrupted");
        if (panel) panel->AssetViewer_SetBitmapSwitch(2);
        return;
    }
    SGA_Asset* asset = m_ImageAsset.Get();
    // The kind is tested before the cast because the asset was requested by class name. Anything
    // that isn't an SGA_File ends as a null picture.
    auto* file = RTTI_IsKindOf(asset, SGA_File::GetStaticClass()) ? static_cast<SGA_File*>(asset) : nullptr;
    const PIG_Bitmap32* picture = file ? file->File_GetScaledPicture(0, PIG_Point{120, 120}) : nullptr;
    // The product is formed in 64 bits, so large dimensions can't overflow it, and a picture
    // without area is refused.
    if (!picture || int64_t(picture->Bitmap_GetWidth()) * picture->Bitmap_GetHeight() <= 0 || !panel) return;
    panel->AssetViewer_SetImageBitmap(*picture);
    panel->AssetViewer_SetBitmapSwitch(0);
}

// ---- the item ----

DRE_Mesh* SGX_AssetViewer::AssetViewer_GetMesh() const
{
    // Null while there is no item, no SGA_Visual asset or no mesh yet. Callers therefore use it as
    // the test whether an item can be worked on.
    SGS_Visual* visual = m_ItemVisual.Get();
    auto* asset = visual ? dynamic_cast<SGA_Visual*>(visual->Visual_GetAsset()) : nullptr;
    return asset ? asset->Visual_GetMesh() : nullptr;
}

void SGX_AssetViewer::OnVisualAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    SGS_AssetViewer* panel = m_Panel.Get();
    // The buttons come back before the event is looked at, so a failed load doesn't leave the user
    // stuck on that file.
    if (panel)
    {
        panel->AssetViewer_EnableButton(Text(u"NextButton"), 1);
        panel->AssetViewer_EnableButton(Text(u"PrevButton"), 1);
    }
    SGS_Visual* visual = m_ItemVisual.Get();
    SGS_Scene* scene = Applet_GetScene();
    DRE_Mesh* mesh = AssetViewer_GetMesh();
    // Any other event returns with the connection still in place, so a later loaded event for the
    // same visual can still arrive.
    if (!visual || record.Arg<0>() != SGA_Asset::ASSET_LOADED || !mesh || !scene) return;
    m_Handlers[H_VISUAL_ASSET].Handler_DisconnectAll();
    if (panel) panel->AssetViewer_SetLoadingTime(scene->Scene_GetTime() - m_LoadStartTime);
    // The camera is aimed at the middle of the box: corners (0, 0, 0) and (2, 4, 2) give (1, 2,
    // 1).
    const GEO_Box box = visual->Visual_GetBoundingBox(0);
    if (SGS_Camera* camera = scene->Scene_GetCurrentCamera())
        camera->Camera_ShowArea((box.minimum + box.maximum) * 0.5f, kZero);
    if (SGS_CameraNavigation* navigation = Applet_GetCameraNavigation(0)) navigation->CameraNavigation_ApplyAxes(1);
    auto* asset = dynamic_cast<SGA_Visual*>(visual->Visual_GetAsset());
    const SGA_Slots* slots = asset ? asset->Visual_GetSlots() : SGA_Slots::GetInstance();
    std::vector<Text> slotTexts;
    for (int32_t i = 0; i < slots->Slots_GetCount(); ++i) slotTexts.push_back(slots->Slots_GetSlot(i)->m_Text);
    std::vector<Text> materials;
    // Materials without a name are left out, since the panel's choices are looked up again by
    // name.
    for (int32_t i = 0; i < mesh->Mesh_GetMaterialCount(); ++i)
        if (const DRE_Material* material = mesh->Mesh_GetMaterial(i))
            if (!MaterialName(material).StringMemory_IsEmpty()) materials.push_back(MaterialName(material));
    if (panel)
    {
        panel->AssetViewer_SetSlots(slotTexts);
        panel->AssetViewer_SelectSlot(slotTexts.empty() ? 0 : 1);
        panel->AssetViewer_SetMaterials(materials);
        // A single material is selected directly, several are shown as "All"; the text chosen
        // below must follow the same rule, or the panel and the stored option would disagree.
        panel->AssetViewer_SelectMaterial(materials.size() == 1 ? 1 : 0);
    }
    const Text chosen = materials.size() == 1 ? materials[0] : Text(u"All");
    // The selection handler is called directly with a record made by hand. The record holds a
    // pointer to the local text, which must therefore live until the call returns. The event can
    // be null because the handler reads only the argument.
    EVS_RecordT<Text> choice{};
    choice.m_Event = nullptr;
    choice.m_Values[0] = &chosen;
    OnMaterialSelectedImplementation(choice);
    // The slot choice and the automatic snapshot wait until the item has been shown; having loaded
    // is not enough for them.
    m_Handlers[H_MEMBER_SHOWN].Handler_DisconnectAll();
    EVS_Connect(visual->MemberShown, visual, this, m_Handlers[H_MEMBER_SHOWN],
                &SGX_AssetViewer::OnMemberShownImplementation);
}

void SGX_AssetViewer::OnMemberShownImplementation(const EVS_RecordT<>&)
{
    SGS_Visual* visual = m_ItemVisual.Get();
    if (!visual || !AssetViewer_GetMesh()) return;
    auto* asset = dynamic_cast<SGA_Visual*>(visual->Visual_GetAsset());
    // Firing the panel's own event runs OnSlotSelectedImplementation through its normal
    // connection, which poses the dummy at the first slot. Without a panel or slots the pose stays
    // as it was.
    const SGA_Slots* slots = asset ? asset->Visual_GetSlots() : nullptr;
    // The first slot goes by its text: the one the slot choice lists and the look-up finds.
    if (slots && slots->Slots_GetCount() > 0)
        if (SGS_AssetViewer* panel = m_Panel.Get()) panel->SlotSelected.Event_Fire(slots->Slots_GetSlot(0)->m_Text);
    // Only the first showing after a load counts. Without this, each later showing would move the
    // dummy back to the first slot and, with automatic snapshots on, write new thumbnails.
    m_Handlers[H_MEMBER_SHOWN].Handler_DisconnectAll();
    if (m_AutoSnap) AssetViewer_TakeSnapshot();
}

// ---- snapshots ----

void SGX_AssetViewer::OnSnapshotButtonPressedImplementation(const EVS_RecordT<>&)
{
    if (!m_Files.empty() && AssetViewer_GetMesh()) AssetViewer_TakeSnapshot();
}

void SGX_AssetViewer::AssetViewer_TakeSnapshot()
{
    SGS_Scene* scene = Applet_GetScene();
    if (!scene) return;
    // Connected ahead of the request, so the answer can't come before there is a listener.
    m_Handlers[H_SCREENSHOT].Handler_DisconnectAll();
    EVS_Connect(scene->SceneScreenShotEvent, scene, this, m_Handlers[H_SCREENSHOT],
                &SGX_AssetViewer::OnSceneScreenShotEventImplementation);
    if (m_ForceDoubleSided)
        if (DRE_Mesh* mesh = AssetViewer_GetMesh())
        {
            // One entry is saved for each material that isn't null, in mesh order. The restore in
            // OnSceneScreenShotEventImplementation skips null materials in the same way, so entry
            // and material stay paired; change both loops together.
            m_SavedDoubleSided.clear();
            for (int32_t i = 0; i < mesh->Mesh_GetMaterialCount(); ++i)
                if (DRE_Material* material = mesh->Mesh_GetMaterial(i))
                {
                    m_SavedDoubleSided.push_back((MaterialFlags(material) & kFlagDoubleSided) ? 1 : 0);
                    MaterialFlags(material) |= kFlagDoubleSided;
                }
            if (SGS_Visual* visual = m_ItemVisual.Get()) visual->Visual_MarkRenderChanged();
        }
    // The thumbnails go to the file shown now, whatever is shown when the shot arrives.
    m_SnapshotTarget = size_t(m_FileIndex) < m_Files.size() ? m_Files[size_t(m_FileIndex)] : MOS_FileName();
    SGS_SceneController* controller = SGS_SceneHost::SceneHost_SceneController();
    OS_Windows* os = OS_GetInstance();
    if (!controller || !os) return;
    // The shot passes through one temporary file with a fixed name, which is read back when the
    // event arrives.
    const MOS_FileName file =
        MakeFileName(ToU16(os->OS_GetDataStorageLocation(2).FileName_GetFullName()) + u"tmpImage.tga");
    controller->SceneController_ScreenShotRequest(scene, file, 772, PIG_Point{0, 0}, PIG_Point{0, 0}, Text());
}

void SGX_AssetViewer::OnSceneScreenShotEventImplementation(
    const EVS_RecordT<int32_t, MOS_FileName, PIG_Bitmap<PIG_Color::BGRA_U8>*>& record)
{
    m_Handlers[H_SCREENSHOT].Handler_DisconnectAll();
    // The materials are put back before the result is examined, so a failed shot doesn't leave
    // them double-sided. The count is bounded by the saved entries: with none saved, for instance
    // after the switch was turned on in between, the loop changes nothing.
    if (m_ForceDoubleSided)
        if (DRE_Mesh* mesh = AssetViewer_GetMesh())
        {
            size_t n = 0;
            for (int32_t i = 0; i < mesh->Mesh_GetMaterialCount() && n < m_SavedDoubleSided.size(); ++i)
                if (DRE_Material* material = mesh->Mesh_GetMaterial(i))
                {
                    if (m_SavedDoubleSided[n++])
                        MaterialFlags(material) |= kFlagDoubleSided;
                    else
                        MaterialFlags(material) &= ~kFlagDoubleSided;
                }
            m_SavedDoubleSided.clear();
            if (SGS_Visual* visual = m_ItemVisual.Get()) visual->Visual_MarkRenderChanged();
        }
    // A first argument of 0 means there is no shot to read.
    if (record.Arg<0>() == 0) return;
    PIG_Bitmap32 shot;
    const MOS_FileName target = m_SnapshotTarget;
    // The shot is read from the file named in the event. An empty target, set when no file was
    // listed, writes no thumbnails.
    if (PIG_LoadFileToBitmap(record.Arg<1>(), shot, 0, PIG_Picture::NO_PIXEL_LIMIT, 0) && !target.FileName_GetFullName().StringMemory_IsEmpty())
    {
        AssetViewer_WriteThumbnails(shot, target);
        // Loads the thumbnail just written, so the panel's preview shows the new picture.
        AssetViewer_LoadAssetImage(
            MakeFileName(ToU16(target.FileName_GetDirectory()) + ToU16(target.FileName_GetName()) + u"_120.png"));
    }
    Applet_SetInputFocus(1);
}

void SGX_AssetViewer::AssetViewer_WriteThumbnails(PIG_Bitmap32& shot, const MOS_FileName& target)
{
    // Each size is built separately from the full shot, and a failure of one moves on to the next.
    // The 120 file is the one the preview later looks for.
    for (const int32_t size : {120, 48})
    {
        PIG_Bitmap32 scaled;
        if (!PIG_SaveBitmapFitted(shot, MOS_FileName(), PIG_Point{size, size}, &scaled, 80)) continue;
        PIG_Bitmap32 square;
        PIG_Color::BGRA_U8* pixels = square.Bitmap_ReconstructToSize(PIG_Point{size, size});
        if (!pixels) continue;
        // The scaled picture may not fill the square, so the pixels are first set to transparent
        // black; otherwise the margins would hold whatever the buffer contained.
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x) square.Bitmap_GetRow(y)[x] = PIG_Color::BGRA_U8{0, 0, 0, 0};
        // Limited to the square so that the copy below can't write outside it. A scaled picture of
        // 120 x 60 in the 120 square gets left 0 and top (120 - 60) / 2 = 30.
        const int32_t width = std::min(scaled.Bitmap_GetWidth(), size);
        const int32_t height = std::min(scaled.Bitmap_GetHeight(), size);
        const int32_t left = (size - width) / 2;
        const int32_t top = (size - height) / 2;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) square.Bitmap_GetRow(top + y)[left + x] = scaled.Bitmap_GetRow(y)[x];
        MOS_FileName file = MakeFileName(ToU16(target.FileName_GetDirectory()) + ToU16(target.FileName_GetName()) +
                                         (size == 120 ? u"_120.png" : u"_48.png"));
        // The loaded screenshot's rows run bottom-up.
        PIG_PicturePNG::WriteData_BGRA8888(size, size, square.Bitmap_GetPixels(), file, 0);
    }
}

// ---- switches ----

void SGX_AssetViewer::OnGridToggledImplementation(const EVS_RecordT<int32_t>& record)
{
    // The old grid is removed in either case, so switching on twice can't leave two of them.
    // Removing one that isn't there does nothing.
    AssetViewer_DeleteVisual(u"grid");
    if (record.Arg<0>()) AssetViewer_PlaceFixed(u"grid", u"viewer\\grid.pakc");
    AssetViewer_SetOptionInt(u"showgrid", record.Arg<0>() ? 1 : 0);
    Applet_FitCamera();
}

void SGX_AssetViewer::OnAxesToggledImplementation(const EVS_RecordT<int32_t>& record)
{
    AssetViewer_DeleteVisual(u"coordinatesystem");
    if (record.Arg<0>()) AssetViewer_PlaceFixed(u"coordinatesystem", u"viewer\\cs.pakc");
    AssetViewer_SetOptionInt(u"showaxes", record.Arg<0>() ? 1 : 0);
    Applet_FitCamera();
}

void SGX_AssetViewer::OnOnTopToggledImplementation(const EVS_RecordT<int32_t>& record)
{
    if (record.Arg<0>())
        Applet_SetTopmost();
    else
        Applet_ClearTopmost();
    AssetViewer_SetOptionInt(u"ontop", record.Arg<0>() ? 1 : 0);
}

void SGX_AssetViewer::OnAutoSnapToggledImplementation(const EVS_RecordT<int32_t>& record)
{
    // Held in a member only, not in an option, so AssetViewer_Start doesn't restore it as it does
    // the grid and the axes.
    m_AutoSnap = record.Arg<0>();
}

void SGX_AssetViewer::OnForceDoubleSidedToggledImplementation(const EVS_RecordT<int32_t>& record)
{
    // Read both when a shot is requested and when it arrives; the materials themselves aren't
    // touched here.
    m_ForceDoubleSided = record.Arg<0>();
}

void SGX_AssetViewer::OnStepSizeSetImplementation(const EVS_RecordT<int32_t>& record)
{
    // Stored as a whole number of hundredths; OnButtonClickedImplementation reads it at each
    // click, so a change applies from the next move.
    AssetViewer_SetOptionInt(u"stepsize", record.Arg<0>());
}

void SGX_AssetViewer::OnFileOrDirectoryDroppedImplementation(const EVS_RecordT<MOS_FileName>& record)
{
    AssetViewer_ScanDirectory(record.Arg<0>());
}

void SGX_AssetViewer::OnWindowClosedImplementation(const EVS_RecordT<>&)
{
    OS_GlobalEvents::GetInstance()->RequestShutDown.Event_Fire(Text(), 0);
}

void SGX_AssetViewer::OnDroppedFileImplementation(const EVS_RecordT<const CON_Array1D<MOS_FileName>*>& record)
{
    SGS_Scene* scene = Applet_GetScene();
    // The drop must land on a visual. What is under the pointer serves as the animation's target
    // only if there is no item; otherwise the item gets it, even when the grid or the dummy was
    // hit.
    SGS_Member* target = scene ? scene->Scene_GetPick().m_Member.Get() : nullptr;
    if (!RTTI_IsKindOf(target, SGS_Visual::GetStaticClass())) return;
    auto* visual = static_cast<SGS_Visual*>(target);
    const CON_Array1D<MOS_FileName>* files = record.Arg<0>();
    // Exactly one file is accepted, so an empty drop is refused with the same log line as several
    // files.
    if (!files || files->Array_GetCount() != 1)
    {
        ViewerLog(RTTI_Class::LOG_WARN, "SGX_AssetViewer::OnDroppedFileImplementation", u"too many items dropped");
        return;
    }
    const MOS_FileName& file = (*files)[0];
    if (file.FileName_GetName().StringMemory_IsEmpty()) return;
    if (!file.FileName_HasExtension(MOS_StringTemp(u".rar"), 1) && !file.FileName_HasExtension(MOS_StringTemp(u".pakc"), 1))
        return;
    SGS_Visual* item = m_ItemVisual.Get();
    if (!item) item = visual;
    EMB_Embeds* embeds = item->Visual_GetEmbeds(1);
    auto* animation = embeds ? dynamic_cast<EMB_Animation*>(
                                   EMB_CreateEmbed(embeds, EMB_Animation::GetStaticClass()->Class_GetName(), 1))
                             : nullptr;
    if (!animation) return;
    // The mode is set through a static function and so isn't tied to this animation. It is on just
    // for the play request and goes off right after it, so that later animation requests don't run
    // in local file mode.
    EMB_Animation::Animation_SetLocalFileMode(1);
    animation->Animation_Play(EMB_AnimationRequest::Animation_ByName(file.FileName_GetFullName(), 4, 1, 0, 1.0f,
                                                                      -1.0f, 0.35f, Text()),
                              1);
    EMB_Animation::Animation_SetLocalFileMode(0);
}

// ---- the seat dummy ----

void SGX_AssetViewer::AssetViewer_PoseDummy()
{
    SGS_Scene* scene = Applet_GetScene();
    // The pose lives in m_DummyPosition and m_DummyAngles, not in the dummy. It can be set while
    // no dummy exists, and a newly made one takes it over.
    if (SGS_Visual* dummy = scene ? scene->FindMember<SGS_Visual>(u"model") : nullptr)
        dummy->Body_GetDynamics()->Body_SetTargetPositionAndAngles(m_DummyPosition, m_DummyAngles, 0.0f);
}

void SGX_AssetViewer::OnModelSelectedImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t model = record.Arg<0>();
    AssetViewer_SetOptionInt(u"model", model);
    // The old dummy goes first, also when the choice is 0, which means no dummy at all.
    AssetViewer_DeleteVisual(u"model");
    SGS_Scene* scene = Applet_GetScene();
    if (!model || !scene) return;
    SGS_Visual* dummy = scene->CreateMember<SGS_Visual>(u"model", nullptr, 0);
    if (!dummy) return;
    dummy->Visual_Reset(SGS_Visual::VK_VIEWER_DUMMY, 0);
    if (model == 1 || model == 2)
        dummy->Visual_RequestAsset(
            model == 1 ? u"viewer\\sitting-dummy-male.pakc" : u"viewer\\sitting-dummy-female.pakc", kRequestFlags, 1, 1);
    // The new visual takes the pose of the one it replaces, so changing the model doesn't lose an
    // adjusted seat.
    AssetViewer_PoseDummy();
}

void SGX_AssetViewer::OnSlotSelectedImplementation(const EVS_RecordT<Text>& record)
{
    SGS_Visual* visual = m_ItemVisual.Get();
    if (!visual) return;
    auto* asset = dynamic_cast<SGA_Visual*>(visual->Visual_GetAsset());
    const SGA_Slots* slots = asset ? asset->Visual_GetSlots() : nullptr;
    // The slot is found by its text; -1 stands for no asset and, like any negative index, leads to
    // the default pose.
    const int32_t index = slots ? slots->Slots_FindSlotIndexByText(MOS_StringTemp(record.Arg<0>())) : -1;
    MAT_CoordinateSystem slot = MAT_CoordinateSystem::GetStaticIdentity();
    if (index >= 0 && visual->Visual_GetSlotTransform(index, 1, slot, nullptr))
    {
        m_DummyPosition = slot.origin;
        m_DummyAngles = AxesAngles(slot.axes);
    }
    else
    {
        m_DummyPosition = kDummyDefault;
        m_DummyAngles = kZero;
    }
    AssetViewer_PoseDummy();
}

void SGX_AssetViewer::OnButtonClickedImplementation(const EVS_RecordT<Text>& record)
{
    SGS_Scene* scene = Applet_GetScene();
    // Needs both an item and a dummy, because the line copied at the end describes the one
    // relative to the other.
    if (!m_ItemVisual.Get() || !scene || !scene->FindMember<SGS_Visual>(u"model")) return;
    // The option counts hundredths: 5 gives a step of 0.05. For the Rot moves the step is a share
    // of pi, so 0.05 turns the dummy by 9 degrees.
    const float step = float(AssetViewer_GetOptionInt(u"stepsize")) * 0.01f;
    const std::u16string name = ToU16(record.Arg<0>());
    struct Move
    {
        const char16_t* name;
        float* value;
        float amount;
    };
    const float pi = std::numbers::pi_v<float>;
    // Pairs each button name with the member it changes and a signed amount. A further move needs
    // just another row here, with the name its button sends.
    const Move moves[] = {
        {u"X-", &m_DummyPosition.x, -step},   {u"X+", &m_DummyPosition.x, step},
        {u"Y-", &m_DummyPosition.y, -step},   {u"Y+", &m_DummyPosition.y, step},
        {u"Z-", &m_DummyPosition.z, -step},   {u"Z+", &m_DummyPosition.z, step},
        {u"Rot-", &m_DummyAngles.z, -step * pi}, {u"Rot+", &m_DummyAngles.z, step * pi},
    };
    for (const Move& move : moves)
        if (name == move.name)
        {
            *move.value += move.amount;
            AssetViewer_PoseDummy();
            break;
        }
    // The clipboard is refreshed after each click, also when the name matched no move.
    if (OS_Windows* os = OS_GetInstance()) os->OS_SetClipboardText(MOS_StringTemp(AssetViewer_MakeSeatLine()));
}

Text SGX_AssetViewer::AssetViewer_MakeSeatLine()
{
    SGS_Scene* scene = Applet_GetScene();
    SGS_Visual* item = m_ItemVisual.Get();
    SGS_Visual* dummy = scene ? scene->FindMember<SGS_Visual>(u"model") : nullptr;
    const MAT_CoordinateSystem itemWorld = item ? item->Body_GetWorld() : MAT_CoordinateSystem::GetStaticIdentity();
    const MAT_CoordinateSystem dummyWorld = dummy ? dummy->Body_GetWorld() : MAT_CoordinateSystem::GetStaticIdentity();
    // Expresses the dummy in the item's own coordinates, so the numbers don't depend on where the
    // item stands. With both unrotated and unscaled, an item at (2, 2, 0) and a dummy at (2, 2.5,
    // 0) give the origin (0, 0.5, 0).
    const MAT_CoordinateSystem relative = itemWorld.CoordinateSystem_GetInverse().CoordinateSystem_Multiply(dummyWorld);
    const MAT_Vector3 angles = AxesAngles(relative.axes);
    // Angles are held in radians and written in degrees.
    constexpr float kDegrees = 57.29578f;
    Text numbers;
    AppendNumber(numbers, relative.origin.x);
    AppendNumber(numbers, relative.origin.y);
    AppendNumber(numbers, relative.origin.z);
    AppendNumber(numbers, angles.x * kDegrees);
    AppendNumber(numbers, angles.y * kDegrees);
    AppendNumber(numbers, angles.z * kDegrees);
    for (int32_t i = 0; i < 3; ++i)
    {
        // The length of each axis row is the scale along that axis; without scaling the three
        // numbers are 1.
        const MAT_Vector3& axis = relative.axes.row[i];
        AppendNumber(numbers, std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z));
    }
    // Cuts trailing zeros down to one by repeating the replacement until nothing matches: "1.5000
    // " ends as "1.50 ". The blank after each number, the last included, marks where it ends, so
    // AppendNumber must keep writing it.
    while (numbers.Replace(MOS_StringTemp(u"00 "), MOS_StringTemp(u"0 "), -1) > 0)
    {
    }
    // Numbers are separated by blanks, so a comma here can only be a decimal mark; the line uses
    // points.
    numbers.Replace(MOS_StringTemp(u","), MOS_StringTemp(u"."), -1);
    Text line(u"02-gr2\\item\\ ");
    if (SGS_AssetViewer* panel = m_Panel.Get()) line += MOS_StringTemp(panel->AssetViewer_GetFileNameText());
    line += MOS_StringTemp(u" seat . rc origin . 0 ");
    line += MOS_StringTemp(numbers);
    return line;
}

// ---- materials ----

template <class F> int32_t SGX_AssetViewer::AssetViewer_ForSelectedMaterials(F&& fn)
{
    DRE_Mesh* mesh = m_ItemVisual.Get() ? AssetViewer_GetMesh() : nullptr;
    // Returns 0 only if there is no item or mesh. A nonzero result therefore tells the callers
    // that m_ItemVisual can be used without another test, even if no material matched the name.
    if (!mesh) return 0;
    // The selection comes from the option that OnMaterialSelectedImplementation stores, not from
    // the panel, so the switches act on the last material selected.
    const Text selected = AssetViewer_GetOptionText(u"material");
    if (IsExactly(selected, u"All"))
    {
        for (int32_t i = 0; i < mesh->Mesh_GetMaterialCount(); ++i)
            if (DRE_Material* material = mesh->Mesh_GetMaterial(i)) fn(material);
    }
    else if (DRE_Material* material = mesh->Mesh_FindMaterialByName(MOS_StringTemp(selected)))
        fn(material);
    return 1;
}

void SGX_AssetViewer::OnMaterialSelectedImplementation(const EVS_RecordT<Text>& record)
{
    DRE_Mesh* mesh = m_ItemVisual.Get() ? AssetViewer_GetMesh() : nullptr;
    if (!mesh) return;
    const Text& name = record.Arg<0>();
    AssetViewer_SetOptionText(u"material", name);
    int32_t solid = 0, selfIllu = 0, sides = 0;
    // Turns two counts into a switch state: 1 if all have the property, 0 if none has, 2 if they
    // differ. Three materials of which two are solid give (2, 1) and so 2; a mesh without
    // materials gives 0.
    auto summary = [](int32_t on, int32_t off) { return on && off ? 2 : on ? 1 : 0; };
    if (IsExactly(name, u"All"))
    {
        // The rows are solid, self-illuminated and double-sided; column 0 counts the materials
        // with the property, column 1 those without it.
        int32_t counts[3][2] = {{0, 0}, {0, 0}, {0, 0}};
        for (int32_t i = 0; i < mesh->Mesh_GetMaterialCount(); ++i)
        {
            const DRE_Material* material = mesh->Mesh_GetMaterial(i);
            if (!material) return;
            const uint32_t flags = material->m_Properties.Base.m_Value.BaseFlags.m_Value;
            ++counts[0][AssetViewer_IsSolid(material) ? 0 : 1];
            ++counts[1][(flags & kFlagSelfIlluminated) ? 0 : 1];
            ++counts[2][(flags & kFlagDoubleSided) ? 0 : 1];
        }
        solid = summary(counts[0][0], counts[0][1]);
        selfIllu = summary(counts[1][0], counts[1][1]);
        sides = summary(counts[2][0], counts[2][1]);
    }
    else
    {
        const DRE_Material* material = mesh->Mesh_FindMaterialByName(MOS_StringTemp(name));
        // An unknown name leaves the panel's switches as they were, though the option has already
        // taken the name.
        if (!material) return;
        const uint32_t flags = material->m_Properties.Base.m_Value.BaseFlags.m_Value;
        solid = AssetViewer_IsSolid(material);
        selfIllu = (flags & kFlagSelfIlluminated) ? 1 : 0;
        sides = (flags & kFlagDoubleSided) ? 1 : 0;
    }
    if (SGS_AssetViewer* panel = m_Panel.Get())
    {
        panel->AssetViewer_SetChoice(Text(u"SolidChoice"), solid);
        panel->AssetViewer_SetChoice(Text(u"SelfIlluChoice"), selfIllu);
        panel->AssetViewer_SetChoice(Text(u"SidesChoice"), sides);
        panel->AssetViewer_SetChoice(Text(u"MipMap"), 0);
    }
}

void SGX_AssetViewer::OnSidesToggledImplementation(const EVS_RecordT<int32_t>& record)
{
    const bool on = record.Arg<0>() != 0;
    // Flags are written straight into the materials, so the visual is marked once after all of
    // them have changed.
    if (AssetViewer_ForSelectedMaterials([on](DRE_Material* material)
                                         { SetMaterialFlag(material, kFlagDoubleSided, on); }))
        m_ItemVisual.Get()->Visual_MarkRenderChanged();
}

void SGX_AssetViewer::OnSelfIlluToggledImplementation(const EVS_RecordT<int32_t>& record)
{
    const bool on = record.Arg<0>() != 0;
    if (AssetViewer_ForSelectedMaterials([on](DRE_Material* material)
                                         { SetMaterialFlag(material, kFlagSelfIlluminated, on); }))
        m_ItemVisual.Get()->Visual_MarkRenderChanged();
}

void SGX_AssetViewer::OnSolidToggledImplementation(const EVS_RecordT<int32_t>& record)
{
    // On writes blending mode 0, the value AssetViewer_IsSolid tests for. Off writes 1, whatever
    // mode the material had before.
    const int32_t mode = record.Arg<0>() ? 0 : 1;
    if (AssetViewer_ForSelectedMaterials([mode](DRE_Material* material)
                                         { material->m_Properties.Base.m_Value.BaseBlendingMode.m_Value.m_Value = mode; }))
        m_ItemVisual.Get()->Visual_MarkRenderChanged();
}

void SGX_AssetViewer::OnMipMapSelectedImplementation(const EVS_RecordT<int32_t>&)
{
    if (AssetViewer_ForSelectedMaterials(
            [](DRE_Material*)
            {
                ViewerLog(RTTI_Class::LOG_INFO, "SGX_AssetViewer::OnMipMapSelectedImplementation",
                          u"mipmap bias not supoorted in latest version");
            }))
        m_ItemVisual.Get()->Visual_MarkRenderChanged();
}

Text SGX_AssetViewer::AssetViewer_MakeMaterialLine()
{
    DRE_Mesh* mesh = AssetViewer_GetMesh();
    SGS_AssetViewer* panel = m_Panel.Get();
    if (!mesh || !panel) return Text();
    Text names, sides, solid, selfIllu, zeros;
    // Follows the panel's list, so the line keeps the order the user sees. Each material accepted
    // adds one name and one character to each column, which keeps the columns aligned; skipped
    // entries add nothing anywhere.
    for (const Text& entry : panel->AssetViewer_GetMaterials())
    {
        const DRE_Material* material = mesh->Mesh_FindMaterialByName(MOS_StringTemp(entry));
        if (!material || IsExactly(entry, u"All")) continue;
        const uint32_t flags = material->m_Properties.Base.m_Value.BaseFlags.m_Value;
        names += MOS_StringTemp(MaterialName(material));
        names += MOS_StringTemp(u";");
        sides += MOS_StringTemp((flags & kFlagDoubleSided) ? u"x" : u",");
        solid += MOS_StringTemp(AssetViewer_IsSolid(material) ? u"x" : u",");
        selfIllu += MOS_StringTemp((flags & kFlagSelfIlluminated) ? u"x" : u",");
        zeros += MOS_StringTemp(u"0");
    }
    // With a double-sided solid material a and a material b that is only self-illuminated, the
    // line reads "a;b;" x, x, ,x M00, where x stands for yes and a comma for no.
    Text line(u"\"");
    line += MOS_StringTemp(names);
    line += MOS_StringTemp(u"\" ");
    line += MOS_StringTemp(sides);
    line += MOS_StringTemp(u" ");
    line += MOS_StringTemp(solid);
    line += MOS_StringTemp(u" ");
    line += MOS_StringTemp(selfIllu);
    line += MOS_StringTemp(u" M");
    line += MOS_StringTemp(zeros);
    return line;
}

void SGX_AssetViewer::OnCopyMatsImplementation(const EVS_RecordT<>&)
{
    // Without a loaded item the clipboard keeps its content instead of receiving an empty line.
    if (!m_ItemVisual.Get() || !AssetViewer_GetMesh()) return;
    if (OS_Windows* os = OS_GetInstance()) os->OS_SetClipboardText(MOS_StringTemp(AssetViewer_MakeMaterialLine()));
}
