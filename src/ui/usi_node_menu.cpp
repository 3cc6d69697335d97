/*
 * Measures a menu's parts, stacks them into a framed column, and drives its showing, its sub-menus
 * and its text wildcards. CreateResources gives an item its natural size; Layout then stretches
 * the rows to the widest one and places the title, buttons and frame around them. New wildcard
 * values and hidden or shown items go through the same two steps again. Notification events only
 * note a pending item and a time, and a later Update closes the open sub-menu and opens the
 * pending one. Showing and hiding act on the nearest window above the menu, and hiding continues
 * down through the sub-menus.
 */
#include "ui/usi_node_menu.h"

#include "files/rti_archive.h"
#include "render/material/dob_screen.h"
#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <cmath>

RTTI_DEFINE_CLASS(USI_Node_Menu, "USI_Node_Menu", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_Menu, "USI_Node_Menu", "USI_Node_Group")
RTTI_DEFINE_CLASS(USI_Node_MenuItem, "USI_Node_MenuItem", USI_Node_Button)
RTI_DEFINE_CLASS(USI_Node_MenuItem, "USI_Node_MenuItem", "USI_Node_Button")

namespace
{
constexpr float kSubMenuDelay = 0.25f;
// Added by CreateResources for an item with a hint and by GetSize for one without, so both kinds
// of row reserve the same column.
constexpr float kHintWidth = 26.0f;

// The first node of the name below the owner that belongs to it: the owner is the nearest node of
// its own class above it. Direct children are searched before deeper levels.
USI_Node* FindOwn(USI_Node_Group* owner, USI_Node_Group* group, const char16_t* name)
{
    group->CompactChildren();
    for (USI_Node* child : group->m_Children)
        if (USI_IsEqual(child->m_Name, name) && child->HasNearestAncestorOfClass(owner)) return child;
    // The descent also goes through nested menus and items. Ownership is tested at the match, so
    // the "MenuItems" group of a sub-menu is passed over when the outer menu searches.
    for (size_t i = 0; i < group->m_Children.size(); ++i)
        if (auto* inner = USI_Node_Group::DynamicCast(group->m_Children[i]))
            if (USI_Node* found = FindOwn(owner, inner, name)) return found;
    return nullptr;
}

USI_Node* FindOwn(USI_Node_Group* owner, const char16_t* name)
{
    return FindOwn(owner, owner, name);
}

// n + (n modulo 2).
int32_t RoundUpToEven(int32_t n)
{
    // 13 becomes 14 and 14 stays. The remainder of a negative odd number is -1, so -3 becomes -4.
    return n + n % 2;
}

int32_t CeilToEven(float x)
{
    const float c = std::ceil(x);
    // An infinite or NaN value gives 0, and the clamp keeps the conversion inside int32_t, since
    // converting an out-of-range float is undefined. 20.3 becomes 21, then 22.
    return RoundUpToEven(std::isfinite(c) ? int32_t(std::fmax(std::fmin(c, 1e9f), -1e9f)) : 0);
}

template <class T> T* NearestAncestor(USI_Node* node)
{
    for (USI_Node* a = node->m_Parent; a; a = a->m_Parent)
        if (T* found = T::DynamicCast(a)) return found;
    return nullptr;
}

USI_Node_Window* NearestWindow(USI_Node* node)
{
    for (USI_Node* a = node->m_Parent; a; a = a->m_Parent)
        if (USI_Node_Window* window = USI_Node_Window::DynamicCast(a)) return window;
    return nullptr;
}

// False for a null node and for the ancestor itself.
bool IsBelow(const USI_Node* node, const USI_Node* ancestor)
{
    for (const USI_Node* a = node ? node->m_Parent : nullptr; a; a = a->m_Parent)
        if (a == ancestor) return true;
    return false;
}

void AppendWildcards(USI_Node_Menu::WildcardList& list, USI_Node* node, const MOS_StringT<24, 1>& text)
{
    // A text gets one entry for each different key it holds, each with the whole wording: "%1 of
    // %2" is listed under 1 and under 2, so setting either key rebuilds the full text.
    for (int32_t key = 0; key < 10; ++key)
    {
        MOS_StringT<24, 1> pattern("%");
        pattern.StringT_AppendChar(char16_t(u'0' + key));
        if (text.FindText(pattern, 0) < 0) continue;
        auto entry = std::make_unique<USI_Node_Menu::Wildcard>();
        entry->key = key;
        entry->node = node;
        entry->text = text;
        list.push_back(std::move(entry));
    }
}
} // namespace

