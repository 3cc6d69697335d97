/*
 * Builds the glow visuals named in an embed's meta and keeps them in step with the object they
 * hang on. Embed_Start passes the document to Halo_CreateHalos, which runs Halo_Create for the
 * numbered sections; that reads the look and goes on to Halo_CreateVisual and Halo_Chain. A new
 * visual stays hidden until the graph's ChainedToParent event reports the chain, and the handler
 * then shows it. After that Embed_Handle drives everything: it reads the owner's hidden channel,
 * switches the halos on or off and refreshes the palette colours of those that are on.
 */
#include "scene/embeds/emb_halo.h"

#include "data/dab_factory.h"
#include "data/jsn_json.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene.h"

#include <atomic>
#include <string>

RTTI_DEFINE_CLASS(EMB_Halo, "EMB_Halo", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_Halo::Halo, "Halo", RTTI_Node)

namespace
{
// Passed to every Member_Show here and to the hide at creation; switching off passes 0 instead.
constexpr float kHaloFade = 0.2f;

void HaloLog(const char* where, const MOS_StringTemp& text)
{
    EMB_Halo::GetStaticClass()->Class_Error(where, text);
}

// Entered and repeated both count as hidden, so the answer holds for as long as the channel stays
// in either state.
bool HaloOwnerHidden(const SGS_Visual* v)
{
    const int32_t s = v->Member_GetChannel(SGS_Member::CH_HIDDEN).state;
    return s == SGS_Member::ST_ENTERED || s == SGS_Member::ST_REPEATED;
}

const JSN_Section* HaloSection(const JSN_Section* parent, const char16_t* key)
{
    const JSN_Section::Connector* c = parent->Section_FindMember(JSN_View(key));
    return c ? EMB_AsSection(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
}

// A real or integer member, else the fallback.
float HaloNumber(const JSN_Section* section, const char16_t* key, float fallback)
{
    return EMB_ClampColor(section->Section_GetFloat(JSN_View(key), fallback, 1));
}

// Shared by all halos of all embeds, so the number in a visual's name is not the number of its
// section. fetch_add gives the value before the step, which makes the first name "halo0".
std::atomic<uint32_t> s_HaloCounter{0};
} // namespace

EMB_Halo::Halo::Halo()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Halo::Halo::~Halo()
{
    // Disconnected first, so that no chain event can reach a halo that is being torn down.
    m_Handler.Handler_DisconnectAll();
    m_Palette.reset();
    // The visual is deleted through the factory that owns its node list. A visual that is already
    // gone is skipped.
    if (DAB_Node* visual = m_Visual.Get())
        if (auto* factory = static_cast<DAB_Factory*>(visual->Node_GetListOwner()))
            factory->Factory_DeleteNode(&visual, 0, 0);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Colour and geometry must both be present, and they are read before anything is made in the
// scene, so a failure here leaves no visual behind.
int32_t EMB_Halo::Halo::Halo_Create(SGS_Visual* owner, const JSN_Section* section)
{
    if (!section) return 0;
    const char* where = "EMB_Halo::Halo::Halo_Create";
    if (!EMB_ReadPaletteColor(section, u"c", m_Color, m_Palette))
    {
        HaloLog(where, MOS_StringTemp(u"no color section in halo found."));
        return 0;
    }
    const JSN_Section* geometry = HaloSection(section, u"g");
    if (!geometry)
    {
        HaloLog(where, MOS_StringTemp(u"no geometry section in halo found."));
        return 0;
    }
    m_Asset = geometry->Section_GetStringOrDefault(JSN_View(u"a"), JSN_String());
    const float s = HaloNumber(geometry, u"s", 1.0f);
    m_Scale = {s, s, s};
    m_Distance = HaloNumber(geometry, u"d", 0.0f);
    m_Slot = geometry->Section_GetStringOrDefault(JSN_View(u"l"), JSN_String());
    // A boolean or integer; any other kind counts as 1.
    const JSN_Section::Connector* ftc = geometry->Section_FindMember(JSN_View(u"ftc"));
    const JSN_Value* v =
        ftc ? JSN_Node::Node_AsValue(static_cast<const JSN_Node*>(ftc->Connector_GetChild())) : nullptr;
    // This also stands for a missing member. Only the integer 1 means on, so an integer 2 gives 0.
    m_FaceCamera = 1;
    if (v && v->Value_GetKind() == JSN_Value::KIND_BOOLEAN) m_FaceCamera = v->Value_GetFlag() ? 1 : 0;
    if (v && v->Value_GetKind() == JSN_Value::KIND_INTEGER) m_FaceCamera = v->Value_GetInteger() == 1 ? 1 : 0;
    return Halo_CreateVisual(owner);
}

// m_Visual must be set before this call, as it is used unchecked. The handler is connected ahead
// of the chaining so that a chain completed inside VisualGraph_ChainTo is still heard.
void EMB_Halo::Halo::Halo_Chain(SGS_Visual* owner, int32_t slot)
{
    SGS_Visual* visual = m_Visual.Get();
    SGS_VisualGraph* graph = visual->Visual_GetGraph();
    EVS_Connect(graph->ChainedToParent, graph, this, m_Handler, &Halo::OnChainedToParentImplementation);
    graph->VisualGraph_ChainTo(owner->Visual_GetGraph(), slot);
}

int32_t EMB_Halo::Halo::Halo_CreateVisual(SGS_Visual* owner)
{
    const char* where = "EMB_Halo::Halo::Halo_CreateVisual";
    if (m_Asset.StringMemory_IsEmpty())
    {
        HaloLog(where, MOS_StringTemp(u"halo has no asset name given."));
        return 0;
    }
    if (m_Slot.StringMemory_IsEmpty())
    {
        HaloLog(where, MOS_StringTemp(u"slot for halo has wrong name."));
        return 0;
    }
    // A null owner and an unknown slot name both end up as -1 and share the error below.
    const int32_t slot = owner ? owner->Visual_FindSlotIndex(JSN_ToView(m_Slot), -1) : -1;
    if (slot == -1)
    {
        Text line(u"slot for halo not found. ");
        line += m_Slot;
        HaloLog(where, MOS_StringTemp(line));
        return 0;
    }
    m_Owner.Reference_Assign(owner);
    SGS_Scene* scene = owner->Member_GetScene();
    if (!scene) return 0;
    const std::string number = std::to_string(s_HaloCounter.fetch_add(1));
    Text name(u"halo");
    name += number.c_str();
    SGS_Member* member = scene->Scene_FindMember(MOS_StringTemp(u"SGS_Visual"), JSN_ToView(name), owner);
    // A member already found under this name is reused if it is a visual; otherwise one is
    // created. The second check catches a creation that gave no visual.
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass()))
        member = scene->Scene_CreateMember(MOS_StringTemp(u"SGS_Visual"), JSN_ToView(name), owner);
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return 0;
    auto* visual = static_cast<SGS_Visual*>(member);
    m_Visual.Reference_Assign(visual);
    visual->Visual_Reset(SGS_Visual::VK_HALO, 1);
    visual->Visual_SetFlags(visual->Visual_GetFlags() | SGS_Visual::VF_NOT_PICKABLE_PARENT);
    visual->Visual_RequestAsset(JSN_ToView(m_Asset), 256, 0, 0);
    // Distance and scale are applied only here, so they have no effect on a halo that does not
    // face the camera.
    if (m_FaceCamera == 1) visual->Body_SetCameraFacing(1, m_Distance, m_Scale);
    visual->Member_SetColor({m_Color.x, m_Color.y, m_Color.z, m_Color.w}, 0);
    // Hidden until the chain is reported; OnChainedToParentImplementation shows it.
    visual->Member_Hide(kHaloFade, 0.0f);
    Halo_Chain(owner, slot);
    return 1;
}

