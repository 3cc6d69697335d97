/*
 * Turns the visuals of a scene into the ordered list of mesh fragments that a pass draws. A build
 * starts with Queue_Begin, takes one entry per visual, fills it through Queue_AddVisual and ends
 * with Queue_Sort, which writes pointers to the items into m_Final. Opaque items of all entries
 * are sorted together, while blended items stay grouped by entry. Entries and their item vectors
 * are reused by later builds, so the counts, not the vector sizes, tell what belongs to the
 * current one. The menu list is separate, with its own begin, add and sort.
 */
#include "render/scene/ren_render_queue.h"

#include "render/dre_fragment.h"
#include "render/dre_mesh.h"
#include "render/material/dre_material.h"
#include "render/scene/ren_menu.h"
#include "render/scene/ren_visual.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr size_t kQueueFirstEntries = 32;

// Children gathered by one visual's walk; shared because the walk is not re-entered.
std::vector<REN_Visual*>& QueueScratchVisuals()
{
    static std::vector<REN_Visual*> visuals;
    return visuals;
}

// The key grows with the distance from the camera to the visual's centre. When scale is
// m_DepthScale, distances below (far + 1) * 2 fit in 32 bits; beyond that the key wraps round.
uint32_t QueueDistanceKey(const REN_Visual& visual, const MAT_Vector3& camera, float scale)
{
    const MAT_Vector3& o = visual.m_Centre.origin;
    const float dx = o.x - camera.x, dy = o.y - camera.y, dz = o.z - camera.z;
    const double scaled = double(std::sqrt(dx * dx + dy * dy + dz * dz)) * double(scale);
    // Truncated, the low 32 bits kept.
    return uint32_t(uint64_t(int64_t(scaled)));
}

// In-place quicksort with the middle element as pivot.
template <class T, class Before> void QueueSort(T* first, T* last, Before before)
{
    // Here last is the last element itself, not one past it. The left part is sorted by recursion,
    // the right part by the next turn of this loop.
    while (first < last)
    {
        // A copy, since the swaps may move the element. The scans below have no bounds test and
        // rely on before being false for equal elements, so that the pivot or an element already
        // swapped stops them.
        T pivot = first[(last - first) / 2];
        T* i = first;
        T* j = last;
        while (i <= j)
        {
            while (before(*i, pivot)) ++i;
            while (before(pivot, *j)) --j;
            if (i <= j)
            {
                std::swap(*i, *j);
                ++i;
                --j;
            }
        }
        if (first < j) QueueSort(first, j, before);
        first = i;
    }
}

// Blended items sort in the reversed order (farthest first), kept strict so that equal items stop
// the partition scans.
bool QueueItemBefore(const REN_RenderQueue::DrawItem* a, const REN_RenderQueue::DrawItem* b)
{
    // Testing a alone is enough: Queue_Sort never puts blended and opaque items into the same
    // sort.
    if (a->m_Parameters.m_Blended) return REN_RenderQueue::DrawItem::DrawItem_IsBefore(*b, *a);
    return REN_RenderQueue::DrawItem::DrawItem_IsBefore(*a, *b);
}
} // namespace

bool REN_RenderQueue::DrawItem::DrawItem_IsBefore(const DrawItem& a, const DrawItem& b)
{
    if (a.m_RenderOrder != b.m_RenderOrder) return a.m_RenderOrder > b.m_RenderOrder;
    // Items of two visuals are ordered by distance alone; mesh id and fragment key decide only
    // within one visual.
    if (a.m_Visual != b.m_Visual) return a.m_DistanceKey < b.m_DistanceKey;
    if (a.m_Mesh != b.m_Mesh)
    {
        const int64_t ia = a.m_Mesh ? int64_t(a.m_Mesh->Node_GetId()) : 0;
        const int64_t ib = b.m_Mesh ? int64_t(b.m_Mesh->Node_GetId()) : 0;
        return ia < ib;
    }
    return a.m_FragmentKey > b.m_FragmentKey;
}

