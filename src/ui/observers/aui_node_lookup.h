// Small lookups that the observers share: a typed node found by name below a node, a prefix test
// on names, and the whole decimal number that ends a name. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "ui/usi_node.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The node of that name (the node itself, then its descendants) when it is a T, else null.
template <class T> T* AUI_FindNode(USI_Node* from, const MOS_StringTemp& name)
{
    return from ? T::DynamicCast(from->FindNodeByName(name)) : nullptr;
}

// A width or height fitted to a text: cut to a whole number (clamped to the int range), then an odd
// value grows by one away from zero.
inline int32_t AUI_EvenWhole(float value)
{
    const int32_t whole = int32_t(std::clamp(std::trunc(value), -1e9f, 1e9f));
    return whole + whole % 2;
}

// Whether the text begins with the prefix (case-sensitive).
inline bool AUI_BeginsWith(const MOS_StringTemp& text, const MOS_StringTemp& prefix)
{
    return text.m_Length >= prefix.m_Length &&
           MOS_StringTemp(text.m_Text, prefix.m_Length).StringTemp_IsEqual(prefix);
}

// The decimal number of the digits that end the name ("Item-10" gives 10); -1 when the name ends
// in no digit or the number does not fit an int.
int32_t AUI_TrailingNumber(const MOS_StringTemp& name);
