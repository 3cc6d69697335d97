// The asking windows' world: a scene with the renderer, the layouts and fonts of data.big, and the
// scene's beats at 30 per second. Windows are made by class and name with the program's layout.
#pragma once

#include "scene/scene_world.h"
#include "support/data_big_depot.h"
#include "ui/ui_text_support.h"

#include "base/mos_terminate.h"
#include "render/material/dob_screen.h"
#include "runtime/int_show_hide.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/sgs_menu.h"

#include <cmath>

class BoxWorld : public SceneWorld
{
protected:
    void SetUp() override
    {
        SceneWorld::SetUp();
        MOS_Terminate_ClearTexts();
        MOS_RecoveryPoint_Set();
        MOS_CheckFlag = 1;
        m_Device = new USI_Device();
        ASSERT_TRUE(ui_test::MountDataBig());
        USI_File::LanguageIndex = nullptr;
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(1, 1, {0, 0, 800, 600}, {0, 0, 800, 600}, 32, 0.0f, 1.0f);
        StartRenderer();
        m_Scene = MakeScene(14, u"room");
        Step(0.0f);
    }
    void TearDown() override
    {
        for (SGS_Scene* scene : m_Made) DeleteNode(scene);
        m_Made.clear();
        SceneWorld::TearDown();
        delete m_Device;
        test_data_big::DeleteDepots();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        MOS_RecoveryPoint_Clear();
        MOS_CheckFlag = 1;
    }

    // A window of the class in the scene, with the program's layout, not started.
    template <class T> T* Make(const char16_t* name, const char* usi)
    {
        auto* window = static_cast<T*>(m_Scene->Scene_CreateMember(T::GetStaticClass()->Class_GetName(), name,
                                                                   m_Scene->Scene_GetMemberNode()));
        EXPECT_NE(window, nullptr);
        if (window && !window->template FindNode<DAB_String>(MOS_StringTemp(u"usi")))
        {
            auto* value = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 1));
            value->Value_SetCount(1);
            value->String_SetValue(MOS_StringTemp(SGS_Menu::Text(usi)), 0);
            window->Node_ChildAttach(value);
        }
        return window;
    }

    // Runs the scene's beats for the seconds (at least one beat).
    void Step(float seconds)
    {
        const int32_t beats = std::max(1, int32_t(std::lround(seconds * 30.0f)));
        for (int32_t i = 0; i < beats; ++i) Beat(m_Scene, ++m_Beat);
    }

    static USI_Node* Find(SGS_Menu* window, const char16_t* name)
    {
        USI_Node_Window* root = window->Menu_GetHandler().rootWindow.Get();
        return root ? root->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    }
    static int32_t ActiveChild(SGS_Menu* window, const char16_t* name)
    {
        USI_Node_Switch* node = USI_Node_Switch::DynamicCast(Find(window, name));
        return node ? node->ActiveChild : -2;
    }
    static std::string TextOf(USI_Node* node)
    {
        USI_Node_Text* text = USI_Node_Text::DynamicCast(node);
        return text ? ui_test::Narrow(text->Text) : "<none>";
    }
    // A release of the node sent through the window's handler, as a click ends.
    static void Release(SGS_Menu* window, USI_Node* node)
    {
        ASSERT_NE(node, nullptr);
        window->Menu_GetHandler().SendNotificationEvent(u"ButtonReleased", node);
    }
    // The kind (0 show, 1 hide) and duration of the last show or hide taken.
    static int32_t KindOf(SGS_Member* member)
    {
        return member->Member_GetShowHide()->ShowHide_GetActive().kind;
    }
    static float DurationOf(SGS_Member* member)
    {
        return member->Member_GetShowHide()->ShowHide_GetActive().duration;
    }
    // Expects the fatal stop with its texts from the call.
    static void ExpectStop(const std::function<void()>& call, const std::string& where,
                           const std::string& message)
    {
        EXPECT_THROW(call(), MOS_TerminateException);
        EXPECT_EQ(ui_test::Narrow(MOS_TerminateWhereText), where);
        EXPECT_EQ(ui_test::Narrow(MOS_TerminateMessageText), message);
        MOS_CheckFlag = 1;
    }

    USI_Device* m_Device = nullptr;
    SGS_Scene* m_Scene = nullptr;
    uint32_t m_Beat = 1000;
};
