/*
 * Keeps the embed children of a container node in step with the JSON meta of the visual that owns
 * it. A pass walks the kind table, writes a kind's meta members out as one text and asks an embed
 * already there whether that text is new to it, so an unchanged section leaves the embed running.
 * Lookup and creation both go through EMB_CreateEmbed, which also connects the container to the
 * scene's ticks. Starting or ticking an embed can delete nodes or rebuild the document, so both
 * are checked again afterwards. The free functions at the end query a node or an item directly.
 */
#include "scene/embeds/emb_embeds.h"

#include "asset/kinds/sga_vis_file.h"
#include "asset/kinds/sga_visual.h"
#include "asset/kinds/ugt_user_texture_meta.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "data/jsn_json.h"
#include "data/jsn_writer.h"
#include "platform/os_time.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/embeds/emb_user_texture.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"

#include <array>
#include <limits>
#include <vector>

RTTI_DEFINE_CLASS(EMB_Embeds, "EMB_Embeds", DAB_Node)

namespace
{
// The kinds in the order of the pass.
constexpr EMB_EmbedKind kEmbedKinds[EMB_KIND_COUNT] = {
    {u"EMB_BackGround", {u"env"}, 0, 0, EMB_EmbedKind::WHEN_ALWAYS, -1},
    {u"EMB_Animation", {u""}, 1, 1, EMB_EmbedKind::WHEN_DEFAULT_ANIMATIONS, -1},
    {u"EMB_Obstacle", {u""}, 1, 0, EMB_EmbedKind::WHEN_OBSTACLE, -1},
    {u"EMB_PetKI", {u"pet_ki"}, 0, 0, EMB_EmbedKind::WHEN_ALWAYS, -1},
    {u"EMB_SlotPet", {u"slotpet"}, 0, 0, EMB_EmbedKind::WHEN_ALWAYS, -1},
    {u"EMB_UserTexture", {u"ugt"}, 0, 0, EMB_EmbedKind::WHEN_ALWAYS, -1},
    {u"EMB_UserFloor", {u"floor"}, 0, 0, EMB_EmbedKind::WHEN_ALWAYS, -1},
    {u"EMB_Light", {u"alight", u"plight", u"slight"}, 0, 0, EMB_EmbedKind::WHEN_ALWAYS, -1},
    {u"EMB_Halo", {u"halo*"}, 0, 0, EMB_EmbedKind::WHEN_ALWAYS, -1},
    {u"EMB_Material", {u"material*"}, 0, 0, EMB_EmbedKind::WHEN_ALWAYS, -1},
    {u"EMB_NPC", {u"npc"}, 0, 0, EMB_EmbedKind::WHEN_ALWAYS, -1},
    {u"EMB_Choreo", {u"choreo"}, 0, 0, EMB_EmbedKind::WHEN_ALWAYS, -1},
    {u"EMB_EditorVisual", {u"placeholder"}, 0, 1, EMB_EmbedKind::WHEN_ALWAYS, -1},
    {u"EMB_Particles", {u"emitter*"}, 0, 0, EMB_EmbedKind::WHEN_ALWAYS, -1},
    {u"EMB_Label", {u"label"}, 1, 0, EMB_EmbedKind::WHEN_ITEM_SLOT, 0},
    {u"EMB_Door", {u"door"}, 1, 0, EMB_EmbedKind::WHEN_ITEM_SLOT, 1},
    {u"EMB_WebLink", {u"web"}, 1, 0, EMB_EmbedKind::WHEN_ITEM_SLOT, 2},
    {u"EMB_Music", {u"music"}, 1, 0, EMB_EmbedKind::WHEN_ITEM_SLOT, 3},
    {u"EMB_Video", {u"video"}, 1, 0, EMB_EmbedKind::WHEN_ITEM_SLOT, 4},
    {u"EMB_DJScreen", {u"screen"}, 1, 0, EMB_EmbedKind::WHEN_ITEM_SLOT, 6},
    {u"EMB_Pickup", {u"pickup"}, 1, 0, EMB_EmbedKind::WHEN_ITEM_SLOT, 8},
};
// Must equal the length of EMB_EmbedKind::sections, since the loops below index that array up to
// this bound.
constexpr int32_t kMaxSections = 3;

// Null while the scene services have no database; callers have to cope with that.
DAB_Factory* EmbEmbedsFactory()
{
    DAB_DataBase* base = SGS_GetSceneServices().dataBase;
    return base ? base->DataBase_GetFactory() : nullptr;
}

// The factory deletes the node when there is one. Without it the node is taken out of its parent
// before being freed, so the parent keeps no pointer to it.
void EmbEmbedsDelete(DAB_Node* node, int immediate = 0)
{
    if (DAB_Factory* factory = EmbEmbedsFactory())
        factory->Factory_DeleteNode(&node, 0, immediate);
    else if (DAB_Node* parent = node->Node_GetParent())
    {
        parent->Node_ChildDetach(node);
        delete node;
    }
}

bool EmbEmbedsHasDefaultAnimations(const SGS_Visual* visual)
{
    const SGA_Visual* asset = visual ? visual->Visual_GetCurrentAsset() : nullptr;
    const SGA_VisFile* file = asset ? asset->Visual_GetVisFile() : nullptr;
    return file && file->m_DefaultAnimations && file->m_DefaultAnimations->DefaultAnimations_HasEntries();
}

int32_t EmbEmbedsHasChild(const DAB_Node* node, const char16_t* name)
{
    return node && node->Node_GetChild(MOS_StringTemp(name), 0) ? 1 : 0;
}

// The embed children in attach order (null for other children), held so that a child going
// away meanwhile is seen.
std::vector<RTTI_Reference<EMB_Embed>> EmbEmbedsChildren(const DAB_Node* node)
{
    // One slot per child, so a child that is no embed leaves a null slot, and callers test Get()
    // before use.
    std::vector<RTTI_Reference<EMB_Embed>> embeds(size_t(node->Node_GetNumOfChildren()));
    for (int32_t i = 0; i < node->Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = node->Node_GetChildAt(i);
        if (RTTI_IsKindOf(child, EMB_Embed::GetStaticClass()))
            embeds[size_t(i)] = static_cast<EMB_Embed*>(child);
    }
    return embeds;
}

// Appends "name":value to the writer, a comma first when something was written.
void EmbEmbedsWriteMember(JSN_Writer& writer, bool& any, JSN_View name, const JSN_Node* value)
{
    if (any) writer.Writer_Append(u',');
    any = true;
    writer.Writer_AppendQuoted(name);
    writer.Writer_Append(u':');
    value->Node_Write(writer);
}

// The numbered members base0, base1, ... (base alone standing in for base0), up to the first
// missing number. One walk over the members: the numbers found cannot exceed their count.
void EmbEmbedsWriteNumbered(JSN_Writer& writer, bool& any, const JSN_Section& root, JSN_View base)
{
    // An unbroken run from 0 to n needs n + 1 members, so a number at or above the count can never
    // be reached and is dropped. With only "halo", "halo1" and "halo3" the count is 3: "halo1"
    // fills slot 1, "halo3" is dropped, and the output is "halo" then "halo1", ending at the empty
    // slot 2.
    const int32_t count = root.Node_GetCount();
    std::vector<const JSN_Section::Connector*> numbered(size_t(count), nullptr);
    const JSN_Section::Connector* plain = nullptr;
    for (const JSN_Section::Connector* c = root.Section_GetFirst(); c; c = c->Connector_GetNext())
    {
        const JSN_View name = JSN_ToView(c->ConnectorBase_GetName());
        // The length is tested first so that the prefix view stays inside the name.
        if (name.m_Length < base.m_Length || !JSN_Equals(JSN_View(name.m_Text, base.m_Length), base))
            continue;
        const int32_t digits = name.m_Length - base.m_Length;
        if (digits == 0)
        {
            if (!plain) plain = c;
            continue;
        }
        const char16_t* d = name.m_Text + base.m_Length;
        // Ten digits at most keep the sum well inside 64 bits. A leading zero is refused so that
        // "halo01" does not pass for "halo1", while "halo0" is accepted.
        if (digits > 10 || (digits > 1 && d[0] == u'0')) continue;
        int64_t number = 0;
        bool ok = true;
        for (int32_t i = 0; i < digits && ok; ++i)
        {
            ok = d[i] >= u'0' && d[i] <= u'9';
            number = number * 10 + (d[i] - u'0');
        }
        // The first member with a given number wins; later duplicates are ignored.
        if (ok && number < count && !numbered[size_t(number)]) numbered[size_t(number)] = c;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const JSN_Section::Connector* c = numbered[size_t(i)];
        // The bare name counts only when number 0 is missing: with both "halo" and "halo0"
        // present, "halo" is not written.
        if (!c && i == 0) c = plain;
        // A member without a value ends the run just as a missing number does.
        if (!c || !c->Connector_GetChild()) break;
        // Written under the member's own name, so renaming "halo" to "halo0" changes the text and
        // counts as a changed section.
        EmbEmbedsWriteMember(writer, any, JSN_ToView(c->ConnectorBase_GetName()), c->Connector_GetChild());
    }
}
} // namespace

