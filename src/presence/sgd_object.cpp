/*
 * Keeps one item's record current: the placement and meta text setters compare the new value with
 * the stored one and raise an event only for a difference, while locking or unlocking a slot
 * raises its event each time. Slot questions go through Object_HasSlot, which asks
 * Object_GetDocument for the parsed JSON. That call parses on demand and keeps one document per
 * meta text, so a setter needs only to replace the text. Position and axes live in m_Transform,
 * with the angles beside them. The visual is a child node found by name and made from a template
 * on request.
 */
#include "presence/sgd_object.h"

#include "base/mos_string_tokenizer.h"
#include "data/jsn_json.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_visual.h"

#include <algorithm>

RTTI_DEFINE_CLASS(SGD_Object, "SGD_Object", DAB_Node)

namespace
{
// The position plus 1 is the kind, so "seat" at index 2 is kind 3. Both lookups use the fixed
// count 8; a new word goes at the end and both bounds grow with it.
const char16_t* const kSgdObjectTypes[] = {u"wear", u"floor", u"seat", u"smiley",
                                           u"poke", u"obstacle", u"anim", u"background"};
// The member names of the slot kinds; the light kind has four.
const char16_t* const kSgdObjectSlots[] = {u"label",  u"door",   u"web",      u"music",  u"video",
                                           u"djSeat", u"screen", u"quizSeat", u"pickup", u"slotpet",
                                           u"pet_ki", nullptr,   u"ugt",      u"npc"};
// Any one of these members is enough to declare the light kind.
const char16_t* const kSgdObjectLights[] = {u"alight", u"plight", u"slight", u"clight"};

bool SgdObjectHasSection(JSN_Json* document, const char16_t* name)
{
    return document->Section_GetSection(JSN_View(name), 0) != nullptr;
}

// Axes from angles in radians: wrapped, near-zero angles skipped, passed in the order z, x, y.
MAT_Matrix3 SgdObjectAxesFromAngles(const MAT_Vector3& angles)
{
    MAT_Angle x, y, z;
    x.Angle_Set(angles.x);
    y.Angle_Set(angles.y);
    z.Angle_Set(angles.z);
    return MAT_Matrix3::Matrix3_SetEulerAngles(z, x, y);
}

// Compares row by row; a single row outside the tolerance makes the axes different.
bool SgdObjectAxesNear(const MAT_Matrix3& a, const MAT_Matrix3& b)
{
    for (int i = 0; i < 3; ++i)
        if (!MAT_Vector3::Vector3_IsNearlyEqual(a.row[i], b.row[i], MAT_kZero)) return false;
    return true;
}
} // namespace

