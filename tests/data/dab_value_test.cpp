#include "dab_test_util.h"

class DabValue : public DabTree
{
};

TEST_F(DabValue, TextFormsPerType)
{
    struct Case
    {
        const char* type;
        const char16_t* text;
        const char* printed;
    } cases[] = {
        {"DAB_S32", u" -12abc", "-12"},
        {"DAB_S32", u"--5", "5"},
        {"DAB_S32", u"a-5", "-5"},
        {"DAB_S32", u"-a5", "5"},
        {"DAB_S32", u"abc", "0"},
        {"DAB_S32", u"", "0"},
        {"DAB_S32", u"4294967297", "1"},
        {"DAB_U64", u"-1", "18446744073709551615"},
        {"DAB_U64", u"007", "7"},
        {"DAB_F32", u"2.5", "2.5"},
        {"DAB_F32", u"100", "100.0"},
        {"DAB_F32", u"-0.25", "-0.25"},
        {"DAB_F32", u"  1e2x", "100.0"},
        {"DAB_F32", u"x", "0.0"},
        {"DAB_Vector3", u"1,2,3", "1.0,2.0,3.0"},
        {"DAB_Vector3", u"5", "5.0,5.0,5.0"},
        {"DAB_Vector3", u"1,2", "1.0,2.0,1.0"},
        {"DAB_Vector3", u"1,2,", "1.0,2.0,0.0"},
        {"DAB_String", u" any text ", " any text "},
        {"DAB_URL", u"not a url", "not a url"},
        {"DAB_EMail", u"Name.Last@example.com", "Name.Last@example.com"},
        {"DAB_DateTime", u"Sun, 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37:0 GMT"},
        {"DAB_DateTime", u"Sun, 06 Nov 1994 08:49:37:250 GMT", "Sun, 06 Nov 1994 08:49:37:250 GMT"},
        {"DAB_DateTime", u"Sun Nov  6 08:49:37 1994", "Sun, 06 Nov 1994 08:49:37:0 GMT"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + DabNarrow(DAB_Text(c.text)));
        DAB_Node* node = Make(c.type, "v", nullptr, 1);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(DabNarrow(node->Value_GetAsText(0)), "");
        node->Value_SetFromText(0, c.text);
        EXPECT_EQ(node->Value_GetState(0), 1);
        EXPECT_EQ(DabNarrow(node->Value_GetAsText(0)), c.printed);
        Drop(node);
    }
}

TEST_F(DabValue, UnchangedInputsLeaveRows)
{
    auto* f = MakeT<DAB_F32>("DAB_F32", "f", nullptr, 1);
    f->F32_SetValue(1.0, 0);
    f->Value_SetFromText(0, u"1.0000001");
    EXPECT_EQ(f->F32_GetValue(0), 1.0f);
    f->Value_SetFromText(0, u"1.01");
    EXPECT_EQ(f->F32_GetValue(0), 1.01f);

    auto* v = MakeT<DAB_Vector3>("DAB_Vector3", "v", nullptr, 2);
    v->Value_SetFromText(0, u"");
    EXPECT_EQ(v->Value_GetState(0), 0);

    // An invalid address leaves the row; the first spelling of an address stays.
    auto* e = MakeT<DAB_EMail>("DAB_EMail", "e", nullptr, 1);
    e->Value_SetFromText(0, u"no-at-sign");
    EXPECT_EQ(e->Value_GetState(0), 0);
    e->Value_SetFromText(0, u"Joe@Example.com");
    e->Value_SetFromText(0, u"joe@example.COM");
    EXPECT_EQ(DabNarrow(e->Value_GetAsText(0)), "Joe@Example.com");
    e->Value_SetFromText(0, u"other@example.com");
    EXPECT_EQ(DabNarrow(e->Value_GetAsText(0)), "other@example.com");

    auto* d = MakeT<DAB_DateTime>("DAB_DateTime", "d", nullptr, 0);
    EXPECT_EQ(d->Value_GetCount(), 1);
    EXPECT_EQ(d->m_Value.DateTime_GetMonth(), 1u);
    d->Value_SetFromText(0, u"");
    EXPECT_EQ(d->Value_GetState(0), 1); // marked set even without a date
    for (DAB_Node* n : {static_cast<DAB_Node*>(f), static_cast<DAB_Node*>(v), static_cast<DAB_Node*>(e),
                        static_cast<DAB_Node*>(d)})
        Drop(n);
}

TEST_F(DabValue, RowCountsKeepStorage)
{
    auto* s = MakeT<DAB_String>("DAB_String", "s", nullptr, 3);
    EXPECT_EQ(s->m_Flags & DAB_Node::FLAG_STRING_ROW0, DAB_Node::FLAG_STRING_ROW0);
    for (int32_t i = 0; i < 3; ++i) s->String_SetValue(DabWiden("r" + std::to_string(i)), i);
    s->Value_SetCount(2);
    s->Value_SetCount(3);
    EXPECT_EQ(Rows(s), "r0|r1|r2");
    s->Value_SetCount(1);
    s->Value_SetCount(3);
    EXPECT_EQ(Rows(s), "r0|<unset>|<unset>");
    s->Value_SetCount(0);
    EXPECT_EQ(s->Value_GetCount(), 0);
    EXPECT_EQ(s->m_Flags & DAB_Node::FLAG_STRING_ROW0, 0u);
    s->Value_SetCount(1);
    EXPECT_EQ(Rows(s), "r0");

    auto* n = MakeT<DAB_S32>("DAB_S32", "n", nullptr, 2);
    n->S32_SetValue(5, 1);
    n->Value_SetCount(1);
    n->Value_SetCount(2);
    EXPECT_EQ(Rows(n), "<unset>|5");
    n->Value_SetCount(1000); // fresh storage: new rows start unset
    EXPECT_EQ(n->Value_GetState(999), 0);
    Drop(s);
    Drop(n);
}

