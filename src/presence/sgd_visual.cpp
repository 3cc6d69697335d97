/*
 * Holds the look of an avatar or item and turns the server's attachment string into child nodes,
 * one per body slot. The string is first parsed into one entry per slot, then each entry goes
 * through Visual_SetAttachment, which alone decides whether an item is kept, replaced or taken off
 * and which events tell of it. A worn item is an SGD_Object with a visual of its own, so asset
 * look-ups go from slot to item to that visual. SGD_UpdateAvatarVisual drives this for a whole
 * avatar. Events fire synchronously in the middle of the setters, so their order matters to
 * subscribers.
 */
#include "presence/sgd_visual.h"

#include "base/mos_string_tokenizer.h"
#include "base/mos_unicode.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_object.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

RTTI_DEFINE_CLASS(SGD_Visual, "SGD_Visual", DAB_Node)

namespace
{
const char16_t kSgdVisualAttachments[] = u"attachments";
// 180 / pi and pi / 180: the rotation is stored in degrees, while the matrix code works in
// radians.
constexpr float kSgdVisualDegrees = 57.29578f;
constexpr float kSgdVisualRadians = 0.017453292f;

// A slot name that names one child: not empty, no dotted path, no leading node flag.
bool SgdVisualIsSlotName(const MOS_StringTemp& slot)
{
    if (slot.m_Length == 0 || slot.m_Text[0] == u'#' || slot.m_Text[0] == u':') return false;
    for (int32_t i = 0; i < slot.m_Length; ++i)
        if (slot.m_Text[i] == u'.') return false;
    return true;
}

// The text of an "M" or "T" value: each unit taken as one byte, Base64-decoded, then UTF-8 up to
// its end or its first zero byte; empty when nothing decodes or the UTF-8 is broken.
SGD_Visual::Text SgdVisualDecodeMeta(const MOS_StringTemp& value)
{
    std::string bytes(size_t(value.m_Length), '\0');
    for (int32_t i = 0; i < value.m_Length; ++i) bytes[size_t(i)] = char(value.m_Text[i] & 0xFF);
    CON_Array1D<unsigned char, 1> decoded;
    SGD_Visual::Text text;
    if (!MOS_Base64_Decode(bytes.data(), int32_t(bytes.size()), decoded) || decoded.Array_GetCount() == 0) return text;
    const auto* data = reinterpret_cast<const char*>(decoded.Array_GetItems());
    // The text stops at the first zero byte, so decoded bytes 41 42 00 43 give length 2 and "AB".
    // A zero in first place gives length 0 and thus an empty text.
    const void* zero = std::memchr(data, 0, size_t(decoded.Array_GetCount()));
    const int32_t length = zero ? int32_t(static_cast<const char*>(zero) - data) : decoded.Array_GetCount();
    if (length == 0 || !MOS_StringT_SetFromUTF8(text, data, length)) return SGD_Visual::Text();
    return text;
}

bool SgdVisualEndsWith(const SGD_Visual::Text& key, const char16_t* ending, int32_t length)
{
    const int32_t n = key.StringMemory_GetLength();
    // Lengths count 16-bit units, hence the doubling for memcmp. The length test must come first,
    // or a short key would make the pointer start before the text. For "hatId" and "Id" the
    // comparison starts at index 5 - 2 = 3. A key that equals the ending matches too and leaves an
    // empty slot name, which Visual_SetAttachment refuses.
    return n >= length && std::memcmp(key.StringMemory_GetText() + n - length, ending, size_t(length) * 2) == 0;
}
} // namespace

