// A scene's view of the input focus and its queries over its visuals and users: users by id,
// the loading progress, the bounding box and the centre of its visuals.
#include "scene/sgs_scene.h"

#include "asset/kinds/sga_visual.h"
#include "platform/app_memorys.h"
#include "render/scene/ren_visual.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/sgs_grid.h"

namespace
{
// Calls the action with every visual of the scene's list, in list order.
template <class T, class F> void SgsQueriesEach(SGS_Scene& scene, int32_t list, F&& action)
{
    // A list that is not there counts as empty: the action never runs and the caller keeps its
    // initial result.
    RTTI_List* nodes = scene.Scene_GetGraphList(list, 0);
    if (!nodes) return;
    RTTI_List::Iterator walk;
    for (RTTI_Node* node = walk.Iterator_First(*nodes); node; node = walk.Iterator_Next())
        if (RTTI_IsKindOf(node, T::GetStaticClass()))
            if (!action(static_cast<T*>(node))) return;
}
} // namespace

// ---- focus ----

int32_t SGS_Scene::Scene_HasViewportFocus(int32_t withParent)
{
    if (VIS_Viewport::Viewport_IsFocused(Scene_GetViewport())) return 1;
    SGS_Scene* parent = m_ParentScene.Get();
    // Only the direct parent is asked, never the parent's own parent.
    if (!withParent || !parent) return 0;
    return VIS_Viewport::Viewport_IsFocused(parent->Scene_GetViewport());
}

void SGS_Scene::Scene_SetViewportFocus(int32_t flag)
{
    VIS_Viewport* viewport = Scene_GetViewport();
    if (!viewport) return;
    // A parent viewport on the same or a higher layer is raised first, with 0, so that this
    // scene's raise comes last and alone carries the caller's flag. A parent on a lower layer is
    // left as it is.
    if (SGS_Scene* parent = m_ParentScene.Get())
        if (VIS_Viewport* above = parent->Scene_GetViewport();
            above && above->Viewport_GetLayer() >= viewport->Viewport_GetLayer())
            above->Viewport_Raise(0);
    viewport->Viewport_Raise(flag);
}

// ---- users and visuals ----

SGS_User* SGS_Scene::Scene_FindUserById(int32_t id)
{
    SGS_User* found = nullptr;
    SgsQueriesEach<SGS_User>(*this, SCENE_LIST::SL_USER,
                             [&](SGS_User* user)
                             {
                                 // True continues the walk and false ends it, so the first user in
                                 // list order wins if an id occurs twice.
                                 if (user->User_GetUserId() != id) return true;
                                 found = user;
                                 return false;
                             });
    return found;
}

SGS_Visual* SGS_Scene::Scene_FindVisualByObjectId(int32_t id)
{
    SGS_Visual* found = nullptr;
    SgsQueriesEach<SGS_Visual>(*this, SCENE_LIST::SL_VISUAL,
                               [&](SGS_Visual* visual)
                               {
                                   const SGS_VisualItem* item = visual->Visual_GetObjectData();
                                   // A visual without object data never matches, whatever the id.
                                   if (!item || item->VisualItem_GetId() != id) return true;
                                   found = visual;
                                   return false;
                               });
    return found;
}

float SGS_Scene::Scene_GetVisualsLoadedFraction(int32_t skipAvatarParts)
{
    int32_t count = 0, sum = 0;
    const int32_t pressure = skipAvatarParts ? 0 : APP_MemoryS::MemoryS_GetMemoryPressure();
    SgsQueriesEach<SGS_Visual>(
        *this, SCENE_LIST::SL_VISUAL,
        [&](SGS_Visual* visual)
        {
            // A visual belongs to an avatar when the owner of its graph's root is a user.
            SGS_Visual* root = visual->Visual_GetGraph()->VisualGraph_GetRoot(0)->VisualGraph_GetOwner();
            SGS_User* avatar =
                RTTI_IsKindOf(root, SGS_User::GetStaticClass()) ? static_cast<SGS_User*>(root) : nullptr;
            const int32_t ready = visual->Visual_CanBeRendered() ? 1 : 0;
            if (skipAvatarParts)
            {
                if (avatar) return true;
                count += 1;
                sum += ready;
            }
            else
            {
                count += 2;
                // Each visual is worth two points here. With no memory pressure an avatar part
                // earns one for being renderable and one for its user's flag 0x8; otherwise being
                // renderable earns both. One ready plain visual and one ready avatar part without
                // the flag give 3 of 4, or 0.75; under pressure they give 1.
                if (pressure != 0 || !avatar)
                    sum += 2 * ready;
                else
                    sum += ready + ((avatar->User_GetUserFlags() & 0x8) ? 1 : 0);
            }
            return true;
        });
    // The equality also covers a scene where nothing was counted: 0 of 0 answers 1 instead of
    // dividing by zero.
    return sum == count ? 1.0f : float(sum) / float(count);
}

void SGS_Scene::Scene_GetVisualsBoundingBox(GEO_Box& out, uint32_t options)
{
    // The grid's box replaces the visuals' box; without a grid this option falls through to the
    // visuals.
    if (options & 0x2)
        if (SGS_Grid* grid = Scene_GetGrid())
        {
            out = grid->Grid_GetBox();
            return;
        }
    // The box stays empty if no visual passes the tests below.
    out.Box_SetEmpty();
    SgsQueriesEach<SGS_Visual>(
        *this, SCENE_LIST::SL_VISUAL,
        [&](SGS_Visual* visual)
        {
            SGA_Visual* asset = visual->Visual_GetCurrentAsset();
            REN_Visual* render = visual->Visual_GetRenderVisual();
            if (!asset || !(visual->Visual_GetFlags() & 0x10000) || !render || (render->m_Flags & 0x4) ||
                visual->Visual_GetKind() == 10 || (asset->Visual_GetVisualFlags() & 0x20))
                return true;
            // Option 0x1 leaves out visuals that have a skeleton or hang below another in the
            // graph.
            if ((options & 0x1) &&
                (visual->Visual_GetSkeleton() || visual->Visual_GetGraph()->VisualGraph_GetParent()))
                return true;
            const GEO_Box box = visual->Visual_GetBoundingBox((options & 0x4) ? 0 : 1);
            out.Box_ExtendByPoint(box.minimum);
            out.Box_ExtendByPoint(box.maximum);
            return true;
        });
}

void SGS_Scene::Scene_GetCentre(MAT_Vector3& out, int32_t zeroWithoutGrid)
{
    // A grid decides the centre whatever zeroWithoutGrid says: corners (0, 0, 0) and (10, 4, 6)
    // give (5, 2, 3).
    if (SGS_Grid* grid = Scene_GetGrid())
    {
        const GEO_Box& box = grid->Grid_GetBox();
        out = (box.minimum + box.maximum) * 0.5f;
        return;
    }
    out = {0.0f, 0.0f, 0.0f};
    if (zeroWithoutGrid) return;
    int32_t count = 0;
    SgsQueriesEach<SGS_Visual>(*this, SCENE_LIST::SL_VISUAL,
                               [&](SGS_Visual* visual)
                               {
                                   // This averages origins without the bounding box's filters, so
                                   // crowded spots pull the centre: x values 0, 0 and 9 give 3,
                                   // not 4.5.
                                   out = out + visual->Body_GetWorld().origin;
                                   ++count;
                                   return true;
                               });
    if (count) out = out * (1.0f / float(count));
}
