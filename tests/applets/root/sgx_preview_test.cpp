// The shop preview: the applet opened by the root applet's try and outfit requests, its copies of
// the own avatar, the availability of templates, the outfit queue, animations and the avatar menu.
#include "applets/presence_chat_world.h"

#include "applets/root/sgx_preview.h"
#include "applets/root/sgx_tarvo.h"
#include "data/dab_factory.h"
#include "platform/os_time.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_shop.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_presence_controller.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_visual_graph.h"
#include "ui/observers/sgi_interface_controller.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/sgs_avatar_menu.h"

#include <string>

namespace
{
using Text = SGX_Preview::Text;

std::string Str(const Text& text)
{
    // The length is passed along, so the conversion does not depend on finding a terminator.
    return Narrow(std::u16string_view(text.StringMemory_GetText(), text.StringMemory_GetLength()));
}

// A handler's record of one value, as its event would pass it.
template <class A> EVS_RecordT<A> RecordOf(const A& value)
{
    // The record keeps the address of the value, not a copy. A temporary such as the one in
    // RecordOf<int32_t>(0) lives until the end of the full expression, so the record has to be
    // used up in the same call and must not be stored.
    EVS_RecordT<A> record{};
    record.m_Event = nullptr;
    record.m_Values[0] = &value;
    return record;
}

// The application clock: started at a fixed Unix time, 250.5 s elapsed on a millisecond counter.
class FixedClock : public OS_Time
{
public:
    static constexpr int64_t kStart = 1700000000;
    // Puts itself in place of the global application clock and remembers the one it displaced. The
    // counter of 250500 at 1000 ticks a second, counted from 0, gives the 250.5 s.
    FixedClock() : OS_Time(0.0)
    {
        m_CreationTime = kStart;
        m_StartCount = 0;
        m_Previous = OS_ApplicationTime.exchange(this);
    }
    // Hands the global back before this object is gone. Clocks that overlap have to end in reverse
    // order of their creation, or an ended one would be restored.
    ~FixedClock() override { OS_ApplicationTime.store(m_Previous); }
    uint64_t Time_GetFrequency() override { return 1000; }
    int64_t Time_GetCounter() override { return 250500; }
    OS_Time* m_Previous = nullptr;
};

// Counts FocusWebBrowser.
struct FocusCount : RTTI_Node
{
    void On(const EVS_RecordT<>&) { ++count; }
    int32_t count = 0;
    EVS_HandlerTemplate<FocusCount> handler;
};

// Starts from a completed login with the own user 17. Tests open the preview through the root
// applet, feed it templates through the presence server and step its scene by hand, so a queued
// outfit can be looked at before it is applied.
class Preview : public PresenceChatWorld
{
protected:
    void SetUp() override
    {
        // A static local runs its initialiser once in the process, so the switch is read for the
        // first test and kept for the rest. The table lives only inside the lambda, which is why
        // the class reads its switch there. The missing-data test depends on it, as it looks for a
        // warning in the log.
        static const bool logged = []
        {
            SwitchTable table;
            table.m_Values["-SGX_Preview"] = "w,e";
            SGX_Preview::GetStaticClass()->Class_ReadLogSwitch();
            return true;
        }();
        (void)logged;
        // A fatal failure in the base set-up returns only from that function. This check stops
        // here as well, before the members it should have filled are used.
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        m_Ui = SGI_GetInterfaceController();
        ASSERT_NE(m_Ui, nullptr);
        // The login handler is called directly with an empty record, and the pump lets its results
        // settle before a test opens the preview.
        m_Root->OnLoginCompletedPRCImplementation(EVS_RecordT<>{});
        Pump();
        EVS_Connect(m_Ui->FocusWebBrowser, m_Ui, &m_Focus, m_Focus.handler, &FocusCount::On);
    }
    void TearDown() override
    {
        // The handler belongs to the fixture while the event belongs to the interface controller,
        // so the connection is cut before the world is taken down.
        m_Focus.handler.Handler_DisconnectAll();
        PresenceChatWorld::TearDown();
    }
    // The preview as the pipe's try request opens it.
    SGX_Preview* Open()
    {
        // The tests send id 0 when they want the applet opened and no template tried.
        m_Root->OnTryAnimRequestReceivedImplementation(RecordOf<int32_t>(0));
        SGX_Preview* preview = m_Root->Tarvo_GetPreview();
        // A function that returns a value cannot use ASSERT, so a null is recorded here and the
        // callers assert on it again before they go on.
        EXPECT_NE(preview, nullptr);
        return preview;
    }
    // A template as the presence server describes it ("itti"), held once it arrived.
    SGD_ObjectTemplate* Held(int32_t kind, int32_t id, const std::string& fields)
    {
        // A template the presence layer already knows is not requested again. Kind 0 is an
        // animation and any other kind an item, and the two have separate request calls.
        if (!m_Presence->Presence_GetObjectTemplate(kind, id))
        {
            if (kind == 0) m_Presence->Presence_RequestAnimationTemplate(id);
            else m_Presence->Presence_RequestItemTemplate(id);
        }
        EXPECT_TRUE(Send(id, fields));
        SGD_ObjectTemplate* held = nullptr;
        EXPECT_TRUE(Until(
            [&]
            {
                held = m_Presence->Presence_GetObjectTemplate(kind, id);
                // A node alone is not enough: the wait ends once the node carries the requested
                // id. On a timeout the failure is recorded and the last pointer seen is returned,
                // which may be null.
                return held && held->m_TemplateId == id;
            }));
        return held;
    }
    // Builds one description line with shop id 1, for instance "itti id=6203 shopid=1 type=cloth
    // asset=boots slots=feet". The result tells only whether the line was sent, so callers wait
    // for its effect themselves.
    bool Send(int32_t id, const std::string& fields)
    {
        return m_Server->send("itti id=" + std::to_string(id) + " shopid=1 " + fields);
    }
    // Counts the lines the server received whose first argument is exactly this id. A number
    // instead of a yes or no lets a test notice that a template was requested twice.
    int32_t Requests(const std::string& id)
    {
        int32_t count = 0;
        for (const auto& line : m_Server->lines())
            if (line.command == "itti" && !line.args.empty() && line.args[0] == id) ++count;
        return count;
    }
    // One simulation step of the preview's scene. The outfit queue is applied on this event, so
    // without it a tried item stays queued and the copy is unchanged.
    void Simulate(SGX_Preview* preview) { preview->Applet_GetScene()->SceneCallsPerSimulation.Event_Fire(); }
    static std::string Worn(SGD_Visual* visual, const char16_t* slot)
    {
        // An empty answer means a bare slot. A missing visual gets its own text, so it cannot pass
        // for one in a check against "".
        return visual ? Str(visual->Visual_GetAttachmentAsset(MOS_StringTemp(slot))) : "<no visual>";
    }
    SGD_Visual* Own() { return m_Presence->Presence_GetAvatarVisual(17); }

