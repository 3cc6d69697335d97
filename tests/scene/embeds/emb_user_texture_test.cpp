// The user texture embed on real item visuals of a stepped room scene, its pictures served by a
// loopback host, and the picture submitter driven through the interface controller's upload events,
// writing its files into a temporary pictures folder.
#include "scene/avatar/visual_world.h"

#include "asset/kinds/sga_texture.h"
#include "data/dab_value.h"
#include "files/mos_file_crypt.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/png_test_util.h"
#include "platform/os_windows.h"
#include "presence/sgd_object_template.h"
#include "protocol/connection_test_support.h"
#include "render/dre_substitution.h"
#include "render/material/drawn_substitute.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_user_texture.h"
#include "scene/embeds/emb_user_texture_submitter.h"
#include "scene/sgs_scene_services.h"
#include "support/dds_header.h"
#include "support/presence_view_stand_in.h"
#include "ui/observers/sgi_interface_controller.h"

#include <filesystem>
#include <fstream>
#include <limits>

namespace
{
using UgtText = MOS_StringT<24, 1>;

UgtText UgtT(const std::string& s)
{
    return W(s);
}

// A 4 x 4 DXT1 picture in the data envelope.
std::string UgtEnvelopedDds()
{
    std::vector<uint8_t> file = dds_test::DdsHeader(4, 4, "DXT1", 0, false, 1);
    // DXT1 stores 4 x 4 pixels in 8 bytes, so this one block is the whole picture and agrees with
    // the size in the header.
    const uint8_t block[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    file.insert(file.end(), block, block + 8);
    // The envelope is applied in place: the vector holds the enveloped bytes afterwards.
    EXPECT_EQ(MOS_FileCrypt::FileCrypt_Encrypt(file, 1), 1);
    return std::string(file.begin(), file.end());
}

PIG_Bitmap32 UgtBitmap(int32_t w, int32_t h, PIG_Color::BGRA_U8 colour)
{
    PIG_Bitmap32 b;
    b.Bitmap_ReconstructToSize(PIG_Point{w, h});
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) b.Bitmap_At(x, y) = colour;
    return b;
}

// Binary mode keeps the bytes as they are on disk, which the checks of the leading bytes need. A
// file that cannot be opened reads as an empty string.
std::string UgtReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The interface controller's upload events as "Name id".
class TST_UgtUploadEvents : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_UgtUploadEvents, "TST_UgtUploadEvents", RTTI_Node)

public:
    // Connects the two events of the interface controller. The third handler stays free for the
    // embed's own SubmissionRequested event, which PreviewedSubmission connects once the embed
    // exists.
    void Watch(SGI_InterfaceController& ui)
    {
        EVS_Connect(ui.UGTItemUploadStart, &ui, this, m_Handlers[0], &TST_UgtUploadEvents::OnStart);
        EVS_Connect(ui.UGTItemUploadFailure, &ui, this, m_Handlers[1], &TST_UgtUploadEvents::OnFailure);
    }
    void OnStart(const EVS_RecordT<int32_t>& r) { m_Events.push_back("start " + std::to_string(r.Arg<0>())); }
    void OnFailure(const EVS_RecordT<int32_t>& r)
    {
        m_Events.push_back("failure " + std::to_string(r.Arg<0>()));
    }
    // Written as "requested <screenshot name> <item id> <number>", for example "requested 5123-3
    // 5123 4", where the 4 equals the m_Acp that Item sets.
    void OnRequested(const EVS_RecordT<MOS_FileName, int32_t, int32_t>& r)
    {
        m_Events.push_back("requested " + U8(r.Arg<0>().FileName_GetName()) + " " +
                           std::to_string(r.Arg<1>()) + " " + std::to_string(r.Arg<2>()));
    }
    std::vector<std::string> Take() { return std::exchange(m_Events, {}); }

    EVS_HandlerTemplate<TST_UgtUploadEvents> m_Handlers[3];
    std::vector<std::string> m_Events;
};
} // namespace

