#include "app_test_support.h"
#include "application/src/application_main/sgb_named_pipe.h"
#include "data/dab_value.h"
#include "net/net_url.h"
#include "platform/os_thread.h"
#include "platform/os_win32_process.h"
#include "runtime/rtti_heart_beat.h"

#include <memory>

namespace
{
using Text = SGB_NamedPipe::Text;

// Records every event of the receiver and every service call as one line each.
class PipeListener : public RTTI_Node
{
public:
    // The vector is borrowed, not copied: it must outlive the listener, and the fixture's lambdas
    // write to the same one.
    explicit PipeListener(std::vector<std::string>* calls) : m_Calls(calls) {}

    // Binds one handler object to each event, with this pipe as the sender. An event left out here
    // would never show up in a result string, so a new event needs a handler member, a callback
    // and a line here.
    void Connect(SGB_NamedPipe& pipe)
    {
        EVS_Connect(pipe.ChatRequestReceived, &pipe, this, m_Chat, &PipeListener::OnChat);
        EVS_Connect(pipe.TryItemRequestReceived, &pipe, this, m_TryItem, &PipeListener::OnTryItem);
        EVS_Connect(pipe.TryAnimRequestReceived, &pipe, this, m_TryAnim, &PipeListener::OnTryAnim);
        EVS_Connect(pipe.ChatItemRequestReceived, &pipe, this, m_ChatItem, &PipeListener::OnChatItem);
        EVS_Connect(pipe.ChatAnimRequestReceived, &pipe, this, m_ChatAnim, &PipeListener::OnChatAnim);
        EVS_Connect(pipe.EquipItemRequestReceived, &pipe, this, m_EquipItem, &PipeListener::OnEquipItem);
        EVS_Connect(pipe.PlayAnimRequestReceived, &pipe, this, m_PlayAnim, &PipeListener::OnPlayAnim);
        EVS_Connect(pipe.ToFrontReceived, &pipe, this, m_ToFront, &PipeListener::OnToFront);
        EVS_Connect(pipe.ToggleFullscreen, &pipe, this, m_Fullscreen, &PipeListener::OnFullscreen);
        EVS_Connect(pipe.CloseBrowserReceived, &pipe, this, m_CloseBrowser, &PipeListener::OnCloseBrowser);
        EVS_Connect(pipe.ViewerCommandReceived, &pipe, this, m_Viewer, &PipeListener::OnViewer);
    }

    void OnChat(const EVS_RecordT<Text>& r) { Add("chat " + AppNarrow(r.Arg<0>())); }
    void OnTryItem(const EVS_RecordT<int32_t>& r) { Add("tryitem " + std::to_string(r.Arg<0>())); }
    void OnTryAnim(const EVS_RecordT<int32_t>& r) { Add("tryanim " + std::to_string(r.Arg<0>())); }
    void OnChatItem(const EVS_RecordT<int32_t>& r) { Add("chatitem " + std::to_string(r.Arg<0>())); }
    void OnChatAnim(const EVS_RecordT<int32_t>& r) { Add("chatanim " + std::to_string(r.Arg<0>())); }
    void OnEquipItem(const EVS_RecordT<int32_t>& r) { Add("equipitem " + std::to_string(r.Arg<0>())); }
    // The text sits between two spaces even when it is empty, which is why EquipAnim(5) is
    // expected as "playanim 5  -1" with a double space.
    void OnPlayAnim(const EVS_RecordT<int32_t, Text, int32_t>& r)
    {
        Add("playanim " + std::to_string(r.Arg<0>()) + " " + AppNarrow(r.Arg<1>()) + " " +
            std::to_string(r.Arg<2>()));
    }
    void OnToFront(const EVS_RecordT<>&) { Add("tofront"); }
    void OnFullscreen(const EVS_RecordT<>&) { Add("fullscreen"); }
    void OnCloseBrowser(const EVS_RecordT<>&) { Add("closebrowser"); }
    void OnViewer(const EVS_RecordT<Text>& r) { Add("viewer " + AppNarrow(r.Arg<0>())); }

    void Add(const std::string& line) { m_Calls->push_back(line); }

