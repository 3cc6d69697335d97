// The float and integer 0 as shared statics: defaults that callers may hand out by reference.
#pragma once

#include <cstdint>

const float& MOS_GetZeroFloat();
const int32_t& MOS_GetZeroInt();
