// The world of the fuzz targets that run a private chat's session: the presence world of
// fuzz_presence_client.h (presence client, chat controller, private-chat store) with a scene made
// in its data base, and a private-chat applet in that scene with partner 12, whose session the
// target starts: its overlay then shows the chat of the pair and knows the partner present (it has
// no layout: the checks that stop on a missing one are off). The presence client's
// animation list holds animation 12 ("/wave") and 13. Every input starts from a reset presence
// world; the applet and its partner go after each input.
#pragma once

#include "applets/sgx_presence_chat.h"
#include "base/mos_terminate.h"
#include "fuzz_presence_client.h"
#include "fuzz_scene_world.h"
#include "presence/sgp_animation_list.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "windows/sgs_chat_scene.h"

#include <cstdlib>
#include <string>

// The private chat applet in the world's scene, as the applet controller puts it there.
class FuzzPresenceChat : public SGX_PresenceChat
{
    RTTI_DECLARE_CLASS_INLINE(FuzzPresenceChat, "FuzzPresenceChat", SGX_PresenceChat)

public:
    void FuzzSetScene(SGS_Scene* scene) { m_Scene.Reference_Assign(scene); }
};

struct FuzzChatSessionWorld
{
    FuzzPresenceWorld presence;
    SGS_Scene* scene = nullptr;
    uint32_t beat = 0;

    FuzzChatSessionWorld()
    {
        MOS_CheckFlag = 0;
        FuzzLoadSceneTemplate(presence.base);
        scene = FuzzBeginScene(presence.base, u"chat");
    }

    void Step() { FuzzStepScene(scene, beat); }

    // A reset presence world and a private chat with partner 12 of the name.
    FuzzPresenceChat* Start(const MOS_StringT<24, 1>& partnerName)
    {
        FuzzPresenceReset(presence, 1);
        SGP_PresenceController* client = presence.presence;
        if (auto* list = client->FindNode<SGP_AnimationList>(MOS_StringTemp(u"animationlist")))
        {
            list->AnimationList_UpdateAnimation(12, 500, MOS_StringT<24, 1>(u"wave"),
                                                MOS_StringT<24, 1>(u"/wave"), 0, 1);
            list->AnimationList_UpdateAnimation(13, 501, MOS_StringT<24, 1>(u"hug"),
                                                MOS_StringT<24, 1>(u"hug"), 0, 3);
        }
        buddy = static_cast<SGD_User*>(presence.factory.Node_Create(u"sgd_user", u"12", 0));
        if (!buddy) std::abort();
        buddy->m_UserId = 12;
        buddy->m_Name = partnerName;
        buddy->m_DisplayName = partnerName;
        chat = new FuzzPresenceChat();
        chat->Node_SetName(u"presencechat-12");
        presence.base.DataBase_GetRoot()->Node_ChildAttach(chat);
        chat->FuzzSetScene(scene);
        chat->PresenceChat_SetPartner(buddy);
        return chat;
    }

    // The chat's session with the partner present; its overlay (null when none could be made).
    SGS_ChatScene* StartSession()
    {
        if (!chat || chat->Applet_IsBeingDeleted()) return nullptr;
        chat->PresenceChat_StartChatSession();
        SGS_ChatScene* overlay = chat->PresenceChat_GetChatOverlay();
        if (overlay) overlay->ChatScene_SetPeerPresent(1);
        return overlay;
    }

    // The applet and its partner go, with what they left in the scene.
    void End()
    {
        if (chat && (chat->PresenceChat_GetFlags() & SGX_PresenceChat::PC_SESSION_RUNNING))
            chat->PresenceChat_StopChatSession();
        Step();
        for (DAB_Node* node : {static_cast<DAB_Node*>(chat), static_cast<DAB_Node*>(buddy)})
            if (node) presence.factory.Factory_DeleteNode(&node, 0, 1);
        chat = nullptr;
        buddy = nullptr;
        presence.factory.Factory_GarbageCollect();
    }

    FuzzPresenceChat* chat = nullptr;
    SGD_User* buddy = nullptr;
};