// A kind out of range yields the first entry, so the reference is valid for any argument.
// EMB_GetSectionName answers such a kind with the empty text instead.
const EMB_EmbedKind& EMB_GetEmbedKind(int32_t kind)
{
    return kEmbedKinds[kind >= 0 && kind < EMB_KIND_COUNT ? kind : 0];
}

const MOS_StringT<24, 1>& EMB_GetSectionName(int32_t kind, int32_t index)
{
    using Names = std::array<std::array<MOS_StringT<24, 1>, kMaxSections>, EMB_KIND_COUNT>;
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // returned references. Entries without a name stay default-constructed.
    static const Names names = []
    {
        Names made;
        for (int32_t k = 0; k < EMB_KIND_COUNT; ++k)
            for (int32_t i = 0; i < kMaxSections; ++i)
                if (const char16_t* name = kEmbedKinds[k].sections[i])
                    made[size_t(k)][size_t(i)] = MOS_StringTemp(name);
        return made;
    }();
    if (kind < 0 || kind >= EMB_KIND_COUNT || index < 0 || index >= kMaxSections)
        return MOS_StringT_GetEmpty();
    return names[size_t(kind)][size_t(index)];
}

EMB_Embeds::EMB_Embeds()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Embeds::~EMB_Embeds()
{
    // The handlers are disconnected here, before member destruction begins, so that no event
    // reaches a half-destroyed container.
    m_Meta.reset();
    m_Owner = nullptr;
    m_MetaHandler.Handler_DisconnectAll();
    m_ResumeHandler.Handler_DisconnectAll();
    m_TickHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void EMB_Embeds::Embeds_SetOwner(SGS_Visual* owner)
{
    // The meta record stays as it is on a change of owner; the next Embeds_GetMeta fills it from
    // the new visual.
    if (m_Owner.Get() != owner) m_Owner = owner;
}

SGS_Visual* EMB_Embeds::Embeds_GetOwner() const
{
    return m_Owner.Get();
}

SGS_Scene* EMB_Embeds::Embeds_GetScene() const
{
    SGS_Visual* visual = m_Owner.Get();
    return visual ? visual->Member_GetScene() : nullptr;
}

SGS_VisualItem* EMB_Embeds::Embeds_GetObjectData() const
{
    SGS_Visual* visual = m_Owner.Get();
    return visual ? visual->Visual_GetObjectData() : nullptr;
}

int32_t EMB_Embeds::Embeds_GetObjectId() const
{
    SGS_VisualItem* item = Embeds_GetObjectData();
    // -1 stands for no placed item, whether the owner or only its item is missing.
    return item ? item->VisualItem_GetId() : -1;
}

SGS_User* EMB_Embeds::Embeds_GetUser() const
{
    SGS_Visual* visual = m_Owner.Get();
    return RTTI_IsKindOf(visual, SGS_User::GetStaticClass()) ? static_cast<SGS_User*>(visual) : nullptr;
}

int32_t EMB_Embeds::Embeds_GetUserId() const
{
    SGS_User* user = Embeds_GetUser();
    SGS_UserData* data = user ? user->User_GetUserData() : nullptr;
    // -1 when the owner is not a user or has no user data yet.
    return data ? data->UserData_GetId() : -1;
}

// The container owns the record, and any later call may free it, so the pointer should not be kept
// across calls that can change the visual or its texts.
EMB_Meta* EMB_Embeds::Embeds_GetMeta()
{
    SGS_Visual* visual = m_Owner.Get();
    if (!visual)
    {
        m_Meta.reset();
        return nullptr;
    }
    if (!m_Meta)
    {
        // A new record is built from the visual and returned as it is; the refill below is for a
        // record that already existed.
        if (EMB_Meta::Meta_VisualHasMeta(visual)) m_Meta = std::make_unique<EMB_Meta>(visual);
        return m_Meta.get();
    }
    EMB_Meta::Meta_FillFromVisual(visual, *m_Meta, 0);
    // One non-empty text is enough to keep the record.
    for (int32_t i = 0; i < UGT_Meta::NUM_OF_TEXTS; ++i)
        if (!m_Meta->Meta_GetText(i).StringMemory_IsEmpty()) return m_Meta.get();
    m_Meta.reset();
    return nullptr;
}

JSN_Json* EMB_Embeds::Embeds_GetMetaJson()
{
    EMB_Meta* meta = Embeds_GetMeta();
    if (!meta) return nullptr;
    // The update has to come before the document is read, because it brings the document in line
    // with the texts just refreshed.
    meta->Meta_Update();
    return meta->Meta_GetDocument();
}

int32_t EMB_Embeds::Embeds_AreReady() const
{
    for (int32_t i = 0; i < Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = Node_GetChildAt(i);
        // Children that are not embeds do not hold up readiness; the first embed that is not ready
        // settles the answer.
        if (RTTI_IsKindOf(child, EMB_Embed::GetStaticClass()) &&
            !static_cast<EMB_Embed*>(child)->Embed_IsReady())
            return 0;
    }
    return 1;
}

int32_t EMB_Embeds::Embeds_CollectAssets(CON_Array1D<SGA_Asset*>& list) const
{
    int32_t added = 0;
    for (int32_t i = 0; i < Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = Node_GetChildAt(i);
        if (RTTI_IsKindOf(child, EMB_Embed::GetStaticClass()))
            added += static_cast<EMB_Embed*>(child)->Embed_CollectAssets(list);
    }
    return added;
}

int32_t EMB_Embeds::Embeds_Activate()
{
    int32_t handled = 0;
    // There is no early exit, so an embed that handles the activation does not stop the ones after
    // it. The held references turn null for an embed deleted by an earlier activation.
    for (auto& embed : EmbEmbedsChildren(this))
        if (EMB_Embed* e = embed.Get(); e && e->Embed_Activate()) handled = 1;
    return handled;
}

EMB_Animation* EMB_Embeds::Embeds_FindAnimation() const
{
    // Found by child name, then checked by class, because another kind of node could carry the
    // same name.
    DAB_Node* child = Node_GetChild(MOS_StringTemp(u"Animation"), 0);
    return RTTI_IsKindOf(child, EMB_Animation::GetStaticClass()) ? static_cast<EMB_Animation*>(child)
                                                                 : nullptr;
}

// Called after each embed made in this container, which restores the connections the tick handler
// drops when the last child goes. Without a scene only the resume event is connected.
void EMB_Embeds::Embeds_ConnectTicks(SGS_Scene* scene)
{
    if (scene)
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_TickHandler,
                    &EMB_Embeds::OnSceneCallsPerSimulationImplementation);
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    EVS_Connect(events->ApplicationSuspendResumeExit, events, this, m_ResumeHandler,
                &EMB_Embeds::OnApplicationSuspendResumeExitImplementation);
}

