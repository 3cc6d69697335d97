// One scene of an applet: its viewport (made through the renderer glue), its render scene and sky
// box, its camera, its light set with the default lights, its placement on the canvas and its
// render entry. Members, input and the step come with their own classes. Main thread only.
#pragma once

#include "base/con_array.h"
#include "base/geo_box.h"
#include "base/mat_vector.h"
#include "base/mos_file_name.h"
#include "data/dab_node.h"
#include "render/material/dob_illumination.h"
#include "render/material/dob_transformation.h"
#include "render/scene/ren_render_area.h"
#include "runtime/con_enum_by_string.h"
#include "scene/ady_channel.h"
#include "scene/sgs_member.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene_input.h"
#include "scene/sgs_scene_pick.h"
#include "window/vis_viewport.h"

#include <cstdint>
#include <vector>

class CON_EnumByStringBase;
class REN_Scene;
class SGS_Camera;
class SGS_DebugVoxel;
class SGS_DragItem;
class SGS_Renderer;
class SGS_Scene;
class SGS_SceneDragLabel;
class SGS_SceneTimer;
template <class T, class A> class SGS_SceneTimerCallBack;
class SGS_User;
class SGS_Grid;
class SGS_Visual;

namespace EVS_Tag
{
struct MouseMoved;
struct MouseWheeled;
struct MousePressed;
struct MouseSingleClicked;
struct MouseDoubleClicked;
struct MouseReleased;
struct MouseDragged;
struct GestureTap;
struct GesturePan;
struct GesturePinch;
struct AppCommandReceived;
struct UserInputKeyboard;
struct UserInputMouse;
struct UserInputTouch;
struct UserInputFocusSet;
struct UserInputFocusLost;
struct MemberDropped;
struct MemberReceivedFile;
struct MemberTouchedOrDropped;
struct SceneCallsPerSimulation;
struct SceneCallsPerMinute1;
struct SceneCallsPerMinute2;
struct SceneCallsPerMinute4;
struct SceneCallsPerMinute8;
struct SceneCallsPerMinute16;
struct SceneCallsPerMinute32;
struct SceneCallsPerSecond1;
struct SceneCallsPerSecond2;
struct SceneCallsPerSecond3;
struct SceneCallsPerSecond4;
struct SceneCallsPerSecond8;
struct SceneMoved;
struct SceneVisibilityChanged;
struct SceneHidden;
struct SceneShown;
struct SceneMinimized;
struct SceneMaximized;
struct SceneTopmostStateChanged;
struct SceneEditModeOnOff;
struct SceneArcModeOnOff;
struct CameraActionOnOff;
struct CameraModified;
struct SceneScreenShotEvent;
struct DisplaySettingModified;
struct DroppedFile;
struct DroppedUrl;
struct DroppedText;
struct MusicRequested;
struct MusicStarted;
struct MusicStopped;
} // namespace EVS_Tag

// What a scene asks of the applet that owns it; the applet layer fills it.
class SGS_SceneOwner
{
public:
    virtual ~SGS_SceneOwner() = default;
    // The owner's node (its name names the scene).
    virtual DAB_Node* SceneOwner_GetNode() = 0;
    // The applet type: 0 root applet ... 14 plain applet.
    virtual int32_t SceneOwner_GetAppletType() const = 0;
};

// The scene's answers to its viewport: whether a point hits a member (the pick in its point-test
// mode), its render scene, its time.
class SGS_SceneCallBack : public VIS_Viewport::CallBack
{
    RTTI_DECLARE_CLASS(SGS_SceneCallBack)

public:
    explicit SGS_SceneCallBack(SGS_Scene* scene) : m_Scene(scene) {}
    int CallBack_HitTest(float x, float y) override;
    RTTI_Node* CallBack_GetRenderScene() override;
    float CallBack_GetTime() override;

private:
    SGS_Scene* m_Scene;
};

class SGS_Scene : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGS_Scene)

