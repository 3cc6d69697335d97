#include "../support/log_capture.h"
#include "dab_test_util.h"

class DabFactory : public DabTree
{
};

TEST_F(DabFactory, CreatesByClassNameInAnyCase)
{
    for (const char* type : {"DAB_S32", "dab_s32", "Dab_S32"})
    {
        SCOPED_TRACE(type);
        DAB_Node* node = Make(type, ":volume", nullptr, 2);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetClass(), DAB_S32::GetStaticClass());
        EXPECT_EQ(DabNarrow(node->Node_GetName()), "volume");
        EXPECT_EQ(node->m_Flags & DAB_Node::FLAG_CONFIG, DAB_Node::FLAG_CONFIG);
        EXPECT_EQ(node->Value_GetCount(), 2);
        EXPECT_EQ(node->Node_GetListOwner(), &m_Factory);
        Drop(node);
    }
    LogCapture log;
    EXPECT_EQ(Make("DAB_Nothing", "x"), nullptr);
    ASSERT_FALSE(log.m_Lines.empty());
    EXPECT_NE(log.m_Lines.back().find("node could not be created: DAB_Nothing"), std::string::npos);
    EXPECT_EQ(Make("RTTI_Node", "x"), nullptr); // registered by the base, but no data node
}

TEST_F(DabFactory, ClonesClassFlagsSetRowsAndChildren)
{
    auto* src = MakeT<DAB_S32>("DAB_S32", "#:src", m_Root, 2);
    src->S32_SetValue(4, 0);
    Make("dab_node", "b", src);
    Make("DAB_String", "a", src, 1);
    DAB_Node* copy = m_Factory.Factory_CloneNode(src, u"copy", 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetClass(), DAB_S32::GetStaticClass());
    EXPECT_EQ(copy->m_Flags & 0x26u, 0x06u);
    EXPECT_EQ(Rows(copy), "4|<unset>");
    EXPECT_EQ(ChildNames(copy), "b,a");
    EXPECT_EQ(copy->Node_GetParent(), nullptr);
    EXPECT_EQ(m_Factory.m_Flags & DAB_Factory::FLAG_MIRROR, DAB_Factory::FLAG_MIRROR);

    DAB_Node* shallow = src->Node_Clone(u"::x", 0);
    EXPECT_EQ(shallow->Node_GetNumOfChildren(), 0);
    EXPECT_EQ(shallow->m_Flags & 0x26u, 0x06u); // the source's flags win over the name's
    Drop(copy);
    Drop(shallow);
}

TEST_F(DabFactory, DeferredDeletionCollectsChildrenFirst)
{
    RTTI_Class* cls = DAB_Node::GetStaticClass();
    DAB_Node* parent = Make("dab_node", "parent", m_Root);
    DAB_Node* node = Make("dab_node", "node", parent);
    Make("dab_node", "c1", node);
    Make("dab_node", "c2", node);
    RTTI_Reference<DAB_Node> ref(node);
    const int32_t before = cls->Class_GetInstanceCount(1);

    DAB_Node* victim = node;
    EXPECT_EQ(m_Factory.Factory_DeleteNode(&victim, 0, 0), 1);
    EXPECT_EQ(victim, node); // the caller's variable stays
    EXPECT_EQ(parent->Node_GetChild(u"node", 0), nullptr);
    EXPECT_EQ(parent->Node_GetNumOfChildren(), 0);
    EXPECT_TRUE(node->Node_IsGarbage());
    EXPECT_FALSE(node->Node_IsAlive());
    EXPECT_EQ(node->m_Flags & DAB_Node::FLAG_GARBAGE, DAB_Node::FLAG_GARBAGE);
    EXPECT_EQ(ref.Get(), node); // still usable until the collection
    EXPECT_EQ(ChildNames(node), "c1,c2");
    ASSERT_EQ(m_Factory.m_Garbage.ListDLL_GetCount(), 3);
    EXPECT_EQ(DabNarrow(m_Factory.m_Garbage.ListDLL_GetFirst()->Node_GetItem()->Node_GetName()), "c1");
    EXPECT_EQ(m_Factory.m_Garbage.ListDLL_GetLast()->Node_GetItem(), node);
    EXPECT_EQ(cls->Class_GetInstanceCount(1), before);

    // Deleting again only moves it within the factory's lists.
    EXPECT_EQ(m_Factory.Factory_DeleteNode(&victim, 0, 0), 1);
    EXPECT_EQ(m_Factory.m_Garbage.ListDLL_GetCount(), 3);

    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(cls->Class_GetInstanceCount(1), before - 3);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(m_Factory.m_Garbage.ListDLL_GetCount(), 0);
}

TEST_F(DabFactory, ImmediateAndChildrenOnlyDeletion)
{
    DAB_Node* node = Make("dab_node", "node", m_Root);
    DAB_Node* child = Make("dab_node", "child", node);
    RTTI_Reference<DAB_Node> ref(child);
    EXPECT_EQ(m_Factory.Factory_DeleteNode(&child, 0, 1), 1);
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(node->Node_GetNumOfChildren(), 0);
    EXPECT_EQ(m_Factory.Factory_DeleteNode(&child, 0, 1), 0);

    Make("dab_node", "a", node);
    Make("dab_node", "b", node);
    DAB_Node* keep = node;
    EXPECT_EQ(m_Factory.Factory_DeleteNode(&keep, 1, 1), 1);
    EXPECT_EQ(keep, node);
    EXPECT_EQ(node->Node_GetNumOfChildren(), 0);
    EXPECT_EQ(m_Root->Node_GetChild(u"node", 0), node);
    EXPECT_EQ(m_Factory.Factory_DeleteNode(&keep, 1, 0), 1); // no children: nothing to do
    EXPECT_TRUE(node->Node_IsAlive());
}

TEST_F(DabFactory, NodeAttachedToDeletedNodeDiesOneCollectionLater)
{
    RTTI_Class* cls = DAB_Node::GetStaticClass();
    DAB_Node* node = Make("dab_node", "node", m_Root);
    DAB_Node* victim = node;
    m_Factory.Factory_DeleteNode(&victim, 0, 0);
    DAB_Node* late = Make("dab_node", "late", node);
    RTTI_Reference<DAB_Node> ref(late);
    const int32_t before = cls->Class_GetInstanceCount(1);
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(cls->Class_GetInstanceCount(1), before - 1);
    EXPECT_EQ(ref.Get(), late);
    EXPECT_EQ(late->Node_GetParent(), nullptr);
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(cls->Class_GetInstanceCount(1), before - 2);
}
