// Avatar visuals made from the program's template: the server's attachment strings turned into worn
// items with their events, copying a visual, behaviour, face, asset and transform, and hostile
// attachment strings.
#include "presence/presence_world.h"
#include "presence/sgd_object.h"
#include "presence/sgd_visual.h"

#include <cmath>

namespace
{
using Text = PresenceText;

// Base64 of UTF-8 bytes.
std::string Base64(const std::string& bytes)
{
    // Both lengths are passed explicitly, so zero bytes inside the input are encoded too. The
    // hostile-string test relies on this for its five-byte text with a zero in the middle.
    CON_Array1D<char, 1> out;
    MOS_Base64_Encode(reinterpret_cast<const unsigned char*>(bytes.data()), int32_t(bytes.size()), out);
    return std::string(out.Array_GetItems(), size_t(out.Array_GetCount()));
}

// Widens byte by byte, which is right for ASCII only: a UTF-8 sequence would become several wrong
// characters. c_str() also ends the text at the first zero. Other bytes therefore have to go
// through Base64 first.
Text Wide(const std::string& text)
{
    return Text(std::u16string(text.begin(), text.end()).c_str());
}

// Fixture whose trace records the events of one visual in the order they fire. Take() returns what
// was recorded since the previous Take(), so a test that wants only later events calls it once
// after its setup and drops the result.
class AvatarVisual : public PresenceWorld
{
protected:
    // Returns null when the template yields no visual, so callers assert on it. The handlers are
    // added after creation, so whatever fires while the template is being built is not in the
    // trace.
    SGD_Visual* MakeVisual(const char16_t* name = u"42")
    {
        SGD_Visual* visual = Make<SGD_Visual>(u"data.template.visual", name);
        if (!visual) return nullptr;
        m_Trace.Watch(visual->VisualChanged, visual, "VisualChanged");
        m_Trace.Watch(visual->AttachmentAdded, visual, "AttachmentAdded");
        m_Trace.Watch(visual->AttachmentRemoved, visual, "AttachmentRemoved");
        m_Trace.Watch(visual->FaceChanged, visual, "FaceChanged");
        m_Trace.Watch(visual->BehaviorChanged, visual, "BehaviorChanged");
        return visual;
    }
    // Watches the asset of every worn item not watched yet as "<slot> VisualChanged".
    void WatchWorn(SGD_Visual* visual)
    {
        // A visual without an "attachments" child counts as wearing nothing; the loop condition
        // tests the pointer before each use.
        const DAB_Node* attachments = visual->Node_GetChild(u"attachments", 0);
        for (int32_t i = 0; attachments && i < attachments->Node_GetNumOfChildren(); ++i)
        {
            auto* item = static_cast<SGD_Object*>(attachments->Node_GetChildAt(i));
            SGD_Visual* worn = item->Object_GetVisual();
            // Items kept from an earlier call already have a handler. Watching them again would
            // record each of their events twice.
            if (worn && worn->VisualChanged.Event_GetHandlerCount() == 0)
                m_Trace.Watch(worn->VisualChanged, worn, Narrow(item->Node_GetName()) + " VisualChanged");
        }
    }
    // The worn items as "<slot>:<asset>:<item id>:<meta>:<template meta>", in attach order.
    static std::vector<std::string> Worn(const SGD_Visual* visual)
    {
        // An empty result means that no item is worn, or that there is no "attachments" child.
        std::vector<std::string> out;
        const DAB_Node* attachments = visual->Node_GetChild(u"attachments", 0);
        for (int32_t i = 0; attachments && i < attachments->Node_GetNumOfChildren(); ++i)
        {
            const auto* item = static_cast<const SGD_Object*>(attachments->Node_GetChildAt(i));
            const SGD_Visual* worn = item->Object_GetVisual();
            // Empty fields keep their colons, so "hat:hat-01:-1::" is a hat without an item id,
            // meta or template meta. A worn item without a visual shows "-" as its asset.
            out.push_back(Narrow(item->Node_GetName()) + ":" + (worn ? Narrow(worn->m_AssetName) : "-") + ":" +
                          std::to_string(item->m_ObjectId) + ":" + Narrow(item->m_Meta) + ":" +
                          Narrow(item->m_TemplateMeta));
        }
        return out;
    }
};
} // namespace

