/*
 * Computes MD5 digests and keyed digests by feeding bytes through a context that the caller owns.
 * A message takes NET_MD5_Init, any number of NET_MD5_Update calls and one NET_MD5_Final; the
 * other digest functions wrap that sequence. Update keeps a partial block in the context and
 * passes whole 64-byte blocks to transform, which folds them into the four state words. Final
 * sends its padding through Update too, so it changes the context, which needs a new Init before
 * the next message. The digest leaves as two words that the byte and hex functions take apart from
 * the top.
 */
#include "net/net_md5.h"

#include <algorithm>
#include <cstring>

namespace
{
inline uint32_t rotl(uint32_t x, int c)
{
    // c must lie between 1 and 31, since a shift by 32 is undefined; the steps below use 4 to 23.
    return (x << c) | (x >> (32 - c));
}

inline uint32_t load32(const uint8_t* p)
{
    // Building the word from single bytes gives the little-endian value on any host and at any
    // alignment: 01 02 03 04 becomes 0x04030201. The casts keep a top byte of 0x80 or more from
    // being shifted into the sign bit of an int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Expands to two bare statements and names a and b more than once, so it must not be the body of
// an unbraced if, and its arguments must be plain variables.
#define MD5_STEP(f, a, b, c, d, x, t, s)                                                                     \
    a += f(b, c, d) + (x) + (t);                                                                             \
    a = rotl(a, s) + b;

// Picks the bit of y where x has a 1 and the bit of z where x has a 0, without needing a NOT.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// Transforms every 64-byte block of data into state.
void transform(uint32_t state[4], const uint8_t* data, size_t blocks)
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; blocks; --blocks, data += 64)
    {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i) x[i] = load32(data + 4 * i);
        // The values from before the block are added back after the 64 steps; this feed-forward is
        // part of MD5 and keeps a block from being undone by running the steps backwards.
        const uint32_t sa = a, sb = b, sc = c, sd = d;

        MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7)
        MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12)
        MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17)
        MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22)
        MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7)
        MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12)
        MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17)
        MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22)
        MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7)
        MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12)
        MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17)
        MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22)
        MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7)
        MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12)
        MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17)
        MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22)

        MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562, 5)
        MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340, 9)
        MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51, 14)
        MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20)
        MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105d, 5)
        MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453, 9)
        MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14)
        MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20)
        MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5)
        MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6, 9)
        MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14)
        MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14ed, 20)
        MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5)
        MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9)
        MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9, 14)
        MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20)

        MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4)
        MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11)
        MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16)
        MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23)
        MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4)
        MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11)
        MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16)
        MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23)
        MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4)
        MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11)
        MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16)
        MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23)
        MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4)
        MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11)
        MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16)
        MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23)

        MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6)
        MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10)
        MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15)
        MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21)
        MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6)
        MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10)
        MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15)
        MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21)
        MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6)
        MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10)
        MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15)
        MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21)
        MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6)
        MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10)
        MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15)
        MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21)

        a += sa;
        b += sb;
        c += sc;
        d += sd;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}
} // namespace

void NET_MD5_Init(NET_MD5_Context& ctx)
{
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
    ctx.bitCount[0] = ctx.bitCount[1] = 0;
}

void NET_MD5_Update(NET_MD5_Context& ctx, const void* bytes, size_t length)
{
    const auto* in = static_cast<const uint8_t*>(bytes);
    // Bytes waiting in the block, taken before the count is raised. The low word is enough because
    // a block is 512 bits: after 70 bytes it holds 560, and 560 / 8 = 70 leaves 6.
    size_t used = (ctx.bitCount[0] >> 3) & 63;
    // The sum is made in 64 bits so that a carry out of the low word reaches the high one; the
    // count wraps modulo 2^64, as MD5 defines it.
    uint64_t bits = (static_cast<uint64_t>(ctx.bitCount[1]) << 32 | ctx.bitCount[0]) +
                    (static_cast<uint64_t>(length) << 3);
    ctx.bitCount[0] = static_cast<uint32_t>(bits);
    ctx.bitCount[1] = static_cast<uint32_t>(bits >> 32);
    if (used)
    {
        size_t room = 64 - used;
        if (length < room)
        {
            // The length test keeps memcpy from being called with a null pointer for an empty
            // input.
            if (length) std::memcpy(ctx.block + used, in, length);
            return;
        }
        // The block must be completed and transformed before any later input, or the bytes would
        // be hashed out of order.
        std::memcpy(ctx.block + used, in, room);
        transform(ctx.state, ctx.block, 1);
        in += room;
        length -= room;
    }
    size_t blocks = length / 64;
    // Whole blocks are read straight from the caller's memory without passing through ctx.block.
    if (blocks) transform(ctx.state, in, blocks);
    in += blocks * 64;
    length -= blocks * 64;
    // Fewer than 64 bytes remain and the block is empty here, so they go to its start, where the
    // next call finds them through the bit count.
    if (length) std::memcpy(ctx.block, in, length);
}

