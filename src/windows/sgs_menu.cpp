#include "windows/sgs_menu.h"

#include "base/mos_terminate.h"
#include "data/dab_value.h"
#include "files/mos_file.h"
#include "render/material/dob_screen.h"
#include "render/scene/ren_menu.h"
#include "render/scene/ren_scene.h"
#include "scene/sgs_scene.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <cmath>

RTTI_DEFINE_CLASS(SGS_Menu, "SGS_Menu", SGS_Member)

SGS_Menu::SGS_Menu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Menu::~SGS_Menu()
{
    if (REN_Menu* menu = m_RenderMenu.Get()) menu->Menu_DeleteFromScene();
    if (USI_Node_Window* window = m_Window.Get())
        if (USI_Device* device = USI_Device::GetInstance()) device->AddToGarbageCollector(window, 0, 0);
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

void SGS_Menu::Menu_Start(const PIG_Point& defaultPosition, int32_t defaultIsViewportRelative,
                          int32_t takeInputFocus, int32_t bringToFront)
{
    if (MOS_CheckFlag && (m_Window || m_RenderMenu))
    {
        MOS_CheckFlag = 0;
        MOS_StringT<24, 1> message("menu has already been started: ");
        message += Node_GetName();
        MOS_Terminate_TextString("SGS_Menu::Menu_Start()", message);
    }
    m_Window.Reference_Assign(Menu_LoadUSI(Menu_GetLayoutFile(), 1));
    Menu_Start();
    Menu_SetPosition(MAT_Vector2{float(defaultPosition.x), float(defaultPosition.y)},
                     defaultIsViewportRelative, 0.0f, MAT_Vector2{0.0f, 0.0f});
    Member_Hide(0.0f, 0.0f);
    if (bringToFront || takeInputFocus) Menu_BringToFront(takeInputFocus, 0);
}

USI_Node_Window* SGS_Menu::Menu_GetWindow() const
{
    return m_Window.Get();
}

MOS_StringT<24, 1> SGS_Menu::Menu_GetLayoutFile()
{
    DAB_Node* usi = Node_GetChild(u"usi", 0);
    if (!RTTI_IsKindOf(usi, DAB_String::GetStaticClass())) return MOS_StringT<24, 1>();
    return static_cast<DAB_String*>(usi)->String_GetValue(0);
}

USI_Node_Window* SGS_Menu::Menu_LoadUSI(const MOS_StringTemp& fileName, int32_t required)
{
    MOS_FileName name;
    name.FileName_Set(fileName);
    MOS_StringT<24, 1> compiledName(fileName);
    compiledName += ".bin";
    MOS_FileName compiled;
    compiled.FileName_Set(compiledName);
    if (fileName.m_Length == 0 || (!MOS_FileName_Exists(name, 0) && !MOS_FileName_Exists(compiled, 0)))
    {
        if (required && MOS_CheckFlag)
        {
            MOS_CheckFlag = 0;
            MOS_StringT<24, 1> message("File not found: ");
            message += fileName;
            MOS_Terminate_TextString("SGS_Menu::Menu_LoadUSI", message);
        }
        return nullptr;
    }
    USI_File file;
    USI_Node* root = file.Load(name, 0, 0);
    USI_Node_Window* window = USI_Node_Window::DynamicCast(root);
    if (!window)
    {
        if (root)
            if (USI_Device* device = USI_Device::GetInstance()) device->AddToGarbageCollector(root, 0, 0);
        return nullptr;
    }
    window->m_Position = MAT_Vector3{0.0f, 0.0f, 0.0f};
    window->InitiallyVisible = 1;
    return window;
}

int32_t SGS_Menu::Menu_Show(int32_t bringToFront, int32_t takeInputFocus, float duration)
{
    if (bringToFront) Menu_BringToFront(takeInputFocus, 0);
    return Member_Show(duration, 0.0f) ? 1 : 0;
}

void SGS_Menu::Menu_BringToFront(int32_t takeInputFocus, int32_t focusViewport)
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return;
    if (focusViewport) scene->Scene_SetViewportFocus(takeInputFocus);
    if (m_Flags & DAB_Node::FLAG_GARBAGE) return;
    if (scene->Scene_GetFrontMenuOfLayer(this) != this) scene->Scene_BringMenuToFront(this);
    if (takeInputFocus) scene->Scene_SetInputFocus(12, this);
}

void SGS_Menu::Menu_SetPosition(const MAT_Vector2& pixelPoint, int32_t pointIsViewportRelative, float,
                                const MAT_Vector2&)
{
    // Kept in the window's own frame: absolute, or relative to the scene's origin.
    MAT_Vector2 p = pixelPoint;
    const MAT_Vector2 origin =
        Member_GetScene() ? Member_GetScene()->Scene_GetOrigin() : MAT_Vector2{0.0f, 0.0f};
    if (!pointIsViewportRelative) p = MAT_Vector2{p.x - origin.x, p.y - origin.y};
    if (!Menu_IsViewportRelative()) p = MAT_Vector2{p.x + origin.x, p.y + origin.y};
    m_Position = p;
    if (USI_Node_Window* window = m_Window.Get()) window->m_Position = MAT_Vector3{p.x, p.y, 0.0f};
}

void SGS_Menu::Menu_GetScreenPosition(PIG_Point& out, int32_t relativeToViewport, int32_t) const
{
    MAT_Vector2 p = m_Position;
    const MAT_Vector2 origin =
        Member_GetScene() ? Member_GetScene()->Scene_GetOrigin() : MAT_Vector2{0.0f, 0.0f};
    if (!const_cast<SGS_Menu*>(this)->Menu_IsViewportRelative())
        p = MAT_Vector2{p.x - origin.x, p.y - origin.y};
    if (!relativeToViewport) p = MAT_Vector2{p.x + origin.x, p.y + origin.y};
    // Saturating, NaN as 0.
    const auto whole = [](float v)
    { return v == v ? int32_t(std::clamp(std::trunc(v), -2147483520.0f, 2147483520.0f)) : 0; };
    out = PIG_Point{whole(p.x), whole(p.y)};
}