public:
    enum : uint32_t
    {
        FLAG_EDIT_MODE = 0x1,
        FLAG_SNAP_BACKGROUND = 0x2,
        FLAG_ASSET_VIEWER = 0x4,
        FLAG_KEEP_ON_CANVAS = 0x8,
        FLAG_OFFSET_CHANGED = 0x10,
        FLAG_BACKGROUND_FOLLOWS = 0x40,
        FLAG_QUIZ_THINKING = 0x100,
        FLAG_AVATARS_HIDDEN = 0x200,
        FLAG_ARC_MODE = 0x400,
        FLAG_GROW_IN = 0x800,
        FLAG_ACTIVE = 0x1000,
        FLAG_NOT_VISIBLE = 0x2000,
        FLAG_INPUT_FOCUS = 0x4000,
        FLAG_GROW_IN_2 = 0x8000,
        FLAG_GROW_IN_DONE = 0x10000,
        FLAG_COARSENED = 0x40000,
        FLAG_REFRESH_MESHES = 0x80000,
        FLAG_RECOARSEN = 0x100000,
        FLAG_RENDER_AREA_DIRTY = 0x200000,
        FLAG_DRAW_RENDER_AREAS = 0x400000,
        FLAG_RENDER_ORDER_AUTOMATIC = 0x1000000,
        FLAG_RENDER_ORDER_KEY = 0x2000000,
        FLAG_RENDER_ORDER_WHEEL = 0x4000000,
    };
    static constexpr int32_t kNoOwnerType = 14;

    // The scene's member lists.
    struct SCENE_LIST : MOS_StaticEnum<SCENE_LIST, 7>
    {
        enum ITEM : int32_t
        {
            SL_SIMULATE,
            SL_RENDER,
            SL_MEMBER,
            SL_VISUAL,
            SL_USER,
            SL_MENU_ORDERED,
            SL_TIMER,
        };
        using Table = CON_EnumByString<ITEM, 7>;
        static Table* GetStaticEnumByString();
    };

    // One channel of the scene clock.
    struct ClockChannel
    {
        float delta = 0.0f;
        float start = -1.0f;
        float elapsed = 0.0f;
        float scaled = 0.0f;
        float rate = 1.0f;

        void ClockChannel_Update(float time, float tickLength);
    };

    SGS_Scene();
    ~SGS_Scene() override;

    // ---- lifecycle and state ----
    // Start with the owning applet (the scene controller calls it right after creation).
    void Scene_Begin(SGS_SceneOwner* owner);
    // Stores the screen position and lets go of the parent, the viewport and its events.
    void Scene_End();

    int32_t Scene_GetAppletType() const;
    DAB_Node* Scene_GetOwnerApplet() const { return m_OwnerNode.Get(); }
    // The viewport, made through the application's renderer glue on first use; null without one.
    VIS_Viewport* Scene_GetViewport()
    {
        if (VIS_Viewport* viewport = m_Viewport.Get()) return viewport;
        return Scene_MakeViewport();
    }
    // The render scene, made through the renderer glue on first use; null without one.
    REN_Scene* Scene_GetRenderScene();
    SGS_Renderer* Scene_GetRenderer() const { return m_Renderer.Get(); }
    // The grid member "grid" (found, never made), kept in a reference; null without one.
    SGS_Grid* Scene_GetGrid();

    void Scene_SetActive(int32_t on);
    void Scene_UpdateVisibility();
    // 1 for owner applets of type 8, and of type 4 without a room controller or with a
    // "dresscode" above 0.
    int32_t Scene_IsDressCodeActive() const;
    int32_t Scene_GetDressCodeValue() const;
    // The room controller's node (rooms only).
    void Scene_SetRoomController(DAB_Node* controller) { m_RoomController.Reference_Assign(controller); }
    DAB_Node* Scene_GetRoomController() const { return m_RoomController.Get(); }
    void Scene_RequestMusic(int32_t id, const MOS_StringT<24, 1>& text);
    void Scene_SetMusicPlaying(int32_t id);
    void Scene_StopMusic();
    int32_t Scene_GetMusicPlaying() const { return m_MusicPlaying; }
    void Scene_SetArcMode(int32_t on);
    // The asset an avatar's arc visual shows in arc mode.
    const MOS_StringT<24, 1>& Scene_GetArcVisualName() const { return m_ArcVisualName; }
    void Scene_SetArcVisualName(const MOS_StringT<24, 1>& name) { m_ArcVisualName = name; }
    // The asset the main-view settings name for the own avatar of the scene; empty when none.
    const MOS_StringT<24, 1>& Scene_GetUserAsset() const { return m_UserAsset; }
    void Scene_SetUserAsset(const MOS_StringT<24, 1>& asset) { m_UserAsset = asset; }
    // Needs a room controller that grants editing to turn it on; otherwise nothing happens.
    void Scene_SetEditMode(int32_t on);
    // The scene's and then its parent's last user activity become their scene times; the parent.
    SGS_Scene* Scene_MarkUserActivity();
    float Scene_GetLastUserActivity() const { return m_LastUserActivity; }
    float Scene_GetActiveChangeTime() const { return m_ActiveChangeTime; }
    SGS_Scene* Scene_GetParentScene() const { return m_ParentScene.Get(); }

    uint32_t Scene_GetFlags() const { return m_SceneFlags; }
    void Scene_SetFlags(uint32_t flags) { m_SceneFlags = flags; }
    uint32_t Scene_GetRenderCount() const { return m_RenderCount; }
    uint32_t Scene_GetStepCount() const { return m_StepCount; }
    int32_t Scene_GetDrawLimit() const { return m_RenderOrderStep; }
    DOB_Illumination& Scene_GetIllumination() { return m_Lights; }
    SGS_ScenePick& Scene_GetPick() { return m_Pick; }
    const GEO_Box& Scene_GetVisualsBox() const { return m_VisualsBox; }
    const REN_RenderArea& Scene_GetRenderArea() const { return m_RenderArea; }
    SGS_Member* Scene_GetChannelMember(int32_t channel) const;
    // A message of the type made up at the point: every position is the point, no text, no values.
    static void Scene_InitInput(OS_InputMessage& message, int32_t type, const MAT_Vector2& point);

    // ---- input channels, picking and window order ----
    // The member enters the channel (null: the channel is left). A capture by another member takes
    // the entries of channels 3-11; a member that refuses the channel changes nothing. Resting on
    // a touched member for 0.3 s of scene time makes it hovered.
    void Scene_SetInputFocus(int32_t channel, SGS_Member* member);
    // Removes the input focus of the channel.
    void Scene_ClearInputFocus(int32_t channel) { Scene_SetInputFocus(channel, nullptr); }
    // The holder of the channel, if any, leaves it; leaving touched also leaves hovered.
    void Scene_ReleaseInputChannel(int32_t channel);
    // The member that a drag of the button carries.
    void Scene_SetDragMember(int32_t button, SGS_Member* member);
    // The member under the canvas point: mode 0 picks anew unless the point, the origin and the
    // member's visibility are unchanged, mode 1 keeps the last result at an unchanged point, mode 2
    // (scenes in front of the pointer scene) clears the result.
    SGS_Member* Scene_PickMember(const MAT_Vector2& point, int32_t mode);
    // The picked member when it is a visual, with the pick ray; null otherwise.
    SGS_Visual* Scene_GetPickedVisual(MAT_Vector3& origin, MAT_Vector3& direction);
    // Window order: raising draws the window last among windows of its layer, lowering first.
    void Scene_BringMenuToFront(SGS_Member* window);
    void Scene_SendMenuToBack(SGS_Member* window);
    // Asks the window for its layer and puts it back into the MenuOrdered list by (layer, order).
    void Scene_SortMenu(SGS_Member* window);
    // The window of the MenuOrdered list nearest its tail that shows the same window.
    SGS_Member* Scene_FindMenuByWindow(SGS_Member* window);
    // The front-most window (smallest order stamp) of the MenuOrdered list in the given window's
    // layer; null when the window is marked as garbage or has no render menu.
    SGS_Member* Scene_GetFrontMenuOfLayer(SGS_Member* window);
    // The drag label member "0", made and started on first use; null when it cannot be made.
    SGS_SceneDragLabel* Scene_GetDragLabel();
    // Fills the label from the item when the item takes it; the fill's answer, else 0.
    int32_t Scene_FillDragLabel(SGS_DragItem* item, SGS_SceneDragLabel* label);

    // ---- viewport focus and scene queries ----
    // 1 when the scene's viewport has the input focus; with the flag also when its parent's has.
    int32_t Scene_HasViewportFocus(int32_t withParent);
    // Gives the viewport the next focus order (the input focus with flag 1); a parent scene whose
    // viewport is not in a lower layer first takes the next order without the focus.
    void Scene_SetViewportFocus(int32_t flag);
    // The position text: the three coordinates and the heading, each a decimal number (trailing
    // zeros cut, one digit kept), joined by ",".
    static void Scene_FormatPosition(MOS_StringT<24, 1>& text, const MAT_Vector3& position, float heading);
    // The first user of the User list with the id; null when none.
    SGS_User* Scene_FindUserById(int32_t id);
    // The first visual of the Visual list whose placed item has the object id; null when none.
    SGS_Visual* Scene_FindVisualByObjectId(int32_t id);
    // The share of the visuals that can be rendered; 1.0 when all can. With skipAvatarParts the visuals
    // of avatars are left out; without it they count half while memory is plentiful unless their
    // avatar counts them fully (user flag 0x8).
    float Scene_GetVisualsLoadedFraction(int32_t skipAvatarParts);
    // Options: 0x1 only unskinned, unchained visuals; 0x2 the grid's box when there is a grid;
    // 0x4 unposed boxes. Empty when no visual counts.
    void Scene_GetVisualsBoundingBox(GEO_Box& out, uint32_t options);
    // The grid box's centre; without a grid (0, 0, 0) with zeroWithoutGrid, else the average of
    // the visuals' positions.
    void Scene_GetCentre(MAT_Vector3& out, int32_t zeroWithoutGrid);
    // The voxel view member of the name below the parent; null when there is none.
    SGS_DebugVoxel* Scene_FindDebugVoxel(const MOS_StringTemp& name, DAB_Node* parent);

    // ---- members ----
    // The member of the class and name below the parent (the member node when null); null when
    // absent, not a member or marked as garbage.
    SGS_Member* Scene_FindMember(const MOS_StringTemp& className, const MOS_StringTemp& name,
                                 DAB_Node* parent = nullptr);
    // The member of the class and name, made from its template or by the factory when absent.
    SGS_Member* Scene_CreateMember(const MOS_StringTemp& className, const MOS_StringTemp& name,
                                   DAB_Node* parent);
    template <class T> T* FindMember(const MOS_StringTemp& name, DAB_Node* parent = nullptr)
    {
        SGS_Member* member = Scene_FindMember(T::GetStaticClass()->Class_GetName(), name, parent);
        return RTTI_IsKindOf(member, T::GetStaticClass()) ? static_cast<T*>(member) : nullptr;
    }
    // With replace an existing member of the class is handed to deletion and made anew.
    template <class T> T* CreateMember(const MOS_StringTemp& name, DAB_Node* parent, int replace)
    {
        if (T* found = FindMember<T>(name, parent))
        {
            if (!replace) return found;
            Scene_DeleteMember(found);
        }
        if (!parent) parent = Scene_GetMemberNode();
        SGS_Member* member = Scene_CreateMember(T::GetStaticClass()->Class_GetName(), name, parent);
        return RTTI_IsKindOf(member, T::GetStaticClass()) ? static_cast<T*>(member) : nullptr;
    }
    // Scene_FindMember (T, name, parent) when the result is a T; null otherwise.
    template <class T> T* Scene_FindMemberOfClass(const MOS_StringTemp& name, DAB_Node* parent = nullptr)
    {
        return FindMember<T>(name, parent);
    }
    // Every member of the Member list that is a T goes to its factory's deletion; one already on
    // its way there (a T of a subclass deleted before) is left alone.
    template <class T> void Scene_DeleteMembersOfClass()
    {
        RTTI_List* members = Scene_GetGraphList(SCENE_LIST::SL_MEMBER, 0);
        if (!members) return;
        CON_Array1D<SGS_Member*> work;
        RTTI_List::Iterator walk;
        for (RTTI_Node* node = walk.Iterator_First(*members); node; node = walk.Iterator_Next())
            if (RTTI_IsKindOf(node, T::GetStaticClass()) && !node->Node_IsGarbage())
                work.Array_Append(static_cast<SGS_Member*>(node));
        for (SGS_Member* member : work) Scene_DeleteMember(member);
    }
    // The key of a class and name: the class without its prefix, lower-cased, "-", the name.
    static DAB_Text Scene_GetMemberKey(const MOS_StringTemp& className, const MOS_StringTemp& name);
    DAB_Node* Scene_GetMemberNode() { return m_MemberNode.PathReference_Get(); }
    // The list of the value; with create made on first use, else null when missing.
    RTTI_List* Scene_GetGraphList(int32_t list, int create);
    void Scene_SetSimulated(SGS_Member* member, int32_t on);
    void Scene_SetRendered(SGS_Member* member, int32_t on);
    // The renderer member filter over the Member list.
    void Scene_ApplyMemberFilter();
    // The text of a list value; empty (with a warning) outside 0-6.
    static const MOS_StringT<24, 1>& Scene_GetListName(int32_t list);

    // ---- step ----
    // Runs one phase (0 time, 1 simulation, 2 camera) of a heart-beat.
    void Scene_Step(int32_t phase, uint32_t beatNumber, int32_t beatRate, float beatTime);
    float Scene_GetTime() const { return m_Clock[0].scaled; }
    const ClockChannel& Scene_GetClock(int32_t channel) const { return m_Clock[channel]; }
    float Scene_GetLastHeartBeatTime() const { return m_LastHeartBeat; }

    // ---- timers ----
    // 0 without effect for a null timer or a negative period; otherwise the scene owns it.
    int32_t Scene_StartTimer(const MOS_StringT<24, 1>& name, float period, SGS_SceneTimer* timer,
                             int32_t replace);
    SGS_SceneTimer* Scene_FindTimer(const MOS_StringT<24, 1>& name);
    int32_t Scene_StopTimer(const MOS_StringT<24, 1>& name);
    // A period of exactly -1 keeps the timer's period.
    int32_t Scene_RestartTimer(const MOS_StringT<24, 1>& name, float period);
    void Scene_RunTimers(float time);
    // 1 when the scene time, shifted by the offset, crossed a multiple of the period in the last tick.
    int32_t Scene_HasPeriodElapsed(float period, float offset) const;

    // ---- grow-in ----
    // Scales every visual to the target over the duration (0 for visuals that never grow); the
    // grow-in flags and the loader's hold stay until the "scaletimer" fires; a negative duration
    // starts no timer. The done value stays with the timer.
    void Scene_ScaleVisuals(const MAT_Vector3& scale, float duration, int32_t done);
    using ScaleTimer = SGS_SceneTimerCallBack<SGS_Scene, int32_t>;
    static void Scene_OnScaleTimer(SGS_Scene* scene, float time, ScaleTimer* timer);
    // 1 clears visual flag 0x4 on every visual, 0 sets it.
    void Scene_SetVisualsScaling(int32_t flag);
    // The user of this client: cached from the first user of the User list with visual flag 0x1.
    SGS_User* Scene_GetLocalUser();

    // ---- placement, camera, projection and rendering ----
    // Position in relative canvas coordinates (a pixel point unless relative); the placement is
    // recomputed and SceneMoved fires.
    void Scene_SetScreenPosition(const MAT_Vector2& point, int32_t relative);
    // Adds the delta (pixels unless relative) to the position; nothing for a delta within 2^-20.
    void Scene_MoveScreenPosition(const MAT_Vector2& delta, int32_t relative);
    // Glides the offset to the point over the duration; nothing when both channels already go there.
    void Scene_MoveOffsetTo(const MAT_Vector2& point, int32_t relative, float duration);
    // While the scene keeps on the canvas and its offset rests: at least a fifth of the canvas's
    // width and height of the render area stays on the canvas.
    void Scene_UpdatePlacement();
    // Recomputes the render area with at least the size around the origin; 1 when not empty.
    int32_t Scene_UpdateRenderArea(const MAT_Vector2& minimumSize);
    // The next render area computation rebuilds the area from the visuals.
    void Scene_MarkRenderAreaDirty();
    // The canvas pixel of position + offset.
    MAT_Vector2 Scene_GetOrigin() const;
    const MAT_Vector2& Scene_GetScreenPosition() const { return m_Position; }
    const MAT_Vector2& Scene_GetScreenOffset() const { return m_Offset; }
    // The glides of the offset: 0 x, 1 y.
    ADY_Channel& Scene_GetOffsetChannel(int32_t axis) { return m_OffsetChannels[axis & 1]; }
    float Scene_GetScale() const { return m_Scale; }
    // Loads the six faces named after the file into the render scene's sky box; 1 when loaded.
    int32_t Scene_SetSkyBox(const MOS_FileName& file);

    // ---- camera ----
    // The camera of that name, made under the member node when missing and create is set; a found or
    // made camera is reset. Null when there is none (or the member of that name is not a camera).
    SGS_Camera* Scene_GetCamera(const MOS_StringTemp& name, int32_t create);
    // Makes the camera current: its changes reach CameraModified and it is updated at once. A member
    // that is not a camera clears the current camera.
    void Scene_SetCamera(SGS_Member* camera);
    // The same for the camera member of that name; null when there is none.
    SGS_Camera* Scene_SetCameraByName(const MOS_StringTemp& name);
    SGS_Camera* Scene_GetCurrentCamera() const;
    int32_t Scene_HasCamera() const { return m_CameraMember ? 1 : 0; }
    // The current camera's update, if there is one.
    void Scene_UpdateCamera();
    // The current camera's answer; 0 without camera.
    int32_t Scene_CameraChangedWithin(float seconds, int32_t position, int32_t rotation,
                                      int32_t projection) const;
    // The current camera's view transformation; null without camera.
    DOB_Transformation* Scene_GetCameraTransformation();
    // The current camera's projection centre in relative canvas units; (0.5, 0.5) without camera.
    MAT_Vector2 Scene_GetCameraAnchor() const;
    // World point -> scene-local canvas pixels with the depth in z; (0, 0, 0) without camera.
    MAT_Vector3 Scene_WorldToScreen(const MAT_Vector3& world);
    // Scene-local point (pixels, or relative units) with depth -> world point; (0, 0, 0) without camera.
    MAT_Vector3 Scene_ScreenToWorld(const MAT_Vector3& point, int32_t relative);
    // The ray from the camera through a canvas point; (0, 0, 0) along (0, 1, 0) without camera.
    GEO_Ray Scene_ScreenToWorldRay(const MAT_Vector2& point, int32_t relative);

    // Brings what the frame reads of the scene up to the beat without drawing: the camera of a
    // scene that is not stepped, and each member's render state (a window's placement and colour, a
    // visual's transform and visibility). An invisible scene is left as it is. Run every beat, drawn
    // or not, so that a frame's signature and the next pick see the beat's state.
    void Scene_PrepareRender();
    // Renders the scene into the current frame; without force an invisible scene is skipped.
    // prepared: Scene_PrepareRender ran this beat, so the members are not walked again.
    void Scene_Render(int32_t force, int32_t prepared = 0);
    // Brings the light selection up to date for the view, with shadows when they are cast.
    void Scene_PrepareLights();
    // The box the shadows are cast in, by the owner applet's type; 0 when there is none.
    int32_t Scene_GetShadowVolume(GEO_Box& box);
    // Links this scene and the other as each other's parent; null only unlinks.
    void Scene_SetParentScene(SGS_Scene* other);

    // ---- input ----
    SGS_SceneInput& Scene_GetInput() { return m_Input; }
    // The handlers of one queued message each, called by the step.
    void Scene_InputProcessMouse(const SGS_SceneInput::Input& input);
    void Scene_InputProcessTouch(const SGS_SceneInput::Input& input);
    void Scene_InputProcessKeyboard(const SGS_SceneInput::Input& input);
    void Scene_InputProcessCommandOrDrop(const SGS_SceneInput::Input& input);
    // The final release of a button at the position.
    void Scene_InputFinishRelease(SGS_ScenePick::BUTTON_TYPE button, const MAT_Vector2& position,
                                  const MAT_Vector2& origin);
    // The drag events after a mouse or pan message.
    void Scene_InputUpdateDrags(const SGS_SceneInput::Input& input);
    // The release timer: its message goes through the queue again as a deferred release.
    using ReleaseTimer = SGS_SceneTimerCallBack<SGS_Scene, SGS_SceneInput::Input>;
    static void Scene_OnDeferredRelease(SGS_Scene* scene, float time, ReleaseTimer* timer);

    // ---- events ----
    EVS_Event2<MAT_Vector2, uint32_t, SGS_Scene, EVS_Tag::MouseMoved> MouseMoved;
    EVS_Event1<PIG_Point, SGS_Scene, EVS_Tag::MouseWheeled> MouseWheeled;
    EVS_Event2<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2, SGS_Scene, EVS_Tag::MousePressed> MousePressed;
    EVS_Event2<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2, SGS_Scene, EVS_Tag::MouseSingleClicked>
        MouseSingleClicked;
    EVS_Event2<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2, SGS_Scene, EVS_Tag::MouseDoubleClicked>
        MouseDoubleClicked;
    EVS_Event2<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2, SGS_Scene, EVS_Tag::MouseReleased> MouseReleased;
    EVS_Event5<SGS_ScenePick::BUTTON_TYPE, SGS_Member::STATE_TRANSITION, MAT_Vector2, MAT_Vector2,
               MAT_Vector2, SGS_Scene, EVS_Tag::MouseDragged>
        MouseDragged;
    EVS_Event1<const OS_InputMessage*, SGS_Scene, EVS_Tag::GestureTap> GestureTap;
    EVS_Event1<const OS_InputMessage*, SGS_Scene, EVS_Tag::GesturePan> GesturePan;
    EVS_Event1<const OS_InputMessage*, SGS_Scene, EVS_Tag::GesturePinch> GesturePinch;
    EVS_Event1<uint32_t, SGS_Scene, EVS_Tag::AppCommandReceived> AppCommandReceived;
    EVS_Event1<const OS_InputMessage*, SGS_Scene, EVS_Tag::UserInputKeyboard> UserInputKeyboard;
    EVS_Event1<const OS_InputMessage*, SGS_Scene, EVS_Tag::UserInputMouse> UserInputMouse;
    EVS_Event1<const OS_InputMessage*, SGS_Scene, EVS_Tag::UserInputTouch> UserInputTouch;
    EVS_Event0<SGS_Scene, EVS_Tag::UserInputFocusSet> UserInputFocusSet;
    EVS_Event0<SGS_Scene, EVS_Tag::UserInputFocusLost> UserInputFocusLost;
    EVS_Event2<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_Scene, EVS_Tag::MemberHit> MemberHit;
    EVS_Event2<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_Scene, EVS_Tag::MemberTouched> MemberTouched;
    EVS_Event2<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_Scene, EVS_Tag::MemberHovered> MemberHovered;
    EVS_Event3<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE, SGS_Scene,
               EVS_Tag::MemberPicked>
        MemberPicked;
    EVS_Event3<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE, SGS_Scene,
               EVS_Tag::MemberSelected>
        MemberSelected;
    EVS_Event3<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE, SGS_Scene,
               EVS_Tag::MemberDragged>
        MemberDragged;
    EVS_Event2<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_Scene, EVS_Tag::MemberFocused> MemberFocused;
    EVS_Event1<SGS_Member*, SGS_Scene, EVS_Tag::MemberShowing> MemberShowing;
    EVS_Event1<SGS_Member*, SGS_Scene, EVS_Tag::MemberHiding> MemberHiding;
    EVS_Event1<SGS_Member*, SGS_Scene, EVS_Tag::MemberShown> MemberShown;
    EVS_Event1<SGS_Member*, SGS_Scene, EVS_Tag::MemberHidden> MemberHidden;
    EVS_Event2<SGS_Member*, SGS_Member*, SGS_Scene, EVS_Tag::MemberDropped> MemberDropped;
    EVS_Event2<const CON_Array1D<MOS_FileName>*, SGS_Member*, SGS_Scene, EVS_Tag::MemberReceivedFile>
        MemberReceivedFile;
    EVS_Event3<SGS_SceneDragLabel*, SGS_Member*, int32_t, SGS_Scene, EVS_Tag::MemberTouchedOrDropped>
        MemberTouchedOrDropped;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneCallsPerSimulation> SceneCallsPerSimulation;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneCallsPerMinute1> SceneCallsPerMinute1;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneCallsPerMinute2> SceneCallsPerMinute2;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneCallsPerMinute4> SceneCallsPerMinute4;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneCallsPerMinute8> SceneCallsPerMinute8;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneCallsPerMinute16> SceneCallsPerMinute16;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneCallsPerMinute32> SceneCallsPerMinute32;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneCallsPerSecond1> SceneCallsPerSecond1;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneCallsPerSecond2> SceneCallsPerSecond2;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneCallsPerSecond3> SceneCallsPerSecond3;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneCallsPerSecond4> SceneCallsPerSecond4;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneCallsPerSecond8> SceneCallsPerSecond8;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneMoved> SceneMoved;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneHidden> SceneHidden;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneShown> SceneShown;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneMinimized> SceneMinimized;
    EVS_Event0<SGS_Scene, EVS_Tag::SceneMaximized> SceneMaximized;
    EVS_Event1<int32_t, SGS_Scene, EVS_Tag::SceneVisibilityChanged> SceneVisibilityChanged;
    EVS_Event1<int32_t, SGS_Scene, EVS_Tag::SceneTopmostStateChanged> SceneTopmostStateChanged;
    EVS_Event1<int32_t, SGS_Scene, EVS_Tag::SceneEditModeOnOff> SceneEditModeOnOff;
    EVS_Event1<int32_t, SGS_Scene, EVS_Tag::SceneArcModeOnOff> SceneArcModeOnOff;
    EVS_Event1<int32_t, SGS_Scene, EVS_Tag::CameraActionOnOff> CameraActionOnOff;
    EVS_Event5<SGS_Camera*, uint32_t, int32_t, int32_t, int32_t, SGS_Scene, EVS_Tag::CameraModified>
        CameraModified;
    EVS_Event3<int32_t, MOS_FileName, PIG_Bitmap<PIG_Color::BGRA_U8>*, SGS_Scene,
               EVS_Tag::SceneScreenShotEvent>
        SceneScreenShotEvent;
    EVS_Event0<SGS_Scene, EVS_Tag::DisplaySettingModified> DisplaySettingModified;
    EVS_Event1<const CON_Array1D<MOS_FileName>*, SGS_Scene, EVS_Tag::DroppedFile> DroppedFile;
    EVS_Event1<const MOS_StringT<24, 1>*, SGS_Scene, EVS_Tag::DroppedUrl> DroppedUrl;
    EVS_Event1<const MOS_StringT<24, 1>*, SGS_Scene, EVS_Tag::DroppedText> DroppedText;
    EVS_Event2<int32_t, MOS_StringT<24, 1>, SGS_Scene, EVS_Tag::MusicRequested> MusicRequested;
    EVS_Event1<int32_t, SGS_Scene, EVS_Tag::MusicStarted> MusicStarted;
    EVS_Event0<SGS_Scene, EVS_Tag::MusicStopped> MusicStopped;
    EVS_Event0<SGS_Scene, EVS_Tag::ReceivedClose> ReceivedClose;

    void OnViewportUserInputImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnViewportReceivedCloseImplementation(const EVS_RecordT<>& record);
    void OnViewportMinimizedImplementation(const EVS_RecordT<>& record);
    void OnViewportMaximizedImplementation(const EVS_RecordT<>& record);
    void OnViewportShownImplementation(const EVS_RecordT<>& record);
    void OnViewportHiddenImplementation(const EVS_RecordT<>& record);
    void OnViewportFocusSetImplementation(const EVS_RecordT<>& record);
    void OnViewportFocusLostImplementation(const EVS_RecordT<VIS_Viewport*>& record);
    void OnRenderAcceptanceChangedImplementation(const EVS_RecordT<>& record);
    void OnMemberGetsDeletedImplementation(const EVS_RecordT<>& record);
    void OnCameraModifiedImplementation(const EVS_RecordT<uint32_t, int32_t, int32_t, int32_t>& record);

    // The camera zoom factor that pictures of the scene are taken with; 1.0 normally.
    float m_CameraZoomFactor = 1.0f;

    // What each entry of the Simulate list's mirror is (a member, a body of the body class itself
    // or neither), found for the mirror's version and kept while the list stays unchanged.
    struct SimulateKinds
    {
        std::vector<uint8_t> kinds;
        uint32_t version = 0;
        bool valid = false;
    };