    std::vector<std::string>* m_Calls;
    // Each connection has its own handler object. They live as long as the listener, so the
    // fixture destroys the listener while the pipe still exists.
    EVS_HandlerTemplate<PipeListener> m_Chat, m_TryItem, m_TryAnim, m_ChatItem, m_ChatAnim, m_EquipItem,
        m_PlayAnim, m_ToFront, m_Fullscreen, m_CloseBrowser, m_Viewer;
};

class NamedPipeCommands : public AppShellTest
{
protected:
    // The base class sets up first, then the services are replaced, and only then is the pipe
    // created and the listener connected to it.
    void SetUp() override
    {
        AppShellTest::SetUp();
        APP_Services& s = APP_GetServices();
        // The quotes keep an empty text visible: EnterScene(42) is recorded as "scene '' 42".
        s.sceneRequestReceived = [this](const Text& text, int32_t room)
        { m_Calls.push_back("scene '" + AppNarrow(text) + "' " + std::to_string(room)); };
        // This and the string variant below share the prefix "event"; a row tells them apart by
        // whether a text follows the name.
        s.fireEvent = [this](const char16_t* name) { m_Calls.push_back("event " + AppNarrow(name)); };
        s.fireStringEvent = [this](const char16_t* name, const Text& text)
        { m_Calls.push_back("event " + AppNarrow(name) + " " + AppNarrow(text)); };
        s.openWebsiteInBrowser = [this](const Text& address, int32_t flag)
        { m_Calls.push_back("intern " + AppNarrow(address) + " " + std::to_string(flag)); };
        // The three ways of opening an address get different prefixes, "intern", "secure" and
        // "open", so a row proves which route a command took and not just that something opened.
        s.openInWebBrowserSecure = [this](const Text& address, int32_t flag)
        { m_Calls.push_back("secure " + AppNarrow(address) + " " + std::to_string(flag)); };
        s.openDocument = [this](const Text& address) { m_Calls.push_back("open " + AppNarrow(address)); };
        // The same host is given here and in the "webdomain" node below. The expected strings for
        // own addresses are built on it, so all of them have to change together.
        NET_URL_SetOwnDomain(MOS_StringTemp(u"tarvo.example.org"));
        // A fixed login suffix makes it visible in the result whether the login was added to an
        // address.
        s.autoLoginString = [](int) { return Text(u"?autologin=1"); };
        s.stopAnimation = [this](int32_t a) { m_Calls.push_back("stopanim " + std::to_string(a)); };
        s.sendInvite = [this](const Text& user) { m_Calls.push_back("invite " + AppNarrow(user)); };
        s.printItem = [this](int32_t id) { m_Calls.push_back("print " + std::to_string(id)); };

        m_Pipe = new SGB_NamedPipe();
        // From here the tree is responsible for the pipe: DeleteTree frees it, and m_Pipe is just
        // a shortcut to it.
        m_Root.Node_ChildAttach(m_Pipe);
        auto* settings = new DAB_Node();
        settings->Node_SetName(u"connection");
        m_Root.Node_ChildAttach(settings);
        auto* domain = new DAB_String();
        domain->Node_SetName(u"webdomain");
        settings->Node_ChildAttach(domain);
        // Makes room for one value before index 0 is written.
        domain->Value_SetCount(1);
        domain->String_SetValue(u"tarvo.example.org", 0);
        m_Listener = std::make_unique<PipeListener>(&m_Calls);
        m_Listener->Connect(*m_Pipe);
    }
    void TearDown() override
    {
        // The domain is held outside the fixture, so it would otherwise carry over into tests that
        // run later.
        NET_URL_SetOwnDomain(MOS_StringTemp(u""));
        // The lambda captured this fixture, so it is dropped before the fixture goes away.
        APP_GetServices().openInWebBrowserSecure = nullptr;
        // The listener goes before the tree because its handlers are connected to the pipe that
        // DeleteTree is about to free.
        m_Listener.reset();
        DeleteTree(&m_Root);
        AppShellTest::TearDown();
    }
    // Frees everything below the node, deepest first, but not the node itself, since m_Root is a
    // plain member. With the pipe at index 0 and the settings at index 1, the domain goes first,
    // then the settings, then the pipe.
    static void DeleteTree(DAB_Node* node)
    {
        while (node->Node_GetNumOfChildren() > 0)
        {
            DAB_Node* child = node->Node_GetChildAt(node->Node_GetNumOfChildren() - 1);
            DeleteTree(child);
            // Detaching lowers the child count, which is what ends the loop, and the parent no
            // longer refers to the child when it is deleted.
            node->Node_ChildDetach(child);
            delete child;
        }
    }
    // Runs one command and returns its effects in order, for example "chat a | tofront". An empty
    // result means that nothing was recorded. This works because events and calls arrive before
    // HandleCommand returns.
    std::string Handle(const char16_t* command, int32_t mode = SGB_NamedPipe::MODE_FULL)
    {
        m_Calls.clear();
        m_Pipe->HandleCommand(Text(command), mode);
        std::string out;
        for (const auto& c : m_Calls) out += (out.empty() ? "" : " | ") + c;
        return out;
    }

