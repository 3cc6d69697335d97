#include "scene/embeds/emb_item_embeds.h"

#include "data/jsn_json.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/embeds/emb_back_ground.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"

#include <cmath>
#include <limits>

RTTI_DEFINE_CLASS(EMB_Color, "EMB_Color", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_NPC, "EMB_NPC", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_Label, "EMB_Label", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_Door, "EMB_Door", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_WebLink, "EMB_WebLink", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_Music, "EMB_Music", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_Pickup, "EMB_Pickup", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_SlotPet, "EMB_SlotPet", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_Obstacle, "EMB_Obstacle", EMB_Embed)

#define EMB_ITEM_EMBED_COUNTED(Cls)                                                                          \
    Cls::Cls()                                                                                               \
    {                                                                                                        \
        GetStaticClass()->Class_IncreaseInstanceCount();                                                     \
    }                                                                                                        \
    Cls::~Cls()                                                                                              \
    {                                                                                                        \
        GetStaticClass()->Class_DecreaseInstanceCount();                                                     \
    }

EMB_ITEM_EMBED_COUNTED(EMB_Color)
EMB_ITEM_EMBED_COUNTED(EMB_NPC)
EMB_ITEM_EMBED_COUNTED(EMB_Label)
EMB_ITEM_EMBED_COUNTED(EMB_Door)
EMB_ITEM_EMBED_COUNTED(EMB_WebLink)
EMB_ITEM_EMBED_COUNTED(EMB_Pickup)
EMB_ITEM_EMBED_COUNTED(EMB_SlotPet)
#undef EMB_ITEM_EMBED_COUNTED

EMB_Music::EMB_Music()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Music::~EMB_Music()
{
    Music_Withdraw();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

EMB_Obstacle::EMB_Obstacle()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Obstacle::~EMB_Obstacle()
{
    m_EditModeHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const EMB_Embed::Text& EMB_NPC::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_NPC);
}
const EMB_Embed::Text& EMB_Label::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_LABEL);
}
const EMB_Embed::Text& EMB_Door::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_DOOR);
}
const EMB_Embed::Text& EMB_WebLink::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_WEB_LINK);
}
const EMB_Embed::Text& EMB_Music::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_MUSIC);
}
const EMB_Embed::Text& EMB_Pickup::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_PICKUP);
}
const EMB_Embed::Text& EMB_SlotPet::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_SLOT_PET);
}
const EMB_Embed::Text& EMB_Obstacle::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_OBSTACLE);
}

namespace
{
// The kind's section of the embed's meta as an object. Null when there is no document, and when
// the section is missing or no object, then with the old-template warning unless quiet.
const JSN_Section* ItemSection(const EMB_Embed& embed, int32_t kind, const char* method)
{
    const JSN_Json* document = embed.Embed_GetMetaJson();
    if (!document) return nullptr;
    const JSN_Section::Connector* c = document->Section_FindMember(JSN_ToView(EMB_GetSectionName(kind)));
    if (const JSN_Section* section =
            c ? JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr)
        return section;
    RTTI_Class* cls = embed.GetClass();
    if (method && cls->Class_IsLogEnabled(RTTI_Class::LOG_WARN, cls))
    {
        EMB_Embed::Text line(u"old meta template style no longer supported! ");
        line += document->Json_WriteToString(1);
        cls->Class_Log(RTTI_Class::LOG_WARN, method, MOS_StringTemp(line));
    }
    return nullptr;
}

// A string member; the pooled empty text for another kind or a missing member.
EMB_Embed::Text ItemString(const JSN_Section& section, const char16_t* name)
{
    return section.Section_GetStringOrDefault(MOS_StringTemp(name), EMB_Embed::Text());
}

// An integer member (booleans as 0 and 1); 0 when missing, of another kind or beyond 32 bits.
int32_t ItemInteger(const JSN_Section& section, const char16_t* name)
{
    const int64_t value = section.Section_GetInt(MOS_StringTemp(name), 0, 1);
    return value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()
               ? 0
               : int32_t(value);
}

// The ASCII letters A to Z in either case; the link at least as long as the prefix.
bool LinkHasPrefix(const EMB_Embed::Text& link, const char* prefix)
{
    const int32_t length = int32_t(std::char_traits<char>::length(prefix));
    if (link.StringMemory_GetLength() < length) return false;
    return MOS_StringTemp(link.StringMemory_GetText(), length)
               .StringTemp_CompareNoCaseChars(MOS_CStringTemp{prefix, length}) == 0;
}
} // namespace

// ---- NPC ----

int32_t EMB_NPC::Embed_Start()
{
    const JSN_Section* section = ItemSection(*this, EMB_KIND_NPC, nullptr);
    if (!section) return 0;
    m_Flags = 1;
    const Text slots = ItemString(*section, u"slots");
    const Text face = ItemString(*section, u"face");
    SGS_Visual* visual = Embed_GetVisual();
    if (auto* data = visual ? dynamic_cast<SGS_VisualData*>(visual->Visual_GetDataNode()) : nullptr)
    {
        data->VisualData_SetFace(face, 0);
        data->VisualData_SetAttachmentString(slots);
    }
    return Embed_IsValid();
}

