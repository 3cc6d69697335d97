// The avatar's slots and attachments on real assets from the loopback host: base parts and
// equipment, worn items from the visual data, the queue of attachment changes, dress code, covered
// slots and special textures.
#include "scene/avatar/visual_world.h"

#include "presence/sgd_visual.h"
#include "render/dre_substitution.h"
#include "render/dre_texture.h"
#include "render/material/drawn_substitute.h"
#include "scene/avatar/sgs_user.h"

namespace
{
using Text = MOS_StringT<24, 1>;

const PIG_Color::RGBA_F32 kSlotsTestWhite = {1.0f, 1.0f, 1.0f, 1.0f};

// Copies the engine string unit by unit and narrows each unit to char, so only ASCII text survives
// unchanged. The slot, asset and member names in these tests are ASCII, which lets them be
// compared with and printed as std::string.
std::string SlotsTestName(const Text& text)
{
    std::string out;
    for (int32_t i = 0; i < text.StringMemory_GetLength(); ++i) out += char(text[i]);
    return out;
}

// Records the avatar's AttachmentEvent as "<member name or -> <event> <all settled>".
class TST_AttachmentTrace : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_AttachmentTrace, "TST_AttachmentTrace", RTTI_Node)

public:
    // The trace holds a single handler, so one trace object follows one avatar. It only hears
    // events sent after this call, which is why the fixture connects it before any slot is built.
    void Watch(SGS_User* user)
    {
        EVS_Connect(user->AttachmentEvent, user, this, m_Handler, &TST_AttachmentTrace::OnEvent);
    }
    // Builds one line per event, for example "visual-head-01(3) 0 1": the member's name, the event
    // as a number and the settled flag. A null visual is written as "-" and so never dereferenced.
    void OnEvent(const EVS_RecordT<SGS_Visual*, SGA_Asset::ASSET_EVENT, int32_t>& r)
    {
        SGS_Visual* v = r.Arg<0>();
        m_Events.push_back((v ? SlotsTestName(v->Node_GetName()) : std::string("-")) + " " +
                           std::to_string(int(r.Arg<1>())) + " " + std::to_string(r.Arg<2>()));
    }

    EVS_HandlerTemplate<TST_AttachmentTrace> m_Handler;
    std::vector<std::string> m_Events;
};

// Every attachment event of a visual data node, as "+slot" and "-slot n".
class TST_DataTrace : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_DataTrace, "TST_DataTrace", RTTI_Node)

