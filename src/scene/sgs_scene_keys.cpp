// A scene's keyboard: the keyboard event, the video-mode key and the developer keys; and its
// commands and drops.
#include "scene/sgs_scene.h"

#include "platform/os_input_message.h"
#include "platform/os_windows.h"
#include "render/dre_device.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"
#include "render/scene/ren_renderer.h"
#include "render/scene/ren_scene.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_switches.h"
#include "window/vis_app_window.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace
{
// Log lines of the environment key and its texture loading carry this method name too.
constexpr const char* kKeysMethod = "SGS_Scene::Scene_InputProcessKeyboard";

enum : int32_t
{
    KEYS_F3 = 0x72,
    KEYS_F4 = 0x73,
    KEYS_F5 = 0x74,
    KEYS_F6 = 0x75,
    KEYS_F7 = 0x76,
    KEYS_F8 = 0x77,
    KEYS_F11 = 0x7A,
};

void KeysLog(int32_t level, const MOS_StringT<24, 1>& text)
{
    SGS_Scene::GetStaticClass()->Class_LogIfEnabled(level, kKeysMethod, MOS_StringTemp(text));
}

// The message is dropped while no presence view is installed.
void KeysNotify(const MOS_StringT<24, 1>& text, int32_t id)
{
    if (SGS_PresenceView* view = SGS_PresenceView::Role_Get())
        view->PresenceView_AddLocalNotification(MOS_StringT<24, 1>(u"generic-info"), text, MOS_StringT<24, 1>(), id, 1);
}

// One renderer key: the bit it toggles, the bit that copies the new value (-1: none), the feature's
// name and the notification id. The text says OFF when the bit is set, but for the forced shader.
struct KeysToggle
{
    int32_t bit;
    int32_t copyTo;
    const char16_t* name;
    int32_t id;
    bool onWhenSet;
};

void KeysRunToggle(REN_Renderer& renderer, const KeysToggle& toggle)
{
    // The returned value is taken as the bit's new state, and it drives both the copy and the
    // text. A copied bit is set to that value, not toggled by itself, so the pair agrees after a
    // key press even if it differed before.
    const int32_t set = renderer.Renderer_ToggleFlag(toggle.bit);
    if (toggle.copyTo >= 0) renderer.Renderer_SetFlag(toggle.copyTo, set);
    MOS_StringT<24, 1> text(toggle.name);
    // With onWhenSet false, a set bit compares unequal and reads OFF, and a cleared bit reads ON;
    // with onWhenSet true it is the other way round.
    text += (set != 0) == toggle.onWhenSet ? u" ON" : u" OFF";
    KeysNotify(text, toggle.id);
}

// The image-based-lighting environments of the developer key; 0 is the renderer's default.
constexpr const char16_t* kKeysEnvironments[6] = {nullptr,    u"Apartment", u"Beach",
                                                 u"Forest",   u"Shanghai",  u"Studio"};
// Starting at 6 makes the first press give (6 + 1) % 6 = 1, Apartment. Later presses go on to 5,
// then 0, the default, then 1 again. The index is shared by all scenes, so a press in one scene
// continues from the last press in another.
int32_t g_KeysEnvironment = 6;

// A texture of the kind from the file, or null (logged with the message) when it cannot be made.
DRE_Texture* KeysLoadMap(const MOS_StringT<24, 1>& fileName, int32_t kind, const char16_t* message)
{
    // A missing device, a missing manager and a refused texture all end in the same logged failure
    // below.
    DRE_Device* device = DRE_Device::GetStaticDevice();
    DRE_ResourceManager* manager = device ? device->Device_GetResourceManager() : nullptr;
    DRE_Texture* texture = manager ? manager->ResourceManager_GetTexture(MOS_StringT<24, 1>(), 2) : nullptr;
    const uint32_t flags = 0x80;
    if (texture)
    {
        texture->m_Purpose = kind;
        if (texture->Texture_CreateFromFile(MOS_FileName(fileName), &flags, -1) == 0) return texture;
        // A texture whose file could not be read goes back to the manager that made it, so a
        // failed load does not keep it.
        manager->ResourceManager_ReleaseResource(texture);
    }
    MOS_StringT<24, 1> line(message);
    line += fileName;
    KeysLog(RTTI_Class::LOG_ERROR, line);
    return nullptr;
}
} // namespace

