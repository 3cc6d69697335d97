// The image editor window on its layout from data.big, in a stepped room scene on Mesa, bound to a
// frame item whose user-texture embed is real: start and tabs, the tools and their input, the crop
// frame, the colour controls, pictures from the file dialog and from drops, the live texture and
// the apply road, and hostile input. The whole road draws the item on Mesa and reads its pixels
// back, and the texture's upload reaches a loopback web API and storage host.
#include "scene/avatar/visual_world.h"
#include "scene/start_scene_world.h"

#include "application/src/application_main/sgb_web_requester.h"
#include "asset/sga_file_uploader.h"
#include "net/net_web_request_thread.h"
#include "port/kernel/kernel_files.h"
#include "render/material/dob_illumination.h"
#include "render/material/dob_light.h"
#include "render/material/dob_screen.h"
#include "render/material/dob_transformation.h"
#include "render/scene/ren_frame.h"
#include "support/data_big_depot.h"
#include "support/net_test_servers.h"
#include "support/scene_host_stand_ins.h"
#include "support/web_requests_stand_in.h"
#include "support/web_root.h"
#include "window/vis_render_host.h"

#include "data/dab_value.h"
#include "files/mos_pack_file.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/png_test_util.h"
#include "platform/os_global_events.h"
#include "platform/os_input_message.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_dialogs.h"
#include "render/dre_substitution.h"
#include "presence/sgd_object.h"
#include "protocol/connection_test_support.h"
#include "scene/embeds/emb_back_ground.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_user_texture.h"
#include "scene/embeds/emb_user_texture_submitter.h"
#include "scene/sgs_scene_controller.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "ui/ui_text_support.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_choice.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_state_animator.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_device.h"
#include "ui/usi_node_window.h"
#include "window/vis_app_window_winos.h"
#include "window/vis_viewport.h"
#include "windows/editors/image/sgs_image_editor.h"
#include "windows/editors/image/sgs_image_editor_engine.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace image_editor_test
{
using Text = MOS_StringT<24, 1>;
using BGRA = PIG_Color::BGRA_U8;
using E = USI_InputEvent;

constexpr float kPi = 3.14159265f;
const BGRA kRed{0, 0, 255, 255};
const BGRA kBlue{255, 0, 0, 255};

Text T(const std::string& s)
{
    return W(s);
}

// The interface controller's picture format errors, counted.
class FormatErrors : public RTTI_Node
{
public:
    void On(const EVS_RecordT<>&) { ++count; }
    int count = 0;
    EVS_HandlerTemplate<FormatErrors> handler;
};

class ClosedWatch : public RTTI_Node
{
public:
    void On(const EVS_RecordT<>&) { ++count; }
    void OnUpload(const EVS_RecordT<int32_t>& r) { uploads.push_back(r.Arg<0>()); }
    int count = 0;
    std::vector<int32_t> uploads;
    EVS_HandlerTemplate<ClosedWatch> handler;
    EVS_HandlerTemplate<ClosedWatch> uploadHandler;
};

// The dialog of the desktop port, answered at once with the path the test sets.
std::u16string g_DialogPath;
bool g_DialogConfirms = true;
int g_DialogCalls = 0;
bool AnswerDialog(const port::desktop::FileDialogRequest&, port::desktop::FileDialogResult& result)
{
    ++g_DialogCalls;
    result.path = g_DialogPath;
    return g_DialogConfirms;
}

class ImageEditorWorld : public VisualWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(VisualWorld::SetUp());
        ASSERT_TRUE(ui_test::MountDataBig());
        // Above the platform object's switches, which the asset side installed.
        m_EditorSwitches = std::make_unique<SwitchTable>();
        m_EditorSwitches->m_Values["-SGS_ImageEditor"] = "e,w";
        SGS_ImageEditor::GetStaticClass()->Class_ReadLogSwitch();
        m_Factory.Factory_RegisterClass<SGS_ImageEditor>();
        m_Assets->UseKind(u"SGA_Texture", u"texture", SGA_Asset::KIND_TEXTURE, m_Server.url("/tex/"));
        ServePlain("frame", "[specialtexture]\n{\npicture = \"photo.png\"\n}\n");
        TST_GetUiHost().interfaceController = [this] { return &m_Ui; };
        EVS_Connect(m_Ui.UGTItemFileFormatError, &m_Ui, &m_Errors, m_Errors.handler, &FormatErrors::On);
        port::desktop::SetFileDialogFunction(&AnswerDialog);
        g_DialogCalls = 0;
        m_Files = std::filesystem::temp_directory_path() / ("tarvo_image_editor_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Files);
        m_Wide = WritePicture("wide.png", 1024, 512, [](int x, int) { return x < 512 ? kRed : kBlue; });
        // The item's submitter writes into the pictures folder and asks the uploader.
        SGA_AssetController* controller = m_Assets->Controller();
        m_Submissions = m_Factory.Node_Create(u"dab_node", u"texturesubmitter", 0);
        controller->Node_ChildAttach(m_Submissions);
        controller->Node_ChildAttach(m_Factory.Node_Create(u"SGA_FileUploader", u"fileuploader", 0));
        SGA_AssetServices& services = SGA_GetAssetServices();
        services.interfaceController = &m_Ui;
        m_WebRequests.sender = &m_Ui;
        EVS_Connect(m_Ui.UGTItemUploadStart, &m_Ui, &m_Closed, m_Closed.uploadHandler, &ClosedWatch::OnUpload);
        std::string folder = U8(OS_GetInstance()->OS_GetDataStorageLocation(1).FileName_GetFullName());
        std::replace(folder.begin(), folder.end(), '\\', '/');
        m_Pictures = std::filesystem::path(folder).lexically_normal();
        std::filesystem::create_directories(m_Pictures);
    }
    void TearDown() override
    {
        m_Errors.handler.Handler_DisconnectAll();
        m_Closed.handler.Handler_DisconnectAll();
        m_Closed.uploadHandler.Handler_DisconnectAll();
        if (m_Submissions) m_Factory.Factory_DeleteNode(&m_Submissions, 1, 1);
        m_EditorSwitches.reset();
        m_Factory.Factory_GarbageCollect();
        SGA_GetAssetServices().interfaceController = nullptr;
        port::desktop::SetFileDialogFunction(nullptr);
        TST_GetUiHost().interfaceController = nullptr;
        TST_GetBackground().backgroundHandlePick = nullptr;
        TstClearWebRoot(m_WebRoot, m_Requester);
        VisualWorld::TearDown();
        if (m_Drawing)
        {
            REN_SetWindowHost(nullptr);
            DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        }
        test_data_big::DeleteDepots();
        std::error_code ignored;
        std::filesystem::remove_all(m_Files, ignored);
        std::filesystem::remove_all(m_Pictures, ignored);
    }

    template <class F> std::string WritePicture(const std::string& name, int w, int h, F colour)
    {
        std::vector<BGRA> pixels(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels[size_t(y) * size_t(w) + size_t(x)] = colour(x, y);
        const std::vector<uint8_t> png = EncodePNG(uint32_t(w), uint32_t(h), PNG_FORMAT_BGRA, pixels.data());
        return WriteFile(name, std::string(png.begin(), png.end()));
    }
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path p = m_Files / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    SGS_ImageEditor* MakeEditor()
    {
        auto* editor = static_cast<SGS_ImageEditor*>(
            m_Scene->Scene_CreateMember(u"SGS_ImageEditor", u"0", m_Scene->Scene_GetMemberNode()));
        EXPECT_TRUE(RTTI_IsKindOf(editor, SGS_ImageEditor::GetStaticClass()));
        if (!RTTI_IsKindOf(editor, SGS_ImageEditor::GetStaticClass())) return nullptr;
        auto* usi = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 1));
        usi->Value_SetCount(1);
        usi->String_SetValue(MOS_StringTemp(u"gui/imageeditor.usi"), 0);
        editor->Node_ChildAttach(usi);
        editor->ImageEditor_Start({0, 0});
        EXPECT_NE(editor->Menu_GetWindow(), nullptr);
        EVS_Connect(editor->ImageEditorClosed, editor, &m_Closed, m_Closed.handler, &ClosedWatch::On);
        m_Editor = editor;
        return editor;
    }
    // A loaded frame item with one editable texture entry and the meta's "ugt" members.
    SGS_Visual* Item(int32_t id, const std::string& extra = "", const std::string& more = "")
    {
        const std::string n = std::to_string(id);
        const Text name = T("frame-" + n);
        SGD_Visual* data = MakeItem(name.StringMemory_GetText(), u"anim", u"frame", id);
        auto* item = static_cast<SGD_Object*>(data->Node_GetParent());
        item->m_Meta = T(R"({"ugt":{"prev":")" + n + R"(,2","maxups":2,)" + extra + R"("tex":[")" + n +
                         R"(,0,0,png"]})" + more + "}");
        item->m_Acp = 4;
        SGS_Visual* v = MakeVisual(name.StringMemory_GetText());
        v->Visual_SetData(data, 1, 0);
        v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        EXPECT_TRUE(LoadFor(v));
        return v;
    }
    static EMB_UserTexture* Embed(SGS_Visual* v)
    {
        EMB_Embed* e = EMB_CreateEmbed(v->Visual_GetEmbeds(0), MOS_StringTemp(u"EMB_UserTexture"), 0);
        return RTTI_IsKindOf(e, EMB_UserTexture::GetStaticClass()) ? static_cast<EMB_UserTexture*>(e) : nullptr;
    }

    template <class N> N* Find(const char16_t* name)
    {
        return N::DynamicCast(m_Editor->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(name)));
    }
    USI_Node* Node(const char16_t* name) { return m_Editor->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(name)); }
    int32_t SwitchOf(const char16_t* name) { return m_Editor->Menu_GetSwitchIndex(MOS_StringTemp(name)); }
    int32_t Selected(const char16_t* name)
    {
        USI_Node* b = Node(name);
        auto* s = b ? USI_Node_StateAnimator::DynamicCast(b->FindNodeByName(MOS_StringTemp(u"SelectedState"))) : nullptr;
        return s ? s->GetState() : -1;
    }
    bool Enabled(const char16_t* name)
    {
        USI_Node_Control* c = Find<USI_Node_Control>(name);
        EXPECT_NE(c, nullptr) << Narrow(Text(name));
        return c && c->IsEnabled();
    }
    // A button or choice notification by the node's name.
    int32_t Notify(const char16_t* node, const char16_t* event)
    {
        USI_NotificationEvent n;
        n.name = Text(event);
        n.source = Node(node);
        EXPECT_NE(n.source, nullptr) << Narrow(Text(node));
        return m_Editor->ProcessNotificationEvent(n);
    }
    void Press(const char16_t* node) { Notify(node, u"ButtonPressed"); }
    void Release(const char16_t* node) { Notify(node, u"ButtonReleased"); }
    int32_t Slide(const char16_t* node, float relative)
    {
        USI_Node_Slider* s = Find<USI_Node_Slider>(node);
        s->SetRelativeValue(relative);
        return Notify(node, u"SliderValueChanged");
    }
    int32_t Choose(const char16_t* node, int32_t index)
    {
        Find<USI_Node_Choice>(node)->SetChoiceIndex(index);
        return Notify(node, u"ChoiceToggled");
    }
    // The screen point of a view point.
    MAT_Vector2 Screen(PIG_Point view)
    {
        MAT_CoordinateSystem world;
        Node(u"CropOrigin")->GetWorldTransform(world);
        const MAT_Vector3 p = world.CoordinateSystem_Transform(MAT_Vector3{float(view.x), float(view.y), 0.0f});
        return {p.x, p.y};
    }
    // One input event at a view point; inside: the pointer rests on the sensor.
    int32_t Input(int32_t type, PIG_Point view, uint32_t buttons = 0, float wheel = 0.0f, bool inside = true)
    {
        E e;
        e.type = type;
        e.buttons = buttons;
        e.wheelDelta = wheel;
        e.position = inside ? Screen(view) : MAT_Vector2{-5000.0f, -5000.0f};
        m_Editor->Menu_GetHandler().pointerNode = inside ? Node(u"Sensor") : nullptr;
        return m_Editor->ProcessInputEvent(e);
    }
    bool Load(const std::string& path)
    {
        return m_Editor->ImageEditor_LoadPicture(MOS_FileName(T(path))) == 1;
    }
    void Lines(int t, int b, int l, int r)
    {
        m_Editor->ImageEditor_SetCropLine(SGS_ImageEditor::LINE_TOP, t, 0);
        m_Editor->ImageEditor_SetCropLine(SGS_ImageEditor::LINE_BOTTOM, b, 0);
        m_Editor->ImageEditor_SetCropLine(SGS_ImageEditor::LINE_LEFT, l, 0);
        m_Editor->ImageEditor_SetCropLine(SGS_ImageEditor::LINE_RIGHT, r, 0);
    }
    std::string LinesText()
    {
        return std::to_string(m_Editor->ImageEditor_GetCropLine(1)) + " " +
               std::to_string(m_Editor->ImageEditor_GetCropLine(2)) + " " +
               std::to_string(m_Editor->ImageEditor_GetCropLine(4)) + " " +
               std::to_string(m_Editor->ImageEditor_GetCropLine(8));
    }
    // The first column from the left of a bitmap's row (counted from the top) whose pixel is blue.
    static int BlueStart(const PIG_Bitmap32* b, int rowFromTop)
    {
        const int y = b->Bitmap_GetHeight() - 1 - rowFromTop;
        for (int x = 0; x < b->Bitmap_GetWidth(); ++x)
        {
            const BGRA p = b->Bitmap_At(x, y);
            if (p.b > 128 && p.r < 128 && p.a > 128) return x;
        }
        return -1;
    }

    // The screenshot the scene controller would take for the item's submitter.
    void ShootScreen(int32_t id, BGRA colour)
    {
        const int32_t w = 32, h = 32;
        std::vector<BGRA> pixels(size_t(w * h), colour);
        const MOS_FileName file(T((m_Pictures / (std::to_string(id) + "-3.tga")).string()));
        ASSERT_EQ(PIG_SaveBitmapAs(1, file, w, h, pixels.data(), 1, 0), 1);
        m_Scene->SceneScreenShotEvent.Event_Fire(1, file, nullptr);
    }
    EMB_UserTextureSubmitter* Submitter(int32_t id)
    {
        DAB_Node* n = m_Submissions->Node_GetChild(MOS_StringTemp(T("submitter-" + std::to_string(id))), 0);
        return RTTI_IsKindOf(n, EMB_UserTextureSubmitter::GetStaticClass()) ? static_cast<EMB_UserTextureSubmitter*>(n)
                                                                            : nullptr;
    }
    bool ConfirmationShown()
    {
        USI_Node_Window* w = Find<USI_Node_Window>(u"ConfirmationWindow");
        return w && (w->state == USI_Node_Window::STATE_SHOWING || w->state == USI_Node_Window::STATE_SHOWN);
    }

    // ---- the drawn item ----
    static constexpr int32_t kPictureSize = 64;
    // The item's asset drawn as a unit square whose one material shows the texture "photo.png"
    // across it (the mesh's own texture a flat grey, in the pack beside it). Textures are
    // substituted by their source name, the file's name without extension: the description's
    // picture is "photo".
    void ServeTexturedFrame()
    {
        std::string mesh = "[Mesh]\n{\nVersion = 4\n}\n[Material]\n{\n[Material0]\n{\n[Base]\n{\n"
                           "MaterialName = \"photo\"\n}\n}\n}\n[Vertex]\n{\n";
        const char* corners[] = {"0.0,0.0", "1.0,0.0", "0.0,1.0", "1.0,1.0"};
        for (int i = 0; i < 4; ++i)
            mesh += "[V" + std::to_string(i) + "]\n{\nP = " + corners[i] + ",0.0\nN = 0.0,0.0,1.0\nUVD = " +
                    corners[i] + "\n}\n";
        mesh += "}\n[Triangle]\n{\n[T0]\n{\nV0 = 0\nV1 = 1\nV2 = 2\nM = 0\nG = 0\n}\n"
                "[T1]\n{\nV0 = 1\nV1 = 3\nV2 = 2\nM = 0\nG = 0\n}\n}\n";
        const std::string materials =
            "{\"Material0\":{\"Base\":{\"MaterialName\":\"photo\",\"Flags\":{\"DoubleSided\":true}},"
            "\"Diffuse\":{\"PropertyFlags\":{\"IsEnabled\":true},\"Texture\":{\"PropertyFlags\":"
            "{\"IsEnabled\":true},\"FileName\":\"photo.png\"}}}}";
        const std::vector<BGRA> grey(64, BGRA{128, 128, 128, 255});
        const std::vector<uint8_t> png = EncodePNG(8, 8, PNG_FORMAT_BGRA, grey.data());
        Serve("frame", {{"m.msh", mesh},
                        {"m.mat.json", materials},
                        {"m.vis", "[specialtexture]\n{\npicture = \"photo\"\n}\n"},
                        {"photo.png", std::string(png.begin(), png.end())}});
    }
    // The scene drawn to a 64 x 64 screen in white ambient light.
    void StartDrawing()
    {
        VIS_RenderHost::Install();
        m_Drawing = true;
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        const int32_t size = m_Eye.size;
        screen->Screen_SetCanvas(7, 1, {0, 0, size, size}, {0, 0, size, size}, 32, 0.0f, 1.0f);
        ASSERT_EQ(m_Device->ResizeDevice(1, m_Handle, size, size, 0), 1);
        m_Renderer->Renderer_UpdateScreenSize();
        DOB_LightAmbient* ambient = m_Lights.Illumination_CreateAmbientLight();
        ambient->m_Color = {1.0f, 1.0f, 1.0f};
        ASSERT_EQ(m_Lights.Illumination_EnableLight(ambient), 1);
    }
    // The screen the scene's render scene was drawn to, read back.
    PIG_Bitmap32 DrawnScreen()
    {
        DX11_Device* device = DX11_Device::GetStaticDevice();
        const uint8_t clear[4] = {0, 0, 0, 255};
        RenDrawFromEye(*m_Renderer, m_Scene->Scene_GetViewport(), m_Eye, &m_Lights, clear, 0);
        PIG_Bitmap32 screen;
        EXPECT_EQ(device->Device_ReadRectangle({0, 0}, {0, 0}, &screen), 1);
        return screen;
    }
    // The red, green and blue of the drawn item at the middle of the unit square at the origin.
    std::array<int, 3> DrawnMiddle()
    {
        const PIG_Bitmap32 screen = DrawnScreen();
        if (screen.Bitmap_GetWidth() != m_Eye.size) return {-1, -1, -1};
        return m_Eye.At(screen, m_Eye.Pixel({0.5f, 0.5f, 0.0f}));
    }
    // How many pixels of two screens differ.
    static int Differing(const PIG_Bitmap32& a, const PIG_Bitmap32& b)
    {
        if (a.Bitmap_GetWidth() != b.Bitmap_GetWidth() || a.Bitmap_GetHeight() != b.Bitmap_GetHeight()) return -1;
        int n = 0;
        for (int y = 0; y < a.Bitmap_GetHeight(); ++y)
            for (int x = 0; x < a.Bitmap_GetWidth(); ++x)
            {
                const BGRA p = a.Bitmap_At(x, y), q = b.Bitmap_At(x, y);
                n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60 ? 1 : 0;
            }
        return n;
    }

    // ---- the upload host ----
    // The web API (policies and confirmations) on loopback and the storage host behind https with
    // the test's authority; the real web requester and the item's file uploader use them.
    void StartUploadHost()
    {
        m_Certs = std::make_unique<nettest::TestCertificates>();
        ASSERT_TRUE(m_Certs->ok()) << "the openssl tool could not make the test certificates";
        m_Storage = std::make_unique<nettest::LoopbackTlsServer>(m_Certs->path("loopback.pem"),
                                                                 m_Certs->path("loopback.key"));
        ASSERT_TRUE(m_Storage->ok());
        m_Storage->setReplyBody("");
        const std::string policy =
            R"({"error":false,"msg":{"txid":12,"data":{"policy":"POL","signature":"SIG","aws-access-key":"AK",)"
            R"("key":"up/k","acl":"private","content-type":"image/png","bucket":"127.0.0"}}})";
        m_Web = std::make_unique<nettest::LoopbackHttpServer>();
        ASSERT_TRUE(m_Web->ok());
        for (const char* path : {"/api3/xfer_signature", "/api3/texture_signature"})
            m_Web->route(path, nettest::HttpReply{200, "OK", {}, policy});
        m_Web->route("/api3/xfer_success", nettest::HttpReply{200, "OK", {}, R"({"error":false,"msg":{"url":"u"}})"});
        m_Web->route("/api3/texture_success", nettest::HttpReply{200, "OK", {}, R"({"error":false,"msg":{}})"});

        DAB_Node* connection = new DAB_Node();
        connection->Node_SetName(u"connection");
        m_WebRoot.Node_ChildAttach(connection);
        auto* address = new DAB_String();
        address->Node_SetName(u"webapiurl");
        connection->Node_ChildAttach(address);
        address->Value_SetCount(1);
        address->String_SetValue(Text(OS_ToTemp(port::kernel::Utf8ToUtf16(m_Web->url("")))), 0);
        NET_WebRequestThread::WebRequestThread_SetPassMs(1);
        m_Requester = new SGB_WebRequester();
        m_WebRoot.Node_ChildAttach(m_Requester);
        m_Requester->WebRequester_Start();
        // Set-up: as the application controller installs the started requester.
        SGA_WebRequests::Role_Install(m_Requester);

        // The bucket "127.0.0" in the storage domain "1:<port>" is the storage host.
        SGA_AssetController* controller = m_Assets->Controller();
        auto* domain = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"storagedomain", 1));
        domain->Value_SetCount(1);
        domain->String_SetValue(MOS_StringTemp(T("1:" + std::to_string(m_Storage->port()))), 0);
        controller->Node_ChildAttach(domain);
        m_Uploader = controller->AssetController_GetFileUploader();
        ASSERT_NE(m_Uploader, nullptr);
        m_Uploader->FileUploader_Stop();
        m_Uploader->FileUploader_SetTrustedCAFile(T(m_Certs->path("ca.pem")));
        m_Uploader->FileUploader_Start();
    }
    // Frames with the web requester's and the uploader's beats until done holds (bounded).
    template <class F> bool UploadUntil(F done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end)
        {
            m_Requester->RTTI_HeartBeatHandler(0, 0, 10, 0.0f, 0.0f);
            m_Uploader->RTTI_HeartBeatHandler(0, 0, 10, 0.0f, 0.0f);
            Frame(false);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    std::unique_ptr<nettest::TestCertificates> m_Certs;
    std::unique_ptr<nettest::LoopbackTlsServer> m_Storage;
    std::unique_ptr<nettest::LoopbackHttpServer> m_Web;
    DAB_Node m_WebRoot;
    SGB_WebRequester* m_Requester = nullptr;
    SGA_FileUploader* m_Uploader = nullptr;
    // Three quarters of a unit below the square's middle, looking straight up at it.
    RenFrameEye m_Eye{{0.5f, 0.5f, -0.75f}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, kPictureSize};
    DOB_Illumination m_Lights{1, 1, 4};
    bool m_Drawing = false;

    SGI_InterfaceController m_Ui;
    // The web requester's side: its upload requests go nowhere, until a fixture installs a real one.
    TST_WebRequests m_WebRequests;
    DAB_Node* m_Submissions = nullptr;
    std::unique_ptr<SwitchTable> m_EditorSwitches;
    std::filesystem::path m_Pictures;
    FormatErrors m_Errors;
    ClosedWatch m_Closed;
    SGS_ImageEditor* m_Editor = nullptr;
    std::filesystem::path m_Files;
    std::string m_Wide;
};

