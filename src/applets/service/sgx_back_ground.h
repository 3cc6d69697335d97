// The background applet: its scene, drawn behind every other applet, holds the background window
// "0". It keeps the known background embeds in one list per applet type of their scene, shows the
// one that the scenes in front choose or else a default background, and passes mouse input that
// lands on the background to the main view's scene. One instance per process at a time; the
// background embeds reach it through the scene services' hook. Main thread only.
#pragma once

#include "applets/sgx_applet.h"
#include "base/con_list_dll.h"
#include "scene/embeds/emb_back_ground.h"
#include "scene/sgs_scene_input.h"

#include <cstdint>

class SGS_BackGround;

class SGX_BackGround : public SGX_Applet, public SGS_SceneBackgroundApplet
{
    RTTI_DECLARE_CLASS(SGX_BackGround)

public:
    enum : uint32_t
    {
        FLAG_CHOOSES = 0x1, // the applet chooses the backgrounds
    };
    // One list per applet type 0 to 13.
    static constexpr int32_t kEmbedLists = 14;

    // Passes mouse messages to the target scene's input.
    class InputRouter : public SGS_SceneInput::InputRouter
    {
    public:
        InputRouter(MOS_StringTemp name, SGS_Scene* target);
        int32_t InputRouter_Route(const OS_InputMessage* message, const uint32_t* header) override;
        SGS_Scene* InputRouter_GetTarget() const { return m_Target.Get(); }

    private:
        RTTI_Reference<SGS_Scene> m_Target;
    };

    SGX_BackGround();
    ~SGX_BackGround() override;

    // The process-wide background applet; null while there is none.
    static SGX_BackGround* BackGround_GetInstance();

    int32_t Applet_GetType() const override { return 7; }

    // The applet's scene with a new background window "0", subscribed to the main view's changes.
    void BackGround_Start();

    // The embed interface; the answers of the two registrations are those of the Try forms.
    void BackGround_AddEmbed(EMB_BackGround* embed) override { BackGround_TryAddEmbed(embed); }
    void BackGround_RemoveEmbed(EMB_BackGround* embed) override { BackGround_TryRemoveEmbed(embed); }
    void BackGround_Update() override;
    // A pick on the image editor: the background is chosen again, so that an edited background
    // item shows at once.
    void BackGround_HandlePick() { BackGround_Update(); }
    void BackGround_SetDefault(int32_t kind, DRE_Texture* picture, int32_t hideEmbed) override;
    void BackGround_SetSkyBox(DRE_SkyBox* skyBox, SGS_Scene* scene, int32_t force) override
    {
        BackGround_TrySetSkyBox(skyBox, scene, force);
    }
    void BackGround_SetPicture(DRE_Texture* texture, int32_t value, SGS_Scene* scene, int32_t force) override
    {
        BackGround_TrySetPicture(texture, value, scene, force);
    }

    // 1 when it did something; 0 for no embed, an embed without scene or one whose scene has no
    // list (applet type outside 0 to 13).
    int32_t BackGround_TryAddEmbed(EMB_BackGround* embed);
    // 1 for an embed, 0 for none.
    int32_t BackGround_TryRemoveEmbed(EMB_BackGround* embed);
    // 1 when forwarded to the window (force flag or FLAG_CHOOSES set).
    int32_t BackGround_TrySetSkyBox(DRE_SkyBox* skyBox, SGS_Scene* scene, int32_t force);
    int32_t BackGround_TrySetPicture(DRE_Texture* texture, int32_t value, SGS_Scene* scene, int32_t force);

    // The camera-state mode of the web side: the window's overlay mode, then a new choice.
    void BackGround_SetArActive(int32_t active);
    void BackGround_SetMenuBarSwitch(int32_t index);

    // The embed that the scenes in front choose; null when none decides.
    EMB_BackGround* BackGround_FindEmbed();
    // The default background's kind that the scenes in front choose (1 without a decision).
    int32_t BackGround_GetDefaultKind();
    // 1 when it hid the shown embed.
    int32_t BackGround_HideEmbed();

    SGS_BackGround* BackGround_GetMenu() const;
    EMB_BackGround* BackGround_GetShownEmbed() const;
    uint32_t BackGround_GetFlags() const { return m_BackGroundFlags; }
    void BackGround_SetFlags(uint32_t flags) { m_BackGroundFlags = flags; }
    const CON_ListDLL<EMB_BackGround>& BackGround_GetEmbeds(int32_t type) const { return m_Embeds[type]; }
    int32_t BackGround_GetEmbedCount() const;
    // 1 while the scene controller's two events are subscribed.
    int32_t BackGround_IsWatchingScenes() const;

    void OnSceneOrderChangedImplementation(const EVS_RecordT<>& record);
    void OnSceneVisibilityChangedImplementation(const EVS_RecordT<SGS_Scene*, int32_t>& record);
    void OnAppletChangedImplementation(const EVS_RecordT<SGX_Applet*>& record);

private:
    enum BACKGROUND_HANDLER : int32_t
    {
        BH_SCENE_ORDER,
        BH_SCENE_VISIBILITY,
        BH_APPLET_CHANGED,
        BH_COUNT,
    };
    void BackGround_WatchScenes(int32_t on);

    EVS_HandlerTemplate<SGX_BackGround> m_BackGroundHandlers[BH_COUNT];
    uint32_t m_BackGroundFlags = FLAG_CHOOSES;
    RTTI_Reference<SGS_BackGround> m_Menu;
    RTTI_Reference<EMB_BackGround> m_Embed;
    CON_ListDLL<EMB_BackGround> m_Embeds[kEmbedLists];
};
