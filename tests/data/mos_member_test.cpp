/*
 * Tests trees of members, which tie a value to one or more key names, and the visitors that walk
 * such trees to fill them from DES or JSON text or to write them out. Material is the sample tree
 * most tests share: a visitor descends into Diffuse as into a sub-section, each member reads its
 * key there, and changes are marked from the member up to the root. A visitor's answer steers the
 * walk: 0 stops it, 1 goes on, 2 skips the children. A last test covers the type check of a
 * console variable.
 */
#include "data/mos_member_visitors.h"

#include "base/mos_terminate.h"
#include "data/des_writer.h"
#include "data/jsn_json.h"
#include "support/log_capture.h"
#include "support/narrow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using MemberString = MOS_StringT<24, 1>;

struct T_Mode : MOS_StaticEnum<T_Mode, 3>
{
    // The values run from 0 without a gap. They serve as the numbers accepted in documents and, in
    // the flag tests, as bit numbers.
    enum ITEM
    {
        FIRST,
        SECOND,
        THIRD
    };
    using Table = CON_EnumByString<ITEM, 3>;
    static Table* GetStaticEnumByString()
    {
        // Static, so all calls share the one table.
        static MOS_Static::Node<Table, 1> node;
        return CON_EnumByString_GetStatic(node, "T_Mode::ITEM",
                                          {{FIRST, "first"}, {SECOND, "second"}, {THIRD, "third"}});
    }
};

// The first argument is the class name that trace lines show, the last the key names in the
// document. TextureName has two, separated by a comma: it is read under either and written under
// the first, with the blanks around them dropped.
MOS_MEMBER_CLASS(MaterialName, MemberString, "Name")
MOS_MEMBER_CLASS(Amount, float, "Amount")
MOS_MEMBER_CLASS(TextureName, MemberString, " Texture , TexChannel ")
MOS_MEMBER_CLASS(Enabled, bool, "Enabled")
MOS_MEMBER_CLASS(Count, uint32_t, "Count")
MOS_MEMBER_CLASS(Offset, int32_t, "Offset")
MOS_MEMBER_CLASS(Mode, T_Mode, "Mode")

// A nested block: no value of its own, its members are its children.
class Block : public MOS_Member
{
public:
    // The 0 refuses qualified names such as a::b.
    explicit Block(const char16_t* tags) : m_Tags(tags, 0) {}
    const char* Member_GetClassName() const override { return "Block"; }
    const Tags& Member_GetTags() const override { return m_Tags; }
    // Answers 1, as for a value that is not found, so a block never reports a change of its own;
    // its changed mark comes from the members below it.
    int Member_ReadJson(JSN_Node*, const MOS_StringTemp&) override { return 1; }
    int Member_ReadDes(DES_Section&, const MOS_StringTemp&) override { return 1; }
    int Member_WriteJson(JSN_Node*) override { return 1; }
    int Member_WriteDes(DES_Writer&) override { return 1; }

private:
    Tags m_Tags;
};

// Root (no tags) { Name, Diffuse { Amount, Texture }, Enabled, Count, Offset, Mode }
struct Material
{
    Material()
    {
        // Children are visited in the order they are added. The tree is linked through the
        // addresses of these fields, so a Material has to stay where it was built.
        root.Member_AddMember(&name);
        root.Member_AddMember(&diffuse);
        diffuse.Member_AddMember(&amount);
        diffuse.Member_AddMember(&texture);
        root.Member_AddMember(&enabled);
        root.Member_AddMember(&count);
        root.Member_AddMember(&offset);
        root.Member_AddMember(&mode);
    }
    std::vector<MOS_Member*> All()
    {
        return {&root, &name, &diffuse, &amount, &texture, &enabled, &count, &offset, &mode};
    }
    // The last two arguments choose the direction: not to the parents, but down to all children.
    void ClearChanged() { root.Member_ClearFlag(MOS_Member::MEMBER_FLAG::MF_CHANGED, 0, 1); }

    // The empty tag gives the root no part in paths and no section of its own.
    Block root{u""};
    MaterialName name;
    Block diffuse{u"Diffuse"};
    Amount amount;
    TextureName texture;
    Enabled enabled;
    Count count;
    Offset offset;
    Mode mode;
};

bool Changed(const MOS_Member& m)
{
    return m.Member_HasFlag(MOS_Member::MEMBER_FLAG::MF_CHANGED);
}

