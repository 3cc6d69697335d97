// The face editor opened from the own avatar's menu in the room and its hair changed and applied,
// every click pushed through SDL into the client's window.
#pragma once

#include "world/world_steps_chat.h"
#include "world/world_steps_item_info.h"

#include "applets/root/sgx_tarvo.h"
#include "asset/kinds/sga_face.h"
#include "render/dre_mesh.h"
#include "render/dre_substitution.h"
#include "render/material/dre_material.h"
#include "render/scene/ren_visual.h"
#include "scene/avatar/sgs_face.h"
#include "scene/avatar/sgs_slots.h"
#include "scene/avatar/sgs_user.h"
#include "ui/usi_node_menu.h"
#include "windows/editors/face/sgs_face_editor.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/sgs_context_menu.h"

#include <functional>
#include <regex>
#include <sstream>
#include <string>

namespace worldsteps
{
// The own avatar's menu opened by a right click at (x, y), its "FaceEdit" entry, then in the editor
// the "Hair" element, its second item and "ApplyButton". openMenu right-clicks and returns the menu
// once it is there; log is the world's log, clientLog the client's. The world's face line names the second hair item, the
// editor is gone and the tutorial hub counts no open editor.
inline void ChangeTheHairInTheFaceEditor(SGX_Tarvo* tarvo, const std::function<SGS_Menu*()>& openMenu,
                                         const std::function<std::string()>& log,
                                         const std::function<std::string()>& clientLog)
{
    ASSERT_NE(tarvo, nullptr);
    SGS_Scene* rootScene = tarvo->Applet_GetScene();
    ASSERT_NE(rootScene, nullptr);
    ASSERT_EQ(tarvo->Tarvo_GetFaceEditor(), nullptr);
    const size_t faceLinesBefore = LinesWith(log(), "face \"worldface-02;");

    SGS_Menu* opened = openMenu();
    ASSERT_NE(opened, nullptr) << "no own-avatar menu";
    auto* menu = dynamic_cast<SGS_ContextMenu*>(opened);
    ASSERT_NE(menu, nullptr);
    MenuChat::Pump(20);
    USI_Node_MenuItem* entry = menu->ContextMenu_FindItem(MOS_StringTemp(u"FaceEdit"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NO_FATAL_FAILURE(MenuChat::ClickControl(opened->Member_GetScene(), opened, entry));

    SGS_FaceEditor* editor = nullptr;
    ASSERT_TRUE(MenuChat::PumpUntil([&] { return (editor = tarvo->Tarvo_GetFaceEditor()) != nullptr; }))
        << "the entry opened no face editor";
    SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->TutorialAppState_GetFaceEditorCount(), 1);
    // Built and faded in once the world's face template loaded.
    ASSERT_TRUE(MenuChat::PumpUntil([&] { return editor->FaceEditor_GetFace() && editor->FaceEditor_GetElementCount() > 0; }))
        << "the face editor was never built: user " << editor->FaceEditor_GetUser() << " face "
        << editor->FaceEditor_GetFace() << " state "
        << (editor->FaceEditor_GetFace() ? int(editor->FaceEditor_GetFace()->m_State.m_Value) : -1) << "\n"
        << clientLog();
    ASSERT_EQ(editor->FaceEditor_GetElementCount(), 2);
    MenuChat::Pump(30);
    const auto find = [&](const char16_t* name) -> USI_Node*
    {
        USI_Node_Window* window = editor->Menu_GetWindow();
        return window ? window->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    };

    // The element slot whose tooltip is "Hair".
    USI_Node* hairSlot = nullptr;
    for (const char16_t* slot : {u"ItemE-0", u"ItemE-1"})
        if (auto* button = USI_Node_Button::DynamicCast(find(slot)); button && Narrow(button->ToolTipText) == "Hair")
            hairSlot = button;
    ASSERT_NE(hairSlot, nullptr) << "no element slot \"Hair\"";
    ASSERT_NO_FATAL_FAILURE(MenuChat::ClickControl(rootScene, editor, hairSlot));
    const auto selected = [&]
    { return Narrow(editor->FaceEditor_GetFace()->Face_GetEditorElementName(editor->FaceEditor_GetSelectedElement())); };
    ASSERT_TRUE(MenuChat::PumpUntil([&] { return selected() == "Hair"; }))
        << "the click on \"Hair\" selected " << selected();
    MenuChat::Pump(10);
    ASSERT_NO_FATAL_FAILURE(MenuChat::ClickControl(rootScene, editor, find(u"Item-1")));
    SGA_Face* face = editor->FaceEditor_GetFace();
    ASSERT_TRUE(MenuChat::PumpUntil(
        [&] { return face->Face_GetViewIndex(MOS_StringTemp(u"editor"), MOS_StringTemp(u"Hair")) == 1; }))
        << "the second hair item is not selected";
    MenuChat::Pump(10);

    ASSERT_NO_FATAL_FAILURE(MenuChat::ClickControl(rootScene, editor, find(u"ApplyButton")));
    ASSERT_TRUE(MenuChat::PumpUntil([&] { return tarvo->Tarvo_GetFaceEditor() == nullptr; }))
        << "the editor stays after Apply";
    ASSERT_TRUE(MenuChat::PumpUntil([&] { return LinesWith(log(), "face \"worldface-02;") > faceLinesBefore; }))
        << log();
    MenuChat::Pump(30);
    std::string line;
    {
        std::istringstream lines(log());
        size_t seen = 0;
        for (std::string l; std::getline(lines, l);)
            if (l.find("face \"worldface-02;") != std::string::npos && ++seen > faceLinesBefore) line = l;
        EXPECT_EQ(seen, faceLinesBefore + 1) << log();
    }
    // The hair's second item; the head keeps its colour, the one cell of its table.
    EXPECT_TRUE(std::regex_search(line, std::regex(R"(;e;Hair;b;1[;"])"))) << line;
    EXPECT_NE(line.find("face \"worldface-02;e;Head;b;0;cr;224;cg;172;cb;138;ca;255;"), std::string::npos) << line;
    EXPECT_TRUE(MenuChat::PumpUntil([&] { return rootScene->FindMember<SGS_FaceEditor>(MOS_StringTemp(u"0")) == nullptr; }))
        << "the editor is still a member of the root applet's scene";
    EXPECT_EQ(hub->TutorialAppState_GetFaceEditorCount(), 0);
}

// The world's head draws the avatar's composed face: once the face holding the second hair item is
// composed, the head's material is drawn with that face's picture in place of its own flat one.
inline void TheHeadDrawsTheComposedFace(SGS_User* user, const std::function<std::string()>& clientLog)
{
    ASSERT_NE(user, nullptr);
    const auto substituted = [&]() -> DRE_Texture*
    {
        SGS_Slot* head = user->User_GetSlots().Slots_FindSlot(MOS_StringTemp(u"head"));
        SGS_Visual* visual = head ? head->Slot_GetVisual(SGS_Slot::SV_BASE) : nullptr;
        REN_Visual* render = visual ? visual->Visual_GetRenderVisual() : nullptr;
        DRE_Substitution* list = render ? render->Visual_GetSubstitution(0) : nullptr;
        DRE_Mesh* mesh = render ? render->Visual_GetMesh() : nullptr;
        DRE_Material* material = mesh && mesh->Mesh_GetMaterialCount() > 0 ? mesh->Mesh_GetMaterial(0) : nullptr;
        // What the renderer draws the head's material with.
        return list && material ? material->m_Properties.Diffuse.m_Value.Diffuse_GetTexture(list) : nullptr;
    };
    const auto composed = [&]
    {
        SGS_Face* open = user->User_GetFace(0);
        return open && std::regex_search(Narrow(open->Face_GetCurrent().m_Description), std::regex(R"(;e;Hair;b;1(;|$))"));
    };
    ASSERT_TRUE(MenuChat::PumpUntil(
        [&]
        {
            DRE_Texture* shown = substituted();
            return composed() && shown &&
                   (shown == user->User_GetFace(0)->Face_GetTexture() || shown == user->User_GetFace(1)->Face_GetTexture());
        }))
        << "the head shows no composed face with the second hair item: substituted " << substituted() << ", face "
        << (user->User_GetFace(0) ? Narrow(user->User_GetFace(0)->Face_GetCurrent().m_Description) : std::string())
        << "\n" << clientLog();
}
} // namespace worldsteps
