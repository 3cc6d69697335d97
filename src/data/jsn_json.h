// JSON document model: a document (JSN_Json) is an object whose members are sections (objects),
// arrays and values. A container owns its children; every child knows the connector that holds
// it; deleting a node takes it out of its container; inserting a held node moves it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/con_list_dll.h"
#include "base/mos_file_name.h"
#include "data/jsn_text.h"
#include "runtime/rtti_node.h"

class JSN_Reader;
class JSN_Writer;
class JSN_Section;
struct MOS_FloatList;
class JSN_Array;
class JSN_Value;
class JSN_FileAccess;
class JSN_NodeArena;
class JSN_NameTable;

class JSN_Node
{
public:
    // A node lives on the heap, or in a chunk of a node arena when a read made it; either way
    // delete gives it back.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, JSN_NodeArena& arena);
    static void operator delete(void* object);
    static void operator delete(void* object, JSN_NodeArena& arena);

    enum
    {
        CONNECTOR_SIZE = 48
    };
    enum
    {
        TYPE_SECTION = 0,
        TYPE_ARRAY = 1,
        TYPE_VALUE = 2
    };

    // The link between a container and one child.
    class ConnectorBase
    {
    public:
        virtual const JSN_String& ConnectorBase_GetName() const = 0; // empty for array elements
        virtual int32_t ConnectorBase_GetIndex() const = 0;          // -1 for section members
        JSN_Node* Connector_GetOwner() const { return m_Owner; }
        JSN_Node* Connector_GetChild() const { return m_Child; }

    protected:
        ConnectorBase(JSN_Node* owner, JSN_Node* child) : m_Owner(owner), m_Child(child) {}
        ~ConnectorBase() = default;
        JSN_Node* m_Owner;
        JSN_Node* m_Child;
    };

    JSN_Node() = default;
    JSN_Node(const JSN_Node&) = delete;
    JSN_Node& operator=(const JSN_Node&) = delete;
    virtual ~JSN_Node(); // takes the node out of its container

    virtual int Node_GetType() const = 0;
    virtual int Node_Write(JSN_Writer& writer) const = 0;
    virtual int Node_Read(JSN_Reader& reader) = 0;
    virtual int Node_RemoveChild(JSN_Node* node);            // 1 when removed (not deleted)
    virtual int Node_CopyFrom(JSN_Node* other, int copy);    // copy 0 moves the other's children
    virtual JSN_Node* Node_Clone() const;                    // deep copy, caller owns
    virtual int Node_Merge(const JSN_Node* other, int mode); // modes 0, 1, 2
    virtual int Node_GetCount() const = 0;
    virtual JSN_Node* Node_GetChild(int32_t index) = 0;
    virtual const JSN_Node* Node_GetChildConst(int32_t index) const = 0;

    // Float lists under a member name of a section or an element index of an array
    // (mos_float_list.cpp). Reads: 1 not found, 2 unchanged, 3 changed. Writes: 2 written, 0 failed.
    int32_t Node_ReadFloatList(const MOS_StringTemp& key, const MOS_FloatList& list);
    int32_t Node_WriteFloatList(const MOS_StringTemp& key, const MOS_FloatList& list);
    int32_t Node_ReadColor3(const MOS_StringTemp& key, float* color);
    int32_t Node_ReadColor4(const MOS_StringTemp& key, float* color);
    int32_t Node_WriteColor3(const MOS_StringTemp& key, const float* color);
    int32_t Node_WriteColor4(const MOS_StringTemp& key, const float* color);

    ConnectorBase* Node_GetConnector() const { return m_Connector; }
    // Takes the node out of its container (nothing when detached).
    void Node_Detach();

    static JSN_Section* Node_AsSection(JSN_Node* node);
    static JSN_Array* Node_AsArray(JSN_Node* node);
    static JSN_Value* Node_AsValue(JSN_Node* node);
    static const JSN_Section* Node_AsSection(const JSN_Node* node);
    static const JSN_Array* Node_AsArray(const JSN_Node* node);
    static const JSN_Value* Node_AsValue(const JSN_Node* node);

private:
    friend class JSN_Section;
    friend class JSN_Array;
    void* Node_GetConnectorStorage() { return m_ConnectorStorage; }
    ConnectorBase* m_Connector = nullptr;
    alignas(void*) unsigned char m_ConnectorStorage[CONNECTOR_SIZE];
};

class JSN_Section : public JSN_Node
{
public:
    class Connector final : public ConnectorBase
    {
    public:
        const JSN_String& ConnectorBase_GetName() const override { return *Connector_GetNameString(); }
        int32_t ConnectorBase_GetIndex() const override { return -1; }
        Connector* Connector_GetNext() const { return m_Next; }

