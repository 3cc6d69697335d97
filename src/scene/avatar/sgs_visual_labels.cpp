// The visual's labels (loading mark, object info label, station pointers), its placement object in
// the room's grid, and the small queries about the placed item it shows.
#include "scene/avatar/sgs_visual.h"

#include "asset/kinds/sga_visual.h"
#include "data/dab_factory.h"
#include "render/mesh/vox_grid.h"
#include "scene/ady_grid.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_label.h"
#include "scene/sgs_scene_services.h"

namespace
{
// A label is looked up and created with the same class, name and visual, so these strings act as
// lookup keys. Changing one in only one of the two calls would make the update miss the label it
// made earlier.
const char16_t* const kLabelsLabelClass = u"SGS_Label";
const char16_t* const kLabelsInfoLabelClass = u"SGS_ObjectInfoLabel";
const char16_t* const kLabelsLoadingName = u"loadinglabel";
const char16_t* const kLabelsInfoName = u"0";

// A grid object that keeps its own copy of the asset's voxel spaces: the asset frees its spaces
// when it flushes them, and the object goes with them.
class SgsLabelsGridObject : public ADY_GridObject
{
public:
    // Copies each voxel space by value and skips null entries, so positions in m_Spaces can differ
    // from those in the asset's list. The shape is set after the loop, once the list is complete.
    explicit SgsLabelsGridObject(const std::vector<std::unique_ptr<VOX_Grid>>& voxels)
    {
        for (const std::unique_ptr<VOX_Grid>& space : voxels)
            if (space) m_Spaces.push_back(*space);
        GridObject_SetShape(&m_Spaces);
    }

private:
    // The copied spaces, owned by this object and handed to the base by address. They must not be
    // moved elsewhere while the object is in use.
    Shape m_Spaces;
};

// Hands the member to its factory's deletion; the scene drops it from its lists.
void LabelsDeleteMember(SGS_Member* member)
{
    // A null member is accepted, so callers can pass a lookup result straight in. A member with no
    // owning factory is left alone.
    if (!member) return;
    DAB_Node* node = member;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        factory->Factory_DeleteNode(&node, 0, 0);
}

// Asks for the embed by T's class name and casts only once the runtime type check confirms the
// kind. A result of another kind becomes nullptr, which the callers read as the embed being
// absent.
template <class T> T* LabelsFindEmbed(EMB_Embeds* embeds)
{
    EMB_Embed* embed = EMB_CreateEmbed(embeds, T::GetStaticClass()->Class_GetName(), 0);
    return RTTI_IsKindOf(embed, T::GetStaticClass()) ? static_cast<T*>(embed) : nullptr;
}

// Returns a pointer into the scene's own grid, so callers must not delete it. A missing scene or a
// scene without a grid gives nullptr.
ADY_Grid* LabelsSceneGrid(SGS_Scene* scene)
{
    SGS_Grid* grid = scene ? scene->Scene_GetGrid() : nullptr;
    return grid ? &grid->Grid_GetPlacementGrid() : nullptr;
}
} // namespace

// ---- labels ----

int32_t SGS_Visual::Visual_UpdateLoadingLabel(int32_t mode)
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return 0;
    // The old label goes first, whatever the mode, so mode 2 rebuilds it and any other mode merely
    // removes it. For example, mode 2 on a VK_FLOOR visual deletes an existing label and returns
    // 0; only a newly started label returns 1.
    LabelsDeleteMember(scene->Scene_FindMember(MOS_StringTemp(kLabelsLabelClass), MOS_StringTemp(kLabelsLoadingName), this));
    if (mode != 2 || m_Kind == VK_VIEWER_DUMMY || m_Kind == VK_FLOOR || m_Kind == VK_ATTACHMENT ||
        m_Kind == VK_OBSTACLE)
        return 0;
    SGS_Member* member =
        scene->Scene_CreateMember(MOS_StringTemp(kLabelsLabelClass), MOS_StringTemp(kLabelsLoadingName), this);
    SGS_SceneLabel* label = SGS_SceneLabel::SceneLabel_Of(member);
    if (!label) return 0;
    label->Label_Start(SGS_SceneLabel::TYPE_LOADING, this, nullptr);
    return 1;
}

int32_t SGS_Visual::Visual_HasInfoHint()
{
    SGS_VisualItem* item = Visual_GetObjectData();
    if (!item) return 0;
    // Tested before the embeds, so an item with a DJ seat has a hint even when it has no embeds at
    // all.
    if (item->VisualItem_HasSlot(SGS_VisualItem::SLOT_DJ_SEAT)) return 1;
    EMB_Embeds* embeds = m_Embeds.Get();
    if (!embeds) return 0;
    if (EMB_Embeds_HasSlotPet(embeds)) return 1;
    if (EMB_Label* label = LabelsFindEmbed<EMB_Label>(embeds); label && !label->Label_GetText().StringMemory_IsEmpty())
        return 1;
    // Absent kinds leave null entries here, which the loop skips. One link with an action is
    // enough, whatever its position.
    EMB_Embed* const links[] = {LabelsFindEmbed<EMB_Door>(embeds), LabelsFindEmbed<EMB_WebLink>(embeds),
                                LabelsFindEmbed<EMB_Music>(embeds), LabelsFindEmbed<EMB_Video>(embeds)};
    for (EMB_Embed* link : links)
        if (link && link->Embed_HasAction()) return 1;
    return 0;
}