TEST(MosMemberTags, NamesAliasesAndRefusedTexts)
{
    struct Case
    {
        const char16_t* text;
        int allowQualified;
        std::vector<std::string> names;
    };
    // Commas separate the names, and blanks, tabs and line breaks around them are dropped. A
    // refused text gives no names at all; a::b passes only where qualified names are allowed.
    const Case cases[] = {
        {u"Texture", 0, {"Texture"}},
        {u" Texture , TexChannel ", 0, {"Texture", "TexChannel"}},
        {u"\tA,\r\nB ,C", 0, {"A", "B", "C"}},
        {u"a::b", 0, {}},
        {u"#a", 0, {}},
        {u"a::b", 1, {"a::b"}},
        {u"", 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(MemberString(c.text)));
        MOS_Member::Tags tags(c.text, c.allowQualified);
        ASSERT_EQ(int32_t(c.names.size()), tags.Tags_GetCount());
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(c.names[i], Narrow(tags.Tags_GetItem(int32_t(i))));
        // An index out of range gives an empty text, so the visitors below can ask an untagged
        // member for item 0.
        EXPECT_TRUE(tags.Tags_GetItem(-1).StringMemory_IsEmpty());
        EXPECT_TRUE(tags.Tags_GetItem(tags.Tags_GetCount()).StringMemory_IsEmpty());
    }
}

TEST(MosMember, PathsAndFlagsFollowTheTree)
{
    Material m;
    EXPECT_EQ(&m.diffuse, m.amount.Member_GetParent());
    // Without a given ancestor the path starts at the root, whose empty tag leaves no leading dot.
    // With one, the last argument decides whether the ancestor itself is part of the path.
    EXPECT_EQ("Diffuse.Amount", Narrow(m.amount.Member_GetPath(nullptr, 0)));
    EXPECT_EQ("Amount", Narrow(m.amount.Member_GetPath(&m.diffuse, 0)));
    EXPECT_EQ("Diffuse.Amount", Narrow(m.amount.Member_GetPath(&m.diffuse, 1)));
    MemberString classes;
    // With class names in place of tags the root shows up as well, hence two Blocks.
    m.amount.Member_AppendPath(classes, nullptr, 0, 1, u'/');
    EXPECT_EQ("Block/Block/Amount", Narrow(classes));
    Block normal(u"Normal");
    // A member has one parent: adding diffuse here takes it out of root, and its path now begins
    // at Normal. It must go back before the flag checks, which rely on root being above amount.
    normal.Member_AddMember(&m.diffuse);
    EXPECT_EQ("Normal.Diffuse.Amount", Narrow(m.amount.Member_GetPath(nullptr, 0)));
    m.root.Member_AddMember(&m.diffuse); // moves back

    // Passed on to the parents but not to the children: amount, diffuse and root are marked, the
    // sibling texture is not.
    m.amount.Member_SetFlag(MOS_Member::MEMBER_FLAG::MF_CHANGED, 1, 0);
    for (MOS_Member* member : m.All())
        EXPECT_EQ(member == &m.amount || member == &m.diffuse || member == &m.root, Changed(*member));
    // Flag 3 goes down the whole tree and must survive the clearing of the changed mark, which
    // shows that the flags are kept apart.
    m.root.Member_SetFlag(3, 0, 1);
    m.ClearChanged();
    for (MOS_Member* member : m.All())
    {
        EXPECT_FALSE(Changed(*member));
        EXPECT_TRUE(member->Member_HasFlag(3));
    }
}

// Records visits and answers from a script keyed by class name and phase.
class Recorder : public MOS_MemberVisitor
{
public:
    explicit Recorder(int32_t postOrder) : MOS_MemberVisitor(postOrder, 0) {}
    int Visitor_Visit(MOS_Member* member, int32_t depth, int32_t phase) override
    {
        std::string tag = Narrow(member->Member_GetTags().Tags_GetItem(0));
        if (tag.empty()) tag = "root";
        // An entry reads tag:depth:phase, so A1:2:1 is member A1 at depth 2 in phase 1.
        m_Visits.push_back(tag + ":" + std::to_string(depth) + ":" + std::to_string(phase));
        // The first matching script entry gives the answer; without one the walk goes on. A visit
        // is recorded before it is answered, so the visit that stops a walk is in the list too.
        for (auto& [who, p, answer] : m_Script)
            if (who == tag && p == phase) return answer;
        return 1;
    }
    std::vector<std::tuple<std::string, int32_t, int>> m_Script;
    std::vector<std::string> m_Visits;
};