int32_t USI_Node_Menu::FindWildcardsVisitor::VisitGroup(USI_Node_Group* node)
{
    if (USI_Node_MenuItem* item = USI_Node_MenuItem::DynamicCast(node))
    {
        // Lets VisitPrimitive leave out the text node that shows this item's caption, which is
        // collected here from the item. This relies on an item being visited before the nodes
        // below it.
        lastItem = item;
        AppendWildcards(list, item, item->Text);
    }
    return 1;
}

int32_t USI_Node_Menu::FindWildcardsVisitor::VisitPrimitive(USI_Node_Primitive* node)
{
    USI_Node_Text* text = USI_Node_Text::DynamicCast(node);
    if (text && !(lastItem && text->HasNearestAncestorOfClass(lastItem))) AppendWildcards(list, text, text->Text);
    return 1;
}

USI_Node_Menu::USI_Node_Menu() : lastUpdateTime(USI_Device::GetCurrentTime())
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

USI_Node_Menu::~USI_Node_Menu()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Tests the box that runs right and down from the menu's origin, so Layout must have set width and
// height before. An axis that needs no shift to fit keeps RIGHT or DOWN, otherwise it takes LEFT
// or UP: a menu that fits across but not down gets 4 + 2 = 6.
void USI_Node_Menu::ShowAt()
{
    // The menu's own origin on the screen.
    MAT_CoordinateSystem world;
    GetWorldTransform(world);
    const MAT_Vector3 origin = world.CoordinateSystem_Transform(MAT_Vector3{0.0f, 0.0f, 0.0f});
    const auto whole = [](float v) { return int32_t(std::isfinite(v) ? std::fmax(std::fmin(v, 1e9f), -1e9f) : 0.0f); };
    const PIG_Point point{whole(origin.x), whole(origin.y)};
    const PIG_Rectangle box{point.x, point.y, whole(origin.x + width), whole(origin.y + height)};
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    const PIG_Point shift = screen ? screen->Screen_GetOffsetToFitCanvas(point, 0, box, PIG_Point{0, 0}) : PIG_Point{};
    int32_t chosen = (shift.x == 0 ? RIGHT : LEFT) | (shift.y == 0 ? DOWN : UP);
    // With both vertical bits forbidden, DOWN turns into UP and the else keeps it from flipping
    // back. The horizontal pair works the same way.
    if ((chosen & DOWN) && (forbiddenDirections & 2)) chosen = (chosen & ~DOWN) | UP;
    else if ((chosen & UP) && (forbiddenDirections & 1)) chosen = (chosen & ~UP) | DOWN;
    if ((chosen & RIGHT) && (forbiddenDirections & 8)) chosen = (chosen & ~RIGHT) | LEFT;
    else if ((chosen & LEFT) && (forbiddenDirections & 4)) chosen = (chosen & ~LEFT) | RIGHT;
    // A direction chosen earlier is kept until SetDirection(0) clears it. Layout has to follow a
    // new choice because the background's offset depends on the direction.
    if (direction == 0)
    {
        direction = chosen;
        UpdatePosition();
        Layout();
    }
    USI_Node_Window* window = NearestWindow(this);
    if (!window) return;
    window->Show(0);
    if (USI_Handler* handler = GetHandler()) handler->SendNotificationEvent(u"MenuShown", this);
}

