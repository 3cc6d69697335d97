// Writes a parsed DES document in the binary DES form (version 2), for tests and benchmarks that need
// ".~" files.
#pragma once

#include "data/des_data.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// The header holds totals that are known only after the walk, so the body is gathered in its own
// buffer and appended behind the header.
class DesBinaryEncoder
{
public:
    std::vector<uint8_t> Encode(const DES_Data& data)
    {
        m_Body.clear();
        // Resetting the counts and the body lets one encoder write several documents in turn.
        m_Sections = m_Items = m_Units = 0;
        // Without a root the result is just the 16-byte header: the version and three zero counts.
        if (const DES_Data::SectionNode* root = data.Data_GetRoot())
        {
            Put(m_Body, 1);
            Section(root);
        }
        std::vector<uint8_t> out;
        Put(out, 2);
        Put(out, m_Sections);
        Put(out, m_Items);
        Put(out, m_Units);
        out.insert(out.end(), m_Body.begin(), m_Body.end());
        return out;
    }

private:
    // Lowest byte first, whatever the host's byte order: 2 becomes 02 00 00 00.
    static void Put(std::vector<uint8_t>& out, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    }
    void Float(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Put(m_Body, bits);
    }
    void String(const char16_t* s)
    {
        const std::u16string_view text(s);
        // Counts the terminator and pads to an even number of units, so what follows stays on a
        // 4-byte step: 3 characters give 4 units, 4 give 6, and an empty string 2.
        const uint32_t n = uint32_t(text.size()) + 1 + (text.size() % 2 == 0 ? 1 : 0);
        Put(m_Body, n);
        for (uint32_t i = 0; i < n; ++i)
        {
            const char16_t c = i < text.size() ? text[i] : 0;
            m_Body.push_back(uint8_t(c));
            m_Body.push_back(uint8_t(c >> 8));
        }
        m_Units += n;
    }
    void Section(const DES_Data::SectionNode* s)
    {
        ++m_Sections;
        String(s->name);
        for (const DES_Data::DataNode* d = s->firstData; d; d = d->next)
        {
            ++m_Items;
            // Shifted by one because a 0 in this place ends the item list.
            Put(m_Body, uint32_t(d->type + 1));
            String(d->name);
            switch (d->type)
            {
            case DES_Data::DT_S32:
                Put(m_Body, uint32_t(d->value.s32));
                break;
            case DES_Data::DT_F32:
                Float(d->value.f32);
                break;
            case DES_Data::DT_STRING:
                String(d->value.string);
                break;
            default:
                // The remaining types are taken as vectors numbered in a row from DT_VECTOR2,
                // which writes 2 floats; the next type writes 3.
                for (int i = 0; i < d->type - DES_Data::DT_VECTOR2 + 2; ++i) Float(d->value.v[i]);
            }
        }
        Put(m_Body, 0);
        // Each child is announced by a 1 and written whole, with its own children, before its
        // sibling; the 0 after the loop closes the list.
        for (const DES_Data::SectionNode* c = s->firstChild; c; c = c->nextSibling)
        {
            Put(m_Body, 1);
            Section(c);
        }
        Put(m_Body, 0);
    }

    std::vector<uint8_t> m_Body;
    uint32_t m_Sections = 0, m_Items = 0, m_Units = 0;
};
