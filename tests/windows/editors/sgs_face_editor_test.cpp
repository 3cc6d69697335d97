// The face editor on its layout from data.big, in a room scene with an avatar whose face template
// is served by the loopback asset host: the editing run (start, close, save, discard, reset), the
// element and item galleries, the colour picker and the transform buttons, the face and hat lines
// on the presence test server, and hostile faces and templates.
#include "scene/avatar/avatar_world.h"
#include "support/data_big_depot.h"
#include "ui/ui_text_support.h"
#include "windows/presence_login.h"

#include "data/dab_value.h"
#include "files/mos_pack_file.h"
#include "platform/os_command_line.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_services.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/editors/face/sgs_face_editor.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/sgs_message_box.h"
#include "render/dre_texture.h"
#include "scene/avatar/sgs_face.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace face_editor_test
{
using Text = MOS_StringT<24, 1>;
using RGBA = PIG_Color::RGBA_F32;
using E = USI_InputEvent;

// The name under which the template is served. The face strings of these tests begin with it,
// followed by a semicolon, and tests recognise a face of this template by that prefix.
constexpr const char* kTemplate = "face-edit-01";
// Counts the elements that get a gallery slot, not the blocks in the template. FaceTemplate writes
// 13 blocks, but "Brow L" is the linked partner of "Brow R" and takes no slot. Element indexes in
// the tests are therefore positions in the list: "hair" is block 3 but entry 2.
constexpr int kListed = 12;

std::string Num(double v)
{
    // Six decimals always fit the buffer for the small values used here; one third becomes
    // "0.333333". Expected colours therefore need a tolerance when they are compared with the
    // template's.
    char b[32];
    std::snprintf(b, sizeof b, "%.6f", v);
    return b;
}

std::string State(int& index, const std::string& name, double min, double max, int steps, int def)
{
    // Advances the caller's index, so successive calls number the blocks without gaps. Default is
    // a step and not a value: with 0.5 to 1.5 in five steps, default 2 means 0.5 + 2 * 0.25 = 1.0.
    return "[State" + std::to_string(index++) + "]\n{\nName = \"" + name + "\"\nMin = " + Num(min) + "\nMax = " +
           Num(max) + "\nNumOfSteps = " + std::to_string(steps) + "\nDefault = " + std::to_string(def) + "\n}\n";
}

std::string ColorStates(int& index)
{
    std::string s;
    // 256 steps from 0 to 1 make a step equal to a colour byte. The default of 255 starts each
    // channel at 1, so an element without a chosen colour is opaque white.
    for (const char* c : {"cr", "cg", "cb", "ca"}) s += State(index, c, 0, 1, 256, 255);
    return s;
}

std::string Moves(int& index)
{
    std::string s;
    // Five steps with default 2 put each movement in the middle, at value 0, with two steps of
    // room either way. The transform test counts on these ends at 0 and 4.
    for (const char* c : {"px", "py", "rz"}) s += State(index, c, -1, 1, 5, 2);
    s += State(index, "sc", 0.5, 1.5, 5, 2);
    return s;
}

// The views: "v.png" each, or "<prefix><i>.png" for the first two when a prefix is given.
std::string Views(int count, const std::string& prefix = "")
{
    std::string s = "[View]\n{\n";
    for (int i = 0; i < count; ++i)
    {
        // The prefix gives the first two items pictures of their own: with "h" they are "h0.png"
        // and "h1.png", served in other sizes than the shared picture, and from the third item on
        // "v.png" is used again.
        const std::string picture = !prefix.empty() && i < 2 ? prefix + std::to_string(i) + ".png" : "v.png";
        s += "B" + std::to_string(i) + " = \"" + picture + "\"\nP" + std::to_string(i) + " = \"p.png\"\n";
    }
    return s + "}\n";
}

// The 4 x 4 palette: cell (column, row of the template) has red column / 3, green row / 3, blue 0.5.
RGBA PaletteCell(int column, int templateRow)
{
    // Serves both the template writer and the checks, so the expected colour and the served one
    // cannot drift apart. Column 2 in row 1 is cell C6 and gives about (0.667, 0.333, 0.5).
    return {float(column) / 3.0f, float(templateRow) / 3.0f, 0.5f, 1.0f};
}

std::string Palette()
{
    // Point sampling makes each cell one flat colour, which is what lets a click snap to a cell.
    // The cells are numbered row by row, four to a row.
    std::string s = "[Color]\n{\nX = 4\nY = 4\nSampling = \"point\"\n";
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            const RGBA p = PaletteCell(c, r);
            s += "C" + std::to_string(c + r * 4) + " = " + Num(p.r) + "," + Num(p.g) + "," + Num(p.b) + ",1.0\n";
        }
    return s + "}\n";
}

std::string Element(int index, const std::string& name, const std::string& body)
{
    return "[Element" + std::to_string(index) + "]\n{\nName = \"" + name + "\"\n" + body + "}\n";
}

// Twelve listed elements: "Head" (palette, moves), the pair "Brow R" and "Brow L" (a linear
// gradient, moves), "hair" (25 items shown as "Hair", "sc" from 0.8 to 1.2 in five steps, "py"
// with an empty range, no colour table), "Gradient" (cubic) and "E4" ... "E11", of which "E4"
// has no preview.
std::string FaceTemplate()
{
    std::string t = "[FaceTemplate]\n{\nLogo = \"ep.png\"\n";
    // The state numbers restart at 0 for each element, because a State block belongs to the
    // element around it. Forgetting the reset would leave the next element's states starting at a
    // later number.
    int s = 0;
    t += Element(0, "Head", "Preview = \"ep.png\"\n" + Views(3) + Palette() + ColorStates(s) + Moves(s));
    const std::string gradient = "[Color]\n{\nX = 2\nY = 1\nSampling = \"linear\"\nC0 = 1,0,0,1\nC1 = 0,0,1,1\n}\n";
    s = 0;
    // The link is written on this side alone: "Brow L" does not name its partner. An edit of "Brow
    // R" has to reach "Brow L" through this line.
    t += Element(1, "Brow R", "LinkedElement = \"Brow L\"\nPreview = \"ep.png\"\n" + Views(3) + gradient + ColorStates(s) + Moves(s));
    s = 0;
    t += Element(2, "Brow L", "Preview = \"ep.png\"\n" + Views(3) + gradient + ColorStates(s) + Moves(s));
    s = 0;
    // Each odd part here has a test: 25 items fill two pages and one slot, "py" has equal ends,
    // "px" has a single step, "rz" is absent and there is no colour table.
    t += Element(3, "hair",
                 "Preview = \"ep.png\"\n[Language]\n{\nen = \"Hair\"\n}\n" + Views(25, "h") + ColorStates(s) +
                     State(s, "sc", 0.8, 1.2, 5, 2) + State(s, "py", 0, 0, 5, 2) + State(s, "px", -1, 1, 1, 0));
    s = 0;
    t += Element(4, "Gradient",
                 "Preview = \"ep.png\"\n" + Views(1) +
                     "[Color]\n{\nX = 2\nY = 2\nSampling = \"cubic\"\nC0 = 1,0,0,1\nC1 = 0,1,0,1\nC2 = 0,0,1,1\nC3 = 1,1,1,1\n}\n" +
                     ColorStates(s));
    // Here i is the position in the list and i + 1 the block number. The two differ by one because
    // "Brow L" has a block but no list entry.
    for (int i = 4; i < kListed; ++i)
    {
        s = 0;
        t += Element(i + 1, "E" + std::to_string(i), (i == 4 ? std::string() : "Preview = \"ep.png\"\n") + Views(1) + ColorStates(s));
    }
    return t + "}\n";
}

std::string FaceString(const std::string& rest = "")
{
    // With no further text the string names just the template, so each element takes the
    // template's default item and steps.
    return std::string(kTemplate) + ";" + rest;
}