    SGI_InterfaceController* m_Ui = nullptr;
    FocusCount m_Focus;
};
} // namespace

// Follows the applet from its first request to the closing of its tab. The copies must be separate
// objects from the own user's data, since whatever is tried on is written into them.
TEST_F(Preview, OpensOnceAsTheActiveAppletWithItsTabAndACopyOfTheOwnAvatar)
{
    // The own avatar wears a background and a shirt; the preview copies the shirt only.
    Own()->Visual_SetAttachment(u"background", 1, u"", u"", u"backdrop");
    Own()->Visual_SetAttachment(u"shirt", 2, u"", u"", u"redshirt");
    SGX_Preview* preview = Open();
    ASSERT_NE(preview, nullptr);
    // The name is searched and not compared whole, so it may carry more than this word.
    EXPECT_EQ(Str(preview->Node_GetName()).find("previewapplet") != std::string::npos, true);
    EXPECT_EQ(m_Root->Tarvo_GetActiveApplet()->ActiveApplet_GetActiveApplet(), preview);
    SGD_Visual* copy = preview->Preview_GetUserVisual();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, Own());
    EXPECT_EQ(Worn(copy, u"shirt"), "redshirt");
    EXPECT_EQ(Worn(copy, u"background"), "");
    EXPECT_EQ(Worn(Own(), u"background"), "backdrop");
    ASSERT_NE(preview->Preview_GetUserData(), nullptr);
    EXPECT_EQ(preview->Preview_GetUserData()->m_UserId, 17);
    EXPECT_NE(preview->Preview_GetUserData(), m_Presence->Presence_GetUser());

    // The avatar "previewavatar" of the copies, turned to face the viewer.
    SGS_User* avatar = preview->Preview_GetAvatar();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(preview->Applet_GetScene()->FindMember<SGS_User>(u"previewavatar"), avatar);
    EXPECT_EQ(preview->Applet_GetMainVisual(), avatar);
    // Half a turn can be reported as pi or as -pi, and both face the same way, hence the absolute
    // value.
    EXPECT_NEAR(std::fabs(Heading(avatar)), MAT_kPi, 1e-4f);
    EXPECT_EQ(preview->MainMenuApplet_GetKind(), SGS_MainMenuApplet::KIND_PREVIEW);

    // The tab with id 0, titled by "previewtabname"; asked again, still one applet and one tab.
    SGS_Tarvo* menu = static_cast<SGS_Tarvo*>(m_Root->Tarvo_GetMainMenu());
    ASSERT_NE(menu, nullptr);
    auto shopTabs = [&]
    {
        int32_t count = 0;
        for (const SGS_Tarvo::ChatTab& tab : menu->Tarvo_GetChatTabs())
            if (Str(tab.text) == "Shop") ++count;
        return count;
    };
    EXPECT_EQ(shopTabs(), 1);
    // Two other ways in, the item request and the interface event, have to find the applet that is
    // already open.
    m_Root->OnTryItemRequestReceivedImplementation(RecordOf<int32_t>(0));
    m_Ui->PreviewAvatarSetAnim.Event_Fire(Text(u"wave"));
    EXPECT_EQ(m_Root->Tarvo_GetPreview(), preview);
    EXPECT_EQ(shopTabs(), 1);
    CON_Array1D<SGX_Preview*> previews;
    EXPECT_EQ(m_Applets->AppletController_GetAppletsOfClass(previews), 1);

    // The data child of another class is no visual copy.
    DAB_Node* visual = preview->Preview_GetUserVisual();
    // The real copy is taken out first, so the stray is the only child left with that name. The
    // lookup must then answer null and not treat a node of another class as a visual.
    preview->Node_ChildDetach(visual);
    auto stray = std::make_unique<DAB_Node>();
    stray->Node_SetName(u"uservisual");
    preview->Node_ChildAttach(stray.get());
    EXPECT_EQ(preview->Preview_GetUserVisual(), nullptr);
    // The stray belongs to the unique_ptr and is freed at the end of the test, so it must leave
    // the applet first. The real copy goes back so that it is deleted together with the applet.
    preview->Node_ChildDetach(stray.get());
    preview->Node_ChildAttach(visual);

    // Closing the shop tab deletes the applet.
    m_Root->OnTarvoMenuChatTabClosedImplementation(RecordOf<int32_t>(0));
    Pump();
    EXPECT_EQ(m_Root->Tarvo_GetPreview(), nullptr);
    EXPECT_EQ(m_Applets->AppletController_GetAppletsOfClass(previews), 0);
}

