/*
 * Turns animation files into evenly spaced key poses per bone and answers the pose of one bone at
 * a given phase. A DES load takes the file's keys as they are, while a binary read samples
 * rotation, position and scale curves and stores the results as keys. A completed load refreshes
 * the summary of longest duration and equal frame counts. Binding to a skeleton then builds a
 * table from bone index to track, matched by name, which pose lookups go through. That table holds
 * raw pointers into the track list, so load before binding and do not resize the list while the
 * table is in use.
 */
#include "render/mesh/kin_tree_data_by_index.h"

#include "data/des_file.h"
#include "files/mos_file.h"
#include "render/mesh/kin_data_source.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/msh_byte_stream.h"
#include "runtime/int_quaternion_track.h"
#include "runtime/int_vector_track.h"

#include <cmath>

RTTI_DEFINE_CLASS(KIN_Tree_Animation, "KIN_Tree_Animation", RTTI_Node)
RTTI_DEFINE_CLASS(KIN_Tree_DataByIndex, "KIN_Tree_DataByIndex", KIN_Tree_Animation)

namespace
{
constexpr float kFrame = 0.016666668f; // 1/60 s
constexpr uint16_t kBakedVersion = 259;
// Longest track accepted from a file: one hour.
constexpr float kMaxDuration = 3600.0f;
// Smallest track record: rotation mode and three track headers without keys.
constexpr uint32_t kMinTrackRecord = 4 + 3 * 24;

// Errors found inside a single track are logged here too, since KIN_Node_DataByIndex declares no
// RTTI class of its own.
void LogError(const char* method, const char16_t* text)
{
    KIN_Tree_DataByIndex::GetStaticClass()->Class_Log(RTTI_Class::LOG_ERROR, method, text);
}
} // namespace

// ---- one track ----

bool KIN_Node_DataByIndex::Node_LoadFromDES(DES_Section& section)
{
    m_Name.clear();
    DES_String name;
    if (section.Section_GetString(u"N", name, 0)) m_Name = DES_View(name);
    const int32_t count = section.Section_GetNumOfIndexedSections(u"SV");
    m_Keys.assign(static_cast<size_t>(count), MAT_Pose());
    float first = 0.0f, last = 0.0f;
    for (int32_t j = 0; j < count; ++j)
    {
        DES_Section key;
        section.Section_GetIndexedSection(u"SV", j, key, 0);
        float time = 0.0f;
        if (!key.Section_GetF32(u"T", time, 0)) return false;
        if (j == 0) first = time;
        last = time;
        m_Keys[j].Pose_ReadFromDES(key, 1);
    }
    // Key times only supply the length; playback treats the keys as evenly spaced. Keys at 0.5,
    // 0.6 and 0.8 give a duration of about 0.3 and a last frame of 2. Without keys the last frame
    // is -1, which Animation_GetBonePose never uses because it tests for empty keys first.
    m_Duration = count ? last - first : 0.0f;
    m_LastFrame = count - 1;
    return true;
}

