// The base of the scene members that draw debug geometry: it owns one debug drawing of its scene's
// render scene, makes that drawing's geometry, fills vertices and triangles, and sets the drawing's
// placement and switches. Only what the debug members need so far. Every operation does nothing
// while the drawing or geometry it needs is missing. Main thread only.
#pragma once

#include "base/mat_coordinate_system.h"
#include "base/mat_vector.h"
#include "render/dre_debug.h"
#include "render/dre_vertex_buffer.h"
#include "render/scene/ren_scene.h"
#include "scene/sgs_member.h"

#include <cstdint>
#include <vector>

class SGS_Visual;

class SGS_Debug : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_Debug)

public:
    SGS_Debug();
    // Takes the drawing out of the render scene while the scene still has one.
    ~SGS_Debug() override;

    // A new drawing in the render scene with a geometry of the vertex format and counts (an
    // earlier drawing is dropped first). 1 when both buffers exist; 0 without a render scene or
    // when the geometry cannot be sized (nothing is kept then).
    int32_t Debug_CreateGeometry(int32_t vertexCount, int32_t triangleCount, const DRE_Vertex* format);
    // Ignored beyond the buffer's count; the buffer is marked changed.
    void Debug_SetVertexPosition(int32_t index, const MAT_Vector3& position);
    void Debug_SetVertexColour(int32_t index, const MAT_Vector4& colour);
    void Debug_SetTriangle(int32_t index, int32_t a, int32_t b, int32_t c);
    // Draw the triangles as lines (wireframe).
    void Debug_SetLineMode(int32_t on);
    // The drawing's second switch: depth testing against the scene.
    void Debug_SetSwitch(int32_t value);
    // Binds the drawing program; 1 when geometry and program exist, else the drawing is dropped
    // with its geometry and 0. The count is the number of shapes in the geometry.
    int32_t Debug_BuildBuffers(int32_t count);

    void Debug_ResetPlacement();
    void Debug_SetOrigin(const MAT_Vector3& origin);
    void Debug_ScaleAxes(const MAT_Vector3& scale);
    void Debug_SetAxes(const float axes[9]);
    void Debug_SetPlacement(const MAT_CoordinateSystem& placement);
    // The drawing's three integer settings: drawn, wireframe, depth-tested.
    void Debug_SetMode1(int32_t value);
    void Debug_SetMode2(int32_t value);
    void Debug_SetMode3(int32_t value);
    // Keeps the member when it is a visual, else clears the reference.
    void Debug_SetVisual(SGS_Member* member);

    DRE_Debug* Debug_GetDrawing() const { return m_Drawing.Get(); }
    DRE_Geometry* Debug_GetGeometry() const { return m_Geometry.Get(); }
    SGS_Visual* Debug_GetVisual() const;

private:
    // Takes the drawing out of its render scene and lets both references go.
    void Debug_DropDrawing();

    RTTI_Reference<REN_Scene> m_RenderScene; // the one that holds the drawing
    RTTI_Reference<DRE_Debug> m_Drawing;
    RTTI_Reference<DRE_Geometry> m_Geometry;
    RTTI_Reference<SGS_Visual> m_Visual;
};

// The debug members built on the base. They draw through the base's operations only; each keeps
// the handlers and values it is made with.
class SGS_DebugPrimitive : public SGS_Debug
{
    RTTI_DECLARE_CLASS(SGS_DebugPrimitive)

public:
    SGS_DebugPrimitive();
    ~SGS_DebugPrimitive() override;
};

class SGS_DebugGrid : public SGS_Debug
{
    RTTI_DECLARE_CLASS(SGS_DebugGrid)

public:
    SGS_DebugGrid();
    ~SGS_DebugGrid() override;

    float DebugGrid_GetValue() const { return m_Value; }

private:
    EVS_HandlerTemplate<SGS_DebugGrid> m_Handler;
    float m_Value = 2.0f;
};

class SGS_DebugSkeleton : public SGS_Debug
{
    RTTI_DECLARE_CLASS(SGS_DebugSkeleton)

public:
    SGS_DebugSkeleton();
    ~SGS_DebugSkeleton() override;

    SGS_DebugPrimitive* DebugSkeleton_GetPrimitive() const { return m_Primitive.Get(); }
    int32_t DebugSkeleton_GetBoneCount() const { return int32_t(m_Bones.size()); }
    int32_t DebugSkeleton_GetJointCount() const { return int32_t(m_Joints.size()); }

private:
    EVS_HandlerTemplate<SGS_DebugSkeleton> m_Handler;
    RTTI_Reference<SGS_DebugPrimitive> m_Primitive;
    std::vector<RTTI_Reference<RTTI_Node>> m_Bones;
    std::vector<RTTI_Reference<RTTI_Node>> m_Joints;
};

class SGS_DebugWireframe : public SGS_Debug
{
    RTTI_DECLARE_CLASS(SGS_DebugWireframe)

public:
    SGS_DebugWireframe();
    ~SGS_DebugWireframe() override;

private:
    EVS_HandlerTemplate<SGS_DebugWireframe> m_Handlers[2];
};

class SGS_DebugNormals : public SGS_Debug
{
    RTTI_DECLARE_CLASS(SGS_DebugNormals)

public:
    SGS_DebugNormals();
    ~SGS_DebugNormals() override;

private:
    EVS_HandlerTemplate<SGS_DebugNormals> m_Handler;
};