// Keeps the numbers that the hub reports for the face editor: 1 when one opens, 0 when one closes.
class Watch : public RTTI_Node
{
public:
    void OnOff(const EVS_RecordT<int32_t>& r) { events.push_back(r.Arg<0>()); }
    std::vector<int32_t> events;
    EVS_HandlerTemplate<Watch> handler;
};

// Prepares a room with an avatar that wears a face of the served template and a hat, then lets a
// test open an editor on it. The helpers work on the editor opened last and compare three places:
// the editor's own face instance, the avatar's face text and the lines that reached the presence
// server.
class FaceEditorWorld : public AvatarWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp would by itself return only from that function; this
        // macro ends this SetUp too, before it uses a half-built world.
        ASSERT_NO_FATAL_FAILURE(AvatarWorld::SetUp());
        ASSERT_TRUE(ui_test::MountDataBig());
        // Both classes have to be registered before use: Open creates the editor by its class
        // name, and the box comes from a template that names its type.
        m_Factory.Factory_RegisterClass<SGS_FaceEditor>();
        m_Factory.Factory_RegisterClass<SGS_MessageBox>();
        // The confirmation box's template with its layout.
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                           ("tarvo_face_editor_" + std::to_string(::getpid()) + ".des");
        // The stream is a temporary that is destroyed at the end of this statement, so the file is
        // written out and closed before the load below opens it.
        std::ofstream(file, std::ios::binary) << "[n0]\n{\nt = \"sgs_messagebox\"\nn = \"messagebox\"\n[n0]\n{\n"
                                                 "t = \"dab_string\"\nn = \"usi\"\nd0 = \"gui/messagebox.usi\"\n}\n}\n";
        DAB_Node* templates = m_DataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.template");
        ASSERT_NE(templates, nullptr);
        ASSERT_EQ(m_DataBase.DataBase_Load(MOS_StringT<24, 1>(file.u16string().c_str()), 1, templates, 0), 1);
        std::filesystem::remove(file);
        const std::string png = AvatarPng(4, 4, {255, 255, 255, 255});
        ServeFaceTemplate(kTemplate, FaceTemplate(),
                          {{"v.png", png},
                           {"p.png", png},
                           {"ep.png", png},
                           {"h0.png", AvatarPng(8, 8, {255, 255, 255, 255})},
                           {"h1.png", AvatarPng(12, 12, {255, 255, 255, 255})}});
        // The default face is static and outlives the test, so the old one is kept here and put
        // back in TearDown.
        m_OldDefault = SGA_Face::GetStaticDefaultFaceString();
        SGA_Face::Face_SetDefaultFaceString(Text(FaceString().c_str()));
        m_HubOwner = std::make_unique<SGS_TutorialAppState>();
        m_Hub = m_HubOwner.get();
        ASSERT_EQ(SGS_TutorialAppState::GetInstance(), m_Hub);
        // Connected before any editor exists, so the first opening is recorded too.
        EVS_Connect(m_Hub->MenuFaceEditorOnOff, m_Hub, &m_Watch, m_Watch.handler, &Watch::OnOff);
        m_User = MakeUserData(7);
        // The face and the hat are set before the avatar is started with this data, so the avatar
        // begins with both.
        VisualDataOf(m_User)->m_FaceText = Text(FaceString().c_str());
        VisualDataOf(m_User)->Visual_SetAttachment(MOS_StringTemp(u"hat"), 5, MOS_StringTemp(), MOS_StringTemp(),
                                                   MOS_StringTemp(u"hat-01"));
        m_Avatar = StartAvatar(u"7", m_User);
        ASSERT_NE(m_Avatar, nullptr);
    }
    void TearDown() override
    {
        // The watch is a member and outlives the hub, which is destroyed further down, so the
        // connection is cut first.
        m_Watch.handler.Handler_DisconnectAll();
        if (m_PresenceServer)
        {
            OS_LeaveApplicationLock();
            SGP_PresenceController::GetInstance()->Marshaler_Disconnect(1);
            m_PresenceServer.reset();
        }
        m_Presence.reset();
        // Collects editors that are still waiting for destruction while the hub is alive, because
        // a closing editor reports to it.
        m_Factory.Factory_GarbageCollect();
        m_HubOwner.reset();
        SGA_Face::Face_SetDefaultFaceString(m_OldDefault);
        if (OS_Windows* os = OS_GetInstance())
            os->OS_GetCommandLine().CommandLine_ParseText(MOS_StringTemp(u""));
        AvatarWorld::TearDown();
        test_data_big::DeleteDepots();
    }

    // The presence client logged in on the presence test server; the asset road keeps its own
    // presence side.
    void ConnectPresence()
    {
        // The role is read before the controller is made and installed again afterwards, so
        // whatever the constructor puts there does not stay.
        SGA_PresenceEvents* kept = SGA_PresenceEvents::Role_Get();
        m_Presence = std::make_unique<SGP_PresenceController>();
        SGA_PresenceEvents::Role_Install(kept);
        ASSERT_NO_FATAL_FAILURE(LogInPresence(m_PresenceServer));
    }
    std::vector<std::string> ServerLines(const std::string& command)
    {
        std::vector<std::string> out;
        for (const std::string& m : m_PresenceServer->messages())
            if (m.rfind(command + " ", 0) == 0) out.push_back(m);
        return out;
    }

    // The editor "0" started on the avatar, framed until it is built (or the asset gave up).
    SGS_FaceEditor* Open(bool expectBuilt = true)
    {
        auto* editor = static_cast<SGS_FaceEditor*>(
            m_Scene->Scene_CreateMember(u"SGS_FaceEditor", u"0", m_Scene->Scene_GetMemberNode()));
        EXPECT_TRUE(RTTI_IsKindOf(editor, SGS_FaceEditor::GetStaticClass()));
        // Gives null when the factory returned another kind of node, which is why the tests assert
        // the result before they use it.
        if (!RTTI_IsKindOf(editor, SGS_FaceEditor::GetStaticClass())) return nullptr;
        // The layout's file name and the title are child nodes of the editor and must be attached
        // before the start, which is when they are needed. The title test finds "Face editor" in
        // the window.
        for (const auto& [name, value] : {std::pair{u"usi", u"gui/faceeditor.usi"}, std::pair{u"title", u"Face editor"}})
        {
            auto* text = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", name, 1));
            text->Value_SetCount(1);
            text->String_SetValue(MOS_StringTemp(value), 0);
            editor->Node_ChildAttach(text);
        }
        m_Editor = editor;
        editor->FaceEditor_Start(m_Avatar);
        // Pass false when the window may not come: the function then returns right after the
        // start, and the test has to wait or frame by itself. Otherwise it allows up to 3000
        // frames for the window and five more for it to settle.
        if (expectBuilt)
        {
            EXPECT_TRUE(FrameUntil([&] { return editor->Menu_GetWindow() != nullptr; }, 3000, false))
                << ::testing::PrintToString(m_Assets->Lines());
            Frames(5);
        }
        return editor;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) Frame(false);
    }
    // Frames with the garbage collection until no editor is left.
    bool Gone()
    {
        // Waits until the count of editor instances is zero, collecting in each frame because a
        // deleted node goes away with the collection. Afterwards m_Editor points to a destroyed
        // object, so the helpers that use it must wait for the next Open. Face still works, since
        // it reads the user's data.
        return FrameUntil(
            [&]
            {
                m_Factory.Factory_GarbageCollect();
                return SGS_FaceEditor::GetStaticClass()->Class_GetInstanceCount(1) == 0;
            },
            200, false);
    }

    USI_Node* Node(const std::u16string& name)
    {
        // Needs a built window; after Open(false) check that there is one before calling any
        // helper that looks up a node.
        return m_Editor->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(name.c_str()));
    }
    int32_t Notify(const std::u16string& node, const char16_t* event)
    {
        USI_NotificationEvent n;
        n.name = Text(event);
        n.source = Node(node);
        EXPECT_NE(n.source, nullptr) << Narrow(std::u16string(node));
        // Goes straight to the editor, past the toolkit, so even a disabled button delivers its
        // event here. The tests use this to check that the editor itself refuses a step beyond the
        // last page.
        return m_Editor->ProcessNotificationEvent(n);
    }
    int32_t Release(const std::u16string& node) { return Notify(node, u"ButtonReleased"); }
    bool Enabled(const std::u16string& name)
    {
        auto* c = USI_Node_Control::DynamicCast(Node(name));
        EXPECT_NE(c, nullptr) << Narrow(name);
        return c && c->IsEnabled();
    }
    int32_t SwitchOf(const std::u16string& button, const char16_t* name)
    {
        USI_Node* b = Node(button);
        auto* s = b ? USI_Node_Switch::DynamicCast(b->FindNodeByName(MOS_StringTemp(name))) : nullptr;
        // -1 stands for a missing button or switch. In the item slots "SelectedSwitch" is 1 for
        // the selected one, and "BitmapSwitch" is 1 while the picture is being rebuilt and 2 when
        // it is shown.
        return s ? s->ActiveChild : -1;
    }
    std::string ToolTip(const std::u16string& button)
    {
        auto* b = USI_Node_Button::DynamicCast(Node(button));
        return b ? Narrow(b->ToolTipText) : "?";
    }
    // The text on the avatar's side. When it equals InstanceString, the editor has passed its
    // latest edit on to the avatar.
    std::string Face() { return Narrow(VisualDataOf(m_User)->m_FaceText); }
    std::string Hat() { return Narrow(m_Avatar->User_GetAttachment(MOS_StringTemp(u"hat"))); }
    SGA_Face* Asset() { return m_Editor->FaceEditor_GetFace(); }
    int32_t Step(const char16_t* element, const char16_t* state)
    {
        SGA_Face::StateValue* v = Asset()->Face_GetStateValue(MOS_StringTemp(u"editor"), MOS_StringTemp(element),
                                                              MOS_StringTemp(state));
        // Gives the step and not the value, and -1 when the element has no such state, so a
        // missing state cannot pass for step 0.
        return v ? v->m_Step : -1;
    }
    int32_t Item(const char16_t* element)
    {
        return Asset()->Face_GetViewIndex(MOS_StringTemp(u"editor"), MOS_StringTemp(element));
    }
    std::string InstanceString() { return Narrow(Asset()->Face_ToString(MOS_StringTemp(u"editor"))); }
    SGS_MessageBox* Box() { return m_Editor->FaceEditor_GetMessageBox(); }
    // Answers the open box with the button.
    void Answer(int32_t button)
    {
        SGS_MessageBox* box = Box();
        ASSERT_NE(box, nullptr);
        // Fires the box's answer directly. In the box about saving, 0 saves, 1 discards and 2
        // stays in the editor; in the reset box 0 resets and 1 leaves things as they are. The two
        // frames let the editor act on it.
        box->Selected.Event_Fire(button);
        Frames(2);
    }
    void SelectElementNamed(const char16_t* name)
    {
        // Searches the listed elements, so a linked partner such as "Brow L" cannot be selected
        // this way; its state is read by name instead.
        for (int32_t i = 0; i < m_Editor->FaceEditor_GetElementCount(); ++i)
            if (MOS_StringTemp(Asset()->Face_GetEditorElementName(i)).StringTemp_IsEqual(MOS_StringTemp(name)))
            {
                m_Editor->FaceEditor_SelectElement(i);
                return;
            }
        ADD_FAILURE() << "no element " << Narrow(std::u16string(name));
    }
    // A pointer event at a point of the picker.
    int32_t PickerInput(int32_t type, MAT_Vector2 picker, uint32_t buttons = 0)
    {
        // The point is given in the coordinates of the marker's parent, the same ones that Marker
        // returns, and is transformed because input events carry a position in the window. That
        // makes a click and the resulting marker directly comparable.
        USI_Node* parent = Node(u"ColorPicker")->m_Parent;
        MAT_CoordinateSystem world;
        parent->GetWorldTransform(world);
        const MAT_Vector3 p = world.CoordinateSystem_Transform(MAT_Vector3{picker.x, picker.y, 0.0f});
        E e;
        e.type = type;
        // The mask of buttons held during the event. A drag goes on only while a move arrives with
        // the button in it, so a test passes 1 for dragging and 0 for a pointer that has let go.
        e.buttons = buttons;
        e.position = {p.x, p.y};
        return m_Editor->ProcessInputEvent(e);
    }
    MAT_Vector2 Marker()
    {
        const MAT_Vector3& p = Node(u"ColorPicker")->m_Position;
        return {p.x, p.y};
    }

    Text m_OldDefault;
    std::unique_ptr<SGS_TutorialAppState> m_HubOwner;
    SGS_TutorialAppState* m_Hub = nullptr;
    Watch m_Watch;
    SGD_User* m_User = nullptr;
    SGS_User* m_Avatar = nullptr;
    SGS_FaceEditor* m_Editor = nullptr;
    std::unique_ptr<SGP_PresenceController> m_Presence;
    std::unique_ptr<prototest::PresenceTestServer> m_PresenceServer;
};