SGD_Object::SGD_Object()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_Object::~SGD_Object()
{
    SlotUnlocked.Event_DisconnectAll();
    SlotLocked.Event_DisconnectAll();
    RotationChanged.Event_DisconnectAll();
    PositionChanged.Event_DisconnectAll();
    ObjectMetaTextChanged.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGD_Object::Object_GetTypeFromString(const MOS_StringTemp& word)
{
    for (int32_t i = 0; i < 8; ++i)
        if (word == MOS_StringTemp(kSgdObjectTypes[i])) return i + 1;
    return 0;
}

const char16_t* SGD_Object::Object_GetTypeWord(int32_t kind)
{
    return kind >= 1 && kind <= 8 ? kSgdObjectTypes[kind - 1] : nullptr;
}

// ---- slots ----

JSN_Json* SGD_Object::Object_GetDocument(int32_t which)
{
    // The number indexes three arrays of two entries, so anything but 0 and 1 must stop here.
    if (which != DOCUMENT_TEMPLATE_META && which != DOCUMENT_META) return nullptr;
    const Text& text = which == DOCUMENT_META ? m_Meta : m_TemplateMeta;
    std::unique_ptr<JSN_Json>& document = m_Documents[which];
    // A text is read once per change, also when it is not JSON.
    if (m_DocumentRead[which] && m_DocumentTexts[which] == text) return document.get();
    // The old document goes first, and the text and the read mark are stored before parsing. A
    // text that fails to parse thus leaves null behind, which the next call returns without
    // parsing again.
    document.reset();
    m_DocumentTexts[which] = text;
    m_DocumentRead[which] = true;
    if (text.StringMemory_IsEmpty()) return nullptr;
    auto parsed = std::make_unique<JSN_Json>();
    if (!parsed->Json_ReadFromString(JSN_ToView(text), 0)) return nullptr;
    document = std::move(parsed);
    // The object keeps ownership. The pointer holds until a call made after the text changed
    // replaces the document, so callers should ask again rather than store it.
    return document.get();
}

int32_t SGD_Object::Object_HasSlot(int32_t kind)
{
    if (kind < SLOT_LABEL || kind > SLOT_NPC) return 0;
    JSN_Json* document = Object_GetDocument(kind == SLOT_PET ? DOCUMENT_META : DOCUMENT_TEMPLATE_META);
    if (!document) return 0;
    // Must come before the table lookup below, because the table's entry for the light kind is
    // null.
    if (kind == SLOT_LIGHT)
    {
        for (const char16_t* name : kSgdObjectLights)
            if (SgdObjectHasSection(document, name)) return 1;
        return 0;
    }
    return SgdObjectHasSection(document, kSgdObjectSlots[kind]) ? 1 : 0;
}

bool SGD_Object::Object_HasEditableSlots()
{
    // The screen overrides the other slots: an item that declares both "screen" and "video" is not
    // editable.
    if (Object_HasSlot(SLOT_SCREEN)) return false;
    for (int32_t kind : {SLOT_DOOR, SLOT_WEB, SLOT_MUSIC, SLOT_VIDEO, SLOT_DJ_SEAT, SLOT_PET})
        if (Object_HasSlot(kind)) return true;
    return false;
}

int32_t SGD_Object::Object_GetSlotNames(MOS_StringArray& out) const
{
    out.Array_Clear();
    MOS_StringTokenizer names(m_SlotNames, 0, u',');
    // For "hat,shoes,,belt" the list is hat and shoes and the count 2, as the empty third name
    // stops the loop.
    Text name;
    while (names.GetNextToken(name, MOS_StringT_GetEmpty()) && !name.StringMemory_IsEmpty()) out.Array_Append(name);
    return out.Array_GetCount();
}

// ---- the "visual" child ----

SGD_Visual* SGD_Object::Object_GetVisual() const
{
    return SGD_FindChild<SGD_Visual>(this, u"visual");
}

SGD_Visual* SGD_Object::Object_CreateVisual()
{
    if (SGD_Visual* visual = Object_GetVisual()) return visual;
    SGD_Visual* visual = SGD_CreateFromTemplate<SGD_Visual>(this, u"data.template.visual", u"visual");
    // The copy arrives unattached; without this step Object_GetVisual would not find it and the
    // next call would make another. When the template gives nothing, null is returned and the item
    // stays unchanged.
    if (visual) Node_ChildAttach(visual);
    return visual;
}

void SGD_Object::Object_SyncVisual(const Text& assetName)
{
    SGD_Visual* visual = Object_GetVisual();
    // The visual's owner is this item, so its owner id is compared with m_ObjectId, not with the
    // item's own m_OwnerId. The asset name is handed over only together with a new owner id.
    if (visual && visual->m_OwnerId != m_ObjectId) visual->Visual_SetOwner(m_ObjectId, assetName);
}

// ---- filling and changing ----

void SGD_Object::Object_Set(int32_t itemId, int32_t templateId, const Text& kindWord, const Text& assetName,
                            const Text& name, const Text& slotNames, int32_t ownerId, int32_t roomId, int32_t aid,
                            const MAT_Vector3& position, const MAT_Vector3& angles, const MAT_Quaternion& quaternion,
                            const Text& metaText, const Text& templateMetaText, int32_t avatarTemplateId, int32_t de,
                            int32_t sp, int32_t acg, int32_t acp, int32_t flags, const Text& menuText,
                            const Text& image)
{
    m_ObjectId = itemId;
    m_TemplateId = templateId;
    m_Type = kindWord;
    m_AssetName = assetName;
    m_Name = name;
    m_SlotNames = slotNames;
    m_OwnerId = ownerId;
    m_RoomId = roomId;
    m_Aid = aid;
    // From here on the setters can raise events. At that point the ids and names above are already
    // new, while the fields assigned further down still hold their earlier values.
    Object_SetPosition(position, 1);
    if (flags & SET_ROTATION_FROM_QUATERNION)
        Object_SetRotationQuaternion(quaternion, 1);
    else
        Object_SetRotationAngles(angles, 1);
    Object_SetMetaText(metaText);
    m_TemplateMeta = templateMetaText;
    m_AvatarTemplateId = avatarTemplateId;
    m_De = de;
    m_Sp = sp;
    m_Acg = acg;
    m_Acp = acp;
    m_Der = (flags & SET_DER) ? 1 : 0;
    m_MenuText = menuText;
    m_Image = image;
    m_GroupCount = 0;
}

void SGD_Object::Object_SetMetaText(const Text& text)
{
    // An equal text raises nothing. A new one is not parsed here; Object_GetDocument notices the
    // change by comparing texts.
    if (text == m_Meta) return;
    m_Meta = text;
    ObjectMetaTextChanged.Event_Fire();
}

void SGD_Object::Object_SetPosition(const MAT_Vector3& position, int32_t raise)
{
    // The call both stores the position and tells whether it differed. With raise 0 the new
    // position is kept silently.
    if (!m_Transform.origin.Vector3_SetIfDifferent(position)) return;
    if (raise) PositionChanged.Event_Fire();
}

void SGD_Object::Object_SetRotationAngles(const MAT_Vector3& angles, int32_t raise)
{
    if (!m_RotationAngles.Vector3_SetIfDifferent(angles)) return;
    m_Transform.axes = SgdObjectAxesFromAngles(m_RotationAngles);
    if (raise) RotationChanged.Event_Fire();
}

void SGD_Object::Object_SetRotationQuaternion(const MAT_Quaternion& quaternion, int32_t raise)
{
    const MAT_Matrix3 axes = quaternion.Quaternion_ToMatrix3();
    // Axes are compared instead of quaternions, since q and -q describe the same rotation and must
    // not count as a change.
    if (SgdObjectAxesNear(axes, m_Transform.axes)) return;
    m_Transform.axes = axes;
    if (raise) RotationChanged.Event_Fire();
}

void SGD_Object::Object_SetTransform(const MAT_CoordinateSystem& transform, int32_t raisePosition,
                                     int32_t raiseRotation)
{
    Object_SetPosition(transform.origin, raisePosition);
    // Leaves only the rotation untouched; the position above is already stored and its event
    // raised if it was due.
    if (SgdObjectAxesNear(transform.axes, m_Transform.axes)) return;
    m_Transform.axes = transform.axes;
    MAT_Angle heading, pitch, roll;
    m_Transform.axes.Matrix3_GetEulerAngles(&heading, &pitch, &roll);
    // Heading, pitch and roll are the angles about z, x and y, the order SgdObjectAxesFromAngles
    // passes them in, so they are put back here as x = pitch, y = roll, z = heading.
    m_RotationAngles = {pitch.angle, roll.angle, heading.angle};
    if (raiseRotation) RotationChanged.Event_Fire();
}

void SGD_Object::Object_LockSlot(int32_t slot)
{
    // A slot is listed once at most, which lets Object_UnlockSlot erase a single match and be
    // done.
    if (std::find(m_LockedSlots.begin(), m_LockedSlots.end(), slot) == m_LockedSlots.end())
        m_LockedSlots.push_back(slot);
    SlotLocked.Event_Fire(slot);
}

void SGD_Object::Object_UnlockSlot(int32_t slot)
{
    auto it = std::find(m_LockedSlots.begin(), m_LockedSlots.end(), slot);
    if (it != m_LockedSlots.end()) m_LockedSlots.erase(it);
    SlotUnlocked.Event_Fire(slot);
}

void SGD_Object::Object_UnlockAllSlots()
{
    while (!m_LockedSlots.empty())
    {
        // Each slot leaves the list before its event, so a listener no longer finds it locked. The
        // front is fetched anew each round, so no iterator is held across the event. With 4, 2, 7
        // locked, the events come as 4, 2, 7.
        const int32_t slot = m_LockedSlots.front();
        m_LockedSlots.erase(m_LockedSlots.begin());
        SlotUnlocked.Event_Fire(slot);
    }
}
