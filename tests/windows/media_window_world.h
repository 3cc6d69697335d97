// The media windows' world: the chat world (presence client with own user 7 "ann", chat
// controller, options, and with assets the asset controller on a loopback host), scenes made from
// the program's scene template with their windows' templates and layouts from the packed content,
// a main canvas of 800 x 600 and a data folder of user files. Pictures are PNG files of one colour.
#pragma once

#include "chat/chat_world.h"
#include "picture/png_test_util.h"
#include "windows/applet_scenes.h"

#include "render/material/dob_screen.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "windows/sgs_menu.h"

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class MediaWindowWorld : public ChatWorld
{
protected:
    explicit MediaWindowWorld(bool assets)
    {
        m_StartAssets = assets;
        if (assets) m_AssetServer = &m_Server;
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.ok());
        m_Saves = std::filesystem::temp_directory_path() / ("tarvo_media_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Saves);
        ::setenv("TARVO_SAVES", m_Saves.string().c_str(), 1);
        ChatWorld::SetUp();
        SGS_GetSceneServices().dataBase = DataBase();
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(1, 1, {0, 0, 800, 600}, {0, 0, 800, 600}, 32, 0.0f, 1.0f);
        SGS_Menu::GetStaticOffsetOrigin() = {std::numeric_limits<int32_t>::max(),
                                             std::numeric_limits<int32_t>::max()};
        m_Scene = MakeMediaScene(1);
    }
    void TearDown() override
    {
        m_MediaScenes.DeleteAll(Factory());
        Frame();
        SGS_GetSceneServices() = SGS_SceneServices();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        ChatWorld::TearDown();
        ::unsetenv("TARVO_SAVES");
        std::error_code ignored;
        std::filesystem::remove_all(m_Saves, ignored);
    }

    SGS_Scene* MakeMediaScene(int32_t appletType)
    {
        return m_MediaScenes.Make(DataBase(), Factory(), m_Holder, appletType, u"media-");
    }
    // Simulation ticks of the scene over the seconds.
    void StepScene(float seconds)
    {
        m_Beat += uint32_t(seconds * 30.0f + 0.5f);
        m_Scene->Scene_Step(0, m_Beat, 30, float(m_Beat) / 30.0f);
        m_Scene->Scene_Step(1, m_Beat, 30, float(m_Beat) / 30.0f);
    }
    // A PNG of the size in one colour.
    static std::string SolidPng(int32_t w, int32_t h, PIG_Color::BGRA_U8 colour)
    {
        std::vector<PIG_Color::BGRA_U8> pixels(size_t(w) * size_t(h), colour);
        const std::vector<uint8_t> bytes =
            EncodePNG(uint32_t(w), uint32_t(h), PNG_FORMAT_BGRA, pixels.data());
        return std::string(bytes.begin(), bytes.end());
    }
    // The data folder of user files.
    std::filesystem::path Saves() const { return m_Saves / "Tarvoland"; }

    nettest::LoopbackHttpServer m_Server;
    std::filesystem::path m_Saves;
    SGS_Scene* m_Scene = nullptr;
    AppletScenes m_MediaScenes;
    uint32_t m_Beat = 30;
};