// ---- run ----

TEST_F(FaceEditorWorld, StartsOnTheAvatarWithTheFirstElementAndItsFirstItem)
{
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    // Exactly one report of opening, although the editor goes through many frames before its
    // window is there.
    EXPECT_EQ(m_Watch.events, (std::vector<int32_t>{1}));
    EXPECT_EQ(m_Hub->TutorialAppState_GetFaceEditorCount(), 1);
    ASSERT_NE(Asset(), nullptr);
    EXPECT_EQ(Narrow(Asset()->Face_GetName()), kTemplate);
    EXPECT_EQ(editor->FaceEditor_GetElementCount(), kListed);
    EXPECT_EQ(editor->FaceEditor_GetSelectedElement(), 0);
    EXPECT_EQ(editor->FaceEditor_GetSelectedItem(), 0);
    EXPECT_EQ(editor->Menu_IsShown(), 1);
    EXPECT_EQ(SwitchOf(u"ItemE-0", u"SelectedSwitch"), 1);
    EXPECT_EQ(SwitchOf(u"ItemE-1", u"SelectedSwitch"), 0);
    EXPECT_EQ(SwitchOf(u"Item-0", u"SelectedSwitch"), 1);
    auto* title = USI_Node_Text::DynamicCast(Node(u"TitleText"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(Narrow(title->Text), "Face editor");
    // The avatar shows the instance's face; nothing was changed yet.
    EXPECT_EQ(Face(), InstanceString());
    EXPECT_EQ(editor->FaceEditor_GetFlags() & SGS_FaceEditor::FLAG_CHANGED, 0u);
    EXPECT_FALSE(Enabled(u"ResetButton"));
    EXPECT_EQ(editor->FaceEditor_IsIdle(), 1);
}

TEST_F(FaceEditorWorld, WithoutDataNodeOrFaceAssetNothingIsBuilt)
{
    {
        SCOPED_TRACE("no data node");
        SGS_User* bare = MakeAvatar(u"8");
        auto* editor = static_cast<SGS_FaceEditor*>(
            m_Scene->Scene_CreateMember(u"SGS_FaceEditor", u"1", m_Scene->Scene_GetMemberNode()));
        ASSERT_NE(editor, nullptr);
        // With an avatar that has no data node the start stops early: no face, an empty start face
        // and nothing reported to the hub. Starting on null must be survived as well.
        editor->FaceEditor_Start(bare);
        EXPECT_EQ(editor->FaceEditor_GetFace(), nullptr);
        EXPECT_TRUE(editor->FaceEditor_GetStartFace().StringMemory_IsEmpty());
        EXPECT_TRUE(m_Watch.events.empty());
        editor->FaceEditor_Start(nullptr);
        // The factory takes the address of a base class pointer, so the editor is first put into a
        // variable of that type.
        DAB_Node* node = editor;
        m_Factory.Factory_DeleteNode(&node, 0, 1);
        m_Factory.Factory_GarbageCollect();
    }
    {
        SCOPED_TRACE("a face asset that fails");
        VisualDataOf(m_User)->m_FaceText = Text(u"face-missing;e;Head;b;0");
        // The default has to fail too. With a working default the editor would fall back on it, as
        // it does for a face of another template, and would be built after all.
        SGA_Face::Face_SetDefaultFaceString(Text(u"face-missing;"));
        SGS_FaceEditor* editor = Open(false);
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->FaceEditor_GetFace(), nullptr);
        ASSERT_TRUE(FrameUntil(
            [&]
            {
                const int32_t s = editor->FaceEditor_GetFace()->m_State.m_Value;
                return s == SGA_Asset::ASSET_STATE::corrupted || s == SGA_Asset::ASSET_STATE::canceled;
            },
            3000, false));
        // Gives the editor a few frames to react to the failed asset, so the missing window is its
        // answer and not just a matter of time.
        Frames(5);
        EXPECT_EQ(editor->Menu_GetWindow(), nullptr);
        EXPECT_EQ(editor->Menu_IsShown(), 0);
    }
}

TEST_F(FaceEditorWorld, HideWithoutChangeClosesAndAReleaseInsideAsksFirst)
{
    // Taken before the editor opens, because opening rewrites the face text. Closing without a
    // change must bring back this exact string.
    const std::string start = Face();
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Release(u"HideButton"), 0);
    EXPECT_EQ(Box(), nullptr);
    ASSERT_TRUE(Gone());
    EXPECT_EQ(Face(), start);
    EXPECT_EQ(m_Watch.events, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(m_Hub->TutorialAppState_GetFaceEditorCount(), 0);

    // A release in the item window counts as a change even when nothing changed.
    editor = Open();
    ASSERT_NE(editor, nullptr);
    Notify(u"Item-0", u"ButtonPressed");
    // A press alone makes the editor busy, and the release makes it idle again. The change flag is
    // checked after the release.
    EXPECT_EQ(editor->FaceEditor_IsIdle(), 0);
    Release(u"Item-0");
    EXPECT_EQ(editor->FaceEditor_IsIdle(), 1);
    EXPECT_NE(editor->FaceEditor_GetFlags() & SGS_FaceEditor::FLAG_CHANGED, 0u);
    EXPECT_TRUE(Enabled(u"ResetButton"));
    Release(u"HideButton");
    SGS_MessageBox* box = Box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(m_Scene->FindMember<SGS_MessageBox>(MOS_StringTemp(u"facechanges"), editor), box);
    EXPECT_EQ(box->MessageBox_GetObserver().MessageBoxObserver_GetType(), SGS_FaceEditor::kBoxSaveChanges);
    // While the box is open hide and reset do nothing.
    Release(u"HideButton");
    Release(u"ResetButton");
    EXPECT_EQ(Box(), box);
    // The type still being the save question shows that the reset button neither replaced the box
    // nor changed what its answer will mean.
    EXPECT_EQ(box->MessageBox_GetObserver().MessageBoxObserver_GetType(), SGS_FaceEditor::kBoxSaveChanges);
    // Button 2 leaves the editor open with its changes.
    Answer(2);
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(SGS_FaceEditor::GetStaticClass()->Class_GetInstanceCount(1), 1);
    EXPECT_NE(editor->FaceEditor_GetFlags() & SGS_FaceEditor::FLAG_CHANGED, 0u);
}

TEST_F(FaceEditorWorld, DiscardPutsBackTheBaseFaceAndTheHat)
{
    const std::string start = Face();
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Hat(), "hat-01");
    SelectElementNamed(u"hair");
    // Choosing a hair item also takes the hat off, so discarding has two things to undo: the item
    // and the hat.
    Release(u"Item-3");
    EXPECT_EQ(Item(u"hair"), 3);
    EXPECT_EQ(Hat(), "");
    Release(u"HideButton");
    Answer(1);
    // The base face (the template's defaults for what the start face leaves out) and the hat.
    EXPECT_EQ(Item(u"hair"), 0);
    EXPECT_EQ(Face(), InstanceString());
    EXPECT_EQ(Hat(), "hat-01");
    ASSERT_TRUE(Gone());
    // After the close the short string from before is back, not the written-out base face that was
    // there while the editor was open.
    EXPECT_EQ(Face(), start);
}

