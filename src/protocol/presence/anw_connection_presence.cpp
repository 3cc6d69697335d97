#include "protocol/presence/anw_connection_presence.h"

#include "base/mos_unicode.h"
#include "data/jsn_json.h"
#include "protocol/anw_message_params.h"
#include "protocol/anw_protocol_line.h"

#include <mutex>
#include <string>

RTTI_DEFINE_CLASS(ANW_Connection_Presence, "ANW_Connection_Presence", ANW_Marshaler_Base)

namespace
{
using String = MOS_StringT<24, 1>;
using Presence = ANW_Connection_Presence;

const char* const PRESENCE_WHERE = "ANW_Connection_Presence::ProcessMessage";

constexpr std::u16string_view LOGIN_CHARACTERS =
    u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-_/=";
// Test values; the real orders come from the settings.
constexpr std::u16string_view DEFAULT_LOOKUP = LOGIN_CHARACTERS;
constexpr std::u16string_view DEFAULT_LOGIN =
    u"Zq7+Yp6-Xo5_Wn4/Vm3=Ul2Tk1Sj0RiQhPgOfNeMdLcKbJaIzHyGxFwEvDuCtBsAr89";
constexpr std::u16string_view DEFAULT_OTHER =
    u"=/_-+ZYXWVUTSRQPONMLKJIHGFEDCBAzyxwvutsrqponmlkjihgfedcba9876543210";

struct LoginAlphabets
{
    std::mutex lock;
    std::u16string lookup{DEFAULT_LOOKUP};
    std::u16string login{DEFAULT_LOGIN};
    std::u16string other{DEFAULT_OTHER};
};

LoginAlphabets& GetLoginAlphabets()
{
    static LoginAlphabets alphabets;
    return alphabets;
}

int IsLoginAlphabet(std::u16string_view a)
{
    if (a.size() != LOGIN_CHARACTERS.size()) return 0;
    for (char16_t c : LOGIN_CHARACTERS)
        if (a.find(c) == std::u16string_view::npos) return 0;
    return 1;
}

int32_t Flag(int32_t value)
{
    return value != 0 ? 1 : 0;
}
} // namespace

int ANW_SetLoginAlphabets(std::u16string_view lookup, std::u16string_view login, std::u16string_view other)
{
    if (!IsLoginAlphabet(lookup) || !IsLoginAlphabet(login) || !IsLoginAlphabet(other))
    {
        RTTI_Class* record = ANW_Connection_Presence::GetStaticClass();
        record->Class_Error("ANW_SetLoginAlphabets", u"invalid login alphabet, kept the old ones");
        return 0;
    }
    LoginAlphabets& a = GetLoginAlphabets();
    std::lock_guard<std::mutex> guard(a.lock);
    a.lookup = lookup;
    a.login = login;
    a.other = other;
    return 1;
}

void ANW_ResetLoginAlphabets()
{
    ANW_SetLoginAlphabets(DEFAULT_LOOKUP, DEFAULT_LOGIN, DEFAULT_OTHER);
}

ANW_Connection_Presence::ANW_Connection_Presence(NET_TransportFactory transportFactory)
    : ANW_Marshaler_Base(std::move(transportFactory))
{
}

ANW_Connection_Presence::~ANW_Connection_Presence() = default;

void ANW_Connection_Presence::Presence_Warn(const char* where, const char16_t* text)
{
    GetStaticClass()->Class_Warn(where, MOS_StringTemp(text), GetClass());
}

// ---- login ----

namespace
{
// The parameters of an "auth" or "auths" reply: id, key, rc, name, dname and img in that order.
void ReadLoginReply(ANW_Marshaler_Base& marshaler, const MOS_StringT<24, 1>& rest)
{
    ANW_ReadParameters(marshaler,
                       {{"id", ANW_INT},
                        {"key", ANW_TEXT},
                        {"rc", ANW_TEXT},
                        {"name", ANW_TEXT},
                        {"dname", ANW_TEXT},
                        {"img", ANW_TEXT}},
                       rest);
}
} // namespace

int ANW_Connection_Presence::IsLoginAccepted(const String& rc)
{
    return ANW_EqualsExact(rc, "ok");
}

int ANW_Connection_Presence::DecodeLoginReply(const String& line, LoginReply& reply)
{
    MOS_StringTokenizer reader(line, 1, u' ');
    String command = reader.Tokenizer_NextToken(MOS_StringT_GetEmpty());
    if (!ANW_EqualsNoCase(command, "auth") && !ANW_EqualsNoCase(command, "auths")) return 0;
    String rest;
    reader.Tokenizer_GetRest(rest, 0);
    // The marshaller's reader on a scratch object, so the connection's own table stays untouched.
    struct Reader : ANW_Marshaler_Base
    {
        Reader() : ANW_Marshaler_Base(nullptr) {}
        int ProcessMessage(const String&) override { return 1; }
        void Marshaler_SendLogin() override {}
    } scratch;
    ReadLoginReply(scratch, rest);
    reply.id = scratch.m_Parameters[0].m_Int;
    reply.key = scratch.m_Parameters[1].m_Text;
    reply.rc = scratch.m_Parameters[2].m_Text;
    reply.name = scratch.m_Parameters[3].m_Text;
    reply.dname = scratch.m_Parameters[4].m_Text;
    reply.img = scratch.m_Parameters[5].m_Text;
    return 1;
}

void ANW_Connection_Presence::HandleLoginReply(const String& rest)
{
    ReadLoginReply(*this, rest);
    m_LoggedIn = IsLoginAccepted(m_Parameters[2].m_Text);
    if (m_MoveToken.StringMemory_IsEmpty()) return; // the login thread reads the first reply itself
    if (m_LoggedIn)
    {
        SendMessageString(String(u"sync2 1"), 0);
        ResendPresenceState();
    }
    else
        Disconnected.Event_Fire();
}

