/*
 * Builds, copies, compares, reads and writes animation requests, and sorts them by type and by
 * marks in their names. A request comes from a factory for a name, a type or a pair, or from a
 * comma-separated text; writing goes the other way with the same field order. Mode, start and the
 * held flag are the leading values, and the play code is worked out from them, except in the short
 * text form, where the code supplies them. The helpers at the top do the number and text work, and
 * the one piece of state shared by the records is the serial counter.
 */
#include "scene/embeds/emb_animation_request.h"

#include "base/mos_wide_format.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_scene.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// Relaxed order is enough here because only the distinct value matters and no other data is
// published with it. The atomic add wraps on overflow instead of being undefined.
std::atomic<int32_t> g_EmbRequestSerials{0};

// The view does not own the characters, so the text must outlive it. A negative length is taken as
// empty, since cast to size_t it would become huge.
std::u16string_view EmbRequestView(const MOS_StringTemp& text)
{
    return std::u16string_view(text.m_Text, size_t(text.m_Length > 0 ? text.m_Length : 0));
}

// Only A to Z are changed, independent of locale; every other unit is returned as it is.
char16_t EmbRequestLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

// Only the text is lower-cased, so the prefix must be given in lower case: "PAIR-x" matches
// "pair-", but a prefix "Pair-" could never match.
bool EmbRequestStartsWith(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (EmbRequestLower(text[i]) != prefix[i]) return false;
    return true;
}

bool EmbRequestContains(std::u16string_view text, std::u16string_view part)
{
    // The bound is written as a sum because text.size() - part.size() would wrap round for a part
    // longer than the text.
    for (size_t start = 0; start + part.size() <= text.size(); ++start)
        if (EmbRequestStartsWith(text.substr(start), part)) return true;
    return false;
}

