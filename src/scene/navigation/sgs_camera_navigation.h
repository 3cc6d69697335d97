// The camera navigation: the member that steers a scene's camera. So far it carries what the camera
// and its channels need of it: the link to the camera and the frame-mode heading and zoom. Main thread only.
#pragma once

#include "scene/sgs_member.h"

#include <cfloat>
#include <cstdint>

class SGS_Camera;

class SGS_CameraNavigation : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_CameraNavigation)

public:
    SGS_CameraNavigation();
    ~SGS_CameraNavigation() override;

    // Links this navigation and the camera both ways (null unlinks).
    void CameraNavigation_SetCamera(SGS_Camera* camera);
    SGS_Camera* CameraNavigation_GetCamera() const;

    // Frame-mode zoom: clamped into the frame-zoom limits, stored and handed to the camera. The
    // operation is not used.
    void CameraNavigation_SetFrameZoom(float zoom, int32_t operation);
    // Frame-mode heading: 0 and 5 reset the angle to its default, 1 sets it, 2 adds, 3 subtracts; the
    // camera takes the angle wrapped into [-pi, pi) unless it already has it.
    void CameraNavigation_TurnFrame(float amount, int32_t operation);

    void CameraNavigation_SetFrameZoomLimits(float lower, float upper);
    void CameraNavigation_SetDefaultFrameAngle(float angle) { m_DefaultFrameAngle = angle; }
    float CameraNavigation_GetFrameZoom() const { return m_FrameZoom; }
    float CameraNavigation_GetFrameAngle() const { return m_FrameAngle; }

private:
    RTTI_Reference<SGS_Camera> m_Camera;
    float m_FrameAngle = 0.0f;
    float m_DefaultFrameAngle = 0.0f;
    float m_FrameZoom = 1.0f;
    float m_FrameZoomLower = -FLT_MAX;
    float m_FrameZoomUpper = FLT_MAX;
};
