/*
 * Uploads are driven from the controller's calls down to two loopback servers: an HTTP one plays
 * the web API and a TLS one plays the storage. Crash dumps, textures and transfers first wait as
 * pending jobs for a signed policy, then move to the queue, while pictures enter the queue
 * directly. Heartbeats hand queued jobs to the upload thread and bring results back as events, and
 * transfers need a further confirmation from the web API. The tests advance all this by beating by
 * hand and compare the events, log lines and received requests. The last tests cover temporary
 * media files, the expiry of media records and a controller that has no uploader.
 */
#include "asset/sga_file_uploader.h"
#include "net/net_url.h"

#include "application/src/application_main/sgb_web_requester.h"
#include "asset/sga_media_selector.h"
#include "asset_test_world.h"
#include "base/os_string_conversion.h"
#include "chat/sgc_chat_message.h"
#include "data/jsn_json.h"
#include "net/net_md5.h"
#include "net/net_transport_client_ipw_txt.h"
#include "port/kernel/kernel_files.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "support/asset_host_stand_in.h"
#include "support/interface_event_log.h"
#include "support/net_test_servers.h"
#include "ui/observers/sgi_interface_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace
{
// The presence client with its private lines' local echoes recorded (receiver, chat data).
class EchoPresence : public SGP_PresenceController
{
public:
    // The base is given a transport factory, although these tests read only the local echoes and
    // never look at what a transport sends.
    EchoPresence() : SGP_PresenceController(&NET_Transport_Client_IPW_Txt::Transport_Create) {}
    // Replaces the base handler without calling it, so a text event ends here as a recorded pair
    // of receiver and data.
    void OnEventTextReceive(uint64_t, uint64_t, const ANW_ChatSender*, int32_t receiverId,
                            const MOS_StringT<24, 1>& data, int32_t, int32_t, int32_t) override
    {
        m_Echoes.emplace_back(receiverId, data);
    }
    // Kept in order of arrival, so a test can compare the size before and after an upload to see
    // whether a message was sent.
    std::vector<std::pair<int32_t, MOS_StringT<24, 1>>> m_Echoes;
};

using Text = MOS_StringT<24, 1>;

// Takes UTF-8 and goes through UTF-16, so text outside ASCII, such as a folder name, survives the
// conversion.
Text UploadText(const std::string& text)
{
    return Text(OS_ToString(port::kernel::Utf8ToUtf16(text)));
}

// Reads the path as UTF-16 rather than in the narrow encoding of the platform, which might not be
// able to hold every character of the test folder's name.
MOS_FileName UploadFileName(const std::filesystem::path& path)
{
    MOS_FileName name;
    name.FileName_Set(MOS_StringTemp(Text(path.u16string().c_str())));
    return name;
}

// Inverse of UploadFileName(), for asking the file system about a name that the engine made. The
// view is built from pointer and length, so it does not depend on a terminator.
std::filesystem::path UploadNative(const MOS_FileName& name)
{
    const Text& full = name.FileName_GetFullName();
    return port::kernel::NativePath(std::u16string_view(full.StringMemory_GetText(), size_t(full.StringMemory_GetLength())));
}

// The typed events of the interface controller and the uploader, as "Name arg arg".
class UploadListener : public RTTI_Node
{
public:
    // Binds one handler slot to each event. The slots must not be shared, so a sixth event needs
    // m_H enlarged as well. Both senders must exist already, which is why the fixture connects
    // after its base set-up.
    void Connect(SGI_InterfaceController& ui, SGA_AssetController& controller)
    {
        EVS_Connect(ui.TextureVerifySuccess, &ui, this, m_H[0], &UploadListener::OnVerifySuccess);
        EVS_Connect(ui.TextureVerifyFailure, &ui, this, m_H[1], &UploadListener::OnVerifyFailure);
        EVS_Connect(ui.TextureUploadFailure, &ui, this, m_H[2], &UploadListener::OnTextureFailure);
        EVS_Connect(ui.TextureUploadSuccess, &ui, this, m_H[3], &UploadListener::OnTextureSuccess);
        EVS_Connect(controller.SceneFileUploadCompleted, &controller, this, m_H[4], &UploadListener::OnScene);
    }
    void OnVerifySuccess(const EVS_RecordT<int32_t>& r) { Add("TextureVerifySuccess " + std::to_string(r.Arg<0>())); }
    void OnVerifyFailure(const EVS_RecordT<int32_t>& r) { Add("TextureVerifyFailure " + std::to_string(r.Arg<0>())); }
    void OnTextureFailure(const EVS_RecordT<int32_t>& r) { Add("TextureUploadFailure " + std::to_string(r.Arg<0>())); }
    // The arguments are owner, transaction and policy text: a texture of owner 9 answered with
    // txid 12 gives "TextureUploadSuccess 9 12 POL".
    void OnTextureSuccess(const EVS_RecordT<int32_t, int32_t, Text>& r)
    {
        Add("TextureUploadSuccess " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()) + " " +
            Narrow(r.Arg<2>()));
    }
    // The scene comes before the user, the reverse of the order in which
    // AssetController_UploadTransferFile() takes them: user 5 and scene 3 are reported as "3 5".
    void OnScene(const EVS_RecordT<int32_t, int32_t, Text>& r)
    {
        Add("SceneFileUploadCompleted " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()) + " " +
            Narrow(r.Arg<2>()));
    }
    void Add(const std::string& line) { m_Events.push_back(line); }

    // Grows until a test clears it, so tests with several cases empty it at the start of each
    // round.
    std::vector<std::string> m_Events;
    EVS_HandlerTemplate<UploadListener> m_H[5];
};

// Both arguments are pasted in as raw JSON, so the caller chooses the value's type: 12 is a
// number, true a boolean, and a string has to bring its own quotes, as the default bucket does.
std::string UploadPolicyReply(const std::string& txid = "12", const std::string& bucket = "\"127.0.0\"")
{
    return R"({"error":false,"msg":{"txid":)" + txid +
           R"(,"data":{"policy":"POL","signature":"SIG","aws-access-key":"AK","key":"up/k","acl":"private",)"
           R"("content-type":"image/png","bucket":)" +
           bucket + "}}}";
}