// The client's own application window, viewports and scene controller in place of the test's
// window: SDL events pushed to the window go through its message loop, the mouse queue, the
// scene's viewport and its pick into the scene's windows.
class ImageEditorOnScreen : public ImageEditorWorld
{
protected:
    static constexpr int32_t kScreenSize = 768;

    void SetUp() override
    {
        port::desktop::DiscardMessages();
        // The eye looks past the item's middle, which shows near the screen's top left corner,
        // beside the editor's window.
        m_Eye.size = kScreenSize;
        m_Eye.origin = {1.13f, 1.13f, -0.75f};
        ASSERT_NO_FATAL_FAILURE(ImageEditorWorld::SetUp());
        ASSERT_NE(m_Scene->Scene_GetViewport(), nullptr);
        m_Scene->Scene_GetViewport()->Viewport_Show(0.0f);
        m_SceneController =
            static_cast<SGS_SceneController*>(m_Factory.Node_Create(u"sgs_scenecontroller", u"scenecontroller", 0));
        ASSERT_TRUE(RTTI_IsKindOf(m_SceneController, SGS_SceneController::GetStaticClass()));
        m_SceneController->Node_ChildAttach(m_Factory.Node_Create(u"dab_node", u"scenes", 0));
        m_SceneController->SceneController_Start();
        TST_GetSceneHost().sceneController = [this] { return m_SceneController; };
        // The UI drawn at the screen's size, its windows placed from their default points.
        ASSERT_NE(USI_Device::GetInstance(), nullptr);
        USI_Device::GetInstance()->Device_GetRenderer()->BeginFrame({kScreenSize, kScreenSize});
        SGS_Menu::GetStaticOffsetOrigin() = {std::numeric_limits<int32_t>::max(),
                                             std::numeric_limits<int32_t>::max()};
    }
    void TearDown() override
    {
        TST_GetSceneHost().sceneController = nullptr;
        if (m_SceneController)
        {
            DAB_Node* node = m_SceneController;
            m_Factory.Factory_DeleteNode(&node, 0, 1);
        }
        ImageEditorWorld::TearDown();
        VIS_RenderHost::GetInstance().Host_ReleaseWindow();
        REN_SetWindowHost(nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        port::desktop::DiscardMessages();
    }
    void StartDisplay() override
    {
        // Once for the world's tear-down and once for the window's, which goes after it.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, kScreenSize, kScreenSize}, {0, 0, kScreenSize, kScreenSize}, 32,
                                 0.0f, 1.0f);
        VIS_RenderHost::Install();
        ASSERT_EQ(VIS_RenderHost::GetInstance().Host_CreateWindow(), 1);
        auto* window = static_cast<VIS_AppWindow_WinOS*>(VIS_AppWindow::AppWindow_GetInstance());
        ASSERT_TRUE(RTTI_IsKindOf(window, VIS_AppWindow_WinOS::GetStaticClass()));
        port::desktop::ShowAppWindow(window->AppWindow_GetWindow(), port::desktop::kShowNormal);
        m_Handle = static_cast<port::gpu::WindowHandle>(VIS_RenderHost::GetInstance().Host_GetNativeWindow());
        ASSERT_NE(m_Handle, nullptr);
        m_Device = std::make_unique<DX11_Device>(1024, 1024);
        ASSERT_EQ(m_Device->CreateDevice(1, m_Handle, kScreenSize, kScreenSize, 0), 1);
        m_Renderer = std::make_unique<REN_Renderer>();
        StartGlue();
    }

