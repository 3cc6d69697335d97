#include "render/material/dob_transformation.h"

#include "base/mat_matrix3.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
MAT_Matrix4 Inverse(MAT_Matrix4 m)
{
    m.Matrix4_Invert(); // a singular source leaves what the elimination made of it
    return m;
}

// The camera-order target ranges: x -1 to 1, depth 0 to 1, vertical -1 to 1.
constexpr MAT_Vector3 kRangeLow{-1.0f, 0.0f, -1.0f};
constexpr MAT_Vector3 kRangeHigh{1.0f, 1.0f, 1.0f};
} // namespace

void DOB_Transformation::Transformation_Reset()
{
    Transformation_SetModelCoordinateSystem(MAT_CoordinateSystem::GetStaticIdentity());
    Transformation_SetCameraCoordinateSystem(MAT_CoordinateSystem::GetStaticIdentity());
    m_Light = MAT_CoordinateSystem::GetStaticIdentity();
    m_Flags &= ~LIGHT_PRODUCTS;
    Transformation_SetProjection(MAT_Matrix4::GetStaticIdentity(), 0.0f, 1.0f);
    Transformation_SetViewport(0.0f, 0.0f, 1.0f, 1.0f);
}

void DOB_Transformation::Transformation_SetModelCoordinateSystem(const MAT_CoordinateSystem& model)
{
    if (std::memcmp(&model, &m_Model, sizeof model) == 0) return;
    m_Model = model;
    m_Flags &= ~MODEL_PRODUCTS;
}

void DOB_Transformation::Transformation_SetCameraCoordinateSystem(const MAT_CoordinateSystem& camera)
{
    m_Camera = camera;
    m_Flags &= ~CAMERA_PRODUCTS;
}

void DOB_Transformation::Transformation_SetProjection(const MAT_Matrix4& projection, float nearValue,
                                                      float farValue)
{
    m_Near = nearValue;
    m_Far = farValue;
    m_Projection = projection;
    m_Flags &= ~PROJECTION_PRODUCTS;
}

void DOB_Transformation::Transformation_SetViewport(float x0, float y0, float width, float height)
{
    m_Viewport = MAT_Matrix4::GetStaticIdentity();
    m_Viewport.row[0].x = x0;
    m_Viewport.row[0].y = y0;
    m_Viewport.row[1].x = width / 2.0f;
    m_Viewport.row[2].y = height / 2.0f;
    m_Flags &= ~VIEWPORT_PRODUCTS;
}

void DOB_Transformation::Transformation_SetLightFromBox(const MAT_Vector3& direction, const MAT_Angle& roll,
                                                        const GEO_Box& box)
{
    const MAT_Matrix3 r = MAT_Matrix3::Matrix3_SetFromDirectionAndRoll(direction, roll);
    const MAT_Vector3 axis[3] = {-r.row[0], -r.row[2], r.row[1]};
    MAT_Vector3 corners[8];
    box.Box_GetCorners(corners);
    float lo[3], hi[3];
    for (int i = 0; i < 3; ++i)
    {
        lo[i] = FLT_MAX;
        hi[i] = -FLT_MAX;
        for (const MAT_Vector3& c : corners)
        {
            const float d = MAT_Dot(c, axis[i]);
            if (d < lo[i]) lo[i] = d;
            if (d > hi[i]) hi[i] = d;
        }
    }
    m_Light.origin = axis[0] * ((lo[0] + hi[0]) / 2.0f) + axis[1] * ((lo[1] + hi[1]) / 2.0f) + axis[2] * lo[2];
    m_Light.axes.row[0] = axis[0] * ((hi[0] - lo[0]) / 2.0f);
    m_Light.axes.row[1] = axis[1] * ((hi[1] - lo[1]) / 2.0f);
    m_Light.axes.row[2] = axis[2] * (hi[2] - lo[2]);
    m_Flags &= ~LIGHT_PRODUCTS;
}

void DOB_Transformation::Transformation_SetPixelPerspective(int32_t width, int32_t height, float nearValue,
                                                            float farValue, float distance,
                                                            const MAT_Vector2& offset)
{
    const float w = float(width), h = float(height), n = nearValue, d = distance;
    const MAT_Matrix4 p = MAT_Matrix4::Matrix4_SetFrustum(-w * n / (2.0f * d), w * n / (2.0f * d),
                                                          -h * n / (2.0f * d), h * n / (2.0f * d), n, farValue,
                                                          1.0f, kRangeLow, kRangeHigh);
    // Exchanges y and z: a pixel point's z is the camera's forward axis, its y the camera's up axis.
    MAT_Matrix4 swap{};
    swap.row[0].w = 1.0f;
    swap.row[1].x = 1.0f;
    swap.row[2].z = 1.0f;
    swap.row[3].y = 1.0f;
    // (X, Y, Z) -> (X - w/2 - ox, h/2 + oy - Y, Z + d).
    MAT_Matrix4 toCentre{};
    toCentre.row[0] = {-w / 2.0f - offset.x, h / 2.0f + offset.y, d, 1.0f};
    toCentre.row[1].x = 1.0f;
    toCentre.row[2].y = -1.0f;
    toCentre.row[3].z = 1.0f;
    Transformation_SetProjection(p.Matrix4_Multiply(swap.Matrix4_Multiply(toCentre)), nearValue, farValue);
    Transformation_SetCameraCoordinateSystem(MAT_CoordinateSystem::GetStaticIdentity());
    Transformation_SetViewport(w / 2.0f + offset.x, h / 2.0f + offset.y, w, -h);
}