using Visits = std::vector<std::string>;

TEST(MosMemberVisitor, WalkOrdersAndAnswers)
{
    Block root(u""), a(u"A"), b(u"B"), a1(u"A1"), a2(u"A2");
    root.Member_AddMember(&a);
    root.Member_AddMember(&b);
    a.Member_AddMember(&a1);
    a.Member_AddMember(&a2);

    // Phases 0 and 4 frame the whole walk and come only for the member it starts at. Phase 1 is
    // the member itself, 2 and 3 stand before and after its children. B has no children and gets
    // phase 1 alone.
    Recorder pre(0);
    EXPECT_EQ(1, root.Member_AcceptVisitor(pre));
    EXPECT_EQ((Visits{"root:0:0", "root:0:1", "root:0:2", "A:1:1", "A:1:2", "A1:2:1", "A2:2:1", "A:1:3",
                      "B:1:1", "root:0:3", "root:0:4"}),
              pre.m_Visits);

    // Post order moves phase 1 of the starting member only: root:0:1 now follows B, while A is
    // still visited before A1 and A2.
    Recorder post(1);
    EXPECT_EQ(1, root.Member_AcceptVisitor(post));
    EXPECT_EQ((Visits{"root:0:0", "root:0:2", "A:1:1", "A:1:2", "A1:2:1", "A2:2:1", "A:1:3", "B:1:1",
                      "root:0:1", "root:0:3", "root:0:4"}),
              post.m_Visits);

    Recorder skip(0);
    // Answer 2 in phase 1 leaves out the children of A together with its phases 2 and 3; B follows
    // as usual and the walk still answers 1.
    skip.m_Script = {{"A", 1, 2}};
    EXPECT_EQ(1, root.Member_AcceptVisitor(skip));
    EXPECT_EQ((Visits{"root:0:0", "root:0:1", "root:0:2", "A:1:1", "B:1:1", "root:0:3", "root:0:4"}),
              skip.m_Visits);

    Recorder stop(0);
    stop.m_Script = {{"A1", 1, 0}};
    EXPECT_EQ(0, root.Member_AcceptVisitor(stop));
    EXPECT_EQ("A1:2:1", stop.m_Visits.back()); // no phase 3 or 4 after a stop

    Recorder early(0);
    // Answer 2 in phase 0 ends the walk at once, without phase 4, and still counts as success.
    early.m_Script = {{"root", 0, 2}};
    EXPECT_EQ(1, root.Member_AcceptVisitor(early));
    EXPECT_EQ(Visits{"root:0:0"}, early.m_Visits);
}

TEST(MosMember, ValidPointersAreJudgedWithoutReadingThem)
{
    auto member = std::make_unique<Amount>();
    // The bare address is kept to be judged after the member is gone; it must not be dereferenced
    // then.
    const void* pointer = member.get();
    int local = 0;
    EXPECT_EQ(1, MOS_Member::Member_IsValidPointer(pointer));
    EXPECT_EQ(0, MOS_Member::Member_IsValidPointer(reinterpret_cast<const void*>(uintptr_t(1000))));
    // A readable address is not enough: it has to be that of a living member.
    EXPECT_EQ(0, MOS_Member::Member_IsValidPointer(&local));
    member.reset();
    EXPECT_EQ(0, MOS_Member::Member_IsValidPointer(pointer)); // freed: the sanitizer build would catch a read
}

// ---- DES ----

class DesRead : public ::testing::Test
{
protected:
    DES_Section Load(const std::string& text)
    {
        DES_Section root;
        // The sections lead into the document held by m_File, a field of the fixture, so they stay
        // usable after this method returns. Every Load goes into that same file.
        EXPECT_EQ(
            1, m_File.Load(reinterpret_cast<const uint8_t*>(text.data()), text.size(), u"mem.des", &root, 1));
        return root;
    }
    int Read(Material& m, const std::string& text, int32_t trace = 0)
    {
        // The walk starts in the sub-section Material; if the document has none, the result is 0.
        MOS_MemberVisitors::ReadFromDesFile visitor(Load(text), u"Material", trace);
        return m.root.Member_AcceptVisitor(visitor);
    }
    DES_File m_File;
};

// The texture stands under its second name, and every value differs from that of a fresh Material,
// so a first read changes all members.
const char* const kMaterialDes = "[Material]\n{\n"
                                 "Name = \"red\"\n"
                                 "[Diffuse]\n{\nAmount = 0.5\nTexChannel = \"wood.png\"\n}\n"
                                 "Enabled = 1\nCount = 7\nOffset = -3\nMode = \"second\"\n"
                                 "}\n";