    std::vector<std::string> m_Calls;
    DAB_Node m_Root;
    // Owned by the tree under m_Root; not valid after DeleteTree.
    SGB_NamedPipe* m_Pipe = nullptr;
    std::unique_ptr<PipeListener> m_Listener;
};
} // namespace

TEST_F(NamedPipeCommands, CommandsFireTheirEventsAndCalls)
{
    // The rows pin down limits as well as names. EnterScene and TryItem take 12345678 but not nine
    // digits, while EquipItem and PrintItem take nine; a scene of 0 does nothing. Prefix and
    // command names ignore case. An argument ends at the first closing bracket, so "a)b)" gives
    // "a". EquipAnim2 needs all three arguments and cuts "dance.anim.x" to "dance". The browser
    // closes for a second scene argument of 1, not for 2.
    const struct
    {
        const char16_t* command;
        const char* expected;
    } cases[] = {
        {u"TARVO://tofront()", "tofront"},
        {u"tarvo://EnterScene(42,1)", "scene '' 42 | tofront | closebrowser"},
        {u"tarvo://EnterScene(42)", "scene '' 42 | tofront"},
        {u"tarvo://EnterScene(0)", ""},
        {u"tarvo://EnterScene(123456789)", ""},
        {u"tarvo://EnterScene(12345678,2)", "scene '' 12345678 | tofront"},
        {u"tarvo://StartChat(a)b)", "chat a | tofront"},
        {u"tarvo://StartChat()", "chat  | tofront"},
        {u"tarvo://StartChat(url(x))", "chat url(x | tofront"},
        {u"tarvo://ShowMenu(items)", "event ShowWebShop item | tofront"},
        {u"tarvo://ShowMenu(Outfits)", "event ShowWebShop outfit | tofront"},
        {u"tarvo://ShowMenu(Emotes)", "event ShowWebShop anim | tofront"},
        {u"tarvo://ShowMenu(Rooms)", "event ShowWebShop room | tofront"},
        {u"tarvo://ShowMenu(ChatNow)", "event ShowRandomChatMenu | tofront"},
        {u"tarvo://ShowMenu(Shop)", ""},
        {u"tarvo://ToggleFullscreen()", "fullscreen"},
        {u"tarvo://TryItem(12345678)", "tryitem 12345678"},
        {u"tarvo://TryItem(123456789)", ""},
        {u"tarvo://TryItem()", ""},
        {u"tarvo://TryItem(-5)", ""},
        {u"tarvo://TryAnim(7)", "tryanim 7"},
        {u"tarvo://ChatItem(8)", "chatitem 8"},
        {u"tarvo://ChatAnim(9)", "chatanim 9"},
        {u"tarvo://EquipItem(123456789)", "equipitem 123456789"},
        {u"tarvo://EquipItem(12345678901)", ""},
        {u"tarvo://EquipAnim(5)", "playanim 5  -1"},
        {u"tarvo://EquipAnim2(5,dance.anim.x,7)", "playanim 5 dance 7"},
        {u"tarvo://EquipAnim2(5,dance)", ""},
        {u"tarvo://StopAnim()", "stopanim -1"},
        {u"tarvo://InviteToScene(bob)", "invite bob"},
        {u"tarvo://InviteToScene()", ""},
        {u"tarvo://PrintItem(123456789)", "print 123456789"},
        {u"tarvo://PrintItem(1234567890)", ""},
        {u"viewer://Load(model.x)", "viewer model.x"},
        {u"something else", ""},
        {u"tarvo://Nothing()", ""},
    };
    for (const auto& c : cases)
    {
        // Names the command in a failure message, as the rows share one check.
        SCOPED_TRACE(AppNarrow(c.command));
        EXPECT_EQ(Handle(c.command), c.expected);
    }
    // An empty result alone can't tell an unknown command from a known one with a refused
    // argument; the log line does.
    EXPECT_TRUE(Logged("unrecognized command: something else")) << LogText();
    EXPECT_TRUE(Logged("unrecognized command: tarvo://Nothing()")) << LogText();
}