// Fixture in which the test plays the server. The service callbacks only record what the submitter
// asks for, and the test answers by firing the events of m_Ui and m_Finish, so each step of a
// submission can be checked before the next one is allowed.
class UserTextureWorld : public VisualWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(VisualWorld::SetUp());
        m_Assets->UseKind(u"SGA_Texture", u"texture", SGA_Asset::KIND_TEXTURE, m_Server.url("/tex/"));
        // The material marks "photo.png" as the special picture; this is the name under which
        // Shown looks for the drawn texture.
        ServePlain("frame", "[specialtexture]\n{\npicture = \"photo.png\"\n}\n");
        SGA_AssetController* controller = m_Assets->Controller();
        // The submitters live as children of this node. The controller has to find it under
        // exactly this name, which the check below confirms.
        m_Submissions = m_Factory.Node_Create(u"dab_node", u"texturesubmitter", 0);
        controller->Node_ChildAttach(m_Submissions);
        ASSERT_EQ(controller->AssetController_GetTextureSubmitter(), m_Submissions);
        // The real file uploader, unstarted: each upload asks the web requester for its signature
        // at once, which shows the order of the uploads.
        controller->Node_ChildAttach(m_Factory.Node_Create(u"SGA_FileUploader", u"fileuploader", 0));
        ASSERT_NE(controller->AssetController_GetFileUploader(), nullptr);
        // These services are global. They now point at members of this fixture, so TearDown must
        // reset them before the members die.
        SGA_AssetServices& services = SGA_GetAssetServices();
        services.interfaceController = &m_Ui;
        services.uploads.sender = &m_Ui;
        services.uploads.textureUploadFinishReceived = &m_Finish;
        services.uploads.sendTextureSuccess =
            [this](uint64_t id, int32_t tx, const UgtText& policy, const UgtText& meta)
        {
            // Noted as "<item id> <number> <policy>". The meta is kept apart and holds the text of
            // the latest call.
            m_Web.push_back(std::to_string(id) + " " + std::to_string(tx) + " " + U8(policy));
            m_WebMeta = U8(meta);
        };
        // The two kinds of signature request go into one list with different prefixes, so the
        // tests can check the order between them.
        services.uploads.requestTransferSignature =
            [this](uint64_t, const UgtText& name, int32_t, const UgtText&)
        { m_Uploads.push_back("xfer " + U8(name)); };
        services.uploads.requestTextureSignature = [this](uint64_t, const UgtText& name, int32_t)
        { m_Uploads.push_back("texture " + U8(name)); };
        TST_GetPresenceView().sendPresenceVisu = [this] { ++m_Visu; };
        m_Events.Watch(m_Ui);
        OS_Windows* os = OS_GetInstance();
        ASSERT_NE(os, nullptr);
        // The platform names the folder in its own form, with "\" separators.
        std::string folder = U8(os->OS_GetDataStorageLocation(1).FileName_GetFullName());
        std::replace(folder.begin(), folder.end(), '\\', '/');
        // Normalised with "/" separators, so paths built from it with "/" and the file names read
        // back from it compare cleanly.
        m_Pictures = std::filesystem::path(folder).lexically_normal();
        std::filesystem::create_directories(m_Pictures);
    }
    void TearDown() override
    {
        // The handlers are taken off first, so nothing that happens during the clean-up below is
        // still recorded.
        m_Events.m_Handlers[0].Handler_DisconnectAll();
        m_Events.m_Handlers[1].Handler_DisconnectAll();
        m_Events.m_Handlers[2].Handler_DisconnectAll();
        // The submitters are deleted and collected while the services still point at live members;
        // only after that are the services reset.
        if (m_Submissions) m_Factory.Factory_DeleteNode(&m_Submissions, 1, 1);
        m_Factory.Factory_GarbageCollect();
        SGA_AssetServices& services = SGA_GetAssetServices();
        services.interfaceController = nullptr;
        // Replaces the callbacks, whose lambdas hold this fixture's address, with empty ones.
        services.uploads = SGA_UploadRequests();
        VisualWorld::TearDown();
        std::error_code ignored;
        // The form with an error code does not throw when a file cannot be removed.
        std::filesystem::remove_all(m_Pictures, ignored);
    }

    // A loaded frame visual of the item id with its own meta text.
    SGS_Visual* Item(int32_t id, const std::string& meta, int32_t avatarNumber = 0)
    {
        const UgtText n = UgtT("frame-" + std::to_string(id));
        SGD_Visual* data = MakeItem(n.StringMemory_GetText(), u"anim", u"frame", id);
        SGD_Object* item = ItemOf(data);
        // Set before Visual_SetData, so that the embed finds its section when it starts.
        item->m_Meta = UgtT(meta);
        item->m_Acp = 4;
        // 0 stands for an item placed in the room and another value for a worn one; the end of a
        // submission depends on it.
        item->m_Aid = avatarNumber;
        SGS_Visual* v = MakeVisual(n.StringMemory_GetText());
        v->Visual_SetData(data, 1, 0);
        v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        EXPECT_TRUE(LoadFor(v));
        return v;
    }
    // The object that holds the meta text is the parent of the visual's data node.
    static SGD_Object* ItemOf(DAB_Node* data) { return static_cast<SGD_Object*>(data->Node_GetParent()); }
    static SGD_Object* ItemOf(SGS_Visual* v) { return ItemOf(v->Visual_GetDataNode()); }
    static EMB_UserTexture* Embed(SGS_Visual* v)
    {
        EMB_Embed* e = EMB_CreateEmbed(v->Visual_GetEmbeds(0), MOS_StringTemp(u"EMB_UserTexture"), 0);
        return RTTI_IsKindOf(e, EMB_UserTexture::GetStaticClass()) ? static_cast<EMB_UserTexture*>(e)
                                                                   : nullptr;
    }
    // The texture drawn in place of "photo.png", or null while nothing replaces it. Tests compare
    // the pointer, so they can tell a download, an edit and a reloaded picture apart.
    static DRE_Texture* Shown(SGS_Visual* v)
    {
        DRE_Substitution* s =
            v->Visual_GetRenderVisual() ? v->Visual_GetRenderVisual()->Visual_GetSubstitution(0) : nullptr;
        return DrawnSubstitute(s, UgtT("photo.png"));
    }
    // The picture requests that reached the host, in order.
    std::vector<std::string> TextureRequests()
    {
        std::vector<std::string> out;
        // The host also serves meshes and materials; only targets that begin with "/tex/" count,
        // and that prefix of five characters is cut off.
        for (const nettest::HttpRequestRecord& r : m_Server.requests())
            if (r.target.rfind("/tex/", 0) == 0) out.push_back(r.target.substr(5));
        return out;
    }
    // A submitter is named after its item, "submitter-5123" for item 5123. Null means that none
    // was started or that it has already ended.
    EMB_UserTextureSubmitter* Submitter(int32_t id)
    {
        DAB_Node* n =
            m_Submissions->Node_GetChild(MOS_StringTemp(UgtT("submitter-" + std::to_string(id))), 0);
        return RTTI_IsKindOf(n, EMB_UserTextureSubmitter::GetStaticClass())
                   ? static_cast<EMB_UserTextureSubmitter*>(n)
                   : nullptr;
    }
    // The files in the pictures folder, sorted.
    std::vector<std::string> PictureFiles()
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(m_Pictures))
            out.push_back(e.path().filename().string());
        // The order in which a directory is listed is not defined, so the names are sorted before
        // they are compared.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The screenshot that the scene controller would write, and its event on the scene.
    void ShootScreen(const std::string& name, int32_t w, int32_t h, int32_t success = 1)
    {
        const PIG_Bitmap32 b = UgtBitmap(w, h, {10, 20, 30, 255});
        const MOS_FileName file(UgtT((m_Pictures / name).string()));
        // The file has to exist before the event is fired, because the submitter reads it while
        // the event is handled. It is written even with success 0, and one test uses such a
        // leftover file later.
        ASSERT_EQ(PIG_SaveBitmapAs(1, file, w, h, b.Bitmap_GetPixels(), 1, 0), 1);
        m_Scene->SceneScreenShotEvent.Event_Fire(success, file, nullptr);
    }
    // A frame of the item with one editable entry holding an edited 512 x 512 picture, and its
    // submission requested and previewed: the worked example of the item 5123.
    EMB_UserTextureSubmitter* PreviewedSubmission(int32_t id, int32_t avatarNumber = 0)
    {
        const std::string n = std::to_string(id);
        // "prev" names preview 2, the one entry stands at version 0, and maxups 2 leaves one
        // upload. The submission therefore works towards preview 3 and version 1.
        SGS_Visual* v =
            Item(id, R"({"ugt":{"prev":")" + n + R"(,2","maxups":2,"tex":[")" + n + R"(,0,0,png"]}})",
                 avatarNumber);
        EMB_UserTexture* e = Embed(v);
        EXPECT_NE(e, nullptr);
        if (!e) return nullptr;
        // The width decides the level in the file names: 512 is 2 to the power of 9, hence
        // "5123-0-1-9".
        const PIG_Bitmap32 picture = UgtBitmap(512, 512, {0, 0, 255, 255});
        EXPECT_EQ(e->UserTexture_SetBitmap(0, &picture), 1);
        // Connected before the request, since the request itself fires the event.
        EVS_Connect(e->SubmissionRequested, e, &m_Events, m_Events.m_Handlers[2],
                    &TST_UgtUploadEvents::OnRequested);
        EXPECT_EQ(e->UserTexture_RequestSubmission(u"png", -1), 1);
        EMB_UserTextureSubmitter* s = Submitter(id);
        EXPECT_NE(s, nullptr);
        if (!s) return nullptr;
        // The screenshot is named after the next preview: "5123,2" in the meta leads to "5123-3".
        EXPECT_EQ(U8(s->UserTextureSubmitter_GetScreenShotFile().FileName_GetName()), n + "-3");
        ShootScreen(n + "-3.tga", 64, 48);
        return s;
    }

    SGI_InterfaceController m_Ui;
    TST_UgtUploadEvents m_Events;
    // The server's final reply to a submission, fired by the tests: an empty text ends the
    // submission as a failure, another text lets it wait for the new meta.
    EVS_EventT<uint64_t, UgtText> m_Finish;
    DAB_Node* m_Submissions = nullptr;
    std::filesystem::path m_Pictures;
    std::vector<std::string> m_Web;
    // Signature requests in the order they were made; "xfer" marks the verification and "texture"
    // the real uploads.
    std::vector<std::string> m_Uploads;
    std::string m_WebMeta;
    // How often the submitters asked for "visu".
    int m_Visu = 0;
};

