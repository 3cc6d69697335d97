// Layouts of the gallery and upload windows written by the tests: a small tree of nodes turned
// into layout text, the gallery with its slots, tabs, page buttons, filter field and outfit menu,
// and the upload dialog with its drop-down list. Texts use the kit's font of data.big.
#pragma once

#include <string>
#include <vector>

namespace observer_test
{

// One node of a layout: its type, name, property lines and children.
struct LayoutNode
{
    std::string type;
    std::string name;
    std::string properties;
    std::vector<LayoutNode> children;
};

inline std::string LayoutSection(const LayoutNode& node, const std::string& head)
{
    std::string text = head + "\n{\nType = \"" + node.type + "\"\n[Properties]\n{\nName_String = \"" +
                       node.name + "\"\n" + node.properties + "}\n";
    for (size_t i = 0; i < node.children.size(); ++i)
        text += LayoutSection(node.children[i], "[Child" + std::to_string(i) + "]");
    return text + "}\n";
}

// The layout file's text with the node as its root.
inline std::string LayoutFile(const LayoutNode& root)
{
    return LayoutSection(root, "[UIFile]");
}

inline const char* const kObserverFont = "FontName_String = \"gui\\\\font\\\\sans_10pt\"\n";

inline LayoutNode TextNode(const std::string& name, float width = 200.0f, float height = 20.0f)
{
    return {"Text",
            name,
            std::string(kObserverFont) + "TextAreaSize_Vector2 = " + std::to_string(width) + "," +
                std::to_string(height) + "\nRenderBB_Enum = \"False\"\n",
            {}};
}

// A switch with count empty groups as its children.
inline LayoutNode SwitchNode(const std::string& name, int count, const std::vector<LayoutNode>& extra = {})
{
    LayoutNode node{"Switch", name, "", {}};
    for (int i = 0; i < count; ++i)
        node.children.push_back({"Group", name + "Child" + std::to_string(i), "", {}});
    for (const LayoutNode& child : extra) node.children.push_back(child);
    return node;
}

inline LayoutNode ButtonNode(const std::string& name, const std::string& action = "",
                             std::vector<LayoutNode> children = {})
{
    return {"Button", name, action.empty() ? "" : "Action_String = \"" + action + "\"\n",
            std::move(children)};
}

// A button that holds other controls (the item slot with its name button).
inline LayoutNode OuterButtonNode(const std::string& name, std::vector<LayoutNode> children)
{
    return {"Button", name, "AllowSubControls_Enum = \"True\"\n", std::move(children)};
}

inline LayoutNode WindowNode(const std::string& name, bool visible, std::vector<LayoutNode> children)
{
    return {"Window", name,
            std::string("InitiallyVisible_Enum = \"") + (visible ? "True" : "False") +
                "\"\nDeferredLoading_Enum = \"False\"\n",
            std::move(children)};
}

// An edit field with its display text and its cursor.
inline LayoutNode EditNode(const std::string& name, const std::string& properties = "")
{
    return {"Edit",
            name,
            "TextDisplay_String = \"" + name + "Text\"\nCursor_String = \"" + name + "Cursor\"\n" +
                properties,
            {TextNode(name + "Text"), {"Group", name + "Cursor", "", {}}}};
}

// One slot: the item button with its inner parts, and beside it in its own group the info and
// icon switches, the stock badge and its number.
inline LayoutNode GallerySlot(int index)
{
    const std::string i = std::to_string(index);
    LayoutNode lowIcons =
        SwitchNode("IconSwitchLowCenter", 1, {ButtonNode("LowIconSale" + i), ButtonNode("LowIconNew" + i)});
    return {
        "Group",
        "Slot" + i,
        "",
        {OuterButtonNode(
             "Item-" + i,
             {SwitchNode("BackgroundSwitch", 2),
              {"Bitmap", "Thumbnail", "FileName_String = \"gui\\\\default\\\\common\\\\empty.tga\"\n", {}},
              SwitchNode("BitmapSwitch", 3),
              {"StateAnimator", "FlashAnimator", "StateName_String = \"Flash\"\n", {}},
              ButtonNode("ItemNameButton", "", {TextNode("ItemName" + i, 80.0f)})}),
         SwitchNode("InfoButtonSwitch", 2), SwitchNode("IconSwitchUpperLeft", 3), lowIcons,
         ButtonNode("StockWindowButton", "", {TextNode("StockText" + i, 40.0f)}),
         SwitchNode("StockColorSwitch", 2), SwitchNode("StockSwitch", 3)}};
}

// The strip for count tabs: its page switch and its tab buttons.
inline LayoutNode TabStrip(int count)
{
    LayoutNode strip{"Group", "Strip" + std::to_string(count), "", {SwitchNode("ActiveSwitch", count)}};
    for (int k = 0; k < count; ++k)
        strip.children.push_back(
            ButtonNode("TabButton" + std::to_string(k), "", {TextNode("Tab" + std::to_string(k))}));
    return strip;
}

inline LayoutNode OutfitMenu()
{
    LayoutNode menu{"Menu", "OutfitFilterOptionsMenu", "", {}};
    for (const char* name : {"FilterAll", "FilterEquipped", "FilterHead", "FilterGlasses", "FilterChest",
                             "FilterHands", "FilterLegs", "FilterFeet", "FilterAccessories"})
        menu.children.push_back({"MenuItem", name, "", {SwitchNode("IconSwitch", 2)}});
    return WindowNode("OutfitFilterOptionsMenuWindow", false, {menu});
}

// The gallery layout with slots item slots; its root window holds "GalleryWindow" and, outside it,
// the groups "Icons-<i>" with their info buttons.
inline std::string GalleryLayout(int slots)
{
    LayoutNode items = WindowNode("ItemWindow", true, {});
    for (int i = 0; i < slots; ++i) items.children.push_back(GallerySlot(i));
    LayoutNode tabs{"Switch", "TabSwitch", "", {}};
    for (int n = 1; n <= 4; ++n) tabs.children.push_back(TabStrip(n));
    LayoutNode gallery =
        WindowNode("GalleryWindow", true,
                   {{"Reference", "frame", "IncludeFileName_String = \"gui\\\\kit\\\\frame.usi\"\n", {}},
                    items,
                    tabs,
                    TextNode("TitleText"),
                    TextNode("ItemCountText", 60.0f),
                    ButtonNode("NextButton"),
                    ButtonNode("NextFlashButton"),
                    ButtonNode("PrevButton"),
                    ButtonNode("HideButton"),
                    ButtonNode("CreditsButton"),
                    ButtonNode("ShopButton"),
                    ButtonNode("DetailedInfoButton"),
                    ButtonNode("OutfitFilterOptionsButton"),
                    EditNode("InfoEdit", "MaxChars_S32 = 2000000\n"),
                    SwitchNode("FilterOptionsSwitch", 2),
                    OutfitMenu(),
                    WindowNode("CreditsWindow", true,
                               {ButtonNode("CreditsTextButton", "", {TextNode("CreditsText", 60.0f)}),
                                {"ComplexText",
                                 "CreditsTemplateText",
                                 "IncludeFileName_String = \"gui\\\\credittext.usi\"\nText_TextID = 1\n",
                                 {}}})});
    LayoutNode root = WindowNode("Root", true, {gallery});
    for (int i = 0; i < slots; ++i)
        root.children.push_back({"Group", "Icons-" + std::to_string(i), "", {ButtonNode("InfoButton-")}});
    return LayoutFile(root);
}

// The include of the credits template: one text node.
inline std::string CreditTextLayout()
{
    return LayoutFile({"Group", "CreditTextRoot", "", {TextNode("CreditTemplate")}});
}

// The upload dialog: the drop-down list outside the dialog window, the dialog with its selection
// text, background switch, wall choice, comment field and command buttons.
inline std::string UploadLayout()
{
    LayoutNode entry{"ListBoxItem", "ListItem", "", {TextNode("EntryText", 120.0f)}};
    LayoutNode box{"ListBox",
                   "ListBox",
                   "ListBoxItem_String = \"ListItem\"\nItemOffset_Vector3 = 0.0,24.0,0.0\n"
                   "NumOfVisibleItems_S32 = 1\nNumOfItemsPerPage_S32 = 1\n",
                   {entry, {"Group", "Items", "", {}}}};
    LayoutNode list = WindowNode("ListWindow", false,
                                 {{"ScalableBitmap",
                                   "ListBackground",
                                   "Size_Vector2 = 140.0,30.0\nPosition_Vector3 = 5.0,7.0,1.0\n",
                                   {}},
                                  box});
    LayoutNode dialog = WindowNode(
        "UploadWindow", true,
        {TextNode("SelectionText"),
         SwitchNode("BackgroundSwitch", 2),
         {"Choice", "UploadToWallChoice", "Choices_String = \"WallSwitch\"\n", {SwitchNode("WallSwitch", 2)}},
         EditNode("CommentEdit"),
         ButtonNode("ListButtonOpen"),
         ButtonNode("UploadButton", "Upload"),
         ButtonNode("CancelButton", "Cancel"),
         ButtonNode("CloseButton", "Close"),
         ButtonNode("DetailedInfoButton"),
         ButtonNode("OtherButton", "Other")});
    return LayoutFile(WindowNode("Root", true, {dialog, list}));
}

} // namespace observer_test
