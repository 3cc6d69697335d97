// The base of the embeds: a data node under its visual's embeds container that gives the visual a
// behaviour (animation, highlight, door, link, ...). The container ticks it, asks whether it is
// ready and what assets it holds, and activates it when the visual is clicked. Main thread only.
#pragma once

#include "base/con_array.h"
#include "data/dab_node.h"

#include <cstdint>

class EMB_Embeds;
class SGA_Asset;
class SGS_Scene;
class SGS_User;
class SGS_Visual;

class EMB_Embed : public DAB_Node
{
    RTTI_DECLARE_CLASS(EMB_Embed)

public:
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
    // Appends the embed's assets; the number added.
    virtual int32_t Embed_CollectAssets(CON_Array1D<SGA_Asset*>&) { return 0; }
    // 1 when activating (clicking) the visual does something for this embed: its active query.
    virtual int32_t Embed_HasAction() { return 0; }
    // Performs the action; 1 handled.
    virtual int32_t Embed_Activate() { return 0; }

    void Embed_SetEmbeds(EMB_Embeds* embeds);
    EMB_Embeds* Embed_GetEmbeds() const;
    // Null (or -1) while the embed is not linked to a container with a visual.
    SGS_Visual* Embed_GetVisual() const;
    SGS_Scene* Embed_GetScene() const;
    SGS_User* Embed_GetUser() const;
    int32_t Embed_GetObjectId() const;

private:
    RTTI_Reference<EMB_Embeds> m_Embeds;
};
