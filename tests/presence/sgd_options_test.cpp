// The options node made from the program's template: each setter's change test, the row it writes
// and the event it fires, and the last presence state kept per user.
#include "presence/presence_world.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"

#include "data/dab_value.h"

#include <functional>

namespace
{
// The fixture gives each test its own options node and records the node's events in m_Trace as
// text, the event's name and then its arguments. Take returns that list and empties it, so the
// next step starts from nothing.
class OptionsNode : public PresenceWorld
{
protected:
    void SetUp() override
    {
        PresenceWorld::SetUp();
        m_Options = Make<SGD_Options>(u"data.template.options", u"options");
        ASSERT_NE(m_Options, nullptr);
        SGD_Options* o = m_Options;
        m_Trace.Watch(o->ShowCountryFlags, o, "ShowCountryFlags");
        m_Trace.Watch(o->ShowUsernameLabels, o, "ShowUsernameLabels");
        m_Trace.Watch(o->ShowItemLinkLabels, o, "ShowItemLinkLabels");
        m_Trace.Watch(o->ShowMiniGallery, o, "ShowMiniGallery");
        m_Trace.Watch(o->AllowRandomChat, o, "AllowRandomChat");
        m_Trace.Watch(o->ConfirmItemPurchase, o, "ConfirmItemPurchase");
        m_Trace.Watch(o->SetRenderQuality, o, "SetRenderQuality");
        m_Trace.Watch(o->BalloonPlacementChatSceneChanged, o, "BalloonPlacementChatSceneChanged");
        m_Trace.Watch(o->BalloonPlacementPresenceChatChanged, o, "BalloonPlacementPresenceChatChanged");
        m_Trace.Watch(o->SoundVolumeSet, o, "SoundVolumeSet");
        m_Trace.Watch(o->PokeSizeScaleModified, o, "PokeSizeScaleModified");
        m_Trace.Watch(o->PointerSizeScaleModifiedDJ, o, "PointerSizeScaleModifiedDJ");
        m_Trace.Watch(o->PointerSizeScaleModifiedQuiz, o, "PointerSizeScaleModifiedQuiz");
    }
    DAB_S32* S32(const char16_t* key) const { return m_Options->FindNode<DAB_S32>(MOS_StringTemp(key)); }
    SGD_Options* m_Options = nullptr;
};
} // namespace

// The country flag setter compares its argument with the stored row read as a flag. Stored 5 reads
// as 1, so argument 1 changes nothing and 5 stays; stored 1 with argument 2 differs, so 1 is
// written while the event carries the raw 2. The purchase setter compares the same way but writes
// the raw number, 3 for argument 3. Mini gallery and the chat scene balloon placement fire even
// for the value already stored; render quality and chat-now do not.
TEST_F(OptionsNode, IntegerSettersTestWriteAndFire)
{
    using Setter = void (*)(SGD_Options&, int32_t);
    const struct
    {
        Setter setter;
        const char16_t* key;
        int32_t stored, argument, written;
        const char* fired; // empty: nothing written, nothing fired
    } rows[] = {
        {[](SGD_Options& o, int32_t v) { o.Options_SetShowCountryFlags(v); }, u"showcountryflags", 1, 2, 1,
         "ShowCountryFlags 2"},
        {[](SGD_Options& o, int32_t v) { o.Options_SetShowCountryFlags(v); }, u"showcountryflags", 5, 1, 5,
         ""},
        {[](SGD_Options& o, int32_t v) { o.Options_SetShowCountryFlags(v); }, u"showcountryflags", 1, 0, 0,
         "ShowCountryFlags 0"},
        {[](SGD_Options& o, int32_t v) { o.Options_SetShowUsernameLabels(v); }, u"showusernamelabels", 0, 0,
         0, ""},
        {[](SGD_Options& o, int32_t v) { o.Options_SetShowUsernameLabels(v); }, u"showusernamelabels", 0, 7,
         1, "ShowUsernameLabels 7"},
        {[](SGD_Options& o, int32_t v) { o.Options_SetShowItemLinkLabels(v); }, u"showitemlinklabels", 0, 1,
         1, "ShowItemLinkLabels 1"},
        {[](SGD_Options& o, int32_t v) { o.Options_SetShowMiniGallery(v); }, u"showminigallery", 1, 1, 1,
         "ShowMiniGallery 1"},
        {[](SGD_Options& o, int32_t v) { o.Options_SetAllowChatNow(v); }, u"allowchatnow", 0, 1, 1,
         "AllowRandomChat 1"},
        {[](SGD_Options& o, int32_t v) { o.Options_SetAllowChatNow(v); }, u"allowchatnow", 1, 1, 1, ""},
        {[](SGD_Options& o, int32_t v) { o.Options_SetConfirmItemPurchase(v); }, u"confirmitempurchase", 0, 3,
         3, "ConfirmItemPurchase 3"},
        {[](SGD_Options& o, int32_t v) { o.Options_SetConfirmItemPurchase(v); }, u"confirmitempurchase", 3, 1,
         3, ""},
        {[](SGD_Options& o, int32_t v) { o.Options_SetRenderQuality(v); }, u"renderquality", 2, 2, 2, ""},
        {[](SGD_Options& o, int32_t v) { o.Options_SetRenderQuality(v); }, u"renderquality", 2, 1, 1,
         "SetRenderQuality 1"},
        {[](SGD_Options& o, int32_t v) { o.Options_SetBalloonPlacementChatScene(v); },
         u"balloonplacementchatscene", 4, 4, 4, "BalloonPlacementChatSceneChanged 4"},
        {[](SGD_Options& o, int32_t v) { o.Options_SetBalloonPlacementPresenceChat(v); },
         u"balloonplacementpresencechat", 0, 2, 2, "BalloonPlacementPresenceChatChanged 2"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Narrow(row.key) + " " + std::to_string(row.argument));
        DAB_S32* node = S32(row.key);
        ASSERT_NE(node, nullptr);
        node->S32_SetValue(row.stored, 0);
        row.setter(*m_Options, row.argument);
        EXPECT_EQ(node->S32_GetValue(0), row.written);
        const std::vector<std::string> fired = m_Trace.Take();
        // An empty fired text starts with its terminator, so *row.fired is zero and an empty list
        // is expected. Comparing whole lists also catches an event that is fired twice.
        EXPECT_EQ(fired, *row.fired ? std::vector<std::string>{row.fired} : std::vector<std::string>{});
    }
}

