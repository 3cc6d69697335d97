// Typed properties read from DES text parsed in memory and written with the DES writer.
#include "ui/usi_property.h"

#include "ui/ui_test_support.h"
#include "ui/usi_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace ui_test;
using P = USI_Property;

namespace
{

// Both helpers work on the items between the braces: LoadFrom puts the section's header and braces
// around them, and Saved returns them without. The output of Saved can therefore go straight back
// into LoadFrom.
class PropertyTest : public UiTest
{
protected:
    // A property of the kind with its name, loaded from the items of one section.
    static void LoadFrom(USI_Property& property, const std::string& items, USI_File* file = nullptr)
    {
        // The parsed text lives only for this call, so the property must hold its own value by the
        // time Load returns.
        DesText doc("[Properties]\n{\n" + items + "\n}\n");
        DES_Section section = doc.Section(u"Properties");
        property.Load(section, file);
    }
    // Returns an empty string when Save writes no item, as it does for an enum value outside its
    // list.
    static std::string Saved(USI_Property& property, USI_File* file = nullptr)
    {
        DesOut out;
        property.Save(out.Writer(), file);
        return out.Text();
    }
};

// A uniform sublist of like S32 entries "E0", "E1" ...; remembers the counts it was sized to.
class LikeList : public P::PropertySublist
{
public:
    // The null pointer binds no outside list, so GetValue hands out the sublist's own. The 1 makes
    // the sublist uniform, which brings the stored count and the call of ResizeUniformList on
    // loading.
    LikeList() : PropertySublist(nullptr, 1) {}
    void ResizeUniformList(int32_t count) override
    {
        // Noted before the entries are built, so a test sees the count that Load asked for after
        // its own cutting, one element per call.
        m_Sizes.push_back(count);
        // Without this a second resize would add another "E0" behind the first, and a search by
        // name answers with the first of two equal names.
        GetValue().RemoveAllProperties();
        for (int32_t i = 0; i < count; ++i)
            GetValue().AddProperty(Wide("E" + std::to_string(i)).c_str(), new P::PropertyS32());
    }
    std::vector<int32_t> m_Sizes;
};

// Each case makes a property by its kind number, loads it from text, checks the value and compares
// the saved text exactly. A new kind needs a row here, and the null check for 16 after the loop
// has to move up with it.
TEST_F(PropertyTest, EveryKindReadsItsKeyAndWritesItBack)
{
    // The key holds the text ID padded to three digits: the Title_TextID of 7 in the PropertyText
    // case looks for ID007_text.
    DesText resource("[TextResource]\n{\nID007_text = \"Hi\"\n}\n");
    DES_Section texts = resource.Section(u"TextResource");
    USI_File file;
    file.m_TextResource = &texts;
    DesOut textOut;
    // Saving the PropertyText case needs a text writer, as SaveTextResource stops without one.
    // What lands in it is not compared here.
    file.m_TextWriter = &textOut.Writer();

    struct Case
    {
        // Handed to CreatePropertyOfType, and expected back from GetType.
        int32_t kind;
        const char* className;
        const char* name;
        // The key is the property's name, an underscore and a suffix that belongs to the kind.
        // Kinds may share a suffix: PropertyFile and PropertyDirectory both use String,
        // PropertyTime uses F32 and PropertyBool uses Enum.
        std::string items;
        // Runs before the load, for kinds that can't read their item until they are set up: an
        // enum needs its value list and a sublist needs its entries.
        std::function<void(P*)> prepare;
        std::function<void(P*)> expect;
        // Compared exactly, with the line's end. Floats come out with at least one decimal and no
        // space after the comma, so "4, 2" is written as "4.0,2.0".
        std::string written;
    };
    auto none = [](P*) {};
    const Case cases[] = {
        {0, "PropertyS32", "Count", "Count_S32 = -7", none,
         [](P* p) { EXPECT_EQ(static_cast<P::PropertyS32*>(p)->GetValue(), -7); }, "Count_S32 = -7\n"},
        {1, "PropertyF32", "Alpha", "Alpha_F32 = 0.25", none,
         [](P* p) { EXPECT_EQ(static_cast<P::PropertyF32*>(p)->GetValue(), 0.25f); }, "Alpha_F32 = 0.25\n"},
        {2, "PropertyString", "Label", "Label_String = \"hello\"", none,
         [](P* p) { EXPECT_EQ(Std(static_cast<P::PropertyString*>(p)->GetValue()), u"hello"); },
         "Label_String = \"hello\"\n"},
        {3, "PropertyVector2", "Size", "Size_Vector2 = 4, 2", none,
         [](P* p)
         {
             const MAT_Vector2 v = static_cast<P::PropertyVector2*>(p)->GetValue();
             EXPECT_EQ(v.x, 4.0f);
             EXPECT_EQ(v.y, 2.0f);
         },
         "Size_Vector2 = 4.0,2.0\n"},
        {4, "PropertyVector3", "Scale", "Scale_Vector3 = 1, 2, 3", none,
         [](P* p)
         {
             const MAT_Vector3 v = static_cast<P::PropertyVector3*>(p)->GetValue();
             EXPECT_EQ(v.z, 3.0f);
         },
         "Scale_Vector3 = 1.0,2.0,3.0\n"},
        {5, "PropertyVector4", "Box", "Box_Vector4 = 1, 2, 3, 4", none,
         [](P* p) { EXPECT_EQ(static_cast<P::PropertyVector4*>(p)->GetValue().w, 4.0f); },
         "Box_Vector4 = 1.0,2.0,3.0,4.0\n"},
        {6, "PropertyRotation", "Rotation", "Rotation_Rotation = 0.5, 1, 0, 0", none,
         [](P* p)
         {
             // The angle comes first in the text and the axis after it: 0.5, 1, 0, 0 is an angle
             // of 0.5 about the x axis.
             const USI_Rotation r = static_cast<P::PropertyRotation*>(p)->GetValue();
             EXPECT_EQ(r.angle, 0.5f);
             EXPECT_EQ(r.axis.x, 1.0f);
             EXPECT_EQ(r.axis.z, 0.0f);
         },
         "Rotation_Rotation = 0.5,1.0,0.0,0.0\n"},
        {7, "PropertyColor", "Color", "Color_RGBA = 1, 0.5, 0.25, 0.75", none,
         [](P* p)
         {
             const PIG_Color::RGBA_F32 c = static_cast<P::PropertyColor*>(p)->GetValue();
             EXPECT_EQ(c.g, 0.5f);
             EXPECT_EQ(c.a, 0.75f);
         },
         "Color_RGBA = 1.0,0.5,0.25,0.75\n"},
        {8, "PropertyEnum", "Mode", "Mode_Enum = \"On\"",
         [](P* p)
         {
             // An enum's value is the index of its text in this list, so "On", the second entry,
             // loads as 1.
             P::PropertyEnum::ValueList values;
             values.Array_Append(MOS_StringT<24, 1>("Off"));
             values.Array_Append(MOS_StringT<24, 1>("On"));
             static_cast<P::PropertyEnum*>(p)->SetValueArray(values);
         },
         [](P* p) { EXPECT_EQ(static_cast<P::PropertyEnum*>(p)->GetValue(), 1); }, "Mode_Enum = \"On\"\n"},
        {9, "PropertyPosition", "Position", "Position_Vector3 = 10, 20, 0", none,
         [](P* p) { EXPECT_EQ(static_cast<P::PropertyPosition*>(p)->GetValue().y, 20.0f); },
         "Position_Vector3 = 10.0,20.0,0.0\n"},
        {10, "PropertyFile", "Picture", "Picture_String = \"gui\\\\picture\\\\a.tga\"", none,
         [](P* p)
         {
             // The backslashes are escaped twice, once for C++ and once for the DES text. The
             // value itself has single ones: gui\picture\a.tga.
             const MOS_FileName& f = static_cast<P::PropertyFile*>(p)->GetValue();
             EXPECT_EQ(Std(f.FileName_GetFullName()), u"gui\\picture\\a.tga");
             EXPECT_EQ(Std(f.FileName_GetExtension()), u".tga");
             EXPECT_EQ(Std(static_cast<P::PropertyFile*>(p)->m_Filter), u"All Files (*.*)");
         },
         "Picture_String = \"gui\\\\picture\\\\a.tga\"\n"},
        {11, "PropertyDirectory", "Folder", "Folder_String = \"gui\\\\sub\\\\\"", none,
         [](P* p)
         {
             // The directory keeps its closing backslash, both in the value and in the saved text.
             const MOS_FileName& f = static_cast<P::PropertyDirectory*>(p)->GetValue();
             EXPECT_EQ(Std(f.FileName_GetDirectory()), u"gui\\sub\\");
         },
         "Folder_String = \"gui\\\\sub\\\\\"\n"},
        {12, "PropertyTime", "Delay", "Delay_F32 = 1.5", none,
         [](P* p) { EXPECT_EQ(static_cast<P::PropertyTime*>(p)->GetValue(), 1.5f); }, "Delay_F32 = 1.5\n"},
        {13, "PropertyBool", "Visible", "Visible_Enum = \"True\"", none,
         [](P* p) { EXPECT_EQ(static_cast<P::PropertyBool*>(p)->GetValue(), 1); },
         "Visible_Enum = \"True\"\n"},
        {14, "PropertyText", "Title", "IsEnabled = 1\nTitle_TextID = 7", none,
         [](P* p)
         {
             // The section holds only the ID. Load fetches the text for ID 7 from the resource of
             // the USI_File, which is why the loop passes the file to Load and Save.
             auto* t = static_cast<P::PropertyText*>(p);
             EXPECT_EQ(Std(t->GetValue()), u"Hi");
             EXPECT_EQ(t->m_TextID, 7);
         },
         "IsEnabled = 1\nTitle_TextID = 7\n"},
        {15, "PropertySublist", "Items", "[Items_Sublist]\n{\nA_S32 = 3\n}",
         [](P* p)
         { static_cast<P::PropertySublist*>(p)->GetValue().AddProperty(u"A", new P::PropertyS32()); },
         [](P* p)
         {
             // Load fills the entry that the prepare step added. This sublist is not uniform, so
             // no NumOfProperties is written before the entry.
             USI_Property* a = static_cast<P::PropertySublist*>(p)->GetValue().FindProperty(u"A");
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(static_cast<P::PropertyS32*>(a)->GetValue(), 3);
         },
         "[Items_Sublist]\n{\n\tA_S32 = 3\n}\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        USI_PropertyList list;
        USI_Property* p = P::CreatePropertyOfType(c.kind);
        ASSERT_NE(p, nullptr);
        // Adding the property to the list also names it. CreatePropertyOfType gets no name, and
        // without one the key could be neither found nor written.
        list.AddProperty(Wide(c.name).c_str(), p);
        EXPECT_EQ(p->GetType(), c.kind);
        EXPECT_EQ(Narrow(p->GetClassDefinition()->ClassDefinition_GetName()),
                  std::string("USI_Property::") + c.className);
        c.prepare(p);
        LoadFrom(*p, c.items, &file);
        c.expect(p);
        EXPECT_EQ(Saved(*p, &file), c.written);
    }
    // The kinds run from 0 to 15. A number on either side of that range gives null, so callers
    // with a number from outside must check the result.
    EXPECT_EQ(P::CreatePropertyOfType(16), nullptr);
    EXPECT_EQ(P::CreatePropertyOfType(-1), nullptr);
}

// A property made with a pointer works on the caller's variable. Loading a section without its key
// must leave that variable as it was, and not reset it to a default.
TEST_F(PropertyTest, MissingKeysKeepTheBoundFieldsAndDefaultsFollowTheRegistrationTable)
{
    PIG_Color::RGBA_F32 colour{0.1f, 0.2f, 0.3f, 0.4f};
    int32_t flag = 1;
    USI_PropertyList list;
    list.AddProperty(u"Color", new P::PropertyColor(&colour));
    list.AddProperty(u"Flag", new P::PropertyBool(&flag));
    // Two near misses for "Color": another name with the right suffix, and the right name with the
    // suffix of another kind. Neither may be read, so the colour keeps its 0.1 to 0.4. "Flag" has
    // no item at all.
    DesText doc("[Properties]\n{\nColour_RGBA = 1, 1, 1, 1\nColor_Vector4 = 1, 1, 1, 1\n}\n");
    DES_Section section = doc.Section(u"Properties");
    list.LoadProperties(section, nullptr);
    EXPECT_EQ(colour.r, 0.1f);
    EXPECT_EQ(colour.a, 0.4f);
    EXPECT_EQ(flag, 1);

    std::unique_ptr<P::PropertyText> text(
        static_cast<P::PropertyText*>(P::CreatePropertyOfType(P::TYPE_TEXT)));
    EXPECT_EQ(text->m_IsEnabled, 1);
    EXPECT_EQ(text->m_TextID, 0);
    // A bool is an enum whose list is "False", "True" in this order, which makes the index 0 or 1
    // the truth value.
    std::unique_ptr<P::PropertyBool> b(static_cast<P::PropertyBool*>(P::CreatePropertyOfType(P::TYPE_BOOL)));
    ASSERT_EQ(b->GetValueArray().Array_GetCount(), 2);
    EXPECT_EQ(Std(b->GetValueArray()[0]), u"False");
    EXPECT_EQ(Std(b->GetValueArray()[1]), u"True");
    std::unique_ptr<P::PropertySublist> s(
        static_cast<P::PropertySublist*>(P::CreatePropertyOfType(P::TYPE_SUBLIST)));
    EXPECT_EQ(s->m_Uniform, 0);
    // The abstract base makes nothing.
    ExpectStop([] { P::GetStaticClassDefinition()->ClassDefinition_Create(); },
               u"USI_Property::BaseNewInstance()", u"Abstract class instantiation");
    // With checks off the same call returns null in place of stopping.
    MOS_CheckFlag = 0;
    EXPECT_EQ(P::GetStaticClassDefinition()->ClassDefinition_Create(), nullptr);
}

TEST_F(PropertyTest, EnumsMatchTheirTextExactly)
{
    P::PropertyBool b;
    // The name is set directly, as no list adds this property.
    b.m_Name = "Visible";
    LoadFrom(b, "Visible_Enum = \"True\"");
    EXPECT_EQ(b.GetValue(), 1);
    LoadFrom(b, "Visible_Enum = \"False\"");
    EXPECT_EQ(b.GetValue(), 0);

    // With checks off a text that differs only in case loads as -1, the value for "not in the
    // list". With checks on the same text ends the program, as the next test shows.
    MOS_CheckFlag = 0;
    LoadFrom(b, "Visible_Enum = \"true\"");
    EXPECT_EQ(b.GetValue(), -1);
    // A value outside the list writes no item and names the property in a warning.
    LogCapture log;
    EXPECT_EQ(Saved(b), "");
    EXPECT_TRUE(log.Has("Visible"));
    MOS_CheckFlag = 1;
}

TEST_F(PropertyTest, AnEnumTextOutsideTheListIsAFatalStopWithChecksOn)
{
    // The statement runs in a child process, so its exit doesn't end the test run and its change
    // of the check flag stays there. The recovery point is cleared so that the stop really exits,
    // here with code 4.
    EXPECT_EXIT(
        {
            MOS_RecoveryPoint_Clear();
            MOS_CheckFlag = 1;
            P::PropertyBool b;
            b.m_Name = "Visible";
            LoadFrom(b, "Visible_Enum = \"true\"");
        },
        ::testing::ExitedWithCode(4), "USI_Property::PropertyEnum::Load\\(\\) - Invalid enum value: true");
}

TEST_F(PropertyTest, SetValueArrayChecksTheListAndTheBoundValue)
{
    // The list set below has two entries, which allows the values 0 and 1. The bound 2 is
    // therefore one past the end.
    int32_t value = 2;
    P::PropertyEnum e(&value);
    P::PropertyEnum::ValueList empty, two;
    two.Array_Append(MOS_StringT<24, 1>("A"));
    two.Array_Append(MOS_StringT<24, 1>("B"));
    ExpectStop([&] { e.SetValueArray(empty); }, u"USI_Property::PropertyEnum::SetValueArray()",
               u"Empty value list.");
    ExpectStop([&] { e.SetValueArray(two); }, u"USI_Property::PropertyEnum::SetValueArray()",
               u"Data not in range of values.");
    // The refused list was not stored, so the enum still has none.
    EXPECT_EQ(e.GetValueArray().Array_GetCount(), 0);
    MOS_CheckFlag = 0;
    // With checks off the list is stored although the bound value 2 still lies outside it.
    e.SetValueArray(two);
    EXPECT_EQ(e.GetValueArray().Array_GetCount(), 2);
    EXPECT_EQ(Std(e.GetValueArray()[1]), u"B");
}

// The two properties are kept across the cases, so the order of the cases matters: the last one
// has no Title_TextID, and the title reads "Seven" again through the ID 7 left from the case
// before. A case put in between with another title ID would change that result.
TEST_F(PropertyTest, TextsComeFromTheTextResourceAndGoToTheTextWriter)
{
    DesText resource("[TextResource]\n{\nID007_text = \"Seven\"\nID009_text = \"\xC3\xA9\"\n"
                     "ID009_cmnt = \"note\"\n}\n");
    DES_Section texts = resource.Section(u"TextResource");
    USI_File file;
    file.m_TextResource = &texts;
    P::PropertyText title, label;
    title.m_Name = "Title";
    label.m_Name = "Label";
    struct Case
    {
        std::string items;
        const char16_t* title;
        const char16_t* label;
        const char16_t* labelComment;
    };
    const Case cases[] = {
        // Both read the one IsEnabled.
        {"IsEnabled = 1\nTitle_TextID = 7\nLabel_TextID = 8", u"Seven", u"???MissingText???", u""},
        {"IsEnabled = 0\nTitle_TextID = 7\nLabel_TextID = 7", u"HANDLED_BY_PARENT", u"HANDLED_BY_PARENT",
         u""},
        {"IsEnabled = 1\nLabel_TextID = 9", u"Seven", u"\u00e9", u"note"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.items);
        // A leftover comment, so that the checks can tell an emptied comment from one that was not
        // touched.
        title.m_Comment = "old";
        label.m_Comment = "old";
        LoadFrom(title, c.items, &file);
        LoadFrom(label, c.items, &file);
        EXPECT_EQ(Std(title.GetValue()), c.title);
        EXPECT_EQ(Std(label.GetValue()), c.label);
        // The comments are checked only for enabled texts. With IsEnabled = 0 both texts read
        // HANDLED_BY_PARENT, whatever the ID has in the resource.
        if (label.m_IsEnabled)
        {
            // ID 7 has only its text: the comment is emptied.
            EXPECT_EQ(Std(title.m_Comment), u"");
            EXPECT_EQ(Std(label.m_Comment), c.labelComment);
        }
    }

    // Saving writes the enabled flag and the ID; the text and comment go to the text writer only.
    DesOut resourceOut;
    file.m_TextWriter = &resourceOut.Writer();
    // The label still has ID 9 from the last case, hence the ID009 keys below.
    label.GetValue() = u"\u00e9";
    label.m_Comment = "a \"b\"";
    EXPECT_EQ(Saved(label, &file), "IsEnabled = 1\nLabel_TextID = 9\n");
    // Quotes inside the comment are escaped on writing, so that they can't end the string early
    // when it is read back.
    EXPECT_EQ(resourceOut.Text(), "ID009_text = \"\xC3\xA9\"\nID009_cmnt = \"a \\\"b\\\"\"\n");
}

TEST_F(PropertyTest, TextOperationsStopWithoutAResourceOrAWriter)
{
    // The file has neither a text resource nor a text writer.
    USI_File file;
    MOS_StringT<24, 1> comment;
    ExpectStop([&] { file.LoadTextResource(7, comment); }, u"USI_File::LoadTextResource",
               u"No text resource file opened");
    ExpectStop([&] { file.SaveTextResource(7, MOS_StringT<24, 1>("x"), comment); },
               u"USI_File::SaveTextResource", u"No text resource file opened");
    MOS_CheckFlag = 0;
    // With checks off a load answers with the same placeholder as for an ID that has no text, and
    // a save without a writer just returns.
    EXPECT_EQ(Std(file.LoadTextResource(7, comment)), u"???MissingText???");
    file.SaveTextResource(7, MOS_StringT<24, 1>("x"), comment);
}

TEST_F(PropertyTest, UniformSublistsStoreTheirCountFirst)
{
    LikeList list;
    list.m_Name = "L";
    list.ResizeUniformList(3);
    // Only the middle entry gets a value, so entries that come back in the wrong place would show.
    static_cast<P::PropertyS32*>(list.GetValue().GetProperty(1))->GetValue() = 5;
    const std::string text = Saved(list);
    EXPECT_EQ(text, "[L_Sublist]\n{\n\tNumOfProperties = 3\n\tE0_S32 = 0\n\tE1_S32 = 5\n\tE2_S32 = 0\n}\n");

    // This list starts empty. Load has to size it from the stored count before there are entries
    // to read into, which is why the count stands ahead of them in the text.
    LikeList back;
    back.m_Name = "L";
    LoadFrom(back, text);
    EXPECT_EQ(back.m_Sizes, std::vector<int32_t>{3});
    EXPECT_EQ(static_cast<P::PropertyS32*>(back.GetValue().GetProperty(1))->GetValue(), 5);

    // The plain sublist has no like entries to build.
    P::PropertySublist plain(nullptr, 1);
    // A class with uniform entries has to override ResizeUniformList, as only it knows which kind
    // of entry to make.
    ExpectStop([&] { plain.ResizeUniformList(2); }, u"USI_Property::PropertySublist::ResizeUniformList()",
               u"Invalid default implementation called.");
}

TEST_F(PropertyTest, AUniformCountIsCutToTheEntriesPresent)
{
    LogCapture log;
    LikeList list;
    list.m_Name = "L";
    // The count claims a million entries and the section holds two. Load asks for 2 and logs the
    // mismatch, so a wrong number in a file can't make it build a million properties.
    LoadFrom(list, "[L_Sublist]\n{\nNumOfProperties = 1000000\nE0_S32 = 4\nE1_S32 = 6\n}");
    EXPECT_EQ(list.m_Sizes, std::vector<int32_t>{2});
    EXPECT_EQ(list.GetValue().GetNumOfProperties(), 2);
    EXPECT_TRUE(log.Has("NumOfProperties"));

    ExpectStop([&] { LoadFrom(list, "[L_Sublist]\n{\nNumOfProperties = -1\n}"); }, u"CON_Array1::Resize()",
               u"Negative size not allowed");
    MOS_CheckFlag = 0;
    // The earlier loads have left their sizes here. After clearing, the one element left is that
    // of the load with checks off, which turns -1 into 0.
    list.m_Sizes.clear();
    LoadFrom(list, "[L_Sublist]\n{\nNumOfProperties = -1\n}");
    EXPECT_EQ(list.m_Sizes, std::vector<int32_t>{0});
}

TEST_F(PropertyTest, ListsAssignFindAndRemoveByName)
{
    USI_PropertyList source, target;
    auto* a = new P::PropertyS32();
    a->GetValue() = 9;
    auto* b = new P::PropertyColor();
    b->GetValue() = {0.5f, 0.25f, 1.0f, 1.0f};
    source.AddProperty(u"A", a);
    source.AddProperty(u"B", b);
    // The target has only "B". AssignProperties fills it in place and appends a new "A" behind it,
    // so the target's order is B, A where the source has A, B.
    target.AddProperty(u"B", new P::PropertyColor());
    target.AssignProperties(source);
    ASSERT_EQ(target.GetNumOfProperties(), 2);
    EXPECT_EQ(Std(target.GetProperty(0)->GetName()), u"B");
    EXPECT_EQ(Std(target.GetProperty(1)->GetName()), u"A");
    EXPECT_EQ(static_cast<P::PropertyS32*>(target.GetProperty(1))->GetValue(), 9);
    EXPECT_EQ(static_cast<P::PropertyColor*>(target.GetProperty(0))->GetValue().g, 0.25f);

    ExpectStop([&] { target.GetProperty(0)->AssignData(*a); }, u"USI_Property<>::AssignData",
               u"Types don't match.");
    // Without checks, a value of another type is not copied.
    MOS_CheckFlag = 0;
    // "B" is a colour and the source value an S32. The call returns with the colour as it was.
    target.GetProperty(0)->AssignData(*a);
    EXPECT_EQ(static_cast<P::PropertyColor*>(target.GetProperty(0))->GetValue().g, 0.25f);
    MOS_CheckFlag = 1;

    // The first of two equal names answers.
    target.AddProperty(u"A", new P::PropertyF32());
    // The list now holds B, A (S32) and A (F32), so the search ends at index 1.
    EXPECT_EQ(target.FindProperty(u"A"), target.GetProperty(1));
    // Removes only the first match. The F32 of the same name stays and answers the next search.
    target.RemoveProperty(u"A");
    EXPECT_EQ(target.FindProperty(u"A")->GetType(), P::TYPE_F32);
    ExpectStop([&] { target.RemoveProperty(u"Z"); }, u"USI_PropertyList::RemoveProperty()",
               u"Invalid property name.");
    MOS_CheckFlag = 0;
    // An unknown name with checks off removes nothing: "B" and the F32 "A" remain.
    target.RemoveProperty(u"Z");
    EXPECT_EQ(target.GetNumOfProperties(), 2);
}

} // namespace