TEST_F(DesRead, ReadsTheTreeMarksChangesAndAcceptsAliases)
{
    Material m;
    ASSERT_EQ(1, Read(m, kMaterialDes));
    EXPECT_EQ("red", Narrow(m.name.m_Value));
    EXPECT_EQ(0.5f, m.amount.m_Value);
    EXPECT_EQ("wood.png", Narrow(m.texture.m_Value)); // read under its second name
    EXPECT_TRUE(m.enabled.m_Value);
    EXPECT_EQ(7u, m.count.m_Value);
    EXPECT_EQ(-3, m.offset.m_Value);
    EXPECT_EQ(T_Mode::SECOND, m.mode.m_Value.m_Value);
    // Root and Diffuse are included: they have no value, but a change below marks them.
    for (MOS_Member* member : m.All()) EXPECT_TRUE(Changed(*member)) << member->Member_GetClassName();

    // Marks stay until they are cleared; without this the second read could not show that equal
    // values set none.
    m.ClearChanged();
    ASSERT_EQ(1, Read(m, kMaterialDes));
    for (MOS_Member* member : m.All()) EXPECT_FALSE(Changed(*member)) << member->Member_GetClassName();

    ASSERT_EQ(1, Read(m, "[Material]\n{\n[Diffuse]\n{\nAmount = 0.75\n}\n}\n"));
    EXPECT_TRUE(Changed(m.amount) && Changed(m.diffuse) && Changed(m.root));
    EXPECT_FALSE(Changed(m.texture) || Changed(m.name));
    EXPECT_EQ("wood.png", Narrow(m.texture.m_Value)); // missing keys leave values alone

    Material fresh;
    EXPECT_EQ(0, Read(fresh, "[Other]\n{\nName = \"x\"\n}\n")); // no such sub-path
}

TEST_F(DesRead, WriteProtectionKeepsTheMemberAndItsChildren)
{
    Material m;
    m.amount.m_Value = 0.25f;
    // The flags section stands beside Diffuse under the name of the member plus ::Flags. Here it
    // comes after Diffuse in the text and still keeps Amount from being read, so the order in the
    // document does not matter.
    ASSERT_EQ(1, Read(m, "[Material]\n{\n[Diffuse]\n{\nAmount = 0.5\n}\n"
                         "[Diffuse::Flags]\n{\nIsWriteProtected = 1\n}\n"
                         "Name = \"n\"\n}\n"));
    EXPECT_TRUE(m.diffuse.Member_HasFlag(MOS_Member::MEMBER_FLAG::MF_IS_WRITE_PROTECTED));
    EXPECT_EQ(0.25f, m.amount.m_Value);
    EXPECT_FALSE(Changed(m.amount) || Changed(m.diffuse));
    EXPECT_EQ("n", Narrow(m.name.m_Value)); // the walk goes on with the next member

    // The protection is still set on m from the first read; the 0 lifts it before the children are
    // read.
    ASSERT_EQ(1, Read(m, "[Material]\n{\n[Diffuse]\n{\nAmount = 0.5\n}\n"
                         "[Diffuse::Flags]\n{\nIsWriteProtected = 0\n}\n}\n"));
    EXPECT_EQ(0.5f, m.amount.m_Value);
}

TEST_F(DesRead, MemberFoundAsPlainItemHasNoChildrenFound)
{
    Material m;
    // Diffuse is an item here and not a section, so there is nothing to descend into. The Amount
    // one level up must not be taken for Diffuse.Amount.
    ASSERT_EQ(1, Read(m, "[Material]\n{\nDiffuse = 3\nAmount = 0.5\n}\n"));
    EXPECT_EQ(0.0f, m.amount.m_Value);
    EXPECT_FALSE(Changed(m.amount));
}