TEST_F(FaceEditorWorld, ApplySendsTheFaceAndEmptiesTheHatSlot)
{
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    SelectElementNamed(u"hair");
    Release(u"Item-1");
    // Taken before the apply, since the editor goes away afterwards and its instance with it.
    const std::string face = InstanceString();
    // In the face string "e" introduces an element and "b" its item, so this part says that hair
    // wears item 1.
    EXPECT_NE(face.find("e;hair;b;1;"), std::string::npos) << face;
    EXPECT_EQ(Release(u"ApplyButton"), 0);
    EXPECT_NE(editor->FaceEditor_GetFlags() & SGS_FaceEditor::FLAG_SAVED, 0u);
    EXPECT_EQ(editor->FaceEditor_GetFlags() & SGS_FaceEditor::FLAG_CHANGED, 0u);
    // Waits for the hat's line and then expects the face line to be there already, so the face has
    // to be sent no later than the hat.
    ASSERT_TRUE(PresenceUntil([&] { return ServerLines("equip").size() == 1; }))
        << ::testing::PrintToString(m_PresenceServer->messages());
    EXPECT_EQ(ServerLines("face"), (std::vector<std::string>{"face \"" + face + "\""}));
    // Compares the last six characters, " hat 0": the slot is named and its new content is 0,
    // which empties it.
    EXPECT_EQ(ServerLines("equip")[0].substr(ServerLines("equip")[0].size() - 6), " hat 0");
    ASSERT_TRUE(Gone());
    // The destroyed editor keeps the saved face; the hub counted one open and one close.
    EXPECT_EQ(Face(), face);
    EXPECT_EQ(m_Watch.events, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(m_Hub->TutorialAppState_GetFaceEditorCount(), 0);
}

TEST_F(FaceEditorWorld, AnsweringSaveSavesAndAForeignTemplateComesBackAfterAClose)
{
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    // A face of another template: the default face while the editor is open.
    const std::string foreign = "face-template-girl-09;e;Head;b;0";
    VisualDataOf(m_User)->m_FaceText = Text(foreign.c_str());
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    // The base face is the default one, because the user's string names a template that is not
    // served here. Resetting and discarding go back to this base, while a close without changes
    // restores the user's own string.
    EXPECT_EQ(Narrow(editor->FaceEditor_GetBaseFace()), FaceString());
    EXPECT_EQ(Face().rfind(kTemplate, 0), 0u);
    Release(u"HideButton");
    ASSERT_TRUE(Gone());
    EXPECT_EQ(Face(), foreign);

    editor = Open();
    ASSERT_NE(editor, nullptr);
    Release(u"Item-2");
    Release(u"HideButton");
    Answer(0);
    ASSERT_TRUE(PresenceUntil([&] { return ServerLines("face").size() == 1; }));
    ASSERT_TRUE(Gone());
    // Once saved, the new face stays: the foreign string does not return as it did after the first
    // close.
    EXPECT_EQ(Face().rfind(kTemplate, 0), 0u);
    EXPECT_EQ(ServerLines("face")[0], "face \"" + Face() + "\"");
}

TEST_F(FaceEditorWorld, ResetReturnsToTheBaseFaceAndMarksChanged)
{
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    SelectElementNamed(u"hair");
    Release(u"Item-4");
    Release(u"InButton");
    ASSERT_EQ(Item(u"hair"), 4);
    // One release of the button moved the size from its default step 2 to 3, so the reset has both
    // an item and a step to put back.
    ASSERT_EQ(Step(u"hair", u"sc"), 3);
    Release(u"ResetButton");
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Box()->MessageBox_GetObserver().MessageBoxObserver_GetType(), SGS_FaceEditor::kBoxReset);
    Answer(1);
    // Answer 1 declines, and the item is still there. The same question is then asked again and
    // accepted.
    EXPECT_EQ(Item(u"hair"), 4);
    Release(u"ResetButton");
    Answer(0);
    EXPECT_EQ(Item(u"hair"), 0);
    EXPECT_EQ(Step(u"hair", u"sc"), 2);
    EXPECT_EQ(Face(), InstanceString());
    EXPECT_EQ(Hat(), "hat-01");
    // Going back to the base face is itself an edit, so the flag stays set and the reset button
    // remains usable.
    EXPECT_NE(editor->FaceEditor_GetFlags() & SGS_FaceEditor::FLAG_CHANGED, 0u);
    EXPECT_TRUE(Enabled(u"ResetButton"));
}

