// Base of the picture operators that a picture sequence applies one after the other.
#pragma once

#include "base/con_list_dll.h"
#include "picture/pig_bitmap.h"

#include <cstdint>

class PIG_PictureOperator
{
public:
    PIG_PictureOperator() : m_Node(this) {}
    PIG_PictureOperator(const PIG_PictureOperator&) : m_Node(this) {}
    PIG_PictureOperator& operator=(const PIG_PictureOperator&) = delete;
    // The node's destructor unlinks the operator from its list.
    virtual ~PIG_PictureOperator() = default;
    // 1 success; the base does nothing.
    virtual int32_t PictureOperator_Apply(PIG_Bitmap32& /*source*/, PIG_Bitmap32& /*destination*/)
    {
        return 1;
    }
    // A new operator equal to this one, or none.
    virtual PIG_PictureOperator* PictureOperator_Clone() const { return new PIG_PictureOperator(); }

    CON_ListDLL<PIG_PictureOperator>::Node m_Node;
};
