// The base of the embeds: a data node under its visual's embeds container that gives the visual a
// behaviour (animation, highlight, door, link, ...). The container ticks it, asks whether it is
// ready and what assets it holds, and activates it when the visual is clicked. Main thread only.
#pragma once

#include "base/con_array.h"
#include "base/mos_string.h"
#include "data/dab_node.h"

#include <cstdint>

class DRE_Texture;
class EMB_Embeds;
class EMB_Meta;
class JSN_Json;
class REN_Scene;
class SGA_Asset;
class SGS_Scene;
class SGS_User;
class SGS_Visual;
class SGS_VisualItem;

class EMB_Embed : public DAB_Node
{
    RTTI_DECLARE_CLASS(EMB_Embed)

public:
    using Text = MOS_StringT<24, 1>;

    EMB_Embed();
    ~EMB_Embed() override;

    // Called once right after creation under the container.
    virtual int32_t Embed_Start() { return 0; }
    // 1 when the embed found its configuration and has something to do.
    virtual int32_t Embed_IsValid() { return 0; }
    // The work of one simulation tick; 0 makes the container delete the embed.
    virtual int32_t Embed_Handle() { return 1; }
    // 1 when the tick needs the synchronized clock (no ticks while it is unset).
    virtual int32_t Embed_NeedsServerTime() { return 0; }
    // 1 when the embed has what it needs to be shown.
    virtual int32_t Embed_IsReady() { return 1; }
    // A per-kind number nothing reads.
    virtual int32_t Embed_GetTag() { return 0; }
    // 1 when the embed is made anew one second of scene time after the application resumes.
    virtual int32_t Embed_RestartsOnResume() { return 0; }
    // Appends the embed's assets; the number added.
    virtual int32_t Embed_CollectAssets(CON_Array1D<SGA_Asset*>&) { return 0; }
    // 1 when activating (clicking) the visual does something for this embed: its active query.
    virtual int32_t Embed_HasAction() { return 0; }
    // Performs the action; 1 handled.
    virtual int32_t Embed_Activate() { return 0; }

    void Embed_SetEmbeds(EMB_Embeds* embeds);
    EMB_Embeds* Embed_GetEmbeds() const;
    // 1 when linked to a container; else a warning and 0.
    int32_t Embed_HasEmbeds() const;
    // The accessors answer null, -1 or the fallback while the embed is not linked.
    SGS_Visual* Embed_GetVisual() const;
    SGS_Scene* Embed_GetScene() const;
    REN_Scene* Embed_GetRenderScene() const;
    // The placed item of the visual (null for avatars).
    SGS_VisualItem* Embed_GetObjectData() const;
    int32_t Embed_GetObjectId() const;
    SGS_User* Embed_GetUser() const;
    int32_t Embed_GetUserId() const;
    EMB_Meta* Embed_GetMeta() const;
    JSN_Json* Embed_GetMetaJson() const;
    // "old meta template style no longer supported! " and the document, as the class's warning
    // from method.
    void Embed_WarnOldMetaStyle(const char* method, const JSN_Json& document) const;
    // 0 to 1 from the item id, else the user id; the same on every client and in every run.
    float Embed_GetRandom(float fallback) const;
    // Puts the texture (or, with null, removes the substitution) on the visual description's
    // "specialtexture" picture; 1 when done.
    int32_t Embed_SetTextureSubstitution(DRE_Texture* texture) const;
    // 1 when the text differed from the stored one and was stored.
    int32_t Embed_SetSectionText(const MOS_StringTemp& text);
    const Text& Embed_GetSectionText() const { return m_SectionText; }

private:
    RTTI_Reference<EMB_Embeds> m_Embeds;
    Text m_SectionText;
};

// The value of the shared generator for the seed.
float EMB_GetRandomForSeed(uint32_t seed);
// Embed_SetTextureSubstitution for the visual.
int32_t EMB_SetVisualTextureSubstitution(SGS_Visual* visual, DRE_Texture* texture);
