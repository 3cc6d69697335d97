// The embeds of a visual: a container node whose children are the embeds that give an item its
// behaviour in a scene (animation, label, door, ...). Only what the visuals ask of them lives here
// until the embeds come with their own classes. Main thread only.
#pragma once

#include "asset/kinds/sga_default_animations.h"
#include "base/con_array.h"
#include "base/mos_string.h"
#include "data/dab_node.h"

#include <cstdint>

class SGA_Asset;
class SGS_Visual;
class SGS_VisualItem;

class EMB_Embed : public DAB_Node
{
    RTTI_DECLARE_CLASS(EMB_Embed)

public:
    EMB_Embed();
    ~EMB_Embed() override;

    // 1 when the embed has what it needs to be shown.
    virtual int32_t Embed_IsReady() { return 1; }
    // Appends the embed's assets; the number added.
    virtual int32_t Embed_CollectAssets(CON_Array1D<SGA_Asset*>&) { return 0; }
};

class EMB_Animation : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_Animation)

public:
    enum : uint8_t
    {
        FLAG_ACTIVE = 0x80, // an animation runs on the object's skeleton
    };
    enum : int32_t
    {
        PLAY_ONCE = 4,
        PLAY_REPEAT = 5,
        PLAY_NONE = 6,
    };

    // An animation request: by default-animation type, or by name (type NONE).
    struct Animation
    {
        SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE m_DefaultType{SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE::NONE};
        MOS_StringT<24, 1> m_Name;
        int32_t m_PlayMode = PLAY_NONE;
    };

    EMB_Animation();
    ~EMB_Animation() override;

    int32_t Animation_IsPlaying() const { return (m_AnimationFlags & FLAG_ACTIVE) ? 1 : 0; }

    uint8_t m_AnimationFlags = 0;
};

class EMB_Embeds : public DAB_Node
{
    RTTI_DECLARE_CLASS(EMB_Embeds)

public:
    EMB_Embeds();
    ~EMB_Embeds() override;

    // 1 when every embed reports ready (also without embeds).
    int32_t Embeds_AreReady() const;
    // Every embed appends its assets; the number added.
    int32_t Embeds_CollectAssets(CON_Array1D<SGA_Asset*>& list) const;
    // The animation embed, null when there is none.
    EMB_Animation* Embeds_FindAnimation() const;
    void Embeds_SetOwner(SGS_Visual* owner) { m_Owner = owner; }
    SGS_Visual* Embeds_GetOwner() const { return m_Owner; }

private:
    SGS_Visual* m_Owner = nullptr;
};

// 1 when the item's embed meta holds a non-empty "npc" section.
int32_t EMB_IsNpcObject(SGS_VisualItem* item);
