#include "dab_test_util.h"
#include "data/des_file.h"
#include "data/des_writer.h"
#include "des_test_util.h"
#include "support/log_capture.h"

#include <fstream>
#include <sstream>

namespace
{
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// One node record: type, name, items, children.
std::string Record(int index, const std::string& type, const std::string& name, const std::string& items = "",
                   const std::string& children = "")
{
    return "[n" + std::to_string(index) + "]\n{\nt = \"" + type + "\"\nn = \"" + name + "\"\n" + items +
           children + "}\n";
}
} // namespace

class DabDataBase : public DabTree
{
protected:
    DesTempDir m_Dir;
};

TEST_F(DabDataBase, LoadsRecordsIntoTree)
{
    const std::string text =
        Record(0, "DAB_Node", "base", "",
               Record(0, "dab_s32", "both", "d = \"5\"\nd0 = \"6\"\n") +
                   Record(1, "DAB_S32", "gap", "d0 = \"1\"\nd2 = \"3\"\n") +
                   Record(2, "DAB_Unknown", "skipped", "", Record(0, "DAB_S32", "lost")) +
                   Record(3, "DAB_String", "text", "d0 = \"caf\xC3\xA9\"\nd1 = \"x\"\n") +
                   Record(5, "DAB_S32", "after_gap")) +
        "[n1]\n{\nn = \"no type\"\n}\n" + Record(2, "DAB_Vector3", "v", "d0 = \"1,2,3\"\n");
    WriteText(m_Dir.Path("db.des"), text);
    ASSERT_EQ(m_DataBase.DataBase_Load(m_Dir.File("db.des"), 1, m_Root, 0), 1);
    EXPECT_EQ(ChildNames(m_Root), "config,base,v");
    DAB_Node* base = m_Root->Node_GetChild(u"base", 0);
    EXPECT_EQ(ChildNames(base), "both,gap,text");
    EXPECT_EQ(Rows(base->Node_GetChild(u"both", 0)), "5");
    EXPECT_EQ(Rows(base->Node_GetChild(u"gap", 0)), "1");
    auto* text16 = base->FindNode<DAB_String>(u"text");
    ASSERT_NE(text16, nullptr);
    EXPECT_EQ(text16->String_GetValue(0)[3], u'\u00E9');
    EXPECT_EQ(Rows(m_Root->Node_GetChild(u"v", 0)), "1.0,2.0,3.0");

    // A missing or broken file is reported and changes nothing.
    EXPECT_EQ(m_DataBase.DataBase_Load(m_Dir.File("missing.des"), 1, m_Root, 0), 0);
    WriteText(m_Dir.Path("broken.des"), "[n0]\n{\n");
    EXPECT_EQ(m_DataBase.DataBase_Load(m_Dir.File("broken.des"), 1, m_Root, 0), 0);
    EXPECT_EQ(ChildNames(m_Root), "config,base,v");
}

// A second record of a name its parent already holds is dropped with its whole subtree, once
// reported; the first record stays as it was read, and nothing is left behind in the factory.
TEST_F(DabDataBase, SameNamedSiblingIsDropped)
{
    const std::string text =
        Record(0, "dab_node", "base", "",
               Record(0, "DAB_S32", "twin", "d0 = \"1\"\n") +
                   Record(1, "dab_node", "twin", "",
                          Record(0, "DAB_S32", "below", "", Record(0, "DAB_S32", "deep"))) +
                   Record(2, "DAB_S32", "after", "d0 = \"3\"\n"));
    WriteText(m_Dir.Path("twins.des"), text);
    const int live = m_Factory.m_Live.ListDLL_GetCount();
    LogCapture log;
    ASSERT_EQ(m_DataBase.DataBase_Load(m_Dir.File("twins.des"), 1, m_Root, 0), 1);
    DAB_Node* base = m_Root->Node_GetChild(u"base", 0);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(ChildNames(base), "twin,after");
    EXPECT_EQ(Rows(base->Node_GetChild(u"twin", 0)), "1");
    EXPECT_EQ(base->Node_GetChild(u"twin", 0)->Node_GetNumOfChildren(), 0);
    EXPECT_EQ(m_Factory.m_Live.ListDLL_GetCount(), live + 3); // base, twin, after
    std::vector<std::string> reports;
    for (const std::string& line : log.m_Lines)
        if (line.find("twin") != std::string::npos) reports.push_back(line);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("WARN"), std::string::npos) << reports[0];

    // Loading the same file again into the same parent keeps the tree and leaves nothing behind.
    ASSERT_EQ(m_DataBase.DataBase_Load(m_Dir.File("twins.des"), 1, m_Root, 0), 1);
    EXPECT_EQ(m_Root->Node_GetChild(u"base", 0), base);
    EXPECT_EQ(m_Factory.m_Live.ListDLL_GetCount(), live + 3);
}