TEST_F(FaceEditorWorld, ExportFacePutsEveryChangeOnTheClipboard)
{
    // Set before the editor is opened, so the switch is there from its start. TearDown clears the
    // command line again.
    OS_GetInstance()->OS_GetCommandLine().CommandLine_AddParameter(MOS_StringTemp(u"-exportface"), MOS_StringTemp(u""));
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    SelectElementNamed(u"hair");
    for (const char16_t* item : {u"Item-5", u"Item-6"})
    {
        Release(item);
        // Two items are tried because each change has to replace the text of the one before.
        EXPECT_EQ(Narrow(port::desktop::GetClipboardText().value_or(u"")), InstanceString());
    }
}

TEST_F(FaceEditorWorld, DebugTextShowsTheSteppedState)
{
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    SelectElementNamed(u"hair");
    Release(u"InButton");
    auto* debug = USI_Node_Text::DynamicCast(Node(u"DebugText"));
    ASSERT_NE(debug, nullptr);
    // Size runs from 0.8 to 1.2 in five steps of 0.1. One release goes from step 2 to step 3,
    // which is 0.8 + 3 * 0.1 = 1.10.
    EXPECT_EQ(Narrow(debug->Text), "hair\nsc\n0.80 min\n1.20 max\n1.10 val");
}

// ---- galleries ----

TEST_F(FaceEditorWorld, ElementPagesOfSixAndTheirSlots)
{
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    // Twelve elements in pages of six make two pages, so on the first page just the way forward is
    // open, and on the second just the way back.
    EXPECT_FALSE(Enabled(u"ElementPrevButton"));
    EXPECT_TRUE(Enabled(u"ElementNextButton"));
    EXPECT_EQ(ToolTip(u"ItemE-2"), "Hair");
    // "E4" (slot 4) has no preview: empty and disabled, its switch untouched by a selection.
    EXPECT_FALSE(Enabled(u"ItemE-4"));
    auto* untouched = USI_Node_Switch::DynamicCast(Node(u"ItemE-4")->FindNodeByName(MOS_StringTemp(u"SelectedSwitch")));
    ASSERT_NE(untouched, nullptr);
    // Sets the switch by hand to a value the editor would otherwise clear. If it is still 1 after
    // the page is drawn again, the editor passed over the empty slot.
    untouched->SetActiveChild(1);
    editor->FaceEditor_ShowElementPage(0);
    EXPECT_EQ(untouched->ActiveChild, 1);
    Release(u"ElementNextButton");
    EXPECT_EQ(editor->FaceEditor_GetElementPage(), 1);
    EXPECT_EQ(editor->FaceEditor_GetSelectedElement(), 0);
    EXPECT_TRUE(Enabled(u"ElementPrevButton"));
    EXPECT_FALSE(Enabled(u"ElementNextButton"));
    EXPECT_TRUE(Enabled(u"ItemE-1"));
    Release(u"ItemE-3");
    // The fourth slot of the second page is entry 6 + 3 = 9. Turning the page had left the
    // selection at 0; the release is what moves it.
    EXPECT_EQ(editor->FaceEditor_GetSelectedElement(), 9);
    EXPECT_EQ(SwitchOf(u"ItemE-3", u"SelectedSwitch"), 1);
    // The last page is showing, so a further release has to leave the page number as it is.
    Release(u"ElementNextButton");
    EXPECT_EQ(editor->FaceEditor_GetElementPage(), 1);
}

