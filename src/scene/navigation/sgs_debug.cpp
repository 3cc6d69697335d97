/*
 * Keeps a debug drawing in the scene's render scene and passes geometry, placement and display
 * settings on to it. Debug_CreateGeometry comes first, since it makes the drawing and geometry
 * that the setters look up again on each call; filling vertices and triangles follows, and
 * Debug_BuildBuffers then prepares the drawing for use. A failure in either step goes through
 * Debug_DropDrawing, which leaves neither drawing nor geometry behind, so later setters simply do
 * nothing. The derived classes add their event handlers and references, and let go of them before
 * the base destructor drops the drawing.
 */
#include "scene/navigation/sgs_debug.h"

#include "render/dre_debug.h"
#include "render/dre_vertex_buffer.h"
#include "render/scene/ren_scene.h"
#include "scene/avatar/sgs_visual.h"

RTTI_DEFINE_CLASS(SGS_Debug, "SGS_Debug", SGS_Logic)

namespace
{
// Changes the geometry's vertex of the index, where it has one, and marks the geometry changed.
template <class Change> void DebugChangeVertex(DRE_Geometry* geometry, int32_t index, Change&& change)
{
    DRE_Vertex* vertex = geometry ? geometry->Geometry_GetVertex(index) : nullptr;
    if (!vertex) return;
    change(*vertex);
    geometry->Geometry_SetModified(0, 1);
}
} // namespace

