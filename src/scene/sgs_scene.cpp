/*
 * Ties one scene to its viewport, render scene, members and input: Scene_Begin sets the starting
 * state, Scene_MakeViewport connects the viewport's events, and the handlers turn these into
 * queued input, flag changes and events of the scene. The shared state is m_SceneFlags, which
 * holds the active, visible, edit, arc and focus bits; an event about one of these bits fires only
 * when the bit changes. Keyboard input, focus and user activity also reach the parent scene, when
 * there is one. The destructor takes things down in order: timers, the members' back pointers,
 * viewport, render scene, handlers.
 */
#include "scene/sgs_scene.h"

#include "base/mos_static.h"
#include "data/dab_value.h"
#include "platform/os_input_message.h"
#include "render/dre_device.h"
#include "render/dre_resource_manager.h"
#include "render/dre_sky_box.h"
#include "render/material/dob_screen.h"
#include "render/scene/ren_renderer.h"
#include "render/scene/ren_scene.h"
#include "scene/avatar/sgs_user.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_room_editing.h"
#include "scene/sgs_scene_events.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_switches.h"
#include "scene/sgs_scene_timer.h"
#include "window/aio_input.h"

#include <algorithm>
#include <cmath>

RTTI_DEFINE_CLASS(SGS_SceneCallBack, "SGS_SceneCallBack", VIS_Viewport::CallBack)
RTTI_DEFINE_CLASS(SGS_Scene, "SGS_Scene", DAB_Node)

namespace
{
// The input devices' flag bit 0: touch-style input without a drag threshold.
bool SgsSceneTouchInput()
{
    AIO_Input* input = AIO_Input::GetStatic();
    // Without an input object the answer is false, so the mouse settings apply.
    return input && (input->Input_GetOptions() & 1) != 0;
}

bool SgsSceneSwitch(int32_t which)
{
    return SGS_SceneSwitches::SceneSwitches_On(which);
}

// Does the text begin with the lower-case ASCII prefix, A-Z compared without case?
bool SgsSceneStartsWithAscii(const DAB_Text& text, const char* prefix)
{
    const int32_t length = text.StringMemory_GetLength();
    const char16_t* units = text.StringMemory_GetText();
    // Only the text is folded to lower case, so the prefix must be given in lower case:
    // "NpcData-7" matches "npcdata-". An empty prefix matches every text. The length test comes
    // before the read, so a text shorter than the prefix fails without reading past its end.
    for (int32_t i = 0; prefix[i]; ++i)
    {
        if (i >= length) return false;
        char16_t c = units[i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c != char16_t(prefix[i])) return false;
    }
    return true;
}

void SgsSceneLog(int32_t level, const char* method, const MOS_StringT<24, 1>& text)
{
    SGS_Scene::GetStaticClass()->Class_LogIfEnabled(level, method, MOS_StringTemp(text));
}
} // namespace

int SGS_SceneCallBack::CallBack_HitTest(float x, float y)
{
    // m_Scene is used here and in the next two methods without a null test, so the viewport must
    // not call back once the scene is gone.
    return m_Scene->Scene_PickMember(MAT_Vector2{x, y}, 1) ? 1 : 0;
}

RTTI_Node* SGS_SceneCallBack::CallBack_GetRenderScene()
{
    return m_Scene->Scene_GetRenderScene();
}

float SGS_SceneCallBack::CallBack_GetTime()
{
    return m_Scene->Scene_GetTime();
}

SGS_Scene::SCENE_LIST::Table* SGS_Scene::SCENE_LIST::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "SGS_Scene::SCENE_LIST::ITEM",
                                      {{SL_SIMULATE, "Simulate"},
                                       {SL_RENDER, "Render"},
                                       {SL_MEMBER, "Member"},
                                       {SL_VISUAL, "Visual"},
                                       {SL_USER, "User"},
                                       {SL_MENU_ORDERED, "MenuOrdered"},
                                       {SL_TIMER, "Timer"}});
}

void SGS_Scene::ClockChannel::ClockChannel_Update(float time, float tickLength)
{
    // A start of -1 means "not started": the first update takes its own time as the start and
    // gives elapsed 0. With start 10 and rate 2, an update at 12.5 gives elapsed 2.5 and scaled 5.
    // The rate applies to the whole elapsed time, so changing it midway makes scaled jump.
    if (start == -1.0f) start = time;
    delta = tickLength;
    elapsed = time - start;
    scaled = elapsed * rate;
}

