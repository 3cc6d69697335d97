// The visual's embeds on real visuals of a stepped room scene: the container and its embeds, touch
// and click, the deferred start and stop, and the animation embed playing default and requested
// animations loaded from the loopback host, traced by its events on the scene clock.
#include "scene/avatar/visual_world.h"

#include "platform/os_time.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_scene_switches.h"
#include "support/scene_host_stand_ins.h"

namespace
{
using Events = std::vector<std::string>;

// Gives one short word per record so traces compare as plain strings: "-" for a null or invalid
// record, the name where there is one, otherwise the type number. The default animation has no
// name and type 0, so it prints as "type0".
std::string EmbedsName(const EMB_Animation::Animation* record)
{
    if (!record || !record->Animation_IsValid()) return "-";
    if (!record->m_Name.StringMemory_IsEmpty()) return Narrow(record->m_Name);
    return "type" + std::to_string(record->m_Type.m_Value);
}

// Records an animation embed's events as "changed", "started <previous> <current>", "blended <c>",
// "passed <c>".
class TST_AnimationTrace : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_AnimationTrace, "TST_AnimationTrace", RTTI_Node)

public:
    // The embed is stored before the connections are made because OnChanged reads it. Events fired
    // before this call are missing from the trace, so the moment of calling decides how a test's
    // expected list begins.
    void Watch(EMB_Animation* a)
    {
        m_Embed = a;
        EVS_Connect(a->AnimationChanged, a, this, m_Handlers[0], &TST_AnimationTrace::OnChanged);
        EVS_Connect(a->AnimationStarted, a, this, m_Handlers[1], &TST_AnimationTrace::OnStarted);
        EVS_Connect(a->AnimationBlended, a, this, m_Handlers[2], &TST_AnimationTrace::OnBlended);
        EVS_Connect(a->AnimationPassed, a, this, m_Handlers[3], &TST_AnimationTrace::OnPassed);
    }
    // This event carries no arguments, so the name comes from the embed's current record at the
    // moment the event fires.
    void OnChanged(const EVS_RecordT<>&)
    {
        m_Events.push_back("changed " + EmbedsName(&m_Embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT)));
    }
    // The previous record comes first, then the new one. The very first animation has no
    // predecessor, which gives "started - type0".
    void OnStarted(const EVS_RecordT<const EMB_Animation::Animation*, const EMB_Animation::Animation*>& r)
    {
        m_Events.push_back("started " + EmbedsName(r.Arg<0>()) + " " + EmbedsName(r.Arg<1>()));
    }
    void OnBlended(const EVS_RecordT<const EMB_Animation::Animation*>& r)
    {
        m_Events.push_back("blended " + EmbedsName(r.Arg<0>()));
    }
    void OnPassed(const EVS_RecordT<const EMB_Animation::Animation*>& r)
    {
        m_Events.push_back("passed " + EmbedsName(r.Arg<0>()));
    }

    EMB_Animation* m_Embed = nullptr;
    EVS_HandlerTemplate<TST_AnimationTrace> m_Handlers[4];
    Events m_Events;
};
// An embed that counts its ticks and ends after a given number.
class EMB_TstTicker : public EMB_Embed
{
    RTTI_DECLARE_CLASS_INLINE(EMB_TstTicker, "EMB_TstTicker", EMB_Embed)

public:
    // Returns the running count, so the result is nonzero and a test can tell whether a repeated
    // create call started the embed again.
    int32_t Embed_Start() override { return ++starts; }
    // The tick is counted before the comparison, so the tick that reaches the lifetime already
    // answers 0. With a lifetime of 4, ticks 1 to 3 return 1 and tick 4 returns 0.
    int32_t Embed_Handle() override { return ++ticks < lifetime ? 1 : 0; }
    int32_t Embed_NeedsServerTime() override { return needsClock; }
    // The lifetime of 1000 keeps the embed alive through a short test until the test lowers it.
    // The fields are public so that tests can change them between frames.
    int starts = 0, ticks = 0, lifetime = 1000, needsClock = 0;
};
} // namespace

