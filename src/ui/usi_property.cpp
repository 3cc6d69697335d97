/*
 * Moves typed, named values between fields, DES_ sections and other properties, with one object
 * per value. A USI_PropertyList owns its properties and passes load and save calls to them in the
 * order they were added; a sublist property holds such a list in turn, so the calls recurse into
 * nested sections. An item's key is the property's name plus a suffix for its kind, so the name
 * must be set, as AddProperty does, before loading or saving. For the plain kinds, a missing item
 * leaves the value as it was. While MOS_CheckFlag is set, misuse such as mismatched types stops
 * the program.
 */
#include "ui/usi_property.h"

#include "base/mos_terminate.h"
#include "data/des_file.h"
#include "data/des_writer.h"
#include "runtime/rtti_class.h"
#include "runtime/rtti_node.h"
#include "ui/usi_file.h"

namespace
{
[[noreturn]] void PropertyStop(const char* where, const MOS_StringTemp& message)
{
    // Cleared first, so that code run during termination skips the checks that depend on this flag
    // and cannot stop a second time from here.
    MOS_CheckFlag = 0;
    MOS_Terminate_TextString(where, message);
}

void PropertyWarn(const char* method, const MOS_StringT<24, 1>& text)
{
    USI_Property::GetLogClass()->Class_Warn(method, text);
}

// The items of a uniform sublist's section: its sub-sections and its items but its count.
int32_t CountEntries(const DES_Section& section)
{
    int32_t count = 0;
    // A section without data behind it counts as empty: both loops then start from null and the
    // result is 0.
    for (DES_Data::SectionNode* child = section.section ? section.section->firstChild : nullptr; child;
         child = child->nextSibling)
        ++count;
    // The count item describes the list and is no entry of it. A section with NumOfProperties, two
    // further items and one sub-section gives 3.
    for (DES_Data::DataNode* item = section.section ? section.section->firstData : nullptr; item;
         item = item->next)
        if (!MOS_StringTemp(item->name).StringTemp_IsEqual(u"NumOfProperties")) ++count;
    return count;
}

const MOS_StringT<24, 1>& FalseTrueText(int index)
{
    // Built on the first call, so a PropertyBool constructed during the static initialisation of
    // another source still finds its texts. The index must be 0 or 1.
    static const MOS_StringT<24, 1> texts[2] = {MOS_StringT<24, 1>("False"), MOS_StringT<24, 1>("True")};
    return texts[index];
}
} // namespace

// ---- class definitions ----

RTI_Class* USI_AbstractInstance(const char* where)
{
    // With checks on, asking for an instance of an abstract class ends the program; with checks
    // off the caller gets null and has to cope with it.
    if (MOS_CheckFlag)
    {
        MOS_CheckFlag = 0;
        MOS_Terminate(where, "Abstract class instantiation");
    }
    return nullptr;
}

RTI_Class* USI_Property::BaseNewInstance()
{
    return USI_AbstractInstance("USI_Property::BaseNewInstance()");
}

static RTI_ClassDefinition USI_Property_ClassDefinition(u"RTI_Class", u"USI_Property",
                                                        &USI_Property::BaseNewInstance, sizeof(USI_Property));

const RTI_ClassDefinition* USI_Property::GetStaticClassDefinition()
{
    return &USI_Property_ClassDefinition;
}

// Defines one kind's class definition and its accessor. The empty u"" turns the plain Parent
// literal next to it into a char16_t string. The parent is given as text, so a kind may stand
// before its parent in the list below, as PropertyBool does before PropertyEnum. RTI_IsKindOf in
// the DynamicCast functions works on these definitions, so a parent named here has to agree with
// the C++ base class, or their static_cast would be wrong.
#define USI_DEFINE_PROPERTY(Kind, Parent)                                                                    \
    static RTI_ClassDefinition USI_##Kind##_ClassDefinition(u"" Parent, u"USI_Property::" #Kind,             \
                                                            &USI_Property::Kind::RTI_NewInstance,            \
                                                            sizeof(USI_Property::Kind));                     \
    const RTI_ClassDefinition* USI_Property::Kind::GetStaticClassDefinition()                                \
    {                                                                                                        \
        return &USI_##Kind##_ClassDefinition;                                                                \
    }