private:
    // Makes the viewport and connects its events (the first call of Scene_GetViewport).
    VIS_Viewport* Scene_MakeViewport();

    // The scene's handler slots.
    enum : int32_t
    {
        SH_RECEIVED_CLOSE,
        SH_MINIMIZED,
        SH_MAXIMIZED,
        SH_SHOWN,
        SH_HIDDEN,
        SH_USER_INPUT,
        SH_FOCUS_SET,
        SH_FOCUS_LOST,
        SH_CAMERA_MODIFIED,
        SH_RENDER_ACCEPTANCE,
        SH_MEMBER_DELETED,
        HANDLER_COUNT,
    };

    void Scene_OnMemberGetsDeleted(SGS_Member* member);
    void Scene_DeleteMember(SGS_Member* member);
    // Appends the member to the list (moving it to the tail) or takes it out.
    void Scene_SetListed(int32_t list, SGS_Member* member, int32_t on);
    void Scene_FilterMember(SGS_Member* member);
    void Scene_StepTime(int32_t beatRate, float beatTime);
    void Scene_StepOffset(float time);
    void Scene_StepPointerChannels();
    void Scene_StepInput();
    void Scene_InputNextEnvironment();
    void Scene_StepSimulation(uint32_t beatNumber, int32_t beatRate);
    void Scene_FirePeriodicEvents(uint32_t beatNumber, int32_t beatRate);
    void Scene_DeleteAllTimers();

    EVS_HandlerTemplate<SGS_Scene> m_Handlers[HANDLER_COUNT];
    uint32_t m_SceneFlags = 0;
    // Beside the flags: whether the scene is shown reads both.
    RTTI_Reference<VIS_Viewport> m_Viewport;
    MOS_StringT<24, 1> m_ArcVisualName;
    MOS_StringT<24, 1> m_UserAsset;
    RTTI_Reference<DAB_Node> m_OwnerNode;
    SGS_SceneOwner* m_Owner = nullptr; // used only while m_OwnerNode holds its node
    ClockChannel m_Clock[2];
    float m_LastHeartBeat = -1.0f;
    float m_PreviousTime = 0.0f; // the scene time before the last tick
    float m_LastUserActivity = 0.0f;
    float m_ActiveChangeTime = 0.0f;
    SGS_ScenePick m_Pick;
    SGS_SceneInput m_Input;
    RTTI_Reference<SGS_Renderer> m_Renderer;
    RTTI_Reference<REN_Scene> m_RenderScene;
    SGS_SceneCallBack m_CallBack{this};
    DAB_PathReference<DAB_Node> m_MemberNode;
    DAB_PathReference<DAB_Node> m_SecondNode;
    MAT_Vector2 m_Position{0.0f, 0.0f};
    MAT_Vector2 m_Offset{0.0f, 0.0f};
    float m_Scale = 1.0f;
    ADY_Channel m_OffsetChannels[2]; // x, y
    REN_RenderArea m_RenderArea;
    GEO_Box m_VisualsBox;
    uint32_t m_StepCount = 0;
    uint32_t m_RenderCount = 0;
    RTTI_Reference<SGS_Member> m_ChannelMembers[SGS_Member::CHANNEL_COUNT];
    int32_t m_MusicPlaying = -1;
    RTTI_Reference<DAB_Node> m_RoomController;
    RTTI_Reference<SGS_Scene> m_ParentScene;
    RTTI_Reference<SGS_Grid> m_Grid;
    int32_t m_LowestWindowOrder = 0;
    int32_t m_HighestWindowOrder = 0;
    RTTI_Reference<SGS_User> m_LocalUser;
    DOB_Illumination m_Lights{1, 1, 2147483647};
    int32_t m_RenderOrderStep = 2147483647;
    RTTI_Reference<SGS_Camera> m_CameraMember;
    SimulateKinds m_SimulateKinds;
};
