// Face templates: a "template.des" text read into face data. A template that loads gets a face
// instance, whose text is written and parsed back (element names with ";" or repeated names need
// not survive that); every element has its empty view, and every colour grid is sampled and
// searched.
#include "asset/kinds/sga_face.h"
#include "data/des_file.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    DES_File file;
    DES_Section root;
    if (!file.Load(data, size, MOS_StringTemp(u"template.des"), &root, 0)) return 0;
    SGA_Face face;
    face.m_RequestedName = MOS_StringTemp(u"face-template-boy-02");
    auto* faceData = new SGA_Face::Data(SGA_Face::Text(u"/pics/"), SGA_Face::Text(u"en"), face.m_RequestedName);
    if (faceData->Data_LoadTemplate(root) != 0)
    {
        delete faceData;
        return 0;
    }
    face.Asset_SetLoadData(faceData);
    for (const SGA_Face::Element& element : faceData->m_Elements)
    {
        if (!element.m_EmptyView) __builtin_trap();
        for (float u : {0.0f, 0.3f, 1.0f}) element.m_Colors.ColorGrid_Sample(u, 1.0f - u);
        face.Face_FindNearestColor(element.m_Name, {0.5f, 0.5f, 0.5f, 1.0f});
    }
    for (int32_t i = 0; i < face.Face_GetNumOfElements(0); ++i) face.Face_GetElementIndexOfEditorIndex(i);
    face.Face_CreateInstance(u"me", 256, 256);
    const SGA_Face::Text text = face.Face_ToString(u"me");
    face.Face_ResetInstance(u"me");
    face.Face_FromString(u"me", text);
    face.Face_ToString(u"me");
    return 0;
}
