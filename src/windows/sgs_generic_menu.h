// The context menu built from a JSON description that a room object brings: its title and its
// entries, each with a JSON action that goes back to the owner when the entry is chosen. It uses the
// buddy menu's layout: the group "MenuItems" holds the entries and "SendFile" is the template of
// each. Main thread only.
#pragma once

#include "windows/sgs_context_menu.h"

class JSN_Section;

namespace EVS_Tag
{
struct GenericEvent;
} // namespace EVS_Tag

class SGS_GenericMenu : public SGS_ContextMenu
{
    RTTI_DECLARE_CLASS(SGS_GenericMenu)

public:
    SGS_GenericMenu();
    ~SGS_GenericMenu() override;

    // Parses the description and starts the menu with it; text that is no JSON object leaves the
    // menu unstarted and hidden.
    void GenericMenu_StartFromText(const Text& json);
    // Builds and shows the menu: {"Title": text, "Points": [{"Title", "Action", "CloseOnAction",
    // "Disabled"}, ...]}. Nothing for no description.
    void GenericMenu_Start(JSN_Section* description);
    // Parses the action and hands the object to GenericEvent's handlers; no JSON raises nothing.
    void ContextMenu_HandleMenuItem(const Text& action) override;
    Text Menu_GetLayoutFile() override;
    int32_t Menu_GetKeepVisibleHeight() override { return 80; }

    // The chosen entry's action; the object lives only while the handlers run.
    EVS_Event1<JSN_Section*, SGS_GenericMenu, EVS_Tag::GenericEvent> GenericEvent;
};