// Records up to version 257 carry no name, so m_Name stays empty for them. After a false return
// the track may be partly filled; Animation_Read drops it.
bool KIN_Node_DataByIndex::Node_Read(MOS_ReadStream& stream, int32_t version, int32_t halfRate)
{
    const char* method = "KIN_Node_DataByIndex::Node_Read";
    m_Name.clear();
    if (version > 257 && !MSH_ReadString(stream, m_Name)) return false;
    INT_QuaternionTrack rotation;
    INT_VectorTrack position, scale;
    if (!rotation.Track_Read(stream) || !position.Track_Read(stream) || !scale.Track_Read(stream))
        return false;
    rotation.m_Mode = 4;

    // The position curve alone sets the length; rotation and scale are sampled over the same span.
    const float d = position.m_TimeScale * position.m_Span;
    // The negated range test also rejects NaN, which fails both comparisons. The upper limit
    // bounds the key count as well, at roughly 216000 for one hour.
    if (!(d >= 0.0f && d <= kMaxDuration))
    {
        LogError(method, u"track duration negative, not a number or too long");
        return false;
    }
    // Snaps the length to whole frames. With d = 0.066, d / kFrame is about 3.96 and rounds to 4,
    // so m_Duration is about 0.0667, n becomes 5 and m_LastFrame 4.
    m_Duration = std::floor(d / kFrame + 0.5f) * kFrame;
    int32_t n = 1 - static_cast<int32_t>(std::trunc(m_Duration / -kFrame));
    // Two keys replace the per-frame ones here, while m_Duration keeps the full length.
    if (rotation.m_Constant && position.m_Constant) n = 2;
    m_LastFrame = n - 1;

    int32_t hints[3] = {0, 0, 0};
    auto sample = [&](float t)
    {
        MAT_Pose pose;
        pose.Pose_Set(position.Track_Evaluate(t, 1.0f, hints[0]), rotation.Track_Evaluate(t, 1.0f, hints[1]),
                      scale.Track_Evaluate(t, 1.0f, hints[2]));
        return pose;
    };
    if (!halfRate)
    {
        m_Flags &= ~kHalfRate;
        m_Keys.assign(static_cast<size_t>(n), MAT_Pose());
        // Samples are spread over the unrounded d, so the last one falls on the end of the curves.
        // With n = 1 the loop below does not run, which avoids dividing by zero.
        m_Keys[0] = sample(0.0f);
        for (int32_t i = 1; i < n; ++i)
            m_Keys[i] = sample(d * static_cast<float>(i) / static_cast<float>(n - 1));
        return true;
    }
    m_Flags |= kHalfRate;
    const int32_t f = n / 2;
    // For n = 5, f is 2 and l is 3: the keys are sampled at 0, d / 2 and d and stand for frames 0,
    // 2 and 4.
    const int32_t l = f + n % 2;
    m_Keys.assign(static_cast<size_t>(f + 1), MAT_Pose());
    m_Keys[0] = sample(0.0f);
    for (int32_t i = 1; i < l; ++i) m_Keys[i] = sample(d * static_cast<float>(i) / static_cast<float>(l - 1));
    if (n % 2 == 0) m_Keys[f].Pose_Interpolate(m_Keys[f - 1], sample(d), 2.0f);
    return true;
}

// Stores the resampled keys, not the curves that Node_Read parses, so the two layouts differ after
// the name.
void KIN_Node_DataByIndex::Node_Write(MOS_WriteStream& stream, int32_t) const
{
    MSH_WriteString(stream, m_Name);
    stream.File_WriteBytes(&m_Duration, 4);
    const uint32_t count = static_cast<uint32_t>(m_Keys.size());
    stream.File_WriteBytes(&count, 4);
    for (const MAT_Pose& key : m_Keys) key.Pose_WriteBinary(stream);
}

void KIN_Node_DataByIndex::Node_Convert(const KIN_Conversion& conversion)
{
    const KIN_ConversionBone* entry = conversion.Conversion_FindBone(m_Name);
    // A bone without a conversion entry keeps its keys unchanged.
    if (!entry) return;
    for (MAT_Pose& key : m_Keys) entry->ConversionBone_Apply(key);
}

// ---- animation ----

KIN_Tree_Animation::KIN_Tree_Animation(int32_t halfRate) : m_HalfRate(halfRate ? 1u : 0u)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

KIN_Tree_Animation::~KIN_Tree_Animation()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// The default succeeds without doing anything, even for null; the override in KIN_Tree_DataByIndex
// returns false for null.
bool KIN_Tree_Animation::Animation_Convert(const KIN_Conversion*)
{
    return true;
}

KIN_Tree_DataByIndex::KIN_Tree_DataByIndex(int32_t halfRate) : KIN_Tree_Animation(halfRate)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

KIN_Tree_DataByIndex::~KIN_Tree_DataByIndex()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

