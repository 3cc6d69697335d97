// Item nodes made from the program's template: kinds, slots declared by the meta texts, slot names,
// placement with its tolerance, filling a new node, slot locks and the item's visual.
#include "data/jsn_json.h"
#include "presence/presence_world.h"
#include "presence/sgd_object.h"
#include "presence/sgd_visual.h"

#include <cmath>

namespace
{
using Text = PresenceText;

class ItemNode : public PresenceWorld
{
protected:
    SGD_Object* MakeItem()
    {
        SGD_Object* item = Make<SGD_Object>(u"data.template.object", u"12");
        if (!item) return nullptr;
        m_Trace.Watch(item->ObjectMetaTextChanged, item, "ObjectMetaTextChanged");
        m_Trace.Watch(item->PositionChanged, item, "PositionChanged");
        m_Trace.Watch(item->RotationChanged, item, "RotationChanged");
        m_Trace.Watch(item->SlotLocked, item, "SlotLocked");
        m_Trace.Watch(item->SlotUnlocked, item, "SlotUnlocked");
        return item;
    }
};

void ExpectAxes(const MAT_Matrix3& got, const MAT_Matrix3& want)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(got.row[i].x, want.row[i].x, 1e-5f) << "row " << i;
        EXPECT_NEAR(got.row[i].y, want.row[i].y, 1e-5f) << "row " << i;
        EXPECT_NEAR(got.row[i].z, want.row[i].z, 1e-5f) << "row " << i;
    }
}

// The shared Euler construction with the angles passed in the order z, x, y.
MAT_Matrix3 AxesOf(float x, float y, float z)
{
    MAT_Angle ax, ay, az;
    ax.Angle_Set(x);
    ay.Angle_Set(y);
    az.Angle_Set(z);
    return MAT_Matrix3::Matrix3_SetEulerAngles(az, ax, ay);
}
} // namespace

TEST(ItemKinds, TypeWords)
{
    const struct
    {
        const char16_t* word;
        int32_t kind;
    } rows[] = {{u"wear", 1},      {u"floor", 2},   {u"seat", 3}, {u"smiley", 4},   {u"poke", 5},
                {u"obstacle", 6},  {u"anim", 7},    {u"background", 8}, {u"", 0}, {u"Wear", 0},
                {u"default", 0},   {u"wearx", 0}};
    for (const auto& row : rows)
        EXPECT_EQ(SGD_Object::Object_GetTypeFromString(row.word), row.kind) << Narrow(row.word);
}

TEST_F(ItemNode, SlotsAreTopLevelObjectsOfTheirMetaText)
{
    const struct
    {
        const char16_t* templateMeta;
        const char16_t* meta;
        int32_t kind;
        int32_t declared;
    } rows[] = {
        {uR"({"door":{}})", u"", 1, 1},
        {uR"({"door":1})", u"", 1, 0},
        {u"", uR"({"door":{}})", 1, 0},
        {uR"({"web":{"url":"x"},"label":{}})", u"", 2, 1},
        {uR"({"a":{"door":{}}})", u"", 1, 0},
        {uR"({"slotpet":{}})", u"", 9, 0},
        {u"", uR"({"slotpet":{}})", 9, 1},
        {uR"({"plight":{}})", u"", 11, 1},
        {uR"({"clight":{}})", u"", 11, 1},
        {uR"({"light":{}})", u"", 11, 0},
        {uR"({"djSeat":{}})", u"", 5, 1},
        {uR"({"quizSeat":{}})", u"", 7, 1},
        {uR"({"pet_ki":{}})", u"", 10, 1},
        {uR"({"ugt":{}})", u"", 12, 1},
        {uR"({"npc":{}})", u"", 13, 1},
        {uR"({"npc":{}})", u"", 14, 0},
        {uR"({"label":{}})", u"", -1, 0},
    };
    SGD_Object* item = MakeItem();
    ASSERT_NE(item, nullptr);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Narrow(row.templateMeta) + " | " + Narrow(row.meta) + " | " + std::to_string(row.kind));
        item->Object_SetTemplateMetaText(row.templateMeta);
        item->Object_SetMetaText(row.meta);
        EXPECT_EQ(item->Object_HasSlot(row.kind), row.declared);
    }

    const struct
    {
        const char16_t* templateMeta;
        const char16_t* meta;
        bool editable;
    } editable[] = {
        {uR"({"screen":{},"door":{}})", u"", false},
        {uR"({"door":{}})", u"", true},
        {uR"({"music":{}})", u"", true},
        {uR"({"label":{},"pickup":{}})", u"", false},
        {u"", uR"({"slotpet":{}})", true},
        {u"", u"", false},
    };
    for (const auto& row : editable)
    {
        SCOPED_TRACE(Narrow(row.templateMeta) + " | " + Narrow(row.meta));
        item->Object_SetTemplateMetaText(row.templateMeta);
        item->Object_SetMetaText(row.meta);
        EXPECT_EQ(item->Object_HasEditableSlots(), row.editable);
    }
}

