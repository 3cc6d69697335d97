#include "windows/sgs_balloon_menu.h"

#include "chat/sgc_chat_message.h"

RTTI_DEFINE_CLASS(SGS_BalloonMenu, "SGS_BalloonMenu", SGS_Menu)

SGS_BalloonMenu::SGS_BalloonMenu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_BalloonMenu::~SGS_BalloonMenu()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_BalloonMenu::BalloonMenu_Start(SGC_ChatMessage* message)
{
    m_Message.Reference_Assign(message);
    Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
}