TEST_F(OptionsNode, VectorsAndVolumesFollowTheirRules)
{
    auto* poke = m_Options->FindNode<DAB_Vector3>(u"pokesizescale");
    ASSERT_NE(poke, nullptr);
    poke->Vector3_SetValue(1.0, 1.0, 1.0, 0);
    // 1.0000001f is stored as the float next above 1.0f, so an exact comparison would see a
    // change. The setter takes the two as equal: no event, and y must still be exactly 1.0f
    // instead of the argument.
    m_Options->Options_SetPokeSizeScale({1.0f, 1.0000001f, 1.0f});
    EXPECT_TRUE(m_Trace.Take().empty());
    EXPECT_EQ(poke->Vector3_GetValue(0).y, 1.0f);
    m_Options->Options_SetPokeSizeScale({1.0f, 2.0f, 1.0f});
    m_Options->Options_SetPointerSizeScaleDJ({0.5f, 0.5f, 0.5f});
    // The expected list below has no line for the quiz pointer, so this call has to stay silent.
    // That depends on what the template stores for it, since the test does not set the row first.
    m_Options->Options_SetPointerSizeScaleQuiz({1.0f, 1.0f, 1.0f});
    EXPECT_EQ(poke->Vector3_GetValue(0).y, 2.0f);
    EXPECT_EQ(m_Options->FindNode<DAB_Vector3>(u"pointersizescaledj")->Vector3_GetValue(0).x, 0.5f);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"PokeSizeScaleModified 1,2,1",
                                                        "PointerSizeScaleModifiedDJ 0.5,0.5,0.5"}));

    auto* volume = m_Options->FindNode<DAB_F32>(u"volume");
    ASSERT_NE(volume, nullptr);
    // The first argument picks the row of "volume". There is no change test here, so the same call
    // made twice gives two events.
    m_Options->Options_SetVolume(2, 0.25f);
    m_Options->Options_SetVolume(2, 0.25f);
    EXPECT_EQ(volume->F32_GetValue(2), 0.25f);
    // A channel without a row writes nothing and still fires.
    m_Options->Options_SetVolume(7, 0.5f);
    EXPECT_EQ(volume->Value_GetCount(), 4);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"SoundVolumeSet 2 0.25", "SoundVolumeSet 2 0.25",
                                                        "SoundVolumeSet 7 0.5"}));
    // Without "volume" the event still fires.
    DAB_Node* gone = volume;
    // The factory takes the address of a DAB_Node pointer, hence the second variable. volume still
    // holds the old address and must not be used from here on.
    Factory()->Factory_DeleteNode(&gone, 0, 1);
    m_Options->Options_SetVolume(0, 1.0f);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"SoundVolumeSet 0 1"}));
}

