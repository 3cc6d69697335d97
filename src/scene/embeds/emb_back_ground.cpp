/*
 * Turns a visual into the backdrop of its scene: a sky box, a flat picture or a dome around the
 * viewer. Embed_Start chooses the kind from the visual's file or from the "env" section of its
 * metadata, prepares the dome and connects the handlers. A repeating scene event then tests
 * whether the picture can be used and, once it can, hands the embed to the shared background
 * applet. BackGround_SetActive switches the backdrop on or off, and the update methods work out
 * visibility, position and rotation from the kind, the active flag and the scene's edit mode.
 */
#include "scene/embeds/emb_back_ground.h"

#include "asset/kinds/sga_vis_file.h"
#include "asset/kinds/sga_visual.h"
#include "data/jsn_json.h"
#include "render/dre_fragment.h"
#include "render/dre_mesh.h"
#include "render/dre_substitution.h"
#include "render/dre_texture.h"
#include "render/material/dob_illumination.h"
#include "render/material/dre_material.h"
#include "render/scene/ren_scene.h"
#include "render/scene/ren_visual.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_user_texture.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_applets.h"

RTTI_DEFINE_CLASS(EMB_BackGround, "EMB_BackGround", EMB_Embed)

namespace
{
// Null stands for "no env section"; both a missing document and a missing member end there, so
// callers need only one test.
const JSN_Section* EmbEnvSection(const JSN_Json* document)
{
    const JSN_Section::Connector* c =
        document ? document->Section_FindMember(MOS_StringTemp(u"env")) : nullptr;
    return c ? JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
}

bool EmbEnvIs(const EMB_Embed::Text& text, const char16_t* literal)
{
    return MOS_StringTemp(text).StringTemp_IsEqual(MOS_StringTemp(literal));
}

const SGA_VisFile* EmbVisFile(SGS_Visual* visual)
{
    SGA_Visual* asset = visual ? visual->Visual_GetCurrentAsset() : nullptr;
    return asset ? asset->Visual_GetVisFile() : nullptr;
}

// Two steps can fail separately: the file may have no sky box property, or the property may hold
// an empty reference. Both give null.
DRE_SkyBox* EmbVisSkyBox(SGS_Visual* visual)
{
    const SGA_VisFile* file = EmbVisFile(visual);
    return file && file->m_SkyBox ? file->m_SkyBox->Get() : nullptr;
}

DRE_Texture* EmbVisEnvironmentMap(SGS_Visual* visual)
{
    const SGA_VisFile* file = EmbVisFile(visual);
    return file && file->m_EnvironmentMap ? file->m_EnvironmentMap->Get() : nullptr;
}

// The class is checked before the cast, so callers get either a real EMB_UserTexture or null.
EMB_UserTexture* EmbUserTexture(SGS_Visual* visual)
{
    EMB_Embed* embed = visual ? EMB_CreateEmbed(visual->Visual_GetEmbeds(0),
                                                EMB_UserTexture::GetStaticClass()->Class_GetName(), 0)
                              : nullptr;
    return RTTI_IsKindOf(embed, EMB_UserTexture::GetStaticClass()) ? static_cast<EMB_UserTexture*>(embed)
                                                                   : nullptr;
}

// The texture the render object shows on its first mesh part, after its substitutions.
DRE_Texture* EmbShownTexture(SGS_Visual* visual)
{
    REN_Visual* render = visual ? visual->Visual_GetRenderVisual() : nullptr;
    DRE_Mesh* mesh = render ? render->Visual_GetMesh() : nullptr;
    // An empty mesh has no fragment 0 to ask for.
    if (!mesh || mesh->Mesh_GetFragmentCount() < 1) return nullptr;
    DRE_Fragment* fragment = mesh->Mesh_GetFragment(0);
    DRE_Material* material = fragment ? fragment->Fragment_GetMaterial() : nullptr;
    if (!material) return nullptr;
    // The instance's substitutions go into the lookup, so a texture swapped in on this visual is
    // found instead of the material's own.
    DRE_Texture* texture =
        material->m_Properties.Diffuse.m_Value.Diffuse_GetTexture(render->m_Instance.m_Substitution.Get());
    return RTTI_IsKindOf(texture, DRE_Texture::GetStaticClass()) ? texture : nullptr;
}
} // namespace

