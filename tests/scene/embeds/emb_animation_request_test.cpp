// The animation request record: its text form written and read back, the old eleven-token form,
// hostile texts, the play codes, the filter and the name rules.
#include "scene/embeds/emb_animation_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Request = EMB_AnimationRequest;
using Type = SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE;

std::string RequestUtf8(const MOS_StringT<24, 1>& text)
{
    std::string out;
    for (int32_t i = 0; i < text.StringMemory_GetLength(); ++i) out += char(text[i]);
    return out;
}

Request RequestRead(const std::string& text, bool* ok = nullptr)
{
    Request r;
    const std::u16string wide(text.begin(), text.end());
    const bool read = r.Animation_Parse(MOS_StringTemp(wide.c_str(), int32_t(wide.size())));
    if (ok) *ok = read;
    return r;
}

void RequestExpectDefault(const Request& r)
{
    EXPECT_EQ(r.m_Mode, 6);
    EXPECT_EQ(r.m_Type.m_Value, int32_t(Type::NONE));
    EXPECT_EQ(r.m_Code, 4);
    EXPECT_EQ(r.m_Start, 3);
    EXPECT_EQ(r.m_Flags, 101u);
    EXPECT_EQ(r.m_StartTime, 0);
    EXPECT_TRUE(r.m_Name.StringMemory_IsEmpty());
    EXPECT_FALSE(r.Animation_IsValid());
}
} // namespace

