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
#include "windows/sgs_chat_scene.h"
#include "windows/sgs_menu.h"
#include "support/scene_host_stand_ins.h"

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// What the applets do with the viewer's SaveFile: recorded, and handed to the overlay when one is set.
class SaveRelay : public RTTI_Node
{
public:
    void OnSave(const EVS_RecordT<ChatText, ChatText, ChatText>& r)
    {
        calls.push_back(Narrow(r.Arg<0>()) + "|" + Narrow(r.Arg<1>()) + "|" + Narrow(r.Arg<2>()));
        if (overlay) overlay->ChatScene_SaveFile(r.Arg<0>(), r.Arg<1>(), r.Arg<2>());
    }
    std::vector<std::string> calls;
    SGS_ChatScene* overlay = nullptr;
    EVS_HandlerTemplate<SaveRelay> handler;
};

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
        TST_ClearSceneHostStandIns();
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
    // A shared file of the sender (7 is the own user) with the file name, its asset requested.
    SGC_ChatMessage* Shared(SGC_Chat* chat, uint64_t id, const std::string& path, const char16_t* name,
                            uint64_t sender = 9)
    {
        const std::string data = U8(SGC_ChatMessage_MakeFileData(W(m_Server.url(path)), ChatText(name)));
        SGC_ChatMessage* message =
            Deliver(chat, id, Who(sender, sender == 7 ? u"ann" : u"bob"), data.c_str(), 55);
        EXPECT_NE(message, nullptr);
        if (message) message->ChatMessage_ExtractMessageData();
        return message;
    }
    // The data folder of user files.
    std::filesystem::path Saves() const { return m_Saves / "Tarvoland"; }

    nettest::LoopbackHttpServer m_Server;
    std::filesystem::path m_Saves;
    SGS_Scene* m_Scene = nullptr;
    AppletScenes m_MediaScenes;
    uint32_t m_Beat = 30;
};
