/*
 * Turns received room lines into calls of the event operations and builds the lines the client
 * sends. ProcessMessage lets the base class open the line, then offers the command to HandleNamed,
 * whose parameters are found by name, and after that to HandlePositional, which reads them in
 * order. The senders put a command line together and pass it to SendMessageString; chat goes
 * through the API message instead. SendBehavior and SendSlotLock also remember what they sent, and
 * HandleLoginReply sends it again after a server move, so the remembered state must be kept in
 * step with the lines.
 */
#include "protocol/room/anw_connection_scene.h"

#include "protocol/anw_message_params.h"
#include "protocol/anw_protocol_line.h"

#include <cmath>

RTTI_DEFINE_CLASS(ANW_Connection_Scene, "ANW_Connection_Scene", ANW_Marshaler_Base)

namespace
{
using String = MOS_StringT<24, 1>;

const char* const SCENE_WHERE = "ANW_Connection_Scene::ProcessMessage";

// A positional float; a missing token or a value that is not finite reads as 0.
float ReadFloat(MOS_StringTokenizer& reader)
{
    String token;
    if (!reader.GetNextToken(token, MOS_StringT_GetEmpty()) || token.StringMemory_IsEmpty()) return 0.0f;
    float value = token.StringT_ToFloat(0.0f);
    return std::isfinite(value) ? value : 0.0f;
}

// A missing token gives the default, so a line cut short at the end still dispatches with defaults
// instead of being rejected.
int32_t ReadInt(MOS_StringTokenizer& reader, int32_t defaultValue)
{
    String token;
    if (!reader.GetNextToken(token, MOS_StringT_GetEmpty())) return defaultValue;
    return token.StringT_ToInt(defaultValue);
}

// The token comes back as it stood on the line; callers run ANW_UnquoteString themselves on the
// fields that were quoted.
String ReadText(MOS_StringTokenizer& reader)
{
    return reader.Tokenizer_NextToken(MOS_StringT_GetEmpty());
}
} // namespace

ANW_Connection_Scene::ANW_Connection_Scene(NET_TransportFactory transportFactory)
    : ANW_Marshaler_Base(std::move(transportFactory))
{
}

ANW_Connection_Scene::~ANW_Connection_Scene() = default;

// Only stores the values. They take effect with the next SendLoginLine, so they have to be set
// before the login is sent.
void ANW_Connection_Scene::Scene_SetLoginOptions(int stealthMode, const String& osDescription)
{
    m_StealthMode = stealthMode;
    m_OSDescription = osDescription;
}

// Starts from the defaults and overwrites them from the left, so a short list keeps the remaining
// defaults: "80,60" gives 80, 60 and 50.
void ANW_Connection_Scene::Scene_SetPokeSizes(const String& switchValue)
{
    m_PokeSizes[0] = 100;
    m_PokeSizes[1] = 70;
    m_PokeSizes[2] = 50;
    // Whether received sizes are replaced depends on the text being non-empty, not on how many
    // numbers it holds. With "80" alone, entries 1 and 2 still replace received sizes, with 70 and
    // 50.
    m_HasPokeSizes = switchValue.StringMemory_IsEmpty() ? 0 : 1;
    MOS_StringTokenizer values(switchValue, 0, u',');
    String token;
    for (int32_t i = 0; i < 3 && values.GetNextToken(token, MOS_StringT_GetEmpty()); ++i)
        m_PokeSizes[i] = token.StringT_ToInt(m_PokeSizes[i]);
}

// The index is not checked; callers pass 0, 1 or 2. Once the setting is present, the received size
// no longer matters to the result.
int32_t ANW_Connection_Scene::PokeSize(int32_t size, int32_t index) const
{
    return m_HasPokeSizes ? m_PokeSizes[index] : size;
}

void ANW_Connection_Scene::Scene_Warn(const char* where, const char16_t* text)
{
    GetStaticClass()->Class_Warn(where, MOS_StringTemp(text), GetClass());
}