TEST_F(AvatarVisual, AttachmentStringsReplaceTheWornItems)
{
    // Metas travel as Base64, whose alphabet has no comma, so JSON text cannot be split by the
    // commas that separate the entries.
    const std::string m1 = Base64(R"({"a":1})"), t2 = Base64(R"({"t":2})"), m3 = Base64(R"({"m":3})");
    const std::string m4 = Base64(R"({"m":4})"), t5 = Base64(R"({"t":5})");
    const struct
    {
        // The number after "AttachmentRemoved <slot>" tells the two removals apart: 1 when another
        // item takes the slot in the same string, as when hair goes from id 11 to 12, and 0 when
        // the string gives the slot no asset.
        const char* what;
        std::string text;
        std::vector<std::string> events;
        std::vector<std::string> worn;
    } rows[] = {
        {"a first item", "hair=hair-01,hairId=11", {"AttachmentAdded hair"}, {"hair:hair-01:11::"}},
        {"an unchanged repeat is announced again",
         "hair=hair-01,hairId=11",
         {"hair VisualChanged", "AttachmentAdded hair"},
         {"hair:hair-01:11::"}},
        {"another item id replaces the item",
         "hair=hair-01,hairId=12,hat=hat-01",
         {"AttachmentRemoved hair 1", "AttachmentAdded hair", "AttachmentAdded hat"},
         {"hair:hair-01:12::", "hat:hat-01:-1::"}},
        {"M sets the meta and an empty template meta; unnamed slots go last",
         "hatM=" + m1 + ",hat=hat-01",
         {"hat VisualChanged", "AttachmentAdded hat", "AttachmentRemoved hair 0"},
         {"hat:hat-01:-1:{\"a\":1}:{\"a\":1}"}},
        {"T before M keeps its template meta",
         "hatT=" + t2 + ",hatM=" + m3 + ",hat=hat-01",
         {"hat VisualChanged", "AttachmentAdded hat"},
         {"hat:hat-01:-1:{\"m\":3}:{\"t\":2}"}},
        {"a later T overrides only the template meta",
         "hatM=" + m4 + ",hatT=" + t5 + ",hat=hat-01",
         {"hat VisualChanged", "AttachmentAdded hat"},
         {"hat:hat-01:-1:{\"m\":4}:{\"t\":5}"}},
        {"a slot named only by Id is removed", "hatId=7", {"AttachmentRemoved hat 0"}, {}},
        {"two items", "coat=coat-01,shoes=shoes-01", {"AttachmentAdded coat", "AttachmentAdded shoes"},
         {"coat:coat-01:-1::", "shoes:shoes-01:-1::"}},
        {"an empty string removes every item", "", {"AttachmentRemoved coat 0", "AttachmentRemoved shoes 0"}, {}},
    };
    // One visual serves all rows, and each row starts from what the row before left on it. The
    // removals expected for the empty string, for instance, are the coat and shoes of the row
    // above it, so rows cannot be reordered or dropped alone.
    SGD_Visual* visual = MakeVisual();
    ASSERT_NE(visual, nullptr);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Runs before the string is applied, so items from earlier rows are heard and items this
        // row creates are not. That is why the first row expects only "AttachmentAdded hair" while
        // its repeat also expects "hair VisualChanged".
        WatchWorn(visual);
        visual->Visual_SetAttachmentString(Wide(row.text));
        EXPECT_EQ(m_Trace.Take(), row.events);
        EXPECT_EQ(Worn(visual), row.worn);
    }
    // Checked once for all rows: even a slot with an Id but no asset, or an empty string, is
    // ordinary input that logs no warning.
    EXPECT_FALSE(m_Log.Has("[WARN]")) << ::testing::PrintToString(m_Log.m_Lines);
}

// A minus counts only in " -12". With a letter or a second minus in the way the id is positive,
// and text after the digits is ignored. A value without digits gives 0, which differs from the -1
// of an item that has no Id entry.
TEST_F(AvatarVisual, ItemIdsReadTheFirstRunOfDigits)
{
    const struct
    {
        const char* value;
        int32_t id;
    } rows[] = {{" -12", -12}, {"-x12", 12}, {"--12", 12}, {"12ab", 12}, {"abc", 0}, {"7", 7}};
    SGD_Visual* visual = MakeVisual();
    ASSERT_NE(visual, nullptr);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.value);
        visual->Visual_SetAttachmentString(Wide(std::string("hair=hair-01,hairId=") + row.value));
        // Stops the test here if the slot is empty, since the next line dereferences the item.
        ASSERT_NE(visual->Visual_GetAttachment(u"hair"), nullptr);
        EXPECT_EQ(visual->Visual_GetAttachment(u"hair")->m_ObjectId, row.id);
    }
}