// Null when no applet holder is registered; every use in this code tests for that.
SGS_SceneBackgroundApplet* EMB_GetBackgroundApplet()
{
    SGS_SceneApplets* applets = SGS_SceneApplets::Role_Get();
    return applets ? applets->SceneApplets_GetBackgroundApplet() : nullptr;
}

EMB_BackGround::EMB_BackGround()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_BackGround::~EMB_BackGround()
{
    m_Dome.Reference_Release();
    // The embed may still sit in a list when it dies. Unlinking keeps that list from pointing at
    // freed memory.
    if (CON_ListDLL<EMB_BackGround>* list = m_ListNode.Node_GetList()) list->ListBase_Unlink(&m_ListNode);
    // The handlers call methods of this object, so none may stay connected past its destruction.
    for (auto& handler : m_Handlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const EMB_Embed::Text& EMB_BackGround::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_BACKGROUND);
}

// Returns 1 when a kind was chosen, else 0 with the kind left at KIND_NONE, which makes
// BackGround_ApplyPicture refuse. A sky box in the visual's file wins and the env section is then
// not read. Example: type "skydome", anchor "camera" and asset "night" give KIND_DOME_CAMERA and a
// dome member named "skydome-night".
int32_t EMB_BackGround::Embed_Start()
{
    m_Kind = KIND_NONE;
    SGS_Visual* visual = Embed_GetVisual();
    SGS_Scene* scene = Embed_GetScene();
    if (EmbVisSkyBox(visual))
        m_Kind = KIND_SKY_BOX;
    else
    {
        const JSN_Section* env = EmbEnvSection(Embed_GetMetaJson());
        if (!env) return 0;
        if (EMB_UserTexture* pictures = EmbUserTexture(visual))
            pictures->UserTexture_SetFlag(EMB_UserTexture::FLAG_READY, 0);
        // Only a camera dome connects this handler again. Without the disconnect, a restart with
        // another type would still react to the camera.
        m_Handlers[H_CAMERA].Handler_DisconnectAll();
        const Text type = env->Section_GetStringOrDefault(MOS_StringTemp(u"type"), Text());
        if (EmbEnvIs(type, u"plane"))
            m_Kind = KIND_PLANE;
        else if (EmbEnvIs(type, u"skybox"))
            m_Kind = KIND_SKY_BOX;
        else if (EmbEnvIs(type, u"skydome"))
        {
            // Any anchor other than "camera", a missing one included, means a dome that stands in
            // the world.
            const Text anchor = env->Section_GetStringOrDefault(MOS_StringTemp(u"anchor"), Text());
            if (EmbEnvIs(anchor, u"camera"))
            {
                m_Kind = KIND_DOME_CAMERA;
                if (SGS_Camera* camera = scene ? scene->Scene_GetCurrentCamera() : nullptr)
                    EVS_Connect(camera->CameraModified, camera, this, m_Handlers[H_CAMERA],
                                &EMB_BackGround::OnCameraModifiedImplementation);
            }
            else
            {
                m_Kind = KIND_DOME_WORLD;
                if (SGS_Grid* grid = scene ? scene->Scene_GetGrid() : nullptr)
                    EVS_Connect(grid->GridSizeChanged, grid, this, m_Handlers[H_GRID],
                                &EMB_BackGround::OnGridSizeChangedImplementation);
            }
            // Without an asset name no separate dome is made, and BackGround_GetDomeTarget falls
            // back to the embed's own visual.
            const Text asset = env->Section_GetStringOrDefault(MOS_StringTemp(u"asset"), Text());
            if (!asset.StringMemory_IsEmpty() && scene)
            {
                const Text name = Text(MOS_StringTemp(u"skydome-")) + asset;
                // Searching before creating lets a restart pick up the dome it made earlier
                // instead of adding a second one of the same name.
                SGS_Member* member =
                    scene->Scene_FindMember(SGS_Visual::GetStaticClass()->Class_GetName(), name, this);
                if (!member)
                    member =
                        scene->Scene_CreateMember(SGS_Visual::GetStaticClass()->Class_GetName(), name, this);
                if (RTTI_IsKindOf(member, SGS_Visual::GetStaticClass()))
                    m_Dome.Reference_Assign(static_cast<SGS_Visual*>(member));
                if (SGS_Visual* dome = m_Dome.Get())
                {
                    // A dome that was found rather than created may carry state from its earlier
                    // use, so it is reset before the flag and asset are set.
                    dome->Visual_Reset(0, 1);
                    dome->Visual_SetFlags(dome->Visual_GetFlags() | SGS_Visual::VF_NOT_PICKABLE_PARENT);
                    // The asset controller refuses names that are paths.
                    dome->Visual_RequestAsset(asset, 0x100, 1, 0);
                    // The dome stays hidden until BackGround_UpdateVisibility finds the embed
                    // active.
                    dome->Member_Hide(0.2f, 0.0f);
                }
            }
        }
        else
            return 0;
    }
    // The map is set on the whole render scene, not on this visual, so
    // OnNodeGetsDeletedImplementation has to take it back.
    if (DRE_Texture* map = EmbVisEnvironmentMap(visual))
        if (REN_Scene* render = Embed_GetRenderScene()) render->Scene_SetEnvironmentMap(map);
    if (visual)
    {
        EVS_Connect(visual->VisualAssetEvent, visual, this, m_Handlers[H_ASSET],
                    &EMB_BackGround::OnVisualAssetEventImplementation);
        if (REN_Visual* render = visual->Visual_GetRenderVisual())
            if (DRE_Substitution* list = render->Visual_GetSubstitution(1))
                EVS_Connect(list->SubstitutionModified, list, this, m_Handlers[H_SUBSTITUTION],
                            &EMB_BackGround::OnSubstitutionModifiedImplementation);
    }
    if (scene)
    {
        EVS_Connect(scene->SceneEditModeOnOff, scene, this, m_Handlers[H_EDIT_MODE],
                    &EMB_BackGround::OnSceneEditModeOnOffImplementation);
        // Drives the wait for the picture; the handler disconnects itself after the first success.
        EVS_Connect(scene->SceneCallsPerSecond8, scene, this, m_Handlers[H_PER_SECOND8],
                    &EMB_BackGround::OnSceneCallsPerSecond8Implementation);
    }
    EVS_Connect(NodeGetsDeleted, this, this, m_Handlers[H_DELETED],
                &EMB_BackGround::OnNodeGetsDeletedImplementation);
    if (visual)
    {
        visual->Visual_SetGridRegistration(0);
        visual->Member_SetFlags(visual->Member_GetFlags() | SGS_Member::MF_BACKGROUND);
        BackGround_UpdateVisibility();
        // BackGround_UpdateVisibility places the dome only for an active embed. Placing it here
        // too gives an inactive dome its position before it is first shown.
        BackGround_PlaceDome();
        BackGround_UpdateDome();
    }
    if (EMB_Meta* meta = Embed_GetMeta())
        if (DOB_Illumination* lights = DOB_GetDefaultIllumination())
        {
            JSN_String json;
            lights->Illumination_ToJson(json, 0);
            meta->Meta_SetText(0, json, false);
        }
    return 1;
}