// Without a break in the loop, the last matching entry with values wins when a name occurs twice.
// The result points into m_FeatureList, so it must not be kept across a change of that list.
const std::vector<String>* ANW_Connection_Scene::FeatureValues(const String& command) const
{
    const std::vector<String>* values = nullptr;
    for (const FeatureEntry& entry : m_FeatureList)
    {
        // Entries without values ask for the whole line and are served at the end of
        // ProcessMessage, not here.
        if (entry.m_Values.empty()) continue;
        if (entry.m_Name.StringMemory_GetLength() == command.StringMemory_GetLength() &&
            MOS_StringTemp(entry.m_Name).StringTemp_CompareNoCase(MOS_StringTemp(command)) == 0)
            values = &entry.m_Values;
    }
    return values;
}

// ---- login ----

void ANW_Connection_Scene::SendLoginLine(const String& login)
{
    // With stealth on, the line holds, in this order: auths3, the login text, invisible, os, and
    // the quoted description. Without it, the word invisible is left out.
    String line = ANW_CommandLine("auths3", login);
    if (m_StealthMode) line += u" invisible";
    line += u" os ";
    // ANW_QuoteString works in place, so a copy is quoted. Quoting the member itself would quote
    // it again at the next login.
    String os = m_OSDescription;
    ANW_QuoteString(os);
    line += os;
    SendMessageString(line, 1);
}

// The same move token later tells HandleLoginReply that this login followed a move and that state
// has to be restored.
void ANW_Connection_Scene::Marshaler_SendLogin()
{
    SendLoginLine(m_MoveToken);
}

// Stores the session key, decides whether the login succeeded and, after a move, replays the slot
// lock and the behaviour. The key and its prefix are stored before the result is looked at, so a
// refused login replaces them too.
void ANW_Connection_Scene::HandleLoginReply(const String& rest)
{
    ANW_ReadParameters(*this, {{"id", ANW_INT}, {"key", ANW_TEXT}, {"rc", ANW_TEXT}}, rest);
    m_SessionKey = m_Parameters[1].m_Text;
    // The prefix is at most the first four characters: "abcdef" gives "abcd", while "ab" stays
    // "ab". The minimum keeps the view inside a shorter key.
    m_KeyPrefix = String(
        MOS_StringTemp(m_SessionKey.StringMemory_GetText(), std::min(m_SessionKey.StringMemory_GetLength(), 4)));
    // The comparison is exact, so "OK" counts as a refusal, as does an empty rc.
    m_LoggedIn = ANW_EqualsExact(m_Parameters[2].m_Text, "ok");
    if (!m_LoggedIn)
    {
        // ProcessMessage still walks m_FeatureList after this method returns, so a handler that
        // runs during the event must leave this object alive.
        Disconnected.Event_Fire();
        return;
    }
    // An empty move token means an ordinary login, for which there is no earlier server state to
    // restore.
    if (m_MoveToken.StringMemory_IsEmpty()) return;
    // The copy is needed because SendSlotLock assigns its argument to m_PendingSlotLock; passing
    // the member would make source and target the same object.
    if (!m_PendingSlotLock.StringMemory_IsEmpty()) SendSlotLock(String(m_PendingSlotLock));
    ResendBehavior();
    SendMessageString(String(u"cache user 0"), 0);
}

void ANW_Connection_Scene::SendCacheAll(const String& text)
{
    SendMessageString(ANW_CommandLine("cache", String(u"all"), text), 0);
}

// Sends the stored text exactly as SendBehavior built it, and sends nothing when there is no
// stored line yet.
void ANW_Connection_Scene::ResendBehavior()
{
    if (!m_LastBehaviorLine.StringMemory_IsEmpty()) SendMessageString(m_LastBehaviorLine, 0);
}

