#include "data/des_data.h"

#include "files/mos_file.h"

#include <cstring>
#include <new>

struct DES_Data::Chunk
{
    Chunk* next;
    size_t capacity;
    size_t used;
};

namespace
{
// Chunks start small for the many short files and grow to 64 KB for large ones.
constexpr size_t kFirstChunkSize = 2 * 1024;
constexpr size_t kChunkSize = 64 * 1024;

size_t AlignUp(size_t v, size_t a)
{
    return (v + a - 1) / a * a;
}

} // namespace

DES_Data::DES_Data() = default;

DES_Data::~DES_Data()
{
    Data_FreeAll();
}

void DES_Data::Data_FreeAll()
{
    // Records live in the chunks (text) or the block (binary): freeing those frees the tree.
    while (m_chunks)
    {
        Chunk* next = m_chunks->next;
        ::operator delete(m_chunks);
        m_chunks = next;
    }
    ::operator delete(m_block);
    m_block = nullptr;
    m_blockSize = m_blockUsed = 0;
    m_root = m_current = nullptr;
    m_frames.clear();
}

void* DES_Data::Data_Allocate(size_t bytes)
{
    constexpr size_t kChunkHeader = (sizeof(Chunk) + 15) / 16 * 16;
    bytes = AlignUp(bytes, 8);
    if (!m_chunks || m_chunks->capacity - m_chunks->used < bytes)
    {
        size_t next = m_chunks ? (m_chunks->capacity + kChunkHeader) * 2 : kFirstChunkSize;
        if (next > kChunkSize) next = kChunkSize;
        size_t capacity = bytes > next - kChunkHeader ? bytes : next - kChunkHeader;
        Chunk* chunk = static_cast<Chunk*>(::operator new(kChunkHeader + capacity));
        chunk->next = m_chunks;
        chunk->capacity = capacity;
        chunk->used = 0;
        m_chunks = chunk;
    }
    void* p = reinterpret_cast<uint8_t*>(m_chunks) + kChunkHeader + m_chunks->used;
    m_chunks->used += bytes;
    return p;
}

const char16_t* DES_Data::Data_CopyText(std::u16string_view text)
{
    char16_t* p = static_cast<char16_t*>(Data_Allocate((text.size() + 1) * sizeof(char16_t)));
    if (!text.empty()) std::memcpy(p, text.data(), text.size() * sizeof(char16_t));
    p[text.size()] = 0;
    return p;
}

void DES_Data::Data_ResetCursor()
{
    m_current = nullptr;
    m_frames.clear();
}

void DES_Data::Data_OpenSection(const MOS_StringTemp& name)
{
    if (!m_root)
    {
        SectionNode* root = static_cast<SectionNode*>(Data_Allocate(sizeof(SectionNode)));
        *root = SectionNode{Data_CopyText(u"ROOT"), nullptr, nullptr, nullptr, nullptr};
        m_root = root;
        m_frames.clear();
        m_frames.push_back({root, nullptr, nullptr});
    }
    else if (m_frames.empty())
    {
        // The cursor was reset on a built document: add below the root again.
        BuildFrame frame{m_root, m_root->firstChild, m_root->firstData};
        while (frame.lastChild && frame.lastChild->nextSibling)
            frame.lastChild = frame.lastChild->nextSibling;
        while (frame.lastData && frame.lastData->next) frame.lastData = frame.lastData->next;
        m_frames.push_back(frame);
    }
    BuildFrame& parent = m_frames.back();
    SectionNode* section = static_cast<SectionNode*>(Data_Allocate(sizeof(SectionNode)));
    *section = SectionNode{Data_CopyText(DES_View(name)), parent.section, nullptr, nullptr, nullptr};
    if (parent.lastChild)
        parent.lastChild->nextSibling = section;
    else
        parent.section->firstChild = section;
    parent.lastChild = section;
    m_frames.push_back({section, nullptr, nullptr});
    m_current = section;
}