TEST_F(DabValue, RowIndexesAreChecked)
{
    for (const char* type : {"DAB_S32", "DAB_F32", "DAB_U64", "DAB_Vector3", "DAB_String", "DAB_URL",
                             "DAB_EMail", "DAB_Ref", "DAB_DateTime"})
    {
        SCOPED_TRACE(type);
        DAB_Node* node = Make(type, "v", nullptr, 1);
        for (int32_t row : {-1, 1, 1000})
        {
            node->Value_SetFromText(row, u"1");
            EXPECT_EQ(node->Value_GetState(row), 0);
            EXPECT_EQ(DabNarrow(node->Value_GetAsText(row)), "");
        }
        Drop(node);
    }
}

TEST_F(DabValue, ReferencesResolveAndPrint)
{
    DAB_Node* base = Make("dab_node", "base", m_Root);
    DAB_Node* locale = Make("DAB_String", "locale", base, 1);
    auto* ref = MakeT<DAB_Ref>("DAB_Ref", "ref", m_Root, 2);
    ref->Value_SetFromText(0, u"base.locale (resolved)");
    EXPECT_EQ(ref->Value_GetState(0), 1);
    EXPECT_EQ(ref->Ref_Get(0), locale);
    EXPECT_EQ(DabNarrow(ref->Value_GetAsText(0)), "base.locale (resolved)");

    ref->Value_SetFromText(1, u"base.missing");
    EXPECT_EQ(ref->Value_GetState(1), 0);
    EXPECT_EQ(DabNarrow(ref->Value_GetAsText(1)), "tarvo.base.missing (unresolved)");
    DAB_Node* late = Make("dab_node", "missing", base);
    EXPECT_EQ(ref->Ref_Get(1), late); // resolved lazily

    m_Factory.Factory_DeleteNode(&locale, 0, 1);
    EXPECT_EQ(ref->Ref_Get(0), nullptr);
    ref->Ref_SetPath(nullptr, u"", 0);
    EXPECT_EQ(DabNarrow(ref->Value_GetAsText(0)), " (unresolved)");
}

TEST(MosEMailAddress, StatusTable)
{
    struct Case
    {
        const char16_t* text;
        int32_t status;
    } cases[] = {
        {u"joe@example.com", 1},
        {u"j.o-e_1@mail.example.co.uk", 1},
        {u"joe@example.co.uk", 1},
        {u"joe@example.info", 1}, // longer top-level domains are real ones
        {u"joe@example.photography", 1},
        {u"", 4},
        {u"joe", 4},
        {u"@example.com", 3},
        {u"joe.@example.com", 6},
        {u"jo..e@example.com", 7},
        {u"jo+e@example.com", 8},
        {u"a@b@example.com", 9},   // the domain holds "@"
        {u"joe@x.co", 9},          // four characters
        {u"joe@.example.com", 9},  // starts with "."
        {u"joe@example..com", 9},  // two dots
        {u"joe@example.c", 9},     // top level too short
        {u"joe@example.c0m", 9},   // digit in the top level
        {u"joe@e.com", 9},         // registered name too short
        {u"joe@a.example.com", 9}, // sub-domain too short
        {u"joe@example.com.", 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(DabNarrow(DAB_Text(c.text)));
        MOS_EMailAddress address;
        EXPECT_EQ(address.EMailAddress_Set(c.text), c.status);
    }

    struct DomainCase
    {
        const char16_t* text;
        int32_t status;
    } domains[] = {
        {u"example.com", 1},     {u"x.co", 3},         {u".example.com", 4}, {u"a.example.com", 5},
        {u"example..com", 12},   {u"example.c", 15},   {u"e.com", 8},        {u"exa!mple.com", 9},
        {u"a!b.example.com", 6}, {u"example.c-m", 16}, {u"example.co!", 16},
    };
    for (const DomainCase& c : domains)
    {
        SCOPED_TRACE(DabNarrow(DAB_Text(c.text)));
        MOS_DomainName domain;
        EXPECT_EQ(domain.DomainName_Set(c.text), c.status);
    }
    MOS_DomainName uk;
    ASSERT_EQ(uk.DomainName_Set(u"www.example.co.uk"), 1);
    ASSERT_EQ(uk.m_Labels.Array_GetCount(), 4);
    EXPECT_EQ(uk.m_Labels[0].m_Kind, MOS_DomainName::LABEL_TOP);
    EXPECT_EQ(uk.m_Labels[1].m_Kind, MOS_DomainName::LABEL_TOP);
    EXPECT_EQ(uk.m_Labels[2].m_Kind, MOS_DomainName::LABEL_NAME);
    EXPECT_EQ(uk.m_Labels[3].m_Kind, MOS_DomainName::LABEL_SUB);
    std::u16string tooLong = u"joe@example." + std::u16string(64, u'a');
    MOS_EMailAddress longTop;
    EXPECT_EQ(longTop.EMailAddress_Set(MOS_StringTemp(tooLong.data(), int32_t(tooLong.size()))), 9);
    EXPECT_EQ(longTop.m_Domain.m_Status, 14);
}
