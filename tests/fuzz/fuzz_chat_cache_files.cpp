// The private-chat store's cache files, read where the store reads them (the platform object's
// roaming folder below a private HOME). The first byte picks the file (bit 0: the headers file of
// own user 7, else the thread file of partner 12) and whether the rest gets its CRC-32 trailer
// (bit 1); files without a matching trailer are read up to their last whole record.
#include "chat/chat_proxy.h"
#include "files/mos_file_crc.h"
#include "fuzz_common.h"

#include <string>
#include <vector>

using Text = MOS_StringT<24, 1>;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size < 1) return 0;
    FuzzHomePlatform();
    std::vector<uint8_t> content(data + 1, data + size);
    if (data[0] & 2)
    {
        const uint32_t crc = MOS_FileCRC::FileCRC_Compute(content.data(), content.size());
        for (int i = 0; i < 4; ++i) content.push_back(uint8_t(crc >> (8 * i)));
    }
    ChatProxy store;
    store.ChatProxy_SetOwnUser({7, Text(u"ann"), Text(u"Ann"), Text()});
    ChatProxy::ChatThread probe;
    probe.partner.m_Id = 12;
    const MOS_FileName headers = store.ChatProxy_GetHeadersFileName();
    const MOS_FileName thread = store.ChatProxy_GetThreadFileName(probe);
    FuzzPutFile(data[0] & 1 ? headers : thread, content.data(), content.size());
    store.ChatProxy_LoadHeaders();
    int32_t total = store.ChatProxy_GetEntryCount(12);
    for (int32_t i = 0; i < total; ++i) store.ChatProxy_GetEntryId(12, i);
    store.ChatProxy_HasUnread(12);
    std::error_code ec;
    std::filesystem::remove(port::kernel::NativePath(OS_FullName(headers)), ec);
    std::filesystem::remove(port::kernel::NativePath(OS_FullName(thread)), ec);
    return 0;
}
