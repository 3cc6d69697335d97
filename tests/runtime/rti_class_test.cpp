/*
 * Exercises class definitions that find their parents by name, pointers that turn null when their
 * target dies, and an archive that reads, writes or measures values through the same calls. The
 * small class tree at the top serves the derivation and pointer tests. FatalStop turns fatal stops
 * into exceptions that a test can catch, and ArchiveTest adds a directory, a log switch and a
 * captured log to it. The archive tests compare exact bytes first and then feed in counts that the
 * data can't back up.
 */
#include "files/rti_archive.h"
#include "runtime/rti_class.h"

#include "base/mos_terminate.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The tree runs Node, Control, Button, Slider, with Edit as a second child of Control. Edit is the
// side branch that a slider must not be taken for.
class T_Node : public RTI_Class
{
    RTI_DECLARE_CLASS(T_Node)
};
class T_Control : public T_Node
{
    RTI_DECLARE_CLASS(T_Control)
};
class T_Button : public T_Control
{
    RTI_DECLARE_CLASS(T_Button)
};
class T_Slider : public T_Button
{
    RTI_DECLARE_CLASS(T_Slider)
};
class T_Edit : public T_Control
{
    RTI_DECLARE_CLASS(T_Edit)
};
// Children before their parents: bound once the parent is defined.
RTI_DEFINE_CLASS(T_Slider, "T_Node_Slider", "T_Node_Button")
RTI_DEFINE_CLASS(T_Edit, "T_Node_Edit", "T_Node_Control")
RTI_DEFINE_CLASS(T_Button, "T_Node_Button", "T_Node_Control")
RTI_DEFINE_CLASS(T_Control, "T_Node_Control", "T_Node")
RTI_DEFINE_CLASS(T_Node, "T_Node", "RTI_Class")

TEST(RtiClass, DerivationFollowsTheParentsWhateverTheDefinitionOrder)
{
    T_Slider slider;
    struct Case
    {
        const RTI_ClassDefinition* definition;
        int expected;
    };
    // A slider is of its own class and of the four on the path up to RTI_Class. T_Edit shares the
    // parent T_Control but is not on that path, and a null definition gives 0.
    const Case cases[] = {
        {T_Slider::GetStaticClassDefinition(), 1},
        {T_Button::GetStaticClassDefinition(), 1},
        {T_Control::GetStaticClassDefinition(), 1},
        {T_Node::GetStaticClassDefinition(), 1},
        {RTI_Class::GetStaticClassDefinition(), 1},
        {T_Edit::GetStaticClassDefinition(), 0},
        {nullptr, 0},
    };
    for (const Case& c : cases)
    {
        // The null row has no index to ask for, so it is traced as -1.
        SCOPED_TRACE(c.definition ? c.definition->ClassDefinition_GetIndex() : -1);
        EXPECT_EQ(c.expected, slider.RTI_IsKindOf(c.definition));
    }
    EXPECT_EQ(nullptr, RTI_Class::GetStaticClassDefinition()->ClassDefinition_GetParent());

    // The new object has the class of the object called, not that of the pointer type, and the
    // caller has to delete it.
    std::unique_ptr<RTI_Class> copy(slider.RTI_CreateSameClass());
    EXPECT_EQ(T_Slider::GetStaticClassDefinition(), copy->GetClassDefinition());
    // The temporary dies at the end of this statement; the object it made lives on.
    std::unique_ptr<RTI_Class> bare(RTI_Class().RTI_CreateSameClass());
    EXPECT_EQ(RTI_Class::GetStaticClassDefinition(), bare->GetClassDefinition());
}