SGS_Debug::SGS_Debug()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Debug::~SGS_Debug()
{
    // The render scene keeps the drawing in its own list, so without this call the drawing would
    // stay there after its owner is gone.
    Debug_DropDrawing();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_Debug::Debug_DropDrawing()
{
    // Cleared before the early return, so the vertex and triangle setters stop working even when
    // the drawing itself has already gone.
    m_Geometry = nullptr;
    DRE_Debug* drawing = m_Drawing.Get();
    if (!drawing) return;
    // A released drawing is never drawn again.
    drawing->m_Visible = 0;
    // The scene's render scene as it was when the drawing was made: never made anew here.
    if (REN_Scene* scene = m_RenderScene.Get())
    {
        // Out of the scene's list at once, not only when the manager collects it.
        if (drawing->m_ListNode.Node_GetList() == &scene->Scene_GetDebugs())
            scene->Scene_GetDebugs().ListBase_Remove(&drawing->m_ListNode);
        scene->Scene_DeleteDebug(drawing);
    }
    m_Drawing = nullptr;
    m_RenderScene = nullptr;
}

int32_t SGS_Debug::Debug_CreateGeometry(int32_t vertexCount, int32_t triangleCount, const DRE_Vertex* format)
{
    // Runs before any check, so a call that fails, for instance with a null format, still costs
    // the caller the earlier drawing.
    Debug_DropDrawing();
    REN_Scene* scene = Member_GetRenderScene();
    DRE_Debug* drawing = scene ? scene->Scene_CreateDebug() : nullptr;
    if (!drawing) return 0;
    // Both references are set before the geometry is checked, because Debug_DropDrawing below
    // finds the drawing and its scene through them.
    m_RenderScene = scene;
    m_Drawing = drawing;
    DRE_Geometry* geometry = drawing->Debug_GetGeometry();
    if (!geometry || !format || geometry->Geometry_Resize(format, vertexCount, triangleCount) == 0 ||
        !geometry->Geometry_GetVertexBuffer() || !geometry->Geometry_GetTriangleBuffer())
    {
        Debug_DropDrawing();
        return 0;
    }
    // Stored last, so a geometry held here had both of its buffers when it was made.
    m_Geometry = geometry;
    return 1;
}

void SGS_Debug::Debug_SetVertexPosition(int32_t index, const MAT_Vector3& position)
{
    DebugChangeVertex(m_Geometry.Get(), index,
                      [&](DRE_Vertex& vertex) { vertex.Vertex_SetPosition(position); });
}

void SGS_Debug::Debug_SetVertexColour(int32_t index, const MAT_Vector4& colour)
{
    DebugChangeVertex(m_Geometry.Get(), index, [&](DRE_Vertex& vertex) { vertex.Vertex_SetColor(colour); });
}

void SGS_Debug::Debug_SetTriangle(int32_t index, int32_t a, int32_t b, int32_t c)
{
    DRE_Geometry* geometry = m_Geometry.Get();
    DRE_TriangleBuffer* triangles = geometry ? geometry->Geometry_GetTriangleBuffer() : nullptr;
    uint32_t* triangle = triangles ? triangles->TriangleBuffer_GetTriangle(index) : nullptr;
    if (!triangle) return;
    // The indices are stored as given and not compared with the vertex count; with 4 vertices the
    // caller must keep them within 0 to 3.
    triangle[0] = uint32_t(a);
    triangle[1] = uint32_t(b);
    triangle[2] = uint32_t(c);
    triangles->TriangleBuffer_SetChanged();
}

void SGS_Debug::Debug_SetLineMode(int32_t on)
{
    if (DRE_Debug* drawing = m_Drawing.Get()) drawing->m_Wireframe = on;
}

void SGS_Debug::Debug_SetSwitch(int32_t value)
{
    if (DRE_Debug* drawing = m_Drawing.Get()) drawing->Debug_SetDepthTested(value);
}

int32_t SGS_Debug::Debug_BuildBuffers(int32_t)
{
    DRE_Debug* drawing = m_Drawing.Get();
    if (!drawing) return 0;
    // Debug_Init runs even when the geometry is missing. After a 0 the caller has to begin again
    // with Debug_CreateGeometry.
    if (drawing->Debug_Init() && m_Geometry) return 1;
    Debug_DropDrawing();
    return 0;
}

void SGS_Debug::Debug_ResetPlacement()
{
    if (DRE_Debug* drawing = m_Drawing.Get()) drawing->Debug_ResetPlacement();
}

void SGS_Debug::Debug_SetOrigin(const MAT_Vector3& origin)
{
    if (DRE_Debug* drawing = m_Drawing.Get()) drawing->Debug_SetOrigin(origin);
}

void SGS_Debug::Debug_ScaleAxes(const MAT_Vector3& scale)
{
    if (DRE_Debug* drawing = m_Drawing.Get()) drawing->Debug_ScaleAxes(scale);
}

void SGS_Debug::Debug_SetAxes(const float axes[9])
{
    if (DRE_Debug* drawing = m_Drawing.Get()) drawing->Debug_SetAxes(axes);
}

void SGS_Debug::Debug_SetPlacement(const MAT_CoordinateSystem& placement)
{
    if (DRE_Debug* drawing = m_Drawing.Get()) drawing->Debug_SetPlacement(placement);
}

void SGS_Debug::Debug_SetMode1(int32_t value)
{
    if (DRE_Debug* drawing = m_Drawing.Get()) drawing->m_Visible = value;
}

void SGS_Debug::Debug_SetMode2(int32_t value)
{
    // The same field that Debug_SetLineMode writes, so the later of the two calls wins.
    if (DRE_Debug* drawing = m_Drawing.Get()) drawing->m_Wireframe = value;
}

void SGS_Debug::Debug_SetMode3(int32_t value)
{
    if (DRE_Debug* drawing = m_Drawing.Get()) drawing->Debug_SetDepthTested(value);
}

void SGS_Debug::Debug_SetVisual(SGS_Member* member)
{
    // The class check must come before the static_cast; a null member or one of another class
    // empties the reference.
    m_Visual =
        RTTI_IsKindOf(member, SGS_Visual::GetStaticClass()) ? static_cast<SGS_Visual*>(member) : nullptr;
}

SGS_Visual* SGS_Debug::Debug_GetVisual() const
{
    return m_Visual.Get();
}

RTTI_DEFINE_CLASS(SGS_DebugPrimitive, "SGS_DebugPrimitive", SGS_Debug)
RTTI_DEFINE_CLASS(SGS_DebugGrid, "SGS_DebugGrid", SGS_Debug)
RTTI_DEFINE_CLASS(SGS_DebugSkeleton, "SGS_DebugSkeleton", SGS_Debug)
RTTI_DEFINE_CLASS(SGS_DebugWireframe, "SGS_DebugWireframe", SGS_Debug)
RTTI_DEFINE_CLASS(SGS_DebugNormals, "SGS_DebugNormals", SGS_Debug)

SGS_DebugPrimitive::SGS_DebugPrimitive()
{
    // The base constructor has already counted the object for SGS_Debug, so one primitive raises
    // both class counts, and the two destructors lower them again.
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_DebugPrimitive::~SGS_DebugPrimitive()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_DebugGrid::SGS_DebugGrid()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_DebugGrid::~SGS_DebugGrid()
{
    // Disconnected first, so no event reaches the object while it is being taken apart.
    m_Handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_DebugSkeleton::SGS_DebugSkeleton()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_DebugSkeleton::~SGS_DebugSkeleton()
{
    m_Handler.Handler_DisconnectAll();
    m_Primitive = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_DebugWireframe::SGS_DebugWireframe()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_DebugWireframe::~SGS_DebugWireframe()
{
    // Both handlers have to let go here, before the base destructor drops the drawing.
    for (EVS_HandlerTemplate<SGS_DebugWireframe>& handler : m_Handlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_DebugNormals::SGS_DebugNormals()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_DebugNormals::~SGS_DebugNormals()
{
    m_Handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}