// Passing 0 only asks whether the picture is ready, so the applet gets nothing until the embed is
// added. Until then each call tries again.
void EMB_BackGround::OnSceneCallsPerSecond8Implementation(const EVS_RecordT<>&)
{
    if (!BackGround_ApplyPicture(0)) return;
    m_Handlers[H_PER_SECOND8].Handler_DisconnectAll();
    if (SGS_SceneBackgroundApplet* applet = EMB_GetBackgroundApplet()) applet->BackGround_AddEmbed(this);
}

// Returns 1 when the background can be used and 0 when there is none or it must still wait. With
// apply 0 the applet is left alone, but the wait flag and the texture flag below are changed all
// the same. A missing applet does not turn the answer into 0.
int32_t EMB_BackGround::BackGround_ApplyPicture(int32_t apply)
{
    if (m_Kind == KIND_NONE) return 0;
    SGS_Visual* visual = Embed_GetVisual();
    if (EMB_UserTexture* pictures = EmbUserTexture(visual))
    {
        pictures->UserTexture_SetFlag(EMB_UserTexture::FLAG_WAIT_FOR_PICTURES, 1);
        if (!pictures->Embed_IsReady()) return 0;
    }
    SGS_Scene* scene = Embed_GetScene();
    SGS_SceneBackgroundApplet* applet = apply ? EMB_GetBackgroundApplet() : nullptr;
    if (m_Kind == KIND_SKY_BOX)
    {
        DRE_SkyBox* skyBox = EmbVisSkyBox(visual);
        if (!skyBox) return 0;
        if (applet) applet->BackGround_SetSkyBox(skyBox, scene, 0);
        return 1;
    }
    // A separate dome must be renderable first, although the texture below comes from the embed's
    // own visual.
    if (SGS_Visual* dome = m_Dome.Get())
        if (!dome->Visual_CanBeRendered()) return 0;
    DRE_Texture* texture = EmbShownTexture(visual);
    if (!texture) return 0;
    // This changes the texture object itself, so everything else that uses the same texture sees
    // the flag cleared too.
    texture->m_Flags &= ~uint32_t(DRE_Texture::FLAG_COARSENABLE);
    if (applet)
        applet->BackGround_SetPicture(
            texture, 0, scene && scene->Scene_GetAppletType() == kImageEditorType ? nullptr : scene, 0);
    return 1;
}

