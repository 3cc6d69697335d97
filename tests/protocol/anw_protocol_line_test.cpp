/*
 * Checks the line layer: signing and verifying lines, unpacking zip and coded containers, and
 * masking secrets for the log. Coded payloads need matching input, so the file holds its own
 * arithmetic encoder, which walks the same model table and takes the same interval steps as the
 * decoder. A change to the decoder's arithmetic or to the table layout therefore has to be made
 * here as well. The message key and the shared model are process-wide; the fixture sets the key
 * before each test, and the test that installs a model removes it.
 */
#include "protocol/anw_coded_payload.h"
#include "protocol/anw_protocol_line.h"
#include "protocol_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace
{
// The counts range [c0, c1) and total of a symbol at a node.
void SymbolRange(const std::vector<int32_t>& t, int32_t node, int32_t symbol, int32_t& c0, int32_t& c1)
{
    // c is the count of everything before symbol number next. After two head entries, a node lists
    // pairs of symbol and count, closed by -1; symbols not listed count 1 each. With one pair
    // (200, 5), symbol 10 gets [10, 11), symbol 200 gets [200, 205) and symbol 256 gets [260,
    // 261).
    int64_t c = 0;
    int32_t next = 0;
    size_t p = static_cast<size_t>(node) + 2;
    for (;;)
    {
        int32_t listed = t[p];
        // The closing -1 opens a last gap up to 257. Symbols run from 0 to 256, so whatever is
        // left is found in that gap and the walk cannot pass the end mark.
        int32_t gapEnd = listed == -1 ? 257 : listed;
        if (symbol < gapEnd)
        {
            c0 = static_cast<int32_t>(c + (symbol - next));
            c1 = c0 + 1;
            return;
        }
        c += gapEnd - next;
        if (symbol == listed)
        {
            c0 = static_cast<int32_t>(c);
            c1 = c0 + t[p + 1];
            return;
        }
        c += t[p + 1];
        next = listed + 1;
        p += 2;
    }
}

// Arithmetic encoder with the decoder's interval steps; bits are stored from the least
// significant bit of each byte.
std::vector<unsigned char> Encode(const ANW_ContextModel& model, const std::string& text)
{
    const std::vector<int32_t>& t = model.ContextModel_GetTable();
    std::vector<unsigned char> out;
    int64_t bits = 0;
    // Starts a new byte on each eighth bit and fills it from the lowest bit up, so the first bit
    // of the stream is bit 0 of the first byte.
    auto put = [&](int bit)
    {
        if (bits % 8 == 0) out.push_back(0);
        if (bit) out.back() |= static_cast<unsigned char>(1u << (bits % 8));
        ++bits;
    };
    int32_t pending = 0;
    auto emit = [&](int bit)
    {
        put(bit);
        // Bits held back while the interval lay around the middle are the opposite of the bit that
        // settles it: with two pending, a 0 goes out as 0 1 1.
        for (; pending > 0; --pending) put(!bit);
    };
    const int32_t H = ANW_RangeDecoder::HALF, Q = ANW_RangeDecoder::QUARTER,
                  Q3 = ANW_RangeDecoder::THREE_QUARTERS;
    // Both ends belong to the interval, which is why its width is high - low + 1 and why high
    // takes in a 1 when it is doubled.
    int32_t low = 0, high = 0x3FFFFFFF;
    std::string bytes = text;
    // Runs once more than there are bytes: the last pass codes symbol 256, the end mark. An empty
    // text thus still gives a stream that the decoder can finish.
    for (size_t i = 0; i <= bytes.size(); ++i)
    {
        // Looks up the node from the bytes before position i only, because the decoder knows no
        // more than those when it reads this symbol.
        int32_t node = model.ContextModel_FindNode(0, reinterpret_cast<const unsigned char*>(bytes.data()),
                                                   static_cast<int32_t>(i));
        int32_t symbol = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 256;
        int32_t c0, c1;
        SymbolRange(t, node, symbol, c0, c1);
        // Divides before multiplying, as the decoder must, or the two drift apart. With a width of
        // 100 and a total of 3 the step is 33, and the range [1, 2) becomes low + 33 to low + 65;
        // the remainder at the top stays unused.
        int32_t step = (high - low + 1) / t[static_cast<size_t>(node) + 1];
        // Has to be computed before low changes, since both ends are measured from the old low.
        high = low + step * c1 - 1;
        low = low + step * c0;
        for (;;)
        {
            // Once both ends lie in the same half, the next bit is settled. It is written out, the
            // half is removed and the interval doubled, which keeps enough width for the next
            // division.
            if (high < H)
                emit(0);
            else if (low >= H)
            {
                emit(1);
                low -= H;
                high -= H;
            }
            else
                break;
            low = 2 * low;
            high = 2 * high + 1;
        }
        // Here the interval spans the middle but lies within the two inner quarters, so the next
        // bit is still open. It is stretched around the middle and the bit is counted as pending;
        // the interval goes on spanning the middle, so no bit can settle inside this loop.
        while (low >= Q && high < Q3)
        {
            ++pending;
            low = 2 * low - H;
            high = 2 * high - H + 1;
        }
    }
    // The extra pending bit makes the ending 0 1 or 1 0, plus any bits held back. That names a
    // quarter lying wholly inside the interval, so the value is right whatever bits are read after
    // it.
    ++pending;
    emit(low < Q ? 0 : 1);
    return out;
}

class ProtocolLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProtocolLogSwitches();
        // One test replaces the key, so it is put back here before the next one signs or verifies
        // a line.
        ANW_SetMessageKey(ANW_GetDefaultMessageKey());
    }
    bool Logged(const std::string& text) const
    {
        return std::any_of(m_Log.m_Lines.begin(), m_Log.m_Lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    LogCapture m_Log;
};
} // namespace