void EMB_Embeds::OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>&)
{
    // Runs before the child list is taken, so embeds made anew here are ticked in this same tick.
    Embeds_RestartAfterResume();
    // The largest 64-bit value marks a server time not yet known. Embeds that need it are passed
    // over until then: neither ticked nor counted as done.
    const bool clockUnset = OS_GetServerTime() == std::numeric_limits<int64_t>::max();
    std::vector<EMB_Embed*> done;
    for (auto& embed : EmbEmbedsChildren(this))
    {
        EMB_Embed* e = embed.Get();
        // An embed may have been deleted or moved to another parent by one ticked before it.
        if (!e || e->Node_GetParent() != this) continue;
        if (clockUnset && e->Embed_NeedsServerTime()) continue;
        // A result of 0 means the embed is done. It is only noted here and deleted after the loop,
        // when no embed is being ticked.
        if (!e->Embed_Handle()) done.push_back(e);
    }
    for (EMB_Embed* e : done)
        if (e->Node_GetParent() == this) EmbEmbedsDelete(e);
    // Counts all children, not just embeds. The meta handler stays connected, so a later text
    // change can still make embeds and, through them, reconnect the ticks.
    if (Node_GetNumOfChildren() == 0)
    {
        m_TickHandler.Handler_DisconnectAll();
        m_ResumeHandler.Handler_DisconnectAll();
    }
}

