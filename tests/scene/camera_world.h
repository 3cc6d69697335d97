// The camera tests' world: a scene of the scene world on an 800 x 600 canvas with its camera
// "cam-main" made and current, stepped by whole beats with the camera phase.
#pragma once

#include "render/material/dob_screen.h"
#include "scene/sgs_camera.h"
#include "scene_world.h"

#include <gtest/gtest.h>

class CameraWorld : public SceneWorld
{
protected:
    static constexpr float kWidth = 800.0f, kHeight = 600.0f;

    void SetUp() override
    {
        SceneWorld::SetUp();
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(5, 1, {0, 0, int(kWidth), int(kHeight)}, {0, 0, int(kWidth), int(kHeight)}, 32,
                                 0.0f, 1.0f);
        m_Scene = MakeScene(4);
        ASSERT_NE(m_Scene, nullptr);
        m_Scene->Scene_SetCamera(m_Scene->Scene_GetCamera(u"cam-main", 1));
        m_Camera = m_Scene->Scene_GetCurrentCamera();
        ASSERT_NE(m_Camera, nullptr);
    }
    void TearDown() override
    {
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        SceneWorld::TearDown();
    }
    // Whole beats at 30 per second, camera phase included.
    void Step(int beats)
    {
        for (int i = 0; i < beats; ++i)
        {
            ++m_Beat;
            Beat(m_Scene, m_Beat);
            m_Scene->Scene_Step(2, m_Beat, 30, float(m_Beat) / 30.0f);
        }
    }

    SGS_Scene* m_Scene = nullptr;
    SGS_Camera* m_Camera = nullptr;
    uint32_t m_Beat = 0;
};