// The base fixture supplies the controller, the test folder, the clock and the log. Added here are
// the servers, the requester, a signed-in user and the recorders. The nodes created with new are
// freed by hand in TearDown().
class FileUploader : public AssetWorld
{
protected:
    // The order matters: the records, switches, web requester and services are prepared before
    // AssetWorld::SetUp(), and only after it are the controller and its uploader used.
    void SetUp() override
    {
        ASSERT_TRUE(m_Certs.ok()) << "the openssl tool could not make the test certificates";
        m_Storage = std::make_unique<nettest::LoopbackTlsServer>(m_Certs.path("loopback.pem"),
                                                                 m_Certs.path("loopback.key"));
        ASSERT_TRUE(m_Storage->ok());
        // An empty reply body makes a post count as stored; a body of "error" makes it count as
        // failed, which the failure tests rely on.
        m_Storage->setReplyBody("");
        const std::string port = std::to_string(m_Storage->port());
        m_ExtraControllerRecords =
            AssetTestRecord(3, "SGA_FileUploader", "fileuploader") +
            AssetTestRecord(4, "SGA_MediaSelector", "mediaselector") +
            AssetTestRecord(5, "dab_string", "uploadpath", "d0 = \"https://127.0.0.1:" + port + "/up/\"\n") +
            AssetTestRecord(6, "dab_string", "storagedomain", "d0 = \"1:" + port + "\"\n") +
            AssetTestRecord(7, "dab_string", "websitepath", "d0 = \"https://www.example.org/\"\n") +
            AssetTestRecord(8, "dab_string", "texturebucket", "d0 = \"https://tex.example.org/\"\n");
        // Several tests search the log for the uploader's warnings and errors and for the
        // interface controller's warnings, so those levels are switched on here.
        m_Switches.m_Values.insert({{"-SGA_FileUploader", "w,e"}, {"-SGI_InterfaceController", "w"}, {"-NET_WebUploadThread", "w"}});

        // The web API: the real requester on the loopback HTTP server.
        m_Connection = AddString(&m_WebRoot, u"connection", nullptr);
        // The base address of the loopback server goes into the tree before the requester starts,
        // so that its requests end up in m_Web.
        AddString(m_Connection, u"webapiurl", Text(OS_ToString(port::kernel::Utf8ToUtf16(m_Web.url(""))))
                                                  .StringMemory_GetText());
        // Held by a plain pointer although it is attached to m_WebRoot; TearDown() stops, detaches
        // and deletes it.
        m_Requester = new SGB_WebRequester();
        m_WebRoot.Node_ChildAttach(m_Requester);
        m_Requester->WebRequester_Start();
        // Set-up: as the application controller installs the started requester.
        SGA_WebRequests::Role_Install(m_Requester);
        // Upload events are fired on this controller, the same one that m_Listener and m_UiLog
        // watch.
        SGA_GetAssetServices().interfaceController = &m_Ui;
        m_Host.makeChatData = &SGC_ChatMessage_MakeData;
        m_Presence = std::make_unique<EchoPresence>();
        // The id 77 and the session key set below are the identity that a picture post carries in
        // its userID and sessionID fields. The user belongs to the fixture, not to the presence
        // node it hangs under.
        m_OwnUser = new SGD_User();
        m_OwnUser->Node_SetName(u"user");
        m_OwnUser->m_UserId = 77;
        m_Presence->Node_ChildAttach(m_OwnUser);
        m_Presence->Marshaler_SetSessionKey(Text(u"SESSION-KEY"));
        // All three signature routes give the same policy, so every signed kind gets transaction
        // 12 and the fields of kPolicyFields.
        for (const char* path : {"/api3/xfer_signature", "/api3/crash_signature", "/api3/texture_signature"})
            m_Web.route(path, nettest::HttpReply{200, "OK", {}, UploadPolicyReply()});
        m_Web.route("/api3/xfer_success", nettest::HttpReply{200, "OK", {}, R"({"msg":{"url":"https://f/1"}})"});

        AssetWorld::SetUp();
        // The loader's start asks the web API for the configuration cache first.
        ASSERT_TRUE(m_Web.waitForRequests(1));
        m_Uploader = m_Controller->AssetController_GetFileUploader();
        ASSERT_NE(m_Uploader, nullptr);
        // The thread is made again to trust the test's authority.
        m_Uploader->FileUploader_Stop();
        // Set between stop and start, while no upload thread exists. Without this authority the
        // thread would have no reason to accept the certificate of the loopback storage.
        m_Uploader->FileUploader_SetTrustedCAFile(UploadText(m_Certs.path("ca.pem")));
        m_Uploader->FileUploader_Start();
        m_Listener.Connect(m_Ui, *m_Controller);
        // The name in the list is left out of the log. That event carries an integer and is
        // recorded by m_Listener, so a texture failure shows up there and never in Gui().
        m_UiLog.InterfaceEventLog_Watch(&m_Ui, {"TextureUploadFailure"});
    }

    // The requester is stopped before it is deleted, and the own user is detached before the
    // presence node goes, because both are freed here by hand. The base tears down last.
    void TearDown() override
    {
        m_Requester->WebRequester_Stop();
        m_WebRoot.Node_ChildDetach(m_Requester);
        delete m_Requester;
        m_Presence->Node_ChildDetach(m_OwnUser);
        delete m_OwnUser;
        m_Presence.reset();
        DAB_Node* gone = m_Connection;
        // Taking child 0 again and again stays correct while the list shrinks; an index that
        // counts upwards would skip every second child.
        while (gone->Node_GetNumOfChildren() > 0)
        {
            DAB_Node* child = gone->Node_GetChildAt(0);
            gone->Node_ChildDetach(child);
            delete child;
        }
        m_WebRoot.Node_ChildDetach(gone);
        delete gone;
        AssetWorld::TearDown();
    }

    // A null value makes a plain node that serves as a folder; otherwise the result is a string
    // node with one value. The parent gets the new node attached, but TearDown() deletes it.
    static DAB_Node* AddString(DAB_Node* parent, const char16_t* name, const char16_t* value)
    {
        DAB_Node* node = value ? new DAB_String() : new DAB_Node();
        node->Node_SetName(name);
        parent->Node_ChildAttach(node);
        if (value)
        {
            // The node needs room for one value before index 0 can be written.
            node->Value_SetCount(1);
            static_cast<DAB_String*>(node)->String_SetValue(value, 0);
        }
        return node;
    }

    // Writes in binary mode, so the size and hash of the file match the given bytes on every
    // platform. The temporary stream closes at the end of its statement, so the file is complete
    // on return. Using a name again replaces the earlier content.
    MOS_FileName MakeFile(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = m_Folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return UploadFileName(path);
    }

    // The requester beats first, so a reply that it delivers to the uploader can be acted on in
    // the same round.
    void Beat()
    {
        m_Requester->RTTI_HeartBeatHandler(0, 0, 10, 0.0f, 0.0f);
        m_Uploader->RTTI_HeartBeatHandler(0, 0, 10, 0.0f, 0.0f);
    }
    // Beats until done holds (bounded).
    // The web API's requests of the uploads: the loader's start asked the requester for the
    // configuration cache too.
    std::vector<nettest::HttpRequestRecord> UploadRequests()
    {
        // Dropping the cache request lets index 0 mean the first upload request. Code that counts
        // on m_Web directly has to add one for it.
        return nettest::RequestsWithout(m_Web, "/api3/config_cache");
    }
    // Beats before it asks, so there is at least one beat, and done runs exactly once after each
    // beat. The short sleep gives the server and upload threads time to work. After 20 seconds it
    // returns false, so callers wrap it in an assertion instead of hanging.
    bool Pump(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end)
        {
            Beat();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // The GUI events fired, as "Name" or "Name argument".
    std::vector<std::string> Gui() const
    {
        std::vector<std::string> out;
        for (const auto& f : m_UiLog.m_Fired)
            out.push_back(f.argument.empty() ? f.name : f.name + " " + f.argument);
        return out;
    }
    // True when nothing is queued, nothing waits for a policy and the thread has no post running.
    // Unanswered confirmations are not covered and need their own check. The thread is
    // dereferenced, so this must not be called after FileUploader_Stop().
    bool Idle() const
    {
        return m_Uploader->FileUploader_GetQueue().empty() && m_Uploader->FileUploader_GetPending().empty() &&
               !m_Uploader->FileUploader_GetThread()->WebUploadThread_IsBusy();
    }
    // Searches every line since the log was last cleared, so a test that expects a line to be
    // absent has to clear the log first.
    bool LogHas(const std::string& part) const
    {
        for (const auto& line : m_Log.m_Lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    // The boundary that separates the parts is taken from the request's own Content-Type header.
    std::vector<nettest::MultipartPart> Parts(const nettest::HttpRequestRecord& request)
    {
        return nettest::parseMultipart(request.body, request.header("Content-Type"));
    }
    // Leaves out the file part and keeps the others in the order they were sent, so comparing the
    // result also checks the order of the fields.
    static std::vector<std::pair<std::string, std::string>> Fields(const std::vector<nettest::MultipartPart>& parts)
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& p : parts)
            if (!p.hasFileName) out.emplace_back(p.name, p.data);
        return out;
    }

    nettest::TestCertificates m_Certs;
    // A pointer because the server can be made only in SetUp(), after the certificates are known
    // to exist.
    std::unique_ptr<nettest::LoopbackTlsServer> m_Storage;
    nettest::LoopbackHttpServer m_Web;
    // Parent of both the connection strings and the requester; both are detached again before this
    // member is destroyed.
    DAB_Node m_WebRoot;
    DAB_Node* m_Connection = nullptr;
    SGB_WebRequester* m_Requester = nullptr;
    SGI_InterfaceController m_Ui;
    TST_AssetHost m_Host;
    // The GUI events but the texture upload failure, which the listener records.
    InterfaceEventLog m_UiLog;
    UploadListener m_Listener;
    std::unique_ptr<EchoPresence> m_Presence;
    SGD_User* m_OwnUser = nullptr;
    // Borrowed from the controller and therefore not deleted by the fixture.
    SGA_FileUploader* m_Uploader = nullptr;
};

// The values of UploadPolicyReply() under the names used in the form, for instance
// "aws-access-key" sent as AWSAccessKeyId. The order is part of the expectation.
const std::vector<std::pair<std::string, std::string>> kPolicyFields = {
    {"Policy", "POL"}, {"Signature", "SIG"}, {"AWSAccessKeyId", "AK"},
    {"key", "up/k"},   {"acl", "private"},   {"Content-Type", "image/png"}};
} // namespace

// ---- paths and thumbnails ----

TEST_F(FileUploader, PathsWithAndWithoutConnection)
{
    EXPECT_EQ(Narrow(m_Controller->AssetController_GetUploadPath()),
              "https://127.0.0.1:" + std::to_string(m_Storage->port()) + "/up/");
    EXPECT_EQ(Narrow(m_Controller->AssetController_GetTexturePath()), "http://t.example.org/tex/");
    EXPECT_EQ(Narrow(m_Controller->AssetController_GetWebsitePath()), "https://www.example.org/");

    // A connection name switches all three paths: uploads go below the internal asset path,
    // textures use the texturebucket record, and the website path becomes the internal path
    // itself.
    m_Presence->m_ConnectionName = Text(u"test");
    const std::string internal = Narrow(m_Controller->AssetController_GetAssetLoader()->AssetLoader_GetAssetPathInternal());
    EXPECT_EQ(Narrow(m_Controller->AssetController_GetUploadPath()), internal + "upload/");
    EXPECT_EQ(Narrow(m_Controller->AssetController_GetTexturePath()), "https://tex.example.org/");
    EXPECT_EQ(Narrow(m_Controller->AssetController_GetWebsitePath()), internal);
    // A crash dump then goes to the internal path's upload folder + "crash".
    m_Controller->AssetController_UploadCrashDump(MakeFile("c.txt", "dump"));
    // The job is still pending because no beat has brought its policy. Until then its url is the
    // folder address; a policy reply replaces it with the storage host.
    ASSERT_EQ(m_Uploader->FileUploader_GetPending().size(), 1u);
    EXPECT_EQ(Narrow(m_Uploader->FileUploader_GetPending()[0].job.url), internal + "upload/crash");
}

TEST_F(FileUploader, UploadCategories)
{
    const std::string folder = Narrow(m_Controller->AssetController_GetUploadPath());
    // Types 0 to 3 have folders of their own. Types 4 and -1 both end in "image", which shows the
    // fallback on either side of the range.
    const struct
    {
        int type;
        const char* category;
    } cases[] = {{0, "misc"}, {1, "user"}, {2, "scene"}, {3, "avatar"}, {4, "image"}, {-1, "image"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        m_Controller->AssetController_UploadImage(MakeFile("p.png", "x"), c.type, 0, false, Text());
        // No beat runs in this loop, so queued pictures pile up and the last one is the picture
        // just added.
        ASSERT_FALSE(m_Uploader->FileUploader_GetQueue().empty());
        EXPECT_EQ(Narrow(m_Uploader->FileUploader_GetQueue().back().url), folder + c.category);
    }
    m_Controller->AssetController_UploadTransferFile(MakeFile("x.bin", "x"), 5, 0, 0);
    m_Controller->AssetController_UploadTexture(MakeFile("t.png", "x"), 9);
    // Unlike pictures, these two need a policy first and so appear in the pending list, in the
    // order of the calls.
    ASSERT_EQ(m_Uploader->FileUploader_GetPending().size(), 2u);
    EXPECT_EQ(Narrow(m_Uploader->FileUploader_GetPending()[0].job.url), folder + "xfer");
    EXPECT_EQ(Narrow(m_Uploader->FileUploader_GetPending()[1].job.url), folder + "texture");
}

TEST_F(FileUploader, ThumbnailAddresses)
{
    SGA_AssetLoader* loader = m_Controller->AssetController_GetAssetLoader();
    loader->AssetLoader_SetRemoteFolder(3, Text(u"https://img.example.org/f/"));
    loader->AssetLoader_SetRemoteFolder(4, Text());
    // A name that has an extension is used unchanged. One without gets "_120.png" when large and
    // "_48.png" when small. An empty name or an empty remote folder gives an empty address instead
    // of half of one.
    const struct
    {
        int kind;
        const char16_t* name;
        bool large;
        const char* url;
    } cases[] = {{3, u"pic.PNG", true, "https://img.example.org/f/pic.PNG"},
                 {3, u"pic", true, "https://img.example.org/f/pic_120.png"},
                 {3, u"pic", false, "https://img.example.org/f/pic_48.png"},
                 {3, u"", true, ""},
                 {4, u"pic", true, ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.name));
        EXPECT_EQ(Narrow(m_Controller->AssetController_MakeThumbURL(c.kind, Text(c.name), c.large)), c.url);
    }
}

TEST_F(FileUploader, ThumbnailFileNames)
{
    // An old size suffix is removed whatever its case, then the new one is added: 0 none, 1
    // "_small", 2 "_medium", 3 "_large". With no extension given, .gif becomes .jpg while .png
    // stays. Size 4 leaves the name without a suffix and logs a line; an empty file name stays
    // empty without one.
    const struct
    {
        const char16_t* file;
        int size;
        const char16_t* extension;
        const char* result;
        bool illegal;
    } cases[] = {{u"d\\photo_large.gif", 1, u"", "d\\photo_small.jpg", false},
                 {u"d\\photo_large.gif", 0, u"", "d\\photo.jpg", false},
                 {u"d\\photo_SMALL.png", 3, u"", "d\\photo_large.png", false},
                 {u"d\\photo_medium.png", 2, u".bmp", "d\\photo_medium.bmp", false},
                 {u"d\\photo_large.png", 4, u"", "d\\photo.png", true},
                 {u"", 1, u"", "", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.file));
        // Cleared for each case, otherwise the line of the illegal size would also be found in the
        // case after it.
        m_Log.m_Lines.clear();
        MOS_FileName file;
        file.FileName_Set(MOS_StringTemp(c.file));
        EXPECT_EQ(Narrow(m_Controller->AssetController_MakeThumbFileName(file, c.size, Text(c.extension))), c.result);
        EXPECT_EQ(LogHas("AssetController_MakeThumbFileName() - illegal format"), c.illegal);
    }
}

// ---- signed uploads ----

TEST_F(FileUploader, CrashDumpVersions)
{
    const std::string product = Narrow(OS_GetInstance()->OS_GetVersionText(0));
    // Four numbers in parentheses are joined with dots, so (1-2-3-4) gives 1.2.3.4. A dump with
    // only three numbers or none gets the product version with an "x" before it, whatever the case
    // of its extension. Other files get the plain product version.
    const struct
    {
        const char16_t* file;
        std::string version;
    } cases[] = {{u"c:\\dumps\\tarvo(1-2-3-4).mdmp", "1.2.3.4"},
                 {u"c:\\dumps\\tarvo(1-2-3).mdmp", "x" + product},
                 {u"c:\\dumps\\tarvo.MDMP", "x" + product},
                 {u"c:\\dumps\\crash.txt", product}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.file));
        MOS_FileName file;
        file.FileName_Set(MOS_StringTemp(c.file));
        EXPECT_EQ(Narrow(SGA_FileUploader::FileUploader_GetCrashDumpVersion(file, OS_GetInstance())), c.version);
    }
    MOS_FileName file;
    file.FileName_Set(MOS_StringTemp(u"tarvo.mdmp"));
    // With no OS object there is no product version to fall back on, so a name without numbers
    // gives an empty text.
    EXPECT_EQ(Narrow(SGA_FileUploader::FileUploader_GetCrashDumpVersion(file, nullptr)), "");
}