void EMB_Embeds::OnApplicationSuspendResumeExitImplementation(
    const EVS_RecordT<OS_GlobalEvents::SUSPEND_EVENT_TYPE>& record)
{
    // Suspend and exit are ignored. A second resume during the wait overwrites the stamp and
    // starts the second again.
    if (record.Arg<0>() != OS_GlobalEvents::RESUME) return;
    if (SGS_Scene* scene = Embeds_GetScene()) m_RestartStamp = scene->Scene_GetTime();
}

void EMB_Embeds::Embeds_RestartAfterResume()
{
    SGS_Scene* scene = Embeds_GetScene();
    // A negative stamp means nothing is pending; 0 is a valid scene time and does count as
    // pending.
    if (m_RestartStamp < 0.0f || !scene) return;
    // Resumed at 12.0, a tick at 12.9 still waits and one at 13.0 goes on.
    if (scene->Scene_GetTime() - m_RestartStamp < 1.0f) return;
    // Cleared before any embed is touched, so one resume leads to one restart.
    m_RestartStamp = -1.0f;
    // Collected first, because the loop below changes the children.
    std::vector<EMB_Embed*> restarting;
    for (auto& embed : EmbEmbedsChildren(this))
        if (EMB_Embed* e = embed.Get(); e && e->Embed_RestartsOnResume()) restarting.push_back(e);
    for (EMB_Embed* e : restarting)
    {
        // Copied while the old embed still exists; it is all that is needed to make its successor.
        const MOS_StringT<24, 1> className(e->GetClass()->Class_GetName());
        // The old embed must be gone from the children before the next call, which would otherwise
        // find it by name and return it instead of making a new one.
        EmbEmbedsDelete(e, 1);
        EMB_Embed* made = EMB_CreateEmbed(this, MOS_StringTemp(className), 1);
        if (made && !made->Embed_IsValid()) EmbEmbedsDelete(made, 1);
    }
}