bool KIN_Tree_DataByIndex::Animation_LoadFromDES(const std::u16string& fileName)
{
    const char* method = "KIN_Tree_DataByIndex::Animation_LoadFromDES";
    // Old tracks go before the file is opened, so a failed load leaves none, and the summary
    // update on each exit brings the duration back to 0.
    m_Tracks.clear();
    DES_File file;
    DES_Section root, animation;
    if (!file.Load(DES_Temp(fileName), &root, 0, 0) || !root.Section_IsValid())
    {
        LogError(method, u"file could not be opened");
        Animation_UpdateSummary();
        return false;
    }
    if (!root.Section_FindSection(u"Animation", animation, 0))
    {
        LogError(method, u"section \"Animation\" missing");
        Animation_UpdateSummary();
        return false;
    }
    const int32_t count = animation.Section_GetNumOfIndexedSections(u"B");
    m_Tracks.assign(static_cast<size_t>(count), KIN_Node_DataByIndex());
    for (int32_t i = 0; i < count; ++i)
    {
        DES_Section section;
        animation.Section_GetIndexedSection(u"B", i, section, 0);
        if (!m_Tracks[i].Node_LoadFromDES(section))
        {
            LogError(method, u"key without time \"T\"");
            m_Tracks.clear();
            Animation_UpdateSummary();
            return false;
        }
    }
    Animation_UpdateSummary();
    return true;
}

bool KIN_Tree_DataByIndex::Animation_Read(MOS_ReadStream& stream)
{
    const char* method = "KIN_Tree_DataByIndex::Animation_Read";
    uint16_t version = 0;
    int32_t count = 0;
    if (!stream.File_ReadBytes(&version, 2) || !stream.File_ReadBytes(&count, 4)) return false;
    if (version < 257)
    {
        LogError(method, u"version without track data");
        return false;
    }
    // Checking the count against the smallest possible records stops a corrupt count from causing
    // a huge allocation. A record takes at least 76 bytes, or 80 with the length field of a name;
    // the 64-bit product cannot overflow.
    const uint64_t minimum = kMinTrackRecord + (version > 257 ? 4 : 0);
    if (count < 0 || static_cast<uint64_t>(count) * minimum > stream.File_GetBytesLeft())
    {
        LogError(method, u"track count negative or beyond the data");
        return false;
    }
    m_Tracks.assign(static_cast<size_t>(count), KIN_Node_DataByIndex());
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i)
        if (!m_Tracks[i].Node_Read(stream, version, static_cast<int32_t>(m_HalfRate)))
        {
            // Tracks before the malformed one are kept and summarized, although the result is
            // false.
            m_Tracks.resize(static_cast<size_t>(i));
            ok = false;
        }
    Animation_UpdateSummary();
    return ok;
}

bool KIN_Tree_DataByIndex::Animation_LoadBinary(const std::u16string& fileName)
{
    std::vector<uint8_t> bytes;
    if (!MOS_File::File_ReadContent(MOS_MakeFileName(DES_Temp(fileName)), bytes, 0))
    {
        LogError("KIN_Tree_DataByIndex::Animation_LoadBinary", u"file could not be opened");
        return false;
    }
    MSH_ByteReadStream stream(bytes.data(), bytes.size());
    const bool ok = Animation_Read(stream);
    // A failed byte stream stays failed, so this also catches a read error that the parsing did
    // not report.
    return ok && !stream.Stream_HasFailed();
}

void KIN_Tree_DataByIndex::Animation_Write(MOS_WriteStream& stream) const
{
    stream.File_WriteBytes(&kBakedVersion, 2);
    const uint32_t count = static_cast<uint32_t>(m_Tracks.size());
    stream.File_WriteBytes(&count, 4);
    for (const KIN_Node_DataByIndex& track : m_Tracks) track.Node_Write(stream, kBakedVersion);
}

bool KIN_Tree_DataByIndex::Animation_SaveBinary(const std::u16string& fileName) const
{
    MSH_ByteWriteStream stream;
    Animation_Write(stream);
    MOS_File file;
    if (!file.File_OpenForWrite(MOS_MakeFileName(DES_Temp(fileName)), MOS_FileBase::FLAG_BINARY))
        return false;
    uint32_t written = 0;
    const bool ok = file.File_Write(stream.m_Bytes.data(), uint32_t(stream.m_Bytes.size()), &written) &&
                    written == stream.m_Bytes.size();
    // File_Close comes first so that the file is closed even after a failed or short write.
    return file.File_Close() && ok;
}