void SGS_Visual::Visual_UpdateInfoLabel()
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return;
    const MOS_StringTemp className(kLabelsInfoLabelClass), name(kLabelsInfoName);
    if (!Visual_HasInfoHint())
    {
        LabelsDeleteMember(scene->Scene_FindMember(className, name, this));
        return;
    }
    SGS_SceneInfoLabel* label = SGS_SceneInfoLabel::SceneInfoLabel_Of(scene->Scene_FindMember(className, name, this));
    if (!label)
    {
        label = SGS_SceneInfoLabel::SceneInfoLabel_Of(scene->Scene_CreateMember(className, name, this));
        if (!label) return;
        // Start runs only for a label created in this call; a label found from an earlier update
        // is just refreshed below.
        label->ObjectInfoLabel_Start(this);
    }
    // Reset first, because the returns below leave the icon untouched and a reused label would
    // otherwise keep its previous one.
    label->ObjectInfoLabel_SetIcon(SGS_SceneInfoLabel::ICON_NONE);
    EMB_Embeds* embeds = m_Embeds.Get();
    if (!embeds) return;
    if (EMB_Label* text = LabelsFindEmbed<EMB_Label>(embeds); text && text->Label_IsEnabled())
        label->ObjectInfoLabel_SetText(text->Label_GetText());
    // The first link kind present decides; a video only when active, then a pet slot.
    const struct
    {
        EMB_Embed* embed;
        int32_t icon;
    } links[] = {{LabelsFindEmbed<EMB_Door>(embeds), SGS_SceneInfoLabel::ICON_DOOR},
                 {LabelsFindEmbed<EMB_WebLink>(embeds), SGS_SceneInfoLabel::ICON_WEB_LINK},
                 {LabelsFindEmbed<EMB_Music>(embeds), SGS_SceneInfoLabel::ICON_MUSIC}};
    // Presence ends the search, not activity. With a door that has no action and a music embed
    // that has one, the door is met first and the icon stays ICON_NONE.
    for (const auto& link : links)
        if (link.embed)
        {
            if (link.embed->Embed_HasAction()) label->ObjectInfoLabel_SetIcon(link.icon);
            return;
        }
    // Reached only when no door, web link or music embed exists. A video without an action does
    // not block the pet slot check.
    if (EMB_Video* video = LabelsFindEmbed<EMB_Video>(embeds); video && video->Embed_HasAction())
        label->ObjectInfoLabel_SetIcon(SGS_SceneInfoLabel::ICON_VIDEO);
    else if (EMB_Embeds_HasSlotPet(embeds))
        label->ObjectInfoLabel_SetIcon(SGS_SceneInfoLabel::ICON_PET_SLOT);
}

void SGS_Visual::Visual_UpdateStationLabels()
{
    SGS_Scene* scene = Member_GetScene();
    SGS_VisualItem* item = Visual_GetObjectData();
    if (!scene || !item) return;
    // Each slot has its own label name, so an item with both seats gets two separate pointers.
    const struct
    {
        int32_t slot;
        const char16_t* name;
        uint64_t type;
    } stations[] = {
        {SGS_VisualItem::SLOT_DJ_SEAT, u"djstationpointerlabel", SGS_SceneLabel::TYPE_DJ_STATION_POINTER},
        {SGS_VisualItem::SLOT_QUIZ_SEAT, u"quizstationpointerlabel", SGS_SceneLabel::TYPE_QUIZ_STATION_POINTER},
    };
    for (const auto& station : stations)
    {
        if (!item->VisualItem_HasSlot(station.slot)) continue;
        // A label made by an earlier update is started already.
        if (scene->Scene_FindMember(MOS_StringTemp(kLabelsLabelClass), MOS_StringTemp(station.name), this)) continue;
        SGS_Member* member = scene->Scene_CreateMember(MOS_StringTemp(kLabelsLabelClass), MOS_StringTemp(station.name), this);
        if (SGS_SceneLabel* label = SGS_SceneLabel::SceneLabel_Of(member)) label->Label_Start(station.type, this, nullptr);
    }
}

// ---- grid placement ----

