#include "presence/sgd_poke.h"

RTTI_DEFINE_CLASS(SGD_Poke, "SGD_Poke", DAB_Node)

SGD_Poke::SGD_Poke()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_Poke::~SGD_Poke()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGD_Poke::Poke_Set(int32_t number, const Subject& sender, const Subject& target, const Text& assetName,
                        const Text& text, float factor)
{
    m_Number = number;
    m_Sender = sender;
    m_Target = target;
    m_AssetName = assetName;
    m_Text = text;
    m_Factor = factor;
}
