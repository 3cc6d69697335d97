// The base of the scene windows: a scene member with a render-side record in its scene's render
// scene, a sort layer and a hit that wins over a visual hit. Drawing and input come with the
// windows' own classes. Main thread only.
#pragma once

#include "render/scene/ren_menu.h"
#include "scene/sgs_member.h"
#include "scene/sgs_scene_window.h"

class SGS_Menu : public SGS_Member, public SGS_SceneWindow
{
    RTTI_DECLARE_CLASS(SGS_Menu)

public:
    static constexpr int32_t kLayer = 50;

    SGS_Menu();
    ~SGS_Menu() override;

    // Windows are never edited.
    int32_t Member_IsEditable() const override { return 0; }
    // A window under the pick's point offers itself as the window candidate.
    int32_t Member_Pick(SGS_ScenePick& pick) override;

    // Makes the render-side record in the scene's render scene (once); 1 when there is one.
    int32_t Menu_Start();
    // Shows the window over the duration; with arrange and focus the scene's viewport takes the
    // input focus first (the windows are not re-arranged yet). 1.
    int32_t Menu_ArrangeAndShow(int32_t arrange, int32_t focus, float duration);

    SGS_Member* SceneWindow_GetMember() override { return this; }
    REN_Menu* SceneWindow_GetRenderMenu() const override { return m_RenderMenu.Get(); }
    int32_t SceneWindow_GetLayer() override { return kLayer; }
    int32_t SceneWindow_TakesPrecedence() override { return 1; }

protected:
    // 1 when the scene-relative point lies on the window; the record's screen area until the
    // windows draw themselves.
    virtual int32_t Menu_HitTest(const MAT_Vector2& point);

private:
    RTTI_Reference<REN_Menu> m_RenderMenu; // owned by the render scene
};
