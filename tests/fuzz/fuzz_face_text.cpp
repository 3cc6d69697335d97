// Face texts: any text parsed over a small fixed template. The text written afterwards, parsed
// into a new instance, writes back the same.
#include "asset/kinds/sga_face.h"
#include "data/des_file.h"
#include "fuzz_common.h"

#include <string_view>

namespace
{
// Besides an ordinary state of 256 steps, the template has step counts of 0 and of the lowest
// 32-bit integer, which has no positive counterpart, and an element with an empty view.
const char kFaceFuzzTemplate[] = "[FaceTemplate]\n{\nLogo = \"l.png\"\n"
                                 "[Element0]\n{\nName = \"Head\"\n[View]\n{\nB0 = \"a.png\"\nB1 = \"b.png\"\n}\n"
                                 "[State0]\n{\nName = \"cr\"\nMax = 1\nNumOfSteps = 256\n}\n"
                                 "[State1]\n{\nName = \"px\"\nNumOfSteps = 0\n}\n}\n"
                                 "[Element1]\n{\nName = \"hair\"\n[View]\n{\n}\n"
                                 "[State0]\n{\nName = \"cr\"\nNumOfSteps = -2147483648\n}\n}\n}\n";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    // The template is parsed once and the file object kept, as every run takes its root section
    // from it. The length leaves out the literal's closing zero.
    static DES_File* file = []
    {
        auto* f = new DES_File();
        DES_Section root;
        f->Load(reinterpret_cast<const uint8_t*>(kFaceFuzzTemplate), sizeof kFaceFuzzTemplate - 1,
                MOS_StringTemp(u"template.des"), &root, 1);
        return f;
    }();
    DES_Section root;
    file->File_GetRoot(root);
    SGA_Face face;
    face.m_RequestedName = MOS_StringTemp(u"face-template-boy-02");
    auto* faceData = new SGA_Face::Data(SGA_Face::Text(u"/pics/"), SGA_Face::Text(u"en"), face.m_RequestedName);
    if (faceData->Data_LoadTemplate(root) != 0) __builtin_trap();
    face.Asset_SetLoadData(faceData);
    face.Face_CreateInstance(u"me", 256, 256);

    SGA_Face::Text text;
    MOS_StringT_SetFromUTF8(text, reinterpret_cast<const char*>(data), int32_t(size));
    // When the UTF-8 conversion yields nothing from a non-empty input, the raw bytes are used
    // instead, so the parser still gets something to read.
    if (text.StringMemory_IsEmpty() && size > 0)
        text.StringMemory_SetChars(reinterpret_cast<const char*>(data), int32_t(size), 0);
    face.Face_FromString(u"me", text);
    // Changes a state after parsing, so the text written next holds a value set by call as well as
    // parsed ones.
    face.Face_SetStateFraction(u"me", u"Head", u"cr", 0.5f, 1);
    face.Face_CanStepState(u"me", u"Head", u"cr", 1, 1);
    const SGA_Face::Text written = face.Face_ToString(u"me");
    face.Face_CreateInstance(u"copy", 256, 256);
    face.Face_FromString(u"copy", written);
    const SGA_Face::Text again = face.Face_ToString(u"copy");
    // The input itself is not compared, since arbitrary text need not come back as it was. The
    // first written text is the reference: parsed into a fresh instance, it must be written
    // identically.
    if (!MOS_StringTemp(written).StringTemp_IsEqual(MOS_StringTemp(again))) __builtin_trap();
    return 0;
}