// The flag has to change before the two updates, since both read it. Switching off a sky box also
// clears it in the applet; the other kinds have nothing withdrawn here.
void EMB_BackGround::BackGround_SetActive(int32_t on)
{
    if (on)
        m_Flags |= BF_ACTIVE;
    else
    {
        m_Flags &= ~uint32_t(BF_ACTIVE);
        if (m_Kind == KIND_SKY_BOX)
            if (SGS_SceneBackgroundApplet* applet = EMB_GetBackgroundApplet())
                applet->BackGround_SetSkyBox(nullptr, Embed_GetScene(), 0);
    }
    BackGround_UpdateVisibility();
    BackGround_UpdateDome();
}

// An active plane or sky box is drawn through the applet, and its visual appears only in edit
// mode. An active dome is shown as an object. When inactive, planes and domes are hidden outside
// edit mode, while a sky box visual is left as it was.
void EMB_BackGround::BackGround_UpdateVisibility()
{
    SGS_Scene* scene = Embed_GetScene();
    SGS_Visual* visual = Embed_GetVisual();
    if (!scene || !visual) return;
    // In the image editor the picture is applied whatever the active flag says, and no visual is
    // shown or hidden.
    if (scene->Scene_GetAppletType() == kImageEditorType)
    {
        BackGround_ApplyPicture(1);
        return;
    }
    const bool edit = (scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE) != 0;
    // A visual with a parent in the visual graph stays hidden even in edit mode, unless it is a
    // dome.
    const bool chained = visual->Visual_GetGraph()->VisualGraph_GetParent() != nullptr;
    const auto show = [](SGS_Visual* v, bool on)
    {
        if (on)
            v->Member_Show(0.0f, 0.0f);
        else
            v->Member_Hide(0.0f, 0.0f);
    };
    SGS_Visual* dome = m_Dome.Get();
    const bool isDome = m_Kind == KIND_DOME_WORLD || m_Kind == KIND_DOME_CAMERA;
    if (m_Flags & BF_ACTIVE)
    {
        if (isDome)
        {
            // With a separate dome, the embed's own visual is only an editing handle. Without one
            // it is the dome itself and must show outside edit mode as well.
            show(visual, edit || !dome);
            if (dome) show(dome, true);
            // A world dome does not follow camera moves, so the camera's target may have shifted
            // since it was last placed.
            BackGround_PlaceDome();
        }
        else
        {
            show(visual, edit && !chained);
            BackGround_ApplyPicture(1);
        }
        return;
    }
    if (m_Kind == KIND_PLANE)
        show(visual, edit && !chained);
    else if (isDome)
    {
        show(visual, edit);
        if (dome) show(dome, false);
    }
}

