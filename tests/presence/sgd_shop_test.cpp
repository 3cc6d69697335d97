// Shops made from the program's template: copies and message fields added to the template list,
// look-up, clearing, the counter that names the templates, and the two warnings.
#include "presence/presence_world.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_shop.h"

namespace
{
using Text = PresenceText;

// Two ways into the template list are tested: handing over a template node, which is copied, and
// passing message fields, which update a template of the same id in place. Both raise
// TemplateChanged with the type, and new list nodes are named from a running counter.
class ShopNode : public PresenceWorld
{
protected:
    void SetUp() override
    {
        PresenceWorld::SetUp();
        m_Shop = Make<SGD_Shop>(u"data.template.shop", u"pokeshop");
        ASSERT_NE(m_Shop, nullptr);
        // Clearing the shop keeps this node, so the pointer stays good for the whole test.
        m_List = m_Shop->Node_GetChild(u"templatelist", 0);
        ASSERT_NE(m_List, nullptr);
        m_Trace.Watch(m_Shop->TemplateChanged, m_Shop, "TemplateChanged");
    }
    // A template node of the id and type, outside the shop.
    SGD_ObjectTemplate* Template(int32_t id, int32_t type, const char16_t* name)
    {
        auto* made = Make<SGD_ObjectTemplate>(u"data.template.objecttemplate", name);
        if (made)
            made->ObjectTemplate_Set(id, type, 5, u"poke-hug", u"Hug", u"", u"", 3, 10, -1, -1, -1, {1.0f, 1.0f}, 0, -1,
                                     -1, -1, -1, 0, 0, 0, 0, 0, u"", 0, -1, -1, -1, u"");
        return made;
    }
    void AddFields(int32_t type, int32_t id, int32_t price, int32_t sizeX, int32_t sizeY)
    {
        m_Shop->Shop_AddObjectTemplate(type, id, 5, u"poke-hug", u"Hug", u"", u"info", 3, price, -1, -1, -1, sizeX, sizeY,
                                       0, -1, 2, -1, -1, 0, 0, 0, 3, 0, u"{}", 2, -1, -1, -1, u"i.png");
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        // List order is attach order, so the result shows both which counter names are in use and
        // where a new node went.
        for (int32_t i = 0; i < m_List->Node_GetNumOfChildren(); ++i)
            out.push_back(Narrow(m_List->Node_GetChildAt(i)->Node_GetName()));
        return out;
    }

    SGD_Shop* m_Shop = nullptr;
    DAB_Node* m_List = nullptr;
};
} // namespace

TEST_F(ShopNode, ACopyAddedAgainMovesToTheEndUnderANewName)
{
    SGD_ObjectTemplate* hug = Template(42, 0, u"hug");
    SGD_ObjectTemplate* wave = Template(43, 1, u"wave");
    ASSERT_NE(hug, nullptr);
    ASSERT_NE(wave, nullptr);
    m_Shop->Shop_AddObjectTemplate(hug);
    // The reference turns null once its node is deleted, which a raw pointer could not show. It
    // lets the test see when the old copy dies.
    RTTI_Reference<SGD_ObjectTemplate> first;
    first = m_Shop->Shop_FindObjectTemplate(42);
    m_Shop->Shop_AddObjectTemplate(wave);
    // The first copies are "1" and "2". Adding hug again takes "1" out of the list and appends a
    // new copy as "3", which leaves "2" and "3". The number in each event is the template's type:
    // 0, 1, 0.
    m_Shop->Shop_AddObjectTemplate(hug);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"TemplateChanged 0", "TemplateChanged 1", "TemplateChanged 0"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"2", "3"}));
    SGD_ObjectTemplate* copy = m_Shop->Shop_FindObjectTemplate(42);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Narrow(copy->Node_GetName()), "3");
    EXPECT_NE(copy, hug);
    EXPECT_EQ(Narrow(copy->m_AssetName), "poke-hug");
    EXPECT_EQ(copy->m_PriceQX, 10);
    ASSERT_NE(first.Get(), nullptr) << "the old copy lives until the end of the frame";
    EXPECT_EQ(first->Node_GetParent(), nullptr);
    Frame();
    EXPECT_EQ(first.Get(), nullptr);
}

