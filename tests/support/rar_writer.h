// RAR archives for tests, written in the RAR 4 block layout with stored (uncompressed) entries:
// marker block, archive header, one file header per entry (method 0x30) followed by its data,
// end-of-archive block. Header CRCs are the low 16 bits of the CRC-32 of the header from its
// type byte on; the file CRC is the CRC-32 of the data.
#pragma once

#include "files/mos_file_crc.h"

#include <cstdint>
#include <string>
#include <vector>

struct RarEntry
{
    std::string name;
    std::string data;
    bool encrypted = false;
};

class RarWriter
{
public:
    RarWriter()
    {
        const uint8_t marker[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
        m_Bytes.assign(marker, marker + sizeof marker);
        Block(0x73, 0x0000, {0, 0, 0, 0, 0, 0}); // archive header: reserved fields
    }
    // Returns the offset of the entry's header.
    size_t File(const RarEntry& e)
    {
        std::vector<uint8_t> body;
        auto u32 = [&](uint32_t v)
        {
            for (int i = 0; i < 4; ++i) body.push_back(uint8_t(v >> (8 * i)));
        };
        u32(uint32_t(e.data.size())); // packed size
        u32(uint32_t(e.data.size())); // unpacked size
        body.push_back(2);            // host: Windows
        u32(RarCrc32(reinterpret_cast<const uint8_t*>(e.data.data()), e.data.size()));
        u32(0x5A8C6000u);     // DOS date and time
        body.push_back(20);   // version needed
        body.push_back(0x30); // method: store
        body.push_back(uint8_t(e.name.size()));
        body.push_back(uint8_t(e.name.size() >> 8));
        u32(0x20); // attributes: archive
        body.insert(body.end(), e.name.begin(), e.name.end());
        const size_t at = m_Bytes.size();
        Block(0x74, uint16_t(0x8000 | (e.encrypted ? 0x04 : 0)), body);
        m_Bytes.insert(m_Bytes.end(), e.data.begin(), e.data.end());
        return at;
    }
    std::vector<uint8_t> Finish()
    {
        Block(0x7B, 0x4000, {});
        return m_Bytes;
    }

private:
    static uint32_t RarCrc32(const uint8_t* p, size_t n)
    {
        return ~MOS_FileCRC::FileCRC_Compute(p, n); // zlib's CRC-32
    }
    void Block(uint8_t type, uint16_t flags, const std::vector<uint8_t>& body)
    {
        const uint16_t size = uint16_t(7 + body.size());
        std::vector<uint8_t> h = {type, uint8_t(flags), uint8_t(flags >> 8), uint8_t(size),
                                  uint8_t(size >> 8)};
        h.insert(h.end(), body.begin(), body.end());
        const uint32_t crc = RarCrc32(h.data(), h.size());
        m_Bytes.push_back(uint8_t(crc));
        m_Bytes.push_back(uint8_t(crc >> 8));
        m_Bytes.insert(m_Bytes.end(), h.begin(), h.end());
    }
    std::vector<uint8_t> m_Bytes;
};

// The bytes of an archive of the entries; with damageEntry the header CRC of that entry fails.
inline std::vector<uint8_t> RarArchive(const std::vector<RarEntry>& entries, int damageEntry = -1)
{
    RarWriter w;
    size_t damaged = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const size_t at = w.File(entries[i]);
        if (int(i) == damageEntry) damaged = at;
    }
    std::vector<uint8_t> bytes = w.Finish();
    if (damageEntry >= 0) bytes[damaged + 7] ^= 0xFF; // a size byte: the header CRC fails
    return bytes;
}