TEST_F(DesRead, ScalarAdaptersAnswerFoundUnchangedOrChanged)
{
    DES_Section root = Load("[S]\n{\nf = 0.5\ni = 4\ns = \"t\"\nm = 2\nbad = \"bogus\"\nbig = 9\n}\n");
    DES_Section s = root.Section_GetSubSection(u"S", 0, 0);
    float f = 0.5f;
    EXPECT_EQ(2, MOS_MemberAdapter_ReadDesF32(s, u"f", &f));
    // NaN equals nothing, itself included, so the read counts as a change and replaces it.
    f = NAN;
    EXPECT_EQ(3, MOS_MemberAdapter_ReadDesF32(s, u"f", &f));
    EXPECT_EQ(0.5f, f);
    EXPECT_EQ(1, MOS_MemberAdapter_ReadDesF32(s, u"s", &f)); // wrong kind
    EXPECT_EQ(1, MOS_MemberAdapter_ReadDesF32(s, u"none", &f));
    MemberString text;
    // A number is not turned into text: the kind has to fit, or the key counts as not found.
    EXPECT_EQ(1, MOS_MemberAdapter_ReadDesString(s, u"i", &text));
    EXPECT_EQ(3, MOS_MemberAdapter_ReadDesString(s, u"s", &text));
    EXPECT_EQ(2, MOS_MemberAdapter_ReadDesString(s, u"s", &text));

    T_Mode mode;
    // A number is taken as the enum value itself, so 2 is THIRD.
    EXPECT_EQ(3, MOS_MemberAdapter_ReadDesEnum(s, u"m", &mode)); // a number
    EXPECT_EQ(T_Mode::THIRD, mode.m_Value);
    // A key that is there but holds no valid value answers 2, not 1, and the old mode stays. The
    // valid numbers are 0 to 2, so 9 is refused like the unknown text.
    EXPECT_EQ(2, MOS_MemberAdapter_ReadDesEnum(s, u"bad", &mode)); // a text the table refuses
    EXPECT_EQ(2, MOS_MemberAdapter_ReadDesEnum(s, u"big", &mode)); // a number out of range
    EXPECT_EQ(T_Mode::THIRD, mode.m_Value);
}

// Flag keys: the texts of the table's values set or clear their bits, in a sub-section or the
// section itself; 1 none found, 2 found without a change, 3 a bit changed.
TEST_F(DesRead, FlagKeysSetAndClearTheirBits)
{
    DES_Section root = Load("[S]\n{\nfirst = 0\nthird = 7\n[F]\n{\nsecond = 1.5\n}\n}\n[E]\n{\nother = 1\n}\n");
    DES_Section s = root.Section_GetSubSection(u"S", 0, 0);
    DES_Section e = root.Section_GetSubSection(u"E", 0, 0);
    // 0x9 has the bits 0 and 3. The enum value is the bit number and anything but 0 sets it: first
    // = 0 clears bit 0, third = 7 sets bit 2, which gives 0xC. The key second is found only in F,
    // where 1.5 sets bit 1 and makes it 0xE.
    uint32_t word = 0x9;
    EXPECT_EQ(3, MOS_MemberAdapter_ReadDesFlags<T_Mode>(s, u"", &word));
    EXPECT_EQ(0xCu, word); // bit 0 cleared, bit 2 set, bit 3 kept
    EXPECT_EQ(2, MOS_MemberAdapter_ReadDesFlags<T_Mode>(s, u"", &word));
    EXPECT_EQ(3, MOS_MemberAdapter_ReadDesFlags<T_Mode>(s, u"F", &word));
    EXPECT_EQ(0xEu, word);
    EXPECT_EQ(1, MOS_MemberAdapter_ReadDesFlags<T_Mode>(s, u"missing", &word));
    // The section exists but holds none of the table's texts, which answers the same as a missing
    // section.
    EXPECT_EQ(1, MOS_MemberAdapter_ReadDesFlags<T_Mode>(e, u"", &word));
    EXPECT_EQ(0xEu, word);
}

TEST_F(DesRead, DeepTreesStopTheWalkInsteadOfOverrunning)
{
    std::string text;
    std::vector<std::unique_ptr<Block>> chain;
    chain.push_back(std::make_unique<Block>(u""));
    for (int i = 0; i < 40; ++i)
    {
        chain.push_back(std::make_unique<Block>(u"L"));
        // chain[i] is the block added before the newest one, so each hangs below the last: 40
        // levels under the root, then the leaf. The blocks are held by pointer because their
        // addresses must not move when the vector grows.
        chain[size_t(i)]->Member_AddMember(chain.back().get());
        text += "[L]\n{\n";
    }
    auto leaf = std::make_unique<Amount>();
    chain.back()->Member_AddMember(leaf.get());
    text += "Amount = 1.0\n";
    for (int i = 0; i < 40; ++i) text += "}\n";
    MOS_MemberVisitors::ReadFromDesFile visitor(Load(text), u"", 0);
    // Too deep a tree makes the walk answer 0, and the leaf at the bottom is never read.
    EXPECT_EQ(0, chain[0]->Member_AcceptVisitor(visitor));
    EXPECT_EQ(0.0f, leaf->m_Value);
}

