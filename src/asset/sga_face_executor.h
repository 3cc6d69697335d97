// The face executor: the worker pool of the face pictures' colouring and composition jobs, owned by
// the asset loader, which updates it from its heart-beat; ended jobs report there, on the main
// thread.
#pragma once

#include "platform/mos_executor.h"

#include <cstdint>

class SGA_FaceExecutor : public MOS_Executor
{
    RTTI_DECLARE_CLASS(SGA_FaceExecutor)

public:
    // Left out of the frame step's updates: its owner calls its update.
    SGA_FaceExecutor(const MOS_StringT<24, 1>& name, int32_t maximumThreads, float idleSeconds);
    ~SGA_FaceExecutor() override;
};
