// The copy and paste menu of an edit field, as far as the scene windows need it: started for the
// edit node of the window that asked for it. Main thread only.
#pragma once

#include "windows/sgs_menu.h"

#include "ui/usi_node_edit.h"

class SGS_CutPasteMenu : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_CutPasteMenu)

public:
    SGS_CutPasteMenu();
    ~SGS_CutPasteMenu() override;

    // Keeps the edit node and starts the window.
    void CutPasteMenu_Start(USI_Node_Edit* edit);
    USI_Node_Edit* CutPasteMenu_GetEdit() const { return m_Edit.Get(); }

private:
    RTI_Pointer<USI_Node_Edit> m_Edit;
};
