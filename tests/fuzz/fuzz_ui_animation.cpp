// Animation nodes read from compiled layout bytes with the consistency checks off: the counts the
// bytes announce are believed only as far as the bytes reach, a bad record leaves no sequence, and
// whatever was read validates, builds its tracks, plays every sequence and writes back what it
// measured.
#include "base/mos_terminate.h"
#include "files/rti_archive.h"
#include "fuzz_common.h"
#include "ui/usi_device.h"
#include "ui/usi_node_animation.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    MOS_CheckFlag = 0;
    static USI_Device* device = []
    {
        auto* d = new USI_Device();
        d->m_ClockFlags = 0; // a stopped clock, set below
        return d;
    }();
    std::vector<uint8_t> bytes(data, data + size);
    {
        USI_Node_Animation node;
        RTI_Archive in(RTI_Archive::MODE_READ, bytes.data(), int64_t(bytes.size()));
        node.RTI_Serialize(in);
        if (in.Archive_IsCorrupt() && !node.SequenceList.empty()) std::abort();
        // Every sequence takes at least 20 bytes, every keyframe 60.
        int64_t keyframes = 0;
        for (const USI_Node_Animation::Sequence* s : node.SequenceList) keyframes += s->Keyframes.Array_GetCount();
        if (int64_t(node.SequenceList.size()) * 20 + keyframes * 60 > int64_t(size)) std::abort();

        node.Validate(1);
        node.CreateResources(1);
        for (const USI_Node_Animation::Sequence* s : node.SequenceList)
        {
            device->m_ClockValue = 1.0f;
            node.StartSequence(s->StateStart, s->StateEnd);
            for (float t : {1.0f, 1.125f, 2.5f, 40.0f})
            {
                device->m_ClockValue = t;
                node.Update();
            }
        }
        node.ReleaseResources();

        RTI_Archive measure(RTI_Archive::MODE_SIZE, nullptr, 0);
        node.RTI_Serialize(measure);
        std::vector<uint8_t> out(size_t(measure.Archive_GetByteCount()));
        RTI_Archive write(RTI_Archive::MODE_WRITE, out.data(), int64_t(out.size()));
        node.RTI_Serialize(write);
        if (write.Archive_GetByteCount() != measure.Archive_GetByteCount()) std::abort();
    }
    device->GarbageCollect();
    return 0;
}
