/*
 * Keeps the state of one drawn visual and tells its scene host when to take it into or out of a
 * mesh record. A visual finds its host and its parent through the owners of the lists its nodes
 * hang in, so outside a scene the host is null and the change count reads 0. The setters for
 * visibility, colour, mesh and placement compare first; a difference stamps the visual with the
 * scene's count and sets its changed bit. The stamp later decides whether the visual has rested
 * long enough to be batched, while the bit makes the next light handle query refresh the
 * selection. The rectangle clip and the key sort share no state with the visuals.
 */
#include "render/scene/ren_visual.h"

#include "render/dre_mesh.h"
#include "render/mesh/obb_tree.h"

#include <cmath>
#include <cstring>

RTTI_DEFINE_CLASS(REN_Visual, "REN_Visual", RTTI_Node)

namespace
{
constexpr float kVisualTolerance = 1.0f / 1048576.0f; // 2^-20
constexpr float kVisualTransparentAlpha = 0.007843138f; // 2/255

// Compares by value within 2^-20 per component, so a computed matrix with small rounding errors
// still counts as the identity. The bit comparison in Visual_SetPlacement is stricter.
bool VisualIsIdentity(const MAT_CoordinateSystem& s)
{
    const MAT_CoordinateSystem& id = MAT_CoordinateSystem::GetStaticIdentity();
    const float values[12] = {s.origin.x,      s.origin.y,      s.origin.z,      s.axes.row[0].x,
                              s.axes.row[0].y, s.axes.row[0].z, s.axes.row[1].x, s.axes.row[1].y,
                              s.axes.row[1].z, s.axes.row[2].x, s.axes.row[2].y, s.axes.row[2].z};
    const float expected[12] = {id.origin.x,      id.origin.y,      id.origin.z,      id.axes.row[0].x,
                                id.axes.row[0].y, id.axes.row[0].z, id.axes.row[1].x, id.axes.row[1].y,
                                id.axes.row[1].z, id.axes.row[2].x, id.axes.row[2].y, id.axes.row[2].z};
    for (int i = 0; i < 12; ++i)
        if (std::fabs(values[i] - expected[i]) > kVisualTolerance) return false;
    return true;
}

// Sixteen bytes as two words, for comparisons of bits.
using VisualBytes16 = uint64_t __attribute__((vector_size(16)));

VisualBytes16 VisualLoad16(const void* p)
{
    // Copying through memcpy puts no alignment or aliasing demands on the source.
    VisualBytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The bits in which a and b differ, folded into sixteen bytes.
VisualBytes16 VisualDifference(const MAT_CoordinateSystem& a, const MAT_CoordinateSystem& b)
{
    static_assert(sizeof(MAT_CoordinateSystem) == 48, "a coordinate system is twelve packed floats");
    const char* x = reinterpret_cast<const char*>(&a);
    const char* y = reinterpret_cast<const char*>(&b);
    // XOR leaves a bit set where the inputs differ and OR gathers the three 16-byte parts, so the
    // result is zero exactly when all 48 bytes match. By this measure 0.0 and -0.0 differ.
    return (VisualLoad16(x) ^ VisualLoad16(y)) | (VisualLoad16(x + 16) ^ VisualLoad16(y + 16)) |
           (VisualLoad16(x + 32) ^ VisualLoad16(y + 32));
}
} // namespace

void* REN_Visual::operator new(std::size_t size)
{
    // The block's own address in the eight bytes before the visual.
    constexpr uintptr_t line = 64;
    char* block = static_cast<char*>(::operator new(size + line));
    // Adding 64 before rounding down moves the address up by at most 64 bytes, which the enlarged
    // block covers, and never by 0, which leaves room for the stored pointer. A block at 0x1000 or
    // at 0x1010 gives a visual at 0x1040.
    char* visual = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(block) + line) & ~(line - 1));
    std::memcpy(visual - sizeof block, &block, sizeof block);
    return visual;
}

