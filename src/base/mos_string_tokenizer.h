// Cuts a wide text into tokens at one separator unit, optionally keeping double-quoted sections whole.
#pragma once

#include "base/con_array.h"
#include "base/mos_string.h"

#include <cstdint>

class MOS_StringTokenizer
{
public:
    MOS_StringTokenizer(const MOS_StringT<24, 1>& text, int32_t quotation, char16_t separator);
    MOS_StringTokenizer(const MOS_StringTokenizer&) = delete;
    MOS_StringTokenizer& operator=(const MOS_StringTokenizer&) = delete;
    virtual ~MOS_StringTokenizer() = default;

    void Tokenizer_SetText(const MOS_StringT<24, 1>& text, int32_t quotation, char16_t separator);

    // 1 with the token in out, 0 when the text is used up; out first receives the default.
    // A quotation without its end is a parse error: logged, and the position goes to the end.
    int GetNextToken(MOS_StringT<24, 1>& out, const MOS_StringT<24, 1>& defaultToken);
    MOS_StringT<24, 1> Tokenizer_NextToken(const MOS_StringT<24, 1>& defaultToken);
    // Restarts at 0 and appends every token (empty ones included); the array's length, or 0 for no text.
    int32_t Tokenizer_GetAllTokens(CON_Array1D<MOS_StringT<24, 1>>& tokens);

    int Tokenizer_GetNextS32(int32_t& out, int32_t defaultValue);
    int Tokenizer_GetNextS64(int64_t& out, int64_t defaultValue);
    int Tokenizer_GetNextF32(float& out, float defaultValue);
    int32_t Tokenizer_NextS32(int32_t defaultValue);
    int64_t Tokenizer_NextS64(int64_t defaultValue);
    float Tokenizer_NextF32(float defaultValue);

    void Tokenizer_GetRest(MOS_StringT<24, 1>& out, int consume);
    void Tokenizer_GetRestSkipSeparators(MOS_StringT<24, 1>& out, int consume);
    // The text inside the quotes that open at start, and the position after the closing quote;
    // the empty string and -1 when the quotation has no end.
    MOS_StringT<24, 1> Tokenizer_ReadQuoted(int32_t start, int32_t& next) const;

    int32_t Tokenizer_GetPosition() const { return m_Position; }
    const MOS_StringT<24, 1>& Tokenizer_GetText() const { return m_Text; }

private:
    // Failure of a quotation without its end: logged once, the rest of the text is skipped.
    void MissingQuotationEnd();

    MOS_StringT<24, 1> m_Text;
    int32_t m_Position = 0;
    int32_t m_Quotation;
    char16_t m_Separator;
};
