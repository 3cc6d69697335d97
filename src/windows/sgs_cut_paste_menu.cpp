#include "windows/sgs_cut_paste_menu.h"

#include "ui/usi_node_edit.h"

RTTI_DEFINE_CLASS(SGS_CutPasteMenu, "SGS_CutPasteMenu", SGS_Menu)

SGS_CutPasteMenu::SGS_CutPasteMenu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_CutPasteMenu::~SGS_CutPasteMenu()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_CutPasteMenu::CutPasteMenu_Start(USI_Node_Edit* edit)
{
    m_Edit = edit;
    Menu_Start(PIG_Point{0, 0}, 0, 0, 1);
}