TEST_F(AvatarVisual, AssignCopiesTheLookButNotTheBehaviour)
{
    // Made without MakeVisual so that its own events stay out of the trace; what is recorded below
    // comes from the target alone.
    SGD_Visual* source = Make<SGD_Visual>(u"data.template.visual", u"5");
    ASSERT_NE(source, nullptr);
    // The owner has to be set before the transform, because Visual_SetOwner puts the transform
    // back to identity.
    source->Visual_SetOwner(5, u"avatar-f");
    MAT_CoordinateSystem turned = MAT_CoordinateSystem::GetStaticIdentity();
    MAT_Angle heading;
    // Angles are set in radians while m_Rotation holds degrees: 0.5 is expected below as about
    // 28.648.
    heading.Angle_Set(0.5f);
    turned.axes = MAT_Matrix3::Matrix3_SetEulerAngles(heading, MAT_Angle(), MAT_Angle());
    turned.origin = {1.0f, 2.0f, 3.0f};
    source->Visual_SetTransform(turned);
    source->Visual_SetFace(u"f1", 0);
    source->Visual_SetAttachment(u"hair", 11, u"m", u"t", u"hair-01");
    source->Visual_SetAttachment(u"hat", 12, u"", u"", u"hat-01");

    SGD_Visual* visual = MakeVisual();
    ASSERT_NE(visual, nullptr);
    // Gives the target a coat, a behaviour and a face of its own, so the checks can tell what the
    // assignment replaces from what it leaves.
    visual->Visual_SetAttachment(u"coat", 3, u"", u"", u"coat-01");
    visual->Visual_SetBehavior(u"walk", 1);
    visual->Visual_SetFace(u"f0", 0);
    m_Trace.Take();

    // Assigning a visual to itself must return before it touches the worn items; otherwise the
    // coat fetched next would already be gone.
    visual->Visual_Assign(visual);
    EXPECT_TRUE(m_Trace.Take().empty()) << "itself: nothing";
    // A reference rather than a raw pointer, because the coat is deleted during this test and the
    // reference then reads as null.
    RTTI_Reference<SGD_Object> coat;
    coat = visual->Visual_GetAttachment(u"coat");
    visual->Visual_Assign(source);
    // Dropping the coat is not announced, unlike a removal through an attachment string, and
    // neither is the behaviour, which stays "walk".
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"VisualChanged", "FaceChanged", "AttachmentAdded hair",
                                                        "AttachmentAdded hat"}));
    EXPECT_EQ(visual->m_OwnerId, 5);
    EXPECT_EQ(Narrow(visual->m_AssetName), "avatar-f");
    EXPECT_EQ(Narrow(visual->m_FaceText), "f1");
    EXPECT_EQ(Narrow(visual->m_Behavior), "walk");
    EXPECT_EQ(visual->m_Position.z, 3.0f);
    EXPECT_NEAR(visual->m_Rotation.x, 0.5f * 57.29578f, 1e-3f);
    EXPECT_EQ(Worn(visual), (std::vector<std::string>{"hair:hair-01:11:m:t", "hat:hat-01:12::"}));
    // The source still wears both items, so the target received copies and not the source's nodes.
    EXPECT_EQ(Worn(source), (std::vector<std::string>{"hair:hair-01:11:m:t", "hat:hat-01:12::"}));
    EXPECT_EQ(coat.Get() ? coat->Node_GetParent() : nullptr, nullptr) << "the old item is detached at once";
    // Detaching is immediate but deletion waits for the next frame, so the coat is gone only after
    // this call.
    Frame();
    EXPECT_EQ(coat.Get(), nullptr);
}