// A template passes when its avatar template is 0 or the own one, its role limit is 0 or not above
// the own role, and its offer time has come. Own roles 1 and 5 override the role limit and the
// time but not the avatar template: "role limit, role 1" is tried with a limit of 3, while
// "another avatar template, role 1" is refused.
TEST_F(Preview, TemplatesAreTriedOnlyWhenOfferedToTheOwnUser)
{
    SGX_Preview* preview = Open();
    ASSERT_NE(preview, nullptr);
    FixedClock clock;
    // 250.5 s count as 250, so now is 1700000250. An offer from that second is open and one from
    // 1700000251 is not yet.
    const int64_t now = FixedClock::kStart + 250; // the whole seconds elapsed
    const int32_t own = m_Presence->Presence_GetCurrentAvatarTemplateId();
    struct Row
    {
        const char* what;
        int32_t avatarTemplate; // 0 any; 1 the own avatar's template; -1 another one
        int32_t role;           // the template's role limit
        int64_t from;           // offer time relative to now; 0 always
        int32_t ownRole;
        bool tried;
    };
    const Row rows[] = {
        {"for anybody", 0, 0, 0, 0, true},
        {"another avatar template", -1, 0, 0, 0, false},
        {"another avatar template, role 1", -1, 0, 0, 1, false},
        {"another avatar template, role 5", -1, 0, 0, 5, false},
        {"the own avatar template", 1, 0, 0, 0, true},
        {"role limit met", 0, 3, 0, 3, true},
        {"role limit not met", 0, 3, 0, 2, false},
        {"role limit, role 1", 0, 3, 0, 1, true},
        {"role limit, role 5", 0, 3, 0, 5, true},
        {"offered now", 0, 0, 0 /* set below */, 0, true},
        {"offered one second later", 0, 0, 1, 0, false},
        {"offered later, role 1", 0, 0, 3600, 1, true},
        {"offered later, role 5", 0, 0, 3600, 5, true},
    };
    int32_t id = 6100;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // A new id per row makes the server describe a new template each time. With an id used
        // before, Held could return the earlier row's data at once.
        ++id;
        // Turns the row's marker into a template id: 0 stays 0, 1 becomes the own id, and -1
        // becomes the own id plus 7, which can never equal it.
        const int32_t atid = row.avatarTemplate == 0 ? 0 : row.avatarTemplate == 1 ? (own > 0 ? own : 1) : own + 7;
        if (row.avatarTemplate == 1 && own <= 0) continue; // the world has no current avatar template
        // A relative time of 0 means no time limit and is sent as 0, so the row offered exactly
        // now cannot be written in the table and gets its time by name on the next line.
        int64_t from = row.from == 0 ? 0 : now + row.from;
        if (std::string(row.what) == "offered now") from = now;
        // The own role has to be in place before both checks below, since the static test and the
        // try itself read it from the own user.
        m_Presence->Presence_GetUser()->m_Acg = row.ownRole;
        SGD_ObjectTemplate* t = Held(1, id,
                                     "type=cloth asset=hat" + std::to_string(id) + " slots=hat atid=" +
                                         std::to_string(atid) + " acg=" + std::to_string(row.role) +
                                         " ts=" + std::to_string(from));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(SGX_Preview::Preview_IsAvailable(*t), row.tried ? 1 : 0);
        preview->Preview_TryItem(id);
        // The template is already held, so the try decides at once and an accepted item is in the
        // queue without a pump.
        ASSERT_EQ(preview->Preview_GetOutfitQueue().empty(), !row.tried);
        if (row.tried)
        {
            EXPECT_EQ(Str(preview->Preview_GetOutfitQueue().back().assetName), "hat" + std::to_string(id));
        }
        // Empties the queue, otherwise an accepted item would still be there when the next row
        // expects none.
        Simulate(preview);
    }
}