SGS_Visual* EMB_BackGround::BackGround_GetDome() const
{
    return m_Dome.Get();
}

SGS_Visual* EMB_BackGround::BackGround_GetDomeTarget() const
{
    SGS_Visual* dome = m_Dome.Get();
    return dome ? dome : Embed_GetVisual();
}

// A camera dome is centred on the camera's origin. A world dome stands on the plane z = 0 below or
// above the point looked at: a target of (3, 4, 2) gives (3, 4, 0).
void EMB_BackGround::BackGround_PlaceDome()
{
    if (m_Kind != KIND_DOME_WORLD && m_Kind != KIND_DOME_CAMERA) return;
    SGS_Visual* target = BackGround_GetDomeTarget();
    SGS_Scene* scene = Embed_GetScene();
    SGS_Camera* camera = scene ? scene->Scene_GetCurrentCamera() : nullptr;
    // Without a camera there is nothing to place the dome at.
    if (!target || !camera) return;
    MAT_Vector3 point;
    if (m_Kind == KIND_DOME_WORLD)
    {
        // The camera's target: the point its dynamics look at, else its focus point.
        MAT_Vector3 focus = camera->Camera_GetFocusPoint();
        // The look-at point lies in three consecutive channels, in the order x, y, z.
        if (const ADY_Body* dynamics = camera->Body_FindDynamics())
            focus = {dynamics->Body_GetChannel(ADY_Body::CH_LOOK_AT).Channel_GetValue(),
                     dynamics->Body_GetChannel(ADY_Body::CH_LOOK_AT + 1).Channel_GetValue(),
                     dynamics->Body_GetChannel(ADY_Body::CH_LOOK_AT + 2).Channel_GetValue()};
        point = {focus.x, focus.y, 0.0f};
    }
    else
        point = camera->Body_GetWorld().origin;
    target->Body_GetDynamics()->Body_SetTargetPosition(point, 0, 0.0f);
}

// Acts on active domes only. Edit mode shows the dome unrotated; otherwise it takes the axes of
// the model transformation in its file.
void EMB_BackGround::BackGround_UpdateDome()
{
    if (!(m_Flags & BF_ACTIVE) || (m_Kind != KIND_DOME_WORLD && m_Kind != KIND_DOME_CAMERA)) return;
    SGS_Visual* target = BackGround_GetDomeTarget();
    SGS_Scene* scene = Embed_GetScene();
    if (!target || !scene) return;
    SGS_SceneBackgroundApplet* applet = EMB_GetBackgroundApplet();
    if (scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE)
    {
        target->Body_SetRotation(MAT_Matrix3::GetStaticIdentity(), 1);
        if (applet) applet->BackGround_SetDefault(1, nullptr, 0);
        return;
    }
    const SGA_VisFile* file = EmbVisFile(target);
    // Identity is set explicitly when the file has no transformation, so no rotation from an
    // earlier asset remains.
    target->Body_SetRotation(file && file->m_ModelTransformation ? file->m_ModelTransformation->axes
                                                                 : MAT_Matrix3::GetStaticIdentity(),
                             1);
    if (applet) applet->BackGround_SetDefault(0, nullptr, 0);
}