    // A beat as the scene controller runs it: the window's input queue delivered, the pointer's
    // scene picked, the scene stepped.
    void Beat()
    {
        VIS_AppWindow::AppWindow_GetInstance()->AppWindow_UpdateInput();
        CON_Array1D<SGS_Scene*> order;
        order.Array_Append(m_Scene);
        m_SceneController->SceneController_UpdatePointerScene(order);
        Frame(true);
    }
    // Drawn beats until the window stands still on the screen (its placement is applied as it is
    // drawn).
    void Settle()
    {
        MAT_Vector2 last = Screen({0, 0});
        for (int still = 0, i = 0; still < 5 && i < 300; ++i)
        {
            Beat();
            const MAT_Vector2 now = Screen({0, 0});
            still = now.x == last.x && now.y == last.y ? still + 1 : 0;
            last = now;
        }
    }
    // An SDL event pushed to the application window at a point of the editor's crop view.
    void Send(port::desktop::SystemEvent::Kind kind, PIG_Point view, int button = 1, int wheel = 0)
    {
        const MAT_Vector2 at = Screen(view);
        const int x = int(std::lround(at.x)), y = int(std::lround(at.y));
        ASSERT_TRUE(x >= 0 && y >= 0 && x < kScreenSize && y < kScreenSize) << x << "," << y;
        ASSERT_TRUE(PostAppWindowEvent(kind, x, kind == port::desktop::SystemEvent::Wheel ? wheel : y, 0, 0, {},
                                       button));
        Beat();
    }
    // A drag with the button from the first view point through the others, released at the last.
    void Drag(std::initializer_list<PIG_Point> path, int button = 1)
    {
        using K = port::desktop::SystemEvent;
        const PIG_Point first = *path.begin();
        Settle();
        Send(K::PointerMove, first);
        Send(K::ButtonDown, first, button);
        for (const PIG_Point& p : path) Send(K::PointerMove, p);
        Send(K::ButtonUp, *(path.end() - 1), button);
        Beat();
    }

    SGS_SceneController* m_SceneController = nullptr;
};

// ---- start, tabs and tools ----

TEST_F(ImageEditorWorld, StartSetsTheFrameTheFirstTabTheStartColoursAndOnlyCloseEnabled)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(LinesText(), "1 254 1 254");
    EXPECT_EQ(SwitchOf(u"Tabs"), 0);
    EXPECT_EQ(Selected(u"Nav-0"), 1);
    for (const char16_t* name :
         {u"Nav-0", u"Nav-1", u"Nav-2", u"Nav-3", u"Nav-4", u"Move", u"MoveU", u"MoveD", u"MoveL", u"MoveR", u"Rotate",
          u"RotateL", u"RotateR", u"Zoom", u"Zoom+", u"Zoom-", u"Apply", u"Mirror-H", u"Mirror-V", u"Reset",
          u"Colorize", u"Transparency"})
        EXPECT_FALSE(Enabled(name)) << Narrow(Text(name));
    EXPECT_TRUE(Enabled(u"Close"));
    EXPECT_TRUE(Enabled(u"OpenFileButton"));
    for (const char16_t* name : {u"HueSlider", u"SatSlider", u"LightSlider"})
    {
        USI_Node_Slider* s = Find<USI_Node_Slider>(name);
        EXPECT_FLOAT_EQ(s->GetRelativeValue(), 0.5f);
        EXPECT_EQ(s->invertWheel, 1);
    }
    const PIG_Color::RGBA_F32 sat = Node(u"SatDrag")->m_Color;
    EXPECT_EQ(std::vector<float>({sat.r, sat.g, sat.b, sat.a}), std::vector<float>({1, 0, 0, 1}));
    EXPECT_EQ(e->ImageEditor_IsTransparencyOn(), 0);
    EXPECT_EQ(e->ImageEditor_IsColorPicked(), 0);
    EXPECT_EQ(Narrow(Find<USI_Node_Edit>(u"CodeEdit")->AllowedCharacters),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890");
    EXPECT_EQ(e->ImageEditor_IsInputPassedOn(), 1);
    // Typing keeps to the allowed characters.
    USI_Node_Edit* code = Find<USI_Node_Edit>(u"CodeEdit");
    EXPECT_TRUE(code->IsAllowedCharacter(u'q'));
    EXPECT_FALSE(code->IsAllowedCharacter(u'-'));
}

