/*
 * Keeps the set of selected visuals, moves them together and records each change for undo and
 * redo. Selected visuals sit in slots with a rising order number; the newest one is the picked
 * visual, which leads a move while the others follow from their stored start transforms. A commit
 * corrects the placements, records them and queues them by item id until they are flushed to the
 * room. Undo and redo replay recorded steps through the same select and clear calls, with
 * recording suppressed. Guards around changes nest, and the outermost reports a changed pick once
 * at its end.
 */
#include "asset/kinds/sga_visual.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/embeds/emb_animation.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/sgs_scene.h"

#include <cmath>
#include <string>

RTTI_DEFINE_CLASS(SGS_NavigationEdit::VisualSet, "VisualSet", RTTI_Node)

namespace
{
// Nesting of the change guards, shared by every selection set.
int32_t g_VisualSetGuardDepth = 0;

// Room corrections of at most about a millionth on each axis count as none.
constexpr float kVisualSetZero = 1.0f / 1048576.0f;

// Indexed by colour mode, so the order of the entries must follow the CM_ values; VisualSet_Colour
// turns away modes outside 0 to 4.
const PIG_Color::RGBA_F32 kVisualSetColors[5] = {
    {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 1.0f, 1.0f},
    {1.0f, 0.0f, 0.0f, 0.7f}, {0.0f, 0.5f, 0.5f, 0.9f},
};

// Returns -1 for a visual without item data, an id that VisualSet_SendItemMove does not pass on to
// a room.
int32_t VisualSetItemIdOf(SGS_Visual* visual)
{
    auto* data = visual ? dynamic_cast<SGS_VisualData*>(visual->Visual_GetDataNode()) : nullptr;
    return data ? data->VisualData_GetId() : -1;
}

bool VisualSetIsZero(const MAT_Vector3& v)
{
    return std::fabs(v.x) <= kVisualSetZero && std::fabs(v.y) <= kVisualSetZero &&
           std::fabs(v.z) <= kVisualSetZero;
}
} // namespace

// ---- undo history ----

void SGS_NavigationEdit::UndoHistory::UndoHistory_BeginStep(int32_t kind)
{
    // Suppression is a counter, so suppressed stretches can nest. While it is above 0, beginning,
    // ending and recording do nothing.
    if (suppression > 0) return;
    pendingKind = kind;
    recording = 1;
}

void SGS_NavigationEdit::UndoHistory::UndoHistory_EndStep()
{
    if (suppression > 0) return;
    recording = 0;
}

void SGS_NavigationEdit::UndoHistory::UndoHistory_Record(SGS_Visual* visual,
                                                         const MAT_CoordinateSystem& before,
                                                         const MAT_CoordinateSystem& after)
{
    if (suppression > 0 || recording != 1) return;
    // A new record cuts off everything that could still be redone: with 5 records and position 3,
    // the last two go, the new one becomes the fourth and position is 4.
    records.resize(static_cast<size_t>(position));
    auto record = std::make_unique<UndoRecord>();
    record->kind = pendingKind;
    record->visual.Reference_Assign(visual);
    record->before = before;
    record->after = after;
    records.push_back(std::move(record));
    position = UndoHistory_GetEnd();
    // Only the first record of a step carries its kind and the rest get 0. Undo and redo find the
    // bounds of a step by this.
    pendingKind = 0;
}

// Drops records whose visual is gone, so that undo and redo never meet a step without anything
// left to act on.
void SGS_NavigationEdit::UndoHistory::UndoHistory_Purge()
{
    for (size_t i = 0; i < records.size();)
    {
        if (records[i]->visual.Get())
        {
            ++i;
            continue;
        }
        // When the head of a step goes, its kind passes to the next record of that step. Otherwise
        // the rest would be taken for part of the step before.
        if (records[i]->kind != 0 && i + 1 < records.size() && records[i + 1]->kind == 0)
            records[i + 1]->kind = records[i]->kind;
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
        // Records before the position move down by one, so the position moves with them and still
        // separates undo from redo.
        if (static_cast<int32_t>(i) < position) --position;
    }
    if (position > UndoHistory_GetEnd()) position = UndoHistory_GetEnd();
}

