/*
 * Builds depot files in memory and gathers their items from folders on disk. Pack_CollectFolders
 * reads each folder through Pack_CollectFolder, which on request turns DES texts into binary with
 * Pack_DesToBinary; Pack_Build then takes a list of items and keeps its order. A depot is a
 * 92-byte header, one 16-byte record per item, a string table and the data area, with numbers
 * stored low byte first. The header checksum has to be taken before the data is appended, and the
 * envelope goes on last, over the finished bytes.
 */
#include "pack_writer.h"

#include "data/des_data.h"
#include "data/des_file.h"
#include "data/des_parser.h"
#include "files/mos_file_crc.h"
#include "files/mos_file_crypt.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace
{
// Overwrites two bytes in place, low byte first, so 0x1234 becomes 34 12. The buffer must already
// reach past at + 1, since nothing is grown here.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void Append32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Appends a string reversed with its NUL; returns its offset in the table.
uint32_t AddReversed(std::vector<uint8_t>& table, const std::string& text)
{
    const uint32_t at = uint32_t(table.size());
    for (auto it = text.rbegin(); it != text.rend(); ++it) table.push_back(uint8_t(*it));
    table.push_back(0);
    return at;
}

// Collects the body of a binary DES and the three counts that stand in front of it. The counts are
// final only when Section has returned for the root, so the body has to be built before the
// header.
struct DesBinary
{
    std::vector<uint8_t> body;
    uint32_t sections = 0, items = 0, units = 0;

    void F32(float f)
    {
        uint32_t bits;
        // Copies the bit pattern; a cast to an integer would convert the value and drop its
        // fraction.
        std::memcpy(&bits, &f, 4);
        Append32(body, bits);
    }
    // A string with its terminating unit, padded to an even count.
    void Str(const char16_t* s)
    {
        const std::u16string_view v(s);
        // n is even and leaves room for at least one zero unit: "abc" gives 3 + 1 = 4, "ab" gives
        // 2 + 1 + 1 = 4 and an empty string gives 2. The stored length and the units total both
        // include these zeros.
        const uint32_t n = uint32_t(v.size()) + 1 + (v.size() % 2 == 0 ? 1 : 0);
        Append32(body, n);
        for (uint32_t i = 0; i < n; ++i)
        {
            const char16_t c = i < v.size() ? v[i] : 0;
            body.push_back(uint8_t(c));
            body.push_back(uint8_t(c >> 8));
        }
        units += n;
    }
    // Writes a section and, by recursion, everything below it: the word 1, the name, the items, a
    // 0, the child sections and a last 0. The lists carry no count; each ends at the 0 that stands
    // where another item's tag or another child's 1 would be.
    void Section(const DES_Data::SectionNode* s)
    {
        ++sections;
        Append32(body, 1);
        Str(s->name);
        for (const DES_Data::DataNode* d = s->firstData; d; d = d->next)
        {
            ++items;
            // The + 1 keeps a type numbered 0 apart from the 0 that ends the item list.
            Append32(body, uint32_t(d->type) + 1);
            Str(d->name);
            switch (d->type)
            {
            case DES_Data::DT_S32:
                Append32(body, uint32_t(d->value.s32));
                break;
            case DES_Data::DT_F32:
                F32(d->value.f32);
                break;
            case DES_Data::DT_STRING:
                Str(d->value.string);
                break;
            default:
                // The vector's size follows from its type number: DT_VECTOR2 gives 0 + 2 = 2
                // floats, the next higher number gives 3.
                for (int i = 0; i < d->type - DES_Data::DT_VECTOR2 + 2; ++i) F32(d->value.v[i]);
            }
        }
        Append32(body, 0);
        for (const DES_Data::SectionNode* c = s->firstChild; c; c = c->nextSibling) Section(c);
        Append32(body, 0);
    }
};
} // namespace

