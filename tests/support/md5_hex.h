// The MD5 digest of some bytes in lower-case hex, worked out by OpenSSL, apart from the client's code.
#pragma once

#include <openssl/evp.h>

#include <cstdio>
#include <string>

inline std::string TstMd5Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    std::string out;
    char hex[3];
    for (unsigned int i = 0; i < length; ++i)
    {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        out += hex;
    }
    return out;
}
