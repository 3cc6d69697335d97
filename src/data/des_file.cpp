/*
 * Loads a DES document and answers typed lookups in it by name. A load hands the text form to
 * DES_Parser or the binary form to DES_Data, keeps the resulting tree in m_data, and File_Loaded
 * gives the caller a DES_Section on the root. From there the getters go through Section_FindData
 * and Section_CheckData, or through Section_FindSection for children, and move the cursors kept in
 * the section. Sections hold plain pointers into m_data, so none may be used after File_Clear or a
 * new load.
 */
#include "data/des_file.h"

#include "data/des_parser.h"
#include "data/des_report.h"
#include "files/mos_file.h"

#include <charconv>
#include <cmath>

namespace
{
const char16_t kQuote[] = u"\"";

// Names compare by length, then unit by unit with only "A"-"Z" folded.
bool NameEquals(const char16_t* a, std::u16string_view b)
{
    // a ends at its zero unit and b at its counted size, so a's length is never measured. "pos"
    // against "pos1" fails at i = 3, where a has already ended; the test on x also keeps the loop
    // from reading past that end.
    size_t i = 0;
    for (; i < b.size(); ++i)
    {
        char16_t x = a[i];
        if (x == 0) return false;
        char16_t y = b[i];
        if (x != y)
        {
            if (x >= 'A' && x <= 'Z') x = char16_t(x + 32);
            if (y >= 'A' && y <= 'Z') y = char16_t(y + 32);
            if (x != y) return false;
        }
    }
    // b is used up here, so the names match only if a ends at the same place: "pos1" against "pos"
    // stops with a[3] = '1' and differs.
    return a[i] == 0;
}

// Decides whether a required but missing thing terminates. With checks off, mustExist and
// mustSucceed calls just return 0 like optional ones, so callers still have to test the result.
bool ChecksOn()
{
    return DES_ChecksEnabled();
}

std::u16string Quoted(std::u16string_view text)
{
    return std::u16string(kQuote) + std::u16string(text) + kQuote;
}

// Both bounds are exact floats. The upper one is 2^31, one past the largest int32_t, so it is
// excluded; the largest float below it, 2147483520, still converts.
int32_t FloatToS32(float f)
{
    // Out of range (and NaN) gives the integer indefinite value, as the processor's truncation.
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    // The cast drops the fraction toward zero: 3.9 gives 3 and -2.7 gives -2.
    return int32_t(f);
}

// Goes through a 64-bit integer so that values above INT32_MAX survive and negative ones wrap:
// 3000000000.0 stays 3000000000 and -1.0 becomes 4294967295. NaN and values outside the int64_t
// range give 0, since casting them would be undefined.
uint32_t FloatToU32(float f)
{
    if (!(f >= -9223372036854775808.0f && f < 9223372036854775808.0f)) return 0;
    return uint32_t(uint64_t(int64_t(f)));
}
// The named item handed to take when it is of the type (or of the second type); else 0, with the
// errors of Section_CheckData.
template <class Take>
int32_t GetChecked(DES_Section& section, const MOS_StringTemp& name, int32_t mustExist, int32_t type,
                   int32_t secondType, Take take)
{
    DES_Data::DataNode* item = section.Section_FindData(name);
    // Section_CheckData returns nonzero for a bad item, the reverse of the getters. take runs only
    // on a match, so after a 0 the caller's output still has the value it had before, which lets
    // callers preset a default.
    if (section.Section_CheckData(item, type, name, mustExist, secondType)) return 0;
    take(*item);
    return 1;
}
} // namespace

// ---- DES_Section ----

DES_Section::DES_Section(DES_Data::SectionNode* node, DES_File* owner)
    : section(node), childCursor(node ? node->firstChild : nullptr),
      dataCursor(node ? node->firstData : nullptr), dataIndex(0), file(owner)
{
}

// Searches from the last hit to the end of the list, then from the start up to that hit, so
// reading items in file order costs few comparisons. With duplicate names the answer depends on
// the cursor: in a, b, a with the cursor on b, asking for "a" gives the last item. A miss leaves
// the cursor alone.
DES_Data::DataNode* DES_Section::Section_FindData(const MOS_StringTemp& name)
{
    if (!section) return nullptr;
    DES_Data::DataNode* start = dataCursor ? dataCursor : section->firstData;
    // dataIndex belongs to dataCursor; without a cursor the walk starts at the first item, so the
    // count starts at 0.
    int32_t index = dataCursor ? dataIndex : 0;
    for (DES_Data::DataNode* item = start; item; item = item->next, ++index)
    {
        if (NameEquals(item->name, DES_View(name)))
        {
            dataCursor = item;
            dataIndex = index;
            return item;
        }
    }
    // Second half of the circle. With items x, y, z and the cursor on y, a search for "x" fails on
    // y and z above, then matches here with index 0. If start was the first item, nothing is left
    // to visit and the loop ends at once.
    index = 0;
    for (DES_Data::DataNode* item = section->firstData; item && item != start; item = item->next, ++index)
    {
        if (NameEquals(item->name, DES_View(name)))
        {
            dataCursor = item;
            dataIndex = index;
            return item;
        }
    }
    return nullptr;
}

