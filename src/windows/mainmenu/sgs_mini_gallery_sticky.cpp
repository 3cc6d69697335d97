// The strip's pinned entries: per-user lists below "sticky", stored as configuration rows
// "<value>,<id>" (oldest first), loaded newest first, pinned at the front, unpinned by row text.
#include "windows/mainmenu/sgs_mini_gallery.h"

#include "base/mos_wide_format.h"
#include "data/dab_factory.h"
#include "data/dab_node_config.h"
#include "data/dab_value.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_room_list.h"

#include <algorithm>
#include <string>

namespace
{
// Stored rows longer than this are no pins.
constexpr int32_t kStickyRowLimit = 64;

void StickyLog(int32_t level, const char* method, const MOS_StringTemp& text)
{
    SGS_MiniGallery::GetStaticClass()->Class_LogIfEnabled(level, method, text);
}

// Builds the stored form of a pin: value 7 and id 42 give "7,42". Pinning keeps this text in the
// entry as well, because unpinning finds the stored row by its text.
SGS_MiniGallery::Text StickyRowText(int32_t value, int32_t id)
{
    return SGS_MiniGallery::Text((std::to_string(value) + "," + std::to_string(id)).c_str());
}

// The id alone identifies an entry; its value is not compared. Returns the index, or -1 when the
// id is not in the list.
int32_t StickyFind(const SGS_MiniGallery::StickyList& list, int32_t id)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) return int32_t(i);
    return -1;
}

// Removes every row of the text; the rows behind move up.
void StickyRemoveRows(DAB_String& node, const MOS_StringTemp& text)
{
    for (int32_t row = 0; row < node.Value_GetCount();)
    {
        // Rows in another state are kept, as the loader passes over them too. The index moves on
        // only when nothing was removed, since the next row has then not taken this place.
        if (node.Value_GetState(row) == 1 &&
            MOS_StringTemp(node.String_GetValue(row)).StringTemp_IsEqual(text))
            node.Node_RemoveValue(row);
        else
            ++row;
    }
}
} // namespace

int32_t SGS_MiniGallery::MiniGallery_ReadId(const MOS_StringTemp& text)
{
    // Beyond 32 bits no entry is meant.
    return MOS_WideToInt32(text.m_Text, text.m_Length);
}

// Splits a stored row at its first two commas: "7,42,x" gives value 7 and id 42, and the rest is
// ignored. Without a comma the id keeps the value of a fresh StickyEntry. Returns false only for a
// text over the length limit; 64 characters still pass.
bool SGS_MiniGallery::MiniGallery_ParseStickyRow(const MOS_StringTemp& text, StickyEntry& out)
{
    out = StickyEntry();
    if (text.m_Length > kStickyRowLimit) return false;
    int32_t comma = 0;
    while (comma < text.m_Length && text.m_Text[comma] != u',') ++comma;
    out.value = MiniGallery_ReadId(MOS_StringTemp(text.m_Text, comma));
    if (comma < text.m_Length)
    {
        int32_t end = comma + 1;
        while (end < text.m_Length && text.m_Text[end] != u',') ++end;
        out.id = MiniGallery_ReadId(MOS_StringTemp(text.m_Text + comma + 1, end - comma - 1));
    }
    // The text is kept as it was read, not rebuilt from the numbers. A row such as "7,42,x" could
    // otherwise not be found again when it is unpinned.
    out.row = Text(text);
    return true;
}

SGS_MiniGallery::Text SGS_MiniGallery::MiniGallery_StripPrefix(const Text& text, const char16_t* prefix)
{
    Text key = text;
    key.Replace(MOS_StringTemp(prefix), MOS_StringTemp(u""), INT32_MAX);
    return key;
}

// Null until MiniGallery_LoadSticky has attached the user's node, and also when the list has
// another node type. Pinning then changes the list in memory alone.
DAB_String* SGS_MiniGallery::MiniGallery_FindStickyList(const char16_t* listName) const
{
    DAB_Node* user = m_UserStickyNode.Get();
    DAB_Node* node = user ? user->Node_GetChild(MOS_StringTemp(listName), 0) : nullptr;
    return RTTI_IsKindOf(node, DAB_String::GetStaticClass()) ? static_cast<DAB_String*>(node) : nullptr;
}