// Answers 1 when a lock request went out and 0 when no slot is pending. The name stays pending
// afterwards, because SendSlotLock stores it again.
int ANW_Connection_Scene::RelockSlot()
{
    if (m_PendingSlotLock.StringMemory_IsEmpty()) return 0;
    SendSlotLock(String(m_PendingSlotLock));
    return 1;
}

// ---- dispatch ----

int ANW_Connection_Scene::ProcessMessage(const String& message)
{
    // The reader is shared: Marshaler_OpenMessage takes the command from it, and HandlePositional
    // goes on with the tokens that follow. HandleNamed works on rest and leaves the reader alone.
    MOS_StringTokenizer reader(message, 1, u' ');
    String command, rest;
    // A non-zero answer means the base class has settled the message and the room dispatch is
    // skipped. Of these answers, 1 is passed on and the others become 0.
    const int base = Marshaler_OpenMessage(message, reader, command, rest);
    if (base) return base == 1 ? 1 : 0;
    // The handlers answer whether they know the command, not whether its parameters were complete.
    // A known command with a missing id is therefore warned about in its branch and not logged as
    // unhandled.
    if (!HandleNamed(command, rest, message) && !HandlePositional(command, reader))
        Marshaler_LogUnhandled(message, GetStaticClass(), SCENE_WHERE);
    // Entries without values tunnel the raw line in addition to the normal dispatch, even for a
    // command neither handler knows. There is no break, so a name listed twice tunnels the line
    // twice.
    for (const FeatureEntry& entry : m_FeatureList)
    {
        if (!entry.m_Values.empty()) continue;
        if (entry.m_Name.StringMemory_GetLength() == command.StringMemory_GetLength() &&
            MOS_StringTemp(entry.m_Name).StringTemp_CompareNoCase(MOS_StringTemp(command)) == 0)
            OnEventTunnelMessage(message);
    }
    return 1;
}