TEST_F(AvatarVisual, BehaviourFaceAndAsset)
{
    SGD_Visual* visual = MakeVisual();
    ASSERT_NE(visual, nullptr);
    // Only the name decides whether the behaviour changed: "walk" with 8 after "walk" with 7 fires
    // nothing. The trace shows the number as signed, so the value with all bits set appears as -1.
    visual->Visual_SetBehavior(u"walk", 7);
    visual->Visual_SetBehavior(u"walk", 8);
    visual->Visual_SetBehavior(u"idle", ~uint64_t(0));
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"BehaviorChanged walk 7", "BehaviorChanged idle -1"}));

    visual->Visual_SetFace(u"f1", 0);
    visual->Visual_SetFace(u"f1", 0);
    // A repeated face is silent while the second argument is 0; passing 1 announces it even though
    // the text is the same.
    visual->Visual_SetFace(u"f1", 1);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"FaceChanged", "FaceChanged"}));

    visual->Visual_SetAsset(u"avatar-f");
    // Setting the asset has no such comparison: the same name fires VisualChanged a second time.
    visual->Visual_SetAsset(u"avatar-f");
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"VisualChanged", "VisualChanged"}));
}

TEST_F(AvatarVisual, TransformsRoundTripInDegrees)
{
    const struct
    {
        // Pitch stays within 90 degrees either way. Beyond that, another set of three angles
        // describes the same rotation, and the angles read back could differ from those put in.
        float heading, pitch, roll; // degrees
        MAT_Vector3 scale;
    } rows[] = {
        {30.0f, 20.0f, 10.0f, {1.0f, 1.0f, 1.0f}},
        {0.0f, 0.0f, 0.0f, {2.0f, 2.0f, 2.0f}},
        {-45.0f, 10.0f, 60.0f, {2.0f, 1.0f, 3.0f}},
        {170.0f, -30.0f, -120.0f, {0.5f, 1.0f, 1.0f}},
    };
    SGD_Visual* visual = MakeVisual();
    ASSERT_NE(visual, nullptr);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.heading) + " " + std::to_string(row.pitch) + " " + std::to_string(row.roll));
        MAT_Angle angles[3];
        const float degrees[3] = {row.heading, row.pitch, row.roll};
        // 57.29578 is the number of degrees in a radian, so 30 degrees go in as about 0.5236.
        for (int i = 0; i < 3; ++i) angles[i].Angle_Set(degrees[i] / 57.29578f);
        MAT_CoordinateSystem placed;
        placed.origin = {1.0f, -2.0f, 0.5f};
        placed.axes = MAT_Matrix3::Matrix3_SetEulerAngles(angles[0], angles[1], angles[2]);
        // Scaling comes last because the assignment above replaces the whole matrix. It also means
        // the angles must be recovered from rows that are not of unit length, unevenly so for {2,
        // 1, 3}.
        placed.axes.Matrix3_ScaleRows(row.scale);
        visual->Visual_SetTransform(placed);
        // Moving a visual fires none of the watched events.
        EXPECT_TRUE(m_Trace.Take().empty());
        EXPECT_NEAR(visual->m_Rotation.x, row.heading, 1e-3f);
        EXPECT_NEAR(visual->m_Rotation.y, row.pitch, 1e-3f);
        EXPECT_NEAR(visual->m_Rotation.z, row.roll, 1e-3f);
        EXPECT_NEAR(visual->m_Scale.x, row.scale.x, 1e-5f);
        EXPECT_NEAR(visual->m_Scale.y, row.scale.y, 1e-5f);
        EXPECT_NEAR(visual->m_Scale.z, row.scale.z, 1e-5f);
        MAT_CoordinateSystem back;
        visual->Visual_GetTransform(back);
        EXPECT_TRUE(MAT_CoordinateSystem::CoordinateSystem_IsNear(back, placed, 1e-5f));
    }
    // The visual still carries the transform of the last row here, so the reset made by
    // Visual_SetOwner shows. The tolerance of 0 below asks for identity exactly.
    visual->Visual_SetOwner(7, u"avatar-m");
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"VisualChanged"});
    MAT_CoordinateSystem reset;
    visual->Visual_GetTransform(reset);
    EXPECT_TRUE(MAT_CoordinateSystem::CoordinateSystem_IsNear(reset, MAT_CoordinateSystem::GetStaticIdentity(), 0.0f));
}

