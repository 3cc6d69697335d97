/*
 * Nodes are deleted, and created from templates, through the factory found as their list owner; a
 * node without one is merely detached from its parent.
 */
#include "presence/sgd_nodes.h"

#include "data/dab_database.h"
#include "data/dab_factory.h"

DAB_Factory* SGD_GetFactory(const DAB_Node* node)
{
    // The owner is held as void*, so the cast relies on it being a DAB_Factory.
    void* owner = node ? node->Node_GetListOwner() : nullptr;
    return owner ? static_cast<DAB_Factory*>(owner) : nullptr;
}

void SGD_DeleteNode(DAB_Node* node)
{
    if (!node) return;
    if (DAB_Factory* factory = SGD_GetFactory(node))
        factory->Factory_DeleteNode(&node, 0, 0);
    else if (DAB_Node* parent = node->Node_GetParent())
        parent->Node_ChildDetach(node);
}

void SGD_DeleteChildren(DAB_Node* node)
{
    if (!node || node->Node_GetNumOfChildren() == 0) return;
    // Without a factory, child 0 is deleted until none remain, so each deletion must take it out
    // of the list.
    if (DAB_Factory* factory = SGD_GetFactory(node))
    {
        factory->Factory_DeleteNode(&node, 1, 0);
        return;
    }
    // Children of a node made without a factory still go through their own factories.
    while (node->Node_GetNumOfChildren() > 0) SGD_DeleteNode(node->Node_GetChildAt(0));
}

DAB_Node* SGD_CreateFromTemplate(const DAB_Node* context, const MOS_StringTemp& templatePath,
                                 const MOS_StringTemp& name)
{
    // The context only supplies the database; without one the result is null.
    DAB_Factory* factory = SGD_GetFactory(context);
    DAB_DataBase* base = factory ? factory->m_DataBase.Get() : nullptr;
    if (!base) return nullptr;
    int32_t code = 0;
    return base->DataBase_ReadNodeFromString(templatePath, name, &code);
}

DAB_Text SGD_Decimal(int64_t value)
{
    return DAB_Text(value);
}

void SGD_LogWarning(RTTI_Class* cls, const char* method, const MOS_StringTemp& text)
{
    if (cls) cls->Class_Log(RTTI_Class::LOG_WARN, method, text);
}
