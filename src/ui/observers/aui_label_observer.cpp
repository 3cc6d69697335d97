/*
 * Nodes below the root are looked up by name at each use and not kept. AttachToLabelRoot must come
 * first: it makes this object the window's observer, which is how notifications arrive, and gives
 * LayoutUserName its root. Releases are matched by the node's name and then by the button's action
 * string. The layout measures the two texts and derives the positions from their widths, so it has
 * to run again after a text changes.
 */
#include "ui/observers/aui_label_observer.h"

#include "platform/os_global_events.h"
#include "ui/observers/aui_node_lookup.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

RTTI_DEFINE_CLASS(AUI_LabelObserver, "AUI_LabelObserver", RTTI_Node)

namespace
{
// An odd width grows by one pixel away from zero.
int32_t LabelObserverEven(int32_t width)
{
    return width + width % 2;
}

// The text's laid-out width made even becomes its area width; the height stays.
int32_t LabelObserverFitText(USI_Node_Text* text)
{
    // An even width keeps its half whole: a level text of 21 becomes 22, and x / 2 in
    // LayoutUserName is 11.
    const int32_t width = LabelObserverEven(text->GetTextWidth());
    text->TextAreaSize.x = float(width);
    text->CreateResources(1);
    return width;
}
} // namespace

AUI_LabelObserver::AUI_LabelObserver()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

AUI_LabelObserver::~AUI_LabelObserver()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void AUI_LabelObserver::AttachToLabelRoot(USI_Handler* uiHandler)
{
    SetHandler(uiHandler);
    USI_Node* root = uiHandler ? uiHandler->rootWindow.Get() : nullptr;
    USI_Node_Window* window = AUI_FindNode<USI_Node_Window>(root, u"LabelRoot");
    m_LabelRoot = window;
    if (window) window->observer = this;
}

int32_t AUI_LabelObserver::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    if (!MOS_StringTemp(event.name).StringTemp_IsEqual(u"ButtonReleased")) return 1;
    USI_Node* source = event.source;
    // A missing source gets an empty name, which matches neither button below.
    const MOS_StringTemp name = source ? MOS_StringTemp(source->m_Name) : MOS_StringTemp();
    if (name.StringTemp_IsEqual(u"PremiumButton"))
    {
        PremiumIconPressed.Event_Fire();
        return 0;
    }
    if (name.StringTemp_IsEqual(u"XPLevelButton"))
    {
        XPLevelButtonPressed.Event_Fire();
        return 0;
    }
    // Other buttons are told apart by their action, so several nodes can share one reaction.
    USI_Node_Button* button = USI_Node_Button::DynamicCast(source);
    if (!button) return 1;
    const MOS_StringTemp action(button->Action);
    if (action.StringTemp_IsEqual(u"XPTrophy"))
    {
        XPLevelButtonPressed.Event_Fire();
        return 0;
    }
    if (action.StringTemp_IsEqual(u"XPNoob"))
    {
        OS_GlobalEvents::GetInstance()->RequestSound.Event_Fire(MOS_StringT<24, 1>(u"XPNoob"));
        return 0;
    }
    return 1;
}

void AUI_LabelObserver::LayoutUserName()
{
    USI_Node_Window* root = m_LabelRoot.Get();
    if (!root) return;
    int32_t nameWidth = 0, levelWidth = 0;
    if (auto* name = AUI_FindNode<USI_Node_Text>(root, u"UserNameText"))
        nameWidth = LabelObserverFitText(name);
    if (auto* level = AUI_FindNode<USI_Node_Text>(root, u"UserXPLevelText"))
        levelWidth = LabelObserverFitText(level);
    auto* icons = AUI_FindNode<USI_Node_Switch>(root, u"UserIconSwitch");
    if (!icons) return;
    // An index outside the switch's children counts as -1 and, like child 0, gets the narrow
    // offset.
    const int32_t active =
        icons->ActiveChild >= 0 && icons->ActiveChild < icons->GetNumOfChildren() ? icons->ActiveChild : -1;
    const float iconOffset = active > 0 ? 18.0f : 2.0f;
    const float x = float(levelWidth);
    USI_Node* levelButton = root->FindNodeByName(u"XPLevelButton");
    if (!levelButton) return;
    levelButton->m_Position = MAT_Vector3{x / 2.0f + iconOffset, 0.0f, 0.0f};
    USI_Node* separator = root->FindNodeByName(u"UserSeparator");
    if (!separator) return;
    separator->m_Position = MAT_Vector3{x + iconOffset + 2.5f, 0.0f, 0.0f};
    USI_Node* nameText = root->FindNodeByName(u"UserNameText");
    if (!nameText) return;
    nameText->m_Position = MAT_Vector3{x + iconOffset + 4.0f, 0.0f, 0.0f};
    // With a level width of 20, a name width of 60 and an offset of 18, the name sits at 42, total
    // is 104, the front node moves to -52 and the back becomes 116 wide.
    const float total = float(nameWidth) + x + iconOffset + 6.0f;
    USI_Node* front = root->FindNodeByName(u"UserFrontPos");
    if (!front) return;
    front->m_Position = MAT_Vector3{-total / 2.0f, 0.0f, 0.0f};
    auto* back = AUI_FindNode<USI_Node_ScalableBitmap>(root, u"UserNameBack");
    if (!back) return;
    back->SetSize(total + 12.0f, back->Size.y);
}
