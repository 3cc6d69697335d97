// The float 0 as a shared static: a default that callers may hand out by reference.
#pragma once

const float& MOS_GetZeroFloat();
