#include "windows/sgs_menu.h"

#include "render/scene/ren_menu.h"
#include "render/scene/ren_scene.h"
#include "scene/sgs_scene.h"

RTTI_DEFINE_CLASS(SGS_Menu, "SGS_Menu", SGS_Member)

SGS_Menu::SGS_Menu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Menu::~SGS_Menu()
{
    if (REN_Menu* menu = m_RenderMenu.Get()) menu->Menu_DeleteFromScene();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGS_Menu::Menu_Start()
{
    if (m_RenderMenu) return 1;
    REN_Scene* scene = Member_GetRenderScene();
    if (!scene) return 0;
    REN_Menu* menu = scene->Scene_CreateMenu();
    m_RenderMenu.Reference_Assign(menu);
    menu->Menu_SetOrder(SceneWindow_GetLayer());
    menu->Menu_SetOrderStamp(0);
    return 1;
}

int32_t SGS_Menu::Menu_ArrangeAndShow(int32_t arrange, int32_t focus, float duration)
{
    if (arrange && focus)
        if (SGS_Scene* scene = Member_GetScene()) scene->Scene_SetViewportFocus(1);
    Member_Show(duration, 0.0f);
    return 1;
}

void SGS_Menu::Menu_ShowAt(const MAT_Vector2& position, float duration)
{
    m_ShownAt = position;
    Member_Show(duration, 0.0f);
}

int32_t SGS_Menu::Member_Pick(SGS_ScenePick& pick)
{
    if (!Menu_HitTest(pick.m_PickRelative)) return 0;
    pick.ScenePick_SetMenuCandidate(this);
    return 1;
}

int32_t SGS_Menu::Menu_HitTest(const MAT_Vector2& point)
{
    REN_Menu* menu = m_RenderMenu.Get();
    if (!menu || !menu->Menu_UpdateRenderArea(0)) return 0;
    const float* rect = menu->Menu_GetScreenArea().m_Rect;
    return point.x >= rect[0] && point.x <= rect[2] && point.y >= rect[1] && point.y <= rect[3] ? 1 : 0;
}

void SGS_Menu::Menu_MoveTo(int32_t, int32_t, float)
{
    ++m_MoveCount;
}

MAT_Vector2 SGS_Menu::Menu_GetScreenPosition() const
{
    REN_Menu* menu = m_RenderMenu.Get();
    if (!menu) return MAT_Vector2{0.0f, 0.0f};
    const float* rect = menu->Menu_GetScreenArea().m_Rect;
    return MAT_Vector2{rect[0], rect[1]};
}
