// A drag label that notes the drop icon asked of it (1 allowed, 2 refused, 0 none yet), for the
// tests of who decides about a drop; the label itself shows the icon in its layout's switch.
#pragma once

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
