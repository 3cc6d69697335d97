#include "application/src/application_main/sgb_named_pipe.h"

#include "application/src/application_main/app_services.h"
#include "application/src/application_main/app_switch.h"
#include "base/mos_string_tokenizer.h"
#include "base/os_log.h"
#include "data/dab_value.h"
#include "net/net_net_code.h"
#include "net/net_url.h"
#include "platform/os_windows.h"
#include "port/net/net_http.h"
#include "protocol/anw_marshaler_base.h"
#include "runtime/rtti_heart_beat.h"

#include <climits>

RTTI_DEFINE_CLASS(SGB_NamedPipe, "SGB_NamedPipe", DAB_Node)

namespace
{
using Text = SGB_NamedPipe::Text;

char16_t Fold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

// Position of the word in the text, letters A to Z folded; -1 when absent.
int32_t FindNoCase(const Text& text, const char16_t* word, int32_t start = 0)
{
    const std::u16string_view w(word);
    const int32_t n = text.StringMemory_GetLength();
    const char16_t* t = text.StringMemory_GetText();
    for (int32_t i = start; i + int32_t(w.size()) <= n; ++i)
    {
        size_t k = 0;
        while (k < w.size() && Fold(t[i + int32_t(k)]) == Fold(w[k])) ++k;
        if (k == w.size()) return i;
    }
    return -1;
}

bool EqualsNoCase(const Text& text, const char16_t* word)
{
    return text.StringMemory_GetLength() == int32_t(std::u16string_view(word).size()) &&
           FindNoCase(text, word) == 0;
}

// Signed decimal (blanks allowed, "-" negates); 0 when the text holds no number.
int32_t Parsed(const Text& text)
{
    uint64_t value = 0;
    int32_t negative = 0;
    if (!text.StringT_ParseInteger(0, -1, value, negative)) return 0;
    if (value > uint64_t(INT_MAX)) value = uint64_t(INT_MAX);
    return negative ? -int32_t(value) : int32_t(value);
}

int32_t Converted(const Text& text)
{
    return text.StringT_ToInt(-1);
}

bool LengthWithin(const Text& text, int32_t most)
{
    return text.StringMemory_GetLength() >= 1 && text.StringMemory_GetLength() <= most;
}

void PipeLog(int32_t level, const MOS_StringTemp& text)
{
    SGB_NamedPipe::GetStaticClass()->Class_LogIfEnabled(level, "SGB_NamedPipe::HandleCommand", text);
}

// The maker's web domain from the connection settings.
std::string MakerDomain(DAB_Node* node)
{
    DAB_Node* root = node->Node_GetRoot();
    auto* setting = root ? root->FindNode<DAB_String>(u"connection.webdomain") : nullptr;
    std::string domain = setting ? OS_NarrowBytes(setting->String_GetValue(0)) : std::string();
    for (char& c : domain)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return domain;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}
} // namespace