void EMB_Embeds::OnObjectMetaTextChangedImplementation(const EVS_RecordT<>&)
{
    Embeds_StartStandard();
}

void EMB_Embeds::Embeds_StartStandard()
{
    SGS_Visual* visual = m_Owner.Get();
    SGS_VisualItem* item = Embeds_GetObjectData();
    // The continue statements inside the switch move on to the next kind. A kind whose condition
    // fails is skipped whole: an embed of it that already exists is neither dropped nor re-made.
    for (int32_t kind = 0; kind < EMB_KIND_COUNT; ++kind)
    {
        const EMB_EmbedKind& k = kEmbedKinds[kind];
        switch (k.condition)
        {
        case EMB_EmbedKind::WHEN_ALWAYS:
            break;
        case EMB_EmbedKind::WHEN_DEFAULT_ANIMATIONS:
            if (!EmbEmbedsHasDefaultAnimations(visual)) continue;
            break;
        case EMB_EmbedKind::WHEN_OBSTACLE:
            if (!visual || visual->Visual_GetKind() != SGS_Visual::VK_OBSTACLE) continue;
            break;
        case EMB_EmbedKind::WHEN_ITEM_SLOT:
            // A kind started meanwhile may have taken the item away.
            item = Embeds_GetObjectData();
            if (!item || !item->VisualItem_HasSlot(k.slot)) continue;
            break;
        }
        Embeds_Ensure(kind, k.createWhenAbsent, k.keepExisting);
    }
    // Fetched again because the embeds started above may have changed the placed item. Without an
    // item there is no text to listen to.
    item = Embeds_GetObjectData();
    if (!item) return;
    if (DAB_Node* node = item->VisualItem_GetNode())
        EVS_Connect(item->VisualItem_GetMetaTextChanged(), node, this, m_MetaHandler,
                    &EMB_Embeds::OnObjectMetaTextChangedImplementation);
}