TEST(RtiClass, DefinitionsAreOrderedByNameWithoutCase)
{
    // Made in the order b, a, c but ranked a, b, c. Putting a in front moves b up one place, so an
    // index holds only until the next definition is added; the indices are therefore read once all
    // three exist.
    RTI_ClassDefinition b(u"RTI_Class", u"zz_B", nullptr, 4);
    RTI_ClassDefinition a(u"RTI_Class", u"ZZ_a", nullptr, 4);
    RTI_ClassDefinition c(u"RTI_Class", u"zz_c", nullptr, 4);
    EXPECT_EQ(a.ClassDefinition_GetIndex() + 1, b.ClassDefinition_GetIndex());
    EXPECT_EQ(b.ClassDefinition_GetIndex() + 1, c.ClassDefinition_GetIndex());
    // Holds as long as no other definition in the process has a name that sorts after zz_c.
    EXPECT_EQ(RTI_ClassDefinition::ClassDefinition_GetCount() - 1, c.ClassDefinition_GetIndex());
    int32_t index = 0;
    for (RTI_ClassDefinition* d = RTI_ClassDefinition::ClassDefinition_GetFirst(); d;
         d = d->ClassDefinition_GetNext())
    {
        EXPECT_EQ(index++, d->ClassDefinition_GetIndex());
        if (d->ClassDefinition_GetNext())
        {
            // Strictly less, not equal: two names that differ only in case can't both be in the
            // list.
            EXPECT_LT(d->ClassDefinition_GetName().StringTemp_CompareNoCase(
                          d->ClassDefinition_GetNext()->ClassDefinition_GetName()),
                      0);
        }
    }
}

struct FatalStop : ::testing::Test
{
    void SetUp() override
    {
        // Texts of an earlier stop would otherwise still be there and could satisfy a comparison.
        MOS_Terminate_ClearTexts();
        // With a recovery point set, a fatal stop throws MOS_TerminateException, which
        // EXPECT_THROW can catch.
        MOS_RecoveryPoint_Set();
    }
    void TearDown() override
    {
        MOS_RecoveryPoint_Clear();
        // The flag is global and some tests set it to 0; without this, later tests would run with
        // the checks off.
        MOS_CheckFlag = 1;
    }
};

TEST_F(FatalStop, DuplicateClassNameDiffersOnlyInCase)
{
    const int32_t count = RTI_ClassDefinition::ClassDefinition_GetCount();
    // Collides with T_Node_Button, defined above. The count below shows that the refused
    // definition leaves no entry behind.
    EXPECT_THROW(RTI_ClassDefinition(u"RTI_Class", u"t_node_BUTTON", nullptr, 4), MOS_TerminateException);
    EXPECT_EQ(std::u16string(u"RTI_ClassDefinition::RTI_ClassDefinition() - duplicate classname"),
              MOS_TerminateWhereText);
    EXPECT_EQ(std::u16string(u"t_node_BUTTON"), MOS_TerminateMessageText);
    EXPECT_EQ(count, RTI_ClassDefinition::ClassDefinition_GetCount());
}

TEST(RtiPointer, PointersReadNullOnceTheTargetDies)
{
    auto target = std::make_unique<T_Edit>();
    // Declared before the pointers, so it is destroyed after them.
    T_Edit other;
    RTI_Pointer<T_Edit> first(target.get()), second(target.get()), third(target.get());
    second = &other; // re-pointing one leaves the others on the target
    EXPECT_EQ(target.get(), first.Get());
    EXPECT_EQ(target.get(), third.Get());
    {
        // Ends while the target still lives; first and third must still turn null when the target
        // dies later.
        RTI_Pointer<T_Edit> shortLived(target.get());
    }
    // Only the pointers still on the target turn null. second was moved to other and keeps it.
    target.reset();
    EXPECT_EQ(nullptr, first.Get());
    EXPECT_EQ(nullptr, third.Get());
    EXPECT_EQ(&other, second.Get());
    // Pointers that have turned null can be used again, and clearing second does not touch the
    // others on the same target.
    first = &other;
    third = &other;
    second = nullptr;
    EXPECT_EQ(&other, first.Get());
}

// ---- archive ----

