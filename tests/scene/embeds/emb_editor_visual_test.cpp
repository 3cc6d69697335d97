// The editor placeholder on an item of the visual world: the selection opens the file dialog only
// with content creation and outside edit mode, once at a time; the chosen file plays as a local
// animation or becomes the visual's asset, archives from outside the cache copied into it first.
#include "scene/avatar/visual_world.h"

#include "platform/os_global_events.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"
#include "presence/sgd_object.h"
#include "protocol/connection_test_support.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_editor_visual.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_scene_switches.h"
#include "support/scene_host_stand_ins.h"

#include <filesystem>
#include <fstream>

namespace
{
// The POSIX path of a program's file name.
std::string EdTNative(const MOS_StringT<24, 1>& name)
{
    return port::kernel::NativePath(
        std::u16string_view(name.StringMemory_GetText(), size_t(name.StringMemory_GetLength())));
}
} // namespace

class EmbEditorVisual : public VisualWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(VisualWorld::SetUp());
        ServePlain("box");
        m_Assets->ServeAnimations(m_Server);
        // The class's warnings are on (the switches of emb_choreo_test.cpp).
        TST_GetSceneSwitches().isSwitchOn = [this](int32_t which)
        { return which == SGS_SceneSwitches::SWITCH_CONTENT_CREATION ? m_ContentCreation : 0; };
        SGD_Visual* data = MakeItem(u"box", u"anim", u"box", 7);
        static_cast<SGD_Object*>(data->Node_GetParent())->m_Meta = W(R"({"placeholder":"fill me"})");
        m_Box = MakeVisual(u"box");
        m_Box->Visual_SetData(data, 1, 0);
        ASSERT_TRUE(LoadFor(m_Box));
        EMB_Embed* e = EMB_CreateEmbed(m_Box->Visual_GetEmbeds(0), MOS_StringTemp(u"EMB_EditorVisual"), 0);
        ASSERT_TRUE(RTTI_IsKindOf(e, EMB_EditorVisual::GetStaticClass()));
        m_Embed = static_cast<EMB_EditorVisual*>(e);
        OS_Windows* os = OS_GetInstance();
        ASSERT_NE(os, nullptr);
        m_Outside = m_Folder / "outside";
        std::filesystem::create_directories(m_Outside);
    }
    void TearDown() override
    {
        TST_GetSceneSwitches().isSwitchOn = nullptr;
        // The dialog thread's own answer, if it has one, goes to nobody that is left.
        if (OS_GlobalEvents* events = OS_GlobalEvents::GetInstance())
            events->GlobalEvents_DeliverFileDialogResult();
        std::filesystem::remove_all(CachePath("temp"));
        VisualWorld::TearDown();
    }

    void Select(SGS_Member::STATE_TRANSITION state = SGS_Member::ST_ENTERED,
                SGS_ScenePick::BUTTON_TYPE button = SGS_ScenePick::BT_LEFT)
    {
        m_Box->MemberSelected.Event_Fire(state, button);
    }
    static void Choose(RTTI_Node* requester, const std::string& path)
    {
        OS_GlobalEvents::GetInstance()->FileDialogDone.Event_Fire(requester, W(path));
    }
    // A path below the cache folder as the file layer finds it now (the download cache may have
    // made the folder in lower case).
    static std::filesystem::path CachePath(const std::string& below)
    {
        MOS_StringT<24, 1> name = OS_GetInstance()->OS_GetDataStorageLocation(2).FileName_GetFullName();
        name += u"Cache/";
        name += W(below);
        return std::filesystem::path(EdTNative(name)).lexically_normal();
    }
    std::string Requested() const
    {
        const SGA_Asset* asset = m_Box->Visual_GetRequestedAsset();
        return asset ? std::filesystem::path(EdTNative(asset->m_RequestedName)).lexically_normal().string()
                     : "-";
    }
    bool Logged(const std::string& text)
    {
        return std::any_of(m_Assets->Lines().begin(), m_Assets->Lines().end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    SGS_Visual* m_Box = nullptr;
    EMB_EditorVisual* m_Embed = nullptr;
    int32_t m_ContentCreation = 1;
    std::filesystem::path m_Outside;
};

TEST_F(EmbEditorVisual, TheSelectionOpensOneDialogOnlyWithContentCreationAndOutsideEditMode)
{
    m_ContentCreation = 0;
    Select();
    EXPECT_TRUE(Logged("Content creation not allowed!"));
    EXPECT_EQ(m_Embed->EditorVisual_IsDialogOpen(), 0);

    m_ContentCreation = 1;
    m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() | SGS_Scene::FLAG_EDIT_MODE);
    Select();
    EXPECT_EQ(m_Embed->EditorVisual_IsDialogOpen(), 0);
    m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() & ~uint32_t(SGS_Scene::FLAG_EDIT_MODE));
    Select(SGS_Member::ST_LEFT);
    Select(SGS_Member::ST_ENTERED, SGS_ScenePick::BT_RIGHT);
    EXPECT_EQ(m_Embed->EditorVisual_IsDialogOpen(), 0);

    Select();
    EXPECT_EQ(m_Embed->EditorVisual_IsDialogOpen(), 1);
    Select(); // the open dialog stays the only one
    EXPECT_EQ(m_Embed->EditorVisual_IsDialogOpen(), 1);
    // Answers for another requester are not this embed's.
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    events->FileDialogCanceled.Event_Fire(m_Box);
    Choose(m_Box, (m_Outside / "dance.bah").string());
    EXPECT_EQ(m_Embed->EditorVisual_IsDialogOpen(), 1);
    events->FileDialogCanceled.Event_Fire(m_Embed);
    EXPECT_EQ(m_Embed->EditorVisual_IsDialogOpen(), 0);
}

