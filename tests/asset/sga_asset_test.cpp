/*
 * Checks the parts of an asset that work without a controller, a download or a decoder:
 * enumeration texts, start values, the cache name, the ownership of load data and the file list.
 * The tests write an asset's fields by hand and read back what its methods derive from them. For
 * the file lists, AssetFiles_Init takes the base folder and flags from such an asset, after which
 * files are added and searched by extension. The last test also uses real files and lends a local
 * command line to the shared services, so it has to take that pointer back before it ends.
 */
#include "asset_test_world.h"

#include <filesystem>
#include <fstream>

namespace
{
MOS_FileName BaseFile(const std::string& text)
{
    return MOS_FileName(text.c_str());
}

// An empty result is how the list tests recognise that no file was found.
std::string BaseFull(const MOS_FileName& name)
{
    return Narrow(name.FileName_GetFullName());
}
} // namespace

TEST(AssetBase, EnumerationTexts)
{
    SGA_Asset::ASSET_STATE::Table* states = SGA_Asset::ASSET_STATE::GetStaticEnumByString();
    const char* stateTexts[] = {"created",    "wait_for_preloaded_assets", "wait_for_cache", "requested",
                                "connecting", "transferring",              "transferred",    "loading",
                                "canceled",   "corrupted",                 "loaded"};
    // A hard assertion, because the loop below reads the table by position up to this count.
    ASSERT_EQ(states->EnumByString_GetCount(), 11);
    // The position is the enumeration value, so reordering the states fails here even when all the
    // texts are still present.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(Narrow(states->EnumByString_GetString(uint32_t(i))), stateTexts[i]);
    const char* compressions[] = {"", ".rar", ".pak", ".pakc"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Narrow(SGA_Asset::ASSET_COMPRESSION::GetStaticEnumByString()->EnumByString_GetString(uint32_t(i))),
                  compressions[i]);
    const char* suffixes[] = {"", "_small", "_medium", "_large", "_sd", "_48", "_120", "_full"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Narrow(SGA_Asset::ASSET_NAME_SUFFIX::GetStaticEnumByString()->EnumByString_GetString(uint32_t(i))),
                  suffixes[i]);

    // From text: exact and case-sensitive; set by value: only inside the table.
    SGA_Asset::ASSET_STATE state;
    EXPECT_TRUE(state.StaticEnumBase_FromString(MOS_StringTemp(u"loading")));
    EXPECT_EQ(state.m_Value, SGA_Asset::ASSET_STATE::loading);
    EXPECT_FALSE(state.StaticEnumBase_FromString(MOS_StringTemp(u"Loaded")));
    // The last valid value is 10, "loaded"; 11 is the first one outside the table.
    EXPECT_FALSE(state.StaticEnumBase_SetValue(11));
    // Neither refused call may touch the value that the first successful one set.
    EXPECT_EQ(state.m_Value, SGA_Asset::ASSET_STATE::loading);
    SGA_Asset::ASSET_COMPRESSION compression;
    EXPECT_TRUE(compression.StaticEnumBase_FromString(MOS_StringTemp(u".pakc")));
    EXPECT_EQ(compression.m_Value, SGA_Asset::ASSET_COMPRESSION::PAKC);
}

