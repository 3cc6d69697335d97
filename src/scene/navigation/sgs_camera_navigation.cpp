#include "scene/navigation/sgs_camera_navigation.h"

#include "scene/sgs_camera.h"

#include <cmath>

RTTI_DEFINE_CLASS(SGS_CameraNavigation, "SGS_CameraNavigation", SGS_Logic)

SGS_CameraNavigation::SGS_CameraNavigation()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_CameraNavigation::~SGS_CameraNavigation()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_CameraNavigation::CameraNavigation_SetCamera(SGS_Camera* camera)
{
    SGS_Camera* previous = m_Camera.Get();
    if (previous && previous != camera && previous->Camera_GetNavigation() == this)
        previous->Camera_SetNavigation(nullptr);
    m_Camera.Reference_Assign(camera);
    if (camera) camera->Camera_SetNavigation(this);
}

SGS_Camera* SGS_CameraNavigation::CameraNavigation_GetCamera() const
{
    return m_Camera.Get();
}

void SGS_CameraNavigation::CameraNavigation_SetFrameZoomLimits(float lower, float upper)
{
    m_FrameZoomLower = lower;
    m_FrameZoomUpper = upper;
}

void SGS_CameraNavigation::CameraNavigation_SetFrameZoom(float zoom, int32_t)
{
    m_FrameZoom = zoom < m_FrameZoomLower ? m_FrameZoomLower : (zoom < m_FrameZoomUpper ? zoom : m_FrameZoomUpper);
    if (SGS_Camera* camera = m_Camera.Get()) camera->Camera_SetFrameZoom(m_FrameZoom);
}

void SGS_CameraNavigation::CameraNavigation_TurnFrame(float amount, int32_t operation)
{
    switch (operation)
    {
    case 0:
    case 5:
        m_FrameAngle = m_DefaultFrameAngle;
        break;
    case 1:
        m_FrameAngle = amount;
        break;
    case 2:
        m_FrameAngle += amount;
        break;
    case 3:
        m_FrameAngle -= amount;
        break;
    default:
        break;
    }
    SGS_Camera* camera = m_Camera.Get();
    if (!camera) return;
    const float angle = MAT_WrapAngle(std::fmod(m_FrameAngle, 6.2831855f));
    if (std::fabs(angle - camera->Camera_GetFrameAngle().angle) <= MAT_kZero)
    {
        camera->Camera_SetFlags(camera->Camera_GetFlags() & ~uint32_t(SGS_Camera::CF_CHANGE_REQUESTED));
        return;
    }
    MAT_Angle turned;
    turned.Angle_Set(angle);
    camera->Camera_SetFrameAngle(turned);
    camera->Camera_SetFlags(camera->Camera_GetFlags() | SGS_Camera::CF_CHANGE_REQUESTED);
}
