// A control's click area as the menus pick it: its "ClickArea" child, else the area its edit field
// or button names, else the control itself.
#pragma once

#include "ui/usi_node.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_edit.h"

inline USI_Node* ControlClickArea(USI_Node* node)
{
    if (!node) return nullptr;
    if (USI_Node* area = node->FindNodeByName(u"ClickArea")) return area;
    if (auto* edit = USI_Node_Edit::DynamicCast(node))
        if (USI_Node* area = node->FindNodeByName(MOS_StringTemp(edit->ClickArea))) return area;
    if (auto* button = USI_Node_Button::DynamicCast(node))
        if (USI_Node* area = node->FindNodeByName(MOS_StringTemp(button->ClickArea))) return area;
    return node;
}