// Each item closes its sub-menu through that menu's own Hide, so sub-menus report "MenuHidden"
// before this menu does, whether or not they were showing.
void USI_Node_Menu::Hide()
{
    if (USI_Node_Window* window = NearestWindow(this)) window->Hide();
    if (auto* items = USI_Node_Group::DynamicCast(FindOwn(this, u"MenuItems")))
    {
        items->CompactChildren();
        for (size_t i = 0; i < items->m_Children.size(); ++i)
            if (USI_Node_MenuItem* item = USI_Node_MenuItem::DynamicCast(items->m_Children[i])) item->CloseSubMenu();
        openItem = nullptr;
    }
    if (USI_Handler* handler = GetHandler()) handler->SendNotificationEvent(u"MenuHidden", this);
}

void USI_Node_Menu::SetWildcard(int32_t key, const MOS_StringT<24, 1>& text)
{
    if (wildcards.empty())
    {
        FindWildcardsVisitor visitor(wildcards);
        VisitSubtree(visitor, 1);
    }
    // A key outside 0 to 9 is not stored and matches no entry; the menu is still laid out again.
    if (key >= 0 && key < 10)
    {
        wildcardValues[size_t(key)] = text;
        wildcardSet[size_t(key)] = 1;
    }
    for (const auto& entry : wildcards)
    {
        USI_Node* node = entry->node.Get();
        // Entries of nodes deleted or taken out of the menu are skipped.
        if (entry->key != key || !IsBelow(node, this)) continue;
        // Starts from the collected wording, because the node's current text has lost the patterns
        // already filled in. Keys without a value yet stay visible as "%2".
        MOS_StringT<24, 1> s = entry->text;
        for (int32_t k = 0; k < 10; ++k)
        {
            if (!wildcardSet[size_t(k)]) continue;
            MOS_StringT<24, 1> pattern("%");
            pattern.StringT_AppendChar(char16_t(u'0' + k));
            const MOS_StringT<24, 1>& value = wildcardValues[size_t(k)];
            if (!s.Replace(pattern, value, 0x7fffffff) || !value.StringMemory_IsEmpty()) continue;
            // An empty value brings the spaces on its two sides together: "Save %1 now" would keep
            // two spaces, and this makes it "Save now". Repeating until nothing is replaced
            // shortens longer runs too.
            while (s.Replace(MOS_StringT<24, 1>("  "), MOS_StringT<24, 1>(" "), 0x7fffffff)) {}
        }
        if (USI_Node_MenuItem* item = USI_Node_MenuItem::DynamicCast(node))
            item->Text = s;
        else if (USI_Node_Text* textNode = USI_Node_Text::DynamicCast(node))
        {
            textNode->Text = s;
            textNode->TextDirty = 1;
        }
    }
    CreateResources(1);
}

void USI_Node_Menu::SetDirection(int32_t value)
{
    if (value == direction) return;
    direction = value;
    UpdatePosition();
}