NET_MD5_Digest NET_MD5_Final(NET_MD5_Context& ctx)
{
    uint8_t length[8];
    // The length is saved before padding, because the Update calls below count the padding bytes
    // as well.
    for (int i = 0; i < 4; ++i)
    {
        length[i] = static_cast<uint8_t>(ctx.bitCount[0] >> (8 * i));
        length[4 + i] = static_cast<uint8_t>(ctx.bitCount[1] >> (8 * i));
    }
    size_t used = (ctx.bitCount[0] >> 3) & 63;
    static const uint8_t padding[64] = {0x80};
    // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. With 3 bytes used it adds
    // 53; with 56 used there is no room, so it adds 64 and runs into another block. The result is
    // 1 to 64, which the padding table covers.
    size_t padLength = used < 56 ? 56 - used : 120 - used;
    NET_MD5_Update(ctx, padding, padLength);
    NET_MD5_Update(ctx, length, 8);
    NET_MD5_Digest d;
    // MD5 puts out each state word low byte first, so the swap brings the first digest byte to the
    // top: 0x67452301 becomes 0x01234567.
    for (int i = 0; i < 2; ++i) d.first = (d.first << 32) | __builtin_bswap32(ctx.state[i]);
    for (int i = 2; i < 4; ++i) d.second = (d.second << 32) | __builtin_bswap32(ctx.state[i]);
    return d;
}

NET_MD5_Digest NET_MD5_DigestBytes(NET_MD5_Context& ctx, const void* bytes, size_t length)
{
    NET_MD5_Init(ctx);
    NET_MD5_Update(ctx, bytes, length);
    return NET_MD5_Final(ctx);
}

void NET_MD5_DigestToBytes(const NET_MD5_Digest& digest, uint8_t out[16])
{
    for (int i = 0; i < 8; ++i)
    {
        out[i] = static_cast<uint8_t>(digest.first >> (56 - 8 * i));
        out[8 + i] = static_cast<uint8_t>(digest.second >> (56 - 8 * i));
    }
}

NET_MD5_Digest NET_HMAC_MD5(NET_MD5_Context& ctx, std::string_view message, const void* key, size_t keyLength,
                            NET_MD5_Digest* second)
{
    uint8_t k[64] = {};
    // Hashing a long key uses ctx, so it has to happen before the inner hash starts. Its digest
    // fills 16 bytes of k and the other 48 stay zero, just as a short key is zero-filled.
    if (keyLength > 64)
        NET_MD5_DigestToBytes(NET_MD5_DigestBytes(ctx, key, keyLength), k);
    else if (keyLength)
        std::memcpy(k, key, keyLength);
    uint8_t pad[64];
    for (int i = 0; i < 64; ++i) pad[i] = k[i] ^ 0x36;
    NET_MD5_Init(ctx);
    NET_MD5_Update(ctx, pad, 64);
    NET_MD5_Update(ctx, message.data(), message.size());
    uint8_t inner[16];
    NET_MD5_DigestToBytes(NET_MD5_Final(ctx), inner);
    // The outer pad is made from k again, not from the inner pad, and the outer hash covers 64 +
    // 16 bytes.
    for (int i = 0; i < 64; ++i) pad[i] = k[i] ^ 0x5C;
    NET_MD5_Init(ctx);
    NET_MD5_Update(ctx, pad, 64);
    NET_MD5_Update(ctx, inner, 16);
    NET_MD5_Digest result = NET_MD5_Final(ctx);
    if (second) *second = result;
    return result;
}

NET_MD5_Digest NET_MD5_DigestString(NET_MD5_Context& ctx, MOS_StringTemp text)
{
    NET_MD5_Init(ctx);
    uint8_t buf[256];
    for (int32_t i = 0; i < text.m_Length;)
    {
        // Narrows the text in pieces of at most 256 units, so its length needs no heap memory; 600
        // units go as 256, 256 and 88. An empty text skips the loop and gives the digest of no
        // bytes.
        int32_t n = std::min<int32_t>(text.m_Length - i, sizeof buf);
        for (int32_t k = 0; k < n; ++k) buf[k] = static_cast<uint8_t>(text.m_Text[i + k] & 0xFF);
        NET_MD5_Update(ctx, buf, static_cast<size_t>(n));
        i += n;
    }
    return NET_MD5_Final(ctx);
}

MOS_StringT<24, 1> NET_MD5_DigestToHex(const NET_MD5_Digest& digest)
{
    static const char digits[] = "0123456789abcdef";
    char16_t units[32];
    for (int i = 0; i < 16; ++i)
    {
        // Takes one nibble per step, with shifts from 60 down to 0, so leading zeros are kept and
        // the result has 32 digits for any digest.
        units[i] = static_cast<char16_t>(digits[(digest.first >> (60 - 4 * i)) & 15]);
        units[16 + i] = static_cast<char16_t>(digits[(digest.second >> (60 - 4 * i)) & 15]);
    }
    MOS_StringT<24, 1> out;
    out.StringMemory_SetWide(units, 32, 0);
    return out;
}