// Uses the same circular search as Section_FindData, over the child sections and with childCursor.
// out is written only on success, which Section_GetSubSection relies on for its fallback.
int32_t DES_Section::Section_FindSection(const MOS_StringTemp& name, DES_Section& out, int32_t mustExist)
{
    // An empty section returns 0 here before mustExist is looked at, whereas the item getters on
    // an empty section still reach Section_CheckData and its error.
    if (!section) return 0;
    DES_Data::SectionNode* start = childCursor ? childCursor : section->firstChild;
    DES_Data::SectionNode* found = nullptr;
    for (DES_Data::SectionNode* child = start; child && !found; child = child->nextSibling)
        if (NameEquals(child->name, DES_View(name))) found = child;
    // The test on found keeps this second walk from running after a hit in the first.
    for (DES_Data::SectionNode* child = section->firstChild; !found && child && child != start;
         child = child->nextSibling)
        if (NameEquals(child->name, DES_View(name))) found = child;
    if (found)
    {
        childCursor = found;
        // The new section begins with its own cursors at its first child and first item, and takes
        // over the file pointer so that its errors can name the file.
        out = DES_Section(found, file);
        return 1;
    }
    if (mustExist && ChecksOn())
    {
        DES_Terminate(u"DesFile Error", u"Section " + Quoted(DES_View(name)) +
                                            u" not found. (Parent section: " + Quoted(section->name) +
                                            u", File: " +
                                            Quoted(file ? DES_View(file->File_GetFullName()) : u"") + u")");
    }
    return 0;
}

// Returns 0 when the item is usable and 1 when it is missing or of another type. Passing DT_NUMOF
// as secondType means no alternative, because it lies just past the real item types.
int32_t DES_Section::Section_CheckData(const DES_Data::DataNode* item, int32_t type,
                                       const MOS_StringTemp& name, int32_t mustExist,
                                       int32_t secondType) const
{
    if (item && (item->type == type || item->type == secondType)) return 0;
    if (mustExist && ChecksOn())
    {
        std::u16string where = u"(Section: " + Quoted(Section_GetName()) + u", File: " +
                               Quoted(file ? DES_View(file->File_GetFullName()) : u"") + u")";
        DES_Terminate(u"DesFile Error", u"Data " + Quoted(DES_View(name)) +
                                            (item ? u" has wrong type. " : u" not found. ") + where);
    }
    return 1;
}

// Accepts a float item too and truncates it, so "count = 3.9" reads as 3.
int32_t DES_Section::Section_GetS32(const MOS_StringTemp& name, int32_t& out, int32_t mustExist)
{
    const auto take = [&out](const DES_Data::DataNode& item)
    { out = item.type == DES_Data::DT_S32 ? item.value.s32 : FloatToS32(item.value.f32); };
    return GetChecked(*this, name, mustExist, DES_Data::DT_S32, DES_Data::DT_F32, take);
}

int32_t DES_Section::Section_GetU32(const MOS_StringTemp& name, uint32_t& out, int32_t mustExist)
{
    // Parser_ToS32 wraps large numbers into the signed range and this cast undoes it: the text
    // 4294967295 is stored as -1 and read back as 4294967295.
    const auto take = [&out](const DES_Data::DataNode& item)
    { out = item.type == DES_Data::DT_S32 ? uint32_t(item.value.s32) : FloatToU32(item.value.f32); };
    return GetChecked(*this, name, mustExist, DES_Data::DT_S32, DES_Data::DT_F32, take);
}

// Keeps the low 16 bits without a range check: 65537 gives 1 and -1 gives 65535. The local value
// is needed because Section_GetS32 writes 32 bits, and it leaves out untouched on failure.
int32_t DES_Section::Section_GetU16(const MOS_StringTemp& name, uint16_t& out, int32_t mustExist)
{
    int32_t value = 0;
    if (!Section_GetS32(name, value, mustExist)) return 0;
    out = uint16_t(value);
    return 1;
}

