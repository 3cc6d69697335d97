// The owner of every scene: creates them from the template "scene.template.scene" below its node
// "scenes", and on each heart-beat orders them back to front, tracks the scene and member under the
// pointer, steps every scene in three phases, keeps the window's cursor and drop acceptance in line
// with that member, lets the coarsener fit texture memory, renders all scenes into one frame,
// averages the frame rate and takes a pending screenshot. Main thread only.
#pragma once

#include "base/con_array.h"
#include "base/mat_vector.h"
#include "base/mos_file_name.h"
#include "data/dab_node.h"
#include "picture/pig_bitmap.h"
#include "platform/os_input_message.h"
#include "render/scene/ren_coarsener.h"
#include "runtime/evs_event.h"
#include "scene/sgs_member.h"
#include "scene/sgs_scene_pick.h"

#include <cstdint>
#include <memory>
#include <vector>

class DRE_Texture;
class SGA_Asset;
class SGS_Member;
class SGS_Scene;
class SGS_SceneOwner;
class VIS_Viewport;

namespace EVS_Tag
{
struct UserInput;
struct SceneVisibilityChanged;
struct SceneOrderChanged;
} // namespace EVS_Tag

class SGS_SceneController : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGS_SceneController)

public:
    enum : uint32_t
    {
        STATE_BACKGROUND = 0x1,        // the pointer is over the background
        STATE_BACKGROUND_PICKED = 0x2, // a background pick was reported in this beat
    };
    enum : uint32_t
    {
        SHOT_PENDING = 0x1,
        SHOT_MENUS = 0x2,
        SHOT_VISUALS = 0x4,
        SHOT_SNAP_BACKGROUND = 0x8,
        SHOT_PICTURE_ONLY = 0x10,
        SHOT_PICTURE = 0x20,
        SHOT_CROP = 0x40,
        SHOT_PNG = 0x80,
        SHOT_DELETE = 0x100,
        SHOT_FLIP = 0x200,
    };

    // The pending screenshot request; flags bit 0 while it waits.
    struct ScreenShot
    {
        uint32_t m_Flags = 0;
        RTTI_Reference<SGS_Scene> m_Scene;
        MOS_FileName m_File;
        PIG_Point m_CornerA{0, 0};
        PIG_Point m_CornerB{0, 0};
        MOS_StringT<24, 1> m_Camera;
    };

    SGS_SceneController();
    ~SGS_SceneController() override;

    // Once, by the application controller: the node "scenes", the asset loader's cache event and
    // the heart-beat registration.
    void SceneController_Start();
    // 30 beats per second on machines of power class 0 or less, else 60; computed once.
    int32_t SceneController_GetBeatRate();
    // The scene of an applet, named after the applet's node; null when the template yields none or
    // a scene of that name exists.
    SGS_Scene* SceneController_SceneCreate(SGS_SceneOwner* applet);
    // Ends the scene and hands it to the deferred deletion; null is ignored.
    void SceneController_SceneDelete(SGS_Scene* scene);
    SGS_Scene* SceneController_FindScene(const MOS_StringTemp& name);
    // The first scene in child order whose viewport is this one.
    SGS_Scene* SceneController_FindSceneByViewport(const VIS_Viewport* viewport);
    // The live scenes in display order: front-most first, or back-most first with reversed.
    void SceneController_GetOrderedScenes(int32_t reversed, CON_Array1D<SGS_Scene*>& out);
    // The scene under the pointer; a deleted scene is dropped from the reference first.
    SGS_Scene* SceneController_GetPointerScene() const;
    void SceneController_SetPointerScene(SGS_Scene* scene);
    // The next scene behind the pointer scene whose pick hits a member, and the scene of a drag
    // with the left button.
    SGS_Scene* SceneController_GetNextPointerScene() const { return m_NextScene.Get(); }
    SGS_Scene* SceneController_GetDragScene() const { return m_DragScene.Get(); }
    const MAT_Vector2& SceneController_GetPointerPosition() const { return m_PointerPosition; }
    uint32_t SceneController_GetState() const { return m_State; }

    // The beat's parts, in the order the heart-beat runs them.
    void SceneController_UpdatePointerScene(const CON_Array1D<SGS_Scene*>& order);
    void SceneController_StepScenes(const CON_Array1D<SGS_Scene*>& order, uint32_t beatNumber, int32_t beatRate,
                                    float beatTime);
    void SceneController_UpdateCursor();
    void SceneController_CoarsenTextures(const CON_Array1D<SGS_Scene*>& order);
    void SceneController_TrimTextureMemory();
    void SceneController_RenderScenes(float beatTime);
    // The assets in use by the visuals of the scenes of applet types 1 to 3.
    void SceneController_CollectVisualAssets(std::vector<SGA_Asset*>& out);

    // ---- screenshots ----
    // Records a request; ignored for a null scene or while one is pending.
    void SceneController_ScreenShotRequest(SGS_Scene* scene, const MOS_FileName& file, uint32_t flags,
                                           const PIG_Point& cornerA, const PIG_Point& cornerB,
                                           const MOS_StringT<24, 1>& camera);
    // "tarvo-snapshot-" and the local date and time, ".tga", in the picture folder.
    void SceneController_MakeSnapShotFileName(MOS_FileName& out);
    // Takes the pending shot at the end of the beat that drew it.
    void SceneController_ScreenShotCreate();
    const ScreenShot& SceneController_GetScreenShot() const { return m_ScreenShot; }

    REN_Coarsener& SceneController_GetCoarsener() { return m_Coarsener; }

    void RTTI_HeartBeatHandler(uint32_t callCounter, uint32_t beatNumber, int32_t rate, float beatTime,
                               float elapsed) override;

    EVS_Event2<SGS_Scene*, const OS_InputMessage*, SGS_SceneController, EVS_Tag::UserInput> UserInput;
    EVS_Event2<SGS_Scene*, int32_t, SGS_SceneController, EVS_Tag::SceneVisibilityChanged> SceneVisibilityChanged;
    EVS_Event0<SGS_SceneController, EVS_Tag::SceneOrderChanged> SceneOrderChanged;

    void OnMemberDraggedImplementation(
        const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnSceneVisibilityChangedImplementation(const EVS_RecordT<int32_t>& record);
    void OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnUserInputMouseImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnMouseReleasedImplementation(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2>& record);
    void OnFileCacheMemoryGetsAdjustedImplementation(const EVS_RecordT<>& record);

private:
    enum : int32_t
    {
        SCH_MEMBER_DRAGGED,
        SCH_VISIBILITY,
        SCH_KEYBOARD,
        SCH_MOUSE,
        SCH_MOUSE_RELEASED,
        SCH_FILE_CACHE,
        SCH_COUNT,
    };

    // The scene that sent the record's event, or null.
    static SGS_Scene* SceneController_GetSender(const EVS_Record& record);
    void SceneController_RenderShotScene(SGS_Scene* scene);
    // The frame-rate sample of the beat: the frame timer's rate, whether the beat drew or not.
    void SceneController_CountBeat(float beatTime);

    EVS_HandlerTemplate<SGS_SceneController> m_Handlers[SCH_COUNT];
    uint32_t m_State = 0;
    DAB_PathReference<DAB_Node> m_Scenes;
    MAT_Vector2 m_PointerPosition{-1.0f, -1.0f};
    RTTI_Reference<SGS_Scene> m_PointerScene;
    RTTI_Reference<SGS_Scene> m_NextScene;
    RTTI_Reference<SGS_Scene> m_DragScene;
    RTTI_Reference<SGS_Member> m_CursorMember;
    CON_Array1D<SGS_Scene*> m_Order;
    std::unique_ptr<RTTI_Reference<SGS_Scene>[]> m_PreviousOrder;
    int32_t m_PreviousCount = 0;
    std::vector<SGA_Asset*> m_Assets;
    std::vector<DRE_Texture*> m_Textures;
    ScreenShot m_ScreenShot;
    REN_Coarsener m_Coarsener{0};
    int32_t m_BeatRate = 0;
    int32_t m_Registered = 0;
};
