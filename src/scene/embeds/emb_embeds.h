// The embeds of a visual: a container node whose children are the embeds that give an item its
// behaviour in a scene, each named by its class without the "EMB_" prefix, at most one of a class.
// The container owns the visual's meta record, makes, keeps, re-creates and removes the embeds its
// sections ask for (again whenever the placed item's meta text changes), ticks them once per
// simulation tick of the visual's scene, deletes those that are done, and makes the restarting
// kinds anew one second after the application resumes. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "platform/os_global_events.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embed.h"
#include "scene/embeds/emb_item_embeds.h"
#include "scene/embeds/emb_meta.h"
#include "scene/embeds/emb_video.h"

#include <cstdint>
#include <memory>

class SGS_Visual;
class SGS_VisualItem;

// The kinds the meta synchronisation looks at, in the order of its pass.
enum EMB_KIND : int32_t
{
    EMB_KIND_BACKGROUND,
    EMB_KIND_ANIMATION,
    EMB_KIND_OBSTACLE,
    EMB_KIND_PET_KI,
    EMB_KIND_SLOT_PET,
    EMB_KIND_USER_TEXTURE,
    EMB_KIND_USER_FLOOR,
    EMB_KIND_LIGHT,
    EMB_KIND_HALO,
    EMB_KIND_MATERIAL,
    EMB_KIND_NPC,
    EMB_KIND_CHOREO,
    EMB_KIND_EDITOR_VISUAL,
    EMB_KIND_PARTICLES,
    EMB_KIND_LABEL,
    EMB_KIND_DOOR,
    EMB_KIND_WEB_LINK,
    EMB_KIND_MUSIC,
    EMB_KIND_VIDEO,
    EMB_KIND_DJ_SCREEN,
    EMB_KIND_PICKUP,
    EMB_KIND_COUNT
};

// One kind: its class, its section names (a numbered one ends in "*"; empty: none), whether the
// pass makes it without a section and keeps one that exists, when the pass looks at it, and the
// item's slot kind that must be declared for the item kinds.
struct EMB_EmbedKind
{
    enum CONDITION : int32_t
    {
        WHEN_ALWAYS,
        WHEN_DEFAULT_ANIMATIONS, // the visual's description has default animations
        WHEN_OBSTACLE,           // the visual shows an obstacle item
        WHEN_ITEM_SLOT,          // the placed item's template meta has the slot's member as an object
    };
    const char16_t* className;
    const char16_t* sections[3];
    int32_t createWhenAbsent;
    int32_t keepExisting;
    CONDITION condition;
    int32_t slot;
};

const EMB_EmbedKind& EMB_GetEmbedKind(int32_t kind);
// The kind's section name (the index-th for the light); the empty text for none.
const MOS_StringT<24, 1>& EMB_GetSectionName(int32_t kind, int32_t index = 0);

class EMB_Embeds : public DAB_Node
{
    RTTI_DECLARE_CLASS(EMB_Embeds)

public:
    using Text = MOS_StringT<24, 1>;

    EMB_Embeds();
    ~EMB_Embeds() override;

    // One synchronisation pass of the embeds with the visual's meta.
    void Embeds_StartStandard();
    // 1 when every embed reports ready (also without embeds).
    int32_t Embeds_AreReady() const;
    // Every embed appends its assets; the number added.
    int32_t Embeds_CollectAssets(CON_Array1D<SGA_Asset*>& list) const;
    // Every embed's activation, all of them; 1 when any handled it.
    int32_t Embeds_Activate();
    // The animation embed, null when there is none.
    EMB_Animation* Embeds_FindAnimation() const;
    void Embeds_SetOwner(SGS_Visual* owner);
    SGS_Visual* Embeds_GetOwner() const;
    SGS_Scene* Embeds_GetScene() const;
    SGS_VisualItem* Embeds_GetObjectData() const;
    int32_t Embeds_GetObjectId() const;
    SGS_User* Embeds_GetUser() const;
    int32_t Embeds_GetUserId() const;
    // The visual's meta record, made on first use when the visual has meta texts, refreshed from
    // the visual, and dropped once its texts are all empty.
    EMB_Meta* Embeds_GetMeta();
    // The meta record's document, rebuilt when a text changed.
    JSN_Json* Embeds_GetMetaJson();
    // Ticks the embeds after connecting to the scene's simulation ticks (once per scene), and
    // listens to the application's resume.
    void Embeds_ConnectTicks(SGS_Scene* scene);
    // Makes the restarting embeds anew one second of scene time after a resume.
    void Embeds_RestartAfterResume();