void SGS_NavigationEdit::UndoHistory::UndoHistory_Take(int32_t which, int32_t first, int32_t count,
                                                       std::vector<TakenRecord>* out)
{
    if (!out) return;
    for (int32_t i = first; i < first + count && i < UndoHistory_GetEnd(); ++i)
    {
        const UndoRecord& record = *records[static_cast<size_t>(i)];
        out->push_back({record.visual.Get(), which == 0 ? record.before : record.after});
    }
}

// Without out this merely tells the kind of the step that undo would take; with out it hands over
// the records and moves the position back. For kinds move, 0, 0 and position 3 it walks back to
// index 0, takes three records and leaves position 0.
int32_t SGS_NavigationEdit::UndoHistory::UndoHistory_GetLastUndoKind(std::vector<TakenRecord>* out)
{
    UndoHistory_Purge();
    if (position <= 0) return STEP_NONE;
    int32_t start = position - 1;
    while (start >= 0 && records[static_cast<size_t>(start)]->kind == 0) --start;
    if (start < 0) return STEP_NONE;
    const int32_t kind = records[static_cast<size_t>(start)]->kind;
    if (out)
    {
        UndoHistory_Take(0, start, position - start, out);
        position = start;
    }
    return kind;
}

// The counterpart for redo: position must stand on the head of a step, and the step reaches up to
// the next record whose kind is not 0. Here too a null out changes nothing but the purge.
int32_t SGS_NavigationEdit::UndoHistory::UndoHistory_GetNextRedoKind(std::vector<TakenRecord>* out)
{
    UndoHistory_Purge();
    if (position >= UndoHistory_GetEnd()) return STEP_NONE;
    const int32_t kind = records[static_cast<size_t>(position)]->kind;
    if (kind == 0) return STEP_NONE;
    if (out)
    {
        int32_t next = position + 1;
        while (next < UndoHistory_GetEnd() && records[static_cast<size_t>(next)]->kind == 0) ++next;
        UndoHistory_Take(1, position, next - position, out);
        position = next;
    }
    return kind;
}

// ---- change guard ----

SGS_NavigationEdit::VisualSet::Guard::Guard(VisualSet* set) : m_Set(set)
{
    // Just the outermost guard remembers the pick, so a chain of nested changes is judged by its
    // beginning and end.
    if (g_VisualSetGuardDepth <= 0)
    {
        m_Outermost = true;
        m_Before.Reference_Assign(set->VisualSet_GetPickedVisual());
    }
    ++g_VisualSetGuardDepth;
}

SGS_NavigationEdit::VisualSet::Guard::~Guard()
{
    // Lowered before the event is fired, so a handler that changes the selection opens an
    // outermost guard of its own and its change is reported too.
    --g_VisualSetGuardDepth;
    if (g_VisualSetGuardDepth > 0 || !m_Outermost) return;
    SGS_Visual* now = m_Set->VisualSet_GetPickedVisual();
    if (now != m_Before.Get() && m_Set->PickedVisualChanged.Event_GetHandlerCount() > 0)
        m_Set->PickedVisualChanged.Event_Fire(now);
}

// ---- the set ----

SGS_NavigationEdit::VisualSet::VisualSet(SGS_NavigationEdit* owner, UndoHistory* history) : m_History(history)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Owner.Reference_Assign(owner);
}

SGS_NavigationEdit::VisualSet::~VisualSet()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// The newest filled slot is the pick only if no number was given out after it. With orders 0, 1, 2
// and counter 3, slot 2 is picked; once that is deselected, the best order is 1, and 1 + 1 is not
// 3, so nothing is picked although two visuals stay selected.
int32_t SGS_NavigationEdit::VisualSet::VisualSet_FindPicked() const
{
    int32_t best = -1;
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (m_Slots[i]->visual.Get() &&
            (best < 0 || m_Slots[i]->order > m_Slots[static_cast<size_t>(best)]->order))
            best = static_cast<int32_t>(i);
    if (best < 0 || m_Slots[static_cast<size_t>(best)]->order + 1 != m_Counter) return -1;
    return best;
}