class VisualEmbeds : public VisualWorld
{
protected:
    // The base goes first because it sets up the world used here. The clock gets a finite value
    // because the largest int64 stands for a clock that is not set, and embeds that need server
    // time do not tick then.
    void SetUp() override
    {
        VisualWorld::SetUp();
        m_Assets->ServeAnimations(m_Server);
        OS_SetServerTime(1000000);
    }
    // The switch hook and the server clock live outside the fixture, so both are put back here.
    // Otherwise the next test would run with this one's switches and time.
    void TearDown() override
    {
        TST_GetSceneSwitches().isSwitchOn = nullptr;
        OS_SetServerTime(std::numeric_limits<int64_t>::max());
        VisualWorld::TearDown();
    }
    void ServeAnimation(const std::string& name) { VisualServeAnimation(m_Server, name); }
    // A placed item visual of the asset, loaded.
    // An item of one mesh with a one-bone skeleton ("root") and the description.
    void ServeSkeletal(const std::string& name, const std::string& description)
    {
        // All three files belong to one asset. The animation section of the description names its
        // default file, which has to be served separately with ServeAnimation.
        Serve(name, {{"m.msh", mesh_builders::MeshText()},
                     {"m.brb", VisualSkeleton({{"root", {0.0f, 0.0f, 0.0f}}})},
                     {"m.vis", description}});
    }
    // The name is used for both the data item and the visual, so it has to differ between items of
    // one test. The id is what Embed_GetObjectId later reports. A failed load is recorded as a
    // test failure, but the visual is still returned.
    SGS_Visual* Item(const char16_t* name, const char16_t* asset, int32_t id)
    {
        SGD_Visual* data = MakeItem(name, u"anim", asset, id);
        SGS_Visual* v = MakeVisual(name);
        v->Visual_SetData(data, 1, 0);
        v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        EXPECT_TRUE(LoadFor(v));
        return v;
    }
    // Numbers the table cases of a test so that each gets a visual of its own, as the earlier ones
    // stay in the world.
    int m_Cases = 0;
};

