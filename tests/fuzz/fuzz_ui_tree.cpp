// Compiled UI trees: a window read from archive bytes with the consistency checks off holds no more
// than its bytes announce, and measures exactly what it then writes.
#include "base/mos_terminate.h"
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
    std::vector<uint8_t> bytes(data, data + size);
    {
        USI_Node_Window window;
        RTI_Archive in(RTI_Archive::MODE_READ, bytes.data(), int64_t(bytes.size()));
        window.RTI_Serialize(in);
        RTI_Archive measure(RTI_Archive::MODE_SIZE, nullptr, 0);
        window.RTI_Serialize(measure);
        std::vector<uint8_t> out(size_t(measure.Archive_GetByteCount()));
        RTI_Archive write(RTI_Archive::MODE_WRITE, out.data(), int64_t(out.size()));
        window.RTI_Serialize(write);
        if (write.Archive_GetByteCount() != measure.Archive_GetByteCount()) std::abort();
        // A whole record holds no more nodes than its bytes can.
        if (!in.Archive_IsCorrupt() && uint64_t(USI_Node::GetNodeCount()) > size / 60 + 1) std::abort();
    }
    device->GarbageCollect();
    return 0;
}
