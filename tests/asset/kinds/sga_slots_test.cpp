/*
 * Builds slot files as text, loads them with Slots_LoadThreaded and compares the resulting table
 * with expected numbers, flags, texts and log lines. The two text builders make the sections, and
 * the SlotFiles fixture writes them to a temporary folder and loads them into one SGA_Slots, so a
 * second load within a test has to replace the first table. The last test sends the same kind of
 * files through a data loader, where worker threads fill separate tables and an event receiver
 * collects the results by file name. The log switch has to be read before the first slot line is
 * logged, so a global environment does it.
 */
#include "asset/kinds/sga_slots.h"

#include "asset/asset_test_world.h"
#include "asset/sga_asset_data_loader.h"
#include "base/os_string_conversion.h"
#include "render/mesh/kin_tree.h"
#include "runtime/rtti_class.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// One "slot<N>" section; keys are DES lines without the braces.
std::string SlotSection(int number, const std::string& keys)
{
    // The closing brace follows the keys directly, so `keys` has to end with a newline to give the
    // brace its own line.
    return "[slot" + std::to_string(number) + "]\n{\n" + keys + "}\n";
}

// The required keys of a usable slot of the type.
std::string SlotKeys(const std::string& type, const std::string& more = "", const std::string& text = "t")
{
    // `more` goes last and is copied as it stands, so each extra key needs its own newline: "group
    // = 5\n", not "group = 5".
    return "type = \"" + type + "\"\ntext = \"" + text + "\"\nlink = \"rc\"\ntrans = 0, 0, 0\n" + more;
}

// Each unit is narrowed to one char, so texts compared through this helper have to stay plain
// ASCII.
std::string SlotsUtf8(const SGA_Slots::Text& text)
{
    // The length comes from the text itself, so nothing here relies on a terminating zero.
    std::string out;
    for (int32_t i = 0; i < text.StringMemory_GetLength(); ++i) out += char(text.StringMemory_GetText()[i]);
    return out;
}

// Log switches are read once per class and process: the classes that carry the slot lines get
// theirs before any test runs, so the order of the tests does not matter.
class SlotsLogSwitches : public ::testing::Environment
{
public:
    // Runs once, ahead of the first test of the program, while a fixture's SetUp runs again for
    // each test and would be too late for a class that has already read its switch.
    void SetUp() override
    {
        SwitchTable switches;
        switches.m_Values["-SGA_Visual"] = "e";
        // The entry has to be in the table before this call; in the other order the class would
        // read its switch without it.
        SGA_Slots::Slots_GetLogClass()->Class_ReadLogSwitch();
    }
};
// The pointer is kept just so that its initializer runs during static initialization, before the
// tests start. GoogleTest owns the registered environment and deletes it, so it must not be
// deleted here.
[[maybe_unused]] ::testing::Environment* const g_SlotsLogSwitches =
    ::testing::AddGlobalTestEnvironment(new SlotsLogSwitches);

// GoogleTest makes a new fixture for each test, so every test starts with an empty log, a fresh
// table and its own folder contents. Within one test these carry over from load to load.
class SlotFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        m_Folder = fs::temp_directory_path() / ("tarvo_slots_" + std::to_string(::getpid()));
        fs::create_directories(m_Folder);
        // Two bones are enough for the bone test: "root", and its child "Hand_R", whose index 1
        // differs from both the 0 of the first bone and the -1 of an unresolved one.
        m_Skeleton.m_Bones.resize(2);
        m_Skeleton.m_Bones[0].m_Name = u"root";
        m_Skeleton.m_Bones[1].m_Name = u"Hand_R";
        m_Skeleton.m_Bones[1].m_BoneIndex = 1;
        m_Skeleton.m_Bones[1].m_ParentIndex = 0;
    }
    void TearDown() override
    {
        // The overload with an error code does not throw for file system errors, so a folder that
        // can't be removed does not fail the test.
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }

    // Returns the full path in UTF-16, the form the loader takes. A second call with the same name
    // overwrites the first file.
    std::u16string Write(const std::string& text, const std::string& name = "object.slt")
    {
        const fs::path path = m_Folder / name;
        // Binary mode keeps "\n" and odd bytes as given. The stream is a temporary, so it is
        // flushed and closed at the end of this statement, before a loader opens the file.
        std::ofstream(path, std::ios::binary) << text;
        return path.u16string();
    }
    // Returns what the loader answers, which the tests compare with the number of usable slots.
    // The default leaves the skeleton out, and bone names then stay unresolved.
    int32_t Load(const std::string& text, bool skeleton = false)
    {
        // Kept in a member because tests look for this path in the logged lines after the load.
        m_File = Write(text);
        return m_Slots.Slots_LoadThreaded(MOS_StringTemp(m_File.c_str()), skeleton ? &m_Skeleton : nullptr);
    }
    // Finds `part` anywhere in a captured line. Lines pile up over several loads, so a test that
    // expects a line to be absent has to clear m_Log.m_Lines first.
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : m_Log.m_Lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    LogCapture m_Log;
    SwitchTable m_Switches;
    fs::path m_Folder;
    std::u16string m_File;
    KIN_Tree_DataStatic m_Skeleton;
    SGA_Slots m_Slots;
};
} // namespace

