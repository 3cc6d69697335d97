/*
 * Sorts ended face jobs by their runtime class: a succeeded job fires the event that matches its
 * class, and any non-null job, succeeded or not, is then marked for deletion.
 */
#include "asset/sga_face_executor.h"

#include "asset/kinds/sga_face_jobs.h"

#include <cfloat>

RTTI_DEFINE_CLASS(SGA_FaceExecutor, "SGA_FaceExecutor", MOS_Executor)

SGA_FaceExecutor::SGA_FaceExecutor(const MOS_StringT<24, 1>& name, int32_t maximumThreads, float idleSeconds)
    : MOS_Executor(name, FLAG_OWNS_JOBS, maximumThreads, idleSeconds, 0, FLT_MAX)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGA_FaceExecutor::~SGA_FaceExecutor()
{
    // The threads stop while the events and the override still exist; the base destructor runs
    // after both are gone.
    Executor_StopThreads();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGA_FaceExecutor::Executor_OnExecutableEnded(MOS_Executable::EXECUTABLE_RESULT result, MOS_Executable* job)
{
    if (!job) return;
    if (result == MOS_Executable::ER_SUCCEEDED)
    {
        if (RTTI_IsKindOf(job, SGA_FaceInstance::GetStaticClass()))
            FaceInstanceEvent.Event_Fire(static_cast<SGA_FaceInstance*>(job), result);
        else if (RTTI_IsKindOf(job, SGA_ElementInstance::GetStaticClass()))
            ElementInstanceEvent.Event_Fire(static_cast<SGA_ElementInstance*>(job), result);
    }
    Executor_SetDeleteWhenEnded(job, 1);
}