public:
    void Watch(SGD_Visual* data)
    {
        EVS_Connect(data->AttachmentAdded, data, this, m_Added, &TST_DataTrace::OnAdded);
        EVS_Connect(data->AttachmentRemoved, data, this, m_Removed, &TST_DataTrace::OnRemoved);
    }
    void OnAdded(const EVS_RecordT<Text>& r) { m_Events.push_back("+" + SlotsTestName(r.Arg<0>())); }
    // The number tells the two kinds of removal apart: 0 when the slot is cleared, 1 when the
    // removal is the first half of a replacement and an add follows.
    void OnRemoved(const EVS_RecordT<Text, int32_t>& r)
    {
        m_Events.push_back("-" + SlotsTestName(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    // Hands over the gathered events and leaves an empty list, so each check sees only what
    // happened since the previous one.
    std::vector<std::string> Take() { return std::exchange(m_Events, {}); }

    EVS_HandlerTemplate<TST_DataTrace> m_Added, m_Removed;
    std::vector<std::string> m_Events;
};

// Tells whether a visual is shown or is about to be. The pending flags are asked before the
// visibility value because they announce a change that the value may not reflect yet; a pending
// hide wins over a pending show.
bool SlotsTestShown(SGS_Visual* v)
{
    const uint32_t flags = v->Visual_GetFlags();
    if (flags & SGS_Visual::VF_HIDE_PENDING) return false;
    if (flags & SGS_Visual::VF_SHOW_PENDING) return true;
    return v->Member_GetVisibility() > 0.5f;
}
} // namespace

class AvatarSlots : public VisualWorld
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the following lines already use its asset source,
        // server and scene.
        VisualWorld::SetUp();
        m_Assets->UseKind(u"SGA_Avatar", u"avatar", SGA_Asset::KIND_AVATAR, m_Server.url("/item/"));
        // The avatar: base parts "head" and "body", default equipment in "shoes", a slot for
        // every kind of worn item and one that is a marker.
        Serve("avatar", {{"m.msh", mesh_builders::MeshText()},
                         {"m.slt", VisualSlot(0, "head", "rc", "0, 0, 1.5", "asset = \"head-01\"\n") +
                                       VisualSlot(1, "hair", "rc", "0, 0, 1.8") +
                                       VisualSlot(2, "body", "rc", "0, 0, 1", "asset = \"body-01\"\n") +
                                       VisualSlot(3, "hat", "rc", "0, 0, 2") + VisualSlot(4, "coat", "rc", "0, 0, 1") +
                                       VisualSlot(5, "shoes", "rc", "0, 0, 0", "equip = \"shoes-01\"\n") +
                                       VisualSlot(6, "background", "rc", "0, 0, 0") +
                                       VisualSlot(7, "marker_pin", "rc", "0, 0, 0")}});
        // The two special texture targets of the head, against the single one of the body, let the
        // texture test tell a target that is named from one that is not.
        ServePlain("head-01", "[specialtexture]\n{\nface = \"face.png\"\nskin = \"skin.png\"\n}\n");
        // The head names its targets with extension, the body without.
        ServePlain("body-01", "[specialtexture]\n{\nskin = \"skin\"\n}\n");
        for (const char* name : {"hair-01", "hair-02", "shoes-01", "bg-01", "pin-01", "boots-01"}) ServePlain(name);
        // The hat covers "hair", where the tests wear an item, and the coat covers "body", which
        // shows a base part, so both kinds of slot visual are reached. tie-01 covers nothing and
        // only switches the dress code off.
        ServePlain("hat-01", "[coveredslots]\n{\nslot0 = \"hair\"\n}\n");
        ServePlain("coat-01", "[coveredslots]\n{\nslot0 = \"body\"\n}\n");
        ServePlain("tie-01", "[coveredslots]\n{\ndisabledresscode = 1\n}\n");

        m_Data = static_cast<SGD_Visual*>(m_Factory.Node_Create(u"SGD_Visual", u"7", 0));
        ASSERT_NE(m_Data, nullptr);
        m_Data->m_AssetName = MOS_StringTemp(u"avatar");
        m_Data->m_OwnerId = 7;
        m_DataNodes.push_back(m_Data);
        m_User = m_Scene->CreateMember<SGS_User>(u"avatar", nullptr, 0);
        ASSERT_NE(m_User, nullptr);
        // The data node is attached before the attachment events are connected and before the
        // avatar loads, so its asset name and owner id have to be filled in by then.
        m_User->Visual_SetData(m_Data, 2, 0);
        m_User->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        m_User->User_ConnectAttachmentEvents();
        m_Attachments.Watch(m_User);
        // Only the avatar itself is loaded here. Building the slots is left to each test through
        // User_BuildSlots, so a test can look at the state before the build or do without slots
        // altogether.
        ASSERT_TRUE(LoadFor(m_User));
    }

    SGS_Slots& Slots() { return m_User->User_GetSlots(); }
    // Returns null for a slot that the avatar's slot list does not have, such as "wings". Callers
    // that dereference the result directly rely on the name being one of the eight served above.
    SGS_Slot* Slot(const char16_t* name) { return Slots().Slots_FindSlot(MOS_StringTemp(name)); }
    SGS_Visual* Shown(const char16_t* slot, SGS_Slot::SLOT_VISUAL which)
    {
        SGS_Slot* s = Slot(slot);
        return s ? s->Slot_GetVisual(which) : nullptr;
    }
    // Gives the member name including its running number, so two visuals of the same asset differ
    // here while ShownAsset reports the same text for both.
    std::string ShownName(const char16_t* slot, SGS_Slot::SLOT_VISUAL which)
    {
        SGS_Visual* v = Shown(slot, which);
        return v ? SlotsTestName(v->Node_GetName()) : "-";
    }
    // The asset name of what the slot visual shows ("-" for nothing).
    std::string ShownAsset(const char16_t* slot, SGS_Slot::SLOT_VISUAL which)
    {
        SGS_Slot* s = Slot(slot);
        // Reads the current visual and not the pending one, so an asset that is still loading does
        // not count. A missing slot also gives "-", so that answer alone does not prove that the
        // slot exists.
        const SGS_SlotVisual::Visual* current = s ? s->Slot_GetSlotVisual(which).SlotVisual_GetCurrent() : nullptr;
        return current ? SlotsTestName(current->m_AssetName) : "-";
    }
    // Frames until no slot visual loads and every slot is settled.
    bool Settle(int limit = 3000)
    {
        // Slots_IsSettled alone would end the wait too early: a slot that shows something counts
        // as settled while its replacement is still loading. The scan therefore looks for a
        // pending visual in both the base and the worn part of each slot.
        const auto loading = [&]
        {
            for (int32_t i = 0; i < Slots().Slots_GetCount(); ++i)
                for (auto which : {SGS_Slot::SV_BASE, SGS_Slot::SV_WORN})
                    if (Slots().Slots_GetSlot(i)->Slot_GetSlotVisual(which).SlotVisual_GetPending()) return true;
            return false;
        };
        // Slots_IsBuilt is part of the condition because an avatar without built slots has nothing
        // pending and could otherwise pass as finished.
        return FrameUntil([&] { return Slots().Slots_IsBuilt() && !loading() && Slots().Slots_IsSettled(); }, limit);
    }
    void Activate() { m_User->User_SetUserFlags(m_User->User_GetUserFlags() | SGS_User::UF_ACTIVATED); }
    // Wears through the visual data, applies the queue and waits until every slot is settled.
    void Wear(const char16_t* slot, const char16_t* asset, int32_t id = -1)
    {
        // The change travels through the data: setting the attachment sends an event, the avatar's
        // handler queues a change, and applying the queue requests the visual. For an ordinary
        // slot the queue refuses changes before activation, so Activate has to come before Wear. A
        // failed wait ends only this helper, not the test that called it.
        m_Data->Visual_SetAttachment(MOS_StringTemp(slot), id, MOS_StringTemp(), MOS_StringTemp(), MOS_StringTemp(asset));
        m_User->User_ApplyAttachmentChanges();
        ASSERT_TRUE(Settle());
    }
    void TakeOff(const char16_t* slot)
    {
        // A removal takes the same way as Wear: data event, queue, then apply. It therefore needs
        // an activated avatar as well.
        m_Data->Visual_SetAttachment(MOS_StringTemp(slot), -1, MOS_StringTemp(), MOS_StringTemp(), MOS_StringTemp());
        m_User->User_ApplyAttachmentChanges();
        ASSERT_TRUE(Settle());
    }
    // Changes only the number that later checks read. Nothing in the slots reacts by itself, so a
    // test calls Slots_ApplyDressCode or queues a change afterwards to see the effect.
    void SetAppletType(int32_t type) { m_Owners.back()->m_Type = type; }

    SGD_Visual* m_Data = nullptr;
    SGS_User* m_User = nullptr;
    TST_AttachmentTrace m_Attachments;
};

