#include "platform/os_global_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class GlobalEventsListener : public RTTI_Node
{
public:
    void OnNetworkTypeChangedImplementation(const EVS_RecordT<const OS_NetworkConnection::NETWORK_TYPE,
                                                              const OS_NetworkConnection::NETWORK_TYPE>& r)
    {
        changes.push_back({r.Arg<0>(), r.Arg<1>()});
    }
    void OnFileDialogDoneImplementation(const EVS_RecordT<RTTI_Node*, MOS_StringT<24, 1>>& r)
    {
        done.push_back(r.Arg<0>());
        file = r.Arg<1>();
    }
    void OnFileDialogCanceledImplementation(const EVS_RecordT<RTTI_Node*>& r)
    {
        canceled.push_back(r.Arg<0>());
    }

    std::vector<std::pair<int, int>> changes;
    std::vector<RTTI_Node*> done, canceled;
    MOS_StringT<24, 1> file;
    EVS_HandlerTemplate<GlobalEventsListener> OnNetworkTypeChanged, OnFileDialogDone, OnFileDialogCanceled;
};
} // namespace

TEST(OS_NetworkConnection, TypeChangesAndCount)
{
    OS_NetworkConnection net;
    GlobalEventsListener listener;
    ASSERT_EQ(EVS_Connect(net.NetworkTypeChanged, &net, &listener, listener.OnNetworkTypeChanged,
                          &GlobalEventsListener::OnNetworkTypeChangedImplementation, 0),
              1);
    EXPECT_EQ(net.NetworkConnection_GetType(), OS_NetworkConnection::OTHER);
    net.NetworkConnection_SetType(OS_NetworkConnection::NetworkConnection_GetTypeFromText(u"wifi"));
    EXPECT_EQ(net.NetworkConnection_GetType(), OS_NetworkConnection::WIFI);
    EXPECT_EQ(net.NetworkConnection_GetChangeCount(), 0);
    net.NetworkConnection_SetType(OS_NetworkConnection::NetworkConnection_GetTypeFromText(u"none"));
    EXPECT_EQ(net.NetworkConnection_GetChangeCount(), 1);
    net.NetworkConnection_SetType(OS_NetworkConnection::NONE);
    EXPECT_EQ(net.NetworkConnection_GetChangeCount(), 1);
    EXPECT_EQ(listener.changes, (std::vector<std::pair<int, int>>{{1, 3}, {3, 0}}));

    struct Case
    {
        const char16_t* text;
        int type;
    } cases[] = {{u"none", 0},     {u"other", 1},     {u"ethernet", 2}, {u"wifi", 3},
                 {u"cellular", 4}, {u"bluetooth", 5}, {u"WiFi", 6},     {u"", 6}};
    for (const auto& c : cases)
        EXPECT_EQ(OS_NetworkConnection::NetworkConnection_GetTypeFromText(c.text), c.type);
    EXPECT_EQ(OS_NetworkConnection::GetInstance(), OS_NetworkConnection::GetInstance());
}