// With keep set, an existing embed is returned before its section is even read. Otherwise a
// section leads to keeping or re-making the embed, and a missing section to removal, followed by a
// fresh embed if create is set.
EMB_Embed* EMB_Embeds::Embeds_Ensure(int32_t kind, int32_t create, int32_t keep)
{
    const MOS_StringTemp className(EMB_GetEmbedKind(kind).className);
    // With create 0 this is only a lookup.
    EMB_Embed* found = EMB_CreateEmbed(this, className, 0);
    if (keep && found) return found;
    Text text;
    if (Embeds_WriteSection(kind, text))
    {
        // A result of 0 means the embed already had this text, so it keeps running.
        if (found && !found->Embed_SetSectionText(MOS_StringTemp(text))) return found;
        const JSN_Json* document = Embeds_GetMetaJson();
        // The id is remembered rather than the pointer, since starting the new embed may rebuild
        // the document and leave the pointer stale.
        const uint64_t documentId = document ? document->Node_GetId() : 0;
        EMB_Embed* made = Embeds_Recreate(kind, found, 1, 1);
        if (made)
            if (const JSN_Json* now = Embeds_GetMetaJson())
            {
                // The document was rebuilt while the new embed started: its text is the new one's.
                if (now->Node_GetId() != documentId) Embeds_WriteSection(kind, text);
                // Gives the new embed the text that the next pass compares with; without it that
                // pass could not tell that nothing changed.
                made->Embed_SetSectionText(MOS_StringTemp(text));
            }
        return made;
    }
    // No section: "halo*" has createWhenAbsent 0, so its embed is just removed, while EMB_Door has
    // 1 and gets a new embed in place of the old.
    return Embeds_Recreate(kind, found, 1, create);
}

