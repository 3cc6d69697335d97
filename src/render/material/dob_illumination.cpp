/*
 * Moves each light between the inactive, enabled and active list of its kind, and reads a light's
 * state from the list it is in. Enabling a light also activates it when the mode allows; a full
 * active list gives up its lowest id, and a place that falls free is offered to the enabled
 * lights, starting from the highest id. Spherical lights that are activated, changed or
 * deactivated are reported to the handles, which are marked dirty or drop the light at once. A
 * handle recomputes its selection in its next refresh and files itself under the handles with or
 * without lights, so that a deactivation has to visit only the former.
 */
#include "render/material/dob_illumination.h"

#include "base/mat_matrix3.h"
#include "base/mos_static.h"
#include "platform/os_windows.h"

#include <climits>
#include <cmath>
#include <cstring>

RTTI_DEFINE_CLASS(DOB_Illumination, "DOB_Illumination", RTTI_Node)
RTTI_DEFINE_CLASS(DOB_Illumination::Handle, "DOB_Illumination::Handle", RTTI_Node)

namespace
{
using LightList = CON_ListDLL<DOB_Light>;

// The scratch array of every ranking refresh.
CON_Array1D<DOB_Illumination::Handle::LightEntry, 0>& Scratch()
{
    // All handles share this one array, so two refreshes must not overlap and no reference into it
    // may be kept after a refresh.
    static MOS_Static::Node<CON_Array1D<DOB_Illumination::Handle::LightEntry, 0>, 1> node;
    return *node.Node_GetInstance();
}

DOB_Light* First(const LightList& list)
{
    auto* n = list.ListDLL_GetFirst();
    return n ? n->Node_GetItem() : nullptr;
}
} // namespace

// ---- Handle ----

DOB_Illumination::Handle::Handle()
    : m_Placement(MAT_CoordinateSystem::GetStaticIdentity()), m_LocalBox(GEO_Box::GetStaticZero()),
      m_WorldBox(GEO_Box::GetStaticZero())
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

DOB_Illumination::Handle::~Handle()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// The handle stores no pointer to its set: both handle lists name the set as their owner, so the
// list that holds the node leads back to it. A handle outside a list has no set, and its refresh
// then gives an empty selection.
DOB_Illumination* DOB_Illumination::Handle::Handle_GetIllumination() const
{
    const CON_ListDLL<Handle>* list = m_ListNode.Node_GetList();
    return list ? static_cast<DOB_Illumination*>(list->ListDLL_GetOwner()) : nullptr;
}

// Compares squared lengths, which saves the root for lights that are out of reach. With a range of
// 10 and a radius of 2 the reach is 12: a light 13 away fails (169 > 144), one exactly 12 away
// passes. The squared distance is written before the tests, so the caller gets it even when the
// answer is 0.
int DOB_Illumination::Handle::Handle_IsLightInRange(const DOB_LightSpherical* light, float* squaredDistance) const
{
    if (!light) return 0;
    const MAT_Vector3 d = light->m_System.origin - m_Centre;
    const float squared = d.Vector3_GetLengthSquared();
    if (squaredDistance) *squaredDistance = squared;
    const float reach = light->m_MaxRange + m_Radius;
    if (squared > reach * reach) return 0;
    // The sphere test alone would accept objects behind or beside a cone, so its box must meet the
    // world box as well. The comparison is half open: a cone box that begins exactly where the
    // world box ends still counts as meeting it, one that ends exactly where the world box begins
    // does not.
    if (light->m_ConeFlag)
    {
        const GEO_Box& c = light->m_ConeBox;
        const GEO_Box& w = m_WorldBox;
        if (c.minimum.x > w.maximum.x || w.minimum.x >= c.maximum.x || c.minimum.y > w.maximum.y ||
            w.minimum.y >= c.maximum.y || c.minimum.z > w.maximum.z || w.minimum.z >= c.maximum.z)
            return 0;
    }
    return 1;
}