TEST_F(FileUploader, SignedRequestsCarryKindSizeAndHash)
{
    const std::string content = "transfer bytes";
    NET_MD5_Context md5;
    const std::string hash = Narrow(NET_MD5_DigestToHex(NET_MD5_DigestBytes(md5, content.data(), content.size())));
    // The kind is 6 only when an owner is given and both user and scene are zero. A user or a
    // scene outweighs the owner, as the second and third cases show, and with all three zero the
    // kind is 4.
    const struct
    {
        int user, scene, owner;
        uint32_t kind;
    } cases[] = {{0, 0, 7, 6}, {5, 0, 7, 4}, {0, 3, 7, 4}, {0, 0, 0, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        m_Uploader->FileUploader_UploadTransferFile(Text(u"https://a/"), MakeFile("f.bin", content), c.user, c.scene,
                                                    c.owner);
        EXPECT_EQ(m_Uploader->FileUploader_GetPending().back().job.kind, c.kind);
    }
    ASSERT_TRUE(m_Web.waitForRequests(1 + 4)); // after the configuration cache's
    // The 14 is the length of "transfer bytes". The hash was worked out above from the same bytes,
    // independently of the uploader.
    EXPECT_NE(UploadRequests()[0].body.find("filename=f.bin&filesize=14&filehash=" + hash), std::string::npos);
    // Request numbers count from 1.
    EXPECT_EQ(m_Uploader->FileUploader_GetPending()[0].job.userValues[0], 1u);
    EXPECT_EQ(m_Uploader->FileUploader_GetPending()[3].job.userValues[0], 4u);

    // A file that cannot be read: a WARN line, no job, no request.
    m_Uploader->FileUploader_UploadTexture(Text(u"https://a/"), UploadFileName(m_Folder / "gone.png"), 1);
    EXPECT_EQ(m_Uploader->FileUploader_GetPending().size(), 4u);
    EXPECT_TRUE(LogHas("could not load specified file: "));
}

TEST_F(FileUploader, PolicyReplies)
{
    const std::string address = "https://127.0.0.1:" + std::to_string(m_Storage->port()) + "/";
    // The transaction is a number however the reply writes it: true counts as 1, false as 0 and 9
    // as itself, while the quoted "7" is not converted and gives 0.
    const struct
    {
        std::string txid;
        uint32_t transaction;
    } txids[] = {{"true", 1}, {"false", 0}, {"9", 9}, {"\"7\"", 0}};
    for (const auto& t : txids)
    {
        SCOPED_TRACE(t.txid);
        m_Uploader->FileUploader_UploadTexture(Text(u"https://a/"), MakeFile("t.png", "x"), 3);
        // The request number is the only link between a reply and its waiting job.
        const uint64_t number = m_Uploader->FileUploader_GetPending().back().job.userValues[0];
        EXPECT_TRUE(m_Uploader->FileUploader_HandlePreProcessData(number, UploadText(UploadPolicyReply(t.txid))));
        // A good reply moves the job from the pending list to the queue and fills in its address,
        // transaction, policy and form fields.
        ASSERT_EQ(m_Uploader->FileUploader_GetQueue().size(), 1u);
        const auto& job = m_Uploader->FileUploader_GetQueue().back();
        EXPECT_EQ(Narrow(job.url), address); // https, never plain http
        EXPECT_EQ(job.userFlag, t.transaction);
        EXPECT_EQ(Narrow(job.userText), "POL");
        std::vector<std::pair<std::string, std::string>> fields;
        for (const auto& [name, value] : job.formFields) fields.emplace_back(Narrow(name), Narrow(value));
        EXPECT_EQ(fields, kPolicyFields);
        // Answered twice: ignored.
        EXPECT_TRUE(m_Uploader->FileUploader_HandlePreProcessData(number, UploadText(UploadPolicyReply(t.txid))));
        EXPECT_EQ(m_Uploader->FileUploader_GetQueue().size(), 1u);
        // Emptied by hand through the const accessor, so that the next round again expects exactly
        // one queued job and nothing is posted.
        const_cast<std::deque<SGA_FileUploader::FileInfo>&>(m_Uploader->FileUploader_GetQueue()).clear();
    }
    // A reply without bucket: the host starts with the dot.
    m_Uploader->FileUploader_UploadCrashDump(Text(u"https://a/"), MakeFile("c.txt", "x"));
    // The bucket here is the number 2 and not a string, so it is read as empty and only
    // ".1:<port>" remains of the host.
    EXPECT_TRUE(m_Uploader->FileUploader_HandlePreProcessData(m_Uploader->FileUploader_GetPending().back().job.userValues[0],
                                                              UploadText(UploadPolicyReply("1", "2"))));
    EXPECT_EQ(Narrow(m_Uploader->FileUploader_GetQueue().back().url),
              "https://.1:" + std::to_string(m_Storage->port()) + "/");
    const_cast<std::deque<SGA_FileUploader::FileInfo>&>(m_Uploader->FileUploader_GetQueue()).clear();

    // Unusable replies, through the requester's events: their lines and each kind's failure.
    const struct
    {
        std::string reply;
        const char* line; // null: nothing logged
    } bad[] = {{"", nullptr},
               {"{oops", "could not create result JSON"},
               {R"({"x":1})", "message section not set in JSON"},
               {R"({"msg":{"txid":1}})", "policy data not set in JSON"}};
    for (const auto& b : bad)
    {
        SCOPED_TRACE(b.reply);
        m_Log.m_Lines.clear();
        m_UiLog.m_Fired.clear();
        m_Listener.m_Events.clear();
        m_Uploader->FileUploader_UploadTransferFile(Text(u"https://a/"), MakeFile("f.bin", "x"), 5, 0, 0);
        // Fired on the requester's own event, so the link from each of its three events to the
        // uploader is tested along with the parsing.
        m_Requester->FileTransferDataReceived.Event_Fire(m_Uploader->FileUploader_GetPending().back().job.userValues[0],
                                                         UploadText(b.reply));
        m_Uploader->FileUploader_UploadTexture(Text(u"https://a/"), MakeFile("t.png", "x"), 4);
        m_Requester->TextureUploadDataReceived.Event_Fire(m_Uploader->FileUploader_GetPending().back().job.userValues[0],
                                                          UploadText(b.reply));
        m_Uploader->FileUploader_UploadCrashDump(Text(u"https://a/"), MakeFile("c.txt", "x"));
        m_Requester->CrashDumpUploadDataReceived.Event_Fire(
            m_Uploader->FileUploader_GetPending().back().job.userValues[0], UploadText(b.reply));
        // Only the transfer reports here. The texture's failure goes to the listener, and the
        // crash dump reports nothing yet. There is no FileUploadStart, since no post was begun.
        EXPECT_EQ(Gui(), (std::vector<std::string>{"FileUploadFailure"}));
        EXPECT_NE(std::find(m_Listener.m_Events.begin(), m_Listener.m_Events.end(), "TextureUploadFailure 4"),
                  m_Listener.m_Events.end());
        if (b.line)
            EXPECT_TRUE(LogHas(std::string("[WARN]  SGA_FileUploader::FileUploader_HandlePreProcessData() - ") + b.line));
        else
            EXPECT_FALSE(LogHas("FileUploader_HandlePreProcessData"));
        // The crash dump's job waits for its time-out.
        ASSERT_EQ(m_Uploader->FileUploader_GetPending().size(), 1u);
        // Removes the waiting crash dump, so that the next reply again finds exactly one left
        // over.
        const_cast<std::vector<SGA_FileUploader::Waiting>&>(m_Uploader->FileUploader_GetPending()).clear();
    }
}

// ---- posts and events, end to end ----

TEST_F(FileUploader, EachKindReachesTheStorageWithItsEvent)
{
    // A crash dump: policy, post to the bucket with the fields, then the success with the full name.
    const MOS_FileName dump = MakeFile("tarvo(1-2-3-4).mdmp", "DUMP");
    m_Controller->AssetController_UploadCrashDump(dump);
    // The success is fired only after the post has been answered, so the storage must have its
    // request by the time this wait ends.
    ASSERT_TRUE(Pump([&] { return !Gui().empty(); }));
    EXPECT_EQ(Gui(), (std::vector<std::string>{"CrashDumpUploadSuccess " + Narrow(dump.FileName_GetFullName())}));
    ASSERT_EQ(m_Storage->requests().size(), 1u);
    const auto request = m_Storage->requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/");
    const auto parts = Parts(request);
    EXPECT_EQ(Fields(parts), kPolicyFields);
    ASSERT_FALSE(parts.empty());
    // The file is the last part of the form, behind all policy fields.
    EXPECT_EQ(parts.back().fileName, "tarvo(1-2-3-4).mdmp");
    EXPECT_EQ(parts.back().data, "DUMP");
    // The version sent with the signature request comes from the file name, not from the running
    // program.
    EXPECT_NE(UploadRequests()[0].body.find("&version=1.2.3.4"), std::string::npos);

    // A texture: its typed success with owner, transaction and policy.
    m_UiLog.m_Fired.clear();
    m_Controller->AssetController_UploadTexture(MakeFile("t.png", "TEX"), 9);
    ASSERT_TRUE(Pump([&] { return !m_Listener.m_Events.empty(); }));
    EXPECT_EQ(m_Listener.m_Events, (std::vector<std::string>{"TextureUploadSuccess 9 12 POL"}));
    EXPECT_TRUE(Gui().empty());

    // A transfer to a user: start, post, confirmation, then the private message with the chat data.
    m_Controller->AssetController_UploadTransferFile(MakeFile("doc.txt", "DOC"), 5, 0, 0);
    // The echo is the last step of a transfer, so waiting for it covers the policy, the post and
    // the confirmation.
    ASSERT_TRUE(Pump([&] { return !m_Presence->m_Echoes.empty(); }));
    EXPECT_EQ(Gui(), (std::vector<std::string>{"FileUploadStart"}));
    // The confirmation hands back the transaction and policy of the signature reply, which lets
    // the web API match it to the upload.
    EXPECT_NE(UploadRequests().back().body.find("txid=12&policy=POL"), std::string::npos);
    // Compares only the 18 characters of the path, so anything after it in the target does not
    // matter.
    EXPECT_EQ(UploadRequests().back().target.substr(0, 18), "/api3/xfer_success");
    const auto& message = m_Presence->m_Echoes[0];
    EXPECT_EQ(message.first, 5);
    JSN_Json data;
    ASSERT_TRUE(data.Json_ReadFromString(JSN_ToView(message.second), 0));
    // The chat data is JSON whose "file" entry holds the address and the original file name, each
    // in quotes.
    EXPECT_EQ(Narrow(data.Section_GetStringOrDefault(u"file", Text())), "\"https://f/1\" \"doc.txt\"");
    EXPECT_TRUE(m_Uploader->FileUploader_GetConfirmations().empty());

    // A picture: straight to its address with the user's identity.
    m_UiLog.m_Fired.clear();
    // Type 1 selects the "user" folder, hence the target /up/user. No signature is requested, so
    // the form has the identity fields instead of policy fields.
    m_Controller->AssetController_UploadImage(MakeFile("snap.jpg", "JPG"), 1, 0, false, Text());
    ASSERT_TRUE(Pump([&] { return Gui().size() >= 2; }));
    EXPECT_EQ(Gui(), (std::vector<std::string>{"FileUploadStart", "FileUploadSuccess"}));
    const auto picture = m_Storage->requests().back();
    EXPECT_EQ(picture.target, "/up/user");
    EXPECT_EQ(Fields(Parts(picture)), (std::vector<std::pair<std::string, std::string>>{
                                          {"userID", "77"}, {"sessionID", "SESSION-KEY"}, {"type", "1"}}));
}

TEST_F(FileUploader, TransferConfirmations)
{
    // A scene outweighs a user: with both set only the scene event fires. A user alone gets the
    // private message, and with neither the transfer is confirmed without telling anyone.
    const struct
    {
        int user, scene;
        const char* scenEvent;
        bool message;
    } cases[] = {{5, 3, "SceneFileUploadCompleted 3 5 \"https://f/1\" \"a.txt\"", false},
                 {5, 0, nullptr, true},
                 {0, 0, nullptr, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scene);
        m_Listener.m_Events.clear();
        const size_t messages = m_Presence->m_Echoes.size();
        // Each transfer makes two requests to the web API, the signature and the confirmation, so
        // the target is taken from the count before the upload starts.
        const size_t confirmations = UploadRequests().size() + 2;
        m_Controller->AssetController_UploadTransferFile(MakeFile("a.txt", "A"), c.user, c.scene, 0);
        ASSERT_TRUE(Pump([&] { return UploadRequests().size() >= confirmations && Idle(); }));
        // Idle() says nothing about confirmations, so the arrival of the last reply is waited for
        // separately.
        ASSERT_TRUE(Pump([&] { return m_Uploader->FileUploader_GetConfirmations().empty(); }));
        EXPECT_EQ(m_Listener.m_Events,
                  c.scenEvent ? std::vector<std::string>{c.scenEvent} : std::vector<std::string>{});
        EXPECT_EQ(m_Presence->m_Echoes.size(), messages + (c.message ? 1 : 0));
    }
}

TEST_F(FileUploader, TextureTransferCheck)
{
    // Only the exact lower-case "ok" passes the check. "OK" and an empty answer both count as a
    // failed verification for owner 7.
    const struct
    {
        const char16_t* answer;
        const char* event;
    } cases[] = {{u"ok", "TextureVerifySuccess 7"}, {u"OK", "TextureVerifyFailure 7"}, {u"", "TextureVerifyFailure 7"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.event);
        m_Listener.m_Events.clear();
        // The web API's own "xfer_success" reply is held back: the test answers the check itself.
        m_Web.route("/api3/xfer_success", nettest::HttpReply{404, "Not Found", {}, ""});
        // With an owner but no user or scene, the transfer is one of kind 6, whose confirmation
        // ends in a verify event.
        m_Controller->AssetController_UploadTransferFile(MakeFile("tex.png", "T"), 0, 0, 7);
        ASSERT_TRUE(Pump([&] { return !m_Uploader->FileUploader_GetConfirmations().empty(); }));
        const uint64_t number = m_Uploader->FileUploader_GetConfirmations()[0].job.userValues[0];
        m_Requester->TextureUploadVerifyReceived.Event_Fire(number + 100, Text(u"ok")); // not awaited: ignored
        EXPECT_TRUE(m_Listener.m_Events.empty());
        m_Requester->TextureUploadVerifyReceived.Event_Fire(number, Text(c.answer));
        // The answer takes effect during the call, without a beat in between.
        EXPECT_EQ(m_Listener.m_Events, (std::vector<std::string>{c.event}));
        // The 404 reply of the check may still come: it answers the job only once.
        ASSERT_TRUE(Pump([&] { return UploadRequests().size() >= 2 * (size_t(&c - cases) + 1); }));
        Beat();
        EXPECT_EQ(m_Listener.m_Events.size(), 1u);
    }
}

TEST_F(FileUploader, KindTableOfFailuresAndAvatarPictures)
{
    // The storage refuses every post.
    m_Storage->setReplyBody("error");
    // The uploads are stored as functions, so each file is made and sent only in its own round,
    // after the recorders were cleared.
    const struct
    {
        std::function<void()> upload;
        std::vector<std::string> gui;
        std::vector<std::string> typed;
    } cases[] = {
        {[&] { m_Controller->AssetController_UploadCrashDump(MakeFile("c.txt", "C")); }, {"CrashDumpUploadFailure"}, {}},
        {[&] { m_Controller->AssetController_UploadTexture(MakeFile("t.png", "T"), 2); }, {}, {"TextureUploadFailure 2"}},
        {[&] { m_Controller->AssetController_UploadTransferFile(MakeFile("t.png", "T"), 0, 0, 3); },
         {},
         {"TextureVerifyFailure 3"}},
        {[&] { m_Controller->AssetController_UploadTransferFile(MakeFile("d.txt", "D"), 4, 0, 0); },
         {"FileUploadStart", "FileUploadFailure"},
         {}},
        {[&] { m_Controller->AssetController_UploadImage(MakeFile("p.png", "P"), 2, 0, false, Text()); },
         {"FileUploadStart", "FileUploadFailure"},
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gui.empty() ? c.typed[0] : c.gui[0]);
        m_UiLog.m_Fired.clear();
        m_Listener.m_Events.clear();
        const size_t posts = m_Storage->requests().size();
        c.upload();
        // The count of posts is compared as well, because Idle() alone does not prove that this
        // round's job ever reached the storage.
        ASSERT_TRUE(Pump([&] { return m_Storage->requests().size() > posts && Idle(); }));
        // One more beat delivers a result that became ready after the last beat of the wait.
        Beat();
        // The same kind of call can fail differently: a transfer for an owner only reports
        // TextureVerifyFailure, one to a user FileUploadFailure. Only the kinds that announce a
        // start show FileUploadStart first.
        EXPECT_EQ(Gui(), c.gui);
        EXPECT_EQ(m_Listener.m_Events, c.typed);
    }
    // A type-3 picture fires nothing and its file is gone after the post, failed or not.
    for (const char* reply : {"error", ""})
    {
        SCOPED_TRACE(reply);
        m_Storage->setReplyBody(reply);
        m_UiLog.m_Fired.clear();
        const MOS_FileName file = MakeFile("avatar.png", "AV");
        const size_t posts = m_Storage->requests().size();
        m_Controller->AssetController_UploadImage(file, 3, 0, false, Text());
        // With no event to wait for, the disappearance of the file is the sign that the job has
        // ended.
        ASSERT_TRUE(Pump([&] { return m_Storage->requests().size() > posts && !std::filesystem::exists(m_Folder / "avatar.png"); }));
        EXPECT_TRUE(Gui().empty());
    }
}

TEST_F(FileUploader, TwentyQueuedJobsArePostedInOrderOnePerBeat)
{
    for (int i = 0; i < 20; ++i)
        m_Uploader->FileUploader_UploadImage(
            UploadText("https://127.0.0.1:" + std::to_string(m_Storage->port()) + "/q"),
            MakeFile("q" + std::to_string(i) + ".png", "Q"), 0, 0, false, Text());
    int beats = 0;
    // Pump() asks once per beat, so the counter equals the beats so far. If a beat started more
    // than one post, the number of requests could overtake it.
    ASSERT_TRUE(Pump(
        [&]
        {
            ++beats;
            EXPECT_LE(m_Storage->requests().size(), size_t(beats));
            return m_Storage->requests().size() == 20 && Idle();
        }));
    const auto requests = m_Storage->requests();
    for (int i = 0; i < 20; ++i)
    {
        const auto parts = Parts(requests[size_t(i)]);
        ASSERT_FALSE(parts.empty());
        EXPECT_EQ(parts.back().fileName, "q" + std::to_string(i) + ".png");
    }
    // Collects the result of the last post, which may still be on its way when the wait ends.
    Beat();
    // Stored first because Gui() returns a new vector on each call, and the begin and end given to
    // std::count must come from the same one.
    const std::vector<std::string> gui = Gui();
    EXPECT_EQ(std::count(gui.begin(), gui.end(), "FileUploadSuccess"), 20);
}

TEST_F(FileUploader, PictureFormFields)
{
    const std::string address = "https://127.0.0.1:" + std::to_string(m_Storage->port()) + "/pic";
    // The association is sent only when positive, so 0 and -2 add no field. The text is passed in
    // every case but sent only with publish set, encoded as UTF-8: the euro sign arrives as the
    // three bytes E2 82 AC.
    const struct
    {
        int association;
        bool publish;
        std::vector<std::pair<std::string, std::string>> extra;
    } cases[] = {{0, false, {}},
                 {-2, false, {}},
                 {42, false, {{"assocID", "42"}}},
                 {0, true, {{"pubFlag", "1"}, {"pubText", "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac"}}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.association);
        const size_t posts = m_Storage->requests().size();
        m_Uploader->FileUploader_UploadImage(UploadText(address), MakeFile("p.png", "P"), 2, c.association, c.publish,
                                             Text(u"Gr\u00fc\u00df \u20ac"));
        ASSERT_TRUE(Pump([&] { return m_Storage->requests().size() > posts && Idle(); }));
        std::vector<std::pair<std::string, std::string>> expected = {
            {"userID", "77"}, {"sessionID", "SESSION-KEY"}, {"type", "2"}};
        // The optional fields follow the three identity fields, and the comparison depends on that
        // order.
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(Fields(Parts(m_Storage->requests().back())), expected);
    }
}

// ---- what was made safe ----

// Over http only to an own page: a loopback host that is also the set domain.
TEST_F(FileUploader, PicturesOverHttpGoOnlyToTheOwnLoopbackDomain)
{
    // A server of its own, apart from m_Web, so its list contains picture posts and no web API
    // calls.
    nettest::LoopbackHttpServer plain;
    // The own domain is set by a free function, not on an object of the fixture, so it is put back
    // to empty below and does not carry over into other tests.
    NET_URL_SetOwnDomain(MOS_StringTemp(u"127.0.0.1"));
    m_Uploader->FileUploader_UploadImage(UploadText(plain.url("/upload/")), MakeFile("p.jpg", "JPEG"), 0, 5, false,
                                         Text());
    ASSERT_TRUE(Pump([&] { return !plain.requests().empty() && Idle(); }));
    EXPECT_EQ(Fields(Parts(plain.requests().back())),
              (std::vector<std::pair<std::string, std::string>>{
                  {"userID", "77"}, {"sessionID", "SESSION-KEY"}, {"type", "0"}, {"assocID", "5"}}));

    m_UiLog.m_Fired.clear();
    m_Uploader->FileUploader_UploadImage(UploadText("http://192.0.2.1/upload/"), MakeFile("q.jpg", "JPEG"), 0, 5,
                                         false, Text());
    // This address is neither loopback nor the own domain. The refusal happens inside the call:
    // the failure is there without a beat, no start comes before it, and nothing is queued.
    EXPECT_EQ(Gui(), (std::vector<std::string>{"FileUploadFailure"}));
    EXPECT_TRUE(LogHas("upload address is not https: "));
    EXPECT_TRUE(m_Uploader->FileUploader_GetQueue().empty());
    NET_URL_SetOwnDomain(MOS_StringTemp(u""));
    // Without the domain the loopback host is refused again.
    const size_t posts = plain.requests().size();
    m_Uploader->FileUploader_UploadImage(UploadText(plain.url("/upload/")), MakeFile("r.jpg", "JPEG"), 0, 5, false,
                                         Text());
    // A few beats give a wrongly accepted picture the chance to go out before the count is
    // compared.
    for (int i = 0; i < 5; ++i) Beat();
    EXPECT_EQ(plain.requests().size(), posts);
}

TEST_F(FileUploader, PicturesGoOnlyToHttpsAndOnlyForASignedInUser)
{
    nettest::LoopbackHttpServer plain;
    // The second address has its scheme in capitals and still passes the https check, so what
    // stops it is the user: an id of -1 counts as nobody signed in.
    const struct
    {
        std::string address;
        bool signedIn;
        int type;
        const char* line;
    } cases[] = {{plain.url("/up/misc"), true, 0, "[ERROR] SGA_FileUploader::FileUploader_UploadImage() - upload address is not https"},
                 {"HTTPS://127.0.0.1:" + std::to_string(m_Storage->port()) + "/up", false, 1, "nobody signed in"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.address);
        m_UiLog.m_Fired.clear();
        if (!c.signedIn) m_OwnUser->m_UserId = -1;
        m_Uploader->FileUploader_UploadImage(UploadText(c.address), MakeFile("p.png", "P"), c.type, 0, false, Text());
        EXPECT_EQ(Gui(), (std::vector<std::string>{"FileUploadFailure"}));
        EXPECT_TRUE(LogHas(c.line));
        EXPECT_TRUE(m_Uploader->FileUploader_GetQueue().empty());
    }
    // An avatar picture to an http address: its file is deleted, nothing is sent.
    m_OwnUser->m_UserId = 77;
    // Type 3 deletes its file on a refusal too, and does so within the call, before any beat.
    m_Uploader->FileUploader_UploadImage(UploadText(plain.url("/up/avatar")), MakeFile("a.png", "A"), 3, 0, false, Text());
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "a.png"));
    for (int i = 0; i < 5; ++i) Beat();
    EXPECT_TRUE(plain.requests().empty());
    EXPECT_TRUE(m_Storage->requests().empty());
}