USI_DEFINE_PROPERTY(PropertyBool, "USI_Property::PropertyEnum")
USI_DEFINE_PROPERTY(PropertyColor, "USI_Property")
USI_DEFINE_PROPERTY(PropertyDirectory, "USI_Property")
USI_DEFINE_PROPERTY(PropertyEnum, "USI_Property")
USI_DEFINE_PROPERTY(PropertyF32, "USI_Property")
USI_DEFINE_PROPERTY(PropertyFile, "USI_Property::PropertyDirectory")
USI_DEFINE_PROPERTY(PropertyPosition, "USI_Property::PropertyVector3")
USI_DEFINE_PROPERTY(PropertyRotation, "USI_Property")
USI_DEFINE_PROPERTY(PropertyS32, "USI_Property")
USI_DEFINE_PROPERTY(PropertyString, "USI_Property")
USI_DEFINE_PROPERTY(PropertySublist, "USI_Property")
USI_DEFINE_PROPERTY(PropertyText, "USI_Property::PropertyString")
USI_DEFINE_PROPERTY(PropertyTime, "USI_Property::PropertyF32")
USI_DEFINE_PROPERTY(PropertyVector2, "USI_Property")
USI_DEFINE_PROPERTY(PropertyVector3, "USI_Property")
USI_DEFINE_PROPERTY(PropertyVector4, "USI_Property")

#undef USI_DEFINE_PROPERTY

RTTI_Class* USI_Property::GetLogClass()
{
    // Warnings are logged through an RTTI_ class, which is separate from the RTI_ class definition
    // that describes the same type above.
    return RTTI_GetStaticClass<USI_Property>("USI_Property", &RTTI_Node::GetStaticClass);
}

// The new property is bound to no field of the caller's, and the caller owns it. An unknown type
// gives null, which AssignProperties takes as a sign to pass over that property. A new kind needs
// a case here, or lists cannot create it when they are copied.
USI_Property* USI_Property::CreatePropertyOfType(int32_t type)
{
    switch (type)
    {
    case TYPE_S32:
        return new PropertyS32();
    case TYPE_F32:
        return new PropertyF32();
    case TYPE_STRING:
        return new PropertyString();
    case TYPE_VECTOR2:
        return new PropertyVector2();
    case TYPE_VECTOR3:
        return new PropertyVector3();
    case TYPE_VECTOR4:
        return new PropertyVector4();
    case TYPE_ROTATION:
        return new PropertyRotation();
    case TYPE_COLOR:
        return new PropertyColor();
    case TYPE_ENUM:
        return new PropertyEnum();
    case TYPE_POSITION:
        return new PropertyPosition();
    case TYPE_FILE:
        return new PropertyFile();
    case TYPE_DIRECTORY:
        return new PropertyDirectory();
    case TYPE_TIME:
        return new PropertyTime();
    case TYPE_BOOL:
        return new PropertyBool();
    case TYPE_TEXT:
        return new PropertyText();
    case TYPE_SUBLIST:
        return new PropertySublist();
    default:
        return nullptr;
    }
}

// A property named "Width" with the tag "_S32" gets the key "Width_S32". As the kind is part of
// the key, an item saved as one kind is not found by a property of the same name that uses another
// suffix.
MOS_StringT<24, 1> USI_Property::MakeKey(const char* tag) const
{
    MOS_StringT<24, 1> key(m_Name);
    key += tag;
    return key;
}

// Compares the exact type numbers, so a derived kind with its own number does not match its base.
// Returns 1 on a match; otherwise it stops when checks are on and returns 0 when they are off.
int USI_Property::CheckAssign(const USI_Property& source, const char* where) const
{
    if (source.GetType() == GetType()) return 1;
    if (MOS_CheckFlag) PropertyStop(where, u"Types don't match.");
    return 0;
}

// ---- plain kinds ----

void USI_Property::PropertyS32::Load(DES_Section& section, USI_File*)
{
    const MOS_StringT<24, 1> key = MakeKey("_S32");
    // The presence test comes first, so a section without the item leaves the field at the value
    // it had, which serves as the default.
    if (section.Section_HasData(key)) section.Section_GetS32(key, GetValue(), 0);
}

int32_t USI_Property::PropertyS32::Save(DES_Writer& writer, USI_File*)
{
    return writer.Writer_WriteS32(MakeKey("_S32"), GetValue());
}

