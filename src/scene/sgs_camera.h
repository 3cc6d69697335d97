// The body through which a scene is seen: its placement comes from the body dynamics (orbit, look-at,
// glides); on top it keeps nine zoom and offset channels, builds the view transformation and the
// perspective projection the renderer draws with, keeps a zoom anchor in place, and announces changes
// of position, rotation and projection for 100 ticks. Frame mode places it from two given poses
// instead. Main thread only.
#pragma once

#include "base/mat_coordinate_system.h"
#include "render/material/dob_transformation.h"
#include "scene/ady_channel.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_body.h"

#include <cstdint>

namespace EVS_Tag
{
struct CameraStateWasSet;
struct CameraModified;
} // namespace EVS_Tag

class SGS_Camera : public SGS_Body
{
    RTTI_DECLARE_CLASS(SGS_Camera)

public:
    enum : uint32_t
    {
        CF_SETTLE = 0x1,            // settle the dynamics at the next update
        CF_FRAME_MODE = 0x4,        // placed from the two frames
        CF_CHANGED = 0x8,           // changed in this tick
        CF_CHANGE_REQUESTED = 0x10, // set by the navigation when it turns the frame angle
    };
    // Kinds of change (CameraModified's flags and Camera_ChangedWithin's selection).
    enum : int32_t
    {
        CHANGE_POSITION = 0,
        CHANGE_ROTATION = 1,
        CHANGE_PROJECTION = 2,
    };
    static constexpr uint32_t kModifiedTicks = 100;

    // A camera state that observers of CameraStateWasSet are told about.
    struct CameraState;

    SGS_Camera();
    ~SGS_Camera() override;

    // Back at (0, -1, 1) with zoom (1, 1, 1), idle channels, identity frames; settles at the next update.
    void Camera_Reset();
    // Once per tick after the simulation: zoom, anchor, frame mode, view, projection and change events.
    void Camera_Update();
    // Looks at the centre from far enough in front of it (-y) to show the extent, orbiting the centre.
    void Camera_ShowArea(const MAT_Vector3& centre, const MAT_Vector3& extent);
    // Moves to look at the point (the focus point when null) from the orbit distance.
    void Camera_FocusOn(const MAT_Vector3* point, float minimumDistance, float duration);
    void Camera_OrbitToHeading(float heading, float distance, float duration);
    void Camera_OrbitToPitch(float pitch, float distance, float duration);
    void Camera_SetZoomA(float x, float y, float duration);
    void Camera_SetZoomD(float x, float z, float duration);
    void Camera_SetZoomAndOffset(float zoomX, float zoomY, float offsetX, float offsetY, float duration);
    // The anchor becomes the relative canvas position of the pixel point.
    void Camera_SetZoomAnchor(const MAT_Vector2& point);
    // Both angles become the smaller on a landscape window, else the larger.
    void Camera_SetFieldOfView(float a, float b);
    void Camera_SetFrames(const MAT_CoordinateSystem& frameA, const MAT_CoordinateSystem& frameB,
                          const MAT_Vector3& offset, float scale);
    // Frame mode's zoom: the first frame scale.
    void Camera_SetFrameZoom(float zoom) { m_FrameScale.x = zoom; }
    // Frame mode's turn about z, with its sine and cosine.
    void Camera_SetFrameAngle(const MAT_Angle& angle) { m_FrameAngle = angle; }
    // A change of a selected kind within the last seconds (at the scene controller's beat rate).
    bool Camera_ChangedWithin(float seconds, int32_t position, int32_t rotation, int32_t projection) const;