TEST_F(ProtocolLine, SignsWithSequenceNumberAndEightHexDigitTag)
{
    uint32_t sequence = 0;
    MOS_StringT<24, 1> line, body;
    // The counter is raised before it is used, so starting from 0 gives number 1. body holds the
    // number and the message, line the same with the tag in front.
    ASSERT_EQ(1, ANW_Line_Sign(Utf8("coding 512 prod2"), sequence, line, body));
    EXPECT_EQ(1u, sequence);
    EXPECT_EQ("1 coding 512 prod2", Narrow(body));
    EXPECT_EQ(SignedLine("1 coding 512 prod2"), Narrow(line));
    ASSERT_EQ(1, ANW_Line_Sign(Utf8("gr\xC3\xBC\xC3\x9F"), sequence, line, body));
    EXPECT_EQ(SignedLine("2 gr\xC3\xBC\xC3\x9F"), Narrow(line)); // UTF-8 bytes, one per unit
    // A lone surrogate cannot be encoded; the number is used up all the same.
    MOS_StringT<24, 1> broken(u"a\xD800");
    EXPECT_EQ(0, ANW_Line_Sign(broken, sequence, line, body));
    EXPECT_EQ(3u, sequence);
}

TEST_F(ProtocolLine, KeyIsASettingAndChangesTheTag)
{
    std::string key(64, 'k');
    ANW_SetMessageKey(key);
    uint32_t sequence = 0;
    MOS_StringT<24, 1> line, body, message;
    ANW_Line_Sign(Utf8("ping"), sequence, line, body);
    EXPECT_EQ(ReferenceTag("1 ping", key), Narrow(line).substr(0, 8));
    // SignedLine is not told about the new key, so its tag no longer matches and the line is
    // dropped.
    EXPECT_EQ(ANW_LINE_DROPPED, ANW_Line_Verify(Bytes(SignedLine("ping")), message));
    // Even the first 16 characters of the key must not appear in the log.
    EXPECT_FALSE(Logged(key.substr(0, 16)));
}

