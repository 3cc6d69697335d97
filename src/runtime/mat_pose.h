// The placement of a bone: position, normalised rotation and per-axis scale, p -> R(scale * p) + position,
// optionally with an owned coordinate system that caches the same placement.
#pragma once

#include "base/mat_coordinate_system.h"
#include "runtime/con_enum_by_string.h"

class MOS_ReadStream;
class MOS_WriteStream;

class MAT_Pose
{
public:
    // The DES tags of a pose.
    struct POSE_DES_TAG : MOS_StaticEnum<POSE_DES_TAG, 5>
    {
        enum ITEM
        {
            P,   // position
            R,   // rotation as angles about x, y and z
            Rre, // rotation, real part
            Rim, // rotation, vector part
            S    // scale
        };
        using Table = CON_EnumByString<ITEM, 5>;
        static Table* GetStaticEnumByString();
        static MOS_StringTemp GetText(ITEM item)
        {
            return MOS_StringTemp(
                GetStaticEnumByString()->EnumByString_GetString(static_cast<uint32_t>(item)));
        }
    };

    static constexpr uint32_t kBinarySize = 44;

    // Mode 0: no owned coordinate system; mode 2: owns an identity coordinate system.
    explicit MAT_Pose(int32_t mode = 0);
    // Copies position, rotation and scale; owns no coordinate system.
    MAT_Pose(const MAT_Pose& other);
    MAT_Pose& operator=(const MAT_Pose& other)
    {
        Pose_Assign(other);
        return *this;
    }
    virtual ~MAT_Pose();

    const MAT_Vector3& Pose_GetPosition() const { return m_Position; }
    const MAT_Quaternion& Pose_GetRotation() const { return m_Rotation; }
    const MAT_Vector3& Pose_GetScale() const { return m_Scale; }
    bool Pose_HasCoordinateSystem() const { return m_CoordinateSystem != nullptr; }
    int32_t Pose_GetRecomputeFlag() const { return m_Recompute; }
    // The owned system as it stands (axes possibly stale); null without one.
    const MAT_CoordinateSystem* Pose_PeekCoordinateSystem() const { return m_CoordinateSystem; }

    void Pose_Set(const MAT_Vector3& newPosition, const MAT_Quaternion& newRotation,
                  const MAT_Vector3& newScale);
    void Pose_Assign(const MAT_Pose& q);
    void Pose_SetFromCoordinateSystem(const MAT_CoordinateSystem& s);
    // The placement as origin and axes; brings the owned system up to date.
    void Pose_GetCoordinateSystem(MAT_CoordinateSystem* out);
    // Parent (this) times child.
    MAT_Pose Pose_Combine(const MAT_Pose& child) const;
    void Pose_CombineInPlace(const MAT_Pose& child);
    // The inverse of this pose combined with c.
    MAT_Pose Pose_CombineInverse(const MAT_Pose& c) const;
    void Pose_Interpolate(const MAT_Pose& a, const MAT_Pose& b, float t);

    // The 44-byte record; false (pose unchanged) when the stream has too few bytes or has failed.
    bool Pose_ReadBinary(MOS_ReadStream& stream);
    bool Pose_WriteBinary(MOS_WriteStream& stream) const;

    // Reads the tags through the section's getters (DES_Section: Section_GetVector3 (name, three floats,
    // must-exist) and Section_GetF32 (name, float, must-exist)); missing items and missing components come
    // from the default pose when useDefault is set, else from this pose.
    template <class Section> void Pose_ReadFromDES(Section& section, int32_t useDefault)
    {
        const MAT_Pose& base = useDefault ? GetStaticDefault() : *this;
        MAT_Vector3 newPosition = base.m_Position;
        MAT_Quaternion newRotation = base.m_Rotation;
        MAT_Vector3 newScale = base.m_Scale;
        MAT_Vector3 angles{0.0f, 0.0f, 0.0f};
        section.Section_GetVector3(POSE_DES_TAG::GetText(POSE_DES_TAG::P), &newPosition.x, 0);
        if (section.Section_GetVector3(POSE_DES_TAG::GetText(POSE_DES_TAG::R), &angles.x, 0))
            newRotation = MAT_Quaternion::Quaternion_SetFromAngleVector(angles);
        else
        {
            section.Section_GetF32(POSE_DES_TAG::GetText(POSE_DES_TAG::Rre), newRotation.w, 0);
            section.Section_GetVector3(POSE_DES_TAG::GetText(POSE_DES_TAG::Rim), &newRotation.x, 0);
        }
        section.Section_GetVector3(POSE_DES_TAG::GetText(POSE_DES_TAG::S), &newScale.x, 0);
        Pose_Set(newPosition, newRotation, newScale);
    }

    // Mode 2: position 0, identity rotation, scale 1, owning an identity system.
    static const MAT_Pose& GetStaticDefault();

private:
    void SetPosition(const MAT_Vector3& p);
    void SetRotation(const MAT_Quaternion& q);
    void SetScale(const MAT_Vector3& s);

    int32_t m_Recompute = 1;
    MAT_CoordinateSystem* m_CoordinateSystem = nullptr;
    MAT_Vector3 m_Position{0.0f, 0.0f, 0.0f};
    MAT_Quaternion m_Rotation{0.0f, 0.0f, 0.0f, 1.0f};
    MAT_Vector3 m_Scale{1.0f, 1.0f, 1.0f};
};
