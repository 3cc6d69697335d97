// The embeds on real item visuals of a stepped room scene: the meta record merged from its texts,
// the container's creation, ticks, resume and services, the synchronisation pass with the item's
// meta texts, and the item kinds acting through the interface controller's events and a room
// session's lines.
#include "scene/avatar/visual_world.h"

#include "data/jsn_json.h"
#include "platform/os_global_events.h"
#include "platform/os_time.h"
#include "scene/embeds/emb_embeds.h"
#include "support/interface_event_log.h"
#include "support/room_session.h"
#include "ui/observers/sgi_interface_controller.h"
#include "windows/sgs_object_info_label.h"
#include "render/material/drawn_substitute.h"

#include <limits>

namespace
{
using Text = MOS_StringT<24, 1>;

// Turns a test's UTF-8 literal into the program's wide text, so that the tables below can hold
// plain std::string values and convert them where they are used.
Text T(const std::string& s)
{
    return W(s);
}

// The document of a JSON text written by the program's writer, so that two documents compare as
// texts; "-" for no document.
std::string Written(const JSN_Json* document)
{
    return document ? U8(document->Json_WriteToString(1)) : "-";
}
// Reads the JSON and writes it again, so an expected text may differ from the record's own in
// spacing. A text the reader refuses also gives "-", the mark for no document, so a table's
// expected document has to be readable or it would compare equal to a missing one.
std::string Written(const std::string& json)
{
    JSN_Json document;
    if (!document.Json_ReadFromString(MOS_StringTemp(T(json)), 0)) return "-";
    return Written(&document);
}

// A kind of the tests that counts its starts (each made anew), ends after its lifetime and, like
// the kinds that need the server clock and restart after a resume, answers both with 1.
class EMB_TstChoreo : public EMB_Embed
{
    // The class name is what the tests hand to EMB_CreateEmbed. The embed is then found as a child
    // named without the "EMB_", here "TstChoreo".
    RTTI_DECLARE_CLASS_INLINE(EMB_TstChoreo, "EMB_TstChoreo", EMB_Embed)

public:
    // The count is static because a restart replaces the object: a count kept in the embed would
    // begin at 0 again with each new one.
    int32_t Embed_Start() override
    {
        ++s_Starts;
        return 1;
    }
    int32_t Embed_IsValid() override { return 1; }
    // Counts the call first, then compares. With a lifetime of 4, the calls that bring ticks to 1,
    // 2 and 3 answer 1 and the fourth answers 0, which has the container remove the embed. A
    // lifetime of 0 ends it at the next call.
    int32_t Embed_Handle() override { return ++ticks < lifetime ? 1 : 0; }
    int32_t Embed_NeedsServerTime() override { return 1; }
    int32_t Embed_RestartsOnResume() override { return 1; }
    static inline int s_Starts = 0;
    // Public so that a test can read the ticks and lower the lifetime of a running embed. The
    // default leaves it running until a test does so.
    int ticks = 0, lifetime = 1000;
};
// A kind that needs neither.
class EMB_TstPlain : public EMB_Embed
{
    // Leaves Embed_NeedsServerTime and Embed_RestartsOnResume to the base class. The tick and
    // resume tests use it beside EMB_TstChoreo to show that only the kinds asking for the special
    // treatment get it.
    RTTI_DECLARE_CLASS_INLINE(EMB_TstPlain, "EMB_TstPlain", EMB_Embed)

public:
    int32_t Embed_Start() override
    {
        ++s_Starts;
        return 1;
    }
    int32_t Embed_IsValid() override { return 1; }
    int32_t Embed_Handle() override { return ++ticks < lifetime ? 1 : 0; }
    static inline int s_Starts = 0;
    int ticks = 0, lifetime = 1000;
};

// The interface controller's four embed events as "Name arguments".
class TST_EmbedEvents : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_EmbedEvents, "TST_EmbedEvents", RTTI_Node)

