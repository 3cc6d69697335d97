// The small embeds of a placed item: the touch highlight, and the kinds that read their section
// of the item's meta at their start: NPC look ("npc"), text label ("label"), door ("door"), web
// link ("web"), music source ("music"), pickup ("pickup"), the pet slot, and the
// obstacle that is only shown while the room is edited. The door, web link, music and pickup act
// when the item is clicked. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "scene/embeds/emb_embed.h"

#include <cstdint>

// The highlight of a touched visual.
class EMB_Color : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_Color)

public:
    EMB_Color();
    ~EMB_Color() override;
    int32_t Embed_IsValid() override { return 1; }
    // An endless pulse of the highlight (on or off) at the intensity and speed; the glow itself
    // comes with the colour glow.
    void Color_PulseEndless(int32_t on, float intensity, float speed)
    {
        m_Pulse = on ? 1 : 0;
        m_PulseIntensity = intensity;
        m_PulseSpeed = speed;
    }
    // A flash of count pulses of the period (seconds) each at the intensity; drawn with the colour
    // glow.
    void Color_Pulse(int32_t count, float intensity, float period)
    {
        m_PulseCount = count;
        m_PulseIntensity = intensity;
        m_PulsePeriod = period;
    }
    int32_t Color_GetPulseCount() const { return m_PulseCount; }
    float Color_GetPulsePeriod() const { return m_PulsePeriod; }
    int32_t Color_IsPulsing() const { return m_Pulse; }
    float Color_GetPulseIntensity() const { return m_PulseIntensity; }
    float Color_GetPulseSpeed() const { return m_PulseSpeed; }

private:
    int32_t m_Pulse = 0;
    float m_PulseIntensity = 0.0f;
    float m_PulseSpeed = 0.0f;
    int32_t m_PulseCount = 0;
    float m_PulsePeriod = 0.0f;
};

// The kinds of one meta section: valid once the section was read.
class EMB_SectionEmbed : public EMB_Embed
{
public:
    int32_t Embed_IsValid() override { return int32_t(m_Flags); }

protected:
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

// The pet slot of an item.
class EMB_SlotPet : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_SlotPet)

public:
    EMB_SlotPet();
    ~EMB_SlotPet() override;
    static const Text& GetStaticSectionName();
    int32_t Embed_IsValid() override { return m_Valid; }
    void SlotPet_SetValid(int32_t valid) { m_Valid = valid; }

private:
    int32_t m_Valid = 0;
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