TEST_F(AvatarSlots, BuiltWithBasePartsAndEquipmentChainedUnderTheirSlots)
{
    // The name counter is static and shared by all slot visuals, so its value depends on what ran
    // earlier in the process. Tests take a snapshot and compare against it, never against a fixed
    // number.
    const uint32_t counter = SGS_SlotVisual::SlotVisual_GetNameCounter();
    m_User->User_BuildSlots();
    ASSERT_EQ(Slots().Slots_GetCount(), 8);
    // Base parts ask first, then the equipment, slot by slot.
    const SGS_SlotVisual::Visual* head = Slot(u"head")->Slot_GetSlotVisual(SGS_Slot::SV_BASE).SlotVisual_GetPending();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(SlotsTestName(head->m_Visual->Node_GetName()), "visual-head-01(" + std::to_string(counter) + ")");
    EXPECT_EQ(head->m_ItemId, -1);
    EXPECT_EQ(head->m_Visual->Visual_GetKind(), SGS_Visual::VK_ATTACHMENT);
    // While it loads, the part is already a child of the avatar's node but not enabled. It is
    // enabled and chained into the visual graph only once it is shown, as checked after Settle.
    EXPECT_EQ(head->m_Visual->Node_GetParent(), static_cast<DAB_Node*>(m_User));
    EXPECT_FALSE(head->m_Visual->Visual_GetFlags() & SGS_Visual::VF_ENABLED);
    // Three visuals were requested: head-01, body-01 and shoes-01. With a snapshot of 10 the head
    // is named "visual-head-01(10)" and the counter ends at 13.
    EXPECT_EQ(SGS_SlotVisual::SlotVisual_GetNameCounter(), counter + 3);
    EXPECT_EQ(Slot(u"shoes")->Slot_GetSlotVisual(SGS_Slot::SV_WORN).SlotVisual_GetPending()->m_AssetName, Text(u"shoes-01"));
    EXPECT_FALSE(Slots().Slots_IsSettled());
    // Requesting visuals reports nothing. Events come when a slot settles, so the list must still
    // be empty here.
    EXPECT_TRUE(m_Attachments.m_Events.empty());

    ASSERT_TRUE(Settle());
    EXPECT_EQ(ShownAsset(u"head", SGS_Slot::SV_BASE), "head-01");
    EXPECT_EQ(ShownAsset(u"body", SGS_Slot::SV_BASE), "body-01");
    EXPECT_EQ(ShownAsset(u"shoes", SGS_Slot::SV_WORN), "shoes-01");
    EXPECT_EQ(ShownAsset(u"hair", SGS_Slot::SV_WORN), "-");
    // Shown parts hang on the avatar under their slot's position, enabled; the marker slot's
    // visuals would not be marked.
    for (const auto& [slot, which, position] : {std::tuple{u"head", SGS_Slot::SV_BASE, 0},
                                               std::tuple{u"body", SGS_Slot::SV_BASE, 2},
                                               std::tuple{u"shoes", SGS_Slot::SV_WORN, 5}})
    {
        SGS_Visual* v = Shown(slot, which);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Visual_GetGraph()->VisualGraph_GetParent(), m_User->Visual_GetGraph());
        // The index is the slot's position in the served slot list, which starts at 0: head is 0,
        // body is 2 and shoes is 5. Reordering that list in SetUp would break these numbers.
        EXPECT_EQ(v->Visual_GetGraph()->VisualGraph_GetSlotIndex(), position);
        EXPECT_TRUE(v->Visual_GetFlags() & SGS_Visual::VF_ENABLED);
        EXPECT_TRUE(v->Member_IsMarked());
    }
    EXPECT_EQ(Slot(u"marker_pin")->Slot_GetFlags() & SGS_Slot::SF_MARKED, 0u);
    EXPECT_EQ(Slot(u"coat")->Slot_GetFlags(), SGS_Slot::SF_MARKED | 4u);
    // Each settled slot reports the visual it shows; the last one reports every slot settled.
    ASSERT_EQ(m_Attachments.m_Events.size(), 3u);
    // The last four characters are the event number and the settled flag, so " 0 1" is event 0
    // with every slot settled. The name is left out because the three downloads may finish in any
    // order; only the flag has a fixed place, on the last event.
    EXPECT_EQ(m_Attachments.m_Events.back().substr(m_Attachments.m_Events.back().size() - 4), " 0 1");
    for (size_t i = 0; i + 1 < m_Attachments.m_Events.size(); ++i)
        EXPECT_EQ(m_Attachments.m_Events[i].substr(m_Attachments.m_Events[i].size() - 4), " 0 0");
    // A slot change reopens the steps that depend on the slots.
    EXPECT_EQ(m_User->User_GetUserFlags() & 0x3C04u, 0x4u);

    // Rebuilding deletes every child visual and starts over.
    SGS_Visual* oldHead = Shown(u"head", SGS_Slot::SV_BASE);
    RTTI_Reference<SGS_Visual> watch(oldHead);
    m_User->User_BuildSlots(1);
    EXPECT_EQ(oldHead->Node_GetParent(), nullptr);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ShownAsset(u"head", SGS_Slot::SV_BASE), "head-01");
}