TEST_F(DesRead, TraceLinesMarkTheResult)
{
    LogCapture log;
    Material m;
    ASSERT_EQ(1, Read(m, kMaterialDes, 1));
    // Three spaces for each level of depth, then a star if the value changed, the class name and
    // the key it was found under. For the texture that is its second name.
    std::vector<std::string> expectedStarts = {"   * MaterialName : Name", "      * Amount : Amount",
                                               "      * TextureName : TexChannel"};
    for (const std::string& start : expectedStarts)
    {
        bool found = false;
        for (const std::string& line : log.m_Lines) found = found || line.find(start) != std::string::npos;
        EXPECT_TRUE(found) << start;
    }
    // Emptied so that only lines of the second read are searched; with equal values these have no
    // star.
    log.m_Lines.clear();
    ASSERT_EQ(1, Read(m, kMaterialDes, 1));
    bool unchanged = false;
    for (const std::string& line : log.m_Lines)
        unchanged = unchanged || line.find("      Amount : Amount") != std::string::npos;
    EXPECT_TRUE(unchanged);
}

// Writes a member tree: a section per tagged member with children.
class WriteDes : public MOS_MemberVisitor
{
public:
    explicit WriteDes(DES_Writer& writer) : MOS_MemberVisitor(0, 0), m_Writer(writer) {}
    int Visitor_Visit(MOS_Member* member, int32_t, int32_t phase) override
    {
        const MemberString& tag = member->Member_GetTags().Tags_GetItem(0);
        const bool tagged = !tag.StringMemory_IsEmpty();
        // Successful writes can answer 2, which the walk would take as a wish to skip children;
        // everything but 0 is therefore turned into 1.
        if (phase == PHASE_MEMBER && !member->Member_HasChildren())
            return member->Member_WriteDes(m_Writer) == 0 ? 0 : 1;
        // The section is opened and closed under the same condition, so the two calls pair up. The
        // untagged root opens none, and its members land in the section that is already open.
        if (phase == PHASE_BEFORE_CHILDREN && tagged)
            return m_Writer.Writer_BeginSection(
                MOS_StringTemp(tag.StringMemory_GetText(), tag.StringMemory_GetLength()));
        if (phase == PHASE_AFTER_CHILDREN && tagged) return m_Writer.Writer_EndSection();
        return 1;
    }
    // Only referred to: the writer must be open before the walk and outlive the visitor.
    DES_Writer& m_Writer;
};

TEST_F(DesRead, WrittenTreeReadsBackUnderTheFirstNames)
{
    Material m;
    ASSERT_EQ(1, Read(m, kMaterialDes));
    // The process id keeps test runs at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("tarvo_member_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "m.des").string();
    const MemberString name(path.c_str());
    {
        DES_Writer writer;
        ASSERT_EQ(1, writer.Writer_Open(
                         MOS_StringTemp(name.StringMemory_GetText(), name.StringMemory_GetLength()), 0, 0));
        // Opened by hand because the root has no tag; it is the name the reader below descends
        // into.
        ASSERT_EQ(1, writer.Writer_BeginSection(u"Material"));
        WriteDes visitor(writer);
        EXPECT_EQ(1, m.root.Member_AcceptVisitor(visitor));
        writer.Writer_EndSection();
        writer.Writer_Close();
    }
    DES_File file;
    DES_Section root;
    ASSERT_EQ(1, file.Load(MOS_StringTemp(name.StringMemory_GetText(), name.StringMemory_GetLength()), &root,
                           1, 1));
    DES_Section diffuse =
        root.Section_GetSubSection(u"Material", 0, 0).Section_GetSubSection(u"Diffuse", 0, 0);
    // Read as TexChannel, written as Texture: only the first name reaches the file.
    EXPECT_EQ(1, diffuse.Section_HasData(u"Texture"));
    EXPECT_EQ(0, diffuse.Section_HasData(u"TexChannel"));

    Material back;
    MOS_MemberVisitors::ReadFromDesFile reader(root, u"Material", 0);
    ASSERT_EQ(1, back.root.Member_AcceptVisitor(reader));
    EXPECT_EQ("red", Narrow(back.name.m_Value));
    EXPECT_EQ(0.5f, back.amount.m_Value);
    EXPECT_EQ("wood.png", Narrow(back.texture.m_Value));
    EXPECT_TRUE(back.enabled.m_Value);
    EXPECT_EQ(7u, back.count.m_Value);
    EXPECT_EQ(-3, back.offset.m_Value);
    EXPECT_EQ(T_Mode::SECOND, back.mode.m_Value.m_Value);
    std::error_code ec;
    // With an error code given, a failed removal does not throw and so does not fail the test.
    std::filesystem::remove_all(dir, ec);
}

