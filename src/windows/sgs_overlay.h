// The photo overlay: a window over a scene that frames two avatars in a border picture like a
// photograph held over the room. It follows the avatars every 0.75 s, is tilted by a random angle,
// masks the rest of the screen with four stencil windows and offers a snapshot button that saves
// the framed area. A click ends it (OverlayClicked); a saved snapshot is OverlaySnapshotCreated.
// While it exists, its input router keeps the wheel and the keys away from the room. Main thread only.
#pragma once

#include "base/geo_box.h"
#include "base/mat_vector.h"
#include "base/mos_file_name.h"
#include "picture/pig_bitmap.h"
#include "render/scene/ren_render_area.h"
#include "scene/sgs_scene_input.h"
#include "windows/sgs_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct OverlayClicked;
struct OverlaySnapshotCreated;
} // namespace EVS_Tag
class SGS_User;
class SGS_Visual;

class SGS_Overlay : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_Overlay)

public:
    enum : uint32_t
    {
        OF_CLICK_SEEN = 0x1,
        OF_CLICK_PENDING = 0x2,
        OF_FOLLOWING = 0x4,
    };
    // The screenshot's flags and the period of the area update in seconds.
    static constexpr uint32_t kSnapshotFlags = 268;
    static constexpr float kFollowPeriod = 0.75f;

    // Takes the wheel and the keyboard messages of the scene while the overlay exists.
    class InputRouter : public SGS_SceneInput::InputRouter
    {
    public:
        InputRouter() : SGS_SceneInput::InputRouter(MOS_StringTemp(u"SGS_Overlay")) {}
        int32_t InputRouter_Route(const OS_InputMessage* message, const uint32_t* header) override;
    };

    // Unites the screen rectangles of the visuals it is shown; starts empty with kind 1.
    class DetermineRenderArea : public REN_RenderArea
    {
    public:
        // Skips visuals that are not shown, faded out or hung as pets; 1 when the visual counted.
        int32_t DetermineRenderArea_Add(SGS_Visual* visual);
    };

    SGS_Overlay();
    ~SGS_Overlay() override;

    int32_t Member_IsDraggable() const override { return 0; }
    int32_t Member_IsAlwaysShownWindow() const override { return 1; }
    int32_t Menu_GetKeepVisibleWidth() override { return 0; }
    int32_t Menu_GetKeepVisibleHeight() override { return 0; }
    float Menu_GetHiddenScale() override { return 1.0f; }

    // Starts the window at (0, 0), listens to the scene's clicks and adds the input router.
    void Menu_Start();
    using SGS_Menu::Menu_Start;
    // Frames the two avatars with the picture, tilted at random within the range (radians), and
    // asks for the sound; 0 when an avatar is missing or the two are not in one scene.
    int32_t Overlay_Start(SGS_User* first, SGS_User* second, float tiltRange, const Text& pictureFile,
                          const Text& soundName);
    // Shows the picture in "OverlayBitmap"; a picture that cannot be read changes nothing.
    void Overlay_SetImage(const Text& pictureFile);
    // Every 0.75 s of scene time from the start: the frame follows the avatars.
    void Overlay_UpdateArea();
    // Takes the united screen rectangle of the avatars (pixels relative to the screen) as the new
    // frame when it changed enough, then places and tilts the window.
    void Overlay_ApplyArea(const REN_RenderArea& united);
    // The stencils, the group and the snapshot button for a framed area of the size in pixels.
    void Overlay_LayoutStencils(float width, float height);
    // The snapshot button's command: "Snapshot" asks the scene controller for the framed area.
    void Overlay_Snapshot(const Text& command);

    void Menu_Update(float time, float tickLength) override;
    int32_t Menu_HitTest(SGS_ScenePick& pick) override;

    uint32_t Overlay_GetFlags() const { return m_OverlayFlags; }
    const MAT_Vector2& Overlay_GetFrameSize() const { return m_FrameSize; }
    float Overlay_GetTilt() const { return m_Tilt; }
    const GEO_Box& Overlay_GetArea() const { return m_Area; }
    SGS_User* Overlay_GetFirstAvatar() const;
    SGS_User* Overlay_GetSecondAvatar() const;
    const PIG_Bitmap32& Overlay_GetPicture() const { return m_Picture; }

    void
    OnMouseSingleClickedImplementation(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2>& record);
    void OnSnapshotButtonImplementation(const EVS_RecordT<Text>& record);
    void OnSceneScreenShotEventImplementation(
        const EVS_RecordT<int32_t, MOS_FileName, PIG_Bitmap<PIG_Color::BGRA_U8>*>& record);

    EVS_Event0<SGS_Overlay, EVS_Tag::OverlayClicked> OverlayClicked;
    EVS_Event1<MOS_FileName, SGS_Overlay, EVS_Tag::OverlaySnapshotCreated> OverlaySnapshotCreated;

private:
    enum : int32_t
    {
        OH_SNAPSHOT_BUTTON,
        OH_SINGLE_CLICK,
        OH_SCREENSHOT,
        OH_COUNT,
    };
    EVS_HandlerTemplate<SGS_Overlay> m_OverlayHandlers[OH_COUNT];
    uint32_t m_OverlayFlags = 0;
    MAT_Vector2 m_FrameSize{1.0f, 1.0f};
    float m_StartTime = 0.0f;
    float m_Tilt = 0.0f;
    RTTI_Reference<SGS_User> m_First;
    RTTI_Reference<SGS_User> m_Second;
    GEO_Box m_Area;
    // The drawn copy of the picture: the bitmap node does not own it.
    PIG_Bitmap32 m_Picture;
};