TEST_F(OptionsNode, LastOnlineStateIsKeptPerOwnUser)
{
    auto* presence = Root()->FindNode<SGP_PresenceController>(u"presence.presencecontroller");
    ASSERT_NE(presence, nullptr);
    ASSERT_EQ(SGP_PresenceController::GetInstance(), presence);
    presence->Presence_SetupDataTree();
    SGD_User* own = presence->Presence_GetUser();
    ASSERT_NE(own, nullptr);

    DAB_S32* table = S32(u"lastonlinestate");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Value_GetCount(), 0);
    // The table is a flat list of pairs, id then state: rows 0 and 1 give user 5 the state 2, rows
    // 2 and 3 give user 9 the state 4. The rows are created before values are put in them.
    table->Value_SetCount(4);
    for (int32_t row = 0; row < 4; ++row)
        table->S32_SetValue(std::vector<int32_t>{5, 2, 9, 4}[size_t(row)], row);
    // The getter has no id argument and follows the own user's current id. Id 9 is found in row 2,
    // so the state comes from row 3, and the setter overwrites that same row with 0.
    own->m_UserId = 9;
    EXPECT_EQ(m_Options->Options_GetLastOnlineState(), 4);
    m_Options->Options_SetLastOnlineState(0);
    EXPECT_EQ(table->S32_GetValue(3), 0);
    // Id 11 has no pair yet, so reading gives the default 1. Setting then appends a pair, the id
    // in row 4 and the state in row 5, which makes 4 + 2 = 6 rows.
    own->m_UserId = 11;
    EXPECT_EQ(m_Options->Options_GetLastOnlineState(), 1);
    m_Options->Options_SetLastOnlineState(3);
    ASSERT_EQ(table->Value_GetCount(), 6);
    EXPECT_EQ(table->S32_GetValue(4), 11);
    EXPECT_EQ(table->S32_GetValue(5), 3);
    EXPECT_EQ(m_Options->Options_GetLastOnlineState(), 3);

    DAB_Node* gone = table;
    Factory()->Factory_DeleteNode(&gone, 0, 1);
    // Without the table the stored 3 is gone and the default 1 comes back. The setter does not
    // make a new table either: after setting 2, reading still gives 1.
    EXPECT_EQ(m_Options->Options_GetLastOnlineState(), 1);
    m_Options->Options_SetLastOnlineState(2);
    EXPECT_EQ(m_Options->Options_GetLastOnlineState(), 1);
}

TEST_F(OptionsNode, TheTemplateHoldsTheReadKeysWithNeutralValues)
{
    EXPECT_EQ(m_Options->Options_GetAllowChatNow(), 0);
    EXPECT_EQ(m_Options->Options_GetSmileyPackId(), 0);
    EXPECT_EQ(Narrow(m_Options->Options_GetTunnelPresence()), "");
    EXPECT_NE(m_Options->FindNode<DAB_String>(u"tunnelpresence"), nullptr);
    EXPECT_NE(m_Options->FindNode<DAB_F32>(u"logintime"), nullptr);
    S32(u"smileypackid")->S32_SetValue(-1, 0);
    EXPECT_EQ(m_Options->Options_GetSmileyPackId(), -1);
}

// The three label option readers: row 0 of an integer child as a flag, false when the child is
// missing or of another kind; a dotted key reads a nested child.
TEST_F(OptionsNode, LabelOptionReaders)
{
    using Reader = int32_t (SGD_Options::*)() const;
    const struct
    {
        Reader reader;
        const char16_t* key;
    } readers[] = {{&SGD_Options::Options_GetShowCountryFlags, u"showcountryflags"},
                   {&SGD_Options::Options_GetShowUsernameLabels, u"showusernamelabels"},
                   {&SGD_Options::Options_GetShowItemLinkLabels, u"showitemlinklabels"}};
    for (const auto& r : readers)
    {
        SCOPED_TRACE(Narrow(r.key));
        DAB_S32* flag = S32(r.key);
        ASSERT_NE(flag, nullptr);
        for (const auto& [stored, read] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{-5, 1}})
        {
            flag->S32_SetValue(stored, 0);
            EXPECT_EQ((m_Options->*r.reader)(), read);
        }
        // Missing, then of another kind.
        DAB_Node* node = flag;
        // Detaching keeps the node alive, unlike deleting it, so the same flag node can be hung
        // back at the end of the round.
        m_Options->Node_ChildDetach(node);
        EXPECT_EQ((m_Options->*r.reader)(), 0);
        // The text node takes the same key and holds "1". A reader that converted text would
        // return 1; the expected 0 shows that it goes by the node's kind.
        auto* text = static_cast<DAB_String*>(Factory()->Node_Create(u"dab_string", r.key, 1));
        text->Value_SetCount(1);
        text->String_SetValue(MOS_StringTemp(u"1"), 0);
        m_Options->Node_ChildAttach(text);
        EXPECT_EQ((m_Options->*r.reader)(), 0);
        // The text comes off before the flag goes back, so the two do not share the key. Once
        // detached, it is no longer part of the options, and the test deletes it itself.
        m_Options->Node_ChildDetach(text);
        m_Options->Node_ChildAttach(node);
        DAB_Node* gone = text;
        Factory()->Factory_DeleteNode(&gone, 0, 1);
    }
    // A dotted key reads a nested child.
    DAB_Node* group = Factory()->Node_Create(u"dab_node", u"labels", 0);
    auto* nested = static_cast<DAB_S32*>(Factory()->Node_Create(u"dab_s32", u"showall", 1));
    nested->Value_SetCount(1);
    nested->S32_SetValue(1, 0);
    group->Node_ChildAttach(nested);
    m_Options->Node_ChildAttach(group);
    // The name before the dot finds the group under the options, the name after it the flag under
    // the group. A missing last name gives 0, like a missing plain key.
    EXPECT_EQ(m_Options->Options_GetFlag(u"labels.showall"), 1);
    EXPECT_EQ(m_Options->Options_GetFlag(u"labels.missing"), 0);
}
