// The block of coordinate systems and matrices from model space to clip space and pixels, with
// lazily cached products, and the camera's perspective record.
// Camera space: x right, y forward, z up. Clip space: x right, y up, depth 0 (near) to 1 (far).
#pragma once

#include "base/geo_box.h"
#include "base/mat_coordinate_system.h"

#include <cstdint>

class DOB_Transformation
{
public:
    // One validity bit per cached product.
    enum PRODUCT : uint32_t
    {
        VALID_MODEL_TO_CLIP = 1u << 0,
        VALID_MODEL_TO_PIXEL = 1u << 1,
        VALID_WORLD_TO_MODEL = 1u << 2,
        VALID_CLIP_TO_MODEL = 1u << 3,
        VALID_WORLD_TO_CAMERA = 1u << 4,
        VALID_WORLD_TO_CLIP = 1u << 5,
        VALID_WORLD_TO_PIXEL = 1u << 6,
        VALID_CLIP_TO_WORLD = 1u << 7,
        VALID_PIXEL_TO_WORLD = 1u << 8,
        VALID_INVERSE_PROJECTION = 1u << 9,
        VALID_MODEL_TO_LIGHT = 1u << 10,
    };
    // The products each input invalidates.
    static constexpr uint32_t MODEL_PRODUCTS =
        VALID_MODEL_TO_CLIP | VALID_MODEL_TO_PIXEL | VALID_WORLD_TO_MODEL | VALID_CLIP_TO_MODEL | VALID_MODEL_TO_LIGHT;
    static constexpr uint32_t CAMERA_PRODUCTS = VALID_MODEL_TO_CLIP | VALID_MODEL_TO_PIXEL | VALID_CLIP_TO_MODEL |
                                                VALID_WORLD_TO_CAMERA | VALID_WORLD_TO_CLIP | VALID_WORLD_TO_PIXEL |
                                                VALID_CLIP_TO_WORLD | VALID_PIXEL_TO_WORLD;
    static constexpr uint32_t PROJECTION_PRODUCTS = VALID_MODEL_TO_CLIP | VALID_MODEL_TO_PIXEL | VALID_CLIP_TO_MODEL |
                                                    VALID_WORLD_TO_CLIP | VALID_WORLD_TO_PIXEL | VALID_CLIP_TO_WORLD |
                                                    VALID_PIXEL_TO_WORLD | VALID_INVERSE_PROJECTION;
    static constexpr uint32_t VIEWPORT_PRODUCTS = VALID_MODEL_TO_PIXEL | VALID_WORLD_TO_PIXEL | VALID_PIXEL_TO_WORLD;
    static constexpr uint32_t LIGHT_PRODUCTS = VALID_MODEL_TO_LIGHT;

    // All products invalid, near 0 and far 1; the owner resets the block at once.
    DOB_Transformation() = default;

    // Identity model, camera, light and projection (near 0, far 1); viewport (0, 0, 1, 1).
    void Transformation_Reset();
    // Stores the system only when its bits differ; only then are the model's products invalid.
    void Transformation_SetModelCoordinateSystem(const MAT_CoordinateSystem& model);
    void Transformation_SetCameraCoordinateSystem(const MAT_CoordinateSystem& camera);
    void Transformation_SetProjection(const MAT_Matrix4& projection, float nearValue, float farValue);
    // Pixel = (x0, y0) + (width / 2, height / 2) * clip after the division; a negative height runs down.
    void Transformation_SetViewport(float x0, float y0, float width, float height);
    // A box of -1 to 1 across the light and 0 to 1 along it, holding the box's corners.
    void Transformation_SetLightFromBox(const MAT_Vector3& direction, const MAT_Angle& roll, const GEO_Box& box);
    // Projection, camera and viewport under which a point (X, Y, 0) lands on pixel (X, Y).
    void Transformation_SetPixelPerspective(int32_t width, int32_t height, float nearValue, float farValue,
                                            float distance, const MAT_Vector2& offset);