// With drop and create both 0 this only tests the given embed and deletes it when it is not valid.
// The embed passed in may be gone on return, so callers go on with the result.
EMB_Embed* EMB_Embeds::Embeds_Recreate(int32_t kind, EMB_Embed* embed, int32_t drop, int32_t create)
{
    if (drop && embed)
    {
        EmbEmbedsDelete(embed);
        embed = nullptr;
    }
    if (create)
    {
        // Even without drop the old embed has to make way, as a container holds one child per
        // class name.
        if (embed) EmbEmbedsDelete(embed);
        embed = EMB_CreateEmbed(this, MOS_StringTemp(EMB_GetEmbedKind(kind).className), 1);
    }
    if (!embed) return nullptr;
    if (embed->Embed_IsValid()) return embed;
    EmbEmbedsDelete(embed);
    return nullptr;
}

int32_t EMB_Embeds::Embeds_WriteSection(int32_t kind, Text& out)
{
    // Cleared first, so each return of 0 leaves an empty text.
    out = Text();
    if (kind < 0 || kind >= EMB_KIND_COUNT || EMB_GetSectionName(kind).StringMemory_IsEmpty()) return 0;
    const JSN_Json* document = Embeds_GetMetaJson();
    if (!document || document->Node_GetCount() == 0) return 0;
    JSN_Writer writer(1);
    bool any = false;
    // The light's names are written last to first: "slight", "plight", "alight".
    for (int32_t i = kMaxSections - 1; i >= 0; --i)
    {
        // The order comes from the table and not from the document, so moving these members around
        // in the meta does not count as a change. With "alight" and "slight" present the text
        // starts with "slight".
        const Text& name = EMB_GetSectionName(kind, i);
        if (name.StringMemory_IsEmpty()) continue;
        const JSN_View view = JSN_ToView(name);
        // The empty name was skipped above, so there is a last character to read. The star is cut
        // off, and "halo*" is searched as "halo".
        if (view.m_Text[view.m_Length - 1] == u'*')
            EmbEmbedsWriteNumbered(writer, any, *document, JSN_View(view.m_Text, view.m_Length - 1));
        else if (const JSN_Section::Connector* c = document->Section_FindMember(view);
                 c && c->Connector_GetChild())
            EmbEmbedsWriteMember(writer, any, view, c->Connector_GetChild());
    }
    if (!any) return 0;
    out = writer.Writer_GetText();
    return 1;
}

EMB_Embed* EMB_CreateEmbed(DAB_Node* node, const MOS_StringTemp& className, int32_t create)
{
    if (!node || className.m_Length <= 4) return nullptr;
    // Skips the four characters of "EMB_": "EMB_Door" becomes the child name "Door". Anything of
    // four characters or fewer was refused above, as no name would be left.
    const MOS_StringTemp childName(className.m_Text + 4, className.m_Length - 4);
    bool path = false;
    // A dot in the name makes the lookup follow a path of nested children instead of searching the
    // direct ones.
    for (int32_t i = 0; i < childName.m_Length; ++i) path = path || childName.m_Text[i] == u'.';
    DAB_Node* found = path ? node->Node_GetChildByPath(childName, 0) : node->Node_GetChild(childName, 0);
    // A child of that name that is no embed is not handed out as one.
    if (found)
        return RTTI_IsKindOf(found, EMB_Embed::GetStaticClass()) ? static_cast<EMB_Embed*>(found) : nullptr;
    if (!create) return nullptr;
    DAB_Factory* factory = EmbEmbedsFactory();
    DAB_Node* made = factory ? factory->Node_Create(className, childName, 0) : nullptr;
    if (!made) return nullptr;
    if (!RTTI_IsKindOf(made, EMB_Embed::GetStaticClass()))
    {
        // The factory knows the class but it is no embed class; the node was never attached, so it
        // is deleted straight away.
        factory->Factory_DeleteNode(&made, 0, 1);
        return nullptr;
    }
    auto* embed = static_cast<EMB_Embed*>(made);
    // Attached and told its container before the start, so that the embed can reach both from
    // within Embed_Start.
    node->Node_ChildAttach(embed);
    auto* embeds =
        RTTI_IsKindOf(node, EMB_Embeds::GetStaticClass()) ? static_cast<EMB_Embeds*>(node) : nullptr;
    if (embeds) embed->Embed_SetEmbeds(embeds);
    // Held: the start may end in the embed's deletion.
    RTTI_Reference<EMB_Embed> held(embed);
    embed->Embed_Start();
    if (!held.Get()) return nullptr;
    // Only an embed that survived its start connects the ticks. Below a node that is not an
    // EMB_Embeds nothing is connected here.
    if (embeds) embeds->Embeds_ConnectTicks(embed->Embed_GetScene());
    return embed;
}