void ANW_Connection_Presence::ResendPresenceState()
{
    if (!m_LastStateLine.StringMemory_IsEmpty()) SendMessageString(m_LastStateLine, 0);
    for (int64_t id : m_ObservedUsers) SendMessageString(ANW_CommandLine("obss2", ANW_Decimal(id)), 0);
}

String ANW_Connection_Presence::SubstituteCharacters(const String& text, int32_t direction)
{
    LoginAlphabets& a = GetLoginAlphabets();
    std::lock_guard<std::mutex> guard(a.lock);
    const std::u16string& to = direction == 1 ? a.login : a.other;
    String out;
    const char16_t* t = text.StringMemory_GetText();
    for (int32_t i = 0, n = text.StringMemory_GetLength(); i < n; ++i)
    {
        size_t k = a.lookup.find(t[i]);
        out.StringMemory_AppendChar(k == std::u16string::npos ? t[i] : to[k]);
    }
    return out;
}

int ANW_Connection_Presence::SendAutoLogin(const String& loginToken, const String& machineId,
                                           const String& machineKey, const String& fingerprint)
{
    const char* where = "ANW_Connection_Presence::SendAutoLogin";
    // A login without token or machine keys cannot succeed; it is refused here, never sent.
    if (loginToken.StringMemory_IsEmpty() || machineId.StringMemory_IsEmpty() ||
        machineKey.StringMemory_IsEmpty())
    {
        RTTI_Class* record = GetStaticClass();
        record->Class_Error(where, u"ANW_Connection_Presence::SendAutoLogin() - empty parameter encountered!",
                            GetClass());
        return 0;
    }
    String json = fingerprint.StringMemory_IsEmpty() ? String(u"{}") : fingerprint;
    MOS_StringMemory<char, 1024, 1> utf8;
    if (!json.StringT_ToUTF8(utf8))
    {
        Presence_Warn(where, u"character conversion failed!");
        utf8.StringMemory_SetChars("{}", 2, 0);
    }
    CON_Array1D<char, 1> base64;
    MOS_Base64_Encode(reinterpret_cast<const unsigned char*>(utf8.StringMemory_GetText()),
                      utf8.StringMemory_GetLength(), base64);
    String encoded;
    encoded.StringMemory_SetChars(base64.Array_GetCount() ? &base64[0] : "", base64.Array_GetCount(), 0);
    String scrambled = SubstituteCharacters(encoded, 1);
    ANW_QuoteString(scrambled);
    String line(u"authsa ");
    line += loginToken;
    line.StringMemory_AppendChar(u' ');
    line += machineId;
    line.StringMemory_AppendChar(u' ');
    line += machineKey;
    line.StringMemory_AppendChar(u' ');
    line += scrambled;
    SendMessageString(line, 1);
    m_KeptMachineId = machineId;
    m_KeptMachineKey = machineKey;
    m_KeptFingerprint = fingerprint;
    return 1;
}

void ANW_Connection_Presence::Marshaler_SendLogin()
{
    SendAutoLogin(m_MoveToken, m_KeptMachineId, m_KeptMachineKey, m_KeptFingerprint);
}

void ANW_Connection_Presence::SendLanguage(const String& code)
{
    SendMessageString(ANW_CommandLine("lang", code), 0);
}

void ANW_Connection_Presence::SendCrashInfo(const String& text, int32_t type, const String& hardwareKey1,
                                            const String& hardwareKey2)
{
    if (!Marshaler_IsConnected()) return;
    JSN_Json json;
    json.Section_GetValue(u"Text", 1)->Value_SetString(text);
    json.Section_GetValue(u"Type", 1)->Value_SetInteger(type);
    json.Section_GetValue(u"Fingerprint", 1)->Value_SetString(m_KeptFingerprint);
    json.Section_GetValue(u"HardwareKey1", 1)->Value_SetString(hardwareKey1);
    json.Section_GetValue(u"HardwareKey2", 1)->Value_SetString(hardwareKey2);
    Marshaler_CallApiWithFlag(String(u"crash_info"), json.Json_WriteToString(1), 1);
}

// ---- dispatch ----

int ANW_Connection_Presence::ProcessMessage(const String& message)
{
    MOS_StringTokenizer reader(message, 1, u' ');
    String command, rest;
    const int base = Marshaler_OpenMessage(message, reader, command, rest);
    if (base) return base == 1 ? 1 : 0;
    int32_t handled = 0;
    HandleNamed(command, rest, handled);
    if (!handled) HandlePositional(command, reader, handled);
    if (!handled) Marshaler_LogUnhandled(message, GetStaticClass(), PRESENCE_WHERE);
    for (const FeatureEntry& entry : m_FeatureList)
    {
        if (!entry.m_Values.empty()) continue;
        if (MOS_StringTemp(entry.m_Name).StringTemp_CompareNoCase(MOS_StringTemp(command)) == 0 &&
            entry.m_Name.StringMemory_GetLength() == command.StringMemory_GetLength())
            OnEventTunnelMessage(message);
    }
    return 1;
}