    private:
        friend class JSN_Section;
        friend class JSN_Json;
        friend class JSN_Reader;
        // A name of its own (a copy of the text).
        Connector(JSN_Section* owner, JSN_Node* child, JSN_View name);
        // A name of the read that made the child: shared with the other members of that read and
        // kept as long as the read's nodes are.
        Connector(JSN_Section* owner, JSN_Node* child, const JSN_String* shared)
            : ConnectorBase(owner, child), m_Name(reinterpret_cast<uintptr_t>(shared))
        {
        }
        ~Connector();
        const JSN_String* Connector_GetNameString() const
        {
            return reinterpret_cast<const JSN_String*>(m_Name & ~uintptr_t(1));
        }
        uintptr_t m_Name; // the name's string; bit 0 set when the connector owns it
        Connector* m_Previous = nullptr;
        Connector* m_Next = nullptr; // in the owner's member list
    };

    JSN_Section() = default;
    ~JSN_Section() override;

    int Node_GetType() const override { return TYPE_SECTION; }
    int Node_Write(JSN_Writer& writer) const override;
    int Node_Read(JSN_Reader& reader) override;
    int Node_RemoveChild(JSN_Node* node) override;
    int Node_CopyFrom(JSN_Node* other, int copy) override;
    JSN_Node* Node_Clone() const override;
    int Node_Merge(const JSN_Node* other, int mode) override;
    int Node_GetCount() const override { return m_Count; }
    JSN_Node* Node_GetChild(int32_t index) override;
    const JSN_Node* Node_GetChildConst(int32_t index) const override;

    // Sets the node under the name (replacing a member of that name, which is deleted, and moving
    // the node out of its container); the member goes last. Null for an empty name or null node.
    Connector* Section_SetMember(JSN_View name, JSN_Node* node);
    Connector* Section_FindMember(JSN_View name) const;
    JSN_Section* Section_GetSection(JSN_View name, int create);
    JSN_Value* Section_GetValue(JSN_View name, int create);
    JSN_Array* Section_LookupArray(JSN_View name, int create);
    JSN_Array* Section_GetArray(JSN_View name, int32_t capacity);
    int32_t Section_Clear();
    static JSN_Section* Section_GetSectionOr(JSN_Node* section, JSN_View name, JSN_Node* fallback);
    JSN_Node* Section_FindNumbered(JSN_View name, int32_t number, int plainName, JSN_Node* fallback) const;
    int64_t Section_GetInt(JSN_View name, int64_t fallback, int acceptBoolean) const;
    const JSN_String& Section_GetStringOrDefault(JSN_View name, const JSN_String& fallback) const;
    // A real member (or an integer member when acceptIntegers is set) as a float, else the fallback.
    float Section_GetFloat(JSN_View name, float fallback, int acceptIntegers) const;
    // Whether the member is an integer or a real.
    bool Section_HasNumber(JSN_View name) const;
    // 1 when the member exists and is a string, else 0.
    int Section_HasString(JSN_View name) const;
    // An integer member's 64 bits as unsigned (a bool as 0 or 1 when accepted), else the fallback.
    uint64_t Section_GetU64(JSN_View name, uint64_t fallback, int acceptBoolean) const;
    // A bool member (an integer not 0 counts as true when accepted), else the fallback.
    bool Section_GetBool(JSN_View name, bool fallback, int acceptIntegers) const;
    // Whether the member is an integer or a bool.
    bool Section_IsIntegerOrBool(JSN_View name) const;
    // Each makes the value member when missing (a member of another kind is replaced), sets its
    // value and kind, and returns the section.
    JSN_Section& Section_SetBool(JSN_View name, bool value);
    JSN_Section& Section_SetReal(JSN_View name, double value);
    JSN_Section& Section_SetInteger(JSN_View name, int64_t value);
    JSN_Section& Section_SetString(JSN_View name, JSN_View value);
    // Appends the object as JSON text; 1.
    int Section_WriteText(JSN_Writer& writer) const;

    Connector* Section_GetFirst() const { return m_First; }

    enum
    {
        INDEX_FROM = 32 // members from which a read looks names up through a hash index
    };

protected:
    // Appends without looking for a member of the same name (the caller knows there is none).
    Connector* Section_AppendMember(JSN_View name, JSN_Node* node);
    // Moves every member of the other section to the end of this one, in order.
    void Section_TakeMembers(JSN_Section& other);

private:
    friend class JSN_Reader;
    void Section_Unlink(Connector* connector);
    Connector* Section_Link(Connector* connector); // appends a new connector
    Connector* m_First = nullptr;
    Connector* m_Last = nullptr;
    int32_t m_Count = 0;
};