// Changes the keys in place, so a second call applies the conversion again.
bool KIN_Tree_DataByIndex::Animation_Convert(const KIN_Conversion* conversion)
{
    if (!conversion) return false;
    for (KIN_Node_DataByIndex& track : m_Tracks) track.Node_Convert(*conversion);
    return true;
}

void KIN_Tree_DataByIndex::Animation_UpdateSummary()
{
    m_Duration = 0.0f;
    // Stays true when there are no tracks, so an empty animation gets kSameLastFrame.
    bool same = true;
    for (const KIN_Node_DataByIndex& track : m_Tracks)
    {
        if (track.m_Duration > m_Duration) m_Duration = track.m_Duration;
        same = same && track.m_LastFrame == m_Tracks[0].m_LastFrame;
    }
    m_Flags = same ? (m_Flags | kSameLastFrame) : (m_Flags & ~kSameLastFrame);
}

bool KIN_Tree_DataByIndex::Animation_BindSkeleton(KIN_Tree_DataStatic* skeleton)
{
    if (skeleton && skeleton == m_Skeleton.Get() &&
        m_BoneMap.size() == static_cast<size_t>(skeleton->DataStatic_GetBoneCount()))
        return true;
    // For a null skeleton the old m_Skeleton reference remains, but the empty map makes
    // Animation_GetBonePose return false.
    m_BoneMap.clear();
    if (!skeleton) return false;
    m_Skeleton = skeleton;
    m_BoneMap.assign(static_cast<size_t>(skeleton->DataStatic_GetBoneCount()), nullptr);
    for (const KIN_Node_DataByIndex& track : m_Tracks)
    {
        const int32_t i = skeleton->DataStatic_FindBone(track.m_Name, 0);
        // Names must match in case. If several tracks name the same bone, the last one wins; bones
        // without a track stay null.
        if (i >= 0 && i < static_cast<int32_t>(m_BoneMap.size())) m_BoneMap[i] = &track;
    }
    return true;
}

bool KIN_Tree_DataByIndex::Animation_GetBonePose(float phase, KIN_Node& node) const
{
    KIN_Tree_DataStatic* skeleton = m_Skeleton.Get();
    if (!skeleton || node.m_BoneIndex < 0 || node.m_BoneIndex >= static_cast<int32_t>(m_BoneMap.size()))
        return false;
    const KIN_Node_DataByIndex* track = m_BoneMap[node.m_BoneIndex];
    if (!track || track->m_Keys.empty())
    {
        // A bone without keys takes its bind pose. The index is tested against the skeleton again
        // because the map was sized when it was bound.
        if (node.m_BoneIndex < skeleton->DataStatic_GetBoneCount())
            node.Pose_Assign(skeleton->m_Bones[node.m_BoneIndex]);
        return true;
    }
    // The nearest 60 Hz frame, kept within the track.
    const float f = static_cast<float>(track->m_LastFrame) * phase + 0.499f;
    // Phase 0.5 with last frame 4 gives 2.499, so frame 2; phase 1 gives 4.499, which is limited
    // to 4. A negative or NaN value selects frame 0.
    int32_t frame = f >= 0.0f ? static_cast<int32_t>(std::min(f, static_cast<float>(track->m_LastFrame))) : 0;
    const int32_t last = static_cast<int32_t>(track->m_Keys.size()) - 1;
    if (track->m_Flags & KIN_Node_DataByIndex::kHalfRate)
    {
        // Key k stands for frame 2k. Frame 3 gives k = 1 and blends keys 1 and 2 halfway, while
        // frame 4 takes key 2 directly.
        const int32_t k = std::min(frame / 2, last);
        if (frame % 2 && k + 1 <= last)
            node.Pose_Interpolate(track->m_Keys[k], track->m_Keys[k + 1], 0.5f);
        else
            node.Pose_Assign(track->m_Keys[k]);
    }
    else
        node.Pose_Assign(track->m_Keys[std::min(frame, last)]);
    return true;
}