// Like its siblings below, this goes by the child's name alone and does not check its class. A
// null node gives 0.
int32_t EMB_Embeds_HasDoor(const DAB_Node* node)
{
    return EmbEmbedsHasChild(node, u"Door");
}

int32_t EMB_Embeds_HasNpc(const DAB_Node* node)
{
    return EmbEmbedsHasChild(node, u"NPC");
}

int32_t EMB_Embeds_HasLabel(const DAB_Node* node)
{
    return EmbEmbedsHasChild(node, u"Label");
}

int32_t EMB_Embeds_HasMusic(const DAB_Node* node)
{
    return EmbEmbedsHasChild(node, u"Music");
}

int32_t EMB_Embeds_HasPickup(const DAB_Node* node)
{
    return EmbEmbedsHasChild(node, u"Pickup");
}

int32_t EMB_Embeds_HasSlotPet(const DAB_Node* node)
{
    return EmbEmbedsHasChild(node, u"SlotPet");
}

int32_t EMB_Embeds_HasVideo(const DAB_Node* node)
{
    return EmbEmbedsHasChild(node, u"Video");
}

int32_t EMB_Embeds_HasWebLink(const DAB_Node* node)
{
    return EmbEmbedsHasChild(node, u"WebLink");
}

namespace
{
// The member of the item's merged meta texts, null when absent or without a document.
template <class F> int32_t EmbWithItemMeta(SGS_VisualItem* item, F&& test)
{
    if (!item) return 0;
    // A local record filled from the item itself, so the question can be asked of an item that no
    // visual shows.
    EMB_Meta meta;
    if (!EMB_Meta::Meta_FillFromObjectData(item, meta, 0)) return 0;
    meta.Meta_Update();
    const JSN_Json* document = meta.Meta_GetDocument();
    // The test runs while the record still owns the document and returns a plain number, so
    // nothing points into the document after the reset.
    const int32_t answer = document ? test(*document) : 0;
    meta.Meta_Reset();
    return answer;
}

const JSN_Section* EmbMemberSection(const JSN_Json& document, const char16_t* name)
{
    const JSN_Section::Connector* c = document.Section_FindMember(MOS_StringTemp(name));
    // Null both for a missing member and for one whose value is not a section, such as a number.
    return c ? JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
}
} // namespace

int32_t EMB_IsNpcObject(SGS_VisualItem* item)
{
    return EmbWithItemMeta(item,
                           [](const JSN_Json& d)
                           {
                               const JSN_Section* npc = EmbMemberSection(d, u"npc");
                               // An empty section does not count: "npc":{} gives 0.
                               return npc && npc->Node_GetCount() > 0 ? 1 : 0;
                           });
}

int32_t EMB_HasUserTexture(SGS_VisualItem* item)
{
    if (!item) return 0;
    EMB_UserTextureMeta meta(item);
    return meta.UserTextureMeta_Update() ? 1 : 0;
}

int32_t EMB_GetUserTextureSubmitter(SGS_VisualItem* item, int32_t& canUpload, MOS_StringT<24, 1>& previewName)
{
    // Both outputs are set before the first return, so the caller never reads old values when
    // there is no item.
    canUpload = 0;
    previewName = MOS_StringT<24, 1>();
    if (!item) return 0;
    return EMB_UserTextureMeta(item).UserTextureMeta_GetSubmitter(canUpload, previewName);
}