TEST_F(ImageEditorWorld, EachTabSetsItsLayerFrameOpacityPageAndHints)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    // Without a picture the Open tab asks for one and the transparency choice is off.
    EXPECT_EQ(SwitchOf(u"DragPickHelpSwitch"), 1);
    EXPECT_FALSE(Enabled(u"Transparency"));
    ASSERT_TRUE(Load(m_Wide));
    EXPECT_EQ(SwitchOf(u"DragPickHelpSwitch"), 0);
    EXPECT_TRUE(Enabled(u"Transparency"));
    EXPECT_EQ(e->ImageEditor_GetCropHintStart(), -2.0f);
    const struct
    {
        int tab, layer, frame0, frame1;
        float opacity;
        int page;
    } rows[] = {{1, 0, 1, 0, 1.0f, 1}, {2, 0, 1, 0, 0.5f, 2}, {3, 1, 1, 0, 0.0f, 1}, {4, 1, 1, 0, 0.0f, 3}, {0, 0, 0, 0, 1.0f, 0}};
    SGS_ImageEditor::Engine& engine = e->ImageEditor_GetEngine();
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.tab);
        e->ImageEditor_SelectTab(r.tab);
        EXPECT_EQ(e->ImageEditor_GetActiveLayer(), r.layer);
        EXPECT_EQ(engine.Engine_GetLayer(0).m_CropFrameShown, r.frame0);
        EXPECT_EQ(engine.Engine_GetLayer(1).m_CropFrameShown, r.frame1);
        EXPECT_FLOAT_EQ(engine.Engine_GetLayer(r.layer).m_OutsideOpacity, r.opacity);
        EXPECT_EQ(SwitchOf(u"Tabs"), r.page);
        for (int i = 0; i < 5; ++i)
        {
            const Text nav = T("Nav-" + std::to_string(i));
            EXPECT_EQ(Selected(nav.StringMemory_GetText()), i == r.tab ? 1 : 0);
            EXPECT_EQ(Enabled(nav.StringMemory_GetText()), i != r.tab);
        }
    }
    // The crop hint starts at the first visit of the Crop tab only.
    const float first = e->ImageEditor_GetCropHintStart();
    EXPECT_GE(first, 0.0f);
    for (int i = 0; i < 40; ++i) Frame(false);
    e->ImageEditor_SelectTab(2);
    EXPECT_EQ(e->ImageEditor_GetCropHintStart(), first);
    // The picture centre mark sits at the crop centre of layer 0, y turned over.
    e->ImageEditor_SelectTab(1);
    const PIG_Point c = engine.Engine_GetPicturePosition(0);
    EXPECT_EQ(Node(u"Handle-PicCenter")->m_Position.x, float(c.x));
    EXPECT_EQ(Node(u"Handle-PicCenter")->m_Position.y, float(255 - c.y));
    EXPECT_EQ(Node(u"Handle-PicCenter")->m_Color.a, 1.0f);
    // Transparency on without a pick asks for one; with a pick it does not.
    e->ImageEditor_SelectTab(0);
    Choose(u"Transparency", 1);
    e->ImageEditor_SelectTab(0);
    EXPECT_EQ(SwitchOf(u"DragPickHelpSwitch"), 2);
}

TEST_F(ImageEditorWorld, StepButtonsMoveTurnAndZoomTheActiveLayerAndOnlyToolButtonsStoreTheTool)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(Load(m_Wide));
    SGS_ImageEditor::Engine& engine = e->ImageEditor_GetEngine();
    // Layer 0: the red-blue edge of the view moves 10 view pixels to the left, then back.
    e->ImageEditor_SelectTab(1);
    const int before = BlueStart(engine.Engine_BuildPreview(0), 128);
    ASSERT_GT(before, 20);
    Press(u"MoveL");
    EXPECT_EQ(BlueStart(engine.Engine_BuildPreview(0), 128), before - 10);
    Press(u"MoveR");
    EXPECT_EQ(BlueStart(engine.Engine_BuildPreview(0), 128), before);
    // The step button shows its tool without storing it.
    EXPECT_EQ(e->ImageEditor_GetTool(), 0);
    // Layer 1: the edge on the texture moves 10 texture pixels.
    e->ImageEditor_SelectTab(3);
    const BGRA none{0, 0, 0, 0};
    const int texBefore = BlueStart(engine.Engine_BuildOutput(1, none), 128);
    ASSERT_GT(texBefore, 20);
    Press(u"MoveL");
    EXPECT_EQ(BlueStart(engine.Engine_BuildOutput(1, none), 128), texBefore - 10);

    const float angle = engine.Engine_GetLayer(1).m_Rotation.angle;
    Press(u"RotateL");
    EXPECT_NEAR(engine.Engine_GetLayer(1).m_Rotation.angle, angle - 5.0f * kPi / 180.0f, 1e-5f);
    EXPECT_EQ(Selected(u"Rotate"), 1);
    EXPECT_EQ(e->ImageEditor_GetTool(), 0);
    Press(u"RotateR");
    EXPECT_NEAR(engine.Engine_GetLayer(1).m_Rotation.angle, angle, 1e-5f);
    const float scale = engine.Engine_GetLayer(1).m_Scale;
    Press(u"Zoom+");
    EXPECT_NEAR(engine.Engine_GetLayer(1).m_Scale, scale * 0.952381f, 1e-5f);
    Press(u"Zoom-");
    EXPECT_NEAR(engine.Engine_GetLayer(1).m_Scale, scale * 0.952381f * 1.05f, 1e-5f);
    EXPECT_EQ(Selected(u"Zoom"), 1);
    EXPECT_FALSE(Enabled(u"Zoom"));
    // "Rotate" stores the tool; a release shows the stored tool again.
    Press(u"Rotate");
    EXPECT_EQ(e->ImageEditor_GetTool(), 1);
    EXPECT_EQ(Selected(u"Rotate"), 1);
    EXPECT_FALSE(Enabled(u"Rotate"));
    EXPECT_EQ(Selected(u"Move"), 0);
    EXPECT_TRUE(Enabled(u"Move"));
}

// ---- input ----

TEST_F(ImageEditorWorld, PressesOutsidePassTheDragOnAndDragsWithEachButtonTransform)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(Load(m_Wide));
    SGS_ImageEditor::Engine& engine = e->ImageEditor_GetEngine();
    e->ImageEditor_SelectTab(3);
    const SGS_ImageEditor::Engine::Layer& layer = engine.Engine_GetLayer(1);
    const MAT_Vector2 start = layer.m_Offset;
    // Pass-on is 1 until the first press; a press outside keeps it and the drag goes to the scene.
    EXPECT_EQ(e->ImageEditor_IsInputPassedOn(), 1);
    EXPECT_EQ(Input(E::LEFT_DOWN, {100, 100}, 0, 0, false), 1);
    EXPECT_EQ(e->ImageEditor_IsInputPassedOn(), 1);
    EXPECT_EQ(Input(E::POINTER_MOVED, {140, 100}, 1, 0, false), 1);
    EXPECT_EQ(layer.m_Offset.x, start.x);
    Input(E::LEFT_UP, {140, 100}, 0, 0, false);
    EXPECT_EQ(e->ImageEditor_IsInputPassedOn(), 0);

    // A left drag with Move moves the texture's picture.
    Input(E::LEFT_DOWN, {100, 100});
    EXPECT_EQ(e->ImageEditor_IsInputPassedOn(), 0);
    EXPECT_EQ(Input(E::POINTER_MOVED, {90, 100}, 1), 0);
    EXPECT_NE(layer.m_Offset.x, start.x);
    Input(E::LEFT_UP, {90, 100});
    // A middle drag moves as well, whatever the tool.
    Press(u"Zoom");
    const MAT_Vector2 moved = layer.m_Offset;
    Input(E::MIDDLE_DOWN, {100, 100});
    EXPECT_EQ(e->ImageEditor_GetCursor(), SGS_ImageEditor::CURSOR_MOVE);
    Input(E::POINTER_MOVED, {100, 80}, 4);
    EXPECT_NE(layer.m_Offset.y, moved.y);
    Input(E::MIDDLE_UP, {100, 80});
    EXPECT_EQ(e->ImageEditor_GetCursor(), SGS_ImageEditor::CURSOR_ARROW); // the hover cursor
    // A right drag turns, shows Rotate, and the release shows the stored tool again.
    const float angle = layer.m_Rotation.angle;
    Input(E::RIGHT_DOWN, {200, 128});
    EXPECT_EQ(Selected(u"Rotate"), 1);
    Input(E::POINTER_MOVED, {128, 200}, 2);
    EXPECT_NE(layer.m_Rotation.angle, angle);
    Input(E::RIGHT_UP, {128, 200});
    EXPECT_EQ(Selected(u"Zoom"), 1);
    EXPECT_EQ(Selected(u"Rotate"), 0);
    // A drag zoom of n pixels applies n factors.
    const float scale = layer.m_Scale;
    Input(E::LEFT_DOWN, {100, 100});
    Input(E::POINTER_MOVED, {100, 97}, 1);
    EXPECT_NEAR(layer.m_Scale, scale * std::pow(1.005f, 3.0f), 1e-4f);
    Input(E::POINTER_MOVED, {100, 99}, 1);
    EXPECT_NEAR(layer.m_Scale, scale * std::pow(1.005f, 3.0f) * std::pow(0.99502486f, 2.0f), 1e-4f);
    Input(E::LEFT_UP, {100, 99});
    // The wheel zooms out going up and in going down.
    const float wheeled = layer.m_Scale;
    Input(E::WHEEL, {100, 100}, 0, 1.0f);
    EXPECT_NEAR(layer.m_Scale, wheeled * 1.157625f, 1e-4f);
    Input(E::WHEEL, {100, 100}, 0, -1.0f);
    EXPECT_NEAR(layer.m_Scale, wheeled, 1e-4f);
}

