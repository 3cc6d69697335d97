// The floor an avatar carries under its feet in scenes that show single avatars: an item whose
// meta "floor" section has the type "model". The floor is taken off the walking grid, put at the
// scene's centre and registered per applet type; each scene shows at most one floor, chosen by
// a rule of the applet kind that owns it, and hides the others. Main thread only.
#pragma once

#include "base/con_list_dll.h"
#include "runtime/evs_event.h"
#include "scene/embeds/emb_embed.h"

#include <cstdint>

class SGS_Scene;

class EMB_UserFloor : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_UserFloor)

public:
    using List = CON_ListDLL<EMB_UserFloor>;
    // One list per applet type 0 to 13.
    static constexpr int32_t kListCount = 14;

    EMB_UserFloor();
    ~EMB_UserFloor() override;
    static const Text& GetStaticSectionName();
    // The registry list of the applet type; null outside 0 to 13.
    static List* GetStaticFloorList(int32_t appletType);

    int32_t Embed_Start() override;
    int32_t Embed_IsValid() override { return m_State != 1 ? 1 : 0; }
    // The avatar wearing the floor is flagged (member flag bit 0); -1 without a wearer.
    int32_t UserFloor_GetWearerFlag();
    List::Node& UserFloor_GetListNode() { return m_ListNode; }

    void OnNodeGetsDeletedImplementation(const EVS_RecordT<>& record);

private:
    EVS_HandlerTemplate<EMB_UserFloor> m_DeletionHandler;
    int32_t m_State = 1; // 1 not a floor, 0 started as one
    List::Node m_ListNode{this};
};

// Shows the floor the scene's rule chooses and hides the scene's other floors.
void EMB_UpdateUserFloors(SGS_Scene* scene);
// The first registered floor of the scene whose wearer is flagged (mode 0) or not (mode 1).
EMB_UserFloor* EMB_FindUserFloor(SGS_Scene* scene, int32_t mode);
