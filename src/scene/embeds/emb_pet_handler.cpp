#include "scene/embeds/emb_pet_handler.h"

#include "base/mos_static.h"

EMB_PetHandler* EMB_PetHandler::GetStaticInstance()
{
    static MOS_Static::Node<EMB_PetHandler, 1> s_node;
    return s_node.Node_GetInstance();
}

void EMB_PetHandler::PetHandler_Update(float beatTime)
{
    m_Time = beatTime;
    ++m_Updates;
}