TEST_F(ImageEditorWorld, InputIsRefusedWhileFlaggedOrAnotherMemberHoldsAPress)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(Load(m_Wide));
    e->ImageEditor_SelectTab(1);
    const float scale = e->ImageEditor_GetEngine().Engine_GetLayer(0).m_Scale;
    const uint32_t flags = e->Member_GetFlags();
    e->Member_SetFlags(flags & ~uint32_t(SGS_Member::MF_HITTABLE));
    EXPECT_EQ(Input(E::WHEEL, {100, 100}, 0, 1.0f), 0);
    EXPECT_EQ(e->ImageEditor_GetEngine().Engine_GetLayer(0).m_Scale, scale);
    e->Member_SetFlags(flags);
    SGS_Visual* other = MakeVisual(u"other");
    other->Member_SetFlags(other->Member_GetFlags() | SGS_Member::MF_HITTABLE);
    other->Member_SetVisibility(1.0f);
    m_Scene->Scene_GetPick().m_PressedMembers[1].Reference_Assign(other);
    EXPECT_EQ(Input(E::WHEEL, {100, 100}, 0, 1.0f), 0);
    EXPECT_EQ(e->ImageEditor_GetEngine().Engine_GetLayer(0).m_Scale, scale);
    m_Scene->Scene_GetPick().m_PressedMembers[1].Reference_Assign(nullptr);
    Input(E::WHEEL, {100, 100}, 0, 1.0f);
    EXPECT_NE(e->ImageEditor_GetEngine().Engine_GetLayer(0).m_Scale, scale);
}

TEST_F(ImageEditorWorld, AColourSliderIsDrawnLastWithTheLargeAreaWhileDragged)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(Load(m_Wide));
    e->ImageEditor_SelectTab(4);
    USI_Node_Slider* hue = Find<USI_Node_Slider>(u"HueSlider");
    USI_Node_Group* group = hue->m_Parent;
    ASSERT_NE(group, nullptr);
    E down;
    down.type = E::LEFT_DOWN;
    down.position = Screen({10, 10});
    e->Menu_GetHandler().pointerNode = hue;
    e->ProcessInputEvent(down);
    EXPECT_EQ(group->m_Children.back(), hue);
    EXPECT_EQ(Narrow(hue->ClickArea), "ClickAreaL");
    EXPECT_FALSE(Enabled(u"Apply"));
    E up;
    up.type = E::LEFT_UP;
    up.position = down.position;
    e->ProcessInputEvent(up);
    EXPECT_EQ(Narrow(hue->ClickArea), "ClickAreaS");
    EXPECT_TRUE(Enabled(u"Apply"));
}

// ---- crop frame ----

TEST_F(ImageEditorWorld, CropLinesClampAndTheSectorsAndHitsFollowTheLines)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    e->ImageEditor_SetCropLine(SGS_ImageEditor::LINE_BOTTOM, 300, 0);
    e->ImageEditor_SetCropLine(SGS_ImageEditor::LINE_LEFT, -5, 0);
    EXPECT_EQ(LinesText(), "1 254 1 254");
    Lines(40, 200, 30, 220);
    EXPECT_EQ(Node(u"Handle-TopLeft")->m_Position.x, 29.0f);
    EXPECT_EQ(Node(u"Handle-BottomRight")->m_Position.y, 201.0f);
    EXPECT_EQ(Node(u"Handle-CropCenter")->m_Position.x, 125.0f);
    const struct
    {
        int x, y, sector;
    } sectors[] = {{10, 10, 5},  {100, 10, 1}, {230, 10, 9},   {10, 100, 4}, {100, 100, 15},
                   {230, 100, 8}, {10, 210, 6}, {100, 210, 2}, {230, 210, 10}, {30, 100, 15}};
    for (const auto& s : sectors)
    {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        EXPECT_EQ(e->ImageEditor_GetSector({s.x, s.y}), s.sector);
    }
    const struct
    {
        int x, y, hits;
    } hits[] = {{100, 45, 1},  {100, 35, 1},  {100, 52, 0},  {225, 100, 8}, {35, 45, 5},
                {5, 38, 0},   {100, 195, 2}, {215, 195, 10}};
    for (const auto& h : hits)
    {
        SCOPED_TRACE(std::to_string(h.x) + "," + std::to_string(h.y));
        EXPECT_EQ(e->ImageEditor_GetCropHits({h.x, h.y}, 12), h.hits);
    }
    e->ImageEditor_GetCropHits({35, 45}, 12);
    EXPECT_EQ(Narrow(Find<USI_Node_Text>(u"DBG_Out")->Text),
              "Mouse: 35/45\nLines: T40 B200 L30 R220\nSel: Top Left \nSector: 15");
    // Top and bottom close together: the sector decides.
    Lines(100, 110, 30, 220);
    EXPECT_EQ(e->ImageEditor_GetCropHits({100, 98}, 12), 1);
    EXPECT_EQ(e->ImageEditor_GetCropHits({100, 112}, 12), 2);
    EXPECT_EQ(e->ImageEditor_GetCropHits({100, 105}, 12), 0);
}

TEST_F(ImageEditorWorld, CropDragsMoveLinesCornersAndFramesAndDrawNewFrames)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(Load(m_Wide));
    e->ImageEditor_SelectTab(2);
    Input(E::LEFT_DOWN, {5000, 5000}, 0, 0, true); // the first press ends the start's pass-on
    Input(E::LEFT_UP, {0, 0});
    // Hover cursors of the grab sets.
    Lines(40, 200, 30, 220);
    const struct
    {
        int x, y, cursor;
    } hovers[] = {{100, 100, 11}, {5, 100, 2}, {100, 42, 10}, {32, 100, 9}, {35, 45, 7}, {215, 45, 8}};
    for (const auto& h : hovers)
    {
        SCOPED_TRACE(std::to_string(h.x) + "," + std::to_string(h.y));
        Input(E::POINTER_MOVED, {h.x, h.y});
        EXPECT_EQ(e->ImageEditor_GetCursor(), h.cursor);
    }
    // The top line dragged past the bottom: the top stops there, the bottom follows the pointer.
    Input(E::LEFT_DOWN, {100, 40});
    EXPECT_EQ(e->ImageEditor_GetGrabbedLines(), 1);
    Input(E::POINTER_MOVED, {100, 230}, 1);
    EXPECT_EQ(LinesText(), "200 230 30 220");
    Input(E::POINTER_MOVED, {100, 240}, 1);
    EXPECT_EQ(LinesText(), "200 240 30 220");
    Input(E::LEFT_UP, {100, 240});
    EXPECT_EQ(e->ImageEditor_GetGrabbedLines(), 0);
    // A press inside a frame of full height moves only the left and right lines.
    Lines(1, 254, 30, 220);
    Input(E::LEFT_DOWN, {100, 100});
    EXPECT_EQ(e->ImageEditor_GetGrabbedLines(), 12);
    Input(E::POINTER_MOVED, {110, 120}, 1);
    EXPECT_EQ(LinesText(), "1 254 40 230");
    Input(E::LEFT_UP, {110, 120});
    // In the full frame a drag of 9 pixels starts a new frame at the press point; 8 do nothing.
    Lines(1, 254, 1, 254);
    Input(E::LEFT_DOWN, {100, 100});
    Input(E::POINTER_MOVED, {108, 108}, 1);
    EXPECT_EQ(LinesText(), "1 254 1 254");
    Input(E::POINTER_MOVED, {109, 100}, 1);
    EXPECT_EQ(LinesText(), "100 100 100 109");
    Input(E::POINTER_MOVED, {150, 160}, 1);
    EXPECT_EQ(LinesText(), "100 160 100 150");
    Input(E::LEFT_UP, {150, 160});
}

TEST_F(ImageEditorWorld, TheCropHintGrowsTheFrameOverOneSecondOnceAndTheRectangleReachesTheEngine)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(Load(m_Wide));
    e->ImageEditor_SelectTab(2);
    const float start = e->ImageEditor_GetCropHintStart();
    std::vector<int> seen;
    float last = start;
    while (m_Scene->Scene_GetTime() <= start + 1.2f)
    {
        Frame(false);
        const float c = std::clamp(m_Scene->Scene_GetTime() - start, 0.0f, 1.0f);
        if (m_Scene->Scene_GetTime() > start + 1.0f) break;
        last = m_Scene->Scene_GetTime();
        const float d = std::pow(c, 0.7565f);
        const int expected = std::min(254, int((1.0f - (1.0f - d) * (1.0f - d)) * 96.0f + 160.0f));
        EXPECT_NEAR(e->ImageEditor_GetCropLine(2), expected, 1) << c;
        EXPECT_EQ(e->ImageEditor_GetCropLine(2), e->ImageEditor_GetCropLine(8));
        EXPECT_EQ(e->ImageEditor_GetCropLine(1), 1);
    }
    EXPECT_GT(last, start);
    EXPECT_EQ(LinesText(), "1 254 1 254");
    Lines(40, 200, 30, 220);
    Frame(false);
    EXPECT_EQ(LinesText(), "40 200 30 220"); // never again
    const SGS_ImageEditor::Engine::Layer& l0 = e->ImageEditor_GetEngine().Engine_GetLayer(0);
    const float n = 1.0f / 32768.0f;
    EXPECT_FLOAT_EQ(l0.m_CropMin.x, (30 - 1 + n) / 256.0f);
    EXPECT_FLOAT_EQ(l0.m_CropMax.x, (220 + 2 - n) / 256.0f);
    EXPECT_FLOAT_EQ(l0.m_CropMin.y, (255 - 201 + n) / 256.0f);
    EXPECT_FLOAT_EQ(l0.m_CropMax.y, (255 - 38 - n) / 256.0f);
}

// ---- colour controls ----

