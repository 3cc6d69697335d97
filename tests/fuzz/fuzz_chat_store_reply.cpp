// Replies and pushes that the private-chat store decodes: the input is the api name, a NUL and the
// reply body. The store, with a few threads, decodes it, then answers the web application's history
// and thread requests and hands its unread entries on (no files: no platform object).
#include "chat/chat_proxy.h"
#include "fuzz_common.h"
#include "protocol/anw_marshaler_base.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
using Text = MOS_StringT<24, 1>;

class FuzzConnection : public ANW_Marshaler_Base
{
public:
    FuzzConnection() : ANW_Marshaler_Base(nullptr) {}
    int ProcessMessage(const Text&) override { return 1; }
    void Marshaler_SendLogin() override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    std::u16string texts[2];
    FuzzSplitAtNul(data, size, texts);
    const Text name(MOS_StringTemp(texts[0].data(), int32_t(texts[0].size())));
    const Text body(MOS_StringTemp(texts[1].data(), int32_t(texts[1].size())));
    FuzzConnection connection;
    ChatProxy store;
    store.ChatProxy_SetOwnUser({7, Text(u"ann"), Text(u"Ann"), Text()});
    store.ChatProxy_Start(&connection);
    store.ChatProxy_AddEntry(12, {5, 12, 100, Text(u"{}")});
    store.ProcesssChatMessages(&connection, name, body);
    store.ProcesssChatMessages(&connection, Text(u"chat_presence_get_history"), body);
    store.ChatProxy_SetAnswerSink([](uint64_t, const Text&, const Text&) {});
    store.SPA_ParseMessage(1, Text(u"chat_presence_get_history"), Text(u"{\"max_entries_per_thread\":3}"));
    store.SPA_ParseMessage(0, Text(u"chat_presence_get_thread"), Text(u"{\"to_id\":12,\"num_of_messages_before\":2}"));
    store.SPA_ParseMessage(2, name, body);
    store.ChatProxy_DeliverUnread(100);
    for (int32_t i = 0; i < store.ChatProxy_GetEntryCount(12); ++i) store.ChatProxy_DeliverEntry(12, i);
    return 0;
}