// ---- loading ----

TEST_F(UserTextureWorld, TheSectionDecidesWhichPicturesAreRequestedFromWhere)
{
    SGA_AssetController* controller = m_Assets->Controller();
    DAB_S32* lowBandwidth = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", u"lowbandwidth", 1));
    ASSERT_NE(lowBandwidth, nullptr);
    SGA_GetAssetServices().options->Node_ChildAttach(lowBandwidth);
    lowBandwidth->S32_SetValue(0, 0);
    // An entry reads "id,slot,version,format" and becomes "id-slot-version-level" plus an
    // extension, so "7002,0,2,pngc" asks for "dds/7002-0-2-9.ddsc". Version -1 asks for nothing,
    // nor does a section with approved false. In the fourth row the leading jpgc entry sends the
    // pngc one to raw/ as .jpgc too. In the last two rows low bandwidth takes the level from
    // mipmapmin.
    const struct
    {
        const char* ugt;
        std::vector<std::string> requests;
        bool etc2 = false;
        bool low = false;
    } cases[] = {
        {R"("approved":false,"tex":["@,0,2,pngc"])", {}},
        {R"("tex":["@,0,2,pngc"])", {"dds/@-0-2-9.ddsc"}},
        {R"("tex":["@,0,-1,pngc","@,1,-1,png"])", {}},
        {R"("tex":["@,0,1,jpgc","@,1,3,pngc","@,2,-1,jpg"])", {"raw/@-0-1-9.jpgc", "raw/@-1-3-9.jpgc"}},
        {R"("tv":16,"tex":["@,0,0,pngc"])", {"pvr/@-0-0-9.pvrc"}, true},
        {R"("tv":17,"tex":["@,0,0,pngc"])", {"ETC2/@-0-0-9.ktxc"}, true},
        {R"("mipmapmax":9,"mipmapmin":8,"tex":["@,0,0,pngc"])", {"dds/@-0-0-8.ddsc"}, false, true},
        {R"("mipmapmax":8,"mipmapmin":8,"tex":["@,0,0,pngc"])", {"dds/@-0-0-8.ddsc"}, false, true},
    };
    int32_t id = 7000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ugt);
        // Index 0 serves "tv" 17 and index 1 serves "tv" 16. With etc2 off both lead to dds, so
        // the other rows do not depend on the choice.
        controller->m_TextureFolders[0] = UgtT(c.etc2 ? "ETC2/" : "dds/");
        controller->m_TextureFolders[1] = UgtT(c.etc2 ? "pvr/" : "dds/");
        controller->m_TextureExtensions[0] = UgtT(c.etc2 ? "ktx" : "dds");
        controller->m_TextureExtensions[1] = UgtT(c.etc2 ? "pvr" : "dds");
        lowBandwidth->S32_SetValue(c.low ? 1 : 0, 0);
        // Every case has an id of its own, from 7001 on, so its file names are new to the host and
        // no earlier download can answer for them.
        const std::string n = std::to_string(++id);
        std::string ugt = c.ugt;
        // Puts the id in place of each "@". The loop ends because the digits put in contain no
        // "@".
        for (size_t at; (at = ugt.find('@')) != std::string::npos;) ugt.replace(at, 1, n);
        // The record of requests grows through the whole test, so each case looks only at the part
        // added after this point.
        const size_t before = TextureRequests().size();
        SGS_Visual* v = Item(id, "{\"ugt\":{" + ugt + "}}");
        EMB_UserTexture* e = Embed(v);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Embed_IsValid(), 1);
        std::vector<std::string> expected;
        for (std::string r : c.requests)
        {
            for (size_t at; (at = r.find('@')) != std::string::npos;) r.replace(at, 1, n);
            expected.push_back(r);
        }
        EXPECT_EQ(e->UserTexture_GetTextureSet().TextureSet_GetCount(), int32_t(expected.size()));
        FrameUntil([&] { return TextureRequests().size() >= before + expected.size(); }, 30);
        // These frames let surplus requests show themselves. Where nothing is expected the wait
        // above ends at once, and without them an unwanted request could be missed.
        for (int i = 0; i < 5; ++i) Frame(false);
        // The downloads run side by side: the host sees them in any order.
        const std::vector<std::string> all = TextureRequests();
        std::vector<std::string> seen(all.begin() + long(before), all.end());
        std::sort(seen.begin(), seen.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected);
    }
    // The option is taken out of the global options before it is deleted, so it does not carry
    // over into other tests.
    lowBandwidth->Node_GetParent()->Node_ChildDetach(lowBandwidth);
    // The delete call takes the address of a DAB_Node pointer, so the node needs a variable of
    // that type.
    DAB_Node* drop = lowBandwidth;
    m_Factory.Factory_DeleteNode(&drop, 0, 1);
}