TEST_F(EmbEditorVisual, AChosenAnimationLoopsAsALocalFileAndArchivesComeFromTheCache)
{
    // An animation file: looping, at once, a local file reloaded on every choice.
    const std::string dance = (m_Outside / "dance.bah").string();
    std::ofstream(dance) << VisualAnimationText();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        Select();
        Choose(m_Embed, dance);
        EXPECT_EQ(m_Embed->EditorVisual_IsDialogOpen(), 0);
        EMB_Animation* animation = m_Box->Visual_GetEmbeds(0)->Embeds_FindAnimation();
        ASSERT_NE(animation, nullptr);
        const EMB_Animation::Animation* latest = animation->Animation_GetLatest();
        ASSERT_NE(latest, nullptr);
        EXPECT_EQ(Narrow(latest->m_Name), dance);
        EXPECT_EQ(latest->m_Mode, 5);
        EXPECT_EQ(latest->m_Start, 0);
        EXPECT_EQ(latest->m_Flags, 0x600u | 101u);
        ASSERT_NE(latest->m_Asset.Get(), nullptr);
        EXPECT_NE(latest->m_Asset->m_RequestFlags & SGA_Asset::REQUEST_LOCAL_FILE, 0u);
    }

    // An archive from outside the cache is copied into its temp folder and requested there.
    const std::string outside = (m_Outside / "chair.rar").string();
    std::ofstream(outside) << "rar";
    Select();
    Choose(m_Embed, outside);
    const std::filesystem::path copy = CachePath("temp/chair.rar");
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(Requested(), copy.lexically_normal().string());
    const SGA_Asset* requested = m_Box->Visual_GetRequestedAsset();
    ASSERT_NE(requested, nullptr);
    EXPECT_EQ(requested->m_RequestFlags & 131u, 131u);

    // One inside the cache is requested in place; an upper-case extension is no archive.
    const std::filesystem::path mine = CachePath("mine");
    std::filesystem::create_directories(mine);
    const std::string inside = (mine / "table.rar").string();
    std::ofstream(inside) << "rar";
    Select();
    Choose(m_Embed, inside);
    EXPECT_EQ(Requested(), std::filesystem::path(inside).lexically_normal().string());
    const std::string upper = (m_Outside / "x.RAR").string();
    std::ofstream(upper) << "rar";
    Select();
    Choose(m_Embed, upper);
    EXPECT_EQ(Requested(), std::filesystem::path(upper).lexically_normal().string());
    EXPECT_FALSE(std::filesystem::exists(CachePath("temp/x.RAR")));
    std::filesystem::remove_all(mine);
}