public:
    using Ui = SGI_InterfaceController;
    // Connects one handler object per event, so the four connections stay separate. All four write
    // to the same list, which therefore also shows the order in which different events fired.
    void Watch(Ui& ui)
    {
        EVS_Connect(ui.SceneRequestReceived, &ui, this, m_Handlers[0], &TST_EmbedEvents::OnScene);
        EVS_Connect(ui.OpenInWebBrowserSecure, &ui, this, m_Handlers[1], &TST_EmbedEvents::OnOpen);
        EVS_Connect(ui.MusicItemAdded, &ui, this, m_Handlers[2], &TST_EmbedEvents::OnAdded);
        EVS_Connect(ui.MusicItemRemoved, &ui, this, m_Handlers[3], &TST_EmbedEvents::OnRemoved);
    }
    void OnScene(const EVS_RecordT<Ui::Text, int32_t, MAT_Vector2*>& r)
    {
        // The position is a pointer, whose value means nothing in a text, so only its presence is
        // noted: " position" when one came along, " -" when it is null.
        m_Events.push_back("SceneRequestReceived " + U8(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()) +
                           (r.Arg<2>() ? " position" : " -"));
    }
    void OnOpen(const EVS_RecordT<Ui::Text, int32_t>& r)
    {
        m_Events.push_back("OpenInWebBrowserSecure " + U8(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    void OnAdded(const EVS_RecordT<int32_t, Ui::Text>& r)
    {
        m_Events.push_back("MusicItemAdded " + std::to_string(r.Arg<0>()) + " " + U8(r.Arg<1>()));
    }
    void OnRemoved(const EVS_RecordT<int32_t>& r)
    {
        m_Events.push_back("MusicItemRemoved " + std::to_string(r.Arg<0>()));
    }
    // Hands out the events and leaves the list empty, so each check sees only what was fired since
    // the one before it. A test that skips a Take finds the earlier events in its next comparison.
    std::vector<std::string> Take() { return std::exchange(m_Events, {}); }

    EVS_HandlerTemplate<TST_EmbedEvents> m_Handlers[4];
    std::vector<std::string> m_Events;
};

// Counts the firings of a plain event.
struct TST_Count : RTTI_Node
{
    // Connecting and disconnecting are left to the test that owns the counter. The handler is a
    // member, so the counter has to stay alive as long as the connection does.
    void On(const EVS_RecordT<>&) { ++fired; }
    EVS_HandlerTemplate<TST_Count> handler;
    int fired = 0;
};
} // namespace

// The fixture of all the tests here: a visual world with the two test kinds registered, a
// published interface controller whose embed events are logged, a set server clock and the asset
// "lamp". Its helpers build an item visual with given meta texts and look up the embeds that came
// of it.
class EmbedsWorld : public VisualWorld
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the lines after it work on the factory, assets and
        // scene that the base provides.
        VisualWorld::SetUp();
        // Registration lets the factory make these kinds from their names. For a name it does not
        // know, EMB_CreateEmbed returns null, as the container test shows with
        // "EMB_TstUnregistered".
        m_Factory.Factory_RegisterClass<EMB_TstChoreo>();
        m_Factory.Factory_RegisterClass<EMB_TstPlain>();
        for (const char* name : {"-EMB_Embed", "-DAB_Factory"})
            m_Assets->Switches().m_Values[name] = "e,w,i,d,wd";
        // Has both classes read the switches set just above, so this must follow that loop. The
        // tests that look for lines of EMB_Embed and DAB_Factory with Logged depend on it.
        for (RTTI_Class* cls : {EMB_Embed::GetStaticClass(), DAB_Factory::GetStaticClass()})
            cls->Class_ReadLogSwitch();
        m_Ui.InterfaceController_PublishToSceneLayer(1);
        m_Events.Watch(m_Ui);
        // Any value other than the largest int64_t counts as a set clock. Without this the kinds
        // that need the server time would not be ticked.
        OS_SetServerTime(1000000);
        ServePlain("lamp");
    }
    void TearDown() override
    {
        // Undoes the publishing while the controller still exists: m_Ui is a member of the fixture
        // and is destroyed only after TearDown.
        m_Ui.InterfaceController_PublishToSceneLayer(0);
        // The server clock is global state, not part of the fixture, so it is put back to the
        // value that means unset before the next test runs.
        OS_SetServerTime(std::numeric_limits<int64_t>::max());
        VisualWorld::TearDown();
    }

    // A loaded item visual of the asset with its template meta and own meta.
    SGS_Visual* Item(const std::string& name, int32_t id, const std::string& templateMeta = "",
                     const std::string& meta = "", const char16_t* type = u"anim",
                     const char16_t* asset = u"lamp")
    {
        // Kept in a named variable because the raw pointer from StringMemory_GetText is used by
        // two calls below; one taken from a temporary would dangle after its statement.
        const Text n = T(name);
        SGD_Visual* data = MakeItem(n.StringMemory_GetText(), type, asset, id);
        SGD_Object* item = ItemOf(data);
        // Both meta texts are in place before the visual is made and loaded, so the embeds started
        // by the load already see them. The own meta is written straight to the field, as no
        // visual is there yet to hear of a change; later changes in the tests go through
        // Object_SetMetaText, whose event runs the pass.
        item->Object_SetTemplateMetaText(T(templateMeta));
        item->m_Meta = T(meta);
        SGS_Visual* v = MakeVisual(n.StringMemory_GetText());
        v->Visual_SetData(data, 1, 0);
        v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        // EXPECT and not ASSERT, because the fatal form can only be used in a function that
        // returns void. After a failed load the visual is still returned, and the test's own
        // checks fail in turn.
        EXPECT_TRUE(LoadFor(v));
        return v;
    }
    // The data node hangs below its item, so the item is its parent. The cast is unchecked: it
    // holds for nodes made by MakeItem, not for a data node made alone such as "avatarlike" below.
    static SGD_Object* ItemOf(DAB_Node* data) { return static_cast<SGD_Object*>(data->Node_GetParent()); }
    static SGD_Object* ItemOf(SGS_Visual* v) { return ItemOf(v->Visual_GetDataNode()); }
    // Looks an embed up without making anything: both calls get 0 for their create argument. A
    // visual with no container gives null, as EMB_CreateEmbed answers null for one. The kind is
    // checked before the cast, so a different class under the same name is not returned as K.
    template <class K> static K* Find(SGS_Visual* v)
    {
        EMB_Embed* e = EMB_CreateEmbed(v->Visual_GetEmbeds(0), K::GetStaticClass()->Class_GetName(), 0);
        return RTTI_IsKindOf(e, K::GetStaticClass()) ? static_cast<K*>(e) : nullptr;
    }
    std::vector<std::string> Take() { return m_Events.Take(); }
    // Searches for a part of a line in everything logged so far. A test has to clear the lines
    // before the step it checks, or a line from the set-up could satisfy it.
    bool Logged(const std::string& text)
    {
        return std::any_of(m_Assets->Lines().begin(), m_Assets->Lines().end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    // Declared before m_Events, so it is destroyed after it: the handlers connected to the
    // controller's events go first.
    SGI_InterfaceController m_Ui;
    TST_EmbedEvents m_Events;
};

// ---- the meta record ----

TEST_F(EmbedsWorld, MetaRecordMergesItsTextsInIndexOrder)
{
    // Each row gives the five texts by index and the merged result. In the first row index 0 sets
    // r to 1, index 2 adds g beside it and index 3 sets r to 0, which leaves r 0 and g 0.5. Empty
    // and unreadable texts are passed over, and where one side is an object and the other a plain
    // value the earlier one stays.
    const struct
    {
        const char* name;
        std::string texts[UGT_Meta::NUM_OF_TEXTS];
        std::string document;
    } cases[] = {
        {"later texts win, members merge",
         {R"({"halo0":{"c":{"r":1}}})", "", R"({"halo0":{"c":{"g":0.5}}})", R"({"halo0":{"c":{"r":0}}})", ""},
         R"({"halo0":{"c":{"r":0,"g":0.5}}})"},
        {"the first parsable text is the document",
         {"", "", R"({"door":{"id":5}})", "", ""},
         R"({"door":{"id":5}})"},
        {"an unparsable text adds nothing", {R"({"a":1})", "", R"({"b":)", "not json", ""}, R"({"a":1})"},
        {"an object against a value keeps the earlier",
         {R"({"a":{"b":1}})", "", "", R"({"a":5})", ""},
         R"({"a":{"b":1}})"},
        {"a value against an object keeps the earlier",
         {R"({"a":5})", "", R"({"a":{"b":1}})", "", ""},
         R"({"a":5})"},
        {"no text, no document", {"", "", "", "", ""}, "-"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EMB_Meta meta;
        UGT_Meta::Text texts[UGT_Meta::NUM_OF_TEXTS];
        for (int i = 0; i < UGT_Meta::NUM_OF_TEXTS; ++i) texts[i] = T(c.texts[i]);
        meta.Meta_AssignTexts(texts);
        // The answer of the update tells whether there is a document after the merge, so it is 0
        // only for the row with no text at all.
        EXPECT_EQ(meta.Meta_Update(), c.document == "-" ? 0 : 1);
        EXPECT_EQ(Written(meta.Meta_GetDocument()), c.document == "-" ? "-" : Written(c.document));
    }
}

TEST_F(EmbedsWorld, MetaRecordFillsFromTheVisual)
{
    // The meta stands between "<{" and "}>", which are not part of it; the inner pair of braces is
    // the JSON object's own, as the check of text 0 below shows.
    ServePlain("described", "[visual]\n{\nmeta = <{{\"halo0\":{\"c\":{\"r\":1}}}}>\n}\n");
    // Three sources feed the record: the description gives r 1, the template meta adds g 0.5 and
    // the item's own meta sets r to 0. The merged document is thus the same as in the first row of
    // the table above.
    SGS_Visual* v = Item("described", 3, R"({"halo0":{"c":{"g":0.5}}})", R"({"halo0":{"c":{"r":0}}})",
                         u"anim", u"described");
    EXPECT_EQ(EMB_Meta::Meta_VisualHasMeta(v), 1);
    EMB_Meta record;
    EXPECT_EQ(EMB_Meta::Meta_FillFromVisual(v, record, 0), 1);
    EXPECT_EQ(EMB_Meta::Meta_FillFromVisual(v, record, 0), 0); // nothing changed
    EXPECT_EQ(Written(record.Meta_GetDocument()), Written(R"({"halo0":{"c":{"r":0,"g":0.5}}})"));
    EXPECT_EQ(U8(record.Meta_GetText(0)), R"({"halo0":{"c":{"r":1}}})");

    // A visual whose assets are not valid keeps text 0, unless the fill starts empty.
    SGS_Visual* pending = MakeVisual(u"pending");
    // The data node is set but the visual is not loaded, so it has no description to take text 0
    // from.
    pending->Visual_SetDataNode(MakeItem(u"pending", u"anim", u"nowhere", 4));
    EXPECT_EQ(EMB_Meta::Meta_VisualHasMeta(pending), 0);
    // The same record is used again on purpose. The fill answers 1 because the texts of the
    // described item's template and own meta give way to empty ones, while the description's text
    // stays and is still a document.
    EXPECT_EQ(EMB_Meta::Meta_FillFromVisual(pending, record, 0), 1);
    EXPECT_EQ(U8(record.Meta_GetText(0)), R"({"halo0":{"c":{"r":1}}})");
    EXPECT_EQ(U8(record.Meta_GetText(3)), "");
    // Changed, and the answer is the rebuild's: no document is left.
    EXPECT_EQ(EMB_Meta::Meta_FillFromVisual(pending, record, 1), 0);
    EXPECT_EQ(U8(record.Meta_GetText(0)), "");
    EXPECT_EQ(record.Meta_GetDocument(), nullptr);
    EXPECT_EQ(EMB_Meta::Meta_VisualHasMeta(nullptr), 0);

    // From an item template's text alone.
    EXPECT_EQ(EMB_Meta::Meta_FillFromText(T(R"({"door":{"id":2}})"), record, 1), 1);
    // The 1 makes the fill start empty, so only the door is in the document and nothing of the
    // earlier halo is merged in.
    EXPECT_EQ(Written(record.Meta_GetDocument()), Written(R"({"door":{"id":2}})"));
}

// ---- the container ----

TEST_F(EmbedsWorld, CreateEmbedFindsBeforeItMakes)
{
    SGS_Visual* lamp = Item("lamp", 3);
    // The 1 asks for the container to be made if the visual has none yet; the plain lamp has no
    // meta that would have called for embeds.
    EMB_Embeds* embeds = lamp->Visual_GetEmbeds(1);
    ASSERT_NE(embeds, nullptr);
    EXPECT_EQ(embeds->Embeds_AreReady(), 1);
    // With 0 as the last argument the call only looks, and the child count that follows shows that
    // nothing was attached in passing.
    EXPECT_EQ(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_TstPlain"), 0), nullptr);
    EXPECT_EQ(embeds->Node_GetNumOfChildren(), 0);
    // The counter is static and keeps its value from test to test in one process, so it is set to
    // 0 before anything is counted.
    EMB_TstPlain::s_Starts = 0;
    EMB_Embed* made = EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_TstPlain"), 1);
    ASSERT_NE(made, nullptr);
    // The child's name is the class name without its "EMB_". Later calls find the embed by that
    // name, so one container holds at most one embed of a kind made this way.
    EXPECT_EQ(Narrow(made->Node_GetName()), "TstPlain");
    EXPECT_EQ(made->Embed_GetEmbeds(), embeds);
    EXPECT_EQ(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_TstPlain"), 1), made);
    EXPECT_EQ(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_TstPlain"), 0), made);
    // Two more calls after the creation, one with each value of the last argument, returned the
    // same object, and neither started it again.
    EXPECT_EQ(EMB_TstPlain::s_Starts, 1);
    EMB_Embed* animation = EMB_CreateEmbed(embeds, EMB_Animation::GetStaticClass()->Class_GetName(), 1);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(Narrow(animation->Node_GetName()), "Animation");

    // A child of the name that is no embed is not handed out; nor is a class that is none.
    embeds->Node_ChildAttach(m_Factory.Node_Create(u"dab_node", u"Door", 0));
    // The plain node attached above already holds the name "Door". The lookup finds it, sees that
    // it is no embed and answers null, even though making was allowed.
    EXPECT_EQ(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_Door"), 1), nullptr);
    EXPECT_EQ(EMB_CreateEmbed(embeds, MOS_StringTemp(u"SGS_Scene"), 1), nullptr);
    // A class that is not registered: the factory's line.
    m_Assets->Lines().clear();
    EXPECT_EQ(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_TstUnregistered"), 1), nullptr);
    EXPECT_TRUE(Logged("DAB_Factory::Node_Create"));
    // The failed creation leaves no child behind under the name it would have had.
    EXPECT_EQ(embeds->Node_GetChild(u"TstUnregistered", 0), nullptr);
    // A dotted name is a path below the container.
    DAB_Node* group = m_Factory.Node_Create(u"dab_node", u"group", 0);
    embeds->Node_ChildAttach(group);
    DAB_Node* inner = m_Factory.Node_Create(u"EMB_TstPlain", u"inner", 0);
    group->Node_ChildAttach(inner);
    // After the "EMB_" is taken off, "group.inner" is followed step by step: the child "group" of
    // the container, then its child "inner".
    EXPECT_EQ(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_group.inner"), 0), inner);
    EXPECT_EQ(EMB_CreateEmbed(nullptr, MOS_StringTemp(u"EMB_TstPlain"), 1), nullptr);
}

TEST_F(EmbedsWorld, TicksSkipTheClockKindsWhileTheClockIsUnsetAndEndWithTheLastEmbed)
{
    SGS_Visual* lamp = Item("lamp", 3);
    EMB_Embeds* embeds = lamp->Visual_GetEmbeds(1);
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    // The counts are compared with their values before the first embed, since handlers other than
    // the container's may be connected to both events.
    const int32_t ticksBefore = m_Scene->SceneCallsPerSimulation.Event_GetHandlerCount();
    const int32_t resumesBefore = events->ApplicationSuspendResumeExit.Event_GetHandlerCount();
    auto* clock = static_cast<EMB_TstChoreo*>(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_TstChoreo"), 1));
    auto* plain = static_cast<EMB_TstPlain*>(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_TstPlain"), 1));
    ASSERT_TRUE(clock && plain);
    // One more handler for two embeds: the container subscribes once and passes the tick on to its
    // children.
    EXPECT_EQ(m_Scene->SceneCallsPerSimulation.Event_GetHandlerCount(), ticksBefore + 1);
    EXPECT_EQ(events->ApplicationSuspendResumeExit.Event_GetHandlerCount(), resumesBefore + 1);
    Frame();
    EXPECT_EQ(clock->ticks, 1);
    EXPECT_EQ(plain->ticks, 1);
    // The largest int64_t means that the clock is not set. In the two frames that follow, the
    // clock kind stays at 1 tick while the plain one goes from 1 to 3; the clock kind is passed
    // over but not removed.
    OS_SetServerTime(std::numeric_limits<int64_t>::max());
    Frame();
    Frame();
    EXPECT_EQ(clock->ticks, 1);
    EXPECT_EQ(plain->ticks, 3);
    EXPECT_EQ(embeds->Node_GetChild(u"TstChoreo", 0), clock);

    // Handle 0 removes the embed after the pass; the last one ends both subscriptions.
    OS_SetServerTime(2000000);
    // The plain embed has had 3 ticks, so the next one brings it to 4, 4 is not below 4, and it
    // answers 0.
    plain->lifetime = 4;
    Frame();
    EXPECT_EQ(embeds->Node_GetChild(u"TstPlain", 0), nullptr);
    EXPECT_EQ(embeds->Node_GetChild(u"TstChoreo", 0), clock);
    // Already below its tick count, so the next frame ends it. The clock had to be set again
    // before, as an embed that is not ticked could not end either.
    clock->lifetime = 0;
    Frame();
    EXPECT_EQ(embeds->Node_GetNumOfChildren(), 0);
    EXPECT_EQ(m_Scene->SceneCallsPerSimulation.Event_GetHandlerCount(), ticksBefore);
    EXPECT_EQ(events->ApplicationSuspendResumeExit.Event_GetHandlerCount(), resumesBefore);
    // The next creation connects them again.
    ASSERT_NE(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_TstPlain"), 1), nullptr);
    EXPECT_EQ(m_Scene->SceneCallsPerSimulation.Event_GetHandlerCount(), ticksBefore + 1);
}

TEST_F(EmbedsWorld, ResumeRestartsTheRestartingKindsAfterOneSecondOfSceneTime)
{
    SGS_Visual* lamp = Item("lamp", 3);
    EMB_Embeds* embeds = lamp->Visual_GetEmbeds(1);
    EMB_TstChoreo::s_Starts = 0;
    EMB_Embed* first = EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_TstChoreo"), 1);
    EMB_Embed* plain = EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_TstPlain"), 1);
    ASSERT_TRUE(first && plain);
    // The id is kept and not only the pointer: after the restart the new embed might lie at the
    // address of the old one, and comparing pointers would then miss the change.
    const uint64_t firstId = first->Node_GetId();
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    // Suspend and exit are no resume.
    events->ApplicationSuspendResumeExit.Event_Fire(OS_GlobalEvents::SUSPEND);
    // A negative stamp means that no restart is pending.
    EXPECT_LT(embeds->Embeds_GetRestartStamp(), 0.0f);
    // Looks the embed up anew at each use, since a pointer kept across a restart would be stale.
    // The 0 keeps the lookup from making the very embed whose return is being tested.
    const auto current = [&] { return EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_TstChoreo"), 0); };

    events->ApplicationSuspendResumeExit.Event_Fire(OS_GlobalEvents::RESUME);
    float stamp = embeds->Embeds_GetRestartStamp();
    // The stamp is the scene time of the resume, and the one second is counted from it.
    EXPECT_FLOAT_EQ(stamp, m_Scene->Scene_GetTime());
    // A second resume before the deadline moves it.
    for (int i = 0; i < 15; ++i) Frame(false);
    events->ApplicationSuspendResumeExit.Event_Fire(OS_GlobalEvents::RESUME);
    // The stamp now holds the later resume's time, so the wait below is measured from the second
    // one and the first has no restart of its own.
    EXPECT_GT(embeds->Embeds_GetRestartStamp(), stamp);
    stamp = embeds->Embeds_GetRestartStamp();
    while (m_Scene->Scene_GetTime() - stamp < 0.9f) Frame(false);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->Node_GetId(), firstId);
    EXPECT_EQ(EMB_TstChoreo::s_Starts, 1);
    // Bounds the wait to 60 frames, so that a restart that never came would end in a failed check
    // and not in an endless loop.
    int frames = 0;
    while (current() && current()->Node_GetId() == firstId && frames++ < 60) Frame(false);
    ASSERT_NE(current(), nullptr);
    EXPECT_NE(current()->Node_GetId(), firstId);
    // The restart comes with the first frame at which a full second has passed, so the time found
    // here lies a little past 1.0. The upper bound leaves a tenth of a second for that frame step.
    EXPECT_GE(m_Scene->Scene_GetTime() - stamp, 1.0f);
    EXPECT_LT(m_Scene->Scene_GetTime() - stamp, 1.1f);
    EXPECT_EQ(EMB_TstChoreo::s_Starts, 2);
    // The stamp is negative again once the restart is done, which is why the 40 frames at the end
    // bring no further start.
    EXPECT_LT(embeds->Embeds_GetRestartStamp(), 0.0f);
    EXPECT_EQ(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_TstPlain"), 0), plain); // not restarting
    for (int i = 0; i < 40; ++i) Frame(false);
    EXPECT_EQ(EMB_TstChoreo::s_Starts, 2); // once
}

TEST_F(EmbedsWorld, BaseServicesOfTheEmbed)
{
    SGS_Visual* lamp = Item("lamp", 7, "", R"({"a":1})");
    EMB_Embeds* embeds = lamp->Visual_GetEmbeds(1);
    EMB_Embed* e = EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_TstPlain"), 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Embed_GetVisual(), lamp);
    EXPECT_EQ(e->Embed_GetScene(), m_Scene);
    EXPECT_EQ(e->Embed_GetRenderScene(), m_Scene->Scene_GetRenderScene());
    EXPECT_EQ(e->Embed_GetObjectData(), static_cast<SGS_VisualItem*>(ItemOf(lamp)));
    EXPECT_EQ(e->Embed_GetObjectId(), 7);
    // The visual shows an item and no user, so the user is null and its id -1, the same answers an
    // embed without a container gives for its ids.
    EXPECT_EQ(e->Embed_GetUser(), nullptr);
    EXPECT_EQ(e->Embed_GetUserId(), -1);
    EXPECT_EQ(embeds->Embeds_GetObjectId(), 7);
    EXPECT_EQ(embeds->Embeds_GetScene(), m_Scene);
    // The program's generator seeded with the id: its first draw 4048248335 times 2^-32.
    EXPECT_FLOAT_EQ(e->Embed_GetRandom(0.5f), 0.94255626f);
    // The second call gives the same number, because the generator is seeded with the object's id
    // anew each time and no sequence is continued. Equal ids thus give equal values.
    EXPECT_FLOAT_EQ(e->Embed_GetRandom(0.5f), 0.94255626f);
    EXPECT_FLOAT_EQ(EMB_GetRandomForSeed(7), 0.94255626f);

    // The meta and its document; dropped once its texts are all empty.
    ASSERT_NE(e->Embed_GetMeta(), nullptr);
    EXPECT_EQ(Written(e->Embed_GetMetaJson()), Written(R"({"a":1})"));
    // Written to the field directly, with no event and no pass. The next query still notices it,
    // so the container compares the texts when it is asked.
    ItemOf(lamp)->m_Meta = Text();
    EXPECT_EQ(embeds->Embeds_GetMeta(), nullptr);
    EXPECT_EQ(e->Embed_GetMetaJson(), nullptr);

    // The section text.
    EXPECT_EQ(e->Embed_SetSectionText(MOS_StringTemp(u"\"a\":1")), 1);
    // The answer tells whether the text changed: 1 for the first call, 0 for the same text again.
    EXPECT_EQ(e->Embed_SetSectionText(MOS_StringTemp(u"\"a\":1")), 0);
    EXPECT_EQ(U8(e->Embed_GetSectionText()), "\"a\":1");
    // No "specialtexture" picture: no substitution.
    EXPECT_EQ(e->Embed_SetTextureSubstitution(nullptr), 0);

    // An embed of no container answers empty values, and says why.
    DAB_Node* loose = m_Factory.Node_Create(u"EMB_TstPlain", u"loose", 0);
    auto* unlinked = static_cast<EMB_Embed*>(loose);
    // Cleared first, so that the two checks below can only be met by lines of this embed.
    m_Assets->Lines().clear();
    EXPECT_EQ(unlinked->Embed_HasEmbeds(), 0);
    EXPECT_TRUE(Logged("EMB_Embed::Embed_HasEmbeds"));
    EXPECT_TRUE(Logged("EmbedEmbeds is not set"));
    EXPECT_EQ(unlinked->Embed_GetVisual(), nullptr);
    EXPECT_EQ(unlinked->Embed_GetScene(), nullptr);
    EXPECT_EQ(unlinked->Embed_GetObjectId(), -1);
    EXPECT_EQ(unlinked->Embed_GetUserId(), -1);
    EXPECT_EQ(unlinked->Embed_GetMeta(), nullptr);
    EXPECT_FLOAT_EQ(unlinked->Embed_GetRandom(0.25f), 0.25f);
    EXPECT_EQ(unlinked->Embed_SetTextureSubstitution(nullptr), 0);
    // The node was never attached to a parent, so the test deletes it itself.
    m_Factory.Factory_DeleteNode(&loose, 0, 1);
}

TEST_F(EmbedsWorld, TextureSubstitutionGoesOnThePictureOfTheDescription)
{
    ServePlain("frame", "[specialtexture]\n{\npicture = \"photo.png\"\n}\n");
    SGS_Visual* frame = Item("frame", 5, "", "", u"anim", u"frame");
    ASSERT_NE(frame->Visual_GetRenderVisual(), nullptr);
    EMB_Embed* e = EMB_CreateEmbed(frame->Visual_GetEmbeds(1), MOS_StringTemp(u"EMB_TstPlain"), 1);
    ASSERT_NE(e, nullptr);
    // The reference keeps the texture alive for the whole test, including the time after the
    // substitution has been taken back.
    RTTI_Reference<DRE_Texture> texture(new DRE_Texture(T("photo")));
    EXPECT_EQ(e->Embed_SetTextureSubstitution(texture.Get()), 1);
    DRE_Substitution* substitution = frame->Visual_GetRenderVisual()->Visual_GetSubstitution(0);
    ASSERT_NE(substitution, nullptr);
    // Drawn over the frame's texture loaded from that picture, until taken back.
    EXPECT_EQ(DrawnSubstitute(substitution, T("frame\\photo.png")), texture.Get());
    // Null takes the substitution back and still answers 1, because the description names a
    // picture. On the lamp, which names none, the same call answers 0.
    EXPECT_EQ(e->Embed_SetTextureSubstitution(nullptr), 1);
    EXPECT_EQ(DrawnSubstitute(substitution, T("frame\\photo.png")), nullptr);
}

// ---- synchronisation ----

TEST_F(EmbedsWorld, TheDoorIsKeptWhileItsSectionStaysAndMadeAnewWhenItChanges)
{
    SGS_Visual* v = Item("doorway", 9, R"({"door":{"id":5}})");
    EMB_Door* door = Find<EMB_Door>(v);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->Door_GetId(), 5);
    // The section text is the kind's member without the braces of the whole document. Comparing it
    // with the text of the next pass decides whether the embed is kept.
    EXPECT_EQ(U8(door->Embed_GetSectionText()), "\"door\":{\"id\":5}");
    const uint64_t id = door->Node_GetId();
    // A pass over unchanged texts: the section is the same, so the door must still be the same
    // node.
    v->Visual_GetEmbeds(0)->Embeds_StartStandard();
    ASSERT_NE(Find<EMB_Door>(v), nullptr);
    EXPECT_EQ(Find<EMB_Door>(v)->Node_GetId(), id);
    // The item's own meta changes: its event runs the pass.
    ItemOf(v)->Object_SetMetaText(T(R"({"door":{"id":6}})"));
    ASSERT_NE(Find<EMB_Door>(v), nullptr);
    EXPECT_NE(Find<EMB_Door>(v)->Node_GetId(), id);
    // The own meta wins over the template's, so id 6 replaces the 5.
    EXPECT_EQ(Find<EMB_Door>(v)->Door_GetId(), 6);
    EXPECT_EQ(U8(Find<EMB_Door>(v)->Embed_GetSectionText()), "\"door\":{\"id\":6}");

    // The door member gone from the template meta: the door kind is not looked at and stays.
    ItemOf(v)->Object_SetTemplateMetaText(T(R"({"npc":{}})"));
    // The template text is set just before, so the pass run by this change of the own meta already
    // sees both. It finds the npc member in the template and makes the NPC embed, though the door
    // is now named by the own meta only.
    ItemOf(v)->Object_SetMetaText(T(R"({"door":{"id":6},"x":1})"));
    ASSERT_NE(Find<EMB_Door>(v), nullptr);
    ASSERT_NE(Find<EMB_NPC>(v), nullptr);
    // The npc member gone: the NPC embed goes at the next pass.
    ItemOf(v)->Object_SetTemplateMetaText(T("{}"));
    // The door is still in the own meta while the template names nothing any more: the NPC embed
    // goes and the door stays.
    ItemOf(v)->Object_SetMetaText(T(R"({"door":{"id":6}})"));
    EXPECT_EQ(Find<EMB_NPC>(v), nullptr);
    EXPECT_NE(Find<EMB_Door>(v), nullptr);
}

TEST_F(EmbedsWorld, TheDescriptionsNpcGoesWithItsMemberAndAnAvatarGetsTheFirstGroupOnly)
{
    ServePlain("statue", "[visual]\n{\nmeta = <{{\"npc\":{},\"label\":{\"text\":\"x\"}}}>\n}\n");
    SGS_Visual* statue = Item("statue", 12, "", "", u"anim", u"statue");
    // The npc member stands in the description alone, and that is enough for this kind.
    EXPECT_NE(Find<EMB_NPC>(statue), nullptr);
    // The label needs the item's own member.
    EXPECT_EQ(Find<EMB_Label>(statue), nullptr);

    // A visual that shows no placed item: the first group only, no meta subscription.
    SGD_Visual* data = static_cast<SGD_Visual*>(m_Factory.Node_Create(u"SGD_Visual", u"avatarlike", 0));
    // The data node is made alone and not by MakeItem, so no item is behind it. It shows the same
    // asset, so the two visuals differ only in having an item or not.
    data->m_AssetName = T("statue");
    m_DataNodes.push_back(data);
    SGS_Visual* figure = MakeVisual(u"figure");
    figure->Visual_SetData(data, 1, 0);
    ASSERT_TRUE(LoadFor(figure));
    // Confirms the condition of the two checks that follow: there is no object data, yet the
    // description's npc is still started.
    EXPECT_EQ(figure->Visual_GetObjectData(), nullptr);
    EXPECT_NE(Find<EMB_NPC>(figure), nullptr);
    EXPECT_EQ(Find<EMB_Label>(figure), nullptr);
}

TEST_F(EmbedsWorld, AnEmptyMetaKeepsTheAnimationAndMakesTheObstacleAnew)
{
    SGS_Visual* block = Item("block", 14, "", "", u"obstacle");
    ASSERT_EQ(block->Visual_GetKind(), SGS_Visual::VK_OBSTACLE);
    EMB_Obstacle* obstacle = Find<EMB_Obstacle>(block);
    ASSERT_NE(obstacle, nullptr);
    EMB_Embeds* embeds = block->Visual_GetEmbeds(0);
    EMB_Embed* animation = EMB_CreateEmbed(embeds, EMB_Animation::GetStaticClass()->Class_GetName(), 1);
    ASSERT_NE(animation, nullptr);
    EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_NPC"), 1); // invalid without its section, but made
    // Taken before the pass, since the obstacle embed behind the pointer is replaced by it and
    // must not be used afterwards.
    const uint64_t obstacleId = obstacle->Node_GetId();
    // All meta texts are empty here. The pass leaves the animation alone, takes away the NPC made
    // by hand and replaces the obstacle by a new one.
    embeds->Embeds_StartStandard();
    EXPECT_EQ(EMB_CreateEmbed(embeds, EMB_Animation::GetStaticClass()->Class_GetName(), 0), animation);
    EXPECT_EQ(Find<EMB_NPC>(block), nullptr);
    ASSERT_NE(Find<EMB_Obstacle>(block), nullptr);
    EXPECT_NE(Find<EMB_Obstacle>(block)->Node_GetId(), obstacleId);
}

TEST_F(EmbedsWorld, WritersListTheKindsMembers)
{
    // Numbered kinds start at 0 and end at the first gap: with halo0 and halo2 only halo0 is
    // written. A plain "halo" stands in for number 0 when halo0 is missing, so "halo" and "halo1"
    // are both written, while halo1 alone gives nothing. The lights come in the fixed order
    // slight, plight, alight, whatever their order in the text, and names must match in full:
    // "doors", "halo00" and "halo0x" are left out.
    const struct
    {
        const char* meta;
        int kind;
        const char* text;
    } cases[] = {
        {R"({"halo0":{"a":1},"halo2":{"a":2}})", EMB_KIND_HALO, R"("halo0":{"a":1})"},
        {R"({"halo":{"a":1},"halo1":{"a":2}})", EMB_KIND_HALO, R"("halo":{"a":1},"halo1":{"a":2})"},
        {R"({"halo0":{"a":1},"halo":{"a":2}})", EMB_KIND_HALO, R"("halo0":{"a":1})"},
        {R"({"halo1":{"a":1}})", EMB_KIND_HALO, ""},
        {R"({"halo00":1,"halo0x":2,"halo0":3})", EMB_KIND_HALO, R"("halo0":3)"},
        {R"({"alight":1,"slight":2,"plight":3})", EMB_KIND_LIGHT, R"("slight":2,"plight":3,"alight":1)"},
        {R"({"emitter0":[1,2],"emitter1":"x"})", EMB_KIND_PARTICLES, R"("emitter0":[1,2],"emitter1":"x")"},
        {R"({"door":{"id":5},"doors":1})", EMB_KIND_DOOR, R"("door":{"id":5})"},
        {R"({"door":7})", EMB_KIND_DOOR, R"("door":7)"},
        {R"({"door":{"id":5}})", EMB_KIND_ANIMATION, ""},
        {"{}", EMB_KIND_DOOR, ""},
        {"", EMB_KIND_DOOR, ""},
    };
    SGS_Visual* v = Item("writer", 2);
    EMB_Embeds* embeds = v->Visual_GetEmbeds(1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.meta);
        // The item is used for all rows; each writes its text over the last, and the container
        // picks it up when the section is asked for.
        ItemOf(v)->m_Meta = T(c.meta);
        // Starts with a text of its own to show that the writer replaces it in every case, also
        // with the empty text when there is no section.
        Text out(u"stale");
        EXPECT_EQ(embeds->Embeds_WriteSection(c.kind, out), *c.text ? 1 : 0);
        EXPECT_EQ(U8(out), c.text);
    }
    ItemOf(v)->m_Meta = T(R"({"halo0":{"a":1}})");
    Text out;
    EXPECT_EQ(embeds->Embeds_WriteHaloSection(out), 1);
    EXPECT_EQ(U8(out), R"("halo0":{"a":1})");
    EXPECT_EQ(U8(EMB_Door::GetStaticSectionName()), "door");
    // For the numbered kinds the name is a pattern with a star, for the lights it depends on an
    // index, and for a kind without a section, like the animation, it is empty.
    EXPECT_EQ(U8(EMB_GetSectionName(EMB_KIND_HALO)), "halo*");
    EXPECT_EQ(U8(EMB_GetSectionName(EMB_KIND_LIGHT, 2)), "slight");
    EXPECT_EQ(U8(EMB_Animation::GetStaticSectionName()), "");
}

// ---- the item kinds ----

TEST_F(EmbedsWorld, DoorsReadTheirIdAndAskForTheRoom)
{
    // Only an id above 0 leads somewhere: 0 and -1 are read but give no action. True is read as 1.
    // A string, null or a number too large for int32_t, such as 1099511627776, which is 2 to the
    // 40th, counts as 0. In all these cases the door itself exists.
    const struct
    {
        const char* door;
        int32_t exists, id, action;
    } cases[] = {
        {R"({"id":true})", 1, 1, 1},
        {R"({"id":0})", 1, 0, 0},
        {"{}", 1, 0, 0},
        {R"({"id":12})", 1, 12, 1},
        {R"({"id":-1})", 1, -1, 0},
        {R"({"id":"5"})", 1, 0, 0},
        {R"({"id":null})", 1, 0, 0},
        {R"({"id":1099511627776})", 1, 0, 0},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.door);
        ++n;
        SGS_Visual* v = Item("door" + std::to_string(n), 20 + n, std::string(R"({"door":)") + c.door + "}");
        EMB_Door* door = Find<EMB_Door>(v);
        ASSERT_EQ(door != nullptr, c.exists == 1);
        EXPECT_EQ(door->Door_GetId(), c.id);
        EXPECT_EQ(door->Embed_HasAction(), c.action);
        // Activating answers the same as asking for an action, so a door without a usable id does
        // nothing.
        EXPECT_EQ(door->Embed_Activate(), c.action);
    }
    const std::string scene = Narrow(m_Scene->Node_GetName());
    // Eight doors were activated but only ids 1 and 12 asked for a room. The dash says that no
    // position was given with the request.
    EXPECT_EQ(Take(), (std::vector<std::string>{"SceneRequestReceived " + scene + " 1 -",
                                                "SceneRequestReceived " + scene + " 12 -"}));

    SGS_Visual* v = Item("exit", 30, R"({"door":{"id":2}})");
    TST_Count watch;
    EVS_Connect(v->RoomLinkActivated, v, &watch, watch.handler, &TST_Count::On);
    EXPECT_EQ(v->Visual_ActivateEmbeds(), 1);
    EXPECT_EQ(watch.fired, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"SceneRequestReceived " + scene + " 2 -"}));
    // The counter is a local of this test while the visual belongs to the world, so the connection
    // is ended here.
    watch.handler.Handler_DisconnectAll();

    // A door that is no object (the description's number outlives the item's object): the
    // old-template warning with the document, and no embed.
    ServePlain("olddoor", "[visual]\n{\nmeta = <{{\"door\":5}}>\n}\n");
    m_Assets->Lines().clear();
    // The template's door is an object, but the description's number comes earlier in the merge
    // and a value is not replaced by an object. The merged door is therefore 5 and not the id 1.
    SGS_Visual* old = Item("old", 31, R"({"door":{"id":1}})", "", u"anim", u"olddoor");
    EXPECT_EQ(Find<EMB_Door>(old), nullptr);
    EXPECT_TRUE(Logged("EMB_Door::Embed_Start"));
    EXPECT_TRUE(Logged("old meta template style no longer supported! {\"door\":5}"));
}

TEST_F(EmbedsWorld, WebLinksOpenOnlyWebAddresses)
{
    const struct
    {
        const char* url;
        int32_t opened;
    } cases[] = {
        {"HTTPS:x", 1}, {"http://a.test/b", 1}, {"www.", 1}, {"WwW.a", 1}, {"ftp:x", 0}, {"htt", 0},
        {"", 0},        {"javascript:x", 0},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        ++n;
        SGS_Visual* v =
            Item("link" + std::to_string(n), 40 + n, std::string(R"({"web":{"url":")") + c.url + "\"}}");
        EMB_WebLink* link = Find<EMB_WebLink>(v);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->Embed_Activate(), c.opened);
        // The address is passed on exactly as written, with its case kept. A refused one must
        // leave no event at all.
        EXPECT_EQ(Take(),
                  c.opened ? std::vector<std::string>{std::string("OpenInWebBrowserSecure ") + c.url + " 0"}
                           : std::vector<std::string>{});
    }
    // A url of another kind is no link.
    SGS_Visual* v = Item("numbered", 60, R"({"web":{"url":5}})");
    ASSERT_NE(Find<EMB_WebLink>(v), nullptr);
    EXPECT_EQ(Find<EMB_WebLink>(v)->Embed_HasAction(), 0);
}

TEST_F(EmbedsWorld, MusicAnnouncesPlaysStopsAndWithdraws)
{
    SGS_Visual* v = Item("radio", 70, R"({"music":{"url":"http://m.test/a.mp3"}})");
    EMB_Music* music = Find<EMB_Music>(v);
    ASSERT_NE(music, nullptr);
    // The announcement comes with the start of the embed, before anyone activates it, and carries
    // the item's id.
    EXPECT_EQ(Take(), (std::vector<std::string>{"MusicItemAdded 70 http://m.test/a.mp3"}));
    struct Requests : RTTI_Node
    {
        void On(const EVS_RecordT<int32_t, MOS_StringT<24, 1>>& r)
        {
            seen.push_back(std::to_string(r.Arg<0>()) + " " + U8(r.Arg<1>()));
        }
        EVS_HandlerTemplate<Requests> handler;
        std::vector<std::string> seen;
    } requests;
    EVS_Connect(m_Scene->MusicRequested, m_Scene, &requests, requests.handler, &Requests::On);
    EXPECT_EQ(music->Embed_Activate(), 1);
    // Tells the scene that this item's music is now playing, so the next activation asks for a
    // stop: id -1 with an empty address. When 71 plays instead, it is another item's music and
    // activating asks for this one again.
    m_Scene->Scene_SetMusicPlaying(70);
    EXPECT_EQ(music->Embed_Activate(), 1);
    m_Scene->Scene_SetMusicPlaying(71);
    EXPECT_EQ(music->Embed_Activate(), 1);
    EXPECT_EQ(requests.seen,
              (std::vector<std::string>{"70 http://m.test/a.mp3", "-1 ", "70 http://m.test/a.mp3"}));
    requests.handler.Handler_DisconnectAll();

    // A changed section: the old one withdraws before the new one announces.
    ItemOf(v)->Object_SetMetaText(T(R"({"music":{"url":"http://m.test/b.mp3"}})"));
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"MusicItemRemoved 70", "MusicItemAdded 70 http://m.test/b.mp3"}));
    // Gone with its visual: the removal carries the id it announced.
    v->Visual_StopEmbeds(0);
    // The collection runs before the check so that the stopped embed is really gone by the time
    // the events are taken.
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(Take(), (std::vector<std::string>{"MusicItemRemoved 70"}));
    // Without a section nothing is announced or withdrawn.
    EMB_CreateEmbed(Item("mute", 72)->Visual_GetEmbeds(1), MOS_StringTemp(u"EMB_Music"), 1);
    // The music embed of "mute" was made by hand with no section. It never announced anything, so
    // its end must not send a removal either.
    m_Factory.Factory_GarbageCollect();
    EXPECT_TRUE(Take().empty());
}

TEST_F(EmbedsWorld, NpcLabelPickupAndObstacle)
{
    // An npc without face and slots is valid and sets both empty.
    SGS_Visual* npc = Item("npc", 80, "", R"({"npc":{}})");
    ASSERT_NE(Find<EMB_NPC>(npc), nullptr);
    auto* npcData = static_cast<SGD_Visual*>(npc->Visual_GetDataNode());
    EXPECT_EQ(U8(npcData->VisualData_GetFaceText()), "");
    SGS_Visual* faced = Item("faced", 81, "", R"({"npc":{"face":"smile;1"}})");
    ASSERT_NE(Find<EMB_NPC>(faced), nullptr);
    // The start of the NPC embed writes the face into the visual's data, where the text is read
    // back unchanged.
    EXPECT_EQ(U8(static_cast<SGD_Visual*>(faced->Visual_GetDataNode())->VisualData_GetFaceText()), "smile;1");
    // "npc" as a string: no embed, no warning of the old style.
    m_Assets->Lines().clear();
    SGS_Visual* plain = Item("plainnpc", 82, "", R"({"npc":"x"})");
    EXPECT_EQ(Find<EMB_NPC>(plain), nullptr);
    EXPECT_FALSE(Logged("old meta template style"));

    // The label's start shows its text in the info label.
    SGS_Visual* sign = Item("sign", 83, R"({"label":{"text":"Welcome"}})");
    EMB_Label* label = Find<EMB_Label>(sign);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(U8(label->Label_GetText()), "Welcome");
    EXPECT_EQ(sign->Visual_HasInfoHint(), 1);

    // The pickup sends the room's pick line; without a room session it only answers.
    SGS_Visual* coin = Item("coin", 84, R"({"pickup":{"id":84}})");
    EMB_Pickup* pickup = Find<EMB_Pickup>(coin);
    ASSERT_NE(pickup, nullptr);
    EXPECT_EQ(pickup->Embed_Activate(), 1);
    TestRoomSession* room = MakeTestRoomSession(m_Factory, u"room", 1);
    room->Node_ChildAttach(m_Factory.Node_Create(u"dab_node", u"items", 0));
    // Makes the room know an item 84, the same id as the coin's, so that the pick line has
    // something to refer to.
    room->ProcessMessage(W("itmu id=84 tid=1 tt=deco ta=lamp oid=5"));
    // Throws away whatever has been queued so far, so the comparison below sees only the line sent
    // by the activation.
    room->Queue_Take();
    m_Scene->Scene_SetRoomController(room);
    EXPECT_EQ(pickup->Embed_Activate(), 1);
    EXPECT_EQ(room->Queue_Take(), (std::vector<std::string>{"pick 84"}));
    // The scene lets go of the controller before the node is deleted; the other way round it would
    // be left with a pointer to a deleted room.
    m_Scene->Scene_SetRoomController(nullptr);
    // The factory takes the address of a DAB_Node pointer, which a TestRoomSession pointer cannot
    // supply, hence the extra variable.
    DAB_Node* roomNode = room;
    m_Factory.Factory_DeleteNode(&roomNode, 0, 1);

    // The obstacle: only on an obstacle item, hidden outside edit mode, shown in it.
    EMB_Embed* stray =
        EMB_CreateEmbed(Item("stray", 85)->Visual_GetEmbeds(1), MOS_StringTemp(u"EMB_Obstacle"), 1);
    ASSERT_NE(stray, nullptr);
    // The embed can be made by name on any item, but it is valid only on one of the obstacle type,
    // and "stray" is an ordinary anim.
    EXPECT_EQ(stray->Embed_IsValid(), 0);
    SGS_Visual* block = Item("block", 86, "", "", u"obstacle");
    ASSERT_NE(Find<EMB_Obstacle>(block), nullptr);
    // Hiding goes through several states, and no frame runs between the event and the check. So a
    // pending request, a running transition and the finished state all count as hidden.
    const auto hidden = [&]
    {
        return (block->Visual_GetFlags() & SGS_Visual::VF_HIDE_PENDING) != 0 ||
               block->Member_GetChannel(SGS_Member::CH_HIDING).state != 0 ||
               block->Member_GetChannel(SGS_Member::CH_HIDDEN).state == SGS_Member::ST_ENTERED ||
               block->Member_GetChannel(SGS_Member::CH_HIDDEN).state == SGS_Member::ST_REPEATED;
    };
    EXPECT_TRUE(hidden());
    m_Scene->SceneEditModeOnOff.Event_Fire(1);
    EXPECT_FALSE(hidden());
    m_Scene->SceneEditModeOnOff.Event_Fire(0);
    EXPECT_TRUE(hidden());
}

TEST_F(EmbedsWorld, ItemMetaQueriesReadBothMetaTexts)
{
    // Each row sets the two texts on an item without making a visual, since the queries read the
    // item alone. An npc section counts only if it is an object with something in it.
    const struct
    {
        const char* templateMeta;
        const char* meta;
        int32_t npc;
    } cases[] = {
        {R"({"npc":"x"})", "", 0},
        {"", R"({"npc":{"face":"f"}})", 1},
        {R"({"npc":{"face":"f"}})", "", 1},
        {R"({"npc":{"face":"f"}})", R"({"npc":5})", 1}, // a value does not replace the object
        {R"({"npc":{}})", "", 0},                       // an empty section
        {"", "", 0},
        {"not json", "", 0},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(n);
        // Gives each item a name of its own, "qa", "qb" and so on. The counter moves on here,
        // after the trace above has taken the row's number.
        SGD_Object* item =
            ItemOf(MakeItem((u"q" + std::u16string(1, char16_t(u'a' + n++))).c_str(), u"anim", u"lamp"));
        item->Object_SetTemplateMetaText(T(c.templateMeta));
        item->m_Meta = T(c.meta);
        EXPECT_EQ(EMB_IsNpcObject(item), c.npc);
    }
    EXPECT_EQ(EMB_IsNpcObject(nullptr), 0);
    const std::string ugt = R"({"ugt":{"p":[{"a":1,"b":2,"c":0,"e":"pngc"}],"approved":1}})";
    for (int own = 0; own < 2; ++own)
    {
        SCOPED_TRACE(own);
        SGD_Object* item = ItemOf(MakeItem(own ? u"ugtown" : u"ugttemplate", u"anim", u"lamp"));
        if (own)
            item->m_Meta = T(ugt);
        else
            item->Object_SetTemplateMetaText(T(ugt));
        // The expected answers come from a record filled with the same text and not from fixed
        // numbers, so this checks that the queries agree with the record whichever of the two
        // texts holds the section.
        UGT_UserTextureMeta expected;
        expected.Meta_SetText(0, T(ugt), true);
        EXPECT_EQ(EMB_HasUserTexture(item), expected.UserTextureMeta_IsLoaded());
        // Starts at -1, a value the query never reports here, so the check below also shows that
        // it was written, with 0 when no texture is loaded.
        int32_t canUpload = -1;
        Text preview;
        EXPECT_EQ(EMB_GetUserTextureSubmitter(item, canUpload, preview), expected.UserTextureMeta_IsLoaded());
        EXPECT_EQ(canUpload,
                  expected.UserTextureMeta_IsLoaded() ? expected.UserTextureMeta_HasUploadsLeft() : 0);
    }
}

TEST_F(EmbedsWorld, HostileMetaTextsAreAnsweredWithoutHarm)
{
    std::string big = R"({"door":{"id":3},"pad":")" + std::string(1 << 20, 'x') + "\"}";
    // The own meta as a whole is refused for its depth, so its door with id 4 is never seen,
    // although that member comes before the nested part.
    std::string deep =
        R"({"door":{"id":4},"deep":)" + std::string(10000, '[') + std::string(10000, ']') + "}";
    std::string halos = "{";
    // Writes the members "halo0" to "halo100000", 100001 in all, with a comma before each but the
    // first.
    for (int i = 0; i <= 100000; ++i) halos += (i ? ",\"halo" : "\"halo") + std::to_string(i) + "\":1";
    halos += "}";
    const struct
    {
        const char* name;
        std::string meta;
        int32_t door;
    } cases[] = {
        {"one megabyte", big, 3},
        {"nested ten thousand deep", deep, 1}, // refused by the reader: the template's door
        {"names with dots and stars", R"({"door":{"id":6},"Door.x":{"id":1},"door*":{"id":2},"halo*":1})", 6},
        {"numbered up to halo100000", halos, 1},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++n;
        // The template always offers door 1. A result of 1 therefore means that the own meta gave
        // no door, and any other id that it was read and won the merge.
        SGS_Visual* v = Item("hostile" + std::to_string(n), 90 + n, R"({"door":{"id":1}})", c.meta);
        EMB_Door* door = Find<EMB_Door>(v);
        ASSERT_NE(door, nullptr);
        EXPECT_EQ(door->Door_GetId(), c.door);
    }
    SGS_Visual* v = Item("halos", 99);
    ItemOf(v)->m_Meta = T(halos);
    Text out;
    EXPECT_EQ(v->Visual_GetEmbeds(1)->Embeds_WriteHaloSection(out), 1);
    // The numbers have no gap, so every member belongs to the section. It is the whole document
    // without its two outer braces, hence the 2.
    EXPECT_EQ(out.StringMemory_GetLength(), int32_t(halos.size()) - 2);
}

// ---- capability ----

TEST_F(EmbedsWorld, ALabelledDoorKeepsItsLabelAsItsDoorChangesAndAMusicItemLivesThroughTheInterface)
{
    SGS_Visual* gate = Item("gate", 110, R"({"label":{"text":"Welcome"},"door":{"id":2}})");
    // The info label is a member of the scene, found by the gate it belongs to and the name "0".
    SGS_ObjectInfoLabel* info = m_Scene->FindMember<SGS_ObjectInfoLabel>(u"0", gate);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(U8(info->ObjectInfoLabel_GetText()), "Welcome");
    EXPECT_EQ(info->ObjectInfoLabel_GetIconKind(), 1); // the door's
    EXPECT_EQ(gate->Visual_HasDoor(), 1);
    TST_Count links;
    EVS_Connect(gate->RoomLinkActivated, gate, &links, links.handler, &TST_Count::On);
    EXPECT_EQ(gate->Visual_ActivateEmbeds(), 1);
    EXPECT_EQ(links.fired, 1);
    const std::string scene = Narrow(m_Scene->Node_GetName());
    EXPECT_EQ(Take(), (std::vector<std::string>{"SceneRequestReceived " + scene + " 2 -"}));

    // The owner's meta changes the door: a new door, the same label.
    EMB_Label* label = Find<EMB_Label>(gate);
    // The ids are noted before the change, as the door behind the old pointer is about to be
    // replaced.
    const uint64_t labelId = label->Node_GetId(), doorId = Find<EMB_Door>(gate)->Node_GetId();
    // The own meta names only the door. The label still comes from the template with the same
    // section text, so its embed is kept while the door, now with id 3, is made anew.
    ItemOf(gate)->Object_SetMetaText(T(R"({"door":{"id":3}})"));
    ASSERT_NE(Find<EMB_Door>(gate), nullptr);
    EXPECT_NE(Find<EMB_Door>(gate)->Node_GetId(), doorId);
    ASSERT_NE(Find<EMB_Label>(gate), nullptr);
    EXPECT_EQ(Find<EMB_Label>(gate)->Node_GetId(), labelId);
    EXPECT_EQ(gate->Visual_ActivateEmbeds(), 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"SceneRequestReceived " + scene + " 3 -"}));
    links.handler.Handler_DisconnectAll();

    // A music item: announced, played, stopped and withdrawn.
    struct Requests : RTTI_Node
    {
        void On(const EVS_RecordT<int32_t, MOS_StringT<24, 1>>& r)
        {
            seen.push_back(std::to_string(r.Arg<0>()) + " " + U8(r.Arg<1>()));
        }
        EVS_HandlerTemplate<Requests> handler;
        std::vector<std::string> seen;
    } requests;
    // Connected before the jukebox exists, so a request sent by its mere start would show up in
    // the list as an extra entry.
    EVS_Connect(m_Scene->MusicRequested, m_Scene, &requests, requests.handler, &Requests::On);
    SGS_Visual* jukebox = Item("jukebox", 111, R"({"music":{"url":"http://m.test/song.mp3"}})");
    EXPECT_EQ(Take(), (std::vector<std::string>{"MusicItemAdded 111 http://m.test/song.mp3"}));
    // Selecting the visual, as a click in the scene would, reaches the music embed without a
    // direct call to Embed_Activate. The first selection asks for the song; the second, with 111
    // playing, asks for the stop.
    jukebox->Member_OnSelected(SGS_Member::ST_ENTERED, SGS_ScenePick::BUTTON_TYPE(0));
    m_Scene->Scene_SetMusicPlaying(111);
    jukebox->Member_OnSelected(SGS_Member::ST_ENTERED, SGS_ScenePick::BUTTON_TYPE(0));
    EXPECT_EQ(requests.seen, (std::vector<std::string>{"111 http://m.test/song.mp3", "-1 "}));
    requests.handler.Handler_DisconnectAll();
    jukebox->Visual_StopEmbeds(0);
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(Take(), (std::vector<std::string>{"MusicItemRemoved 111"}));
}