TEST_F(FaceEditorWorld, ItemPagesRememberedPerElementAndTheClickedItem)
{
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    SelectElementNamed(u"hair");
    AUI_GalleryControlObserver& observer = editor->Gallery_GetObserver();
    // 25 items in pages of twelve are 12 + 12 + 1, hence three pages. The tool tip counts from 1,
    // so slot 2 reads "Hair 3".
    EXPECT_EQ(observer.GetPageCount(), 3);
    EXPECT_EQ(ToolTip(u"Item-2"), "Hair 3");
    EXPECT_FALSE(Enabled(u"PrevButton"));
    Release(u"NextButton");
    Frames(2);
    EXPECT_EQ(observer.GetCurrentPage(), 1);
    // "Item-10" on the second page is item 22; it shows the rebuilding state until the avatar
    // reports its face.
    Release(u"Item-10");
    EXPECT_EQ(editor->FaceEditor_GetSelectedItem(), 22);
    EXPECT_EQ(Item(u"hair"), 22);
    EXPECT_EQ(SwitchOf(u"Item-10", u"BitmapSwitch"), 1);
    // Fires the avatar's report by hand, as it would come after its face was loaded, and the slot
    // goes from rebuilding to shown.
    m_Avatar->AttachmentEvent.Event_Fire(nullptr, SGA_Asset::ASSET_LOADED, 0);
    EXPECT_EQ(SwitchOf(u"Item-10", u"BitmapSwitch"), 2);
    // Clicking the selected item shows no rebuilding state.
    observer.SetItemBitmapState(2, USI_Node_Button::DynamicCast(Node(u"Item-10")));
    Release(u"Item-10");
    EXPECT_EQ(SwitchOf(u"Item-10", u"BitmapSwitch"), 2);
    Release(u"NextButton");
    Frames(2);
    EXPECT_EQ(observer.GetCurrentPage(), 2);
    // The last page holds item 24 alone, so the first slot is usable and the second is not.
    EXPECT_TRUE(Enabled(u"Item-0"));
    EXPECT_FALSE(Enabled(u"Item-1"));
    EXPECT_FALSE(Enabled(u"NextButton"));
    EXPECT_TRUE(Enabled(u"PrevButton"));
    auto* count = USI_Node_Text::DynamicCast(Node(u"ItemCountText"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(Narrow(count->Text), "3/3");
    // Another element starts on its own page, and the hair comes back on its third.
    SelectElementNamed(u"Head");
    // The page belongs to the element: going to "Head" shows its first page without losing the
    // third page of "hair".
    EXPECT_EQ(observer.GetCurrentPage(), 0);
    SelectElementNamed(u"hair");
    EXPECT_EQ(observer.GetCurrentPage(), 2);
}

TEST_F(FaceEditorWorld, HairTakesTheHatOffOnceAndPartnersTakeTheSameItem)
{
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    SelectElementNamed(u"hair");
    Release(u"Item-1");
    EXPECT_EQ(Hat(), "");
    EXPECT_EQ(Narrow(editor->FaceEditor_GetRemovedHat()), "hat-01");
    Release(u"Item-2");
    // The second hair item finds the hat slot already empty. The remembered hat must not be
    // overwritten with that, or discarding could no longer put it back.
    EXPECT_EQ(Narrow(editor->FaceEditor_GetRemovedHat()), "hat-01");
    SelectElementNamed(u"Brow R");
    Release(u"Item-2");
    EXPECT_EQ(Item(u"Brow R"), 2);
    // The link is written on "Brow R", so the item chosen there has to appear on "Brow L" too.
    EXPECT_EQ(Item(u"Brow L"), 2);
}

// ---- layout ----

// The panel lies under every control of the editor, and each button shows a picture of its own
// on it (a button drawn in the panel's own picture cannot be told from the panel); its texts are
// dark on the light panel.
TEST_F(FaceEditorWorld, EveryButtonStandsOnThePanelInAPictureOfItsOwn)
{
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    const auto picture = [](USI_Node_Bitmap* bitmap)
    { return Narrow(std::u16string_view(bitmap->FileName.FileName_GetFullName().StringMemory_GetText())); };
    // The panel is a frame of nine pieces; its middle piece is the picture under the controls.
    auto* frame = USI_Node_ScalableBitmap::DynamicCast(Node(u"Frame"));
    ASSERT_NE(frame, nullptr);
    PIG_Rectangle panel{};
    ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(frame, panel), 1);
    auto* middle = USI_Node_Bitmap::DynamicCast(frame->FindNodeByName(MOS_StringTemp(u"4")));
    ASSERT_NE(middle, nullptr);
    const std::string panelPicture = picture(middle);
    int checked = 0, texts = 0;
    // A std::function, because the visitor calls itself for the children of a group and a plain
    // lambda cannot name itself.
    std::function<void(USI_Node*)> visit = [&](USI_Node* node)
    {
        if (auto* button = USI_Node_Button::DynamicCast(node))
        {
            auto* area = USI_Node_Bitmap::DynamicCast(button->FindNodeByName(MOS_StringTemp(u"ClickArea")));
            PIG_Rectangle rect{};
            // Buttons without a click area or without a rectangle on the screen are passed over.
            // The count at the end makes sure that this does not empty the test.
            if (area && SGS_Menu::Menu_GetNodeScreenRect(area, rect) == 1)
            {
                ++checked;
                const std::string name = Narrow(button->m_Name.Get());
                EXPECT_TRUE(rect.left >= panel.left && rect.top >= panel.top && rect.right <= panel.right &&
                            rect.bottom <= panel.bottom)
                    << name << " " << rect.left << "," << rect.top << " " << rect.right << "," << rect.bottom
                    << " outside " << panel.left << "," << panel.top << " " << panel.right << "," << panel.bottom;
                EXPECT_NE(picture(area), panelPicture) << name;
            }
        }
        if (auto* text = USI_Node_Text::DynamicCast(node))
        {
            ++texts;
            // The three channels add up to 3 for white, so a sum below 1.5 means an average below
            // one half.
            EXPECT_LT(text->TextColor.r + text->TextColor.g + text->TextColor.b, 1.5f) << Narrow(text->m_Name.Get());
        }
        if (auto* group = dynamic_cast<USI_Node_Group*>(node))
            for (int32_t i = 0; i < group->GetNumOfChildren(); ++i) visit(group->GetChild(i));
    };
    visit(editor->Menu_GetWindow());
    EXPECT_EQ(texts, 3);
    // The six element slots, the twelve item slots and the other buttons.
    EXPECT_GE(checked, 30);
}

// ---- colour picker ----

TEST_F(FaceEditorWorld, TheColourBitmapIsTheSampledTable)
{
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    for (const char16_t* element : {u"Head", u"Brow R", u"Gradient", u"hair"})
    {
        SCOPED_TRACE(Narrow(std::u16string(element)));
        SelectElementNamed(element);
        const PIG_Bitmap32& bitmap = editor->FaceEditor_GetColorBitmap();
        ASSERT_EQ(bitmap.Bitmap_GetWidth(), 64);
        ASSERT_EQ(bitmap.Bitmap_GetHeight(), 64);
        const SGA_Face::ColorGrid* grid = Asset()->Face_GetElementColors(MOS_StringTemp(element));
        ASSERT_NE(grid, nullptr);
        // Cuts off and does not round: 0.5 * 255 = 127.5 becomes 127. The comparison below is
        // exact, so this has to match the editor's own conversion.
        const auto byte = [](float v) { return uint8_t(std::clamp(v * 255.0f, 0.0f, 255.0f)); };
        // Counts the differing pixels, so a wrong table gives one failure and not up to 4096.
        int mismatches = 0;
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c)
            {
                // Samples at the pixel's lower edge, c / 64 and r / 64, so the positions run from
                // 0 to 63/64 and do not reach 1.
                const RGBA s = grid->ColorGrid_Sample(float(c) / 64.0f, float(r) / 64.0f);
                const PIG_Color::BGRA_U8 p = bitmap.Bitmap_At(c, r);
                mismatches += p.r != byte(s.r) || p.g != byte(s.g) || p.b != byte(s.b) || p.a != byte(s.a);
            }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(FaceEditorWorld, APaletteClickSnapsToTheCellAndColoursTheElement)
{
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    SelectElementNamed(u"Head");
    EXPECT_EQ(PickerInput(E::LEFT_DOWN, {21.4f, 40.2f}), 0);
    // The 64 pixels hold four cells of 16. 21.4 lies in column 1, whose middle is 16 + 8 = 24;
    // 40.2 lies in row 2, whose middle is 40, and the marker stands one pixel below it at 39.
    EXPECT_NEAR(Marker().x, 24.0f, 1e-3f);
    EXPECT_NEAR(Marker().y, 39.0f, 1e-3f);
    EXPECT_EQ(editor->FaceEditor_GetFlags() & (SGS_FaceEditor::FLAG_COLOR_DRAG | SGS_FaceEditor::FLAG_IDLE),
              uint32_t(SGS_FaceEditor::FLAG_COLOR_DRAG));
    EXPECT_NE(editor->FaceEditor_GetFlags() & SGS_FaceEditor::FLAG_CHANGED, 0u);
    // Picker row 2 from the bottom, column 1: the template's row 2.
    const RGBA cell = PaletteCell(1, 2);
    // Column 1 and row 2 give red 1/3 and green 2/3, which are steps 85 and 170 of 255. Blue at
    // 0.5 falls between two steps, hence the tolerance of one.
    EXPECT_NEAR(Step(u"Head", u"cr"), cell.r * 255.0f, 1.0f);
    EXPECT_NEAR(Step(u"Head", u"cg"), cell.g * 255.0f, 1.0f);
    EXPECT_NEAR(Step(u"Head", u"cb"), cell.b * 255.0f, 1.0f);
    EXPECT_EQ(Step(u"Head", u"ca"), 255);
    EXPECT_EQ(Face(), InstanceString());
    // A drag beyond the bitmap keeps the marker on its edge; without the button it ends the drag.
    PickerInput(E::POINTER_MOVED, {200.0f, -50.0f}, 1);
    EXPECT_GE(Marker().x, 56.0f);
    EXPECT_LE(Marker().x, 63.0f);
    EXPECT_GE(Marker().y, 0.0f);
    EXPECT_LE(Marker().y, 8.0f);
    PickerInput(E::POINTER_MOVED, {10.0f, 10.0f}, 0);
    EXPECT_EQ(editor->FaceEditor_GetFlags() & SGS_FaceEditor::FLAG_COLOR_DRAG, 0u);
    const MAT_Vector2 kept = Marker();
    // The button is down again, but a drag begins with a press inside the bitmap, so this move
    // must not shift the marker.
    PickerInput(E::POINTER_MOVED, {10.0f, 10.0f}, 1);
    EXPECT_EQ(Marker().x, kept.x);
    // A press outside the bitmap and a release: idle, no drag.
    EXPECT_EQ(PickerInput(E::LEFT_DOWN, {-500.0f, -500.0f}), 0);
    EXPECT_EQ(editor->FaceEditor_GetFlags() & (SGS_FaceEditor::FLAG_COLOR_DRAG | SGS_FaceEditor::FLAG_IDLE),
              uint32_t(SGS_FaceEditor::FLAG_IDLE));
    EXPECT_EQ(PickerInput(E::LEFT_UP, {0.0f, 0.0f}), 0);
    // Left presses and releases are answered with 0 even outside the bitmap, while the right
    // button is left to others.
    EXPECT_EQ(PickerInput(E::RIGHT_DOWN, {0.0f, 0.0f}), 1);
}

TEST_F(FaceEditorWorld, TheMarkerComesBackToTheElementsColour)
{
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    {
        SCOPED_TRACE("no palette cell within 0.01: the last cell");
        // The base face leaves the head white (top steps), which no cell holds; the last cell
        // searched is the top right one, the template's last row.
        SelectElementNamed(u"Head");
        const RGBA last = PaletteCell(3, 3);
        // Column 3 has its middle at 3 * 16 + 8 = 56, and the marker is one pixel lower in the
        // other direction, at 55. White matches no cell because each cell has blue 0.5.
        EXPECT_NEAR(Marker().x, 56.0f, 1e-3f);
        EXPECT_NEAR(Marker().y, 55.0f, 1e-3f);
        EXPECT_NEAR(Asset()->Face_GetStateFloat(MOS_StringTemp(u"editor"), MOS_StringTemp(u"Head"), MOS_StringTemp(u"cr"), -1.0f),
                    last.r, 0.01f);
        EXPECT_NEAR(Asset()->Face_GetStateFloat(MOS_StringTemp(u"editor"), MOS_StringTemp(u"Head"), MOS_StringTemp(u"cg"), -1.0f),
                    last.g, 0.01f);
    }
    {
        SCOPED_TRACE("a gradient picked, left and selected again");
        SelectElementNamed(u"Gradient");
        PickerInput(E::LEFT_DOWN, {40.3f, 20.2f});
        PickerInput(E::LEFT_UP, {40.3f, 20.2f});
        const MAT_Vector2 marker = Marker();
        // On a gradient the marker goes to whole pixels and not to the middle of a cell: 40.3
        // becomes 40 and 20.2 becomes 20.
        EXPECT_EQ(marker.x, 40.0f);
        EXPECT_EQ(marker.y, 20.0f);
        const std::string colour = InstanceString();
        SelectElementNamed(u"Head");
        SelectElementNamed(u"Gradient");
        EXPECT_EQ(Marker().x, marker.x);
        EXPECT_EQ(Marker().y, marker.y);
        // Selecting the element again looks up the marker from the stored colour. The text must
        // stay the same, or the colour would drift a little with each visit.
        EXPECT_EQ(InstanceString(), colour);
    }
    {
        SCOPED_TRACE("the default white cell");
        SelectElementNamed(u"hair");
        for (const char16_t* s : {u"cr", u"cg", u"cb", u"ca"}) EXPECT_EQ(Step(u"hair", s), 255);
    }
    {
        SCOPED_TRACE("a linked pair");
        SelectElementNamed(u"Brow R");
        PickerInput(E::LEFT_DOWN, {60.0f, 30.0f});
        for (const char16_t* s : {u"cr", u"cg", u"cb", u"ca"}) EXPECT_EQ(Step(u"Brow R", s), Step(u"Brow L", s));
        // The gradient runs from red to blue. At 60 of 64 pixels it is nearly blue, so the
        // partner's blue step must be high; this rules out both sides merely sharing an untouched
        // red.
        EXPECT_GT(Step(u"Brow L", u"cb"), 200);
    }
}

// ---- transform buttons ----

TEST_F(FaceEditorWorld, TransformButtonsStepTheElementAndItsMirroredPartner)
{
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    struct Case
    {
        const char16_t* element;
        const char16_t* button;
        const char16_t* state;
        int32_t start;        // the element's step before the release
        int32_t partnerStart; // the partner's (-1: no partner)
        int32_t element_after;
        int32_t partner_after;
        bool enabledAfter;
    };
    // Movements sideways and rotations are mirrored on the partner, while up and down go the same
    // way on both. In the last row the partner already stands at step 0 and stays there, though
    // the element itself still moves from 2 to 3.
    const Case cases[] = {
        {u"Head", u"DownButton", u"py", 1, -1, 0, -1, false},        // down to step 0, then disabled
        {u"Head", u"InButton", u"sc", 3, -1, 4, -1, false},          // up to NumOfSteps - 1
        {u"Brow R", u"LeftButton", u"px", 2, 2, 1, 3, true},         // left: partner right
        {u"Brow R", u"UpButton", u"py", 2, 2, 3, 3, true},           // up: both up
        {u"Brow R", u"RotateLeftButton", u"rz", 2, 2, 1, 3, true},   // rotate left: partner right
        {u"Brow R", u"RightButton", u"px", 2, 0, 3, 0, true},        // a partner at the end stays
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(std::u16string(c.element)) + " " + Narrow(std::u16string(c.button)));
        SelectElementNamed(c.element);
        Asset()->Face_SetStateStep(MOS_StringTemp(u"editor"), MOS_StringTemp(c.element), MOS_StringTemp(c.state), c.start, 0);
        if (c.partnerStart >= 0)
            Asset()->Face_SetStateStep(MOS_StringTemp(u"editor"), MOS_StringTemp(u"Brow L"), MOS_StringTemp(c.state),
                                       c.partnerStart, 0);
        // The steps were written directly into the asset, past the editor, so the buttons have to
        // be brought up to date before they are checked.
        editor->FaceEditor_UpdateShaperButtons();
        EXPECT_TRUE(Enabled(c.button));
        Notify(c.button, u"ButtonPressed");
        Release(c.button);
        EXPECT_EQ(Step(c.element, c.state), c.element_after);
        if (c.partnerStart >= 0) { EXPECT_EQ(Step(u"Brow L", c.state), c.partner_after); }
        EXPECT_EQ(Enabled(c.button), c.enabledAfter);
        EXPECT_EQ(Face(), InstanceString());
    }
    // An empty range disables both buttons of its state; a state of one step both too.
    SelectElementNamed(u"hair");
    // "py" has equal ends and "px" a single step, so neither can move. "rz" does not exist for
    // hair, which disables the rotation as well, while "sc" has five steps and stays usable.
    EXPECT_FALSE(Enabled(u"UpButton"));
    EXPECT_FALSE(Enabled(u"DownButton"));
    EXPECT_FALSE(Enabled(u"LeftButton"));
    EXPECT_FALSE(Enabled(u"RightButton"));
    EXPECT_TRUE(Enabled(u"InButton"));
    EXPECT_FALSE(Enabled(u"RotateLeftButton"));
}

// ---- hostile faces and templates ----

TEST_F(FaceEditorWorld, HostileFacesAndTemplatesNeitherCrashNorStop)
{
    struct Case
    {
        const char* name;
        std::string face;
    };
    std::string tokens = FaceString();
    for (int i = 0; i < 10000; ++i) tokens += "e;";
    const Case cases[] = {
        {"a face string of 1 MB", FaceString("e;hair;b;" + std::string(1 << 20, '7'))},
        {"a template name of 64 KB", std::string(65536, 'x') + ";e;Head;b;0"},
        {"10,000 element tokens", tokens},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VisualDataOf(m_User)->m_FaceText = Text(c.face.c_str());
        // No window is expected: the test asks that opening, 200 frames and the deletion are
        // survived, whatever the editor makes of the string.
        SGS_FaceEditor* editor = Open(false);
        ASSERT_NE(editor, nullptr);
        Frames(200);
        // Deletes the editor within the loop, so each string meets a fresh one and the next case
        // does not run beside an older editor.
        DAB_Node* node = editor;
        m_Factory.Factory_DeleteNode(&node, 0, 1);
        m_Factory.Factory_GarbageCollect();
    }
    // A template of 1,000 elements, one with 10,000 items and a colour table of 1 x 100,000 cells.
    std::string big = "[FaceTemplate]\n{\nLogo = \"ep.png\"\n";
    std::string cells = "[Color]\n{\nX = 1\nY = 100000\nSampling = \"point\"\n";
    for (int i = 0; i < 100000; ++i) cells += "C" + std::to_string(i) + " = 0.5,0.5,0.5,1\n";
    cells += "}\n";
    for (int i = 0; i < 1000; ++i)
    {
        int s = 0;
        // The first element alone carries the 10,000 items and the large table. The other 999 are
        // small and test the length of the list.
        big += Element(i, "X" + std::to_string(i), "Preview = \"ep.png\"\n" + Views(i == 0 ? 10000 : 1) +
                                                       (i == 0 ? cells : std::string()) + ColorStates(s));
    }
    big += "}\n";
    const std::string png = AvatarPng(4, 4, {255, 255, 255, 255});
    ServeFaceTemplate("face-big-01", big, {{"v.png", png}, {"p.png", png}, {"ep.png", png}});
    VisualDataOf(m_User)->m_FaceText = Text(u"face-big-01;");
    // The default names the large template as well, so there is no small one to fall back on.
    SGA_Face::Face_SetDefaultFaceString(Text(u"face-big-01;"));
    SGS_FaceEditor* editor = Open(false);
    ASSERT_NE(editor, nullptr);
    FrameUntil([&] { return editor->Menu_GetWindow() != nullptr; }, 3000, false);
    if (editor->Menu_GetWindow())
    {
        EXPECT_EQ(editor->FaceEditor_GetElementCount(), 1000);
        // 10,000 items in pages of twelve are 833 full pages and a rest of 4, hence 834.
        EXPECT_EQ(editor->Gallery_GetObserver().GetPageCount(), 834);
        PickerInput(E::LEFT_DOWN, {30.0f, 30.0f});
        Release(u"ElementNextButton");
        Release(u"Item-11");
    }
}

// ---- on the avatar's composed face ----

// The avatar loaded and activated in the room with its personal faces composed on Mesa.
class FaceEditorOnAvatar : public FaceEditorWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FaceEditorWorld::SetUp());
        // The avatar gets its data and is loaded before the faces are created from it, and it is
        // marked as activated before their textures are asked for. The last line waits until a
        // first composed picture exists, so a test can compare against it.
        m_Avatar->User_SetDataNode(m_User);
        m_Avatar->Visual_SetData(VisualDataOf(m_User), 2, 0);
        ASSERT_TRUE(LoadFor(m_Avatar));
        m_Avatar->User_RecreateFaces();
        m_Avatar->User_SetUserFlags(m_Avatar->User_GetUserFlags() | SGS_User::UF_ACTIVATED);
        m_Avatar->User_UpdateFaceTextures();
        ASSERT_TRUE(Composed([] { return true; }));
    }
    // Frames with the face executor's beat until the open face's texture is there and the condition holds.
    template <class F> bool Composed(F done)
    {
        return FrameUntil(
            [&]
            {
                // The loader's beat is given by hand in each frame. The condition is asked after a
                // texture is there, so it can read pixels without checking for an empty result.
                m_Assets->Loader()->RTTI_HeartBeatHandler(0, 0, 15, 0.0f, 0.0f);
                return !Texture().empty() && done();
            },
            3000, false);
    }
    // The open face's composed texture, read back from its top level; empty while there is none.
    std::vector<PIG_Color::BGRA_U8> Texture()
    {
        SGS_Face* face = m_Avatar->User_GetFace(0);
        SGA_Face* asset = face ? face->Face_GetCurrentAsset() : nullptr;
        SGA_Face::FaceInstance* instance = asset ? asset->Face_GetInstance(MOS_StringTemp(face->Face_GetTextureName())) : nullptr;
        // A texture marked as dirty still shows the previous face, so it counts as not there yet.
        // Otherwise a test could compare with a picture from before its change.
        DRE_Texture* texture = instance && !instance->m_TextureDirty ? instance->m_Texture.Get() : nullptr;
        if (!texture || !texture->Texture_GetChain(0) || !texture->Texture_GetChain(0)->MipMapChain_GetLevel(0)) return {};
        const auto& bitmap = texture->Texture_GetChain(0)->MipMapChain_GetLevel(0)->m_Bitmap;
        if (!bitmap) return {};
        PIG_Bitmap32 level = *bitmap;
        std::vector<PIG_Color::BGRA_U8> out;
        for (int32_t y = 0; y < level.Bitmap_GetHeight(); ++y)
            for (int32_t x = 0; x < level.Bitmap_GetWidth(); ++x) out.push_back(level.Bitmap_At(x, y));
        return out;
    }
    static bool SamePixels(const std::vector<PIG_Color::BGRA_U8>& a, const std::vector<PIG_Color::BGRA_U8>& b)
    {
        // The sizes are compared first, so that memcmp does not read past the shorter list. Two
        // empty lists count as equal.
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(PIG_Color::BGRA_U8)) == 0;
    }
};

