#include "asset/sga_asset_file_loader.h"

#include "asset/sga_asset_data_loader.h"
#include "asset_test_world.h"
#include "base/os_string_conversion.h"
#include "net/net_md5.h"
#include "pack_writer.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/anw_protocol_line.h"
#include "support/net_test_servers.h"
#include "support/rar_writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace
{
using FileLoaderText = MOS_StringT<24, 1>;

MOS_FileName FileLoaderName(const std::string& text)
{
    const std::u16string wide(text.begin(), text.end());
    return MOS_MakeFileName(OS_ToTemp(wide));
}

std::string FileLoaderRead(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void FileLoaderWriteDepot(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& items)
{
    std::vector<PackItem> packItems;
    for (const auto& [name, bytes] : items)
        packItems.push_back({name, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    const std::vector<uint8_t> bytes = Pack_Build(packItems, PackOptions());
    ASSERT_FALSE(bytes.empty());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool FileLoaderLogged(const LogCapture& log, const std::string& text)
{
    return std::any_of(log.m_Lines.begin(), log.m_Lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// A server line signed with the default message key.
std::string FileLoaderSignedLine(const std::string& body)
{
    NET_MD5_Context context;
    const std::string_view key = ANW_GetDefaultMessageKey();
    const NET_MD5_Digest digest = NET_HMAC_MD5(context, body, key.data(), key.size());
    return Narrow(NET_MD5_DigestToHex(digest)).substr(0, 8) + " " + body;
}

struct FileLoaderReport
{
    int32_t status;
    uint64_t id;
    std::string url;
    int progress;
    int32_t version;
};

struct FileLoaderAttempt
{
    double time;
    std::string url;
    int32_t status;
};

class FileLoaderReceiver : public RTTI_Node
{
public:
    void OnLoaded(const EVS_RecordT<const NET_RemoteFile*, MOS_Executable::Identifier>& record)
    {
        const NET_RemoteFile* file = record.Arg<0>();
        if (file->loadResult < 3) return; // progress
        reports.push_back({file->loadResult, record.Arg<1>().m_Value, Narrow(file->remoteName),
                           file->progress & 0xFF, file->version});
    }
    // Every ended download, with the application time it ended at.
    void OnEnded(const EVS_RecordT<const NET_RemoteFile*, const MOS_Executable::Identifier>& record)
    {
        const NET_RemoteFile* file = record.Arg<0>();
        if (file->loadResult >= 3)
            attempts.push_back({OS_GetApplicationSeconds(), Narrow(file->remoteName), file->loadResult});
    }
    std::vector<FileLoaderReport> reports;
    std::vector<FileLoaderAttempt> attempts;
    EVS_HandlerTemplate<FileLoaderReceiver> loadedHandler;
    EVS_HandlerTemplate<FileLoaderReceiver> endedHandler;
};

class AssetFileLoading : public AssetWorld
{
protected:
    void SetUp() override
    {
        AssetWorld::SetUp();
        // These tests drive file loaders of their own, which open the depots the tests write: the
        // controller's loader and its file loaders go first.
        DAB_Node* loader = m_Controller->AssetController_GetAssetLoader();
        ASSERT_NE(loader, nullptr);
        m_Factory.Factory_DeleteNode(&loader, 0, 1);
        m_FormerFolder = fs::current_path();
        fs::current_path(m_Folder);
        fs::create_directories(m_Folder / "cache" / "item");
        fs::create_directories(m_Folder / "cache" / "texture");
        ASSERT_TRUE(m_Own.ok() && m_Cdn.ok() && m_Bucket.ok());
        m_Switches.m_Values["-SGA_AssetFileLoader"] = "d,w,e";
        m_Switches.m_Values["-MOS_PackFile"] = "i,w,e";
        m_Switches.m_Values["-MOS_File"] = "w,e";
        m_Switches.m_Values["-MOS_FileBase"] = "w,e";
    }
    void TearDown() override
    {
        m_Loader.reset();
        m_PresenceController.reset();
        fs::current_path(m_FormerFolder);
        AssetWorld::TearDown();
    }

    static std::string HostOf(const nettest::LoopbackHttpServer& server)
    {
        return "127.0.0.1:" + std::to_string(server.port()) + "/";
    }
    std::string Url(const nettest::LoopbackHttpServer& server, const std::string& name) const
    {
        return "http://" + HostOf(server) + "item/" + name;
    }
    // The three hosts of the kind "item": own and content-delivery host disabled for a minute on
    // failure, the bucket for no time.
    void AddHosts(const std::string& bucket)
    {
        m_Hosts.FileHosts_AddHost(FileLoaderText("item"), FileLoaderText(HostOf(m_Own).c_str()), 60.0f, true);
        m_Hosts.FileHosts_AddHost(FileLoaderText("item"), FileLoaderText(HostOf(m_Cdn).c_str()), 60.0f,
                                  false);
        m_Hosts.FileHosts_AddHost(FileLoaderText("item"), FileLoaderText(bucket.c_str()), 0.0f, false);
    }
    void MakeLoader(int32_t textureFormat = 0)
    {
        m_Loader = std::make_unique<SGA_AssetFileLoader>(FileLoaderText("SGA_AssetLoader::AssetFileLoader"),
                                                         1, 86400.0f, textureFormat, &m_Hosts);
        EVS_Connect(m_Loader->AssetFileLoaded, m_Loader.get(), &m_Receiver, m_Receiver.loadedHandler,
                    &FileLoaderReceiver::OnLoaded);
        EVS_Connect(m_Loader->RemoteFileEvent, m_Loader.get(), &m_Receiver, m_Receiver.endedHandler,
                    &FileLoaderReceiver::OnEnded);
    }
    NET_RemoteFile Remote(const std::string& url, const std::string& local, int32_t version = 0)
    {
        NET_RemoteFile file;
        file.RemoteFile_Set(FileLoaderText(url.c_str()), FileLoaderName((m_Folder / local).string()));
        file.version = version;
        return file;
    }
    // An asset whose file job is the identifier, with the remote file.
    SGA_Asset* AssetWith(const char16_t* name, const NET_RemoteFile& file, uint64_t job)
    {
        SGA_Asset* asset = Request(SGA_Asset::KIND_FILE, name);
        asset->m_RemoteFile = file;
        asset->m_FileJob.m_Value = job;
        return asset;
    }
    // Updates the executors (and the presence connection) in steps of 50 ms of application time.
    template <class F> bool Pump(F done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limit)
        {
            m_Clock.Advance(0.05);
            if (m_Loader) m_Loader->Executor_Update(FLT_MAX);
            MOS_FileThreaded::GetInstance().Executor_Update(FLT_MAX);
            if (m_PresenceController) m_PresenceController->Heartbeat(20.0f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void PumpSteps(int steps)
    {
        Pump([&] { return --steps <= 0; });
    }
    bool PumpReports(size_t n)
    {
        return Pump([&] { return m_Receiver.reports.size() >= n; });
    }

    fs::path m_FormerFolder;
    nettest::LoopbackHttpServer m_Own;
    nettest::LoopbackHttpServer m_Cdn;
    nettest::LoopbackHttpServer m_Bucket;
    SGA_AssetFileHosts m_Hosts;
    FileLoaderReceiver m_Receiver;
    std::unique_ptr<SGA_AssetFileLoader> m_Loader;
    std::unique_ptr<SGP_PresenceController> m_PresenceController;
};
} // namespace

TEST(AssetFileLoaderNames, VersionsTextureFormatsAndItemNames)
{
    const struct
    {
        const char* text;
        int32_t version;
    } versions[] = {{"  -5", -5},
                    {"12\r\n", 12},
                    {"v7", 7},
                    {"no digits", 0},
                    {"", 0},
                    {"-", 0},
                    {"99999999999", INT32_MAX}};
    for (const auto& c : versions)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SGA_AssetFileLoader::FileLoader_ParseDepotVersion(c.text), c.version);
    }

    const struct
    {
        const char* path;
        int32_t index;
    } formats[] = {{"http://t.example.org/tex/DDS/", 0},
                   {"x/pvr/", 1},
                   {"KTX/", 2},
                   {"a/etc2/b", 3},
                   {"ktx/ and dds/", 0},
                   {"tex/", 4},
                   {"dds", 4}};
    for (const auto& c : formats)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SGA_AssetFileLoader::FileLoader_GetTextureFormatIndex(FileLoaderText(c.path)), c.index);
    }

    const struct
    {
        const char* local;
        const char* item;
    } items[] = {{"/home/u/Cache/item/a/chair.bin", "cache/item/a/q.bin"},
                 {"c:\\x\\cache\\old\\cache\\item\\chair.bin", "cache\\item\\q.bin"},
                 {"/home/u/data/chair.bin", ""},
                 {"/home/u/mycache/chair.bin", "cache/q.bin"}};
    for (const auto& c : items)
    {
        SCOPED_TRACE(c.local);
        NET_RemoteFile file;
        file.localFile = FileLoaderName(c.local);
        const MOS_FileName item =
            SGA_AssetFileLoader::FileLoader_GetDepotItemName(file, FileLoaderName("q.tmp"));
        const std::string got = Narrow(item.FileName_GetFullName());
        if (*c.item)
            EXPECT_EQ(MOS_StringTemp(item.FileName_GetFullName())
                          .StringTemp_CompareNoCase(MOS_StringTemp(FileLoaderText(c.item))),
                      0)
                << got;
        else
            EXPECT_EQ(got, "");
    }
}

TEST_F(AssetFileLoading, CopiesFromTheDepotsThatHoldARecentEnoughFile)
{
    FileLoaderWriteDepot(m_Folder / "shared.big", {{"cache/version.txt", "  12"},
                                                   {"cache/item/chair.bin", "shared chair"},
                                                   {"cache/item/wall.dds", "shared wall"}});
    FileLoaderWriteDepot(m_Folder / "dds.big",
                         {{"cache/version.txt", "3"}, {"cache/item/wall.dds", "dds wall"}});
    m_Own.serveFile("/item/chair.bin", "downloaded chair");
    m_Own.serveFile("/dds/wall.dds", "downloaded wall");
    AddHosts("127.0.0.1:1/");
    MakeLoader(0);
    ASSERT_EQ(SGA_AssetFileLoader::GetStaticAssetDepots().Array_GetCount(), 2);
    EXPECT_EQ(SGA_AssetFileLoader::GetStaticAssetDepots()[0]->m_Version, 12);
    EXPECT_EQ(SGA_AssetFileLoader::GetStaticAssetDepots()[1]->m_Version, 3);

    const struct
    {
        const char* what;
        std::string url;
        const char* local;
        int32_t version;
        const char* content; // what the cache file holds afterwards
        int32_t reportedVersion;
        bool downloaded;
    } cases[] = {
        {"same version", Url(m_Own, "chair.bin"), "cache/item/c1.bin", 12, "shared chair", 12, false},
        {"older file: the depot's version", Url(m_Own, "chair.bin"), "cache/item/c2.bin", 5, "shared chair",
         12, false},
        {"newer file", Url(m_Own, "chair.bin"), "cache/item/c3.bin", 13, "downloaded chair", 13, true},
        {"texture depot by the marker in any case", "http://" + HostOf(m_Own) + "DDS/wall.dds",
         "cache/item/w1.dds", 3, "dds wall", 3, false},
        {"texture depot too old", "http://" + HostOf(m_Own) + "dds/wall.dds", "cache/item/w2.dds", 4,
         "downloaded wall", 4, true},
        {"no cache folder", Url(m_Own, "chair.bin"), "c4.bin", 0, "downloaded chair", 0, true},
    };
    uint64_t next = 7000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Receiver.reports.clear();
        const size_t requests = m_Own.requests().size();
        const NET_RemoteFile file = Remote(c.url, c.local, c.version);
        SGA_Asset* asset = AssetWith(fs::path(c.local).stem().u16string().c_str(), file, ++next);
        MOS_Executable::Identifier id;
        id.m_Value = next;
        // The item is named by the cache name ("chair" or "wall") in the local file's cache folder.
        const MOS_FileName depotName =
            FileLoaderName(std::string(c.url.find("wall") != std::string::npos ? "wall" : "chair") + ".tmp");
        EXPECT_EQ(m_Loader->FileLoader_LoadFile(file, depotName, id).m_Value, next);
        ASSERT_TRUE(PumpReports(1));
        const FileLoaderReport& report = m_Receiver.reports.back();
        EXPECT_EQ(report.status, 3);
        EXPECT_EQ(report.id, next);
        EXPECT_EQ(report.progress, 100);
        EXPECT_EQ(report.version, c.reportedVersion);
        EXPECT_EQ(m_Own.requests().size() - requests, c.downloaded ? 1u : 0u);
        EXPECT_EQ(FileLoaderRead(m_Folder / c.local), c.content);
        if (!c.downloaded)
        {
            EXPECT_EQ(asset->m_RemoteFile.version, c.reportedVersion);
        }
    }
    EXPECT_TRUE(m_Loader->FileLoader_GetDepotCopies().empty());

    // The last loader closes both depots; a new one opens them again.
    m_Loader.reset();
    EXPECT_EQ(SGA_AssetFileLoader::GetStaticAssetDepots().Array_GetCount(), 0);
    const MOS_FileName shared = FileLoaderName((m_Folder / "shared.big").string());
    EXPECT_EQ(MOS_PackFile::GetInstance().PackFile_FindDepotByName(shared), nullptr);
    MakeLoader(0);
    EXPECT_NE(MOS_PackFile::GetInstance().PackFile_FindDepotByName(shared), nullptr);
    EXPECT_NE(
        MOS_PackFile::GetInstance().PackFile_FindDepotByName(FileLoaderName((m_Folder / "dds.big").string())),
        nullptr);
}

TEST_F(AssetFileLoading, WithoutATextureDepotEveryFileComesFromTheSharedOne)
{
    FileLoaderWriteDepot(m_Folder / "shared.big",
                         {{"cache/version.txt", "1"}, {"cache/item/wall.dds", "shared wall"}});
    FileLoaderWriteDepot(m_Folder / "dds.big",
                         {{"cache/item/wall.dds", "unversioned"}}); // unused: no version file
    AddHosts("127.0.0.1:1/");
    MakeLoader(SGA_AssetFileLoader::TEXTURE_FORMAT_NONE);
    EXPECT_FALSE(SGA_AssetFileLoader::GetStaticAssetDepots()[1]->AssetDepot_IsOpen());
    const NET_RemoteFile file = Remote("http://" + HostOf(m_Own) + "dds/wall.dds", "cache/item/w.dds", 1);
    AssetWith(u"w", file, 42);
    MOS_Executable::Identifier id;
    id.m_Value = 42;
    m_Loader->FileLoader_LoadFile(file, FileLoaderName("wall.tmp"), id);
    ASSERT_TRUE(PumpReports(1));
    EXPECT_EQ(m_Receiver.reports[0].status, 3);
    EXPECT_EQ(FileLoaderRead(m_Folder / "cache/item/w.dds"), "shared wall");

    // A loader made while another lives keeps the depots it opened.
    m_Loader.reset();
    MakeLoader(0);
    auto second = std::make_unique<SGA_AssetFileLoader>(FileLoaderText("second"), 1, 86400.0f, 4, &m_Hosts);
    EXPECT_TRUE(SGA_AssetFileLoader::GetStaticAssetDepots()[0]->AssetDepot_IsOpen());
    EXPECT_EQ(SGA_AssetFileLoader::GetStaticInstanceCount(), 2u);
}

TEST_F(AssetFileLoading, AFailedCopyDownloadsAtOnceAndACancelledCopyReportsNothing)
{
    FileLoaderWriteDepot(m_Folder / "shared.big",
                         {{"cache/version.txt", "9"}, {"cache/item/chair.bin", std::string(4000, 'c')}});
    m_Own.serveFile("/item/chair.bin", "downloaded chair");
    m_Cdn.serveFile("/item/chair.bin", "cdn chair");
    AddHosts("127.0.0.1:1/");
    MakeLoader(0);

    // Cancelled before it ran: no report, no file.
    NET_RemoteFile file = Remote(Url(m_Own, "chair.bin"), "cache/item/chair.bin", 1);
    AssetWith(u"a", file, 501);
    MOS_Executable::Identifier id;
    id.m_Value = 501;
    m_Loader->FileLoader_LoadFile(file, FileLoaderName("chair.tmp"), id);
    EXPECT_EQ(m_Loader->FileLoader_GetDepotCopies().size(), 1u);
    m_Loader->Executor_CancelExecutable(id);
    EXPECT_TRUE(m_Loader->FileLoader_GetDepotCopies().empty());
    PumpSteps(40);
    EXPECT_TRUE(m_Receiver.reports.empty());
    EXPECT_FALSE(fs::exists(m_Folder / "cache/item/chair.bin"));

    // The depot file lost its data: the copy fails and the download starts on the file's own host
    // although that host is disabled (no host step for this first attempt).
    m_Hosts.FileHosts_InvalidateHost(FileLoaderText(Url(m_Own, "x").c_str()),
                                     float(OS_GetApplicationSeconds()));
    fs::resize_file(m_Folder / "shared.big", 200);
    id.m_Value = 502;
    AssetWith(u"b", file, 502);
    m_Loader->FileLoader_LoadFile(file, FileLoaderName("chair.tmp"), id);
    ASSERT_TRUE(PumpReports(1));
    EXPECT_TRUE(FileLoaderLogged(m_Log, "file copy from depot failed: src = "));
    EXPECT_EQ(m_Receiver.reports[0].status, 3);
    EXPECT_EQ(m_Receiver.reports[0].id, 502u);
    EXPECT_EQ(m_Own.requests().size(), 1u);
    EXPECT_EQ(m_Cdn.requests().size(), 0u);
    EXPECT_EQ(FileLoaderRead(m_Folder / "cache/item/chair.bin"), "downloaded chair");
}

TEST_F(AssetFileLoading, DownloadsFailOverAcrossTheHostsOfTheirKind)
{
    uint16_t closed = 0;
    {
        nettest::LoopbackLineServer gone;
        closed = gone.port();
    }
    const std::string deadBucket = "127.0.0.1:" + std::to_string(closed) + "/";
    const std::string bucket = HostOf(m_Bucket);
    enum Answer
    {
        OK,
        MISSING, // 404: not found (6)
        BROKEN,  // 418: download error (4)
        BUSY,    // 503: host lookup failed (7)
    };
    auto reply = [](Answer answer)
    {
        nettest::HttpReply r;
        r.status = answer == OK ? 200 : answer == MISSING ? 404 : answer == BROKEN ? 418 : 503;
        r.reason = "X";
        r.body = answer == OK ? "the file" : "";
        return r;
    };
    const struct
    {
        const char* what;
        Answer own, cdn, bucket;
        bool ownDisabled, cdnDisabled, deadBucket;
        std::vector<char> order; // hosts of the attempts: o, c, b
        int32_t status;
        int minimumGap; // seconds between attempts on one URL, at least
    } cases[] = {
        {"own host disabled", OK, OK, OK, true, false, false, {'c'}, 3, 0},
        {"own and cdn disabled", OK, OK, OK, true, true, false, {'b'}, 3, 0},
        {"not found moves on", MISSING, OK, OK, false, false, false, {'o', 'c'}, 3, 0},
        {"not found anywhere", MISSING, MISSING, MISSING, false, false, false, {'o', 'c', 'b'}, 6, 0},
        {"lookup failure disables and moves on", BUSY, OK, OK, false, false, false, {'o', 'c'}, 3, 0},
        {"a broken host ends after the bound",
         BROKEN,
         OK,
         OK,
         false,
         false,
         false,
         {'o', 'o', 'o', 'o', 'o', 'o'},
         4,
         1},
        {"an unresolved bucket ends after the bound",
         OK,
         OK,
         OK,
         true,
         true,
         true,
         {'b', 'b', 'b', 'b', 'b', 'b'},
         7,
         1},
    };
    uint64_t next = 9000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (auto& hosts : m_Hosts.m_Hosts) hosts.Hosts_Clear();
        AddHosts(c.deadBucket ? deadBucket : bucket);
        MakeLoader(0);
        m_Receiver.reports.clear();
        m_Receiver.attempts.clear();
        const std::string name = "f" + std::to_string(next) + ".bin";
        m_Own.route("/item/" + name, reply(c.own));
        m_Cdn.route("/item/" + name, reply(c.cdn));
        m_Bucket.route("/item/" + name, reply(c.bucket));
        const float now = float(OS_GetApplicationSeconds());
        if (c.ownDisabled) m_Hosts.FileHosts_InvalidateHost(FileLoaderText(Url(m_Own, name).c_str()), now);
        if (c.cdnDisabled) m_Hosts.FileHosts_InvalidateHost(FileLoaderText(Url(m_Cdn, name).c_str()), now);

        MOS_Executable::Identifier id;
        id.m_Value = ++next;
        const NET_RemoteFile file = Remote(Url(m_Own, name), "cache/item/" + name);
        EXPECT_EQ(m_Loader->FileLoader_DownloadFile(file, id, nullptr).m_Value, next);
        ASSERT_TRUE(PumpReports(1));
        ASSERT_EQ(m_Receiver.reports.size(), 1u);
        EXPECT_EQ(m_Receiver.reports[0].status, c.status);
        EXPECT_EQ(m_Receiver.reports[0].id, next);
        std::vector<char> order;
        for (const FileLoaderAttempt& a : m_Receiver.attempts)
            order.push_back(a.url.find(HostOf(m_Own)) != std::string::npos   ? 'o'
                            : a.url.find(HostOf(m_Cdn)) != std::string::npos ? 'c'
                                                                             : 'b');
        EXPECT_EQ(order, c.order);
        for (size_t i = 1; i < m_Receiver.attempts.size(); ++i)
        {
            if (m_Receiver.attempts[i].url == m_Receiver.attempts[i - 1].url)
            {
                EXPECT_GE(m_Receiver.attempts[i].time - m_Receiver.attempts[i - 1].time, c.minimumGap - 0.001)
                    << i;
            }
        }
        if (c.status == 3)
        {
            EXPECT_EQ(FileLoaderRead(m_Folder / "cache/item" / name), "the file");
        }
        m_Loader.reset();
    }
}

TEST_F(AssetFileLoading, TheWebApiFetchesWhatNoHostHas)
{
    ANW_SetMessageKey(ANW_GetDefaultMessageKey());
    nettest::LoopbackLineServer line;
    ASSERT_TRUE(line.ok());
    m_CommandLine.CommandLine_AddParameter(MOS_StringTemp(u"-api_download"), MOS_StringTemp());
    m_CommandLine.CommandLine_AddParameter(MOS_StringTemp(u"-donottell"), MOS_StringTemp());
    AddHosts(HostOf(m_Bucket));
    MakeLoader(0);
    m_PresenceController =
        std::make_unique<SGP_PresenceController>(&NET_Transport_Client_IPW_Txt::Transport_Create);
    ASSERT_EQ(SGA_PresenceEvents::Role_Get(), m_PresenceController.get());
    EXPECT_EQ(m_PresenceController->PresenceEvents_GetConnection(), m_PresenceController.get());
    m_PresenceController->Marshaler_Connect(FileLoaderText("127.0.0.1"),
                                            FileLoaderText(std::to_string(line.port()).c_str()), 0);
    ASSERT_TRUE(Pump([&] { return m_PresenceController->Marshaler_IsConnected() != 0; }));
    m_PresenceController->m_LoggedIn = 1;

    // The transaction number of each "download" call the server received.
    auto requests = [&]
    {
        std::vector<std::pair<uint64_t, std::string>> out;
        for (const std::string& l : line.lines())
        {
            const size_t at = l.find(" api ");
            if (at == std::string::npos || l.find(" download ") == std::string::npos) continue;
            out.emplace_back(std::stoull(l.substr(at + 5)), l);
        }
        return out;
    };
    auto answer = [&](uint64_t transaction, const std::string& body)
    {
        line.send(
            FileLoaderSignedLine("api " + std::to_string(transaction) + " download \"" + body + "\" e") +
            "\n");
    };
    auto notFound = [&](const NET_RemoteFile& asset, uint64_t job)
    {
        NET_RemoteFile ended(asset);
        ended.loadResult = 6;
        ended.remoteName = FileLoaderText(Url(m_Bucket, "x").c_str());
        MOS_Executable::Identifier id;
        id.m_Value = job;
        const NET_RemoteFile* pointer = &ended;
        m_Loader->RemoteFileEvent.Event_Fire(pointer, id);
    };

    // Two ends of one file send one request; the reply's data is written and reported.
    const NET_RemoteFile first = Remote(Url(m_Own, "a.bin"), "cache/item/a.bin");
    AssetWith(u"a", first, 601);
    notFound(first, 601);
    notFound(first, 601);
    EXPECT_TRUE(FileLoaderLogged(m_Log, "file corrupt -> use API download: "));
    ASSERT_TRUE(Pump([&] { return requests().size() >= 1; }));
    ASSERT_EQ(m_Loader->FileLoader_GetApiRequests().size(), 1u);
    EXPECT_NE(requests()[0].second.find(Url(m_Own, "a.bin")), std::string::npos);
    // Cancelling leaves the request in place.
    MOS_Executable::Identifier firstId;
    firstId.m_Value = 601;
    m_Loader->Executor_CancelExecutable(firstId);
    EXPECT_EQ(m_Loader->FileLoader_GetApiRequests().size(), 1u);
    answer(requests()[0].first, "{\\\"msg\\\":{\\\"length\\\":3,\\\"data64\\\":\\\"YWJj\\\"}}");
    ASSERT_TRUE(PumpReports(1));
    EXPECT_EQ(m_Receiver.reports[0].status, 3);
    EXPECT_EQ(m_Receiver.reports[0].progress, 100);
    EXPECT_EQ(m_Receiver.reports[0].id, 601u);
    EXPECT_EQ(FileLoaderRead(m_Folder / "cache/item/a.bin"), "abc");
    EXPECT_EQ(requests().size(), 1u);

    // A reply without data reports a download error.
    const NET_RemoteFile second = Remote(Url(m_Own, "b.bin"), "cache/item/b.bin");
    AssetWith(u"b", second, 602);
    notFound(second, 602);
    ASSERT_TRUE(Pump([&] { return requests().size() >= 2; }));
    answer(requests()[1].first, "{\\\"error\\\":true}");
    ASSERT_TRUE(PumpReports(2));
    EXPECT_EQ(m_Receiver.reports[1].status, 4);
    EXPECT_EQ(m_Receiver.reports[1].id, 602u);
    EXPECT_TRUE(FileLoaderLogged(m_Log, "file could not be downloaded via API: "));

    // A reply for an asset released meanwhile is dropped.
    const NET_RemoteFile third = Remote(Url(m_Own, "c.bin"), "cache/item/c.bin");
    SGA_Asset* gone = AssetWith(u"c", third, 603);
    notFound(third, 603);
    ASSERT_TRUE(Pump([&] { return requests().size() >= 3; }));
    gone->m_FileJob.m_Value = 1;
    answer(requests()[2].first, "{\\\"msg\\\":{\\\"length\\\":3,\\\"data64\\\":\\\"YWJj\\\"}}");
    ASSERT_TRUE(Pump([&] { return m_Loader->FileLoader_GetApiRequests().empty(); }));
    PumpSteps(40);
    EXPECT_EQ(m_Receiver.reports.size(), 2u);
    EXPECT_FALSE(fs::exists(m_Folder / "cache/item/c.bin"));

    // Without the connection the end is reported as not found.
    m_PresenceController->Marshaler_Disconnect(1);
    const NET_RemoteFile fourth = Remote(Url(m_Own, "d.bin"), "cache/item/d.bin");
    AssetWith(u"d", fourth, 604);
    notFound(fourth, 604);
    ASSERT_EQ(m_Receiver.reports.size(), 3u);
    EXPECT_EQ(m_Receiver.reports[2].status, 6);
}

namespace
{
// A load data of one threaded step that keeps the names of the file set it was given.
class FileLoaderListingLoad : public SGA_Asset::LoadData
{
public:
    int32_t LoadData_GetStepCount() override { return 1; }
    bool LoadData_IsStepThreaded(int32_t) override { return true; }
    int32_t LoadData_Load(int32_t, SGA_AssetFiles& files) override
    {
        for (int32_t i = 0; i < files.AssetFiles_GetCount(); ++i)
        {
            const MOS_FileName& f = files.AssetFiles_GetFile(i);
            m_Names.push_back(Narrow(f.FileName_GetName()) + Narrow(f.FileName_GetExtension()));
        }
        return STEP_CONTINUE;
    }
    std::vector<std::string> m_Names;
};

class FileLoaderDataTaker : public RTTI_Node
{
public:
    void OnLoaded(const EVS_RecordT<SGA_AssetDataLoader::ASSET_DATA_RESULT, SGA_AssetData*>& record)
    {
        results.push_back(record.Arg<0>());
        load.reset(static_cast<FileLoaderListingLoad*>(record.Arg<1>()->AssetData_TakeLoadData()));
    }
    std::vector<int32_t> results;
    std::unique_ptr<FileLoaderListingLoad> load;
    EVS_HandlerTemplate<FileLoaderDataTaker> handler;
};

class FileLoaderListingAsset : public SGA_Asset
{
    RTTI_DECLARE_CLASS_INLINE(FileLoaderListingAsset, "FileLoaderListingAsset", SGA_Asset)
public:
    int32_t Asset_GetKind() const override { return KIND_FILE; }
    LoadData* Asset_CreateLoadData() override { return new FileLoaderListingLoad; }
};
} // namespace

TEST_F(AssetFileLoading, FilesFromDepotsAndHostsAreDecodedByDataJobs)
{
    std::vector<PackItem> inner = {{"pack.vis/a.msh", {'m'}}, {"pack.vis/b.png", {'p'}}};
    const std::vector<uint8_t> pakc = Pack_Build(inner, PackOptions());
    FileLoaderWriteDepot(
        m_Folder / "shared.big",
        {{"cache/version.txt", "4"}, {"cache/item/pack.pakc", std::string(pakc.begin(), pakc.end())}});
    const std::vector<uint8_t> rar = RarArchive({{"one.txt", "1"}, {"two.txt", "2"}});
    nettest::HttpReply missing;
    missing.status = 404;
    missing.reason = "Not Found";
    m_Own.route("/item/pack.rar", missing);
    m_Cdn.serveFile("/item/pack.rar", std::string(rar.begin(), rar.end()));
    m_Cdn.serveFile("/item/plain.bin", "plain");
    AddHosts(HostOf(m_Bucket));
    MakeLoader(0);
    SGA_AssetDataLoader data(FileLoaderText("SGA_AssetLoader::AssetDataLoader"), 1, 86400.0f);
    FileLoaderDataTaker taker;
    EVS_Connect(data.AssetDataLoaded, &data, &taker, taker.handler, &FileLoaderDataTaker::OnLoaded);

    using C = SGA_Asset::ASSET_COMPRESSION;
    const struct
    {
        const char* name;
        C::ITEM compression;
        std::vector<std::string> names;
    } cases[] = {
        {"pack.pakc", C::PAKC, {"a.msh", "b.png"}},
        {"pack.rar", C::RAR, {"one.txt", "two.txt"}},
        {"plain.bin", C::NONE, {"plain.bin"}},
    };
    uint64_t next = 8000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Receiver.reports.clear();
        const std::string local = std::string("cache/item/") + c.name;
        // The file comes in for an asset of the controller ...
        SGA_Asset* requested =
            AssetWith(fs::path(c.name).u16string().c_str(), Remote(Url(m_Own, c.name), local, 1), ++next);
        m_Loader->FileLoader_LoadFile(requested->m_RemoteFile,
                                      FileLoaderName(fs::path(c.name).stem().string() + ".tmp"),
                                      requested->m_FileJob);
        ASSERT_TRUE(PumpReports(1));
        ASSERT_EQ(m_Receiver.reports[0].status, 3);
        // ... and is decoded for an asset of the same names whose load data lists its files.
        FileLoaderListingAsset asset;
        asset.m_FileName = MOS_StringTemp(u"pack.vis");
        asset.m_Compression = c.compression;
        asset.m_RemoteFile = requested->m_RemoteFile;

        auto* job = new SGA_AssetData;
        ASSERT_TRUE(job->AssetData_Init(&asset));
        data.Executor_ExecutableRun(job, 1, 1, 1, 0.0f);
        ASSERT_TRUE(Pump(
            [&]
            {
                data.Executor_Update(FLT_MAX);
                return !taker.results.empty();
            }));
        EXPECT_EQ(taker.results[0], SGA_AssetDataLoader::ADR_LOADED);
        ASSERT_NE(taker.load, nullptr);
        EXPECT_EQ(taker.load->m_Names, c.names);
        taker.results.clear();
        taker.load.reset();
    }
}
