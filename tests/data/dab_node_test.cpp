#include "../support/log_capture.h"
#include "dab_test_util.h"

namespace
{
bool HasLine(const LogCapture& log, const std::string& part)
{
    for (const std::string& line : log.m_Lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}
} // namespace

// Log switches are read once per class, so they are set for the whole program; other names are
// asked of the source that was there before.
class DabLogSwitches : public ::testing::Environment, public OS_LogSwitchSource
{
public:
    void SetUp() override { m_Previous = OS_SetLogSwitchSource(this); }
    void TearDown() override { OS_SetLogSwitchSource(m_Previous); }
    int LogSwitchSource_GetString(const MOS_StringT<24, 1>& name, MOS_StringT<24, 1>& value) override
    {
        const std::string key = DabNarrow(name);
        const char* switches = key == "-DAB_Node"       ? "e,ed,w,wd"
                               : key == "-DAB_Factory"  ? "d"
                               : key == "-DAB_DataBase" ? "e,w"
                                                        : nullptr;
        if (!switches) return m_Previous ? m_Previous->LogSwitchSource_GetString(name, value) : 0;
        value.StringMemory_SetChars(switches, -1, 0);
        return 1;
    }
    OS_LogSwitchSource* m_Previous = nullptr;
};
static ::testing::Environment* const g_DabLogSwitches =
    ::testing::AddGlobalTestEnvironment(new DabLogSwitches);

class DabNode : public DabTree
{
protected:
    LogCapture m_Log;
};

TEST_F(DabNode, AttachDetachKeepsIndexAndArray)
{
    DAB_Node* p = Make("dab_node", "p", m_Root);
    DAB_Node* a = Make("dab_node", "a", p);
    DAB_Node* b = Make("dab_node", "b", p);
    DAB_Node* c = Make("dab_node", "c", p);
    EXPECT_EQ(ChildNames(p), "a,b,c");
    p->Node_ChildAttach(b); // again: nothing
    EXPECT_EQ(ChildNames(p), "a,b,c");

    DAB_Node* other = Make("dab_node", "other", m_Root);
    other->Node_ChildAttach(a);
    EXPECT_EQ(a->Node_GetParent(), p);
    EXPECT_TRUE(HasLine(m_Log, "given child already attached to other node"));

    p->Node_ChildDetach(a);
    EXPECT_EQ(ChildNames(p), "c,b"); // the last entry moves into the freed place
    EXPECT_EQ(c->Node_GetPosition(), 0);
    EXPECT_EQ(a->Node_GetPosition(), -1);
    other->Node_ChildDetach(b);
    EXPECT_TRUE(HasLine(m_Log, "given child not attached to this node"));
    EXPECT_EQ(p->Node_GetChild(u"b", 0), b);

    p->Node_ChildDetach(b);
    p->Node_ChildDetach(c);
    EXPECT_EQ(p->m_Children, nullptr);
    EXPECT_EQ(p->Node_GetNumOfChildren(), 0);
    EXPECT_EQ(p->Node_GetChild(u"c", 1), nullptr);
    for (DAB_Node* n : {a, b, c}) Drop(n);
}

TEST_F(DabNode, NamesAreCaseSensitiveAndUnique)
{
    DAB_Node* p = Make("dab_node", "p", m_Root);
    DAB_Node* lower = Make("dab_node", "volume", p);
    DAB_Node* upper = Make("dab_node", "Volume", p);
    DAB_Node* twin = Make("dab_node", "volume", p);
    EXPECT_EQ(upper->Node_GetParent(), p);
    EXPECT_EQ(twin->Node_GetParent(), nullptr);
    EXPECT_TRUE(HasLine(m_Log, "given child name already existing in tree: volume"));
    EXPECT_EQ(p->Node_GetChild(u"volume", 0), lower);
    EXPECT_EQ(p->Node_GetChild(u"Volume", 0), upper);
    Drop(twin);
}

TEST_F(DabNode, RenameToSiblingNameKeepsNodeInTree)
{
    DAB_Node* p = Make("dab_node", "p", m_Root);
    DAB_Node* a = Make("dab_node", "a", p);
    DAB_Node* b = Make("dab_node", "b", p);
    b->Node_SetName(u":a");
    EXPECT_TRUE(HasLine(m_Log, "given child name already existing in tree: a"));
    EXPECT_EQ(b->Node_GetParent(), p);
    EXPECT_EQ(DabNarrow(b->Node_GetName()), "b");
    EXPECT_EQ(b->m_Flags & DAB_Node::FLAG_CONFIG, 0u);
    EXPECT_EQ(p->Node_GetChild(u"b", 0), b);
    EXPECT_EQ(p->Node_GetChild(u"a", 0), a);

    b->Node_SetName(u"c");
    EXPECT_EQ(p->Node_GetChild(u"c", 0), b);
    EXPECT_EQ(p->Node_GetChild(u"b", 0), nullptr);
    EXPECT_EQ(ChildNames(p), "a,c");
}

TEST_F(DabNode, NamePrefixesSetFlags)
{
    struct Case
    {
        const char16_t* text;
        const char* name;
        uint32_t flags;
    } cases[] = {
        {u"::volume", "volume", 0x22}, {u"#:x", "x", 0x06}, {u":::x", ":x", 0x22},
        {u"##x", "x", 0x04},           {u":x", "x", 0x02},  {u"x:", "x:", 0x00},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DAB_Node* node = Make("dab_node", "n");
        node->Node_SetName(c.text);
        EXPECT_EQ(DabNarrow(node->Node_GetName()), c.name);
        EXPECT_EQ(node->m_Flags & 0x26u, c.flags);
        Drop(node);
    }
    // The same name with another prefix only changes the flags.
    DAB_Node* p = Make("dab_node", "p", m_Root);
    DAB_Node* b = Make("dab_node", "b", p);
    Make("dab_node", "c", p);
    b->Node_SetName(u":b");
    EXPECT_EQ(ChildNames(p), "b,c");
    EXPECT_EQ(b->m_Flags & 0x02u, 0x02u);
}

TEST_F(DabNode, LookupsByNameAndPath)
{
    // root tarvo { base { locale, a { x } }, data { template { options { volume } } }, b { y { x } }, c { y {
    // z } } }
    DAB_Node* base = Make("dab_node", "base", m_Root);
    Make("dab_node", "locale", base);
    DAB_Node* a = Make("dab_node", "a", base);
    DAB_Node* ax = Make("dab_node", "x", a);
    DAB_Node* data = Make("dab_node", "data", m_Root);
    DAB_Node* tmpl = Make("dab_node", "template", data);
    DAB_Node* options = Make("dab_node", "options", tmpl);
    Make("dab_node", "volume", options);
    DAB_Node* b = Make("dab_node", "b", m_Root);
    DAB_Node* by = Make("dab_node", "y", b);
    Make("dab_node", "x", by);
    DAB_Node* c = Make("dab_node", "c", m_Root);
    DAB_Node* cy = Make("dab_node", "y", c);
    Make("dab_node", "z", cy);

    struct Case
    {
        const char16_t* path;
        const char* found; // path of Node_GetChildByPath's result, "-" for null
        const char* all;   // paths of Node_FindAllByPath's results
    } cases[] = {
        {u"base.locale", "base.locale", "base.locale"},
        {u"data.template.options.volume", "data.template.options.volume", "data.template.options.volume"},
        {u"*.y.z", "c.y.z", "c.y.z"},
        {u"*.y", "b.y", "b.y;c.y"},
        {u"*any.y", "b.y", "b.y;c.y"},
        {u"b.*", "-", "b.y"},
        {u"*.*.x", "base.a.x", "base.a.x;b.y.x"},
        {u"base.", "-", "base"},
        {u"", "-", "tarvo"},
        {u"base.missing", "-", ""},
        {u"base.locale.deeper", "-", ""},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(DabNarrow(DAB_Text(k.path)));
        DAB_Node* found = m_Root->Node_GetChildByPath(k.path, 0);
        EXPECT_EQ(found ? DabNarrow(found->Node_GetPath(nullptr)) : "-", k.found);
        CON_Array1D<DAB_Node*> all;
        const int32_t n = m_Root->Node_FindAllByPath(k.path, all);
        std::string joined;
        for (int32_t i = 0; i < n; ++i) joined += (i ? ";" : "") + DabNarrow(all[i]->Node_GetPath(nullptr));
        EXPECT_EQ(joined, k.all);
    }

    // Deep search: direct children first, then subtrees in array order.
    EXPECT_EQ(m_Root->Node_GetChild(u"x", 1), ax);
    EXPECT_EQ(m_Root->Node_GetChild(u"tarvo", 1), nullptr);
    EXPECT_EQ(m_Root->Node_FindNode(u"base"), base);
    EXPECT_EQ(m_Root->Node_FindNode(u"data.template"), tmpl);
    EXPECT_EQ(m_Root->FindNode<DAB_S32>(u"base"), nullptr);
    EXPECT_EQ(m_Root->Node_CountChildren(0), 5u); // with config
    EXPECT_EQ(m_Root->Node_CountChildren(1), 15u);

    EXPECT_EQ(DabNarrow(m_Root->Node_GetPath(nullptr)), "tarvo");
    EXPECT_EQ(DabNarrow(base->Node_GetPath(nullptr)), "base");
    EXPECT_EQ(DabNarrow(options->Node_GetPath(data)), "template.options");
    EXPECT_EQ(DabNarrow(ax->Node_GetPath(m_Root)), "base.a.x");

    // An editor visual counts only as a direct child of that exact name.
    DAB_Node* item = Make("dab_node", "item", m_Root);
    DAB_Node* wrapper = Make("dab_node", "wrapper", item);
    Make("dab_node", "EditorVisual", wrapper);
    Make("dab_node", "editorvisual", item);
    EXPECT_FALSE(item->Node_HasEditorVisual());
    EXPECT_TRUE(wrapper->Node_HasEditorVisual());
}

TEST_F(DabNode, GenericRowOperations)
{
    auto* s = MakeT<DAB_S32>("DAB_S32", "s", m_Root, 3);
    for (int32_t i = 0; i < 3; ++i) s->S32_SetValue(i + 1, i);
    EXPECT_EQ(s->Node_FindValueText(u"2"), 1);
    EXPECT_EQ(s->Node_FindValueText(u"22"), -1);
    EXPECT_EQ(s->Node_RemoveValue(3), 0);
    EXPECT_EQ(s->Node_RemoveValue(0), 1);
    EXPECT_EQ(Rows(s), "2|3");

    // Copies go through the text: an unset source row becomes 0 in an integer target.
    auto* src = MakeT<DAB_String>("DAB_String", "src", m_Root, 3);
    src->String_SetValue(u"7", 0);
    src->String_SetValue(u"-4", 2);
    auto* dst = MakeT<DAB_S32>("DAB_S32", "dst", m_Root, 0);
    dst->Node_CopyValues(src);
    EXPECT_EQ(Rows(dst), "7|0|-4");
    EXPECT_EQ(m_Root->Node_FindValueText(u""), -1);
}

TEST_F(DabNode, PathReferenceFollowsNewTarget)
{
    DAB_Node* base = Make("dab_node", "base", m_Root);
    DAB_Node* first = Make("DAB_S32", "locale", base);
    DAB_PathReference<DAB_S32> ref;
    ref.PathReference_Set(m_Root, u"base.locale");
    EXPECT_EQ(ref.PathReference_Get(), first);
    m_Factory.Factory_DeleteNode(&first, 0, 1);
    EXPECT_EQ(ref.PathReference_Get(), nullptr);
    DAB_Node* plain = Make("dab_node", "locale", base);
    EXPECT_EQ(ref.PathReference_Get(), nullptr); // wrong class
    Drop(plain);
    DAB_Node* second = Make("DAB_S32", "locale", base);
    EXPECT_EQ(ref.PathReference_Get(), second);

    DAB_PathReference<DAB_Node> direct;
    direct.PathReference_SetTarget(second);
    EXPECT_EQ(direct.PathReference_Get(), second);
    m_Factory.Factory_DeleteNode(&second, 0, 1);
    EXPECT_EQ(direct.PathReference_Get(), nullptr);
}
