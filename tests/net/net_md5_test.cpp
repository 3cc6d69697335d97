/*
 * Checks the MD5 and HMAC-MD5 functions against published digests and against each other. One
 * context serves several digests in a row, so the tests also show that a new digest doesn't depend
 * on what the context held before. Results are compared as hex text, as two 64-bit words or as 16
 * bytes, which pins down the byte order between the three forms.
 */
#include "net/net_md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
// Each half is padded to 16 digits, so leading zeros survive: the digest of "a" starts with 0cc1.
// The buffer holds 32 digits and the terminating zero.
std::string hex(const NET_MD5_Digest& d)
{
    char buf[33];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(d.first),
                  static_cast<unsigned long long>(d.second));
    return buf;
}
} // namespace

TEST(Md5, Rfc1321Vectors)
{
    struct Case
    {
        const char* message;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        std::string m = c.message;
        NET_MD5_Context ctx;
        EXPECT_EQ(hex(NET_MD5_DigestBytes(ctx, m.data(), m.size())), c.digest);
        // The same message fed in uneven pieces.
        NET_MD5_Init(ctx);
        // The steps are 1, 3, 7, 15, 31 and so on, cut to what is left. The 80-byte message goes
        // in as 1, 3, 7, 15, 31 and 23 bytes, so its last piece crosses the 64-byte block
        // boundary. For the empty message the loop doesn't run.
        for (size_t i = 0, step = 1; i < m.size(); i += step, step = step * 2 + 1)
            NET_MD5_Update(ctx, m.data() + i, std::min(step, m.size() - i));
        EXPECT_EQ(hex(NET_MD5_Final(ctx)), c.digest);
    }
}

TEST(Md5, DigestWordsAndBytesAgree)
{
    NET_MD5_Context ctx;
    NET_MD5_Digest d = NET_MD5_DigestBytes(ctx, "abc", 3);
    EXPECT_EQ(d.first, 0x900150983cd24fb0ull);
    EXPECT_EQ(d.second, 0xd6963f7d28e17f72ull);
    uint8_t b[16];
    NET_MD5_DigestToBytes(d, b);
    // The first byte is the top byte of the first word, the last byte the low byte of the second.
    EXPECT_EQ(b[0], 0x90);
    EXPECT_EQ(b[15], 0x72);
}

TEST(HmacMd5, Rfc2104AndRfc2202Vectors)
{
    struct Case
    {
        std::string key, message;
        const char* digest;
    } cases[] = {
        {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    for (const auto& c : cases)
    {
        // The digest labels the case, since some keys and messages aren't printable.
        SCOPED_TRACE(c.digest);
        NET_MD5_Context ctx;
        NET_MD5_Digest copy;
        EXPECT_EQ(hex(NET_HMAC_MD5(ctx, c.message, c.key.data(), c.key.size(), &copy)), c.digest);
        EXPECT_EQ(hex(copy), c.digest);
    }
}

TEST(HmacMd5, KeyOfSixtyFourBytesIsUsedAsItIs)
{
    // A 64-byte key and its digest as key give different results; 65 bytes equal their digest.
    NET_MD5_Context ctx;
    std::string k64(64, 'k'), k65(65, 'k');
    uint8_t d65[16];
    NET_MD5_DigestToBytes(NET_MD5_DigestBytes(ctx, k65.data(), k65.size()), d65);
    uint8_t d64[16];
    NET_MD5_DigestToBytes(NET_MD5_DigestBytes(ctx, k64.data(), k64.size()), d64);
    // HMAC replaces a key longer than the 64-byte block by its digest, so 65 bytes and their
    // 16-byte digest must agree. At exactly 64 the key is used directly, which the next line
    // checks from the other side.
    EXPECT_EQ(NET_HMAC_MD5(ctx, "m", k65.data(), k65.size()), NET_HMAC_MD5(ctx, "m", d65, 16));
    EXPECT_NE(NET_HMAC_MD5(ctx, "m", k64.data(), k64.size()), NET_HMAC_MD5(ctx, "m", d64, 16));
}

TEST(Md5, TextsHashTheirLowBytes)
{
    NET_MD5_Context ctx;
    auto hexOf = [&](const char16_t* text)
    {
        MOS_StringT<24, 1> h = NET_MD5_DigestToHex(NET_MD5_DigestString(ctx, MOS_StringTemp(text)));
        return std::u16string(h.StringMemory_GetText(), static_cast<size_t>(h.StringMemory_GetLength()));
    };
    EXPECT_EQ(hexOf(u""), u"d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(hexOf(u"abc"), u"900150983cd24fb0d6963f7d28e17f72");
    // U+0161 contributes its low byte 0x61, the letter a.
    EXPECT_EQ(NET_MD5_DigestString(ctx, MOS_StringTemp(u"\u0161")),
              NET_MD5_DigestString(ctx, MOS_StringTemp(u"a")));
    // A thousand characters fill 15 blocks of 64 bytes and leave 40, so the text form is checked
    // across block boundaries too.
    std::u16string longText(1000, u'x');
    std::string longBytes(1000, 'x');
    EXPECT_EQ(NET_MD5_DigestString(ctx, MOS_StringTemp(longText.data(), 1000)),
              NET_MD5_DigestBytes(ctx, longBytes.data(), 1000));
}