void USI_Property::PropertyF32::Load(DES_Section& section, USI_File*)
{
    const MOS_StringT<24, 1> key = MakeKey("_F32");
    if (section.Section_HasData(key)) section.Section_GetF32(key, GetValue(), 0);
}

int32_t USI_Property::PropertyF32::Save(DES_Writer& writer, USI_File*)
{
    return writer.Writer_WriteF32(MakeKey("_F32"), GetValue());
}

void USI_Property::PropertyString::Load(DES_Section& section, USI_File*)
{
    const MOS_StringT<24, 1> key = MakeKey("_String");
    if (section.Section_HasData(key)) section.Section_GetString(key, GetValue(), 0);
}

int32_t USI_Property::PropertyString::Save(DES_Writer& writer, USI_File*)
{
    return writer.Writer_WriteString(MakeKey("_String"), GetValue());
}

// Goes by the class definitions, so a PropertyText passes too, its definition naming
// PropertyString as parent. Null gives null.
USI_Property::PropertyString* USI_Property::PropertyString::DynamicCast(USI_Property* property)
{
    return property && property->RTI_IsKindOf(GetStaticClassDefinition())
               ? static_cast<PropertyString*>(property)
               : nullptr;
}

void USI_Property::PropertyVector2::Load(DES_Section& section, USI_File*)
{
    const MOS_StringT<24, 1> key = MakeKey("_Vector2");
    // Read into a local array that starts with the current value and is copied back only when the
    // read succeeds, so a failed read cannot leave the field half changed. The larger vectors, the
    // rotation and the colour work the same way.
    float v[2] = {GetValue().x, GetValue().y};
    if (section.Section_HasData(key) && section.Section_GetVector2(key, v, 0)) GetValue() = {v[0], v[1]};
}

int32_t USI_Property::PropertyVector2::Save(DES_Writer& writer, USI_File*)
{
    const float v[2] = {GetValue().x, GetValue().y};
    return writer.Writer_WriteVector2(MakeKey("_Vector2"), v);
}

void USI_Property::PropertyVector3::Load(DES_Section& section, USI_File*)
{
    const MOS_StringT<24, 1> key = MakeKey("_Vector3");
    float v[3] = {GetValue().x, GetValue().y, GetValue().z};
    if (section.Section_HasData(key) && section.Section_GetVector3(key, v, 0))
        GetValue() = {v[0], v[1], v[2]};
}

int32_t USI_Property::PropertyVector3::Save(DES_Writer& writer, USI_File*)
{
    const float v[3] = {GetValue().x, GetValue().y, GetValue().z};
    return writer.Writer_WriteVector3(MakeKey("_Vector3"), v);
}

void USI_Property::PropertyVector4::Load(DES_Section& section, USI_File*)
{
    const MOS_StringT<24, 1> key = MakeKey("_Vector4");
    MAT_Vector4& value = GetValue();
    float v[4] = {value.x, value.y, value.z, value.w};
    if (section.Section_HasData(key) && section.Section_GetVector4(key, v, 0))
        value = {v[0], v[1], v[2], v[3]};
}

int32_t USI_Property::PropertyVector4::Save(DES_Writer& writer, USI_File*)
{
    const MAT_Vector4& value = GetValue();
    const float v[4] = {value.x, value.y, value.z, value.w};
    return writer.Writer_WriteVector4(MakeKey("_Vector4"), v);
}

void USI_Property::PropertyRotation::Load(DES_Section& section, USI_File*)
{
    const MOS_StringT<24, 1> key = MakeKey("_Rotation");
    USI_Rotation& value = GetValue();
    // The angle comes first, then the axis: an angle of 1.5 about (0, 0, 1) is stored as 1.5, 0,
    // 0, 1. Save must keep the same order.
    float v[4] = {value.angle, value.axis.x, value.axis.y, value.axis.z};
    if (section.Section_HasData(key) && section.Section_GetVector4(key, v, 0))
        value = {v[0], {v[1], v[2], v[3]}};
}

int32_t USI_Property::PropertyRotation::Save(DES_Writer& writer, USI_File*)
{
    const USI_Rotation& value = GetValue();
    const float v[4] = {value.angle, value.axis.x, value.axis.y, value.axis.z};
    return writer.Writer_WriteVector4(MakeKey("_Rotation"), v);
}

