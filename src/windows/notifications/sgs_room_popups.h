// The room popups beside the main menu: for now the calls the main menu makes, recorded in order.
// Main thread only.
#pragma once

#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "scene/sgs_member.h"

#include <string>
#include <vector>

class DAB_Node;

class SGS_RoomPopups : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_RoomPopups)

public:
    SGS_RoomPopups();
    ~SGS_RoomPopups() override;

    void RoomPopups_Start(const PIG_Point& anchor);
    void RoomPopups_SetAnchor(const PIG_Point& anchor);
    // Room mode (the current applet is a room) and the mode of every other applet.
    void RoomPopups_ShowAll();
    void RoomPopups_HideAll();
    void RoomPopups_CreateGenericEvent(DAB_Node* notification);

    const PIG_Point& RoomPopups_GetAnchor() const { return m_Anchor; }
    // The calls so far, one text each ("start 0,198", "anchor 0,234", "show", "hide", "event").
    const std::vector<std::string>& RoomPopups_GetCalls() const { return m_Calls; }

private:
    PIG_Point m_Anchor{0, 0};
    std::vector<std::string> m_Calls;
};
