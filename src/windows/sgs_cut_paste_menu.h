// The edit menu of a text field in a scene window (cut, copy, paste, delete, select all). It keeps
// the edit field it works on, which empties itself when the field goes. Main thread only.
#pragma once

#include "runtime/rti_class.h"
#include "ui/usi_node_edit.h"
#include "windows/sgs_menu.h"

class SGS_CutPasteMenu : public SGS_Menu
{
    RTTI_DECLARE_CLASS_INLINE(SGS_CutPasteMenu, "SGS_CutPasteMenu", SGS_Menu)

public:
    SGS_CutPasteMenu() { GetStaticClass()->Class_IncreaseInstanceCount(); }
    ~SGS_CutPasteMenu() override { GetStaticClass()->Class_DecreaseInstanceCount(); }

    // Keeps the edit field (null for none) and starts the window at (0, 0).
    void CutPasteMenu_Start(USI_Node_Edit* edit)
    {
        Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
        m_Edit = edit;
    }
    USI_Node_Edit* CutPasteMenu_GetEdit() const { return m_Edit.Get(); }

private:
    RTI_Pointer<USI_Node_Edit> m_Edit;
};