// Clones the "userid" template under the number of the own user, sets the strip's type and fills
// the four lists from the clone. It has to run before pins can be stored, because it sets
// m_UserStickyNode.
void SGS_MiniGallery::MiniGallery_LoadSticky()
{
    DAB_Node* sticky = Node_GetChild(MOS_StringTemp(u"sticky"), 0);
    auto* factory = static_cast<DAB_Factory*>(Node_GetListOwner());
    if (!sticky || !factory) return;
    DAB_Node* userTemplate = sticky->Node_GetChild(MOS_StringTemp(u"userid"), 0);
    if (!userTemplate) return;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    // Without a user the rows are kept under "-1".
    const Text userName(std::to_string(own ? own->m_UserId : -1).c_str());
    DAB_Node* copy = factory->Factory_CloneNode(userTemplate, MOS_StringTemp(userName), 1);
    if (!copy) return;
    sticky->Node_ChildAttach(copy);
    m_UserStickyNode.Reference_Assign(copy);
    DAB_Node* type = Node_GetChild(MOS_StringTemp(u"type"), 0);
    MiniGallery_SetType(
        RTTI_IsKindOf(type, DAB_S32::GetStaticClass()) ? static_cast<DAB_S32*>(type)->S32_GetValue(0) : 0);
    const struct
    {
        const char16_t* name;
        StickyList* list;
    } lists[] = {{u"outfits", &m_StickyOutfits},
                 {u"anims", &m_StickyAnims},
                 {u"items", &m_StickyItems},
                 {u"rooms", &m_StickyRooms}};
    for (const auto& entry : lists)
    {
        DAB_String* node = MiniGallery_FindStickyList(entry.name);
        if (!node) continue;
        node->m_Flags |= DAB_Node::FLAG_CONFIG;
        StickyList& list = *entry.list;
        list.clear();
        // New pins are appended to the node, so reading from the last row gives the newest first:
        // rows "1,10" and "2,20" load as ids 20, 10.
        for (int32_t row = node->Value_GetCount() - 1; row >= 0; --row)
        {
            if (node->Value_GetState(row) != 1) continue;
            StickyEntry loaded;
            if (!MiniGallery_ParseStickyRow(MOS_StringTemp(node->String_GetValue(row)), loaded))
            {
                StickyLog(RTTI_Class::LOG_WARN, "SGS_MiniGallery::MiniGallery_LoadSticky",
                          MOS_StringTemp(u"sticky row too long, skipped"));
                continue;
            }
            // With two rows of one id the newer one is met first and wins.
            if (StickyFind(list, loaded.id) >= 0) continue;
            list.push_back(loaded);
        }
    }
}

// Pins or unpins by id. A value of 0 refuses a pin but not an unpin, and an id that is already
// pinned keeps its entry, its value and its place.
void SGS_MiniGallery::MiniGallery_SetSticky(bool pin, const char16_t* listName, int32_t id, int32_t value,
                                            StickyList& list)
{
    if (!pin)
    {
        MiniGallery_Unpin(listName, id, list);
        return;
    }
    if (value == 0) return;
    if (StickyFind(list, id) >= 0) return;
    StickyEntry entry;
    entry.value = value;
    entry.id = id;
    entry.row = StickyRowText(value, id);
    // Front of the list in memory, end of the rows in the node: the two orders are mirrored, and
    // the loader turns them round again.
    list.insert(list.begin(), entry);
    if (DAB_String* node = MiniGallery_FindStickyList(listName))
    {
        const int32_t count = node->Value_GetCount();
        // The node grows before the write. With three rows the count becomes 4 and the new text
        // goes to index 3.
        node->Value_SetCount(count + 1);
        node->String_SetValue(MOS_StringTemp(entry.row), count);
    }
    MiniGallery_Refresh();
}

// Same steps as a pin in MiniGallery_SetSticky, with the template id as value and no refusal of 0.
// Returns 1 for a new pin and 0 for a room that was pinned before.
int32_t SGS_MiniGallery::MiniGallery_PinRoom(SGP_Room& room)
{
    if (StickyFind(m_StickyRooms, room.m_RoomId) >= 0) return 0;
    StickyEntry entry;
    entry.value = room.m_TemplateId;
    entry.id = room.m_RoomId;
    entry.row = StickyRowText(entry.value, entry.id);
    m_StickyRooms.insert(m_StickyRooms.begin(), entry);
    if (DAB_String* node = MiniGallery_FindStickyList(u"rooms"))
    {
        const int32_t count = node->Value_GetCount();
        node->Value_SetCount(count + 1);
        node->String_SetValue(MOS_StringTemp(entry.row), count);
    }
    MiniGallery_Refresh();
    return 1;
}

void SGS_MiniGallery::MiniGallery_Unpin(const char16_t* listName, int32_t id, StickyList& list)
{
    const int32_t index = StickyFind(list, id);
    if (index < 0) return;
    // The text is copied before the entry is erased, as it is still needed to find the stored
    // rows.
    const Text row = list[size_t(index)].row;
    list.erase(list.begin() + index);
    if (DAB_String* node = MiniGallery_FindStickyList(listName))
    {
        StickyRemoveRows(*node, MOS_StringTemp(row));
        // The configuration mirror holds rows of its own, so the text has to go there as well as
        // from the node.
        if (DAB_String* mirror = DAB_NodeConfig::NodeConfig_FindConfigNode(node, 0))
        {
            StickyRemoveRows(*mirror, MOS_StringTemp(row));
            // The mirror again holds exactly the node's rows and its stamp.
            node->Node_OnValueChanged(-1);
        }
    }
    MiniGallery_Refresh();
}