// Steps to the next environment, swaps the render scene's two lighting maps and reports the name
// in the log and as a notification. Beach, for example, loads gui/default/pbr/Beach_irr.dds and
// gui/default/pbr/Beach_spec.dds.
void SGS_Scene::Scene_InputNextEnvironment()
{
    g_KeysEnvironment = (g_KeysEnvironment + 1) % 6;
    const char16_t* name = kKeysEnvironments[g_KeysEnvironment];
    REN_Scene* scene = Scene_GetRenderScene();
    if (name)
    {
        MOS_StringT<24, 1> base(u"gui/default/pbr/");
        base += name;
        const struct
        {
            const char16_t* suffix;
            int32_t kind;
            const char16_t* message;
            void (REN_Scene::*set)(RTTI_Node*);
        } maps[] = {
            {u"_irr", 11, u"could not load irradiance map: ", &REN_Scene::Scene_SetIrradianceMap},
            {u"_spec", 12, u"could not load specular PBR map: ", &REN_Scene::Scene_SetSpecularMap},
        };
        // The maps are handled one by one: when one cannot be loaded, its setter is not called and
        // the other map is still tried.
        for (const auto& map : maps)
        {
            MOS_StringT<24, 1> file(base);
            file += map.suffix;
            file += u".dds";
            if (DRE_Texture* texture = KeysLoadMap(file, map.kind, map.message))
                if (scene) (scene->*map.set)(texture);
        }
    }
    else if (scene)
    {
        // The default has no files; clearing both maps removes those of the environment shown
        // before.
        scene->Scene_SetIrradianceMap(nullptr);
        scene->Scene_SetSpecularMap(nullptr);
    }
    const char16_t* shown = name ? name : u"Tarvo Default";
    MOS_StringT<24, 1> line(u"ScenePBREnvironment: ");
    line += shown;
    KeysLog(RTTI_Class::LOG_INFO, line);
    MOS_StringT<24, 1> text(u"PBR Environment: ");
    text += shown;
    KeysNotify(text, 13);
}

// Order matters here: listeners hear the event first, whatever its type and focus, then the focus
// and key-up tests narrow it down to the built-in keys. The video-mode key comes before the
// developer switch, and everything after the switch is for developers only.
void SGS_Scene::Scene_InputProcessKeyboard(const SGS_SceneInput::Input& input)
{
    const OS_InputMessage& message = input.m_Message;
    // A listener may delete the scene, so the reference is tested before any member is touched
    // again.
    RTTI_Reference<SGS_Scene> alive(this);
    UserInputKeyboard.Event_Fire(&message);
    if (!alive) return;
    VIS_Viewport* viewport = m_Viewport.Get();
    if (!viewport || VIS_Viewport::Viewport_GetFocused() != viewport) return;
    // Acting on the release makes a key that is held down count once, however often its key-down
    // repeats.
    if (message.m_Type != OS_InputMessage::MT_KEYUP) return;
    const int32_t key = message.m_Character;
    // Modifiers are not looked at, so Shift+F7 and Alt+F7 also cycle the level before their
    // developer actions run.
    if (key == KEYS_F7)
        if (SGS_SceneHost* host = SGS_SceneHost::Role_Get()) host->SceneHost_CycleVideoModeLevel();
    if (!SGS_SceneSwitches::SceneSwitches_On(SGS_SceneSwitches::SWITCH_DO_NOT_TELL)) return;

    OS_Windows* os = OS_GetInstance();
    const bool shift = os && os->OS_IsShiftDown(1, 1);
    const bool control = os && os->OS_IsControlDown(1, 1);
    const bool alt = os && os->OS_IsAltDown(1, 1);
    if (REN_Renderer* renderer = REN_Renderer::GetStaticRenderer())
    {
        // The conditions for one key exclude each other, so a key press runs at most one row. F6
        // with Control matches none, and F7 without Shift is left to the other branches.
        const struct
        {
            int32_t key;
            bool when;
            KeysToggle toggle;
        } toggles[] = {
            {KEYS_F3, !shift, {1, -1, u"AO Textures", 1, false}},
            {KEYS_F3, shift, {4, -1, u"Normal Maps", 4, false}},
            {KEYS_F4, !shift, {2, -1, u"Self Illumination", 2, false}},
            {KEYS_F4, shift, {5, 6, u"Specular/Roughness Maps", 6, false}},
            {KEYS_F5, !shift, {3, 7, u"Environment/Metalness Maps", 7, false}},
            {KEYS_F5, shift, {0, -1, u"Diffuse Textures", 0, false}},
            {KEYS_F6, !control && !shift, {10, -1, u"Spherical Lights", 10, false}},
            {KEYS_F6, shift && !control, {11, -1, u"Particle Emitters", 11, false}},
            {KEYS_F7, shift, {12, -1, u"Forced PBR shader", 12, true}},
        };
        for (const auto& entry : toggles)
            if (entry.key == key && entry.when) KeysRunToggle(*renderer, entry.toggle);
    }
    // This runs beside the F6 toggles and ignores Control. Shift raises the step and plain F6
    // lowers it, within 0 to INT32_MAX: at 0 the lowering gives max(-1, 0) = 0, and at INT32_MAX
    // the comparison adds 0, which avoids an overflow.
    if (key == KEYS_F6 && (m_SceneFlags & FLAG_RENDER_ORDER_KEY))
        m_RenderOrderStep =
            shift ? m_RenderOrderStep + (m_RenderOrderStep < INT32_MAX) : std::max(m_RenderOrderStep - 1, 0);
    if (key == KEYS_F7 && alt && !shift) Scene_InputNextEnvironment();
    // The controller is reached through the host and is null without an installed owner; the key
    // then does nothing.
    if (key == KEYS_F8)
        if (SGS_SceneController* controller = SGS_SceneHost::SceneHost_SceneController())
        {
            MOS_FileName file;
            controller->SceneController_MakeSnapShotFileName(file);
            controller->SceneController_ScreenShotRequest(this, file, 0x84, PIG_Point{0, 0}, PIG_Point{0, 0},
                                                          MOS_StringT<24, 1>());
        }
    // Full screen also sits behind the developer switch and needs an existing application window.
    if (key == KEYS_F11)
        if (VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance()) window->AppWindow_ToggleFullScreen();
}