void ANW_Connection_Presence::HandlePositional(const String& command, MOS_StringTokenizer& reader,
                                               int32_t& handled)
{
    const String& none = MOS_StringT_GetEmpty();
    handled = 1;
    if (ANW_EqualsNoCase(command, "sync") || ANW_EqualsNoCase(command, "sync2"))
    {
        OnEventSync(reader.Tokenizer_NextToken(none).StringT_ToInt(0));
    }
    else if (ANW_EqualsNoCase(command, "rosu"))
    {
        int32_t id = reader.Tokenizer_NextToken(none).StringT_ToInt(0);
        String name = reader.Tokenizer_NextToken(none);
        int32_t relation = reader.Tokenizer_NextToken(none).StringT_ToInt(0);
        int32_t reverse = reader.Tokenizer_NextToken(none).StringT_ToInt(0);
        String fifth = reader.Tokenizer_NextToken(none);
        if (!fifth.StringMemory_IsEmpty()) ANW_UnquoteString(fifth);
        OnEventRosterUpdate(id, name, relation, reverse, fifth);
    }
    else if (ANW_EqualsNoCase(command, "itmd"))
    {
        String token = reader.Tokenizer_NextToken(none);
        if (token.StringMemory_GetLength() >= 3 &&
            ANW_EqualsNoCase(String(MOS_StringTemp(token.StringMemory_GetText(), 3)), "id=") &&
            ANW_IsInt32Text(token, 3)) // a bad number names no item
            OnEventItemDelete(token.StringT_ToInt(0, 3));
    }
    else if (ANW_EqualsNoCase(command, "poked"))
    {
        int32_t a = reader.Tokenizer_NextToken(none).StringT_ToInt(0);
        int32_t b = reader.Tokenizer_NextToken(none).StringT_ToInt(0);
        String asset = reader.Tokenizer_NextToken(none);
        String text = reader.Tokenizer_NextToken(none);
        String sizeToken;
        int32_t size = reader.GetNextToken(sizeToken, none) ? sizeToken.StringT_ToInt(100) : 100;
        ANW_UnquoteString(asset);
        ANW_UnquoteString(text);
        int64_t first = static_cast<int64_t>(static_cast<uint32_t>(a));
        int64_t second = static_cast<int64_t>(static_cast<uint32_t>(b));
        OnEventPoke(first, second, asset, text, static_cast<float>(size) / 100.0f);
    }
    else if (ANW_EqualsNoCase(command, "cacheb") || ANW_EqualsNoCase(command, "cachee"))
    {
        String kind = reader.Tokenizer_NextToken(none);
        int32_t count = reader.Tokenizer_NextToken(none).StringT_ToInt(0);
        if (ANW_EqualsNoCase(command, "cacheb"))
            OnEventCacheBegin(kind, count);
        else
            OnEventCacheEnd(kind, count);
    }
    else
        handled = 0;
}