// Appends behind the items already in the entry, so a visual and its children can share one entry.
// The items point into the material and the visual, which must therefore outlive the drawing of
// this build.
void REN_RenderQueue::ObjectEntry::Entry_AddDrawItems(REN_Visual* visual, uint32_t distanceKey)
{
    DRE_Mesh* mesh = visual ? visual->Visual_GetMesh() : nullptr;
    if (!mesh || mesh->Mesh_GetFragmentCount() == 0) return;
    const int32_t fragments = mesh->Mesh_GetFragmentCount();
    // Grown for the case that every fragment yields an item. This may move the items, so pointers
    // to them are taken only in Queue_Sort, after all have been added.
    if (m_Items.size() < size_t(m_ItemCount + fragments)) m_Items.resize(size_t(m_ItemCount + fragments));
    for (int32_t i = 0; i < fragments; ++i)
    {
        DRE_Fragment* fragment = mesh->Mesh_GetFragment(i);
        DRE_Material* material = fragment ? fragment->Fragment_GetMaterial() : nullptr;
        if (!material) continue;
        DrawItem& item = m_Items[size_t(m_ItemCount)];
        DRE_MaterialProperties& properties = material->m_Properties;
        float color[4];
        int32_t blending = DRE_MaterialBase::BLENDING_MODE::Solid;
        // A skipped fragment leaves m_ItemCount as it is, and the next one takes the same slot.
        if (!properties.Diffuse.m_Value.Diffuse_GetDrawColor(properties, &visual->m_Instance, 1.0f, color, &blending))
            continue;
        item.m_Parameters.m_Material = &properties;
        item.m_Parameters.m_Color = {color[0], color[1], color[2], color[3]};
        item.m_Parameters.m_Blending = blending;
        item.m_Parameters.m_Blended = blending == DRE_MaterialBase::BLENDING_MODE::Alpha ||
                                              blending == DRE_MaterialBase::BLENDING_MODE::Add
                                          ? 1
                                          : 0;
        item.m_Parameters.m_Parameters = &visual->m_Instance;
        item.m_Parameters.m_Fragment = fragment;
        item.m_Visual = visual;
        item.m_RenderOrder = visual->m_RenderOrder;
        const uint32_t order = uint32_t(properties.Base.m_Value.BaseRenderOrder.m_Value);
        // The material's order fills the upper 16 bits and the fragment index the lower 16, so the
        // order outweighs the index. Fragment 2 with order 3 gives 0x30002. The key is signed, so
        // orders from 0x8000 up compare as negative.
        item.m_FragmentKey = int32_t(uint32_t(i) | (order << 16));
        item.m_Mesh = mesh;
        item.m_DistanceKey = distanceKey;
        ++m_ItemCount;
    }
}

void REN_RenderQueue::Queue_Begin(float farDistance)
{
    // Maps the far distance to just under half the 32-bit range. A far distance of 1023 gives
    // 4294967296 / 2048 = 2097152 key steps per unit.
    m_DepthScale = float(4294967296.0 / ((double(farDistance) + 1.0) * 2.0));
    m_Sorted.clear();
    m_Final.clear();
    if (m_Entries.size() < kQueueFirstEntries) m_Entries.resize(kQueueFirstEntries);
    // Only the window shrinks back; entries beyond it stay allocated with their item storage.
    m_Reserved = kQueueFirstEntries;
    m_NextFree = 0;
}

REN_RenderQueue::ObjectEntry* REN_RenderQueue::Queue_TakeEntry()
{
    if (m_NextFree >= m_Reserved)
    {
        // The 33rd entry of a build widens the window from 32 to 64. If m_Entries has to grow, its
        // entries move and pointers returned earlier become invalid, so fill each entry before
        // taking the next.
        m_Reserved = std::max<size_t>(m_Reserved * 2, kQueueFirstEntries);
        if (m_Entries.size() < m_Reserved) m_Entries.resize(m_Reserved);
    }
    return &m_Entries[m_NextFree++];
}

