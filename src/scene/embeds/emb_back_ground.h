// The backdrop of a room: an item whose meta "env" section makes it a picture plane, a sky dome
// anchored in the world or on the camera, or a sky box (a sky box in the item's description makes
// it one whatever the section says). The item itself is only visible in edit mode. Once its
// picture is ready the embed registers with the background applet, which activates one embed and
// shows its picture behind the scene. Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "base/con_list_dll.h"
#include "runtime/evs_event.h"
#include "scene/embeds/emb_embed.h"

#include <cstdint>

class DAB_Node;
class DRE_Resource;
class DRE_SkyBox;
class DRE_Texture;
class EMB_BackGround;
class SGS_Scene;
class SGS_Visual;
class SGS_VisualItem;

// What a background embed asks of the background applet, which sits above the scene layer and
// passes the pictures on to the scene's background window.
class SGS_SceneBackgroundApplet
{
public:
    virtual ~SGS_SceneBackgroundApplet() = default;
    // Adds the embed to the list of its scene's applet type and chooses again.
    virtual void BackGround_AddEmbed(EMB_BackGround* embed) = 0;
    // Removes the embed and chooses again.
    virtual void BackGround_RemoveEmbed(EMB_BackGround* embed) = 0;
    // Chooses the active embed again.
    virtual void BackGround_Update() = 0;
    // The window's default mode (kind), its picture (null: none) and whether the active embed is
    // deactivated.
    virtual void BackGround_SetDefault(int32_t kind, DRE_Texture* picture, int32_t hideEmbed) = 0;
    // The sky box of the scene (null: none).
    virtual void BackGround_SetSkyBox(DRE_SkyBox* skyBox, SGS_Scene* scene, int32_t force) = 0;
    // The texture (null: none) with its fit value for the scene (null: every scene).
    virtual void BackGround_SetPicture(DRE_Texture* texture, int32_t value, SGS_Scene* scene,
                                       int32_t force) = 0;
};

class EMB_BackGround : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_BackGround)

public:
    enum KIND : int32_t
    {
        KIND_PLANE = 0,
        KIND_DOME_WORLD = 1,
        KIND_DOME_CAMERA = 2,
        KIND_SKY_BOX = 3,
        KIND_NONE = 4,
    };
    enum : uint32_t
    {
        BF_ACTIVE = 0x1,
    };
    // The image-editor applet's type: its scene gets the picture for every scene.
    static constexpr int32_t kImageEditorType = 11;

    EMB_BackGround();
    ~EMB_BackGround() override;
    static const Text& GetStaticSectionName();

    int32_t Embed_Start() override;
    int32_t Embed_IsValid() override { return m_Kind != KIND_NONE ? 1 : 0; }

    // Made the room's current background (1) or not (0) by the applet.
    void BackGround_SetActive(int32_t on);
    // 1 when the picture is ready; with apply 1 it also goes to the applet.
    int32_t BackGround_ApplyPicture(int32_t apply);
    void BackGround_UpdateVisibility();
    void BackGround_PlaceDome();
    void BackGround_UpdateDome();

    int32_t BackGround_GetKind() const { return m_Kind; }
    uint32_t BackGround_GetFlags() const { return m_Flags; }
    SGS_Visual* BackGround_GetDome() const;
    // The embed's place in one of the applet's lists.
    CON_ListDLL<EMB_BackGround>::Node& BackGround_GetListNode() { return m_ListNode; }

    void OnNodeGetsDeletedImplementation(const EVS_RecordT<>& record);
    void OnSubstitutionModifiedImplementation(
        const EVS_RecordT<int, const MOS_StringT<24, 1>*, DRE_Resource*>& record);
    void OnSceneEditModeOnOffImplementation(const EVS_RecordT<int32_t>& record);
    void OnSceneCallsPerSecond8Implementation(const EVS_RecordT<>& record);
    void OnCameraModifiedImplementation(const EVS_RecordT<uint32_t, int32_t, int32_t, int32_t>& record);
    void OnVisualAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnGridSizeChangedImplementation(const EVS_RecordT<>& record);

private:
    // The target of placement and rotation: the dome, else the item.
    SGS_Visual* BackGround_GetDomeTarget() const;

    enum HANDLER : int32_t
    {
        H_DELETED,
        H_SUBSTITUTION,
        H_EDIT_MODE,
        H_PER_SECOND8,
        H_CAMERA,
        H_ASSET,
        H_GRID,
        H_COUNT
    };
    EVS_HandlerTemplate<EMB_BackGround> m_Handlers[H_COUNT];
    uint32_t m_Flags = 0;
    int32_t m_Kind = KIND_NONE;
    CON_ListDLL<EMB_BackGround>::Node m_ListNode{this};
    RTTI_Reference<SGS_Visual> m_Dome;
};

// 1 when the item's meta (its two meta texts) has an "env" member that is an object.
int32_t EMB_HasEnvSection(SGS_VisualItem* item);
// 1 when the node has the background embed's child ("BackGround").
int32_t EMB_HasBackGround(const DAB_Node* node);
// The background applet of the scene services; null when there is none.
SGS_SceneBackgroundApplet* EMB_GetBackgroundApplet();