TEST_F(ImageEditorWorld, ColourSlidersChoicesAndTheCodeEdit)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(Load(m_Wide));
    const float* adjust = e->ImageEditor_GetColorAdjust();
    Slide(u"HueSlider", 0.0f);
    EXPECT_NEAR(adjust[0], -kPi, 1e-5f);
    const PIG_Color::RGBA_F32 low = Node(u"SatDrag")->m_Color;
    Slide(u"HueSlider", 1.0f);
    EXPECT_NEAR(adjust[0], kPi, 1e-5f);
    const PIG_Color::RGBA_F32 high = Node(u"SatDrag")->m_Color;
    EXPECT_NEAR(low.r, high.r, 1e-4f);
    EXPECT_NEAR(low.g, high.g, 1e-4f);
    EXPECT_NEAR(low.b, high.b, 1e-4f);
    const struct
    {
        float v, lightness;
    } lights[] = {{0.5f, 0.0f}, {0.0f, 1.0f}, {1.0f, -1.0f}};
    for (const auto& l : lights)
    {
        Slide(u"LightSlider", l.v);
        EXPECT_NEAR(adjust[1], l.lightness, 1e-5f);
        EXPECT_NEAR(Node(u"SatLight")->m_Color.g, l.lightness, 1e-5f);
        EXPECT_NEAR(e->ImageEditor_GetEngine().Engine_GetLayer(1).m_LightnessOffset, l.lightness * std::fabs(l.lightness), 1e-5f);
    }
    Slide(u"SatSlider", 0.25f);
    EXPECT_NEAR(adjust[2], 0.5f, 1e-5f);
    EXPECT_EQ(e->ImageEditor_GetEngine().Engine_GetLayer(1).m_ColorBypass, 0);
    EXPECT_EQ(Slide(u"TransparencyRange", 1.0f), 0);
    EXPECT_NEAR(e->ImageEditor_GetTolerance(), 0.999f, 1e-6f);
    Choose(u"Colorize", 1);
    EXPECT_EQ(e->ImageEditor_IsAdjustmentOff(), 1);
    EXPECT_NE(e->ImageEditor_GetEngine().Engine_GetLayer(1).m_ColorBypass, 0);

    // The Color tab's reset.
    e->ImageEditor_SelectTab(4);
    Release(u"Reset");
    EXPECT_EQ(e->ImageEditor_IsAdjustmentOff(), 0);
    EXPECT_EQ(std::vector<float>(adjust, adjust + 3), std::vector<float>({0, 0, 0}));
    EXPECT_FLOAT_EQ(Find<USI_Node_Slider>(u"HueSlider")->GetRelativeValue(), 0.5f);

    // The code edit: capitals, cut to MaxChars, the cursor kept.
    USI_Node_Edit* code = Find<USI_Node_Edit>(u"CodeEdit");
    code->MaxChars = 6;
    code->Text = T("ab1x");
    code->CursorIndex = 2;
    Notify(u"CodeEdit", u"TextChanged");
    EXPECT_EQ(Narrow(code->Text), "AB1X");
    EXPECT_EQ(code->CursorIndex, 2);
    code->Text = T("abcdefghij");
    Notify(u"CodeEdit", u"TextChanged");
    EXPECT_EQ(Narrow(code->Text), "ABCDEF");
}

TEST_F(ImageEditorWorld, TheTransparencyKeyIsSentOnlyAfterAPickAndTheOpenResetKeepsTheColour)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    const std::string alpha = WritePicture("alpha.png", 64, 64, [](int x, int) {
        return x < 32 ? BGRA{0, 0, 255, 255} : BGRA{0, 255, 0, 0};
    });
    ASSERT_TRUE(Load(alpha));
    SGS_ImageEditor::Engine& engine = e->ImageEditor_GetEngine();
    const float defaultTolerance = engine.Engine_GetTolerance();
    // Before a pick: no key, the hint asks for a colour.
    Choose(u"Transparency", 1);
    EXPECT_EQ(engine.Engine_GetTolerance(), defaultTolerance);
    EXPECT_EQ(SwitchOf(u"DragPickHelpSwitch"), 2);
    // Hovering the transparent half shows no colour; the red half does.
    Input(E::POINTER_MOVED, {200, 128});
    EXPECT_EQ(e->ImageEditor_IsHoveredValid(), 0);
    EXPECT_EQ(SwitchOf(u"ColorPreviewSwitch"), 0);
    Input(E::POINTER_MOVED, {100, 128});
    EXPECT_EQ(e->ImageEditor_IsHoveredValid(), 1);
    EXPECT_EQ(SwitchOf(u"ColorPreviewSwitch"), 1);
    EXPECT_EQ(SwitchOf(u"DragPickHelpSwitch"), 0);
    // The pick keys at once with transparency on.
    Input(E::LEFT_DOWN, {100, 128});
    EXPECT_EQ(e->ImageEditor_IsColorPicked(), 1);
    EXPECT_NEAR(engine.Engine_GetTolerance(), 0.3f, 1e-6f);
    EXPECT_EQ(e->ImageEditor_GetPickedColor().r, 255);
    Input(E::LEFT_UP, {100, 128});
    // The reset: tolerance 0.3 with the key at 20 / 255, the picked colour kept.
    Release(u"Reset");
    EXPECT_EQ(e->ImageEditor_IsTransparencyOn(), 0);
    EXPECT_NEAR(e->ImageEditor_GetTolerance(), 0.3f, 1e-6f);
    EXPECT_NEAR(engine.Engine_GetTolerance(), 20.0f / 255.0f, 1e-6f);
    EXPECT_EQ(e->ImageEditor_GetPickedColor().r, 255);
    EXPECT_EQ(e->ImageEditor_IsColorPicked(), 1);
    EXPECT_NEAR(Find<USI_Node_Slider>(u"TransparencyRange")->GetRelativeValue(), 0.3f, 0.002f);

    // A pick with transparency off is stored, not keyed; switching on keys it at once.
    ASSERT_TRUE(Load(alpha));
    Input(E::POINTER_MOVED, {100, 128});
    EXPECT_EQ(e->ImageEditor_IsHoveredValid(), 0); // transparency off: no sampling
    Choose(u"Transparency", 1);
    Input(E::POINTER_MOVED, {100, 128});
    Choose(u"Transparency", 0);
    const float before = engine.Engine_GetTolerance();
    Input(E::LEFT_DOWN, {100, 128});
    EXPECT_EQ(e->ImageEditor_GetPickedColor().r, 255);
    EXPECT_EQ(e->ImageEditor_IsColorPicked(), 0);
    EXPECT_EQ(engine.Engine_GetTolerance(), before);
}

// ---- pictures ----

TEST_F(ImageEditorWorld, PicturesComeFromTheDialogOrADropAndBadFilesChangeNothing)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    const auto dialogIdle = [&]
    {
        return FrameUntil([&] { return !(events->GlobalEvents_GetDialogState() & OS_GlobalEvents::DIALOG_RUNNING); },
                          100, false);
    };
    const std::string small = WritePicture("small.png", 8, 8, [](int, int) { return kBlue; });
    // The dialog is asked for; another requester's result loads nothing, this editor's loads the
    // picture and enables the tools, and the handlers are gone after it.
    RTTI_Node other;
    g_DialogPath = std::u16string(T(m_Wide).StringMemory_GetText());
    g_DialogConfirms = true;
    Release(u"OpenFileButton");
    ASSERT_TRUE(dialogIdle());
    EXPECT_EQ(g_DialogCalls, 1);
    events->FileDialogDone.Event_Fire(&other, T(small));
    EXPECT_EQ(e->ImageEditor_GetEngine().Engine_HasPicture(), 0);
    events->GlobalEvents_DeliverFileDialogResult();
    EXPECT_EQ(e->ImageEditor_GetEngine().Engine_GetSourceSize().x, 1024);
    EXPECT_TRUE(Enabled(u"Apply"));
    events->FileDialogDone.Event_Fire(e, T(small));
    EXPECT_EQ(e->ImageEditor_GetEngine().Engine_GetSourceSize().x, 1024);
    // A cancel disconnects both.
    g_DialogConfirms = false;
    Release(u"OpenFileButton");
    ASSERT_TRUE(dialogIdle());
    events->GlobalEvents_DeliverFileDialogResult();
    events->FileDialogDone.Event_Fire(e, T(small));
    EXPECT_EQ(e->ImageEditor_GetEngine().Engine_GetSourceSize().x, 1024);
    EXPECT_EQ(m_Errors.count, 0);

    // Drops: only while the editor holds the scene's input focus; the first file.
    CON_Array1D<MOS_FileName> files;
    files.Array_Append(MOS_FileName(T(small)));
    files.Array_Append(MOS_FileName(T(m_Wide)));
    m_Scene->Scene_SetInputFocus(SGS_Member::CH_FOCUSED, nullptr);
    m_Scene->DroppedFile.Event_Fire(&files);
    EXPECT_EQ(e->ImageEditor_GetEngine().Engine_GetSourceSize().x, 1024);
    e->Member_SetFlags(e->Member_GetFlags() | SGS_Member::MF_FOCUSABLE);
    m_Scene->Scene_SetInputFocus(SGS_Member::CH_FOCUSED, e);
    ASSERT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_FOCUSED), e);
    for (int i = 0; i < 10; ++i) Frame(false);
    m_Scene->DroppedFile.Event_Fire(&files);
    EXPECT_EQ(e->ImageEditor_GetEngine().Engine_GetSourceSize().x, 8);

    // A large picture is read within the pixel limit; a file that is no picture changes nothing.
    const std::string large = WritePicture("large.png", 4000, 3000, [](int x, int) { return x < 2000 ? kRed : kBlue; });
    ASSERT_TRUE(Load(large));
    const PIG_Point size = e->ImageEditor_GetEngine().Engine_GetSourceSize();
    EXPECT_LE(int64_t(size.x) * size.y, 4194304);
    EXPECT_GT(size.x, 1000);
    EXPECT_EQ(m_Errors.count, 0);
    EXPECT_FALSE(Load(WriteFile("notes.png", "not a picture at all")));
    EXPECT_EQ(m_Errors.count, 1);
    EXPECT_EQ(e->ImageEditor_GetEngine().Engine_GetSourceSize().x, size.x);
    EXPECT_TRUE(Enabled(u"Apply"));

    // Mirrors undone by the Open tab's reset.
    ASSERT_TRUE(Load(m_Wide));
    SGS_ImageEditor::Engine& engine = e->ImageEditor_GetEngine();
    e->ImageEditor_SelectTab(0);
    std::vector<BGRA> loaded(engine.Engine_BuildPreview(0)->Bitmap_GetPixels(),
                             engine.Engine_BuildPreview(0)->Bitmap_GetPixels() + 256 * 256);
    const int edge = BlueStart(engine.Engine_BuildPreview(0), 128);
    Release(u"Mirror-H");
    EXPECT_NE(BlueStart(engine.Engine_BuildPreview(0), 128), edge);
    Release(u"Mirror-H");
    Release(u"Mirror-V");
    Release(u"Reset");
    const PIG_Bitmap32* now = engine.Engine_BuildPreview(0);
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), now->Bitmap_GetPixels(),
                           [](BGRA a, BGRA b) { return a.b == b.b && a.g == b.g && a.r == b.r && a.a == b.a; }));
}


