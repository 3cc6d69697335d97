// JSON documents: a text from outside (one unit per byte, or UTF-16LE), a stored data block behind
// the data envelope, or a description file whose "#include" lines name further files. A document
// that reads must read again from its own written text and write the same text.
#include "data/jsn_file_access.h"
#include "data/jsn_json.h"
#include "files/mos_file_crypt.h"
#include "fuzz_common.h"

#include <cstdlib>

namespace
{
class FuzzFiles : public JSN_FileAccess
{
public:
    explicit FuzzFiles(JSN_Bytes main) : m_Main(std::move(main)) {}
    int FileAccess_ReadContent(const MOS_FileName& name, JSN_Bytes& out) override
    {
        out = ++m_Reads == 1 ? m_Main : JSN_Bytes{'{', '"', 'i', '"', ':', '1', '}'};
        (void)name;
        return 1;
    }
    int FileAccess_WriteContent(const MOS_FileName&, const uint8_t*, int32_t) override { return 0; }
    int FileAccess_Decode(JSN_Bytes& block) override { return MOS_FileCrypt::FileCrypt_Decrypt(block, 0); }

private:
    JSN_Bytes m_Main;
    int m_Reads = 0;
};

void CheckRewrite(const JSN_Json& json)
{
    const JSN_String first = json.Json_WriteToString(1);
    JSN_Json again;
    if (!again.Json_ReadFromString(JSN_ToView(first), 0)) std::abort();
    const JSN_String second = again.Json_WriteToString(1);
    if (!JSN_Equals(JSN_ToView(first), JSN_ToView(second))) std::abort();
    (void)json.Json_WriteToString(0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    FuzzBytes in(data, size);
    const uint8_t mode = in.Byte() % 4;
    const std::vector<uint8_t> rest = in.Rest();
    JSN_Json json;
    int ok = 0;
    if (mode == 0 || mode == 1)
    {
        std::u16string text;
        if (mode == 0)
            text.assign(rest.begin(), rest.end());
        else
            for (size_t i = 0; i + 1 < rest.size(); i += 2) text += char16_t(rest[i] | (rest[i + 1] << 8));
        ok = json.Json_ReadFromString(OS_ToTemp(text), 0);
    }
    else if (mode == 2)
    {
        FuzzFiles files({});
        JSN_Bytes block(rest);
        ok = json.Json_ReadFromData(block, 0, files);
    }
    else
    {
        FuzzFiles files(rest);
        ok = json.Json_ReadFromFile(OS_ToFileName(u"fuzz.json"), 0, files, 1);
    }
    if (ok) CheckRewrite(json);
    return 0;
}