TEST_F(ShopNode, FieldsRefreshATemplateInPlace)
{
    AddFields(0, 42, 10, 2, 3);
    SGD_ObjectTemplate* added = m_Shop->Shop_FindObjectTemplate(42);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Narrow(added->Node_GetName()), "1");
    EXPECT_EQ(added->m_Size.x, 2.0f);
    EXPECT_EQ(added->m_Size.y, 3.0f);
    EXPECT_EQ(added->m_Ugt, 1) << "ugt above 0";
    EXPECT_EQ(added->m_Der, 0) << "der only when 1";
    EXPECT_EQ(added->m_Acp, 2);
    EXPECT_EQ(Narrow(added->m_Info), "info");
    EXPECT_EQ(Narrow(added->m_Image), "i.png");
    AddFields(1, 44, 10, -1, -1);
    EXPECT_EQ(m_Shop->Shop_FindObjectTemplate(44)->m_Size.x, -1.0f) << "no size";
    EXPECT_EQ(m_Shop->Shop_FindObjectTemplate(44)->m_Size.y, -1.0f);
    // Drops the events of the two additions above, so that the refresh alone is compared.
    m_Trace.Take();

    m_Trace.Watch(added->DataChanged, added, "DataChanged");
    // The id is already in the list, so the node keeps its address and its name "1" and only takes
    // the new values, such as price 20. The node reports first, then the shop.
    AddFields(2, 42, 20, 2, 3);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"DataChanged", "TemplateChanged 2"}));
    EXPECT_EQ(m_Shop->Shop_FindObjectTemplate(42), added);
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(added->m_PriceQX, 20);
}

TEST_F(ShopNode, FindTakesTheFirstInAttachOrder)
{
    SGD_ObjectTemplate* a = Template(42, 0, u"a");
    SGD_ObjectTemplate* b = Template(42, 0, u"b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Make hung both under m_Holder. They go straight into the list, since adding id 42 twice
    // through the shop would leave only one of them.
    m_Holder->Node_ChildDetach(a);
    m_Holder->Node_ChildDetach(b);
    m_List->Node_ChildAttach(b);
    m_List->Node_ChildAttach(a);
    EXPECT_EQ(m_Shop->Shop_FindObjectTemplate(42), b);
    EXPECT_EQ(m_Shop->Shop_FindObjectTemplate(7), nullptr);
}

TEST_F(ShopNode, TheCounterGoesOnAfterClearing)
{
    AddFields(0, 42, 10, 1, 1);
    AddFields(0, 43, 10, 1, 1);
    RTTI_Reference<SGD_ObjectTemplate> kept;
    kept = m_Shop->Shop_FindObjectTemplate(42);
    m_Shop->Shop_ClearTemplates();
    EXPECT_EQ(m_Shop->Node_GetChild(u"templatelist", 0), m_List) << "the list stays";
    EXPECT_TRUE(Names().empty());
    Frame();
    EXPECT_EQ(kept.Get(), nullptr);
    // Names "1" and "2" were used before the clearing, and the counter is not reset with the list,
    // so the same id now comes back as "3".
    AddFields(0, 42, 10, 1, 1);
    EXPECT_EQ(Names(), std::vector<std::string>{"3"});
}

TEST_F(ShopNode, WarningsLeaveTheShopAsItWas)
{
    m_Shop->Shop_AddObjectTemplate(nullptr);
    EXPECT_TRUE(m_Log.Has("SGD_Shop::Shop_AddObjectTemplate() - template not set"));

    // Made by class name alone and not from the template, this shop has no "templatelist" child.
    auto* bare = static_cast<SGD_Shop*>(Factory()->Node_Create(u"SGD_Shop", u"bare", 0));
    ASSERT_NE(bare, nullptr);
    m_Holder->Node_ChildAttach(bare);
    SGD_ObjectTemplate* hug = Template(42, 0, u"hug");
    ASSERT_NE(hug, nullptr);
    // Emptied so that the count of 2 covers just the two additions below, one for each overload.
    m_Log.m_Lines.clear();
    bare->Shop_AddObjectTemplate(hug);
    bare->Shop_AddObjectTemplate(0, 43, 5, u"", u"", u"", u"", 3, 10, -1, -1, -1, 1, 1, 0, -1, -1, -1, -1, 0, 0, 0, 0, 0,
                                 u"", 0, -1, -1, -1, u"");
    EXPECT_EQ(m_Log.m_Lines.size(), 2u);
    EXPECT_TRUE(m_Log.Has("SGD_Shop::Shop_AddObjectTemplate() - list node not found"));
    // An addition that fails does not use up a number.
    EXPECT_EQ(bare->m_TemplateCounter, 0);
    EXPECT_EQ(bare->Shop_FindObjectTemplate(42), nullptr);
    EXPECT_EQ(bare->Node_GetNumOfChildren(), 0);
    EXPECT_TRUE(m_Trace.Take().empty());
}
