// The base of every applet: a node of the applet controller's "applets" list that owns one scene
// with its viewport, its two cameras ("cam-main", "cam-arc") and their navigations, its event
// relays and its loading progress. The extras: the arc mode driven by the web side's camera state,
// dragging of labels, windows and the whole scene, the shadow plane, Print Screen, the
// "-videomode" camera and the stream item. Main thread only.
#pragma once

#include "base/geo_box.h"
#include "base/mat_coordinate_system.h"
#include "data/dab_node.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_animation_interface.h"
#include "windows/mainmenu/sgs_main_menu_applet.h"

#include <cstdint>

class OS_InputMessage;
class SGS_Camera;
class SGS_CameraNavigation;
class SGS_Menu;
class SGS_Visual;
class SGX_AnimationInterface;
class SGX_AppletController;
class SGX_MarkerInterface;
class SPA_ArcInterface;

namespace EVS_Tag
{
struct AppletLoading;
struct AppletHidden;
struct AppletShown;
} // namespace EVS_Tag

class SGX_Applet : public DAB_Node, public SGS_SceneOwner, public SGI_AnimationSource, public SGS_MainMenuApplet
{
    RTTI_DECLARE_CLASS(SGX_Applet)

public:
    enum : uint32_t
    {
        FLAG_BEING_DELETED = 0x1,
        FLAG_AVATAR_STAGES = 0x2, // avatar visuals count two loading stages
        FLAG_LOADING_DONE = 0x10,
        FLAG_LOADED = 0x20, // completed, or not tracked for this applet type
        FLAG_VIDEO_MODE = 0x40,
    };
    static constexpr int32_t kTypePlain = 14;

    // What the loading progress is shown for; passed through to the receivers of AppletLoading.
    enum APPLET_LOADING_USAGE : int32_t
    {
        ALU_NONE = 0,
        ALU_DEFAULT = 1,
    };

    SGX_Applet();
    ~SGX_Applet() override;

    // ---- virtual operations ----
    // The scene (placed at the pixel position when one is given), its cameras, subscriptions,
    // viewport order, size state and topmost flag, and the interfaces.
    virtual void Applet_Start(const PIG_Point* screenPosition);
    // The viewport shows or hides over the seconds (a negative time: at once).
    virtual void Applet_Show(float seconds);
    // Nothing when already hidden; else the tool tip goes and the viewport hides.
    virtual void Applet_Hide(float seconds);
    virtual void Applet_Minimize();
    virtual void Applet_Maximize();
    virtual void Applet_SetInputFocus(int32_t focus);
    // 1 while the applet takes part in a chat; 0 here.
    virtual int32_t Applet_IsChat() { return 0; }
    // 1 without scene or when the viewport is hidden.
    virtual int32_t Applet_IsHidden();
    // 0 without scene; else 1 unless the viewport is hidden.
    virtual int32_t Applet_IsVisible();
    virtual int32_t Applet_IsLoaded() { return (m_AppletFlags & FLAG_LOADED) ? 1 : 0; }
    // The visual the applet is about (its own avatar); null here.
    virtual SGS_Visual* Applet_GetMainVisual() { return nullptr; }
    // The animation interface aimed at the main visual; null without one.
    RTTI_Node* Applet_GetAnimationInterface() override;
    virtual int32_t Applet_IsBeingDeleted() const { return (m_AppletFlags & FLAG_BEING_DELETED) ? 1 : 0; }
    virtual int32_t Applet_SupportsArc() { return 0; }
    virtual int32_t Applet_IsReady() { return 1; }
    // Shows the scene at once, takes the focus and tracks the loading with the usage.
    virtual void Applet_Activate(int32_t placement, APPLET_LOADING_USAGE usage, int32_t reactivated);
    // Another applet became the active one: hides at once and the scene is no longer shown.
    virtual void Applet_Deactivate();
    // 1 when Applet_Deactivate would change nothing, so that a caller may pass over it. 0 here: a
    // derived applet may have more of its own to close; one that knows it says so.
    virtual int32_t Applet_IsDeactivated() { return 0; }
    virtual int32_t Applet_GetType() const { return kTypePlain; }
    virtual int32_t Applet_AllowsPrintScreen() { return 0; }
    // Smaller orders are deleted first.
    virtual int32_t Applet_GetDeleteOrder() const { return 0; }
    virtual int32_t Applet_IsTopmost() { return 0; }
    // The look of one visual of the scene; clears its dimmed look here.
    virtual void Applet_UpdateVisual(SGS_Visual* visual);
    // Aims "cam-main" at the scene's grid.
    virtual void Applet_FitCamera();
    // Transition 1 begin, 2 move, 3 end; screen points.
    virtual void Applet_Drag(int32_t transition, const MAT_Vector2& position, const MAT_Vector2& start);
    // Nothing here; chat applets delete themselves.
    virtual void Applet_Close() {}
    virtual void Applet_Stop();
    // The visuals' box widened by 3 in x and y for a shadowed 3D scene; else the zero box.
    virtual GEO_Box Applet_GetShadowBox();
    // The shadow box of the applets that show one avatar: (-2, -2, 0) to (2, 2, 0).
    static GEO_Box Applet_GetAvatarShadowBox()
    {
        GEO_Box box;
        box.minimum = {-2.0f, -2.0f, 0.0f};
        box.maximum = {2.0f, 2.0f, 0.0f};
        return box;
    }
    virtual int32_t Applet_IsArcNavigationEnabled() { return 1; }
    virtual void Applet_OnArcCameraChanged(int32_t /*a2*/, int32_t /*a3*/, int32_t /*a4*/) {}
    virtual void Applet_SetArcMode(int32_t /*on*/) {}