// The result refers to the handle's own array. It changes with the next refresh and also when one
// of its lights is deactivated, so callers should not hold on to it across changes to the set.
const CON_Array1D<DOB_LightSpherical*>& DOB_Illumination::Handle::Handle_Refresh(
    const MAT_CoordinateSystem& placement, const GEO_Box& localBox, int32_t wanted)
{
    DOB_Illumination* set = Handle_GetIllumination();
    // The inputs are compared by their bytes, so even a change from 0.0 to -0.0 leads to a new
    // selection. Everything derived below depends on this test: the world box, centre and radius
    // stay as they are until it succeeds.
    if (m_Dirty || std::memcmp(&placement, &m_Placement, sizeof placement) != 0 ||
        std::memcmp(&localBox, &m_LocalBox, sizeof localBox) != 0 || wanted != m_Wanted)
    {
        m_Dirty = 0;
        m_Placement = placement;
        m_LocalBox = localBox;
        m_Wanted = wanted;
        MAT_Vector3 corners[8];
        localBox.Box_GetTransformedCorners(corners, placement);
        m_WorldBox.Box_SetFromPoints(corners, 8);
        m_Centre = placement.CoordinateSystem_Transform((localBox.minimum + localBox.maximum) * 0.5f);
        // Takes the longer of the two corner vectors from the local origin. Half the diagonal
        // can't be longer than that, so a sphere of this radius round the box's midpoint holds the
        // local box. For the corners (-1,-1,-1) and (3,1,1) the squares are 3 and 11, which gives
        // 3.32, while half the diagonal is 2.45.
        const float a = localBox.minimum.Vector3_GetLengthSquared(), b = localBox.maximum.Vector3_GetLengthSquared();
        m_Radius = std::sqrt(a > b ? a : b);

        // Cleared ahead of the conditions, so a handle without a set, a wanted count of 0 or a
        // switched-off spherical kind ends with an empty selection and not with the previous one.
        m_Selection.Array_Clear();
        const LightList* active = set ? &set->Illumination_GetList(DOB_Light::KIND_SPHERICAL, LIST_ACTIVE) : nullptr;
        const int32_t count = active ? active->ListDLL_GetCount() : 0;
        if (count > 0 && wanted > 0 && (set->m_KindsOn & KB_SPHERICAL))
        {
            // Ranking is needed only when there are more active lights than places. Otherwise all
            // lights in range fit, and they are taken in list order, which is by id.
            if (wanted < count)
            {
                auto& entries = Scratch();
                entries.Array_Clear();
                entries.EnsureCapacity(count, 0);
                for (auto* n = active->ListDLL_GetFirst(); n; n = n->Node_GetNext())
                {
                    auto* light = static_cast<DOB_LightSpherical*>(n->Node_GetItem());
                    float squared = 0.0f;
                    if (!Handle_IsLightInRange(light, &squared)) continue;
                    // The weight is the falloff at the box's centre times the light's brightness.
                    // A light can be in range and still weigh 0: with a range of 10 and a radius
                    // of 2, one 11 away reaches the object but not its centre. Such a light is
                    // taken only if places are left after the stronger ones.
                    entries.Array_Append({light, light->LightSpherical_GetStrength(std::sqrt(squared)) *
                                                     light->m_Brightness});
                }
                // One pass over the entries for each place, so the whole array is never sorted. A
                // taken entry is marked by a null light, and the loop ends early when no entry is
                // left. The strict comparison gives ties to the earlier entry, the one with the
                // lower id. Weights 0.2, 0.9 and 0.5 with two places yield 0.9, then 0.5.
                while (m_Selection.Array_GetCount() < wanted)
                {
                    LightEntry* best = nullptr;
                    for (LightEntry& e : entries)
                        if (e.light && (!best || e.weight > best->weight)) best = &e;
                    if (!best) break;
                    m_Selection.Array_Append(best->light);
                    best->light = nullptr;
                }
                entries.Array_Clear();
            }
            else
            {
                for (auto* n = active->ListDLL_GetFirst(); n; n = n->Node_GetNext())
                {
                    auto* light = static_cast<DOB_LightSpherical*>(n->Node_GetItem());
                    if (Handle_IsLightInRange(light, nullptr)) m_Selection.Array_Append(light);
                }
            }
        }
    }
    // Runs even when nothing was recomputed. Illumination_NotifyHandles looks for a deactivated
    // light only among the handles with lights, so a handle with a selection must be in that list
    // or it would keep a pointer to a deleted light. Because the node may change lists here,
    // handles must not be refreshed while these lists are being walked by their nodes.
    if (set)
    {
        CON_ListDLL<Handle>& target =
            m_Selection.Array_GetCount() > 0 ? set->m_HandlesWithLights : set->m_HandlesWithoutLights;
        if (m_ListNode.Node_GetList() != &target) target.ListDLL_AppendNode(&m_ListNode);
    }
    return m_Selection;
}