    SGS_CameraNavigation* Camera_GetNavigation() const { return m_Navigation.Get(); }
    void Camera_SetNavigation(SGS_CameraNavigation* navigation) { m_Navigation.Reference_Assign(navigation); }
    uint32_t Camera_GetFlags() const { return m_CameraFlags; }
    void Camera_SetFlags(uint32_t flags) { m_CameraFlags = flags; }
    DOB_Transformation* Camera_GetViewTransformation() { return &m_ViewTransformation; }
    // The view's camera system and projection before the last update.
    const MAT_CoordinateSystem& Camera_GetPreviousCameraCoordinateSystem() const { return m_PreviousCamera; }
    const MAT_Matrix4& Camera_GetPreviousProjectionMatrix() const { return m_PreviousProjection; }
    const DOB_Frustum& Camera_GetView() const { return m_View; }
    const MAT_Vector3& Camera_GetZoom() const { return m_Zoom; }
    const MAT_Vector3& Camera_GetFocusPoint() const { return m_FocusPoint; }
    const MAT_Vector2& Camera_GetZoomAnchor() const { return m_ZoomAnchor; }
    // The projection centre of the last update, in relative canvas units.
    const MAT_Vector2& Camera_GetProjectionCentre() const { return m_ProjectionCentre; }
    const MAT_Vector2& Camera_GetFieldOfView() const { return m_FieldOfView; }
    const MAT_Angle& Camera_GetFrameAngle() const { return m_FrameAngle; }
    const MAT_Vector2& Camera_GetFrameScale() const { return m_FrameScale; }
    int32_t Camera_GetChangeTick(int32_t kind) const { return m_ChangeTicks[kind % 3]; }
    // The zoom channels: view scale (A, x and y), sniper scale (C, x and y), zoom scale (D, x, y, z)
    // and the sniper centre (offset, x and y).
    const ADY_Channel& Camera_GetViewScaleChannel(int32_t axis) const { return m_ZoomA[axis & 1]; }
    const ADY_Channel& Camera_GetSniperScaleChannel(int32_t axis) const { return m_ZoomC[axis & 1]; }
    const ADY_Channel& Camera_GetZoomScaleChannel(int32_t axis) const { return m_ZoomD[axis % 3]; }
    const ADY_Channel& Camera_GetOffsetChannel(int32_t axis) const { return m_OffsetChannels[axis & 1]; }

    static constexpr float kHalfPi = 1.5707964f;
    static const float& GetStaticHalfPi();

    EVS_Event1<CameraState*, SGS_Camera, EVS_Tag::CameraStateWasSet> CameraStateWasSet;
    // (ticks since the change, position changed, rotation changed, projection changed)
    EVS_Event4<uint32_t, int32_t, int32_t, int32_t, SGS_Camera, EVS_Tag::CameraModified> CameraModified;

private:
    void Camera_KeepAnchor();
    void Camera_UpdateFrame();
    void Camera_UpdateProjection();
    void Camera_FireChanges();

    uint32_t m_CameraFlags = 0;
    DOB_Frustum m_View;
    // The bits of the frustum's offset and angles as the view was last made from them: the same ones
    // make the same view.
    uint32_t m_ViewInputs[4] = {};
    bool m_ViewKnown = false;
    DOB_Transformation m_ViewTransformation;
    // What the change events compare of the view before the update: not the whole transformation.
    MAT_CoordinateSystem m_PreviousCamera;
    MAT_Matrix4 m_PreviousProjection;
    MAT_Vector3 m_Zoom{1.0f, 1.0f, 1.0f};
    MAT_Vector3 m_PreviousZoom{1.0f, 1.0f, 1.0f};
    MAT_Vector3 m_FocusPoint{0.0f, 0.0f, 0.0f};
    MAT_Vector2 m_ScreenOffset{0.0f, 0.0f};
    ADY_Channel m_ZoomA[2];
    ADY_Channel m_OffsetChannels[2];
    ADY_Channel m_ZoomC[2];
    ADY_Channel m_ZoomD[3];
    MAT_Vector2 m_ZoomAnchor{0.0f, 0.0f};
    RTTI_Reference<SGS_CameraNavigation> m_Navigation;
    MAT_Vector2 m_FieldOfView{kHalfPi, kHalfPi};
    MAT_CoordinateSystem m_FrameA = MAT_CoordinateSystem::GetStaticIdentity();
    MAT_CoordinateSystem m_FrameB = MAT_CoordinateSystem::GetStaticIdentity();
    MAT_Vector3 m_FrameOffset{0.0f, 0.0f, 0.0f};
    MAT_Vector2 m_FrameScale{1.0f, 1.0f};
    MAT_Angle m_FrameAngle;
    uint32_t m_ChangeTicks[3] = {0, 0, 0};
    MAT_Vector2 m_ProjectionCentre{0.5f, 0.5f};
};
