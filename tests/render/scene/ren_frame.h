// Helpers of the tests that draw whole frames with the renderer: a scene answer for a viewport, an
// eye with a 90-degree view that gives the pixel of a world point, the first frame drawn and read
// back.
#pragma once

#include "picture/pig_bitmap.h"
#include "render/dx11_device.h"
#include "render/material/dob_illumination.h"
#include "render/material/dob_transformation.h"
#include "render/scene/ren_renderer_winos.h"
#include "window/vis_viewport.h"

#include <gtest/gtest.h>

#include <array>

// Answers one render scene for a viewport.
class RenSceneCallBack : public VIS_Viewport::CallBack
{
    RTTI_DECLARE_CLASS_INLINE(RenSceneCallBack, "RenSceneCallBack", VIS_Viewport::CallBack)

public:
    RTTI_Node* CallBack_GetRenderScene() override { return m_Scene; }
    RTTI_Node* m_Scene = nullptr;
};

// A camera at origin whose axes are right, forward and up, with a 90-degree view on a square
// screen of size pixels.
struct RenFrameEye
{
    MAT_Vector3 origin, right, forward, up;
    int32_t size;

    // The pixel of a world point, (0, 0) at the top left.
    std::array<int32_t, 2> Pixel(const MAT_Vector3& p) const
    {
        const MAT_Vector3 r{p.x - origin.x, p.y - origin.y, p.z - origin.z};
        auto dot = [&](const MAT_Vector3& a) { return r.x * a.x + r.y * a.y + r.z * a.z; };
        const float depth = dot(forward);
        return {int32_t((1.0f + dot(right) / depth) * float(size) / 2),
                int32_t((1.0f - dot(up) / depth) * float(size) / 2)};
    }
    // The camera transformation: near 0.1, far 100.
    void Look(DOB_Transformation& camera) const
    {
        camera.Transformation_Reset();
        DOB_Frustum frustum;
        frustum.Frustum_SetPerspective({0, 0}, 1.5707964f, 1.5707964f, 1, 1, 0.1f, 100.0f, 1);
        camera.Transformation_SetProjection(frustum.m_Projection, 0.1f, 100.0f);
        MAT_CoordinateSystem view;
        view.origin = origin;
        view.axes.row[0] = right;
        view.axes.row[1] = forward;
        view.axes.row[2] = up;
        camera.Transformation_SetCameraCoordinateSystem(view);
    }
    // The red, green and blue of a pixel of the read-back screen (stored bottom row first).
    std::array<int, 3> At(const PIG_Bitmap32& screen, std::array<int32_t, 2> p) const
    {
        const PIG_Color::BGRA_U8 c = screen.Bitmap_At(p[0], size - 1 - p[1]);
        return {c.r, c.g, c.b};
    }
};

// Draws the viewport's scene as the renderer's first frame (a present would find the window
// without a display occluded) and reads the screen back.
inline void RenDrawFirstFrame(REN_Renderer_WinOS& renderer, VIS_Viewport* viewport, DOB_Transformation* camera,
                              DOB_Illumination* lights, PIG_Bitmap32& screen)
{
    renderer.m_FrameCount = 0;
    renderer.Renderer_PresentAndBeginFrame(0);
    renderer.Renderer_BeginScene(viewport, 0.0f, 0.0f, camera, lights, 0, 2147483647);
    renderer.Renderer_RenderFrame();
    renderer.Renderer_EndScene();
    renderer.Renderer_FinishFrame();
    ASSERT_EQ(DX11_Device::GetStaticDevice()->Device_ReadRectangle({0, 0}, {0, 0}, &screen), 1);
}

// Draws the viewport's scene from the eye over the clear colour (blue, green, red, alpha) as one
// frame, without reading it back.
template <class Renderer>
void RenDrawFromEye(Renderer& renderer, VIS_Viewport* viewport, const RenFrameEye& eye, DOB_Illumination* lights,
                    const uint8_t (&clear)[4], int32_t present)
{
    DX11_Device* device = DX11_Device::GetStaticDevice();
    DOB_Transformation camera;
    eye.Look(camera);
    renderer.Renderer_PresentAndBeginFrame(present);
    device->ResetViewportAndRenderTarget();
    device->ClearBuffers(clear, 1);
    renderer.Renderer_BeginScene(viewport, 0.0f, 0.0f, &camera, lights, 0, 2147483647);
    renderer.Renderer_RenderFrame();
    renderer.Renderer_EndScene();
    renderer.Renderer_FinishFrame();
}
