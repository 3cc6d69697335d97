// Lines from the transport: the status check, the signature check (of the line as given, and of the
// input signed with the key so that the body is reached), the "ZIP " and "c " containers, and the
// masking of secrets for the log.
#include "fuzz_common.h"
#include "protocol/anw_protocol_line.h"

namespace
{
using Line = MOS_StringT<24, 1>;

Line Units(const char* bytes, size_t size)
{
    Line s;
    s.StringMemory_SetChars(bytes, int32_t(size), 0);
    return s;
}

void Unpack(const Line& message)
{
    Line text;
    if (ANW_Line_Unpack(message, text) != ANW_LINE_CONTAINER) return;
    // The container's lines, as the marshaller splits them.
    const char16_t* p = text.StringMemory_GetText();
    const int32_t n = text.StringMemory_GetLength();
    int32_t start = 0;
    for (int32_t i = 0; i <= n && start < n; ++i)
        if (i == n || p[i] == u'\n')
        {
            Line part;
            part.StringMemory_SetWide(p + start, i - start, 0);
            Line inner;
            ANW_Line_Unpack(part, inner);
            ANW_MaskSecrets(part);
            start = i + 1;
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    const char* bytes = reinterpret_cast<const char*>(data);
    const Line line = Units(bytes, size);
    ANW_Line_IsStatusLine(line);
    ANW_MaskSecrets(line);
    Line message;
    if (ANW_Line_Verify(line, message)) Unpack(message);

    char tag[8];
    ANW_GetMessageKey()->MessageKey_Tag(bytes, size, tag);
    std::string signedLine(tag, 8);
    signedLine += ' ';
    signedLine.append(bytes, size);
    Line verified;
    if (ANW_Line_Verify(Units(signedLine.data(), signedLine.size()), verified))
    {
        ANW_MaskSecrets(verified);
        Unpack(verified);
    }
    Unpack(line);
    return 0;
}