// Keeps the low 8 bits, so 300 gives 44.
int32_t DES_Section::Section_GetU8(const MOS_StringTemp& name, uint8_t& out, int32_t mustExist)
{
    int32_t value = 0;
    if (!Section_GetS32(name, value, mustExist)) return 0;
    out = uint8_t(value);
    return 1;
}

// Takes integer items only; a float item counts as the wrong type. Any nonzero value becomes 1, so
// callers may compare the result with 1.
int32_t DES_Section::Section_GetBool(const MOS_StringTemp& name, int32_t& out, int32_t mustExist)
{
    return GetChecked(*this, name, mustExist, DES_Data::DT_S32, DES_Data::DT_NUMOF,
                      [&out](const DES_Data::DataNode& item) { out = item.value.s32 != 0 ? 1 : 0; });
}

// Integer items are converted, so "scale = 2" works like "scale = 2.0". Beyond 2^24 a float cannot
// hold every integer: 16777217 becomes 16777216.
int32_t DES_Section::Section_GetF32(const MOS_StringTemp& name, float& out, int32_t mustExist)
{
    const auto take = [&out](const DES_Data::DataNode& item)
    { out = item.type == DES_Data::DT_F32 ? item.value.f32 : float(item.value.s32); };
    return GetChecked(*this, name, mustExist, DES_Data::DT_F32, DES_Data::DT_S32, take);
}

// Numbers are not turned into text: an unquoted 5 is an integer item and fails the type check
// here.
int32_t DES_Section::Section_GetString(const MOS_StringTemp& name, DES_String& out, int32_t mustExist)
{
    return GetChecked(*this, name, mustExist, DES_Data::DT_STRING, DES_Data::DT_NUMOF,
                      [&out](const DES_Data::DataNode& item) { out = item.value.string; });
}

// The order is the component order of a vector, so names[i] goes with out[i] in Section_GetVector.
const char16_t* const* DES_Section::Section_GetAxisNames()
{
    static const char16_t* const names[4] = {u"x", u"y", u"z", u"w"};
    return names;
}

// Accepts two spellings of a vector: one item with exactly count numbers, as in "pos = 1 2 3", or
// a sub-section of that name with the float items x, y, z and w. An item of another type, such as
// two numbers where three are wanted, is passed over and the sub-section is tried.
int32_t DES_Section::Section_GetVector(std::u16string_view name, float* out, int32_t count, int32_t type,
                                       int32_t mustExist)
{
    DES_Data::DataNode* item = Section_FindData(DES_Temp(name));
    if (item && item->type == type)
    {
        for (int32_t i = 0; i < count; ++i) out[i] = item->value.v[i];
        return 1;
    }
    DES_Section sub;
    if (!Section_FindSection(DES_Temp(name), sub, mustExist)) return 0;
    const char16_t* const* axes = Section_GetAxisNames();
    // Each axis is read by itself. One that is absent leaves its out[i] as the caller set it, and
    // the result is still 1 because the sub-section was found.
    for (int32_t i = 0; i < count; ++i) sub.Section_GetF32(axes[i], out[i], mustExist);
    return 1;
}

int32_t DES_Section::Section_GetVector2(const MOS_StringTemp& name, float* out, int32_t mustExist)
{
    return Section_GetVector(DES_View(name), out, 2, DES_Data::DT_VECTOR2, mustExist);
}

int32_t DES_Section::Section_GetVector3(const MOS_StringTemp& name, float* out, int32_t mustExist)
{
    return Section_GetVector(DES_View(name), out, 3, DES_Data::DT_VECTOR3, mustExist);
}

int32_t DES_Section::Section_GetVector4(const MOS_StringTemp& name, float* out, int32_t mustExist)
{
    return Section_GetVector(DES_View(name), out, 4, DES_Data::DT_VECTOR4, mustExist);
}

// Appends the index in plain decimal without padding: "item" and 3 give "item3".
DES_String DES_Section::Section_MakeIndexedName(const MOS_StringTemp& name, int32_t index)
{
    // The longest int32_t text, "-2147483648", has 11 characters, so 16 leave room for the closing
    // zero.
    char digits[16];
    auto r = std::to_chars(digits, digits + sizeof digits, index);
    *r.ptr = 0;
    DES_String out(name);
    out += MOS_CStringTemp(digits);
    return out;
}

int32_t DES_Section::Section_GetIndexedS32(const MOS_StringTemp& name, int32_t index, int32_t& out,
                                           int32_t mustExist)
{
    // The built name is a temporary that lives until the end of this full statement, which covers
    // the whole lookup; the other indexed getters rest on the same rule.
    return Section_GetS32(Section_MakeIndexedName(name, index), out, mustExist);
}

