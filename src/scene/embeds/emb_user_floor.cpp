/*
 * Shows at most one worn floor model per scene and hides the scene's others. Embed_Start accepts
 * floors whose document says "model", centres them and appends them to a static list chosen by the
 * scene's applet type. EMB_UpdateUserFloors then picks one by applet type and by the wearer's
 * flag, and runs again when a floor is deleted. Scenes of the same applet type share a list, so
 * the walks compare each floor's scene.
 */
#include "scene/embeds/emb_user_floor.h"

#include "data/jsn_json.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_scene.h"

#include <array>

RTTI_DEFINE_CLASS(EMB_UserFloor, "EMB_UserFloor", EMB_Embed)

EMB_UserFloor::EMB_UserFloor()
{
    // The list lookup that follows discards its result; it is there to have the static lists built
    // by the time a floor exists.
    GetStaticClass()->Class_IncreaseInstanceCount();
    (void)GetStaticFloorList(0);
}

EMB_UserFloor::~EMB_UserFloor()
{
    // A floor that already left its list through the deletion event has nothing to unlink here.
    if (List* list = m_ListNode.Node_GetList()) list->ListBase_Unlink(&m_ListNode);
    m_DeletionHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const EMB_Embed::Text& EMB_UserFloor::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_USER_FLOOR);
}

// Null for a type outside the table, which callers must test.
EMB_UserFloor::List* EMB_UserFloor::GetStaticFloorList(int32_t appletType)
{
    static std::array<List, kListCount> lists;
    if (appletType < 0 || appletType >= kListCount) return nullptr;
    return &lists[size_t(appletType)];
}

namespace
{
// The document's "floor" section; null without one.
const JSN_Section* EmbFloorSection(JSN_Json* document)
{
    const JSN_Section::Connector* c =
        document ? document->Section_FindMember(MOS_StringTemp(u"floor")) : nullptr;
    return c ? JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
}
// Whether the section's "type" is the text "model" (case counts).
bool EmbFloorIsModel(JSN_Json* document)
{
    const JSN_Section* section = EmbFloorSection(document);
    if (!section) return false;
    const EMB_Embed::Text type =
        section->Section_GetStringOrDefault(MOS_StringTemp(u"type"), EMB_Embed::Text());
    return MOS_StringTemp(type).StringTemp_IsEqual(MOS_StringTemp(u"model"));
}
} // namespace

int32_t EMB_UserFloor::Embed_Start()
{
    // The state stays 1 when the floor is refused just below and becomes 0 once it is accepted.
    m_State = 1;
    if (!EmbFloorIsModel(Embed_GetMetaJson())) return 0;
    m_State = 0;
    EVS_Connect(NodeGetsDeleted, this, this, m_DeletionHandler,
                &EMB_UserFloor::OnNodeGetsDeletedImplementation);
    SGS_Scene* scene = Embed_GetScene();
    if (SGS_Visual* visual = Embed_GetVisual())
    {
        visual->Visual_SetGridRegistration(0);
        if (scene)
        {
            MAT_Vector3 centre{0.0f, 0.0f, 0.0f};
            scene->Scene_GetCentre(centre, 1);
            // The floor takes the scene centre's x and y but lies at height 0.
            centre.z = 0.0f;
            visual->Body_GetDynamics()->Body_SetTargetPosition(centre, 0, 0.0f);
        }
    }
    // A scene of no applet type 0 to 13 has no list: the floor stays unregistered and hidden.
    List* list = scene ? GetStaticFloorList(scene->Scene_GetAppletType()) : nullptr;
    if (!list)
    {
        if (SGS_Visual* visual = Embed_GetVisual()) visual->Member_Hide(0.0f, 0.0f);
        return 1;
    }
    // Appended before the update, which looks only at listed floors; otherwise this one would be
    // neither chosen nor hidden.
    list->ListDLL_AppendNode(&m_ListNode);
    EMB_UpdateUserFloors(scene);
    return 1;
}

// Climbs to the root of the visual graph, so a floor nested in other visuals still finds its user.
// Gives 1 if that user has MF_HITTABLE, 0 if not, and -1 when the root's owner is not a user.
int32_t EMB_UserFloor::UserFloor_GetWearerFlag()
{
    SGS_Visual* visual = Embed_GetVisual();
    SGS_VisualGraph* root = visual ? visual->Visual_GetGraph()->VisualGraph_GetRoot(0) : nullptr;
    SGS_Visual* owner = root ? root->VisualGraph_GetOwner() : nullptr;
    if (!RTTI_IsKindOf(owner, SGS_User::GetStaticClass())) return -1;
    return (owner->Member_GetFlags() & SGS_Member::MF_HITTABLE) ? 1 : 0;
}

void EMB_UserFloor::OnNodeGetsDeletedImplementation(const EVS_RecordT<>&)
{
    // Taken out first, so the update cannot choose the floor being deleted and can show another in
    // its place.
    if (List* list = m_ListNode.Node_GetList()) list->ListBase_Remove(&m_ListNode);
    EMB_UpdateUserFloors(Embed_GetScene());
}

EMB_UserFloor* EMB_FindUserFloor(SGS_Scene* scene, int32_t mode)
{
    if (!scene || mode < 0 || mode > 1) return nullptr;
    EMB_UserFloor::List* list = EMB_UserFloor::GetStaticFloorList(scene->Scene_GetAppletType());
    if (!list) return nullptr;
    EMB_UserFloor::List::Iterator it;
    for (EMB_UserFloor* floor = it.Iterator_First(*list); floor; floor = it.Iterator_Next())
    {
        if (floor->Embed_GetScene() != scene) continue;
        const int32_t flagged = floor->UserFloor_GetWearerFlag();
        if (flagged < 0) continue;
        // Mode 0 wants a flagged wearer, mode 1 an unflagged one. The first match in list order
        // wins, which is the floor registered earliest.
        if ((mode == 0) == (flagged == 1)) return floor;
    }
    return nullptr;
}

// Uses the flags as they are at the call, so a later change shows at the next one. With applet
// type 3, floor A on a flagged user and B on an unflagged one, B is shown and A hidden; once B is
// deleted, A is shown.
void EMB_UpdateUserFloors(SGS_Scene* scene)
{
    if (!scene) return;
    EMB_UserFloor::List* list = EMB_UserFloor::GetStaticFloorList(scene->Scene_GetAppletType());
    if (!list) return;
    EMB_UserFloor* chosen = nullptr;
    // With this flag set nothing is chosen, so the loop at the end hides the scene's floors.
    if (!(scene->Scene_GetFlags() & 0x2000u))
    {
        switch (scene->Scene_GetAppletType())
        {
        case 2:
            chosen = EMB_FindUserFloor(scene, 1);
            break;
        case 3:
        case 9:
            chosen = EMB_FindUserFloor(scene, 1);
            // These types prefer an unflagged wearer and fall back to a flagged one; type 2 has no
            // fallback.
            if (!chosen) chosen = EMB_FindUserFloor(scene, 0);
            break;
        case 1:
        case 8:
            chosen = EMB_FindUserFloor(scene, 0);
            break;
        default:
            break;
        }
    }
    if (chosen)
        if (SGS_Visual* visual = chosen->Embed_GetVisual()) visual->Member_Show(0.2f, 0.0f);
    EMB_UserFloor::List::Iterator it;
    for (EMB_UserFloor* floor = it.Iterator_First(*list); floor; floor = it.Iterator_Next())
    {
        if (floor == chosen || floor->Embed_GetScene() != scene) continue;
        if (SGS_Visual* visual = floor->Embed_GetVisual()) visual->Member_Hide(0.0f, 0.0f);
    }
}
