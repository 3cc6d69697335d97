// The DJ battle: the logic member "0" of a room with DJ stations. It refers to the room's DJ web
// panel, which lives above the scene layer and fills the panel interface; the DJ stations read the
// name of the DJ whose music the room plays, and the room's screens show the pictures and texts of
// its events. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "scene/sgs_member.h"

#include <cstdint>

class RTTI_Node;

namespace EVS_Tag
{
struct DJVideoUpdated;
struct DJTitleUpdated;
struct DJThumbNailUpdated;
struct DJTickerImageUpdated;
} // namespace EVS_Tag

// The DJ web panel as the battle needs it.
class SGS_DJPanel
{
public:
    virtual ~SGS_DJPanel() = default;
    // The "name" of the page's last "dj.state" message; empty before one.
    virtual MOS_StringT<24, 1> DJPanel_GetCurrentDJName() const = 0;

    // The node as a DJ panel; null when it is none.
    static SGS_DJPanel* DJPanel_Of(RTTI_Node* node);
};

class SGS_DJBattle : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_DJBattle)

public:
    using Picture = PIG_Bitmap<uint32_t>;
    using Text = MOS_StringT<24, 1>;
    // Member flag bit 0: a screen listens to the battle.
    static constexpr uint32_t kScreenConnectedFlag = 0x1;

    SGS_DJBattle();
    ~SGS_DJBattle() override;

    // The panel the battle refers to (a member that is a DJ panel; null: none).
    void DJBattle_SetPanel(SGS_Member* panel);
    SGS_Member* DJBattle_GetPanel() const { return m_Panel.Get(); }
    // The panel's current DJ name; empty without a panel.
    MOS_StringT<24, 1> DJBattle_GetCurrentDJName() const;

    // The video and title pictures, the thumbnail's file name and the ticker's data URL.
    EVS_Event1<Picture*, SGS_DJBattle, EVS_Tag::DJVideoUpdated> VideoUpdated;
    EVS_Event1<Picture*, SGS_DJBattle, EVS_Tag::DJTitleUpdated> TitleUpdated;
    EVS_Event1<const Text*, SGS_DJBattle, EVS_Tag::DJThumbNailUpdated> ThumbNailUpdated;
    EVS_Event1<const Text*, SGS_DJBattle, EVS_Tag::DJTickerImageUpdated> TickerImageUpdated;

private:
    RTTI_Reference<SGS_Member> m_Panel;
};
