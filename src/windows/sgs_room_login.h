// The room-login window: asks for a room's password or for its entry fee in one of the two
// currencies, answers once through its events and closes. A window hidden without an answer (the
// typing cancelled, its owner or scene hiding it) reports a cancel, so the waiting room login never
// waits for its time-out. Main thread only (the room login thread starts it while it holds the
// application lock).
#pragma once

#include "windows/sgs_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct RoomLoginCompleted;
struct RoomLoginPay;
struct RoomLoginCanceled;
} // namespace EVS_Tag

class SGS_RoomLogin : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_RoomLogin)

public:
    static constexpr float kFadeDuration = 0.2f;

    SGS_RoomLogin();
    ~SGS_RoomLogin() override;

    int32_t Member_IsFocusable() const override { return 1; }
    int32_t Menu_ClosesWhenHidden() override { return 1; }

    // With either price above 0 asks for the payment (the title flag is ignored), otherwise for
    // the password (title flag not 0: the title's second page). Stays hidden and never answers
    // when the layout has no "RoomLoginWindow".
    void RoomLogin_Start(int32_t titleFlag, const PIG_Point& position, int32_t qxPrice, int32_t qzPrice);

    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;
    void OnHiddenImplementation(const EVS_RecordT<>& record);

    USI_Node* RoomLogin_GetDialog() const { return m_Dialog; }
    // 1 once an event was raised.
    int32_t RoomLogin_HasAnswered() const { return m_Answered; }

    // The password as typed (never logged).
    EVS_Event1<Text, SGS_RoomLogin, EVS_Tag::RoomLoginCompleted> RoomLoginCompleted;
    // 1: pay with the first currency; 0: with the second.
    EVS_Event1<int32_t, SGS_RoomLogin, EVS_Tag::RoomLoginPay> RoomLoginPay;
    EVS_Event0<SGS_RoomLogin, EVS_Tag::RoomLoginCanceled> RoomLoginCanceled;

private:
    USI_Node* RoomLogin_FindInDialog(const char16_t* name) const;
    // Puts the price into the button's text and disables it when the price is below 1 or above
    // the balance.
    void RoomLogin_SetPayButton(const char16_t* name, int32_t price, int64_t balance);
    void RoomLogin_Answer(int32_t kind, const Text& password, int32_t currency);

    USI_Node* m_Dialog = nullptr; // not owned: the layout's "RoomLoginWindow"
    int32_t m_Answered = 0;
    EVS_HandlerTemplate<SGS_RoomLogin> m_HiddenHandler;
};
