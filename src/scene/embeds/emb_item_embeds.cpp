/*
 * Implements the embeds that give a placed object one behaviour each, configured by its own
 * section of the object's meta. Most read that section in Embed_Start through SectionEmbed_Read,
 * keep a text, link or id, and act on it in Embed_Activate by calling the scene, its events or the
 * room session. The obstacle reads no section: it goes by the kind of its visual and follows the
 * scene's edit mode. The colour embed and the slot pet work in Embed_Handle instead, where they
 * test their flags and the current scene state on each call, one to set a glow colour and the
 * other to steer a body towards points given relative to its parent.
 */
#include "scene/embeds/emb_item_embeds.h"

#include "data/jsn_json.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/embeds/emb_back_ground.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_events.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_visual_graph.h"

#include <algorithm>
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
    // Covers an embed destroyed without Node_OnGarbage; if that has run, m_Announced is already 0
    // and nothing is sent twice.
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

// These names come from the same lookup by kind that ItemSection uses, so the name a class reports
// and the section it reads cannot drift apart.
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
    // No document means no warning either, since there is no old template to warn about.
    if (!document) return nullptr;
    const JSN_Section::Connector* c = document->Section_FindMember(JSN_ToView(EMB_GetSectionName(kind)));
    if (const JSN_Section* section =
            c ? JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr)
        return section;
    // A null method name is the quiet mode; the NPC embed uses it.
    if (method) embed.Embed_WarnOldMetaStyle(method, *document);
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
    // Read at 64 bits so the range can be tested before narrowing: 3000000000 is caught and gives
    // 0 instead of turning into some other 32-bit number.
    const int64_t value = section.Section_GetInt(MOS_StringTemp(name), 0, 1);
    return value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()
               ? 0
               : int32_t(value);
}

// The ASCII letters A to Z in either case; the link at least as long as the prefix.
bool LinkHasPrefix(const EMB_Embed::Text& link, const char* prefix)
{
    const int32_t length = int32_t(std::char_traits<char>::length(prefix));
    // Must come before the comparison, which looks at exactly as many characters as the prefix has
    // and would run past a shorter link.
    if (link.StringMemory_GetLength() < length) return false;
    return MOS_StringTemp(link.StringMemory_GetText(), length)
               .StringTemp_CompareNoCaseChars(MOS_CStringTemp{prefix, length}) == 0;
}
} // namespace

// Marks the embed by setting the whole of m_Flags to 1 once the section is found. When it is not
// found, the flags stay as they were and the caller gets null.
const JSN_Section* EMB_SectionEmbed::SectionEmbed_Read(int32_t kind, const char* method)
{
    const JSN_Section* section = ItemSection(*this, kind, method);
    if (section) m_Flags = 1;
    return section;
}

// ---- NPC ----

int32_t EMB_NPC::Embed_Start()
{
    const JSN_Section* section = SectionEmbed_Read(EMB_KIND_NPC, nullptr);
    if (!section) return 0;
    const Text slots = ItemString(*section, u"slots");
    const Text face = ItemString(*section, u"face");
    SGS_Visual* visual = Embed_GetVisual();
    // The strings go to the visual's data node, and only if that node is an SGS_VisualData.
    // Otherwise they are dropped, and the result is still that of Embed_IsValid.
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
    const JSN_Section* section = SectionEmbed_Read(EMB_KIND_LABEL, "EMB_Label::Embed_Start");
    if (!section) return 0;
    m_Text = ItemString(*section, u"text");
    // Asked for after m_Text is set, so that an update which reads the text finds the new one.
    if (SGS_Visual* visual = Embed_GetVisual()) visual->Visual_UpdateInfoLabel();
    return Embed_IsValid();
}

// ---- door ----

int32_t EMB_Door::Embed_Start()
{
    const JSN_Section* section = SectionEmbed_Read(EMB_KIND_DOOR, "EMB_Door::Embed_Start");
    if (!section) return 0;
    // A missing or unusable id becomes 0 and does not make the start fail.
    m_DoorId = ItemInteger(*section, u"id");
    return Embed_IsValid();
}