void EMB_Halo::Halo::OnChainedToParentImplementation(
    const EVS_RecordT<SGS_VisualGraph*, SGS_VisualGraph::CHAIN_STATE>& record)
{
    if (record.Arg<1>() != SGS_VisualGraph::CS_CHAINED) return;
    // The connection serves one chaining only; Halo_Chain makes a new one for the next.
    m_Handler.Handler_DisconnectAll();
    if (SGS_Visual* visual = m_Visual.Get()) visual->Member_Show(kHaloFade, 0.0f);
}

int32_t EMB_Halo::Halo::Halo_OnOff(int32_t on)
{
    SGS_Visual* visual = m_Visual.Get();
    SGS_Visual* owner = m_Owner.Get();
    // With nothing to switch, the request itself is returned. A non-zero result therefore does not
    // prove that a visual exists, and Halo_UpdateColor checks for itself.
    if (!visual || !owner) return on;
    if (!on)
    {
        visual->Visual_GetGraph()->VisualGraph_Unchain(0);
        visual->Member_Hide(0.0f, 0.0f);
        return 0;
    }
    // Still chained or on its way there, so showing is enough and no second chain is requested.
    if (visual->Visual_GetGraph()->VisualGraph_GetState() != SGS_VisualGraph::CS_UNCHAINED)
    {
        visual->Member_Show(kHaloFade, 0.0f);
        return 1;
    }
    // The slot is looked up by name at each new chaining, because only the name is kept.
    const int32_t slot = owner->Visual_FindSlotIndex(JSN_ToView(m_Slot), -1);
    if (slot == -1)
    {
        Text line(u"slot for halo not found. ");
        line += m_Slot;
        HaloLog("EMB_Halo::Halo::Halo_OnOff", MOS_StringTemp(line));
        return 0;
    }
    Halo_Chain(owner, slot);
    return 1;
}

// The palette colour is multiplied by the halo's own, channel by channel: 0.5 from the palette and
// 0.5 in m_Color give 0.25. Without a palette the colour set at creation stays.
void EMB_Halo::Halo::Halo_UpdateColor()
{
    SGS_Visual* visual = m_Visual.Get();
    if (!m_Palette || !visual) return;
    const MAT_Vector4 c = m_Palette->PaletteColor_GetColor(visual, 2, 0, {0.0f, 0.0f, 0.0f, 0.0f});
    visual->Member_SetColor({c.x * m_Color.x, c.y * m_Color.y, c.z * m_Color.z, c.w * m_Color.w}, 0);
}

EMB_Halo::EMB_Halo()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Halo::~EMB_Halo()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void EMB_Halo::Node_OnGarbage()
{
    Halo_DeleteHalos();
    EMB_Embed::Node_OnGarbage();
}

int32_t EMB_Halo::Embed_Start()
{
    JSN_Json* document = Embed_GetMetaJson();
    return document ? Halo_CreateHalos(document) : 0;
}

// A null document leaves the present halos alone and returns their count.
int32_t EMB_Halo::Halo_CreateHalos(const JSN_Json* document)
{
    if (document)
        EMB_ReplaceNumberedParts(m_Halos, document, u"halo", Embed_GetVisual(), &Halo::Halo_Create,
                                 [this] { Halo_DeleteHalos(); });
    return Halo_GetCount();
}

int32_t EMB_Halo::Embed_Handle()
{
    SGS_Visual* owner = Embed_GetVisual();
    // A missing owner counts as off.
    const int32_t on = owner && !HaloOwnerHidden(owner) ? 1 : 0;
    for (const std::unique_ptr<Halo>& halo : m_Halos)
        if (halo->Halo_OnOff(on)) halo->Halo_UpdateColor();
    return 1;
}
