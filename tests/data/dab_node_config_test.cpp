#include "dab_test_util.h"

class DabConfig : public DabTree
{
protected:
    DAB_String* Entry(const char16_t* path)
    {
        return m_Config->FindNode<DAB_String>(path)
                   ? static_cast<DAB_String*>(m_Config->Node_GetChild(path, 0))
                   : nullptr;
    }
    std::string Stamp(const char* prefix) const
    {
        return prefix + std::to_string(DabStampOf(kNow + m_Clock.m_Seconds));
    }
};

TEST_F(DabConfig, ChangesAreMirroredWithStamps)
{
    DAB_Node* options = Make("dab_node", "options", m_Root);
    auto* volume = MakeT<DAB_S32>("DAB_S32", ":volume", options, 2);
    EXPECT_EQ(m_Config->Node_GetNumOfChildren(), 0);
    m_Clock.m_Seconds = 30;
    volume->S32_SetValue(3, 1);
    DAB_Node* entry = m_Config->Node_GetChild(u"options.volume", 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_Flags & DAB_Node::FLAG_CONFIG_ENTRY, DAB_Node::FLAG_CONFIG_ENTRY);
    EXPECT_EQ(Rows(entry), "<unset>|3|" + Stamp("te:"));
    m_Clock.m_Seconds = 90;
    volume->S32_SetValue(4, 0);
    EXPECT_EQ(Rows(entry), "4|3|" + Stamp("te:"));
    EXPECT_EQ(DAB_NodeConfig::NodeConfig_HasTimeStamp(entry), 1);

    auto* name = MakeT<DAB_String>("DAB_String", "::name", options, 1);
    name->String_SetValue(u"joe", 0);
    EXPECT_EQ(Rows(m_Config->Node_GetChild(u"options.name", 0)), "joe|" + Stamp("ts:"));

    // Outside the database tree, or while cloning: no entry.
    auto* loose = MakeT<DAB_S32>("DAB_S32", ":loose", nullptr, 1);
    loose->S32_SetValue(1, 0);
    DAB_Node* clone = m_Factory.Factory_CloneNode(volume, u":copy", 0);
    EXPECT_EQ(m_Config->Node_GetNumOfChildren(), 2);
    // Attached below the root, the clone mirrors its next change.
    options->Node_ChildAttach(clone);
    static_cast<DAB_S32*>(clone)->S32_SetValue(9, 0);
    EXPECT_EQ(Rows(m_Config->Node_GetChild(u"options.copy", 0)), "9|3|" + Stamp("te:"));
    Drop(loose);
}

TEST_F(DabConfig, AttachRestoresFromEntry)
{
    auto* entry = MakeT<DAB_String>("DAB_String", "x", nullptr, 4);
    entry->m_ChildEntry.NodeKeyString_SetKey(DAB_Text(u"options.volume"));
    entry->String_SetValue(u"5", 0);
    entry->String_SetValue(u"6", 2);
    entry->String_SetValue(u"te:100", 3);
    m_Config->Node_ChildAttach(entry);

    DAB_Node* options = Make("dab_node", "options", m_Root);
    auto* volume = MakeT<DAB_S32>("DAB_S32", ":volume", nullptr, 1);
    options->Node_ChildAttach(volume);
    EXPECT_EQ(Rows(volume), "5|<unset>|6");       // count raised to the entry's rows
    EXPECT_EQ(Rows(entry), "5|<unset>|6|te:100"); // restoring leaves the stamp alone

    // A stamped config node refreshes a "ts:" stamp and adds one where none is.
    auto* sticky = MakeT<DAB_String>("DAB_String", "y", nullptr, 2);
    sticky->m_ChildEntry.NodeKeyString_SetKey(DAB_Text(u"options.sticky"));
    sticky->String_SetValue(u"a", 0);
    sticky->String_SetValue(u"ts:5", 1);
    m_Config->Node_ChildAttach(sticky);
    m_Clock.m_Seconds = 7;
    Make("DAB_String", "::sticky", options, 1);
    EXPECT_EQ(Rows(sticky), "a|" + Stamp("ts:"));
}

TEST_F(DabConfig, ShrunkNodeNeverTakesStampAsValue)
{
    DAB_Node* options = Make("dab_node", "options", m_Root);
    auto* list = MakeT<DAB_String>("DAB_String", ":list", options, 3);
    for (int32_t i = 0; i < 3; ++i) list->String_SetValue(DabWiden("v" + std::to_string(i)), i);
    DAB_Node* entry = m_Config->Node_GetChild(u"options.list", 0);
    ASSERT_NE(entry, nullptr);
    list->Value_SetCount(1);
    m_Clock.m_Seconds = 5;
    list->String_SetValue(u"w0", 0);
    EXPECT_EQ(Rows(entry), "w0|" + Stamp("te:"));

    // Detach and attach again: the restore gives back only values.
    options->Node_ChildDetach(list);
    list->Value_SetCount(0);
    options->Node_ChildAttach(list);
    EXPECT_EQ(Rows(list), "w0");

    // An entry written by an older version with rows behind an earlier stamp.
    auto* old = static_cast<DAB_String*>(entry);
    old->Value_SetCount(4);
    old->String_SetValue(u"te:3", 1);
    old->String_SetValue(u"v2", 2);
    old->String_SetValue(u"te:9", 3);
    options->Node_ChildDetach(list);
    options->Node_ChildAttach(list);
    EXPECT_EQ(Rows(list), "w0");
}

TEST_F(DabConfig, StampTestsAndExpiry)
{
    auto* e = MakeT<DAB_String>("DAB_String", "e", nullptr, 2);
    e->String_SetValue(u"v", 0);
    e->String_SetValue(u"te: -x12", 1);
    uint64_t number = 7;
    EXPECT_EQ(DAB_NodeConfig::NodeConfig_HasTimeStamp(e, DAB_NodeConfig::STAMP_TE, 0, &number), 0); // no 0x01
    EXPECT_EQ(DAB_NodeConfig::NodeConfig_HasTimeStamp(e, DAB_NodeConfig::STAMP_TE, 1, &number), 1);
    EXPECT_EQ(number, 12u);
    EXPECT_EQ(DAB_NodeConfig::NodeConfig_HasTimeStamp(e, DAB_NodeConfig::STAMP_TS, 1, nullptr), 0);
    EXPECT_EQ(DAB_NodeConfig::NodeConfig_IsExpired(e, 1000), 1); // stamp 12 is long past

    e->String_SetValue(DabWiden(Stamp("te:")), 1);
    m_Clock.m_Seconds = 100;
    EXPECT_EQ(DAB_NodeConfig::NodeConfig_IsExpired(e, 100), 0);
    EXPECT_EQ(DAB_NodeConfig::NodeConfig_IsExpired(e, 99), 1);

    // Saving stamps entries that were looked up and carry no stamp.
    auto* plain = MakeT<DAB_String>("DAB_String", "p", nullptr, 1);
    plain->String_SetValue(u"x", 0);
    DAB_NodeConfig::NodeConfig_StampOnSave(plain);
    EXPECT_EQ(Rows(plain), "x");
    plain->m_Flags |= DAB_Node::FLAG_CONFIG_ENTRY;
    DAB_NodeConfig::NodeConfig_StampOnSave(plain);
    DAB_NodeConfig::NodeConfig_StampOnSave(plain);
    EXPECT_EQ(Rows(plain), "x|" + Stamp("te:"));
    EXPECT_EQ(DabNarrow(DAB_NodeConfig::NodeConfig_MakeStamp(5)), std::to_string(DabStampOf(kNow + 100)));
    Drop(e);
    Drop(plain);
}