// Listeners on the visual and the scene events are both told; one does not replace the other. The
// result is 1 even when there is no scene or no events object to receive the request.
int32_t EMB_Door::Embed_Activate()
{
    if (!Embed_IsValid() || !Embed_HasAction()) return 0;
    if (SGS_Visual* visual = Embed_GetVisual();
        visual && visual->RoomLinkActivated.Event_GetHandlerCount() > 0)
        visual->RoomLinkActivated.Event_Fire();
    SGS_SceneEvents* events = SGS_SceneEvents::Role_Get();
    if (SGS_Scene* scene = Embed_GetScene(); scene && events)
        events->SceneEvents_SceneRequestReceived(Text(scene->Node_GetName()), m_DoorId);
    return 1;
}

// ---- web link and music ----

int32_t EMB_LinkEmbed::Link_Read(int32_t kind, const char* method)
{
    const JSN_Section* section = SectionEmbed_Read(kind, method);
    if (!section) return 0;
    m_Link = ItemString(*section, u"url");
    return 1;
}

int32_t EMB_WebLink::Embed_Start()
{
    // The result can be ignored because Embed_IsValid gives the answer below.
    Link_Read(EMB_KIND_WEB_LINK, "EMB_WebLink::Embed_Start");
    return Embed_IsValid();
}

int32_t EMB_WebLink::Embed_Activate()
{
    if (!Embed_IsValid() || !Embed_HasAction()) return 0;
    // Any other start of the link is refused with 0 and nothing is opened. Both schemes have to be
    // listed, as "http:" does not match "https:": the fifth character differs. Case does not
    // matter, so "HTTPS:" passes.
    if (!LinkHasPrefix(m_Link, "https:") && !LinkHasPrefix(m_Link, "http:") && !LinkHasPrefix(m_Link, "www."))
        return 0;
    if (SGS_SceneEvents* events = SGS_SceneEvents::Role_Get())
        events->SceneEvents_OpenInWebBrowserSecure(m_Link, 0);
    return 1;
}

int32_t EMB_Music::Embed_Start()
{
    if (!Link_Read(EMB_KIND_MUSIC, "EMB_Music::Embed_Start")) return 0;
    // The id is kept so that the removal names the same item as the announcement, even when the
    // object can no longer be asked.
    m_ItemId = Embed_GetObjectId();
    m_Announced = 1;
    if (SGS_SceneEvents* events = SGS_SceneEvents::Role_Get())
        events->SceneEvents_MusicItemAdded(m_ItemId, m_Link);
    return Embed_IsValid();
}

// Works as a switch. If item 12 is playing and this is item 12, the request is -1 with an empty
// link; if item 7 is playing, item 12 is requested with its own link. Without a scene it still
// returns 1.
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
    // Withdrawn before the base class clean-up; the later call from the destructor then finds
    // nothing to do.
    Music_Withdraw();
    EMB_LinkEmbed::Node_OnGarbage();
}

void EMB_Music::Music_Withdraw()
{
    if (!m_Announced) return;
    // Cleared before the event goes out, so a call that comes back in through a listener returns
    // at once.
    m_Announced = 0;
    if (SGS_SceneEvents* events = SGS_SceneEvents::Role_Get()) events->SceneEvents_MusicItemRemoved(m_ItemId);
}

// ---- pickup ----

int32_t EMB_Pickup::Embed_Start()
{
    const JSN_Section* section = SectionEmbed_Read(EMB_KIND_PICKUP, "EMB_Pickup::Embed_Start");
    if (!section) return 0;
    m_PickupId = ItemInteger(*section, u"id");
    return Embed_IsValid();
}

