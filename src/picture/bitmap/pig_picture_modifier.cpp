/*
 * Hands picture sequences to the base executor's job queue and passes each ended job on to the
 * listeners of an event, and implements the operator that shrinks a picture into a maximum size.
 * The newest modifier registers itself in a shared static reference. The clamp operator leaves the
 * scaling to PIG_SaveBitmapFitted, and its clone makes the same choice between pixel size and
 * factors.
 */
#include "picture/bitmap/pig_picture_modifier.h"

#include "base/mos_static.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture_sequence.h"

#include <cfloat>
#include <cmath>

RTTI_DEFINE_CLASS(PIG_PictureModifier, "PIG_PictureModifier", MOS_Executor)

PIG_PictureModifier::PIG_PictureModifier(const MOS_StringT<24, 1>& name, int32_t maximumThreads,
                                         float idleTimeout)
    : MOS_Executor(name, FLAG_OWNS_JOBS, maximumThreads, idleTimeout, 0, FLT_MAX)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    RTTI_Reference<PIG_PictureModifier>& current = GetStaticReference();
    // A second instance is only logged: it still replaces the first in the reference.
    if (current && current.Get() != this)
    {
        GetStaticClass()->Class_LogIfEnabled(RTTI_Class::LOG_ERROR,
                                             "PIG_PictureModifier::PIG_PictureModifier",
                                             u"only one instance of modifier allowed");
    }
    current.Reference_Assign(this);
}

PIG_PictureModifier::~PIG_PictureModifier()
{
    // Must happen here, since PictureSequenceEnded is destroyed before the base destructor runs.
    Executor_StopThreads();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

RTTI_Reference<PIG_PictureModifier>& PIG_PictureModifier::GetStaticReference()
{
    static MOS_Static::Node<RTTI_Reference<PIG_PictureModifier>, 1> node;
    return *node.Node_GetInstance();
}

MOS_Executable::Identifier PIG_PictureModifier::PictureModifier_Run(PIG_PictureSequence* sequence,
                                                                    int option1, int option2)
{
    return Executor_ExecutableRun(sequence, 0, option1, option2, 0.0f);
}

void PIG_PictureModifier::Executor_OnExecutableEnded(MOS_Executable::EXECUTABLE_RESULT result,
                                                     MOS_Executable* job)
{
    // A job of another class is still reported, with a null sequence, so listeners must check the
    // pointer.
    const PIG_PictureSequence* sequence = RTTI_IsKindOf(job, PIG_PictureSequence::GetStaticClass())
                                              ? static_cast<const PIG_PictureSequence*>(job)
                                              : nullptr;
    PictureSequenceEnded.Event_Fire(result, sequence);
}

int32_t PIG_PictureOperatorClamp::PictureOperator_Apply(PIG_Bitmap32& source, PIG_Bitmap32& destination)
{
    PIG_Point maximum = m_Maximum;
    // One zero side is enough to switch to the factors. A 101x50 source with factors of 0.5 gets
    // the maximum 51x25: 50.5 rounds up.
    if (maximum.x == 0 || maximum.y == 0)
    {
        if (m_RelativeX * m_RelativeY <= 0.0f) return 2;
        maximum = {int32_t(std::floor(float(source.Bitmap_GetWidth()) * m_RelativeX + 0.5f)),
                   int32_t(std::floor(float(source.Bitmap_GetHeight()) * m_RelativeY + 0.5f))};
    }
    return PIG_SaveBitmapFitted(source, MOS_FileName(), maximum, &destination, 80) ? 1 : 2;
}

PIG_PictureOperator* PIG_PictureOperatorClamp::PictureOperator_Clone() const
{
    // Widened so that two large sides cannot overflow. The factors are dropped because
    // PictureOperator_Apply ignores them when both sides are set.
    if (int64_t(m_Maximum.x) * int64_t(m_Maximum.y) != 0) return new PIG_PictureOperatorClamp(m_Maximum);
    if (m_RelativeX * m_RelativeY > 0.0f)
        return new PIG_PictureOperatorClamp({0, 0}, m_RelativeX, m_RelativeY);
    return nullptr;
}