TEST(AssetBase, NewAsset)
{
    LogCapture log;
    SwitchTable switches;
    // Switches on the warnings of the enumeration tables, which the last check of this test
    // expects in the log.
    switches.m_Values = {{"-CON_EnumByString", "w"}};
    AssetTestPoke asset;
    EXPECT_EQ(asset.m_State.m_Value, SGA_Asset::ASSET_STATE::created);
    EXPECT_EQ(asset.m_RequestFlags, 0u);
    EXPECT_EQ(asset.m_QualityLevel, 0);
    EXPECT_EQ(asset.m_ReleaseTime, -1.0f);
    // The three handles start with all bits set, not with zero, so comparing with zero does not
    // tell whether a handle is unset.
    EXPECT_EQ(asset.m_DataJob.m_Value, ~uint64_t(0));
    EXPECT_EQ(asset.m_FileJob.m_Value, ~uint64_t(0));
    EXPECT_EQ(asset.m_CacheRequest.m_Value, ~uint64_t(0));
    EXPECT_EQ(asset.Asset_GetLoadData(), nullptr);
    // Compression 4: not yet determined, outside the table.
    EXPECT_EQ(asset.m_Compression.m_Value, 4);
    // The text is empty, just as for table entry 0, so the text alone cannot tell "not yet
    // determined" from "no compression".
    EXPECT_EQ(asset.m_Compression.StaticEnumBase_ToString().StringMemory_GetLength(), 0);
    EXPECT_EQ(SGA_Asset::ASSET_COMPRESSION::GetStaticEnumByString()->EnumByString_GetEnumIndex(4), -1);
    const std::string warn = "[WARN]  CON_EnumByString<enum SGA_Asset::ASSET_COMPRESSION::ITEM,4>::"
                             "EnumByString_GetEnumIndex() - enum does not fit range (num): 4";
    // One warning for each of the two lookups of value 4 above. The whole log is compared, so any
    // further line fails the test.
    EXPECT_EQ(log.m_Lines, (std::vector<std::string>{warn, warn}));
}

TEST(AssetBase, CacheNames)
{
    AssetTestTexture texture;
    AssetTestVisual visual;
    // The level counts only for the visual, where 1 appends "_sd" while 0 and 2 append nothing.
    // REQUEST_URL_IS_CACHE_NAME overrides the suffix: the visual at level 1 then gives the bare
    // remote name.
    const struct
    {
        SGA_Asset* asset;
        int32_t level;
        uint32_t flags;
        const char* expected;
    } cases[] = {
        {&texture, 0, 0, "chair.dds"},
        {&texture, 1, 0, "chair.dds"},
        {&visual, 0, 0, "chair.dds"},
        {&visual, 1, 0, "chair.dds_sd"},
        {&visual, 2, 0, "chair.dds"},
        {&visual, 1, SGA_Asset::REQUEST_URL_IS_CACHE_NAME, "http://h.example.org/chair.dds"},
        {&texture, 0, SGA_Asset::REQUEST_URL_IS_CACHE_NAME, "http://h.example.org/chair.dds"},
    };
    // The two assets are shared by the cases, so each round writes all four fields and no case
    // depends on the one before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        c.asset->m_FileName = MOS_StringTemp(u"chair.dds");
        c.asset->m_RemoteFile.remoteName = MOS_StringTemp(u"http://h.example.org/chair.dds");
        c.asset->m_QualityLevel = c.level;
        c.asset->m_RequestFlags = c.flags;
        EXPECT_EQ(Narrow(c.asset->Asset_GetCacheName()), c.expected);
    }
}

TEST(AssetBase, LoadData)
{
    // Later checks are relative to this number, so load data that already exists elsewhere in the
    // process does not disturb them.
    const int32_t before = SGA_Asset::LoadData::GetStaticClass()->Class_GetInstanceCount(1);
    AssetTestAnimation asset;
    asset.Asset_SetLoadData(asset.Asset_CreateLoadData());
    ASSERT_NE(asset.Asset_GetLoadData(), nullptr);
    EXPECT_EQ(Narrow(asset.Asset_GetLoadData()->GetClass()->Class_GetName()), "LoadData");
    EXPECT_TRUE(asset.Asset_GetLoadData()->LoadData_Finish()); // nothing on the device: done
    asset.Asset_SetLoadData(asset.Asset_CreateLoadData()); // a new load replaces the old data
    // One more, not two: the new data is created before the setter runs, and the setter then
    // deletes the old.
    EXPECT_EQ(SGA_Asset::LoadData::GetStaticClass()->Class_GetInstanceCount(1), before + 1);

    // Not a load data: the current data goes and the reference stays empty.
    DAB_Node other;
    // The node lives on the stack, so the asset must not keep or delete it; the reference count of
    // 0 below confirms that no reference is left.
    asset.Asset_SetLoadData(&other);
    EXPECT_EQ(asset.Asset_GetLoadData(), nullptr);
    EXPECT_EQ(SGA_Asset::LoadData::GetStaticClass()->Class_GetInstanceCount(1), before);
    EXPECT_EQ(other.Node_GetReferenceCount(), 0);

    // The asset deletes its data with itself.
    {
        AssetTestAnimation shortLived;
        shortLived.Asset_SetLoadData(shortLived.Asset_CreateLoadData());
    }
    // The outer asset is still alive but holds nothing since the refused node, so the count is
    // back at its start.
    EXPECT_EQ(SGA_Asset::LoadData::GetStaticClass()->Class_GetInstanceCount(1), before);
}