// ---- label ----

int32_t EMB_Label::Embed_Start()
{
    const JSN_Section* section = ItemSection(*this, EMB_KIND_LABEL, "EMB_Label::Embed_Start");
    if (!section) return 0;
    m_Flags = 1;
    m_Text = ItemString(*section, u"text");
    if (SGS_Visual* visual = Embed_GetVisual()) visual->Visual_UpdateInfoLabel();
    return Embed_IsValid();
}

// ---- door ----

int32_t EMB_Door::Embed_Start()
{
    const JSN_Section* section = ItemSection(*this, EMB_KIND_DOOR, "EMB_Door::Embed_Start");
    if (!section) return 0;
    m_Flags = 1;
    m_DoorId = ItemInteger(*section, u"id");
    return Embed_IsValid();
}

int32_t EMB_Door::Embed_Activate()
{
    if (!Embed_IsValid() || !Embed_HasAction()) return 0;
    if (SGS_Visual* visual = Embed_GetVisual();
        visual && visual->RoomLinkActivated.Event_GetHandlerCount() > 0)
        visual->RoomLinkActivated.Event_Fire();
    const SGS_SceneServices& services = SGS_GetSceneServices();
    if (SGS_Scene* scene = Embed_GetScene(); scene && services.sceneRequestReceived)
        services.sceneRequestReceived(Text(scene->Node_GetName()), m_DoorId);
    return 1;
}

// ---- web link and music ----

int32_t EMB_LinkEmbed::Link_Read(int32_t kind, const char* method)
{
    const JSN_Section* section = ItemSection(*this, kind, method);
    if (!section) return 0;
    m_Flags = 1;
    m_Link = ItemString(*section, u"url");
    return 1;
}

int32_t EMB_WebLink::Embed_Start()
{
    Link_Read(EMB_KIND_WEB_LINK, "EMB_WebLink::Embed_Start");
    return Embed_IsValid();
}

int32_t EMB_WebLink::Embed_Activate()
{
    if (!Embed_IsValid() || !Embed_HasAction()) return 0;
    if (!LinkHasPrefix(m_Link, "https:") && !LinkHasPrefix(m_Link, "http:") && !LinkHasPrefix(m_Link, "www."))
        return 0;
    const SGS_SceneServices& services = SGS_GetSceneServices();
    if (services.openInWebBrowserSecure) services.openInWebBrowserSecure(m_Link, 0);
    return 1;
}

int32_t EMB_Music::Embed_Start()
{
    if (!Link_Read(EMB_KIND_MUSIC, "EMB_Music::Embed_Start")) return 0;
    m_ItemId = Embed_GetObjectId();
    const SGS_SceneServices& services = SGS_GetSceneServices();
    m_Announced = 1;
    if (services.musicItemAdded) services.musicItemAdded(m_ItemId, m_Link);
    return Embed_IsValid();
}

int32_t EMB_Music::Embed_Activate()
{
    if (!Embed_IsValid() || !Embed_HasAction()) return 0;
    SGS_Scene* scene = Embed_GetScene();
    if (!scene) return 1;
    if (scene->Scene_GetMusicPlaying() == m_ItemId)
        scene->Scene_RequestMusic(-1, Text());
    else
        scene->Scene_RequestMusic(m_ItemId, m_Link);
    return 1;
}

void EMB_Music::Node_OnGarbage()
{
    Music_Withdraw();
    EMB_LinkEmbed::Node_OnGarbage();
}

void EMB_Music::Music_Withdraw()
{
    if (!m_Announced) return;
    m_Announced = 0;
    const SGS_SceneServices& services = SGS_GetSceneServices();
    if (services.musicItemRemoved) services.musicItemRemoved(m_ItemId);
}

// ---- pickup ----

int32_t EMB_Pickup::Embed_Start()
{
    const JSN_Section* section = ItemSection(*this, EMB_KIND_PICKUP, "EMB_Pickup::Embed_Start");
    if (!section) return 0;
    m_Flags = 1;
    m_PickupId = ItemInteger(*section, u"id");
    return Embed_IsValid();
}

int32_t EMB_Pickup::Embed_Activate()
{
    if (!Embed_IsValid() || !Embed_HasAction()) return 0;
    SGS_Scene* scene = Embed_GetScene();
    if (SGS_RoomSession* session =
            scene ? SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController()) : nullptr)
        session->RoomSession_PickItem(m_PickupId);
    return 1;
}

// ---- obstacle ----

int32_t EMB_Obstacle::Embed_Start()
{
    SGS_Visual* visual = Embed_GetVisual();
    if (visual && visual->Visual_GetKind() == SGS_Visual::VK_OBSTACLE)
        m_Flags |= 1u;
    else
        m_Flags &= ~1u;
    if (!(m_Flags & 1u)) return 0;
    if (SGS_Scene* scene = Embed_GetScene())
    {
        if (scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE)
            visual->Member_Show(0.0f, 0.0f);
        else
            visual->Member_Hide(0.0f, 0.0f);
        EVS_Connect(scene->SceneEditModeOnOff, scene, this, m_EditModeHandler,
                    &EMB_Obstacle::OnSceneEditModeOnOffImplementation);
    }
    return 1;
}