int32_t SGS_Visual::Visual_CanHaveGridObject() const
{
    // A visual with a parent in the graph gets no grid object of its own.
    if (m_Graph.VisualGraph_GetParent()) return 0;
    if (m_Kind == VK_AVATAR || m_Kind == VK_VIEWER_DUMMY || m_Kind == VK_ATTACHMENT) return 0;
    // The item type can only rule a visual out; one without a placed item still qualifies if its
    // kind passed.
    if (const SGS_VisualItem* item = Visual_GetObjectData())
    {
        const int32_t type = item->VisualItem_GetType();
        if (type == SGS_VisualItem::TYPE_WEAR || type == SGS_VisualItem::TYPE_SMILEY ||
            type == SGS_VisualItem::TYPE_POKE)
            return 0;
    }
    return 1;
}

void SGS_Visual::Visual_SetupGridObject()
{
    // The handler is disconnected and the old object deleted before any early return, so repeated
    // calls never stack subscriptions, and an asset without voxels leaves no stale object behind.
    m_Handlers[H_VOXELS].Handler_DisconnectAll();
    delete m_GridObject;
    m_GridObject = nullptr;
    SGA_Visual* asset = m_CurrentAsset.Get();
    const std::vector<std::unique_ptr<VOX_Grid>>* voxels = asset ? asset->Visual_GetVoxels() : nullptr;
    if (!voxels) return;
    if (!(m_VisualFlags & VF_WANTS_GRID_OBJECT) || !Visual_CanHaveGridObject())
    {
        asset->Visual_FlushVoxels();
        return;
    }
    m_GridObject = new SgsLabelsGridObject(*voxels);
    // Registration may have been requested before the object existed. The flag remembers that
    // request, and the new object joins the grid here.
    if ((m_VisualFlags & VF_GRID_REGISTERED) && !m_GridObject->GridObject_GetGrid())
        if (ADY_Grid* grid = LabelsSceneGrid(Member_GetScene()))
        {
            grid->Grid_AddObject(m_GridObject);
            m_GridObject->GridObject_SetCoordinateSystem(Body_GetWorld());
        }
    // Connected last, so the subscription is made only when there is an object for the handler to
    // drop.
    EVS_Connect(asset->VoxelGetsFlushed, asset, this, m_Handlers[H_VOXELS], &SGS_Visual::OnVoxelsFlushedImplementation);
}

// VF_GRID_REGISTERED is left as it is, so a later Visual_SetupGridObject puts the replacement
// object back into the grid.
void SGS_Visual::OnVoxelsFlushedImplementation(const EVS_RecordT<>&)
{
    delete m_GridObject;
    m_GridObject = nullptr;
    m_Handlers[H_VOXELS].Handler_DisconnectAll();
}

void SGS_Visual::Visual_SetGridRegistration(int32_t on)
{
    if (on)
    {
        // The flag is stored even without an object, for Visual_SetupGridObject to act on later.
        // An object already in a grid is not added again.
        m_VisualFlags |= VF_GRID_REGISTERED;
        if (!m_GridObject || m_GridObject->GridObject_GetGrid()) return;
        if (ADY_Grid* grid = LabelsSceneGrid(Member_GetScene())) grid->Grid_AddObject(m_GridObject);
        m_GridObject->GridObject_SetCoordinateSystem(Body_GetWorld());
        return;
    }
    // Cleared before the early return, so an object built later stays out of the grid even if
    // there was nothing to remove now.
    m_VisualFlags &= ~uint32_t(VF_GRID_REGISTERED);
    if (!m_GridObject || !m_GridObject->GridObject_GetGrid()) return;
    if (ADY_Grid* grid = LabelsSceneGrid(Member_GetScene())) grid->Grid_RemoveObject(m_GridObject);
    m_GridObject->GridObject_SetCoordinateSystem(Body_GetWorld());
}

// ---- placed-item queries ----

SGS_VisualItem* SGS_Visual::Visual_GetObjectData() const
{
    // The cast yields nullptr both for no data and for data of another class, so callers must
    // treat null as having no placed item.
    auto* source = dynamic_cast<SGS_VisualData*>(m_Data.Get());
    return source ? source->VisualData_GetItem() : nullptr;
}

int32_t SGS_Visual::Visual_IsOwnItem() const
{
    const SGS_VisualItem* item = Visual_GetObjectData();
    if (!item) return 0;
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    int32_t own = -1;
    // Nobody signed in owns nothing.
    if (!view || !view->PresenceView_GetOwnUserId(own)) return 0;
    // Reached only after the user id was read successfully, so the initial -1 is never compared.
    // With user id 12, an item owned by 12 gives 1 and one owned by 15 gives 0.
    return item->VisualItem_GetOwnerId() == own ? 1 : 0;
}

int32_t SGS_Visual::Visual_IsItemMode1() const
{
    const SGS_VisualItem* item = Visual_GetObjectData();
    // The condition groups as (item and mode equal to 1), so a visual without an item gives 0 and
    // its mode is never read.
    return item && item->VisualItem_GetMode() == 1 ? 1 : 0;
}