TEST_F(NamedPipeCommands, OnlyWebAddressesOpenAndTheLoginGoesOnlyToTheMakersHosts)
{
    // Addresses are percent-decoded before they are judged. The login is added for https on the
    // own host or a name ending in a dot plus that host, so "wwwtarvo.example.org" gets none, nor
    // does plain http. The own host's name in a path, in a query or in front of another domain
    // doesn't count either. Addresses that aren't http or https open nothing, and UrlIntern
    // refuses foreign hosts altogether.
    const struct
    {
        const char16_t* command;
        const char* expected;
    } cases[] = {
        {u"tarvo://url(https%3A%2F%2Fwww.tarvo.example.org%2Fshop)",
         "open https://www.tarvo.example.org/shop?autologin=1"},
        {u"tarvo://url(https://tarvo.example.org/x)", "open https://tarvo.example.org/x?autologin=1"},
        {u"tarvo://url(http://www.tarvo.example.org/x)", "open http://www.tarvo.example.org/x"},
        {u"tarvo://url(https://evil.example.net/.tarvo.example.org/)",
         "open https://evil.example.net/.tarvo.example.org/"},
        {u"tarvo://url(https://evil.example.net/?q=.tarvo.example.org/)",
         "open https://evil.example.net/?q=.tarvo.example.org/"},
        {u"tarvo://url(https://www.tarvo.example.org.evil.net/)",
         "open https://www.tarvo.example.org.evil.net/"},
        {u"tarvo://url(https://wwwtarvo.example.org/)", "open https://wwwtarvo.example.org/"},
        {u"tarvo://url(file:///etc/passwd)", ""},
        {u"tarvo://url(%2Fetc%2Fpasswd)", ""},
        {u"tarvo://url(javascript:alert(1))", ""},
        {u"tarvo://url()", ""},
        {u"tarvo://UrlIntern(https%3A%2F%2Fwww.tarvo.example.org%2Fclient%2Fstart)",
         "intern https://www.tarvo.example.org/client/start 0"},
        {u"tarvo://UrlIntern(https%3A%2F%2Fwww.tarvoland.com%2Fclient%2Fstart)", ""},
        {u"tarvo://UrlIntern(https://evil.example.net/)", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(AppNarrow(c.command));
        EXPECT_EQ(Handle(c.command), c.expected);
    }
    EXPECT_TRUE(Logged("address refused")) << LogText();
}

TEST_F(NamedPipeCommands, LinksRunOnlyTheHarmlessCommandsAndOpenAddressesThroughTheSafeRoad)
{
    // Each command has two expected effects because the mode decides what may run. Commands that
    // change equipment, print, invite or switch the screen give nothing in link mode, yet work in
    // full mode. An url command runs in both, but by different routes: "secure" with flag 1 for a
    // link, "open" otherwise. A command nested inside url is no web address, so it does nothing in
    // either mode, even when percent-encoded. The prefix also works without the two slashes.
    const struct
    {
        const char16_t* command;
        const char* link; // effect in link mode
        const char* full; // effect in full mode
    } cases[] = {
        {u"tarvo:EnterScene(7)", "scene '' 7 | tofront", "scene '' 7 | tofront"},
        {u"tarvo:StartChat(bob)", "chat bob | tofront", "chat bob | tofront"},
        {u"tarvo:ToFront()", "tofront", "tofront"},
        {u"tarvo:ShowMenu(Items)", "event ShowWebShop item | tofront", "event ShowWebShop item | tofront"},
        {u"tarvo:UrlIntern(https%3A%2F%2Fwww.tarvo.example.org%2Fa)",
         "intern https://www.tarvo.example.org/a 0", "intern https://www.tarvo.example.org/a 0"},
        {u"tarvo:TryItem(3)", "tryitem 3", "tryitem 3"},
        {u"tarvo:TryAnim(4)", "tryanim 4", "tryanim 4"},
        {u"tarvo:EquipItem(5)", "", "equipitem 5"},
        {u"tarvo:ToggleFullscreen()", "", "fullscreen"},
        {u"tarvo:EquipAnim(5)", "", "playanim 5  -1"},
        {u"tarvo:EquipAnim2(5,dance,7)", "", "playanim 5 dance 7"},
        {u"tarvo:StopAnim()", "", "stopanim -1"},
        {u"tarvo:InviteToScene(bob)", "", "invite bob"},
        {u"tarvo:PrintItem(1)", "", "print 1"},
        {u"tarvo:ChatItem(8)", "", "chatitem 8"},
        {u"tarvo:ChatAnim(9)", "", "chatanim 9"},
        {u"viewer://Load(model.x)", "", "viewer model.x"},
        {u"tarvo:url(https%3A%2F%2Fexample.org%2F)", "secure https://example.org/ 1",
         "open https://example.org/"},
        {u"tarvo:url(tarvo:PrintItem(1))", "", ""},
        {u"tarvo:url(tarvo%3AEquipItem%285%29)", "", ""},
        {u"tarvo:url()", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(AppNarrow(c.command));
        // Both runs can share the row because Handle empties the record before each one.
        EXPECT_EQ(Handle(c.command, SGB_NamedPipe::MODE_LINK), c.link);
        EXPECT_EQ(Handle(c.command), c.full);
    }
    EXPECT_TRUE(Logged("link command refused: EquipItem(")) << LogText();
    EXPECT_TRUE(Logged("link command refused: ToggleFullscreen()")) << LogText();
    EXPECT_TRUE(Logged("link command refused: viewer")) << LogText();
    // The command word only: the argument a page chose never reaches the log.
    EXPECT_TRUE(Logged("link command refused: InviteToScene(")) << LogText();
    // The row with this command ran in both modes, so the argument must be missing from the log of
    // either run.
    EXPECT_FALSE(Logged("InviteToScene(bob")) << LogText();
}

TEST_F(NamedPipeCommands, LongLinkCommandsAreHandledWithoutHarm)
{
    // 65536 characters is one more than a 16-bit count can hold. The command isn't allowed in link
    // mode, so nothing may be recorded however long its argument is.
    std::u16string equip = u"tarvo:EquipItem(" + std::u16string(65536, u'7') + u")";
    EXPECT_EQ(Handle(equip.c_str(), SGB_NamedPipe::MODE_LINK), "");
    std::u16string address = u"tarvo:url(https%3A%2F%2Fexample.org%2F" + std::u16string(65536, u'a') + u")";
    const std::string opened = Handle(address.c_str(), SGB_NamedPipe::MODE_LINK);
    // A search limited to position 0 is a prefix test. The rest of the address is left open, so
    // the test doesn't fix whether a long address is passed on whole.
    EXPECT_EQ(opened.rfind("secure https://example.org/aaaa", 0), 0u);
    std::u16string chat = u"tarvo:StartChat(" + std::u16string(65536, u'\xFFFF') + u")";
    // Only the first five characters are compared, because how this unusual code unit looks after
    // narrowing is not what is being tested.
    EXPECT_EQ(Handle(chat.c_str(), SGB_NamedPipe::MODE_LINK).substr(0, 5), "chat ");
}

TEST_F(NamedPipeCommands, ArgumentsAreCutAtTheFirstEmptyItem)
{
    CON_Array1D<Text> items;
    // Splitting stops at the empty item between the two commas: "1" and "2" are kept, "3" is
    // dropped, and the call still reports success.
    EXPECT_TRUE(SGB_NamedPipe::NamedPipe_GetArguments(Text(u"x(1,2,,3)"), items));
    EXPECT_EQ(items.Array_GetCount(), 2);
    // The closing bracket comes before the opening one, so there is no argument list and the call
    // returns false.
    EXPECT_FALSE(SGB_NamedPipe::NamedPipe_GetArguments(Text(u"x)1("), items));
    EXPECT_EQ(AppNarrow(SGB_NamedPipe::NamedPipe_GetArgument(Text(u"x(a)b)"))), "a");
    // Without a closing bracket the single argument is empty rather than the rest of the text.
    EXPECT_EQ(AppNarrow(SGB_NamedPipe::NamedPipe_GetArgument(Text(u"x(a"))), "");
}

TEST_F(NamedPipeCommands, ASecondInstancesCommandArrivesThroughThePipeInOneBeat)
{
    // A local beat lets the test decide when received commands are carried out.
    RTTI_HeartBeat beat;
    APP_GetServices().heartBeat = &beat;
    m_Pipe->NamedPipe_Start();
    // This command is sent inside double quotes and the next one without; the quotes must not
    // reach the command handler.
    ASSERT_EQ(OS_WIN32_SendMessageViaNamedPipe(ANW_NamedPipe::GetPipeName(0), u"\"tarvo://ToFront()\""), 1);
    ASSERT_EQ(OS_WIN32_SendMessageViaNamedPipe(ANW_NamedPipe::GetPipeName(0), u"tarvo://TryItem(5)"), 1);
    // Commands arrive independently of this thread, so the test waits for both to be queued before
    // it ticks. The loop is bounded; if something never arrives, the comparison below fails
    // instead of the test hanging.
    for (int i = 0; i < 20000 && m_Pipe->m_Server.m_ReceivedCommands.StringQueue_GetCount() < 2; ++i)
        OS_Thread::Thread_Sleep(1);
    // Empties the record so that what is compared comes from the ticks alone.
    m_Calls.clear();
    beat.HeartBeat_Tick(0.0f);
    beat.HeartBeat_Tick(1.0f);
    // Compares the whole vector, so both commands must have run exactly once and in the order they
    // were sent.
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"tofront", "tryitem 5"}));
    // The beat is a local and the pipe is freed later in TearDown, so the two are separated while
    // both still exist.
    beat.HeartBeat_RemoveNode(m_Pipe);
}