void DES_Data::Data_CloseSection()
{
    if (m_frames.size() > 1) m_frames.pop_back();
    if (!m_frames.empty()) m_current = m_frames.back().section;
}

DES_Data::DataNode* DES_Data::Data_NewItem(int32_t type, std::u16string_view name)
{
    DataNode* item = static_cast<DataNode*>(Data_Allocate(sizeof(DataNode)));
    std::memset(item, 0, sizeof(DataNode));
    item->type = type;
    item->name = Data_CopyText(DES_View(name));
    return item;
}

void DES_Data::Data_AppendItem(DataNode* item)
{
    BuildFrame& frame = m_frames.back();
    if (frame.lastData)
        frame.lastData->next = item;
    else
        frame.section->firstData = item;
    frame.lastData = item;
}

DES_Data::DataNode* DES_Data::Data_AddItem(int32_t type, const MOS_StringTemp& name)
{
    if (m_frames.empty()) return nullptr;
    DataNode* item = Data_NewItem(type, DES_View(name));
    Data_AppendItem(item);
    return item;
}

void DES_Data::Data_AddS32(const MOS_StringTemp& name, int32_t value)
{
    if (DataNode* item = Data_AddItem(DT_S32, name)) item->value.s32 = value;
}

void DES_Data::Data_AddF32(const MOS_StringTemp& name, float value)
{
    if (DataNode* item = Data_AddItem(DT_F32, name)) item->value.f32 = value;
}

void DES_Data::Data_AddString(const MOS_StringTemp& name, const MOS_StringTemp& text)
{
    if (DataNode* item = Data_AddItem(DT_STRING, name)) item->value.string = Data_CopyText(DES_View(text));
}

void DES_Data::Data_AddVector2(const MOS_StringTemp& name, const float* v)
{
    if (DataNode* item = Data_AddItem(DT_VECTOR2, name)) std::memcpy(item->value.v, v, 2 * sizeof(float));
}

void DES_Data::Data_AddVector3(const MOS_StringTemp& name, const float* v)
{
    if (DataNode* item = Data_AddItem(DT_VECTOR3, name)) std::memcpy(item->value.v, v, 3 * sizeof(float));
}

void DES_Data::Data_AddVector4(const MOS_StringTemp& name, const float* v)
{
    if (DataNode* item = Data_AddItem(DT_VECTOR4, name)) std::memcpy(item->value.v, v, 4 * sizeof(float));
}

// ---- binary form ----

// Reads the records of one file into the block. Every read is checked against the bytes left
// and every record against the room the header announced before it is stored.
class DES_Data::BinaryReader
{
public:
    BinaryReader(DES_Data& data, const uint8_t* bytes, size_t size)
        : m_data(data), m_p(bytes), m_end(bytes + size)
    {
    }

    bool ReadU32(uint32_t& out)
    {
        if (size_t(m_end - m_p) < 4) return Fail("File corrupt (unexpected end of file)");
        out = uint32_t(m_p[0]) | uint32_t(m_p[1]) << 8 | uint32_t(m_p[2]) << 16 | uint32_t(m_p[3]) << 24;
        m_p += 4;
        return true;
    }

    bool Fail(const char* message)
    {
        if (m_message.empty()) m_message = message;
        return false;
    }

    void SetRoom(uint32_t sections, uint32_t items, uint32_t units)
    {
        uint8_t* block = m_data.m_block;
        m_sections = reinterpret_cast<SectionNode*>(block);
        m_sectionsLeft = sections;
        m_items = reinterpret_cast<DataNode*>(block + size_t(sections) * sizeof(SectionNode));
        m_itemsLeft = items;
        m_units = reinterpret_cast<char16_t*>(block + size_t(sections) * sizeof(SectionNode) +
                                              size_t(items) * sizeof(DataNode));
        m_unitsLeft = units;
    }

