// The face executor: the worker pool of the face pictures' colouring and composition jobs, owned by
// the asset loader, which updates it from its heart-beat; ended jobs report there, on the main
// thread.
#pragma once

#include "platform/mos_executor.h"
#include "runtime/evs_event.h"

#include <cstdint>

class SGA_ElementInstance;
class SGA_FaceInstance;

namespace EVS_Tag
{
struct ElementInstanceEvent;
struct FaceInstanceEvent;
} // namespace EVS_Tag

class SGA_FaceExecutor : public MOS_Executor
{
    RTTI_DECLARE_CLASS(SGA_FaceExecutor)

public:
    // Left out of the frame step's updates: its owner calls its update.
    SGA_FaceExecutor(const MOS_StringT<24, 1>& name, int32_t maximumThreads, float idleSeconds);
    ~SGA_FaceExecutor() override;

    // A colouring or composition job that succeeded fires its event; every ended job is deleted.
    void Executor_OnExecutableEnded(MOS_Executable::EXECUTABLE_RESULT result, MOS_Executable* job) override;

    EVS_Event2<SGA_ElementInstance*, MOS_Executable::EXECUTABLE_RESULT, SGA_FaceExecutor,
               EVS_Tag::ElementInstanceEvent>
        ElementInstanceEvent;
    EVS_Event2<SGA_FaceInstance*, MOS_Executable::EXECUTABLE_RESULT, SGA_FaceExecutor, EVS_Tag::FaceInstanceEvent>
        FaceInstanceEvent;
};