// Example: a 100 by 20 title, a separator and two narrower items 24 high give W = 100 + 30 = 130
// and H = 20 + 8 + 48 = 76. The items start at y = 4 + 20 + 8 = 32, and with ExtraHeight 0 the
// frame is 162 by 92.
void USI_Node_Menu::Layout()
{
    float W = 0.0f, H = 0.0f, titleTop = 0.0f, titleHeight = 0.0f, gap = 0.0f;
    if (USI_Node_Text* title = USI_Node_Text::DynamicCast(FindOwn(this, u"TitleText")))
    {
        const float tw = float(RoundUpToEven(title->GetTextWidth())),
                    th = float(RoundUpToEven(title->GetTextHeight()));
        H = th;
        titleHeight = th;
        title->TextAreaSize = {tw + 20.0f, th};
        title->CreateResources(0);
        title->m_Position = {10.0f, th / 2 + 4.0f, 0.0f};
        W = tw + 30.0f;
        titleTop = 4.0f;
    }
    // Without a title of some height the separator is not looked up, so it adds no gap and is not
    // moved.
    USI_Node* separator = titleHeight > 0.0f ? FindOwn(this, u"TitleSeparator") : nullptr;
    if (separator)
    {
        gap = 8.0f;
        H += 8.0f;
    }
    if (auto* items = USI_Node_Group::DynamicCast(FindOwn(this, u"MenuItems")))
    {
        items->m_Position = {10.0f, titleTop + titleHeight + gap, 0.0f};
        items->CompactChildren();
        std::vector<USI_Node_MenuItem*> list;
        int32_t hasSubMenus = 0;
        for (USI_Node* child : items->m_Children)
            if (USI_Node_MenuItem* item = USI_Node_MenuItem::DynamicCast(child))
            {
                list.push_back(item);
                if (!item->IsHidden() && item->subMenu) hasSubMenus = 1;
            }
        // Widths can be compared only after the loop above has seen all items, since one shown
        // item with a sub-menu makes every shown row reserve the hint column. Hidden items measure
        // (0, 0), so the rows below them move up.
        for (USI_Node_MenuItem* item : list)
        {
            W = std::fmax(W, item->GetSize(hasSubMenus).x);
            H += item->GetSize(0).y;
        }
        for (USI_Node_MenuItem* item : list) item->Layout(W, hasSubMenus, 10.0f);
        float y = 0.0f;
        for (USI_Node_MenuItem* item : list)
        {
            item->m_Position = {0.0f, y, 0.0f};
            y += item->GetSize(0).y;
        }
    }
    if (USI_Node* close = FindOwn(this, u"CloseButton"))
        close->m_Position = {W + 5.0f, titleHeight / 2 + titleTop, 0.0f};
    const float frameWidth = W + 32.0f, frameHeight = H + titleTop + 12.0f + float(ExtraHeight);
    if (auto* background = USI_Node_ScalableBitmap::DynamicCast(FindOwn(this, u"Background")))
    {
        background->SetSize(frameWidth, frameHeight);
        const float half = float(ExtraHeight) / 2;
        // Puts the extra height on one side of the content. With ExtraHeight 40 the frame is 40
        // taller; moving its centre up by 20 leaves the lower edge in place and the whole strip
        // above. Menus that open upward get the strip below.
        const float shift = direction == 0 || direction == 5 || direction == 9 ? -half
                            : direction == 6 || direction == 10              ? half
                                                                             : 0.0f;
        background->m_Position = {W / 2 + 10.0f, H / 2 + titleTop / 2 + shift, 0.0f};
        width = background->Size.x;
        height = background->Size.y;
    }
    else
    {
        width = frameWidth;
        height = frameHeight;
    }
    if (separator)
    {
        separator->m_Position = {W / 2 + 10.0f, titleTop + titleHeight + 4.0f, 0.0f};
        separator->m_Scale = {W + 20.0f, 1.0f, 1.0f};
    }
    // Must come before UpdatePosition, which has this item place its anchor again. UpdatePosition
    // also needs the width and height set above.
    if (USI_Node_MenuItem* item = NearestAncestor<USI_Node_MenuItem>(this)) ownerItem = item;
    UpdatePosition();
}

// The values are sums of the direction bits: 6 is UP and RIGHT, 9 DOWN and LEFT, 10 UP and LEFT; 0
// and 5 keep the starting position. Opening left or up moves the menu back by its size less 12, so
// a width of 162 in direction 9 gives x = -150.
void USI_Node_Menu::UpdatePosition()
{
    float x = 0.0f, y = float(ExtraHeight);
    if (direction == 6)
        y = 12.0f - height;
    else if (direction == 9)
        x = 12.0f - width;
    else if (direction == 10)
    {
        x = 12.0f - width;
        y = 12.0f - height;
    }
    SetPosition(MAT_Vector3{x, y, 0.0f});
    if (USI_Node_MenuItem* item = ownerItem.Get()) item->PositionSubMenu();
}