TEST_F(FileUploader, RefusedJobsAndSilentRepliesEndInFailure)
{
    // A picture whose file is gone before its post.
    m_Controller->AssetController_UploadImage(MakeFile("gone.png", "G"), 0, 0, false, Text());
    std::filesystem::remove(m_Folder / "gone.png");
    // The file was there when the picture was queued and is needed only when its turn comes, so
    // this one beat ends in the failure.
    Beat();
    EXPECT_EQ(Gui(), (std::vector<std::string>{"FileUploadStart", "FileUploadFailure"}));

    // A policy or confirmation reply that never comes: the kind's failure after the time-out.
    m_UiLog.m_Fired.clear();
    // Only these two replies are spoilt; the transfer still gets its policy. The crash dump
    // therefore hangs while waiting for its policy, and the transfer, once posted, while waiting
    // for its confirmation.
    m_Web.route("/api3/crash_signature", nettest::HttpReply{200, "OK", {}, "not json"});
    m_Web.route("/api3/xfer_success", nettest::HttpReply{200, "OK", {}, "not json"});
    m_Controller->AssetController_UploadCrashDump(MakeFile("c.txt", "C"));
    m_Controller->AssetController_UploadTransferFile(MakeFile("t.txt", "T"), 5, 0, 0);
    // The three requests are the two signatures and the transfer's confirmation.
    ASSERT_TRUE(Pump([&] { return m_Uploader->FileUploader_GetConfirmations().size() == 1 && UploadRequests().size() >= 3; }));
    for (int i = 0; i < 10; ++i) Beat(); // the undecodable replies are handled
    // A reply that cannot be decoded does not end the job; only the time-out does.
    EXPECT_EQ(m_Uploader->FileUploader_GetPending().size(), 1u);
    m_UiLog.m_Fired.clear();
    // The time-out follows the test clock, not real time. At 59 seconds nothing may happen; 1.5
    // more make 60.5, and both jobs fail in the same beat, the pending one before the
    // confirmation.
    m_Clock.Advance(59.0);
    Beat();
    EXPECT_TRUE(Gui().empty());
    m_Clock.Advance(1.5);
    Beat();
    EXPECT_EQ(Gui(), (std::vector<std::string>{"CrashDumpUploadFailure", "FileUploadFailure"}));
    EXPECT_TRUE(LogHas("no reply of the web API for request "));
    EXPECT_TRUE(m_Uploader->FileUploader_GetPending().empty());
    EXPECT_TRUE(m_Uploader->FileUploader_GetConfirmations().empty());
}

