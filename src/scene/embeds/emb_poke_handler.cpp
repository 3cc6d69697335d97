#include "scene/embeds/emb_poke_handler.h"

#include "base/mos_static.h"
#include "scene/sgs_scene.h"

EMB_PokeHandler* EMB_PokeHandler::GetStaticInstance()
{
    static MOS_Static::Node<EMB_PokeHandler, 1> s_node;
    return s_node.Node_GetInstance();
}

void EMB_PokeHandler::PokeHandler_Update()
{
    ++m_Updates;
}

void EMB_PokeHandler::PokeHandler_Play(SGS_Scene* scene, RTTI_Node* poke, float factor, const Pair& sender,
                                       const MOS_StringT<24, 1>& senderText, const Pair& target,
                                       const MOS_StringT<24, 1>& targetText)
{
    Play& play = m_Plays.emplace_back();
    play.scene.Reference_Assign(scene);
    play.poke.Reference_Assign(poke);
    play.factor = factor;
    play.sender = sender;
    play.senderText = senderText;
    play.target = target;
    play.targetText = targetText;
}