void ANW_Connection_Presence::HandleNamed(const String& command, const String& rest, int32_t& handled)
{
    const ANW_NamedCommand c{*this, command, rest};
    handled = 1;

    if (c.Is("auth") || c.Is("auths"))
    {
        HandleLoginReply(rest);
    }
    else if (c.Is("usru"))
    {
        ANW_ReadParameters(*this,
                           {{"id", ANW_INT},   {"n", ANW_TEXT},     {"aid", ANW_INT},    {"atid", ANW_INT},
                            {"qx", ANW_INT},   {"qz", ANW_INT},     {"img", ANW_TEXT},   {"acg", ANW_INT},
                            {"acp", ANW_INT},  {"g", ANW_INT},      {"c", ANW_TEXT},     {"m", ANW_TEXT},
                            {"afid", ANW_INT}, {"djl", ANW_INT},    {"xpl", ANW_INT},    {"xp", ANW_INT},
                            {"age", ANW_INT},  {"dname", ANW_TEXT}, {"fstate", ANW_INT}, {"tstate", ANW_INT}},
                           rest);
        c.Unquote({11, 17});
        ANW_RemoveLineBreaks(c.T(11));
        if (!c.Has(0))
        {
            Presence_Warn(PRESENCE_WHERE, u"CMD_USER_UPDATE ignored due to missing parameter");
            return;
        }
        for (size_t i = 0; i < m_PendingObserveNames.size(); ++i)
        {
            const String& name = m_PendingObserveNames[i];
            if (!MOS_StringTemp(name).StringTemp_IsEqual(c.T(1))) continue;
            m_PendingObserveNames.erase(m_PendingObserveNames.begin() + static_cast<std::ptrdiff_t>(i));
            int64_t id = c.I(0);
            bool known = false;
            for (int64_t o : m_ObservedUsers) known = known || o == id;
            if (!known) m_ObservedUsers.push_back(id);
            break;
        }
        UserUpdate u{c.I(0),  c.T(1),  c.I(2),  c.I(3),  c.I(4),  c.I(5),  c.T(6),  c.I(7),  c.I(8), c.I(9),
                     c.T(10), c.T(11), c.I(12), c.I(13), c.I(14), c.I(15), c.T(17), c.I(18), c.I(19)};
        OnEventUserUpdate(u);
    }
    else if (c.Is("stat"))
    {
        ANW_ReadParameters(
            *this,
            {{"id", ANW_INT}, {"stat", ANW_INT}, {"name", ANW_TEXT}, {"img", ANW_TEXT}, {"dname", ANW_TEXT}},
            rest);
        c.Unquote({4});
        if (!c.Has(0))
            return Presence_Warn(PRESENCE_WHERE, u"CMD_STATUS_CHANGE ignored due to missing parameter");
        OnEventStatusChange(c.I(0), c.I(1), c.T(2), c.T(3), c.T(4));
    }
    else if (c.Is("equip"))
    {
        ANW_ReadParameters(*this, {{"trid", ANW_INT}, {"result", ANW_TEXT}}, rest);
        if (!c.Has(0)) return Presence_Warn(PRESENCE_WHERE, u"CMD_EQUIP ignored due to missing parameter");
        OnEventEquip(c.I(0), ANW_EqualsNoCase(c.T(1), "ok"));
    }
    else if (c.Is("usri"))
    {
        ANW_ReadParameters(*this,
                           {{"id", ANW_INT},
                            {"name", ANW_TEXT},
                            {"motto", ANW_TEXT},
                            {"gender", ANW_INT},
                            {"imageurl", ANW_TEXT},
                            {"acg", ANW_INT},
                            {"acp", ANW_INT},
                            {"country", ANW_TEXT},
                            {"dname", ANW_TEXT}},
                           rest);
        c.Unquote({2, 8});
        ANW_RemoveLineBreaks(c.T(2));
        if (!c.Has(0))
            return Presence_Warn(PRESENCE_WHERE, u"CMD_USER_INFO ignored due to missing parameter");
        OnEventUserInfo(UserInfo{c.I(0), c.T(1), c.T(2), c.I(3), c.T(4), c.I(5), c.I(6), c.T(7)});
    }
    else if (c.Is("usrj"))
    {
        ANW_ReadParameters(*this, {{"id", ANW_INT}, {"sid", ANW_INT}, {"sname", ANW_TEXT}}, rest);
        c.Unquote({2});
        if (!c.Has(0) || !c.Has(1))
            return Presence_Warn(PRESENCE_WHERE, u"CMD_USER_JOIN ignored due to missing parameter");
        OnEventBuddyJoinRoom(c.I(0), c.I(1), c.T(2));
    }
    else if (c.Is("usrl"))
    {
        ANW_ReadParameters(*this, {{"id", ANW_INT}, {"sid", ANW_INT}}, rest);
        if (!c.Has(0) || !c.Has(1))
            return Presence_Warn(PRESENCE_WHERE, u"CMD_USER_LEAVE ignored due to missing parameter");
        OnEventBuddyLeaveRoom(c.I(0), c.I(1));
    }
    else if (c.Is("scei"))
    {
        ANW_ReadParameters(*this,
                           {{"id", ANW_INT},
                            {"oid", ANW_INT},
                            {"name", ANW_TEXT},
                            {"oname", ANW_TEXT},
                            {"tags", ANW_TEXT},
                            {"imageurl", ANW_TEXT},
                            {"ac", ANW_TEXT},
                            {"users", ANW_INT},
                            {"maxusers", ANW_INT},
                            {"country", ANW_TEXT},
                            {"visits", ANW_INT},
                            {"pu", ANW_INT},
                            {"aa", ANW_INT},
                            {"ap", ANW_INT},
                            {"tqx", ANW_INT},
                            {"tqz", ANW_INT},
                            {"p", ANW_INT},
                            {"meta", ANW_TEXT}},
                           rest);
        c.Unquote({2, 4});
        if (!c.Has(0))
            return Presence_Warn(PRESENCE_WHERE, u"CMD_SCENE_INFO ignored due to missing parameter");
        OnEventSceneInfo(SceneInfo{c.I(0), c.I(1), c.T(2), c.T(3), c.T(4), c.T(5), c.T(6), c.I(7), c.I(8),
                                   c.T(9), c.I(10), c.I(11), c.I(12), Flag(c.I(13)), c.I(14), c.I(15),
                                   Flag(c.I(16)), c.T(17)});
    }
    else if (c.Is("avau"))
    {
        ANW_ReadParameters(
            *this, {{"id", ANW_INT}, {"tid", ANW_INT}, {"ta", ANW_TEXT}, {"tn", ANW_TEXT}, {"oid", ANW_INT}},
            rest);
        c.Unquote({3});
        if (!c.Has(0))
            return Presence_Warn(PRESENCE_WHERE, u"CMD_AVATAR_UPDATE ignored due to missing parameter");
        OnEventAvatarUpdate(c.I(0), c.I(1), c.T(2), c.T(3), c.I(4));
    }
    else if (c.Is("itmu"))
    {
        ANW_ReadParameters(*this,
                           {{"id", ANW_INT},    {"tid", ANW_INT},   {"tt", ANW_TEXT},   {"ta", ANW_TEXT},
                            {"tn", ANW_TEXT},   {"ts", ANW_TEXT},   {"oid", ANW_INT},   {"sid", ANW_INT},
                            {"aid", ANW_INT},   {"data", ANW_TEXT}, {"meta", ANW_TEXT}, {"metat", ANW_TEXT},
                            {"atid", ANW_INT},  {"de", ANW_INT},    {"sp", ANW_INT},    {"acg", ANW_INT},
                            {"acp", ANW_INT},   {"der", ANW_INT},   {"atype", ANW_INT}, {"menu", ANW_TEXT},
                            {"image", ANW_TEXT}},
                           rest);
        c.Unquote({4, 9, 10, 11, 19, 20});
        if (!c.Has(0))
            return Presence_Warn(PRESENCE_WHERE, u"CMD_ITEM_UPDATE ignored due to missing parameter");
        if (ANW_EqualsNoCase(c.T(2), "anim"))
            OnEventAnimationUpdate(c.I(0), c.I(1), c.T(3), c.T(4), c.I(12), c.I(18));
        else
            OnEventItemUpdate(ItemUpdate{c.I(0),  c.I(1),
                                         c.T(2),  c.T(3),
                                         c.T(4),  c.T(5),
                                         c.I(6),  c.I(7),
                                         c.I(8),  c.T(9),
                                         c.T(10), c.T(11),
                                         c.I(12), c.I(13) <= -1 ? 0 : c.I(13),
                                         c.I(14), c.I(15),
                                         c.I(16), c.I(17) == 1 ? 1 : 0,
                                         c.T(19), c.T(20)});
    }
    else if (c.Is("visu"))
    {
        ANW_ReadParameters(
            *this, {{"id", ANW_INT}, {"atn", ANW_TEXT}, {"slots", ANW_TEXT}, {"face", ANW_TEXT}}, rest);
        if (!c.Has(0))
            return Presence_Warn(PRESENCE_WHERE, u"CMD_VISUAL_UPDATE ignored due to missing parameter");
        OnEventVisualUpdate(c.I(0), c.T(1), c.T(2), c.T(3));
    }
    else if (c.Is("sceu"))
    {
        ANW_ReadParameters(*this,
                           {{"id", ANW_INT},
                            {"tid", ANW_INT},
                            {"oid", ANW_INT},
                            {"name", ANW_TEXT},
                            {"imageurl", ANW_TEXT},
                            {"ac", ANW_TEXT},
                            {"country", ANW_TEXT},
                            {"pu", ANW_INT},
                            {"aa", ANW_INT},
                            {"ap", ANW_INT},
                            {"tqx", ANW_INT},
                            {"tqz", ANW_INT},
                            {"p", ANW_INT}},
                           rest);
        c.Unquote({3});
        if (!c.Has(0) || !c.Has(2))
            return Presence_Warn(PRESENCE_WHERE, u"CMD_SCENE_UPDATE ignored due to missing parameter");
        OnEventSceneUpdate(SceneUpdate{c.I(0), c.I(1), c.I(2), c.T(3), c.T(4), c.T(5), c.T(6), c.I(7), c.I(8),
                                       Flag(c.I(9)), c.I(10), c.I(11), Flag(c.I(12))});
    }
    else if (c.Is("poke"))
    {
        ANW_ReadParameters(*this, {{"trid", ANW_INT}, {"result", ANW_TEXT}}, rest);
        if (!c.Has(0)) return Presence_Warn(PRESENCE_WHERE, u"CMD_POKE ignored due to missing parameter");
        OnEventPokeResult(c.I(0), ANW_EqualsNoCase(c.T(1), "ok"));
    }
    else if (c.Is("asst"))
    {
        ANW_ReadParameters(*this, {{"n", ANW_TEXT}, {"c", ANW_INT}, {"t", ANW_INT}, {"v", ANW_INT}}, rest);
        if (c.T(0).StringMemory_IsEmpty())
            return Presence_Warn(PRESENCE_WHERE, u"CMD_ASSET ignored due to missing parameter");
        OnEventAsset(c.T(0), c.I(1), c.I(2), c.I(3));
    }
    else if (c.Is("obss"))
    {
        ANW_ReadParameters(*this, {{"name", ANW_TEXT}, {"rc", ANW_TEXT}}, rest);
        if (c.T(1).StringMemory_IsEmpty())
            return Presence_Warn(PRESENCE_WHERE, u"CMD_OBSERVE_START ignored due to missing parameter");
        OnEventObserveStart(c.T(0), c.T(1));
    }
    else if (c.Is("obss2") || c.Is("obse2"))
    {
        bool start = c.Is("obss2");
        ANW_ReadParameters(*this, {{"id", ANW_INT}, {"rc", ANW_TEXT}}, rest);
        if (c.T(1).StringMemory_IsEmpty())
            return Presence_Warn(PRESENCE_WHERE, start
                                                     ? u"CMD_OBSERVE_START2 ignored due to missing parameter"
                                                     : u"CMD_OBSERVE_END ignored due to missing parameter");
        if (start)
            OnEventObserveStart(c.I(0), c.T(1));
        else
            OnEventObserveEnd(c.I(0), c.T(1));
    }
    else if (c.Is("scet"))
    {
        ANW_ReadParameters(*this, {{"id", ANW_INT}}, rest);
        if (!c.Has(0))
            return Presence_Warn(PRESENCE_WHERE, u"CMD_SCENE_TICKET ignored due to missing parameter");
        OnEventSceneTicket(c.I(0));
    }
    else if (c.Is("itti") || c.Is("scti"))
    {
        DecodeObjectTemplateMessage(c.Is("itti") ? TEMPLATE_ITEM : TEMPLATE_ROOM, rest);
    }
    else if (c.Is("itmb") || c.Is("itms") || c.Is("sceb"))
    {
        DecodeItemTransaction(command, rest);
    }
    else if (c.Is("itmg") || c.Is("itmp") || c.Is("scep"))
    {
        ANW_ReadParameters(*this, {{"trid", ANW_INT}, {"result", ANW_TEXT}}, rest);
        const char16_t* warning = c.Is("itmg")   ? u"CMD_ITEM_GIVE ignored due to missing parameter"
                                  : c.Is("itmp") ? u"CMD_ITEM_PRESENT ignored due to missing parameter"
                                                 : u"CMD_ROOM_PRESENT ignored due to missing parameter";
        if (!c.Has(0)) return Presence_Warn(PRESENCE_WHERE, warning);
        OnEventObjectGive(c.Is("scep") ? TEMPLATE_ROOM : TEMPLATE_ITEM, c.I(0), c.T(1));
    }
    else if (c.Is("itmr") || c.Is("scer"))
    {
        ANW_ReadParameters(*this, {{"fid", ANW_INT}, {"fname", ANW_TEXT}, {"id", ANW_INT}}, rest);
        if (!c.Has(0))
            return Presence_Warn(PRESENCE_WHERE, c.Is("itmr")
                                                     ? u"CMD_ITEM_RECEIVE ignored due to missing parameter"
                                                     : u"CMD_ROOM_RECEIVE ignored due to missing parameter");
        OnEventObjectReceive(c.Is("scer") ? TEMPLATE_ROOM : TEMPLATE_ITEM, c.I(0), c.T(1), c.I(2));
    }
    else if (c.Is("noti"))
    {
        OnEventNotification(String(u"generic"), ANW_ReadNotification(*this, rest));
    }
    else if (c.Is("invi") || c.Is("invi2"))
    {
        ANW_ReadParameters(*this,
                           {{"fid", ANW_INT},
                            {"tid", ANW_INT},
                            {"id", ANW_INT},
                            {"name", ANW_TEXT},
                            {"ticket", ANW_TEXT},
                            {"ac", ANW_TEXT},
                            {"fname", ANW_TEXT},
                            {"tname", ANW_TEXT}},
                           rest);
        c.Unquote({3, 6, 7});
        OnEventRoomInvitation(RoomInvitation{c.I(0), c.I(1), c.I(2), c.T(3), c.T(4), c.T(5), c.T(6), c.T(7)});
    }
    else if (c.Is("rchat"))
    {
        ANW_ReadParameters(*this, {{"state", ANW_TEXT}}, rest);
        if (c.T(0).StringMemory_IsEmpty())
            return Presence_Warn(PRESENCE_WHERE, u"CMD_RANDOM_CHAT_REQUEST ignored due to missing parameter");
        OnEventRandomChatStatus(c.T(0));
    }
    else if (c.Is("rchatq"))
    {
        ANW_ReadParameters(
            *this, {{"ttl", ANW_INT}, {"sid", ANW_INT}, {"sname", ANW_TEXT}, {"lang", ANW_TEXT}}, rest);
        if (!c.Has(0))
            return Presence_Warn(PRESENCE_WHERE, u"CMD_RANDOM_CHAT_REPLY ignored due to missing parameter");
        OnEventRandomChatQuery(c.I(0));
    }
    else if (c.Is("beha"))
    {
        ANW_ReadParameters(*this, {{"type", ANW_INT}, {"fid", ANW_INT}, {"tid", ANW_INT}, {"val", ANW_TEXT}},
                           rest);
        if (!c.Has(1) || !c.Has(2) || c.T(3).StringMemory_IsEmpty())
            return Presence_Warn(PRESENCE_WHERE, u"CMD_BEHAVIOR ignored due to missing parameter");
        OnEventBehavior(c.I(1), c.I(2), c.T(3));
    }
    else if (c.Is("host"))
    {
        ANW_ReadParameters(
            *this, {{"type", ANW_TEXT}, {"host", ANW_TEXT}, {"recovery_delay", ANW_INT}, {"reset", ANW_INT}},
            rest);
        OnEventAssetHost(c.T(0), c.T(1), c.I(2), Flag(c.I(3)));
    }
    else
        handled = 0;
}

