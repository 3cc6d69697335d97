// Shared steps of the presence data nodes: nodes made from the data base's templates, deletion
// through the data factory at the end of the frame, children found by name and class, decimal
// names and the warnings of the record classes. Main thread only.
#pragma once

#include "data/dab_node.h"

#include <cstdint>

class DAB_Factory;

// The factory that made the node (the owner of the node list it is in); null for a node made
// without one.
DAB_Factory* SGD_GetFactory(const DAB_Node* node);

// Detaches the node at once and deletes it (and its subtree) through its factory at the frame's
// garbage collection; a node made without a factory is only detached.
void SGD_DeleteNode(DAB_Node* node);
// Deletes every child of the node the same way; the node stays.
void SGD_DeleteChildren(DAB_Node* node);

// A new, unattached copy of the template at the path (for instance "data.template.user"), made
// through the data base of the context node's factory and named by the name; null when the
// context has no factory or data base, or the path does not name exactly one template.
DAB_Node* SGD_CreateFromTemplate(const DAB_Node* context, const MOS_StringTemp& templatePath,
                                 const MOS_StringTemp& name);

// The same, kept only when the copy is of the class T (or derives from it); a copy of another
// class is deleted and null returned.
template <class T>
T* SGD_CreateFromTemplate(const DAB_Node* context, const MOS_StringTemp& templatePath, const MOS_StringTemp& name)
{
    DAB_Node* node = SGD_CreateFromTemplate(context, templatePath, name);
    if (RTTI_IsKindOf(node, T::GetStaticClass())) return static_cast<T*>(node);
    if (node) SGD_DeleteNode(node);
    return nullptr;
}

// The direct child of that exact name when it is of the class T (or derives from it); else null.
template <class T> T* SGD_FindChild(const DAB_Node* parent, const MOS_StringTemp& name)
{
    DAB_Node* child = parent && name.m_Length > 0 ? parent->Node_GetChild(name, 0) : nullptr;
    return RTTI_IsKindOf(child, T::GetStaticClass()) ? static_cast<T*>(child) : nullptr;
}

// Calls the function for each direct child of the class T (or derived from it), in attach order;
// nothing for a null parent.
template <class T, class F> void SGD_ForEachChildOf(const DAB_Node* parent, F&& function)
{
    for (int32_t i = 0; parent && i < parent->Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = parent->Node_GetChildAt(i);
        if (RTTI_IsKindOf(child, T::GetStaticClass())) function(static_cast<T*>(child));
    }
}

// The first direct child of the class T (or derived from it) that the test accepts; null when none
// does or the parent is null.
template <class T, class F> T* SGD_FindChildOf(const DAB_Node* parent, F&& test)
{
    for (int32_t i = 0; parent && i < parent->Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = parent->Node_GetChildAt(i);
        if (RTTI_IsKindOf(child, T::GetStaticClass()) && test(static_cast<T*>(child)))
            return static_cast<T*>(child);
    }
    return nullptr;
}

// The decimal text of the number: the names of id and counter nodes.
DAB_Text SGD_Decimal(int64_t value);

// A warning line "Class::Method() - text" under the class.
void SGD_LogWarning(RTTI_Class* cls, const char* method, const MOS_StringTemp& text);