void REN_Visual::operator delete(void* visual)
{
    if (!visual) return;
    char* block;
    std::memcpy(&block, static_cast<char*>(visual) - sizeof block, sizeof block);
    ::operator delete(block);
}

REN_Visual::REN_Visual()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

REN_Visual::~REN_Visual()
{
    // Children are set free, not deleted: the call unlinks the first child, which ends the loop,
    // and flattens everything below it.
    while (CON_ListDLL<REN_Visual>::Node* first = m_Children.ListDLL_GetFirst())
        first->Node_GetItem()->Visual_Detach(1);
    if (DRE_Substitution* substitution = m_Instance.m_Substitution.Get())
    {
        m_Instance.m_Substitution = nullptr;
        delete substitution;
    }
    if (DOB_Illumination::Handle* handle = m_LightHandle.Get())
    {
        DOB_Illumination* lights = handle->Handle_GetIllumination();
        // While the light set exists it takes its handle back itself. Without one, the handle is
        // deleted here if this visual holds the last reference to it.
        if (lights)
            lights->Illumination_ReleaseHandle(handle);
        else if (handle->Node_GetReferenceCount() == 1)
            delete handle;
    }
    m_LightHandle = nullptr;
    m_Mesh = nullptr;
    m_CollisionMesh = nullptr;
    for (CON_ListDLL<REN_Visual>::Node* node : {&m_TopLevelNode, &m_SceneNode, &m_ChildNode, &m_MeshNode})
        if (CON_ListDLL<REN_Visual>* list = node->Node_GetList()) list->ListBase_Unlink(node);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

REN_VisualHost* REN_Visual::Visual_GetHost() const
{
    CON_ListDLL<REN_Visual>* list = m_SceneNode.Node_GetList();
    // The list stores its owner untyped, so the cast is right only if the owner was given as a
    // REN_VisualHost pointer. A pointer to another base of the scene would be misread.
    return list ? static_cast<REN_VisualHost*>(list->ListDLL_GetOwner()) : nullptr;
}

REN_Visual* REN_Visual::Visual_GetParent() const
{
    CON_ListDLL<REN_Visual>* list = m_ChildNode.Node_GetList();
    return list ? static_cast<REN_Visual*>(list->ListDLL_GetOwner()) : nullptr;
}

DRE_Mesh* REN_Visual::Visual_GetMesh() const
{
    return m_Mesh.Get();
}

int32_t REN_Visual::Visual_GetSceneChangeCount() const
{
    REN_VisualHost* host = Visual_GetHost();
    return host ? host->VisualHost_GetChangeCount() : 0;
}

void REN_Visual::Visual_MarkChanged()
{
    m_ChangeStamp = Visual_GetSceneChangeCount();
    m_Flags |= FLAG_CHANGED;
}

void REN_Visual::Visual_SetTopLevel(int32_t on)
{
    REN_VisualHost* host = Visual_GetHost();
    if (!host) return;
    CON_ListDLL<REN_Visual>& top = host->VisualHost_GetTopLevelVisuals();
    // A visual already in this list keeps its position instead of moving to the tail.
    if (on && m_TopLevelNode.Node_GetList() != &top)
        top.ListDLL_AppendNode(&m_TopLevelNode);
    else if (!on && m_TopLevelNode.Node_GetList())
        m_TopLevelNode.Node_GetList()->ListBase_Unlink(&m_TopLevelNode);
}

void REN_Visual::Visual_AddChild(REN_Visual* child)
{
    if (!child || child == this) return;
    m_Children.ListDLL_AppendNode(&child->m_ChildNode);
    child->Visual_SetTopLevel(0);
    // Passes on this visual's root, not the visual itself, so the child's whole subtree shares the
    // topmost ancestor.
    Visual_SetRoot(child, m_Root);
}

int32_t REN_Visual::Visual_Detach(int32_t recursive)
{
    // Every descendant ends up as a parentless root of its own. Without the flag the children stay
    // attached and just receive this visual as their new root.
    if (recursive)
        while (CON_ListDLL<REN_Visual>::Node* first = m_Children.ListDLL_GetFirst())
            first->Node_GetItem()->Visual_Detach(1);
    CON_ListDLL<REN_Visual>* parent = m_ChildNode.Node_GetList();
    if (parent) parent->ListBase_Unlink(&m_ChildNode);
    Visual_SetTopLevel(1);
    Visual_SetRoot(this, this);
    return parent ? 1 : 0;
}

void REN_Visual::Visual_SetRoot(REN_Visual* visual, REN_Visual* root)
{
    if (!visual) return;
    visual->m_Root = root;
    for (auto* node = visual->m_Children.ListDLL_GetFirst(); node; node = node->Node_GetNext())
        Visual_SetRoot(node->Node_GetItem(), root);
}

void REN_Visual::Visual_CollectDrawableChildren(REN_Visual* visual, std::vector<REN_Visual*>& out)
{
    if (!visual) return;
    for (auto* node = visual->m_Children.ListDLL_GetFirst(); node; node = node->Node_GetNext())
    {
        REN_Visual* child = node->Node_GetItem();
        // Tests two bits at once: flags 0x11 give 0x1 and pass, flags 0x15 give 0x5 and fail as
        // transparent. The walk goes on below a rejected child.
        if ((child->m_Flags & (FLAG_VISIBLE | FLAG_TRANSPARENT)) == FLAG_VISIBLE && child->m_Mesh)
            out.push_back(child);
        Visual_CollectDrawableChildren(child, out);
    }
}

void REN_Visual::Visual_SetVisible(int32_t visible)
{
    const uint32_t bit = visible ? uint32_t(FLAG_VISIBLE) : 0u;
    if ((m_Flags & FLAG_VISIBLE) == bit) return;
    m_Flags = (m_Flags & ~uint32_t(FLAG_VISIBLE)) | bit;
    Visual_MarkChanged();
}

int32_t REN_Visual::Visual_SetColor(const PIG_Color::RGBA_F32& color, float quantum)
{
    float c[4] = {color.r, color.g, color.b, color.a};
    float* stored[4] = {&m_Instance.m_Color.r, &m_Instance.m_Color.g, &m_Instance.m_Color.b, &m_Instance.m_Color.a};
    bool same = true;
    // The unrounded input is compared bit for bit with the stored colour, which may have been
    // rounded by an earlier call.
    for (int i = 0; i < 4; ++i) same = same && std::memcmp(&c[i], stored[i], sizeof(float)) == 0;
    if (same) return 0;
    const bool quantise = std::fabs(quantum) > kVisualTolerance;
    // Rounds to the nearest step: with quantum 0.25, 0.3 becomes floor(1.7) * 0.25 = 0.25 and 0.4
    // becomes 0.5.
    for (int i = 0; i < 4; ++i) *stored[i] = quantise ? std::floor(c[i] / quantum + 0.5f) * quantum : c[i];
    // The stored alpha decides, after rounding: 0.1 with quantum 0.25 is stored as 0 and makes the
    // visual transparent.
    if (m_Instance.m_Color.a < kVisualTransparentAlpha)
        m_Flags |= FLAG_TRANSPARENT;
    else
        m_Flags &= ~uint32_t(FLAG_TRANSPARENT);
    Visual_MarkChanged();
    return 1;
}

void REN_Visual::Visual_SetMesh(uintptr_t key, RTTI_Node* mesh, int32_t threshold)
{
    if (key == m_BatchingKey && mesh == m_Mesh.Get()) return;
    REN_VisualHost* host = Visual_GetHost();
    // Must come before the new key is stored, because the host finds the old record by the
    // visual's current key.
    if (host) host->VisualHost_RemoveVisualFromMesh(this);
    RTTI_Node* old = m_Mesh.Get();
    const bool keyChanged = key != m_BatchingKey;
    m_BatchingKey = key;
    m_Mesh = mesh; // anything but a mesh clears the reference
    if (keyChanged || old != m_Mesh.Get()) Visual_MarkChanged();
    Visual_UpdateCentre();
    // The upper limit leaves out 2147483647, the scene's threshold for lookups that look for an
    // existing record. Joining comes last, when key, mesh, stamp and centre are up to date.
    if (host && threshold >= 2 && threshold <= 2147483646) host->VisualHost_AddVisualToMesh(this, threshold);
}

void REN_Visual::Visual_SetPlacement(const MAT_CoordinateSystem& placement, const MAT_CoordinateSystem& model)
{
    // The identity object against a stored identity is no change, without reading the stored one.
    const bool identity = &model == &MAT_CoordinateSystem::GetStaticIdentity();
    VisualBytes16 difference = VisualDifference(placement, m_Instance.m_Placement);
    if (!identity || !m_ModelIsIdentity) difference |= VisualDifference(model, m_ModelTransformation);
    if ((difference[0] | difference[1]) == 0) return;
    m_Instance.m_Placement = placement;
    m_ModelTransformation = model;
    // Records that the identity object itself was passed. An equal copy leaves this 0, although
    // the tolerance test below still clears the model transformation flag.
    m_ModelIsIdentity = identity ? 1u : 0u;
    if (VisualIsIdentity(model))
        m_Flags &= ~uint32_t(FLAG_MODEL_TRANSFORMATION);
    else
        m_Flags |= FLAG_MODEL_TRANSFORMATION;
    // Needs the new placement and the model transformation flag, so it follows both.
    Visual_UpdateCentre();
    float largest = 0.0f;
    for (const MAT_Vector3& axis : placement.axes.row)
        largest = std::max(largest, axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // The scale is the length of the longest placement axis; the model transformation does not
    // enter. A longest row of (0, 3, 4) gives 5.
    m_Scale = std::sqrt(largest);
    Visual_MarkChanged();
}

// The centre is the placement combined with the model transformation if there is one, else the
// placement moved to the middle of the mesh's bounding box, else the plain placement. Call it
// again after a change to any of these inputs.
void REN_Visual::Visual_UpdateCentre()
{
    const MAT_CoordinateSystem& placement = m_Instance.m_Placement;
    if (m_Flags & FLAG_MODEL_TRANSFORMATION)
    {
        m_Centre = placement.CoordinateSystem_Multiply(m_ModelTransformation);
    }
    else if (DRE_Mesh* mesh = m_Mesh.Get())
    {
        const GEO_Box& box = mesh->Mesh_GetBoundingBox();
        const MAT_Vector3 c{(box.minimum.x + box.maximum.x) / 2, (box.minimum.y + box.maximum.y) / 2,
                            (box.minimum.z + box.maximum.z) / 2};
        m_Centre.axes = placement.axes;
        m_Centre.origin = placement.CoordinateSystem_Transform(c);
    }
    else
    {
        m_Centre = placement;
    }
}

void REN_Visual::Visual_SetInstanceFlag(int32_t on)
{
    // Does not stamp the visual, so its batching age runs on.
    if (on)
        m_Instance.m_RenderFlags |= 16u;
    else
        m_Instance.m_RenderFlags &= ~16u;
}

DRE_Substitution* REN_Visual::Visual_GetSubstitution(int32_t create)
{
    DRE_Substitution* substitution = m_Instance.m_Substitution.Get();
    if (create)
    {
        if (!substitution)
        {
            // The visual owns the list and deletes it in its destructor. The remembered count
            // starts at 0, so the first entry shows up as a change in Visual_IsBatchingBlocked.
            substitution = new DRE_Substitution();
            m_Instance.m_Substitution = substitution;
            m_SubstitutionCount = 0;
        }
        return substitution;
    }
    return substitution && substitution->Substitution_GetCount() > 0 ? substitution : nullptr;
}

DOB_Illumination::Handle* REN_Visual::Visual_GetIlluminationHandle(DOB_Illumination* lights)
{
    DOB_Illumination::Handle* handle = m_LightHandle.Get();
    if (!handle)
    {
        handle = lights->Illumination_CreateHandle();
        m_LightHandle = handle;
        // Makes a new handle pass the test below, so it is filled before it is first returned.
        m_Flags |= FLAG_CHANGED;
    }
    if (m_Flags & FLAG_CHANGED)
        m_Flags &= ~uint32_t(FLAG_CHANGED);
    else if (!handle->m_Dirty)
        return handle;
    GEO_Box box;
    if (DRE_Mesh* mesh = m_Mesh.Get())
        box = mesh->Mesh_GetBoundingBox();
    else
    {
        box.minimum = {-1.0f, -0.5f, 0.0f};
        box.maximum = {1.0f, 0.5f, 2.0f};
    }
    handle->Handle_Refresh(m_Instance.m_Placement, box, kMaxLights);
    return handle;
}

int32_t REN_Visual::Visual_IsBatchingBlocked(int32_t age)
{
    if (m_Instance.m_Pose) return 1;
    if (DRE_Substitution* substitution = m_Instance.m_Substitution.Get())
    {
        const int32_t count = substitution->Substitution_GetCount();
        // The query has a side effect: a changed count is remembered and blocks this call, even if
        // it has dropped to 0. With the count steady at 0, later calls go by age.
        if (count != m_SubstitutionCount)
        {
            m_SubstitutionCount = count;
            return 1;
        }
    }
    if (m_SubstitutionCount > 0) return 1;
    // Unsigned subtraction keeps the difference right when the counter wraps. With age 20 and
    // stamp 100, count 120 still blocks and 121 does not.
    const int32_t elapsed = int32_t(uint32_t(Visual_GetSceneChangeCount()) - uint32_t(m_ChangeStamp));
    return elapsed <= age ? 1 : 0;
}

void REN_Visual::Visual_Delete()
{
    // The host deletes this object, so nothing may touch it after the call. A visual outside a
    // scene is left alone.
    if (REN_VisualHost* host = Visual_GetHost()) host->VisualHost_DeleteVisual(this);
}

int32_t REN_ClipRect(float rect[4], PIG_Point minimum, PIG_Point maximum, int32_t margin)
{
    if (rect[0] > rect[2] || rect[1] > rect[3]) return 0;
    const float m = float(margin);
    // With margin 2, a span of 10 to 20 clipped to 0 to 15 becomes 8 to 15.
    rect[0] = std::max(rect[0] - m, float(minimum.x));
    rect[1] = std::max(rect[1] - m, float(minimum.y));
    rect[2] = std::min(rect[2] + m, float(maximum.x));
    rect[3] = std::min(rect[3] + m, float(maximum.y));
    // Touching edges count as non-empty, as the bounds are inclusive. On an empty result the
    // rectangle has already been overwritten.
    return rect[0] <= rect[2] && rect[1] <= rect[3] ? 1 : 0;
}

void REN_SortByKey(REN_KeyRecord* first, REN_KeyRecord* last)
{
    while (first < last)
    {
        // Held by value, because the swaps may move the pivot's record. The strict comparisons
        // below stop at equal keys, so records with equal keys may change their order.
        const float pivot = first[(last - first) / 2].key;
        REN_KeyRecord* i = first;
        REN_KeyRecord* j = last;
        while (i <= j)
        {
            while (i->key < pivot) ++i;
            while (j->key > pivot) --j;
            if (i <= j)
            {
                std::swap(*i, *j);
                ++i;
                --j;
            }
        }
        if (first < j) REN_SortByKey(first, j);
        // The left part is sorted by recursion and the right part by the next pass of the loop.
        // Keys 3, 1, 2 split around 1 into 1 | 3, 2, and the next pass orders the rest.
        first = i;
    }
}