TEST_F(FaceEditorOnAvatar, HairPaletteAndApplyReachTheAvatarsComposedFace)
{
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    // Taken before the editor opens, so the comparison after the hair change is with the avatar's
    // original picture.
    const std::vector<PIG_Color::BGRA_U8> before = Texture();
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    // The element previews are shown.
    ASSERT_TRUE(FrameUntil([&] { return SwitchOf(u"ItemE-0", u"BitmapSwitch") == 2; }, 3000, false));
    // The second hair item: green hair on the composed face, the hat off.
    SelectElementNamed(u"hair");
    Release(u"Item-1");
    EXPECT_EQ(Hat(), "");
    EXPECT_TRUE(Composed([&] { return !SamePixels(Texture(), before); }));
    // A palette click changes the avatar's skin colour: the head's cell of the palette.
    SelectElementNamed(u"Head");
    const int32_t skin = m_Avatar->User_GetFace(0)->Face_GetSkinColourIndex();
    // The point (8, 8) is the middle of the lowest left cell, column 0 and row 0, far from the
    // white the head starts with.
    PickerInput(E::LEFT_DOWN, {8.0f, 8.0f});
    PickerInput(E::LEFT_UP, {8.0f, 8.0f});
    // The skin index follows the composed face and not the click itself, so the test frames until
    // it has changed.
    EXPECT_TRUE(Composed([&] { return m_Avatar->User_GetFace(0)->Face_GetSkinColourIndex() != skin; }))
        << skin;
    // Apply: the face line and the hat's emptying, the editor gone, the face kept.
    const std::string face = InstanceString();
    Release(u"ApplyButton");
    ASSERT_TRUE(PresenceUntil([&] { return ServerLines("equip").size() == 1 && ServerLines("face").size() == 1; }));
    EXPECT_EQ(ServerLines("face")[0], "face \"" + face + "\"");
    ASSERT_TRUE(Gone());
    EXPECT_EQ(Face(), face);
}

// The previews lie in the face's picture folder in the local cache: the galleries read them there
// and never ask the asset host for a local path.
TEST_F(FaceEditorWorld, PreviewsAreReadFromTheLocalPictureFolderNotDownloaded)
{
    SGS_FaceEditor* editor = Open();
    ASSERT_NE(editor, nullptr);
    SelectElementNamed(u"hair");
    // The first two hair items have pictures of their own in other sizes than the shared one, so
    // both kinds of thumbnail source, element and item, are covered.
    for (const char16_t* button : {u"ItemE-0", u"Item-0", u"Item-1"})
        EXPECT_TRUE(FrameUntil([&] { return SwitchOf(button, u"BitmapSwitch") == 2; }, 500, false))
            << Narrow(std::u16string(button)) << " shows no thumbnail";
    // Goes through each request the asset host received. The template's name between two slashes
    // would be a folder in a path, which is the sign that a local path was asked for as a
    // download.
    for (const auto& request : m_Server.requests())
        EXPECT_EQ(request.target.find("/" + std::string(kTemplate) + "/"), std::string::npos) << request.target;
}

} // namespace face_editor_test