TEST(AssetBase, FileLists)
{
    AssetTestVisual asset;
    asset.m_FileName = MOS_StringTemp(u"chair.vis");
    // Only text, no such file is made. The two names differ in extension, which shows below
    // whether a base folder came from m_FileName or from localFile.
    asset.m_RemoteFile.localFile = BaseFile("c:\\cache\\visuals\\chair.rar");

    // The base folder by the local-file flag and the mode.
    const struct
    {
        uint32_t flags;
        int32_t mode;
        const char* base;
    } folders[] = {
        {SGA_Asset::REQUEST_LOCAL_FILE, 0, "c:\\cache\\visuals\\"},
        {SGA_Asset::REQUEST_LOCAL_FILE, 1, "c:\\cache\\visuals\\chair\\"},
        {SGA_Asset::REQUEST_LOCAL_FILE, 2, "chair.vis\\"},
        {0, 0, "chair.vis\\"},
        {0, 1, "c:\\cache\\visuals\\chair\\"},
    };
    // Mode 0 gives the local file's own folder with the flag and the asset's name as a folder
    // without it. Mode 1 ignores the flag and drops the extension, so chair.rar becomes the folder
    // chair. Mode 2 gives the asset's name even with the flag.
    for (const auto& f : folders)
    {
        SCOPED_TRACE(f.base);
        asset.m_RequestFlags = f.flags;
        SGA_AssetFiles files;
        files.AssetFiles_Init(f.mode, asset);
        EXPECT_EQ(BaseFull(files.m_BaseFolder), f.base);
        EXPECT_EQ(files.m_Mode, f.mode);
    }

    // Bit 0x400 exactly when the download reached 100 percent.
    for (uint16_t progress : {0, 99, 100})
    {
        SCOPED_TRACE(progress);
        asset.m_RequestFlags = 0x400 | SGA_Asset::REQUEST_KEEP;
        asset.m_RemoteFile.progress = progress;
        SGA_AssetFiles files;
        files.AssetFiles_Init(0, asset);
        // The asset carries 0x400 in every round, so at 0 and 99 the list has to remove it, while
        // REQUEST_KEEP passes through unchanged.
        EXPECT_EQ(files.m_Flags, SGA_Asset::REQUEST_KEEP | (progress == 100 ? 0x400u : 0u));
    }

    // A bare mode-0 list: the main file alone.
    SGA_AssetFiles files;
    // Clears the flags left by the loop; without REQUEST_LOCAL_FILE the base folder is
    // "chair.vis\", which the relative files below are joined to.
    asset.m_RequestFlags = 0;
    files.AssetFiles_Init(0, asset);
    EXPECT_EQ(files.AssetFiles_GetCount(), 1);
    EXPECT_EQ(BaseFull(files.AssetFiles_GetFile(0)), "c:\\cache\\visuals\\chair.rar");
    // An index past either end gives an empty name instead of failing.
    EXPECT_EQ(BaseFull(files.AssetFiles_GetFile(1)), "");
    EXPECT_EQ(BaseFull(files.AssetFiles_GetFile(-1)), "");
    EXPECT_EQ(BaseFull(files.AssetFiles_FindMeshFile()), "");

    // Added files: the main file again (any case) is ignored; relative ones lie in the base folder.
    files.AssetFiles_AddFile(BaseFile("C:\\Cache\\Visuals\\CHAIR.RAR"), false);
    files.AssetFiles_AddFile(BaseFile("a.msh"), true);
    files.AssetFiles_AddFile(BaseFile("d:\\b.png"), false);
    files.AssetFiles_AddFile(BaseFile("c.MSB"), true);
    // The main file and three added ones; the differently cased main file took no entry, so a.msh
    // has index 1.
    ASSERT_EQ(files.AssetFiles_GetCount(), 4);
    EXPECT_EQ(BaseFull(files.AssetFiles_GetFile(1)), "chair.vis\\a.msh");
    EXPECT_EQ(BaseFull(files.AssetFiles_FindMeshFile()), "chair.vis\\c.MSB"); // the last one wins
    EXPECT_EQ(BaseFull(files.AssetFiles_FindByExtension(MOS_StringTemp(u".PNG"))), "d:\\b.png");
    EXPECT_EQ(BaseFull(files.AssetFiles_FindByExtension(MOS_StringTemp(u".msh"))), "chair.vis\\a.msh");
    // An empty extension matches nothing, not the first file in the list.
    EXPECT_EQ(BaseFull(files.AssetFiles_FindByExtension(MOS_StringTemp(u""))), "");
    EXPECT_EQ(BaseFull(files.AssetFiles_FindByExtension(MOS_StringTemp(u".jpg"))), "");

    // Other modes list only the extra files.
    SGA_AssetFiles archive;
    archive.AssetFiles_Init(1, asset);
    archive.AssetFiles_AddFile(BaseFile("x.png"), true);
    // The main file is not counted here, so the added files start at index 0 and not at 1 as in
    // mode 0.
    EXPECT_EQ(archive.AssetFiles_GetCount(), 1);
    EXPECT_EQ(BaseFull(archive.AssetFiles_GetFile(0)), "c:\\cache\\visuals\\chair\\x.png");
}