USI_Node_MenuItem* USI_Node_Menu::SubMenuItem(USI_Node* node)
{
    USI_Node_MenuItem* item = USI_Node_MenuItem::DynamicCast(node);
    return item && item->HasNearestAncestorOfClass(this) && !item->IsHidden() && item->subMenu ? item : nullptr;
}

int32_t USI_Node_Menu::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    const bool activated = USI_IsEqual(event.name, u"ControlActivated");
    const bool pressed = USI_IsEqual(event.name, u"ButtonPressed");
    if ((activated || pressed) && event.source && event.source->HasNearestAncestorOfClass(this))
    {
        // Resting counts from the last update: noted at 10.0, the switch is due after 10.25. A
        // press stores 1 instead, which is long past once the clock exceeds 1.25, so the next
        // Update acts without the delay.
        pendingTime = activated ? lastUpdateTime : 1.0f;
        // Null for an item without a sub-menu. The time still runs, so resting on such an item
        // closes the sub-menu that is open.
        pendingItem = SubMenuItem(event.source);
    }
    return USI_Node_Group::ProcessNotificationEvent(event);
}

void USI_Node_Menu::Update()
{
    USI_Node_Group::Update();
    USI_Handler* handler = GetHandler();
    if (!handler) return;
    const float now = USI_Device::GetCurrentTime();
    lastUpdateTime = now;
    if (!(pendingTime > 0.0f) || !(now - (pendingTime + kSubMenuDelay) > USI_Device::kEpsilon)) return;
    // Cleared before the tests below, so a switch they turn down is not tried again until another
    // event arrives.
    pendingTime = -1.0f;
    USI_Node_MenuItem* hovered = USI_Node_MenuItem::DynamicCast(handler->activeControl.Get());
    if (USI_Node_MenuItem* open = openItem.Get())
    {
        // With the pointer on no item, or on one in another column such as the open sub-menu
        // itself, the open sub-menu stays.
        if (!hovered || hovered->m_Parent != open->m_Parent) return;
        if (open != pendingItem.Get()) open->CloseSubMenu();
    }
    USI_Node_MenuItem* pending = pendingItem.Get();
    // The pointer may have moved on during the delay; the sub-menu opens only if its item is still
    // the active control.
    if (pending && pending == hovered) pending->OpenSubMenu();
    openItem = pending;
}

USI_Fields<USI_Node_Menu> USI_Node_Menu::Fields()
{
    static constexpr USI_Field<USI_Node_Menu> fields[] = {
        {u"ExtraHeight", &USI_Node_Menu::ExtraHeight},
    };
    return fields;
}

void USI_Node_Menu::CreateResources(int32_t flag)
{
    USI_Node_Group::CreateResources(flag);
    Layout();
}

void USI_Node_MenuItem::SetChecked(int32_t flag)
{
    if (USI_Node_Switch* icon = USI_Node_Switch::DynamicCast(FindNodeByName(u"IconSwitch")))
        icon->SetActiveChild(flag ? 1 : 0);
}

int32_t USI_Node_MenuItem::IsChecked()
{
    USI_Node_Switch* icon = USI_Node_Switch::DynamicCast(FindNodeByName(u"IconSwitch"));
    return icon && icon->ActiveChild != 0 ? 1 : 0;
}

void USI_Node_MenuItem::HideItem()
{
    // A second call would save the 0 set by the first and lose the real alpha.
    if (IsHidden()) return;
    savedAlpha = m_Color.a;
    m_Color.a = 0.0f;
    if (USI_Node_Menu* menu = ownerMenu.Get()) menu->CreateResources(0);
}

