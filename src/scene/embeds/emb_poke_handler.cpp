#include "scene/embeds/emb_poke_handler.h"

#include "base/mos_static.h"

EMB_PokeHandler* EMB_PokeHandler::GetStaticInstance()
{
    static MOS_Static::Node<EMB_PokeHandler, 1> s_node;
    return s_node.Node_GetInstance();
}

void EMB_PokeHandler::PokeHandler_Update()
{
    ++m_Updates;
}
