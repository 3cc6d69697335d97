/*
 * Holds the chat layer's one services object, built on first use.
 */
#include "chat/sgc_chat_services.h"

SGC_ChatServices& SGC_GetChatServices()
{
    static SGC_ChatServices services;
    return services;
}
