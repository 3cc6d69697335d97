// Digests and signatures of downloaded files: SHA-256 and Ed25519 verification, backed by
// OpenSSL's libcrypto. Thread-safe; nothing is logged here.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace port::kernel
{

using Sha256Digest = std::array<std::uint8_t, 32>;

// The SHA-256 digest of the bytes.
Sha256Digest Sha256(std::span<const std::uint8_t> bytes);

// The SHA-256 digest of a file's content (program form name); false when the file cannot be read.
bool Sha256File(std::u16string_view name, Sha256Digest& digest);

// True when the 64-byte signature is the Ed25519 signature of the message under the 32-byte public
// key; false for any other size or a signature that does not verify.
bool VerifyEd25519(std::span<const std::uint8_t> publicKey, std::span<const std::uint8_t> message,
                   std::span<const std::uint8_t> signature);

} // namespace port::kernel
