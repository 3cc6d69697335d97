// Menus. A menu is a group that lays its items out as a column under an optional title inside a
// stretchable frame, with an optional close button; it opens toward the side of the screen where it
// fits, opens an item's sub-menu once the pointer has rested on that item for a quarter of a second,
// and fills the wildcards "%0" to "%9" of its texts. A menu item is a button with a caption, an
// optional check mark, an optional sub-menu, a separator look and a highlight frame. Parts are found
// by fixed child names, and a child counts only for its nearest menu or item. Main thread only.
#pragma once

#include "ui/usi_node_button.h"
#include "ui/usi_node_fields.h"
#include "ui/usi_node_group.h"
#include "ui/usi_visitor.h"

#include <array>
#include <memory>
#include <vector>

class USI_Node_MenuItem;

class USI_Node_Menu : public USI_NodeWithFields<USI_Node_Menu, USI_Node_Group>
{
    RTTI_DECLARE_CLASS(USI_Node_Menu)
    RTI_DECLARE_CLASS(USI_Node_Menu)

public:
    enum : int32_t
    {
        DOWN = 1,
        UP = 2,
        RIGHT = 4,
        LEFT = 8,
    };

    // A text of the menu that holds the wildcard of the key, with the wording it had when collected.
    struct Wildcard
    {
        int32_t key = 0;
        RTI_Pointer<USI_Node> node; // a text node or a menu item (its caption)
        MOS_StringT<24, 1> text;
    };
    using WildcardList = std::vector<std::unique_ptr<Wildcard>>;

    // Collects the captions of menu items and the texts outside items that hold a wildcard. It
    // passes barriers.
    class FindWildcardsVisitor : public USI_Visitor
    {
    public:
        explicit FindWildcardsVisitor(WildcardList& list) : list(list) {}
        int32_t VisitGroup(USI_Node_Group* node) override;
        int32_t VisitPrimitive(USI_Node_Primitive* node) override;
        int32_t PassBarrier() override { return 1; }

        WildcardList& list;
        USI_Node_MenuItem* lastItem = nullptr;
    };

    USI_Node_Menu();
    ~USI_Node_Menu() override;

    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Menu>;

    // Chooses the direction when none is chosen yet, shows the nearest window above and reports
    // "MenuShown".
    void ShowAt();
    // Hides the nearest window above and every sub-menu, then reports "MenuHidden".
    void Hide();
    // Fills the wildcard "%<key>" in the menu's texts and lays the menu out again. The value of
    // every key set so far goes into each text rebuilt.
    void SetWildcard(int32_t key, const MOS_StringT<24, 1>& text);
    // A changed direction moves the menu at once.
    void SetDirection(int32_t value);
    void SetForbiddenDirections(int32_t bits) { forbiddenDirections = bits; }
    // Places the title, the items, the close button and the frame, then the menu itself.
    void Layout();
    // The menu's position by its direction; a sub-menu's item places its anchor again.
    void UpdatePosition();
    virtual void SetPosition(const MAT_Vector3& position) { m_Position = position; }

    // The group's update, then the pending sub-menu switch when it is due.
    void Update() override;
    // Notes which item the pointer rests on or presses; the event goes on upward.
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_Menu> Fields();
    // The group's resources, then Layout.
    void CreateResources(int32_t flag) override;
    const char16_t* GetClassName() const override { return u"Menu"; }

    int32_t ExtraHeight = 0;
    RTI_Pointer<USI_Node_MenuItem> ownerItem; // set for a sub-menu
    float lastUpdateTime = 0.0f;
    float pendingTime = -1.0f;
    RTI_Pointer<USI_Node_MenuItem> openItem;
    RTI_Pointer<USI_Node_MenuItem> pendingItem;
    int32_t direction = 0; // 0 not chosen; DOWN or UP with RIGHT or LEFT
    int32_t forbiddenDirections = 0; // 1 no up, 2 no down, 4 no left, 8 no right
    float width = 0.0f;
    float height = 0.0f;
    WildcardList wildcards;

private:
    // The item of this menu that is shown and has a sub-menu, else null.
    USI_Node_MenuItem* SubMenuItem(USI_Node* node);
    // The value set for each key, and whether one was.
    std::array<MOS_StringT<24, 1>, 10> wildcardValues;
    std::array<int8_t, 10> wildcardSet{};
};

class USI_Node_MenuItem : public USI_NodeWithFields<USI_Node_MenuItem, USI_Node_Button>
{
    RTTI_DECLARE_CLASS(USI_Node_MenuItem)
    RTI_DECLARE_CLASS(USI_Node_MenuItem)

public:
    [[no_unique_address]] USI_CountedInstance<USI_Node_MenuItem> m_CountedInstance;

    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_MenuItem>;

    // Child 1 of the "IconSwitch" for a set flag, else child 0.
    virtual void SetChecked(int32_t flag);
    // 0 without an "IconSwitch" or when its child 0 shows; else 1.
    virtual int32_t IsChecked();
    // Restores the alpha the item had and lays the menu out again.
    virtual void ShowItem();
    // Makes the item transparent and lays the menu out again without it.
    virtual void HideItem();

    // (0, 0) while hidden; the hint column's 26 units added when asked and the item has no hint.
    MAT_Vector2 GetSize(int32_t withHintColumn);
    // Lays the item's parts out along a row of the width; margin widens the click area and frame.
    void Layout(float rowWidth, int32_t withHintColumn, float margin);
    // Keeps the sub-menu's window at the item and its anchor on the side the sub-menu opens to.
    void PositionSubMenu();
    void OpenSubMenu();
    void CloseSubMenu();

    // The button's resources, then the natural size, the owner menu and the sub-menu.
    void CreateResources(int32_t flag) override;
    // The group's checks only.
    int32_t Validate(int32_t flag) override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_MenuItem> Fields();
    const char16_t* GetClassName() const override { return u"MenuItem"; }

    int32_t ExtraWidth = 0;
    int32_t InitiallyEnabled = 1;
    int32_t CloseOnClick = 1; // read by the window that owns the menu
    RTI_Pointer<USI_Node_Menu> ownerMenu;
    RTI_Pointer<USI_Node_Menu> subMenu;
    MAT_Vector2 size{0.0f, 0.0f};
    int32_t hintColumn = 0;
    int32_t textWidth = 0;
    int32_t textHeight = 0;
    float savedAlpha = -1.0f; // the alpha while hidden; -1 while shown

    int32_t IsHidden() const { return savedAlpha > -0.5f ? 1 : 0; }
};