void USI_Node_MenuItem::ShowItem()
{
    if (!IsHidden()) return;
    m_Color.a = savedAlpha;
    // Marks the item as shown. This has to precede the new layout, or GetSize would still answer
    // (0, 0).
    savedAlpha = -1.0f;
    if (USI_Node_Menu* menu = ownerMenu.Get()) menu->CreateResources(0);
}

MAT_Vector2 USI_Node_MenuItem::GetSize(int32_t withHintColumn)
{
    if (IsHidden()) return {0.0f, 0.0f};
    MAT_Vector2 out = size;
    // A row already laid out with the hint column has the 26 units in size.x; hintColumn keeps a
    // repeated Layout from adding them again.
    if (withHintColumn && !hintColumn && !FindOwn(this, u"SubMenuHint")) out.x += kHintWidth;
    return out;
}

void USI_Node_MenuItem::Layout(float rowWidth, int32_t withHintColumn, float margin)
{
    const float W = rowWidth, h = size.y, middle = float(textHeight) / 2 + 2.0f;
    // Replaces the natural width with the row width, which PositionSubMenu below reads to find the
    // right edge.
    size.x = W;
    hintColumn = withHintColumn;
    if (USI_Node* area = FindOwn(this, u"ClickArea"))
    {
        area->m_Position = {W / 2, h / 2, 0.0f};
        area->m_Scale = {2 * margin + W, h, 1.0f};
    }
    if (USI_Node* icon = FindOwn(this, u"IconSwitch")) icon->m_Position = {8.0f, middle, 0.0f};
    if (USI_Node_Text* text = USI_Node_Text::DynamicCast(FindOwn(this, u"Text")))
    {
        text->m_Position = {24.0f, middle, 0.0f};
        // A row of 200 leaves 176 for the caption, or 166 beside a sub-menu hint.
        int32_t t = CeilToEven(W - 16.0f - 8.0f);
        if (FindNodeByName(u"SubMenuHint")) t = CeilToEven(float(t) - 10.0f);
        text->TextAreaSize = {float(t), float(textHeight)};
        text->CreateResources(0);
    }
    if (USI_Node* anchor = FindOwn(this, u"CustomContentAnchor"))
        anchor->m_Position = {W - float(ExtraWidth), middle, 0.0f};
    if (USI_Node* hint = FindOwn(this, u"SubMenuHint")) hint->m_Position = {W - 5.0f, middle, 0.0f};
    PositionSubMenu();
    if (auto* active = USI_Node_ScalableBitmap::DynamicCast(FindOwn(this, u"Active")))
    {
        active->m_Position = {W / 2, middle, 0.0f};
        active->SetSize(2 * margin + W + 8.0f, float(textHeight) + 12.0f);
    }
    if (USI_Node_Bitmap* separator = USI_Node_Bitmap::DynamicCast(FindOwn(this, u"Separator")))
    {
        const float s = separator->m_Scale.y;
        // The thickness s stays as it is and only the length follows the row. A thickness of 2 is
        // centred at 1 + 2 = 3, the middle of the 2 + 4 = 6 units CreateResources gave the row.
        separator->m_Position = {W / 2, std::ceil(s / 2) + 2.0f, 0.0f};
        separator->m_Scale = {2 * margin + W, s, 1.0f};
    }
}

// Puts the anchor 13 units outside the row's right or left edge, level with its top for a menu
// opening down and its bottom for one opening up. A 200 by 24 row with direction 10 gives (-13,
// 24); the sub-menu adds its own offset from UpdatePosition.
void USI_Node_MenuItem::PositionSubMenu()
{
    USI_Node* window = FindOwn(this, u"MenuWindow");
    if (!window) return;
    window->m_Position = {0.0f, 0.0f, 0.0f};
    USI_Node* anchor = FindOwn(this, u"SubMenuAnchor");
    if (!anchor) return;
    USI_Node_Menu* sub = USI_Node_Menu::DynamicCast(anchor->FindNodeByClassName(u"Menu"));
    if (!sub || !sub->HasNearestAncestorOfClass(this)) return;
    switch (sub->direction)
    {
    case 6:
        anchor->m_Position = {size.x + 13.0f, size.y, 0.0f};
        break;
    case 9:
        anchor->m_Position = {-13.0f, 0.0f, 0.0f};
        break;
    case 10:
        anchor->m_Position = {-13.0f, size.y, 0.0f};
        break;
    default:
        anchor->m_Position = {size.x + 13.0f, 0.0f, 0.0f};
        break;
    }
}

