// The small embeds of a placed item: the touch highlight, and the kinds that read their section
// of the item's meta at their start: NPC look ("npc"), text label ("label"), door ("door"), web
// link ("web"), music source ("music"), pickup ("pickup"), the slot pet ("slotpet"), and the
// obstacle that is only shown while the room is edited. The door, web link, music and pickup act
// when the item is clicked. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "scene/embeds/emb_embed.h"
#include "scene/embeds/emb_meta.h"

#include <cstdint>

class JSN_Section;

// The glow of a visual: its colour 1 pulses while a clickable visual is touched, for a counted
// number of flashes or endlessly when asked, and is lifted while the visual is picked. Idle, it
// resets the colour and the container deletes it.
class EMB_Color : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_Color)

public:
    enum : uint32_t
    {
        CF_CLICKABLE_ASKED = 0x1,
        CF_ACTIVE = 0x2,
        CF_CHECKED = 0x4,
        CF_CLICKABLE = 0x10,
        CF_RUNNING = 0x20,
    };

    EMB_Color();
    ~EMB_Color() override;
    int32_t Embed_IsValid() override { return 1; }
    int32_t Embed_Handle() override;
    // A pulse of count periods of the period (seconds) peaking at the amplitude; bad values only
    // stop the running pulse.
    void Color_Pulse(int32_t count, float amplitude, float period);
    // An endless pulse; on 0 only stops the running one.
    void Color_PulseEndless(int32_t on, float amplitude, float period);
    // The pulse's colour now (v, v, v, 0); zero once the pulse has ended.
    PIG_Color::RGBA_F32 Color_GetColor();
    int32_t Color_IsPulsing() const { return (m_Flags & CF_RUNNING) ? 1 : 0; }
    uint32_t Color_GetFlags() const { return m_Flags; }

private:
    int32_t Color_Reset();
    float Color_Now() const;
    // Stops the running pulse and, when on with good values, starts one of count periods (0:
    // endless).
    void Color_StartPulse(bool on, int32_t count, float amplitude, float period);

    uint32_t m_Flags = 0;
    float m_PulseStart = -1.0f;
    float m_PulseEnd = -1.0f;
    float m_PulseRate = 0.0f;
    float m_PulseAmplitude = 0.0f;
};

// The kinds of one meta section: valid once the section was read.
class EMB_SectionEmbed : public EMB_Embed
{
public:
    int32_t Embed_IsValid() override { return int32_t(m_Flags); }

protected:
    // The kind's section of the meta, then marked as read; null without one (warned about under
    // method unless it is null).
    const JSN_Section* SectionEmbed_Read(int32_t kind, const char* method);

    uint32_t m_Flags = 0; // 1: the section was read
};

// The face and attachments of an item that looks like an avatar.
class EMB_NPC : public EMB_SectionEmbed
{
    RTTI_DECLARE_CLASS(EMB_NPC)

public:
    EMB_NPC();
    ~EMB_NPC() override;
    static const Text& GetStaticSectionName();
    int32_t Embed_Start() override;
};

// A text shown in the item's info label.
class EMB_Label : public EMB_SectionEmbed
{
    RTTI_DECLARE_CLASS(EMB_Label)

public:
    EMB_Label();
    ~EMB_Label() override;
    static const Text& GetStaticSectionName();
    int32_t Embed_Start() override;
    virtual const Text& Label_GetText() const { return m_Text; }
    int32_t Label_IsEnabled() const { return int32_t(m_Flags); }

private:
    Text m_Text;
};

// A door to another room: acts while its id is above 0.
class EMB_Door : public EMB_SectionEmbed
{
    RTTI_DECLARE_CLASS(EMB_Door)

public:
    EMB_Door();
    ~EMB_Door() override;
    static const Text& GetStaticSectionName();
    int32_t Embed_Start() override;
    int32_t Embed_HasAction() override { return m_DoorId > 0 ? 1 : 0; }
    // Fires the visual's RoomLinkActivated, then asks for the room of the door id.
    int32_t Embed_Activate() override;
    virtual int32_t Door_GetId() const { return m_DoorId; }

private:
    int32_t m_DoorId = -1;
};

// The link-carrying kinds: active while the link is not empty.
class EMB_LinkEmbed : public EMB_SectionEmbed
{
public:
    int32_t Embed_HasAction() override { return m_Link.StringMemory_IsEmpty() ? 0 : 1; }
    const Text& Link_Get() const { return m_Link; }

protected:
    // Reads the section's "url"; 1 when the section was there.
    int32_t Link_Read(int32_t kind, const char* method);
    Text m_Link;
};

