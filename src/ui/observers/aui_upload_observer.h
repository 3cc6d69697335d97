// The observer of the picture upload window: a drop-down list of upload targets read from data,
// the own gallery's wall choice with a comment, confirm and cancel. It keeps the targets and the
// selection and reports the user's answer through three events; it uploads nothing itself. A
// widget the layout lacks is skipped. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rti_class.h"
#include "runtime/rtti_node.h"
#include "ui/usi_handler.h"

#include <cstdint>
#include <vector>

class DAB_Node;
class USI_Node_ListBox;
class USI_Node_Window;

namespace EVS_Tag
{
struct UploadUploadPressed;
struct UploadUploadToWallPressed;
struct UploadCancelPressed;
} // namespace EVS_Tag

class AUI_UploadObserver : public USI_Observer, public RTTI_Node
{
    RTTI_DECLARE_CLASS(AUI_UploadObserver)

public:
    using Text = MOS_StringT<24, 1>;

    // One upload target: the text shown, the key reported ("gallery" is the own gallery), and
    // whether it is listed and selectable.
    struct UploadOption
    {
        Text text;
        Text key;
        int32_t enabled = 0;
    };

    AUI_UploadObserver();
    ~AUI_UploadObserver() override;

    // Binds to the handler and observes "UploadWindow"; the wall choice starts on.
    void AttachToUploadWindow(USI_Handler* handler);
    // Replaces the targets from the children "0", "1", ... of the node.
    void LoadOptions(DAB_Node* node);
    // An empty key sets every option; the list shows the change when it opens next.
    void SetOptionEnabled(const Text& key, int32_t enabled);
    // Selects the first enabled option with the key; nothing for an unknown or disabled one.
    void SelectOption(const Text& key);
    // A left or right press beside the open list closes it and is consumed.
    int32_t ProcessInputEvent(USI_InputEvent& event) override;
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;

    const std::vector<UploadOption>& GetOptions() const { return m_Options; }
    const Text& GetSelectedKey() const { return m_SelectedKey; }
    USI_Node_Window* GetUploadWindow() const { return m_UploadWindow.Get(); }
    USI_Node_Window* GetListWindow() const { return m_ListWindow.Get(); }
    USI_Node_ListBox* GetListBox() const { return m_ListBox.Get(); }

    EVS_Event1<Text, AUI_UploadObserver, EVS_Tag::UploadUploadPressed> UploadPressed;
    EVS_Event1<Text, AUI_UploadObserver, EVS_Tag::UploadUploadToWallPressed> UploadToWallPressed;
    EVS_Event0<AUI_UploadObserver, EVS_Tag::UploadCancelPressed> CancelPressed;

private:
    void OpenList();
    void ShowSelection(const Text& key, const Text& text);
    int32_t IsListShown() const;

    RTI_Pointer<USI_Node_Window> m_UploadWindow;
    RTI_Pointer<USI_Node_ListBox> m_ListBox;
    RTI_Pointer<USI_Node_Window> m_ListWindow;
    std::vector<UploadOption> m_Options;
    Text m_SelectedKey;
};