TEST_F(AvatarSlots, MemberNamesCountOnAndTheOldPartStaysUntilItsReplacementCanBeRendered)
{
    Activate();
    m_User->User_BuildSlots();
    ASSERT_TRUE(Settle());
    // Taken after the build, so the first worn item gets number n and the second n + 1. The later
    // check for n + 2 then proves that recolouring created no further visual.
    const uint32_t n = SGS_SlotVisual::SlotVisual_GetNameCounter();
    Wear(u"hair", u"hair-01", 11);
    EXPECT_EQ(ShownName(u"hair", SGS_Slot::SV_WORN), "visual-hair-01(" + std::to_string(n) + ")");
    SGS_Visual* first = Shown(u"hair", SGS_Slot::SV_WORN);
    // The worn visual is tied to the visual of the attachment object in the data, not to the
    // avatar's own data node.
    EXPECT_EQ(first->Visual_GetDataNode(), m_Data->Visual_GetAttachment(u"hair")->Object_GetVisual());

    // Another hair: the first stays shown while the second loads, then leaves the scene.
    m_Data->Visual_SetAttachment(u"hair", 12, u"", u"", u"hair-02");
    // Wear is not used for this change because it waits until everything is loaded, and the state
    // in between, with the old hair shown and the new one pending, would be gone.
    m_User->User_ApplyAttachmentChanges();
    // The reference stays good across the change: the slot visual object is kept, and only its
    // pending and current entries move on.
    SGS_SlotVisual& worn = Slot(u"hair")->Slot_GetSlotVisual(SGS_Slot::SV_WORN);
    ASSERT_NE(worn.SlotVisual_GetPending(), nullptr);
    EXPECT_EQ(SlotsTestName(worn.SlotVisual_GetPending()->m_Visual->Node_GetName()), "visual-hair-02(" + std::to_string(n + 1) + ")");
    EXPECT_EQ(worn.SlotVisual_GetVisual(), first);
    // What is shown settles the slot while its replacement loads.
    EXPECT_TRUE(Slot(u"hair")->Slot_IsSettled());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(worn.SlotVisual_GetPending(), nullptr);
    EXPECT_EQ(ShownAsset(u"hair", SGS_Slot::SV_WORN), "hair-02");
    EXPECT_EQ(worn.SlotVisual_GetCurrent()->m_ItemId, 12);
    EXPECT_EQ(first->Node_GetParent(), nullptr);

    // The same asset in another colour only recolours what is shown.
    SGS_Visual* second = Shown(u"hair", SGS_Slot::SV_WORN);
    const PIG_Color::RGBA_F32 red = {1.0f, 0.0f, 0.0f, 1.0f};
    // A difference in colour alone does not count as a change, so both calls answer 0, yet the
    // second one still passes the colour on to the visual that is shown.
    EXPECT_EQ(Slots().Slots_NeedsChange(u"hair", SGS_Slots::SOURCE_ATTACHMENT, u"", red), 0);
    EXPECT_EQ(Slots().Slots_SetSlotVisual(u"hair", SGS_Slots::SOURCE_ATTACHMENT, 0, u"", red), 0);
    EXPECT_EQ(Shown(u"hair", SGS_Slot::SV_WORN), second);
    EXPECT_EQ(worn.SlotVisual_GetPending(), nullptr);
    EXPECT_EQ(SGS_SlotVisual::SlotVisual_GetNameCounter(), n + 2);
    // Green is the telling component, being 0 in red and 1 in white.
    EXPECT_EQ(second->Member_GetColor(0).g, 0.0f);

    // A name that cannot be requested leaves the slot visual as it was.
    EXPECT_EQ(Slot(u"hair")->Slot_SetVisual(SGS_Slot::SV_WORN, u"", 0, kSlotsTestWhite, nullptr, m_User), 0);
    EXPECT_EQ(worn.SlotVisual_GetPending(), nullptr);
    EXPECT_EQ(Shown(u"hair", SGS_Slot::SV_WORN), second);
}