// The templates are held before the tries, so each try queues at once and no wait for the server
// comes between them.
TEST_F(Preview, TheOutfitQueueAppliesOneChangePerSlotAndASecondTryTakesTheItemOff)
{
    SGX_Preview* preview = Open();
    ASSERT_NE(preview, nullptr);
    SGD_Visual* copy = preview->Preview_GetUserVisual();
    ASSERT_NE(copy, nullptr);
    Held(1, 6201, "type=cloth asset=bluehat slots=hat meta=m1");
    Held(1, 6202, "type=cloth asset=redhat slots=hat meta=m2");
    Held(1, 6203, "type=cloth asset=boots slots=feet");

    // Two requests for one slot before a step: only the second is applied.
    m_Focus.count = 0;
    preview->Preview_TryItem(6201);
    preview->Preview_TryItem(6202);
    preview->Preview_TryItem(6203);
    // The browser is focused once per accepted try, three times here, although the queue holds two
    // entries: 6202 has replaced 6201 in the hat slot and 6203 has the feet slot.
    EXPECT_EQ(m_Focus.count, 3);
    ASSERT_EQ(preview->Preview_GetOutfitQueue().size(), 2u);
    Simulate(preview);
    EXPECT_TRUE(preview->Preview_GetOutfitQueue().empty());
    EXPECT_EQ(Worn(copy, u"hat"), "redhat");
    EXPECT_EQ(Worn(copy, u"feet"), "boots");
    EXPECT_EQ(Worn(Own(), u"hat"), "") << "the own avatar stays as it is";
    // Both applied templates are in the preview shop, the overwritten one is not.
    EXPECT_NE(m_Presence->Presence_FindPreviewShopTemplate(6202), nullptr);
    EXPECT_NE(m_Presence->Presence_FindPreviewShopTemplate(6203), nullptr);
    EXPECT_EQ(m_Presence->Presence_FindPreviewShopTemplate(6201), nullptr);

    // The same item again takes it off.
    preview->Preview_TryItem(6202);
    Simulate(preview);
    EXPECT_EQ(Worn(copy, u"hat"), "");
    EXPECT_EQ(Worn(copy, u"feet"), "boots");

    // The mini gallery's outfit pick: only for a template of the preview shop.
    m_Ui->PreviewAvatarSetOutfit.Event_Fire(6201);
    EXPECT_TRUE(preview->Preview_GetOutfitQueue().empty());
    m_Ui->PreviewAvatarSetOutfit.Event_Fire(6202);
    ASSERT_EQ(preview->Preview_GetOutfitQueue().size(), 1u);
    EXPECT_EQ(Str(preview->Preview_GetOutfitQueue()[0].metaText), "m2");
    Simulate(preview);
    EXPECT_EQ(Worn(copy, u"hat"), "redhat");

    // Hostile: 100 KB slot names and meta texts are refused or kept, nothing breaks.
    const std::u16string big(100 * 1024, u'x');
    preview->Preview_SetOutfit(0, Text(u"asset"), Text(big.c_str()), Text(big.c_str()));
    preview->Preview_SetOutfit(0, Text(big.c_str()), Text(u"neck"), Text(big.c_str()));
    preview->Preview_SetOutfit(0, Text(u"a"), Text(u"a.b"), Text(u""));
    Simulate(preview);
    EXPECT_TRUE(preview->Preview_GetOutfitQueue().empty());
    // The long asset has to arrive in the neck slot at its full length, so a text of this size is
    // not cut on the way from the queue to the visual.
    EXPECT_EQ(Worn(copy, u"neck").size(), big.size());
}

