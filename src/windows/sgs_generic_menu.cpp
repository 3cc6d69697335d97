/*
 * Builds a pop-up menu from a JSON description and reports the chosen entry as JSON again.
 * GenericMenu_Start clones the layout's "SendFile" entry for the elements of "Points" and hides
 * the entries that the layout brought along. A clone's action is itself JSON text, which
 * ContextMenu_HandleMenuItem parses and hands to GenericEvent. That document is a local, so a
 * receiver must not keep the pointer after the call.
 */
#include "windows/sgs_generic_menu.h"

#include "data/jsn_json.h"
#include "ui/usi_device.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_window.h"

#include <string>

RTTI_DEFINE_CLASS(SGS_GenericMenu, "SGS_GenericMenu", SGS_ContextMenu)

namespace
{
const char16_t* const kGenericMenuLayout = u"gui/buddymenu.usi";

void GenericMenuWarn(const char* text)
{
    SGS_GenericMenu::GetStaticClass()->Class_LogIfEnabled(RTTI_Class::LOG_WARN,
                                                          "SGS_GenericMenu::GenericMenu_Start", text);
}

// True or a non-zero integer; reals, strings and containers count as false.
bool GenericMenuFlag(const JSN_Section* point, const char16_t* name)
{
    return point->Section_GetInt(name, 0, 1) != 0;
}
} // namespace

SGS_GenericMenu::SGS_GenericMenu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_GenericMenu::~SGS_GenericMenu()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_Menu::Text SGS_GenericMenu::Menu_GetLayoutFile()
{
    return Text(kGenericMenuLayout);
}

void SGS_GenericMenu::GenericMenu_StartFromText(const Text& json)
{
    JSN_Json document;
    // Text that cannot be parsed ends here without a log entry, before any window is started.
    if (!document.Json_ReadFromString(JSN_ToView(json), 0)) return;
    GenericMenu_Start(&document);
}

void SGS_GenericMenu::GenericMenu_Start(JSN_Section* description)
{
    if (!description) return;
    ContextMenu_Start();
    ContextMenu_SetWildcard(0, description->Section_GetStringOrDefault(u"Title", JSN_GetEmptyString()));

    USI_Node_Window* window = Menu_GetWindow();
    USI_Node_Group* items =
        window ? USI_Node_Group::DynamicCast(window->FindNodeByName(MOS_StringTemp(u"MenuItems"))) : nullptr;
    USI_Node_MenuItem* entry = ContextMenu_FindItem(u"SendFile");
    USI_Device* device = USI_Device::GetInstance();
    if (!items || !entry || !device)
    {
        GenericMenuWarn("layout without MenuItems or SendFile: the menu shows its title only");
        ContextMenu_ShowAtPointer();
        return;
    }

    // Runs before the clones are inserted, otherwise it would hide them as well. The template
    // entry is spared until the cloning is done.
    for (USI_Node* child : items->m_Children)
        if (USI_Node_MenuItem* item = USI_Node_MenuItem::DynamicCast(child); item && item != entry)
            item->HideItem();

    const JSN_Array* points = nullptr;
    // A missing "Points", or one that is no array, counts as no entries, so the menu opens with
    // its title alone. Of three elements whose second is a number, the first and third become
    // entries.
    if (JSN_Section::Connector* member = description->Section_FindMember(u"Points"))
        points = JSN_Node::Node_AsArray(static_cast<const JSN_Node*>(member->Connector_GetChild()));
    const int32_t count = points ? points->Node_GetCount() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const JSN_Section* point =
            JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(points->Array_GetNode(i)));
        if (!point)
        {
            GenericMenuWarn("an element of Points is no object: skipped");
            continue;
        }
        USI_Node_MenuItem* clone = USI_Node_MenuItem::DynamicCast(device->CloneObject(entry));
        if (!clone) continue;
        clone->Text = point->Section_GetStringOrDefault(u"Title", JSN_GetEmptyString());
        clone->Action = point->Section_GetStringOrDefault(u"Action", JSN_GetEmptyString());
        // The base class looks at this flag once the action has been handled; with 0 the menu
        // stays open for another choice.
        clone->CloseOnClick = GenericMenuFlag(point, u"CloseOnAction") ? 1 : 0;
        clone->ShowItem();
        items->InsertChild(clone, -1);
        if (GenericMenuFlag(point, u"Disabled"))
        {
            clone->CloseSubMenu();
            clone->Disable();
        }
    }
    // The template stands for no element of "Points", so it must not show up beside its clones.
    entry->HideItem();
    // Done once, after the last insertion and before the menu is shown, not for each clone.
    items->CreateResources(1);
    if (USI_Node_Menu* menu = ContextMenu_GetMenu()) menu->CreateResources(0);
    ContextMenu_ShowAtPointer();
}

void SGS_GenericMenu::ContextMenu_HandleMenuItem(const Text& action)
{
    JSN_Json document;
    // An action that is not JSON is dropped silently: {"id": 7} reaches the receivers as a parsed
    // document, a bare word such as open does not.
    if (!document.Json_ReadFromString(JSN_ToView(action), 0)) return;
    if (GenericEvent.Event_GetHandlerCount() > 0) GenericEvent.Event_Fire(&document);
}