// The queue's rules, each case from a settled avatar with hair-01 worn in "hair".
TEST_F(AvatarSlots, QueueRules)
{
    m_User->User_BuildSlots();
    ASSERT_TRUE(Settle());
    Activate();
    Wear(u"hair", u"hair-01");
    using Change = SGS_User::AttachmentChange;
    // One row of the table. The preparation may be null; the applet type and activation are set
    // after it has run; the answers line up with the changes, one for each call in the same order.
    struct Case
    {
        const char* what;
        int32_t appletType;
        bool activated;
        std::function<void()> prepare;
        std::vector<Change> changes;
        std::vector<int32_t> answers;
    };
    const auto add = [](const char16_t* slot, int32_t option = 0) { return Change{1, Text(slot), option}; };
    // Option 6 is the one that a removal coming from the data events carries too, as the next test
    // shows.
    const auto remove = [](const char16_t* slot) { return Change{0, Text(slot), 6}; };
    // Puts an item into the visual data without queuing it: the avatar is not activated then.
    const auto attach = [this](const char16_t* slot, const char16_t* asset)
    {
        // Returns a function so that the preparation runs when its case is reached and not while
        // the table is being filled. The captured pointers refer to string literals and stay
        // valid.
        return [this, slot, asset]
        {
            // The type of the previous case may still be set, and with type 1 a background is
            // queued even before activation. Type 4 without activation keeps the data event out of
            // the queue, so the case itself adds the first entry.
            SetAppletType(4);
            m_User->User_SetUserFlags(m_User->User_GetUserFlags() & ~uint32_t(SGS_User::UF_ACTIVATED));
            m_Data->Visual_SetAttachment(MOS_StringTemp(slot), -1, u"", u"", MOS_StringTemp(asset));
            EXPECT_TRUE(m_User->User_GetPendingAttachmentChanges().empty());
        };
    };
    // An entry is a duplicate when slot and direction match; the option does not count. Adding
    // "hat" with option 0 answers 1 and with option 4 then answers 0. An add and a removal of
    // "hair" are different entries and both answer 1, but a second removal answers 0.
    const std::vector<Case> cases = {
        {"an add needs a change", 4, true, nullptr, {add(u"hair")}, {0}},
        {"an add of a new item", 4, true, attach(u"hat", u"hat-01"), {add(u"hat")}, {1}},
        {"not before activation", 4, false, attach(u"hat", u"hat-01"), {add(u"hat")}, {0}},
        {"a removal needs a worn visual", 4, true, nullptr, {remove(u"hat")}, {0}},
        {"a removal of a worn item", 4, true, nullptr, {remove(u"hair")}, {1}},
        {"a removal of a base part", 4, true, nullptr, {remove(u"head")}, {0}},
        {"a slot the avatar lacks", 4, true, attach(u"wings", u"hat-01"), {add(u"wings")}, {0}},
        {"background in a chat room", 4, true, attach(u"background", u"bg-01"), {add(u"background")}, {0}},
        {"background before activation", 1, false, attach(u"background", u"bg-01"), {add(u"background")}, {1}},
        {"userfloor needs its slot", 9, false, attach(u"userfloor", u"bg-01"), {add(u"userfloor")}, {0}},
        {"background in applet type 5", 5, true, attach(u"background", u"bg-01"), {add(u"background")}, {0}},
        {"duplicates are queued once", 4, true, attach(u"hat", u"hat-01"), {add(u"hat"), add(u"hat", 4)}, {1, 0}},
        {"an add and a removal of one slot", 4, true, attach(u"hair", u"hair-02"),
         {add(u"hair"), remove(u"hair"), remove(u"hair")}, {1, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.prepare) c.prepare();
        // Set after the preparation, which leaves type 4 and a cleared activation flag behind.
        SetAppletType(c.appletType);
        // Both flags are raised before queuing so that their disappearance can be seen. An
        // accepted change has to clear the two of them; if every change of the case is refused,
        // they must not both be gone.
        uint32_t flags = m_User->User_GetUserFlags() | SGS_User::UF_SLOT_CHANGED | SGS_User::UF_SCREENSHOT_FIRED;
        flags = c.activated ? (flags | SGS_User::UF_ACTIVATED) : (flags & ~uint32_t(SGS_User::UF_ACTIVATED));
        m_User->User_SetUserFlags(flags);
        std::vector<int32_t> answers;
        for (const Change& change : c.changes) answers.push_back(m_User->User_QueueAttachmentChange(change));
        EXPECT_EQ(answers, c.answers);
        const bool queued = std::find(answers.begin(), answers.end(), 1) != answers.end();
        EXPECT_EQ((m_User->User_GetUserFlags() & (SGS_User::UF_SLOT_CHANGED | SGS_User::UF_SCREENSHOT_FIRED)) == 0,
                  queued);
        // Applying empties the queue; tidy up for the next case.
        m_User->User_ApplyAttachmentChanges();
        EXPECT_TRUE(m_User->User_GetPendingAttachmentChanges().empty());
        ASSERT_TRUE(Settle());
        // The items that a case attached are cleared from the data, and activation is restored
        // before the queue is applied, so that the next case does not inherit them.
        for (const char16_t* slot : {u"hat", u"background", u"wings", u"userfloor"})
            m_Data->Visual_SetAttachment(MOS_StringTemp(slot), -1, u"", u"", u"");
        m_User->User_SetUserFlags(m_User->User_GetUserFlags() | SGS_User::UF_ACTIVATED);
        m_User->User_ApplyAttachmentChanges();
        // Some cases remove the hair visual through the queue while the data still holds hair-01.
        // Setting the same attachment again still sends an add event, so the hair is requested
        // anew and the next case starts with it worn.
        Wear(u"hair", u"hair-01");
        ASSERT_TRUE(Settle());
        EXPECT_EQ(ShownAsset(u"hat", SGS_Slot::SV_WORN), "-");
        EXPECT_EQ(ShownAsset(u"hair", SGS_Slot::SV_WORN), "hair-01");
    }
    // An add and a removal of one slot apply in order: the removal wins.
    SetAppletType(4);
    // The avatar is activated here, so this call already queues the add of hair-02. The removal
    // queued by hand comes second and leaves the slot empty.
    m_Data->Visual_SetAttachment(u"hair", -1, u"", u"", u"hair-02");
    EXPECT_EQ(m_User->User_QueueAttachmentChange(remove(u"hair")), 1);
    m_User->User_ApplyAttachmentChanges();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ShownAsset(u"hair", SGS_Slot::SV_WORN), "-");
}