void EMB_Obstacle::OnSceneEditModeOnOffImplementation(const EVS_RecordT<int32_t>& record)
{
    SGS_Visual* visual = Embed_GetVisual();
    if (!visual) return;
    if (record.Arg<0>())
        visual->Member_Show(0.0f, 0.0f);
    else
        visual->Member_Hide(0.0f, 0.0f);
}

// ---- colour ----

float EMB_Color::Color_Now() const
{
    SGS_Scene* scene = Embed_GetScene();
    return scene ? scene->Scene_GetTime() : 0.0f;
}

void EMB_Color::Color_Pulse(int32_t count, float amplitude, float period)
{
    m_Flags &= ~uint32_t(CF_RUNNING);
    if (count < 1 || !(amplitude > 0.0f) || !(period > 0.0f)) return;
    m_Flags |= CF_RUNNING;
    m_PulseStart = Color_Now();
    m_PulseEnd = m_PulseStart + float(count) * period;
    m_PulseRate = MAT_kPi / period;
    m_PulseAmplitude = amplitude;
}

void EMB_Color::Color_PulseEndless(int32_t on, float amplitude, float period)
{
    m_Flags &= ~uint32_t(CF_RUNNING);
    if (!on || !(amplitude > 0.0f) || !(period > 0.0f)) return;
    m_Flags |= CF_RUNNING;
    m_PulseStart = Color_Now();
    m_PulseEnd = std::numeric_limits<float>::max();
    m_PulseRate = MAT_kPi / period;
    m_PulseAmplitude = amplitude;
}

PIG_Color::RGBA_F32 EMB_Color::Color_GetColor()
{
    const float now = Color_Now();
    if ((m_Flags & CF_RUNNING) && now < m_PulseEnd)
    {
        const float s = std::sin((now - m_PulseStart) * m_PulseRate);
        const float v = s * s * m_PulseAmplitude;
        return {v, v, v, 0.0f};
    }
    m_Flags &= ~uint32_t(CF_RUNNING);
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

int32_t EMB_Color::Color_Reset()
{
    if (SGS_Visual* visual = Embed_GetVisual()) visual->Member_SetColor({0.0f, 0.0f, 0.0f, 0.0f}, 1);
    m_Flags = 0;
    return 0;
}

int32_t EMB_Color::Embed_Handle()
{
    SGS_Visual* visual = Embed_GetVisual();
    SGS_Scene* scene = Embed_GetScene();
    if (!(m_Flags & CF_CHECKED))
    {
        m_Flags |= CF_CHECKED;
        if (!visual || !scene) return Color_Reset();
        // A floor showing a placed item never glows in a scene with a grid.
        if (scene->Scene_GetGrid() && visual->Visual_GetKind() == SGS_Visual::VK_FLOOR &&
            visual->Visual_GetObjectData())
            return Color_Reset();
        if (EMB_HasBackGround(visual->Visual_GetEmbeds(0)) &&
            !(scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE))
            return Color_Reset();
        if (visual->Member_IsBackground()) return Color_Reset();
        m_Flags |= CF_ACTIVE;
    }
    else if (!(m_Flags & CF_ACTIVE))
        return Color_Reset();
    if (!visual || !scene) return Color_Reset();
    if (!(m_Flags & CF_CLICKABLE_ASKED))
    {
        m_Flags |= CF_CLICKABLE_ASKED;
        if (visual->Visual_IsInteractive() == 1)
            m_Flags |= CF_CLICKABLE;
        else
            m_Flags &= ~uint32_t(CF_CLICKABLE);
    }
    const uint32_t touched = visual->Member_GetChannel(SGS_Member::CH_TOUCHED).state;
    const uint32_t picked = visual->Member_GetChannel(SGS_Member::CH_PICKED).state;
    if (m_Flags & CF_CLICKABLE)
    {
        if (touched == SGS_Member::ST_ENTERED)
            Color_PulseEndless(1, 0.4f, 0.5f);
        else if (touched == SGS_Member::ST_LEFT && (m_Flags & CF_RUNNING))
            Color_PulseEndless(0, 0.0f, 0.0f);
    }
    const auto held = [](uint32_t state)
    { return state == SGS_Member::ST_ENTERED || state == SGS_Member::ST_REPEATED; };
    if (!(m_Flags & CF_RUNNING) && !held(touched) && !held(picked)) return Color_Reset();
    PIG_Color::RGBA_F32 color = Color_GetColor();
    if (held(picked) && !scene->Scene_GetPick().ScenePick_IsDown(0))
    {
        color.r += 0.1f;
        color.g += 0.1f;
        color.b += 0.1f;
    }
    visual->Member_SetColor(color, 1);
    return 1;
}
