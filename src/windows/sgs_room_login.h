// The room-login window: asks for a room's password (mode 1 before the room was ever connected,
// else 0) or for the currency of its entry fee (mode 0 with the two prices). Its answers are its
// events; its layout comes with the windows' own layouts. Main thread only.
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
    using Text = MOS_StringT<24, 1>;

    SGS_RoomLogin();
    ~SGS_RoomLogin() override;

    // The mode, the room applet whose room is asked for, and the entry prices in the first and
    // second currency (0 and 0 for a password).
    void RoomLogin_Start(int32_t mode, RTTI_Node* room, int32_t priceFirst, int32_t priceSecond);

    // The entered password (never logged).
    EVS_Event1<Text, SGS_RoomLogin, EVS_Tag::RoomLoginCompleted> RoomLoginCompleted;
    // Not 0: pay in the first currency; 0: in the second.
    EVS_Event1<int32_t, SGS_RoomLogin, EVS_Tag::RoomLoginPay> RoomLoginPay;
    EVS_Event0<SGS_RoomLogin, EVS_Tag::RoomLoginCanceled> RoomLoginCanceled;

    int32_t m_Mode = 0;
    int32_t m_PriceFirst = 0;
    int32_t m_PriceSecond = 0;
    RTTI_Reference<RTTI_Node> m_Room;
};