TEST_F(AvatarSlots, DataEventsFeedTheQueueWithTheirOptions)
{
    m_User->User_BuildSlots();
    ASSERT_TRUE(Settle());
    Activate();
    // Only reads the queue and leaves it as it is, so each check has to be followed by an apply
    // before the next change is looked at.
    const auto options = [&]
    {
        std::vector<std::string> out;
        for (const auto& c : m_User->User_GetPendingAttachmentChanges())
            out.push_back((c.add ? "+" : "-") + SlotsTestName(c.slotName) + " " + std::to_string(c.requestOption));
        return out;
    };
    m_Data->Visual_SetAttachment(u"hat", 5, u"", u"", u"hat-01");
    m_Data->Visual_SetAttachment(u"marker_pin", 6, u"", u"", u"pin-01");
    // The option depends on the slot: the ordinary "hat" asks with 0, the marker slot with 4.
    EXPECT_EQ(options(), (std::vector<std::string>{"+hat 0", "+marker_pin 4"}));
    m_User->User_ApplyAttachmentChanges();
    ASSERT_TRUE(Settle());
    // A replacement removes with number 1 (not queued) and adds again.
    m_Data->Visual_SetAttachment(u"hat", 5, u"", u"", u"hair-02");
    m_Data->Visual_SetAttachment(u"marker_pin", -1, u"", u"", u"");
    // The data sent three events, a removal and an add for "hat" and a removal for "marker_pin",
    // but only two were queued. The old hat is thus not taken off first; the add alone replaces
    // it.
    EXPECT_EQ(options(), (std::vector<std::string>{"+hat 0", "-marker_pin 6"}));
    m_User->User_ApplyAttachmentChanges();
    // The own avatar asks with option 4 for everything.
    m_User->Visual_SetFlags(m_User->Visual_GetFlags() | SGS_Visual::VF_OWN);
    m_Data->Visual_SetAttachment(u"coat", -1, u"", u"", u"coat-01");
    EXPECT_EQ(options(), (std::vector<std::string>{"+coat 4"}));
    m_User->User_ApplyAttachmentChanges();
    // One wait covers the replaced hat, the removed pin and the new coat, as the apply before the
    // flag change was not waited for.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ShownAsset(u"hat", SGS_Slot::SV_WORN), "hair-02");
    EXPECT_EQ(ShownAsset(u"marker_pin", SGS_Slot::SV_WORN), "-");
    EXPECT_EQ(ShownAsset(u"coat", SGS_Slot::SV_WORN), "coat-01");

    // An attachment for a slot the avatar lacks changes nothing.
    const uint32_t counter = SGS_SlotVisual::SlotVisual_GetNameCounter();
    // hat-01 is an asset that loads in other slots, so the missing slot is the only reason for
    // nothing to happen. An unchanged name counter shows that no visual was even created.
    m_Data->Visual_SetAttachment(u"wings", 9, u"", u"", u"hat-01");
    Frame();
    m_User->User_ApplyAttachmentChanges();
    EXPECT_TRUE(m_User->User_GetPendingAttachmentChanges().empty());
    EXPECT_EQ(Slot(u"wings"), nullptr);
    EXPECT_EQ(SGS_SlotVisual::SlotVisual_GetNameCounter(), counter);
    const std::string name = "hat-01(" + std::to_string(counter) + ")";
    EXPECT_EQ(m_Scene->FindMember<SGS_Visual>(MOS_StringTemp(std::u16string(name.begin(), name.end()).c_str()), m_User),
              nullptr);
}

TEST_F(AvatarSlots, DressCodeWearsAndClearsTheEquipment)
{
    // Not activated: the dress code holds and the equipment is worn.
    EXPECT_EQ(m_User->User_IsDressCodeActive(), 1);
    m_User->User_BuildSlots();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ShownAsset(u"shoes", SGS_Slot::SV_WORN), "shoes-01");

    // Activated in a room without a room controller the dress code holds too; in applet type 1 it
    // does not, and the equipment goes.
    Activate();
    EXPECT_EQ(m_User->User_IsDressCodeActive(), 1);
    SetAppletType(1);
    EXPECT_EQ(m_User->User_IsDressCodeActive(), 0);
    // The type change alone leaves the shoes on; this pass compares the dress code with what is
    // worn and clears the equipment. With type 8 the same call puts it back.
    EXPECT_EQ(Slots().Slots_ApplyDressCode(), 1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ShownAsset(u"shoes", SGS_Slot::SV_WORN), "-");
    SetAppletType(8);
    EXPECT_EQ(Slots().Slots_ApplyDressCode(), 1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ShownAsset(u"shoes", SGS_Slot::SV_WORN), "shoes-01");

    // The user's own shoes are left alone either way.
    Wear(u"shoes", u"boots-01");
    // Type 1 ends the dress code, and the pass removed shoes-01 in this situation above. boots-01
    // came from the visual data and not from the slot's equipment, so it has to stay.
    SetAppletType(1);
    Slots().Slots_ApplyDressCode();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ShownAsset(u"shoes", SGS_Slot::SV_WORN), "boots-01");

    // A settled worn item that disables the dress code ends it.
    SetAppletType(8);
    // Checked again before the item is worn, so that the 0 afterwards can only come from tie-01.
    // The item sits in "coat", which shows that its asset decides and not the slot.
    EXPECT_EQ(m_User->User_IsDressCodeActive(), 1);
    Wear(u"coat", u"tie-01");
    EXPECT_EQ(m_User->User_IsDressCodeActive(), 0);
}