// Both tries leave a wait behind, and the template that arrives first wins whatever the order of
// the requests: 6302 is asked for second and still gets tried.
TEST_F(Preview, ATemplateNotHeldIsRequestedAndOnlyTheFirstToArriveIsTried)
{
    SGX_Preview* preview = Open();
    ASSERT_NE(preview, nullptr);
    preview->Preview_TryItem(6301);
    preview->Preview_TryItem(6302);
    // Each id must have been requested exactly once. Nothing can be queued yet, because the slot
    // and the asset are known only from the template.
    EXPECT_TRUE(Until([&] { return Requests("6301") == 1 && Requests("6302") == 1; }));
    EXPECT_TRUE(preview->Preview_GetOutfitQueue().empty());
    // Data for an id never asked for changes nothing.
    ASSERT_TRUE(Send(6399, "type=cloth asset=never slots=hat"));
    // Waits until the unrelated template is really held. Without this the empty queue below would
    // prove nothing, as the data might still be on its way.
    EXPECT_TRUE(Until([&] { return m_Presence->Presence_GetObjectTemplate(1, 6399) != nullptr; }));
    EXPECT_TRUE(preview->Preview_GetOutfitQueue().empty());
    Held(1, 6302, "type=cloth asset=second slots=hat");
    ASSERT_EQ(preview->Preview_GetOutfitQueue().size(), 1u);
    EXPECT_EQ(Str(preview->Preview_GetOutfitQueue()[0].assetName), "second");
    // The other wait ended with it; the same data twice is not tried twice.
    Held(1, 6301, "type=cloth asset=first slots=feet");
    // Sent directly, since Held would find the template present and return before the second copy
    // had arrived.
    ASSERT_TRUE(Send(6302, "type=cloth asset=second slots=hat"));
    // No event marks that nothing happened, so a few pumps give a wrong second try the time to
    // show up.
    for (int i = 0; i < 5; ++i) Pump();
    EXPECT_EQ(preview->Preview_GetOutfitQueue().size(), 1u);
    Simulate(preview);
    EXPECT_EQ(Worn(preview->Preview_GetUserVisual(), u"hat"), "second");
    EXPECT_EQ(Worn(preview->Preview_GetUserVisual(), u"feet"), "");
}

