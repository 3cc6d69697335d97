// Database files: the configuration and the packed databases are DES files of node records whose
// values the value nodes read from text (integers, floats, vectors, texts, addresses, references,
// date-times, the configuration stamps). The first byte picks the reading (bit 0: text preferred;
// bit 1: a maximum age, so stamped entries may expire), the rest is the file. Every row read is
// then written as text and read back.
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "fuzz_common.h"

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size < 1) return 0;
    const std::string file = FuzzScratch::Get().Write("data.des", data + 1, size - 1);
    DAB_Factory factory;
    DAB_DataBase base(MOS_StringTemp(u"fuzz"), &factory);
    factory.m_DataBase.Reference_Assign(&base);
    DAB_Node* root = base.DataBase_GetRoot();
    const int64_t maximumAge = data[0] & 2 ? 3600 : 0;
    if (!base.DataBase_Load(MOS_StringT<24, 1>(FuzzWiden(file).c_str()), data[0] & 1, root, maximumAge)) return 0;
    Rows(root, 0);
    factory.Factory_GarbageCollect();
    return 0;
}