TEST_F(AvatarSlots, CoveringItemsHideTheWornHairAndTheBaseBody)
{
    Activate();
    m_User->User_BuildSlots();
    ASSERT_TRUE(Settle());
    Wear(u"hair", u"hair-01");
    // A pass with nothing to cover also answers 1, so the return value does not tell whether a
    // slot was hidden.
    EXPECT_EQ(Slots().Slots_ApplyCoveredSlots(), 1);
    // The pointers are kept for the whole test. Covering hides a visual and does not replace it,
    // so the same two objects have to reappear once the hat and the coat are gone.
    SGS_Visual* hair = Shown(u"hair", SGS_Slot::SV_WORN);
    SGS_Visual* body = Shown(u"body", SGS_Slot::SV_BASE);
    EXPECT_TRUE(SlotsTestShown(hair));
    EXPECT_TRUE(SlotsTestShown(body));

    Wear(u"hat", u"hat-01");
    Wear(u"coat", u"coat-01");
    // Nothing is covered before the pass.
    EXPECT_TRUE(SlotsTestShown(hair));
    EXPECT_EQ(Slots().Slots_ApplyCoveredSlots(), 1);
    EXPECT_TRUE(Slot(u"hair")->Slot_GetFlags() & SGS_Slot::SF_COVERED);
    EXPECT_TRUE(Slot(u"body")->Slot_GetFlags() & SGS_Slot::SF_COVERED);
    // No frame runs between the pass and this check, so the hiding may exist only as a pending
    // flag, which SlotsTestShown takes into account.
    EXPECT_FALSE(SlotsTestShown(hair));
    EXPECT_FALSE(SlotsTestShown(body));
    EXPECT_TRUE(SlotsTestShown(Shown(u"hat", SGS_Slot::SV_WORN)));

    TakeOff(u"hat");
    TakeOff(u"coat");
    // The pass works out the covered slots afresh: it also has to drop SF_COVERED from slots that
    // an earlier pass marked, not just set it on new ones.
    EXPECT_EQ(Slots().Slots_ApplyCoveredSlots(), 1);
    EXPECT_FALSE(Slot(u"hair")->Slot_GetFlags() & SGS_Slot::SF_COVERED);
    EXPECT_TRUE(SlotsTestShown(hair));
    EXPECT_TRUE(SlotsTestShown(body));
}

TEST_F(AvatarSlots, WornVisualByItemIdAndSpecialTexturesByTargetName)
{
    Activate();
    m_User->User_BuildSlots();
    ASSERT_TRUE(Settle());
    Wear(u"hat", u"hat-01", 77);
    SGS_Visual* hat = Shown(u"hat", SGS_Slot::SV_WORN);
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(Slots().Slots_FindWornVisualByItemId(77), hat);
    EXPECT_EQ(Slots().Slots_FindWornVisualByItemId(78), nullptr);
    // -1 is the item id that base parts carry, so a plain comparison of ids would find the head.
    // The search must not treat it as an item.
    EXPECT_EQ(Slots().Slots_FindWornVisualByItemId(-1), nullptr);
    // Equipment and base parts carry no item.
    EXPECT_EQ(Slots().Slots_FindWornVisualByItemId(0), nullptr);

    DRE_Texture face(Text(u"face")), skin(Text(u"skin"));
    // The parts are already shown when the textures are set, so the textures have to reach
    // existing visuals. Index 0 belongs to the target "face" and index 1 to "skin".
    Slots().Slots_SetTexture(0, &face);
    Slots().Slots_SetTexture(1, &skin);
    Slots().Slots_SetTexture(7, &skin);
    // What a part draws over its own texture loaded from the picture that the target names.
    const auto substituted = [](SGS_Visual* v, const char16_t* picture) -> DRE_Texture*
    { return DrawnSubstitute(v->Visual_GetRenderVisual()->Visual_GetSubstitution(0), Text(picture)); };
    SGS_Visual* head = Shown(u"head", SGS_Slot::SV_BASE);
    SGS_Visual* body = Shown(u"body", SGS_Slot::SV_BASE);
    EXPECT_EQ(substituted(head, u"head-01\\face.png"), &face);
    EXPECT_EQ(substituted(head, u"head-01\\skin.png"), &skin);
    // The body names only a skin target, so the face texture must not reach it. Its target "skin"
    // has no extension but still matches the picture "body-01\skin.png".
    EXPECT_EQ(substituted(body, u"body-01\\face.png"), nullptr);
    EXPECT_EQ(substituted(body, u"body-01\\skin.png"), &skin);
    // The hat's asset has no special texture section, so it gets no substitution at all.
    EXPECT_EQ(hat->Visual_GetRenderVisual()->Visual_GetSubstitution(0), nullptr);
}

