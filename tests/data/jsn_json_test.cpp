/*
 * Exercises the document model by building trees of sections, arrays and values, by hand or
 * through a parse, and checking counts, order, ownership and compact text afterwards. A container
 * owns the nodes it holds, so inserting a node elsewhere moves it, replacing or clearing deletes,
 * and a detached node must be deleted by whoever took it out. Most results are checked by writing
 * the tree back to text, where an empty array slot shows as nothing between two commas. The
 * deletion counter and the termination check flag are global, so tests that use them set them
 * first.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "base/mos_terminate.h"
#include "data/jsn_json.h"
#include "data/jsn_writer.h"
#include "jsn_test_util.h"

namespace
{

// Shared by the whole process and never reset by the class that raises it. A test sets it to 0
// before it builds anything it wants counted, or deletions from an earlier test would add to its
// numbers.
int g_Deleted = 0;
// The destructor counts, so a test can tell at which call a container really deleted a child.
// Plain values and nodes made by a read don't touch the counter.
class CountedValue : public JSN_Value
{
public:
    ~CountedValue() override { ++g_Deleted; }
};

// The caller owns the returned document and deletes it. A failed parse is recorded with its text
// but null is still returned, because a fatal assertion can't be used in a function that returns a
// value; tests that would go on to crash assert again themselves.
JSN_Json* Parse(const char* text)
{
    JSN_Json* json = JSN_Json::Json_CreateFromString(U(text));
    EXPECT_NE(json, nullptr) << text;
    return json;
}

// Walks the members in link order and joins their names with no separator, so the result is clear
// just for one-letter names: "ba" means b comes before a.
std::string Names(const JSN_Section& s)
{
    std::string out;
    for (auto* c = s.Section_GetFirst(); c; c = c->Connector_GetNext()) out += A(c->ConnectorBase_GetName());
    return out;
}

TEST(JsnModel, SetMemberReplacesAndMoves)
{
    JSN_Section s;
    g_Deleted = 0;
    JSN_Value* a1 = new CountedValue();
    ASSERT_NE(s.Section_SetMember(u"a", a1), nullptr);
    s.Section_SetMember(u"b", new JSN_Value());
    auto* same = s.Section_FindMember(u"a");
    EXPECT_EQ(s.Section_SetMember(u"a", a1), same); // the node it already holds: unchanged
    EXPECT_EQ(Names(s), "ab");
    // A different node under an existing name deletes the old one, which raises the counter to 1,
    // and the new member is linked last: "ab" becomes "ba".
    s.Section_SetMember(u"a", new JSN_Value());
    EXPECT_EQ(g_Deleted, 1);
    EXPECT_EQ(Names(s), "ba");
    // A refused insert returns null and leaves the node with the caller. The smart pointer keeps
    // ownership here, so the value is deleted once; had the section taken it as well, it would be
    // deleted twice.
    std::unique_ptr<JSN_Value> refused(new JSN_Value());
    EXPECT_EQ(s.Section_SetMember(u"", refused.get()), nullptr);
    EXPECT_EQ(s.Section_SetMember(u"c", nullptr), nullptr);
    EXPECT_EQ(s.Node_GetCount(), 2);

    // Deleting a member's node directly keeps the section consistent.
    delete s.Section_FindMember(u"b")->Connector_GetChild();
    EXPECT_EQ(Names(s), "a");
    EXPECT_EQ(s.Node_GetCount(), 1);

    // A create-get of another type replaces the member, now last.
    s.Section_SetMember(u"x", new JSN_Array());
    s.Section_SetMember(u"y", new JSN_Value());
    // With the create flag set, the array under x is replaced by a new value that has no kind yet.
    // The order goes from a, x, y to a, y, x because a replacement is linked at the end.
    JSN_Value* x = s.Section_GetValue(u"x", 1);
    EXPECT_EQ(x->Value_GetKind(), JSN_Value::KIND_NONE);
    EXPECT_EQ(Names(s), "ayx");
    // Without the create flag a member of another type gives null and stays as it is, just as a
    // missing name does.
    EXPECT_EQ(s.Section_GetSection(u"y", 0), nullptr);
    EXPECT_EQ(s.Section_LookupArray(u"none", 0), nullptr);
    // The 8 asks for the array to be created but adds no elements, since the new array reports a
    // count of 0. Asking again finds that array and doesn't make a second one.
    JSN_Array* arr = s.Section_GetArray(u"arr", 8);
    EXPECT_EQ(arr->Node_GetCount(), 0);
    EXPECT_EQ(s.Section_GetArray(u"arr", 8), arr);
}

TEST(JsnModel, InsertingMovesBetweenContainers)
{
    JSN_Array a;
    JSN_Section s;
    JSN_Value* v = new JSN_Value();
    a.Array_SetAt(0, v);
    a.Array_SetAt(1, new JSN_Value());
    // Taking a node out of an array leaves its slot empty instead of closing the gap. The count
    // stays 2, slot 0 reads null, and the other element keeps its index.
    s.Section_SetMember(u"v", v);
    EXPECT_EQ(a.Node_GetCount(), 2);
    EXPECT_EQ(a.Array_GetNode(0), nullptr);
    EXPECT_EQ(v->Node_GetConnector()->Connector_GetOwner(), &s);
    // Index 3 lies past the two slots, so the array grows to 4 and slot 2 stays empty. The section
    // loses the member in the same call; each node has one owner, so the two containers can be
    // destroyed in either order.
    a.Array_SetAt(3, v);
    EXPECT_EQ(s.Node_GetCount(), 0);
    EXPECT_EQ(a.Node_GetCount(), 4);
    EXPECT_EQ(v->Node_GetConnector()->ConnectorBase_GetIndex(), 3);
}

// A node that lies inside the member it replaces must survive the replacement.
TEST(JsnModel, ReplacingByOwnDescendant)
{
    JSN_Json* json = Parse("{\"a\":{\"b\":{\"c\":1}},\"l\":[[5],2]}");
    // The new node sits inside the member that its insertion deletes. It has to leave the old tree
    // before that tree goes, or the section would be left holding a deleted node.
    json->Section_SetMember(u"a", json->Section_GetSection(u"a", 0)->Section_GetSection(u"b", 0));
    JSN_Array* l = json->Section_LookupArray(u"l", 0);
    // The same case for an array slot: the 5 inside [[5],2] takes the place of the array that held
    // it, which gives [5,2].
    l->Array_SetAt(0, l->Array_GetArray(0, 0)->Array_GetNode(0));
    EXPECT_EQ(A(json->Json_WriteToString(1)), "{\"l\":[5,2],\"a\":{\"c\":1}}");
    delete json;
}

TEST(JsnModel, ArraySlots)
{
    JSN_Array a;
    // Setting index 5 in an empty array makes six slots, of which 0 to 4 are empty. They count as
    // elements but read as null, as do indexes outside the range.
    a.Array_SetAt(5, new JSN_Value());
    EXPECT_EQ(a.Node_GetCount(), 6);
    EXPECT_EQ(a.Node_GetChild(2), nullptr);
    EXPECT_EQ(a.Array_GetNode(-1), nullptr);
    EXPECT_EQ(a.Array_GetNode(6), nullptr);
    // This value lives on the stack, so the test works just because index -1 is refused and the
    // array doesn't take ownership. An accepted insert would end in deleting a stack object.
    JSN_Value refused;
    EXPECT_EQ(a.Array_SetAt(-1, &refused), nullptr);
    // Asking for a section fills the empty slot 2 without any create flag. The next call then
    // finds a section where it wants an array and, told not to create, returns null; the count
    // stays 6 throughout.
    EXPECT_NE(a.Array_GetSection(2), nullptr);
    EXPECT_EQ(a.Array_GetArray(2, 0), nullptr);
    EXPECT_EQ(a.Node_GetCount(), 6);
    a.Array_SetAt(1, new JSN_Value()); // below the last element: the others stay
    EXPECT_NE(a.Array_GetNode(5), nullptr);
    // Shrinking deletes the elements from index 2 on, and element 1, set just before, survives.
    a.Array_Resize(2);
    EXPECT_EQ(a.Node_GetCount(), 2);
    EXPECT_NE(a.Array_GetNode(1), nullptr);
    // With the checks on, default hooks and a recovery point set, a failed check surfaces as an
    // exception the test can catch. The failure also sets the flag to 0, which is why the second
    // resize to -1 below is ignored instead of throwing.
    MOS_CheckFlag = 1;
    MOS_Terminate_SetHooks(MOS_TerminateHooks{});
    MOS_RecoveryPoint_Set();
    EXPECT_THROW(a.Array_Resize(-1), MOS_TerminateException);
    MOS_RecoveryPoint_Clear();
    EXPECT_EQ(MOS_CheckFlag.load(), 0);
    EXPECT_EQ(W(MOS_TerminateWhereText), u"CON_Array1::Resize()");
    a.Array_Resize(-1); // with the checks off nothing happens
    EXPECT_EQ(a.Node_GetCount(), 2);
    // The termination texts and the flag outlive this test, so both are put back for the tests
    // that run after it.
    MOS_Terminate_ClearTexts();
    MOS_CheckFlag = 1;
}

TEST(JsnModel, FloatsAndStrings)
{
    JSN_Json* json = Parse("{\"f\":[1,\"text\",2.5,true],\"s\":[\"x\",{},\"abc\"]}");
    float out[4] = {};
    // Elements that are no number are skipped and the floats are packed together:
    // [1,"text",2.5,true] yields 1.0 and 2.5 and a result of 2. The second argument limits how
    // many are written, so a limit of 1 stops after the first.
    EXPECT_EQ(json->Section_LookupArray(u"f", 0)->Array_GetFloats(out, 4), 2);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 2.5f);
    EXPECT_EQ(json->Section_LookupArray(u"f", 0)->Array_GetFloats(out, 1), 1);
    // One element: a real, an integer only when integers are accepted, anything else the fallback.
    const JSN_Array* f0 = json->Section_LookupArray(u"f", 0);
    // Index 4 is just past the four elements and -1 just before them; both must give the fallback.
    // The fallback is -3, a value that no element holds, so a wrong read can't pass for it.
    const struct
    {
        int32_t index;
        int integers;
        float expected;
    } elements[] = {{0, 1, 1.0f}, {0, 0, -3.0f}, {1, 1, -3.0f}, {2, 0, 2.5f}, {3, 1, -3.0f}, {4, 1, -3.0f},
                    {-1, 1, -3.0f}};
    for (const auto& e : elements) EXPECT_EQ(f0->Array_GetFloat(e.index, -3.0f, e.integers), e.expected) << e.index;
    JSN_Array* s = json->Section_LookupArray(u"s", 0);
    // The second argument set to 1 ignores case. The search passes over the section at index 1 and
    // finds "abc" at index 2.
    EXPECT_NE(s->Array_FindString(u"ABC", 1), nullptr);
    EXPECT_EQ(s->Array_FindString(u"ABC", 0), nullptr);
    EXPECT_EQ(s->Array_FindString(u"abc", 0), s->Array_GetNode(2));
    // These three values are exact in binary, so their text is exact too, and 2.0 keeps its
    // fraction to show that it is stored as a real. Writing three floats over four elements also
    // removes the fourth.
    const float values[3] = {0.5f, 2.0f, -1.25f};
    JSN_Array* f = json->Section_LookupArray(u"f", 0);
    EXPECT_EQ(f->Array_SetFloats(values, 3), 3);
    EXPECT_EQ(A(json->Json_WriteToString(1)), "{\"f\":[0.5,2.0,-1.25],\"s\":[\"x\",{},\"abc\"]}");
    delete json;
}

TEST(JsnModel, NumberGettersAndSectionText)
{
    JSN_Json* json = Parse("{\"i\":7,\"r\":0.5,\"big\":1e300,\"neg\":-1e300,\"b\":true,\"s\":\"1\",\"o\":{\"k\":[1]}}");
    EXPECT_FLOAT_EQ(json->Section_GetFloat(u"r", -1, 0), 0.5f);
    EXPECT_FLOAT_EQ(json->Section_GetFloat(u"i", -1, 0), -1.0f);
    EXPECT_FLOAT_EQ(json->Section_GetFloat(u"i", -1, 1), 7.0f);
    // The last argument lets integers through but not booleans, so true gives the fallback even
    // with 1.
    EXPECT_FLOAT_EQ(json->Section_GetFloat(u"b", -1, 1), -1.0f);
    EXPECT_FLOAT_EQ(json->Section_GetFloat(u"missing", -1, 1), -1.0f);
    // A stored double beyond the float range becomes an infinity with its sign. It is a number
    // that was found, so the fallback isn't used.
    EXPECT_EQ(json->Section_GetFloat(u"big", 0, 1), std::numeric_limits<float>::infinity());
    EXPECT_EQ(json->Section_GetFloat(u"neg", 0, 1), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(json->Section_HasNumber(u"i"));
    EXPECT_TRUE(json->Section_HasNumber(u"r"));
    EXPECT_FALSE(json->Section_HasNumber(u"b"));
    EXPECT_FALSE(json->Section_HasNumber(u"s"));
    EXPECT_FALSE(json->Section_HasNumber(u"o"));
    const std::pair<const char16_t*, int> strings[] = {{u"s", 1}, {u"i", 0}, {u"o", 0}, {u"missing", 0}};
    for (const auto& [name, has] : strings) EXPECT_EQ(json->Section_HasString(name), has);
    JSN_Writer writer(1);
    // Writing a section by itself gives its braces and members without the name it has in its
    // parent.
    EXPECT_EQ(json->Section_GetSection(u"o", 0)->Section_WriteText(writer), 1);
    EXPECT_EQ(W(writer.Writer_GetText()), u"{\"k\":[1]}");
    delete json;
}

TEST(JsnModel, GettersAndPool)
{
    JSN_Json* json = Parse("{\"i\":7,\"b\":true,\"s\":\"str\",\"item3\":1,\"item\":2,\"sec\":{\"in\":{}}}");
    EXPECT_EQ(json->Section_GetInt(u"i", -1, 0), 7);
    // The last argument decides whether a boolean counts as an integer: true gives the fallback -1
    // with 0 and gives 1 with 1. A string gives the fallback either way.
    EXPECT_EQ(json->Section_GetInt(u"b", -1, 0), -1);
    EXPECT_EQ(json->Section_GetInt(u"b", -1, 1), 1);
    EXPECT_EQ(json->Section_GetInt(u"s", -1, 1), -1);
    EXPECT_EQ(W(json->Section_GetStringOrDefault(u"s", u"d")), u"str");
    JSN_String fallback = u"fallback";
    // The returned reference doesn't point at the fallback passed in but at a shared string with
    // the same text. Changing the local afterwards leaves p1 alone, and a later call with an equal
    // fallback returns the same address.
    const JSN_String& p1 = json->Section_GetValue(u"i", 0)->Value_GetString(fallback);
    fallback = u"changed";
    const JSN_String& p2 = json->Section_GetStringOrDefault(u"missing", u"fallback");
    EXPECT_EQ(&p1, &p2);
    EXPECT_EQ(W(p1), u"fallback");
    EXPECT_EQ(&JSN_Value::StringReferences::StringReferences_Get(u""), &JSN_GetEmptyString());
    // The name is joined with the number, so "item" and 3 find "item3". For 4 there is no such
    // member: a third argument of 1 falls back to plain "item", while 0 returns the last argument.
    auto* item = json->Section_FindNumbered(u"item", 3, 0, nullptr);
    EXPECT_EQ(static_cast<JSN_Value*>(item)->Value_GetInteger(), 1);
    EXPECT_EQ(static_cast<JSN_Value*>(json->Section_FindNumbered(u"item", 4, 1, nullptr))->Value_GetInteger(),
              2);
    EXPECT_EQ(json->Section_FindNumbered(u"item", 4, 0, json), json);
    JSN_Section* sec = json->Section_GetSection(u"sec", 0);
    // The default is returned when the name is missing or the first argument isn't a section. A
    // member that exists with another type gives null instead, so a caller can tell it from a
    // missing one.
    EXPECT_EQ(JSN_Section::Section_GetSectionOr(sec, u"in", nullptr), sec->Section_GetSection(u"in", 0));
    EXPECT_EQ(JSN_Section::Section_GetSectionOr(json, u"i", sec), nullptr);
    EXPECT_EQ(JSN_Section::Section_GetSectionOr(json, u"none", sec), sec);
    EXPECT_EQ(JSN_Section::Section_GetSectionOr(json->Section_GetValue(u"i", 0), u"x", sec), sec);
    delete json;
}

TEST(JsnModel, CloneAndCopy)
{
    JSN_Json* json = Parse("{\"z\":1,\"a\":{\"y\":[1,null,{\"q\":\"s\"}],\"b\":false}}");
    // A parsed null is a value with a node of its own. Deleting that node leaves a slot with no
    // node at all, which copies must keep empty and which is written as [1,,...].
    delete json->Section_GetSection(u"a", 0)->Section_LookupArray(u"y", 0)->Array_GetNode(1); // an empty slot
    JSN_Json copy;
    EXPECT_EQ(copy.Node_CopyFrom(json, 1), 2);
    EXPECT_EQ(A(copy.Json_WriteToString(1)), A(json->Json_WriteToString(1)));
    EXPECT_EQ(json->Section_GetSection(u"a", 0)->Section_LookupArray(u"y", 0)->Array_GetNode(1), nullptr);
    JSN_Json moved;
    // With 0 the children are moved and the source ends up empty; with 1, as above, they are
    // cloned and the source is unchanged. Both return the number of children, here 2.
    EXPECT_EQ(moved.Node_CopyFrom(&copy, 0), 2);
    EXPECT_EQ(copy.Node_GetCount(), 0);
    EXPECT_EQ(A(moved.Json_WriteToString(1)), "{\"z\":1,\"a\":{\"y\":[1,,{\"q\":\"s\"}],\"b\":false}}");
    JSN_Array target;
    target.Array_SetAt(4, new JSN_Value());
    // Copying three slots into an array of five returns 3 and keeps all five, so the target isn't
    // cut to the source's length. A section can't be copied into an array and gives 0.
    EXPECT_EQ(target.Node_CopyFrom(moved.Section_GetSection(u"a", 0)->Section_LookupArray(u"y", 0), 1), 3);
    EXPECT_EQ(target.Node_GetCount(), 5);
    EXPECT_EQ(target.Node_CopyFrom(json, 1), 0);
    delete json;
}

TEST(JsnModel, Merge)
{
    struct Case
    {
        const char* into;
        const char* from;
        // In these rows 0 adds what the target lacks and goes down into sections held by both, and
        // 1 changes a value in place where the target already has it. With 2 a shared member is
        // swapped for the source's whole one and moves last; neither 1 nor 2 adds the missing "a".
        int mode;
        const char* result;
    } cases[] = {
        {"{\"b\":{\"d\":3}}", "{\"a\":1,\"b\":{\"c\":2}}", 0, "{\"b\":{\"d\":3,\"c\":2},\"a\":1}"},
        {"{\"b\":{\"d\":3}}", "{\"a\":1,\"b\":{\"c\":2}}", 1, "{\"b\":{\"d\":3}}"},
        {"{\"b\":{\"d\":3}}", "{\"a\":1,\"b\":{\"c\":2}}", 2, "{\"b\":{\"c\":2}}"},
        {"{\"v\":5,\"w\":1}", "{\"v\":\"s\"}", 1, "{\"v\":\"s\",\"w\":1}"},
        {"{\"v\":5,\"w\":1}", "{\"v\":\"s\"}", 2, "{\"w\":1,\"v\":\"s\"}"},
        {"{\"v\":{\"x\":1}}", "{\"v\":[2]}", 0, "{\"v\":{\"x\":1}}"},
        {"{\"l\":[1,{\"a\":1}]}", "{\"l\":[null,{\"b\":2},3]}", 0, "{\"l\":[1,{\"a\":1,\"b\":2},3]}"},
        {"{\"l\":[1,{\"a\":1}]}", "{\"l\":[null,{\"b\":2},3]}", 1, "{\"l\":[1,{\"a\":1}]}"},
        {"{\"l\":[1,{\"a\":1}]}", "{\"l\":[null,{\"b\":2},3]}", 2, "{\"l\":[,{\"b\":2},3]}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.into) + " <- " + c.from + " mode " + std::to_string(c.mode));
        JSN_Json* into = Parse(c.into);
        JSN_Json* from = Parse(c.from);
        // The text can't express an empty slot, since null parses to a value, so the first element
        // is deleted by hand. The expected lists depend on it: mode 0 keeps the target's 1 there,
        // and mode 2 copies the empty slot.
        if (JSN_Array* l = from->Section_LookupArray(u"l", 0)) delete l->Array_GetNode(0); // an empty slot
        EXPECT_EQ(into->Node_Merge(from, c.mode), 1);
        EXPECT_EQ(A(into->Json_WriteToString(1)), c.result);
        delete into;
        delete from;
    }
    // Merging from a part of the target itself.
    JSN_Json* json = Parse("{\"a\":{\"a\":{\"k\":1}}}");
    // The source {"a":{"k":1}} is itself the target's member "a", which this mode replaces. The
    // new content has to be taken out of it before the old member is deleted.
    EXPECT_EQ(json->Node_Merge(json->Section_GetSection(u"a", 0), 2), 1);
    EXPECT_EQ(A(json->Json_WriteToString(1)), "{\"a\":{\"k\":1}}");
    EXPECT_EQ(json->Node_Merge(json, 0), 1);
    JSN_Value v;
    EXPECT_EQ(json->Node_Merge(&v, 0), 0);
    delete json;
}

TEST(JsnModel, DocumentIsAManagedObject)
{
    RTTI_Class* record = JSN_Json::GetStaticClass();
    EXPECT_EQ(W(record->Class_GetName()), u"JSN_Json");
    EXPECT_EQ(record->Class_GetParent(), RTTI_Node::GetStaticClass());
    // Other documents may be alive already, so the test compares with this starting count and not
    // with fixed numbers.
    const int32_t before = record->Class_GetInstanceCount(0);
    JSN_Json* json = Parse("{\"a\":[1,{\"b\":2}]}");
    RTTI_Node* managed = JSN_Json::Json_CreateFromString(u"{}");
    EXPECT_EQ(managed->GetClass(), record);
    EXPECT_EQ(record->Class_GetInstanceCount(0), before + 2);
    // A document can be held through its node base or its managed base, and deleting it through
    // either must run the whole destructor. The count returning to its start shows that both did.
    JSN_Node* node = json; // deleted through either base
    delete node;
    delete managed;
    EXPECT_EQ(record->Class_GetInstanceCount(0), before);
}

// A read makes its nodes one after another in shared chunks; nodes taken out of the document
// outlive it, wherever and in whatever order they are deleted.
TEST(JsnModel, ReadNodesOutliveTheirDocument)
{
    std::string text = "{\"items\":[";
    for (int i = 0; i < 3000; ++i)
        text += (i ? ",{\"n\":" : "{\"n\":") + std::to_string(i) + ",\"s\":\"a text that goes to the heap " +
                std::to_string(i) + "\",\"p\":[1.5,2]}";
    text += "]}";
    JSN_Json* json = Parse(text.c_str());
    ASSERT_NE(json, nullptr);
    JSN_Array* items = json->Section_LookupArray(u"items", 0);
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->Node_GetCount(), 3000);

    JSN_Section kept;
    // Putting the sections into another container moves them out of the document, so deleting the
    // document doesn't touch them. Element 2999 is detached instead and belongs to nobody until
    // the thread deletes it.
    kept.Section_SetMember(u"first", items->Array_GetNode(0));
    kept.Section_SetMember(u"middle", items->Array_GetNode(1500));
    JSN_Node* elsewhere = items->Array_GetNode(2999);
    elsewhere->Node_Detach();
    delete json;

    // Deletes the node on a thread other than the one that read it, after its document is gone.
    // The join comes first so that the checks below never run alongside the deletion.
    std::thread([elsewhere] { delete elsewhere; }).join();
    JSN_Section* middle = kept.Section_GetSection(u"middle", 0);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->Section_GetInt(u"n", -1, 0), 1500);
    EXPECT_EQ(A(middle->Section_GetStringOrDefault(u"s", JSN_String())), "a text that goes to the heap 1500");
    JSN_Array* p = middle->Section_LookupArray(u"p", 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Array_GetFloat(0, 0, 0), 1.5f);
    EXPECT_EQ(A(kept.Section_GetSection(u"first", 0)->Section_GetStringOrDefault(u"s", JSN_String())),
              "a text that goes to the heap 0");
    // A node made in a chunk can move into a document made by hand and go with it.
    JSN_Json* other = new JSN_Json();
    other->Section_SetMember(u"m", middle);
    delete other;
    EXPECT_EQ(kept.Node_GetCount(), 1);
}

// A read array keeps its slots with the read's nodes: it grows, shrinks and takes elements as an
// array made by hand does, and outlives its document.
TEST(JsnModel, ReadArraysChangeAndOutliveTheirDocument)
{
    JSN_Json* json = Parse("{\"a\":[1,2,3],\"b\":[],\"c\":[[4],5]}");
    ASSERT_NE(json, nullptr);
    JSN_Array* a = json->Section_LookupArray(u"a", 0);
    a->Array_SetAt(4, new JSN_Value());
    a->Array_GetValue(4, 0)->Value_SetInteger(9);
    delete a->Array_GetValue(1, 0);
    JSN_Array* b = json->Section_LookupArray(u"b", 0);
    // The array was read empty, so this growth to 40 goes beyond any slots the read gave it. The
    // resize then keeps 0, 1 and 2.
    for (int i = 0; i < 40; ++i) b->Array_GetValue(i, 1)->Value_SetInteger(i);
    b->Array_Resize(3);
    JSN_Array* c = json->Section_LookupArray(u"c", 0);
    // Growing adds empty slots at 2 and 3, and just slot 3 is filled, which gives [[4],5,,6].
    c->Array_Resize(4);
    c->Array_GetValue(3, 1)->Value_SetInteger(6);
    EXPECT_EQ(A(json->Json_WriteToString(1)), "{\"a\":[1,,3,,9],\"b\":[0,1,2],\"c\":[[4],5,,6]}");

    JSN_Array* inner = c->Array_GetArray(0, 0);
    ASSERT_NE(inner, nullptr);
    inner->Node_Detach();
    // The clone is made after the inner array was detached, so it starts with an empty slot:
    // [,5,,6]. It owns its own nodes and is still written correctly after the document is deleted.
    JSN_Node* clone = c->Node_Clone();
    delete json;
    // The one-element array [4] grows on its own after the document is gone. Writing index 2
    // leaves slot 1 empty, and the loop then fills 3 to 19, for a count of 20.
    inner->Array_GetValue(2, 1)->Value_SetInteger(7);
    for (int i = 3; i < 20; ++i) inner->Array_GetValue(i, 1)->Value_SetInteger(i);
    EXPECT_EQ(inner->Node_GetCount(), 20);
    EXPECT_EQ(inner->Array_GetValue(0, 0)->Value_GetInteger(), 4);
    EXPECT_EQ(inner->Array_GetNode(1), nullptr);
    EXPECT_EQ(inner->Array_GetValue(19, 0)->Value_GetInteger(), 19);
    JSN_Writer writer(1);
    clone->Node_Write(writer);
    EXPECT_EQ(A(writer.Writer_GetText()), "[,5,,6]"); // empty slots are written empty
    delete inner;
    delete clone;
}

// Clearing a container deletes every child once, whether a read made it, it was made by hand, or
// it is a whole document held as a member or an element.
TEST(JsnModel, ClearingDeletesEveryKindOfChild)
{
    JSN_Json* json = Parse("{\"a\":[1,{\"b\":\"a text long enough for the heap\"},[2,3]],\"c\":{\"d\":4}}");
    ASSERT_NE(json, nullptr);
    JSN_Array* a = json->Section_LookupArray(u"a", 0);
    ASSERT_NE(a, nullptr);
    g_Deleted = 0;
    a->Array_SetAt(5, new CountedValue());
    a->Array_SetAt(1, new CountedValue()); // replaces a read section
    EXPECT_EQ(g_Deleted, 0);
    JSN_Json* inner = Parse("{\"e\":[5,6]}");
    a->Array_SetAt(3, inner);
    json->Section_SetMember(u"f", new CountedValue());
    json->Section_SetMember(u"g", Parse("{\"h\":7}"));
    json->Section_GetSection(u"c", 0)->Section_SetMember(u"i", new CountedValue());

    // Elements 2 to 5 go: the read array, the whole document, an empty slot and one counted value,
    // so the counter reads 1.
    a->Array_Resize(2); // the elements from 2 on go, the document among them
    EXPECT_EQ(g_Deleted, 1);
    EXPECT_EQ(a->Node_GetCount(), 2);
    EXPECT_EQ(a->Array_GetValue(0, 0)->Value_GetInteger(), 1);
    // The result is the number of direct members: a, c, f and g. The counter rises by three, for
    // the element at index 1 of a, for f and for i inside c.
    EXPECT_EQ(json->Section_Clear(), 4);
    EXPECT_EQ(g_Deleted, 4);
    EXPECT_EQ(json->Node_GetCount(), 0);
    delete json;
}

} // namespace
