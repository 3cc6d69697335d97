#include "windows/sgs_image_viewer.h"

#include "chat/sgc_chat.h"
#include "chat/sgc_chat_message.h"

RTTI_DEFINE_CLASS(SGS_ImageViewer, "SGS_ImageViewer", SGS_Menu)

SGS_ImageViewer::SGS_ImageViewer()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_ImageViewer::~SGS_ImageViewer()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_ImageViewer::ImageViewer_Start(SGC_Chat* chat, SGC_ChatMessage* message)
{
    m_Chat.Reference_Assign(chat);
    Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
    ImageViewer_ShowMessage(message);
}

void SGS_ImageViewer::ImageViewer_ShowMessage(SGC_ChatMessage* message)
{
    m_Message.Reference_Assign(message);
}