TEST_F(AvatarSlots, AttachmentOperationsGoThroughTheVisualData)
{
    // The slots are never built in this test; the calls are judged by what the data node holds and
    // announces.
    TST_DataTrace trace;
    trace.Watch(m_Data);
    EXPECT_EQ(m_User->User_SetAttachment(u"hat", u"{}", u"hat-01"), 1);
    EXPECT_EQ(m_User->User_GetAttachment(u"hat"), Text(u"hat-01"));
    EXPECT_EQ(m_Data->Visual_FindAttachment(u"hat", u"{}", u"hat-01"), 1);
    // Setting what is already there sends nothing.
    EXPECT_EQ(m_User->User_SetAttachment(u"hat", u"{}", u"hat-01"), 1);
    // Two calls to set the hat gave one event. The avatar's call first checks whether slot, meta
    // text and asset already match and still answers 1, whereas setting the attachment on the data
    // node directly announces it each time.
    EXPECT_EQ(trace.Take(), (std::vector<std::string>{"+hat"}));
    EXPECT_EQ(m_User->User_ClearAttachment(u"hat"), 1);
    EXPECT_EQ(trace.Take(), (std::vector<std::string>{"-hat 0"}));
    EXPECT_TRUE(m_User->User_GetAttachment(u"hat").StringMemory_IsEmpty());

    // Without visual data every answer is 0.
    SGS_User* bare = m_Scene->CreateMember<SGS_User>(u"bare", nullptr, 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->User_SetAttachment(u"hat", u"", u"hat-01"), 0);
    EXPECT_EQ(bare->User_ClearAttachment(u"hat"), 0);
    EXPECT_TRUE(bare->User_GetAttachment(u"hat").StringMemory_IsEmpty());
    // Without visual data the build fails and the slots stay unbuilt, so the calls below run on an
    // empty slot list. The pass over covered slots is the exception that still answers 1.
    EXPECT_EQ(bare->User_GetSlots().Slots_Build(1), 0);
    EXPECT_EQ(bare->User_GetSlots().Slots_IsBuilt(), 0);
    EXPECT_EQ(bare->User_GetSlots().Slots_ApplyDressCode(), 0);
    EXPECT_EQ(bare->User_GetSlots().Slots_ApplyCoveredSlots(), 1);
    EXPECT_EQ(bare->User_GetSlots().Slots_ClearWorn(u"hat"), 0);
}

// The visual data's attachment nodes, on their own.
class VisualDataAttachments : public SceneWorld
{
};

TEST_F(VisualDataAttachments, SetReplaceClearAndAnnounce)
{
    auto* data = static_cast<SGD_Visual*>(m_Factory.Node_Create(u"SGD_Visual", u"3", 0));
    ASSERT_NE(data, nullptr);
    TST_DataTrace trace;
    trace.Watch(data);
    struct Step
    {
        const char* what;
        const char16_t* slot;
        int32_t id;
        const char16_t* meta;
        const char16_t* asset;
        std::vector<std::string> events;
    };
    // The steps run on one node, and each builds on the state left by the one before. A new item
    // id (4 to 5) or a new asset (hat-01 to hat-02) replaces the object and gives "-hat 1",
    // "+hat"; a new meta text only updates it and gives "+hat".
    const Step steps[] = {
        {"a new slot", u"hat", 4, u"m", u"hat-01", {"+hat"}},
        {"the same again still announces", u"hat", 4, u"m", u"hat-01", {"+hat"}},
        {"another meta text keeps the item", u"hat", 4, u"n", u"hat-01", {"+hat"}},
        {"another item id replaces it", u"hat", 5, u"n", u"hat-01", {"-hat 1", "+hat"}},
        {"another asset replaces it", u"hat", 5, u"n", u"hat-02", {"-hat 1", "+hat"}},
        {"a second slot", u"hair", -1, u"", u"hair-01", {"+hair"}},
        {"clearing an empty slot", u"coat", -1, u"", u"", {}},
        {"clearing a worn slot", u"hair", -1, u"", u"", {"-hair 0"}},
        {"an empty slot name", u"", 1, u"", u"x-01", {}},
    };
    // Emptied first so that the message looked for below must come from these steps.
    m_Log.m_Lines.clear();
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        data->Visual_SetAttachment(s.slot, s.id, s.meta, u"t", s.asset);
        EXPECT_EQ(trace.Take(), s.events);
    }
    EXPECT_TRUE(m_Log.Has("slot name is empty! asset: x-01")) << ::testing::PrintToString(m_Log.m_Lines);
    SGD_Object* hat = data->Visual_GetAttachment(u"hat");
    ASSERT_NE(hat, nullptr);
    // The values left by the last step that touched "hat": id 5 and meta "n". The template text
    // "t" is passed in every step.
    EXPECT_EQ(hat->m_ObjectId, 5);
    EXPECT_EQ(hat->m_Meta, Text(u"n"));
    EXPECT_EQ(hat->m_TemplateMeta, Text(u"t"));
    EXPECT_EQ(data->Visual_GetAttachmentAsset(u"hat"), Text(u"hat-02"));
    EXPECT_EQ(data->VisualData_GetSlotAttachment(u"hat"), static_cast<SGS_VisualItem*>(hat));
    EXPECT_EQ(data->Visual_GetAttachment(u"hair"), nullptr);
    EXPECT_EQ(data->Visual_GetAttachment(u""), nullptr);
    EXPECT_EQ(data->Visual_FindAttachment(u"hat", u"n", u"hat-02"), 1);
    // Slot, meta text and asset must all agree; this call differs only in the meta text and the
    // next one only in the asset.
    EXPECT_EQ(data->Visual_FindAttachment(u"hat", u"m", u"hat-02"), 0);
    EXPECT_EQ(data->Visual_FindAttachment(u"hat", u"n", u"hat-01"), 0);
    EXPECT_EQ(data->Visual_FindAttachment(u"coat", u"", u""), 0);

    data->Visual_SetAttachment(u"coat", -1, u"", u"", u"coat-01");
    // Drops the event of the coat that was just added, so the next check sees the announcement
    // alone.
    trace.Take();
    data->Visual_AnnounceAttachments();
    // Announcing repeats an add for each attachment the data holds now, here in the order they
    // were added. "hair" was cleared and stays out, and no removals are sent.
    EXPECT_EQ(trace.Take(), (std::vector<std::string>{"+hat", "+coat"}));
    // The node was created by this test and is deleted by it, after its last use.
    DeleteNode(data);
}