    // ---- the rest ----
    SGS_Scene* Applet_GetScene() const { return m_Scene.Get(); }
    // Applet_UpdateVisual for every visual of the scene, in list order.
    void Applet_UpdateVisuals();
    void Applet_SetTopmost();
    // Clears the viewport's topmost flag unless the class is topmost.
    void Applet_ClearTopmost();
    // Camera navigation of the index (0 "cam-main", 1 "cam-arc"), made once with its camera.
    SGS_CameraNavigation* Applet_CreateCameraNavigation(int32_t index, int32_t switch1, int32_t switch2,
                                                        int32_t switch3, int32_t switch4);
    SGS_CameraNavigation* Applet_GetCameraNavigation(int32_t index) const;
    // 1 makes the shadow plane under the visuals, 0 deletes it.
    void Applet_SetShadowPlane(int32_t on);
    SGS_Visual* Applet_GetShadowPlane() const;
    const GEO_Box& Applet_GetStoredShadowBox() const { return m_ShadowBox; }
    void Applet_UpdateArcMode(int32_t on);
    void Applet_SetArcCamera(int32_t on);
    // Restarts the loading progress with the usage.
    void Applet_StartLoading(APPLET_LOADING_USAGE usage);
    // One tick of the loading progress.
    void Applet_StepLoading();
    // The loading target of the share of the scene's visuals loaded (0 to 1); the share itself
    // unless the applet's kind counts more.
    virtual float Applet_GetLoadingShare(float visualsLoaded) { return visualsLoaded; }
    float Applet_GetLoadingProgress() const { return m_LoadingProgress; }
    float Applet_GetLoadingTarget() const { return m_LoadingTarget; }
    uint32_t Applet_GetFlags() const { return m_AppletFlags; }
    SGX_MarkerInterface* Applet_GetMarkerInterface() const;
    const MAT_CoordinateSystem& Applet_GetArcSystem() const { return m_ArcSystem; }
    SGS_Member* Applet_GetDraggedMember() const { return m_DraggedMember.Get(); }