// ---- JSON ----

struct JsonDoc
{
    explicit JsonDoc(const char16_t* text)
    {
        EXPECT_EQ(1, json.Json_ReadFromString(MOS_StringTemp(text), 0) != 0);
    }
    // The pointer leads into json, so the JsonDoc has to outlive the visitors that use it.
    JSN_Node* Root() { return static_cast<JSN_Section*>(&json); }
    JSN_Json json;
};

int ReadJson(Material& m, JSN_Node* root)
{
    // The empty path starts at the top of the document, which holds the members directly, unlike
    // the DES text with its Material section.
    MOS_MemberVisitors::ReadFromJson visitor(root, u"", 0);
    return m.root.Member_AcceptVisitor(visitor);
}

TEST(MosMemberJson, ReadsKindsAsTheTypesTakeThem)
{
    JsonDoc doc(u"{\"Name\":\"red\",\"Diffuse\":{\"Amount\":0.5,\"TexChannel\":\"wood.png\"},"
                u"\"Enabled\":true,\"Count\":true,\"Offset\":\"x\",\"Mode\":\"third\"}");
    Material m;
    // The wrong kind under Offset does not end the walk: the answer is 1 and Mode, which comes
    // after it, is still read.
    ASSERT_EQ(1, ReadJson(m, doc.Root()));
    EXPECT_EQ("red", Narrow(m.name.m_Value));
    EXPECT_EQ(0.5f, m.amount.m_Value);
    EXPECT_EQ("wood.png", Narrow(m.texture.m_Value));
    EXPECT_TRUE(m.enabled.m_Value);
    EXPECT_EQ(1u, m.count.m_Value); // true read into an unsigned
    EXPECT_TRUE(Changed(m.count));
    EXPECT_EQ(0, m.offset.m_Value); // a string is no number
    EXPECT_FALSE(Changed(m.offset));
    EXPECT_EQ(T_Mode::THIRD, m.mode.m_Value.m_Value);
}

TEST(MosMemberJson, WriteProtectionFromAFlagsObject)
{
    // As in DES, the flags stand beside the object they protect, and members after it are read as
    // usual.
    JsonDoc doc(u"{\"Diffuse\":{\"Amount\":0.5},\"Diffuse::Flags\":{\"IsWriteProtected\":1},\"Name\":\"n\"}");
    Material m;
    ASSERT_EQ(1, ReadJson(m, doc.Root()));
    EXPECT_EQ(0.0f, m.amount.m_Value);
    EXPECT_TRUE(m.diffuse.Member_HasFlag(MOS_Member::MEMBER_FLAG::MF_IS_WRITE_PROTECTED));
    EXPECT_EQ("n", Narrow(m.name.m_Value));
}

TEST(MosMemberJson, ArrayKeysAreDecimalIndexes)
{
    struct Case
    {
        const char16_t* key;
        int32_t index;
    };
    // Characters before the first digit are skipped and the number ends at the next other
    // character. A minus counts in a-3 but not in --3 or -a3. The result -1 also stands for a key
    // without digits and for a number too large for an int32_t.
    const Case cases[] = {{u"2", 2},   {u"  7x", 7}, {u" -1", -1}, {u"--3", 3},         {u"a-3", -3},
                          {u"-a3", 3}, {u"", -1},    {u"x", -1},   {u"99999999999", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(MemberString(c.key)));
        EXPECT_EQ(c.index, MOS_Member::Member_ParseIndex(c.key));
    }
    JsonDoc doc(u"{\"list\":[10,20,30]}");
    JSN_Node* list = MOS_MemberAdapter_GetJsonArray(doc.Root(), u"list", 0);
    ASSERT_NE(nullptr, list);
    uint32_t value = 0;
    EXPECT_EQ(3, MOS_MemberAdapter_ReadJsonU32(list, u"2", &value));
    EXPECT_EQ(30u, value);
    // Indexes outside 0 to 2 are simply not found; -1 does not count from the end.
    EXPECT_EQ(1, MOS_MemberAdapter_ReadJsonU32(list, u" -1", &value));
    EXPECT_EQ(1, MOS_MemberAdapter_ReadJsonU32(list, u"3", &value));
    EXPECT_EQ(1, MOS_MemberAdapter_ReadJsonU32(doc.Root(), u"list", &value)); // an array is no value
}