TEST_F(ProtocolLine, VerifiesReceivedLines)
{
    // message is compared only for accepted lines, and an empty log means that the log is not
    // looked at. Among the rows, the text with a zero byte is signed over all five bytes but ends
    // at the zero, and the broken UTF-8 is refused although its tag is right.
    struct Case
    {
        std::string line;
        int result;
        std::string message;
        std::string log;
    } cases[] = {
        {SignedLine("hello sv=1"), ANW_LINE_MESSAGE, "hello sv=1", ""},
        {"CONNECTED to host", ANW_LINE_MESSAGE, "CONNECTED to host", ""},
        {"QUIT", ANW_LINE_MESSAGE, "QUIT", ""},
        {"notconnected", ANW_LINE_MESSAGE, "notconnected", ""},
        {[]
         {
             // Upper-case hex digits in the tag have to be accepted like lower-case ones.
             std::string s = SignedLine("ping");
             std::transform(s.begin(), s.begin() + 8, s.begin(), ::toupper);
             return s;
         }(),
         ANW_LINE_MESSAGE, "ping", ""},
        {SignedLine("ping") + "  \r", ANW_LINE_MESSAGE, "ping", ""},
        {SignedLine("ping").substr(1), ANW_LINE_DROPPED, "", "illegal MAC string length"},
        {"0" + SignedLine("ping"), ANW_LINE_DROPPED, "", "illegal MAC string length"},
        {"00000000 ping", ANW_LINE_DROPPED, "", "illegal MAC string"},
        {SignedLine(std::string("ab\0cd", 5)), ANW_LINE_MESSAGE, "ab", ""},
        {SignedLine("bad \xC3("), ANW_LINE_DROPPED, "", "character conversion failed!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // Lines logged for an earlier row would otherwise satisfy the search of this one.
        m_Log.m_Lines.clear();
        MOS_StringT<24, 1> message;
        EXPECT_EQ(c.result, ANW_Line_Verify(Bytes(c.line), message));
        if (c.result == ANW_LINE_MESSAGE)
        {
            EXPECT_EQ(c.message, Narrow(message));
        }
        if (!c.log.empty())
        {
            EXPECT_TRUE(Logged(c.log));
        }
    }
}

TEST_F(ProtocolLine, UnpacksZipContainers)
{
    // The line break inside the quotes has to come through untouched; unpacking returns the whole
    // text and leaves splitting to the caller.
    std::string text = "hello sv=1\nping\nchat \"a\nb\"";
    MOS_StringT<24, 1> out;
    ASSERT_EQ(ANW_LINE_CONTAINER, ANW_Line_Unpack(Utf8(ZipContainer(text)), out));
    EXPECT_EQ(text, Narrow(out));
    // Blanks inside the Base64 data are skipped.
    std::string spaced = ZipContainer(text);
    spaced.insert(spaced.size() - 4, " ");
    ASSERT_EQ(ANW_LINE_CONTAINER, ANW_Line_Unpack(Utf8(spaced), out));
    // The container word is matched in upper case only, so "zip" is an ordinary message.
    EXPECT_EQ(ANW_LINE_MESSAGE, ANW_Line_Unpack(Utf8("zip 3 abc"), out));
}

// Plain ASCII with one other character at any place: the widened run and the converted rest
// meet wherever it stands.
TEST_F(ProtocolLine, UnpacksZipTextsWithAnOtherCharacterAnywhere)
{
    // Position 80 is included, which puts the character behind the last letter; 0 puts it before
    // the first.
    for (size_t at = 0; at <= 80; ++at)
    {
        std::string text(80, 'a');
        for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
        std::u16string expected(text.begin(), text.end());
        // Two bytes here stand for one unit in the expected text, so 82 bytes unpack to 81 units.
        // A length taken from the byte count would be wrong.
        text.insert(at, "\xC3\xA9");
        expected.insert(at, 1, u'\u00e9');
        MOS_StringT<24, 1> out;
        ASSERT_EQ(ANW_LINE_CONTAINER, ANW_Line_Unpack(Utf8(ZipContainer(text)), out)) << at;
        EXPECT_TRUE(std::u16string(out.StringMemory_GetText(), out.StringMemory_GetLength()) == expected) << at;
    }
}

// A container over zlib bytes that a test has altered.
std::vector<unsigned char> ZipTestPacked(const std::string& text)
{
    uLongf n = compressBound(text.size());
    std::vector<unsigned char> packed(n);
    // n goes in as the room in the buffer and comes back as the bytes written, so the buffer is
    // cut to size afterwards.
    compress(packed.data(), &n, reinterpret_cast<const Bytef*>(text.data()), text.size());
    packed.resize(n);
    return packed;
}

// The stated length is a parameter of its own, so a test can state one that does not fit the data.
std::string ZipTestContainer(const std::vector<unsigned char>& packed, size_t stated)
{
    return "ZIP " + std::to_string(stated) + " " + Base64(packed);
}

TEST_F(ProtocolLine, RefusesHostileZipContainersWithoutStopping)
{
    std::string text(200, 'x');
    const std::vector<unsigned char> packed = ZipTestPacked(text);
    // Changes one byte and keeps the correct length of 200, so the altered byte is the sole reason
    // for the refusal.
    auto altered = [&packed](size_t at, unsigned char value)
    {
        std::vector<unsigned char> p = packed;
        p[at] = value;
        return ZipTestContainer(p, 200);
    };
    auto cutTo = [&packed](size_t size)
    { return ZipTestContainer(std::vector<unsigned char>(packed.begin(), packed.begin() + size), 200); };
    const size_t last = packed.size() - 1;
    // A zlib header, read as one 16-bit number, must divide by 31. 0x78BB is 30907 = 31 * 997, so
    // that row passes the header check and is refused for its dictionary bit. 0x07 has its low
    // three bits set: last block, type 3.
    const std::string cases[] = {
        "ZIP 0 ",
        "ZIP 10 ",                             // no data
        ZipContainer(text, 199),               // inflates to more than stated
        ZipContainer(text, -5),                // negative length
        ZipContainer(text, 2000000000),        // more than the data can inflate to
        "ZIP 99999999999999999999 AAAA",       // beyond any buffer
        "ZIP 10 !!!!not base64 at all====",    // malformed data
        "ZIP 10 eJzLSM3JyVcozy/KSQEAGgQEXQ==", // damaged stream
        altered(1, packed[1] ^ 1),             // header check bits
        altered(1, 0xBB),                      // asks for a preset dictionary
        altered(2, 0x07),                      // reserved block type
        altered(last, packed[last] ^ 1),       // wrong Adler-32
        cutTo(last),                           // Adler-32 cut short
        cutTo(packed.size() / 2),              // stream cut in half
    };
    for (const std::string& c : cases)
    {
        SCOPED_TRACE(c);
        m_Log.m_Lines.clear();
        // A refused container must leave the output as it was, which the old text makes visible.
        MOS_StringT<24, 1> out = Utf8("kept");
        EXPECT_EQ(ANW_LINE_DROPPED, ANW_Line_Unpack(Utf8(c), out));
        EXPECT_TRUE(Logged("failed to uncompress data"));
        EXPECT_EQ("kept", Narrow(out));
    }
}

// The stated length is the room given to the data: a shorter text is taken with its own length, and
// bytes after the end of the stream are not read.
TEST_F(ProtocolLine, TakesZipTextsShorterThanStatedAndIgnoresBytesAfterTheStream)
{
    const std::string text = "pos id=1 x=2\nchat \"hi\"";
    std::vector<unsigned char> packed = ZipTestPacked(text);
    std::vector<unsigned char> trailed = packed;
    trailed.insert(trailed.end(), {'t', 'a', 'i', 'l'});
    const std::string cases[] = {
        ZipTestContainer(packed, text.size()),
        ZipTestContainer(packed, text.size() + 1),
        ZipTestContainer(packed, 4096),
        ZipTestContainer(trailed, text.size()),
    };
    for (const std::string& c : cases)
    {
        SCOPED_TRACE(c);
        // Filled beforehand to show that a successful unpack replaces the text and does not append
        // to it.
        MOS_StringT<24, 1> out = Utf8("old");
        ASSERT_EQ(ANW_LINE_CONTAINER, ANW_Line_Unpack(Utf8(c), out));
        EXPECT_EQ(text, Narrow(out));
    }
}

TEST_F(ProtocolLine, DecodesCodedPayloadsWithAHandMadeModel)
{
    auto model = std::make_shared<ANW_ContextModel>(TestModel::Table());
    // The empty text codes the end mark alone, the accented letter brings bytes above 127, and 30
    // equal letters lengthen the context far beyond the other cases.
    const std::string texts[] = {"hab\nab", "", "ha\xC3\xA9 z", std::string(30, 'b')};
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text);
        std::vector<unsigned char> coded = Encode(*model, text);
        MOS_StringT<24, 1> decoded = ANW_CodedPayload_DecodeWithModel(*model, coded, 2048);
        MOS_StringT<24, 1> expected = Utf8(text);
        EXPECT_EQ(0, MOS_StringTemp(decoded).StringTemp_Compare(MOS_StringTemp(expected)));
    }
    // Limit, zero byte, broken UTF-8, limit 0.
    EXPECT_EQ("hab", Narrow(ANW_CodedPayload_DecodeWithModel(*model, Encode(*model, "hab\nab"), 3)));
    EXPECT_EQ("ha", Narrow(ANW_CodedPayload_DecodeWithModel(*model, Encode(*model, std::string("ha\0b", 4)),
                                                            2048)));
    // One invalid byte empties the whole result; the valid "a" before it is not returned.
    EXPECT_EQ("", Narrow(ANW_CodedPayload_DecodeWithModel(*model, Encode(*model, "a\xFF"), 2048)));
    EXPECT_EQ("", Narrow(ANW_CodedPayload_DecodeWithModel(*model, Encode(*model, "hab"), 0)));
    // A damaged table ends the decode with an empty text.
    std::vector<int32_t> damaged = TestModel::Table();
    damaged[0] = 1 << 30;
    // The payload is still coded with the intact model, so the damage meets the decoder alone.
    EXPECT_EQ(
        "", Narrow(ANW_CodedPayload_DecodeWithModel(ANW_ContextModel(damaged), Encode(*model, "hab"), 2048)));
    // A node whose total is smaller than its counts: the decoder lands in the gap beyond the total
    // (3 of 3 with all bits set) and must stop there, not narrow outside its range.
    const std::vector<unsigned char> ones(8, 0xFF);
    // With nothing listed, the node's counts add up to 257 against a stated total of 3. The next
    // table reaches 257 as well: 200 before the listed symbol, 1 for it and 56 after it.
    EXPECT_EQ("", Narrow(ANW_CodedPayload_DecodeWithModel(ANW_ContextModel({0, 3, -1}), ones, 2048)));
    EXPECT_EQ("", Narrow(ANW_CodedPayload_DecodeWithModel(ANW_ContextModel({0, 3, 200, 1, -1}), ones, 2048)));
}

