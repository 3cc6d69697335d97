// The message box's widgets: it fills the box's layout for a box type from the template text the
// layout holds for it (buttons, tool tips, icon and body in a small backslash markup, the caller's
// arguments put in as plain text), sets the optional parts (check box, preview picture, loading and
// wait animations, progress bar, external link) and reports button releases and check-box toggles
// as its own events. Enter answers for the first button of the box and Escape for the last one.
// Main thread only.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_window.h"

#include <cstdint>
#include <vector>

class USI_Node;
class USI_Node_Button;
class USI_Node_Group;

namespace EVS_Tag
{
struct ButtonOneClicked;
struct ButtonTwoClicked;
struct ButtonThreeClicked;
struct MessageBoxChoiceToggled;
} // namespace EVS_Tag

class AUI_MessageBoxObserver : public USI_Observer, public RTTI_Node
{
    RTTI_DECLARE_CLASS(AUI_MessageBoxObserver)

public:
    using Text = MOS_StringT<24, 1>;
    using Arguments = std::vector<Text>;
    // The box type: an index into the templates of "MessageSwitch".
    using MESSAGE_TEXT = int32_t;
    enum CHECKBOX_TYPE : int32_t
    {
        CHECKBOX_NONE = 0,
        CHECKBOX_SILENT_REPORT = 1,
        CHECKBOX_CONFIRM_BUY = 2,
    };
    enum ICON : int32_t
    {
        ICON_INFO = 0,
        ICON_QUESTION = 1,
        ICON_ERROR = 2,
        ICON_IMAGE = 3,
    };
    static constexpr MESSAGE_TEXT kTypeWait = 3;
    static constexpr MESSAGE_TEXT kTypeLoginUpdateFatal = 10;
    static constexpr MESSAGE_TEXT kTypeExternalLink = 28;
    // The presence connection was lost and the client logs in again (no button).
    static constexpr MESSAGE_TEXT kTypeConnectionLost = 29;
    // The tallest body in pixels; a longer text is cut there.
    static constexpr int32_t kMaxBodyHeight = 4096;

    // A template read: the button layout (0 to 2), the labels and tool tips of its buttons, the
    // icon and the body, arguments already in place.
    struct Message
    {
        int32_t layout = 0;
        int32_t buttonCount = 0; // the markers found (0 to 3)
        Text labels[3];
        Text toolTips[3];
        int32_t icon = ICON_INFO;
        Text body;
    };

    AUI_MessageBoxObserver();
    ~AUI_MessageBoxObserver() override;

    // Reads the template's markers, then puts the arguments into the labels, tool tips and body
    // as plain text: an argument never adds markup and is never searched for placeholders.
    static Message MessageBoxObserver_ParseMessage(const Text& text, const Arguments* arguments);
    // Every "%i" of the text for i = 1, 2 ... up to the first one the template lacks, where an
    // argument i exists, in one pass.
    static Text MessageBoxObserver_PutArguments(const Text& piece, int32_t placeholders,
                                                const Arguments* arguments);
    // How many of "%1", "%2" ... the template holds without a gap.
    static int32_t MessageBoxObserver_CountPlaceholders(const Text& text);

    void MessageBoxObserver_Attach(USI_Handler* handler);
    // Nothing at all for a type outside the templates of "MessageSwitch".
    void MessageBoxObserver_SetMessage(MESSAGE_TEXT type, const Arguments* arguments);
    void MessageBoxObserver_SetCheckbox(CHECKBOX_TYPE type, int32_t state);
    // Shows the picture at its own size (none: size 0 by 0). The picture is not copied: the caller
    // keeps it alive while it is shown.
    void MessageBoxObserver_SetImage(const PIG_Bitmap32* bitmap);
    void MessageBoxObserver_SetLoadingAnimation(int32_t on);
    void MessageBoxObserver_ShowProgressWindow();
    void MessageBoxObserver_SetProgress(int32_t value);

    // Enter presses the first button, Escape the last one, unless an edit holds the focus.
    int32_t ProcessInputEvent(USI_InputEvent& event) override;
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;

    USI_Node_Window* MessageBoxObserver_GetWindow() const { return m_Window.Get(); }
    int32_t MessageBoxObserver_GetButtonLayout() const { return m_ButtonLayout; }
    MESSAGE_TEXT MessageBoxObserver_GetType() const { return m_Type; }
    // The button of the active group at the index, or null.
    USI_Node_Button* MessageBoxObserver_GetButton(int32_t index);

    EVS_Event1<MESSAGE_TEXT, AUI_MessageBoxObserver, EVS_Tag::ButtonOneClicked> ButtonOneClicked;
    EVS_Event1<MESSAGE_TEXT, AUI_MessageBoxObserver, EVS_Tag::ButtonTwoClicked> ButtonTwoClicked;
    EVS_Event1<MESSAGE_TEXT, AUI_MessageBoxObserver, EVS_Tag::ButtonThreeClicked> ButtonThreeClicked;
    EVS_Event2<int32_t, int32_t, AUI_MessageBoxObserver, EVS_Tag::MessageBoxChoiceToggled>
        MessageBoxChoiceToggled;

private:
    USI_Node* MessageBoxObserver_Find(const char16_t* name);
    void MessageBoxObserver_Apply(const Message& message);
    void MessageBoxObserver_SetButtons(int32_t layout, const Text* labels);
    void MessageBoxObserver_SetButtonTexts(const Text* labels);
    void MessageBoxObserver_SetButtonToolTips(const Text* toolTips);
    void MessageBoxObserver_SetIcon(int32_t icon);
    void MessageBoxObserver_ShowWaitAnimation(int32_t show);
    USI_Node_Group* MessageBoxObserver_GetButtonGroup();
    // Raises the event of the button by its name; 1 when it had one.
    int32_t MessageBoxObserver_RaiseButton(const USI_Node* button);

    RTI_Pointer<USI_Node_Window> m_Window;
    int32_t m_ButtonLayout = 0;
    MESSAGE_TEXT m_Type = -1;
};