void ANW_Connection_Presence::DecodeItemTransaction(const String& command, const String& rest)
{
    const char* where = "ANW_Connection_Presence::DecodeItemTransaction";
    ANW_ReadParameters(*this, {{"trid", ANW_INT}, {"result", ANW_TEXT}, {"id", ANW_INT}}, rest);
    if (!ANW_HasIntParameter(*this, 0, rest))
    {
        Presence_Warn(where, u"message ignored due to missing parameter");
        return;
    }
    int32_t trid = m_Parameters[0].m_Int;
    int32_t id = m_Parameters[2].m_Int;
    int32_t success = ANW_EqualsNoCase(m_Parameters[1].m_Text, "ok");
    if (ANW_EqualsNoCase(command, "itmb"))
        OnEventItemBuy(trid, id, success);
    else if (ANW_EqualsNoCase(command, "itms"))
        OnEventItemSell(trid, success);
    else if (ANW_EqualsNoCase(command, "sceb"))
        OnEventRoomBuy(trid, id, success);
    else
        Presence_Warn(where, u"unhandled item transaction");
}

void ANW_Connection_Presence::DecodeObjectTemplateMessage(TEMPLATE_TYPE type, const String& rest)
{
    ANW_ReadParameters(*this,
                       {{"id", ANW_INT},     {"type", ANW_TEXT},  {"asset", ANW_TEXT}, {"name", ANW_TEXT},
                        {"info", ANW_TEXT},  {"slots", ANW_TEXT}, {"shopid", ANW_INT}, {"qx", ANW_INT},
                        {"qz", ANW_INT},     {"qxo", ANW_INT},    {"qzo", ANW_INT},    {"na", ANW_INT},
                        {"dimx", ANW_INT},   {"dimy", ANW_INT},   {"atid", ANW_INT},   {"acg", ANW_INT},
                        {"acp", ANW_INT},    {"ts", ANW_INT},     {"te", ANW_INT},     {"de", ANW_INT},
                        {"sp", ANW_INT},     {"mi", ANW_INT},     {"ugt", ANW_INT},    {"ownerid", ANW_INT},
                        {"meta", ANW_TEXT},  {"der", ANW_INT},    {"atype", ANW_INT},  {"cat", ANW_INT},
                        {"catsub", ANW_INT}, {"image", ANW_TEXT}},
                       rest);
    for (int32_t i : {3, 4, 24}) ANW_UnquoteParameter(*this, i);
    if (!ANW_HasIntParameter(*this, 0, rest))
    {
        Presence_Warn("ANW_Connection_Presence::DecodeObjectTemplateMessage",
                      u"message ignored due to missing parameter");
        return;
    }
    auto I = [&](int32_t i) { return m_Parameters[static_cast<size_t>(i)].m_Int; };
    auto T = [&](int32_t i) -> const String& { return m_Parameters[static_cast<size_t>(i)].m_Text; };
    if (ANW_EqualsExact(T(1), "anim")) type = TEMPLATE_ANIMATION;
    ObjectTemplate t{I(0),
                     T(1),
                     T(2),
                     T(3),
                     T(4),
                     T(5),
                     I(6),
                     I(7),
                     I(8),
                     I(9),
                     I(10),
                     I(12),
                     I(13),
                     I(14),
                     I(15),
                     I(16),
                     I(17),
                     I(18),
                     I(19) <= -1 ? 0 : I(19),
                     I(20),
                     I(21),
                     I(22) > 0 ? 1 : 0,
                     I(23),
                     T(24),
                     I(25) == 1 ? 1 : 0,
                     I(26),
                     I(27),
                     I(28),
                     T(29)};
    OnEventObjectTemplate(type, t);
}