void EMB_BackGround::OnNodeGetsDeletedImplementation(const EVS_RecordT<>&)
{
    // The scene's map is cleared only if this visual has one, so deleting a background without a
    // map leaves the scene's map in place.
    if (EmbVisEnvironmentMap(Embed_GetVisual()))
        if (REN_Scene* render = Embed_GetRenderScene()) render->Scene_SetEnvironmentMap(nullptr);
    if (SGS_SceneBackgroundApplet* applet = EMB_GetBackgroundApplet()) applet->BackGround_RemoveEmbed(this);
}

void EMB_BackGround::OnCameraModifiedImplementation(
    const EVS_RecordT<uint32_t, int32_t, int32_t, int32_t>& record)
{
    // Records whose first argument is not 0 neither move nor turn the dome.
    if (record.Arg<0>() != 0) return;
    if (m_Kind == KIND_DOME_CAMERA) BackGround_PlaceDome();
    BackGround_UpdateDome();
}

void EMB_BackGround::OnGridSizeChangedImplementation(const EVS_RecordT<>&)
{
    // The kind is tested again because Embed_Start drops only the camera handler before choosing,
    // so this connection can outlast a world dome.
    if (m_Kind == KIND_DOME_WORLD) BackGround_PlaceDome();
}

// The event's argument is not used. Both updates read the edit flag from the scene, so it must
// already hold the new state when the event arrives.
void EMB_BackGround::OnSceneEditModeOnOffImplementation(const EVS_RecordT<int32_t>&)
{
    BackGround_UpdateVisibility();
    BackGround_UpdateDome();
}

void EMB_BackGround::OnSubstitutionModifiedImplementation(
    const EVS_RecordT<int, const MOS_StringT<24, 1>*, DRE_Resource*>&)
{
    if (SGS_SceneBackgroundApplet* applet = EMB_GetBackgroundApplet()) applet->BackGround_Update();
}

void EMB_BackGround::OnVisualAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>&)
{
    if (SGS_SceneBackgroundApplet* applet = EMB_GetBackgroundApplet()) applet->BackGround_Update();
    // A new asset can bring another model transformation, so the dome's rotation is worked out
    // again.
    BackGround_UpdateDome();
}

int32_t EMB_HasBackGround(const DAB_Node* node)
{
    if (!node) return 0;
    // The class name without its prefix; a dotted name is a path.
    const EMB_Embed::Text& cls = EMB_BackGround::GetStaticClass()->Class_GetName();
    const int32_t length = cls.StringMemory_GetLength();
    // Skips the first four characters: "EMB_BackGround" has 14, leaving the 10 of "BackGround". A
    // name of four or fewer gives an empty string that still starts inside the buffer.
    const MOS_StringTemp child(cls.StringMemory_GetText() + (length > 4 ? 4 : length),
                               length > 4 ? length - 4 : 0);
    const EMB_Embed::Text name(child);
    return (name.StringMemory_ContainsChar(u'.', 0) ? node->Node_GetChildByPath(child, 0)
                                                    : node->Node_GetChild(child, 0))
               ? 1
               : 0;
}

// Reads the metadata straight from the item, so no embed has to exist. It looks for the env
// section only: an item whose sky box comes from its file alone gives 0, though Embed_Start would
// accept it.
int32_t EMB_HasEnvSection(SGS_VisualItem* item)
{
    if (!item) return 0;
    EMB_Meta meta;
    if (!EMB_Meta::Meta_FillFromObjectData(item, meta, 0)) return 0;
    meta.Meta_Update();
    // The section belongs to the document held by meta, so it is reduced to 0 or 1 before the
    // reset.
    const int32_t answer = EmbEnvSection(meta.Meta_GetDocument()) ? 1 : 0;
    meta.Meta_Reset();
    return answer;
}
