// Database files: the configuration and the packed databases are DES files of node records whose
// values the value nodes read from text (integers, floats, vectors, texts, addresses, references,
// date-times, the configuration stamps). The first byte picks the reading (bit 0: text preferred;
// bit 1: a maximum age, so stamped entries may expire), the rest is the file. Every row read is
// then written as text and read back, the tree is saved, and the saved file loads again.
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "fuzz_common.h"

#include <cstdlib>
#include <vector>

namespace
{
void Rows(DAB_Node* node, int depth)
{
    if (!node || depth > 64) return;
    for (int32_t row = 0; row < node->Value_GetCount() && row < 64; ++row)
    {
        const DAB_Text text = node->Value_GetAsText(row);
        node->Value_SetFromText(row, text);
    }
    for (int32_t i = 0; i < node->Node_GetNumOfChildren(); ++i) Rows(node->Node_GetChildAt(i), depth + 1);
}

MOS_StringT<24, 1> Path(const std::string& path)
{
    return MOS_StringT<24, 1>(FuzzWiden(path).c_str());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size < 1) return 0;
    FuzzScratch& scratch = FuzzScratch::Get();
    scratch.Clear();
    const std::string file = scratch.Write("data.des", data + 1, size - 1);
    DAB_Factory factory;
    DAB_DataBase base(MOS_StringTemp(u"fuzz"), &factory);
    factory.m_DataBase.Reference_Assign(&base);
    DAB_Node* root = base.DataBase_GetRoot();
    const int64_t maximumAge = data[0] & 2 ? 3600 : 0;
    if (!base.DataBase_Load(Path(file), data[0] & 1, root, maximumAge)) return 0;
    Rows(root, 0);
    const std::string saved = scratch.Path("saved.des");
    if (root->Node_GetNumOfChildren() > 0 &&
        base.DataBase_SaveNode(root->Node_GetChildAt(0), Path(saved), MOS_StringTemp(u""), 0))
    {
        DAB_Factory again;
        DAB_DataBase reread(MOS_StringTemp(u"again"), &again);
        again.m_DataBase.Reference_Assign(&reread);
        if (!reread.DataBase_Load(Path(saved), 1, reread.DataBase_GetRoot(), 0)) std::abort();
    }
    factory.Factory_GarbageCollect();
    return 0;
}
