// What a visual asks of the labels that the scene shows over it: the label window (loading mark,
// station pointers) and the object info label. The windows layer above fills these. Main thread
// only.
#pragma once

#include "base/mos_string.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class SGS_Visual;

class SGS_SceneLabel
{
public:
    // Type bits of the label's type mask.
    enum : uint64_t
    {
        TYPE_LOADING = 0x8,
        TYPE_DJ_STATION_POINTER = 0x400,
        TYPE_QUIZ_STATION_POINTER = 0x800,
    };

    virtual ~SGS_SceneLabel() = default;
    // Starts the label with the type mask; the owner is kept only when it is a visual, the user data
    // only when it is a user's data.
    virtual void Label_Start(uint64_t typeMask, RTTI_Node* owner, RTTI_Node* userData) = 0;
    // The index the label keeps (-1 none).
    virtual void Label_SetIndex(int32_t index) = 0;

    static SGS_SceneLabel* SceneLabel_Of(RTTI_Node* member) { return dynamic_cast<SGS_SceneLabel*>(member); }
};

class SGS_SceneInfoLabel
{
public:
    // Icon kinds; 0 and 9 show no icon.
    enum : int32_t
    {
        ICON_NONE = 0,
        ICON_DOOR = 1,
        ICON_MUSIC = 2,
        ICON_WEB_LINK = 4,
        ICON_VIDEO = 5,
        ICON_PET_SLOT = 8,
        ICON_NO_LINK = 9,
    };

    virtual ~SGS_SceneInfoLabel() = default;
    // Starts the label window over the visual and binds it to it.
    virtual void ObjectInfoLabel_Start(SGS_Visual* visual) = 0;
    virtual void ObjectInfoLabel_SetIcon(int32_t kind) = 0;
    virtual void ObjectInfoLabel_SetText(const MOS_StringT<24, 1>& text) = 0;

    static SGS_SceneInfoLabel* SceneInfoLabel_Of(RTTI_Node* member)
    {
        return dynamic_cast<SGS_SceneInfoLabel*>(member);
    }
};
