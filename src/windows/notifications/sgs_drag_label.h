// The drag label: the scene window that follows the pointer while an item of a gallery or the shop
// is dragged. Its observer shows the drop icon, the picture and the text; filling it from the item
// comes with the notifications' own classes. Main thread only.
#pragma once

#include "presence/sgd_object_template.h"
#include "ui/observers/aui_drag_label_observer.h"
#include "windows/sgs_menu.h"

class SGS_DragLabel : public SGS_Menu, public SGS_SceneDragLabel
{
    RTTI_DECLARE_CLASS(SGS_DragLabel)

public:
    SGS_DragLabel();
    ~SGS_DragLabel() override;

    // Opens the window without a position and attaches the observer.
    void DragLabel_Start() override;
    // Shows the item; 1 when filled.
    int32_t DragLabel_Fill(SGS_DragItem* item) override;

    int32_t DragLabel_GetKind() const override { return m_PullType; }
    int32_t DragLabel_GetId() const override { return m_Id; }
    // The icon switch: 1 drop allowed, 2 not allowed.
    void DragLabel_SetDropIcon(int32_t allowed) override { m_Observer.SetIcon(allowed ? 1 : 2); }
    MOS_StringT<24, 1> DragLabel_GetText() const override { return m_Text; }
    SGS_ShopTemplate* DragLabel_GetTemplate() const override { return m_Template.Get(); }
    // What the label drags: pull type, id, text and shop template (null when none).
    void DragLabel_SetPulled(int32_t pullType, int32_t id,
                             const MOS_StringT<24, 1>& text = MOS_StringT<24, 1>(),
                             SGD_ObjectTemplate* shopTemplate = nullptr)
    {
        m_PullType = pullType;
        m_Id = id;
        m_Text = text;
        m_Template = shopTemplate;
    }

    int32_t DragLabel_IsStarted() const { return m_Started; }
    int32_t DragLabel_GetFillCount() const { return m_FillCount; }
    AUI_DragLabelObserver& DragLabel_GetObserver() { return m_Observer; }

private:
    int32_t m_Started = 0;
    int32_t m_FillCount = 0;
    int32_t m_PullType = 0;
    int32_t m_Id = 0;
    MOS_StringT<24, 1> m_Text;
    RTTI_Reference<SGD_ObjectTemplate> m_Template;
    AUI_DragLabelObserver m_Observer;
};
