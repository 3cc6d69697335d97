// The small embeds of a placed item: the touch highlight, door, web link, music, video, pickup,
// text label and pet slot. They keep the state their meta sections give them (set directly until
// the meta sections are read); a door's activation fires its visual's RoomLinkActivated. Main
// thread only.
#pragma once

#include "base/mos_string.h"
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
};

// A door to another room: acts while its id is above 0.
class EMB_Door : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_Door)

public:
    EMB_Door();
    ~EMB_Door() override;
    int32_t Embed_IsValid() override { return m_Valid; }
    int32_t Embed_HasAction() override { return m_DoorId > 0 ? 1 : 0; }
    // Fires the visual's RoomLinkActivated; 1 while valid and active.
    int32_t Embed_Activate() override;
    virtual int32_t Door_GetId() const { return m_DoorId; }
    void Door_Set(int32_t id)
    {
        m_Valid = 1;
        m_DoorId = id;
    }

private:
    int32_t m_Valid = 0;
    int32_t m_DoorId = -1;
};

// The link-carrying kinds: active while the link is not empty.
class EMB_LinkEmbed : public EMB_Embed
{
public:
    using Text = MOS_StringT<24, 1>;
    int32_t Embed_IsValid() override { return m_Valid; }
    int32_t Embed_HasAction() override { return m_Link.StringMemory_IsEmpty() ? 0 : 1; }
    void Link_Set(const Text& link)
    {
        m_Valid = 1;
        m_Link = link;
    }
    const Text& Link_Get() const { return m_Link; }

private:
    int32_t m_Valid = 0;
    Text m_Link;
};

class EMB_WebLink : public EMB_LinkEmbed
{
    RTTI_DECLARE_CLASS(EMB_WebLink)

public:
    EMB_WebLink();
    ~EMB_WebLink() override;
};

class EMB_Music : public EMB_LinkEmbed
{
    RTTI_DECLARE_CLASS(EMB_Music)

public:
    EMB_Music();
    ~EMB_Music() override;
};

class EMB_Video : public EMB_LinkEmbed
{
    RTTI_DECLARE_CLASS(EMB_Video)

public:
    EMB_Video();
    ~EMB_Video() override;
};

// An item that can be picked up: active while its id is above 0.
class EMB_Pickup : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_Pickup)

public:
    EMB_Pickup();
    ~EMB_Pickup() override;
    int32_t Embed_IsValid() override { return m_Valid; }
    int32_t Embed_HasAction() override { return m_PickupId > 0 ? 1 : 0; }
    void Pickup_Set(int32_t id)
    {
        m_Valid = 1;
        m_PickupId = id;
    }

private:
    int32_t m_Valid = 0;
    int32_t m_PickupId = 0;
};

// A text shown in the item's info label while enabled.
class EMB_Label : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_Label)

public:
    using Text = MOS_StringT<24, 1>;
    EMB_Label();
    ~EMB_Label() override;
    int32_t Embed_IsValid() override { return m_Valid; }
    virtual const Text& Label_GetText() const { return m_Text; }
    int32_t Label_IsEnabled() const { return m_Valid; }
    void Label_Set(const Text& text)
    {
        m_Valid = 1;
        m_Text = text;
    }

private:
    int32_t m_Valid = 0;
    Text m_Text;
};

// The pet slot of an item.
class EMB_SlotPet : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_SlotPet)

public:
    EMB_SlotPet();
    ~EMB_SlotPet() override;
    int32_t Embed_IsValid() override { return m_Valid; }
    void SlotPet_SetValid(int32_t valid) { m_Valid = valid; }

private:
    int32_t m_Valid = 0;
};