// Fields have no names here, so the order of the reads is the format of the line, and a read added
// or removed shifts the fields after it. An unknown command answers 0 before a token is consumed.
int ANW_Connection_Scene::HandlePositional(const String& command, MOS_StringTokenizer& reader)
{
    auto Is = [&](const char* word) { return ANW_EqualsNoCase(command, word); };
    if (Is("cacheb") || Is("cachee"))
    {
        String kind = ReadText(reader);
        int32_t count = ReadInt(reader, 0);
        if (Is("cacheb"))
            OnEventCacheBegin(kind, count);
        else
            OnEventCacheEnd(kind, count);
    }
    else if (Is("usrd"))
    {
        String token = ReadText(reader);
        // The length is tested first so that the three-character view stays inside the token. For
        // "id=42" the prefix matches and the number is read from offset 3, which gives user 42.
        if (token.StringMemory_GetLength() >= 3 &&
            ANW_EqualsNoCase(String(MOS_StringTemp(token.StringMemory_GetText(), 3)), "id=") &&
            ANW_IsInt32Text(token, 3)) // a bad number names no user
            OnEventUserDelete(token.StringT_ToInt(0, 3));
    }
    else if (Is("arpos"))
    {
        // Separate statements fix the order in which tokens are consumed: uid, three values of
        // first, three of second, then the text. C++ does not fix the evaluation order of function
        // arguments, so the reads must not move into the call below.
        int32_t uid = ReadInt(reader, 0);
        MAT_Vector3 first{0.0f, 0.0f, 0.0f};
        MAT_Vector3 second{0.0f, 0.0f, 0.0f};
        first.x = ReadFloat(reader);
        first.y = ReadFloat(reader);
        first.z = ReadFloat(reader);
        second.x = ReadFloat(reader);
        second.y = ReadFloat(reader);
        second.z = ReadFloat(reader);
        String text = ReadText(reader);
        ANW_UnquoteString(text);
        OnEventArPosUpdate(uid, first, second, text);
    }
    else if (Is("poked") || Is("pokedi") || Is("pokedii"))
    {
        // The three forms share the layout of two ids, asset, text and size; the command decides
        // whether an id is a user or an item. "poked" goes from user a to user b, and "pokedii"
        // from item a to item b.
        int32_t a = ReadInt(reader, 0);
        int32_t b = ReadInt(reader, 0);
        // Only "pokedi" carries this direction field. Reading it for the other two would swallow
        // the asset token.
        int32_t k = Is("pokedi") ? ReadInt(reader, 0) : 0;
        String asset = ReadText(reader);
        String text = ReadText(reader);
        int32_t size = ReadInt(reader, 100);
        Subject from{0, 0};
        Subject to{0, 0};
        if (Is("poked"))
        {
            // A full-size poke takes entry 0 and any other size takes entry 1. With the setting
            // "80,60", a received 100 becomes 80 and a received 40 becomes 60.
            size = PokeSize(size, size == 100 ? 0 : 1);
            from = {a, 0};
            to = {b, 0};
        }
        else if (Is("pokedi"))
        {
            size = PokeSize(size, 0);
            // In both directions a is the user and b the item; k only says who pokes whom. Any
            // other k leaves both subjects at {0, 0}, and the event is still called.
            if (k == 0)
            {
                from = {a, 0};
                to = {0, b};
            }
            else if (k == 1)
            {
                from = {0, b};
                to = {a, 0};
            }
        }
        else
        {
            size = PokeSize(size, 0);
            from = {0, a};
            to = {0, b};
        }
        // Unquoting waits until the line has been split, so spaces that appear in the plain text
        // cannot be taken for field separators.
        ANW_UnquoteString(asset);
        ANW_UnquoteString(text);
        // The size is a percentage and the event gets a factor: 70 becomes 0.7.
        OnEventPoke(from, to, asset, text, static_cast<float>(size) / 100.0f);
    }
    else if (Is("pokedm"))
    {
        int32_t a = ReadInt(reader, 0);
        String asset = ReadText(reader);
        String text = ReadText(reader);
        // This form uses entry 2, so with the setting "80,60" the default 50 stands and the event
        // gets 0.5. The size token is read even when the setting replaces it.
        int32_t size = PokeSize(ReadInt(reader, 100), 2);
        ANW_UnquoteString(asset);
        ANW_UnquoteString(text);
        // The subject needs a name because OnEventPokeAll takes a non-const reference, which
        // cannot bind to a temporary.
        Subject from{a, 0};
        OnEventPokeAll(from, asset, text, static_cast<float>(size) / 100.0f, 0);
    }
    else
        return 0;
    return 1;
}