SGD_Visual::SGD_Visual()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_Visual::~SGD_Visual()
{
    BehaviorChanged.Event_DisconnectAll();
    FaceChanged.Event_DisconnectAll();
    AttachmentRemoved.Event_DisconnectAll();
    AttachmentAdded.Event_DisconnectAll();
    VisualChanged.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGD_Visual::Visual_SetOwner(int32_t ownerId, const Text& assetName)
{
    m_OwnerId = ownerId;
    m_AssetName = assetName;
    // Goes out before the transform is reset, so a handler that reads the transform here still
    // gets the previous one. The reset raises no event of its own.
    VisualChanged.Event_Fire();
    Visual_SetTransform(MAT_CoordinateSystem::GetStaticIdentity());
}

void SGD_Visual::Visual_SetAsset(const Text& assetName)
{
    m_AssetName = assetName;
    VisualChanged.Event_Fire();
}

void SGD_Visual::Visual_SetFace(const Text& faceText, int32_t force)
{
    if (!force && faceText == m_FaceText) return;
    m_FaceText = faceText;
    FaceChanged.Event_Fire();
}

void SGD_Visual::Visual_SetBehavior(const Text& behavior, uint64_t value)
{
    if (behavior == m_Behavior) return;
    m_Behavior = behavior;
    // The all-ones value that stands for none arrives at the handlers as -1.
    BehaviorChanged.Event_Fire(m_Behavior, static_cast<int64_t>(value));
}

void SGD_Visual::Visual_SetTransform(const MAT_CoordinateSystem& transform)
{
    m_Position = transform.origin;
    // The angles come from the unscaled axes, so that a scaled transform keeps its rotation.
    MAT_Matrix3 axes = transform.axes;
    float* scale[3] = {&m_Scale.x, &m_Scale.y, &m_Scale.z};
    for (int i = 0; i < 3; ++i)
    {
        // Each row of the matrix is one axis and its length is the scale: row (0, 2, 0) gives
        // scale 2 and is reduced to (0, 1, 0) for the angles. A length is never negative, so
        // neither is a scale stored here.
        const float length = std::sqrt(axes.row[i].Vector3_GetLengthSquared());
        *scale[i] = length;
        // An axis of almost no length cannot be normalised without dividing by zero; it stays as
        // it is and only its length is recorded.
        if (length > MAT_kZero && length != 1.0f) axes.row[i] = axes.row[i] * (1.0f / length);
    }
    MAT_Angle heading, pitch, roll;
    axes.Matrix3_GetEulerAngles(&heading, &pitch, &roll);
    m_Rotation = {heading.angle * kSgdVisualDegrees, pitch.angle * kSgdVisualDegrees, roll.angle * kSgdVisualDegrees};
}

void SGD_Visual::Visual_GetTransform(MAT_CoordinateSystem& out) const
{
    out.origin = m_Position;
    MAT_Angle angles[3];
    const float degrees[3] = {m_Rotation.x, m_Rotation.y, m_Rotation.z};
    for (int i = 0; i < 3; ++i) angles[i].Angle_Set(MAT_WrapAngle(degrees[i] * kSgdVisualRadians));
    out.axes = MAT_Matrix3::Matrix3_SetEulerAngles(angles[0], angles[1], angles[2]);
    // The rotation has to be complete before its rows are stretched, the reverse of
    // Visual_SetTransform, which takes the lengths out before it reads the angles.
    if (!(m_Scale.x == 1.0f && m_Scale.y == 1.0f && m_Scale.z == 1.0f)) out.axes.Matrix3_ScaleRows(m_Scale);
}

SGS_VisualItem* SGD_Visual::Visual_GetItem() const
{
    DAB_Node* parent = Node_GetParent();
    // The class of the parent decides: below an SGD_Object this visual belongs to an item, below
    // anything else the result is null.
    return RTTI_IsKindOf(parent, SGD_Object::GetStaticClass()) ? static_cast<SGD_Object*>(parent) : nullptr;
}

void SGD_Visual::Visual_Assign(const SGD_Visual* other)
{
    // Assigning a visual to itself must stop here, because the worn items are deleted further down
    // before the source's items are read.
    if (!other || other == this) return;
    m_OwnerId = other->m_OwnerId;
    // Raises VisualChanged even for an equal asset name. At that moment the owner is already the
    // new one, while transform, face and worn items are still the old ones.
    Visual_SetAsset(other->m_AssetName);
    MAT_CoordinateSystem transform;
    other->Visual_GetTransform(transform);
    Visual_SetTransform(transform);
    if (!(other->m_FaceText == m_FaceText))
    {
        m_FaceText = other->m_FaceText;
        FaceChanged.Event_Fire();
    }
    // Only the children go; the "attachments" node itself stays for reuse. This happens before the
    // source is checked, so copying from a visual without attachments leaves this one with none.
    SGD_DeleteChildren(Node_GetChild(kSgdVisualAttachments, 0));
    DAB_Node* source = other->Node_GetChild(kSgdVisualAttachments, 0);
    if (!source) return;
    if (!Node_GetChild(kSgdVisualAttachments, 0))
    {
        DAB_Node* attachments = SGD_CreateFromTemplate(this, u"dab.template.node", kSgdVisualAttachments);
        if (attachments) Node_ChildAttach(attachments);
    }
    for (int32_t i = 0; i < source->Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = source->Node_GetChildAt(i);
        if (!RTTI_IsKindOf(child, SGD_Object::GetStaticClass())) continue;
        auto* item = static_cast<SGD_Object*>(child);
        const SGD_Visual* visual = item->Object_GetVisual();
        // An item without a visual yields an empty asset name, which Visual_SetAttachment takes as
        // a request to clear the slot, so that item is not copied.
        const Text asset = visual ? visual->m_AssetName : Text();
        Visual_SetAttachment(MOS_StringTemp(item->Node_GetName()), item->m_ObjectId, MOS_StringTemp(item->m_Meta),
                             MOS_StringTemp(item->m_TemplateMeta), MOS_StringTemp(asset));
    }
}

// ---- attachments ----

SGD_Object* SGD_Visual::Visual_GetAttachment(const MOS_StringTemp& slotName) const
{
    return SGD_FindChild<SGD_Object>(Node_GetChild(kSgdVisualAttachments, 0), slotName);
}

SGS_VisualItem* SGD_Visual::VisualData_GetSlotAttachment(const MOS_StringTemp& slotName)
{
    return Visual_GetAttachment(slotName);
}

SGD_Visual::Text SGD_Visual::Visual_GetAttachmentAsset(const MOS_StringTemp& slotName) const
{
    const SGD_Object* item = Visual_GetAttachment(slotName);
    const SGD_Visual* visual = item ? item->Object_GetVisual() : nullptr;
    return visual ? visual->m_AssetName : Text();
}

int32_t SGD_Visual::Visual_FindAttachment(const MOS_StringTemp& slotName, const MOS_StringTemp& metaText,
                                          const MOS_StringTemp& assetName) const
{
    const SGD_Object* item = Visual_GetAttachment(slotName);
    const SGD_Visual* visual = item ? item->Object_GetVisual() : nullptr;
    // Item id and template meta take no part in the match. An item without a visual never matches,
    // not even for an empty asset name.
    return visual && MOS_StringTemp(visual->m_AssetName).StringTemp_IsEqual(assetName) &&
                   MOS_StringTemp(item->m_Meta).StringTemp_IsEqual(metaText)
               ? 1
               : 0;
}

void SGD_Visual::Visual_SetAttachment(const MOS_StringTemp& slotName, int32_t itemId, const MOS_StringTemp& metaText,
                                      const MOS_StringTemp& templateMetaText, const MOS_StringTemp& assetName)
{
    // The data tree reads "." as a path and a leading "#" or ":" as node flags: such a name cannot
    // name the slot's one child.
    if (!SgdVisualIsSlotName(slotName))
    {
        Text line(u"slot name is empty! asset: ");
        line += assetName;
        SGD_LogWarning(GetStaticClass(), "SGD_Visual::Visual_SetAttachment", MOS_StringTemp(line));
        return;
    }
    // The container is made on demand, even when the call only clears a slot, so such a call can
    // leave an empty "attachments" node behind.
    DAB_Node* attachments = Node_GetChild(kSgdVisualAttachments, 0);
    if (!attachments)
    {
        attachments = SGD_CreateFromTemplate(this, u"dab.template.node", kSgdVisualAttachments);
        if (!attachments) return;
        Node_ChildAttach(attachments);
    }
    const Text slot(slotName);
    SGD_Object* item = Visual_GetAttachment(slotName);
    if (assetName.m_Length == 0)
    {
        if (!item) return;
        SGD_DeleteNode(item);
        AttachmentRemoved.Event_Fire(slot, 0);
        return;
    }
    if (item)
    {
        const SGD_Visual* visual = item->Object_GetVisual();
        // Only the asset and the item id decide on replacement. With the same asset, going from id
        // 7 to id 8 replaces the item, while a changed meta text just updates the existing one
        // below. An item that has no visual is replaced as well.
        if (!visual || !MOS_StringTemp(visual->m_AssetName).StringTemp_IsEqual(assetName) || item->m_ObjectId != itemId)
        {
            SGD_DeleteNode(item);
            item = nullptr;
            AttachmentRemoved.Event_Fire(slot, 1);
        }
    }
    if (!item)
    {
        item = SGD_CreateFromTemplate<SGD_Object>(this, u"data.template.object", slotName);
        // Without the template the slot stays empty and AttachmentAdded is not raised.
        if (!item) return;
        item->Object_CreateVisual();
        attachments->Node_ChildAttach(item);
    }
    // Everything is filled in before AttachmentAdded, so its handlers find the id, both meta texts
    // and the asset in place. Visual_SetAsset raises VisualChanged on the item's own visual first,
    // also for an unchanged asset.
    item->m_ObjectId = itemId;
    item->Object_SetMetaText(Text(metaText));
    item->Object_SetTemplateMetaText(Text(templateMetaText));
    if (SGD_Visual* visual = item->Object_GetVisual()) visual->Visual_SetAsset(Text(assetName));
    AttachmentAdded.Event_Fire(slot);
}

void SGD_Visual::Visual_SetAttachmentString(const Text& attachments)
{
    struct Entry
    {
        Text slot, asset, meta, templateMeta;
        // Stays -1 when the string has no "Id" key for the slot; a worn item with a different id
        // is then replaced, even if the asset is the same.
        int32_t itemId = -1;
    };
    // The keys of one slot may come in any order, so they are gathered before anything is applied.
    // For example "hat=cap,hatId=7,hatM=QUI=" becomes one entry with asset "cap", id 7 and "AB" as
    // both meta texts. The map stores indexes because the vector moves its entries when it grows;
    // for the same reason a reference from entryOf holds only until the next call.
    std::vector<Entry> entries;
    std::unordered_map<std::u16string, size_t> bySlot;
    const auto entryOf = [&](const MOS_StringTemp& slot) -> Entry&
    {
        auto [it, added] = bySlot.try_emplace(std::u16string(slot.m_Text, size_t(slot.m_Length)), entries.size());
        if (added)
        {
            entries.emplace_back();
            entries.back().slot = Text(slot);
        }
        return entries[it->second];
    };

    MOS_StringTokenizer items(attachments, 0, u',');
    Text item, key, value;
    // The first token that comes back empty ends the loop, and nothing after it is read.
    while (items.GetNextToken(item, MOS_StringT_GetEmpty()) && !item.StringMemory_IsEmpty())
    {
        MOS_StringTokenizer pair(item, 0, u'=');
        pair.GetNextToken(key, MOS_StringT_GetEmpty());
        if (key.StringMemory_IsEmpty())
        {
            SGD_LogWarning(GetStaticClass(), "SGD_Visual::Visual_SetAttachmentString", u"empty string encoutered");
            continue;
        }
        // Takes the whole rest instead of the next token, since Base64 padding is itself "=" and
        // would otherwise be cut off.
        pair.Tokenizer_GetRestSkipSeparators(value, 1);
        const char16_t* k = key.StringMemory_GetText();
        const int32_t n = key.StringMemory_GetLength();
        // The ending of the key selects the field, with case respected, and what precedes it is
        // the slot. A slot name must therefore not itself end in "Id", "M" or "T": "ARM=x" is read
        // as the meta text of slot "AR".
        if (SgdVisualEndsWith(key, u"Id", 2))
            entryOf(MOS_StringTemp(k, n - 2)).itemId = value.StringT_ToInt(0);
        else if (SgdVisualEndsWith(key, u"M", 1))
        {
            Entry& entry = entryOf(MOS_StringTemp(k, n - 1));
            entry.meta = SgdVisualDecodeMeta(MOS_StringTemp(value));
            // The meta text doubles as template meta unless a "T" key has already supplied one. A
            // "T" key that comes later overwrites this fallback, so the order of the two keys does
            // not matter when both decode to text.
            if (entry.templateMeta.StringMemory_IsEmpty()) entry.templateMeta = entry.meta;
        }
        else if (SgdVisualEndsWith(key, u"T", 1))
            entryOf(MOS_StringTemp(k, n - 1)).templateMeta = SgdVisualDecodeMeta(MOS_StringTemp(value));
        else
            entryOf(MOS_StringTemp(key)).asset = value;
    }
    // Slots the string does not name lose their items.
    if (const DAB_Node* current = Node_GetChild(kSgdVisualAttachments, 0))
        for (int32_t i = 0; i < current->Node_GetNumOfChildren(); ++i)
            entryOf(MOS_StringTemp(current->Node_GetChildAt(i)->Node_GetName()));
    // Runs after the walk over the current children, because each call may delete or attach some
    // of them. Slots without an asset, whether unnamed or given only "Id", "M" or "T", have their
    // items taken off. Unchanged slots raise AttachmentAdded again.
    for (const Entry& entry : entries)
        Visual_SetAttachment(MOS_StringTemp(entry.slot), entry.itemId, MOS_StringTemp(entry.meta),
                             MOS_StringTemp(entry.templateMeta), MOS_StringTemp(entry.asset));
}

void SGD_Visual::Visual_AnnounceAttachments()
{
    DAB_Node* attachments = Node_GetChild(kSgdVisualAttachments, 0);
    if (!attachments) return;
    // A handler may change the list: collect the names first.
    std::vector<Text> names;
    for (int32_t i = 0; i < attachments->Node_GetNumOfChildren(); ++i)
        names.push_back(attachments->Node_GetChildAt(i)->Node_GetName());
    // The names are copies, so a slot that an earlier handler has emptied is still announced.
    for (const Text& name : names) AttachmentAdded.Event_Fire(name);
}

SGD_Visual* SGD_UpdateAvatarVisual(DAB_Node* list, const DAB_Node* context, int32_t userId,
                                   const SGD_Visual::Text& assetName, const SGD_Visual::Text& attachments,
                                   const SGD_Visual::Text& face, bool& created)
{
    created = false;
    const SGD_Visual::Text name = SGD_Decimal(userId);
    if (SGD_Visual* visual = SGD_FindChild<SGD_Visual>(list, MOS_StringTemp(name)))
    {
        // The comparison belongs here because Visual_SetAsset fires even for an equal name. The
        // attachment string has no such test and is applied on every update.
        if (visual->m_AssetName != assetName) visual->Visual_SetAsset(assetName);
        visual->Visual_SetAttachmentString(attachments);
        visual->Visual_SetFace(face, 0);
        return visual;
    }
    SGD_Visual* visual =
        list ? SGD_CreateFromTemplate<SGD_Visual>(context, MOS_StringTemp(u"data.template.visual"), MOS_StringTemp(name))
             : nullptr;
    if (!visual) return nullptr;
    // A new visual is filled completely before it is attached, so it never appears in the list
    // half set up. Events raised by these calls precede its place in the list.
    visual->Visual_SetOwner(userId, assetName);
    visual->Visual_SetAttachmentString(attachments);
    visual->Visual_SetFace(face, 0);
    list->Node_ChildAttach(visual);
    created = true;
    return visual;
}
