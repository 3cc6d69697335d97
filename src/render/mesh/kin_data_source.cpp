#include "render/mesh/kin_data_source.h"

#include "platform/os_time.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/kin_tree_data_by_index.h"

#include <cmath>

RTTI_DEFINE_CLASS(KIN_DataSource, "KIN_DataSource", RTTI_Node)
RTTI_DEFINE_CLASS(KIN_DataSource_Animation, "KIN_DataSource_Animation", KIN_DataSource)
RTTI_DEFINE_CLASS(KIN_DataSource_TimeBlender, "KIN_DataSource_TimeBlender", KIN_DataSource)

namespace
{
constexpr double kTinyPeriod = 1.7763568394002505e-15; // 2^-49

// trunc(x) as a 64-bit integer; 0 for values that are not finite or out of range.
int64_t TruncToInt64(double x)
{
    if (!(std::fabs(x) < 9.0e18)) return 0;
    return static_cast<int64_t>(std::trunc(x));
}
} // namespace

KIN_DataSource::KIN_DataSource()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

KIN_DataSource::~KIN_DataSource()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

bool KIN_DataSource::DataSource_Update(KIN_Tree_DataStatic*)
{
    return false;
}

// ---- animation playback ----

KIN_DataSource_Animation::KIN_DataSource_Animation()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

KIN_DataSource_Animation::~KIN_DataSource_Animation()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void KIN_DataSource_Animation::DataSource_Start(KIN_Tree_DataByIndex* animation, int64_t elapsed,
                                                float startPhase, float speed, bool loop, bool restartNow)
{
    m_Current = nullptr;
    m_Animation = nullptr;
    m_UpdateCount = 0;
    m_Animation = animation;
    m_PlayFlags = loop ? (m_PlayFlags | kLoop) : (m_PlayFlags & ~kLoop);
    if (m_Animation)
    {
        m_PeriodSeconds = static_cast<double>(m_Animation->m_Duration / speed);
        m_PeriodMilliseconds = TruncToInt64(m_PeriodSeconds * 1000.0);
        m_TimeOffset = m_PeriodMilliseconds != 0 ? -(elapsed % m_PeriodMilliseconds) : 0;
    }
    else
    {
        m_PeriodSeconds = 1.0;
        m_PeriodMilliseconds = 1000;
        m_TimeOffset = -(elapsed % 1000);
    }
    if (std::fabs(startPhase) > MAT_kZero)
    {
        m_TimeOffset -= TruncToInt64(static_cast<double>(m_PeriodMilliseconds) * startPhase);
        if (!loop) m_TimeOffset -= m_PeriodMilliseconds;
    }
    m_ClockFlags |= kRestartClock;
    if (restartNow || m_TimeOffset != 0)
    {
        m_ClockFlags &= ~kRestartClock;
        m_StartTime = OS_GetServerTime();
    }
}

bool KIN_DataSource_Animation::DataSource_Animation_IsCycleDone() const
{
    if (!m_Animation) return false;
    // A clock still waiting for its first update has not started.
    if (m_ClockFlags & kRestartClock) return false;
    return OS_GetServerTime() - m_StartTime >= m_PeriodMilliseconds;
}

bool KIN_DataSource_Animation::DataSource_Update(KIN_Tree_DataStatic* skeleton)
{
    KIN_Tree_DataByIndex* animation = m_Animation.Get();
    if (!animation || !animation->Animation_BindSkeleton(skeleton)) return false;
    m_Current = animation;
    ++m_UpdateCount;
    m_TimeScaleSum = m_UpdateCount == 1 ? m_TimeScale : m_TimeScaleSum + m_TimeScale;
    const int64_t now = OS_GetServerTime();
    if (m_ClockFlags & kRestartClock)
    {
        m_ClockFlags &= ~kRestartClock;
        m_StartTime = now;
    }
    const float scaled = static_cast<float>(now - (m_StartTime + m_TimeOffset)) * m_TimeScaleSum /
                         static_cast<float>(m_UpdateCount);
    const int64_t elapsed = TruncToInt64(scaled);
    if (elapsed <= 0)
        m_Phase = 0.0f;
    else
    {
        const double h = std::fabs(m_PeriodSeconds) <= kTinyPeriod
                             ? 0.0
                             : static_cast<double>(elapsed) / (m_PeriodSeconds * 1000.0);
        m_Phase =
            static_cast<float>((m_PlayFlags & kLoop) ? std::fmod(h, 1.0) : std::min(std::max(h, 0.0), 1.0));
    }
    return true;
}

bool KIN_DataSource_Animation::DataSource_GetPose(KIN_Node& node)
{
    return m_Current && m_Current->Animation_GetBonePose(m_Phase, node);
}

// ---- cross-fade ----

KIN_DataSource_TimeBlender::KIN_DataSource_TimeBlender()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

