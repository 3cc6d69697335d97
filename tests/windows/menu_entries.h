// What a context menu shows: an entry's state, its caption and the title of its list.
#pragma once

#include "support/narrow.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_text.h"
#include "windows/sgs_context_menu.h"

#include <string>

// "on", "off" (disabled) or "gone" (disabled and taking no room), "hidden" (enabled, taking no
// room); "none" without the entry.
inline std::string MenuEntryState(SGS_ContextMenu* menu, const char16_t* name)
{
    USI_Node_MenuItem* item = menu->ContextMenu_FindItem(name);
    if (!item) return "none";
    if (item->IsHidden()) return item->IsEnabled() ? "hidden" : "gone";
    return item->IsEnabled() ? "on" : "off";
}

// The caption of the entry as the menu shows it.
inline std::string MenuEntryCaption(SGS_ContextMenu* menu, const char16_t* name)
{
    USI_Node_MenuItem* item = menu->ContextMenu_FindItem(name);
    auto* text = item ? USI_Node_Text::DynamicCast(item->FindNodeByName(MOS_StringTemp(u"Text"))) : nullptr;
    return text ? Narrow(text->Text) : "<none>";
}

// The text the title of "Menu" shows.
inline std::string MenuTitle(SGS_ContextMenu* menu)
{
    USI_Node_Menu* list = menu->ContextMenu_GetMenu();
    auto* text = list ? USI_Node_Text::DynamicCast(list->FindNodeByName(u"TitleText")) : nullptr;
    return text ? Narrow(text->Text) : "<none>";
}