    bool Data_ReadString(const char16_t*& out)
    {
        uint32_t n = 0;
        if (!ReadU32(n)) return false;
        if (n == 0) return Fail("File corrupt (string not terminated)");
        if (size_t(m_end - m_p) / 2 < n) return Fail("File corrupt (unexpected end of file)");
        if (n > m_unitsLeft) return Fail("File corrupt (strings invalid)");
        char16_t* units = m_units;
        for (uint32_t i = 0; i < n; ++i) units[i] = char16_t(m_p[2 * i] | m_p[2 * i + 1] << 8);
        if (units[n - 1] != 0) return Fail("File corrupt (string not terminated)");
        m_p += size_t(n) * 2;
        m_units += n;
        m_unitsLeft -= n;
        m_data.m_blockUsed += size_t(n) * sizeof(char16_t);
        m_data.m_numStringUnits += n;
        out = units;
        return true;
    }

    bool ReadFloats(float* v, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            uint32_t bits = 0;
            if (!ReadU32(bits)) return false;
            std::memcpy(&v[i], &bits, sizeof(float));
        }
        return true;
    }

    bool Data_ReadItem(uint32_t typeWord, DataNode*& out)
    {
        if (m_itemsLeft == 0) return Fail("File corrupt (nodes invalid)");
        DataNode* item = m_items++;
        --m_itemsLeft;
        m_data.m_blockUsed += sizeof(DataNode);
        std::memset(item, 0, sizeof(DataNode));
        item->type = int32_t(typeWord - 1);
        if (!Data_ReadString(item->name)) return false;
        bool ok = true;
        switch (item->type)
        {
        case DT_S32:
        {
            uint32_t v = 0;
            ok = ReadU32(v);
            item->value.s32 = int32_t(v);
            break;
        }
        case DT_F32:
            ok = ReadFloats(&item->value.f32, 1);
            break;
        case DT_STRING:
            ok = Data_ReadString(item->value.string);
            break;
        case DT_VECTOR2:
            ok = ReadFloats(item->value.v, 2);
            break;
        case DT_VECTOR3:
            ok = ReadFloats(item->value.v, 3);
            break;
        case DT_VECTOR4:
            ok = ReadFloats(item->value.v, 4);
            break;
        default:
            break;
        }
        if (!ok) return false;
        ++m_data.m_numItems;
        out = item;
        return true;
    }

    // Reads records up to a zero word and links them, in order, into the list that starts at first
    // (read gets each record's leading word).
    template <class Node, class Read> bool Data_ReadList(Node*& first, Node* Node::*next, Read read)
    {
        Node* last = nullptr;
        for (;;)
        {
            uint32_t word = 0;
            if (!ReadU32(word)) return false;
            if (word == 0) return true;
            Node* node = nullptr;
            if (!read(word, node)) return false;
            (last ? last->*next : first) = node;
            last = node;
        }
    }

    // Reads the rest of a section record whose present word was not 0.
    bool Data_ReadSection(SectionNode* parent, int32_t depth, SectionNode*& out)
    {
        if (depth > MAX_SECTION_DEPTH) return Fail("File corrupt (sections nested too deeply)");
        if (m_sectionsLeft == 0) return Fail("File corrupt (sections invalid)");
        SectionNode* section = m_sections++;
        --m_sectionsLeft;
        m_data.m_blockUsed += sizeof(SectionNode);
        *section = SectionNode{nullptr, parent, nullptr, nullptr, nullptr};
        if (!Data_ReadString(section->name)) return false;

        // The items (each led by its type word), then the sections (each led by a present word).
        if (!Data_ReadList(section->firstData, &DataNode::next,
                           [this](uint32_t type, DataNode*& item) { return Data_ReadItem(type, item); }))
            return false;
        if (!Data_ReadList(section->firstChild, &SectionNode::nextSibling,
                           [&](uint32_t, SectionNode*& child)
                           { return Data_ReadSection(section, depth + 1, child); }))
            return false;
        ++m_data.m_numSections;
        out = section;
        return true;
    }

    const std::string& Message() const { return m_message; }

