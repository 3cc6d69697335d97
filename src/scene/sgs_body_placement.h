// The placement write of a body in four-float lanes, inline for the dynamics' tick that runs it for
// every moving body every tick, and the body's own setters; and the body's tick and its prefetch,
// inline for the scene's walk.
#pragma once

#include "base/mem_prefetch.h"
#include "scene/ady_body.h"
#include "scene/sgs_body.h"
#include "scene/sgs_lanes.h"

#include <bit>
#include <cstdint>

namespace SGS_BodyLanes
{
constexpr uint32_t kBodyChangeBits = 0x7F00u; // bits 8 to 14
constexpr MAT_Vector3 kBodyOne{1.0f, 1.0f, 1.0f};

// The same bits, read float by float (the values were mostly just written so).
inline bool BodySameVector(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

// A coordinate system as three groups of four floats: the origin and row 0's x, then the rest.
struct BodySystem4
{
    SGS_Float4 v0, v1, v2;
};

inline BodySystem4 BodyLoad(const MAT_CoordinateSystem& s)
{
    const float* p = &s.origin.x;
    return {SGS_Load4(p), SGS_Load4(p + 4), SGS_Load4(p + 8)};
}

inline void BodyStore(MAT_CoordinateSystem& s, const BodySystem4& v)
{
    float* p = &s.origin.x;
    SGS_Store4(p, v.v0);
    SGS_Store4(p + 4, v.v1);
    SGS_Store4(p + 8, v.v2);
}

// Bit 0 when the origin's bits differ (lanes 0 to 2 of the first group), bit 1 when the axes' do
// (the rest).
[[gnu::always_inline]] inline uint32_t BodyChangedParts(const BodySystem4& now, const BodySystem4& old)
{
    const int32_t first = SGS_SameLanes(now.v0, old.v0);
    const int32_t rest = (first | 7) & SGS_SameLanes(now.v1, old.v1) & SGS_SameLanes(now.v2, old.v2);
    return ((first & 7) != 7 ? 1u : 0u) | (rest != 15 ? 2u : 0u);
}

// Puts the parts given into s (in registers); answers bit 0 when the origin's bits changed and bit
// 1 when the axes' bits changed.
[[gnu::always_inline]] inline uint32_t BodyBuildParts(BodySystem4& s, const MAT_Vector3* origin,
                                                      const MAT_Matrix3* axes)
{
    const BodySystem4 old = s;
    if (axes)
    {
        const float* r = &axes->row[0].x;
        s.v0 = origin ? SGS_Float4{origin->x, origin->y, origin->z, r[0]}
                      : SGS_Float4{old.v0[0], old.v0[1], old.v0[2], r[0]};
        s.v1 = SGS_Load4(r + 1);
        s.v2 = SGS_Load4(r + 5);
    }
    else if (origin)
    {
        // The axes stay as they were: only the origin's lanes can differ.
        s.v0 = SGS_Float4{origin->x, origin->y, origin->z, old.v0[3]};
        return (SGS_SameLanes(s.v0, old.v0) & 7) != 7 ? 1u : 0u;
    }
    return BodyChangedParts(s, old);
}

// Puts the whole of system into s, its groups of four floats compared as they lie; answers the bits
// of BodyBuildParts with both parts given.
[[gnu::always_inline]] inline uint32_t BodyReplace(MAT_CoordinateSystem& s, const MAT_CoordinateSystem& system)
{
    const BodySystem4 now = BodyLoad(system), old = BodyLoad(s);
    const uint32_t changed = BodyChangedParts(now, old);
    if (changed) BodyStore(s, now);
    return changed;
}

// The world from the composed system w: kept before scaling, scaled (each row by its own factor,
// the origin left as it is), compared with the old world by its bits and written in place; answers
// the world's change bits.
[[gnu::always_inline]] inline uint32_t BodyWriteWorld(BodySystem4 w, bool scaled, const MAT_Vector3& scale,
                                                      MAT_CoordinateSystem& before,
                                                      MAT_CoordinateSystem& world)
{
    BodyStore(before, w);
    if (scaled)
    {
        const float sx = scale.x, sy = scale.y, sz = scale.z;
        const SGS_Int4 rowLane{0, 0, 0, -1};
        w.v0 = reinterpret_cast<SGS_Float4>((reinterpret_cast<SGS_Int4>(w.v0) & ~rowLane) |
                                            (reinterpret_cast<SGS_Int4>(w.v0 * sx) & rowLane));
        w.v1 *= SGS_Float4{sx, sx, sy, sy};
        w.v2 *= SGS_Float4{sy, sz, sz, sz};
    }
    const BodySystem4 old = BodyLoad(world);
    BodyStore(world, w);
    const uint32_t changed = BodyChangedParts(w, old);
    return ((changed & 1) ? uint32_t(SGS_Body::BF_WORLD_POSITION_CHANGED) : 0u) |
           ((changed & 2) ? uint32_t(SGS_Body::BF_WORLD_ROTATION_CHANGED) : 0u);
}
} // namespace SGS_BodyLanes

[[gnu::always_inline]] inline bool SGS_Body::Body_StoreScale(const MAT_Vector3& scale, int32_t index)
{
    using SGS_BodyLanes::BodySameVector;
    using SGS_BodyLanes::kBodyOne;
    m_BodyFlags |= BF_HAS_COORDINATES;
    if (BodySameVector(m_Scale[index], scale)) return false;
    m_Scale[index] = scale;
    if (index == 0) ++m_PlacementChanges;
    m_BodyFlags |= BF_SCALE_CHANGED;
    m_CombinedScale = MAT_Scale(m_Scale[0], m_Scale[1]);
    m_BodyFlags =
        BodySameVector(m_CombinedScale, kBodyOne) ? m_BodyFlags & ~BF_SCALED : m_BodyFlags | BF_SCALED;
    return true;
}

[[gnu::always_inline]] inline uint64_t SGS_Body::Body_WritePlacementParts(const MAT_Vector3* position,
                                                                      const MAT_Matrix3* rotation,
                                                                      const MAT_Vector3* scale)
{
    using namespace SGS_BodyLanes;
    bool changed = false;
    uint32_t flags = m_BodyFlags | BF_HAS_COORDINATES;
    // The change stamp's bumps of the placement and of the world, stored once before anything else
    // may read it.
    uint32_t stamp = s_ChangeStamp;
    BodySystem4 now = BodyLoad(m_Placement);
    if (position || rotation)
    {
        const uint32_t parts = BodyBuildParts(now, position, rotation);
        if (parts)
        {
            BodyStore(m_Placement, now);
            stamp = Body_NextChangeStamp(stamp);
            ++m_PlacementChanges;
        }
        // Each setter sets its own change bit and clears the other, as the single setters do: the
        // rotation's bits are the last.
        flags &= ~uint32_t(BF_POSITION0_CHANGED | BF_ROTATION0_CHANGED);
        if (rotation)
            flags |= (parts & 2) ? uint32_t(BF_ROTATION0_CHANGED) : 0u;
        else
            flags |= (parts & 1) ? uint32_t(BF_POSITION0_CHANGED) : 0u;
        changed = parts != 0;
    }
    m_BodyFlags = flags;
    if (scale && Body_StoreScale(*scale, 0)) changed = true;
    const uint64_t changes = m_PlacementChanges;
    // A change asked for the recompute when it was made, whatever bits the later parts cleared.
    if (!changed) return changes;
    flags = m_BodyFlags;
    if (m_WorldHolds > 0 || (flags & (BF_MODEL_TRANSFORMED | BF_MOTION_APPLIED | BF_CAMERA_FACING)))
    {
        s_ChangeStamp = stamp;
        Body_RecomputeOrDefer();
        return changes;
    }
    // The usual case, Body_RecomputeWorld with the placement as the world, from the registers.
    const uint32_t world = BodyWriteWorld(now, (flags & BF_SCALED) != 0, m_CombinedScale, m_WorldBeforeScale, m_World);
    if (world) stamp = Body_NextChangeStamp(stamp);
    s_ChangeStamp = stamp;
    flags = (flags & ~kBodyChangeBits) | world;
    m_BodyFlags = flags;
    if ((flags & (BF_WORLD_POSITION_CHANGED | BF_WORLD_ROTATION_CHANGED)) && !m_OwnWorldHook)
        Body_OnWorldChanged();
    return changes;
}

inline void SGS_Body::Body_SimulateTick(float time)
{
    if (!(m_BodyFlags & (BF_MOTION_PENDING | BF_MOTION_RUNNING)) && m_Dynamics)
    {
        m_Dynamics->Body_Simulate(time);
        return;
    }
    Body_SimulateOther(time);
}

// Always inlined: a call would look free of effects and be dropped with its prefetches.
[[gnu::always_inline]] inline void SGS_Body::Body_PrefetchTick() const
{
    // The placement state and the running channels, asked for at once rather than one miss after
    // another as the tick reaches them: from the flags to the world before scaling, which every
    // placement write stores.
    MEM_PrefetchRange(&m_BodyFlags, size_t(reinterpret_cast<const char*>(&m_Model) -
                                           reinterpret_cast<const char*>(&m_BodyFlags)));
    if (m_Dynamics) m_Dynamics->Body_Prefetch();
}

inline bool ADY_Body::Body_AreCopiesKept() const
{
    return m_Body->Body_GetPlacementChanges() == m_KeptChanges;
}

inline void ADY_Body::Body_DropCopies()
{
    m_KeptChanges = m_Body->Body_GetPlacementChanges() - 1;
}

inline void ADY_Body::Body_WriteCopies(const MAT_Vector3* position, const MAT_Matrix3* rotation,
                                       const MAT_Vector3* scale)
{
    const bool kept = Body_AreCopiesKept();
    const uint64_t changes = m_Body->Body_WritePlacementParts(position, rotation, scale);
    if (kept || (position && rotation && scale)) m_KeptChanges = changes;
}
