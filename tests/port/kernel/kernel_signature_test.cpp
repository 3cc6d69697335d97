/*
 * Checks Ed25519 verification and SHA-256 against known values, with hex text turned into bytes by
 * the helpers of the test key. Signatures are tried first as they are and then with a small change
 * in one input at a time, so a refusal can be traced to that input. The digest is taken both from
 * memory and from a file and must be the same.
 */
#include "port/kernel/kernel_signature.h"

#include "port/kernel/kernel_files.h"
#include "support/update_test_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace port::kernel;

namespace
{
std::string SignatureHexOf(const Sha256Digest& digest)
{
    return update_test::ToHex(digest.data(), digest.size());
}

// All fields are hex text, two digits a byte: 32 bytes for the key and 64 for the signature. An
// empty message is valid.
struct Ed25519Vector
{
    const char* publicKey;
    const char* message;
    const char* signature;
};

// Test vectors 1 and 2 of RFC 8032, section 7.1.
const Ed25519Vector kRfc8032Vectors[] = {
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f"
     "0595bbe2"
     "4655141438e7a100b"},
    {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2ea"
     "eb4302ae"
     "eb00d291612bb0c00"},
};
} // namespace

TEST(KernelSignature, Ed25519VerifiesTheRfc8032VectorsAndRefusesChanges)
{
    for (const Ed25519Vector& v : kRfc8032Vectors)
    {
        SCOPED_TRACE(v.publicKey);
        const auto key = update_test::FromHex(v.publicKey);
        const auto message = update_test::FromHex(v.message);
        auto signature = update_test::FromHex(v.signature);
        EXPECT_TRUE(VerifyEd25519(key, message, signature));
        // Flips the lowest bit of one byte; the same operation further down flips it back, so the
        // later refusals are not due to a broken signature.
        signature[10] ^= 1;
        EXPECT_FALSE(VerifyEd25519(key, message, signature));
        signature[10] ^= 1;
        auto other = message;
        // One zero byte more is a different message, even where the first was empty.
        other.push_back(0);
        EXPECT_FALSE(VerifyEd25519(key, other, signature));
        // Wrong sizes of key and signature.
        EXPECT_FALSE(VerifyEd25519(std::span(key).first(31), message, signature));
        // A signature one byte short is refused, not padded or read past its end.
        EXPECT_FALSE(VerifyEd25519(key, message, std::span(signature).first(63)));
    }
    // The test key pair signs and verifies.
    const std::string text = "[version]\n";
    // Signs with the helper and verifies with the public key that belongs to it, so the two halves
    // of the test key are known to fit.
    EXPECT_TRUE(VerifyEd25519(update_test::FromHex(update_test::kPublicKeyHex),
                              std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                              update_test::FromHex(update_test::SignHex(text))));
}

TEST(KernelSignature, Sha256OfBytesAndFilesIsTheFipsDigest)
{
    const std::string abc = "abc";
    const char* expected = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(SignatureHexOf(Sha256(std::span(reinterpret_cast<const uint8_t*>(abc.data()), abc.size()))),
              expected);
    char pattern[] = "/tmp/kernel_signature_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is hashed.
    std::ofstream(folder + "/abc") << abc;
    Sha256Digest digest{};
    EXPECT_TRUE(Sha256File(ProgramPath(folder + "/abc"), digest));
    EXPECT_EQ(SignatureHexOf(digest), expected);
    // A file that cannot be read is told by the return value; digest still has the variable's
    // storage from the call before, so callers must look at the result first.
    EXPECT_FALSE(Sha256File(ProgramPath(folder + "/missing"), digest));
    EXPECT_FALSE(Sha256File(ProgramPath(folder), digest)); // a folder is no file
    std::filesystem::remove_all(folder);
}