// The pick goes through the session of the scene's room controller. Without a scene or session
// nothing is picked, yet the activation still counts as handled.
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
    // Only the lowest flag bit is set or cleared, according to the kind of visual; the other bits
    // are kept.
    if (visual && visual->Visual_GetKind() == SGS_Visual::VK_OBSTACLE)
        m_Flags |= 1u;
    else
        m_Flags &= ~1u;
    // Past this point the visual cannot be null, because the bit is set only when there is one.
    if (!(m_Flags & 1u)) return 0;
    if (SGS_Scene* scene = Embed_GetScene())
    {
        // The current mode is applied by hand, since the event connected below only tells of
        // switches that come later.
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
    // A non-zero argument means edit mode is on, the only time an obstacle is seen.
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

// The running flag is cleared first, so switching off and bad values both stop a running pulse.
// The negated tests also turn away NaN. A count of 0 or less means no end.
void EMB_Color::Color_StartPulse(bool on, int32_t count, float amplitude, float period)
{
    m_Flags &= ~uint32_t(CF_RUNNING);
    if (!on || !(amplitude > 0.0f) || !(period > 0.0f)) return;
    m_Flags |= CF_RUNNING;
    m_PulseStart = Color_Now();
    m_PulseEnd = count > 0 ? m_PulseStart + float(count) * period : std::numeric_limits<float>::max();
    // With half a turn of the sine per period, its square rises and falls once in each. A period
    // of 0.5 peaks 0.25 after the start and is back at 0 at 0.5; with a count of 3 the pulse ends
    // at 1.5, where the glow is 0, so it stops without a jump.
    m_PulseRate = MAT_kPi / period;
    m_PulseAmplitude = amplitude;
}

void EMB_Color::Color_Pulse(int32_t count, float amplitude, float period)
{
    // A count below 1 has to switch the pulse off here, because Color_StartPulse would take it as
    // endless.
    Color_StartPulse(count >= 1, count, amplitude, period);
}

void EMB_Color::Color_PulseEndless(int32_t on, float amplitude, float period)
{
    Color_StartPulse(on != 0, 0, amplitude, period);
}

// Not a pure getter: once the end time is reached it also clears the running flag. The alpha stays
// 0 in either case.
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

// Clears every flag, not just the pulse, so the next Embed_Handle examines the visual again and
// asks anew whether it is interactive. The 0 is returned for Embed_Handle to pass on.
int32_t EMB_Color::Color_Reset()
{
    if (SGS_Visual* visual = Embed_GetVisual()) visual->Member_SetColor({0.0f, 0.0f, 0.0f, 0.0f}, 1);
    m_Flags = 0;
    return 0;
}

// Returns 1 while a glow colour is being set and 0 after a reset. The scene and visual checks are
// made once and remembered in the flags until Color_Reset drops them.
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
        // An object with a background embed glows only in edit mode.
        if (EMB_HasBackGround(visual->Visual_GetEmbeds(0)) &&
            !(scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE))
            return Color_Reset();
        if (visual->Member_IsBackground()) return Color_Reset();
        m_Flags |= CF_ACTIVE;
    }
    else if (!(m_Flags & CF_ACTIVE))
        return Color_Reset();
    if (!visual || !scene) return Color_Reset();
    // Asked once and remembered, so a change in interactivity is noticed only after the next
    // reset.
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
    // Only an interactive object pulses under the pointer: entering starts an endless pulse and
    // leaving stops it.
    if (m_Flags & CF_CLICKABLE)
    {
        if (touched == SGS_Member::ST_ENTERED)
            Color_PulseEndless(1, 0.4f, 0.5f);
        else if (touched == SGS_Member::ST_LEFT && (m_Flags & CF_RUNNING))
            Color_PulseEndless(0, 0.0f, 0.0f);
    }
    const auto held = [](uint32_t state)
    { return state == SGS_Member::ST_ENTERED || state == SGS_Member::ST_REPEATED; };
    // Nothing pulses and nothing is held, so the glow is taken away. While touched or picked the
    // flags survive, even for an object that does not pulse.
    if (!(m_Flags & CF_RUNNING) && !held(touched) && !held(picked)) return Color_Reset();
    PIG_Color::RGBA_F32 color = Color_GetColor();
    // Added on top of the pulse: at its peak of 0.4 a picked object reaches 0.5 in each colour
    // channel.
    if (held(picked) && !scene->Scene_GetPick().ScenePick_IsDown(0))
    {
        color.r += 0.1f;
        color.g += 0.1f;
        color.b += 0.1f;
    }
    visual->Member_SetColor(color, 1);
    return 1;
}

// ---- slot pet ----