// Slot names become child names: a name holding "." would be read as a path and a leading "#" or ":"
// as node flags, so such names are refused like an empty one and the rest of the string applies.
TEST_F(AvatarVisual, SlotNamesThatCannotNameAChildAreRefused)
{
    SGD_Visual* visual = MakeVisual();
    ASSERT_NE(visual, nullptr);
    // The second pass applies the string to a visual that already wears the hair, and the refused
    // names must leave that item alone as well.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        // "Id=3" is refused too: without its "Id" suffix the slot name is empty. Its asset is also
        // empty, which is the "" in the loop over the log.
        visual->Visual_SetAttachmentString(u"a.b=x,#c=y,:d=z,hair=hair-01,Id=3");
        EXPECT_EQ(Worn(visual), std::vector<std::string>{"hair:hair-01:-1::"});
    }
    for (const char* asset : {"x", "y", "z", ""})
        EXPECT_TRUE(m_Log.Has(std::string("SGD_Visual::Visual_SetAttachment() - slot name is empty! asset: ") + asset))
            << asset;
    // The direct call refuses the name as well, so the rule does not depend on the string parser.
    visual->Visual_SetAttachment(u"a.b", 1, u"", u"", u"x");
    EXPECT_EQ(Worn(visual), std::vector<std::string>{"hair:hair-01:-1::"});
}

// Hostile strings run under the sanitizers: no fatal stop, and the fields as the rules give them.
TEST_F(AvatarVisual, HostileAttachmentStrings)
{
    SGD_Visual* visual = MakeVisual();
    ASSERT_NE(visual, nullptr);

    const std::string longAsset(64 * 1024, 'a');
    // The asset must keep all 65536 characters, not a shortened copy.
    visual->Visual_SetAttachmentString(Wide("hair=" + longAsset));
    EXPECT_EQ(visual->Visual_GetAttachmentAsset(u"hair").StringMemory_GetLength(), int32_t(longAsset.size()));

    // The entries grow with the counter, from "s0=a," with 5 characters to "s8330=a," with 8. The
    // loop ends at 8331 items and 65538 characters, and the last comma is followed by nothing.
    std::string many;
    int32_t items = 0;
    while (many.size() < 64 * 1024) many += "s" + std::to_string(items++) + "=a,";
    visual->Visual_SetAttachmentString(Wide(many));
    EXPECT_EQ(int32_t(Worn(visual).size()), items);
    EXPECT_EQ(visual->Visual_GetAttachment(u"hair"), nullptr);

    // Emptied so that the message looked for below can only come from the calls after this line.
    m_Log.m_Lines.clear();
    visual->Visual_SetAttachmentString(Wide(std::string(64 * 1024, '=')));
    EXPECT_TRUE(Worn(visual).empty());
    EXPECT_TRUE(m_Log.Has("SGD_Visual::Visual_SetAttachmentString() - empty string encoutered"));
    // Entries without a slot name are skipped one by one, and the valid entry after them is still
    // applied.
    visual->Visual_SetAttachmentString(u"=,==x,hair=hair-01");
    EXPECT_EQ(Worn(visual), std::vector<std::string>{"hair:hair-01:-1::"});

    // Thirty digits do not fit into 32 bits. The expected id is computed with StringT_ToInt from
    // the same digits, so the test asks for agreement with that function and not for a fixed
    // number.
    const std::string digits = "123456789012345678901234567890";
    // The explicit length of 5 keeps the bytes after the zero; without it the text would end at
    // "ab" before it was encoded. The metas come before the assets of their slots, so they must be
    // held until the whole string is read.
    const std::string text = "hairM=" + Base64("\xff\xfe{}") + ",hairT=@@@,shoesM=" + Base64(std::string("ab\0cd", 5)) +
                             ",hair=hair-01,shoes=shoes-01,hairId=" + digits + ",shoes=shoes-02";
    visual->Visual_SetAttachmentString(Wide(text));
    const SGD_Object* hair = visual->Visual_GetAttachment(u"hair");
    const SGD_Object* shoes = visual->Visual_GetAttachment(u"shoes");
    ASSERT_NE(hair, nullptr);
    ASSERT_NE(shoes, nullptr);
    EXPECT_TRUE(hair->m_Meta.StringMemory_IsEmpty()) << "broken UTF-8";
    EXPECT_TRUE(hair->m_TemplateMeta.StringMemory_IsEmpty()) << "no Base64";
    EXPECT_EQ(hair->m_ObjectId, Wide(digits).StringT_ToInt(0));
    EXPECT_EQ(Narrow(shoes->m_Meta), "ab") << "up to the first zero byte";
    EXPECT_EQ(Narrow(visual->Visual_GetAttachmentAsset(u"shoes")), "shoes-02") << "the last asset counts";
}