TEST_F(DabDataBase, SaveWithExclusionsAndReload)
{
    DAB_Node* top = Make("dab_node", "top", m_Root);
    auto* n = MakeT<DAB_S32>("DAB_S32", ":num", top, 2);
    n->S32_SetValue(7, 0);
    auto* s = MakeT<DAB_String>("DAB_String", "str", top, 2);
    s->String_SetValue(u"\u0141\u00F3d\u017A", 1);
    Make("DAB_Vector3", "vec", top, 1);
    DAB_Node* tmpl = Make("dab_node", "My.TEMPLATE.x", top);
    Make("DAB_S32", "under", tmpl, 1);
    Make("dab_node", "last", top);
    ASSERT_EQ(m_DataBase.DataBase_SaveNode(top, m_Dir.File("out.des"), u".template.,.garbage.", 0), 1);
    EXPECT_FALSE(std::filesystem::exists(m_Dir.Path("out.des.tmp")));
    const std::string saved = ReadText(m_Dir.Path("out.des"));
    EXPECT_EQ(saved.find("TEMPLATE"), std::string::npos);
    EXPECT_NE(saved.find("// TARVO CONFIGURATION FILE '" + m_Dir.Path("out.des") + "'"), std::string::npos);

    DAB_Node* target = Make("dab_node", "reloaded", m_Root);
    ASSERT_EQ(m_DataBase.DataBase_Load(m_Dir.File("out.des"), 1, target, 0), 1);
    DAB_Node* copy = target->Node_GetChild(u"top", 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ChildNames(copy), "num,str,vec,last"); // "last" took the excluded node's number
    DAB_Node* num = copy->Node_GetChild(u"num", 0);
    EXPECT_EQ(Rows(num), "7|0");                         // unset numbers come back as 0
    EXPECT_EQ(num->m_Flags & DAB_Node::FLAG_CONFIG, 0u); // prefixes are not stored
    auto* str = copy->FindNode<DAB_String>(u"str");
    EXPECT_EQ(Rows(str).substr(0, 1), "|"); // unset text comes back as the empty text
    EXPECT_EQ(str->Value_GetState(0), 1);
    EXPECT_EQ(MOS_StringTemp(str->String_GetValue(1)).StringTemp_Compare(u"\u0141\u00F3d\u017A"), 0);
    EXPECT_EQ(copy->Node_GetChild(u"vec", 0)->Value_GetState(0), 0); // vectors stay unset
}

// Every value text of a saved database reads back as it was: line breaks, tabs, backslashes
// followed by letters, quotes and characters beyond 8 bits.
TEST_F(DabDataBase, TextValuesRoundTrip)
{
    const std::u16string texts[] = {u"x\ny",    u"x\\ny", u"a\r\n\tb",        u"\\", u"\"\\\"", u"\x01",
                                    u"\\u000A", u"end\\", u"\u0141\U0001F600"};
    DAB_Node* top = Make("dab_node", "top", m_Root);
    auto* s = MakeT<DAB_String>("DAB_String", "str", top, int32_t(std::size(texts)));
    for (size_t i = 0; i < std::size(texts); ++i) s->String_SetValue(DES_Temp(texts[i]), int32_t(i));
    ASSERT_EQ(m_DataBase.DataBase_SaveNode(top, m_Dir.File("texts.des"), u"", 0), 1);
    DAB_Node* target = Make("dab_node", "reloaded", m_Root);
    ASSERT_EQ(m_DataBase.DataBase_Load(m_Dir.File("texts.des"), 1, target, 0), 1);
    auto* back = target->Node_GetChild(u"top", 0)->FindNode<DAB_String>(u"str");
    ASSERT_NE(back, nullptr);
    for (size_t i = 0; i < std::size(texts); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::u16string(DES_View(MOS_StringTemp(back->String_GetValue(int32_t(i))))), texts[i]);
    }
}