    // "cam-main" and "cam-arc".
    static const MOS_StringT<24, 1>& Applet_GetCameraName(int32_t index);
    // A typed line that is the shortcut of an own animation starts it, or stops it while it runs: 1 for
    // such a line (also without interface controller), 0 for any other.
    static int32_t Applet_ToggleShortcutAnimation(const Text& line);
    // The answer of a box that says no picture is set: button 0 opens the snapshot menu for the target
    // ("room", "user"), any other button nothing.
    static void Applet_OfferSnapshotMenu(int32_t button, const char16_t* target);
    // Rate limit of the user's chat actions (smileys, pokes, links): 1 when the scene time is at least
    // the interval after last, which then takes it; else 0, with the not-allowed sound.
    int32_t Applet_TakeActionTime(float& last, float interval);

    // The applet controller whose list holds the applet; null when it is in none.
    SGX_AppletController* Applet_GetController() const;
    // A new context menu of the kind from the root applet; null without root applet or menu.
    SGS_Menu* Applet_CreateRootMenu(int32_t kind) const;
    // The same when the menu is of class T; null otherwise.
    template <class T> T* Applet_CreateRootMenuOf(int32_t kind) const
    {
        SGS_Menu* menu = Applet_CreateRootMenu(kind);
        return RTTI_IsKindOf(menu, T::GetStaticClass()) ? static_cast<T*>(menu) : nullptr;
    }
    void Applet_SetBeingDeleted() { m_AppletFlags |= FLAG_BEING_DELETED; }

    DAB_Node* SceneOwner_GetNode() override { return this; }

    // ---- the main menu's view ----
    // Each kind's class answers its own (derived classes keep it); other applets KIND_OTHER.
    KIND MainMenuApplet_GetKind() const override { return KIND_OTHER; }
    DAB_Node* MainMenuApplet_GetNode() override { return this; }
    SGS_Scene* MainMenuApplet_GetScene() const override { return Applet_GetScene(); }
    void MainMenuApplet_SetSceneFocus(int32_t focus) override { Applet_SetInputFocus(focus); }
    SGS_CameraNavigation* MainMenuApplet_GetCameraNavigation() const override
    {
        return Applet_GetCameraNavigation(0);
    }
    SGS_Visual* MainMenuApplet_GetOwnAvatar() override { return Applet_GetMainVisual(); }
    int32_t SceneOwner_GetAppletType() const override { return Applet_GetType(); }

    // ---- handlers ----
    void
    OnMouseDraggedImplementation(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, SGS_Member::STATE_TRANSITION,
                                                   MAT_Vector2, MAT_Vector2, MAT_Vector2>& record);
    void OnGesturePanImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnUserInputFocusSetImplementation(const EVS_RecordT<>& record);
    void OnUserInputFocusLostImplementation(const EVS_RecordT<>& record);
    void OnSceneHiddenImplementation(const EVS_RecordT<>& record);
    void OnSceneShownImplementation(const EVS_RecordT<>& record);
    void OnCameraActionOnOffImplementation(const EVS_RecordT<int32_t>& record);
    void OnMusicRequestedImplementation(const EVS_RecordT<int32_t, MOS_StringT<24, 1>>& record);
    void OnReceivedCloseImplementation(const EVS_RecordT<>& record);
    void Applet_OnVideoModeTick(const EVS_RecordT<>& record);
    void Applet_OnMarkerTick(const EVS_RecordT<>& record);
    void Applet_OnMusicStarted(const EVS_RecordT<SGX_Applet*, int32_t>& record);
    void Applet_OnMusicStopped(const EVS_RecordT<>& record);
    void OnArcStateChangedImplementation(const EVS_RecordT<>& record);
    void OnArcFrustumImplementation(const EVS_RecordT<float, float>& record);
    void OnArcTransformationsChangedImplementation(
        const EVS_RecordT<const MAT_Matrix4*, const MAT_CoordinateSystem*, const MAT_CoordinateSystem*,
                          float>& record);
    void
    OnArcColorCorrectionChangedImplementation(const EVS_RecordT<const PIG_Color::RGB_F32*, float>& record);
    void OnCameraModifiedImplementation(const EVS_RecordT<uint32_t, int32_t, int32_t, int32_t>& record);
    void Applet_OnLoadingTick(const EVS_RecordT<>& record);
    void Applet_OnShadowPlaneTick(const EVS_RecordT<>& record);