void USI_Property::PropertyColor::Load(DES_Section& section, USI_File*)
{
    const MOS_StringT<24, 1> key = MakeKey("_RGBA");
    PIG_Color::RGBA_F32& value = GetValue();
    // Four floats in the order r, g, b, a, under a suffix of their own, so a colour and a
    // PropertyVector4 of the same name do not read each other's item.
    float v[4] = {value.r, value.g, value.b, value.a};
    if (section.Section_HasData(key) && section.Section_GetVector4(key, v, 0))
        value = {v[0], v[1], v[2], v[3]};
}

int32_t USI_Property::PropertyColor::Save(DES_Writer& writer, USI_File*)
{
    const PIG_Color::RGBA_F32& value = GetValue();
    const float v[4] = {value.r, value.g, value.b, value.a};
    return writer.Writer_WriteVector4(MakeKey("_RGBA"), v);
}

void USI_Property::PropertyDirectory::Load(DES_Section& section, USI_File*)
{
    const MOS_StringT<24, 1> key = MakeKey("_String");
    // The text goes through a local string because the value is a file name object, set through
    // FileName_Set; Save writes its full name back under the same key.
    DES_String text;
    if (section.Section_HasData(key) && section.Section_GetString(key, text, 0))
        GetValue().FileName_Set(text);
}

int32_t USI_Property::PropertyDirectory::Save(DES_Writer& writer, USI_File*)
{
    return writer.Writer_WriteString(MakeKey("_String"), GetValue().FileName_GetFullName());
}

// ---- enumerations ----

USI_Property::PropertyEnum::PropertyEnum(int32_t* field, const ValueList* values) : PropertyTemplate(field)
{
    // Without a list the property has no values yet, and SetValueArray has to supply them before a
    // text can be matched or saved.
    if (values) SetValueArray(*values);
}

void USI_Property::PropertyEnum::SetValueArray(const ValueList& values)
{
    // Assigning the property's own list must end here, since the list is emptied below before the
    // copying starts.
    if (&values == &m_Values) return;
    if (MOS_CheckFlag)
    {
        // The field must already hold a valid index into the new list: with three values, 0 to 2
        // pass and 3 stops. Both conditions are tested only while checks are on.
        if (values.Array_GetCount() == 0)
            PropertyStop("USI_Property::PropertyEnum::SetValueArray()", u"Empty value list.");
        if (GetValue() < 0 || GetValue() >= values.Array_GetCount())
            PropertyStop("USI_Property::PropertyEnum::SetValueArray()", u"Data not in range of values.");
    }
    m_Values.Resize(0, 0);
    for (const MOS_StringT<24, 1>& text : values) m_Values.Array_Append(text);
}

void USI_Property::PropertyEnum::Load(DES_Section& section, USI_File*)
{
    const MOS_StringT<24, 1> key = MakeKey("_Enum");
    DES_String text;
    if (!section.Section_HasData(key) || !section.Section_GetString(key, text, 0)) return;
    // The file holds the value's text, not its index, so reordering the list does not change the
    // meaning of saved data. With the values "Left" and "Right", the text "Right" gives 1. A text
    // that is not in the list gives -1 and stops the program if checks are on; otherwise the -1
    // stays in the field, and Save recognises it as out of range.
    int32_t found = -1;
    for (int32_t i = 0; i < m_Values.Array_GetCount() && found < 0; ++i)
        if (MOS_StringTemp(m_Values[i]).StringTemp_IsEqual(text)) found = i;
    GetValue() = found;
    if (found < 0 && MOS_CheckFlag)
    {
        MOS_StringT<24, 1> message("Invalid enum value: ");
        message += text;
        PropertyStop("USI_Property::PropertyEnum::Load()", message);
    }
}

int32_t USI_Property::PropertyEnum::Save(DES_Writer& writer, USI_File*)
{
    const int32_t value = GetValue();
    // Guards the index into m_Values below. Since no item is written, a later Load finds none and
    // leaves its field alone.
    if (value < 0 || value >= m_Values.Array_GetCount())
    {
        MOS_StringT<24, 1> text;
        text += "value outside the value list, no item written: ";
        text += m_Name;
        PropertyWarn("USI_Property::PropertyEnum::Save", text);
        return 0;
    }
    return writer.Writer_WriteString(MakeKey("_Enum"), m_Values[value]);
}