void USI_Node_MenuItem::OpenSubMenu()
{
    USI_Node_Menu* sub = subMenu.Get();
    if (!sub) return;
    // Forgets the last side and moves the sub-menu and its anchor back to the right-and-down
    // place, so ShowAt measures from there and chooses anew at each opening.
    sub->SetDirection(0);
    sub->ShowAt();
}

void USI_Node_MenuItem::CloseSubMenu()
{
    USI_Node_Menu* sub = subMenu.Get();
    if (!sub) return;
    sub->Hide();
    Deactivate(1);
}

void USI_Node_MenuItem::CreateResources(int32_t flag)
{
    USI_Node_Button::CreateResources(flag);
    // Measured afresh, because Layout left the row width in size.x and the menu could otherwise
    // never get narrower. An 80 by 20 caption gives 80 + 12 + 16 = 108 by 24, or 134 wide with a
    // hint, before ExtraWidth.
    size = {0.0f, 0.0f};
    if (USI_Node_Text* text = USI_Node_Text::DynamicCast(FindOwn(this, u"Text")))
    {
        textWidth = RoundUpToEven(text->GetTextWidth());
        textHeight = RoundUpToEven(text->GetTextHeight());
        size.x += float(textWidth) + 12.0f;
        size.y += float(textHeight) + 4.0f;
    }
    else if (USI_Node_Bitmap* separator = USI_Node_Bitmap::DynamicCast(FindOwn(this, u"Separator")))
        size.y = separator->m_Scale.y + 4.0f;
    ownerMenu = NearestAncestor<USI_Node_Menu>(this);
    size.x += 16.0f;
    // The sub-menu is looked up only for an item that has a hint, so without one subMenu is not
    // set here.
    if (USI_Node* hint = FindOwn(this, u"SubMenuHint"))
    {
        USI_Node_Menu* menu = USI_Node_Menu::DynamicCast(FindNodeByClassName(u"Menu"));
        if (menu && menu->HasNearestAncestorOfClass(this)) subMenu = menu;
        size.x += kHintWidth;
        // The arrow shows only on an entry that opens a sub-menu; its column stays for alignment.
        hint->m_Color.a = subMenu.Get() ? 1.0f : 0.0f;
    }
    size.x += float(ExtraWidth);
    // Applied once: the flag is set back to 1 so that later calls, which follow every hidden item
    // or new wildcard value, do not disable an item enabled since.
    if (!InitiallyEnabled)
    {
        Disable();
        InitiallyEnabled = 1;
    }
}

int32_t USI_Node_MenuItem::Validate(int32_t flag)
{
    return USI_Node_Group::Validate(flag);
}

USI_Fields<USI_Node_MenuItem> USI_Node_MenuItem::Fields()
{
    // The order is also that of the record, so a field inserted or moved here changes the record's
    // layout.
    static constexpr USI_Field<USI_Node_MenuItem> fields[] = {
        {u"ExtraWidth", &USI_Node_MenuItem::ExtraWidth},
        {u"InitiallyEnabled", &USI_Node_MenuItem::InitiallyEnabled, USI_FieldKind::BOOL},
        {u"CloseOnClick", &USI_Node_MenuItem::CloseOnClick, USI_FieldKind::BOOL},
    };
    return fields;
}
