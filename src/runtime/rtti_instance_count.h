// Counting the live instances of a class in its class record: a class T with a record
// (RTTI_DECLARE_CLASS) names RTTI_InstanceCount<T> among its bases in place of increasing the
// count in each of its constructors and decreasing it in its destructor. The count goes up before
// T's members are built and down after they are gone. Any thread.
#pragma once

#include "runtime/rtti_class.h"

template <class T> class RTTI_InstanceCount
{
protected:
    RTTI_InstanceCount() { T::GetStaticClass()->Class_IncreaseInstanceCount(); }
    RTTI_InstanceCount(const RTTI_InstanceCount&) : RTTI_InstanceCount() {}
    RTTI_InstanceCount& operator=(const RTTI_InstanceCount&) = default;
    ~RTTI_InstanceCount() { T::GetStaticClass()->Class_DecreaseInstanceCount(); }
};