class ArchiveTest : public FatalStop
{
public:
    ArchiveTest()
    {
        // The test's name is part of the path, so the archive tests don't meet each other's files.
        m_Dir = std::filesystem::temp_directory_path() /
                ("tarvo_rti_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_Dir);
        // The value e lets error lines of RTI_Archive through, such as the corrupt-file line that
        // a test below looks for in m_Log.
        m_Switches.m_Values["-RTI_Archive"] = "e";
    }
    ~ArchiveTest() override
    {
        std::error_code ec;
        // The overload with an error code doesn't report a failed removal by throwing, which in a
        // destructor would end the process.
        std::filesystem::remove_all(m_Dir, ec);
    }
    MOS_FileName Name(const std::string& file) const { return MOS_FileName((m_Dir / file).string().c_str()); }
    void WriteBytes(const std::string& file, const std::vector<uint8_t>& bytes) const
    {
        // Binary mode, since text mode on Windows would turn a byte 0x0A into two. The file is
        // closed on return, before an archive opens it.
        std::ofstream out(m_Dir / file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::filesystem::path m_Dir;
    SwitchTable m_Switches;
    LogCapture m_Log;
};

MOS_StringT<24, 1> Text(const char16_t* text)
{
    MOS_StringT<24, 1> s;
    s += MOS_StringTemp(text);
    return s;
}

TEST_F(ArchiveTest, RoundTripWritesFourteenBytes)
{
    {
        // The inner scope ends the archive and so closes the file before its size is taken and it
        // is opened again.
        RTI_Archive archive(Name("a.bin"), RTI_Archive::MODE_WRITE);
        int32_t value = -123456;
        MOS_StringT<24, 1> text = Text(u"a\u00E9\u4E2D");
        EXPECT_EQ(1, archive.Archive_SerializeInt(&value));
        EXPECT_EQ(1, archive.Archive_SerializeString(text));
    }
    // 4 bytes for the int, 4 for the count of units and 2 for each of the three units.
    EXPECT_EQ(14u, std::filesystem::file_size(m_Dir / "a.bin"));
    RTI_Archive archive(Name("a.bin"), RTI_Archive::MODE_READ);
    int32_t value = 0;
    // Starts with other text, so a read that appended or did nothing would show.
    MOS_StringT<24, 1> text = Text(u"stale");
    EXPECT_EQ(1, archive.Archive_SerializeInt(&value));
    EXPECT_EQ(1, archive.Archive_SerializeString(text));
    EXPECT_EQ(-123456, value);
    EXPECT_EQ(0, MOS_StringTemp(text).StringTemp_Compare(u"a\u00E9\u4E2D"));
    EXPECT_EQ(0, archive.Archive_GetBytesLeft());
    EXPECT_EQ(0, archive.Archive_IsCorrupt());
}

TEST_F(ArchiveTest, AFileTooLargeToHoldIsReadItemByItem)
{
    // 64 MiB of items and one int more: read from the open file, not loaded whole.
    std::vector<uint8_t> bytes((64u << 20) + 4, 0);
    bytes[0] = 42;
    WriteBytes("large.bin", bytes);
    RTI_Archive archive(Name("large.bin"), RTI_Archive::MODE_READ);
    int32_t value = 0;
    EXPECT_EQ(1, archive.Archive_SerializeInt(&value));
    EXPECT_EQ(42, value);
    // The bytes left are counted over the whole file: 64 MiB remain after the first int.
    EXPECT_EQ(int64_t(bytes.size()) - 4, archive.Archive_GetBytesLeft());
    EXPECT_EQ(0, archive.Archive_IsCorrupt());
}

struct ShortCase
{
    const char* name;
    std::vector<uint8_t> bytes;
    int stringOk;
    int corrupt;
    // Bytes left after the string has been tried; on a refusal only a complete count has been
    // consumed.
    int64_t left;
};

TEST_F(ArchiveTest, AnnouncedCountsAreCheckedAgainstTheBytesLeft)
{
    // In the first row 14 bytes less the count and one unit leave 8. In "half unit" one unit needs
    // 2 bytes and 1 is there. In "short count" the 2 bytes can't hold the count itself and stay
    // unread. An empty file is corrupt too, since even an empty string has a count of 4 bytes.
    const ShortCase cases[] = {
        // count 1, three units and an int follow: the reader takes one unit, the rest stays unread
        {"under", {1, 0, 0, 0, 'x', 0, 'y', 0, 'z', 0, 7, 0, 0, 0}, 1, 0, 8},
        // count 100 over 6 bytes: corrupt, nothing allocated, nothing read
        {"over", {100, 0, 0, 0, 'x', 0, 'y', 0, 'z', 0}, 0, 1, 6},
        {"huge", {0xFF, 0xFF, 0xFF, 0xFF, 'x', 0}, 0, 1, 2},
        {"half unit", {1, 0, 0, 0, 'x'}, 0, 1, 1},
        {"short count", {1, 0}, 0, 1, 2},
        {"empty", {}, 0, 1, 0},
    };
    for (const ShortCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each row, as the number of lines is checked below. The file is written anew
        // too; the previous row's archive is gone by then.
        m_Log.m_Lines.clear();
        WriteBytes("s.bin", c.bytes);
        RTI_Archive archive(Name("s.bin"), RTI_Archive::MODE_READ);
        MOS_StringT<24, 1> text = Text(u"stale");
        EXPECT_EQ(c.stringOk, archive.Archive_SerializeString(text));
        EXPECT_EQ(c.corrupt, archive.Archive_IsCorrupt());
        EXPECT_EQ(c.left, archive.Archive_GetBytesLeft());
        if (c.stringOk)
            EXPECT_EQ(0, MOS_StringTemp(text).StringTemp_Compare(u"x"));
        else
            EXPECT_EQ(0, text.StringMemory_GetLength()); // no stale text left behind
        if (c.corrupt)
        {
            int32_t value = 5;
            EXPECT_EQ(0, archive.Archive_SerializeInt(&value)); // every later read fails too
            // A failed read sets the value to 0 and does not leave the 5.
            EXPECT_EQ(0, value);
            // Two reads have failed by now but the log has one line: the damage is reported once
            // per archive.
            ASSERT_EQ(1u, m_Log.m_Lines.size());
            EXPECT_NE(std::string::npos, m_Log.m_Lines[0].find("corrupt file"));
        }
        else
        {
            EXPECT_TRUE(m_Log.m_Lines.empty());
        }
    }
}

TEST_F(ArchiveTest, MissingFileAndIllegalModeAreFatalStops)
{
    EXPECT_THROW(RTI_Archive(Name("missing.bin"), RTI_Archive::MODE_READ), MOS_TerminateException);
    EXPECT_EQ(std::u16string(u"RTI_Archive::RTI_Archive"), MOS_TerminateWhereText);
    const std::u16string message = MOS_TerminateMessageText;
    // The path depends on the machine's temporary directory, so only the start and the end of the
    // message are compared.
    EXPECT_EQ(0u, message.find(u"ERROR: File \""));
    EXPECT_NE(std::u16string::npos, message.find(u"missing.bin\" not found."));
    // Set again after the first stop, so that the illegal mode is tested with the checks on.
    MOS_CheckFlag = 1;
    EXPECT_THROW(RTI_Archive(Name("x.bin"), 2), MOS_TerminateException);
    EXPECT_EQ(std::u16string(u"illegal mode"), MOS_TerminateMessageText);

    MOS_CheckFlag = 0; // checks off: the archive reads nothing
    RTI_Archive archive(Name("missing.bin"), RTI_Archive::MODE_READ);
    int32_t value = 3;
    // With the checks off, the missing file shows only in the result 0 of each read.
    EXPECT_EQ(0, archive.Archive_SerializeInt(&value));
}

// One value of each encoding, written into memory, measured, and read back.
struct EncodingCase
{
    const char* name;
    // The same function measures, writes and reads. For reading it starts from a different value,
    // so a call that reports success without storing anything still fails the comparison.
    std::function<int(RTI_Archive&, bool)> transfer; // reading: compares what was read
    std::vector<uint8_t> bytes;
};

// Two members of 4 bytes leave no padding, so a record takes 8 bytes in the archive.
struct Record
{
    int32_t a;
    float b;
};

TEST_F(ArchiveTest, EveryEncodingHasItsBytesAndItsSize)
{
    // Numbers are stored low byte first: -2 is FE FF FF FF, and 1.0f, which is 0x3F800000, is 00
    // 00 80 3F. Strings, file names and record arrays begin with a count of 4 bytes, in units or
    // records and not in bytes: "Ab" is 4 + 2 * 2 = 8 bytes, two records are 4 + 2 * 8 = 20.
    const EncodingCase cases[] = {
        {"int",
         [](RTI_Archive& a, bool reading)
         {
             int32_t v = reading ? 0 : -2;
             return a.Archive_SerializeInt(&v) && v == -2;
         },
         {0xFE, 0xFF, 0xFF, 0xFF}},
        {"float",
         [](RTI_Archive& a, bool reading)
         {
             float v = reading ? 0.0f : 1.0f;
             return a.Archive_SerializeFloat(&v) && v == 1.0f;
         },
         {0, 0, 0x80, 0x3F}},
        {"8 bytes",
         [](RTI_Archive& a, bool reading)
         {
             float v[2] = {1.0f, -2.0f};
             if (reading) v[0] = v[1] = 0;
             return a.Archive_Serialize8(v) && v[1] == -2.0f;
         },
         {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0}},
        {"12 bytes",
         [](RTI_Archive& a, bool reading)
         {
             // The first part is 0 in both directions and proves nothing, so only the other two
             // are compared.
             float v[3] = {0.0f, 0.5f, 2.0f};
             if (reading) v[1] = v[2] = 0;
             return a.Archive_Serialize12(v) && v[1] == 0.5f && v[2] == 2.0f;
         },
         {0, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0x40}},
        {"16 bytes",
         [](RTI_Archive& a, bool reading)
         {
             int32_t v[4] = {1, 2, 3, -1};
             if (reading) v[0] = v[3] = 0;
             return a.Archive_Serialize16(v) && v[0] == 1 && v[3] == -1;
         },
         {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"empty string",
         [](RTI_Archive& a, bool reading)
         {
             MOS_StringT<24, 1> s = Text(reading ? u"stale" : u"");
             return a.Archive_SerializeString(s) && s.StringMemory_GetLength() == 0;
         },
         {0, 0, 0, 0}},
        {"string",
         [](RTI_Archive& a, bool reading)
         {
             MOS_StringT<24, 1> s = Text(reading ? u"" : u"Ab");
             return a.Archive_SerializeString(s) && MOS_StringTemp(s).StringTemp_IsEqual(u"Ab");
         },
         {2, 0, 0, 0, 'A', 0, 'b', 0}},
        {"file name",
         [](RTI_Archive& a, bool reading)
         {
             // The whole path travels as one string of 7 units. After reading, the name comes
             // without the folder and the extension with its dot.
             MOS_FileName f(reading ? "" : "gu\\a.tg");
             return a.Archive_SerializeFileName(f) &&
                    MOS_StringTemp(f.FileName_GetName()).StringTemp_IsEqual(u"a") &&
                    MOS_StringTemp(f.FileName_GetExtension()).StringTemp_IsEqual(u".tg");
         },
         {7, 0, 0, 0, 'g', 0, 'u', 0, '\\', 0, 'a', 0, '.', 0, 't', 0, 'g', 0}},
        {"records",
         [](RTI_Archive& a, bool reading)
         {
             // Empty for reading, so both records must come from the archive.
             CON_Array1D<Record> r;
             if (!reading)
             {
                 r.Array_Append({1, 0.5f});
                 r.Array_Append({-1, 2.0f});
             }
             return a.Archive_SerializeRecords(r) && r.Array_GetCount() == 2 && r[1].a == -1 &&
                    r[0].b == 0.5f;
         },
         {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x40}},
        {"no text",
         [](RTI_Archive& a, bool reading)
         {
             // An id of -1 takes just 4 bytes, with no string after it.
             int32_t id = reading ? 5 : -1;
             return a.Archive_SerializeTextID(&id) && id == -1;
         },
         {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const EncodingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Measuring needs no buffer. The result is the size that a buffer for writing must have.
        RTI_Archive size(RTI_Archive::MODE_SIZE, nullptr, 0);
        EXPECT_EQ(1, c.transfer(size, false));
        EXPECT_EQ(int64_t(c.bytes.size()), size.Archive_GetByteCount());
        // Three spare bytes of 0xAA follow the data. The archive's byte count alone must tell
        // where the data ends, and the resize below cuts the rest off.
        std::vector<uint8_t> bytes(c.bytes.size() + 3, 0xAA);
        RTI_Archive out(RTI_Archive::MODE_WRITE, bytes.data(), int64_t(bytes.size()));
        EXPECT_EQ(1, c.transfer(out, false));
        bytes.resize(size_t(out.Archive_GetByteCount()));
        EXPECT_EQ(c.bytes, bytes);
        RTI_Archive in(RTI_Archive::MODE_READ, bytes.data(), int64_t(bytes.size()));
        EXPECT_EQ(1, c.transfer(in, true));
        EXPECT_EQ(0, in.Archive_GetBytesLeft());
        EXPECT_EQ(0, in.Archive_IsCorrupt());
    }
    // A file counts what it writes.
    size_t total = 0;
    // 98 bytes for the ten rows.
    for (const EncodingCase& c : cases) total += c.bytes.size();
    {
        RTI_Archive file(Name("m.bin"), RTI_Archive::MODE_WRITE);
        for (const EncodingCase& c : cases) c.transfer(file, false);
        // The count is right while the file is still open; the size on disk is taken after the
        // archive is gone.
        EXPECT_EQ(int64_t(total), file.Archive_GetByteCount());
    }
    EXPECT_EQ(total, std::filesystem::file_size(m_Dir / "m.bin"));
    // A full memory buffer takes nothing more.
    uint8_t two[2];
    RTI_Archive small(RTI_Archive::MODE_WRITE, two, 2);
    int32_t v = 1;
    EXPECT_EQ(0, small.Archive_SerializeInt(&v));
}

TEST_F(ArchiveTest, RecordCountsAreCheckedBeforeAnythingIsAllocated)
{
    // Holds one record beforehand, so that the refused reads can be seen to empty it.
    CON_Array1D<Record> records;
    records.Array_Append({3, 3.0f});
    const std::vector<uint8_t> negative = {0xFF, 0xFF, 0xFF, 0xFF};
    {
        // The pointer parameter is not const because the same constructor takes the buffers for
        // writing.
        RTI_Archive in(RTI_Archive::MODE_READ, const_cast<uint8_t*>(negative.data()), 4);
        // With the checks on, a count of -1 ends in the array's own fatal stop.
        EXPECT_THROW(in.Archive_SerializeRecords(records), MOS_TerminateException);
        EXPECT_EQ(std::u16string(u"CON_Array1::Resize()"), MOS_TerminateWhereText);
        EXPECT_EQ(std::u16string(u"Negative size not allowed"), MOS_TerminateMessageText);
    }
    MOS_CheckFlag = 0;
    // A fresh archive, as the first has already consumed the count. With the checks off the same
    // bytes give a corrupt archive, the result 0 and an empty array.
    RTI_Archive in(RTI_Archive::MODE_READ, const_cast<uint8_t*>(negative.data()), 4);
    EXPECT_EQ(0, in.Archive_SerializeRecords(records));
    EXPECT_EQ(1, in.Archive_IsCorrupt());
    EXPECT_EQ(0, records.Array_GetCount());
    MOS_CheckFlag = 1;

    // 100 million records announced over 8 bytes; a string of 2^31 units over 2 bytes.
    const std::vector<uint8_t> many = {0x00, 0xE1, 0xF5, 0x05, 1, 2, 3, 4};
    RTI_Archive big(RTI_Archive::MODE_READ, const_cast<uint8_t*>(many.data()), int64_t(many.size()));
    EXPECT_EQ(0, big.Archive_SerializeRecords(records));
    EXPECT_EQ(1, big.Archive_IsCorrupt());
    EXPECT_EQ(0, records.Array_GetCount());
    // The capacity shows that no room was made for the announced count before it was refused.
    EXPECT_EQ(0, records.Array_GetCapacity() > 100);
    // 2^31 units of 2 bytes are 2^32 bytes, which wraps to 0 in 32 bits and would then seem to
    // fit. The count must be compared without that overflow.
    const std::vector<uint8_t> longString = {0x00, 0x00, 0x00, 0x80, 'x', 0};
    RTI_Archive text(RTI_Archive::MODE_READ, const_cast<uint8_t*>(longString.data()), 6);
    MOS_StringT<24, 1> s = Text(u"stale");
    EXPECT_EQ(0, text.Archive_SerializeString(s));
    EXPECT_EQ(1, text.Archive_IsCorrupt());
    EXPECT_EQ(0, s.StringMemory_GetLength());
    EXPECT_EQ(2, text.Archive_GetBytesLeft());
}
} // namespace