TEST_F(UserTextureWorld, EachArrivalShowsItsPictureAndReadyLatchesOnceAllHaveArrived)
{
    // Only the first of the two pictures is served. The second does not arrive, which shows that
    // one arrival is enough for a picture to be drawn.
    m_Server.serveFile("/tex/dds/5123-0-2-9.ddsc", UgtEnvelopedDds());
    SGS_Visual* v = Item(5123, R"({"ugt":{"tex":["5123,0,2,pngc","5123,4,1,pngc"]}})");
    EMB_UserTexture* e = Embed(v);
    ASSERT_NE(e, nullptr);
    SGA_TextureManager::TextureSet& set = e->UserTexture_GetTextureSet();
    ASSERT_EQ(set.TextureSet_GetCount(), 2);
    EXPECT_EQ(U8(set.m_Entries[0]->name), "5123-0-2-9.ddsc");
    EXPECT_EQ(U8(set.m_Entries[1]->name), "5123-4-1-9.ddsc");
    // The entry's value is the second number of its text, "5123,4,1,pngc", and not its place in
    // the set.
    EXPECT_EQ(U8(set.m_Entries[1]->value), "4");
    // Nothing has arrived yet: not ready, nothing collected.
    EXPECT_EQ(e->Embed_IsReady(), 0);
    CON_Array1D<SGA_Asset*> none;
    EXPECT_EQ(e->Embed_CollectAssets(none), 0);
    EXPECT_TRUE(FrameUntil([&] { return Shown(v) != nullptr; }));
    SGA_Texture* first = set.TextureSet_GetTextureAt(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->Texture_GetData(), nullptr);
    // The very texture loaded by the set's first asset is drawn, not a copy of it.
    EXPECT_EQ(Shown(v), first->Texture_GetData()->Data_GetLoadedTexture());
    CON_Array1D<SGA_Asset*> assets;

    m_Server.serveFile("/tex/dds/7777-0-0-9.ddsc", UgtEnvelopedDds());
    m_Server.serveFile("/tex/dds/7777-1-0-9.ddsc", UgtEnvelopedDds());
    SGS_Visual* both = Item(7777, R"({"ugt":{"tex":["7777,0,0,pngc","7777,1,0,pngc"]}})");
    EMB_UserTexture* ready = Embed(both);
    ASSERT_NE(ready, nullptr);
    // This item has both of its pictures served, since readiness needs every entry to have
    // arrived.
    EXPECT_TRUE(FrameUntil([&] { return ready->Embed_IsReady() == 1; }));
    EXPECT_NE(Shown(both), nullptr);
    EXPECT_EQ(ready->Embed_CollectAssets(assets), 2);
    ASSERT_EQ(assets.Array_GetCount(), 2);
    // The assets are collected from the last entry to the first.
    EXPECT_EQ(assets[0], ready->UserTexture_GetTextureSet().TextureSet_GetTextureAt(1));
    EXPECT_EQ(assets[1], ready->UserTexture_GetTextureSet().TextureSet_GetTextureAt(0));
    // Latched: an emptied set keeps the embed ready.
    ready->UserTexture_GetTextureSet().TextureSet_Clear();
    EXPECT_EQ(ready->Embed_IsReady(), 1);
}

TEST_F(UserTextureWorld, TagsReadLikeTheirNumbersAndEditsShowWhileUploadsAreLeft)
{
    // Leading spaces and a single other character are skipped and reading stops at the first
    // non-digit, so "  12ab" is 12. A minus counts directly before the digits in " -7", but "--3"
    // and "-x5" come out positive. Large numbers wrap at 32 bits: 4294967297 is 2^32 + 1 and gives
    // 1.
    const std::pair<const char16_t*, int32_t> tags[] = {
        {u" -7", -7}, {u"x7", 7}, {u"", 0}, {u"--3", 3}, {u"-x5", 5}, {u"  12ab", 12}, {u"4294967297", 1}};
    for (const auto& [tag, value] : tags)
        EXPECT_EQ(EMB_UserTexture::UserTexture_ParseTag(tag), value) << U8(UgtText(tag));

    const PIG_Bitmap32 picture = UgtBitmap(8, 8, {0, 255, 0, 255});
    // Version 0 already counts as one upload. With maxups 1 nothing is left and the edit is
    // refused; with maxups 2 below one upload is left and the edit is taken.
    EMB_UserTexture* spent = Embed(Item(5200, R"({"ugt":{"maxups":1,"tex":["5200,0,0,png"]}})"));
    ASSERT_NE(spent, nullptr);
    EXPECT_EQ(spent->UserTexture_SetBitmap(0, &picture), 0);
    SGS_Visual* v = Item(5201, R"({"ugt":{"maxups":2,"tex":["5201,0,0,png"]}})");
    EMB_UserTexture* open = Embed(v);
    ASSERT_NE(open, nullptr);
    // The set has one entry, so 0 is the only index accepted; 1 and -1 are refused without
    // changing anything.
    EXPECT_EQ(open->UserTexture_SetBitmap(1, &picture), 0);
    EXPECT_EQ(open->UserTexture_SetBitmap(-1, &picture), 0);
    EXPECT_EQ(open->UserTexture_SetBitmap(0, &picture), 1);
    DRE_Texture* shown = open->UserTexture_GetMeta().m_Textures[0].m_RenderTexture.Get();
    ASSERT_NE(shown, nullptr);
    // The edit is drawn at once, without waiting for a frame or a download.
    EXPECT_EQ(Shown(v), shown);
    // The tag tells the two apart: 1 where an upload is left, 0 where none is.
    EXPECT_EQ(open->Embed_GetTag(), 1);
    EXPECT_EQ(spent->Embed_GetTag(), 0);
}

TEST_F(UserTextureWorld, ItemsTemplatesAndOwnedItemsAnswerTheirPreviewAndCanUpload)
{
    SGD_Visual* data = MakeItem(u"with-prev", u"anim", u"frame", 5123);
    SGD_Object* item = ItemOf(data);
    // Starts at a value that no answer uses, as does the name below, so it shows that the call
    // wrote both outputs.
    int32_t canUpload = -1;
    UgtText name(u"x");
    // Version -1 means that nothing was uploaded yet, so the one upload allowed without "maxups"
    // is still open. "5123,3" names the preview file "5123-3.png".
    item->m_Meta = UgtT(R"({"ugt":{"prev":"5123,3","tex":["5123,0,-1,png"]}})");
    EXPECT_EQ(EMB_GetUserTextureSubmitter(item, canUpload, name), 1);
    EXPECT_EQ(canUpload, 1);
    EXPECT_EQ(U8(name), "5123-3.png");
    EXPECT_EQ(EMB_HasUserTexture(item), 1);
    // Version 0 uses up that one upload, and without "prev" the name is emptied. The call still
    // returns 1, because the section exists.
    item->m_Meta = UgtT(R"({"ugt":{"tex":["5123,0,0,png"]}})");
    EXPECT_EQ(EMB_GetUserTextureSubmitter(item, canUpload, name), 1);
    EXPECT_EQ(canUpload, 0);
    EXPECT_EQ(U8(name), "");
    item->m_Meta = UgtT(R"({"door":{}})");
    EXPECT_EQ(EMB_GetUserTextureSubmitter(item, canUpload, name), 0);
    EXPECT_EQ(EMB_HasUserTexture(item), 0);

    item->m_Meta = UgtT(R"({"ugt":{"prev":"5123,3","tex":["5123,0,-1,png"]}})");
    TST_GetPresenceView().findOwnedItem = [item](int32_t id) -> SGS_VisualItem*
    { return id == 5123 ? item : nullptr; };
    EXPECT_EQ(EMB_GetUserTextureSubmitterById(5123, canUpload, name), 1);
    EXPECT_EQ(U8(name), "5123-3.png");
    EXPECT_EQ(EMB_GetUserTextureSubmitterById(-5, canUpload, name), 0);
    EXPECT_EQ(EMB_GetUserTextureSubmitterById(77, canUpload, name), 0);
    // A failed lookup also resets both outputs, so nothing of the earlier answer for item 5123 is
    // left in them.
    EXPECT_EQ(canUpload, 0);
    EXPECT_EQ(U8(name), "");

    SGD_ObjectTemplate shopTemplate;
    // Version 1 counts as two uploads, so maxups 3 leaves one.
    shopTemplate.m_Meta = UgtT(R"({"ugt":{"prev":"9,1","maxups":3,"tex":["9,0,1,png"]}})");
    EXPECT_EQ(EMB_GetTemplateUserTextureSubmitter(&shopTemplate, canUpload, name), 1);
    EXPECT_EQ(canUpload, 1);
    EXPECT_EQ(U8(name), "9-1.png");
    shopTemplate.m_Meta = UgtText();
    EXPECT_EQ(EMB_GetTemplateUserTextureSubmitter(&shopTemplate, canUpload, name), 0);
}

