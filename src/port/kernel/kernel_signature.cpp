/*
 * Hashes memory or files with SHA-256 and checks Ed25519 signatures through OpenSSL's EVP calls.
 * Each call creates and frees its own contexts, so calls share nothing.
 */
#include "port/kernel/kernel_signature.h"

#include "port/kernel/kernel_files.h"

#include <openssl/evp.h>

#include <cstdio>
#include <vector>

namespace port::kernel
{

Sha256Digest Sha256(std::span<const std::uint8_t> bytes)
{
    Sha256Digest digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

bool Sha256File(std::u16string_view name, Sha256Digest& digest)
{
    std::FILE* file = std::fopen(NativePath(name).c_str(), "rbe");
    if (!file) return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    std::vector<unsigned char> block(65536);
    while (ok)
    {
        const std::size_t n = std::fread(block.data(), 1, block.size(), file);
        if (n > 0) ok = EVP_DigestUpdate(context, block.data(), n) == 1;
        // A short block means the end of the file or a read error, and ferror tells them apart. An
        // empty file digests no bytes and succeeds.
        if (n < block.size())
        {
            ok = ok && !std::ferror(file);
            break;
        }
    }
    unsigned int length = 0;
    // The digest is written only here, so a file that failed to open or read leaves the caller's
    // value as it was.
    ok = ok && EVP_DigestFinal_ex(context, digest.data(), &length) == 1 && length == digest.size();
    EVP_MD_CTX_free(context);
    std::fclose(file);
    return ok;
}

bool VerifyEd25519(std::span<const std::uint8_t> publicKey, std::span<const std::uint8_t> message,
                   std::span<const std::uint8_t> signature)
{
    // Sizes are checked first because the digests and keys arrive as spans of any length.
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    EVP_PKEY* key =
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size());
    if (!key) return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Ed25519 does its own hashing, so no digest is named and the message goes in whole. Comparing
    // with 1 treats a mismatch and an OpenSSL error alike as false.
    bool ok =
        context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestVerify(context, signature.data(), signature.size(), message.data(), message.size()) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return ok;
}

} // namespace port::kernel