KIN_DataSource_TimeBlender::~KIN_DataSource_TimeBlender()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void KIN_DataSource_TimeBlender::DataSource_SetTarget(KIN_DataSource* source, float fadeSeconds)
{
    KIN_DataSource* from = source ? m_To.Get() : nullptr;
    m_From = from;
    m_To = source;
    m_FadeTime = TruncToInt64(static_cast<double>(fadeSeconds) * 1000.0);
    if (!m_From || m_FadeTime == 0)
    {
        m_From = nullptr;
        m_State = 1;
        m_Weight = 1.0f;
    }
    else
    {
        m_State = 0;
        m_Weight = 0.0f;
    }
    m_ClockFlags |= kRestartClock;
}

bool KIN_DataSource_TimeBlender::DataSource_Update(KIN_Tree_DataStatic* skeleton)
{
    const int64_t now = OS_GetServerTime();
    if (m_State <= 0)
    {
        if (m_ClockFlags & kRestartClock)
        {
            m_ClockFlags &= ~kRestartClock;
            m_StartTime = now;
        }
        const int64_t e = now - m_StartTime;
        if (e < m_FadeTime)
        {
            KIN_DataSource* from = m_From.Get();
            KIN_DataSource* to = m_To.Get();
            if (from && to && from->DataSource_Update(skeleton) && to->DataSource_Update(skeleton))
            {
                float t = static_cast<float>(e) / static_cast<float>(m_FadeTime);
                t = std::min(std::max(t, 0.0f), 1.0f);
                m_Weight = 3.0f * t * t - 2.0f * t * t * t;
            }
            else
                m_State = -1;
        }
        else
            m_State = m_To && m_To->DataSource_Update(skeleton) ? 1 : -1;
    }
    else
        m_State = m_To && m_To->DataSource_Update(skeleton) ? m_State + 1 : -1;
    return m_State >= 0;
}

bool KIN_DataSource_TimeBlender::DataSource_GetPose(KIN_Node& node)
{
    if (m_State < 0) return false;
    if (m_State > 0) return m_To && m_To->DataSource_GetPose(node);
    KIN_Node first(node.m_BoneIndex), second(node.m_BoneIndex);
    first.m_Static = second.m_Static = node.m_Static;
    if (!m_From || !m_From->DataSource_GetPose(first) || !m_To || !m_To->DataSource_GetPose(second))
        return false;
    node.Pose_Interpolate(first, second, m_Weight);
    return true;
}

// ---- body conversion ----

void KIN_ConversionBone::ConversionBone_Set(const std::u16string& name, const MAT_Pose& a, const MAT_Pose& b,
                                            const KIN_ConversionBone* parent)
{
    m_Parent = parent;
    m_Name = name;
    MAT_Pose delta = a.Pose_CombineInverse(b);
    delta.Pose_Set(delta.Pose_GetPosition(), delta.Pose_GetRotation(), MAT_Vector3{1.0f, 1.0f, 1.0f});
    m_Delta = delta;
    m_FirstBody = parent ? parent->m_FirstBody.Pose_Combine(a) : a;
    m_SecondBody = parent ? parent->m_SecondBody.Pose_Combine(b) : b;
    m_Relative = m_FirstBody.Pose_CombineInverse(m_SecondBody);
}

void KIN_ConversionBone::ConversionBone_Apply(MAT_Pose& key) const
{
    key.Pose_CombineInPlace(m_Delta);
    if (m_Parent)
        key.Pose_Set(MAT_Scale(key.Pose_GetPosition(), m_Parent->m_Relative.Pose_GetScale()),
                     key.Pose_GetRotation(), key.Pose_GetScale());
}

void KIN_Conversion::Conversion_Build(const KIN_Tree_DataStatic& skeleton, const KIN_Tree_DataByIndex& first,
                                      const KIN_Tree_DataByIndex& second)
{
    const int32_t n = skeleton.DataStatic_GetBoneCount();
    m_Bones.assign(static_cast<size_t>(n), KIN_ConversionBone());
    auto find = [](const KIN_Tree_DataByIndex& animation,
                   const std::u16string& name) -> const KIN_Node_DataByIndex*
    {
        for (const KIN_Node_DataByIndex& track : animation.m_Tracks)
            if (track.m_Name == name) return &track;
        return nullptr;
    };
    for (int32_t i = 0; i < n; ++i)
    {
        const std::u16string& name = skeleton.m_Bones[i].m_Name;
        const KIN_Node_DataByIndex* a = find(first, name);
        const KIN_Node_DataByIndex* b = find(second, name);
        if (!a || !b) continue;
        const int32_t p = skeleton.m_Bones[i].m_ParentIndex;
        m_Bones[i].ConversionBone_Set(name, a->m_Keys.empty() ? MAT_Pose::GetStaticDefault() : a->m_Keys[0],
                                      b->m_Keys.empty() ? MAT_Pose::GetStaticDefault() : b->m_Keys[0],
                                      p >= 0 && p < n ? &m_Bones[p] : nullptr);
    }
}

const KIN_ConversionBone* KIN_Conversion::Conversion_FindBone(const std::u16string& name) const
{
    for (const KIN_ConversionBone& bone : m_Bones)
        if (bone.m_Name == name) return &bone;
    return nullptr;
}
