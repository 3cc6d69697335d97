// Where a menu's entries stand on the drawn screen and what the screen shows around them, and an
// avatar that the pointer finds there.
#pragma once

#include "scene/start_scene_world.h"

#include "scene/avatar/sgs_user.h"
#include "scene/sgs_scene_pick.h"
#include "ui/usi_node_menu.h"
#include "windows/sgs_menu.h"

#include <array>
#include <limits>
#include <vector>

// An avatar that the scene's pick finds in its strip of the screen, m_Left <= x < m_Right, y >= 0;
// the whole screen unless the strip is set.
class DrawnMenuAvatar : public SGS_User
{
    RTTI_DECLARE_CLASS_INLINE(DrawnMenuAvatar, "TST_DrawnMenuAvatar", SGS_User)

public:
    int32_t Member_Pick(SGS_ScenePick& pick) override
    {
        const MAT_Vector2& at = pick.m_PickPosition;
        if (at.x < m_Left || at.y < 0.0f || at.x >= m_Right) return 0;
        pick.ScenePick_SetVisualCandidate(this);
        return 1;
    }
    float m_Left = std::numeric_limits<float>::lowest();
    float m_Right = std::numeric_limits<float>::max();
};

// The middle of the entry's row on the screen.
inline MAT_Vector2 MenuRowCentre(USI_Node_MenuItem* item)
{
    MAT_CoordinateSystem world;
    item->GetWorldTransform(world);
    const MAT_Vector3 p =
        world.CoordinateSystem_Transform(MAT_Vector3{item->size.x / 2, item->size.y / 2, 0.0f});
    return {p.x, p.y};
}

// The pixels of the screen's rows [y - 4, y + 4] between x0 and x1.
inline std::vector<std::array<int, 3>> ScreenStrip(const PIG_Bitmap32& shot, int x0, int x1, int y)
{
    std::vector<std::array<int, 3>> out;
    for (int row = y - 4; row <= y + 4; ++row)
        for (int x = x0; x < x1; ++x) out.push_back(CaptureRgb(shot, x, row));
    return out;
}

// The menu's place on the screen.
inline PIG_Point MenuPlaced(SGS_Menu* menu)
{
    PIG_Point p;
    menu->Menu_GetScreenPosition(p, 0, 0);
    return p;
}