int32_t DES_Section::Section_GetIndexedF32(const MOS_StringTemp& name, int32_t index, float& out,
                                           int32_t mustExist)
{
    return Section_GetF32(Section_MakeIndexedName(name, index), out, mustExist);
}

int32_t DES_Section::Section_GetIndexedBool(const MOS_StringTemp& name, int32_t index, int32_t& out,
                                            int32_t mustExist)
{
    return Section_GetBool(Section_MakeIndexedName(name, index), out, mustExist);
}

int32_t DES_Section::Section_GetIndexedString(const MOS_StringTemp& name, int32_t index, DES_String& out,
                                              int32_t mustExist)
{
    return Section_GetString(Section_MakeIndexedName(name, index), out, mustExist);
}

int32_t DES_Section::Section_GetIndexedVector4(const MOS_StringTemp& name, int32_t index, float* out,
                                               int32_t mustExist)
{
    // Going through Section_GetVector4 keeps the sub-section spelling available for indexed
    // vectors as well.
    return Section_GetVector4(Section_MakeIndexedName(name, index), out, mustExist);
}

int32_t DES_Section::Section_GetIndexedSection(const MOS_StringTemp& name, int32_t index, DES_Section& out,
                                               int32_t mustExist)
{
    return Section_FindSection(Section_MakeIndexedName(name, index), out, mustExist);
}

int32_t DES_Section::Section_HasIndexedData(const MOS_StringTemp& name, int32_t index)
{
    return Section_HasData(Section_MakeIndexedName(name, index));
}

// Any item type counts. The search moves the data cursor, so a getter for the same name straight
// afterwards hits on its first comparison.
int32_t DES_Section::Section_HasData(const MOS_StringTemp& name)
{
    return Section_FindData(name) ? 1 : 0;
}

// Counts upward from index 0 and stops at the first gap: with name0, name1 and name3 the result is
// 2.
int32_t DES_Section::Section_GetNumOfIndexedData(const MOS_StringTemp& name)
{
    int32_t i = 0;
    while (Section_FindData(Section_MakeIndexedName(name, i))) ++i;
    return i;
}

int32_t DES_Section::Section_GetNumOfIndexedSections(const MOS_StringTemp& name)
{
    int32_t i = 0;
    // Only a receiver for the search. mustExist is 0 because the miss that ends the count is
    // normal.
    DES_Section sub;
    while (Section_FindSection(Section_MakeIndexedName(name, i), sub, 0)) ++i;
    return i;
}

// When the section is not found, the result is a copy of this section if fallBack is set,
// otherwise an empty one that fails Section_IsValid. The copy has its own cursors, so searching it
// does not move those of this section.
DES_Section DES_Section::Section_GetSubSection(const MOS_StringTemp& name, int32_t fallBack,
                                               int32_t mustExist)
{
    DES_Section result;
    if (fallBack) result = *this;
    if (Section_IsValid()) Section_FindSection(name, result, mustExist);
    return result;
}

// ---- DES_File ----

DES_File::DES_File()
{
    // Plain double quotes are pair 0; File_SetStringDelimiters with id 0 replaces them.
    m_delimiters.push_back({0, kQuote, kQuote});
}

DES_File::~DES_File()
{
    File_Clear();
}

// The delimiter pairs stay, so they need setting only once for several loads.
void DES_File::File_Clear()
{
    m_data.reset();
    m_fileName.FileName_Clear();
}

// A known id is changed in its place and a new one goes to the end. The order matters, because the
// tokenizer takes the first pair whose opening matches.
void DES_File::File_SetStringDelimiters(int32_t id, const MOS_StringTemp& opening,
                                        const MOS_StringTemp& closing)
{
    for (StringDelimiter& pair : m_delimiters)
    {
        if (pair.id == id)
        {
            pair.opening = DES_View(opening);
            pair.closing = DES_View(closing);
            return;
        }
    }
    m_delimiters.push_back({id, std::u16string(DES_View(opening)), std::u16string(DES_View(closing))});
}

int32_t DES_File::File_ExistsAsDes(const MOS_StringTemp& fileName)
{
    std::u16string binary(fileName.m_Text, size_t(fileName.m_Length));
    binary += u'~';
    const MOS_StringTemp binaryName(binary.data(), int32_t(binary.size()));
    return MOS_FileName_Exists(MOS_MakeFileName(binaryName), 0) ||
                   MOS_FileName_Exists(MOS_MakeFileName(fileName), 0)
               ? 1
               : 0;
}

// Needs m_data to be set, so it is called only after a successful read. A null out is allowed for
// callers that fetch the root later with File_GetRoot.
int32_t DES_File::File_Loaded(DES_Section* out)
{
    if (out) *out = DES_Section(m_data->Data_GetRoot(), this);
    return 1;
}

