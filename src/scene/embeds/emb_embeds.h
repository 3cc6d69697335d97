// The embeds of a visual: a container node whose children are the embeds that give an item its
// behaviour in a scene, each named by its class without the "EMB_" prefix, at most one of a class.
// The container ticks its embeds once per simulation tick of its visual's scene and deletes those
// that are done. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embed.h"
#include "scene/embeds/emb_item_embeds.h"

#include <cstdint>

class SGS_Visual;
class SGS_VisualItem;

class EMB_Embeds : public DAB_Node
{
    RTTI_DECLARE_CLASS(EMB_Embeds)

public:
    EMB_Embeds();
    ~EMB_Embeds() override;

    // Makes the embeds the visual asks for: the animation embed when its description has default
    // animations.
    void Embeds_StartStandard();
    // 1 when every embed reports ready (also without embeds).
    int32_t Embeds_AreReady() const;
    // Every embed appends its assets; the number added.
    int32_t Embeds_CollectAssets(CON_Array1D<SGA_Asset*>& list) const;
    // Every embed's activation, all of them; 1 when any handled it.
    int32_t Embeds_Activate();
    // The node of the item's meta data; none until meta data comes.
    DAB_Node* Embeds_GetMetaNode() const { return nullptr; }
    // The animation embed, null when there is none.
    EMB_Animation* Embeds_FindAnimation() const;
    void Embeds_SetOwner(SGS_Visual* owner);
    SGS_Visual* Embeds_GetOwner() const;
    // Ticks the embeds after connecting to the scene's simulation ticks (once per scene).
    void Embeds_ConnectTicks(SGS_Scene* scene);

    void OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>& record);

private:
    EVS_HandlerTemplate<EMB_Embeds> m_TickHandler;
    RTTI_Reference<SGS_Visual> m_Owner;
};

// The embed of the class below the container: found, or with create made, attached and started.
// Null when absent (create 0), or when the class is not an embed class.
EMB_Embed* EMB_CreateEmbed(DAB_Node* node, const MOS_StringTemp& className, int32_t create);

// 1 when the node has the child of the embed class ("Door", "Label", ...).
int32_t EMB_Embeds_HasDoor(const DAB_Node* node);
int32_t EMB_Embeds_HasLabel(const DAB_Node* node);
int32_t EMB_Embeds_HasMusic(const DAB_Node* node);
int32_t EMB_Embeds_HasPickup(const DAB_Node* node);
int32_t EMB_Embeds_HasSlotPet(const DAB_Node* node);
int32_t EMB_Embeds_HasVideo(const DAB_Node* node);
int32_t EMB_Embeds_HasWebLink(const DAB_Node* node);

// 1 when the item's embed meta holds a non-empty "npc" section.
int32_t EMB_IsNpcObject(SGS_VisualItem* item);
// 1 when the item's embed meta holds a non-empty "env" section.
int32_t EMB_IsEnvObject(SGS_VisualItem* item);
// 1 when the item's "ugt" section (the embed meta under the item's own meta) reads as a valid
// user-texture meta.
int32_t EMB_HasUserTexture(SGS_VisualItem* item);
// 1 when the item's meta has a "ugt" section: canUpload tells whether a new picture may still be
// submitted, previewName is the preview picture's file name ("<a>-<b>.png", empty without one).
// 0 with canUpload 0 and an empty name otherwise.
int32_t EMB_GetUserTextureSubmitter(SGS_VisualItem* item, int32_t& canUpload, MOS_StringT<24, 1>& previewName);
