// The edit menu of a text field: cut, copy, paste, delete and select all. Each entry sends the edit
// field the input command that the keyboard would give it. Made for one request by the scene window
// whose field asked for it. Main thread only.
#pragma once

#include "windows/sgs_context_menu.h"

#include "ui/usi_node_edit.h"

class SGS_CutPasteMenu : public SGS_ContextMenu
{
    RTTI_DECLARE_CLASS(SGS_CutPasteMenu)

public:
    SGS_CutPasteMenu();
    ~SGS_CutPasteMenu() override;

    // Keeps the edit node, fills the entries from it and shows the menu.
    void CutPasteMenu_Start(USI_Node_Edit* edit);
    // "Cut", "Copy" and "Delete" with a selection that may be taken out (not blind, not read-only),
    // "Paste" with text on the clipboard, "SelectAll" with text in the field.
    void CutPasteMenu_UpdateItems();
    // "Cut", "Copy", "Paste", "Delete" and "SelectAll", letter case included.
    void ContextMenu_HandleMenuItem(const Text& action) override;
    USI_Node_Edit* CutPasteMenu_GetEdit() const { return m_Edit.Get(); }

private:
    // Empties itself when the edit node goes.
    RTI_Pointer<USI_Node_Edit> m_Edit;
};
