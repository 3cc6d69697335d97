// MD5 message digest (RFC 1321) and HMAC-MD5 (RFC 2104). Stateless apart from the caller's
// context; thread-safe with separate contexts.
#pragma once

#include "base/mos_string.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

struct NET_MD5_Context
{
    uint32_t state[4];    // chaining values A, B, C, D
    uint32_t bitCount[2]; // message bits so far, low word first
    uint8_t block[64];    // the partly filled input block
};

// Digest bytes b0..b15 in RFC 1321 order: first = b0..b7, second = b8..b15, most significant
// byte first, so that the two words printed in hex give the usual form.
struct NET_MD5_Digest
{
    uint64_t first = 0;
    uint64_t second = 0;
    bool operator==(const NET_MD5_Digest&) const = default;
};

void NET_MD5_Init(NET_MD5_Context& context);
void NET_MD5_Update(NET_MD5_Context& context, const void* bytes, size_t length);
NET_MD5_Digest NET_MD5_Final(NET_MD5_Context& context);
NET_MD5_Digest NET_MD5_DigestBytes(NET_MD5_Context& context, const void* bytes, size_t length);
// HMAC-MD5 of an 8-bit message; a key of 65 bytes or more is replaced by its digest first.
// The context is workspace only. The result is also copied to *second when given.
NET_MD5_Digest NET_HMAC_MD5(NET_MD5_Context& context, std::string_view message, const void* key,
                            size_t keyLength, NET_MD5_Digest* second = nullptr);
// Digest of a text, one byte per unit (its low 8 bits): init, update, final.
NET_MD5_Digest NET_MD5_DigestString(NET_MD5_Context& context, MOS_StringTemp text);
// 32 lower-case hex digits: the first word's nibbles from the most significant, then the second's.
MOS_StringT<24, 1> NET_MD5_DigestToHex(const NET_MD5_Digest& digest);
// The 16 digest bytes in RFC 1321 order.
void NET_MD5_DigestToBytes(const NET_MD5_Digest& digest, uint8_t out[16]);
