// Typed, named properties bound to node fields: each kind reads its value from a DES section of a
// layout and writes it back with a DES writer under the key made of its name and its kind's tag
// ("Color" + "_RGBA"), and copies the value of another property of its kind. USI_PropertyList owns
// a node's properties in the order they were added. Main thread only.
#pragma once

#include "base/con_array.h"
#include "base/mat_vector.h"
#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/rti_class.h"

#include <cstdint>
#include <type_traits>
#include <vector>

class DES_Section;
class DES_Writer;
class RTTI_Class;
class USI_File;
class USI_PropertyList;

// The create callback of an abstract class: "Abstract class instantiation" under the method text
// where as a fatal stop with checks on, else null.
RTI_Class* USI_AbstractInstance(const char* where);

// A node's rotation: the angle in radians about the axis.
struct USI_Rotation
{
    float angle = 0.0f;
    MAT_Vector3 axis{0.0f, 0.0f, 1.0f};
};

class USI_Property : public RTI_Class
{
public:
    enum TYPE : int32_t
    {
        TYPE_S32 = 0,
        TYPE_F32 = 1,
        TYPE_STRING = 2,
        TYPE_VECTOR2 = 3,
        TYPE_VECTOR3 = 4,
        TYPE_VECTOR4 = 5,
        TYPE_ROTATION = 6,
        TYPE_COLOR = 7,
        TYPE_ENUM = 8,
        TYPE_POSITION = 9,
        TYPE_FILE = 10,
        TYPE_DIRECTORY = 11,
        TYPE_TIME = 12,
        TYPE_BOOL = 13,
        TYPE_TEXT = 14,
        TYPE_SUBLIST = 15,
        TYPE_NUMOF = 16
    };

    USI_Property() = default;
    ~USI_Property() override = default;

    static const RTI_ClassDefinition* GetStaticClassDefinition();
    const RTI_ClassDefinition* GetClassDefinition() const override { return GetStaticClassDefinition(); }
    // The abstract class makes no instance: the fatal stop with checks on, else null.
    static RTI_Class* BaseNewInstance();

    virtual int32_t GetType() const = 0;
    // Copies the value of a property of the same kind; another kind is a fatal stop with checks on.
    virtual void AssignData(const USI_Property& source) = 0;
    // A missing item leaves the value as it is. file: the layout being read (text properties).
    virtual void Load(DES_Section& section, USI_File* file) = 0;
    // The writer's result of the last item written.
    virtual int32_t Save(DES_Writer& writer, USI_File* file) = 0;

    // A new property of the kind with its own storage and the kind's defaults; null outside 0 to 15.
    static USI_Property* CreatePropertyOfType(int32_t type);
    // The class record under which the properties log their warnings.
    static RTTI_Class* GetLogClass();

    const MOS_StringT<24, 1>& GetName() const { return m_Name; }

    template <class T> class PropertyValue;
    template <class T, int N> class PropertyTemplate;
    class PropertyS32;
    class PropertyF32;
    class PropertyString;
    class PropertyVector2;
    class PropertyVector3;
    class PropertyVector4;
    class PropertyRotation;
    class PropertyColor;
    class PropertyEnum;
    class PropertyPosition;
    class PropertyDirectory;
    class PropertyFile;
    class PropertyTime;
    class PropertyBool;
    class PropertyText;
    class PropertySublist;

    // Set when the property is added to a list.
    MOS_StringT<24, 1> m_Name;

protected:
    // The DES key: the name followed by the tag.
    MOS_StringT<24, 1> MakeKey(const char* tag) const;
    // 1 when the kinds match; a mismatch is the fatal stop (method text where) with checks on.
    int CheckAssign(const USI_Property& source, const char* where) const;
};

class USI_PropertyList
{
public:
    USI_PropertyList() = default;
    USI_PropertyList(const USI_PropertyList&) = delete;
    USI_PropertyList& operator=(const USI_PropertyList&) = delete;
    // Deletes the properties, last first.
    ~USI_PropertyList();

    // Names the property and takes it; names need not be unique.
    void AddProperty(const MOS_StringTemp& name, USI_Property* property);
    // The first property with exactly that name, else null.
    USI_Property* FindProperty(const MOS_StringTemp& name) const;
    int32_t GetNumOfProperties() const { return int32_t(m_Properties.size()); }
    USI_Property* GetProperty(int32_t index) const { return m_Properties[size_t(index)]; }
    // Deletes the first property of that name; an unknown name is a fatal stop with checks on.
    void RemoveProperty(const MOS_StringTemp& name);
    void RemoveAllProperties();
    void LoadProperties(DES_Section& section, USI_File* file);
    // The writer's result of the last property written (1 for an empty list).
    int32_t SaveProperties(DES_Writer& writer, USI_File* file);
    // For each source property: the first of this list with its name (appended as a new property of
    // its kind when there is none) takes its value.
    void AssignProperties(const USI_PropertyList& source);

private:
    std::vector<USI_Property*> m_Properties;
};