// ---- LightGroup ----

void DOB_Illumination::LightGroup::LightGroup_Clear()
{
    for (auto& list : m_Lights) list.clear();
}

void DOB_Illumination::LightGroup::LightGroup_Append(int kind, DOB_Light* light)
{
    // The kind is used as an index without a check and must be 0 to 2. Each reference has its own
    // allocation, so its address stays the same when the vector grows or entries before it are
    // erased.
    m_Lights[kind].push_back(std::make_unique<RTTI_Reference<DOB_Light>>(light));
}

// ---- DOB_Illumination ----

DOB_Illumination::DOB_Illumination(int32_t maxAmbient, int32_t maxParallel, int32_t maxSpherical)
    : m_Maximum{maxAmbient, maxParallel, maxSpherical}
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    for (LightList& list : m_Lists) list.ListDLL_SetOwner(this);
}

// Handles go first, so the deactivations that follow find none to notify. They are deleted
// whatever their reference count, so a handle must not be used once its set is gone. The loops end
// because a deleted item leaves its list.
DOB_Illumination::~DOB_Illumination()
{
    for (CON_ListDLL<Handle>* list : {&m_HandlesWithLights, &m_HandlesWithoutLights})
        while (auto* n = list->ListDLL_GetFirst()) delete n->Node_GetItem();
    while (DOB_Light* light = First(m_Other)) Illumination_DeleteLight(light);
    // The lists of a kind come in the order inactive, enabled, active. When the active lights are
    // reached, no enabled light is left that their deactivation could promote.
    for (LightList& list : m_Lists)
        while (DOB_Light* light = First(list)) Illumination_DeleteLight(light);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Keeps the list in ascending order of id, which the choice of the light to evict or promote
// depends on. A light with a higher id than the last one is simply appended; otherwise the list is
// walked. Inserting 7 into 2, 5, 9 puts it before 9.
void DOB_Illumination::InsertSorted(LightList& list, DOB_Light* light)
{
    auto* node = &light->m_ListNode;
    if (node->Node_GetList() == &list && list.ListDLL_GetCount() == 1) return;
    // Unlinked before the last node is looked up, so that a light already in this list isn't
    // compared with itself.
    if (LightList* from = node->Node_GetList()) from->ListBase_Unlink(node);
    auto* last = list.ListDLL_GetLast();
    if (last && light->m_Id < last->Node_GetItem()->m_Id)
    {
        for (auto* n = list.ListDLL_GetFirst(); n; n = n->Node_GetNext())
            if (n->Node_GetItem()->m_Id > light->m_Id)
            {
                list.ListDLL_InsertBefore(node, n);
                return;
            }
    }
    list.ListDLL_AppendNode(node);
}

// A new light starts in the inactive list of its kind and belongs to the set. It has no effect
// until Illumination_EnableLight is called, which leaves the caller time to fill in its settings.
DOB_Light* DOB_Illumination::Illumination_CreateLight(int kind)
{
    DOB_Light* light = nullptr;
    switch (kind)
    {
    case DOB_Light::KIND_AMBIENT: light = new DOB_LightAmbient(); break;
    case DOB_Light::KIND_PARALLEL: light = new DOB_LightParallel(); break;
    case DOB_Light::KIND_SPHERICAL: light = new DOB_LightSpherical(); break;
    default: return nullptr;
    }
    InsertSorted(Illumination_GetList(kind, LIST_INACTIVE), light);
    return light;
}

DOB_LightAmbient* DOB_Illumination::Illumination_CreateAmbientLight()
{
    return static_cast<DOB_LightAmbient*>(Illumination_CreateLight(DOB_Light::KIND_AMBIENT));
}
DOB_LightParallel* DOB_Illumination::Illumination_CreateParallelLight()
{
    return static_cast<DOB_LightParallel*>(Illumination_CreateLight(DOB_Light::KIND_PARALLEL));
}
DOB_LightSpherical* DOB_Illumination::Illumination_CreateSphericalLight()
{
    return static_cast<DOB_LightSpherical*>(Illumination_CreateLight(DOB_Light::KIND_SPHERICAL));
}

// Mode 0 admits the lights without the "ar" flag. Mode 1 admits those with it and also spherical
// lights of either sort. In any other mode nothing can be activated. The light must be in the
// enabled list, so one that is already active gets 0.
int DOB_Illumination::Illumination_CanActivate(const DOB_Light* light) const
{
    if (!light || !InList(light, LIST_ENABLED)) return 0;
    const bool ar = (light->m_Flags & DOB_Light::LF_AR) != 0;
    if (m_Mode == 0) return ar ? 0 : 1;
    if (m_Mode == 1) return ar || light->Light_GetKind() == DOB_Light::KIND_SPHERICAL ? 1 : 0;
    return 0;
}

// The answer 1 means that the light is enabled, not that it is active: the mode or the maximum may
// still hold it back. A light of another set is in none of this set's lists and gets 0.
int DOB_Illumination::Illumination_EnableLight(DOB_Light* light)
{
    if (!light) return 0;
    const int kind = light->Light_GetKind();
    if (InList(light, LIST_ACTIVE)) return 1;
    if (InList(light, LIST_INACTIVE))
        InsertSorted(Illumination_GetList(kind, LIST_ENABLED), light);
    else if (!InList(light, LIST_ENABLED))
        return 0;
    if (Illumination_CanActivate(light)) Illumination_ActivateLight(light);
    return 1;
}

// Checks neither the mode nor whether the light is enabled, so the callers ask
// Illumination_CanActivate first.
int DOB_Illumination::Illumination_ActivateLight(DOB_Light* light)
{
    if (!light) return 0;
    const int kind = light->Light_GetKind();
    LightList& active = Illumination_GetList(kind, LIST_ACTIVE);
    if (light->m_ListNode.Node_GetList() == &active) return 1;
    const int32_t maximum = Illumination_GetMaximum(kind);
    // Evicting can already do the whole job. With a maximum of 1, light 1 active and light 3 just
    // enabled, deactivating 1 finds 3 as the highest enabled light and activates it in a nested
    // call. With a maximum of 0 there is no light to evict, and the count test below refuses.
    if (active.ListDLL_GetCount() >= maximum) Illumination_DeactivateLight(First(active));
    // The deactivation may have promoted this light, or another one that filled the kind again.
    if (light->m_ListNode.Node_GetList() == &active) return 1;
    if (kind >= 0 && kind <= 2 && active.ListDLL_GetCount() >= maximum) return 0;
    InsertSorted(active, light);
    // Connected only while the light is active. Changes made before that need no event, because
    // the activation itself makes the handles in range refresh.
    EVS_Connect(light->LightModified, light, this, m_Handler, &DOB_Illumination::OnLightModifiedImplementation);
    Illumination_NotifyHandles(light, 0, 0);
    return 1;
}

int DOB_Illumination::Illumination_DeactivateLight(DOB_Light* light)
{
    if (!light || !InList(light, LIST_ACTIVE)) return 0;
    const int kind = light->Light_GetKind();
    // Moved out first, so that the count below shows the free place and a nested activation
    // doesn't find the light still active.
    InsertSorted(Illumination_GetList(kind, LIST_ENABLED), light);
    light->LightModified.Event_Disconnect(&m_Handler);
    Illumination_NotifyHandles(light, 2, 0);
    if (Illumination_GetList(kind, LIST_ACTIVE).ListDLL_GetCount() < Illumination_GetMaximum(kind))
    {
        // The light itself is skipped, or it would come straight back. One promotion is enough for
        // the one free place, and the walk must stop there because the activation has changed the
        // list.
        LightList::Iterator it;
        for (DOB_Light* l = it.Iterator_Last(Illumination_GetList(kind, LIST_ENABLED)); l; l = it.Iterator_Next())
            if (l != light && Illumination_CanActivate(l))
            {
                Illumination_ActivateLight(l);
                break;
            }
    }
    return 1;
}

int DOB_Illumination::Illumination_DeleteLight(DOB_Light* light)
{
    if (!light) return 0;
    // Only lights of this set: handles of another set may still hold the light.
    if (!InList(light, LIST_INACTIVE) && !InList(light, LIST_ENABLED) && !InList(light, LIST_ACTIVE)) return 0;
    // An active light is deactivated before it is freed, which disconnects its event and takes it
    // out of the handles' selections. For a light that is only enabled the call does nothing.
    if (!InList(light, LIST_INACTIVE))
    {
        Illumination_DeactivateLight(light);
        InsertSorted(Illumination_GetList(light->Light_GetKind(), LIST_INACTIVE), light);
    }
    delete light;
    return 1;
}

int32_t DOB_Illumination::Illumination_EnableLights(LightGroup& group)
{
    int32_t count = 0;
    for (auto& list : group.m_Lights)
        for (auto& ref : list) count += Illumination_EnableLight(ref->Get());
    return count;
}

int32_t DOB_Illumination::Illumination_DeleteLights(LightGroup& group)
{
    int32_t count = 0;
    for (auto& list : group.m_Lights)
        for (auto& ref : list) count += Illumination_DeleteLight(ref->Get());
    // Null references and lights of another set add nothing to the count, but their entries are
    // dropped as well.
    group.LightGroup_Clear();
    return count;
}

void DOB_Illumination::Illumination_SetMode(int32_t mode)
{
    if (mode == m_Mode) return;
    // Set before any light is moved, because the promotion inside Illumination_DeactivateLight
    // already applies the new mode.
    m_Mode = mode;
    for (int kind = 0; kind < 3; ++kind)
    {
        // The loop body moves the current light to another list, where its node has other
        // neighbours. The walk therefore goes through an iterator and not through Node_GetNext.
        LightList::Iterator it;
        for (DOB_Light* l = it.Iterator_Last(Illumination_GetList(kind, LIST_ACTIVE)); l; l = it.Iterator_Next())
            Illumination_DeactivateLight(l);
        LightList::Iterator enabled;
        for (DOB_Light* l = enabled.Iterator_Last(Illumination_GetList(kind, LIST_ENABLED)); l;
             l = enabled.Iterator_Next())
            if (Illumination_CanActivate(l)) Illumination_ActivateLight(l);
    }
}

int DOB_Illumination::Illumination_IsKindActive(int kind) const
{
    if (kind > 2) return m_Other.ListDLL_GetCount() > 0 ? 1 : 0;
    if (kind < 0 || !(m_KindsOn & (1u << kind))) return 0;
    return Illumination_GetList(kind, LIST_ACTIVE).ListDLL_GetCount() > 0 ? 1 : 0;
}

// Works in two passes: the first creates a light for every section found, the second reads the
// sections into them. The group should hold no lights of these kinds beforehand, since earlier
// entries would take the first section indexes. The lights stay inactive until the caller enables
// them.
int32_t DOB_Illumination::Illumination_LightsFromJson(JSN_Json* document, uint32_t kindMask, LightGroup& group)
{
    if (!document) return 0;
    static const char16_t* const kTags[3] = {u"alight", u"plight", u"slight"};
    JSN_Section* root = document;
    for (int kind = 0; kind < 3; ++kind)
    {
        if (!(kindMask & (1u << kind))) continue;
        // The names run "slight", "slight1", "slight2", and the first one missing ends the kind:
        // without "slight2", a "slight3" is not found.
        for (int32_t i = 0; i < INT32_MAX && DOB_FindIndexedSection(root, kTags[kind], i); ++i)
            group.LightGroup_Append(kind, Illumination_CreateLight(kind));
    }
    int32_t total = 0;
    for (int kind = 0; kind < 3; ++kind)
    {
        if (!(kindMask & (1u << kind))) continue;
        auto& refs = group.m_Lights[kind];
        // The number is fixed here because the vector shrinks when a light fails. The section
        // index i moves on each time, the position only on success. If the second of three fails,
        // its entry is erased and section 2 is read into the light that is now at position 1.
        const int32_t created = int32_t(refs.size());
        size_t at = 0;
        for (int32_t i = 0; i < created; ++i)
        {
            DOB_Light* light = refs[at]->Get();
            if (light && light->Light_FromJson(root, i, nullptr))
            {
                ++at;
                continue;
            }
            Illumination_DeleteLight(light);
            refs.erase(refs.begin() + std::ptrdiff_t(at));
        }
        total += int32_t(refs.size());
    }
    return total;
}

// The source must be another set: copies get the highest ids and go to the end of this set's
// inactive list, so a walk over the same list would keep meeting them. The kind switches are taken
// over whole, the maxima only for the kinds in the mask.
int32_t DOB_Illumination::Illumination_CopyLightsFrom(const DOB_Illumination& source, uint32_t kindMask,
                                                      LightGroup& group)
{
    m_KindsOn = source.m_KindsOn;
    int32_t count = 0;
    for (int kind = 0; kind < 3; ++kind)
    {
        if (!(kindMask & (1u << kind))) continue;
        m_Maximum[kind] = source.m_Maximum[kind];
        group.m_Lights[kind].clear();
        for (int which : {LIST_INACTIVE, LIST_ENABLED, LIST_ACTIVE})
            for (auto* n = source.Illumination_GetList(kind, which).ListDLL_GetFirst(); n; n = n->Node_GetNext())
            {
                DOB_Light* copy = Illumination_CreateLight(kind);
                if (!copy->Light_CopySettings(n->Node_GetItem()))
                {
                    Illumination_DeleteLight(copy);
                    continue;
                }
                group.LightGroup_Append(kind, copy);
                if (which == LIST_ENABLED) Illumination_EnableLight(copy);
                ++count;
            }
    }
    return count;
}

int32_t DOB_Illumination::Illumination_CopyAndEnableLights(const DOB_Illumination& source, uint32_t kindMask,
                                                           int enable)
{
    LightGroup group;
    const int32_t count = Illumination_CopyLightsFrom(source, kindMask, group);
    // Covers every copy in the group, including those of lights that are inactive in the source.
    if (enable) Illumination_EnableLights(group);
    group.LightGroup_Clear();
    return count;
}

JSN_String& DOB_Illumination::Illumination_ToJson(JSN_String& output, int withEnvironment) const
{
    JSN_Json document;
    if (withEnvironment)
        document.Section_GetSection(u"env", 1)->Section_GetValue(u"type", 1)->Value_SetString(u"plane");
    for (int kind = 0; kind < 3; ++kind)
    {
        // Counted for each kind without gaps, as Illumination_LightsFromJson stops at the first
        // missing index.
        int32_t index = 0;
        for (auto* n = Illumination_GetList(kind, LIST_ACTIVE).ListDLL_GetFirst(); n; n = n->Node_GetNext())
            n->Node_GetItem()->Light_ToJson(&document, index++);
    }
    output = document.Json_WriteToString(1);
    return output;
}

int32_t DOB_Illumination::Illumination_UpdateParallelDirections(const MAT_CoordinateSystem& reference, int fixed,
                                                               int keep)
{
    int32_t visited = 0;
    for (auto* n = Illumination_GetList(DOB_Light::KIND_PARALLEL, LIST_ACTIVE).ListDLL_GetFirst(); n;
         n = n->Node_GetNext())
    {
        ++visited;
        auto* light = static_cast<DOB_LightParallel*>(n->Node_GetItem());
        // Mode 0 uses the light's own direction, mode 2 leaves the world direction alone, mode 3
        // behaves like 0 if fixed is set, and mode 4 keeps the present world direction if keep is
        // set. The remaining cases, mode 1 among them, are turned by the axes of the reference.
        // Lights in mode 2 are counted in the result too.
        const int32_t mode = light->m_RotationMode;
        if (mode == 2) continue;
        MAT_Vector3 candidate;
        if (mode == 0 || (mode == 3 && fixed))
            candidate = light->m_Direction;
        else if (mode == 4 && keep)
            candidate = light->m_WorldDirection;
        else
            candidate = reference.axes.Matrix3_Transform(light->m_Direction);
        light->LightParallel_SetWorldDirection(candidate);
    }
    return visited;
}

DOB_Illumination::Handle* DOB_Illumination::Illumination_CreateHandle()
{
    auto* handle = new Handle();
    // A new handle isn't dirty, but its wanted count of -1 differs from any real count, so the
    // first refresh does the full work.
    m_HandlesWithoutLights.ListDLL_AppendNode(&handle->m_ListNode);
    return handle;
}

int DOB_Illumination::Illumination_ReleaseHandle(Handle* handle)
{
    if (!handle) return 0;
    if (handle->Node_GetReferenceCount() == 1) delete handle;
    return 1;
}

void DOB_Illumination::OnLightModifiedImplementation(const EVS_RecordT<uint32_t>& record)
{
    auto* light = static_cast<DOB_Light*>(record.m_Event->Event_GetSender());
    Illumination_NotifyHandles(light, 1, record.Arg<0>());
}

void DOB_Illumination::Illumination_NotifyHandles(DOB_Light* light, int reason, uint32_t flags)
{
    if (!light || light->Light_GetKind() != DOB_Light::KIND_SPHERICAL) return;
    auto* spherical = static_cast<DOB_LightSpherical*>(light);
    if (reason == 0 || (reason == 1 && (flags & DOB_Light::MF_GEOMETRY)))
    {
        for (CON_ListDLL<Handle>* list : {&m_HandlesWithLights, &m_HandlesWithoutLights})
            for (auto* n = list->ListDLL_GetFirst(); n; n = n->Node_GetNext())
            {
                Handle* h = n->Node_GetItem();
                // The test uses the centre and radius of the last refresh. That is enough, because
                // a handle whose placement or box has changed since then refreshes anyway.
                if (h->m_Dirty == 0) h->m_Dirty = h->Handle_IsLightInRange(spherical, nullptr);
            }
    }
    else if (reason == 2)
    {
        CON_ListDLL<Handle>::Iterator it;
        for (Handle* h = it.Iterator_First(m_HandlesWithLights); h; h = it.Iterator_Next())
        {
            auto& selection = h->m_Selection;
            for (int32_t i = 0; i < selection.Array_GetCount(); ++i)
                if (selection[i] == spherical)
                {
                    // The last entry fills the gap, so the order by strength is not kept: removing
                    // A from A, B, C leaves C, B. A light occurs once at most, hence the break.
                    selection[i] = selection[selection.Array_GetCount() - 1];
                    selection.Resize(selection.Array_GetCount() - 1, selection.Array_GetCount() - 1);
                    break;
                }
            if (selection.Array_GetCount() == 0) m_HandlesWithoutLights.ListDLL_AppendNode(&h->m_ListNode);
        }
    }
}

// ---- the default light set ----

namespace
{
MAT_Angle Wrapped(float radians)
{
    MAT_Angle a;
    a.Angle_Set(MAT_WrapAngle(radians));
    return a;
}

void AddPair(DOB_Illumination& set, uint32_t ambientFlags, const MAT_Vector3& ambient, uint32_t parallelFlags,
             const MAT_Vector3& front, const MAT_Vector3& back, float heading, float pitch, int32_t mode)
{
    DOB_LightAmbient* a = set.Illumination_CreateAmbientLight();
    a->m_Flags = ambientFlags;
    a->m_Color = ambient;
    DOB_LightParallel* p = set.Illumination_CreateParallelLight();
    p->m_Flags = parallelFlags;
    p->LightParallel_SetColor(front, 0);
    p->LightParallel_SetColor(back, 1);
    p->LightParallel_SetDirection(Wrapped(heading), Wrapped(pitch), mode);
    // Enabled last, since the flags decide whether the mode admits the light.
    set.Illumination_EnableLight(a);
    set.Illumination_EnableLight(p);
}
} // namespace

DOB_Illumination* DOB_GetDefaultIllumination()
{
    static MOS_Static::Node<DOB_Illumination, 1> node;
    return node.Node_GetInstance(
        [](DOB_Illumination* set)
        {
            new (set) DOB_Illumination(1, 1, INT32_MAX);
            OS_Windows* os = OS_GetInstance();
            const bool viewer = os && os->OS_GetCommandLine().CommandLine_HasParameter(u"-viewer");
            const uint32_t shadow = DOB_Light::LF_SHADOW, ar = DOB_Light::LF_AR;
            // The set starts in mode 0, so this pair with the "ar" flag waits in the enabled lists
            // while the second pair is active. Mode 1 exchanges them.
            AddPair(*set, ar, {0.4f, 0.4f, 0.5f}, shadow | ar, {0.6f, 0.6f, 0.5f}, {0.0f, 0.0f, 0.0f},
                    MAT_DegToRad(-40.0f), MAT_DegToRad(-45.0f), 4);
            // The viewer's angles are given in degrees and converted; the other pair's are already
            // radians, about -21.7 and -30.8 degrees.
            if (viewer)
                AddPair(*set, 0, {0.65f, 0.65f, 0.65f}, shadow, {0.75f, 0.75f, 0.75f}, {-0.55f, -0.55f, -0.55f},
                        MAT_DegToRad(-67.0f), MAT_DegToRad(-45.0f), 3);
            else
                AddPair(*set, 0, {0.62172f, 0.61974f, 0.66f}, shadow, {0.597f, 0.534912f, 0.57909f},
                        {0.44863f, 0.493f, 0.489056f}, -0.379f, -0.538f, 3);
        });
}

// Counts in id order, so the position of a light shifts when one with a lower id enters or leaves
// the list.
DOB_Light* DOB_Illumination::Illumination_GetLight(int32_t n, int kind, int list)
{
    if (n < 0) return nullptr;
    CON_ListDLL<DOB_Light>& lights = Illumination_GetList(kind, list);
    int32_t i = 0;
    for (auto* node = lights.ListDLL_GetFirst(); node; node = node->Node_GetNext(), ++i)
        if (i == n) return node->Node_GetItem();
    return nullptr;
}
