#include "net/net_remote_file.h"
#include "net/net_remote_file_loader.h"

#include "base/mos_static.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string fileUnits(const MOS_StringT<24, 1>& s)
{
    return std::u16string(s.StringMemory_GetText(), static_cast<size_t>(s.StringMemory_GetLength()));
}
uint64_t suffixNumber(const std::u16string& s)
{
    uint64_t v = 0;
    for (char16_t c : s.substr(s.find(u'=') + 1)) v = v * 10 + static_cast<uint64_t>(c - u'0');
    return v;
}
} // namespace

TEST(RemoteFile, NewRecord)
{
    NET_RemoteFile f;
    EXPECT_EQ(f.sourceIndex, MOS_GetInvalidIndex());
    EXPECT_EQ(f.loadResult, 8);
    EXPECT_EQ(f.cacheBusting, 0);
    EXPECT_TRUE(fileUnits(f.RemoteFile_GetCacheBustingSuffix()).empty());
}

TEST(RemoteFile, VersionSuffix)
{
    NET_RemoteFile f;
    f.remoteName = u"https://cdn.example/a.png";
    f.cacheBusting = NET_RemoteFile::CACHE_BUSTING_VERSION;
    EXPECT_EQ(fileUnits(f.RemoteFile_GetCacheBustingSuffix()), u"?nocache=0");
    f.RemoteFile_SetVersion(3);
    std::u16string three = fileUnits(f.RemoteFile_GetCacheBustingSuffix());
    EXPECT_EQ(three, fileUnits(f.RemoteFile_GetCacheBustingSuffix()));
    f.RemoteFile_SetVersion(1);
    uint64_t one = suffixNumber(fileUnits(f.RemoteFile_GetCacheBustingSuffix()));
    EXPECT_NE(one, 0u);
    EXPECT_EQ(suffixNumber(three), one * 3);
    {
        // The error is logged under the loader's class, here with its errors switched on.
        RTTI_Class* loader = NET_RemoteFileLoader::GetStaticClass();
        SwitchTable switches;
        switches.m_Values["-NET_RemoteFileLoader"] = "e";
        loader->Class_ReadLogSwitch();
        LogCapture log;
        f.RemoteFile_SetVersion(-1); // stored and logged; the product's bits written unsigned
        ASSERT_EQ(log.m_Lines.size(), 1u);
        EXPECT_NE(log.m_Lines[0].find("version < 0 not allowed"), std::string::npos);
        EXPECT_NE(log.m_Lines[0].find("NET_RemoteFile::RemoteFile_SetVersion"), std::string::npos);
    }
    NET_RemoteFileLoader::GetStaticClass()->Class_ReadLogSwitch(); // back to the program's switches
    EXPECT_EQ(f.version, -1);
    EXPECT_EQ(suffixNumber(fileUnits(f.RemoteFile_GetCacheBustingSuffix())), 0 - one);
    f.remoteName = u"https://cdn.example/a.png?x=1";
    f.RemoteFile_SetVersion(0);
    EXPECT_EQ(fileUnits(f.RemoteFile_GetCacheBustingSuffix()), u"&nocache=0");
    f.remoteName = u"";
    EXPECT_EQ(fileUnits(f.RemoteFile_GetCacheBustingSuffix()), u"?nocache=0");
}

TEST(RemoteFile, TimeSuffixIsADecimalNumber)
{
    NET_RemoteFile f;
    f.cacheBusting = NET_RemoteFile::CACHE_BUSTING_TIME;
    std::u16string s = fileUnits(f.RemoteFile_GetCacheBustingSuffix());
    ASSERT_EQ(s.rfind(u"?nocache=", 0), 0u);
    ASSERT_GT(s.size(), 9u);
    for (char16_t c : s.substr(9)) EXPECT_TRUE(c >= u'0' && c <= u'9');
    f.cacheBusting = 3;
    EXPECT_TRUE(fileUnits(f.RemoteFile_GetCacheBustingSuffix()).empty());
}

TEST(RemoteFile, ResetNeedsBothNames)
{
    NET_RemoteFile f;
    f.sourceIndex = 4;
    f.progress = 0x1234;
    f.failureCount = 0x0102;
    EXPECT_EQ(f.RemoteFile_Reset(), 0);
    f.remoteName = u"a.png";
    EXPECT_EQ(f.RemoteFile_Reset(), 0);
    EXPECT_EQ(f.sourceIndex, 4u);
    f.RemoteFile_Set(f.remoteName, MOS_FileName("cache\\a.png"));
    NET_RemoteFile copy(f);
    EXPECT_EQ(copy.RemoteFile_Reset(), 1);
    EXPECT_EQ(copy.sourceIndex, MOS_GetInvalidIndex());
    EXPECT_EQ(copy.progress, 0x1200);
    EXPECT_EQ(copy.failureCount, 0x0100);
    EXPECT_EQ(fileUnits(copy.localFile.FileName_GetName()), fileUnits(f.localFile.FileName_GetName()));
}