    // Products: references into the block, valid until its next change.
    const MAT_Matrix4& Transformation_GetModelToClipMatrix();
    const MAT_Matrix4& Transformation_GetModelToPixelMatrix();
    const MAT_CoordinateSystem& Transformation_GetWorldToModelCoordinateSystem();
    const MAT_Matrix4& Transformation_GetClipToModelMatrix();
    const MAT_Matrix4& Transformation_GetWorldToClipMatrix();
    const MAT_Matrix4& Transformation_GetWorldToPixelMatrix();
    const MAT_Matrix4& Transformation_GetClipToWorldMatrix();
    const MAT_Matrix4& Transformation_GetPixelToWorldMatrix();
    const MAT_Matrix4& Transformation_GetInverseProjectionMatrix();
    const MAT_CoordinateSystem& Transformation_GetModelToLightCoordinateSystem();

    const MAT_CoordinateSystem& Transformation_GetModelCoordinateSystem() const { return m_Model; }
    const MAT_CoordinateSystem& Transformation_GetCameraCoordinateSystem() const { return m_Camera; }
    const MAT_Matrix4& Transformation_GetProjectionMatrix() const { return m_Projection; }
    const MAT_Matrix4& Transformation_GetViewportMatrix() const { return m_Viewport; }
    const MAT_CoordinateSystem& Transformation_GetLightCoordinateSystem() const { return m_Light; }
    float Transformation_GetNear() const { return m_Near; }
    float Transformation_GetFar() const { return m_Far; }
    uint32_t Transformation_GetValidFlags() const { return m_Flags; }

    // A system at the object's origin (moved by offset along the line of sight) with the camera's
    // axes, each scaled by the object's axis length times scale; upright drops the roll.
    MAT_CoordinateSystem& Transformation_GetBillboardCoordinateSystem(MAT_CoordinateSystem& result, int upright,
                                                                      float offset, const MAT_Vector3& scale,
                                                                      const MAT_CoordinateSystem& object) const;

private:
    const MAT_CoordinateSystem& WorldToCamera();
    // The product that flag marks valid, made again by make when the flag is off.
    template <class T, class Make> const T& Cached(uint32_t flag, T& product, Make make)
    {
        if (!(m_Flags & flag))
        {
            product = make();
            m_Flags |= flag;
        }
        return product;
    }

    MAT_CoordinateSystem m_Model{};
    MAT_Matrix4 m_ModelToClip{};
    MAT_Matrix4 m_ModelToPixel{};
    MAT_CoordinateSystem m_WorldToModel{};
    MAT_Matrix4 m_ClipToModel{};
    MAT_CoordinateSystem m_WorldToCamera{};
    MAT_Matrix4 m_WorldToClip{};
    MAT_Matrix4 m_WorldToPixel{};
    MAT_CoordinateSystem m_Camera{};
    MAT_Matrix4 m_ClipToWorld{};
    MAT_Matrix4 m_PixelToWorld{};
    MAT_Matrix4 m_Projection{};
    MAT_Matrix4 m_InverseProjection{};
    MAT_Matrix4 m_Viewport{};
    MAT_CoordinateSystem m_Light{};
    MAT_CoordinateSystem m_ModelToLight{};
    uint32_t m_Flags = 0;
    float m_Near = 0.0f;
    float m_Far = 1.0f;
};

// A camera's perspective: near, far and the projection they were made with.
class DOB_Frustum
{
public:
    // Near 1, far 1024, a 90 degree horizontal opening with the height divided by 1.33333.
    DOB_Frustum();

    // Half extents tan(angle / 2) * near * factor (the height also / divisor); an offset of 1 moves the
    // window by half its width or height. Angles in radians.
    void Frustum_SetPerspective(const MAT_Vector2& offset, float horizontalAngle, float verticalAngle,
                                float widthFactor, float heightFactor, float nearValue, float farValue,
                                float heightDivisor);

    float m_Near = 1.0f;
    float m_Far = 1024.0f;
    MAT_Matrix4 m_Projection{};
};