SGB_NamedPipe::SGB_NamedPipe() : m_Server(50, APP_Switch_IsViewer())
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGB_NamedPipe::~SGB_NamedPipe()
{
    SGX_PipeRequests::Role_Remove(this);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGX_PipeRequests::Events SGB_NamedPipe::PipeRequests_GetEvents()
{
    Events events;
    events.chatRequestReceived = &ChatRequestReceived;
    events.shopRequestReceived = &ShopRequestReceived;
    events.tryItemRequestReceived = &TryItemRequestReceived;
    events.tryAnimRequestReceived = &TryAnimRequestReceived;
    events.equipItemRequestReceived = &EquipItemRequestReceived;
    events.playAnimRequestReceived = &PlayAnimRequestReceived;
    events.toFrontReceived = &ToFrontReceived;
    return events;
}

void SGB_NamedPipe::NamedPipe_Start()
{
    if (RTTI_HeartBeat* beat = APP_GetServices().heartBeat)
        beat->HeartBeat_AddNode(this, 10, RTTI_HeartBeat::MODE_LATEST);
}

void SGB_NamedPipe::RTTI_HeartBeatHandler(uint32_t, uint32_t, int32_t, float, float)
{
    while (m_Server.m_ReceivedCommands.StringQueue_GetCount() > 0)
    {
        Text command = m_Server.m_ReceivedCommands.StringQueue_Pop();
        ANW_UnquoteString(command);
        HandleCommand(command);
    }
}

Text SGB_NamedPipe::NamedPipe_GetArgument(const Text& command)
{
    const int32_t open = command.StringMemory_FindChar(u'(', 0);
    const int32_t close = command.StringMemory_FindChar(u')', 0);
    if (open < 0 || close < 0 || close <= open) return Text();
    return Text(MOS_StringTemp(command.StringMemory_GetText() + open + 1, close - open - 1));
}

bool SGB_NamedPipe::NamedPipe_GetArguments(const Text& command, CON_Array1D<Text>& out)
{
    out.Array_Clear();
    CON_Array1D<Text> items;
    MOS_StringTokenizer tokenizer(NamedPipe_GetArgument(command), 0, u',');
    tokenizer.Tokenizer_GetAllTokens(items);
    for (const Text& item : items)
    {
        if (item.StringMemory_IsEmpty()) break;
        out.Array_Append(item);
    }
    return out.Array_GetCount() > 0;
}

void SGB_NamedPipe::OpenAddress(const Text& encoded)
{
    const Text decoded = NET_NetCode_Decode(encoded);
    const std::string address = OS_NarrowBytes(decoded);
    std::string scheme;
    for (char c : address.substr(0, address.find(':')))
        scheme += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    if ((scheme != "http" && scheme != "https") || !StartsWith(address.substr(scheme.size()), "://"))
    {
        Text line(u"address refused (not a web address): ");
        line += OS_LogAddress(decoded);
        PipeLog(RTTI_Class::LOG_WARN, line);
        return;
    }
    Text target(decoded);
    // The auto-login query goes only over https to the maker's own hosts, judged by the host.
    const std::string domain = MakerDomain(this);
    const std::string host = port::net::ParseUrl(address).host;
    if (scheme == "https" && !domain.empty() &&
        (host == domain || (host.size() > domain.size() &&
                            host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
                            host[host.size() - domain.size() - 1] == '.')))
    {
        if (const auto& autoLogin = APP_GetServices().autoLoginString) target += autoLogin(1);
    }
    if (const auto& open = APP_GetServices().openDocument)
        open(target);
    else if (OS_Windows* os = OS_GetInstance())
        os->OS_OpenDocument(OS_ToFileName(OS_ToStd(target)));
}

void SGB_NamedPipe::HandleCommand(const Text& command, int32_t mode)
{
    APP_Services& services = APP_GetServices();
    const bool link = mode == MODE_LINK;
    const auto refuse = [](const char16_t* word)
    {
        Text line(u"link command refused: ");
        line += word;
        PipeLog(RTTI_Class::LOG_WARN, line);
    };
    if (FindNoCase(command, u"tarvo:") != 0)
    {
        if (FindNoCase(command, u"viewer") == 0)
        {
            if (link)
                refuse(u"viewer");
            else
                ViewerCommandReceived.Event_Fire(NamedPipe_GetArgument(command));
        }
        else
        {
            Text line(u"unrecognized command: ");
            line += command;
            PipeLog(RTTI_Class::LOG_WARN, line);
        }
        return;
    }
    static const char16_t* const kWords[] = {
        u"EnterScene(",        u"StartChat(",  u"ToFront()",  u"ShowMenu(",      u"url(",      u"UrlIntern(",
        u"ToggleFullscreen()", u"TryItem(",    u"TryAnim(",   u"ChatItem(",      u"ChatAnim(", u"EquipItem(",
        u"EquipAnim(",         u"EquipAnim2(", u"StopAnim()", u"InviteToScene(", u"PrintItem("};
    int word = -1;
    for (int i = 0; i < int(sizeof kWords / sizeof kWords[0]) && word < 0; ++i)
        if (FindNoCase(command, kWords[i]) >= 0) word = i;
    const Text argument = NamedPipe_GetArgument(command);
    // What a link may do: enter a room, chat, come to the front, open menus and inside pages, try.
    static const bool kLinkAllowed[] = {true,  true,  true,  true,  true,  true,  false, true, true,
                                        false, false, false, false, false, false, false, false};
    static_assert(sizeof kLinkAllowed / sizeof kLinkAllowed[0] == sizeof kWords / sizeof kWords[0]);
    if (link && word >= 0 && !kLinkAllowed[word])
    {
        refuse(kWords[word]);
        return;
    }
    if (link && word == 4)
    {
        if (argument.StringMemory_IsEmpty()) return;
        const Text address = NET_NetCode_Decode(argument);
        if (FindNoCase(address, u"tarvo:") == 0)
        {
            PipeLog(RTTI_Class::LOG_WARN, MOS_StringTemp(u"address refused (a command in a link)"));
            return;
        }
        if (services.openInWebBrowserSecure) services.openInWebBrowserSecure(address, 1);
        return;
    }
    switch (word)
    {
    case 0: // EnterScene(
    {
        CON_Array1D<Text> items;
        if (!NamedPipe_GetArguments(command, items) || items[0].StringMemory_GetLength() > 8) return;
        const int32_t room = Converted(items[0]);
        if (room <= 0) return;
        if (services.sceneRequestReceived) services.sceneRequestReceived(Text(), room);
        ToFrontReceived.Event_Fire();
        if (items.Array_GetCount() >= 2 &&
            MOS_StringTemp(items[1]).StringTemp_Compare(MOS_StringTemp(u"1")) == 0)
            CloseBrowserReceived.Event_Fire();
        return;
    }
    case 1: // StartChat(
        ChatRequestReceived.Event_Fire(argument);
        ToFrontReceived.Event_Fire();
        return;
    case 2: // ToFront()
        ToFrontReceived.Event_Fire();
        return;
    case 3: // ShowMenu(
    {
        static const struct
        {
            const char16_t* menu;
            const char16_t* shop;
        } kMenus[] = {{u"Items", u"item"},
                      {u"Outfits", u"outfit"},
                      {u"Emotes", u"anim"},
                      {u"Rooms", u"room"},
                      {u"ChatNow", nullptr}};
        for (const auto& menu : kMenus)
            if (EqualsNoCase(argument, menu.menu))
            {
                if (menu.shop && services.fireStringEvent)
                    services.fireStringEvent(u"ShowWebShop", Text(menu.shop));
                else if (!menu.shop && services.fireEvent)
                    services.fireEvent(u"ShowRandomChatMenu");
                ToFrontReceived.Event_Fire();
                return;
            }
        return;
    }
    case 4: // url(
        if (!argument.StringMemory_IsEmpty()) OpenAddress(argument);
        return;
    case 5: // UrlIntern(
    {
        if (argument.StringMemory_IsEmpty()) return;
        const Text address = NET_NetCode_Decode(argument);
        if (!NET_URL_IsInternalPage(address))
        {
            Text line(u"address refused (not an internal page): ");
            line += OS_LogAddress(address);
            PipeLog(RTTI_Class::LOG_WARN, line);
            return;
        }
        if (services.openWebsiteInBrowser) services.openWebsiteInBrowser(address, 0);
        return;
    }
    case 6: // ToggleFullscreen()
        ToggleFullscreen.Event_Fire();
        return;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12: // TryItem( TryAnim( ChatItem( ChatAnim( EquipItem( EquipAnim(
    {
        if (!LengthWithin(argument, word >= 11 ? 10 : 8)) return;
        const int32_t id = Parsed(argument);
        if (id <= 0) return;
        if (word == 7) TryItemRequestReceived.Event_Fire(id);
        if (word == 8) TryAnimRequestReceived.Event_Fire(id);
        if (word == 9) ChatItemRequestReceived.Event_Fire(id);
        if (word == 10) ChatAnimRequestReceived.Event_Fire(id);
        if (word == 11) EquipItemRequestReceived.Event_Fire(id);
        if (word == 12) PlayAnimRequestReceived.Event_Fire(id, Text(), -1);
        return;
    }
    case 13: // EquipAnim2(
    {
        if (argument.StringMemory_IsEmpty()) return;
        CON_Array1D<Text> items;
        MOS_StringTokenizer tokenizer(argument, 0, u',');
        if (tokenizer.Tokenizer_GetAllTokens(items) != 3) return;
        Text name = items[1];
        const int32_t dot = name.StringMemory_FindChar(u'.', 0);
        if (dot >= 0) name = Text(MOS_StringTemp(name.StringMemory_GetText(), dot));
        PlayAnimRequestReceived.Event_Fire(Converted(items[0]), name, Converted(items[2]));
        return;
    }
    case 14: // StopAnim()
        if (services.stopAnimation) services.stopAnimation(-1);
        return;
    case 15: // InviteToScene(
        if (!argument.StringMemory_IsEmpty() && services.sendInvite) services.sendInvite(argument);
        return;
    case 16: // PrintItem(
    {
        if (!LengthWithin(argument, 9)) return;
        const int32_t id = Converted(argument);
        if (id > 0 && services.printItem) services.printItem(id);
        return;
    }
    default:
    {
        Text line(u"unrecognized command: ");
        line += command;
        PipeLog(RTTI_Class::LOG_WARN, line);
    }
    }
}