USI_Property::PropertyBool::PropertyBool(int32_t* field) : PropertyEnum(field)
{
    // The order matters: a value is an index into this list, so 0 must be "False" and 1 "True".
    m_Values.Array_Append(FalseTrueText(0));
    m_Values.Array_Append(FalseTrueText(1));
}

// ---- texts ----

void USI_Property::PropertyText::AssignData(const USI_Property& source)
{
    PropertyString::AssignData(source);
    // A source that is not a PropertyText has neither an ID nor a comment to give, so this
    // property then keeps its own.
    if (const auto* text = dynamic_cast<const PropertyText*>(&source))
    {
        m_TextID = text->m_TextID;
        m_Comment = text->m_Comment;
    }
}

void USI_Property::PropertyText::Load(DES_Section& section, USI_File* file)
{
    // This key is fixed and carries no property name, unlike the ID's. The ID is read even for a
    // disabled text, so that Save can write it back unchanged.
    if (section.Section_HasData(u"IsEnabled")) section.Section_GetS32(u"IsEnabled", m_IsEnabled, 0);
    const MOS_StringT<24, 1> key = MakeKey("_TextID");
    if (section.Section_HasData(key)) section.Section_GetS32(key, m_TextID, 0);
    if (!m_IsEnabled)
    {
        // A placeholder instead of a lookup; Save does not store the value of a disabled text, so
        // it never reaches the text resources from there.
        GetValue() = "HANDLED_BY_PARENT";
        return;
    }
    // Stands in when the caller passes no file, so the lookup has an object to run on.
    USI_File none;
    GetValue() = (file ? file : &none)->LoadTextResource(m_TextID, m_Comment);
}

int32_t USI_Property::PropertyText::Save(DES_Writer& writer, USI_File* file)
{
    writer.Writer_WriteS32(u"IsEnabled", m_IsEnabled ? 1 : 0);
    const int32_t result = writer.Writer_WriteS32(MakeKey("_TextID"), m_TextID);
    // The section receives only the flag and the ID; the text and its comment go to the text
    // resources under that ID, and only for an enabled text.
    if (m_IsEnabled)
    {
        USI_File none;
        (file ? file : &none)->SaveTextResource(m_TextID, GetValue(), m_Comment);
    }
    return result;
}

USI_Property::PropertyText* USI_Property::PropertyText::DynamicCast(USI_Property* property)
{
    return property && property->RTI_IsKindOf(GetStaticClassDefinition())
               ? static_cast<PropertyText*>(property)
               : nullptr;
}

// ---- sublists ----

void USI_Property::PropertySublist::AssignData(const USI_Property& source)
{
    // The result can be ignored: with checks on, a mismatch does not return, and with checks off
    // the cast below turns away sources that hold no property list.
    CheckAssign(source, "USI_Property::PropertySublist::AssignData");
    const auto* list = dynamic_cast<const PropertyValue<USI_PropertyList>*>(&source);
    if (!list) return;
    if (const auto* sublist = dynamic_cast<const PropertySublist*>(&source))
    {
        m_Uniform = sublist->m_Uniform;
        // Resized before the values are assigned, so that AssignProperties can find the entries by
        // name rather than having to create them.
        if (m_Uniform) ResizeUniformList(list->GetValue().GetNumOfProperties());
    }
    GetValue().AssignProperties(list->GetValue());
}

void USI_Property::PropertySublist::Load(DES_Section& section, USI_File* file)
{
    DES_Section sub;
    // Without its section the sublist stays as it is, its size included.
    if (!section.Section_FindSection(MakeKey("_Sublist"), sub, 0)) return;
    int32_t count = 0;
    if (m_Uniform && sub.Section_HasData(u"NumOfProperties") &&
        sub.Section_GetS32(u"NumOfProperties", count, 0))
    {
        if (count < 0)
        {
            CON_Check(true, "CON_Array1::Resize()", "Negative size not allowed");
            count = 0;
        }
        // The stored count is limited by what the section really contains, so a damaged number
        // cannot make the list grow at will. A count of 5 over three entries is cut to 3 with a
        // warning. This is an upper limit only, as one property may write several items: a
        // PropertyText writes two.
        const int32_t entries = CountEntries(sub);
        if (count > entries)
        {
            MOS_StringT<24, 1> text;
            text += "NumOfProperties above the entries present, cut to them: ";
            text += m_Name;
            PropertyWarn("USI_Property::PropertySublist::Load", text);
            count = entries;
        }
        // Must come before LoadProperties, which fills existing properties and creates none.
        ResizeUniformList(count);
    }
    GetValue().LoadProperties(sub, file);
}