// Where a value of type T lives: an owner's field, or the property's own storage.
template <class T> class USI_Property::PropertyValue : public USI_Property
{
public:
    explicit PropertyValue(T* field) : m_Value(field ? field : &m_Storage) {}
    T& GetValue() const { return *m_Value; }

    T* m_Value;
    T m_Storage{};
};

template <class T, int N> class USI_Property::PropertyTemplate : public USI_Property::PropertyValue<T>
{
public:
    explicit PropertyTemplate(T* field = nullptr) : PropertyValue<T>(field) {}
    int32_t GetType() const override { return N; }
    // The value of a property of the same kind (a list: its properties); with checks off a value of
    // another type is not copied.
    void AssignData(const USI_Property& source) override
    {
        this->CheckAssign(source, "USI_Property<>::AssignData");
        const auto* from = dynamic_cast<const PropertyValue<T>*>(&source);
        if (!from) return;
        if constexpr (std::is_same_v<T, USI_PropertyList>)
            this->GetValue().AssignProperties(from->GetValue());
        else
            this->GetValue() = from->GetValue();
    }
};

class USI_Property::PropertyS32 : public USI_Property::PropertyTemplate<int32_t, 0>
{
    RTI_DECLARE_CLASS(PropertyS32)
public:
    explicit PropertyS32(int32_t* field = nullptr) : PropertyTemplate(field) {}
    void Load(DES_Section& section, USI_File* file) override;
    int32_t Save(DES_Writer& writer, USI_File* file) override;
};

class USI_Property::PropertyF32 : public USI_Property::PropertyTemplate<float, 1>
{
    RTI_DECLARE_CLASS(PropertyF32)
public:
    explicit PropertyF32(float* field = nullptr) : PropertyTemplate(field) {}
    void Load(DES_Section& section, USI_File* file) override;
    int32_t Save(DES_Writer& writer, USI_File* file) override;
};

class USI_Property::PropertyString : public USI_Property::PropertyTemplate<MOS_StringT<24, 1>, 2>
{
    RTI_DECLARE_CLASS(PropertyString)
public:
    explicit PropertyString(MOS_StringT<24, 1>* field = nullptr) : PropertyTemplate(field) {}
    void Load(DES_Section& section, USI_File* file) override;
    int32_t Save(DES_Writer& writer, USI_File* file) override;
    static PropertyString* DynamicCast(USI_Property* property);
};

class USI_Property::PropertyVector2 : public USI_Property::PropertyTemplate<MAT_Vector2, 3>
{
    RTI_DECLARE_CLASS(PropertyVector2)
public:
    explicit PropertyVector2(MAT_Vector2* field = nullptr) : PropertyTemplate(field) {}
    void Load(DES_Section& section, USI_File* file) override;
    int32_t Save(DES_Writer& writer, USI_File* file) override;
};

class USI_Property::PropertyVector3 : public USI_Property::PropertyTemplate<MAT_Vector3, 4>
{
    RTI_DECLARE_CLASS(PropertyVector3)
public:
    explicit PropertyVector3(MAT_Vector3* field = nullptr) : PropertyTemplate(field) {}
    void Load(DES_Section& section, USI_File* file) override;
    int32_t Save(DES_Writer& writer, USI_File* file) override;
};

class USI_Property::PropertyVector4 : public USI_Property::PropertyTemplate<MAT_Vector4, 5>
{
    RTI_DECLARE_CLASS(PropertyVector4)
public:
    explicit PropertyVector4(MAT_Vector4* field = nullptr) : PropertyTemplate(field) {}
    void Load(DES_Section& section, USI_File* file) override;
    int32_t Save(DES_Writer& writer, USI_File* file) override;
};

class USI_Property::PropertyRotation : public USI_Property::PropertyTemplate<USI_Rotation, 6>
{
    RTI_DECLARE_CLASS(PropertyRotation)
public:
    explicit PropertyRotation(USI_Rotation* field = nullptr) : PropertyTemplate(field) {}
    void Load(DES_Section& section, USI_File* file) override;
    int32_t Save(DES_Writer& writer, USI_File* file) override;
};