int ANW_Connection_Scene::HandleNamed(const String& command, const String& rest, const String& message)
{
    // The branches share one pattern: read the parameters, unquote some texts, check what is
    // required, call the event. The numbers used with c are positions in the list given to
    // ANW_ReadParameters, so a name inserted in the middle shifts the numbers after it.
    const ANW_NamedCommand c{*this, command, rest};

    if (c.Is("auth") || c.Is("auths"))
    {
        HandleLoginReply(rest);
    }
    else if (c.Is("sceu"))
    {
        ANW_ReadParameters(*this,
                           {{"id", ANW_INT},
                            {"name", ANW_TEXT},
                            {"oid", ANW_INT},
                            {"dx", ANW_INT},
                            {"dy", ANW_INT},
                            {"pu", ANW_INT},
                            {"metat", ANW_TEXT}},
                           rest);
        c.Unquote({6});
        // Only the id is required. Other missing parameters do not stop the event, so an override
        // has to cope with whatever they were left at.
        if (!c.Has(0))
            Scene_Warn(SCENE_WHERE, u"CMD_SCENE ignored due to missing parameter");
        else
            OnEventSceneUpdate(c.I(0), c.T(1), c.I(2), c.I(3), c.I(4), c.I(5), c.T(6));
    }
    else if (c.Is("sjob"))
    {
        ANW_ReadParameters(
            *this, {{"id", ANW_INT}, {"r", ANW_TEXT}, {"c", ANW_INT}, {"t", ANW_TEXT}, {"pm", ANW_INT}},
            rest);
        c.Unquote({3});
        if (!c.Has(0))
            Scene_Warn(SCENE_WHERE, u"CMD_SCENE_JOB ignored due to missing parameter");
        else
            OnEventPermissionChange(c.I(0), c.T(1), c.I(2), c.T(3), c.I(4));
    }
    else if (c.Is("stat"))
    {
        ANW_ReadParameters(*this, {{"id", ANW_INT}, {"stat", ANW_INT}}, rest);
        if (!c.Has(0))
            Scene_Warn(SCENE_WHERE, u"CMD_STATUS_CHANGE ignored due to missing parameter");
        else
            OnEventStatusChange(c.I(0), c.I(1));
    }
    else if (c.Is("usru"))
    {
        // "age" holds position 13 and is read but not passed on. Taking it out of the list would
        // move dname, fstate and tstate from 14, 15 and 16 down by one.
        ANW_ReadParameters(*this,
                           {{"id", ANW_INT},
                            {"n", ANW_TEXT},
                            {"atid", ANW_INT},
                            {"img", ANW_TEXT},
                            {"acg", ANW_INT},
                            {"acp", ANW_INT},
                            {"g", ANW_INT},
                            {"c", ANW_TEXT},
                            {"m", ANW_TEXT},
                            {"afid", ANW_INT},
                            {"djl", ANW_INT},
                            {"xpl", ANW_INT},
                            {"xp", ANW_INT},
                            {"age", ANW_INT},
                            {"dname", ANW_TEXT},
                            {"fstate", ANW_INT},
                            {"tstate", ANW_INT}},
                           rest);
        c.Unquote({8});
        // Line breaks are removed after unquoting because unquoting can bring them into the text.
        // The text is changed in place, so the event below sees the cleaned value.
        ANW_RemoveLineBreaks(c.T(8));
        c.Unquote({14});
        // UserUpdate is filled by position, so the order of these values has to follow the order
        // of the struct members.
        if (!c.Has(0))
            Scene_Warn(SCENE_WHERE, u"CMD_USER_UPDATE ignored due to missing parameter");
        else
            OnEventUserUpdate(UserUpdate{c.I(0), c.T(1), c.I(2), c.T(3), c.I(4), c.I(5), c.I(6), c.T(7),
                                         c.T(8), c.I(9), c.I(10), c.I(11), c.I(12), c.T(14), c.I(15),
                                         c.I(16)});
    }
    else if (c.Is("visu"))
    {
        ANW_ReadParameters(
            *this, {{"id", ANW_INT}, {"atn", ANW_TEXT}, {"slots", ANW_TEXT}, {"face", ANW_TEXT}}, rest);
        if (!c.Has(0))
            Scene_Warn(SCENE_WHERE, u"CMD_VISUAL_UPDATE ignored due to missing parameter");
        else
            OnEventVisualUpdate(c.I(0), c.T(1), c.T(2), c.T(3));
    }
    else if (c.Is("itmu"))
    {
        ANW_ReadParameters(*this,
                           {{"id", ANW_INT},
                            {"tid", ANW_INT},
                            {"tt", ANW_TEXT},
                            {"ta", ANW_TEXT},
                            {"tn", ANW_TEXT},
                            {"ts", ANW_TEXT},
                            {"oid", ANW_INT},
                            {"data", ANW_TEXT},
                            {"meta", ANW_TEXT},
                            {"metat", ANW_TEXT},
                            {"de", ANW_INT},
                            {"sp", ANW_INT},
                            {"acg", ANW_INT},
                            {"acp", ANW_INT},
                            {"der", ANW_INT},
                            {"menu", ANW_TEXT},
                            {"image", ANW_TEXT}},
                           rest);
        // Positions 7, 8, 9, 15 and 16 are data, meta, metat, menu and image. The texts tt, ta, tn
        // and ts are handed on as they were read.
        c.Unquote({7, 8, 9, 15, 16});
        if (!c.Has(0))
            Scene_Warn(SCENE_WHERE, u"CMD_ITEM_UPDATE ignored due to missing parameter");
        else
        {
            // Filled by position like UserUpdate. Two values are normalised on the way: a de of -5
            // becomes 0, and a der of 2 becomes 0 because 1 alone counts as set.
            ItemUpdate item{c.I(0),
                            c.I(1),
                            c.T(2),
                            c.T(3),
                            c.T(4),
                            c.T(5),
                            c.I(6),
                            c.T(7),
                            c.T(8),
                            c.T(9),
                            c.I(10) < 0 ? 0 : c.I(10),
                            c.I(11),
                            c.I(12),
                            c.I(13),
                            c.I(14) == 1 ? 1 : 0,
                            c.T(15),
                            c.T(16)};
            // Here the override decides about tunnelling, with the feature values to judge by.
            // This is separate from the loop in ProcessMessage, so a command listed both with and
            // without values can be tunnelled by both.
            if (OnEventItemUpdate(item, FeatureValues(command))) OnEventTunnelMessage(message);
        }
    }
    else if (c.Is("itmum"))
    {
        ANW_ReadParameters(*this, {{"id", ANW_INT}, {"menu", ANW_TEXT}}, rest);
        c.Unquote({1});
        if (!c.Has(0))
            Scene_Warn(SCENE_WHERE, u"CMD_ITEM_UPDATE ignored due to missing parameter");
        else
            OnEventItemMenuUpdate(c.I(0), c.T(1));
    }
    else if (c.Is("itmd"))
    {
        ANW_ReadParameters(*this, {{"id", ANW_INT}}, rest);
        // The event sits in the else-branch condition, so it runs only when an id is present, and
        // the line is tunnelled only when it answers non-zero.
        if (!c.Has(0))
            Scene_Warn(SCENE_WHERE, u"CMD_ITEM_DELETE ignored due to missing parameter");
        else if (OnEventItemDelete(c.I(0), FeatureValues(command)))
            OnEventTunnelMessage(message);
    }
    else if (c.Is("poke"))
    {
        // Any result other than "ok" is reported as 0. Case does not matter here, unlike in the
        // login reply.
        ANW_ReadParameters(*this, {{"trid", ANW_INT}, {"result", ANW_TEXT}}, rest);
        if (!c.Has(0))
            Scene_Warn(SCENE_WHERE, u"CMD_POKE ignored due to missing parameter");
        else
            OnEventPokeResult(c.I(0), ANW_EqualsNoCase(c.T(1), "ok"));
    }
    else if (c.Is("noti"))
    {
        OnEventNotification(String(u"generic"), ANW_ReadNotification(*this, rest));
    }
    else if (c.Is("beha"))
    {
        ANW_ReadParameters(*this, {{"type", ANW_INT}, {"fid", ANW_INT}, {"tid", ANW_INT}, {"val", ANW_TEXT}},
                           rest);
        // Stricter than the other commands: all three numbers must be present and the value must
        // not be empty.
        if (!c.Has(0) || !c.Has(1) || !c.Has(2) || c.T(3).StringMemory_IsEmpty())
            Scene_Warn(SCENE_WHERE, u"CMD_BEHAVIOR ignored due to missing parameter");
        else
        {
            // Type 0 makes fid a user and any other type makes it an item, so type 1 with fid 7
            // gives {0, 7}. SendBehavior writes the same coding with 0 and 1.
            Subject subject = c.I(0) == 0 ? Subject{c.I(1), 0} : Subject{0, c.I(1)};
            OnEventBehavior(subject, c.I(2), c.T(3));
        }
    }
    else if (c.Is("locu") || c.Is("locd"))
    {
        bool lock = c.Is("locu");
        ANW_ReadParameters(*this, {{"name", ANW_TEXT}, {"uid", ANW_INT}, {"rc", ANW_TEXT}}, rest);
        // Copies are taken because the name and rc are needed again after the event has run.
        String name = c.T(0);
        String rc = c.T(2);
        // A line is complete with a name and uid, or with an rc alone. In the second case the
        // event can receive an empty name.
        if ((name.StringMemory_IsEmpty() || !c.Has(1)) && rc.StringMemory_IsEmpty())
            Scene_Warn(SCENE_WHERE, lock ? u"CMD_SLOT_LOCK ignored due to missing parameter"
                                   : u"CMD_SLOT_UNLOCK ignored due to missing parameter");
        else if (lock)
            OnEventSlotLock(name, c.I(1), rc);
        else
            OnEventSlotUnlock(name, c.I(1), rc);
        // The pending name is dropped when that slot is unlocked or its lock comes back with an
        // rc. A lock without an rc keeps it, so HandleLoginReply can request the slot again after
        // a move. This check also runs after the warning above.
        if (MOS_StringTemp(m_PendingSlotLock).StringTemp_IsEqual(name) &&
            (!lock || !rc.StringMemory_IsEmpty()))
            m_PendingSlotLock = String();
    }
    else
        return 0;
    return 1;
}