TEST_F(ItemNode, AMetaTextIsParsedOncePerChange)
{
    SGD_Object* item = MakeItem();
    ASSERT_NE(item, nullptr);
    item->Object_SetTemplateMetaText(uR"({"door":{}})");
    JSN_Json* first = item->Object_GetDocument(SGD_Object::DOCUMENT_TEMPLATE_META);
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(item->Object_HasSlot(SGD_Object::SLOT_DOOR), 1);
    EXPECT_EQ(item->Object_GetDocument(SGD_Object::DOCUMENT_TEMPLATE_META), first);
    item->Object_SetTemplateMetaText(uR"({"web":{}})");
    EXPECT_EQ(item->Object_HasSlot(SGD_Object::SLOT_DOOR), 0);
    EXPECT_EQ(item->Object_HasSlot(SGD_Object::SLOT_WEB), 1);

    // A text that is not JSON declares nothing and the item logs nothing; the next text is read again.
    m_Log.m_Lines.clear();
    item->Object_SetTemplateMetaText(u"{\"door\":");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(item->Object_HasSlot(SGD_Object::SLOT_DOOR), 0);
    EXPECT_TRUE(m_Log.m_Lines.empty()) << ::testing::PrintToString(m_Log.m_Lines);
    item->Object_SetTemplateMetaText(uR"({"door":{}})");
    EXPECT_EQ(item->Object_HasSlot(SGD_Object::SLOT_DOOR), 1);
}

TEST_F(ItemNode, SlotNamesEndAtAnEmptyName)
{
    const struct
    {
        const char16_t* names;
        std::vector<std::string> got;
    } rows[] = {
        {u"head,hair", {"head", "hair"}},
        {u"head,,hair", {"head"}},
        {u",head", {"head"}},
        {u"head,", {"head"}},
        {u"", {}},
    };
    SGD_Object* item = MakeItem();
    ASSERT_NE(item, nullptr);
    MOS_StringArray names;
    names.Array_Append(Text(u"old"));
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Narrow(row.names));
        item->m_SlotNames = Text(row.names);
        const int32_t count = item->Object_GetSlotNames(names);
        std::vector<std::string> got;
        for (const Text& name : names) got.push_back(Narrow(name));
        EXPECT_EQ(count, int32_t(row.got.size()));
        EXPECT_EQ(got, row.got);
    }
}

TEST_F(ItemNode, PlacementChangesBeyondTheTolerance)
{
    SGD_Object* item = MakeItem();
    ASSERT_NE(item, nullptr);
    const float half = std::ldexp(1.0f, -21);
    const float twice = std::ldexp(1.0f, -19);
    item->Object_SetPosition({half, 0.0f, 0.0f}, 1);
    EXPECT_TRUE(m_Trace.Take().empty());
    EXPECT_EQ(item->m_Transform.origin.x, 0.0f);
    item->Object_SetPosition({twice, 0.0f, 0.0f}, 1);
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"PositionChanged"});
    item->Object_SetPosition({1.0f, 2.0f, 3.0f}, 0);
    EXPECT_TRUE(m_Trace.Take().empty()) << "stored without its event";
    EXPECT_EQ(item->m_Transform.origin.z, 3.0f);

    // Angles build the axes; a quaternion leaves the stored angles, so those angles again change
    // nothing.
    item->Object_SetRotationAngles({0.1f, 0.2f, 0.3f}, 1);
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"RotationChanged"});
    ExpectAxes(item->m_Transform.axes, AxesOf(0.1f, 0.2f, 0.3f));
    const float s = std::sqrt(0.5f);
    item->Object_SetRotationQuaternion({0.0f, 0.0f, s, s}, 1);
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"RotationChanged"});
    ExpectAxes(item->m_Transform.axes, MAT_Quaternion{0.0f, 0.0f, s, s}.Quaternion_ToMatrix3());
    EXPECT_EQ(item->m_RotationAngles.x, 0.1f);
    EXPECT_EQ(item->m_RotationAngles.z, 0.3f);
    item->Object_SetRotationAngles({0.1f, 0.2f, 0.3f}, 1);
    EXPECT_TRUE(m_Trace.Take().empty());
    item->Object_SetRotationQuaternion({0.0f, 0.0f, s, s}, 1);
    EXPECT_TRUE(m_Trace.Take().empty());

    // A transform's new axes give new angles.
    MAT_CoordinateSystem transform;
    transform.origin = {1.0f, 2.0f, 3.0f};
    transform.axes = AxesOf(-0.4f, 0.25f, 1.2f);
    item->Object_SetTransform(transform, 1, 1);
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"RotationChanged"});
    EXPECT_NEAR(item->m_RotationAngles.x, -0.4f, 1e-5f);
    EXPECT_NEAR(item->m_RotationAngles.y, 0.25f, 1e-5f);
    EXPECT_NEAR(item->m_RotationAngles.z, 1.2f, 1e-5f);
}