// A signed decimal as the wide run time reads it (leading white space, one sign, the digits up to
// the first other unit; no digits read as 0), refused when it falls outside [low, high].
bool EmbRequestReadInteger(std::u16string_view token, int64_t low, int64_t high, int64_t& out)
{
    size_t i = 0;
    while (i < token.size() && (token[i] == u' ' || (token[i] >= u'\t' && token[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < token.size() && token[i] == u'-')
    {
        negative = true;
        ++i;
    }
    // Magnitudes up to 2^63 fit an unsigned 64-bit accumulator.
    const uint64_t limit = negative ? uint64_t(1) << 63 : uint64_t(std::numeric_limits<int64_t>::max());
    uint64_t value = 0;
    for (; i < token.size() && token[i] >= u'0' && token[i] <= u'9'; ++i)
    {
        const uint64_t digit = uint64_t(token[i] - u'0');
        // Tests before multiplying, so the accumulator cannot pass the limit. With the positive
        // limit 9223372036854775807 and value 922337203685477580, digit 7 gives a bound of
        // 922337203685477580 and passes, while digit 8 gives 922337203685477579 and is refused.
        if (value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    // 2^63 has no positive int64_t counterpart to negate, so the minimum is returned directly.
    const int64_t result =
        negative ? (value == (uint64_t(1) << 63) ? std::numeric_limits<int64_t>::min() : -int64_t(value))
                 : int64_t(value);
    if (result < low || result > high) return false;
    out = result;
    return true;
}

// A 32-bit field: signed or unsigned decimal, kept as its 32 bits.
bool EmbRequestRead32(std::u16string_view token, int32_t& out)
{
    // The range joins both 32-bit types, from -2147483648 to 4294967295, so "-1" and "4294967295"
    // both give -1. On failure out is left unchanged.
    int64_t value = 0;
    if (!EmbRequestReadInteger(token, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<uint32_t>::max(), value))
        return false;
    out = int32_t(uint32_t(uint64_t(value)));
    return true;
}

// A float as the wide run time reads it; refused when it is not finite as a float.
bool EmbRequestReadFloat(std::u16string_view token, float& out)
{
    // The token is a slice of a longer text, so it is copied to get a terminated string.
    const std::u16string text(token);
    // Narrowing comes before the finite test, so "1e39", which is finite as a double, is refused.
    const float value = float(MOS_WideToDouble(text.c_str(), nullptr));
    if (!std::isfinite(value)) return false;
    out = value;
    return true;
}

// "%f", then the zeros at the end of the fraction removed, one digit after the point kept.
void EmbRequestAppendFloat(std::u16string& out, float value)
{
    char16_t buffer[64];
    int length = MOS_WidePrint(buffer, 64, u"%f", double(value));
    if (length < 0 || length >= 64) length = 0;
    std::u16string text(buffer, size_t(length));
    const size_t point = text.find(u'.');
    if (point != std::u16string::npos)
    {
        // Stops two places after the point: "1.500000" becomes "1.5" and "2.000000" becomes "2.0".
        // As "%f" gives six decimals, a value such as 0.0000001 is written as "0.0".
        size_t end = text.size();
        while (end > point + 2 && text[end - 1] == u'0') --end;
        text.resize(end);
    }
    out += text;
}

void EmbRequestAppendDecimal(std::u16string& out, int64_t value)
{
    const std::string digits = std::to_string(value);
    out.append(digits.begin(), digits.end());
}

// Gives one token more than there are commas and keeps empty ones: "a,,b" gives "a", "" and "b",
// and an empty text gives one empty token. The tokens point into the text, which must outlive
// them.
std::vector<std::u16string_view> EmbRequestSplit(std::u16string_view text)
{
    std::vector<std::u16string_view> tokens;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = text.find(u',', start);
        if (comma == std::u16string_view::npos)
        {
            tokens.push_back(text.substr(start));
            return tokens;
        }
        tokens.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

EMB_AnimationRequest::Text EmbRequestText(std::u16string_view text)
{
    return EMB_AnimationRequest::Text(MOS_StringTemp(text.data(), int32_t(text.size())));
}

// An id of -1 stands for no user and gives null without a search. Otherwise the scene is searched
// by a name built from the id.
SGS_User* EmbRequestFindUser(SGS_Scene* scene, int32_t id)
{
    if (!scene || id == -1) return nullptr;
    const MOS_StringT<24, 1> name(id);
    return scene->FindMember<SGS_User>(name);
}

// A request of the settings as given: the flags unstamped, no play code.
EMB_AnimationRequest EmbRequestOf(const EMB_AnimationRequest::Text& name, int32_t mode, int32_t start,
                                  uint32_t flags, float speed, float phase, float blendTime,
                                  const EMB_AnimationRequest::Text& target)
{
    EMB_AnimationRequest record;
    record.m_Name = name;
    record.m_Mode = mode;
    record.m_Start = start;
    record.m_Flags = flags;
    record.m_Speed = speed;
    record.m_Phase = phase;
    record.m_BlendTime = blendTime;
    record.m_Target = target;
    return record;
}

// The kind is checked before the cast, and the data node before the id is read; a visual that
// fails either check gives -1, the same value that marks an unset partner.
int32_t EmbRequestUserId(SGS_Visual* visual)
{
    if (!RTTI_IsKindOf(visual, SGS_User::GetStaticClass())) return -1;
    auto* user = static_cast<SGS_User*>(visual);
    return user->User_GetDataNode() ? user->User_GetUserId() : -1;
}
} // namespace

// For a record whose serial will be filled in from elsewhere, as in Animation_Parse, so that no
// number is taken from the counter.
EMB_AnimationRequest::EMB_AnimationRequest(NoSerial) : m_Serial(0) {}

EMB_AnimationRequest::EMB_AnimationRequest()
    : m_Serial(g_EmbRequestSerials.fetch_add(1, std::memory_order_relaxed))
{
}

// Takes the serial of the source rather than a new one, so a request keeps its identity when it is
// returned or stored by value.
EMB_AnimationRequest::EMB_AnimationRequest(const EMB_AnimationRequest& other) : m_Serial(other.m_Serial)
{
    *this = other;
}

// Copies member by member, and the copy constructor relies on it too, so a new field must be added
// here or every copy will lose it.
EMB_AnimationRequest& EMB_AnimationRequest::operator=(const EMB_AnimationRequest& other)
{
    if (this == &other) return *this;
    m_Serial = other.m_Serial;
    m_Type = other.m_Type;
    m_Name = other.m_Name;
    m_Mode = other.m_Mode;
    m_Code = other.m_Code;
    m_Start = other.m_Start;
    m_StartTime = other.m_StartTime;
    m_Flags = other.m_Flags;
    m_Speed = other.m_Speed;
    m_Phase = other.m_Phase;
    m_BlendTime = other.m_BlendTime;
    m_Target = other.m_Target;
    m_ActiveUserId = other.m_ActiveUserId;
    m_PassiveUserId = other.m_PassiveUserId;
    m_Asset = other.m_Asset.Get();
    m_DefaultEntry = other.m_DefaultEntry;
    return *this;
}

const EMB_AnimationRequest& EMB_AnimationRequest::GetStaticDefault()
{
    static const EMB_AnimationRequest record;
    return record;
}

// The caller's bits inside the stamp mask are dropped and replaced by the stamp. The play code is
// worked out last because it depends on the flags as well as on mode and start; it is set to
// CODE_NONE first since some combinations leave it untouched.
EMB_AnimationRequest EMB_AnimationRequest::Animation_ByName(const Text& name, int32_t mode, int32_t start,
                                                            uint32_t flags, float speed, float phase,
                                                            float blendTime, const Text& target)
{
    EMB_AnimationRequest record = EmbRequestOf(name, mode, start, flags, speed, phase, blendTime, target);
    record.m_Code = CODE_NONE;
    record.m_Flags = (flags & ~uint32_t(FLAG_STAMP_MASK)) | kStamp;
    record.Animation_UpdatePlayCode();
    return record;
}

// Setting the type after the play code is fine because the code does not depend on the type. The
// name stays empty, which makes Animation_ToText write the type.
EMB_AnimationRequest EMB_AnimationRequest::Animation_ByType(Type type, int32_t mode, int32_t start,
                                                            uint32_t flags, float speed, float phase,
                                                            float blendTime, const Text& target)
{
    EMB_AnimationRequest record =
        Animation_ByName(Text(), mode, start, flags, speed, phase, blendTime, target);
    record.m_Type = type;
    return record;
}

// Needs a name starting with "pair-" and two visuals that both yield a user id. When one of these
// fails, the record comes back early, with neither stamp nor play code. If only the passive
// partner fails, the active id is already set but the passive one is -1, so Animation_IsPair still
// says no.
EMB_AnimationRequest EMB_AnimationRequest::Animation_ForPair(SGS_Visual* active, SGS_Visual* passive,
                                                             const Text& name, int32_t mode, int32_t start,
                                                             uint32_t flags, float speed, float phase,
                                                             float blendTime, const Text& target)
{
    EMB_AnimationRequest record = EmbRequestOf(name, mode, start, flags, speed, phase, blendTime, target);
    if (!Animation_MatchesNameFlags(MATCH_PAIR, name) || !active || !passive) return record;
    record.m_ActiveUserId = EmbRequestUserId(active);
    if (record.m_ActiveUserId == -1) return record;
    record.m_PassiveUserId = EmbRequestUserId(passive);
    if (record.m_PassiveUserId == -1) return record;
    // A mode left open is chosen by the name: "pair-pose-a" loops, "pair-a" plays once. This must
    // come before the play code, which cannot be derived from MODE_NONE.
    if (record.m_Mode == MODE_NONE)
        record.m_Mode = Animation_MatchesNameFlags(MATCH_PAIR_POSE, name) ? MODE_LOOP : MODE_ONCE;
    record.m_Flags = (record.m_Flags & ~uint32_t(FLAG_STAMP_MASK)) | kStamp;
    record.Animation_UpdatePlayCode();
    return record;
}

// A failed read shows only in the result, which then equals the static default, serial included.
EMB_AnimationRequest EMB_AnimationRequest::Animation_FromText(const MOS_StringTemp& text)
{
    EMB_AnimationRequest record;
    if (!record.Animation_Parse(text)) record.Animation_Reset();
    return record;
}

// Either a real type or a name will do, but a mode is needed in both cases.
bool EMB_AnimationRequest::Animation_IsValid() const
{
    return m_Mode != MODE_NONE && (m_Type.m_Value < Type::NONE || !m_Name.StringMemory_IsEmpty());
}

// Writes 14 fields: marker, type or name, start time, play code, speed, phase, blend time, target,
// active id, passive id, serial, mode, start and flags. The order must stay in step with
// Animation_Parse. An invalid request gives an empty text, and when both name and type are set
// only the name is written.
EMB_AnimationRequest::Text EMB_AnimationRequest::Animation_ToText() const
{
    if (!Animation_IsValid()) return Text();
    // The code is brought up to date on a copy, because this method must not change the record.
    EMB_AnimationRequest derived(*this);
    derived.Animation_UpdatePlayCode();
    std::u16string out;
    if (!m_Name.StringMemory_IsEmpty())
    {
        out += u"n,";
        out.append(m_Name.StringMemory_GetText(), size_t(m_Name.StringMemory_GetLength()));
    }
    else
    {
        out += u"t,";
        EmbRequestAppendDecimal(out, int32_t(m_Type.m_Value));
    }
    out += u',';
    EmbRequestAppendDecimal(out, m_StartTime);
    out += u',';
    EmbRequestAppendDecimal(out, uint32_t(derived.m_Code));
    for (float value : {m_Speed, m_Phase, m_BlendTime})
    {
        out += u',';
        EmbRequestAppendFloat(out, value);
    }
    out += u',';
    out.append(m_Target.StringMemory_GetText(), size_t(m_Target.StringMemory_GetLength()));
    out += u',';
    EmbRequestAppendDecimal(out, m_ActiveUserId);
    out += u',';
    EmbRequestAppendDecimal(out, m_PassiveUserId);
    // These are written unsigned, so a stored -1 appears as 4294967295, which EmbRequestRead32
    // turns back into -1. The user ids above are written signed, as "-1".
    for (uint32_t value : {uint32_t(m_Serial), uint32_t(m_Mode), uint32_t(m_Start), m_Flags})
    {
        out += u',';
        EmbRequestAppendDecimal(out, value);
    }
    return EmbRequestText(out);
}

// Accepts 11 fields or at least 14; 12 and 13 are refused, and fields after the fourteenth are
// ignored. Reading goes into a separate record that is assigned only at the end, so a failure
// leaves the reset state and never a half-read one. True means well formed, not playable: type
// NONE without a name passes here but fails Animation_IsValid.
bool EMB_AnimationRequest::Animation_Parse(const MOS_StringTemp& text)
{
    Animation_Reset();
    const std::u16string_view view = EmbRequestView(text);
    if (view.empty()) return false;
    const std::vector<std::u16string_view> tokens = EmbRequestSplit(view);
    // Marker, type or name, then nine required fields.
    if (tokens.size() < 11) return false;
    EMB_AnimationRequest read(NoSerial{});
    if (tokens[0] == u"t")
    {
        int64_t type = 0;
        if (!EmbRequestReadInteger(tokens[1], 0, Type::NONE, type)) return false;
        read.m_Type.m_Value = int32_t(type);
    }
    else
        read.m_Name = EmbRequestText(tokens[1]);
    if (!EmbRequestReadInteger(tokens[2], std::numeric_limits<int64_t>::min(),
                               std::numeric_limits<int64_t>::max(), read.m_StartTime))
        return false;
    if (!EmbRequestRead32(tokens[3], read.m_Code)) return false;
    if (!EmbRequestReadFloat(tokens[4], read.m_Speed) || !EmbRequestReadFloat(tokens[5], read.m_Phase) ||
        !EmbRequestReadFloat(tokens[6], read.m_BlendTime))
        return false;
    read.m_Target = EmbRequestText(tokens[7]);
    if (!EmbRequestRead32(tokens[8], read.m_ActiveUserId) ||
        !EmbRequestRead32(tokens[9], read.m_PassiveUserId) || !EmbRequestRead32(tokens[10], read.m_Serial))
        return false;
    if (tokens.size() == 11)
    {
        // The old form: mode and start come from the code.
        if (read.m_Code < 0 || read.m_Code > 3 || !read.Animation_ApplyPlayCode()) return false;
    }
    else
    {
        if (tokens.size() < 14) return false;
        int32_t flags = 0;
        if (!EmbRequestRead32(tokens[11], read.m_Mode) || !EmbRequestRead32(tokens[12], read.m_Start) ||
            !EmbRequestRead32(tokens[13], flags))
            return false;
        // Local files are named only by records made here, never by a text from elsewhere.
        read.m_Flags = uint32_t(flags) & ~uint32_t(FLAG_LOCAL_FILE | FLAG_RELOAD);
        // Mode, start and flags outrank the code that was read, which is replaced wherever they
        // determine one. MODE_NONE makes the text invalid.
        if (!read.Animation_UpdatePlayCode()) return false;
    }
    *this = read;
    // Asset and default entry are not part of the text, so a parsed request starts unresolved.
    m_Asset = nullptr;
    m_DefaultEntry = nullptr;
    return true;
}

// Folds mode, start and the held flag into one number: play once is 0, a loop is 3 when held
// whatever its start, 2 at once, and 1 after blend or cycle. Other combinations keep the code they
// had. The folding loses detail, which is why the long text form also carries mode and start.
bool EMB_AnimationRequest::Animation_UpdatePlayCode()
{
    switch (m_Mode)
    {
    case MODE_ONCE:
        m_Code = 0;
        return true;
    case MODE_LOOP:
        if (m_Flags & FLAG_HELD)
            m_Code = 3;
        else if (m_Start == START_AT_ONCE)
            m_Code = 2;
        else if (m_Start == START_AFTER_BLEND || m_Start == START_AFTER_CYCLE)
            m_Code = 1;
        return true;
    case MODE_NONE:
        return false;
    default:
        return true;
    }
}

// A code of 0 or more replaces the stored one; a negative argument applies the code already
// stored. It is not a full inverse of Animation_UpdatePlayCode: a loop with START_AFTER_BLEND has
// code 1, and code 1 gives START_AFTER_CYCLE.
bool EMB_AnimationRequest::Animation_ApplyPlayCode(int32_t code)
{
    if (code >= 0) m_Code = code;
    switch (m_Code)
    {
    case 0:
        m_Mode = MODE_ONCE;
        m_Start = START_AT_ONCE;
        return true;
    case 1:
        m_Mode = MODE_LOOP;
        m_Start = START_AFTER_CYCLE;
        return true;
    case 2:
        m_Mode = MODE_LOOP;
        m_Start = START_AT_ONCE;
        return true;
    case 3:
        m_Mode = MODE_LOOP;
        m_Start = START_AT_ONCE;
        m_Flags |= FLAG_HELD;
        return true;
    default:
        return false;
    }
}

// Serial, play code, target, asset and default entry are not compared, so two separately made
// requests with the same settings are equal. The floats are compared exactly, with no tolerance.
bool EMB_AnimationRequest::Animation_Equals(const EMB_AnimationRequest& other, bool ignoreStartTime) const
{
    return m_Type.m_Value == other.m_Type.m_Value &&
           MOS_StringTemp(m_Name).StringTemp_IsEqual(MOS_StringTemp(other.m_Name)) &&
           (ignoreStartTime || m_StartTime == other.m_StartTime) && m_Flags == other.m_Flags &&
           m_Speed == other.m_Speed && m_Phase == other.m_Phase && m_BlendTime == other.m_BlendTime &&
           m_ActiveUserId == other.m_ActiveUserId && m_PassiveUserId == other.m_PassiveUserId &&
           m_Mode == other.m_Mode && m_Start == other.m_Start;
}

// The serial is copied as well, so all reset records share the serial of the static default
// instead of getting new ones.
void EMB_AnimationRequest::Animation_Reset()
{
    *this = GetStaticDefault();
}

bool EMB_AnimationRequest::Animation_IsPair() const
{
    return m_Mode != MODE_NONE && m_PassiveUserId != -1 && Animation_MatchesNameFlags(MATCH_PAIR, m_Name);
}

SGS_User* EMB_AnimationRequest::Animation_GetActiveUser(SGS_Scene* scene) const
{
    return EmbRequestFindUser(scene, m_ActiveUserId);
}

SGS_User* EMB_AnimationRequest::Animation_GetPassiveUser(SGS_Scene* scene) const
{
    return EmbRequestFindUser(scene, m_PassiveUserId);
}

// Any user other than the active one gets the active user, even one who is not part of the pair.
// The result is null when the partner is not found in the user's scene.
SGS_User* EMB_AnimationRequest::Animation_GetPartner(SGS_User* user) const
{
    if (!user) return nullptr;
    SGS_Scene* scene = user->Member_GetScene();
    SGS_User* active = Animation_GetActiveUser(scene);
    return active != user ? active : Animation_GetPassiveUser(scene);
}

// One matching bit is enough, apart from the two pair bits, which must both hold when both are set
// and also need a passive id. With both set, "pair-a" fails and "pair-pose-a" passes.
bool EMB_AnimationRequest::Animation_MatchesFilter(uint32_t mask) const
{
    if (m_Mode == MODE_NONE) return false;
    const int32_t type = int32_t(m_Type.m_Value);
    if ((mask & MATCH_TYPED) && type != Type::NONE) return true;
    if ((mask & MATCH_DEFAULT) && type == Type::DEFAULT) return true;
    if ((mask & MATCH_WALK) && type == Type::WALK) return true;
    if ((mask & MATCH_SIT) && (type == Type::SIT || Animation_MatchesNameFlags(MATCH_SIT, m_Name)))
        return true;
    if ((mask & MATCH_DJ) && Animation_MatchesNameFlags(MATCH_DJ, m_Name)) return true;
    if ((mask & MATCH_QUIZ) && Animation_MatchesNameFlags(MATCH_QUIZ, m_Name)) return true;
    if ((mask & (MATCH_PAIR | MATCH_PAIR_POSE)) && m_PassiveUserId != -1)
    {
        const bool pairOk = !(mask & MATCH_PAIR) || Animation_MatchesNameFlags(MATCH_PAIR, m_Name);
        if (pairOk)
        {
            if (!(mask & MATCH_PAIR_POSE)) return true;
            if (Animation_MatchesNameFlags(MATCH_PAIR_POSE, m_Name)) return true;
        }
    }
    // Only these three bits are passed on. Passing the pair bits too would let "pair-a" through,
    // because the name test accepts any single match.
    return Animation_MatchesNameFlags(mask & (MATCH_FEMALE | MATCH_MALE | MATCH_LOOPED), m_Name);
}

// True as soon as one requested mark is found, ignoring ASCII case; an empty name matches nothing.
// Some marks must start the name and others may stand anywhere, with their dashes: "a-sit-b" has
// the sit mark, "sit-b" does not, and "a-fa-looped-b" has both the female and the looped mark.
bool EMB_AnimationRequest::Animation_MatchesNameFlags(uint32_t mask, const MOS_StringTemp& name)
{
    const std::u16string_view text = EmbRequestView(name);
    if (text.empty()) return false;
    if ((mask & MATCH_SIT) && EmbRequestContains(text, u"-sit-")) return true;
    if ((mask & MATCH_PAIR) && EmbRequestStartsWith(text, u"pair-")) return true;
    if ((mask & MATCH_PAIR_POSE) && EmbRequestStartsWith(text, u"pair-pose-")) return true;
    if ((mask & MATCH_QUIZ) && EmbRequestStartsWith(text, u"quiz-")) return true;
    if ((mask & MATCH_DJ) && EmbRequestStartsWith(text, u"dj-")) return true;
    if ((mask & MATCH_FEMALE) && EmbRequestContains(text, u"-fa-")) return true;
    if ((mask & MATCH_MALE) && EmbRequestContains(text, u"-ma-")) return true;
    if ((mask & MATCH_LOOPED) && EmbRequestContains(text, u"looped-")) return true;
    return false;
}