// ---- submissions ----

TEST_F(UserTextureWorld, SubmissionRequestsTakeOnePictureFormatAndOneSubmitterPerItem)
{
    SGS_Visual* v = Item(5300, R"({"ugt":{"maxups":2,"tex":["5300,0,0,png"]}})");
    EMB_UserTexture* e = Embed(v);
    ASSERT_NE(e, nullptr);
    // A refused format must not leave a submitter behind.
    EXPECT_EQ(e->UserTexture_RequestSubmission(u"gif", -1), 0);
    EXPECT_EQ(Submitter(5300), nullptr);
    // The format is compared without regard to case, and -1 stands for the embed's own item.
    EXPECT_EQ(e->UserTexture_RequestSubmission(u"PNG", -1), 1);
    ASSERT_NE(Submitter(5300), nullptr);
    // A submitter for this item exists already, so a second request is refused, even with another
    // valid format.
    EXPECT_EQ(e->UserTexture_RequestSubmission(u"jpg", -1), 0);
    // Confirm and cancel reach the submitter also without an embed.
    EXPECT_EQ(EMB_UserTexture::UserTexture_ConfirmSubmission(nullptr, -1), 0);
    EXPECT_EQ(EMB_UserTexture::UserTexture_ConfirmSubmission(nullptr, 5300), 0); // no preview yet: deleted
    EXPECT_EQ(Submitter(5300), nullptr);
    EXPECT_EQ(e->UserTexture_RequestSubmission(u"jpg", 5300), 1);
    EXPECT_EQ(EMB_UserTexture::UserTexture_CancelSubmission(nullptr, 5300), 1);
    // The first cancel has deleted the submitter, so the second finds nothing.
    EXPECT_EQ(EMB_UserTexture::UserTexture_CancelSubmission(nullptr, 5300), 0);
    EXPECT_EQ(e->UserTexture_CancelSubmission(-1), 0);

    // An embed without a "ugt" section starts nothing.
    EMB_UserTexture loose;
    EXPECT_EQ(loose.UserTexture_RequestSubmission(u"png", 5), 0);
}

TEST_F(UserTextureWorld, ASubmissionRunsFromTheScreenshotThroughItsUploadsToTheNewMeta)
{
    EMB_UserTextureSubmitter* s = PreviewedSubmission(5123);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"requested 5123-3 5123 4"}));
    // Ready means that the screenshot was read and the preview made from it; nothing has been
    // uploaded so far.
    EXPECT_EQ(s->UserTextureSubmitter_IsReady(), 1);
    PIG_Bitmap32 preview;
    // The preview has a fixed size of 120 x 120, although the shot was 64 x 48.
    ASSERT_EQ(PIG_LoadFileToBitmap(MOS_FileName(UgtT((m_Pictures / "5123-3.png").string())), preview, 0,
                                   PIG_Picture::NO_PIXEL_LIMIT, 0),
              1);
    EXPECT_EQ(preview.Bitmap_GetWidth(), 120);
    EXPECT_EQ(preview.Bitmap_GetHeight(), 120);

    ASSERT_EQ(EMB_UserTexture::UserTexture_ConfirmSubmission(nullptr, 5123), 1);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"start 5123"}));
    // Confirming writes the edited picture twice, plain and enveloped, as entry 0, version 1,
    // level 9. The preview and the screenshot were there before.
    EXPECT_EQ(PictureFiles(),
              (std::vector<std::string>{"5123-0-1-9.png", "5123-0-1-9.pngc", "5123-3.png", "5123-3.tga"}));
    // The enveloped file starts with the envelope's own bytes, while the plain one carries the
    // letters "PNG" at bytes 1 to 3 of the normal PNG signature.
    EXPECT_EQ(UgtReadFile(m_Pictures / "5123-0-1-9.pngc").substr(0, 8), "qx-64738");
    EXPECT_EQ(UgtReadFile(m_Pictures / "5123-0-1-9.png").substr(1, 3), "PNG");
    // The plain picture went to the verification; the enveloped one waits.
    EXPECT_EQ(m_Uploads, (std::vector<std::string>{"xfer 5123-0-1-9.png"}));
    ASSERT_EQ(s->UserTextureSubmitter_GetPendingFiles().size(), 1u);
    EXPECT_EQ(U8(s->UserTextureSubmitter_GetPendingFiles()[0].FileName_GetName()), "5123-0-1-9");
    EXPECT_EQ(U8(s->UserTextureSubmitter_GetPendingFiles()[0].FileName_GetExtension()), ".pngc");

    m_Ui.TextureVerifySuccess.Event_Fire(999); // another item's
    EXPECT_TRUE(m_Events.Take().empty());
    m_Ui.TextureVerifySuccess.Event_Fire(5123);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"start 5123"}));
    // The preview is uploaded first; the enveloped picture stays pending until that upload has
    // succeeded.
    ASSERT_EQ(s->UserTextureSubmitter_GetPendingFiles().size(), 1u);
    EXPECT_EQ(m_Uploads.back(), "texture 5123-3.png");
    // Both texts are parsed and written again before they are compared, so differences in spacing
    // do not matter. Against the meta of the start, the preview went from 2 to 3, the version from
    // 0 to 1 and the format from png to pngc, and approved is false until the server says
    // otherwise.
    JSN_Json submitted;
    ASSERT_TRUE(submitted.Json_ReadFromString(MOS_StringTemp(s->UserTextureSubmitter_GetMetaText()), 0));
    JSN_Json expected;
    ASSERT_TRUE(expected.Json_ReadFromString(
        MOS_StringTemp(UgtT(std::string(R"({"ugt":{"prev":"5123,3","col":[255,255,255,0],"maxups":2,)") +
                            R"("mipmapmin":8,"mipmapmax":9,"approved":false,"tex":["5123,0,1,pngc"]}})")),
        0));
    EXPECT_EQ(U8(submitted.Json_WriteToString(0)), U8(expected.Json_WriteToString(0)));

    // The first success releases the pending picture, but the web is not told yet: it hears of the
    // submission only when the last upload is done.
    m_Ui.TextureUploadSuccess.Event_Fire(5123, 11, UgtText(u"policy-1"));
    EXPECT_TRUE(s->UserTextureSubmitter_GetPendingFiles().empty());
    EXPECT_EQ(m_Uploads, (std::vector<std::string>{"xfer 5123-0-1-9.png", "texture 5123-3.png",
                                                   "texture 5123-0-1-9.pngc"}));
    EXPECT_TRUE(m_Web.empty());
    m_Ui.TextureUploadSuccess.Event_Fire(5123, 12, UgtText(u"policy-2"));
    // The number and the policy come from the last upload, not from the first.
    EXPECT_EQ(m_Web, (std::vector<std::string>{"5123 12 policy-2"}));
    EXPECT_EQ(m_WebMeta, U8(s->UserTextureSubmitter_GetMetaText()));
    // A reply with text does not end the submission; the submitter stays and waits for the item's
    // new meta.
    m_Finish.Event_Fire(5123, UgtText(u"{\"ok\":1}"));
    ASSERT_EQ(Submitter(5123), s);

    // The server's new meta ends it; an item placed in a room asks for no "visu".
    auto* item = static_cast<SGD_Object*>(s->UserTextureSubmitter_GetItem()->VisualItem_GetNode());
    item->Object_SetMetaText(UgtT(m_WebMeta));
    EXPECT_EQ(Submitter(5123), nullptr);
    EXPECT_EQ(m_Visu, 0);
    // The submitter removes the files it wrote, the preview included. The screenshot is not one of
    // them and stays.
    EXPECT_EQ(PictureFiles(), (std::vector<std::string>{"5123-3.tga"}));
    EXPECT_TRUE(m_Events.Take().empty());

    // A worn item's submission asks for "visu" once at its end.
    EMB_UserTextureSubmitter* worn = PreviewedSubmission(5125, 3);
    ASSERT_NE(worn, nullptr);
    ASSERT_EQ(EMB_UserTexture::UserTexture_ConfirmSubmission(nullptr, 5125), 1);
    m_Ui.TextureVerifySuccess.Event_Fire(5125);
    m_Ui.TextureUploadSuccess.Event_Fire(5125, 1, UgtText(u"p"));
    m_Ui.TextureUploadSuccess.Event_Fire(5125, 2, UgtText(u"p"));
    // The new meta need not match the submitted one: here an empty section ends the submission
    // just as well.
    static_cast<SGD_Object*>(worn->UserTextureSubmitter_GetItem()->VisualItem_GetNode())
        ->Object_SetMetaText(UgtT(R"({"ugt":{}})"));
    EXPECT_EQ(m_Visu, 1);
    EXPECT_EQ(Submitter(5125), nullptr);
}