// ---- senders ----

void ANW_Connection_Presence::SendStatus(const String& state)
{
    m_LastStateLine = ANW_CommandLine("stat", state);
    SendMessageString(m_LastStateLine, 0);
}

void ANW_Connection_Presence::SendSync(const String& text)
{
    SendMessageString(ANW_CommandLine("sync", text), 0);
}

void ANW_Connection_Presence::SendUserInfoRequest(const String& name)
{
    SendMessageString(ANW_CommandLine("usri", name), 0);
}

void ANW_Connection_Presence::SendUserInfoRequestById(uint32_t id)
{
    SendMessageString(ANW_CommandLine("usri2", ANW_DecimalUnsigned(id)), 0);
}

void ANW_Connection_Presence::SendVisualRequest()
{
    SendMessageString(String(u"visu"), 0);
}

void ANW_Connection_Presence::SendVisualInfoRequest(const String& id)
{
    SendMessageString(ANW_CommandLine("visi", id), 0);
}

void ANW_Connection_Presence::SendFace(const String& face)
{
    String quoted = face;
    ANW_QuoteString(quoted);
    SendMessageString(ANW_CommandLine("face", quoted), 0);
}

void ANW_Connection_Presence::SendObserveStartByName(const String& name)
{
    SendMessageString(ANW_CommandLine("obss", name), 0);
    for (const String& n : m_PendingObserveNames)
        if (MOS_StringTemp(n).StringTemp_IsEqual(name)) return;
    m_PendingObserveNames.push_back(name);
}