// ---- live texture and apply ----

TEST_F(ImageEditorWorld, BindingMarksTheEmbedAndEachStepShowsThePreviewAndTheTexture)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    SGS_Visual* v = Item(6101, R"("mipmapmax":10,)");
    EMB_UserTexture* embed = Embed(v);
    ASSERT_NE(embed, nullptr);
    e->ImageEditor_Bind(nullptr, nullptr); // nothing without a visual
    EXPECT_EQ(e->ImageEditor_GetUserTexture(), nullptr);
    RTTI_Node source;
    e->ImageEditor_Bind(v, &source);
    EXPECT_EQ(e->ImageEditor_GetUserTexture(), embed);
    EXPECT_EQ(e->ImageEditor_GetBackGround(), nullptr);
    EXPECT_EQ(embed->UserTexture_GetFlags() & EMB_UserTexture::FLAG_EDITING, 1u);
    ASSERT_TRUE(Load(m_Wide));
    Frame(false);
    EXPECT_EQ(e->ImageEditor_GetTextureSize(), 1024);
    USI_Node_Bitmap* output = Find<USI_Node_Bitmap>(u"OutputBitmap");
    SGS_ImageEditor::Engine& engine = e->ImageEditor_GetEngine();
    ASSERT_NE(engine.Engine_GetLayer(0).m_Preview, nullptr);
    EXPECT_EQ(output->SourceBitmap, engine.Engine_GetLayer(0).m_Preview.get());
    ASSERT_NE(engine.Engine_GetLayer(1).m_Output, nullptr);
    EXPECT_EQ(engine.Engine_GetLayer(1).m_Output->Bitmap_GetWidth(), 1024);
    // The embed's entry 0 holds the rebuilt texture: a tint shows there at the next step.
    SGA_TextureManager::TextureSet& set = embed->UserTexture_GetTextureSet();
    ASSERT_GT(set.TextureSet_GetCount(), 0);
    const int builds = engine.Engine_GetLayer(1).m_BuildCount[SGS_ImageEditor::Engine::CACHE_OUTPUT];
    Slide(u"HueSlider", 0.9f);
    Frame(false);
    EXPECT_EQ(engine.Engine_GetLayer(1).m_BuildCount[SGS_ImageEditor::Engine::CACHE_OUTPUT], builds + 1);
    Frame(false);
    EXPECT_EQ(engine.Engine_GetLayer(1).m_BuildCount[SGS_ImageEditor::Engine::CACHE_OUTPUT], builds + 1);
}

TEST_F(ImageEditorWorld, TextureSizeExponentsOutsideOneToTwelveKeep512AndWarnOncePerEmbed)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    const struct
    {
        const char* exponent;
        int size;
        bool warns;
    } rows[] = {{"10", 1024, false}, {"13", 512, true}, {"31", 512, true}, {"-1", 512, true},
                {"0", 512, true},    {"255", 512, true}, {"-2147483648", 512, true}, {"12", 4096, false}};
    int32_t id = 6200;
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.exponent);
        SGS_Visual* v = Item(++id, std::string(R"("mipmapmax":)") + r.exponent + ",");
        ASSERT_NE(Embed(v), nullptr);
        e->ImageEditor_Bind(v, nullptr);
        LogCapture capture;
        Frame(false);
        Frame(false);
        EXPECT_EQ(e->ImageEditor_GetTextureSize(), r.size);
        std::string log;
        for (const std::string& line : capture.m_Lines) log += line + "\n";
        size_t count = 0;
        for (size_t at = 0; (at = log.find("texture size exponent out of range: ", at)) != std::string::npos; ++at)
            ++count;
        EXPECT_EQ(count, r.warns ? 1u : 0u) << log;
        if (r.warns)
        {
            EXPECT_NE(log.find("SGS_ImageEditor::ImageEditor_UpdateOutput"), std::string::npos);
        }
    }
}

TEST_F(ImageEditorWorld, ApplyShowsTheProducedPictureForConfirmationAndYesOrNoEndsIt)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    Release(u"Apply"); // without a user texture: nothing
    EXPECT_FALSE(ConfirmationShown());
    SGS_Visual* v = Item(6301);
    EMB_UserTexture* embed = Embed(v);
    ASSERT_NE(embed, nullptr);
    e->ImageEditor_Bind(v, nullptr);
    ASSERT_TRUE(Load(m_Wide));
    Frame(false);

    Release(u"Apply");
    ASSERT_NE(Submitter(6301), nullptr);
    ShootScreen(6301, kRed);
    ASSERT_TRUE(ConfirmationShown());
    EXPECT_EQ(SwitchOf(u"BackgroundSwitch"), 0); // permission 4
    USI_Node_Bitmap* image = Find<USI_Node_Bitmap>(u"ImageBitmap");
    ASSERT_NE(image->SourceBitmap, nullptr);
    EXPECT_GT(image->SourceBitmap->Bitmap_GetWidth(), 0);
    const std::string legal = U8(Find<USI_Node_Text>(u"LegalText")->Text);
    EXPECT_NE(legal.find('\n'), std::string::npos);
    EXPECT_EQ(legal.find("\\n"), std::string::npos);
    // The visual fades out (a visual not drawn yet keeps the fade pending).
    EXPECT_TRUE(v->Visual_GetFlags() & SGS_Visual::VF_HIDE_PENDING);

    // No: hidden, the visual back, the submission cancelled.
    Release(u"ApplyNoButton");
    EXPECT_FALSE(ConfirmationShown());
    EXPECT_EQ(Submitter(6301), nullptr);
    EXPECT_TRUE(v->Visual_GetFlags() & SGS_Visual::VF_SHOW_PENDING);
    EXPECT_FALSE(v->Visual_GetFlags() & SGS_Visual::VF_HIDE_PENDING);
    EXPECT_EQ(m_Closed.count, 0);

    // Yes: the upload starts, the window closes over 0.2 s and the applet hears of it.
    Release(u"Apply");
    ShootScreen(6301, kRed);
    ASSERT_TRUE(ConfirmationShown());
    Release(u"ApplyYesButton");
    EXPECT_FALSE(ConfirmationShown());
    EXPECT_EQ(m_Closed.uploads, (std::vector<int32_t>{6301}));
    EXPECT_EQ(m_Closed.count, 1);
    EXPECT_EQ(e->Member_GetShowHide()->ShowHide_GetActive().kind, 1);
    EXPECT_FLOAT_EQ(e->Member_GetShowHide()->ShowHide_GetActive().duration, 0.2f);
    bool png = false;
    for (const auto& f : std::filesystem::directory_iterator(m_Pictures))
        png = png || f.path().extension() == ".png";
    EXPECT_TRUE(png);
}

TEST_F(ImageEditorWorld, AProducedFileThatDoesNotLoadShowsNoConfirmation)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    SGS_Visual* v = Item(6401);
    EMB_UserTexture* embed = Embed(v);
    ASSERT_NE(embed, nullptr);
    e->ImageEditor_Bind(v, nullptr);
    ASSERT_TRUE(Load(m_Wide));
    Frame(false);
    Release(u"Apply");
    embed->SubmissionRequested.Event_Fire(MOS_FileName(T(WriteFile("broken.png", "no picture"))), 6401, 1);
    EXPECT_FALSE(ConfirmationShown());
}

TEST_F(ImageEditorWorld, ItsOwnPickReachesTheBackgroundApplietOnlyWithABackgroundItem)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    int picks = 0;
    TST_GetBackground().backgroundHandlePick = [&] { ++picks; };
    e->MemberPicked.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BUTTON_TYPE(0));
    EXPECT_EQ(picks, 0);
    SGS_Visual* v = Item(6501, "", R"(,"env":{"type":"plane"})");
    e->ImageEditor_Bind(v, nullptr);
    ASSERT_NE(e->ImageEditor_GetBackGround(), nullptr);
    e->MemberPicked.Event_Fire(SGS_Member::ST_LEFT, SGS_ScenePick::BUTTON_TYPE(0));
    e->MemberPicked.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BUTTON_TYPE(1));
    EXPECT_EQ(picks, 0);
    e->MemberPicked.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BUTTON_TYPE(0));
    EXPECT_EQ(picks, 1);
    TST_GetBackground().backgroundHandlePick = nullptr;
    e->MemberPicked.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BUTTON_TYPE(0)); // no applet: nothing
    // With a background item the output is opaque and the texture goes as "jpg".
    ASSERT_TRUE(Load(m_Wide));
    Frame(false);
    EXPECT_EQ(e->ImageEditor_GetEngine().Engine_GetLayer(1).m_UseAlpha, 0);
    Release(u"Apply");
    ASSERT_NE(Submitter(6501), nullptr);
}

// ---- hostile input ----