TEST_F(UserTextureWorld, ARestartWithUnchangedTextsLoadsThePicturesAgain)
{
    m_Server.serveFile("/tex/dds/5400-0-0-9.ddsc", UgtEnvelopedDds());
    SGS_Visual* v = Item(5400, R"({"ugt":{"tex":["5400,0,0,pngc"]}})");
    EMB_UserTexture* e = Embed(v);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(FrameUntil([&] { return Shown(v) != nullptr; }));
    // Starting again rebuilds the set instead of adding to it: one entry in the meta still gives a
    // count of 1.
    EXPECT_EQ(e->Embed_Start(), 1);
    EXPECT_EQ(e->Embed_IsValid(), 1);
    EXPECT_EQ(e->UserTexture_GetTextureSet().TextureSet_GetCount(), 1);
    EXPECT_TRUE(FrameUntil([&] { return Shown(v) != nullptr; }));
    // The section gone: the pictures are taken off and the embed is no longer valid.
    ItemOf(v)->m_Meta = UgtT(R"({"door":{"id":3}})");
    // Writing m_Meta directly tells nobody; the embed sees the missing section only when it is
    // started again.
    EXPECT_EQ(e->Embed_Start(), 0);
    EXPECT_EQ(e->Embed_IsValid(), 0);
    EXPECT_EQ(e->UserTexture_GetTextureSet().TextureSet_GetCount(), 0);
    EXPECT_EQ(Shown(v), nullptr);
}

TEST_F(UserTextureWorld, PreviewsAreFittedCentredAndLevelsFollowTheFirstPicture)
{
    const PIG_Color::BGRA_U8 c{1, 2, 3, 255};
    // A shot is shrunk to fit 120 x 120 but not enlarged, and then centred. 640 x 480 becomes 120
    // x 90 with (120 - 90) / 2 = 15 empty rows above; 100 x 60 keeps its size at (10, 30).
    const struct
    {
        int32_t w, h;
        int32_t left, top, width, height;
    } previews[] = {{640, 480, 0, 15, 120, 90}, {100, 60, 10, 30, 100, 60}, {120, 120, 0, 0, 120, 120}};
    for (const auto& p : previews)
    {
        SCOPED_TRACE(std::to_string(p.w) + " x " + std::to_string(p.h));
        PIG_Bitmap32 shot = UgtBitmap(p.w, p.h, c), out;
        EMB_UserTextureSubmitter::UserTextureSubmitter_MakePreview(shot, out);
        ASSERT_EQ(out.Bitmap_GetWidth(), 120);
        ASSERT_EQ(out.Bitmap_GetHeight(), 120);
        // Counted instead of checked one by one, so a fault gives a single message and not up to
        // 14400 of them.
        int32_t painted = 0, wrong = 0;
        for (int32_t y = 0; y < 120; ++y)
            for (int32_t x = 0; x < 120; ++x)
            {
                const bool inside = x >= p.left && x < p.left + p.width && y >= p.top && y < p.top + p.height;
                const PIG_Color::BGRA_U8& px = out.Bitmap_At(x, y);
                // Resampling may round a channel by one.
                const bool isColour = px.a >= 254 && px.b <= c.b && px.r >= c.r - 1 && px.r <= c.r;
                // Outside the picture a pixel must be fully transparent as well as black.
                const bool isEmpty = px.b == 0 && px.g == 0 && px.r == 0 && px.a == 0;
                painted += inside && isColour ? 1 : 0;
                // A pixel is wrong when it lies inside without the colour or outside without being
                // empty.
                wrong += inside ? (isColour ? 0 : 1) : (isEmpty ? 0 : 1);
            }
        EXPECT_EQ(painted, p.width * p.height);
        EXPECT_EQ(wrong, 0);
    }
    // The level is the base 2 logarithm of the width, rounded down: 300 lies between 256 and 512
    // and gives 8. A width of 0 or less gives -1.
    const std::pair<int32_t, int32_t> levels[] = {{1, 0}, {256, 8}, {512, 9}, {300, 8}, {0, -1}, {-1, -1}};
    for (const auto& [width, level] : levels)
        EXPECT_EQ(EMB_UserTextureSubmitter::UserTextureSubmitter_GetLevel(width), level) << width;

    // A shot that was not taken leaves the submitter waiting; a first entry without a picture
    // submits nothing.
    EMB_UserTexture* e = Embed(Item(5500, R"({"ugt":{"maxups":2,"tex":["5500,0,0,png"]}})"));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->UserTexture_RequestSubmission(u"png", -1), 1);
    // The event reports a failure, but the file is written all the same, and the second attempt
    // below uses it.
    ShootScreen("5500-0.tga", 32, 32, 0);
    ASSERT_NE(Submitter(5500), nullptr);
    EXPECT_EQ(Submitter(5500)->UserTextureSubmitter_IsReady(), 0);
    EXPECT_EQ(Submitter(5500)->UserTextureSubmitter_Submit(), 0);
    // Frees the item's one submitter place for the next request.
    EXPECT_EQ(EMB_UserTexture::UserTexture_CancelSubmission(e, -1), 1);
    ASSERT_EQ(e->UserTexture_RequestSubmission(u"png", -1), 1);
    m_Scene->SceneScreenShotEvent.Event_Fire(1, MOS_FileName(UgtT((m_Pictures / "5500-0.tga").string())),
                                             nullptr);
    ASSERT_NE(Submitter(5500), nullptr);
    // The preview alone makes it ready. That the entry holds no edited picture comes out only on
    // confirming, which then deletes the submitter without an upload event.
    EXPECT_EQ(Submitter(5500)->UserTextureSubmitter_IsReady(), 1);
    EXPECT_EQ(EMB_UserTexture::UserTexture_ConfirmSubmission(e, -1), 0);
    EXPECT_EQ(Submitter(5500), nullptr);
    EXPECT_TRUE(m_Events.Take().empty());
    // A screenshot file that cannot be read ends the submitter silently.
    ASSERT_EQ(e->UserTexture_RequestSubmission(u"png", -1), 1);
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // event makes the submitter read it.
    std::ofstream(m_Pictures / "5500-broken.tga") << "not a picture";
    m_Scene->SceneScreenShotEvent.Event_Fire(1, MOS_FileName(UgtT((m_Pictures / "5500-broken.tga").string())),
                                             nullptr);
    EXPECT_EQ(Submitter(5500), nullptr);
    EXPECT_TRUE(m_Events.Take().empty());
}