TEST_F(FileUploader, StopAbortsARunningPost)
{
    // The storage takes the request but holds back its answer, which keeps the post running for as
    // long as the test needs.
    m_Storage->setHeld(true);
    m_Controller->AssetController_UploadImage(MakeFile("big.png", std::string(1 << 16, 'B')), 0, 0, false, Text());
    // Stopping makes sense as a test only once the request has arrived, because from then on a
    // post is really in progress.
    ASSERT_TRUE(Pump([&] { return !m_Storage->requests().empty(); }));
    const auto start = std::chrono::steady_clock::now();
    m_Uploader->FileUploader_Stop();
    // The answer is still held back, so a stop that waited for it would not return within this
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(m_Uploader->FileUploader_GetThread(), nullptr);
    m_Storage->setHeld(false);
}

// ---- media selector ----

using MediaSelector = FileUploader;

// MediaSelector is another name for the same fixture, so these tests run with the full uploader
// set-up but are listed under a suite of their own.
TEST_F(MediaSelector, TemporaryNamesAndTheirCleanUp)
{
    // The list of names is static and outlives single tests, so whatever is left in it is removed
    // before counting.
    SGA_MediaSelector::MediaSelector_DeleteTemporaryFiles();
    const std::string folder = Narrow(m_Controller->AssetController_GetAssetLoader()->AssetLoader_GetLocalFolder(3));
    std::vector<MOS_FileName> names;
    for (int i = 0; i < 3; ++i) names.push_back(SGA_MediaSelector::MediaSelector_CreateTemporaryFileName(u".png"));
    // The counter runs for the whole process: the three names are consecutive.
    const std::string first = Narrow(names[0].FileName_GetName());
    ASSERT_EQ(first.substr(0, 3), "ms(");
    // std::stoi stops at the closing parenthesis, so "12)" gives 12. The start value cannot be
    // fixed, since earlier calls in the process have moved the counter on.
    const int n = std::stoi(first.substr(3));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Narrow(names[size_t(i)].FileName_GetFullName()), folder + "ms(" + std::to_string(n + i) + ").png");
    }
    // Two of them are written; the selector's end deletes those and skips the third.
    std::filesystem::create_directories(UploadNative(names[0]).parent_path());
    for (int i = 0; i < 2; ++i) std::ofstream(UploadNative(names[size_t(i)])) << "x";
    ASSERT_TRUE(std::filesystem::exists(UploadNative(names[1])));
    // A name is listed as soon as it is handed out, whether or not a file is ever written under
    // it.
    EXPECT_EQ(SGA_MediaSelector::MediaSelector_GetTemporaryFileNames().size(), 3u);
    {
        // The empty scope exists for the destructor, which does the cleaning up for the whole
        // static list, not just for names made through this object.
        SGA_MediaSelector selector;
    }
    for (const MOS_FileName& name : names)
        EXPECT_FALSE(std::filesystem::exists(UploadNative(name)));
    EXPECT_TRUE(SGA_MediaSelector::MediaSelector_GetTemporaryFileNames().empty());
}