// ---- senders ----

void ANW_Connection_Scene::SendArPos(const MAT_Vector3& first, const MAT_Vector3& second)
{
    // The outgoing form has just the six numbers. The received form handled in HandlePositional
    // has a user id in front and a text behind.
    String line(u"arpos");
    for (float v : {first.x, first.y, first.z, second.x, second.y, second.z})
    {
        line.StringMemory_AppendChar(u' ');
        line += String(v);
    }
    SendMessageString(line, 0);
}

void ANW_Connection_Scene::SendItemAdd(const String& item, const String& json)
{
    // Quoting happens in place, and the caller's text is const, so a copy is quoted.
    String quoted = json;
    ANW_QuoteString(quoted);
    SendMessageString(ANW_CommandLine("itma", item, quoted), 0);
}

void ANW_Connection_Scene::SendItemPut(const String& item, const String& json)
{
    String quoted = json;
    ANW_QuoteString(quoted);
    SendMessageString(ANW_CommandLine("put", item, quoted), 0);
}

void ANW_Connection_Scene::SendPick(const String& item)
{
    SendMessageString(ANW_CommandLine("pick", item), 0);
}

void ANW_Connection_Scene::SendSimulate(uint64_t value)
{
    SendMessageString(ANW_CommandLine("simu", ANW_DecimalUnsigned(value)), 0);
}

