// What the scene asks of its scene windows and of the drag label, which live in the windows layer
// above it and fill these. Main thread only.
#pragma once

#include "base/mos_string.h"

#include <cstdint>

class REN_Menu;
class RTTI_Node;
class SGS_Member;
class SGS_ShopTemplate;

class SGS_SceneWindow
{
public:
    virtual ~SGS_SceneWindow() = default;
    // The window as a scene member.
    virtual SGS_Member* SceneWindow_GetMember() = 0;
    // The render-side record; null until the window is started.
    virtual REN_Menu* SceneWindow_GetRenderMenu() const = 0;
    // The sort layer of the window among the scene's windows.
    virtual int32_t SceneWindow_GetLayer() = 0;
    // Non-zero when a hit on the window wins over a visual hit at the same point.
    virtual int32_t SceneWindow_TakesPrecedence() = 0;

    // The member as a scene window; null when it is none.
    static SGS_SceneWindow* SceneWindow_Of(RTTI_Node* member);
};

// Something that can be dragged as a label (gallery and shop items fill it).
class SGS_DragItem
{
public:
    virtual ~SGS_DragItem() = default;
    // Non-zero when the item can be shown by the label.
    virtual int32_t DragItem_AcceptsLabel(RTTI_Node* label) = 0;
};

// The drag label as the scene needs it.
class SGS_SceneDragLabel
{
public:
    virtual ~SGS_SceneDragLabel() = default;
    // Opens the label's window without a position and connects its window observer.
    virtual void DragLabel_Start() = 0;
    // Fills the label from the dragged item; non-zero on success.
    virtual int32_t DragLabel_Fill(SGS_DragItem* item) = 0;
    // What the label drags: its pull type (SGS_Member::PULL_TYPE; the floor takes 1 as a buddy and
    // 3 as an inventory item) and the id of what it drags.
    virtual int32_t DragLabel_GetKind() const = 0;
    virtual int32_t DragLabel_GetId() const = 0;
    // The label's text (a link) and the shop template it carries (null when none).
    virtual MOS_StringT<24, 1> DragLabel_GetText() const { return MOS_StringT<24, 1>(); }
    virtual SGS_ShopTemplate* DragLabel_GetTemplate() const { return nullptr; }
    // The icon of the place under the label: drop allowed (1) or not.
    virtual void DragLabel_SetDropIcon(int32_t allowed) = 0;

    static SGS_SceneDragLabel* SceneDragLabel_Of(RTTI_Node* member);
};