TEST_F(ImageEditorWorld, HostileDropsAndPicturesAreRejectedWithoutHarm)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    e->Member_SetFlags(e->Member_GetFlags() | SGS_Member::MF_FOCUSABLE);
    m_Scene->Scene_SetInputFocus(SGS_Member::CH_FOCUSED, e);
    ASSERT_TRUE(Load(m_Wide));
    for (int i = 0; i < 10; ++i) Frame(false); // the window has shown
    ASSERT_TRUE(e->Menu_IsShown());
    const auto drop = [&](const std::vector<std::string>& names)
    {
        CON_Array1D<MOS_FileName> files;
        for (const std::string& n : names) files.Array_Append(MOS_FileName(T(n)));
        m_Scene->DroppedFile.Event_Fire(&files);
        EXPECT_EQ(e->ImageEditor_GetEngine().Engine_GetSourceSize().x, 1024);
    };
    std::vector<std::string> many(10000, (m_Files / "missing.png").string());
    drop(many);
    drop({std::string(65536, 'a')});
    drop({m_Files.string()});
    const std::string fifo = (m_Files / "fifo.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    drop({fifo});
    drop({WriteFile("empty.png", "")});
    // A PNG that declares 50,000 x 50,000 pixels.
    std::string huge = WriteFile("huge.png", "");
    {
        std::vector<uint8_t> png = EncodePNG(1, 1, PNG_FORMAT_RGBA, std::vector<uint8_t>(4, 255).data());
        // Width and height of the header chunk, its CRC left as it is.
        const uint32_t side = 50000;
        for (int i = 0; i < 4; ++i)
        {
            png[16 + size_t(i)] = uint8_t(side >> (24 - 8 * i));
            png[20 + size_t(i)] = uint8_t(side >> (24 - 8 * i));
        }
        WriteFile("huge.png", std::string(png.begin(), png.end()));
    }
    drop({huge});
    EXPECT_GE(m_Errors.count, 5);
}


// ---- the whole road ----

TEST_F(ImageEditorOnScreen, APictureFromTheDialogIsCroppedPlacedTintedAndHandedToTheItemForUpload)
{
    ASSERT_NO_FATAL_FAILURE(StartDrawing());
    ASSERT_NO_FATAL_FAILURE(StartUploadHost());
    ServeTexturedFrame();
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    // Set-up: the editor at the screen's right edge, beside the item's middle near the top left corner.
    e->Menu_SetPosition(MAT_Vector2{float(kScreenSize - 300), 240.0f}, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
    SGS_Visual* v = Item(6601);
    EMB_UserTexture* embed = Embed(v);
    ASSERT_NE(embed, nullptr);
    e->ImageEditor_Bind(v, nullptr);
    // The picture through the file dialog's result.
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    g_DialogPath = std::u16string(T(m_Wide).StringMemory_GetText());
    g_DialogConfirms = true;
    Release(u"OpenFileButton");
    ASSERT_TRUE(FrameUntil([&] { return !(events->GlobalEvents_GetDialogState() & OS_GlobalEvents::DIALOG_RUNNING); },
                           100, false));
    events->GlobalEvents_DeliverFileDialogResult();
    ASSERT_EQ(e->ImageEditor_GetEngine().Engine_GetSourceSize().x, 1024);
    for (int i = 0; i < 45; ++i) Frame(false);
    // A drag in the Crop tab draws a new frame over the red half.
    Release(u"Nav-2");
    for (int i = 0; i < 45; ++i) Frame(false); // the crop hint has played
    // The mouse through the application window; the first press ends the start's pass-on.
    Drag({{128, 128}});
    EXPECT_EQ(e->ImageEditor_IsInputPassedOn(), 0);
    EXPECT_EQ(LinesText(), "1 254 1 254");
    Drag({{20, 80}, {60, 120}, {100, 170}});
    EXPECT_EQ(LinesText(), "80 170 20 100");
    Frame(false);
    // The item's texture entry shows the red of the cropped part, and the item draws that texture.
    const UGT_UserTextureMeta::Texture& entry = embed->UserTexture_GetMeta().m_Textures[0];
    // An item with a preview picture keeps its textures at 2^8.
    ASSERT_EQ(entry.m_Picture.Bitmap_GetWidth(), 256);
    const auto centre = [&] { return entry.m_Picture.Bitmap_At(128, 128); };
    EXPECT_GT(centre().r, 200);
    EXPECT_LT(centre().b, 50);
    DRE_Substitution* substitution =
        v->Visual_GetRenderVisual() ? v->Visual_GetRenderVisual()->Visual_GetSubstitution(0) : nullptr;
    ASSERT_NE(substitution, nullptr);
    EXPECT_EQ(substitution->Substitution_FindTexture(T("photo")), entry.m_RenderTexture.Get());
    // The item drawn in the room shows the red at its middle (it grows in over its first renderings).
    for (int i = 0; i < 20; ++i) Frame(true);
    const std::array<int, 3> red = DrawnMiddle();
    EXPECT_GT(red[0], 200) << red[0] << " " << red[1] << " " << red[2];
    EXPECT_LT(red[1], 60);
    EXPECT_LT(red[2], 60);
    // A turn and a zoom on the MoveTex tab change the texture.
    Release(u"Nav-3");
    std::vector<BGRA> before(entry.m_Picture.Bitmap_GetPixels(), entry.m_Picture.Bitmap_GetPixels() + 256 * 256);
    const PIG_Bitmap32 unturned = DrawnScreen();
    const SGS_ImageEditor::Engine::Layer& layer = e->ImageEditor_GetEngine().Engine_GetLayer(1);
    const float angle = layer.m_Rotation.angle, scale = layer.m_Scale;
    Drag({{200, 128}, {128, 200}}, 3);
    EXPECT_NE(layer.m_Rotation.angle, angle);
    Send(port::desktop::SystemEvent::PointerMove, {128, 128});
    Send(port::desktop::SystemEvent::Wheel, {128, 128}, 1, 1);
    EXPECT_NEAR(layer.m_Scale, scale * 1.157625f, 1e-4f);
    Frame(false);
    EXPECT_FALSE(std::equal(before.begin(), before.end(), entry.m_Picture.Bitmap_GetPixels(),
                            [](BGRA a, BGRA b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }));
    // The drawn item follows.
    Frame(true);
    EXPECT_GT(Differing(unturned, DrawnScreen()), 20);
    // A hue shift of a third of a turn tints red toward green.
    Release(u"Nav-4");
    Slide(u"HueSlider", 0.5f + 1.0f / 3.0f);
    Frame(false);
    EXPECT_GT(centre().g, 200);
    EXPECT_LT(centre().r, 60);
    Frame(true);
    const std::array<int, 3> green = DrawnMiddle();
    EXPECT_GT(green[1], 200) << green[0] << " " << green[1] << " " << green[2];
    EXPECT_LT(green[0], 60);
    EXPECT_LT(green[2], 60);
    // Apply and Yes hand the texture to the item's submitter, whose upload starts.
    Release(u"Apply");
    ShootScreen(6601, kRed);
    ASSERT_TRUE(ConfirmationShown());
    Release(u"ApplyYesButton");
    ASSERT_FALSE(m_Closed.uploads.empty());
    EXPECT_EQ(m_Closed.uploads[0], 6601);
    EXPECT_EQ(m_Closed.count, 1);
    // The plain picture goes first and is checked, then the preview and the enveloped picture; the
    // storage host receives each once and the web API hears of the finished texture.
    const auto posted = [&]
    {
        for (const nettest::HttpRequestRecord& r : m_Web->requests())
            if (r.target.rfind("/api3/texture_success", 0) == 0) return true;
        return false;
    };
    ASSERT_TRUE(UploadUntil(posted));
    const std::vector<nettest::HttpRequestRecord> stored = m_Storage->requests();
    EXPECT_EQ(stored.size(), 3u);
    // The plain picture (item, slot, upload 1, level 8), the preview (item, submission 3) and the
    // enveloped picture.
    std::map<std::string, std::string> files;
    for (const nettest::HttpRequestRecord& r : stored)
    {
        const std::vector<nettest::MultipartPart> parts = nettest::parseMultipart(r.body, r.header("Content-Type"));
        ASSERT_FALSE(parts.empty());
        EXPECT_TRUE(parts.back().hasFileName);
        files[parts.back().fileName] = parts.back().data;
    }
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.first);
    EXPECT_EQ(names, (std::vector<std::string>{"6601-0-1-8.png", "6601-0-1-8.pngc", "6601-3.png"}));
    // The stored texture is the green picture of the item's slot.
    PIG_Bitmap32 texture;
    ASSERT_EQ(PIG_LoadFileToBitmap(MOS_FileName(T(WriteFile("stored.png", files["6601-0-1-8.png"]))), texture, 1,
                                   1u << 22, 0),
              1);
    ASSERT_EQ(texture.Bitmap_GetWidth(), 256);
    const BGRA middle = texture.Bitmap_At(128, 128);
    EXPECT_GT(middle.g, 200);
    EXPECT_LT(middle.r, 60);
}


TEST_F(ImageEditorWorld, MouseMessagesThroughTheWindowsHandlerDragThePictureOrPassOn)
{
    SGS_ImageEditor* e = MakeEditor();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(Load(m_Wide));
    e->ImageEditor_SelectTab(1);
    for (int i = 0; i < 10; ++i) Frame(false);
    const SGS_ImageEditor::Engine::Layer& layer = e->ImageEditor_GetEngine().Engine_GetLayer(0);
    const auto send = [&](int32_t type, MAT_Vector2 at, uint32_t buttons = 0)
    {
        OS_InputMessage m;
        m.m_Type = OS_InputMessage::MESSAGE_TYPE(type);
        m.m_Position = at;
        m.m_Flags = buttons;
        e->Menu_GetHandler().ProcessInputMessage(&m);
    };
    // Outside the window: the press and its drag stay with the scene.
    const MAT_Vector2 start = layer.m_Offset;
    send(OS_InputMessage::MT_MOUSELBUTTONDOWN, {-5000.0f, -5000.0f});
    send(OS_InputMessage::MT_MOUSEMOVE, {-4990.0f, -5000.0f}, 1);
    EXPECT_EQ(e->ImageEditor_IsInputPassedOn(), 1);
    EXPECT_EQ(layer.m_Offset.x, start.x);
    send(OS_InputMessage::MT_MOUSELBUTTONUP, {-4990.0f, -5000.0f});
    // On the view: the drag moves the picture.
    send(OS_InputMessage::MT_MOUSEMOVE, Screen({100, 100}));
    send(OS_InputMessage::MT_MOUSELBUTTONDOWN, Screen({100, 100}));
    EXPECT_EQ(e->ImageEditor_IsInputPassedOn(), 0);
    send(OS_InputMessage::MT_MOUSEMOVE, Screen({80, 100}), 1);
    EXPECT_NE(layer.m_Offset.x, start.x);
    send(OS_InputMessage::MT_MOUSELBUTTONUP, Screen({80, 100}));
}

} // namespace image_editor_test