class JSN_Array : public JSN_Node
{
public:
    class Connector final : public ConnectorBase
    {
    public:
        const JSN_String& ConnectorBase_GetName() const override { return JSN_GetEmptyString(); }
        int32_t ConnectorBase_GetIndex() const override { return m_Index; }

    private:
        friend class JSN_Array;
        Connector(JSN_Array* owner, JSN_Node* child, int32_t index)
            : ConnectorBase(owner, child), m_Index(index)
        {
        }
        int32_t m_Index;
    };

    JSN_Array() = default;
    ~JSN_Array() override;

    int Node_GetType() const override { return TYPE_ARRAY; }
    int Node_Write(JSN_Writer& writer) const override;
    int Node_Read(JSN_Reader& reader) override;
    int Node_RemoveChild(JSN_Node* node) override;
    int Node_CopyFrom(JSN_Node* other, int copy) override;
    JSN_Node* Node_Clone() const override;
    int Node_Merge(const JSN_Node* other, int mode) override;
    int Node_GetCount() const override { return static_cast<int>(m_Slots.size()); }
    JSN_Node* Node_GetChild(int32_t index) override { return Array_GetNode(index); }
    const JSN_Node* Node_GetChildConst(int32_t index) const override { return Array_GetNode(index); }

    // Stores the node at the index (deleting the node there, growing the array when shorter; the
    // other elements stay). Null for a negative index or a null node.
    Connector* Array_SetAt(int32_t index, JSN_Node* node);
    JSN_Node* Array_GetNode(int32_t index) const;
    JSN_Section* Array_GetSection(int32_t index);
    JSN_Array* Array_GetArray(int32_t index, int create);
    JSN_Value* Array_GetValue(int32_t index, int create);
    JSN_Array* Array_Resize(int32_t count);
    JSN_Array* Array_Reserve(int32_t capacity);
    int32_t Array_GetFloats(float* output, int32_t maximum) const;
    // The element as a float when it is a real (or an integer when acceptIntegers is set); else
    // the fallback, also for a missing element.
    float Array_GetFloat(int32_t index, float fallback, int acceptIntegers) const;
    int32_t Array_SetFloats(const float* values, int32_t count);
    JSN_Value* Array_FindString(JSN_View text, int ignoreCase) const;

private:
    friend class JSN_Reader;
    // The element slots: a count and room for more, in a block made as nodes are (in a read's
    // chunk or on the heap) and given back the same way.
    class Slots
    {
    public:
        Slots() = default;
        Slots(const Slots&) = delete;
        Slots& operator=(const Slots&) = delete;
        ~Slots();
        size_t size() const { return static_cast<size_t>(m_Count); }
        Connector*& operator[](size_t index) { return m_Data[index]; }
        Connector* operator[](size_t index) const { return m_Data[index]; }
        Connector* const* begin() const { return m_Data; }
        Connector* const* end() const { return m_Data + m_Count; }
        void push_back(Connector* c)
        {
            if (m_Count == m_Capacity) Slots_Grow(m_Capacity ? size_t(m_Capacity) * 2 : 4, nullptr);
            m_Data[m_Count++] = c;
        }
        void reserve(size_t capacity)
        {
            if (capacity > static_cast<size_t>(m_Capacity)) Slots_Grow(capacity, nullptr);
        }
        // Room for the capacity taken from the read's chunk (the read's arrays are made at their size).
        void Slots_ReserveIn(size_t capacity, JSN_NodeArena& arena)
        {
            if (capacity > static_cast<size_t>(m_Capacity)) Slots_Grow(capacity, &arena);
        }
        // Cuts to count, or grows to count with null slots.
        void resize(size_t count);

    private:
        void Slots_Grow(size_t capacity, JSN_NodeArena* arena); // room for exactly capacity slots
        Connector** m_Data = nullptr;
        uint32_t m_Count = 0;
        uint32_t m_Capacity = 0;
    };
    void Array_Append(JSN_Node* node); // node must be detached
    Slots m_Slots;                     // size is the element count; a slot may be null
};

class JSN_Value : public JSN_Node
{
public:
    enum
    {
        KIND_STRING = 0,
        KIND_INTEGER = 1,
        KIND_BOOLEAN = 2,
        KIND_NUMBER = 3,
        KIND_NULL = 4,
        KIND_NONE = 5
    };

    // Process-wide pool of shared strings, so that getters can return defaults by reference.
    class StringReferences
    {
    public:
        static const JSN_String& StringReferences_Get(JSN_View text);
    };

    JSN_Value() = default;
    ~JSN_Value() override;

    int Node_GetType() const override { return TYPE_VALUE; }
    int Node_Write(JSN_Writer& writer) const override;
    int Node_Read(JSN_Reader& reader) override;
    JSN_Node* Node_Clone() const override;
    int Node_Merge(const JSN_Node* other, int mode) override;
    int Node_GetCount() const override { return 0; }
    JSN_Node* Node_GetChild(int32_t) override { return nullptr; }
    const JSN_Node* Node_GetChildConst(int32_t) const override { return nullptr; }