// Turns one queued command or drop into the scene's matching event; other types pass without
// effect.
void SGS_Scene::Scene_InputProcessCommandOrDrop(const SGS_SceneInput::Input& input)
{
    const OS_InputMessage& message = input.m_Message;
    switch (message.m_Type)
    {
    case OS_InputMessage::MT_COMMAND:
        AppCommandReceived.Event_Fire(message.m_Flags);
        break;
    case OS_InputMessage::MT_DROP_FILE:
    {
        if (message.m_Strings.Array_GetCount() == 0) break;
        // The array belongs to this block and is freed at its end. Both file events get the same
        // plain pointer, so a listener that needs the names later has to copy them.
        auto files = std::make_unique<CON_Array1D<MOS_FileName>>();
        files->Resize(message.m_Strings.Array_GetCount(), 0);
        for (int32_t i = 0; i < message.m_Strings.Array_GetCount(); ++i)
            (*files)[i].FileName_Set(MOS_StringTemp(message.m_Strings[i]));
        // A DroppedFile listener may delete the scene, and the touched member is read from the
        // scene afterwards.
        RTTI_Reference<SGS_Scene> alive(this);
        DroppedFile.Event_Fire(files.get());
        if (!alive) break;
        // Read only after the first event, so a change made by its listeners counts. A member
        // already marked as garbage gets no files.
        SGS_Member* touched = m_ChannelMembers[SGS_Member::CH_TOUCHED].Get();
        if (touched && !(touched->m_Flags & DAB_Node::FLAG_GARBAGE)) MemberReceivedFile.Event_Fire(files.get(), touched);
        break;
    }
    case OS_InputMessage::MT_DROP_URL:
    case OS_InputMessage::MT_DROP_TEXT:
    {
        // A drop without text announces nothing.
        if (message.m_Strings.Array_GetCount() == 0) break;
        // Only the first string is announced. The pointer leads into the queued message, so
        // listeners must not keep it beyond the event.
        const MOS_StringT<24, 1>* text = &message.m_Strings[0];
        if (text->StringMemory_IsEmpty()) break;
        if (message.m_Type == OS_InputMessage::MT_DROP_URL)
            DroppedUrl.Event_Fire(text);
        else
            DroppedText.Event_Fire(text);
        break;
    }
    default:
        break;
    }
}