SGS_Visual* SGS_NavigationEdit::VisualSet::VisualSet_GetPickedVisual() const
{
    const int32_t slot = VisualSet_FindPicked();
    return slot < 0 ? nullptr : m_Slots[static_cast<size_t>(slot)]->visual.Get();
}

int32_t SGS_NavigationEdit::VisualSet::VisualSet_CountVisuals() const
{
    int32_t count = 0;
    for (const auto& slot : m_Slots) count += slot->visual.Get() ? 1 : 0;
    return count;
}

int32_t SGS_NavigationEdit::VisualSet::VisualSet_IsSelected(const SGS_Visual* visual) const
{
    // Emptied slots hold null, so a null visual would otherwise match one and count as selected.
    if (!visual) return 0;
    for (const auto& slot : m_Slots)
        if (slot->visual.Get() == visual) return 1;
    return 0;
}

// Comes in slot order, which can differ from the order of selection because emptied slots are
// filled again.
std::vector<SGS_Visual*> SGS_NavigationEdit::VisualSet::VisualSet_GetVisuals() const
{
    std::vector<SGS_Visual*> out;
    for (const auto& slot : m_Slots)
        if (SGS_Visual* visual = slot->visual.Get()) out.push_back(visual);
    return out;
}

void SGS_NavigationEdit::VisualSet::VisualSet_Colour(SGS_Visual* visual, int32_t mode) const
{
    if (!visual || mode < 0 || mode > 4) return;
    const SGS_NavigationEdit* owner = m_Owner.Get();
    // Selected members of a group get their own colour, so callers ask for CM_SELECTED without
    // checking for groups.
    if (mode == CM_SELECTED && owner && owner->NavigationEdit_GetGroupIdOf(visual) > 0) mode = CM_GROUPED;
    visual->Member_SetColor(kVisualSetColors[mode], 0);
}

void SGS_NavigationEdit::VisualSet::VisualSet_SetItemColor(int32_t slot, int32_t mode)
{
    if (slot < 0 || slot >= static_cast<int32_t>(m_Slots.size())) return;
    VisualSet_Colour(m_Slots[static_cast<size_t>(slot)]->visual.Get(), mode);
}

void SGS_NavigationEdit::VisualSet::VisualSet_SetColorMode(int32_t mode)
{
    // Blocked is shown but not stored, so the mode to return to is still known when the selection
    // fits again.
    if (mode != CM_BLOCKED) m_ColorMode = mode;
    for (size_t i = 0; i < m_Slots.size(); ++i) VisualSet_SetItemColor(static_cast<int32_t>(i), mode);
}

void SGS_NavigationEdit::VisualSet::VisualSet_StoreStartTransforms()
{
    for (auto& slot : m_Slots)
        if (SGS_Visual* visual = slot->visual.Get()) slot->start = visual->Body_GetCoordinateSystem(0);
}

// Records the current selection as one step, with extra put last whether or not it was selected.
// VisualSet_UndoRedo relies on that last place. Selection steps need no transforms, hence the
// identities.
void SGS_NavigationEdit::VisualSet::VisualSet_RecordAll(int32_t kind, SGS_Visual* extra)
{
    const MAT_CoordinateSystem& identity = MAT_CoordinateSystem::GetStaticIdentity();
    m_History->UndoHistory_BeginStep(kind);
    for (const auto& slot : m_Slots)
        if (SGS_Visual* visual = slot->visual.Get(); visual && visual != extra)
            m_History->UndoHistory_Record(visual, identity, identity);
    if (extra) m_History->UndoHistory_Record(extra, identity, identity);
    m_History->UndoHistory_EndStep();
}

// Clears as part of a larger change that has its own undo step, so no separate clear step appears.
void SGS_NavigationEdit::VisualSet::VisualSet_ClearSuppressed()
{
    ++m_History->suppression;
    VisualSet_Clear();
    --m_History->suppression;
}