std::vector<uint8_t> Pack_Build(const std::vector<PackItem>& items, const PackOptions& options)
{
    if (items.empty()) return {};
    const uint32_t n = uint32_t(items.size());
    // String table: offset 0 is never a folder; each name is preceded by 2 free bytes.
    std::vector<uint8_t> table(1, 0);
    std::map<std::string, uint32_t> folders;
    std::vector<uint8_t> records(size_t(n) * 16);
    uint32_t dataSize = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const std::string& path = items[i].path;
        const size_t cut = path.find_last_of("\\/");
        const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
        const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
        // Stays 0 for an item without a folder, which is why the table starts with a filler byte.
        // Items whose folder text is identical share one entry; a different case or separator
        // makes a new one.
        uint32_t folderOffset = 0;
        if (!folder.empty())
        {
            auto it = folders.find(folder);
            if (it == folders.end()) it = folders.emplace(folder, AddReversed(table, folder)).first;
            folderOffset = it->second;
        }
        // The record points at the two free bytes, not at the name. For a single item "a\b.txt"
        // the folder lies at 1 and takes 2 bytes, so nameOffset is 3 and the reversed name starts
        // at 5.
        const uint32_t nameOffset = uint32_t(table.size());
        table.push_back(0);
        table.push_back(0);
        AddReversed(table, name);
        Put32(records, i * 16 + 0, uint32_t(items[i].bytes.size()));
        // Relative to the start of the data area: the sum of the sizes of the items before this
        // one.
        Put32(records, i * 16 + 4, dataSize);
        Put32(records, i * 16 + 8, nameOffset);
        Put32(records, i * 16 + 12, folderOffset);
        dataSize += uint32_t(items[i].bytes.size());
    }
    // With the single item "a\b.txt" the table has 1 + 2 + 2 + 6 = 11 bytes, so the data starts at
    // 92 + 16 + 11 = 119.
    const uint32_t dataStart = 92 + n * 16 + uint32_t(table.size());
    std::vector<uint8_t> out(92, 0);
    Put16(out, 0, 5);
    Put16(out, 2, options.subVersion);
    std::memcpy(out.data() + 4, "tarvo pack", 10);
    Put32(out, 68, 0xFFFFFFFFu);
    Put32(out, 72, 0xFFFFFFFFu);
    Put32(out, 76, n);
    Put32(out, 84, dataStart);
    Put32(out, 88, dataStart + dataSize);
    out.insert(out.end(), records.begin(), records.end());
    out.insert(out.end(), table.begin(), table.end());
    // Covers header, records and table while the field at 72 still holds 0xFFFFFFFF; the result
    // then replaces that value. Checking it means putting 0xFFFFFFFF back first. Any later change
    // to these bytes would make the stored value wrong.
    const uint32_t headerCrc = MOS_FileCRC::FileCRC_Compute(out.data(), out.size());
    Put32(out, 72, headerCrc);
    for (const PackItem& item : items) out.insert(out.end(), item.bytes.begin(), item.bytes.end());
    // Runs over the data area alone but continues from headerCrc, so it depends on the header as
    // well. These 4 bytes lie behind the end offset stored at 88.
    if (options.subVersion == 1)
        Append32(out, MOS_FileCRC::FileCRC_Update(out.data() + dataStart, dataSize, headerCrc));
    if (options.envelope != 0 && !MOS_FileCrypt::FileCrypt_Encrypt(out, options.envelope)) return {};
    return out;
}

std::vector<uint8_t> Pack_DesToBinary(const std::vector<uint8_t>& text, std::string& error)
{
    DES_Parser parser;
    const DES_File defaults; // the standard string delimiters
    std::unique_ptr<DES_Data> data =
        parser.Parse(text.data(), text.size(), defaults.File_GetStringDelimiters());
    if (!data || !data->Data_GetRoot())
    {
        const DES_String message = parser.Parser_GetErrorText();
        error.clear();
        for (int32_t i = 0; i < message.StringMemory_GetLength(); ++i)
            error += char(message.StringMemory_GetText()[i]);
        return {};
    }
    DesBinary b;
    b.Section(data->Data_GetRoot());
    std::vector<uint8_t> out;
    Append32(out, 2);
    Append32(out, b.sections);
    Append32(out, b.items);
    Append32(out, b.units);
    // A successful result has at least the 16 header bytes, so callers can take an empty one as
    // failure.
    out.insert(out.end(), b.body.begin(), b.body.end());
    return out;
}

