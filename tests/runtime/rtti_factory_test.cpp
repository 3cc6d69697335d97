/*
 * Checks a factory that creates nodes from their class names. TestFactory registers its classes in
 * its constructor, FactoryText turns a literal into the string type the factory takes, and the
 * tests compare the class of the created node with the static class record. The caller owns a
 * created node, so a unique_ptr takes it. Class records do not belong to a factory: they must
 * still be usable after one is destroyed.
 */
#include "runtime/rtti_factory.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class Lamp : public RTTI_Node
{
    RTTI_DECLARE_CLASS(Lamp)
};
RTTI_DEFINE_CLASS(Lamp, "T_FacLamp", RTTI_Node)

class Umlaut : public RTTI_Node
{
    RTTI_DECLARE_CLASS(Umlaut)
};
// The hex escape ends at the r, which is no hex digit. A letter from a to f in that place would be
// read as part of the escape.
RTTI_DEFINE_CLASS(Umlaut, "T_Fac\xC4rger", RTTI_Node) // a non-ASCII capital: Latin-1 A umlaut

class TestFactory : public RTTI_Factory
{
public:
    TestFactory()
    {
        m_First = Factory_RegisterClass<Lamp>();
        m_Second = Factory_RegisterClass<Lamp>();
        Factory_RegisterClass<Umlaut>();
    }
    int m_First, m_Second;
};

MOS_StringT<24, 1> FactoryText(const char16_t* text)
{
    MOS_StringT<24, 1> s;
    s += MOS_StringTemp(text);
    return s;
}

TEST(RttiFactory, CreatesByNameWhateverTheAsciiCase)
{
    TestFactory factory;
    EXPECT_EQ(1, factory.m_First);
    EXPECT_EQ(0, factory.m_Second); // the first registration stays
    // The third class is RTTI_Node, which the table below creates by name although TestFactory
    // does not register it. The refused second Lamp adds nothing.
    EXPECT_EQ(3, factory.Factory_GetCount());

    struct Case
    {
        const char16_t* name;
        const char* label;
        // With 1 the text must already equal the lower-case name, so t_faclamp matches and
        // T_FacLamp does not. With 0 ASCII capitals match too.
        int exact;
        bool found;
    };
    const Case cases[] = {
        {u"T_FacLamp", "T_FacLamp", 0, true},        {u"t_faclamp", "t_faclamp", 0, true},
        {u"T_FACLAMP", "T_FACLAMP", 0, true},        {u"t_faclamp", "t_faclamp exact", 1, true},
        {u"T_FacLamp", "T_FacLamp exact", 1, false}, {u"T_FacLam", "T_FacLam", 0, false},
        {u"T_FacLamps", "T_FacLamps", 0, false},     {u"", "empty", 0, false},
        {u"RTTI_Node", "RTTI_Node", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::unique_ptr<RTTI_Node> node(factory.Factory_CreateNode(FactoryText(c.name), c.exact));
        EXPECT_EQ(c.found, node != nullptr);
        if (node)
        {
            EXPECT_EQ(c.name[0] == u'R' ? RTTI_Node::GetStaticClass() : Lamp::GetStaticClass(),
                      node->GetClass());
        }
    }
}

TEST(RttiFactory, NonAsciiLettersKeepTheirCase)
{
    TestFactory factory;
    std::unique_ptr<RTTI_Node> same(factory.Factory_CreateNode(FactoryText(u"T_FAC\u00C4RGER"), 0));
    ASSERT_NE(nullptr, same);
    EXPECT_EQ(Umlaut::GetStaticClass(), same->GetClass());
    // Case folding covers ASCII letters, so the small umlaut stays different from the registered
    // capital one.
    EXPECT_EQ(nullptr, factory.Factory_CreateNode(FactoryText(u"t_fac\u00E4rger"), 0));
}

TEST(RttiFactory, DestructionFreesEveryAllocatorAndKeepsTheClassRecords)
{
    // Other factories may be alive in the process, so the count is compared with this baseline and
    // not with zero.
    const int32_t factories = RTTI_Factory::GetStaticClass()->Class_GetInstanceCount(1);
    {
        TestFactory factory;
        EXPECT_EQ(factories + 1, RTTI_Factory::GetStaticClass()->Class_GetInstanceCount(1));
    } // the sanitizer build reports a leaked allocator
    EXPECT_EQ(factories, RTTI_Factory::GetStaticClass()->Class_GetInstanceCount(1));
    EXPECT_EQ(0,
              MOS_StringTemp(Lamp::GetStaticClass()->Class_GetLowerName()).StringTemp_Compare(u"t_faclamp"));
    TestFactory again;
    std::unique_ptr<RTTI_Node> node(again.Factory_CreateNode(FactoryText(u"T_FacLamp"), 0));
    EXPECT_NE(nullptr, node);
}
} // namespace