// Opens its "http:", "https:" or "www." link.
class EMB_WebLink : public EMB_LinkEmbed
{
    RTTI_DECLARE_CLASS(EMB_WebLink)

public:
    EMB_WebLink();
    ~EMB_WebLink() override;
    static const Text& GetStaticSectionName();
    int32_t Embed_Start() override;
    int32_t Embed_Activate() override;
};

// A music source: announced to the interface while it lives; a click plays it, or stops it when
// it is the room's current music.
class EMB_Music : public EMB_LinkEmbed
{
    RTTI_DECLARE_CLASS(EMB_Music)

public:
    EMB_Music();
    ~EMB_Music() override;
    static const Text& GetStaticSectionName();
    int32_t Embed_Start() override;
    int32_t Embed_Activate() override;
    // The removal goes out as the embed is deleted, before a new one of the item announces itself.
    void Node_OnGarbage() override;

private:
    void Music_Withdraw();
    int32_t m_ItemId = -1; // as announced
    int32_t m_Announced = 0;
};

// An item that can be picked up: active while its id is above 0.
class EMB_Pickup : public EMB_SectionEmbed
{
    RTTI_DECLARE_CLASS(EMB_Pickup)

public:
    EMB_Pickup();
    ~EMB_Pickup() override;
    static const Text& GetStaticSectionName();
    int32_t Embed_Start() override;
    int32_t Embed_HasAction() override { return m_PickupId > 0 ? 1 : 0; }
    // Sends the pick request through the room session when the scene has one.
    int32_t Embed_Activate() override;

private:
    int32_t m_PickupId = 0;
};

// The "slotpet" section: where in its parent's coordinates the item moves to and looks at, how
// fast, how much it leans into turns, and how it looks. Valid after a complete read.
class EMB_SlotPetMeta : public EMB_Meta
{
public:
    static constexpr float kMinVelocity = 1.0f / 8192.0f;

    // Parses the section when a text changed; the valid flag.
    int32_t Meta_Update() override;
    int32_t Meta_IsValid() const override { return m_Valid; }

    MAT_Vector3 m_MovePoint{0.0f, 0.0f, 0.0f};
    int32_t m_LookType = 2;
    MAT_Vector3 m_LookPoint{0.0f, 0.0f, 0.0f};
    float m_Velocity = 1.0f;
    float m_Gamma = 0.0f;
    int32_t m_Valid = 0;
};

// An item hanging at a slot of its parent visual: hidden until the parent is ready and the item
// chained to it, then it keeps moving to a point around the parent and looking at another one,
// leaning into its turns.
class EMB_SlotPet : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_SlotPet)

public:
    enum : uint32_t
    {
        SF_VALID = 0x1,
        SF_JUMP = 0x2,
        SF_SHOWN = 0x4,
        SF_DIRECTION_STORED = 0x8,
        SF_TARGET_STORED = 0x10,
    };

    EMB_SlotPet();
    ~EMB_SlotPet() override;
    static const Text& GetStaticSectionName();
    int32_t Embed_Start() override;
    int32_t Embed_IsValid() override { return (m_Flags & SF_VALID) ? 1 : 0; }
    int32_t Embed_Handle() override;
    int32_t Embed_GetTag() override { return 1; }

    void SlotPet_MoveBlended();
    void SlotPet_MoveCurved();
    const EMB_SlotPetMeta& SlotPet_GetMeta() const { return m_Meta; }
    uint32_t SlotPet_GetFlags() const { return m_Flags; }

private:
    // The parent's point of the coordinates; false without parent.
    bool SlotPet_ToWorld(const MAT_Vector3& local, MAT_Vector3& out) const;
    // Faces along the direction at once and leans with its horizontal turn.
    void SlotPet_Face(const MAT_Vector3& direction);

    uint32_t m_Flags = 0;
    EMB_SlotPetMeta m_Meta;
    MAT_Vector3 m_LastTarget{0.0f, 0.0f, 0.0f};
    MAT_Vector2 m_LastDirection{0.0f, 0.0f};
};

// An obstacle item: hidden outside the room's edit mode.
class EMB_Obstacle : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_Obstacle)

public:
    EMB_Obstacle();
    ~EMB_Obstacle() override;
    static const Text& GetStaticSectionName();
    int32_t Embed_Start() override;
    int32_t Embed_IsValid() override { return int32_t(m_Flags & 1u); }
    void OnSceneEditModeOnOffImplementation(const EVS_RecordT<int32_t>& record);

private:
    EVS_HandlerTemplate<EMB_Obstacle> m_EditModeHandler;
    uint32_t m_Flags = 0; // bit 0: the visual shows an obstacle item
};
