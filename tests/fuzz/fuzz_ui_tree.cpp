// UI trees from a compiled record (first byte even) or from the "UIFile" section of layout text
// (odd), read with the consistency checks off: a record holds no more nodes than its bytes can, and
// every tree read measures exactly what it then writes.
#include "base/mos_terminate.h"
#include "data/des_file.h"
#include "files/rti_archive.h"
#include "fuzz_common.h"
#include "ui/usi_device.h"
#include "ui/usi_node_window.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    MOS_CheckFlag = 0;
    static USI_Device* device = new USI_Device();
    if (size == 0) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    {
        USI_Node_Window window;
        if (data[0] & 1)
        {
            DES_File file;
            DES_Section root, layout;
            if (file.Load(bytes.data(), bytes.size(), u"fuzz.usi", &root, 0) &&
                root.Section_FindSection(u"UIFile", layout, 0))
                window.Load(layout, nullptr);
        }
        else
        {
            RTI_Archive in(RTI_Archive::MODE_READ, bytes.data(), int64_t(bytes.size()));
            window.RTI_Serialize(in);
            // Every node needs at least its name's count and its 56 bytes of fields.
            if (!in.Archive_IsCorrupt() && uint64_t(USI_Node::GetNodeCount()) > bytes.size() / 60 + 1)
                std::abort();
        }
        RTI_Archive measure(RTI_Archive::MODE_SIZE, nullptr, 0);
        window.RTI_Serialize(measure);
        std::vector<uint8_t> out(size_t(measure.Archive_GetByteCount()));
        RTI_Archive write(RTI_Archive::MODE_WRITE, out.data(), int64_t(out.size()));
        window.RTI_Serialize(write);
        if (write.Archive_GetByteCount() != measure.Archive_GetByteCount()) std::abort();
    }
    device->GarbageCollect();
    return 0;
}