void ANW_Connection_Presence::SendObserveStart(int32_t id)
{
    SendMessageString(ANW_CommandLine("obss2", ANW_Decimal(id)), 0);
    for (int64_t o : m_ObservedUsers)
        if (o == id) return;
    m_ObservedUsers.push_back(id);
}

void ANW_Connection_Presence::SendObserveEnd(int32_t id)
{
    SendMessageString(ANW_CommandLine("obse2", ANW_Decimal(id)), 0);
    for (size_t i = 0; i < m_ObservedUsers.size(); ++i)
        if (m_ObservedUsers[i] == id)
        {
            m_ObservedUsers.erase(m_ObservedUsers.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void ANW_Connection_Presence::SendRosterChangeFriend(int32_t id, int32_t status)
{
    JSN_Json json;
    json.Section_GetValue(u"id", 1)->Value_SetInteger(id);
    json.Section_GetValue(u"status", 1)->Value_SetInteger(status);
    Marshaler_CallApiWithFlag(String(u"roster_change_friend"), json.Json_WriteToString(1), 1);
}

void ANW_Connection_Presence::SendCache(int32_t kind, const String& text)
{
    const char16_t* lines[] = {u"cache inventory ", u"cache pokes ", u"cache assets "};
    if (kind < 0 || kind > 2)
    {
        RTTI_Class* record = GetStaticClass();
        record->Class_Error("ANW_Connection_Presence::SendCache", u"unhandled case", GetClass());
        return;
    }
    String line(lines[kind]);
    line += text;
    SendMessageString(line, 0);
}

void ANW_Connection_Presence::SendEquip(const String& transaction, const String& first, const String& second)
{
    SendMessageString(ANW_CommandLine("equip", transaction, first, second), 0);
}

void ANW_Connection_Presence::SendItemSell(const String& transaction, const String& itemId)
{
    SendMessageString(ANW_CommandLine("itms", transaction, itemId), 0);
}

void ANW_Connection_Presence::SendItemGive(const String& transaction, const String& objectId,
                                           const String& receiverId)
{
    SendMessageString(ANW_CommandLine("itmg", transaction, objectId, receiverId), 0);
}

void ANW_Connection_Presence::SendItemPresent(const String& transaction, const String& objectId,
                                              const String& receiverId)
{
    SendMessageString(ANW_CommandLine("itmp", transaction, objectId, receiverId), 0);
}

void ANW_Connection_Presence::SendRoomPresent(const String& transaction, const String& roomId,
                                              const String& receiverId)
{
    SendMessageString(ANW_CommandLine("scep", transaction, roomId, receiverId), 0);
}

void ANW_Connection_Presence::SendItemTemplateRequest(const String& id)
{
    SendMessageString(ANW_CommandLine("itti", id), 0);
}

void ANW_Connection_Presence::SendSceneInfoRequest(const String& id)
{
    SendMessageString(ANW_CommandLine("scei", id), 0);
}

void ANW_Connection_Presence::SendInvitation(int32_t userId, int32_t roomId)
{
    SendMessageString(ANW_CommandLine("invi", ANW_Decimal(userId), ANW_Decimal(roomId)), 0);
}

void ANW_Connection_Presence::SendInvitation2(const String& userName, int32_t roomId)
{
    SendMessageString(ANW_CommandLine("invi2", userName, ANW_Decimal(roomId)), 0);
}

void ANW_Connection_Presence::SendRandomChatRequest(const String& language, int64_t roomId, int32_t number,
                                                    int32_t preference)
{
    String line = ANW_CommandLine("rchat", language, ANW_Decimal(roomId), ANW_Decimal(number));
    line.StringMemory_AppendChar(u' ');
    line += ANW_Decimal(preference);
    SendMessageString(line, 0);
}

void ANW_Connection_Presence::SendRandomChatAnswer(int32_t accept)
{
    SendMessageString(String(accept ? u"rchatq 1" : u"rchatq 0"), 0);
}

void ANW_Connection_Presence::SendRandomChatLanguage(const String& text)
{
    SendMessageString(ANW_CommandLine("rchatl", text), 0);
}

void ANW_Connection_Presence::SendPoke(const String& transaction, const String& receiverId,
                                       const String& pokeId)
{
    SendMessageString(ANW_CommandLine("poke", transaction, pokeId, receiverId), 0);
}

void ANW_Connection_Presence::SendBehavior(int64_t id, const String& value)
{
    SendMessageString(ANW_CommandLine("beha", ANW_Decimal(id), value), 0);
}

uint64_t ANW_Connection_Presence::SendChatMessageViaAPI(const String& data, uint64_t fromId, uint64_t toId,
                                                        uint64_t time, int32_t sessionId)
{
    const int64_t transaction = ++m_TransactionCounter;
    String body;
    Marshaler_BuildChatJson(body, data, 0, static_cast<int64_t>(fromId), static_cast<int64_t>(toId),
                            static_cast<int64_t>(time), sessionId, transaction);
    if (body.StringMemory_IsEmpty())
    {
        Presence_Warn("ANW_Connection_Presence::SendChatMessageViaAPI",
                      u"could not create chat message string!");
        return 0;
    }
    Marshaler_SendApiMessage(static_cast<uint64_t>(transaction), String(u"chat_presence_send"), body, 1, 0);
    return static_cast<uint64_t>(transaction);
}

// ---- empty event operations ----

void ANW_Connection_Presence::OnEventRosterUpdate(int32_t, const String&, int32_t, int32_t, const String&) {}
void ANW_Connection_Presence::OnEventSync(int32_t) {}
void ANW_Connection_Presence::OnEventUserUpdate(const UserUpdate&) {}
void ANW_Connection_Presence::OnEventStatusChange(int32_t, int32_t, const String&, const String&,
                                                  const String&)
{
}
void ANW_Connection_Presence::OnEventEquip(int32_t, int32_t) {}
void ANW_Connection_Presence::OnEventAvatarUpdate(int32_t, int32_t, const String&, const String&, int32_t) {}
void ANW_Connection_Presence::OnEventAnimationUpdate(int32_t, int32_t, const String&, const String&, int32_t,
                                                     int32_t)
{
}
void ANW_Connection_Presence::OnEventItemUpdate(const ItemUpdate&) {}
void ANW_Connection_Presence::OnEventItemDelete(int32_t) {}
void ANW_Connection_Presence::OnEventVisualUpdate(int32_t, const String&, const String&, const String&) {}
void ANW_Connection_Presence::OnEventSceneUpdate(const SceneUpdate&) {}
void ANW_Connection_Presence::OnEventPokeResult(int32_t, int32_t) {}
void ANW_Connection_Presence::OnEventPoke(int64_t&, int64_t&, const String&, const String&, float) {}
void ANW_Connection_Presence::OnEventCacheBegin(const String&, int32_t) {}
void ANW_Connection_Presence::OnEventCacheEnd(const String&, int32_t) {}
void ANW_Connection_Presence::OnEventAsset(const String&, int32_t, int32_t, int32_t) {}
void ANW_Connection_Presence::OnEventObserveStart(int32_t, const String&) {}
void ANW_Connection_Presence::OnEventObserveStart(const String&, const String&) {}
void ANW_Connection_Presence::OnEventObserveEnd(int32_t, const String&) {}
void ANW_Connection_Presence::OnEventSceneTicket(int32_t) {}
void ANW_Connection_Presence::OnEventUserInfo(const UserInfo&) {}
void ANW_Connection_Presence::OnEventBuddyJoinRoom(int32_t, int32_t, const String&) {}
void ANW_Connection_Presence::OnEventBuddyLeaveRoom(int32_t, int32_t) {}
void ANW_Connection_Presence::OnEventSceneInfo(const SceneInfo&) {}
void ANW_Connection_Presence::OnEventObjectTemplate(TEMPLATE_TYPE, const ObjectTemplate&) {}
void ANW_Connection_Presence::OnEventItemBuy(int32_t, int32_t, int32_t) {}
void ANW_Connection_Presence::OnEventItemSell(int32_t, int32_t) {}
void ANW_Connection_Presence::OnEventRoomBuy(int32_t, int32_t, int32_t) {}
void ANW_Connection_Presence::OnEventObjectGive(TEMPLATE_TYPE, int32_t, const String&) {}
void ANW_Connection_Presence::OnEventObjectReceive(TEMPLATE_TYPE, int32_t, const String&, int32_t) {}
void ANW_Connection_Presence::OnEventNotification(const String&, const Notification&) {}
void ANW_Connection_Presence::OnEventRoomInvitation(const RoomInvitation&) {}
void ANW_Connection_Presence::OnEventRandomChatStatus(const String&) {}
void ANW_Connection_Presence::OnEventRandomChatQuery(int32_t) {}
void ANW_Connection_Presence::OnEventBehavior(int32_t, int32_t, const String&) {}
void ANW_Connection_Presence::OnEventAssetHost(const String&, const String&, int32_t, int32_t) {}
