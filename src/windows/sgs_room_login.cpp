#include "windows/sgs_room_login.h"

RTTI_DEFINE_CLASS(SGS_RoomLogin, "SGS_RoomLogin", SGS_Menu)

SGS_RoomLogin::SGS_RoomLogin()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_RoomLogin::~SGS_RoomLogin()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_RoomLogin::RoomLogin_Start(int32_t mode, RTTI_Node* room, int32_t priceFirst, int32_t priceSecond)
{
    m_Mode = mode;
    m_Room.Reference_Assign(room);
    m_PriceFirst = priceFirst;
    m_PriceSecond = priceSecond;
    Menu_Start(PIG_Point{0, 0}, 1, 0, 0);
}