int32_t REN_RenderQueue::Queue_AddVisual(ObjectEntry& entry, REN_Visual* visual, const MAT_Vector3& camera,
                                         float scale)
{
    entry.m_RenderOrder = visual->m_RenderOrder;
    entry.m_DistanceKey = QueueDistanceKey(*visual, camera, scale);
    // The count alone is reset; old items stay in the vector and are overwritten.
    entry.m_ItemCount = 0;
    // The visual's own mesh needs the visible flag set and the transparent flag clear. The
    // children are collected below in either case.
    if ((visual->m_Flags & (REN_Visual::FLAG_VISIBLE | REN_Visual::FLAG_TRANSPARENT)) == REN_Visual::FLAG_VISIBLE &&
        visual->Visual_GetMesh())
        entry.Entry_AddDrawItems(visual, entry.m_DistanceKey);
    std::vector<REN_Visual*>& children = QueueScratchVisuals();
    children.clear();
    REN_Visual::Visual_CollectDrawableChildren(visual, children);
    // Children get their own distance keys for the item sorts, but the entry as a whole is placed
    // by the key of its top visual.
    for (REN_Visual* child : children) entry.Entry_AddDrawItems(child, QueueDistanceKey(*child, camera, scale));
    return 1;
}

void REN_RenderQueue::Queue_Sort()
{
    m_Final.clear();
    m_Sorted.clear();
    for (size_t i = 0; i < m_NextFree; ++i) m_Sorted.push_back(&m_Entries[i]);
    // The sort takes an inclusive end, which does not exist for an empty list.
    if (m_Sorted.size() >= 2)
        QueueSort(m_Sorted.data(), m_Sorted.data() + m_Sorted.size() - 1,
                  [](const ObjectEntry* a, const ObjectEntry* b) {
                      if (a->m_RenderOrder != b->m_RenderOrder) return a->m_RenderOrder > b->m_RenderOrder;
                      return a->m_DistanceKey < b->m_DistanceKey;
                  });
    // Opaque items of all entries go into m_Final first and are then sorted across entry borders,
    // so a near child can come before items of a nearer entry.
    for (ObjectEntry* entry : m_Sorted)
    {
        entry->m_Scratch.clear();
        for (int32_t i = 0; i < entry->m_ItemCount; ++i)
            if (!entry->m_Items[size_t(i)].m_Parameters.m_Blended) entry->m_Scratch.push_back(&entry->m_Items[size_t(i)]);
        m_Final.insert(m_Final.end(), entry->m_Scratch.begin(), entry->m_Scratch.end());
    }
    if (m_Final.size() >= 2) QueueSort(m_Final.data(), m_Final.data() + m_Final.size() - 1, QueueItemBefore);
    // Walking backwards gives the smallest render order first and, within it, the farthest entry:
    // of two entries with keys 100 and 500, the blended items of 500 are drawn first. Items are
    // sorted only within their entry, so those of different entries never interleave.
    for (auto it = m_Sorted.rbegin(); it != m_Sorted.rend(); ++it)
    {
        ObjectEntry* entry = *it;
        entry->m_Scratch.clear();
        for (int32_t i = 0; i < entry->m_ItemCount; ++i)
            if (entry->m_Items[size_t(i)].m_Parameters.m_Blended) entry->m_Scratch.push_back(&entry->m_Items[size_t(i)]);
        if (entry->m_Scratch.size() >= 2)
            QueueSort(entry->m_Scratch.data(), entry->m_Scratch.data() + entry->m_Scratch.size() - 1, QueueItemBefore);
        m_Final.insert(m_Final.end(), entry->m_Scratch.begin(), entry->m_Scratch.end());
    }
}

void REN_RenderQueue::Queue_BeginMenus()
{
    m_Menus.clear();
    m_Menus.reserve(kQueueFirstEntries);
}

void REN_RenderQueue::Queue_SortMenus()
{
    // std::sort is not stable, so menus equal in both order and stamp may come out either way
    // round.
    std::sort(m_Menus.begin(), m_Menus.end(),
              [](const REN_Menu* a, const REN_Menu* b)
              {
                  if (a->Menu_GetOrder() != b->Menu_GetOrder()) return a->Menu_GetOrder() > b->Menu_GetOrder();
                  return a->Menu_GetOrderStamp() > b->Menu_GetOrderStamp();
              });
}