TEST(AssetBase, ContentCreationFindsFilesBesideTheMainFile)
{
    // The process id keeps test processes that run at the same time out of each other's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarvo_asset_base_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // search. chair.vis itself is never written; only its path is needed to find a neighbour with
    // the same stem.
    std::ofstream(folder / "chair.slt") << "slot0 {}\n";
    const std::string main = (folder / "chair.vis").string();
    AssetTestVisual asset;
    asset.m_FileName = MOS_StringTemp(u"chair.vis");
    asset.m_RemoteFile.localFile = BaseFile(main);
    SGA_AssetFiles files;
    files.AssetFiles_Init(0, asset);

    OS_CommandLine line;
    SGA_GetAssetServices().commandLine = &line;
    // The file exists on disk, but without the parameter only the list itself is searched.
    EXPECT_EQ(BaseFull(files.AssetFiles_FindByExtension(MOS_StringTemp(u".slt"))), "");
    // Added after AssetFiles_Init, and the next search already follows it: the parameter is looked
    // up per search, not stored in the list.
    line.CommandLine_AddParameter(MOS_StringTemp(u"-contentcreation"), MOS_StringTemp());
    const std::string found = BaseFull(files.AssetFiles_FindByExtension(MOS_StringTemp(u".slt")));
    // "chair.slt" has 9 characters; the folder before it depends on the machine and is not
    // compared.
    EXPECT_EQ(found.substr(found.size() - 9), "chair.slt");
    EXPECT_EQ(BaseFull(files.AssetFiles_FindByExtension(MOS_StringTemp(u".pal"))), ""); // no such file
    files.AssetFiles_AddFile(BaseFile("extra.png"), true); // only for a bare list
    EXPECT_EQ(BaseFull(files.AssetFiles_FindByExtension(MOS_StringTemp(u".slt"))), "");
    // The services hold a plain pointer to the local command line, which must not outlive this
    // function.
    SGA_GetAssetServices().commandLine = nullptr;
    // With an error code the removal reports a failure instead of throwing, so a leftover folder
    // does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