// A name that already ends in "~" goes straight to the binary reader. Otherwise the binary sibling
// is taken if it exists, unless preferText is set and the text file exists. With only "a.des~" on
// disk, loading "a.des" reads the binary form whatever preferText says.
int32_t DES_File::Load(const MOS_StringTemp& fileName, DES_Section* out, int32_t mustSucceed,
                       int32_t preferText)
{
    if (fileName.m_Length > 0 && fileName.m_Text[fileName.m_Length - 1] == u'~')
        return File_LoadBinary(fileName, out, mustSucceed);
    if (!preferText || !MOS_FileName_Exists(MOS_MakeFileName(fileName), 0))
    {
        DES_String binary = fileName + u"~";
        if (MOS_FileName_Exists(MOS_MakeFileName(binary), 0))
            return File_LoadBinary(binary, out, mustSucceed);
    }
    File_Clear();
    m_fileName.FileName_Set(fileName);
    // A missing optional file is an ordinary outcome and returns without a log line. The name is
    // set before this, so File_GetFullName already gives the attempted file.
    if (!mustSucceed && !MOS_FileName_Exists(MOS_MakeFileName(fileName), 0)) return 0;

    DES_Parser parser;
    m_data = parser.Parse(fileName, m_delimiters);
    if (!m_data)
    {
        std::u16string message = u"Error loading file '" + std::u16string(DES_View(File_GetFullName())) +
                                 u"': " + std::u16string(DES_View(parser.Parser_GetErrorText()));
        // A parse error in an optional file is still logged; it ends the program's run only when
        // the caller required the file and checks are on.
        if (mustSucceed && ChecksOn()) DES_Terminate(u"DES_File::Load()", message);
        DES_LogError("DES_File::Load", message);
        return 0;
    }
    return File_Loaded(out);
}

int32_t DES_File::Load(const uint8_t* buffer, size_t size, const MOS_StringTemp& fileName, DES_Section* out,
                       int32_t mustSucceed)
{
    // Tested before File_Clear, so a null buffer leaves the document loaded earlier in place.
    if (!buffer)
    {
        if (mustSucceed && ChecksOn()) DES_Terminate(u"DES_File::Load()", u"Data pointer must not be NULL");
        return 0;
    }
    File_Clear();
    m_fileName.FileName_Set(fileName);
    DES_Parser parser;
    // Bytes in memory are always parsed as text here; the name serves only for messages.
    m_data = parser.Parse(buffer, size, m_delimiters);
    if (!m_data)
    {
        std::u16string message = u"Error loading file '" + std::u16string(DES_View(File_GetFullName())) +
                                 u"': " + std::u16string(DES_View(parser.Parser_GetErrorText()));
        if (mustSucceed && ChecksOn()) DES_Terminate(u"DES_File::Load()", message);
        DES_LogError("DES_File::Load", message);
        return 0;
    }
    return File_Loaded(out);
}

// Optional load that favours the binary form and returns no section.
int32_t DES_File::Load(const MOS_StringTemp& fileName)
{
    return Load(fileName, nullptr, 0, 0);
}

int32_t DES_File::File_LoadBinary(const MOS_StringTemp& fileName, DES_Section* out, int32_t mustSucceed)
{
    File_Clear();
    m_fileName.FileName_Set(fileName);
    if (!mustSucceed && !MOS_FileName_Exists(MOS_MakeFileName(fileName), 0)) return 0;
    // The document is built aside and moved into m_data only once it is complete, so after a
    // failure m_data is null and File_GetRoot returns 0.
    auto data = std::make_unique<DES_Data>();
    if (!data->LoadBinary(fileName))
    {
        // A damaged file is reported; only a caller that cannot go on without it stops.
        if (mustSucceed && ChecksOn())
            DES_Terminate(DES_View(data->Data_GetErrorWhere()), DES_View(data->Data_GetErrorText()));
        DES_LogError("DES_File::File_LoadBinary", std::u16string(DES_View(data->Data_GetErrorText())) +
                                                      u" (" + std::u16string(DES_View(File_GetFullName())) +
                                                      u")");
        return 0;
    }
    m_data = std::move(data);
    return File_Loaded(out);
}

// Each call gives a fresh section with its cursors at the start, independent of sections handed
// out earlier.
int32_t DES_File::File_GetRoot(DES_Section& out)
{
    if (!m_data || !m_data->Data_GetRoot()) return 0;
    out = DES_Section(m_data->Data_GetRoot(), this);
    return 1;
}