// The copy is filled again in place: the pointer taken before the changes stays valid through all
// of them and is the one checked.
TEST_F(Preview, AChangeOfTheOwnAvatarStartsThePreviewOverAndMissingDataKeepsTheCopies)
{
    SGX_Preview* preview = Open();
    ASSERT_NE(preview, nullptr);
    Held(1, 6401, "type=cloth asset=tophat slots=hat");
    SGD_Visual* copy = preview->Preview_GetUserVisual();
    struct Change
    {
        const char* what;
        void (*change)(SGD_Visual&);
    };
    // The order matters: the second change takes off the shirt that the first put on, so it is a
    // real change and not a removal from an empty slot.
    const Change changes[] = {
        {"put on", [](SGD_Visual& v) { v.Visual_SetAttachment(u"shirt", 3, u"", u"", u"greenshirt"); }},
        {"taken off", [](SGD_Visual& v) { v.Visual_SetAttachment(u"shirt", -1, u"", u"", u""); }},
        {"new face", [](SGD_Visual& v) { v.Visual_SetFace(SGD_Visual::Text(u"f9"), 1); }},
    };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.what);
        // The hat has to be tried again in every round, because the round before cleared it. Had
        // the reset failed, this second try would take the hat off and the next assertion would
        // catch it.
        preview->Preview_TryItem(6401);
        Simulate(preview);
        ASSERT_EQ(Worn(copy, u"hat"), "tophat");
        c.change(*Own());
        // No step or pump lies between the change and this check, so the preview must start over
        // within the change itself.
        EXPECT_EQ(Worn(copy, u"hat"), "");
        EXPECT_EQ(Worn(copy, u"shirt"), Worn(Own(), u"shirt"));
        EXPECT_EQ(Str(copy->m_FaceText), Str(Own()->m_FaceText));
    }

    // Without the own visual data: a warning, the copies stay.
    preview->Preview_TryItem(6401);
    Simulate(preview);
    SGD_User* own = m_Presence->Presence_GetUser();
    // No visual is held for user 99, so the reset finds nothing to copy from. The log is cleared
    // first so that the warning must stem from this call, and the id is put back before the
    // checks, as the rest of the world expects 17.
    own->m_UserId = 99;
    m_Log.Clear();
    preview->Preview_ResetUserData();
    own->m_UserId = 17;
    EXPECT_TRUE(m_Log.Has("user visual data not found"));
    EXPECT_TRUE(m_Log.Has("SGX_Preview::Preview_ResetUserData"));
    EXPECT_EQ(Worn(copy, u"hat"), "tophat");
}

