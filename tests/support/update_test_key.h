// The test key pair of the self-update: the public half is the program's "connection.updatekey",
// the private half signs the version files of the tests and of the local world. Also writes update
// bundles (gzip-compressed tar archives) with libarchive's writer.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace update_test
{

inline constexpr const char* kPublicKeyHex =
    "a096782abce31f7c111fa2d0f35dd758a7845ae55fad7154c046dec241e26624";
inline constexpr const char* kPrivateKeyHex =
    "e98fa25d503ef99e6c3c4c308a971e1f985cda4827c6cb462d9f7c09fd55edb0";

inline std::vector<uint8_t> FromHex(std::string_view hex)
{
    std::vector<uint8_t> out;
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(digit(hex[i]) * 16 + digit(hex[i + 1])));
    return out;
}

inline std::string ToHex(const uint8_t* bytes, std::size_t size)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i)
    {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The signature of the bytes with a private key (32-byte seed) as 128 hexadecimal digits.
inline std::string SignHex(std::string_view message, std::string_view privateKeyHex = kPrivateKeyHex)
{
    const std::vector<uint8_t> seed = FromHex(privateKeyHex);
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size());
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    uint8_t signature[64] = {};
    std::size_t length = sizeof(signature);
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(context, signature, &length, reinterpret_cast<const uint8_t*>(message.data()),
                   message.size());
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return ToHex(signature, sizeof(signature));
}

// One entry of a test bundle.
struct BundleEntry
{
    std::string name;
    std::string content;
    unsigned mode = 0644;
    unsigned type = AE_IFREG;
    std::string link{}; // symbolic or hard link target
    bool hardLink = false;
    int64_t declaredSize = -1; // -1: the content's size
};

// A gzip-compressed tar archive of the entries (ustar or pax, as libarchive writes them).
inline std::string WriteBundle(const std::vector<BundleEntry>& entries)
{
    archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_gzip(writer);
    std::vector<char> buffer(std::size_t(64) << 20);
    std::size_t used = 0;
    archive_write_open_memory(writer, buffer.data(), buffer.size(), &used);
    for (const BundleEntry& e : entries)
    {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, e.mode);
        if (!e.link.empty())
        {
            if (e.hardLink)
                archive_entry_set_hardlink(entry, e.link.c_str());
            else
                archive_entry_set_symlink(entry, e.link.c_str());
        }
        const int64_t size = e.declaredSize >= 0 ? e.declaredSize : int64_t(e.content.size());
        archive_entry_set_size(entry, e.type == AE_IFREG && e.link.empty() ? size : 0);
        archive_write_header(writer, entry);
        if (!e.content.empty()) archive_write_data(writer, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return std::string(buffer.data(), used);
}

// The bytes gzip-compressed (libarchive's raw writer).
inline std::string GzipBytes(const std::string& raw)
{
    archive* writer = archive_write_new();
    archive_write_set_format_raw(writer);
    archive_write_add_filter_gzip(writer);
    std::vector<char> buffer(raw.size() + 65536);
    std::size_t used = 0;
    archive_write_open_memory(writer, buffer.data(), buffer.size(), &used);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_write_header(writer, entry);
    archive_write_data(writer, raw.data(), raw.size());
    archive_entry_free(entry);
    archive_write_close(writer);
    archive_write_free(writer);
    return std::string(buffer.data(), used);
}

// A ustar header of a regular file that declares size bytes (the data is not written).
inline std::string TarHeader(const std::string& name, uint64_t size)
{
    std::string h(512, '\0');
    h.replace(0, name.size(), name);
    auto octal = [&](std::size_t at, std::size_t width, uint64_t value)
    {
        std::string digits(width - 1, '0');
        for (std::size_t i = width - 1; i-- > 0; value >>= 3) digits[i] = char('0' + (value & 7));
        h.replace(at, width - 1, digits);
    };
    octal(100, 8, 0644);
    octal(108, 8, 0);
    octal(116, 8, 0);
    octal(124, 12, size);
    octal(136, 12, 0);
    h[156] = '0';
    h.replace(257, 6, std::string("ustar\0", 6));
    h.replace(263, 2, "00");
    h.replace(148, 8, "        ");
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    octal(148, 7, sum);
    h[155] = ' ';
    return h;
}

} // namespace update_test
