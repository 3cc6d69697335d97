// Animation data: per-bone tracks of evenly spaced key poses at 60 Hz (or every second frame), read
// from binary track files (resampled at load) or DES files, and written in the baked binary form.
#pragma once

#include "runtime/mat_pose.h"
#include "runtime/rtti_node.h"

#include <string>
#include <vector>

class DES_Section;
class KIN_Conversion;
class KIN_Node;
class KIN_Tree_DataStatic;
class MOS_ReadStream;
class MOS_WriteStream;

class KIN_Node_DataByIndex
{
public:
    static constexpr uint32_t kHalfRate = 1u;

    virtual ~KIN_Node_DataByIndex() = default;
    KIN_Node_DataByIndex() = default;
    KIN_Node_DataByIndex(const KIN_Node_DataByIndex&) = default;
    KIN_Node_DataByIndex& operator=(const KIN_Node_DataByIndex&) = default;

    // False when a key has no time "T".
    bool Node_LoadFromDES(DES_Section& section);
    // False when the stream fails or a track record is malformed.
    bool Node_Read(MOS_ReadStream& stream, int32_t version, int32_t halfRate);
    void Node_Write(MOS_WriteStream& stream, int32_t version) const;
    void Node_Convert(const KIN_Conversion& conversion);

    uint32_t m_Flags = 0;
    std::u16string m_Name;
    std::vector<MAT_Pose> m_Keys;
    int32_t m_LastFrame = 0;
    float m_Duration = 1.0f;
};

class KIN_Tree_Animation : public RTTI_Node
{
    RTTI_DECLARE_CLASS(KIN_Tree_Animation)

public:
    explicit KIN_Tree_Animation(int32_t halfRate);
    ~KIN_Tree_Animation() override;

    virtual bool Animation_LoadFromDES(const std::u16string& fileName) = 0;
    virtual bool Animation_Read(MOS_ReadStream& stream) = 0;
    virtual bool Animation_LoadBinary(const std::u16string& fileName) = 0;
    virtual void Animation_Write(MOS_WriteStream& stream) const = 0;
    virtual bool Animation_SaveBinary(const std::u16string& fileName) const = 0;
    virtual bool Animation_Convert(const KIN_Conversion* conversion);

    uint32_t m_HalfRate;
    float m_Duration = 0.0f;
    std::u16string m_Name;
};

class KIN_Tree_DataByIndex : public KIN_Tree_Animation
{
    RTTI_DECLARE_CLASS(KIN_Tree_DataByIndex)

public:
    static constexpr uint32_t kSameLastFrame = 1u;

    explicit KIN_Tree_DataByIndex(int32_t halfRate = 0);
    ~KIN_Tree_DataByIndex() override;
    KIN_Tree_DataByIndex(const KIN_Tree_DataByIndex&) = delete;
    KIN_Tree_DataByIndex& operator=(const KIN_Tree_DataByIndex&) = delete;

    // False (logged) when the file cannot be loaded, has no section "Animation" or a key without "T".
    bool Animation_LoadFromDES(const std::u16string& fileName) override;
    // The track form. The answer is the stream's state: false after a read error or malformed data.
    bool Animation_Read(MOS_ReadStream& stream) override;
    bool Animation_LoadBinary(const std::u16string& fileName) override;
    void Animation_Write(MOS_WriteStream& stream) const override;
    bool Animation_SaveBinary(const std::u16string& fileName) const override;
    bool Animation_Convert(const KIN_Conversion* conversion) override;
    void Animation_UpdateSummary();

    bool Animation_BindSkeleton(KIN_Tree_DataStatic* skeleton);
    bool Animation_GetBonePose(float phase, KIN_Node& node) const;

    uint32_t m_Flags = 0;
    std::vector<KIN_Node_DataByIndex> m_Tracks;
    RTTI_Reference<KIN_Tree_DataStatic> m_Skeleton;
    std::vector<const KIN_Node_DataByIndex*> m_BoneMap;
};
