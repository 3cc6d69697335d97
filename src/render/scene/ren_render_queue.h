// The sorted draw list of one scene: one object entry per visited visual, one draw item per drawn
// mesh fragment; opaque items first in one sorted list, then blended items back to front. Storage
// is kept from build to build. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "render/scene/ren_draw_item.h"

#include <cstdint>
#include <vector>

class DRE_Mesh;
class REN_Menu;
class REN_Visual;

struct REN_RenderQueue
{
    struct DrawItem
    {
        REN_Visual* m_Visual = nullptr;
        int32_t m_RenderOrder = 0;
        uint32_t m_DistanceKey = 0;
        int32_t m_FragmentKey = 0;
        DRE_Mesh* m_Mesh = nullptr;
        REN_DrawItem m_Parameters;

        // Greater render order, then nearer visual, then smaller mesh id, then greater fragment key.
        static bool DrawItem_IsBefore(const DrawItem& a, const DrawItem& b);
    };

    struct ObjectEntry
    {
        int32_t m_RenderOrder = 0;
        uint32_t m_DistanceKey = 0;
        std::vector<DrawItem> m_Items; // the first m_ItemCount are this build's
        int32_t m_ItemCount = 0;
        std::vector<DrawItem*> m_Scratch;

        // One item per fragment whose material gives a visible colour.
        void Entry_AddDrawItems(REN_Visual* visual, uint32_t distanceKey);
    };

    // Depth scale from the far distance; empties the lists and rewinds the entries.
    void Queue_Begin(float farDistance);
    // The next free entry, doubling the reserved window when it is used up.
    ObjectEntry* Queue_TakeEntry();
    int32_t Queue_AddVisual(ObjectEntry& entry, REN_Visual* visual, const MAT_Vector3& camera, float scale);
    // Fills the final list; its length is the number of items to draw.
    void Queue_Sort();

    int32_t Queue_GetCount() const { return int32_t(m_Final.size()); }
    DrawItem* Queue_GetItem(int32_t i) const { return m_Final[size_t(i)]; }

    float m_DepthScale = 0.0f;
    std::vector<ObjectEntry> m_Entries;
    size_t m_NextFree = 0;
    size_t m_Reserved = 0;
    std::vector<ObjectEntry*> m_Sorted;
    std::vector<DrawItem*> m_Final;

    // The menus of one layer: begun, appended in scene order, then sorted into drawing order
    // (greatest order first, then greatest stamp; the last drawn is on top).
    void Queue_BeginMenus();
    void Queue_AddMenu(REN_Menu* menu) { m_Menus.push_back(menu); }
    void Queue_SortMenus();
    int32_t Queue_GetMenuCount() const { return int32_t(m_Menus.size()); }
    REN_Menu* Queue_GetMenu(int32_t i) const { return m_Menus[size_t(i)]; }

    std::vector<REN_Menu*> m_Menus;
};
