// The snapshot menu's file digest: RFC 1321's examples read back from files, and files that
// cannot be read.
#include "base/mos_file_name.h"
#include "windows/editors/snapshot/sgs_snap_shot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace snap_shot_test
{
std::string Hex(const uint8_t digest[16])
{
    std::string out;
    char pair[3];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        out += pair;
    }
    return out;
}

MOS_FileName Name(const std::filesystem::path& path)
{
    MOS_FileName name;
    const std::u16string text = path.u16string();
    name.FileName_Set(MOS_StringTemp(text.c_str(), int32_t(text.size())));
    return name;
}

TEST(SnapShotDigest, WholeFilesAndFilesThatCannotBeRead)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tarvo_snapshot_digest";
    std::filesystem::create_directories(dir);
    const struct
    {
        std::string content;
        const char* md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.content);
        const std::filesystem::path file = dir / ("f" + std::to_string(n++) + ".jpg");
        std::ofstream(file, std::ios::binary) << c.content;
        uint8_t digest[16] = {};
        ASSERT_EQ(SGS_ComputeFileDigest(Name(file), digest), 1);
        EXPECT_EQ(Hex(digest), c.md5);
    }
    uint8_t digest[16] = {};
    EXPECT_EQ(SGS_ComputeFileDigest(Name(dir / "missing.jpg"), digest), 0);
    EXPECT_EQ(SGS_ComputeFileDigest(Name(dir), digest), 0);
    std::filesystem::remove_all(dir);
}
} // namespace snap_shot_test
