// The plain layout fields a node class adds to its base, listed once by the class (Fields): each row
// names the property, its kind and the member that holds it. The list defines the properties, copies
// the fields into a clone and reads or writes them in the compiled archive, all in the list's order.
// USI_NodeWithFields gives a class those three overrides; fields of other kinds (enumerations,
// files, sublists) stay with their class's own code. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "files/rti_archive.h"
#include "ui/usi_node.h"
#include "ui/usi_property.h"

#include <cstdint>
#include <span>

enum class USI_FieldKind : uint8_t
{
    S32,     // int32_t, a number property
    BOOL,    // int32_t, a check box property
    F32,     // float
    STRING,  // a plain string
    TEXT,    // a localized text: the archive holds its ID, and a clone keeps the ID
    VECTOR2, // two floats
    VECTOR3, // three floats
};

template <class Node> struct USI_Field
{
    using String = MOS_StringT<24, 1>;

    constexpr USI_Field(const char16_t* name, int32_t Node::*member, USI_FieldKind kind = USI_FieldKind::S32)
        : name(name), kind(kind), number(member)
    {
    }
    constexpr USI_Field(const char16_t* name, float Node::*member) : name(name), kind(USI_FieldKind::F32), real(member)
    {
    }
    constexpr USI_Field(const char16_t* name, String Node::*member, USI_FieldKind kind = USI_FieldKind::STRING)
        : name(name), kind(kind), string(member)
    {
    }
    constexpr USI_Field(const char16_t* name, MAT_Vector2 Node::*member)
        : name(name), kind(USI_FieldKind::VECTOR2), vector2(member)
    {
    }
    constexpr USI_Field(const char16_t* name, MAT_Vector3 Node::*member)
        : name(name), kind(USI_FieldKind::VECTOR3), vector3(member)
    {
    }

    const char16_t* name;
    USI_FieldKind kind;
    int32_t Node::*number = nullptr;
    float Node::*real = nullptr;
    String Node::*string = nullptr;
    MAT_Vector2 Node::*vector2 = nullptr;
    MAT_Vector3 Node::*vector3 = nullptr;
};

template <class Node> using USI_Fields = std::span<const USI_Field<Node>>;

// Adds a property bound to each field.
template <class Node> void USI_DefineFields(Node& node, USI_PropertyList& list, USI_Fields<Node> fields)
{
    for (const USI_Field<Node>& field : fields)
    {
        USI_Property* property = nullptr;
        switch (field.kind)
        {
        case USI_FieldKind::S32: property = new USI_Property::PropertyS32(&(node.*field.number)); break;
        case USI_FieldKind::BOOL: property = new USI_Property::PropertyBool(&(node.*field.number)); break;
        case USI_FieldKind::F32: property = new USI_Property::PropertyF32(&(node.*field.real)); break;
        case USI_FieldKind::STRING: property = new USI_Property::PropertyString(&(node.*field.string)); break;
        case USI_FieldKind::TEXT: property = new USI_Property::PropertyText(&(node.*field.string)); break;
        case USI_FieldKind::VECTOR2: property = new USI_Property::PropertyVector2(&(node.*field.vector2)); break;
        case USI_FieldKind::VECTOR3: property = new USI_Property::PropertyVector3(&(node.*field.vector3)); break;
        }
        list.AddProperty(field.name, property);
    }
}

// Copies every field of from onto clone; a text with its property's ID and comment.
template <class Node> void USI_CopyFields(Node& from, Node& clone, USI_Fields<Node> fields)
{
    for (const USI_Field<Node>& field : fields)
        switch (field.kind)
        {
        case USI_FieldKind::S32:
        case USI_FieldKind::BOOL: clone.*field.number = from.*field.number; break;
        case USI_FieldKind::F32: clone.*field.real = from.*field.real; break;
        case USI_FieldKind::STRING: clone.*field.string = from.*field.string; break;
        case USI_FieldKind::TEXT: from.CloneText(&clone, field.name, clone.*field.string, from.*field.string); break;
        case USI_FieldKind::VECTOR2: clone.*field.vector2 = from.*field.vector2; break;
        case USI_FieldKind::VECTOR3: clone.*field.vector3 = from.*field.vector3; break;
        }
}

// Reads or writes every field in the archive.
template <class Node> void USI_SerializeFields(Node& node, RTI_Archive& archive, USI_Fields<Node> fields)
{
    for (const USI_Field<Node>& field : fields)
        switch (field.kind)
        {
        case USI_FieldKind::S32:
        case USI_FieldKind::BOOL: archive.Archive_SerializeInt(&(node.*field.number)); break;
        case USI_FieldKind::F32: archive.Archive_SerializeFloat(&(node.*field.real)); break;
        case USI_FieldKind::STRING: archive.Archive_SerializeString(node.*field.string); break;
        case USI_FieldKind::TEXT: node.SerializeTextID(archive, field.name, node.*field.string); break;
        case USI_FieldKind::VECTOR2: archive.Archive_Serialize8(&(node.*field.vector2)); break;
        case USI_FieldKind::VECTOR3: archive.Archive_Serialize12(&(node.*field.vector3)); break;
        }
}

// Base with the properties, the clone and the record of Node's fields (Node::Fields()) after the
// base's own. A class that copies more into its clone calls USI_CloneNode<FieldsBase>.
template <class Node, class Base> class USI_NodeWithFields : public Base
{
public:
    using FieldsBase = USI_NodeWithFields;

    void DefineProperties(USI_PropertyList& list) override
    {
        Base::DefineProperties(list);
        USI_DefineFields(Self(), list, Node::Fields());
    }
    USI_Node* Clone() override
    {
        return USI_CloneNode<Base>(&Self(), [this](Node* clone) { USI_CopyFields(Self(), *clone, Node::Fields()); });
    }
    void RTI_Serialize(RTI_Archive& archive) override
    {
        Base::RTI_Serialize(archive);
        USI_SerializeFields(Self(), archive, Node::Fields());
    }

private:
    Node& Self() { return static_cast<Node&>(*this); }
};