TEST_F(MediaSelector, RecordsExpireAfterThirtySeconds)
{
    SGA_MediaSelector* selector = m_Controller->AssetController_GetMediaSelector();
    ASSERT_NE(selector, nullptr);
    selector->MediaSelector_ExpireMedia(); // nothing to do
    // With the clock at 100, a stamp of 70.1 is 29.9 seconds old and stays, while 70.0 is exactly
    // 30 and already expires.
    m_Clock.SetSeconds(100.0);
    const std::filesystem::path young = m_Folder / "young.jpg";
    const std::filesystem::path old = m_Folder / "old.jpg";
    auto add = [&](float stamp, const std::filesystem::path& file, bool picture)
    {
        auto* media = new SGA_Media();
        media->m_TimeStamp = stamp;
        media->m_FileName = UploadFileName(file);
        if (picture)
        {
            media->m_Picture = std::make_unique<PIG_Bitmap32>();
            media->m_Picture->Bitmap_ReconstructToSize(PIG_Point{8, 4});
        }
        // The record is handed over to the selector here; the test keeps no pointer to it and does
        // not delete it.
        selector->MediaSelector_AddMedia(media);
    };
    add(70.1f, young, true);
    add(70.0f, old, true);
    add(60.0f, m_Folder / "none.jpg", false); // no picture: nothing saved
    add(60.0f, std::filesystem::path(), true); // no file name
    // Expiring a record writes its picture to its file name, so an existing file shows that the
    // record was saved as well as dropped.
    selector->MediaSelector_ExpireMedia();
    // Only the young record remains. Those without a picture or a file name are dropped too,
    // though there is nothing to save for them.
    EXPECT_EQ(selector->MediaSelector_GetActiveCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(young));
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "none.jpg"));
    ASSERT_TRUE(std::filesystem::exists(old));
    std::ifstream in(old, std::ios::binary);
    // Starts as zeros, so a failed read cannot pass for the FF D8 that opens every JPEG.
    unsigned char magic[3] = {};
    in.read(reinterpret_cast<char*>(magic), 3);
    EXPECT_EQ(magic[0], 0xFF); // a JPEG
    EXPECT_EQ(magic[1], 0xD8);
    // The young record is now 30.1 seconds old, just past the limit.
    m_Clock.SetSeconds(100.2);
    m_Controller->RTTI_HeartBeatHandler(0, 0, 60, 0.0f, 0.0f); // the controller's beat runs the expiry
    EXPECT_EQ(selector->MediaSelector_GetActiveCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(young));
}

