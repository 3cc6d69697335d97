/*
 * Fills a loaded menu layout as either a password page or a payment page, then turns button and
 * key notifications into a single answer. RoomLogin_Start must run first: it finds the dialog node
 * that the later lookups and handlers depend on. Notifications pass through
 * ProcessNotificationEvent to RoomLogin_Answer, which raises one event and fades the window out.
 * The answered flag is shared with the hidden handler, so hiding after an answer stays silent.
 */
#include "windows/sgs_room_login.h"

#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_switch.h"

#include <string>

RTTI_DEFINE_CLASS(SGS_RoomLogin, "SGS_RoomLogin", SGS_Menu)

namespace
{
// RoomLogin_Answer tests only for the first two kinds and treats any other value as a cancel.
enum : int32_t
{
    ROOM_LOGIN_COMPLETED,
    ROOM_LOGIN_PAY,
    ROOM_LOGIN_CANCELED,
};
} // namespace

SGS_RoomLogin::SGS_RoomLogin()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_RoomLogin::~SGS_RoomLogin()
{
    // Disconnected before anything else is torn down, so a late hidden event cannot call into a
    // half-destroyed window.
    m_HiddenHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

USI_Node* SGS_RoomLogin::RoomLogin_FindInDialog(const char16_t* name) const
{
    return m_Dialog ? m_Dialog->FindNodeByName(MOS_StringTemp(name)) : nullptr;
}

// The "%1" in the button's own text is the price slot. Replacing it consumes the placeholder, so a
// second call on the same button would not update the amount.
void SGS_RoomLogin::RoomLogin_SetPayButton(const char16_t* name, int32_t price, int64_t balance)
{
    USI_Node_Window* window = Menu_GetWindow();
    USI_Node_Button* button =
        USI_Node_Button::DynamicCast(window ? window->FindNodeByName(MOS_StringTemp(name)) : nullptr);
    if (!button) return;
    Text text = button->Text;
    const Text amount(std::to_string(price).c_str());
    text.Replace(MOS_StringTemp(u"%1"), MOS_StringTemp(amount), INT32_MAX);
    button->Text = text;
    button->CreateResources(1);
    // A price below 1 means this currency is not offered. With prices 50 and 0 and balances of 60
    // each, the first button stays usable and the second is disabled; a balance equal to the price
    // is enough.
    if (price < 1 || balance < int64_t(price)) button->Disable();
}

void SGS_RoomLogin::RoomLogin_Start(int32_t titleFlag, const PIG_Point& position, int32_t qxPrice,
                                    int32_t qzPrice)
{
    Menu_Start(position, 1, 0, 0);
    USI_Node_Window* root = Menu_GetHandler().rootWindow.Get();
    m_Dialog = root ? root->FindNodeByName(MOS_StringTemp(u"RoomLoginWindow")) : nullptr;
    // The layout's root may itself be the dialog, which the search from the root did not return.
    if (root && !m_Dialog && USI_IsEqual(MOS_StringTemp(root->m_Name), u"RoomLoginWindow")) m_Dialog = root;
    if (!m_Dialog) return;
    // Connected only once the dialog exists, and before the window is shown, so that no hiding of
    // a visible window goes unreported.
    EVS_Connect(MemberHidden, this, this, m_HiddenHandler, &SGS_RoomLogin::OnHiddenImplementation);

    USI_Node_Window* window = Menu_GetWindow();
    USI_Node_Switch* pages = USI_Node_Switch::DynamicCast(
        window ? window->FindNodeByName(MOS_StringTemp(u"PasswordOrAdmissionSwitch")) : nullptr);
    USI_Node* edit = m_Dialog->FindNodeByName(MOS_StringTemp(u"PasswordEdit"));
    // One positive price is enough for the payment page; both buttons are then filled in. Without
    // a user both balances count as 0, which disables them.
    if (qxPrice > 0 || qzPrice > 0)
    {
        if (pages) pages->SetActiveChild(1);
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        const SGD_User* user = presence ? presence->Presence_GetUser() : nullptr;
        RoomLogin_SetPayButton(u"PayQXButton", qxPrice, user ? user->m_CreditsQX : 0);
        RoomLogin_SetPayButton(u"PayQZButton", qzPrice, user ? user->m_CreditsQZ : 0);
        if (USI_Node_Control* control = USI_Node_Control::DynamicCast(edit)) control->Disable();
    }
    else
    {
        if (pages) pages->SetActiveChild(0);
        if (titleFlag)
            if (USI_Node_Switch* title = USI_Node_Switch::DynamicCast(
                    window ? window->FindNodeByName(MOS_StringTemp(u"TitleSwitch")) : nullptr))
                title->SetActiveChild(1);
        if (USI_Node_Edit* field = USI_Node_Edit::DynamicCast(edit))
        {
            // Typing reaches the field that holds the keyboard focus.
            Menu_GetHandler().SetFocus(field);
            if (!field->IsEditing) field->BeginEditing();
        }
    }
    Menu_Show(1, 1, kFadeDuration);
}

void SGS_RoomLogin::RoomLogin_Answer(int32_t kind, const Text& password, int32_t currency)
{
    if (m_Answered) return;
    // Set before the event is raised: a listener that hides the window, or a second click during
    // the fade, then finds the question already answered.
    m_Answered = 1;
    if (kind == ROOM_LOGIN_COMPLETED)
        RoomLoginCompleted.Event_Fire(password);
    else if (kind == ROOM_LOGIN_PAY)
        RoomLoginPay.Event_Fire(currency);
    else
        RoomLoginCanceled.Event_Fire();
    Menu_Hide(kFadeDuration, 0.0f);
}

int32_t SGS_RoomLogin::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    USI_Node* source = event.source;
    if (!m_Dialog || !source || m_Answered) return 1;
    const MOS_StringTemp name(event.name);
    if (USI_IsEqual(name, u"ButtonReleased"))
    {
        // Buttons are matched by node identity. A name absent from the layout yields null, which
        // cannot equal the source checked above.
        if (source == RoomLogin_FindInDialog(u"OkButton"))
        {
            USI_Node_Edit* edit = USI_Node_Edit::DynamicCast(RoomLogin_FindInDialog(u"PasswordEdit"));
            RoomLogin_Answer(ROOM_LOGIN_COMPLETED, edit ? edit->Text : Text(), 0);
        }
        else if (source == RoomLogin_FindInDialog(u"CancelButton") ||
                 source == RoomLogin_FindInDialog(u"CancelButton2"))
            RoomLogin_Answer(ROOM_LOGIN_CANCELED, Text(), 0);
        else if (source == RoomLogin_FindInDialog(u"PayQXButton"))
            RoomLogin_Answer(ROOM_LOGIN_PAY, Text(), 1);
        else if (source == RoomLogin_FindInDialog(u"PayQZButton"))
            RoomLogin_Answer(ROOM_LOGIN_PAY, Text(), 0);
        return 1;
    }
    // Key notifications are matched by the source's name, and releases from other nodes with the
    // same key events are ignored.
    const bool fromPassword = USI_IsEqual(MOS_StringTemp(source->m_Name), u"PasswordEdit");
    if (USI_IsEqual(name, u"EnterPressed") && fromPassword)
    {
        USI_Node_Edit* edit = USI_Node_Edit::DynamicCast(RoomLogin_FindInDialog(u"PasswordEdit"));
        RoomLogin_Answer(ROOM_LOGIN_COMPLETED, edit ? edit->Text : Text(), 0);
    }
    else if (USI_IsEqual(name, u"EditCanceled") && fromPassword)
    {
        // The cancel is reported once the window has gone (OnHiddenImplementation).
        Menu_Hide(kFadeDuration, 0.0f);
    }
    return 1;
}

void SGS_RoomLogin::OnHiddenImplementation(const EVS_RecordT<>&)
{
    // Hidden without an answer: the waiting room login learns of it at once.
    if (m_Answered || !m_Dialog) return;
    // Marked before the event, so a listener that reacts by touching the window cannot cause a
    // second cancel.
    m_Answered = 1;
    RoomLoginCanceled.Event_Fire();
}