TEST_F(ItemNode, SetFillsANewNode)
{
    SGD_Object* item = MakeItem();
    ASSERT_NE(item, nullptr);
    const float s = std::sqrt(0.5f);
    item->Object_Set(12, 300, u"seat", u"chair-01", u"Chair", u"", 40, 9, 2, {1.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 0.5f},
                     {s, 0.0f, 0.0f, s}, uR"({"slotpet":{}})", uR"({"label":{}})", 0, 1, 2, 3, 4, 1, u"menu", u"i.png");
    EXPECT_EQ(m_Trace.Take(),
              (std::vector<std::string>{"PositionChanged", "RotationChanged", "ObjectMetaTextChanged"}));
    EXPECT_EQ(item->m_Der, 1);
    EXPECT_EQ(item->m_RotationAngles.z, 0.5f) << "flags 1: the rotation comes from the angles";
    ExpectAxes(item->m_Transform.axes, AxesOf(0.0f, 0.0f, 0.5f));
    EXPECT_EQ(item->m_GroupCount, 0);
    EXPECT_EQ(item->VisualItem_GetType(), SGS_VisualItem::TYPE_SEAT);
    EXPECT_EQ(item->m_TemplateId, 300);
    EXPECT_EQ(item->m_OwnerId, 40);
    EXPECT_EQ(item->m_RoomId, 9);
    EXPECT_EQ(item->m_De, 1);
    EXPECT_EQ(item->m_Acp, 4);
    EXPECT_EQ(Narrow(item->m_AssetName), "chair-01");
    EXPECT_EQ(Narrow(item->m_MenuText), "menu");
    EXPECT_EQ(Narrow(item->m_Image), "i.png");
    EXPECT_EQ(item->Object_HasSlot(SGD_Object::SLOT_PET), 1);
    EXPECT_EQ(item->Object_HasSlot(SGD_Object::SLOT_LABEL), 1);

    SGD_Object* turned = Make<SGD_Object>(u"data.template.object", u"13");
    ASSERT_NE(turned, nullptr);
    turned->Object_Set(13, 300, u"floor", u"rug", u"Rug", u"", 40, 9, 2, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f},
                       {s, 0.0f, 0.0f, s}, u"", u"", 0, 0, 0, 0, 0, SGD_Object::SET_ROTATION_FROM_QUATERNION, u"", u"");
    EXPECT_EQ(turned->m_Der, 0);
    EXPECT_EQ(turned->m_RotationAngles.z, 0.0f);
    ExpectAxes(turned->m_Transform.axes, MAT_Quaternion{s, 0.0f, 0.0f, s}.Quaternion_ToMatrix3());

    item->Object_SetMetaText(uR"({"slotpet":{}})");
    EXPECT_TRUE(m_Trace.Take().empty()) << "the stored meta text raises nothing";
}

TEST_F(ItemNode, LocksRaiseAlsoWhenNothingChanged)
{
    SGD_Object* item = MakeItem();
    ASSERT_NE(item, nullptr);
    item->Object_LockSlot(3);
    item->Object_LockSlot(3);
    item->Object_UnlockSlot(4);
    item->Object_LockSlot(5);
    EXPECT_EQ(item->m_LockedSlots, (std::vector<int32_t>{3, 5}));
    item->Object_UnlockAllSlots();
    EXPECT_TRUE(item->m_LockedSlots.empty());
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"SlotLocked 3", "SlotLocked 3", "SlotUnlocked 4", "SlotLocked 5",
                                                        "SlotUnlocked 3", "SlotUnlocked 5"}));
}

TEST_F(ItemNode, TheVisualChildFollowsTheItem)
{
    SGD_Object* item = MakeItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Object_GetVisual(), nullptr);
    SGD_Visual* visual = item->Object_CreateVisual();
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(item->Object_GetVisual(), visual);
    EXPECT_EQ(item->Object_CreateVisual(), visual);
    EXPECT_EQ(Narrow(visual->m_AssetName), "default");
    EXPECT_EQ(visual->VisualData_GetItem(), static_cast<SGS_VisualItem*>(item));
    m_Trace.Watch(visual->VisualChanged, visual, "VisualChanged");
    item->m_ObjectId = 12;
    visual->m_Position = {1.0f, 1.0f, 1.0f};
    item->Object_SyncVisual(u"chair-01");
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"VisualChanged"});
    EXPECT_EQ(visual->m_OwnerId, 12);
    EXPECT_EQ(Narrow(visual->m_AssetName), "chair-01");
    EXPECT_EQ(visual->m_Position.x, 0.0f) << "a new owner resets the placement";
    item->Object_SyncVisual(u"chair-02");
    EXPECT_TRUE(m_Trace.Take().empty()) << "the same owner";
}
