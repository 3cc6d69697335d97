/*
 * Builds the edit menu for one text field and replays the chosen entry on that field as an input
 * event. CutPasteMenu_Start keeps the field, sets the entries from its state and the clipboard,
 * and shows the menu. The choice comes back through ContextMenu_HandleMenuItem, which reads the
 * field pointer again because the field may have gone meanwhile.
 */
#include "windows/sgs_cut_paste_menu.h"

#include "platform/os_windows.h"
#include "ui/usi_handler.h"

RTTI_DEFINE_CLASS(SGS_CutPasteMenu, "SGS_CutPasteMenu", SGS_ContextMenu)

SGS_CutPasteMenu::SGS_CutPasteMenu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_CutPasteMenu::~SGS_CutPasteMenu()
{
    m_Edit = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_CutPasteMenu::CutPasteMenu_Start(USI_Node_Edit* edit)
{
    ContextMenu_Start();
    m_Edit = edit;
    // Needs both the started window and m_Edit, so it follows them.
    CutPasteMenu_UpdateItems();
    ContextMenu_ShowAtPointer();
}

void SGS_CutPasteMenu::CutPasteMenu_UpdateItems()
{
    USI_Node_Edit* edit = m_Edit.Get();
    if (!edit) return;
    int32_t copyCut = 0, hasText = 0;
    edit->QueryClipboardActions(copyCut, hasText);
    const bool selection = copyCut && !edit->ReadOnly;
    for (const char16_t* name : {u"Cut", u"Copy", u"Delete"})
        selection ? ContextMenu_EnableItem(name) : ContextMenu_DisableItem(name);
    MOS_StringT<24, 1> clipboard;
    OS_Windows* os = OS_GetInstance();
    // Only the success of the read matters here; the text itself is not used.
    if (os && os->OS_GetClipboardText(clipboard))
        ContextMenu_EnableItem(u"Paste");
    else
        ContextMenu_DisableItem(u"Paste");
    hasText ? ContextMenu_EnableItem(u"SelectAll") : ContextMenu_DisableItem(u"SelectAll");
}

void SGS_CutPasteMenu::ContextMenu_HandleMenuItem(const Text& action)
{
    USI_Node_Edit* edit = m_Edit.Get();
    // With the field gone the choice is dropped, though the base class can still close the menu.
    if (!edit) return;
    static const struct
    {
        const char* action;
        int32_t type;
    } kCommands[] = {{"Cut", USI_InputEvent::CUT},
                     {"Copy", USI_InputEvent::COPY},
                     {"Paste", USI_InputEvent::PASTE},
                     {"Delete", USI_InputEvent::DELETE_KEY},
                     {"SelectAll", USI_InputEvent::SELECT_ALL}};
    const MOS_StringTemp word(action);
    for (const auto& command : kCommands)
        if (word.StringTemp_EqualsChars(command.action))
        {
            USI_InputEvent event;
            event.type = command.type;
            edit->ProcessInputEvent(event);
            return;
        }
}