class USI_Property::PropertyColor : public USI_Property::PropertyTemplate<PIG_Color::RGBA_F32, 7>
{
    RTI_DECLARE_CLASS(PropertyColor)
public:
    explicit PropertyColor(PIG_Color::RGBA_F32* field = nullptr) : PropertyTemplate(field) {}
    void Load(DES_Section& section, USI_File* file) override;
    int32_t Save(DES_Writer& writer, USI_File* file) override;
};

// An index into the value list; layouts store the entry's text.
class USI_Property::PropertyEnum : public USI_Property::PropertyTemplate<int32_t, 8>
{
    RTI_DECLARE_CLASS(PropertyEnum)
public:
    using ValueList = CON_Array1D<MOS_StringT<24, 1>>;

    explicit PropertyEnum(int32_t* field = nullptr, const ValueList* values = nullptr);
    // Replaces the value list by a copy of the given one. With checks on an empty list, or a
    // current value outside the new list, is a fatal stop.
    void SetValueArray(const ValueList& values);
    const ValueList& GetValueArray() const { return m_Values; }

    // A text outside the list: the fatal stop with checks on, else the value -1.
    void Load(DES_Section& section, USI_File* file) override;
    // A value outside the list writes no item (a warning names the property).
    int32_t Save(DES_Writer& writer, USI_File* file) override;

protected:
    ValueList m_Values;
};

class USI_Property::PropertyPosition : public USI_Property::PropertyVector3
{
    RTI_DECLARE_CLASS(PropertyPosition)
public:
    explicit PropertyPosition(MAT_Vector3* field = nullptr) : PropertyVector3(field) {}
    int32_t GetType() const override { return TYPE_POSITION; }
};

class USI_Property::PropertyDirectory : public USI_Property::PropertyTemplate<MOS_FileName, 11>
{
    RTI_DECLARE_CLASS(PropertyDirectory)
public:
    explicit PropertyDirectory(MOS_FileName* field = nullptr) : PropertyTemplate(field) {}
    void Load(DES_Section& section, USI_File* file) override;
    int32_t Save(DES_Writer& writer, USI_File* file) override;
};

class USI_Property::PropertyFile : public USI_Property::PropertyDirectory
{
    RTI_DECLARE_CLASS(PropertyFile)
public:
    explicit PropertyFile(MOS_FileName* field = nullptr) : PropertyDirectory(field) {}
    int32_t GetType() const override { return TYPE_FILE; }

    // Offered when a file is chosen; only stored.
    MOS_StringT<24, 1> m_Filter{"All Files (*.*)"};
};

class USI_Property::PropertyTime : public USI_Property::PropertyF32
{
    RTI_DECLARE_CLASS(PropertyTime)
public:
    explicit PropertyTime(float* field = nullptr) : PropertyF32(field) {}
    int32_t GetType() const override { return TYPE_TIME; }
};

// An enumeration of "False" (0) and "True" (1).
class USI_Property::PropertyBool : public USI_Property::PropertyEnum
{
    RTI_DECLARE_CLASS(PropertyBool)
public:
    explicit PropertyBool(int32_t* field = nullptr);
    int32_t GetType() const override { return TYPE_BOOL; }
};

// A text of the layout's text resource, found by its ID; the layout stores only the ID.
class USI_Property::PropertyText : public USI_Property::PropertyString
{
    RTI_DECLARE_CLASS(PropertyText)
public:
    explicit PropertyText(MOS_StringT<24, 1>* field = nullptr) : PropertyString(field) {}
    int32_t GetType() const override { return TYPE_TEXT; }
    // Text, ID and comment; IsEnabled keeps its own value.
    void AssignData(const USI_Property& source) override;
    void Load(DES_Section& section, USI_File* file) override;
    int32_t Save(DES_Writer& writer, USI_File* file) override;
    static PropertyText* DynamicCast(USI_Property* property);

    int32_t m_IsEnabled = 1; // 0: the parent node handles the text
    int32_t m_TextID = 0;
    MOS_StringT<24, 1> m_Comment;
};

class USI_Property::PropertySublist : public USI_Property::PropertyTemplate<USI_PropertyList, 15>
{
    RTI_DECLARE_CLASS(PropertySublist)
public:
    explicit PropertySublist(USI_PropertyList* field = nullptr, int32_t uniform = 0)
        : PropertyTemplate(field), m_Uniform(uniform)
    {
    }
    void AssignData(const USI_Property& source) override;
    // A uniform list is sized to its stored count before its entries are read; a count above the
    // entries the section holds is cut to them with a warning.
    void Load(DES_Section& section, USI_File* file) override;
    int32_t Save(DES_Writer& writer, USI_File* file) override;
    // Builds count like entries; subclasses of uniform lists implement it (a fatal stop here with
    // checks on).
    virtual void ResizeUniformList(int32_t count);

    int32_t m_Uniform;
};