bool Pack_CollectFolder(const std::string& folder, bool desBinary, std::vector<PackItem>& items,
                        std::string& error, const std::vector<std::string>& exclude)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        // Names are compared at depth 0 only, so a deeper folder of the same name is still read.
        // Without disable_recursion_pending the continue would skip just the entry and the
        // iterator would still descend into it.
        if (it.depth() == 0 && it->is_directory() &&
            std::find(exclude.begin(), exclude.end(), it->path().filename().string()) != exclude.end())
        {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) files.push_back(it->path());
    }
    if (ec)
    {
        error = "cannot list " + folder + ": " + ec.message();
        return false;
    }
    // Directory iteration has no specified order; sorting makes the item order repeatable.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
    {
        // Read in blocks: a character at a time, the test programs' depots of the whole content
        // took seconds each.
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes;
        char block[1 << 16];
        // The last, short read fails but still delivers bytes, which gcount catches: 70000 bytes
        // arrive as 65536 and then 4464.
        while (in.read(block, sizeof block) || in.gcount() > 0)
            bytes.insert(bytes.end(), block, block + in.gcount());
        // A file that did not open never reaches end of file, so it is reported here too, while an
        // empty file passes and becomes an item without bytes.
        if (in.bad() || !in.eof())
        {
            error = "cannot read " + file.string();
            return false;
        }
        std::string path = fs::relative(file, folder).generic_string();
        std::replace(path.begin(), path.end(), '/', '\\');
        if (desBinary && path.size() > 4 && path.compare(path.size() - 4, 4, ".des") == 0)
        {
            std::string why;
            bytes = Pack_DesToBinary(bytes, why);
            if (bytes.empty())
            {
                error = file.string() + ": " + why;
                return false;
            }
            path += '~';
        }
        items.push_back({path, std::move(bytes)});
    }
    return true;
}

bool Pack_CollectFolders(const std::vector<std::string>& folders, bool desBinary,
                         std::vector<PackItem>& items, std::string& error,
                         const std::vector<std::string>& exclude)
{
    // Items are gathered here first, so the caller's list stays untouched when anything fails.
    std::vector<PackItem> all;
    std::vector<size_t> origin; // folder of each item
    for (size_t f = 0; f < folders.size(); ++f)
    {
        if (!Pack_CollectFolder(folders[f], desBinary, all, error, exclude)) return false;
        // Only the newly added places get f: 3 items from the first folder and 2 from the second
        // give 0, 0, 0, 1, 1.
        origin.resize(all.size(), f);
    }
    // Depot lookups lower A-Z, so names that differ only in case are the same item.
    auto key = [](const std::string& path)
    {
        std::string k = path;
        for (char& c : k)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return k;
    };
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorting indices keeps all and origin matched, and brings equal keys next to each other, so
    // comparing neighbours finds every duplicate. Being stable, it leaves the earlier folder's
    // item first, which the message relies on.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return key(all[a].path) < key(all[b].path); });
    for (size_t i = 1; i < order.size(); ++i)
        if (key(all[order[i - 1]].path) == key(all[order[i]].path))
        {
            const size_t a = order[i - 1], b = order[i];
            if (origin[a] == origin[b])
                error = all[a].path + " and " + all[b].path + " differ only in letter case in " +
                        folders[origin[a]];
            else
                error = all[b].path + " is in both " + folders[origin[a]] + " and " + folders[origin[b]];
            return false;
        }
    // Moving empties the paths in all, so it has to wait until the duplicate check is done.
    for (size_t i : order) items.push_back(std::move(all[i]));
    return true;
}