    void Value_Clear();
    void Value_SetString(JSN_View text);
    void Value_SetInteger(int64_t value);
    void Value_SetBoolean(bool value);
    void Value_SetNumber(double value);
    void Value_SetFloat(float value) { Value_SetNumber(value); }
    void Value_SetNull();
    void Value_CopyFrom(const JSN_Value& other);

    int32_t Value_GetKind() const { return m_Kind; }
    // A bool, or an integer when allowed.
    bool Value_IsBool(int allowInteger) const
    {
        return m_Kind == KIND_BOOLEAN || (allowInteger && m_Kind == KIND_INTEGER);
    }
    int64_t Value_GetInteger() const { return m_Integer; }
    double Value_GetNumber() const { return m_Number; }
    int32_t Value_GetFlag() const { return m_Flag; }
    // The string when the kind is 0, else the pooled copy of the fallback.
    const JSN_String& Value_GetString(const JSN_String& fallback) const;
    const JSN_String* Value_GetStringPointer() const { return m_Kind == KIND_STRING ? m_String : nullptr; }

    int Value_ReadAsString(JSN_Reader& reader);
    int Value_ReadBool(JSN_Reader& reader);
    int Value_ReadInteger(JSN_Reader& reader);

private:
    friend class JSN_Reader;
    void Value_FreeString()
    {
        if (m_String) Value_ReleaseString();
    }
    void Value_ReleaseString();
    // Room for a string right after the object: a read gives it to the values it reads as strings.
    void* Value_GetStringRoom() { return reinterpret_cast<unsigned char*>(this) + sizeof(JSN_Value); }
    int8_t m_Kind = KIND_NONE;
    uint8_t m_HasStringRoom = 0;
    int32_t m_Flag = 0;
    int64_t m_Integer = 0;
    double m_Number = 0.0;
    JSN_String* m_String = nullptr; // in the string room when there is one, else on the heap
};

// The chunks a read makes its nodes in, one after another, so that making a node is a step
// through memory. A chunk goes back to the heap once the arena has moved on from it and its last
// node is deleted (from any thread).
class JSN_NodeArena
{
public:
    JSN_NodeArena() = default;
    ~JSN_NodeArena();
    JSN_NodeArena(const JSN_NodeArena&) = delete;
    JSN_NodeArena& operator=(const JSN_NodeArena&) = delete;

    // Room for a node of size bytes after its header.
    void* NodeArena_Alloc(std::size_t size);
    // The string of a member name of this read: one per distinct name, kept as long as a chunk of
    // the read is.
    const JSN_String* NodeArena_Intern(JSN_View name);

    struct Chunk; // a chunk's header

private:
    void NodeArena_Release();
    JSN_NameTable* m_Names = nullptr;
    Chunk* m_Chunk = nullptr;
    unsigned char* m_Next = nullptr;
    unsigned char* m_End = nullptr;
    int64_t m_Made = 0; // nodes made in the current chunk
};

// A JSON document: a managed object whose section base is the root object.
class JSN_Json : public RTTI_Node, public JSN_Section
{
    RTTI_DECLARE_CLASS(JSN_Json)

public:
    // A document is a plain heap object, like every managed object.
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* object) { ::operator delete(object); }

    JSN_Json();
    ~JSN_Json() override;

    // The text the document was last read from with the keep flag, or null.
    const JSN_String* Json_GetSourceText() const { return m_SourceText; }

    int Json_Read(JSN_Reader& reader, int keep);
    // Texts from outside (web replies, messages): no include pass.
    int Json_ReadFromString(JSN_View text, int keep);
    // A file through the file layer; includes 1 only for the program's own description files
    // (pack or install folder), whose "#include" directives are then expanded.
    int Json_ReadFromFile(const MOS_FileName& fileName, int keep, JSN_FileAccess& files, int includes);
    // A stored data block: envelope, then character count, width and characters.
    int Json_ReadFromData(JSN_Bytes& data, int inPlace, JSN_FileAccess& files);
    static JSN_Json* Json_CreateFromString(JSN_View text);
    JSN_Json* Json_MergeFromString(JSN_View text, int mode);

    int Json_WriteText(JSN_String& output, int compact) const;
    JSN_String Json_WriteToString(int compact) const;
    int Json_WriteToFile(const MOS_FileName& fileName, int compact, int wide, JSN_FileAccess& files) const;

private:
    int Json_ReadText(const char16_t* text, int32_t length);
    void Json_FreeSourceText();
    JSN_String* m_SourceText = nullptr;
};
