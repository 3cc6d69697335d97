// The picture modifier, the executor that runs picture sequences on worker threads and reports each
// finished one, and the clamp operator that fits a picture into a maximum size.
#pragma once

#include "picture/bitmap/pig_picture_operator.h"
#include "picture/pig_bitmap.h"
#include "platform/mos_executor.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class PIG_PictureSequence;

namespace PIG_PictureModifierTag
{
struct PictureSequenceEnded;
}

class PIG_PictureModifier : public MOS_Executor
{
    RTTI_DECLARE_CLASS(PIG_PictureModifier)

public:
    // Not stepped per frame: its owner calls Executor_Update, where finished sequences are reported.
    PIG_PictureModifier(const MOS_StringT<24, 1>& name, int32_t maximumThreads, float idleTimeout);
    ~PIG_PictureModifier() override;

    // The current modifier; empty once it is deleted.
    static RTTI_Reference<PIG_PictureModifier>& GetStaticReference();

    // Queues the sequence to start at once; the options are the executor's use-thread and
    // delete-when-ended flags.
    MOS_Executable::Identifier PictureModifier_Run(PIG_PictureSequence* sequence, int option1, int option2);

    void Executor_OnExecutableEnded(MOS_Executable::EXECUTABLE_RESULT result, MOS_Executable* job) override;

    EVS_Event2<const MOS_Executable::EXECUTABLE_RESULT, const PIG_PictureSequence*, PIG_PictureModifier,
               PIG_PictureModifierTag::PictureSequenceEnded>
        PictureSequenceEnded;
};

// Fits a picture into a maximum size in pixels, or into factors of its own size, never enlarging it.
class PIG_PictureOperatorClamp : public PIG_PictureOperator
{
public:
    explicit PIG_PictureOperatorClamp(PIG_Point maximum, float relativeX = 0.0f, float relativeY = 0.0f)
        : m_Maximum(maximum), m_RelativeX(relativeX), m_RelativeY(relativeY)
    {
    }

    // 1 done, 2 failed.
    int32_t PictureOperator_Apply(PIG_Bitmap32& source, PIG_Bitmap32& destination) override;
    // None for a clamp with neither a pixel size nor positive factors.
    PIG_PictureOperator* PictureOperator_Clone() const override;

    PIG_Point m_Maximum;
    float m_RelativeX;
    float m_RelativeY;
};