// Adds a visual, or selects it alone when exclusive is set, and makes it the pick in either case.
// Selecting again what is already selected, or alone what is already alone, renews the pick
// without an undo step.
int32_t SGS_NavigationEdit::VisualSet::VisualSet_Select(SGS_Visual* visual, int32_t exclusive)
{
    if (!visual) return 0;
    Guard guard(this);
    const bool selected = VisualSet_IsSelected(visual) != 0;
    bool record = true;
    if (selected && !exclusive)
        record = false;
    else if (selected && VisualSet_CountVisuals() == 1)
    {
        VisualSet_ClearSuppressed();
        record = false;
    }
    if (record)
    {
        // Recorded before clearing, as the record is read from the slots that the clearing
        // empties.
        VisualSet_RecordAll(exclusive ? STEP_SELECT_ALONE : STEP_ADD, visual);
        if (exclusive) VisualSet_ClearSuppressed();
    }
    Slot* target = nullptr;
    // The visual's own slot comes first, so it can't be held twice; then an emptied one, and only
    // then a new one.
    for (auto& slot : m_Slots)
        if (slot->visual.Get() == visual) target = slot.get();
    for (size_t i = 0; !target && i < m_Slots.size(); ++i)
        if (!m_Slots[i]->visual.Get()) target = m_Slots[i].get();
    if (!target)
    {
        m_Slots.push_back(std::make_unique<Slot>());
        target = m_Slots.back().get();
    }
    // Taking the counter's value and raising it is what makes this visual the pick.
    target->order = m_Counter++;
    target->visual.Reference_Assign(visual);
    target->itemId = VisualSetItemIdOf(visual);
    VisualSet_Colour(visual, m_ColorMode);
    if (EMB_Animation* animation = visual->Visual_GetAnimationEmbed()) animation->Animation_SetFrozen(1);
    // Refreshes the starts of the whole selection, so a later move keeps the distances as they are
    // now.
    VisualSet_StoreStartTransforms();
    return 1;
}

int32_t SGS_NavigationEdit::VisualSet::VisualSet_Deselect(SGS_Visual* visual)
{
    if (!VisualSet_IsSelected(visual)) return 0;
    Guard guard(this);
    const MAT_CoordinateSystem& identity = MAT_CoordinateSystem::GetStaticIdentity();
    m_History->UndoHistory_BeginStep(STEP_DESELECT);
    for (auto& slot : m_Slots)
    {
        SGS_Visual* held = slot->visual.Get();
        if (!held) continue;
        // Each held visual is recorded, including the one being removed, which is recorded once
        // more at the end. Removing B from A, B, C gives A, B, C, B: undo selects the first three,
        // and redo then deselects the last.
        m_History->UndoHistory_Record(held, identity, identity);
        if (held == visual)
        {
            VisualSet_Colour(held, CM_NONE);
            slot->visual.Reference_Assign(nullptr);
        }
    }
    m_History->UndoHistory_Record(visual, identity, identity);
    m_History->UndoHistory_EndStep();
    return 1;
}

void SGS_NavigationEdit::VisualSet::VisualSet_Clear()
{
    Guard guard(this);
    const MAT_CoordinateSystem& identity = MAT_CoordinateSystem::GetStaticIdentity();
    // Recorded while the slots are still filled. An empty selection writes no record and so leaves
    // no step to undo.
    m_History->UndoHistory_BeginStep(STEP_CLEAR);
    for (const auto& slot : m_Slots)
        if (SGS_Visual* visual = slot->visual.Get())
            m_History->UndoHistory_Record(visual, identity, identity);
    m_History->UndoHistory_EndStep();
    for (auto& slot : m_Slots)
    {
        VisualSet_Colour(slot->visual.Get(), CM_NONE);
        slot->visual.Reference_Assign(nullptr);
    }
    m_Slots.clear();
    // Numbering starts again at 0 together with the empty slot list, so old order numbers can't be
    // mistaken for newer ones.
    m_Counter = 0;
}

// Takes floors out of the selection without an undo record and tells how many there were. The
// slots stay, empty, for the next selection.
int32_t SGS_NavigationEdit::VisualSet::VisualSet_ReleaseFloors()
{
    Guard guard(this);
    int32_t removed = 0;
    for (auto& slot : m_Slots)
    {
        SGS_Visual* visual = slot->visual.Get();
        if (!visual || visual->Visual_GetKind() != SGS_Visual::VK_FLOOR) continue;
        VisualSet_Colour(visual, CM_NONE);
        slot->visual.Reference_Assign(nullptr);
        ++removed;
    }
    return removed;
}