TEST_F(UserTextureWorld, FailuresEndTheSubmissionAndRemoveEveryFileItWrote)
{
    // The point at which a submission goes wrong, in the order in which a submission reaches these
    // points.
    enum Step
    {
        VERIFY_FAILURE,
        PREVIEW_CHANGED,
        UPLOAD_FAILURE,
        EMPTY_FINISH,
    };
    const struct
    {
        const char* name;
        Step step;
    } cases[] = {{"verification failure", VERIFY_FAILURE},
                 {"preview changed on disk", PREVIEW_CHANGED},
                 {"upload failure", UPLOAD_FAILURE},
                 {"empty finish reply", EMPTY_FINISH}};
    int32_t id = 6000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++id;
        const std::string n = std::to_string(id);
        ASSERT_NE(PreviewedSubmission(id), nullptr);
        ASSERT_EQ(EMB_UserTexture::UserTexture_ConfirmSubmission(nullptr, id), 1);
        // Drops the request and start events, so that what is read later comes from the answers.
        m_Events.Take();
        // Other items' answers change nothing.
        m_Ui.TextureVerifyFailure.Event_Fire(id + 1000);
        m_Ui.TextureUploadFailure.Event_Fire(id + 1000);
        m_Finish.Event_Fire(uint64_t(id + 1000), UgtText());
        ASSERT_NE(Submitter(id), nullptr);
        switch (c.step)
        {
        case VERIFY_FAILURE:
            m_Ui.TextureVerifyFailure.Event_Fire(id);
            break;
        case PREVIEW_CHANGED:
            // One byte more makes the preview differ from the one that was made. This is noticed
            // when the verification succeeds and the preview's turn to be uploaded comes.
            std::ofstream(m_Pictures / (n + "-3.png"), std::ios::app) << "x";
            m_Ui.TextureVerifySuccess.Event_Fire(id);
            break;
        case UPLOAD_FAILURE:
            m_Ui.TextureVerifySuccess.Event_Fire(id);
            m_Ui.TextureUploadFailure.Event_Fire(id);
            break;
        // Everything was uploaded; just the final reply is empty, and that alone counts as a
        // failure.
        case EMPTY_FINISH:
            m_Ui.TextureVerifySuccess.Event_Fire(id);
            m_Ui.TextureUploadSuccess.Event_Fire(id, 1, UgtText(u"p"));
            m_Ui.TextureUploadSuccess.Event_Fire(id, 2, UgtText(u"p"));
            m_Finish.Event_Fire(uint64_t(id), UgtText());
            break;
        }
        std::vector<std::string> events = m_Events.Take();
        // Has to stop the test here, since back() on an empty vector is undefined.
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "failure " + n);
        EXPECT_EQ(Submitter(id), nullptr);
        // Screenshots of earlier cases are still in the folder, so only files that begin with this
        // item's id are looked at.
        std::vector<std::string> left;
        for (const std::string& f : PictureFiles())
            if (f.rfind(n + "-", 0) == 0) left.push_back(f);
        // The preview goes with the submitter only once the verification has queued it.
        std::vector<std::string> expected = {n + "-3.tga"};
        // Put in front because the listing is sorted and ".png" comes before ".tga".
        if (c.step == VERIFY_FAILURE || c.step == PREVIEW_CHANGED)
            expected.insert(expected.begin(), n + "-3.png");
        EXPECT_EQ(left, expected);
    }
}

