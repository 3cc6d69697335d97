// The room controller of a chat room: what the room lets the signed-in user do. Only the item
// edit permission lives here until the room session comes whole. Main thread only.
#pragma once

#include "data/dab_node.h"

#include <cstdint>
#include <vector>

class SGD_ChatSceneController : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGD_ChatSceneController)

public:
    SGD_ChatSceneController();
    ~SGD_ChatSceneController() override;

    // 1 when the user may edit the room's item of that id.
    int32_t ChatScene_MayEditItem(int32_t itemId) const;
    // The room session grants or takes back editing of an item.
    void ChatScene_SetItemEditable(int32_t itemId, int32_t editable);
    // The permission of the room node when it is a room controller; 0 otherwise.
    static int32_t ChatScene_MayEditItemOf(DAB_Node* room, int32_t itemId);

private:
    std::vector<int32_t> m_EditableItems;
};
