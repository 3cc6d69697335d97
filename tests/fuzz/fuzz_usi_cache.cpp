// Compiled layout caches ("x.usi.bin") loaded through the layout loader with the consistency checks
// off, beside a fixed text resource and without a layout text: a damaged cache loads nothing, and
// a tree that loads measures exactly what it then writes.
#include "files/rti_archive.h"
#include "fuzz_usi.h"

#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    USI_Device* device = FuzzUsiSetUp({{"gui/en/f.loc", FuzzUsiTexts()}});
    FuzzScratch::Get().Write("gui/f.usi.bin", data, size);
    {
        USI_File file;
        std::unique_ptr<USI_Node> tree(file.Load(MOS_FileName("gui/f.usi"), 1, 0));
        if (tree)
        {
            RTI_Archive measure(RTI_Archive::MODE_SIZE, nullptr, 0);
            tree->RTI_Serialize(measure);
            std::vector<uint8_t> out(size_t(measure.Archive_GetByteCount()));
            RTI_Archive write(RTI_Archive::MODE_WRITE, out.data(), int64_t(out.size()));
            tree->RTI_Serialize(write);
            if (write.Archive_GetByteCount() != measure.Archive_GetByteCount()) std::abort();
        }
    }
    FuzzUsiForget(device);
    return 0;
}