// ---- keeping inside the room, drags and commits ----

int32_t SGS_NavigationEdit::VisualSet::VisualSet_KeepInsideRoom()
{
    // Gathers the correction that each flagged visual needs, then shifts the flagged visuals by
    // one common offset so that they keep their arrangement. Returns 0 when no correction was
    // needed.
    MAT_Vector3 low{0.0f, 0.0f, 0.0f};
    MAT_Vector3 high{0.0f, 0.0f, 0.0f};
    MAT_Vector3 last{0.0f, 0.0f, 0.0f};
    std::vector<Slot*> moved;
    for (auto& slot : m_Slots)
    {
        SGS_Visual* visual = slot->visual.Get();
        const SGA_Visual* asset = visual ? visual->Visual_GetCurrentAsset() : nullptr;
        if (!asset || !(asset->Visual_GetVisualFlags() & 0x40)) continue;
        // Remembered before the room check, because the common shift is added to this uncorrected
        // place.
        slot->current = visual->Body_GetCoordinateSystem(0).origin;
        MAT_Vector3 offset{0.0f, 0.0f, 0.0f};
        if (!visual->Visual_KeepInsideRoom(1, &offset)) continue;
        moved.push_back(slot.get());
        last = offset;
        low = {std::min(low.x, offset.x), std::min(low.y, offset.y), std::min(low.z, offset.z)};
        high = {std::max(high.x, offset.x), std::max(high.y, offset.y), std::max(high.z, offset.z)};
    }
    if (m_Slots.size() == 1) return VisualSetIsZero(last) ? 0 : 1;
    // On each axis a negative correction wins over a positive one: x offsets of -0.2 and 0.3 give
    // -0.2, and 0.3 applies only if none is negative.
    const MAT_Vector3 combined{low.x != 0.0f ? low.x : high.x, low.y != 0.0f ? low.y : high.y,
                               low.z != 0.0f ? low.z : high.z};
    if (VisualSetIsZero(combined)) return 0;
    for (auto& slot : m_Slots)
    {
        SGS_Visual* visual = slot->visual.Get();
        const SGA_Visual* asset = visual ? visual->Visual_GetCurrentAsset() : nullptr;
        if (!asset || !(asset->Visual_GetVisualFlags() & 0x40)) continue;
        visual->Body_GetDynamics()->Body_SetTargetPosition(slot->current + combined, 0, 0.0f);
        // If a visual still does not fit after the common shift, the flagged ones all return to
        // their start transforms. The loop then ends, as going on would shift the later ones
        // again.
        if (!visual->Visual_KeepInsideRoom(0, nullptr)) continue;
        for (auto& back : m_Slots)
        {
            SGS_Visual* other = back->visual.Get();
            const SGA_Visual* otherAsset = other ? other->Visual_GetCurrentAsset() : nullptr;
            if (!otherAsset || !(otherAsset->Visual_GetVisualFlags() & 0x40)) continue;
            other->Body_GetDynamics()->Body_SetTargetCoordinateSystem(back->start, 0, 0.0f);
            other->Visual_KeepInsideRoom(1, nullptr);
        }
        break;
    }
    return 1;
}

