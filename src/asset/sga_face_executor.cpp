#include "asset/sga_face_executor.h"

#include <cfloat>

RTTI_DEFINE_CLASS(SGA_FaceExecutor, "SGA_FaceExecutor", MOS_Executor)

SGA_FaceExecutor::SGA_FaceExecutor(const MOS_StringT<24, 1>& name, int32_t maximumThreads, float idleSeconds)
    : MOS_Executor(name, FLAG_OWNS_JOBS, maximumThreads, idleSeconds, 0, FLT_MAX)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGA_FaceExecutor::~SGA_FaceExecutor()
{
    Executor_StopThreads();
    GetStaticClass()->Class_DecreaseInstanceCount();
}