const MAT_CoordinateSystem& DOB_Transformation::WorldToCamera()
{
    return Cached(VALID_WORLD_TO_CAMERA, m_WorldToCamera,
                  [&] { return m_Camera.CoordinateSystem_GetInverse(); });
}

const MAT_Matrix4& DOB_Transformation::Transformation_GetWorldToClipMatrix()
{
    return Cached(VALID_WORLD_TO_CLIP, m_WorldToClip,
                  [&] { return m_Projection.Matrix4_MultiplyCoordinateSystem(WorldToCamera()); });
}

const MAT_Matrix4& DOB_Transformation::Transformation_GetWorldToPixelMatrix()
{
    return Cached(VALID_WORLD_TO_PIXEL, m_WorldToPixel,
                  [&] { return m_Viewport.Matrix4_Multiply(Transformation_GetWorldToClipMatrix()); });
}

const MAT_Matrix4& DOB_Transformation::Transformation_GetModelToClipMatrix()
{
    return Cached(
        VALID_MODEL_TO_CLIP, m_ModelToClip,
        [&] { return Transformation_GetWorldToClipMatrix().Matrix4_MultiplyCoordinateSystem(m_Model); });
}

const MAT_Matrix4& DOB_Transformation::Transformation_GetModelToPixelMatrix()
{
    return Cached(
        VALID_MODEL_TO_PIXEL, m_ModelToPixel,
        [&] { return Transformation_GetWorldToPixelMatrix().Matrix4_MultiplyCoordinateSystem(m_Model); });
}

const MAT_CoordinateSystem& DOB_Transformation::Transformation_GetWorldToModelCoordinateSystem()
{
    return Cached(VALID_WORLD_TO_MODEL, m_WorldToModel,
                  [&] { return m_Model.CoordinateSystem_GetInverse(); });
}

const MAT_Matrix4& DOB_Transformation::Transformation_GetClipToModelMatrix()
{
    return Cached(VALID_CLIP_TO_MODEL, m_ClipToModel,
                  [&] { return Inverse(Transformation_GetModelToClipMatrix()); });
}

const MAT_Matrix4& DOB_Transformation::Transformation_GetClipToWorldMatrix()
{
    return Cached(VALID_CLIP_TO_WORLD, m_ClipToWorld,
                  [&] { return Inverse(Transformation_GetWorldToClipMatrix()); });
}

const MAT_Matrix4& DOB_Transformation::Transformation_GetPixelToWorldMatrix()
{
    return Cached(VALID_PIXEL_TO_WORLD, m_PixelToWorld,
                  [&] { return Inverse(Transformation_GetWorldToPixelMatrix()); });
}

const MAT_Matrix4& DOB_Transformation::Transformation_GetInverseProjectionMatrix()
{
    return Cached(VALID_INVERSE_PROJECTION, m_InverseProjection, [&] { return Inverse(m_Projection); });
}

const MAT_CoordinateSystem& DOB_Transformation::Transformation_GetModelToLightCoordinateSystem()
{
    return Cached(VALID_MODEL_TO_LIGHT, m_ModelToLight,
                  [&] { return m_Light.CoordinateSystem_GetInverse().CoordinateSystem_Multiply(m_Model); });
}

MAT_CoordinateSystem& DOB_Transformation::Transformation_GetBillboardCoordinateSystem(
    MAT_CoordinateSystem& result, int upright, float offset, const MAT_Vector3& scale,
    const MAT_CoordinateSystem& object) const
{
    const MAT_Vector3 away = object.origin - m_Camera.origin;
    const float factor = MAT_DivideBySquareRoot(offset, away.Vector3_GetLengthSquared());
    MAT_Matrix3 axes = m_Camera.axes;
    for (MAT_Vector3& a : axes.row) a.Normalize();
    if (upright)
    {
        MAT_Angle heading, pitch, roll;
        axes.Matrix3_GetEulerAngles(&heading, &pitch, &roll);
        axes = MAT_Matrix3::Matrix3_SetEulerAngles(heading, pitch, MAT_Angle());
    }
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int i = 0; i < 3; ++i)
        axes.row[i] = axes.row[i] * (std::sqrt(object.axes.row[i].Vector3_GetLengthSquared()) * s[i]);
    result.origin = object.origin + away * factor;
    result.axes = axes;
    return result;
}

DOB_Frustum::DOB_Frustum()
{
    m_Projection = MAT_Matrix4::Matrix4_SetFrustum(-1.0f, 1.0f, -1.0f / 1.33333f, 1.0f / 1.33333f, m_Near, m_Far,
                                                   1.0f, kRangeLow, kRangeHigh);
}

void DOB_Frustum::Frustum_SetPerspective(const MAT_Vector2& offset, float horizontalAngle, float verticalAngle,
                                         float widthFactor, float heightFactor, float nearValue, float farValue,
                                         float heightDivisor)
{
    // The cameras' frusta are mostly as wide as high in angle: one tangent for both.
    const float tanW = std::tan(horizontalAngle / 2.0f);
    const float tanH = verticalAngle == horizontalAngle ? tanW : std::tan(verticalAngle / 2.0f);
    const float halfW = tanW * nearValue * widthFactor;
    const float halfH = tanH * nearValue * heightFactor / heightDivisor;
    m_Near = nearValue;
    m_Far = farValue;
    m_Projection = MAT_Matrix4::Matrix4_SetFrustum(-halfW + halfW * offset.x, halfW + halfW * offset.x,
                                                   -halfH + halfH * offset.y, halfH + halfH * offset.y, nearValue,
                                                   farValue, 1.0f, kRangeLow, kRangeHigh);
}
