// Pose data sources for skeleton instances: animation playback on the server clock and the timed
// cross-fade between two sources; and the body conversion of animation key poses.
#pragma once

#include "runtime/mat_pose.h"
#include "runtime/rtti_node.h"

#include <string>
#include <vector>

class KIN_Node;
class KIN_Tree_DataByIndex;
class KIN_Tree_DataStatic;

class KIN_DataSource : public RTTI_Node
{
    RTTI_DECLARE_CLASS(KIN_DataSource)

public:
    static constexpr uint32_t kRestartClock = 1u;

    KIN_DataSource();
    ~KIN_DataSource() override;
    KIN_DataSource(const KIN_DataSource&) = delete;
    KIN_DataSource& operator=(const KIN_DataSource&) = delete;

    // Prepares this frame; true when the source can give poses.
    virtual bool DataSource_Update(KIN_Tree_DataStatic* skeleton);
    // Writes the node's local pose; true when it did.
    virtual bool DataSource_GetPose(KIN_Node& node) = 0;

    uint32_t m_ClockFlags = 0;
    int64_t m_StartTime = 0;
    int64_t m_TimeOffset = 0;
};

class KIN_DataSource_Animation : public KIN_DataSource
{
    RTTI_DECLARE_CLASS(KIN_DataSource_Animation)

public:
    static constexpr uint32_t kLoop = 1u;

    KIN_DataSource_Animation();
    ~KIN_DataSource_Animation() override;

    void DataSource_Start(KIN_Tree_DataByIndex* animation, int64_t elapsed, float startPhase, float speed,
                          bool loop, bool restartNow);
    // False without an animation; else true once one cycle (the animation's length divided by the
    // speed) has passed on the server clock since the source started.
    bool DataSource_Animation_IsCycleDone() const;
    bool DataSource_Update(KIN_Tree_DataStatic* skeleton) override;
    bool DataSource_GetPose(KIN_Node& node) override;

    uint32_t m_PlayFlags = 0;
    KIN_Tree_DataByIndex* m_Current = nullptr;
    RTTI_Reference<KIN_Tree_DataByIndex> m_Animation;
    double m_PeriodSeconds = 1.0;
    float m_Phase = 0.0f;
    int64_t m_PeriodMilliseconds = 1000;
    float m_TimeScale = 1.0f;
    float m_TimeScaleSum = 0.0f;
    int32_t m_UpdateCount = 0;
};

class KIN_DataSource_TimeBlender : public KIN_DataSource
{
    RTTI_DECLARE_CLASS(KIN_DataSource_TimeBlender)

public:
    KIN_DataSource_TimeBlender();
    ~KIN_DataSource_TimeBlender() override;

    void DataSource_SetTarget(KIN_DataSource* source, float fadeSeconds);
    bool DataSource_Update(KIN_Tree_DataStatic* skeleton) override;
    bool DataSource_GetPose(KIN_Node& node) override;

    uint32_t m_Flags = 0;
    RTTI_Reference<KIN_DataSource> m_From;
    RTTI_Reference<KIN_DataSource> m_To;
    int64_t m_FadeTime = 1;
    int32_t m_State = -1;
    float m_Weight = 0.0f;
};

class KIN_ConversionBone
{
public:
    void ConversionBone_Set(const std::u16string& name, const MAT_Pose& a, const MAT_Pose& b,
                            const KIN_ConversionBone* parent);
    void ConversionBone_Apply(MAT_Pose& key) const;

    const KIN_ConversionBone* m_Parent = nullptr;
    std::u16string m_Name;
    MAT_Pose m_Delta;
    MAT_Pose m_FirstBody;
    MAT_Pose m_SecondBody;
    MAT_Pose m_Relative;
};

class KIN_Conversion
{
public:
    void Conversion_Build(const KIN_Tree_DataStatic& skeleton, const KIN_Tree_DataByIndex& first,
                          const KIN_Tree_DataByIndex& second);
    const KIN_ConversionBone* Conversion_FindBone(const std::u16string& name) const;

    std::vector<KIN_ConversionBone> m_Bones;
};