// Writes a member tree into JSON: an object per tagged member with children.
class WriteJson : public MOS_MemberVisitor
{
public:
    // The top of the stack is the object being filled. The root stays at the bottom throughout, as
    // the untagged member neither pushes nor pops.
    explicit WriteJson(JSN_Node* root) : MOS_MemberVisitor(0, 0) { m_Stack.push_back(root); }
    int Visitor_Visit(MOS_Member* member, int32_t, int32_t phase) override
    {
        const MemberString& tag = member->Member_GetTags().Tags_GetItem(0);
        const bool tagged = !tag.StringMemory_IsEmpty();
        if (phase == PHASE_MEMBER && !member->Member_HasChildren())
            return member->Member_WriteJson(m_Stack.back()) == 0 ? 0 : 1;
        // The object is created if need be and stays on top until phase 3 of the same member takes
        // it off, so the leaves in between write into it.
        if (phase == PHASE_BEFORE_CHILDREN && tagged)
            m_Stack.push_back(
                JSN_Node::Node_AsSection(m_Stack.back())
                    ->Section_GetSection(
                        MOS_StringTemp(tag.StringMemory_GetText(), tag.StringMemory_GetLength()), 1));
        if (phase == PHASE_AFTER_CHILDREN && tagged) m_Stack.pop_back();
        return 1;
    }
    std::vector<JSN_Node*> m_Stack;
};

TEST(MosMemberJson, WrittenTreeReadsBackUnchanged)
{
    JsonDoc in(u"{\"Name\":\"red\",\"Diffuse\":{\"Amount\":0.5,\"TexChannel\":\"wood.png\"},"
               u"\"Enabled\":true,\"Count\":7,\"Offset\":-3,\"Mode\":1}");
    Material m;
    ASSERT_EQ(1, ReadJson(m, in.Root()));
    // Enabled already holds a string here, which the write must replace with a number.
    JsonDoc out(u"{\"Enabled\":\"old\"}");
    WriteJson writer(out.Root());
    ASSERT_EQ(1, m.root.Member_AcceptVisitor(writer));
    const std::u16string text(out.json.Json_WriteToString(1).StringMemory_GetText());
    // A bool is written as 1 and not as true, and an enum by its text, although Mode was read as
    // the number 1.
    EXPECT_NE(std::u16string::npos, text.find(u"\"Enabled\":1"))
        << Narrow(MemberString(text.c_str())); // a number
    EXPECT_NE(std::u16string::npos, text.find(u"\"Texture\":\"wood.png\""));
    EXPECT_NE(std::u16string::npos, text.find(u"\"Mode\":\"second\""));

    // The written document is read into the same tree: any value lost or altered on the way would
    // set a mark again.
    m.ClearChanged();
    ASSERT_EQ(1, ReadJson(m, out.Root()));
    for (MOS_Member* member : m.All()) EXPECT_FALSE(Changed(*member)) << member->Member_GetClassName();
}

TEST(MosCVar, FloatOfAnotherTypeIsAFatalStop)
{
    MOS_CVar setting;
    setting.m_Name = MemberString(u"r_gamma");
    setting.m_Type = MOS_CVar::TYPE_F32;
    setting.m_Value.f32 = 1.5f;
    EXPECT_EQ(1.5f, setting.F32_Get());
    // The value stays 1.5; only the type no longer fits, and that alone must stop the read.
    setting.m_Type = MOS_CVar::TYPE_S32;
    // With the recovery point set, the fatal stop arrives here as an exception that the test can
    // catch.
    MOS_RecoveryPoint_Set();
    EXPECT_THROW(setting.F32_Get(), MOS_TerminateException);
    MOS_RecoveryPoint_Clear();
    MOS_CheckFlag = 1;
    // Place and message stay readable after the stop; the message names the variable concerned.
    EXPECT_EQ(std::u16string(u"MOS_CVar::F32_Get() - type mismatch"), MOS_TerminateWhereText);
    EXPECT_EQ(std::u16string(u"r_gamma"), MOS_TerminateMessageText);
}
} // namespace