TEST_F(UserTextureWorld, HostileSectionsStayBoundedAndNoTextOfTheMetaReachesAPath)
{
    // The same entry 100000 times must lead to one single request.
    std::string many = R"({"ugt":{"tex":[)";
    for (int i = 0; i < 100000; ++i) many += std::string(i ? "," : "") + R"("7300,0,0,pngc")";
    many += "]}}";
    const std::string format(1024, 'x');
    // Numbers are taken as they are up to both ends of 32 bits, and a negative version is skipped
    // even at the lowest end, so item 7301 asks once. The format text is not copied into the name:
    // "../x" still gives a plain .ddsc file. With mipmapmax at the lowest value the level is
    // simply written out as that number.
    const struct
    {
        int32_t id;
        std::string meta;
        std::vector<std::string> requests;
    } cases[] = {
        {7300, many, {"dds/7300-0-0-9.ddsc"}},
        {7301,
         R"({"ugt":{"tex":["7301,-2147483648,2147483647,pngc","7301,2147483647,-2147483648,png"]}})",
         {"dds/7301--2147483648-2147483647-9.ddsc"}},
        {7302, R"({"ugt":{"tex":["7302,0,0,../..\\/)" + format + R"("]}})", {"dds/7302-0-0-9.ddsc"}},
        {7303,
         R"({"ugt":{"mipmapmax":-2147483648,"mipmapmin":2147483647,"tex":["7303,0,0,../x"]}})",
         {"dds/7303-0-0--2147483648.ddsc"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const size_t before = TextureRequests().size();
        EMB_UserTexture* e = Embed(Item(c.id, c.meta));
        ASSERT_NE(e, nullptr);
        FrameUntil([&] { return TextureRequests().size() >= before + c.requests.size(); }, 30);
        const std::vector<std::string> all = TextureRequests();
        // Compared without sorting, as each case expects exactly one request.
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()), c.requests);
    }

    // Previews numbered at both ends, and a submission whose version wraps: every file lies in
    // the pictures folder and is named by numbers only.
    const std::pair<const char*, const char*> prevs[] = {{"-1", "7310-0"},
                                                         {"2147483647", "7311--2147483648"}};
    int32_t id = 7310;
    for (const auto& [prev, shot] : prevs)
    {
        const std::string n = std::to_string(id);
        EMB_UserTexture* e =
            Embed(Item(id, R"({"ugt":{"prev":")" + n + "," + prev + R"(","maxups":-2147483648,"tex":[")" + n +
                               R"(,0,-2147483648,../../evil"]}})"));
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->UserTexture_RequestSubmission(u"jpg", -1), 1);
        EXPECT_EQ(U8(Submitter(id)->UserTextureSubmitter_GetScreenShotFile().FileName_GetName()), shot);
        EXPECT_EQ(EMB_UserTexture::UserTexture_CancelSubmission(e, -1), 1);
        ++id;
    }
    const std::vector<std::string> before = PictureFiles();
    EMB_UserTextureSubmitter* s = PreviewedSubmission(7320);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(EMB_UserTexture::UserTexture_ConfirmSubmission(nullptr, 7320), 1);
    // Files made by the submission must lie beside the screenshot, that is directly in the
    // pictures folder.
    for (const MOS_FileName& f : s->UserTextureSubmitter_GetWrittenFiles())
        EXPECT_EQ(U8(f.FileName_GetDirectory()),
                  U8(s->UserTextureSubmitter_GetScreenShotFile().FileName_GetDirectory()));
    // Replies that are not what they should be end it like any failure.
    m_Ui.TextureVerifySuccess.Event_Fire(7320);
    // Number and policy are not examined: -1 and a text that is no JSON count as a normal upload
    // success and release the next file.
    m_Ui.TextureUploadSuccess.Event_Fire(7320, -1, UgtText(u"<html>not json</html>"));
    m_Ui.TextureUploadSuccess.Event_Fire(7320, std::numeric_limits<int32_t>::min(), UgtText(u"&=#%"));
    // Both values of the last upload are passed on unchanged, even the lowest number and the
    // special characters.
    EXPECT_EQ(m_Web.back(), "7320 -2147483648 &=#%");
    // Any text that is not empty counts as a reply, so the submitter is still there afterwards;
    // the empty one below ends it.
    m_Finish.Event_Fire(uint64_t(7320), UgtText(u"<html>"));
    ASSERT_EQ(Submitter(7320), s);
    m_Finish.Event_Fire(uint64_t(7320), UgtText());
    EXPECT_EQ(Submitter(7320), nullptr);
}

TEST_F(UserTextureWorld, TheWearersCopyShowsTheEditUntilTheCameraMovesAndThenItsOwnPictures)
{
    m_Assets->UseKind(u"SGA_Avatar", u"avatar", SGA_Asset::KIND_AVATAR, m_Server.url("/item/"));
    Serve("wearer",
          {{"m.msh", mesh_builders::MeshText()}, {"m.slt", VisualSlot(0, "coat", "rc", "0, 0, 1")}});
    // The garment has the same special picture as the frame, so one item can be shown both by a
    // visual in the room and by the copy on the wearer.
    ServePlain("shirt-01", "[specialtexture]\n{\npicture = \"photo.png\"\n}\n");
    m_Server.serveFile("/tex/dds/8800-0-0-9.ddsc", UgtEnvelopedDds());
    const std::string meta = R"({"ugt":{"maxups":2,"tex":["8800,0,0,pngc"]}})";

    auto* data = static_cast<SGD_Visual*>(m_Factory.Node_Create(u"SGD_Visual", u"8", 0));
    ASSERT_NE(data, nullptr);
    data->m_AssetName = MOS_StringTemp(u"wearer");
    data->m_OwnerId = 8;
    m_DataNodes.push_back(data);
    auto* user = m_Scene->CreateMember<SGS_User>(u"wearer", nullptr, 0);
    ASSERT_NE(user, nullptr);
    user->Visual_SetData(data, 2, 0);
    user->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
    user->User_ConnectAttachmentEvents();
    ASSERT_TRUE(LoadFor(user));
    // The user is marked as activated and its slots are built before the coat is attached, so the
    // attachment finds a slot to go to.
    user->User_SetUserFlags(user->User_GetUserFlags() | SGS_User::UF_ACTIVATED);
    user->User_BuildSlots();
    // Attaches item 8800 with the same meta as the frame below. The shared id is what links the
    // worn copy to the edited item.
    data->Visual_SetAttachment(MOS_StringTemp(u"coat"), 8800, MOS_StringTemp(UgtT(meta)), MOS_StringTemp(),
                               MOS_StringTemp(u"shirt-01"));
    user->User_ApplyAttachmentChanges();
    SGS_Visual* worn = nullptr;
    // Waits until the copy draws its downloaded picture, so that "own" below is a real texture to
    // compare with later.
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            worn = user->User_GetSlots().Slots_FindWornVisualByItemId(8800);
            return worn && Embed(worn) && Shown(worn) != nullptr;
        }));
    EMB_UserTexture* copy = Embed(worn);
    DRE_Texture* own = Shown(worn);

    SGS_Visual* v = Item(8800, meta);
    EMB_UserTexture* e = Embed(v);
    ASSERT_NE(e, nullptr);
    // The user and the editing mark are set before the picture, so that setting the picture
    // reaches the worn copy as well.
    e->UserTexture_SetUser(user);
    e->UserTexture_SetEditing(1);
    const PIG_Bitmap32 picture = UgtBitmap(16, 16, {0, 255, 0, 255});
    ASSERT_EQ(e->UserTexture_SetBitmap(0, &picture), 1);
    DRE_Texture* edited = e->UserTexture_GetMeta().m_Textures[0].m_RenderTexture.Get();
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(Shown(v), edited);
    // One edit, one texture: the frame and the worn copy draw the same object.
    EXPECT_EQ(Shown(worn), edited);

    // The camera starts moving: the copy loads its own pictures again; it stops: the edit is back.
    m_Scene->CameraActionOnOff.Event_Fire(1);
    // Null is ruled out too, because the copy may draw nothing for a while between dropping the
    // edit and showing its own picture.
    EXPECT_TRUE(FrameUntil([&] { return Shown(worn) != nullptr && Shown(worn) != edited; }));
    // The reload ends with the same texture object as before the edit.
    EXPECT_EQ(Shown(worn), own);
    EXPECT_EQ(copy->Embed_IsValid(), 1);
    m_Scene->CameraActionOnOff.Event_Fire(0);
    // The edit returns within the event itself; no frame has to pass.
    EXPECT_EQ(Shown(worn), edited);
    // Without the editing mark the copy is left alone.
    e->UserTexture_SetEditing(0);
    m_Scene->CameraActionOnOff.Event_Fire(1);
    // With the mark off the start of a camera move no longer makes the copy reload, so it keeps
    // the edit it had.
    EXPECT_EQ(Shown(worn), edited);
    // Unties the embed from the user before the scene is taken down.
    e->UserTexture_SetUser(nullptr);
}