TEST_F(ProtocolLine, UnpacksCodedContainersAndRejectsAWrongCheckLetter)
{
    auto model = std::make_shared<ANW_ContextModel>(TestModel::Table());
    ANW_CodedPayload_SetModel(model);
    std::vector<unsigned char> coded = Encode(*model, "hab\nab");
    std::string data = Base64(coded);
    char check = ANW_Line_CodedCheck(coded.data(), coded.size());
    MOS_StringT<24, 1> out;
    ASSERT_EQ(ANW_LINE_CONTAINER, ANW_Line_Unpack(Utf8("c " + data + " " + check), out));
    EXPECT_EQ("hab\nab", Narrow(out));
    char wrong = check == 'a' ? 'b' : 'a';
    // The letter must be there, be the right one and stand alone; a doubled right letter is
    // refused like a wrong one.
    for (const std::string& c : {"c " + data + " " + wrong, "c " + data + " " + check + check, "c " + data})
    {
        SCOPED_TRACE(c);
        m_Log.m_Lines.clear();
        EXPECT_EQ(ANW_LINE_DROPPED, ANW_Line_Unpack(Utf8(c), out));
        EXPECT_TRUE(Logged("message checksum is wrong"));
    }
    ANW_CodedPayload_SetModel(nullptr);
    // The same payload that unpacked above is dropped once no model is set. Clearing the model
    // also keeps it from reaching later tests.
    EXPECT_EQ(ANW_LINE_DROPPED, ANW_Line_Unpack(Utf8("c " + data + " " + check), out));
}