    // ---- the synchronisation of one kind ----
    // The kind's embed after the pass: kept, re-created for a changed section, removed, or made
    // without a section when create is set.
    EMB_Embed* Embeds_Ensure(int32_t kind, int32_t create, int32_t keep);
    // Deletes the embed with drop, makes the kind anew with create; the result when it is valid.
    EMB_Embed* Embeds_Recreate(int32_t kind, EMB_Embed* embed, int32_t drop, int32_t create);
    // The kind's sections as comparable text ("name":value, comma-separated); 1 when not empty.
    int32_t Embeds_WriteSection(int32_t kind, Text& out);

#define EMB_EMBEDS_KIND(Name, Kind)                                                                          \
    EMB_Embed* Embeds_Ensure##Name(int32_t create, int32_t keep)                                             \
    {                                                                                                        \
        return Embeds_Ensure(Kind, create, keep);                                                            \
    }                                                                                                        \
    EMB_Embed* Embeds_Recreate##Name(EMB_Embed* embed, int32_t drop, int32_t create)                         \
    {                                                                                                        \
        return Embeds_Recreate(Kind, embed, drop, create);                                                   \
    }
#define EMB_EMBEDS_KIND_WRITER(Name, Kind)                                                                   \
    EMB_EMBEDS_KIND(Name, Kind)                                                                              \
    int32_t Embeds_Write##Name##Section(Text& out)                                                           \
    {                                                                                                        \
        return Embeds_WriteSection(Kind, out);                                                               \
    }
    EMB_EMBEDS_KIND_WRITER(BackGround, EMB_KIND_BACKGROUND)
    EMB_EMBEDS_KIND_WRITER(Animation, EMB_KIND_ANIMATION)
    EMB_EMBEDS_KIND(Obstacle, EMB_KIND_OBSTACLE)
    EMB_EMBEDS_KIND_WRITER(PetKI, EMB_KIND_PET_KI)
    EMB_EMBEDS_KIND_WRITER(SlotPet, EMB_KIND_SLOT_PET)
    EMB_EMBEDS_KIND_WRITER(UserTexture, EMB_KIND_USER_TEXTURE)
    EMB_EMBEDS_KIND_WRITER(UserFloor, EMB_KIND_USER_FLOOR)
    EMB_EMBEDS_KIND_WRITER(Light, EMB_KIND_LIGHT)
    EMB_EMBEDS_KIND_WRITER(Halo, EMB_KIND_HALO)
    EMB_EMBEDS_KIND_WRITER(Material, EMB_KIND_MATERIAL)
    EMB_EMBEDS_KIND_WRITER(NPC, EMB_KIND_NPC)
    EMB_EMBEDS_KIND_WRITER(Choreo, EMB_KIND_CHOREO)
    EMB_EMBEDS_KIND_WRITER(EditorVisual, EMB_KIND_EDITOR_VISUAL)
    EMB_EMBEDS_KIND_WRITER(Particles, EMB_KIND_PARTICLES)
    EMB_EMBEDS_KIND_WRITER(Label, EMB_KIND_LABEL)
    EMB_EMBEDS_KIND_WRITER(Door, EMB_KIND_DOOR)
    EMB_EMBEDS_KIND_WRITER(WebLink, EMB_KIND_WEB_LINK)
    EMB_EMBEDS_KIND_WRITER(Music, EMB_KIND_MUSIC)
    EMB_EMBEDS_KIND_WRITER(Video, EMB_KIND_VIDEO)
    EMB_EMBEDS_KIND_WRITER(DJScreen, EMB_KIND_DJ_SCREEN)
    EMB_EMBEDS_KIND_WRITER(Pickup, EMB_KIND_PICKUP)
#undef EMB_EMBEDS_KIND_WRITER
#undef EMB_EMBEDS_KIND

    void OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>& record);
    void OnApplicationSuspendResumeExitImplementation(
        const EVS_RecordT<OS_GlobalEvents::SUSPEND_EVENT_TYPE>& record);
    void OnObjectMetaTextChangedImplementation(const EVS_RecordT<>& record);

    // Scene time of the last resume; -1 while no restart is pending.
    float Embeds_GetRestartStamp() const
    {
        return m_RestartStamp;
    }

private:
    EVS_HandlerTemplate<EMB_Embeds> m_TickHandler;
    EVS_HandlerTemplate<EMB_Embeds> m_ResumeHandler;
    EVS_HandlerTemplate<EMB_Embeds> m_MetaHandler;
    float m_RestartStamp = -1.0f;
    RTTI_Reference<SGS_Visual> m_Owner;
    std::unique_ptr<EMB_Meta> m_Meta;
};

// The embed of the class below the container: found, or with create made, attached and started.
// Null when absent (create 0), or when the class is not an embed class.
EMB_Embed* EMB_CreateEmbed(DAB_Node* node, const MOS_StringTemp& className, int32_t create);

// 1 when the node has the child of the embed class ("Door", "Label", ...).
int32_t EMB_Embeds_HasDoor(const DAB_Node* node);
int32_t EMB_Embeds_HasLabel(const DAB_Node* node);
int32_t EMB_Embeds_HasNpc(const DAB_Node* node);
int32_t EMB_Embeds_HasMusic(const DAB_Node* node);
int32_t EMB_Embeds_HasPickup(const DAB_Node* node);
int32_t EMB_Embeds_HasSlotPet(const DAB_Node* node);
int32_t EMB_Embeds_HasVideo(const DAB_Node* node);
int32_t EMB_Embeds_HasWebLink(const DAB_Node* node);

// 1 when the item's meta (its two meta texts) holds a non-empty "npc" section.
int32_t EMB_IsNpcObject(SGS_VisualItem* item);
// 1 when the item's meta has a "ugt" section that reads as a valid user-texture meta.
int32_t EMB_HasUserTexture(SGS_VisualItem* item);
// 1 when the item's meta has a "ugt" section: canUpload tells whether a new picture may still be
// submitted, previewName is the preview picture's file name ("<a>-<b>.png", empty without one).
// 0 with canUpload 0 and an empty name otherwise.
int32_t EMB_GetUserTextureSubmitter(SGS_VisualItem* item, int32_t& canUpload,
                                    MOS_StringT<24, 1>& previewName);
