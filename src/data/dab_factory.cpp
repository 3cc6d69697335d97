#include "data/dab_factory.h"

#include "data/dab_database.h"
#include "data/dab_value.h"

RTTI_DEFINE_CLASS(DAB_Factory, "DAB_Factory", RTTI_Factory)

DAB_Factory::DAB_Factory() : m_Live(this), m_Garbage(this), m_Immediate(this)
{
    Factory_RegisterClass<DAB_Node>();
    Factory_RegisterClass<DAB_DateTime>();
    Factory_RegisterClass<DAB_EMail>();
    Factory_RegisterClass<DAB_F32>();
    Factory_RegisterClass<DAB_S32>();
    Factory_RegisterClass<DAB_String>();
    Factory_RegisterClass<DAB_U64>();
    Factory_RegisterClass<DAB_URL>();
    Factory_RegisterClass<DAB_Ref>();
    Factory_RegisterClass<DAB_Vector3>();
}

DAB_Factory::~DAB_Factory()
{
    Factory_GarbageImmediateCollect();
    if (m_Garbage.ListDLL_GetCount() != 0)
    {
        CON_ListDLL<DAB_Node> local(this);
        while (auto* first = m_Garbage.ListDLL_GetFirst()) local.ListDLL_AppendNode(first);
        Factory_ReleaseList(local);
    }
    for (CON_ListDLL<DAB_Node>* list : {&m_Live, &m_Garbage, &m_Immediate})
        while (auto* first = list->ListDLL_GetFirst()) list->ListBase_Unlink(first);
    m_ConfigLocation.PathReference_Clear();
    m_DataBase.Reference_Set(nullptr);
}

DAB_Node* DAB_Factory::Node_Create(const MOS_StringTemp& typeName, const MOS_StringTemp& name, int32_t rows)
{
    RTTI_Node* created = Factory_CreateNode(DAB_Text(typeName), 0);
    DAB_Node* node =
        RTTI_IsKindOf(created, DAB_Node::GetStaticClass()) ? static_cast<DAB_Node*>(created) : nullptr;
    if (!node)
    {
        delete created;
        RTTI_Class* cls = DAB_Factory::GetStaticClass();
        if (cls->Class_IsLogEnabled(RTTI_Class::LOG_DEBUG, GetClass()))
        {
            DAB_Text line("node could not be created: ");
            line += typeName;
            cls->Class_Log(RTTI_Class::LOG_DEBUG, "DAB_Factory::Node_Create", MOS_StringTemp(line));
        }
        return nullptr;
    }
    m_Live.ListDLL_AppendNode(&node->m_ListLink);
    node->Node_SetName(name);
    node->Value_SetCount(rows);
    return node;
}

DAB_Node* DAB_Factory::Factory_CloneNode(DAB_Node* source, const MOS_StringTemp& name, int deep)
{
    if (!source) return nullptr;
    const uint32_t mirror = m_Flags & FLAG_MIRROR;
    m_Flags &= ~FLAG_MIRROR;
    DAB_Node* node =
        Node_Create(MOS_StringTemp(source->GetClass()->Class_GetName()), name, source->Value_GetCount());
    if (node)
    {
        const uint32_t copied = DAB_Node::FLAG_CONFIG | DAB_Node::FLAG_HASH | DAB_Node::FLAG_CONFIG_STAMPED;
        node->m_Flags = (node->m_Flags & ~copied) | (source->m_Flags & copied);
        const int32_t count = source->Value_GetCount();
        for (int32_t i = 0; i < count; ++i)
            if (source->Value_GetState(i) == 1) node->Value_SetFromText(i, source->Value_GetAsText(i));
        if (deep)
            for (int32_t i = 0; i < source->Node_GetNumOfChildren(); ++i)
            {
                DAB_Node* child = source->Node_GetChildAt(i);
                if (DAB_Node* copy = Factory_CloneNode(child, MOS_StringTemp(child->Node_GetName()), 1))
                    node->Node_ChildAttach(copy);
            }
    }
    m_Flags = (m_Flags & ~FLAG_MIRROR) | mirror;
    return node;
}

int DAB_Factory::Factory_DeleteNode(DAB_Node** pointer, int childrenOnly, int immediate)
{
    DAB_Node* node = pointer ? *pointer : nullptr;
    if (!node) return 0;
    if (childrenOnly && node->Node_GetNumOfChildren() == 0) return 1;
    CON_ListDLL<DAB_Node> temporary(this);
    node->Node_MoveToList(&temporary, childrenOnly, 1, 1);
    while (auto* first = temporary.ListDLL_GetFirst())
    {
        DAB_Node* item = first->Node_GetItem();
        RTTI_Node::Node_DisconnectEvents(item);
        if (immediate)
        {
            item->m_ReferenceFlags &= ~RTTI_Node::REFERENCE_ACCEPT;
            item->Node_ReleaseReferences();
            m_Immediate.ListDLL_AppendNode(first);
        }
        else
            m_Garbage.ListDLL_AppendNode(first);
    }
    if (!childrenOnly)
    {
        if (DAB_Node* parent = node->Node_GetParent()) parent->Node_ChildDetach(node);
        if (immediate)
        {
            *pointer = nullptr;
            Factory_GarbageImmediateCollect();
        }
    }
    else
    {
        while (node->Node_GetNumOfChildren() > 0) node->Node_ChildDetach(node->Node_GetChildAt(0));
        if (immediate) Factory_GarbageImmediateCollect();
    }
    return 1;
}

void DAB_Factory::Factory_ReleaseNode(DAB_Node* node)
{
    if (!node) return;
    if (node->Node_GetNumOfChildren() > 0) Factory_DeleteNode(&node, 1, 0);
    if (DAB_Node* parent = node->Node_GetParent()) parent->Node_ChildDetach(node);
    delete node;
}

void DAB_Factory::Factory_ReleaseList(CON_ListDLL<DAB_Node>& list)
{
    while (auto* first = list.ListDLL_GetFirst())
    {
        DAB_Node* node = first->Node_GetItem();
        list.ListBase_Unlink(first);
        Factory_ReleaseNode(node);
    }
}

void DAB_Factory::Factory_GarbageImmediateCollect()
{
    if (m_Immediate.ListDLL_GetCount() == 0) return;
    CON_ListDLL<DAB_Node> local(this);
    while (auto* first = m_Immediate.ListDLL_GetFirst()) local.ListDLL_AppendNode(first);
    Factory_ReleaseList(local);
}

void DAB_Factory::Factory_GarbageCollect()
{
    Factory_GarbageImmediateCollect();
    if (m_Garbage.ListDLL_GetCount() == 0) return;
    CON_ListDLL<DAB_Node> local(this);
    while (auto* first = m_Garbage.ListDLL_GetFirst()) local.ListDLL_AppendNode(first);
    Factory_ReleaseList(local);
}

void DAB_Factory::Factory_SetConfigLocation(DAB_Node* owner, const MOS_StringTemp& path)
{
    if (owner)
        m_ConfigLocation.PathReference_Set(owner, path);
    else
        m_ConfigLocation.PathReference_Clear();
}

void DAB_GarbageReferencedNode(RTTI_ReferenceBase& reference)
{
    RTTI_Node* held = reference.Reference_Get();
    reference.Reference_Set(nullptr);
    if (!RTTI_IsKindOf(held, DAB_Node::GetStaticClass())) return;
    DAB_Node* node = static_cast<DAB_Node*>(held);
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner())) factory->Factory_DeleteNode(&node, 0, 0);
}