TEST_F(ProtocolLine, CheckLetterFollowsTheSum)
{
    // s = 600: 600 + 9 + 75 = 684, 684 mod 16 = 12 -> 'm'.
    std::vector<unsigned char> bytes = {200, 200, 200};
    EXPECT_EQ('m', ANW_Line_CodedCheck(bytes.data(), bytes.size()));
    // With no bytes the sum is 0, which maps to the first letter. A null pointer is allowed when
    // the size is 0.
    EXPECT_EQ('a', ANW_Line_CodedCheck(nullptr, 0));
}

TEST_F(ProtocolLine, MasksSecretsForLogLines)
{
    // How much is masked depends on the command: three arguments for authsa, one for auths3, the
    // second for server_move, and a key= value in hello and auths lines. In JSON the member name
    // decides, so "name": "token" stays. An escaped quote does not end a value, a bare number is
    // masked without quotes, and an empty value stays empty.
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"authsa tok123 0123abcd 98765 \"{}\"", "authsa **** **** **** \"{}\""},
        {"auths3 secretlogin os \"Linux\"", "auths3 **** os \"Linux\""},
        {"server_move host:1 movetok", "server_move host:1 ****"},
        {"hello sv=1 key=abcd== t=5", "hello sv=1 key=**** t=5"},
        {"auths rc=ok id=5 KEY=zz", "auths rc=ok id=5 KEY=****"},
        {"chat hello key", "chat hello key"},
        // JSON members, in a quoted api body and as plain JSON; other members and texts stay.
        {R"(api 7 scene_get_token "{\"sceneid\":31,\"password\":\"se cr\\\"et\"}" e)",
         R"(api 7 scene_get_token "{\"sceneid\":31,\"password\":\"****\"}" e)"},
        {R"(api 7 scene_get_token "{\"msg\":{\"token\":\"tok-31-5\",\"server_ip\":\"h:1\"}}" e)",
         R"(api 7 scene_get_token "{\"msg\":{\"token\":\"****\",\"server_ip\":\"h:1\"}}" e)"},
        {R"({"token": 12345, "password" : "p\"w", "name": "token"})",
         R"({"token": ****, "password" : "****", "name": "token"})"},
        {R"(api 8 x "{\"password\":\"\"}" e)", R"(api 8 x "{\"password\":\"\"}" e)"},
        {R"(say "password" token)", R"(say "password" token)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.out, Narrow(ANW_MaskSecrets(Utf8(c.in))));
}

TEST_F(ProtocolLine, ModelIsReadFromADataFile)
{
    std::vector<int32_t> table = TestModel::Table();
    std::string path = ::testing::TempDir() + "/test_model.bin";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    for (int32_t v : table)
    {
        // Writes the lowest byte first by shifting, so the file has the same layout whatever byte
        // order the machine uses.
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    }
    std::fputc(0, f); // a stray byte: no whole number of integers
    std::fclose(f);
    ANW_ContextModel model;
    EXPECT_EQ(0, model.ContextModel_LoadFromFile(path.c_str()));
    // A refused load leaves the model empty, not filled with the integers that came before the
    // stray byte.
    EXPECT_TRUE(model.ContextModel_IsEmpty());
    // Cuts the file back to four bytes per entry, so the same path now holds a whole table.
    ASSERT_EQ(0, truncate(path.c_str(), static_cast<off_t>(table.size() * 4)));
    ASSERT_EQ(1, model.ContextModel_LoadFromFile(path.c_str()));
    EXPECT_EQ(table, model.ContextModel_GetTable());
    EXPECT_EQ("hab", Narrow(ANW_CodedPayload_DecodeWithModel(model, Encode(model, "hab"), 2048)));
    EXPECT_EQ(0, model.ContextModel_LoadFromFile((path + ".missing").c_str()));
}