private:
    DES_Data& m_data;
    const uint8_t* m_p;
    const uint8_t* m_end;
    SectionNode* m_sections = nullptr;
    DataNode* m_items = nullptr;
    char16_t* m_units = nullptr;
    uint32_t m_sectionsLeft = 0;
    uint32_t m_itemsLeft = 0;
    uint32_t m_unitsLeft = 0;
    std::string m_message;
};

int32_t DES_Data::LoadBinary(const MOS_StringTemp& fileName)
{
    std::vector<uint8_t> bytes;
    if (!MOS_File::File_ReadContent(MOS_MakeFileName(fileName), bytes))
    {
        Data_FreeAll();
        m_errorWhere = u"DES_Data::LoadBinary()";
        m_errorText = u"Could not read file: " + fileName;
        return 0;
    }
    return Data_ReadBinary(bytes.data(), bytes.size(), fileName);
}

int32_t DES_Data::Data_ReadBinary(const uint8_t* bytes, size_t size, const MOS_StringTemp& fileName)
{
    Data_FreeAll();
    m_numSections = m_numItems = m_numStringUnits = 0;
    m_errorWhere = u"";
    m_errorText = u"";

    BinaryReader reader(*this, bytes, size);
    uint32_t version = 0;
    if (!bytes || !reader.ReadU32(version))
    {
        m_errorWhere = u"DES_Data::LoadBinary()";
        m_errorText = u"Could not read file: " + fileName;
        return 0;
    }
    if (version != 2)
    {
        m_errorWhere = u"DES_Data::LoadBinary: Deprecated binary DES file: " + fileName;
        char versionText[24], sizeText[24];
        std::snprintf(versionText, sizeof versionText, "%u", unsigned(version));
        std::snprintf(sizeText, sizeof sizeText, "%zu", size);
        m_errorText = "Deprecated binary DES file. Version = " + MOS_ConcatPiece(versionText) +
                      ", filesize = " + MOS_ConcatPiece(sizeText);
        return 0;
    }

    uint32_t sections = 0, items = 0, units = 0;
    bool ok = reader.ReadU32(sections) && reader.ReadU32(items) && reader.ReadU32(units);
    // A count the rest of the file cannot hold is refused before anything is allocated:
    // a section record takes at least 16 bytes, an item 8, a string unit 2.
    if (ok)
    {
        size_t rest = size - 16;
        if (sections == 0 || sections > rest / 16)
            ok = reader.Fail("File corrupt (sections invalid)");
        else if (items > rest / 8)
            ok = reader.Fail("File corrupt (nodes invalid)");
        else if (units > rest / 2)
            ok = reader.Fail("File corrupt (strings invalid)");
    }
    if (ok)
    {
        m_blockSize = size_t(sections) * sizeof(SectionNode) + size_t(items) * sizeof(DataNode) +
                      size_t(units) * sizeof(char16_t);
        m_block = static_cast<uint8_t*>(::operator new(m_blockSize));
        m_blockUsed = 0;
        reader.SetRoom(sections, items, units);

        uint32_t present = 0;
        SectionNode* root = nullptr;
        ok = reader.ReadU32(present);
        if (ok && present == 0) ok = reader.Fail("File corrupt (no root section)");
        if (ok) ok = reader.Data_ReadSection(nullptr, 0, root);
        if (ok)
        {
            root->parent = nullptr;
            root->nextSibling = nullptr;
            m_root = root;
            if (m_numSections != sections)
                ok = reader.Fail("File corrupt (sections invalid)");
            else if (m_numItems != items)
                ok = reader.Fail("File corrupt (nodes invalid)");
            else if (m_numStringUnits != units)
                ok = reader.Fail("File corrupt (strings invalid)");
            else if (m_blockUsed != m_blockSize)
                ok = reader.Fail("File corrupt (buffer size mismatch)");
        }
    }
    if (!ok)
    {
        Data_FreeAll();
        m_errorWhere = u"DES_Data::LoadBinary";
        m_errorText = MOS_CStringTemp(reader.Message().c_str());
        return 0;
    }
    return 1;
}
