// Scene windows on the start scene, drawn on the real application window and render device: the
// UI device framed at the screen's size with its clock stopped, the renderer glue, scene controller
// and applet controller started, the root scene "tarvo-0" whose windows are placed from their
// default points, and beats of the heart-beat that move the UI clock along.
#pragma once

#include "scene/start_scene_world.h"

#include "application/src/application_main/sgb_factory.h"
#include "scene/sgs_scene.h"
#include "ui/usi_device.h"
#include "windows/sgs_menu.h"

#include <limits>
#include <memory>

class SceneWindowTest : public StartSceneTest
{
protected:
    void SetUp() override
    {
        StartSceneTest::SetUp();
        if (!USI_Device::GetInstance()) m_OwnUi = std::make_unique<USI_Device>();
        m_Ui = USI_Device::GetInstance();
        m_Ui->Device_GetRenderer()->BeginFrame({ScreenWidth(), ScreenHeight()});
        m_Ui->m_ClockFlags = 0;
        m_Ui->m_ClockValue = 1.0f;
        m_Glue->Renderer_Start();
        m_Controller->SceneController_Start();
        m_Applets->AppletController_Start();
        m_Scene = m_Controller->SceneController_FindScene(u"tarvo-0");
        ASSERT_NE(m_Scene, nullptr);
        SGS_Menu::GetStaticOffsetOrigin() = {std::numeric_limits<int32_t>::max(),
                                             std::numeric_limits<int32_t>::max()};
        Beats(30);
    }
    // After the test's own windows are gone.
    void TearDown() override
    {
        m_Applets->AppletController_End();
        m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect();
        m_OwnUi.reset();
        StartSceneTest::TearDown();
    }
    // Beats of the heart-beat at 30 a second, the UI clock moving with them.
    void Beats(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            ++m_Beat;
            m_Ui->m_ClockValue = 1.0f + float(m_Beat) / 30.0f;
            m_HeartBeat.HeartBeat_Tick(float(m_Beat) / 30.0f);
        }
    }

    // The screen as last drawn.
    static PIG_Bitmap32 Capture()
    {
        PIG_Bitmap32 shot;
        EXPECT_EQ(
            DRE_Device::GetStaticDevice()->Device_CaptureBitmap(MOS_FileName(), {0, 0}, {0, 0}, 0, 0, &shot),
            1);
        return shot;
    }

    USI_Device* m_Ui = nullptr;
    SGS_Scene* m_Scene = nullptr;
    int m_Beat = 0;

private:
    std::unique_ptr<USI_Device> m_OwnUi;
};
