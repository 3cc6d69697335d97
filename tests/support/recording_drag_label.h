// A drag label that notes the drop icon asked of it (1 allowed, 2 refused, 0 none yet), for the
// tests of who decides about a drop; the label itself shows the icon in its layout's switch. And a
// drag source of the tests that hands a label its filled pull record.
#pragma once

#include "scene/sgs_scene_window.h"
#include "windows/notifications/sgs_drag_label.h"

class RecordingDragLabel : public SGS_DragLabel
{
    RTTI_DECLARE_CLASS_INLINE(RecordingDragLabel, "TST_RecordingDragLabel", SGS_DragLabel)

public:
    void DragLabel_SetDropIcon(int32_t allowed) override
    {
        SGS_DragLabel::DragLabel_SetDropIcon(allowed);
        m_DropIcon = allowed ? 1 : 2;
    }

    int32_t m_DropIcon = 0;
};

// Reports the record (its pull type included) as what is dragged; no record while m_Fills is 0.
class TestDragItem : public SGS_DragItem
{
public:
    int32_t DragItem_AcceptsLabel(RTTI_Node*) override { return 1; }
    int32_t DragItem_GetPullType() override { return m_Record.m_PullType; }
    int32_t DragItem_GetPullData(SGS_PullRecord& record) override
    {
        if (!m_Fills) return 0;
        record = m_Record;
        return 1;
    }

    SGS_PullRecord m_Record;
    int32_t m_Fills = 1;
};

// Fills the label through a drag item of the pull type, id, name and shop template.
inline int32_t TestPullIntoLabel(SGS_DragLabel* label, int32_t pullType, int32_t id,
                                 const MOS_StringT<24, 1>& name = MOS_StringT<24, 1>(),
                                 SGS_ShopTemplate* shopTemplate = nullptr)
{
    TestDragItem item;
    item.m_Record.m_PullType = pullType;
    item.m_Record.m_Id = id;
    item.m_Record.m_Name = name;
    item.m_Record.m_IconIndex = 1;
    item.m_Record.m_ShopTemplate = shopTemplate;
    return label->DragLabel_Fill(&item);
}