TEST_F(VisualEmbeds, ContainerTouchAndClicks)
{
    ServePlain("lamp");
    SGS_Visual* lamp = Item(u"lamp", u"lamp", 3);
    // A plain item's embeds start finds nothing and drops the container again.
    EXPECT_EQ(lamp->Visual_GetEmbeds(0), nullptr);
    // The flag says that the start has run, not that there are embeds: it is set here although no
    // container exists.
    EXPECT_NE(lamp->Visual_GetFlags() & SGS_Visual::VF_EMBEDS_STARTED, 0u);
    EXPECT_EQ(lamp->Visual_GetAnimationEmbed(), nullptr);
    EXPECT_EQ(lamp->Visual_HasDoor(), 0);
    EXPECT_EQ(lamp->Visual_ActivateEmbeds(), 0);

    // Touch: the container (child "0" of the visual) and its highlight.
    lamp->Member_OnTouched(SGS_Member::ST_LEFT);
    // Leaving without having entered creates nothing, so the container found below comes from the
    // enter alone.
    EXPECT_EQ(lamp->Visual_GetEmbeds(0), nullptr);
    lamp->Member_OnTouched(SGS_Member::ST_ENTERED);
    // Argument 0 only looks the container up and may give null. Callers that want it made on
    // demand pass 1.
    EMB_Embeds* embeds = lamp->Visual_GetEmbeds(0);
    ASSERT_NE(embeds, nullptr);
    EXPECT_EQ(embeds->Node_GetParent(), lamp);
    EXPECT_EQ(Narrow(embeds->Node_GetName()), "0");
    EXPECT_EQ(embeds->Embeds_GetOwner(), lamp);
    // An embed's node name is its class name without the "EMB_" prefix, so EMB_Color is found as
    // "Color".
    DAB_Node* color = embeds->Node_GetChild(u"Color", 0);
    ASSERT_TRUE(RTTI_IsKindOf(color, EMB_Color::GetStaticClass()));
    EXPECT_EQ(static_cast<EMB_Embed*>(color)->Embed_GetVisual(), lamp);
    // Entering again reuses the highlight that is there instead of adding a second child.
    lamp->Member_OnTouched(SGS_Member::ST_ENTERED);
    EXPECT_EQ(embeds->Node_GetNumOfChildren(), 1);
    // The last argument allows creation. An embed that exists is returned as it is, a missing one
    // gives null with 0, and the name SGS_Scene gives null even with 1. None of the three calls
    // adds a child.
    EXPECT_EQ(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_Color"), 1), color);
    EXPECT_EQ(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_Door"), 0), nullptr);
    EXPECT_EQ(EMB_CreateEmbed(embeds, MOS_StringTemp(u"SGS_Scene"), 1), nullptr);
    EXPECT_EQ(embeds->Node_GetNumOfChildren(), 1);

    // The first interactive embed kind present decides, by its active query.
    struct Case
    {
        const char* kinds; // D door, W web link, M music, V video, P pickup; lower case: inactive
        int32_t interactive;
    };
    // In "dW" the inactive door decides and the active web link is not consulted, so the answer is
    // 0. "mV" and "vP" are 0 in the same way, while "Vp" is 1 from the video alone.
    for (const Case& c : {Case{"", 0}, Case{"dW", 0}, Case{"W", 1}, Case{"mV", 0}, Case{"Vp", 1}, Case{"vP", 0},
                          Case{"P", 1}, Case{"D", 1}})
    {
        SCOPED_TRACE(c.kinds);
        // The counter becomes a letter: the first case is named "casea", the second "caseb".
        const std::u16string name = u"case" + std::u16string(1, char16_t(u'a' + m_Cases++));
        SGS_Visual* v = Item(name.c_str(), u"lamp", 9);
        // The kinds read their sections of the item's meta as they start.
        std::u16string meta;
        std::vector<const char16_t*> classes;
        // Collects the meta members, separated by commas, together with the classes to create.
        // "mV" builds "music":{"url":""},"video":{"url":"v"}; the outer braces are added when the
        // meta is stored.
        const auto add = [&](const char16_t* member, const char16_t* cls)
        {
            meta += (meta.empty() ? u"" : u",") + std::u16string(member);
            classes.push_back(cls);
        };
        for (const char* k = c.kinds; *k; ++k)
        {
            const bool on = *k >= 'A' && *k <= 'Z';
            // Setting bit 0x20 folds ASCII letters to lower case, so 'D' (0x44) and 'd' (0x64)
            // reach the same case. Whether the kind is active was read from the letter before
            // that.
            switch (*k | 0x20)
            {
            case 'd': add(on ? uR"("door":{"id":7})" : uR"("door":{"id":0})", u"EMB_Door"); break;
            case 'w': add(on ? uR"("web":{"url":"https://x"})" : uR"("web":{"url":""})", u"EMB_WebLink"); break;
            case 'm': add(on ? uR"("music":{"url":"m.mp3"})" : uR"("music":{"url":""})", u"EMB_Music"); break;
            case 'p': add(on ? uR"("pickup":{"id":4})" : uR"("pickup":{"id":0})", u"EMB_Pickup"); break;
            case 'v': add(on ? uR"("video":{"url":"v"})" : uR"("video":{"url":""})", u"EMB_Video"); break;
            }
        }
        // The meta belongs to the object above the visual's data node. It has to be written before
        // the embeds are created below, since a later change would not reach embeds that have
        // already started.
        static_cast<SGD_Object*>(v->Visual_GetDataNode()->Node_GetParent())->m_Meta =
            MOS_StringT<24, 1>(MOS_StringTemp((u"{" + meta + u"}").c_str()));
        EMB_Embeds* e = v->Visual_GetEmbeds(1);
        for (const char16_t* cls : classes) ASSERT_NE(EMB_CreateEmbed(e, MOS_StringTemp(cls), 1), nullptr);
        EXPECT_EQ(v->Visual_IsInteractive(), c.interactive);
        EXPECT_EQ(v->Member_GetCursor({0.0f, 0.0f}), c.interactive ? 13 : 1);
    }
    SGS_Visual* seat = MakeVisual(u"seat");
    seat->Visual_Reset(SGS_Visual::VK_SEAT, 0);
    EXPECT_EQ(seat->Visual_IsInteractive(), 0); // no data node
    seat->Visual_SetDataNode(MakeItem(u"seatitem", u"seat", u"lamp", 11));
    // A seat needs only its data node to be interactive; the test creates no embed for it.
    EXPECT_EQ(seat->Visual_IsInteractive(), 1);

    // A door item: a click does not activate it; the door's own road fires RoomLinkActivated.
    SGD_Object* lampItem = static_cast<SGD_Object*>(lamp->Visual_GetDataNode()->Node_GetParent());
    lampItem->m_Meta = MOS_StringT<24, 1>(uR"({"door":{"id":0}})");
    auto* door = static_cast<EMB_Door*>(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_Door"), 1));
    ASSERT_NE(door, nullptr);
    struct DoorWatch : RTTI_Node
    {
        void On(const EVS_RecordT<>&) { ++fired; }
        EVS_HandlerTemplate<DoorWatch> handler;
        int fired = 0;
    } watch;
    EVS_Connect(lamp->RoomLinkActivated, lamp, &watch, watch.handler, &DoorWatch::On);
    // The door of id 0 exists as a child but is inactive, so there is nothing to activate.
    EXPECT_EQ(lamp->Visual_ActivateEmbeds(), 0);
    // A door of id 12 in its place.
    DAB_Node* idle = door;
    // The idle door has to go first: creating the class again would return the existing embed,
    // which has already read id 0. The separate variable is there because the factory takes the
    // address of a base class pointer. The door pointer is stale until it is assigned again below.
    m_Factory.Factory_DeleteNode(&idle, 0, 1);
    lampItem->m_Meta = MOS_StringT<24, 1>(uR"({"door":{"id":12}})");
    door = static_cast<EMB_Door*>(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_Door"), 1));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(lamp->Visual_HasDoor(), 1);
    EXPECT_EQ(lamp->Visual_IsInteractive(), 1);
    lamp->Member_OnSelected(SGS_Member::ST_ENTERED, SGS_ScenePick::BUTTON_TYPE(0));
    EXPECT_EQ(watch.fired, 0);
    EXPECT_EQ(lamp->Visual_ActivateEmbeds(), 1);
    // The event fires inside the activating call, so the count is right without running a frame.
    EXPECT_EQ(watch.fired, 1);
    EXPECT_EQ(door->Door_GetId(), 12);
    // The watch is local to this test while the lamp lives on until the fixture is torn down, so
    // it disconnects before it goes out of scope.
    watch.handler.Handler_DisconnectAll();
}

TEST_F(VisualEmbeds, ContainerTicksItsEmbedsUntilTheyEnd)
{
    // Embeds are created by class name, so the test's own class has to be known to the factory
    // first.
    m_Factory.Factory_RegisterClass<EMB_TstTicker>();
    ServePlain("lamp");
    SGS_Visual* lamp = Item(u"lamp", u"lamp", 3);
    EMB_Embeds* embeds = lamp->Visual_GetEmbeds(1);
    auto* ticker = static_cast<EMB_TstTicker*>(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_TstTicker"), 1));
    ASSERT_NE(ticker, nullptr);
    EXPECT_EQ(Narrow(ticker->Node_GetName()), "TstTicker");
    // Creation starts the embed at once, before any frame. The second create call below returns
    // the same embed and leaves the count at 1.
    EXPECT_EQ(ticker->starts, 1);
    EXPECT_EQ(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_TstTicker"), 1), ticker);
    EXPECT_EQ(ticker->starts, 1);
    EXPECT_EQ(ticker->Embed_GetObjectId(), 3);
    Frame();
    Frame();
    EXPECT_EQ(ticker->ticks, 2);
    // No ticks while the synchronized clock is unset, for an embed that needs it.
    ticker->needsClock = 1;
    OS_SetServerTime(std::numeric_limits<int64_t>::max());
    Frame();
    EXPECT_EQ(ticker->ticks, 2);
    // With the clock set again, the next two frames bring the ticks from 2 to 4. The fourth
    // reaches the lifetime and the container drops the embed, so from then on the test asks the
    // container and no longer touches the ticker pointer.
    OS_SetServerTime(2000000);
    ticker->lifetime = 4;
    Frame();
    Frame();
    EXPECT_EQ(embeds->Node_GetChild(u"TstTicker", 0), nullptr);
    EXPECT_EQ(embeds->Node_GetNumOfChildren(), 0);

    // The kind queries go by child name.
    using Has = int32_t (*)(const DAB_Node*);
    const struct
    {
        const char16_t* cls;
        Has has;
    } kinds[] = {{u"EMB_Door", EMB_Embeds_HasDoor},       {u"EMB_Label", EMB_Embeds_HasLabel},
                 {u"EMB_Music", EMB_Embeds_HasMusic},     {u"EMB_Pickup", EMB_Embeds_HasPickup},
                 {u"EMB_SlotPet", EMB_Embeds_HasSlotPet}, {u"EMB_Video", EMB_Embeds_HasVideo},
                 {u"EMB_WebLink", EMB_Embeds_HasWebLink}};
    // All kinds go into one container. The 0 expected before each creation therefore also shows
    // that the kinds added earlier do not answer for this one.
    for (const auto& k : kinds)
    {
        SCOPED_TRACE(Narrow(MOS_StringT<24, 1>(k.cls)));
        EXPECT_EQ(k.has(embeds), 0);
        ASSERT_NE(EMB_CreateEmbed(embeds, MOS_StringTemp(k.cls), 1), nullptr);
        EXPECT_EQ(k.has(embeds), 1);
    }
    // A visual may have no container, so the query accepts null and answers 0.
    EXPECT_EQ(EMB_Embeds_HasDoor(nullptr), 0);
}

TEST_F(VisualEmbeds, ContainerComesFromItsTemplate)
{
    ServePlain("lamp");
    SGS_Visual* lamp = Item(u"lamp", u"lamp", 3);
    DAB_Node* templates = m_DataBase.DataBase_GetRoot()->Node_GetChildByPath(u"scene.template", 0);
    ASSERT_NE(templates, nullptr);
    // A template of another class: no container.
    DAB_Node* wrong = m_Factory.Node_Create(u"dab_node", u"embeds", 0);
    templates->Node_ChildAttach(wrong);
    // Even a request to create gives null while the template has the wrong class, and the touch
    // below copes with that by making no highlight.
    EXPECT_EQ(lamp->Visual_GetEmbeds(1), nullptr);
    lamp->Member_OnTouched(SGS_Member::ST_ENTERED);
    EXPECT_EQ(lamp->Visual_GetEmbeds(0), nullptr);
    m_Factory.Factory_DeleteNode(&wrong, 0, 1);
    // The template's values come along.
    DAB_Node* embeds = m_Factory.Node_Create(u"emb_embeds", u"embeds", 0);
    embeds->Node_ChildAttach(m_Factory.Node_Create(u"dab_s32", u"marker", 1));
    templates->Node_ChildAttach(embeds);
    // The earlier failures are not remembered: the same visual gets its container as soon as a
    // proper template is in place.
    EMB_Embeds* made = lamp->Visual_GetEmbeds(1);
    ASSERT_NE(made, nullptr);
    // The container is a copy, children included, so the template can be deleted at the end
    // without taking the lamp's container along.
    EXPECT_NE(made, embeds);
    EXPECT_NE(made->Node_GetChild(u"marker", 0), nullptr);
    EXPECT_EQ(made->Embeds_GetOwner(), lamp);
    m_Factory.Factory_DeleteNode(&embeds, 0, 1);
}

TEST_F(VisualEmbeds, StartWaitsUntilShownAndStopUntilHidden)
{
    ServePlain("lamp");
    SGS_Visual* lamp = Item(u"lamp", u"lamp", 3);
    ASSERT_TRUE(FrameUntil([&] { return (lamp->Visual_GetFlags() & SGS_Visual::VF_RENDERED_INITIALLY) != 0; }, 60));
    // Argument 0 stops at once, while 1 waits for the right moment. The stop clears the started
    // flag left from loading, without which the start below would have nothing to do.
    lamp->Visual_StopEmbeds(0);
    lamp->Member_Hide(0.0f, 0.0f);
    Frame();
    lamp->Member_OnTouched(SGS_Member::ST_ENTERED);

    // Not shown: the start waits.
    lamp->Visual_StartEmbeds(1);
    const uint32_t started = SGS_Visual::VF_EMBEDS_STARTED, pending = SGS_Visual::VF_EMBEDS_START_PENDING;
    // Comparing both bits at once also catches a start that ran too early, since then the started
    // bit would be set.
    EXPECT_EQ(lamp->Visual_GetFlags() & (started | pending), pending);
    lamp->Member_Show(0.0f, 0.0f);
    ASSERT_TRUE(FrameUntil([&] { return (lamp->Visual_GetFlags() & started) != 0; }, 60));
    EXPECT_EQ(lamp->Visual_GetFlags() & pending, 0u);
    // The highlight was made by the touch while the lamp was hidden. Without it the start would
    // find a container with no embeds and drop it, as it does for a plain item.
    ASSERT_NE(lamp->Visual_GetEmbeds(0), nullptr); // holds the highlight

    // Shown: the stop waits until hidden, then the container goes.
    lamp->Visual_StopEmbeds(1);
    EXPECT_NE(lamp->Visual_GetFlags() & SGS_Visual::VF_EMBEDS_STOP_PENDING, 0u);
    EXPECT_NE(lamp->Visual_GetEmbeds(0), nullptr);
    lamp->Member_Hide(0.0f, 0.0f);
    ASSERT_TRUE(FrameUntil([&] { return lamp->Visual_GetEmbeds(0) == nullptr; }, 60));
    // All three bits are clear after the stop, so a later start begins from the same state as the
    // first one.
    EXPECT_EQ(lamp->Visual_GetFlags() & (started | pending | SGS_Visual::VF_EMBEDS_STOP_PENDING), 0u);
}

TEST_F(VisualEmbeds, DefaultAnimationPlaysAndMakesTheItemReady)
{
    ServeAnimation("idle");
    ServeSkeletal("pet", "[animation]\n{\ndefault = \"idle.rar\"\n}\n");
    m_ServerStep = 34;
    SGD_Visual* data = MakeItem(u"pet", u"anim", u"pet", 5);
    SGS_Visual* pet = MakeVisual(u"pet");
    pet->Visual_SetData(data, 1, 0);
    pet->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
    ASSERT_TRUE(LoadFor(pet));
    EMB_Animation* animation = pet->Visual_GetAnimationEmbed();
    ASSERT_NE(animation, nullptr);
    TST_AnimationTrace trace;
    // Connected after the load but before the first animation starts, so that the trace holds the
    // whole sequence from the first change on.
    trace.Watch(animation);
    // Being loaded is not enough to be drawn: an item with a default animation stays undrawn until
    // that animation plays.
    EXPECT_EQ(pet->Member_IsDrawn(), 0);
    ASSERT_TRUE(FrameUntil([&] { return pet->Member_IsDrawn() == 1; }));
    EXPECT_EQ(animation->Animation_IsPlaying(), 1);
    EXPECT_TRUE(Has(m_Trace.Take(), "pet can"));
    const EMB_Animation::Animation* latest = animation->Animation_GetLatest();
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->m_Type.m_Value, 0);
    EXPECT_EQ(latest->m_Mode, 5);
    ASSERT_NE(latest->m_Asset.Get(), nullptr);
    EXPECT_EQ(Narrow(latest->m_Asset->m_RequestedName), "idle.rar");
    CON_Array1D<SGA_Asset*> assets;
    EXPECT_EQ(pet->Visual_CollectAssets(assets), 2);
    for (int i = 0; i < 3; ++i) Frame();
    // There is no "passed" entry because the default animation loops.
    EXPECT_EQ(trace.m_Events, (Events{"changed type0", "started - type0", "blended type0"}));
    bool looping = false;
    // The query goes by the requested name. The default animation was requested by type and its
    // record has no name, so asking for its file finds nothing although it is playing.
    EXPECT_FALSE(animation->Animation_IsPlaying(u"idle.rar", looping));
    EXPECT_FALSE(animation->Animation_IsPairPlaying());

    // Replaying the looping default animation that plays starts nothing new.
    EXPECT_EQ(animation->Animation_Replay(), 0);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(trace.m_Events.size(), 3u);
    trace.m_Handlers[0].Handler_DisconnectAll();
}

TEST_F(VisualEmbeds, RequestsStartInOrderAndPlayOncePasses)
{
    ServeAnimation("idle");
    ServeAnimation("wave");
    ServeAnimation("bow");
    ServeSkeletal("pet", "[animation]\n{\ndefault = \"idle.rar\"\n}\n");
    m_ServerStep = 34;
    SGS_Visual* pet = Item(u"pet", u"pet", 5);
    EMB_Animation* animation = pet->Visual_GetAnimationEmbed();
    ASSERT_NE(animation, nullptr);
    // The default animation has to be playing and blended in before the trace connects. Otherwise
    // its own events would come ahead of those of the requests.
    ASSERT_TRUE(FrameUntil([&] { return animation->Animation_IsPlaying() == 1; }));
    for (int i = 0; i < 4; ++i) Frame();
    TST_AnimationTrace trace;
    trace.Watch(animation);

    // Two requests before the first asset has loaded: only the second starts.
    using Request = EMB_Animation::Animation;
    EXPECT_EQ(animation->Animation_Play(Request::Animation_ByName(u"wave.rar", 5, 0, 0, 1.0f, -1.0f, 0.0f, {}), 0), 0);
    EXPECT_EQ(animation->Animation_Play(Request::Animation_ByName(u"bow.rar", 4, 0, 0, 1.0f, -1.0f, 0.0f, {}), 0), 0);
    // The latest record changes with the request itself, before the asset has loaded or any event
    // has fired.
    EXPECT_EQ(EmbedsName(animation->Animation_GetLatest()), "bow.rar");
    // A play-once request runs through its one-second cycle on the server clock, then passes.
    ASSERT_TRUE(FrameUntil([&] { return trace.m_Events.size() >= 4; }, 600));
    // The replaced request for wave.rar leaves no event at all, and the animation before bow.rar
    // is still the default one.
    EXPECT_EQ(trace.m_Events, (Events{"changed bow.rar", "started type0 bow.rar", "blended bow.rar", "passed bow.rar"}));
    bool looping = true;
    // The flag starts as true so that the false checked below proves that the call wrote it.
    EXPECT_FALSE(animation->Animation_IsPlaying(u"bow.rar", looping));
    EXPECT_FALSE(looping);

    // Nothing to play: 2, and with fallback the default animation comes back.
    EXPECT_EQ(animation->Animation_Play(Request(), 0), 2);
    // The answer stays 2 with the fallback, so it tells that the request itself was not played,
    // not that nothing is playing.
    EXPECT_EQ(animation->Animation_Play(Request::Animation_ByName(u"wave.rar", 6, 0, 0, 1.0f, -1.0f, 0.0f, {}), 1), 2);
    EXPECT_EQ(EmbedsName(animation->Animation_GetLatest()), "type0");
    trace.m_Handlers[0].Handler_DisconnectAll();
}

TEST_F(VisualEmbeds, NothingToReplayPassesTheCheckOnlyForTheViewer)
{
    // Default animations, but none of the "default" type: the replay answers 2.
    ServePlain("walker", "[animation]\n{\nwalk = \"step.rar\"\n}\n");
    for (int viewer : {0, 1})
    {
        SCOPED_TRACE(viewer);
        // Every other switch answers 0. The value is captured by copy, and the hook is in place
        // before the visual is made, so loading and replay see the same setting.
        TST_GetSceneSwitches().isSwitchOn = [viewer](int32_t which)
        { return which == SGS_SceneSwitches::SWITCH_VIEWER ? viewer : 0; };
        // Each pass needs its own name, since the visual of the first pass is still in the world
        // during the second.
        SGS_Visual* v = Item(viewer ? u"viewer" : u"client", u"walker", 8);
        EMB_Animation* animation = v->Visual_GetAnimationEmbed();
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->Animation_Replay(), 2);
        // The replay gives 2 in both passes; only the viewer switch turns that into a valid
        // animation. The asset check below follows the flag, 0 for the client and 1 for the
        // viewer.
        EXPECT_EQ((v->Visual_GetFlags() & SGS_Visual::VF_ANIMATION_VALID) != 0, viewer == 1);
        EXPECT_EQ(v->Visual_HasValidAssets(SGS_Visual::CHECK_DEFAULT_ANIMATION, 0), viewer);
    }
}