// Table: one slot file each, with the numbers the table must show.
TEST_F(SlotFiles, TableOfFilesGivesTheSlotsNumbersAndFlags)
{
    // One row is one file. The vectors hold one value per expected slot, in table order, and stay
    // empty when the count is 0.
    struct Case
    {
        const char* what;
        std::string file;
        int32_t count;
        std::vector<int32_t> groups, indexes, links;
        std::vector<std::string> texts;
    };
    // Groups follow a running number that starts at -1. A slot without "group" takes the number
    // and then raises it; a slot with "group" sets it without raising it. So three slots without
    // give -1, 0, 1, while group 5 followed by two without gives 5, 5, 6. A dropped slot does not
    // move it. The index counts earlier slots of exactly the same type, so "Seat" starts again at
    // 0 beside "seat". Links are numbered rc 0, rp 1, ps 2 and inf 3.
    const Case cases[] = {
        {"sections 0, 1, 3: the third is never read",
         SlotSection(0, SlotKeys("a")) + SlotSection(1, SlotKeys("b")) + SlotSection(3, SlotKeys("c")),
         2,
         {-1, 0},
         {0, 0},
         {0, 0},
         {"t", "t"}},
        {"\"RC\" drops only its slot",
         SlotSection(0, SlotKeys("a", "", "x")) +
             SlotSection(1, "type = \"a\"\ntext = \"y\"\nlink = \"RC\"\ntrans = 0, 0, 0\n") +
             SlotSection(2, SlotKeys("a", "", "z")),
         2,
         {-1, 0},
         {0, 1},
         {0, 0},
         {"x", "z"}},
        {"every link name, background always inf",
         SlotSection(0, "type = \"a\"\ntext = \"t\"\nlink = \"rp\"\ntrans = 0, 0, 0\n") +
             SlotSection(1, "type = \"a\"\ntext = \"t\"\nlink = \"ps\"\ntrans = 0, 0, 0\n") +
             SlotSection(2, "type = \"a\"\ntext = \"t\"\nlink = \"inf\"\ntrans = 0, 0, 0\n") +
             SlotSection(3, SlotKeys("background")),
         4,
         {-1, 0, 1, 2},
         {0, 1, 2, 0},
         {1, 2, 3, 3},
         {"t", "t", "t", "t"}},
        {"three seats without group",
         SlotSection(0, SlotKeys("seat")) + SlotSection(1, SlotKeys("seat")) +
             SlotSection(2, SlotKeys("seat")),
         3,
         {-1, 0, 1},
         {0, 1, 2},
         {0, 0, 0},
         {"t", "t", "t"}},
        {"group 5, then two without",
         SlotSection(0, SlotKeys("seat", "group = 5\n")) + SlotSection(1, SlotKeys("seat")) +
             SlotSection(2, SlotKeys("seat")),
         3,
         {5, 5, 6},
         {0, 1, 2},
         {0, 0, 0},
         {"t", "t", "t"}},
        {"a float group is truncated; indexes count per exact type",
         SlotSection(0, SlotKeys("seat", "group = 2.75\n")) + SlotSection(1, SlotKeys("light")) +
             SlotSection(2, SlotKeys("Seat")) + SlotSection(3, SlotKeys("seat")) +
             SlotSection(4, SlotKeys("light")),
         5,
         {2, 2, 3, 4, 5},
         {0, 0, 0, 1, 1},
         {0, 0, 0, 0, 0},
         {"t", "t", "t", "t", "t"}},
        {"no slot0", SlotSection(1, SlotKeys("a")), 0, {}, {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A wrong count ends the whole test here, because the loop below would read slots or
        // expected values that do not exist.
        ASSERT_EQ(Load(c.file), c.count);
        ASSERT_EQ(m_Slots.Slots_GetCount(), c.count);
        for (int32_t i = 0; i < c.count; ++i)
        {
            const SGA_Slots::Slot* slot = m_Slots.Slots_GetSlot(i);
            EXPECT_EQ(slot->m_Group, c.groups[size_t(i)]) << i;
            EXPECT_EQ(slot->m_Index, c.indexes[size_t(i)]) << i;
            EXPECT_EQ(slot->m_Link, c.links[size_t(i)]) << i;
            EXPECT_EQ(SlotsUtf8(slot->m_Text), c.texts[size_t(i)]) << i;
        }
        // The position just behind the last slot gives null; for the row without slot0 this is
        // position 0.
        EXPECT_EQ(m_Slots.Slots_GetSlot(c.count), nullptr);
    }
}

// The table holds seats at positions 0 to 2, lights at 3 to 5 and a type named "7" at 6, so an
// index within a type differs from the position in the table for all but the seats.
TEST_F(SlotFiles, FindsSlotsByTypeIndexAndText)
{
    ASSERT_EQ(Load(SlotSection(0, SlotKeys("seat", "", "Front")) +
                   SlotSection(1, SlotKeys("seat", "", "Back")) + SlotSection(2, SlotKeys("seat")) +
                   SlotSection(3, SlotKeys("light")) + SlotSection(4, SlotKeys("light")) +
                   SlotSection(5, SlotKeys("light")) + SlotSection(6, SlotKeys("7"))),
              7);
    // With index -1 the number is taken from the end of the name, after an optional dot, and a
    // name without a number means index 0: "light.2" is the third light, position 3 + 2 = 5. With
    // an index of 0 or more the name is the whole type, which is how "7" is found, while "123"
    // with -1 has no type left. Case does not matter. A second dot, a number too large for the
    // index or an index past the last slot of the type gives -1.
    struct Case
    {
        const char16_t* name;
        int32_t index;
        int32_t position;
    } cases[] = {{u"seat", 1, 1},     {u"seat1", -1, 1},  {u"SEAT.1", -1, 1},   {u"seat", -1, 0},
                 {u"light.2", -1, 5}, {u"light2", -1, 5}, {u"light", 3, -1},    {u"lamp", 0, -1},
                 {u"123", -1, -1},    {u"7", 0, 6},       {u"seat..1", -1, -1}, {u"seat99999999999", -1, -1}};
    for (const Case& c : cases)
    {
        // The range constructor narrows each unit to a char, which is enough for the ASCII names
        // in the table.
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        EXPECT_EQ(m_Slots.Slots_FindSlotIndex(MOS_StringTemp(c.name), c.index), c.position);
        // Both searches have to agree, also for a miss: position -1 is passed on to Slots_GetSlot,
        // whose answer must equal that of the failed search.
        EXPECT_EQ(m_Slots.Slots_FindSlot(MOS_StringTemp(c.name), c.index), m_Slots.Slots_GetSlot(c.position));
    }
    // The text was written as "Back", so this search ignores case as well.
    EXPECT_EQ(m_Slots.Slots_FindSlotIndexByText(u"back"), 1);
    EXPECT_EQ(m_Slots.Slots_FindSlotIndexByText(u"none"), -1);
    // An asset without slots answers from the shared empty table.
    EXPECT_EQ(SGA_Slots::GetInstance()->Slots_GetCount(), 0);
    // A lookup in the empty table has to answer null, so callers can ask it without checking the
    // count first.
    EXPECT_EQ(SGA_Slots::GetInstance()->Slots_FindSlot(u"seat", 0), nullptr);
    EXPECT_FALSE(SGA_Slots::GetInstance()->Slots_HasAnimation(u"x"));
}

// Each slot covers one way to fill the transformation: a rotation, a neutral scale, "trans" as a
// section with x, y and z plus a real scale, and whole turns. The two marker types differ just in
// their first letter, to show that case counts for visibility.
TEST_F(SlotFiles, TransformationsAndVisibility)
{
    ASSERT_EQ(
        Load(SlotSection(0, SlotKeys("a", "rot = 0, 90, 0\n")) +
             SlotSection(1, SlotKeys("a", "scale = 1, 1, 1\n")) +
             SlotSection(
                 2,
                 "type = \"marker_hand\"\ntext = \"t\"\nlink = \"rc\"\n[trans]\n{\nx = 1\ny = 2\nz = 3\n}\n"
                 "scale = 2, 3, 4\n") +
             SlotSection(3, SlotKeys("Marker_hand", "snap = 2\n")) +
             SlotSection(4, SlotKeys("a", "rot = 360, -720, 0\nsnap = 0.5\n"))),
        5);
    const SGA_Slots::Slot* rotated = m_Slots.Slots_GetSlot(0);
    // Ninety degrees about y turns the first row into (0, 0, -1) and the third into (1, 0, 0),
    // while the y row stays. This fixes the sign of the rotation and the row layout, which a test
    // with 180 degrees would not show.
    const MAT_Matrix3& r = rotated->m_Transformation.axes;
    // Compared with a tolerance because the sine and cosine of a converted angle need not come out
    // as exact zeros and ones.
    EXPECT_NEAR(r.row[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.row[0].z, -1.0f, 1e-6f);
    EXPECT_NEAR(r.row[2].x, 1.0f, 1e-6f);
    EXPECT_NEAR(r.row[2].z, 0.0f, 1e-6f);
    EXPECT_NEAR(r.row[1].y, 1.0f, 1e-6f);
    // The flags are compared whole: a rotated slot must not carry FLAG_IDENTITY, or code that
    // trusts the flag could skip the rotation.
    EXPECT_EQ(rotated->m_Flags, SGA_Slots::FLAG_VISIBLE);

    // A scale of 1, 1, 1 with no offset or rotation still counts as identity.
    EXPECT_EQ(m_Slots.Slots_GetSlot(1)->m_Flags, SGA_Slots::FLAG_IDENTITY | SGA_Slots::FLAG_VISIBLE);
    // The slot has no "snap" key, so 4 is the default.
    EXPECT_FLOAT_EQ(m_Slots.Slots_GetSlot(1)->m_Snap, 4.0f);

    const SGA_Slots::Slot* marker = m_Slots.Slots_GetSlot(2);
    // No flag is left: the type "marker_hand" hides the slot, and its offset and scale rule out
    // identity.
    EXPECT_EQ(marker->m_Flags, 0u);
    EXPECT_EQ(marker->m_Transformation.origin, (MAT_Vector3{1.0f, 2.0f, 3.0f}));
    // Without a rotation the scale 2, 3, 4 stands on the diagonal, one factor per row.
    EXPECT_EQ(marker->m_Transformation.axes.row[0], (MAT_Vector3{2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(marker->m_Transformation.axes.row[1], (MAT_Vector3{0.0f, 3.0f, 0.0f}));
    EXPECT_EQ(marker->m_Transformation.axes.row[2], (MAT_Vector3{0.0f, 0.0f, 4.0f}));

    // "Marker_hand" with a capital letter is an ordinary visible type.
    EXPECT_EQ(m_Slots.Slots_GetSlot(3)->m_Flags, SGA_Slots::FLAG_IDENTITY | SGA_Slots::FLAG_VISIBLE);
    EXPECT_FLOAT_EQ(m_Slots.Slots_GetSlot(3)->m_Snap, 2.0f);
    // Whole turns wrap to no rotation.
    EXPECT_EQ(m_Slots.Slots_GetSlot(4)->m_Flags & SGA_Slots::FLAG_IDENTITY, SGA_Slots::FLAG_IDENTITY);
    EXPECT_FLOAT_EQ(m_Slots.Slots_GetSlot(4)->m_Snap, 0.5f);
}

// The same file is loaded with and without a skeleton, since the stored bone name depends on it.
// With one, "Parent" and "ORIGIN" are words for no bone and are emptied in either case, while
// other names must match a bone exactly. Without one, the names stay as read.
TEST_F(SlotFiles, BonesResolveOnlyWithASkeleton)
{
    const std::string file = SlotSection(0, SlotKeys("a", "bone = \"Parent\"\n")) +
                             SlotSection(1, SlotKeys("a", "bone = \"ORIGIN\"\n")) +
                             SlotSection(2, SlotKeys("a", "bone = \"Hand_R\"\n")) +
                             SlotSection(3, SlotKeys("a", "bone = \"hand_r\"\n")) +
                             SlotSection(4, SlotKeys("a"));
    ASSERT_EQ(Load(file, true), 5);
    // The name and bone index expected for each slot. "hand_r" keeps its name although no bone
    // matches, so just the index -1 tells that it was not resolved.
    const std::vector<std::pair<std::string, int32_t>> withSkeleton = {
        {"", -1}, {"", -1}, {"Hand_R", 1}, {"hand_r", -1}, {"", -1}};
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(SlotsUtf8(m_Slots.Slots_GetSlot(i)->m_Bone), withSkeleton[size_t(i)].first) << i;
        EXPECT_EQ(m_Slots.Slots_GetSlot(i)->m_BoneIndex, withSkeleton[size_t(i)].second) << i;
    }
    const std::string path = fs::path(m_File).string();
    EXPECT_TRUE(Logged("Bone with name: hand_r could not be found in skeleton of asset: " + path));
    // A resolved bone must not be reported; the differing case of the two names keeps this search
    // from matching the line about "hand_r".
    EXPECT_FALSE(Logged("Bone with name: Hand_R could not"));

    // The first load logged a missing bone, and that line would make the last check of this test
    // fail.
    m_Log.m_Lines.clear();
    ASSERT_EQ(Load(file, false), 5);
    const char* const asRead[] = {"Parent", "ORIGIN", "Hand_R", "hand_r", ""};
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(SlotsUtf8(m_Slots.Slots_GetSlot(i)->m_Bone), asRead[i]) << i;
        EXPECT_EQ(m_Slots.Slots_GetSlot(i)->m_BoneIndex, -1) << i;
    }
    EXPECT_FALSE(Logged("Bone with name"));
}

// Names containing "-ma-" go to the male list, those with "-fa-" to the female list and the rest
// to the common one; "sit-FA-1" shows that case is ignored. Numbering stops at the first gap:
// anim5 is missing, so anim6 "lost" is never read.
TEST_F(SlotFiles, AnimationListsAndNextAnimation)
{
    ASSERT_EQ(Load(SlotSection(0, SlotKeys("seat",
                                           "anim0 = \"a-ma-1\"\nanim1 = \"looped-b-ma-\"\nanim2 = \"c-ma-\"\n"
                                           "anim3 = \"sit-FA-1\"\nanim4 = \"wave\"\nanim6 = \"lost\"\n")) +
                   SlotSection(1, SlotKeys("seat", "anim0 = \"Looped-x\"\nanim1 = \"y\"\n"))),
              2);
    // The pointer leads into the table, so it serves only as long as no further load replaces the
    // slots.
    const SGA_Slots::Slot* slot = m_Slots.Slots_GetSlot(0);
    ASSERT_EQ(slot->m_MaleAnimations.size(), 3u);
    ASSERT_EQ(slot->m_FemaleAnimations.size(), 1u);
    ASSERT_EQ(slot->m_CommonAnimations.size(), 1u);
    EXPECT_EQ(SlotsUtf8(slot->m_MaleAnimations[2]), "c-ma-");
    EXPECT_EQ(SlotsUtf8(slot->m_FemaleAnimations[0]), "sit-FA-1");

    // Bit 1 of the filter admits names that begin with "looped", bit 2 admits the others, and 3
    // admits both. The search starts behind the given name in the list that holds it and wraps
    // round: from "c-ma-" with filter 2 it reaches "a-ma-1". It does not move to another list, so
    // the single female name has no successor. An empty `next` means that nothing was found.
    struct Case
    {
        const SGA_Slots::Slot* slot;
        const char16_t* name;
        uint32_t filter;
        std::string next;
    } cases[] = {
        {slot, u"a-ma-1", 1, "looped-b-ma-"},
        {slot, u"a-ma-1", 2, "c-ma-"},
        {slot, u"a-ma-1", 3, "looped-b-ma-"},
        {slot, u"c-ma-", 2, "a-ma-1"},  // cyclic
        {slot, u"looped-b-ma-", 1, ""}, // never the name itself
        {slot, u"A-MA-1", 3, ""},       // exact name
        {slot, u"x-ma-", 3, ""},        // not listed
        {slot, u"sit-FA-1", 3, ""},     // fewer than two names
        {slot, u"a-ma-1", 0, ""},       // no filter bit
        {m_Slots.Slots_GetSlot(1), u"y", 1, "Looped-x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlotsUtf8(c.slot->Slot_GetNextAnimation(SGA_Slots::Text(c.name), c.filter)), c.next)
            << SlotsUtf8(SGA_Slots::Text(c.name)) << " filter " << c.filter;

    // Slots_HasAnimation looks through all slots and lists, here the common lists of both slots.
    // Unlike the "looped" prefix, the name has to match in case.
    EXPECT_TRUE(m_Slots.Slots_HasAnimation(u"wave"));
    EXPECT_TRUE(m_Slots.Slots_HasAnimation(u"Looped-x"));
    EXPECT_FALSE(m_Slots.Slots_HasAnimation(u"looped-x"));
    EXPECT_FALSE(m_Slots.Slots_HasAnimation(u"lost"));
    EXPECT_FALSE(m_Slots.Slots_HasAnimation(u""));
}

// Slot files come from asset hosts: a missing or mistyped required key drops that slot, logged with
// the file and the key, and the program goes on.
TEST_F(SlotFiles, HostileFilesDropSlotsAndGoOn)
{
    // `key` is the key the log has to name in quotes, and `keys` is the faulty section body.
    struct Case
    {
        const char* key;
        std::string keys;
    } cases[] = {
        {"type", "text = \"t\"\nlink = \"rc\"\ntrans = 0, 0, 0\n"},
        {"type", "type = 3\ntext = \"t\"\nlink = \"rc\"\ntrans = 0, 0, 0\n"},
        {"text", "type = \"a\"\nlink = \"rc\"\ntrans = 0, 0, 0\n"},
        {"text", "type = \"a\"\ntext = 1.5\nlink = \"rc\"\ntrans = 0, 0, 0\n"},
        {"link", "type = \"a\"\ntext = \"t\"\ntrans = 0, 0, 0\n"},
        {"link", "type = \"a\"\ntext = \"t\"\nlink = 0\ntrans = 0, 0, 0\n"},
        {"link", "type = \"a\"\ntext = \"t\"\nlink = \"RP\"\ntrans = 0, 0, 0\n"},
        {"trans", "type = \"a\"\ntext = \"t\"\nlink = \"rc\"\n"},
        {"trans", "type = \"a\"\ntext = \"t\"\nlink = \"rc\"\ntrans = \"here\"\n"},
        {"trans", "type = \"a\"\ntext = \"t\"\nlink = \"rc\"\ntrans = 1, 2\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keys);
        // Several rows fail on the same key, so lines left from the row before could satisfy the
        // checks below.
        m_Log.m_Lines.clear();
        // The faulty section stands between two good ones, which shows that reading goes on behind
        // it. "last" moves up to position 1 and gets index 1 of its type, as if the dropped
        // section were not there.
        ASSERT_EQ(Load(SlotSection(0, SlotKeys("seat", "", "first")) + SlotSection(1, c.keys) +
                       SlotSection(2, SlotKeys("seat", "", "last"))),
                  2);
        EXPECT_EQ(SlotsUtf8(m_Slots.Slots_GetSlot(1)->m_Text), "last");
        EXPECT_EQ(m_Slots.Slots_GetSlot(1)->m_Index, 1);
        EXPECT_TRUE(Logged(fs::path(m_File).string())) << c.key;
        EXPECT_TRUE(Logged(std::string("\"") + c.key + "\"")) << c.key;
    }

    // A truncated file and a file that is not DES load nothing and keep nothing.
    const std::string whole = SlotSection(0, SlotKeys("seat")) + SlotSection(1, SlotKeys("seat"));
    // Both sections have the same length, so the cut at half falls exactly between them and leaves
    // slot0 whole, which is why one slot is allowed. Five bytes leave "[slot", and zero leaves an
    // empty file.
    for (size_t cut : {whole.size() / 2, size_t(5), size_t(0)})
        EXPECT_LE(Load(whole.substr(0, cut)), 1) << cut;
    EXPECT_EQ(Load("\x01\x02garbage{{{"), 0);
    EXPECT_EQ(m_Slots.Slots_GetCount(), 0);
    // This file is never written, so the loader has to answer 0 for a name it can't open.
    m_File = (m_Folder / "missing.slt").u16string();
    EXPECT_EQ(m_Slots.Slots_LoadThreaded(MOS_StringTemp(m_File.c_str()), nullptr), 0);

    // Many sections load whole.
    std::string many;
    // Even numbers are lights and odd ones seats. Slot 4999 is therefore the last of 2500 seats,
    // with index 2499, and as the 5000th slot without a group it gets -1 + 4999 = 4998.
    for (int i = 0; i < 5000; ++i) many += SlotSection(i, SlotKeys(i % 2 ? "seat" : "light"));
    ASSERT_EQ(Load(many), 5000);
    EXPECT_EQ(m_Slots.Slots_GetSlot(4999)->m_Index, 2499);
    EXPECT_EQ(m_Slots.Slots_GetSlot(4999)->m_Group, 4998);
    EXPECT_EQ(m_Slots.Slots_FindSlotIndex(u"seat.2499", -1), 4999);
}

TEST_F(SlotFiles, CopiesKeepTheirOwnTexts)
{
    ASSERT_EQ(Load(SlotSection(0, SlotKeys("seat", "asset = \"chair\"\nanim0 = \"a-fa-\"\n"))), 1);
    // The copy is made first and the original changed afterwards, so lists or texts shared between
    // the two would show up in the checks below.
    SGA_Slots::Slot copy(*m_Slots.Slots_GetSlot(0));
    m_Slots.Slots_GetSlot(0)->m_FemaleAnimations.clear();
    m_Slots.Slots_GetSlot(0)->m_Asset = SGA_Slots::Text(u"other");
    EXPECT_EQ(SlotsUtf8(copy.m_Asset), "chair");
    ASSERT_EQ(copy.m_FemaleAnimations.size(), 1u);
    EXPECT_EQ(copy.m_Link, SGA_Slots::LINK_RC);
}

namespace
{
// Reads its main file as a slot table on the data loader's thread.
class SlotsThreadData : public SGA_Asset::LoadData
{
public:
    // A single step, so its answer alone decides whether the asset loads.
    int32_t LoadData_GetStepCount() override { return 1; }
    // Marks the step for a worker thread; this is what puts several slot loads side by side.
    bool LoadData_IsStepThreaded(int32_t) override { return true; }
    // Each job fills the table of its own object, so the worker threads share no SGA_Slots here.
    int32_t LoadData_Load(int32_t, SGA_AssetFiles& files) override
    {
        m_Count =
            m_Slots.Slots_LoadThreaded(MOS_StringTemp(files.m_MainFile.FileName_GetFullName()), nullptr);
        // A file without one usable slot counts as failed, and the test then expects ADR_CORRUPTED
        // for it.
        return m_Count > 0 ? STEP_CONTINUE : STEP_FAILED;
    }
    SGA_Slots m_Slots;
    // Stays -1 until the step has run, which sets it apart from a load that found 0 slots.
    int32_t m_Count = -1;
};

// The least an asset needs for the data loader to make a job of it: a kind and a factory for its
// load data.
class SlotsThreadAsset : public SGA_Asset
{
    RTTI_DECLARE_CLASS_INLINE(SlotsThreadAsset, "SlotsThreadAsset", SGA_Asset)
public:
    int32_t Asset_GetKind() const override { return KIND_VISUAL; }
    LoadData* Asset_CreateLoadData() override { return new SlotsThreadData; }
};

// Collects one outcome per file. With three threads the jobs may finish in any order, so the file
// name is the key and not the order of arrival.
class SlotsThreadReceiver : public RTTI_Node
{
public:
    void OnLoaded(const EVS_RecordT<SGA_AssetDataLoader::ASSET_DATA_RESULT, SGA_AssetData*>& record)
    {
        const SGA_Slots::Text& name = record.Arg<1>()->AssetData_GetFiles().m_AssetFileName;
        Outcome& outcome =
            results[std::u16string(name.StringMemory_GetText(), size_t(name.StringMemory_GetLength()))];
        outcome.result = record.Arg<0>();
        // Ownership of the load data moves to the outcome, and just for a loaded file; otherwise
        // `data` stays null. The cast holds because the assets in this test create no other type
        // of load data.
        if (outcome.result == SGA_AssetDataLoader::ADR_LOADED)
            outcome.data.reset(static_cast<SlotsThreadData*>(record.Arg<1>()->AssetData_TakeLoadData()));
    }
    struct Outcome
    {
        // No result yet. The final loop would also get this value from a file name that never
        // reported, because looking it up in the map adds an empty outcome.
        int32_t result = -1;
        std::unique_ptr<SlotsThreadData> data;
    };
    std::map<std::u16string, Outcome> results;
    EVS_HandlerTemplate<SlotsThreadReceiver> handler;
};
} // namespace

// Hostile slot files loaded at once by the data jobs of a data loader with three threads.
class SlotsOnDataLoaders : public AssetWorld
{
};

TEST_F(SlotsOnDataLoaders, HostileFilesLoadWhatIsUsable)
{
    m_Switches.m_Values["-SGA_Visual"] = "e";
    SGA_AssetDataLoader loader(MOS_StringT<24, 1>("SGA_AssetLoader::AssetDataLoader"), 3, 86400.0f);
    SlotsThreadReceiver receiver;
    // Connected before the first job is started, so no result can arrive unheard.
    EVS_Connect(loader.AssetDataLoaded, &loader, &receiver, receiver.handler, &SlotsThreadReceiver::OnLoaded);
    std::string many;
    for (int i = 0; i < 5000; ++i) many += SlotSection(i, SlotKeys("seat"));
    const std::string good = SlotSection(0, SlotKeys("seat"));
    // `count` is the number of slots to expect, or -1 where the file fails and no load data may be
    // handed over. The last file is well formed but its one slot is unusable, so it fails through
    // the count of 0 and not through the reader.
    const struct
    {
        std::string text;
        int32_t result;
        int32_t count;
    } files[] = {
        {good + SlotSection(1, "type = \"a\"\nlink = \"rc\"\ntrans = 0, 0, 0\n"),
         SGA_AssetDataLoader::ADR_LOADED, 1},
        {good + SlotSection(1, "type = 1\ntext = \"t\"\nlink = \"rc\"\ntrans = 0, 0, 0\n"),
         SGA_AssetDataLoader::ADR_LOADED, 1},
        // A truncated document is refused whole by the DES reader.
        {good + SlotSection(1, SlotKeys("seat")).substr(0, 20), SGA_AssetDataLoader::ADR_CORRUPTED, -1},
        {many, SGA_AssetDataLoader::ADR_LOADED, 5000},
        {SlotSection(0, "text = \"t\"\n"), SGA_AssetDataLoader::ADR_CORRUPTED, -1},
    };
    std::vector<std::unique_ptr<SlotsThreadAsset>> assets;
    for (size_t i = 0; i < std::size(files); ++i)
    {
        // The final loop builds the same name from a single digit, so the table may hold at most
        // ten files.
        const fs::path path = m_Folder / ("s" + std::to_string(i) + ".slt");
        std::ofstream(path, std::ios::binary) << files[i].text;
        auto asset = std::make_unique<SlotsThreadAsset>();
        asset->m_FileName = MOS_StringT<24, 1>(path.filename().u16string().c_str());
        asset->m_Compression = SGA_Asset::ASSET_COMPRESSION::NONE;
        asset->m_RemoteFile.localFile = MOS_MakeFileName(OS_ToTemp(path.u16string()));
        auto* job = new SGA_AssetData;
        ASSERT_TRUE(job->AssetData_Init(asset.get()));
        loader.Executor_ExecutableRun(job, 1, 1, 1, 0.0f);
        // The job was set up with a plain pointer to the asset, so the assets are kept until the
        // test ends.
        assets.push_back(std::move(asset));
    }
    // A limit in real time: the test's own clock moves just when the loop advances it and would
    // say nothing about a worker that hangs.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (receiver.results.size() < assets.size() && std::chrono::steady_clock::now() < limit)
    {
        m_Clock.Advance(0.01);
        // The loop reads the results without a lock, so it relies on OnLoaded being called on this
        // thread, from this update.
        loader.Executor_Update(FLT_MAX);
        // A short real pause leaves the workers time to run instead of spinning on the update.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(receiver.results.size(), assets.size());
    for (size_t i = 0; i < assets.size(); ++i)
    {
        SCOPED_TRACE(i);
        const SlotsThreadReceiver::Outcome& outcome =
            receiver.results[(u"s" + std::u16string(1, char16_t(u'0' + i)) + u".slt")];
        EXPECT_EQ(outcome.result, files[i].result);
        // Three outcomes are told apart, so that a loaded file whose data did not arrive is
        // reported as a failure and not read through a null pointer.
        if (files[i].count < 0)
            EXPECT_EQ(outcome.data, nullptr);
        else if (outcome.data)
            EXPECT_EQ(outcome.data->m_Count, files[i].count);
        else
            ADD_FAILURE() << "no load data";
    }
}