TEST(EmbAnimationRequest, TextFormWrittenAndRead)
{
    // The fourteen-token example: written from a record and read back.
    Request pair = Request::Animation_ByName(u"pair-hug", 5, 0, 0, 1.0f, -1.0f, 0.35f, {});
    pair.m_ActiveUserId = 17;
    pair.m_PassiveUserId = 23;
    pair.m_Serial = 4;
    const std::string example = "n,pair-hug,0,2,1.0,-1.0,0.35,,17,23,4,5,0,101";
    EXPECT_EQ(RequestUtf8(pair.Animation_ToText()), example);
    bool ok = false;
    Request back = RequestRead(example, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(back.Animation_Equals(pair, false));
    EXPECT_EQ(back.m_Serial, 4);
    EXPECT_EQ(back.m_Code, 2);
    EXPECT_TRUE(back.Animation_IsPair());
    EXPECT_EQ(RequestUtf8(back.Animation_ToText()), example);

    // A typed record with a start time, a target and the held bit; the floats keep what "%f" gives.
    Request typed = Request::Animation_ByType(Type::SIT, 5, 0, 0x100, 1.25f, 0.5f, 0.0f, u"t-9");
    typed.m_StartTime = -1234567890123;
    typed.m_Serial = -2;
    const std::string text = RequestUtf8(typed.Animation_ToText());
    EXPECT_EQ(text, "t,2,-1234567890123,3,1.25,0.5,0.0,t-9,-1,-1,4294967294,5,0,357");
    Request typedBack = RequestRead(text, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(typedBack.Animation_Equals(typed, false));
    EXPECT_EQ(typedBack.m_Serial, -2);
    EXPECT_EQ(RequestUtf8(typedBack.m_Target), "t-9");

    // The old eleven-token form.
    Request old = RequestRead("t,0,0,2,1.0,-1.0,0.35,,-1,-1,7", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(old.m_Type.m_Value, int32_t(Type::DEFAULT));
    EXPECT_EQ(old.m_Mode, 5);
    EXPECT_EQ(old.m_Start, 0);
    EXPECT_EQ(old.m_Code, 2);
    EXPECT_EQ(old.m_Serial, 7);
    struct OldCode
    {
        int code, mode, start;
        uint32_t flags;
    };
    for (const OldCode& c : {OldCode{0, 4, 0, 101}, OldCode{1, 5, 2, 101}, OldCode{3, 5, 0, 357}})
    {
        SCOPED_TRACE(c.code);
        Request r = RequestRead("n,wave,0," + std::to_string(c.code) + ",1.0,-1.0,0.35,,-1,-1,7", &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(r.m_Mode, c.mode);
        EXPECT_EQ(r.m_Start, c.start);
        EXPECT_EQ(r.m_Flags, c.flags);
    }

    // Mode 6 gives the empty text and keeps code 4.
    Request none = Request::Animation_ByName(u"wave", 6, 0, 0, 1.0f, -1.0f, 0.35f, {});
    EXPECT_EQ(none.m_Code, 4);
    EXPECT_TRUE(none.Animation_ToText().StringMemory_IsEmpty());
    EXPECT_TRUE(Request().Animation_ToText().StringMemory_IsEmpty());

    // FromText gives the default record for a text that does not read.
    RequestExpectDefault(Request::Animation_FromText(MOS_StringTemp(u"t,0,0")));
    EXPECT_EQ(Request::Animation_FromText(MOS_StringTemp(u"n,a,0,0,1.0,0.0,0.35,,-1,-1,3")).m_Mode, 4);
}

TEST(EmbAnimationRequest, HostileTextsLeaveTheDefaultRecord)
{
    const std::string example = "n,pair-hug,0,2,1.0,-1.0,0.35,,17,23,4,5,0,101";
    std::vector<std::string> texts = {
        "",
        "t,0,0,2,1.0,-1.0,0.35,,-1,-1,7,5",       // a twelfth token alone
        "t,0,0,2,1.0,-1.0,0.35,,-1,-1,7,5,0",     // no flags token
        "t,0,0,9,1.0,-1.0,0.35,,-1,-1,7",         // old form with an unknown code
        "n,a,0,2,1.0,-1.0,0.35,,-1,-1,7,6,0,101", // mode 6
        "t,-1,0,2,1.0,-1.0,0.35,,-1,-1,7",        // a type outside the table
        "t,4294967296,0,2,1.0,-1.0,0.35,,-1,-1,7",
        "n,a,9223372036854775808,2,1.0,-1.0,0.35,,-1,-1,7",
        "n,a,-9223372036854775809,2,1.0,-1.0,0.35,,-1,-1,7",
        "n,a,0,4294967296,1.0,-1.0,0.35,,-1,-1,7",
        "n,a,0,2,nan,-1.0,0.35,,-1,-1,7",
        "n,a,0,2,inf,-1.0,0.35,,-1,-1,7",
        "n,a,0,2,1e40,-1.0,0.35,,-1,-1,7",
        "n,a,0,2,1.0,nan,0.35,,-1,-1,7",
        "n,a,0,2,1.0,-1.0,-inf,,-1,-1,7",
        "n,a,0,2,1.0,-1.0,0.35,,99999999999,-1,7",
        "n,a,0,2,1.0,-1.0,0.35,,-1,-2147483649,7",
        "n,a,0,2,1.0,-1.0,0.35,,-1,-1,18446744073709551616",
        "n,a,0,2,1.0,-1.0,0.35,,-1,-1,7,99999999999,0,101",
        "n,a,0,2,1.0,-1.0,0.35,,-1,-1,7,5,99999999999,101",
        "n,a,0,2,1.0,-1.0,0.35,,-1,-1,7,5,0,-99999999999",
    };
    // The example cut after each of its tokens in turn (the full form and the old form read).
    for (size_t cut = example.find(','); cut != std::string::npos; cut = example.find(',', cut + 1))
    {
        const size_t commas = size_t(std::count(example.begin(), example.begin() + cut, ','));
        if (commas != 10) texts.push_back(example.substr(0, cut));
    }
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text);
        bool ok = true;
        Request r = RequestRead(text, &ok);
        EXPECT_FALSE(ok);
        RequestExpectDefault(r);
        RequestExpectDefault(
            Request::Animation_FromText(MOS_StringTemp(std::u16string(text.begin(), text.end()).c_str())));
    }
    // The limits themselves fit, and numbers read as far as their digits go.
    bool ok = false;
    Request edge =
        RequestRead("n,a,-9223372036854775808,2, 2.5x,0,0.35,,-2147483648,4294967295,  12ab,5,0,101", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(edge.m_StartTime, INT64_MIN);
    EXPECT_EQ(edge.m_Speed, 2.5f);
    EXPECT_EQ(edge.m_ActiveUserId, INT32_MIN);
    EXPECT_EQ(edge.m_PassiveUserId, -1);
    EXPECT_EQ(edge.m_Serial, 12);

    // A text from elsewhere never names a local file: the local-file and reload bits are cleared,
    // every other bit is kept.
    for (const char* flags : {"513", "1637", "-1"})
    {
        SCOPED_TRACE(flags);
        Request local =
            RequestRead(std::string("n,C:/x/dance.bah,0,2,1.0,-1.0,0.35,,-1,-1,7,5,0,") + flags, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(local.m_Flags & 0x600u, 0u);
        EXPECT_EQ(local.m_Flags | 0x600u, std::string(flags) == "513"    ? 0x601u
                                          : std::string(flags) == "1637" ? 0x665u
                                                                         : ~0u);
    }
}

TEST(EmbAnimationRequest, PlayCodesFilterAndNames)
{
    struct CodeCase
    {
        int32_t mode, start;
        uint32_t flags;
        int32_t code;
        bool answer;
    };
    for (const CodeCase& c :
         {CodeCase{4, 2, 0, 0, true}, CodeCase{5, 0, 0x100, 3, true}, CodeCase{5, 0, 0, 2, true},
          CodeCase{5, 1, 0, 1, true}, CodeCase{5, 2, 0, 1, true}, CodeCase{5, 3, 0, 4, true},
          CodeCase{6, 0, 0, 4, false}, CodeCase{7, 0, 0, 4, true}})
    {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.start << "/" << c.flags);
        Request r;
        r.m_Mode = c.mode;
        r.m_Start = c.start;
        r.m_Flags = c.flags;
        EXPECT_EQ(r.Animation_UpdatePlayCode(), c.answer);
        EXPECT_EQ(r.m_Code, c.code);
    }
    Request applied;
    EXPECT_TRUE(applied.Animation_ApplyPlayCode(3));
    EXPECT_EQ(applied.m_Flags & 0x100u, 0x100u);
    EXPECT_TRUE(applied.Animation_ApplyPlayCode(0));
    EXPECT_EQ(applied.m_Flags & 0x100u, 0x100u); // never cleared here
    EXPECT_EQ(applied.m_Mode, 4);
    EXPECT_FALSE(applied.Animation_ApplyPlayCode(7));
    EXPECT_EQ(applied.m_Mode, 4);

    // Names: case of A-Z ignored, prefixes only at the start.
    struct NameCase
    {
        uint32_t mask;
        const char16_t* name;
        bool match;
    };
    for (const NameCase& c :
         {NameCase{0x20, u"PAIR-pose-x", true}, NameCase{0x10, u"xpair-a", false},
          NameCase{0x8, u"a-SIT-b", true}, NameCase{0x40, u"Quiz-1", true}, NameCase{0x80, u"dj-spin", true},
          NameCase{0x100, u"dance-fa-1", true}, NameCase{0x200, u"dance-fa-1", false},
          NameCase{0x800, u"x-looped-y", true}, NameCase{0x1 | 0x2 | 0x4 | 0x400, u"pair-sit-", false},
          NameCase{0xFFF, u"", false}})
    {
        SCOPED_TRACE(testing::Message() << c.mask);
        EXPECT_EQ(Request::Animation_MatchesNameFlags(c.mask, MOS_StringTemp(c.name)), c.match);
    }

    // Filter: 0x10 needs the passive user, 0x30 a "pair-pose-" name; mode 6 matches nothing.
    Request wave = Request::Animation_ByName(u"pair-wave", 5, 0, 0, 1.0f, -1.0f, 0.35f, {});
    EXPECT_FALSE(wave.Animation_MatchesFilter(0x10));
    wave.m_PassiveUserId = 3;
    EXPECT_TRUE(wave.Animation_MatchesFilter(0x10));
    EXPECT_FALSE(wave.Animation_MatchesFilter(0x30));
    wave.m_Name = u"pair-pose-wave";
    EXPECT_TRUE(wave.Animation_MatchesFilter(0x30));
    EXPECT_TRUE(wave.Animation_MatchesFilter(0x20));
    wave.m_Mode = 6;
    EXPECT_FALSE(wave.Animation_MatchesFilter(0xFFF));
    Request walk = Request::Animation_ByType(Type::WALK, 5, 0, 0, 1.0f, -1.0f, 0.35f, {});
    EXPECT_TRUE(walk.Animation_MatchesFilter(0x1));
    EXPECT_TRUE(walk.Animation_MatchesFilter(0x4));
    EXPECT_FALSE(walk.Animation_MatchesFilter(0x2 | 0x8));

    // Pair records need avatars: without them the ids stay -1 and the code 4.
    Request single = Request::Animation_ForPair(nullptr, nullptr, u"hug", 6, 0, 0, 1.0f, -1.0f, 0.35f, {});
    EXPECT_EQ(single.m_ActiveUserId, -1);
    EXPECT_EQ(single.m_PassiveUserId, -1);
    EXPECT_EQ(single.m_Code, 4);

    // Equality ignores serial, code, target and, when told, the start time.
    Request a = Request::Animation_ByName(u"wave", 5, 0, 0, 1.0f, -1.0f, 0.35f, u"x");
    Request b = Request::Animation_ByName(u"wave", 5, 0, 0, 1.0f, -1.0f, 0.35f, u"y");
    EXPECT_NE(a.m_Serial, b.m_Serial);
    b.m_StartTime = 99;
    EXPECT_TRUE(a.Animation_Equals(b, true));
    EXPECT_FALSE(a.Animation_Equals(b, false));
    b.m_Speed = 1.5f;
    EXPECT_FALSE(a.Animation_Equals(b, true));
    // Copies keep the serial; reset gives the default record.
    Request c(a);
    EXPECT_EQ(c.m_Serial, a.m_Serial);
    c.Animation_Reset();
    RequestExpectDefault(c);
}
