/*
 * Checks how the asset loader turns a requested name into a URL, a local file, a file name, a
 * cache name, a compression and a version. A fixture fills the folder tables by hand and runs
 * tables of names through the naming methods, while two free-standing tests run the real set-up
 * with its version index and the choice of the base paths. The asset paths are static and outlive
 * a single loader, so the tests set them before use and empty them when done. Order matters: the
 * external path has to be in place before set-up, and a path once computed stays until it is
 * emptied.
 */
#include "asset/sga_asset_loader.h"

#include "asset/sga_asset.h"
#include "asset/sga_asset_services.h"
#include "base/os_string_conversion.h"
#include "cache/cache_test_util.h"
#include "cache/mos_file_version.h"
#include "data/dab_value.h"
#include "files/mos_shuffle.h"
#include "port/kernel/kernel_files.h"
#include "support/asset_presence_stand_in.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
using LoaderText = MOS_StringT<24, 1>;

// Turns the loader's 16-bit text into a plain std::string so that the checks compare, and print,
// ordinary text. Anything outside ASCII becomes '?', so two texts that differ only in such
// characters would compare equal.
std::string LoaderNarrow(const LoaderText& s)
{
    std::string out;
    for (int32_t i = 0; i < s.StringMemory_GetLength(); ++i)
    {
        const char16_t c = s.StringMemory_GetText()[i];
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// An asset of any kind; visuals and avatars carry the quality suffix at levels 0 and 1.
class LoaderTestAsset : public SGA_Asset
{
public:
    explicit LoaderTestAsset(int32_t kind) : m_Kind(kind) {}
    int32_t Asset_GetKind() const override { return m_Kind; }
    // For visuals and avatars level 2 answers false, which is why "chair" at level 2 is expected
    // without "_sd". Level 0 answers true and the names still carry no suffix, so the visible
    // "_sd" belongs to level 1 alone.
    bool Asset_UsesQualitySuffix(int32_t level) const override
    {
        return m_Kind == KIND_VISUAL || m_Kind == KIND_AVATAR ? level <= 1 : level == 0;
    }
    // The tests stop at names, versions and the request state, so there is nothing to load into.
    LoadData* Asset_CreateLoadData() override { return nullptr; }

    int32_t m_Kind;
};

// Indexed by slot, and the asset kind picks the slot: kind 1 lands in "/c/visual/", kind 8 in
// "/c/sound/". Slots 3 and 9 share one local folder although their remote folders differ.
const char* const kLoaderLocal[SGA_AssetLoader::NUM_OF_FOLDERS] = {
    "/c/animation/", "/c/visual/", "/c/avatar/", "/c/file/",  "/c/face/",
    "/c/smiley/",    "/c/poke/",   "/c/texture/", "/c/sound/", "/c/file/"};
// Slots 3 and 7 are empty on purpose of the naming rules: files build their URL from the internal
// path or their own URL, textures from the requested folder or the remote path handed in. Slots 1
// and 8 share a remote folder, so sounds are fetched from beside the visuals but stored apart from
// them.
const char* const kLoaderRemote[SGA_AssetLoader::NUM_OF_FOLDERS] = {
    "http://ext.test/files/animt/",  "http://ext.test/files/itemt/", "http://ext.test/files/avatart/", "",
    "http://ext.test/files/facet/",  "http://ext.test/files/smileyt/", "http://ext.test/files/poket/", "",
    "http://ext.test/files/itemt/", "http://ext.test/files/scenet/"};

// A loader with the folder tables and the internal asset path as a set-up would leave them.
class AssetLoaderNames : public ::testing::Test
{
protected:
    // Fills the tables without calling AssetLoader_SetUp, so the expected names depend on the
    // constants above alone and not on the machine's cache folder.
    AssetLoaderNames()
    {
        for (int32_t slot = 0; slot < SGA_AssetLoader::NUM_OF_FOLDERS; ++slot)
        {
            m_Loader.m_LocalFolders[slot].FileName_Set(LoaderText(kLoaderLocal[slot]));
            m_Loader.AssetLoader_SetRemoteFolder(slot, LoaderText(kLoaderRemote[slot]));
        }
        SGA_AssetLoader::GetStaticAssetPathInternal() = "https://int.test/";
    }
    // The internal path is static, so without this the next test would start with the fixture's
    // value.
    ~AssetLoaderNames() override { SGA_AssetLoader::GetStaticAssetPathInternal() = LoaderText(); }

    SGA_AssetLoader m_Loader;
};

struct LoaderNameCase
{
    int32_t kind;
    const char* name;
    int32_t level;
    // Bit 0x8 makes the cache name the whole URL instead of the short file name, as the last
    // "chair" row shows.
    uint32_t flags;
    // Expected: URL, local file, file name, cache name, compression; url null: the names stay.
    const char* url;
    const char* local;
    // The file name loses ".pakc" but keeps other extensions, such as "boom.mp3" or "wave.rar".
    const char* fileName;
    const char* cacheName;
    // Follows from the final extension: 3 for ".pakc", 2 for ".pak", 1 for ".rar" and 0 for the
    // others listed.
    int32_t compression;
};

const LoaderNameCase kLoaderNameCases[] = {
    // Visuals: always ".pakc", the quality suffix in the file names and (level 1) the cache name.
    {1, "chair", 0, 0, "http://ext.test/files/itemt/dds/chair.pakc", "/c/visual/chair.pakc", "chair", "chair", 3},
    {1, "chair", 1, 0, "http://ext.test/files/itemt/dds/chair_sd.pakc", "/c/visual/chair_sd.pakc", "chair",
     "chair_sd", 3},
    {1, "chair", 2, 0, "http://ext.test/files/itemt/dds/chair.pakc", "/c/visual/chair.pakc", "chair", "chair", 3},
    {2, "sub/girl.png", 1, 0, "http://ext.test/files/avatart/sub/girl_sd.pakc", "/c/avatar/girl_sd.pakc", "girl",
     "girl_sd", 3},
    {1, "chair", 1, 0x8, "http://ext.test/files/itemt/dds/chair_sd.pakc", "/c/visual/chair_sd.pakc", "chair",
     "http://ext.test/files/itemt/dds/chair_sd.pakc", 3},
    // Other kinds drop the requested folder; no extension gives ".pakc".
    {8, "sub/boom.mp3", 1, 0, "http://ext.test/files/itemt/boom.mp3", "/c/sound/boom.mp3", "boom.mp3", "boom.mp3", 0},
    {8, "boom", 0, 0, "http://ext.test/files/itemt/boom.pakc", "/c/sound/boom.pakc", "boom", "boom", 3},
    {0, "x/wave.rar", 0, 0, "http://ext.test/files/animt/wave.rar", "/c/animation/wave.rar", "wave.rar", "wave.rar", 1},
    // Textures: the remote path or the requested folder, or a URL's own folder.
    {7, "wood.dds", 1, 0, "dds/wood.dds", "/c/texture/wood.dds", "wood.dds", "wood.dds", 0},
    {7, "walls/wood", 0, 0, "walls/wood.pakc", "/c/texture/wood.pakc", "wood", "wood", 3},
    {7, "http://h.test/t/wood.png", 0, 0, "http://h.test/t/wood.png", "/c/texture/wood.png", "wood.png", "wood.png", 0},
    // Files without a query: internal path + folder, or the URL's own folder.
    {3, "x/y/a.png", 0, 0, "https://int.test/x/y/a.png", "/c/file/a.png", "a.png", "a.png", 0},
    {3, "http://h.test/p/a.png", 1, 0, "http://h.test/p/a.png", "/c/file/a.png", "a.png", "a.png", 0},
    {3, "a.pak", 0, 0, "https://int.test/a.pak", "/c/file/a.pak", "a.pak", "a.pak", 2},
    // Files with a query.
    {3, "http://m.test/v/TENOR.GIF?id=5", 0, 0, "http://m.test/v/TENOR.GIF?id=5", "/c/file/TENOR.GIF", "TENOR.GIF",
     "TENOR.GIF", 0},
    {3, "http://g.test/view?x=1&rurl=http://m.test/abc", 0, 0, "http://m.test/abc", "/c/file/abc.gif", "abc.gif",
     "abc.gif", 0},
    {3, "http://g.test/view?rurl=http://m.test/abc.png", 0, 0, "http://g.test/view?rurl=http://m.test/abc.png",
     "/c/file/abc.png", "abc.png", "abc.png", 0},
    {3, "http://g.test/v?rurl=http://m.test/one&rurl=http://m.test/two", 0, 0, "http://m.test/two", "/c/file/two.gif",
     "two.gif", "two.gif", 0},
    {3, "http://g.test/v?x=1&RURL=http://m.test/abc", 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
    {3, "http://g.test/v?rurl=", 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
    // Hostile names: the local file never leaves its folder.
    {3, "http://h.test/x/..\\..\\evil.dll", 0, 0, "http://h.test/x/..\\..\\evil.dll", "/c/file/evil.dll", "evil.dll",
     "evil.dll", 0},
    {3, "..\\..\\evil.dll", 0, 0, "https://int.test/..\\..\\evil.dll", "/c/file/evil.dll", "evil.dll", "evil.dll", 0},
    {3, "http://h.test/x/a.png:..", 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
    {3, "http://h.test/x/..", 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
    {3, "http://h.test/x/.", 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
    {3, "http://h.test/x/", 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
    {8, "..", 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
    {7, "a/.. ", 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
};
} // namespace

// Runs each row on a new asset that already holds old names. A row with a URL must replace them; a
// row without one must leave them untouched and log exactly one line.
TEST_F(AssetLoaderNames, Names)
{
    SwitchTable switches;
    switches.m_Values["-SGA_AssetLoader"] = "w,e"; // read once per run: the same in every test
    // Has to come before the loop, because the rows without a URL expect their message in the log.
    SGA_AssetLoader::GetStaticClass()->Class_ReadLogSwitch();
    // Given to every row but used by few: "chair" and "wood.dds" have no folder of their own and
    // get "dds/", whereas "sub/girl.png" and "walls/wood" keep theirs and sounds ignore it.
    const LoaderText remotePath("dds/");
    for (const LoaderNameCase& c : kLoaderNameCases)
    {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " name " << c.name << " level " << c.level);
        LoaderTestAsset asset(c.kind);
        // Flags and level are set by hand because the naming method is called directly, bypassing
        // AssetLoader_RequestAsset, which otherwise stores them.
        asset.m_RequestFlags = c.flags;
        asset.m_QualityLevel = c.level;
        asset.m_RequestedName = "old";
        asset.m_FileName = "old.png";
        asset.m_RemoteFile.RemoteFile_Set(LoaderText("http://old.test/old.png"), MOS_FileName("/c/old.png"));
        // Created anew for each row, so the line count covers this row's call only.
        LogCapture log;
        m_Loader.AssetLoader_DetermineCompressionAndFileNames(c.kind, MOS_FileName(c.name), c.level, remotePath, &asset);
        if (!c.url)
        {
            // An ASSERT rather than an EXPECT, since the first line is read next; a failure here
            // ends the whole test, not just the row.
            ASSERT_EQ(log.m_Lines.size(), 1u);
            const std::string& line = log.m_Lines[0];
            // Cuts off whatever the log puts before the class name. If "SGA_" were absent, substr
            // would throw and the test would fail.
            EXPECT_EQ(line.substr(line.find("SGA_")),
                      std::string("SGA_AssetLoader::AssetLoader_DetermineCompressionAndFileNames() - "
                                  "could not determine local/remote name for: ") +
                          LoaderNarrow(MOS_FileName(c.name).FileName_GetFullName()));
            EXPECT_EQ(LoaderNarrow(asset.m_RequestedName), "old");
            EXPECT_EQ(LoaderNarrow(asset.m_FileName), "old.png");
            EXPECT_EQ(LoaderNarrow(asset.m_RemoteFile.remoteName), "http://old.test/old.png");
            EXPECT_EQ(LoaderNarrow(asset.m_RemoteFile.localFile.FileName_GetFullName()), "/c/old.png");
            // Not seeded above, so this is the value a new asset starts with: a failed naming must
            // not leave a half-made decision behind.
            EXPECT_EQ(asset.m_Compression.m_Value, SGA_Asset::ASSET_COMPRESSION::UNDETERMINED);
            continue;
        }
        EXPECT_TRUE(log.m_Lines.empty());
        // The requested name is kept as asked for, folder and extension included: "sub/girl.png"
        // stays whole while the file name becomes "girl".
        EXPECT_EQ(LoaderNarrow(asset.m_RequestedName), LoaderNarrow(MOS_FileName(c.name).FileName_GetFullName()));
        EXPECT_EQ(LoaderNarrow(asset.m_RemoteFile.remoteName), c.url);
        EXPECT_EQ(LoaderNarrow(asset.m_RemoteFile.localFile.FileName_GetFullName()), c.local);
        EXPECT_EQ(LoaderNarrow(asset.m_FileName), c.fileName);
        EXPECT_EQ(LoaderNarrow(asset.Asset_GetCacheName()), c.cacheName);
        EXPECT_EQ(asset.m_Compression.m_Value, c.compression);
        // The fixture never sets up the version index, so no version can be found.
        EXPECT_EQ(asset.m_RemoteFile.version, 0);
    }
    SGA_AssetLoader::GetStaticClass()->Class_ReadLogSwitch();
}

// Covers the two other ways into naming: a file that already lies on disk, and the full request
// with its flags, priority and state, including a request without a name.
TEST_F(AssetLoaderNames, LocalFilesAndRequests)
{
    // Local files keep their own folder and get neither URL nor version.
    const struct
    {
        const char* name;
        const char* local;
        const char* fileName;
        int32_t compression;
    } locals[] = {
        {"/home/u/model", "/home/u/model.pakc", "model", 3},
        {"/home/u/x.pak", "/home/u/x.pak", "x", 2},
        {"/home/u/pic.PNG", "/home/u/pic.PNG", "pic.PNG", 0},
        {"/home/u/a.rar", "/home/u/a.rar", "a.rar", 1},
    };
    for (const auto& c : locals)
    {
        SCOPED_TRACE(c.name);
        // A visual is the telling kind here: by request "pic.PNG" would turn into a ".pakc" file,
        // but as a local file it keeps its extension.
        LoaderTestAsset asset(SGA_Asset::KIND_VISUAL);
        asset.m_RemoteFile.RemoteFile_Set(LoaderText("http://old.test/a"), MOS_FileName("/c/a"));
        // A version other than 0, so that the reset checked below can be seen.
        asset.m_RemoteFile.RemoteFile_SetVersion(4);
        m_Loader.AssetLoader_DetermineLocalFileNames(MOS_FileName(c.name), &asset);
        EXPECT_EQ(LoaderNarrow(asset.m_RequestedName), c.name);
        EXPECT_EQ(LoaderNarrow(asset.m_RemoteFile.localFile.FileName_GetFullName()), c.local);
        EXPECT_EQ(LoaderNarrow(asset.m_FileName), c.fileName);
        EXPECT_TRUE(asset.m_RemoteFile.remoteName.StringMemory_IsEmpty());
        EXPECT_EQ(asset.m_RemoteFile.version, 0);
        EXPECT_EQ(asset.m_Compression.m_Value, c.compression);
    }

    // The request entry: flags, level and priority taken, a fresh remote file named; flag 32 goes
    // straight to the download cache.
    m_Loader.m_FileCache.Reference_Assign(new MOS_FileCache(LoaderText("cache"), 0, 1.0f, MOS_FileName(), 1, 0));
    LoaderTestAsset asset(SGA_Asset::KIND_VISUAL);
    // Leftover progress from an earlier download, which a new request must clear.
    asset.m_RemoteFile.progress = 100;
    // 0x21 is flag 32 plus flag 1. Flag 32 needs the file cache assigned above, and the asset ends
    // in wait_for_cache.
    m_Loader.AssetLoader_RequestAsset(&asset, LoaderText("chair"), 0x21, 1, 5, LoaderText("dds/"));
    EXPECT_EQ(asset.m_RequestFlags, 0x21u);
    EXPECT_EQ(asset.m_QualityLevel, 1);
    EXPECT_EQ(asset.m_RemoteFile.priority, 5);
    EXPECT_EQ(asset.m_RemoteFile.progress, 0);
    EXPECT_EQ(LoaderNarrow(asset.m_RemoteFile.remoteName), "http://ext.test/files/itemt/dds/chair_sd.pakc");
    EXPECT_EQ(asset.m_State.m_Value, SGA_Asset::ASSET_STATE::wait_for_cache);
    // The asset is a local and is destroyed before the fixture's loader, so it is taken out of the
    // waiting state first.
    m_Loader.AssetLoader_SetState(&asset, SGA_Asset::ASSET_STATE::created);

    SwitchTable switches;
    switches.m_Values["-SGA_AssetLoader"] = "w,e"; // read once per run: the same in every test
    SGA_AssetLoader::GetStaticClass()->Class_ReadLogSwitch();
    LogCapture log;
    LoaderTestAsset unnamed(SGA_Asset::KIND_FILE);
    m_Loader.AssetLoader_RequestAsset(&unnamed, LoaderText(), 0x10, 1, 5, LoaderText("dds/"));
    ASSERT_EQ(log.m_Lines.size(), 1u);
    EXPECT_NE(log.m_Lines[0].find("SGA_AssetLoader::AssetLoader_RequestAsset() - no file name given!"), std::string::npos);
    // The call passed 0x10, so a zero here proves that the empty name is refused before the flags
    // are stored.
    EXPECT_EQ(unnamed.m_RequestFlags, 0u);
    EXPECT_EQ(unnamed.m_Compression.m_Value, SGA_Asset::ASSET_COMPRESSION::UNDETERMINED);
    SGA_AssetLoader::GetStaticClass()->Class_ReadLogSwitch();
}

// Runs the real set-up, then feeds version announcements in and looks them up through the loader.
// It ends with a request, which ties naming and versions together.
TEST(AssetLoader, SetUpAndVersions)
{
    CachePlatform platform;
    // Must precede AssetLoader_SetUp, which builds the remote folders from this path.
    SGA_AssetLoader::GetStaticAssetPathExternal() = "https://ext.test/";
    SGA_AssetLoader loader;
    EXPECT_EQ(loader.AssetLoader_GetFileVersion(MOS_FileName("a.png")), 0); // no index yet
    loader.AssetLoader_SetUp();

    // Local folders below the cache folder, created on disk; remote folders below the external path.
    const std::string cache = LoaderNarrow(SGA_AssetLoader::AssetLoader_GetCacheFolder());
    // In the user's cache folder, apart from the configuration and the data.
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    // Building a std::string from a null pointer is undefined, so the test stops here if the
    // variable is not set.
    ASSERT_NE(cacheHome, nullptr);
    EXPECT_EQ(cache, LoaderNarrow(OS_ToString(port::kernel::ProgramPath(std::string(cacheHome) + "/Tarvoland/"))) + "Cache/");
    const char* const locals[SGA_AssetLoader::NUM_OF_FOLDERS] = {"animation/", "visual/", "avatar/", "file/",  "face/",
                                                                 "smiley/",    "poke/",   "texture/", "sound/", "file/"};
    const char* const remotes[SGA_AssetLoader::NUM_OF_FOLDERS] = {
        "https://ext.test/files/animt/",   "https://ext.test/files/itemt/", "https://ext.test/files/avatart/", "",
        "https://ext.test/files/facet/",   "https://ext.test/files/smileyt/", "https://ext.test/files/poket/", "",
        "https://ext.test/files/itemt/", "https://ext.test/files/scenet/"};
    for (int32_t slot = 0; slot < SGA_AssetLoader::NUM_OF_FOLDERS; ++slot)
    {
        SCOPED_TRACE(slot);
        const std::string local = LoaderNarrow(loader.AssetLoader_GetLocalFolder(slot));
        EXPECT_EQ(local, cache + locals[slot]);
        // Folder names reach the disk in lower case where no folder of that name exists.
        EXPECT_TRUE(CacheTestFolderExists(local)) << local;
        EXPECT_EQ(LoaderNarrow(loader.AssetLoader_GetRemoteFolder(slot)), remotes[slot]);
    }
    // Slots outside the table are tolerated: 10, one past the end, reads as empty text, and
    // storing to -1 changes nothing, as slot 9 still shows its new value afterwards.
    EXPECT_EQ(LoaderNarrow(loader.AssetLoader_GetRemoteFolder(10)), "");
    loader.AssetLoader_SetRemoteFolder(9, LoaderText("http://scenes.test/s/"));
    loader.AssetLoader_SetRemoteFolder(-1, LoaderText("http://bad.test/"));
    EXPECT_EQ(LoaderNarrow(loader.AssetLoader_GetRemoteFolder(9)), "http://scenes.test/s/");

    MOS_FileVersion* server = loader.AssetLoader_GetServerVersions();
    // The pointer is dereferenced below, hence ASSERT.
    ASSERT_NE(server, nullptr);
    ASSERT_NE(loader.AssetLoader_GetClientVersions(), nullptr);

    // Announcements: type 0 plain, type 1 scrambled (the key loses its folder), version 0 and other
    // types ignored.
    std::u16string scrambled;
    SGA_AssetLoader::GetStaticNameShuffle().Shuffle_Apply(scrambled, u"folder/Sec9.png", 0, 0);
    // Guards the check that follows: if scrambling changed nothing, a type 1 announcement would
    // prove no more than a plain one.
    EXPECT_NE(scrambled, u"folder/Sec9.png");
    loader.OnAssetCacheDataImplementation(LoaderText(OS_ToTemp(scrambled)), 1, 77, 6);
    loader.OnAssetCacheDataImplementation(LoaderText("zero.png"), 0, 0, 0);
    loader.OnAssetCacheDataImplementation(LoaderText("other.png"), 2, 0, 9);
    const struct
    {
        const char* name;
        int32_t version;
    } announced[] = {
        {"a_small.png", 0}, {"a.png", 7}, {"b", 5}, {"dir/c", 9}, {"d.png", 4},
        {"e_medium.png", 2}, {"e.png", 8}, {"f_sd", 3}, {"f", 11},
    };
    // "a_small.png" comes with version 0 and is dropped, which leaves it free to inherit 7 from
    // "a.png" in the lookups below.
    for (const auto& a : announced) loader.OnAssetCacheDataImplementation(LoaderText(a.name), 0, 0, a.version);
    EXPECT_EQ(server->FileVersion_Find(u"Sec9.png")->m_Version, 6u);
    // Only the scrambled type loses its folder. The plain "dir/c" keeps it, so "dir/c_120.jpg"
    // finds 9 but "c_120.jpg" finds nothing.
    EXPECT_EQ(server->FileVersion_Find(u"folder/Sec9.png"), nullptr);
    EXPECT_EQ(server->FileVersion_Find(u"zero.png"), nullptr);
    EXPECT_EQ(server->FileVersion_Find(u"other.png"), nullptr);
    EXPECT_EQ(server->FileVersion_Find(u"a_small.png"), nullptr);

    // Size and quality variants inherit the version of their base file: with extension first.
    const struct
    {
        const char* name;
        int32_t version;
    } lookups[] = {
        {"a_small.png", 7}, {"a.png", 7},      {"a", 0},         {"b_small.png", 5}, {"B.png", 0},
        {"dir/c_120.jpg", 9}, {"c_120.jpg", 0}, {"d_LARGE.png", 4}, {"e_medium.png", 2}, {"e_full.png", 8},
        {"f_sd.pakc", 3},   {"f_48", 11},      {"g_small.png", 0}, {"Sec9_small.png", 6},
    };
    // "b_small.png" finds no "b.png" and falls back to "b", giving 5. "e_medium.png" has an entry
    // of its own, so 2 wins over the 8 of "e.png". "d_LARGE.png" shows that the suffix is matched
    // regardless of case. "f_sd.pakc" gives 3 from "f_sd", not 11 from "f". A name without a
    // variant suffix inherits nothing: "a" gives 0 although "a.png" is known.
    for (const auto& l : lookups)
    {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(loader.AssetLoader_GetFileVersion(MOS_FileName(l.name)), l.version);
    }

    // A named asset takes the server version of its cache name.
    LoaderTestAsset visual(SGA_Asset::KIND_VISUAL);
    // At level 1 the cache name is "f_sd", so the version must be 3; looking up the requested name
    // "f" would give 11.
    loader.AssetLoader_RequestAsset(&visual, LoaderText("f"), 0, 1, 1, LoaderText("dds/"));
    EXPECT_EQ(LoaderNarrow(visual.Asset_GetCacheName()), "f_sd");
    EXPECT_EQ(visual.m_RemoteFile.version, 3);
    SGA_AssetLoader::GetStaticAssetPathExternal() = LoaderText();
}

// Follows the order in which a base path is chosen: a stored value first, then the connection's
// override, then the loader's child values, and "/" when there is nothing. Emptying the static
// path is what forces a new choice.
TEST(AssetLoader, AssetPaths)
{
    SGA_AssetLoader::GetStaticAssetPathExternal() = LoaderText();
    SGA_AssetLoader::GetStaticAssetPathInternal() = LoaderText();
    TST_AssetPresence presence;
    SGA_AssetLoader loader;

    // An empty configuration gives "/", computed once.
    EXPECT_EQ(LoaderNarrow(loader.AssetLoader_GetAssetPathExternal()), "/");
    DAB_String* values[2] = {new DAB_String(), new DAB_String()};
    for (DAB_String* value : values) value->Value_SetCount(1);
    values[0]->Node_SetName(MOS_StringTemp(u"assetpathexternal"));
    values[0]->String_SetValue(MOS_StringTemp(u"https://ext.test/"), 0);
    values[1]->Node_SetName(MOS_StringTemp(u"assetpathinternal"));
    values[1]->String_SetValue(MOS_StringTemp(u"https://int.test/assets"), 0);
    for (DAB_String* value : values) loader.Node_ChildAttach(value);
    // The values are attached now, but "/" was stored by the earlier call and stays. The internal
    // path has not been asked for yet, so it reads its value and gains the missing final slash.
    EXPECT_EQ(LoaderNarrow(loader.AssetLoader_GetAssetPathExternal()), "/");
    EXPECT_EQ(LoaderNarrow(loader.AssetLoader_GetAssetPathInternal()), "https://int.test/assets/");

    // The connection's override wins for both paths; a later connection changes nothing.
    LoaderText connection("live");
    // Captures by reference, so the later assignment to connection is seen by the loader without
    // setting the hook again.
    presence.connectionName = [&connection] { return connection; };
    presence.remotePathOverride = [](const LoaderText& name, LoaderText& path)
    {
        // Returning false means that this connection has no override, which is how the "other"
        // case reaches the data values.
        if (LoaderNarrow(name) != "live") return false;
        path = "https://cdn.test/live";
        return true;
    };
    SGA_AssetLoader::GetStaticAssetPathExternal() = LoaderText();
    SGA_AssetLoader::GetStaticAssetPathInternal() = LoaderText();
    EXPECT_EQ(LoaderNarrow(loader.AssetLoader_GetAssetPathExternal()), "https://cdn.test/live/");
    EXPECT_EQ(LoaderNarrow(loader.AssetLoader_GetAssetPathInternal()), "https://cdn.test/live/");
    connection = "other";
    EXPECT_EQ(LoaderNarrow(loader.AssetLoader_GetAssetPathInternal()), "https://cdn.test/live/");

    // A connection without an override falls back to the data values.
    SGA_AssetLoader::GetStaticAssetPathExternal() = LoaderText();
    // The value already ends in a slash, and no second one is added.
    EXPECT_EQ(LoaderNarrow(loader.AssetLoader_GetAssetPathExternal()), "https://ext.test/");

    // The hook refers to the local connection, which is destroyed before presence, so it is
    // cleared while both still exist.
    presence.connectionName = nullptr;
    presence.remotePathOverride = nullptr;
    SGA_AssetLoader::GetStaticAssetPathExternal() = LoaderText();
    SGA_AssetLoader::GetStaticAssetPathInternal() = LoaderText();
    for (DAB_String* value : values)
    {
        // The test deletes these nodes itself. The loader is still alive here, so each is detached
        // first to avoid leaving it a child that no longer exists.
        loader.Node_ChildDetach(value);
        delete value;
    }
}