    EVS_Event0<SGX_Applet, EVS_Tag::UserInputFocusSet> UserInputFocusSet;
    EVS_Event0<SGX_Applet, EVS_Tag::UserInputFocusLost> UserInputFocusLost;
    EVS_Event0<SGX_Applet, EVS_Tag::AppletHidden> AppletHidden;
    EVS_Event0<SGX_Applet, EVS_Tag::AppletShown> AppletShown;
    // Previous progress, progress, usage.
    EVS_Event3<float, float, APPLET_LOADING_USAGE, SGX_Applet, EVS_Tag::AppletLoading> AppletLoading;

protected:
    // Whether the base's part of Applet_Deactivate would change nothing: no scene, or its viewport
    // hidden and the scene inactive.
    int32_t Applet_IsSceneDeactivated();
    enum APPLET_HANDLER : int32_t
    {
        AH_MOUSE_DRAGGED,
        AH_GESTURE_PAN,
        AH_KEYBOARD,
        AH_FOCUS_SET,
        AH_FOCUS_LOST,
        AH_SCENE_HIDDEN,
        AH_SCENE_SHOWN,
        AH_CAMERA_ACTION,
        AH_MUSIC_REQUESTED,
        AH_RECEIVED_CLOSE,
        AH_VIDEO_MODE_TICK,
        AH_MARKER_TICK,
        AH_MUSIC_STARTED,
        AH_MUSIC_STOPPED,
        AH_ARC_STATE,
        AH_ARC_FRUSTUM,
        AH_ARC_TRANSFORMATIONS,
        AH_ARC_COLOR,
        AH_CAMERA_MODIFIED,
        AH_LOADING,
        AH_SHADOW_TICK,
        AH_COUNT,
    };

    // 1 for a scene the scene controller shadows (applet types 1 to 4, 8 to 10 and 12).
    int32_t Applet_IsShadowedScene() const;
    void Applet_DragMember(int32_t transition, const MAT_Vector2& position);
    void Applet_DragScene(int32_t transition, const MAT_Vector2& position, const MAT_Vector2& start);
    void Applet_DeleteShadowPlane();
    SGS_Camera* Applet_GetArcCamera() const;
    void Applet_StepVideoMode();

    EVS_HandlerTemplate<SGX_Applet> m_AppletHandlers[AH_COUNT];
    uint32_t m_AppletFlags = 0;
    // Set by a derived applet whenever it opens a window of its own that its Applet_Deactivate
    // closes, and cleared there before closing: while clear, none is open. Beside the scene, which
    // a switch of the main view reads with it.
    bool m_OwnWindowsMayBeOpen = false;
    RTTI_Reference<SGS_Scene> m_Scene;
    MAT_Vector2 m_DragScenePosition{0.0f, 0.0f};
    MAT_Vector2 m_DragMenuPosition{0.0f, 0.0f};
    RTTI_Reference<SGS_Member> m_DraggedMember;
    RTTI_Reference<SGS_Member> m_DropTarget;
    RTTI_Reference<SGX_AnimationInterface> m_AnimationInterface;
    RTTI_Reference<SGX_MarkerInterface> m_MarkerInterface;
    float m_LoadingProgress = 0.0f;
    float m_LoadingTarget = 0.0f;
    APPLET_LOADING_USAGE m_LoadingUsage = ALU_DEFAULT;
    MAT_CoordinateSystem m_ArcSystem = MAT_CoordinateSystem::GetStaticIdentity();
    RTTI_Reference<SGS_Visual> m_ShadowPlane;
    GEO_Box m_ShadowBox = GEO_Box::GetStaticZero();
    RTTI_Reference<SGS_CameraNavigation> m_Navigations[2];
};

// The pattern with every "%1" replaced by first and every "%2" by second, in one pass: what is put
// in is never read again.
MOS_StringT<24, 1> SGX_FillPlaceholders(const MOS_StringT<24, 1>& pattern, const MOS_StringT<24, 1>& first,
                                        const MOS_StringT<24, 1>& second);
