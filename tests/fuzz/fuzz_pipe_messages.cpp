// The byte stream a second instance writes into the local pipe, cut into messages as the pipe
// thread reads it: the first byte seeds the sizes of the reads (1 to 1,024 bytes), the rest is the
// stream; its end is the client closing its end. Every message taken must be the units of the
// stream up to a zero unit, within the read size, and in the order written.
#include "fuzz_common.h"
#include "protocol/anw_named_pipe.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size < 1) return 0;
    uint32_t seed = data[0] * 2654435761u + 1;
    const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);
    NET_StringQueue queue;
    std::string bytes;
    bool dropped = false;
    for (size_t at = 0; at < stream.size();)
    {
        seed = seed * 1103515245u + 12345u;
        const size_t read = std::min<size_t>(stream.size() - at, 1 + (seed >> 8) % ANW_NamedPipe::MESSAGE_BYTES);
        bytes.append(stream, at, read);
        at += read;
        if (!ANW_NamedPipe::TakeMessages(bytes, queue))
        {
            dropped = true;
            break;
        }
    }
    if (!dropped && !bytes.empty())
    {
        bytes.append(2, '\0');
        ANW_NamedPipe::TakeMessages(bytes, queue);
    }
    // The messages, each with its zero unit, read back the stream from its start.
    std::string closed = stream;
    closed.append(2, '\0');
    size_t at = 0;
    while (queue.StringQueue_GetCount() > 0)
    {
        const MOS_StringT<24, 1> message = queue.StringQueue_Pop();
        const int32_t n = message.StringMemory_GetLength();
        if (size_t(n + 1) * 2 > size_t(ANW_NamedPipe::MESSAGE_BYTES)) std::abort();
        for (int32_t i = 0; i <= n; ++i, at += 2)
        {
            const char16_t unit = i < n ? message[i] : u'\0';
            if (unit == 0 && i < n) std::abort();
            if (at + 1 >= closed.size() || closed[at] != char(unit & 0xFF) || closed[at + 1] != char(unit >> 8))
                std::abort();
        }
    }
    return 0;
}
