// What the scene asks of its scene windows and of the drag label, which live in the windows layer
// above it and fill these. Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class REN_Menu;
class RTTI_Node;
class SGS_Member;
class SGS_PullRecord;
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

class SGS_PullRecord;

// Something that can be dragged as a label (gallery and shop items fill it).
class SGS_DragItem
{
public:
    virtual ~SGS_DragItem() = default;
    // Non-zero when the item can be shown by the label.
    virtual int32_t DragItem_AcceptsLabel(RTTI_Node* label) = 0;
    // What a drag of the item carries (SGS_Member::PULL_TYPE); 0 nothing.
    virtual int32_t DragItem_GetPullType() { return 0; }
    // Fills the cleared record with what is dragged; 1 when filled.
    virtual int32_t DragItem_GetPullData(SGS_PullRecord& record)
    {
        (void)record;
        return 0;
    }
};

// What a drag source hands the drag label: filled by the source, read by the label.
class SGS_PullRecord
{
public:
    using Text = MOS_StringT<24, 1>;

    void PullRecord_Reset() { *this = SGS_PullRecord(); }

    // What the drag carries (SGS_Member::PULL_TYPE); written by the label from its source.
    int32_t m_PullType = 0;
    // The dragged thing's id; -1 when cleared.
    int32_t m_Id = -1;
    Text m_Name;
    // The picture asset the label shows, or a picture in memory (not owned), or a picture file.
    RTTI_Reference<SGA_Asset> m_Asset;
    const PIG_Bitmap32* m_Picture = nullptr;
    MOS_FileName m_PictureFile;
    // The label's kind of icon (the source's label type).
    int32_t m_IconIndex = 0;
    Text m_SecondText;
    Text m_ThirdText;
    RTTI_Reference<SGA_Asset> m_SecondAsset;
    RTTI_Reference<RTTI_Node> m_Source;
    SGS_ShopTemplate* m_ShopTemplate = nullptr; // not owned

    SGS_PullRecord() = default;
    SGS_PullRecord(const SGS_PullRecord& other) { *this = other; }
    SGS_PullRecord& operator=(const SGS_PullRecord& other)
    {
        if (this == &other) return *this;
        m_PullType = other.m_PullType;
        m_Id = other.m_Id;
        m_Name = other.m_Name;
        m_Asset.Reference_Assign(other.m_Asset.Get());
        m_Picture = other.m_Picture;
        m_PictureFile = other.m_PictureFile;
        m_IconIndex = other.m_IconIndex;
        m_SecondText = other.m_SecondText;
        m_ThirdText = other.m_ThirdText;
        m_SecondAsset.Reference_Assign(other.m_SecondAsset.Get());
        m_Source.Reference_Assign(other.m_Source.Get());
        m_ShopTemplate = other.m_ShopTemplate;
        return *this;
    }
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