// Places the pick and carries the rest of the selection along rigidly. A null position or rotation
// keeps the pick's present one. Returns 0 without a pick, as there is nothing to lead the move.
int32_t SGS_NavigationEdit::VisualSet::VisualSet_ApplyToSelection(const MAT_Vector3* position,
                                                                  const MAT_Matrix3* rotation)
{
    const int32_t pickedSlot = VisualSet_FindPicked();
    if (pickedSlot < 0) return 0;
    Slot& picked = *m_Slots[static_cast<size_t>(pickedSlot)];
    SGS_Visual* main = picked.visual.Get();
    MAT_CoordinateSystem placement = main->Body_GetCoordinateSystem(0);
    if (position) placement.origin = *position;
    if (rotation) placement.axes = *rotation;
    if (position || rotation) main->Body_GetDynamics()->Body_SetTargetCoordinateSystem(placement, 0, 0.0f);
    const MAT_CoordinateSystem inverse = picked.start.CoordinateSystem_GetInverse();
    bool blocked = main->Visual_KeepInsideRoom(0, nullptr) != 0;
    for (auto& slot : m_Slots)
    {
        SGS_Visual* visual = slot->visual.Get();
        if (!visual || slot.get() == &picked) continue;
        // Place relative to the pick at the start of the drag. With the pick going from x 1 to 5,
        // a visual that started at 3 is 2 away and lands at 7. Working from the starts keeps
        // errors from adding up over many steps.
        const MAT_CoordinateSystem relative = inverse.CoordinateSystem_Multiply(slot->start);
        visual->Body_GetDynamics()->Body_SetTargetCoordinateSystem(
            placement.CoordinateSystem_Multiply(relative), 0, 0.0f);
        if (!blocked) blocked = visual->Visual_KeepInsideRoom(0, nullptr) != 0;
    }
    const int32_t stored = m_ColorMode;
    // A selection that does not fit is just coloured here; the correction waits for
    // VisualSet_CommitMove. The stored mode brings the normal colour back.
    VisualSet_SetColorMode(blocked ? CM_BLOCKED : stored);
    return 1;
}

int32_t SGS_NavigationEdit::VisualSet::VisualSet_CommitMove(DAB_Node* room)
{
    // Comes first, so that the undo records and the queued moves below hold the corrected
    // placements.
    VisualSet_KeepInsideRoom();
    VisualSet_SetColorMode(m_ColorMode);
    m_History->UndoHistory_BeginStep(STEP_MOVE);
    for (const auto& slot : m_Slots)
        if (SGS_Visual* visual = slot->visual.Get())
            m_History->UndoHistory_Record(visual, slot->start, visual->Body_GetCoordinateSystem(0));
    m_History->UndoHistory_EndStep();
    // The undo step covers the whole selection, but only editable visuals are sent to the room.
    for (const auto& slot : m_Slots)
        if (SGS_Visual* visual = slot->visual.Get(); visual && NavigationEdit_IsEditable(visual))
            VisualSet_QueueServerMove(slot->itemId, visual->Body_GetCoordinateSystem(0));
    return VisualSet_FlushServerMoves(room);
}

// Holds one move per item: a later placement replaces the waiting one, so the room gets just the
// last.
void SGS_NavigationEdit::VisualSet::VisualSet_QueueServerMove(int32_t itemId,
                                                              const MAT_CoordinateSystem& placement)
{
    for (ServerMove& move : m_ServerMoves)
        if (move.itemId == itemId)
        {
            move.placement = placement;
            return;
        }
    m_ServerMoves.push_back({itemId, placement});
}

int32_t SGS_NavigationEdit::VisualSet::VisualSet_FlushServerMoves(DAB_Node* room)
{
    // Without a room the queue is kept for a later flush.
    if (!room) return 0;
    std::vector<ServerMove> moves;
    // Emptied before sending, so a move that is queued in the meantime waits for the next flush
    // and does not disturb this loop.
    moves.swap(m_ServerMoves);
    SGS_NavigationEdit* owner = m_Owner.Get();
    SGS_Scene* scene = owner ? owner->Member_GetScene() : nullptr;
    for (const ServerMove& move : moves)
    {
        SGS_Visual* visual = nullptr;
        if (scene)
        {
            // Members are named by their item id in decimal. The digits are plain ASCII, so
            // widening each character gives the UTF-16 name.
            const std::string id = std::to_string(move.itemId);
            const std::u16string name(id.begin(), id.end());
            const MOS_StringTemp key(name.data(), static_cast<int32_t>(name.size()));
            visual = scene->FindMember<SGS_Visual>(key);
            if (!visual) visual = scene->FindMember<SGS_User>(key);
        }
        // A visual that was not found is passed as null; its move is still handed to the owner by
        // item id.
        VisualSet_SendItemMove(visual, move.placement, kMoveDuration, room, move.itemId);
    }
    return static_cast<int32_t>(moves.size());
}

