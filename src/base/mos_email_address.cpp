/*
 * Checks e-mail addresses and domain names and records the outcome as a number, 1 for valid.
 * EMailAddress_Set tests the part before the first "@" itself, then hands the rest to
 * DomainName_Set, which cuts it into labels from right to left. Both setters store the text before
 * judging it, so rejected input stays readable beside its status. The comparisons use that text
 * and the status and leave out the labels, which follow from the text.
 */
#include "base/mos_email_address.h"

namespace
{
bool IsLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
} // namespace

int32_t MOS_DomainName::DomainName_Set(const MOS_StringTemp& text)
{
    m_Text = text;
    m_Labels.Array_Clear();
    const int32_t length = text.m_Length;
    const char16_t* t = text.m_Text;
    // This cap also lets start and length fit the uint8_t fields of Label.
    if (length > 255) return m_Status = 2;
    if (length < 5) return m_Status = 3;
    if (t[0] == u'.') return m_Status = 4;

    int32_t index = 0; // labels scanned so far
    bool uk = false;
    int32_t end = length;
    // Position -1 acts as a dot before the text, so the leftmost label is closed like the others.
    for (int32_t pos = length - 1; pos >= -1; --pos)
    {
        if (pos >= 0 && t[pos] != u'.') continue;
        const int32_t start = pos + 1;
        const int32_t labelLength = end - start;
        if (pos >= 0 && pos + 1 < length && t[pos + 1] == u'.') return m_Status = 12;
        // Which label this is: top-level, second level under "uk", registered name or sub-domain.
        uint8_t kind;
        if (index == 0)
            kind = LABEL_TOP;
        else if (index == 1 && uk)
            kind = LABEL_TOP;
        else if (index == 1 || (index == 2 && uk))
            kind = LABEL_NAME;
        else
            kind = LABEL_SUB;
        bool digitOrDash = false;
        for (int32_t i = start; i < end; ++i)
        {
            const char16_t c = t[i];
            if (IsDigit(c) || c == u'-')
                digitOrDash = true;
            else if (!IsLetter(c))
                return m_Status = index == 0 ? 16 : kind == LABEL_SUB ? 6 : 9;
        }
        if (kind == LABEL_TOP)
        {
            if (labelLength < 2) return m_Status = 15;
            if (index == 0 && labelLength > MAX_TOP_LEVEL) return m_Status = 14;
            if (digitOrDash) return m_Status = 16;
            // The checks above let only letters get here, so OR with 0x20 folds case exactly: "U"
            // 0x55 becomes 0x75.
            if (index == 0 && labelLength == 2 && (t[start] | 0x20) == u'u' && (t[start + 1] | 0x20) == u'k')
                uk = true;
        }
        else if (kind == LABEL_NAME)
        {
            if (labelLength < 2) return m_Status = 8;
        }
        else if (labelLength < 2)
            return m_Status = 5;
        m_Labels.Array_Append(Label{kind, uint8_t(start > 255 ? 255 : start), uint8_t(labelLength)});
        ++index;
        end = pos;
    }
    return m_Status = 1;
}

bool MOS_DomainName::DomainName_Equals(const MOS_DomainName& other) const
{
    return m_Status == other.m_Status &&
           MOS_StringTemp(m_Text).StringTemp_CompareNoCase(MOS_StringTemp(other.m_Text)) == 0;
}

MOS_EMailAddress& MOS_EMailAddress::operator=(const MOS_EMailAddress& other)
{
    // Without this test, self-assignment would clear the labels before copying them.
    if (this == &other) return *this;
    m_Text = other.m_Text;
    m_Domain.m_Text = other.m_Domain.m_Text;
    m_Domain.m_Labels.Array_Clear();
    for (const MOS_DomainName::Label& label : other.m_Domain.m_Labels) m_Domain.m_Labels.Array_Append(label);
    m_Domain.m_Status = other.m_Domain.m_Status;
    m_Status = other.m_Status;
    return *this;
}

int32_t MOS_EMailAddress::EMailAddress_Set(const MOS_StringTemp& text)
{
    m_Text = text;
    // Empties the domain so that an early return below can't leave the previous address's domain
    // behind.
    m_Domain.m_Text = MOS_StringTemp();
    m_Domain.m_Labels.Array_Clear();
    m_Domain.m_Status = 0;
    int32_t at = -1;
    for (int32_t i = 0; i < text.m_Length; ++i)
        if (text.m_Text[i] == u'@')
        {
            at = i;
            break;
        }
    if (text.m_Length == 0 || at < 0) return m_Status = 4;
    if (at == 0) return m_Status = 3;
    if (text.m_Text[at - 1] == u'.') return m_Status = 6;
    for (int32_t i = 0; i < at; ++i)
    {
        const char16_t c = text.m_Text[i];
        if (c == u'.' && i > 0 && text.m_Text[i - 1] == u'.') return m_Status = 7;
        if (!IsLetter(c) && !IsDigit(c) && c != u'-' && c != u'_' && c != u'.') return m_Status = 8;
    }
    const int32_t domain =
        m_Domain.DomainName_Set(MOS_StringTemp(text.m_Text + at + 1, text.m_Length - at - 1));
    // Folds the domain's own code into 9; the exact reason stays in m_Domain.m_Status.
    return m_Status = domain == 1 ? 1 : 9;
}

bool MOS_EMailAddress::EMailAddress_Equals(const MOS_EMailAddress& other) const
{
    return m_Status == other.m_Status && m_Domain.DomainName_Equals(other.m_Domain) &&
           MOS_StringTemp(m_Text).StringTemp_CompareNoCase(MOS_StringTemp(other.m_Text)) == 0;
}