int32_t USI_Property::PropertySublist::Save(DES_Writer& writer, USI_File* file)
{
    // The nested section keeps the sublist's keys apart from equal names outside it, and must be
    // closed by Writer_EndSection below.
    writer.Writer_BeginSection(MakeKey("_Sublist"));
    if (m_Uniform) writer.Writer_WriteS32(u"NumOfProperties", GetValue().GetNumOfProperties());
    GetValue().SaveProperties(writer, file);
    return writer.Writer_EndSection();
}

// A uniform sublist needs a class that overrides this to create or drop its entries. The default
// stops when checks are on and leaves the list unchanged when they are off.
void USI_Property::PropertySublist::ResizeUniformList(int32_t)
{
    if (MOS_CheckFlag)
        PropertyStop("USI_Property::PropertySublist::ResizeUniformList()",
                     u"Invalid default implementation called.");
}

// ---- lists ----

USI_PropertyList::~USI_PropertyList()
{
    RemoveAllProperties();
}

// Takes ownership: the list deletes the property on removal or destruction, so it must come from
// new and belong to no other list. Null is ignored. Duplicate names are not refused, but
// FindProperty and RemoveProperty then reach only the first.
void USI_PropertyList::AddProperty(const MOS_StringTemp& name, USI_Property* property)
{
    if (!property) return;
    property->m_Name = name;
    m_Properties.push_back(property);
}

USI_Property* USI_PropertyList::FindProperty(const MOS_StringTemp& name) const
{
    for (USI_Property* property : m_Properties)
        if (MOS_StringTemp(property->m_Name).StringTemp_IsEqual(name)) return property;
    return nullptr;
}

void USI_PropertyList::RemoveProperty(const MOS_StringTemp& name)
{
    for (size_t i = 0; i < m_Properties.size(); ++i)
        if (MOS_StringTemp(m_Properties[i]->m_Name).StringTemp_IsEqual(name))
        {
            USI_Property* property = m_Properties[i];
            // Taken out of the list before it is deleted, so the list never holds a pointer to a
            // destroyed property. Returning at once also matters, as the erase has shifted the
            // indices.
            m_Properties.erase(m_Properties.begin() + std::ptrdiff_t(i));
            delete property;
            return;
        }
    if (MOS_CheckFlag) PropertyStop("USI_PropertyList::RemoveProperty()", u"Invalid property name.");
}

void USI_PropertyList::RemoveAllProperties()
{
    // Deletes from the back, the last added first, and unlinks each property before its destructor
    // runs.
    while (!m_Properties.empty())
    {
        USI_Property* last = m_Properties.back();
        m_Properties.pop_back();
        delete last;
    }
}

void USI_PropertyList::LoadProperties(DES_Section& section, USI_File* file)
{
    for (USI_Property* property : m_Properties) property->Load(section, file);
}

int32_t USI_PropertyList::SaveProperties(DES_Writer& writer, USI_File* file)
{
    // An empty list reports 1.
    int32_t result = 1;
    for (USI_Property* property : m_Properties) result = property->Save(writer, file);
    return result;
}

// Merges by name: properties found here receive the source's values, those missing are created and
// added, and those the source lacks stay untouched. With A and B here and B and C in the source,
// the result is A unchanged, B assigned and C new.
void USI_PropertyList::AssignProperties(const USI_PropertyList& source)
{
    if (&source == this) return;
    for (const USI_Property* from : source.m_Properties)
    {
        USI_Property* to = FindProperty(from->m_Name);
        if (!to)
        {
            to = USI_Property::CreatePropertyOfType(from->GetType());
            // A type that CreatePropertyOfType does not know is left out, and the rest are still
            // copied.
            if (!to) continue;
            // Added before the value is assigned, so the list already owns the new property and it
            // has its name.
            AddProperty(from->m_Name, to);
        }
        to->AssignData(*from);
    }
}