// ---- the neighbours' least interfaces ----

TEST_F(FileUploader, GuiEventsByNameAndChatData)
{
    // Fired by name, the event still reaches the typed handler with its integer, and Gui() stays
    // empty because m_UiLog leaves this one out.
    m_Ui.FireIntegerEvent(u"TextureUploadFailure", 3);
    // An unknown name is logged and otherwise has no effect.
    m_Ui.FireEvent(u"NoSuchEvent");
    EXPECT_TRUE(Gui().empty());
    EXPECT_EQ(m_Listener.m_Events, (std::vector<std::string>{"TextureUploadFailure 3"}));
    EXPECT_TRUE(LogHas("event not found: NoSuchEvent"));
    // An empty value gives empty chat data rather than a JSON object with an empty entry, and an
    // empty message below is not sent at all.
    EXPECT_EQ(Narrow(SGC_ChatMessage_MakeData(Text(u"file"), Text())), "");
    m_Presence->Presence_SendTextMessage(4, Text());
    EXPECT_TRUE(m_Presence->m_Echoes.empty());
}

using UploadsWithoutUploader = AssetWorld;

// Runs on the base fixture alone, which adds no uploader record, so the controller has no uploader
// to pass the calls to.
TEST_F(UploadsWithoutUploader, AreLoggedAndDoNothingElse)
{
    MOS_FileName file;
    file.FileName_Set(MOS_StringTemp(u"x.txt"));
    m_Controller->AssetController_UploadCrashDump(file);
    m_Controller->AssetController_UploadImage(file, 1, 0, false, Text());
    // Compares the complete line, including its level and the method's name, unlike LogHas(),
    // which accepts a part.
    EXPECT_NE(std::find(m_Log.m_Lines.begin(), m_Log.m_Lines.end(),
                        "[ERROR] SGA_AssetController::AssetController_UploadImage() - no file uploader"),
              m_Log.m_Lines.end());
    // Without a loader a thumbnail has no address.
    SGA_AssetController bare;
    EXPECT_EQ(Narrow(bare.AssetController_MakeThumbURL(3, Text(u"pic"), true)), "");
}