TEST_F(DabDataBase, FailedSaveKeepsFormerFile)
{
    DAB_Node* top = Make("DAB_S32", "top", m_Root, 1);
    WriteText(m_Dir.Path("keep.des"), "former");
    // The temporary cannot be made: the former file stays as it was.
    std::filesystem::create_directory(m_Dir.Path("keep.des.tmp"));
    EXPECT_EQ(m_DataBase.DataBase_SaveNode(top, m_Dir.File("keep.des"), u"", 0), 0);
    EXPECT_EQ(ReadText(m_Dir.Path("keep.des")), "former");
    // The final name is a folder: the rename fails and the temporary is removed.
    std::filesystem::create_directory(m_Dir.Path("folder.des"));
    EXPECT_EQ(m_DataBase.DataBase_SaveNode(top, m_Dir.File("folder.des"), u"", 0), 0);
    EXPECT_FALSE(std::filesystem::exists(m_Dir.Path("folder.des.tmp")));
    EXPECT_EQ(m_DataBase.DataBase_SaveNode(top, m_Dir.File("no/such/folder.des"), u"", 0), 0);
    EXPECT_EQ(m_DataBase.DataBase_SaveNode(top, m_Dir.File("keep2.des"), u"", 0), 1);

    // A device that takes no data: the writer reports the failure when it closes.
    if (std::filesystem::exists("/dev/full"))
    {
        DES_Writer writer;
        ASSERT_EQ(writer.Writer_Open(u"/dev/full", 0, 1), 1);
        writer.Writer_BeginSection(u"n", 0);
        writer.Writer_WriteString(u"t", u"DAB_Node");
        EXPECT_EQ(writer.Writer_Close(), 0);
    }
}

TEST_F(DabDataBase, ExpiredConfigurationEntriesAreDropped)
{
    const uint64_t now = DabStampOf(kNow);
    const uint64_t day = 86400;
    auto entry = [](int i, const std::string& name, const std::string& stamp)
    { return Record(i, "DAB_String", name, "d0 = \"v\"\nd1 = \"" + stamp + "\"\n"); };
    const std::string text =
        Record(0, "dab_node", "config", "",
               entry(0, "old", "te:" + std::to_string(now - 15 * day)) +
                   entry(1, "recent", "te:" + std::to_string(now - 13 * day)) +
                   entry(2, "future", "te:" + std::to_string(now + 60)) +
                   entry(3, "sticky", "ts:" + std::to_string(now - 400 * day)) +
                   Record(4, "DAB_String", "only", "d0 = \"te:" + std::to_string(now) + "\"\n") +
                   entry(5, "plain", "no stamp"));
    WriteText(m_Dir.Path("cfg.des"), text);
    for (int64_t age : {int64_t(0), int64_t(1209600)})
    {
        SCOPED_TRACE(age);
        DAB_Node* parent = Make("dab_node", "p" + std::to_string(age), m_Root);
        ASSERT_EQ(m_DataBase.DataBase_Load(m_Dir.File("cfg.des"), 1, parent, age), 1);
        DAB_Node* config = parent->Node_GetChild(u"config", 0);
        EXPECT_EQ(ChildNames(config),
                  age > 0 ? "recent,sticky,plain" : "old,recent,future,sticky,only,plain");
    }
}

TEST_F(DabDataBase, TemplatesByPath)
{
    DAB_Node* data = Make("dab_node", "data", m_Root);
    DAB_Node* tmpl = Make("dab_node", "template", data);
    DAB_Node* options = Make("dab_node", "options", tmpl);
    auto* volume = MakeT<DAB_F32>("DAB_F32", ":volume", options, 1);
    volume->F32_SetValue(0.5, 0);
    DAB_Node* other = Make("dab_node", "other", m_Root);
    Make("dab_node", "template", other);

    const int32_t entries = m_Config->Node_GetNumOfChildren();
    int32_t result = -1;
    DAB_Node* clone = m_DataBase.DataBase_ReadNodeFromString(u"data.template.options", u"options", &result);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(result, 6);
    EXPECT_EQ(clone->Node_GetParent(), nullptr);
    EXPECT_EQ(Rows(clone->Node_GetChild(u"volume", 0)), "0.5");
    EXPECT_EQ(m_DataBase.DataBase_ReadNodeFromString(u"*.template", u"x", &result), nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(m_DataBase.DataBase_ReadNodeFromString(u"data.nothing", u"x", &result), nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_Config->Node_GetNumOfChildren(), entries); // no mirroring while cloning
    Drop(clone);
}