void ANW_Connection_Scene::SendBehavior(const Subject& subject, const String& value)
{
    // A non-zero item id takes precedence over the user id. {5, 0} starts the line with beha 0 5,
    // and {0, 7} starts it with beha 1 7.
    const bool item = subject.itemId != 0;
    String line = ANW_CommandLine("beha", String(item ? u"1" : u"0"),
                                  ANW_Decimal(item ? subject.itemId : subject.userId));
    line.StringMemory_AppendChar(u' ');
    line += value;
    SendMessageString(line, 0);
    // The whole line is kept, not the subject and value, so ResendBehavior can repeat it without
    // building it again.
    m_LastBehaviorLine = line;
}

void ANW_Connection_Scene::SendPoke(const String& transaction, const String& target, const String& poke,
                                    int flag)
{
    // The order on the line differs from the parameter order: transaction, poke, target, then the
    // flag as 1 or 0.
    String line = ANW_CommandLine("poke", transaction, poke);
    line.StringMemory_AppendChar(u' ');
    line += target;
    line += flag ? u" 1" : u" 0";
    SendMessageString(line, 0);
}

void ANW_Connection_Scene::SendSlotLock(const String& name)
{
    SendMessageString(ANW_CommandLine("locu", name), 0);
    // Stored without waiting for the reply, so a move that happens before the answer still leads
    // to a new request.
    m_PendingSlotLock = name;
}