// The focus count stands for an accepted animation: the interface event by name and the offered
// template raise it by one, the refused template leaves it at 0.
TEST_F(Preview, AnimationsAreTriedWhenOfferedAndThePassedOneReturnsToTheDefault)
{
    SGX_Preview* preview = Open();
    ASSERT_NE(preview, nullptr);
    EMB_Animation* animation = SGS_User::User_GetAnimationEmbed(preview->Preview_GetAvatar(), 0);
    ASSERT_NE(animation, nullptr);
    m_Focus.count = 0;
    m_Ui->PreviewAvatarSetAnim.Event_Fire(Text(u"wave"));
    EXPECT_EQ(m_Focus.count, 1);

    // An animation template by id: played only when offered.
    const int32_t other = m_Presence->Presence_GetCurrentAvatarTemplateId() + 7;
    Held(0, 6501, "type=anim asset=jump");
    Held(0, 6502, "type=anim asset=spin atid=" + std::to_string(other));
    m_Focus.count = 0;
    m_Root->OnTryAnimRequestReceivedImplementation(RecordOf<int32_t>(6502));
    EXPECT_EQ(m_Focus.count, 0);
    m_Root->OnTryAnimRequestReceivedImplementation(RecordOf<int32_t>(6501));
    EXPECT_EQ(m_Focus.count, 1);
    EXPECT_TRUE(preview->Preview_GetOutfitQueue().empty()) << "an animation is no outfit";

    // The end of the animation is reported by hand with the latest request, so the test need not
    // wait for it to play out.
    animation->AnimationPassed.Event_Fire(animation->Animation_GetLatest());
    // Read again after the event, because the handler is expected to have put a new request in
    // place: the default animation, and looped, so the avatar does not come to rest after one run.
    const EMB_AnimationRequest* latest = animation->Animation_GetLatest();
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->m_Type.m_Value, EMB_AnimationRequest::Type::DEFAULT);
    EXPECT_EQ(latest->m_Mode, int32_t(EMB_AnimationRequest::MODE_LOOP));
}

// Two conditions must meet for the menu to open: the selection is being entered and the button is
// 2. The first two calls each miss one of them, and the third meets both.
TEST_F(Preview, TheSecondButtonOnThePreviewAvatarOpensTheAvatarMenuAndAPickClosesIt)
{
    SGX_Preview* preview = Open();
    ASSERT_NE(preview, nullptr);
    SGS_Scene* scene = preview->Applet_GetScene();
    SGS_User* avatar = preview->Preview_GetAvatar();
    ASSERT_NE(avatar, nullptr);
    // Fires the scene's selection event directly, in place of real mouse input. The button comes
    // as a plain number and is cast to the pick's button type.
    const auto select = [&](SGS_Member* member, SGS_Member::STATE_TRANSITION transition, int32_t button)
    { scene->MemberSelected.Event_Fire(member, transition, static_cast<SGS_ScenePick::BUTTON_TYPE>(button)); };

    select(avatar, SGS_Member::ST_ENTERED, 1);
    EXPECT_EQ(preview->Preview_GetAvatarMenu(), nullptr);
    select(avatar, SGS_Member::ST_LEFT, 2);
    EXPECT_EQ(preview->Preview_GetAvatarMenu(), nullptr);
    select(avatar, SGS_Member::ST_ENTERED, 2);
    SGS_AvatarMenu* menu = preview->Preview_GetAvatarMenu();
    ASSERT_NE(menu, nullptr);
    // The root applet must hold the same menu as its current context menu, not a second one.
    EXPECT_EQ(m_Root->Tarvo_GetCurrentContextMenu(), menu);

    // A repeated pick, as opposed to a newly entered one, leaves the menu open. The entered pick
    // that follows closes it, even though it falls on the avatar itself and uses button 1.
    scene->MemberPicked.Event_Fire(avatar, SGS_Member::ST_REPEATED, SGS_ScenePick::BUTTON_TYPE(1));
    EXPECT_EQ(preview->Preview_GetAvatarMenu(), menu);
    scene->MemberPicked.Event_Fire(avatar, SGS_Member::ST_ENTERED, SGS_ScenePick::BUTTON_TYPE(1));
    EXPECT_EQ(preview->Preview_GetAvatarMenu(), nullptr);
    Pump();
}