SGS_Scene::SGS_Scene()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Scene::~SGS_Scene()
{
    Scene_DeleteAllTimers();
    // The timer list is left out because the timers were deleted just above. Whatever the other
    // lists still hold is logged as an error; a node that is no SGS_Member is logged without a
    // name.
    static const SCENE_LIST::ITEM kLists[] = {SCENE_LIST::SL_SIMULATE, SCENE_LIST::SL_RENDER,
                                              SCENE_LIST::SL_MEMBER,   SCENE_LIST::SL_VISUAL,
                                              SCENE_LIST::SL_USER,     SCENE_LIST::SL_MENU_ORDERED};
    for (SCENE_LIST::ITEM list : kLists)
    {
        RTTI_List* nodes = Scene_GetGraphList(list, 0);
        for (auto* link = nodes ? nodes->ListDLL_GetFirst() : nullptr; link; link = link->Node_GetNext())
        {
            MOS_StringT<24, 1> line("Member: ");
            if (RTTI_IsKindOf(link->Node_GetItem(), SGS_Member::GetStaticClass()))
                line += static_cast<SGS_Member*>(link->Node_GetItem())->Node_GetName();
            SgsSceneLog(RTTI_Class::LOG_ERROR, "SGS_Scene::~SGS_Scene", line);
        }
    }
    // Members left over stay where they are but no longer reach this scene.
    if (RTTI_List* members = Scene_GetGraphList(SCENE_LIST::SL_MEMBER, 0))
        for (auto* link = members->ListDLL_GetFirst(); link; link = link->Node_GetNext())
            if (RTTI_IsKindOf(link->Node_GetItem(), SGS_Member::GetStaticClass()))
            {
                auto* member = static_cast<SGS_Member*>(link->Node_GetItem());
                // A member that has meanwhile moved to another scene keeps its pointer to that
                // one.
                if (member->Member_GetScene() == this) member->Member_SetScene(nullptr);
            }
    // The viewport holds a pointer to m_CallBack, a field of this scene, so it has to go before
    // the fields do.
    if (SGS_Renderer* renderer = m_Renderer.Get()) renderer->Renderer_ViewportDelete(this);
    delete m_RenderScene.Get();
    // The handlers call methods of this object and must be disconnected while it still exists. The
    // loop covers the whole array, so a new connection that uses a slot of m_Handlers needs no
    // teardown of its own.
    for (EVS_HandlerTemplate<SGS_Scene>& handler : m_Handlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_Scene::Scene_Begin(SGS_SceneOwner* owner)
{
    // An owner without a node counts as no owner: m_OwnerNode and m_Owner are then both null.
    DAB_Node* node = owner ? owner->SceneOwner_GetNode() : nullptr;
    m_OwnerNode.Reference_Assign(node);
    m_Owner = node ? owner : nullptr;
    m_MemberNode.PathReference_Set(this, u"members");
    m_SecondNode.PathReference_Clear();

    // The bit is set directly and not through Scene_SetActive, which would also stamp the change
    // time and update the visibility before the rest is set up.
    m_SceneFlags |= FLAG_ACTIVE;
    const struct
    {
        int32_t which;
        uint32_t flag;
    } switches[] = {
        {SGS_SceneSwitches::SWITCH_SHOW_RENDER_ORDER_AUTOMATIC, FLAG_RENDER_ORDER_AUTOMATIC},
        {SGS_SceneSwitches::SWITCH_SHOW_RENDER_ORDER, FLAG_RENDER_ORDER_KEY},
        {SGS_SceneSwitches::SWITCH_SHOW_RENDER_ORDER_MOUSE, FLAG_RENDER_ORDER_WHEEL},
        {SGS_SceneSwitches::SWITCH_RENDER_RENDER_AREA, FLAG_DRAW_RENDER_AREAS},
    };
    // Each flag is set or cleared, so a scene begun again follows the current switches and keeps
    // no old bit.
    for (const auto& entry : switches)
        m_SceneFlags =
            SgsSceneSwitch(entry.which) ? (m_SceneFlags | entry.flag) : (m_SceneFlags & ~entry.flag);
    if (m_SceneFlags & (FLAG_RENDER_ORDER_AUTOMATIC | FLAG_RENDER_ORDER_KEY | FLAG_RENDER_ORDER_WHEEL))
        m_RenderOrderStep = 1;

    m_StepCount = 0;
    m_RenderCount = 0;
    m_Offset = {0.0f, 0.0f};
    m_Scale = 1.0f;
    m_LowestWindowOrder = 0;
    m_HighestWindowOrder = 0;
    // -1 stands for no music, as in Scene_SetMusicPlaying.
    m_MusicPlaying = -1;
    m_ActiveChangeTime = 0.0f;
    m_LastHeartBeat = -1.0f;
    m_VisualsBox.Box_SetEmpty();
    m_Lights.Illumination_CopyAndEnableLights(*DOB_GetDefaultIllumination(), 7, 1);
    // The result is dropped; what counts is m_Viewport, which Scene_UpdateVisibility reads at the
    // end. Without a viewport the scene stays not visible.
    Scene_GetViewport();
    // The type comes from the owner, so this must follow the owner's assignment above.
    const int32_t type = Scene_GetAppletType();
    if (type == 1 || type == 2 || type == 3 || type == 4 || type == 8 || type == 9)
        m_SceneFlags |= FLAG_COARSENED;
    else
        m_SceneFlags &= ~uint32_t(FLAG_COARSENED);
    Scene_SetEditMode(0);
    m_SceneFlags &= ~uint32_t(FLAG_ASSET_VIEWER);
    // A static call: the mode is not tied to this scene, and beginning any scene sets it.
    SGS_Member::Member_SetUserNavigationMode(2);
    m_SceneFlags &= ~uint32_t(FLAG_KEEP_ON_CANVAS);
    m_SceneFlags |= FLAG_BACKGROUND_FOLLOWS;
    const bool touch = SgsSceneTouchInput();
    // Set after Scene_SetEditMode, which writes the same four fields when there is a room
    // controller; in the other order these starting values would be lost.
    m_Pick.m_DragThreshold = touch ? 0.0f : 4.0f;
    m_Pick.m_DoubleClickIntervals[0] = touch ? 0.3f : 0.0f;
    m_Pick.m_DoubleClickIntervals[1] = 0.0f;
    m_Pick.m_DoubleClickIntervals[2] = 0.0f;
    MAT_Vector2 position{0.0f, 0.0f};
    if (const DAB_Vector3* stored = FindNode<DAB_Vector3>(u"screenposition"))
    {
        const DAB_Vector3Value v = stored->Vector3_GetValue(0);
        // Each axis is clamped on its own and z is ignored: a stored (1.4, -0.2, 5) gives (1, 0).
        // Without a stored value the position is (0, 0).
        position = {std::clamp(v.x, 0.0f, 1.0f), std::clamp(v.y, 0.0f, 1.0f)};
    }
    m_Position = position;
    Scene_MarkUserActivity();
    // Last, so that a listener of SceneVisibilityChanged finds the scene fully set up.
    Scene_UpdateVisibility();
}

int32_t SGS_Scene::Scene_GetAppletType() const
{
    // m_OwnerNode is tested before m_Owner is used, because the two are set and cleared together
    // in Scene_Begin.
    return m_OwnerNode ? m_Owner->SceneOwner_GetAppletType() : kNoOwnerType;
}

// Null when there is no renderer or the renderer gives no viewport. In the second case the
// render-acceptance handler is already connected and stays so until the destructor. Each event has
// its own slot in m_Handlers.
VIS_Viewport* SGS_Scene::Scene_MakeViewport()
{
    m_Renderer.Reference_Assign(SGS_SceneHost::SceneHost_Renderer());
    SGS_Renderer* renderer = m_Renderer.Get();
    if (!renderer) return nullptr;
    EVS_Connect(renderer->RenderAcceptanceChanged, renderer, this, m_Handlers[SH_RENDER_ACCEPTANCE],
                &SGS_Scene::OnRenderAcceptanceChangedImplementation);
    m_Viewport.Reference_Assign(renderer->Renderer_ViewportCreate(this));
    VIS_Viewport* viewport = m_Viewport.Get();
    if (!viewport) return nullptr;
    viewport->Viewport_SetCallBack(&m_CallBack);
    EVS_Connect(viewport->UserInput, viewport, this, m_Handlers[SH_USER_INPUT],
                &SGS_Scene::OnViewportUserInputImplementation);
    EVS_Connect(viewport->ReceivedClose, viewport, this, m_Handlers[SH_RECEIVED_CLOSE],
                &SGS_Scene::OnViewportReceivedCloseImplementation);
    EVS_Connect(viewport->Minimized, viewport, this, m_Handlers[SH_MINIMIZED],
                &SGS_Scene::OnViewportMinimizedImplementation);
    EVS_Connect(viewport->Maximized, viewport, this, m_Handlers[SH_MAXIMIZED],
                &SGS_Scene::OnViewportMaximizedImplementation);
    EVS_Connect(viewport->Shown, viewport, this, m_Handlers[SH_SHOWN],
                &SGS_Scene::OnViewportShownImplementation);
    EVS_Connect(viewport->Hidden, viewport, this, m_Handlers[SH_HIDDEN],
                &SGS_Scene::OnViewportHiddenImplementation);
    EVS_Connect(viewport->FocusSet, viewport, this, m_Handlers[SH_FOCUS_SET],
                &SGS_Scene::OnViewportFocusSetImplementation);
    EVS_Connect(viewport->FocusLost, viewport, this, m_Handlers[SH_FOCUS_LOST],
                &SGS_Scene::OnViewportFocusLostImplementation);
    return viewport;
}

void SGS_Scene::Scene_SetActive(int32_t on)
{
    // Both sides are reduced to true or false, so any non-zero value means on. A call that changes
    // nothing keeps the old change time.
    if (((m_SceneFlags & FLAG_ACTIVE) != 0) == (on != 0)) return;
    m_ActiveChangeTime = Scene_GetTime();
    if (on)
        m_SceneFlags |= FLAG_ACTIVE;
    else
        m_SceneFlags &= ~uint32_t(FLAG_ACTIVE);
    Scene_UpdateVisibility();
}

// Visible means that four things hold at once: there is a viewport, it is not minimized, it is not
// in the HIDDEN state, and the scene is active. The bit is first set to "not visible" and cleared
// only when all four hold. The flag is stored before the event fires, and the event's value is the
// reverse of the bit: 1 for visible.
void SGS_Scene::Scene_UpdateVisibility()
{
    const uint32_t before = m_SceneFlags & FLAG_NOT_VISIBLE;
    m_SceneFlags |= FLAG_NOT_VISIBLE;
    VIS_Viewport* viewport = m_Viewport.Get();
    if (viewport && !(viewport->Viewport_GetFlags() & VIS_Viewport::VF_MINIMIZED) &&
        viewport->Viewport_GetShowHide().ShowHide_GetState() != INT_ShowHide::HIDDEN &&
        (m_SceneFlags & FLAG_ACTIVE))
        m_SceneFlags &= ~uint32_t(FLAG_NOT_VISIBLE);
    if ((m_SceneFlags & FLAG_NOT_VISIBLE) != before)
        SceneVisibilityChanged.Event_Fire((m_SceneFlags & FLAG_NOT_VISIBLE) ? 0 : 1);
}

int32_t SGS_Scene::Scene_GetDressCodeValue() const
{
    DAB_Node* controller = m_RoomController.Get();
    const DAB_S32* value = controller ? controller->FindNode<DAB_S32>(u"dresscode") : nullptr;
    return value ? value->S32_GetValue(0) : 0;
}

// Type 8 always has the dress code and type 4 depends on the room; other types have none. For type
// 4 a missing room controller counts as active, while a controller without a "dresscode" value
// reads as 0 and so as not active.
int32_t SGS_Scene::Scene_IsDressCodeActive() const
{
    const int32_t type = Scene_GetAppletType();
    if (type == 8) return 1;
    if (type != 4) return 0;
    return !m_RoomController || Scene_GetDressCodeValue() > 0 ? 1 : 0;
}

void SGS_Scene::Scene_RequestMusic(int32_t id, const MOS_StringT<24, 1>& text)
{
    // Only the request is passed on; m_MusicPlaying changes when Scene_SetMusicPlaying is called.
    MusicRequested.Event_Fire(id, text);
}

void SGS_Scene::Scene_SetMusicPlaying(int32_t id)
{
    // The id is stored before the event, so listeners can already read it. There is no test for
    // the same id: setting it twice fires MusicStarted twice.
    m_MusicPlaying = id;
    if (id == -1)
        MusicStopped.Event_Fire();
    else
        MusicStarted.Event_Fire(id);
}

void SGS_Scene::Scene_StopMusic()
{
    m_MusicPlaying = -1;
    MusicStopped.Event_Fire();
}

void SGS_Scene::Scene_SetArcMode(int32_t on)
{
    if (((m_SceneFlags & FLAG_ARC_MODE) != 0) == (on != 0)) return;
    m_SceneFlags = on ? (m_SceneFlags | FLAG_ARC_MODE) : (m_SceneFlags & ~uint32_t(FLAG_ARC_MODE));
    SceneArcModeOnOff.Event_Fire(on);
}

// Does nothing without a room controller, and switching on also needs the edit permission;
// switching off does not. The pick settings and the freezing of animations come before the test
// for a change, so a repeated call with 1 also freezes visuals that joined since the first one.
// Only the flag and the event wait for a real change.
void SGS_Scene::Scene_SetEditMode(int32_t on)
{
    DAB_Node* controller = m_RoomController.Get();
    if (!controller) return;
    SGS_RoomEditing* editing = SGS_RoomEditing::Role_Get();
    if (on && !(editing && editing->RoomEditing_HasEditPermission(controller))) return;
    m_Pick.m_DragThreshold = on ? 0.5f : 4.0f;
    m_Pick.m_DoubleClickIntervals[0] = !on && SgsSceneTouchInput() ? 0.3f : 0.0f;
    m_Pick.m_DoubleClickIntervals[1] = 0.0f;
    m_Pick.m_DoubleClickIntervals[2] = 0.0f;
    if (RTTI_List* visuals = Scene_GetGraphList(SCENE_LIST::SL_VISUAL, 0))
    {
        RTTI_List::Iterator walk;
        for (RTTI_Node* node = walk.Iterator_First(*visuals); node; node = walk.Iterator_Next())
        {
            // Users keep their animation running, except those whose data node's name begins with
            // "npcdata-", which are frozen like the other visuals. A user without a data node is
            // skipped.
            if (RTTI_IsKindOf(node, SGS_User::GetStaticClass()))
            {
                DAB_Node* data = static_cast<SGS_User*>(node)->User_GetDataNode();
                if (!data || !SgsSceneStartsWithAscii(data->Node_GetName(), "npcdata-")) continue;
            }
            EMB_Embeds* embeds = RTTI_IsKindOf(node, SGS_Visual::GetStaticClass())
                                     ? static_cast<SGS_Visual*>(node)->Visual_GetEmbeds(0)
                                     : nullptr;
            if (EMB_Animation* animation = embeds ? embeds->Embeds_FindAnimation() : nullptr)
                animation->Animation_SetFrozen(on ? 1 : 0);
        }
    }
    if (((m_SceneFlags & FLAG_EDIT_MODE) != 0) == (on != 0)) return;
    m_SceneFlags = on ? (m_SceneFlags | FLAG_EDIT_MODE) : (m_SceneFlags & ~uint32_t(FLAG_EDIT_MODE));
    SceneEditModeOnOff.Event_Fire(on);
}

// Returns the parent scene, or null. Each scene is stamped with its own clock, since the times of
// two scenes need not agree. Only the direct parent is reached.
SGS_Scene* SGS_Scene::Scene_MarkUserActivity()
{
    m_LastUserActivity = Scene_GetTime();
    SGS_Scene* parent = m_ParentScene.Get();
    if (parent) parent->m_LastUserActivity = parent->Scene_GetTime();
    return parent;
}

void SGS_Scene::Scene_InitInput(OS_InputMessage& message, int32_t type, const MAT_Vector2& point)
{
    message = OS_InputMessage(point, OS_InputMessage::MESSAGE_TYPE(type));
}

SGS_Member* SGS_Scene::Scene_GetChannelMember(int32_t channel) const
{
    // A channel outside 0 to CHANNEL_COUNT - 1 gives null, as an empty channel does.
    return channel >= 0 && channel < SGS_Member::CHANNEL_COUNT ? m_ChannelMembers[channel].Get() : nullptr;
}

void SGS_Scene::OnViewportUserInputImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    if (!message) return;
    const uint32_t header = 0;
    // Keyboard messages go into both queues, the parent's first, so shortcuts of either scene can
    // work; other input stays with this scene, whose viewport it came from.
    if (message->InputMessage_IsKeyboard())
        if (SGS_Scene* parent = m_ParentScene.Get()) parent->m_Input.SceneInput_Enqueue(message, &header);
    m_Input.SceneInput_Enqueue(message, &header);
}

void SGS_Scene::OnViewportReceivedCloseImplementation(const EVS_RecordT<>&)
{
    ReceivedClose.Event_Fire();
}

void SGS_Scene::OnViewportMinimizedImplementation(const EVS_RecordT<>&)
{
    // The visibility comes first here and in the next three handlers, so SceneVisibilityChanged
    // precedes the specific event and its listeners find the flag up to date.
    Scene_UpdateVisibility();
    SceneMinimized.Event_Fire();
}

void SGS_Scene::OnViewportMaximizedImplementation(const EVS_RecordT<>&)
{
    Scene_UpdateVisibility();
    SceneMaximized.Event_Fire();
}

void SGS_Scene::OnViewportShownImplementation(const EVS_RecordT<>&)
{
    Scene_UpdateVisibility();
    SceneShown.Event_Fire();
}

void SGS_Scene::OnViewportHiddenImplementation(const EVS_RecordT<>&)
{
    Scene_UpdateVisibility();
    SceneHidden.Event_Fire();
}

void SGS_Scene::OnViewportFocusSetImplementation(const EVS_RecordT<>&)
{
    if (SGS_SceneEvents* events = SGS_SceneEvents::Role_Get()) events->SceneEvents_HideToolTip();
    SGS_Scene* parent = m_ParentScene.Get();
    Scene_MarkUserActivity();
    // Scene_MarkUserActivity has already stamped the parent; this second call also reaches the
    // parent's own parent.
    if (parent) parent->Scene_MarkUserActivity();
    // The parent may be null, hence the test in the loop. A scene that already has the focus bit
    // is passed over, so UserInputFocusSet fires once until the focus is lost.
    for (SGS_Scene* scene : {this, parent})
        if (scene && !(scene->m_SceneFlags & FLAG_INPUT_FOCUS))
        {
            scene->m_SceneFlags |= FLAG_INPUT_FOCUS;
            scene->UserInputFocusSet.Event_Fire();
        }
}

void SGS_Scene::OnViewportFocusLostImplementation(const EVS_RecordT<VIS_Viewport*>& record)
{
    SGS_Scene* parent = m_ParentScene.Get();
    // When the record names the parent's viewport, the focus counts as staying within the pair:
    // both scenes keep their bit and their channel members. A null viewport in the record goes on
    // to the release below.
    if (parent && record.Arg<0>() && parent->m_Viewport.Get() == record.Arg<0>()) return;
    for (SGS_Scene* scene : {this, parent})
    {
        if (!scene || !(scene->m_SceneFlags & FLAG_INPUT_FOCUS)) continue;
        scene->m_SceneFlags &= ~uint32_t(FLAG_INPUT_FOCUS);
        // The picked, selected, dragged and focused members leave their channels.
        for (int32_t channel = SGS_Member::CH_PICKED; channel <= SGS_Member::CH_FOCUSED; ++channel)
            if (SGS_Member* member = scene->m_ChannelMembers[channel].Get())
            {
                // The channel is emptied before the member is told, so Scene_GetChannelMember no
                // longer returns it during Member_LeaveState. The loop relies on the four channels
                // from CH_PICKED to CH_FOCUSED having consecutive numbers.
                scene->m_ChannelMembers[channel].Reference_Assign(nullptr);
                member->Member_LeaveState(channel);
            }
        scene->m_Pick.ScenePick_ReleaseAll();
        scene->m_Pick.ScenePick_ClearPickResult();
        // Fired last, when the channels and the pick state of this scene are already cleared.
        scene->UserInputFocusLost.Event_Fire();
    }
}

void SGS_Scene::Scene_FormatPosition(MOS_StringT<24, 1>& text, const MAT_Vector3& position, float heading)
{
    // Earlier content is replaced, not extended. The result is x, y, z and heading in this order,
    // with three commas and no spaces; readers of the text depend on that order.
    text = MOS_StringT<24, 1>();
    const float values[4] = {position.x, position.y, position.z, heading};
    for (int i = 0; i < 4; ++i)
    {
        if (i) text.StringMemory_AppendChar(u',');
        MOS_StringT<24, 1> number;
        number.StringT_SetFloat(values[i]);
        text += number;
    }
}