namespace
{
// Compared with squared lengths it stands for a length of 1/1024; in the test for a moved target
// it is a distance along one axis.
constexpr float kSlotPetSmall = 1.0f / 1048576.0f;

// Elements 0 to 2 of the array member (a missing one or one that is no number counts 0); false
// when the member is no array.
bool SlotPetReadPoint(const JSN_Section& section, const char16_t* name, MAT_Vector3& out)
{
    const JSN_Section::Connector* c = section.Section_FindMember(MOS_StringTemp(name));
    const JSN_Array* array =
        c ? JSN_Node::Node_AsArray(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
    if (!array) return false;
    float v[3] = {0.0f, 0.0f, 0.0f};
    // A short array leaves the rest at 0, so [1, 2] gives {1, 2, 0}; elements after the third are
    // ignored.
    for (int32_t i = 0; i < 3 && i < array->Node_GetCount(); ++i)
    {
        const JSN_Value* value = JSN_Node::Node_AsValue(array->Array_GetNode(i));
        if (!value) continue;
        if (value->Value_GetKind() == JSN_Value::KIND_INTEGER)
            v[i] = float(value->Value_GetInteger());
        else if (value->Value_GetKind() == JSN_Value::KIND_NUMBER)
            v[i] = float(value->Value_GetNumber());
    }
    out = {v[0], v[1], v[2]};
    return true;
}

// A vector too short to have a direction is replaced by the fallback. The fallback is not tested
// in turn, so a zero one comes back as zero, without a division. For example, {0, 3, 4} has length
// 5 and becomes {0, 0.6, 0.8}.
MAT_Vector3 SlotPetNormalized(const MAT_Vector3& v, const MAT_Vector3& fallback)
{
    const float l2 = v.Vector3_GetLengthSquared();
    const MAT_Vector3 use = l2 <= kSlotPetSmall ? fallback : v;
    const float l = std::sqrt(use.Vector3_GetLengthSquared());
    return l > 0.0f ? use * (1.0f / l) : use;
}

// Takes a body out of path mode before a new target is set. A body in any other mode is left
// untouched.
void SlotPetPathOff(ADY_Body* body)
{
    if (body->Body_GetPositionMode() != ADY_Body::PM_PATH) return;
    body->Body_SetPositionMode(ADY_Body::PM_CHANNELS);
    body->Body_UpdateMovementOnOff(0);
}
} // namespace

int32_t EMB_SlotPetMeta::Meta_Update()
{
    // An unchanged meta that has been read before answers with the stored result, which keeps the
    // call in each Embed_Handle cheap.
    if (!(m_State & STATE_CHANGED) && m_Document) return m_Valid;
    // Cleared up front, so each early return below leaves the meta invalid.
    m_Valid = 0;
    if (!UGT_Meta::Meta_Update()) return 0;
    const JSN_Section::Connector* c =
        m_Document->Section_FindMember(JSN_ToView(EMB_SlotPet::GetStaticSectionName()));
    const JSN_Section* section =
        c ? JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
    if (!section) return 0;
    // The lower limit matters because both ways of moving divide by the velocity.
    m_Velocity = std::max(section->Section_GetFloat(MOS_StringTemp(u"velocity"), 1.0f, 1), kMinVelocity);
    m_Gamma = section->Section_GetFloat(MOS_StringTemp(u"gamma"), 0.0f, 1);
    // Both points are required. A missing looktype, by contrast, reads as 0 and selects the
    // blended movement.
    if (!SlotPetReadPoint(*section, u"movepos", m_MovePoint)) return 0;
    m_LookType = ItemInteger(*section, u"looktype");
    if (!SlotPetReadPoint(*section, u"lookpos", m_LookPoint)) return 0;
    m_Valid = 1;
    return 1;
}

// Only prepares the pet: it starts out hidden, and Embed_Handle shows it once it hangs on its
// parent.
int32_t EMB_SlotPet::Embed_Start()
{
    m_Flags &= ~SF_VALID;
    SGS_Visual* visual = Embed_GetVisual();
    if (!visual) return 0;
    EMB_Meta::Meta_FillFromVisual(visual, m_Meta, 0);
    if (!m_Meta.Meta_IsValid()) return 0;
    m_Flags |= SF_VALID;
    m_Flags &= ~SF_SHOWN;
    visual->Member_Hide(0.0f, 0.0f);
    return 1;
}

// Takes the point along the three axes of the visual that owns the parent graph and adds its
// origin. With that visual at {10, 0, 0} and unrotated axes, {0, 0, 2} becomes {10, 0, 2}. It
// gives false while there is no parent, and the callers then skip the movement.
bool EMB_SlotPet::SlotPet_ToWorld(const MAT_Vector3& local, MAT_Vector3& out) const
{
    SGS_Visual* visual = Embed_GetVisual();
    SGS_VisualGraph* parent = visual ? visual->Visual_GetGraph()->VisualGraph_GetParent() : nullptr;
    SGS_Visual* owner = parent ? parent->VisualGraph_GetOwner() : nullptr;
    if (!owner) return false;
    const MAT_CoordinateSystem& world = owner->Body_GetWorld();
    out = world.origin + world.axes.row[0] * local.x + world.axes.row[1] * local.y +
          world.axes.row[2] * local.z;
    return true;
}

int32_t EMB_SlotPet::Embed_Handle()
{
    if (!(m_Flags & SF_VALID)) return 1;
    SGS_Visual* visual = Embed_GetVisual();
    if (!visual) return 1;
    // A meta that changed is read again; an invalid one leaves the embed inactive.
    EMB_Meta::Meta_FillFromVisual(visual, m_Meta, 0);
    if (!m_Meta.Meta_IsValid()) return 1;
    if (!(m_Flags & SF_SHOWN))
    {
        visual->Member_Hide(0.0f, 0.0f);
        SGS_VisualGraph* graph = visual->Visual_GetGraph();
        // A chain still pending is pushed on here, and the state is read again below, so the pet
        // can appear in this same call.
        if (graph->VisualGraph_GetState() == SGS_VisualGraph::CS_PENDING) graph->VisualGraph_ChainToParent();
        SGS_VisualGraph* parent = graph->VisualGraph_GetParent();
        SGS_Visual* owner = parent ? parent->VisualGraph_GetOwner() : nullptr;
        // All of this must hold before the pet is shown; until then each call hides it and tries
        // again.
        if (!owner || !owner->Visual_CanBeRendered() ||
            graph->VisualGraph_GetState() != SGS_VisualGraph::CS_CHAINED ||
            graph->VisualGraph_GetLinkMode() != SGS_VisualGraph::kLinkModeInf)
            return 1;
        // The jump flag makes the first move land on the target at once, so the pet does not fly
        // in from where it was created.
        m_Flags |= SF_JUMP | SF_SHOWN;
        visual->Member_Show(0.2f, 0.0f);
    }
    // Any look type other than 0 and 1 leaves the pet shown but does not move it.
    if (m_Meta.m_LookType == 0)
        SlotPet_MoveBlended();
    else if (m_Meta.m_LookType == 1)
        SlotPet_MoveCurved();
    return 1;
}

// Turns the body towards a direction and leans it into the turn. The visual is not checked here;
// both callers have already passed SlotPet_ToWorld, which fails without one.
void EMB_SlotPet::SlotPet_Face(const MAT_Vector3& direction)
{
    SGS_Visual* visual = Embed_GetVisual();
    ADY_Body* body = visual->Body_GetDynamics();
    const MAT_Vector3 pos = visual->Body_GetWorld().origin;
    if (body->Body_GetRotationMode() != ADY_Body::RM_LOOK_AT)
    {
        body->Body_SetRotationMode(ADY_Body::RM_LOOK_AT);
        body->Body_UpdateMovementOnOff(0);
    }
    body->Body_SetLookAtBlend(0.0f);
    // The direction is only an offset from the present position, so it need not have unit length.
    body->Body_SetLookAtPoint(pos + direction, 0, 0.0f);
    const float hx = direction.x, hy = direction.y;
    const float h2 = hx * hx + hy * hy;
    // Straight up or down there is no heading to compare, so the roll target and the stored
    // heading stay.
    if (h2 <= kSlotPetSmall) return;
    const float hl = std::sqrt(h2);
    const MAT_Vector2 h{hx / hl, hy / hl};
    // The first heading is compared with itself, which gives no roll.
    if (!(m_Flags & SF_DIRECTION_STORED))
    {
        m_Flags |= SF_DIRECTION_STORED;
        m_LastDirection = h;
    }
    // The bracket is the sine of the angle turned since the last call. From {1, 0} to {0.6, 0.8}
    // it is 0.8, so the roll target is -0.8 times gamma; straight flight gives 0, and so does a
    // gamma of 0.
    body->Body_SetTargetRoll(-(h.y * m_LastDirection.x - h.x * m_LastDirection.y) * m_Meta.m_Gamma, 0, 0.0f);
    m_LastDirection = h;
}

void EMB_SlotPet::SlotPet_MoveBlended()
{
    SGS_Visual* visual = Embed_GetVisual();
    MAT_Vector3 target, lookPoint;
    if (!SlotPet_ToWorld(m_Meta.m_MovePoint, target) || !SlotPet_ToWorld(m_Meta.m_LookPoint, lookPoint))
        return;
    ADY_Body* body = visual->Body_GetDynamics();
    const MAT_CoordinateSystem& world = visual->Body_GetWorld();
    const MAT_Vector3 pos = world.origin;
    const MAT_Vector3 fwd = world.axes.row[1];
    if (!(m_Flags & SF_TARGET_STORED))
    {
        m_Flags |= SF_TARGET_STORED;
        m_LastTarget = {0.0f, 0.0f, 0.0f};
    }
    // A new move is issued only when the target has shifted on some axis; otherwise every call
    // would restart the one under way.
    if (std::fabs(target.x - m_LastTarget.x) > kSlotPetSmall ||
        std::fabs(target.y - m_LastTarget.y) > kSlotPetSmall ||
        std::fabs(target.z - m_LastTarget.z) > kSlotPetSmall)
    {
        m_LastTarget = target;
        float duration = std::max(m_Meta.m_Velocity,
                                  std::sqrt((target - pos).Vector3_GetLengthSquared()) / m_Meta.m_Velocity);
        SlotPetPathOff(body);
        // Used up by the first move issued, which gets a duration of 0 in place of the computed
        // one.
        if (m_Flags & SF_JUMP)
        {
            m_Flags &= ~SF_JUMP;
            duration = 0.0f;
        }
        body->Body_SetTargetPosition(target, 0, duration);
    }
    // If the look point lies at the pet's own position there is no direction to it, and the
    // current forward axis is kept.
    const MAT_Vector3 look = SlotPetNormalized(lookPoint - pos, fwd);
    const MAT_Vector3 velocity = body->Body_GetPositionSlopes(0);
    const float speed = std::sqrt(velocity.Vector3_GetLengthSquared());
    const MAT_Vector3 v = SlotPetNormalized(velocity, fwd);
    // At rest the pet faces the look point, at full velocity the way it flies, and in between a
    // mix: with velocity 2 and a speed of 1, k is 0.5, halfway between the two.
    const float k = std::min(speed / m_Meta.m_Velocity, 1.0f);
    SlotPet_Face(look + (v - look) * k);
}

// Unlike the blended movement, this sets the target anew in each call, so the curve always starts
// from the present position and slope.
void EMB_SlotPet::SlotPet_MoveCurved()
{
    SGS_Visual* visual = Embed_GetVisual();
    MAT_Vector3 target, lookPoint;
    if (!SlotPet_ToWorld(m_Meta.m_MovePoint, target) || !SlotPet_ToWorld(m_Meta.m_LookPoint, lookPoint))
        return;
    ADY_Body* body = visual->Body_GetDynamics();
    const MAT_CoordinateSystem& world = visual->Body_GetWorld();
    const MAT_Vector3 pos = world.origin;
    const float d = std::sqrt((target - pos).Vector3_GetLengthSquared());
    const float duration = d / m_Meta.m_Velocity;
    const MAT_Vector3 toLook = lookPoint - target;
    const float l2 = toLook.Vector3_GetLengthSquared();
    // The end slope points from the target to the look point, and its length equals the duration:
    // at velocity 2 and distance 6 both are 3. A look point almost on the target is left unscaled,
    // which avoids dividing by nearly zero.
    const MAT_Vector3 endVelocity = l2 <= kSlotPetSmall ? toLook : toLook * (duration / std::sqrt(l2));
    SlotPetPathOff(body);
    if (m_Flags & SF_JUMP)
    {
        m_Flags &= ~SF_JUMP;
        body->Body_SetTargetPosition(target, 0, 0.0f);
    }
    else
        body->Body_SetTargetPositionWithSlope(target, endVelocity, duration);
    const MAT_Vector3 look = SlotPetNormalized(lookPoint - pos, world.axes.row[1]);
    // The pet faces along its flight, and towards the look point only when it hardly moves.
    const MAT_Vector3 v = SlotPetNormalized(body->Body_GetPositionSlopes(0), look);
    SlotPet_Face(v);
}