void ANW_Connection_Scene::SendSlotUnlock(const String& name)
{
    SendMessageString(ANW_CommandLine("locd", name), 0);
    // Cleared at once rather than on the reply, so a move in between does not lock the slot again.
    m_PendingSlotLock = String();
}

uint64_t ANW_Connection_Scene::SendChatMessageViaAPI(const String& data, int32_t sceneId, int32_t fromId,
                                                     int32_t toId, int64_t time, int32_t sessionId)
{
    // The number is taken before the body is built, so a failed build uses one up. Since 0 is the
    // failure answer, the counter must not reach it.
    const int64_t transaction = ++m_TransactionCounter;
    String body;
    Marshaler_BuildChatJson(body, data, sceneId, fromId, toId, time, sessionId, transaction);
    if (body.StringMemory_IsEmpty())
    {
        Scene_Warn("ANW_Connection_Scene::SendChatMessageViaAPI", u"could not create chat message string!");
        return 0;
    }
    // The same number goes into the body, the API message and the return value, which lets the
    // caller match a later answer.
    Marshaler_SendApiMessage(static_cast<uint64_t>(transaction), String(u"chat_scene_send"), body, 1, 0);
    return static_cast<uint64_t>(transaction);
}

void ANW_Connection_Scene::SendDiscussion(const String& topic)
{
    String quoted = topic;
    ANW_QuoteString(quoted);
    SendMessageString(ANW_CommandLine("disc", quoted), 0);
}

void ANW_Connection_Scene::SendBan(const String& user, const String& duration)
{
    SendMessageString(ANW_CommandLine("ban", user, duration), 0);
}

// ---- empty event operations ----

void ANW_Connection_Scene::OnEventCacheBegin(const String&, int32_t) {}
void ANW_Connection_Scene::OnEventCacheEnd(const String&, int32_t) {}
void ANW_Connection_Scene::OnEventSceneUpdate(int32_t, const String&, int32_t, int32_t, int32_t, int32_t,
                                              const String&)
{
}
void ANW_Connection_Scene::OnEventPermissionChange(int32_t, const String&, int32_t, const String&, int32_t) {}
void ANW_Connection_Scene::OnEventStatusChange(int32_t, int32_t) {}
void ANW_Connection_Scene::OnEventUserUpdate(const UserUpdate&) {}
void ANW_Connection_Scene::OnEventUserDelete(int32_t) {}
// The default 0 means the item line is not tunnelled on behalf of a feature entry with values.
int32_t ANW_Connection_Scene::OnEventItemUpdate(const ItemUpdate&, const std::vector<String>*)
{
    return 0;
}
void ANW_Connection_Scene::OnEventItemMenuUpdate(int32_t, const String&) {}
int32_t ANW_Connection_Scene::OnEventItemDelete(int32_t, const std::vector<String>*)
{
    return 0;
}
void ANW_Connection_Scene::OnEventVisualUpdate(int32_t, const String&, const String&, const String&) {}
void ANW_Connection_Scene::OnEventPokeResult(int32_t, int32_t) {}
// The subjects are passed by non-const reference, but the dispatcher does not read them again, so
// changes made by an override have no effect on it.
void ANW_Connection_Scene::OnEventPoke(Subject&, Subject&, const String&, const String&, float) {}
void ANW_Connection_Scene::OnEventPokeAll(Subject&, const String&, const String&, float, int32_t) {}
void ANW_Connection_Scene::OnEventNotification(const String&, const Notification&) {}
void ANW_Connection_Scene::OnEventBehavior(Subject&, int32_t, const String&) {}
void ANW_Connection_Scene::OnEventSlotLock(const String&, int32_t, const String&) {}
void ANW_Connection_Scene::OnEventSlotUnlock(const String&, int32_t, const String&) {}
void ANW_Connection_Scene::OnEventArPosUpdate(int32_t, MAT_Vector3&, MAT_Vector3&, const String&) {}
