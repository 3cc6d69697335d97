#include "runtime/rtti_factory.h"

RTTI_DEFINE_CLASS(RTTI_Factory, "RTTI_Factory", RTTI_Node)

RTTI_Factory::RTTI_Factory()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    Factory_RegisterClass<RTTI_Node>();
}

RTTI_Factory::~RTTI_Factory()
{
    while (CON_TreeAVL::Node* root = m_Allocators.TreeAVL_GetRoot())
    {
        m_Allocators.TreeAVL_Remove(root);
        delete root;
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

RTTI_Node* RTTI_Factory::Factory_CreateNode(const MOS_StringT<24, 1>& className, int exact)
{
    MOS_StringT<24, 1> lowered;
    const MOS_StringT<24, 1>* probeText = &className;
    if (!exact)
    {
        const char16_t* units = className.StringMemory_GetText();
        for (int32_t i = 0; i < className.StringMemory_GetLength(); ++i)
            lowered.StringT_AppendChar(units[i] >= u'A' && units[i] <= u'Z' ? char16_t(units[i] + 32)
                                                                            : units[i]);
        probeText = &lowered;
    }
    CON_TreeAVL::NodeKeyString probe;
    probe.m_Key = probeText;
    CON_TreeAVL::Node* hit = m_Allocators.TreeAVL_Find(probe);
    if (!hit) return nullptr;
    return static_cast<NodeAllocatorKey*>(static_cast<CON_TreeAVL::NodeKeyString*>(hit))
        ->NodeAllocator_Create();
}