void SGS_NavigationEdit::VisualSet::VisualSet_SendItemMove(SGS_Visual* visual,
                                                           const MAT_CoordinateSystem& placement,
                                                           float duration, DAB_Node* room, int32_t itemId)
{
    // Without a room the placement is only shown, and the owner gets no pending move.
    if (!room)
    {
        if (visual) visual->Body_GetDynamics()->Body_SetTargetCoordinateSystem(placement, 0, duration);
        return;
    }
    SGS_NavigationEdit* owner = m_Owner.Get();
    if (itemId < 0 || !owner) return;
    if (SGS_VisualItem* item = visual ? visual->Visual_GetObjectData() : nullptr)
    {
        item->VisualItem_SetCoordinateSystem(placement);
        visual->Body_GetDynamics()->Body_SetTargetCoordinateSystem(placement, 0, duration);
    }
    owner->NavigationEdit_QueuePendingMove(itemId, placement);
}

// ---- undo and redo ----

void SGS_NavigationEdit::VisualSet::VisualSet_UndoRedo(DAB_Node* room, int32_t direction)
{
    RTTI_Reference<VisualSet> alive(this);
    {
        Guard guard(this);
        std::vector<TakenRecord> taken;
        // Taking the step also moves the history position, so the replay below must not record
        // anything.
        const int32_t kind = direction ? m_History->UndoHistory_GetNextRedoKind(&taken)
                                       : m_History->UndoHistory_GetLastUndoKind(&taken);
        ++m_History->suppression;
        // The other kinds rebuild the selection from nothing. Group steps act on the selection as
        // it stands, so it is kept.
        if (kind != STEP_GROUP && kind != STEP_UNGROUP) VisualSet_Clear();
        const size_t n = taken.size();
        auto selectFirst = [&](size_t count)
        {
            for (size_t i = 0; i < count && i < n; ++i) VisualSet_Select(taken[i].visual, 0);
        };
        switch (kind)
        {
        case STEP_ADD:
            // The added visual is the last record: undo selects all but that one, redo selects
            // them all.
            selectFirst(direction ? n : (n ? n - 1 : 0));
            break;
        case STEP_SELECT_ALONE:
            // Redo selects the last record alone; undo brings back those recorded before it.
            if (direction && n)
                VisualSet_Select(taken[n - 1].visual, 0);
            else
                selectFirst(n ? n - 1 : 0);
            break;
        case STEP_DESELECT:
            selectFirst(n ? n - 1 : 0);
            if (direction && n) VisualSet_Deselect(taken[n - 1].visual);
            break;
        case STEP_CLEAR:
            // Redoing a clear needs nothing more, as the selection was emptied above.
            if (!direction) selectFirst(n);
            break;
        case STEP_MOVE:
            // The records already hold the old placement for undo or the new one for redo. The
            // moves are queued in the loop and sent together after it.
            for (const TakenRecord& record : taken)
            {
                if (!record.visual || !record.visual->Visual_GetDataNode()) continue;
                if (NavigationEdit_IsEditable(record.visual))
                    VisualSet_QueueServerMove(VisualSetItemIdOf(record.visual), record.placement);
                VisualSet_Select(record.visual, 0);
            }
            VisualSet_FlushServerMoves(room);
            break;
        case STEP_GROUP:
            // Undoing a grouping fires the delete event and redoing it the create event; for an
            // ungrouping it is the other way round.
            if (direction)
                CreateGroup.Event_Fire();
            else
                DeleteGroup.Event_Fire();
            break;
        case STEP_UNGROUP:
            if (direction)
                DeleteGroup.Event_Fire();
            else
                CreateGroup.Event_Fire();
            break;
        default:
            break;
        }
        if (!alive.Get()) return;
        // Balances the increment above; a count left over would stop all later recording.
        --m_History->suppression;
    }
    if (!alive.Get()) return;
    // A counter moved past the newest order leaves no pick, so the replayed visuals are selected
    // without one of them leading. The new guard reports the change.
    Guard guard(this);
    VisualSet_IncrementSelectionCounter();
}
