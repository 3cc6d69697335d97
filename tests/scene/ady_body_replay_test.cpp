// Replays of body dynamics over many ticks, each folded tick by tick into one hash of every body's
// world, placement, scale and flags. The hashes pin the numbers of every tick: a rework of the
// tick for speed keeps every bit, or changes them only by float rounding (compared tick by tick
// before the hashes are renewed) and never the flags, the events or the ticks they happen on.
#include "body_world.h"

#include "render/mesh/vox_path_search.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
VOX_Path ReplayPath(std::initializer_list<VOX_Cell> cells, const MAT_Vector3& goal)
{
    VOX_Path path;
    path.m_Status = VOX_Path::STATUS_FOUND;
    path.m_Cells = cells;
    path.m_GoalPoint = goal;
    return path;
}

class ReplayHash
{
public:
    void Add(uint32_t word)
    {
        for (int i = 0; i < 4; ++i)
        {
            m_Value ^= (word >> (8 * i)) & 0xFFu;
            m_Value *= 0x100000001B3ull;
        }
    }
    void Add(float f) { Add(std::bit_cast<uint32_t>(f)); }
    void Add(const MAT_Vector3& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(const MAT_CoordinateSystem& s)
    {
        Add(s.origin);
        for (const MAT_Vector3& r : s.axes.row) Add(r);
    }
    uint64_t Value() const { return m_Value; }

private:
    uint64_t m_Value = 0xCBF29CE484222325ull;
};

class DynamicsReplay : public BodyWorld
{
public:
    using Act = void (*)(DynamicsReplay&, int32_t tick);

    void Make(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            std::u16string name = u"body";
            for (char c : std::to_string(m_Count++)) name += char16_t(c);
            TST_WatchedBody* body = MakeBody(name.c_str());
            ASSERT_NE(body, nullptr);
            m_Recorder.Watch(body->Body_GetDynamics());
            m_Bodies.push_back(body);
        }
    }
    ADY_Body* D(size_t i) { return m_Bodies[i]->Body_GetDynamics(); }
    float Now() const { return m_Scene->Scene_GetTime(); }

    uint64_t Replay(Act act, int32_t ticks)
    {
        ReplayHash hash;
        for (int32_t tick = 0; tick < ticks; ++tick)
        {
            act(*this, tick);
            Run(1);
            for (TST_WatchedBody* b : m_Bodies)
            {
                ADY_Body* d = b->Body_FindDynamics();
                hash.Add(b->Body_GetWorld());
                hash.Add(b->Body_GetWorldBeforeScale());
                hash.Add(b->Body_GetScale(0));
                hash.Add(b->Body_GetFlags());
                hash.Add(uint32_t(b->m_WorldChanges));
                hash.Add(d->Body_GetFlags());
                hash.Add(uint32_t(d->Body_GetPositionMode() * 16 + d->Body_GetRotationMode()));
            }
            hash.Add(uint32_t(m_Recorder.m_Events.size()));
        }
        for (const std::string& e : m_Recorder.m_Events)
            for (char c : e) hash.Add(uint32_t(uint8_t(c)));
        return hash.Value();
    }

    std::vector<TST_WatchedBody*> m_Bodies;
    int32_t m_Count = 0;
};

// Glides of position, rotation and scale: absolute and relative, jumps, retargets while running, a
// heading that turns the short way through pi, a model transformation, groups ending in the run.
void ReplayGlides(DynamicsReplay& r, int32_t tick)
{
    if (tick == 0)
    {
        for (int32_t i = 0; i < 10; ++i)
        {
            const float f = float(i);
            ADY_Body* d = r.D(size_t(i));
            const int32_t relative = i % 3 == 0;
            const float duration = i == 4 ? 0.0f : 0.3f + 0.25f * f;
            d->Body_SetTargetPosition({float(i % 5) - 2.0f, 0.3f * f, 0.1f * f}, relative, duration);
            d->Body_SetTargetRotation({0.1f * f, -0.05f * f, 3.0f - 0.6f * f}, relative, duration * 0.8f);
            d->Body_SetTargetScale({0.5f + 0.1f * f, 1.5f - 0.1f * f, 1.0f + 0.2f * f}, relative,
                                   duration * 1.2f);
        }
        r.m_Bodies[9]->Body_SetCoordinateSystem({{0.0f, 0.0f, 1.0f}, TstHeading(0.7f)}, 1);
        r.m_Bodies[9]->Body_SetScale({2.0f, 1.0f, 0.5f}, 1);
    }
    if (tick == 12)
    {
        r.D(1)->Body_SetTargetPosition({4.0f, -1.0f, 0.5f}, 0, 0.6f);
        r.D(2)->Body_SetTargetHeading(-3.0f, 0, 0.5f);
        r.D(3)->Body_SetTargetScaleAxis(1, 0.0f, 0, 0.4f);
    }
    if (tick == 50) r.D(5)->Body_SetTargetPositionAndAngles({1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, -2.5f}, 1.0f);
}

// Walks: from a placed body, with a slow turn limit, a new path while walking, a path of nothing
// to walk, and one so slow that it runs the whole replay.
void ReplayWalks(DynamicsReplay& r, int32_t tick)
{
    const MAT_Vector3 cell{1.0f, 1.0f, 1.0f};
    if (tick == 0)
    {
        for (size_t i = 0; i < 5; ++i)
        {
            r.m_Bodies[i]->Body_SetPosition({0.5f, 0.5f + float(i), 0.0f}, 0);
            r.m_Bodies[i]->Body_SetRotation(TstHeading(-MAT_kHalfPi), 0);
        }
        r.D(0)->Body_SetPath(ReplayPath({{2, 0, 0}, {4, 2, 0}, {6, 0, 0}, {8, 3, 0}}, {8.5f, 3.5f, 0.0f}), {},
                             cell, 3.0f, r.Now(), 0.0f);
        r.D(1)->Body_SetTurnSpeed(0.5f);
        r.D(1)->Body_SetPath(ReplayPath({{6, 1, 0}, {6, 7, 0}}, {6.5f, 7.5f, 0.0f}), {}, cell, 2.5f, r.Now(),
                             0.0f);
        r.D(2)->Body_SetPath(ReplayPath({{9, 2, 0}}, {9.5f, 2.5f, 0.0f}), {}, cell, 3.0f, r.Now(), 0.0f);
        r.D(3)->Body_SetPath(ReplayPath({{0, 3, 0}}, {0.2f, 3.9f, 0.0f}), {}, cell, 1.0f, r.Now(), 0.0f);
        r.D(4)->Body_SetPath(ReplayPath({{3, 9, 0}, {7, 1, 0}, {1, 6, 0}}, {1.5f, 6.5f, 0.0f}), {}, cell,
                             0.05f, r.Now(), 0.0f);
        r.D(4)->Body_SetTargetScale({1.5f, 1.5f, 0.5f}, 0, 2.0f);
        r.D(5)->Body_SetPath(ReplayPath({{5, 5, 0}, {2, 8, 0}}, {2.5f, 8.5f, 0.0f}), {0.0f, 0.0f, 0.25f},
                             cell, 2.0f, r.Now(), 0.0f);
    }
    if (tick == 40)
        r.D(2)->Body_SetPath(ReplayPath({{3, 8, 0}, {1, 1, 0}}, {1.5f, 1.5f, 0.0f}), {}, cell, 1.5f, r.Now(),
                             0.0f);
}

// Bodies moved directly while their groups glide, groups finished early, and new targets after.
void ReplayMoved(DynamicsReplay& r, int32_t tick)
{
    if (tick == 0)
        for (size_t i = 0; i < 4; ++i)
        {
            r.D(i)->Body_SetTargetPosition({2.0f, 3.0f, 1.0f}, 0, 2.0f);
            r.D(i)->Body_SetTargetRotation({0.0f, 0.0f, 1.5f}, 0, 2.0f);
            r.D(i)->Body_SetTargetScale({2.0f, 2.0f, 2.0f}, 0, 2.0f);
        }
    if (tick == 10)
    {
        r.m_Bodies[0]->Body_SetPosition({0.5f, 0.2f, 1.0f}, 0);
        r.m_Bodies[1]->Body_SetRotation(TstHeading(0.4f), 0);
        r.m_Bodies[2]->Body_SetScale({0.7f, 0.7f, 0.7f}, 0);
        r.D(3)->Body_FinishChannels(1, 1, 1);
    }
    if (tick == 30)
        for (size_t i = 0; i < 4; ++i)
        {
            r.D(i)->Body_SetTargetPosition({-1.0f, 0.0f, 0.0f}, 1, 0.5f);
            r.D(i)->Body_SetTargetRoll(0.3f, 1, 0.5f);
        }
}

// An orbit around a moving centre and a look-at that follows its blend.
void ReplayOrbitAndLook(DynamicsReplay& r, int32_t tick)
{
    if (tick != 0) return;
    r.m_Bodies[0]->Body_SetPosition({0.0f, -4.0f, 1.0f}, 0);
    r.D(0)->Body_SetOrbitCentre({1.0f, 1.0f, 0.0f}, 0, 0.0f);
    r.D(0)->Body_SetOrbitCentre({2.0f, 1.0f, 0.0f}, 0, 2.0f);
    r.D(0)->Body_SetOrbitDistance(3.0f, 1.0f);
    r.D(0)->Body_SetOrbitAngles({0.3f, 0.0f, 2.5f}, 0, 3.0f);
    r.D(0)->Body_SetPositionMode(ADY_Body::PM_ORBIT);
    r.D(1)->Body_SetLookAtPoint({4.0f, 4.0f, 1.0f}, 0, 0.0f);
    r.D(1)->Body_SetLookAtPoint({-4.0f, 4.0f, 0.0f}, 0, 2.0f);
    r.D(1)->Body_SetRotationMode(ADY_Body::RM_LOOK_AT);
    r.D(1)->Body_SetLookAtBlend(1.0f);
    r.D(1)->Body_SetTargetPosition({1.0f, -2.0f, 0.0f}, 0, 1.5f);
}

// Rotation glides cut short by jumps and started again after them, mid-glide, from a jump and at the
// end of a walk, whose facing jumps every tick.
void ReplayRotationJumps(DynamicsReplay& r, int32_t tick)
{
    const MAT_Vector3 cell{1.0f, 1.0f, 1.0f};
    if (tick == 0)
    {
        r.D(0)->Body_SetTargetHeading(2.5f, 0, 1.0f);
        r.D(1)->Body_SetTargetRotation({0.3f, -0.2f, 1.0f}, 0, 0.0f);
        r.m_Bodies[2]->Body_SetPosition({0.5f, 0.5f, 0.0f}, 0);
        r.D(2)->Body_SetPath(ReplayPath({{2, 0, 0}, {2, 2, 0}}, {2.5f, 2.5f, 0.0f}), {}, cell, 4.0f, r.Now(), 0.0f);
        r.D(3)->Body_SetTargetRotation({0.0f, 0.4f, -2.0f}, 0, 0.8f);
    }
    if (tick == 8)
    {
        r.D(0)->Body_SetTargetHeading(-1.0f, 0, 0.0f);
        r.D(1)->Body_SetTargetHeading(-2.8f, 0, 0.6f);
        r.D(3)->Body_SetTargetRoll(0.5f, 1, 0.0f);
    }
    if (tick == 9)
    {
        r.D(0)->Body_SetTargetHeading(1.5f, 1, 0.7f);
        r.D(3)->Body_SetTargetRotation({0.2f, 0.0f, 3.0f}, 0, 0.5f);
    }
    if (tick == 45)
        for (size_t i = 0; i < 4; ++i) r.D(i)->Body_SetTargetHeading(-0.5f * float(i), 1, 0.4f);
}

// Bodies gliding in all three groups, changed mid-glide one way each: a glide with end slopes, a
// jump of one axis and a new glide right after it, a relative scale jump, a rotation jump, a group
// finished, a relative coordinate system; then all of them turned again.
void ReplayGlidesChanged(DynamicsReplay& r, int32_t tick)
{
    if (tick == 0)
        for (size_t i = 0; i < 6; ++i)
        {
            const float f = float(i);
            r.D(i)->Body_SetTargetPosition({1.0f + f, -1.0f, 0.5f}, 0, 1.5f);
            r.D(i)->Body_SetTargetRotation({0.0f, 0.0f, 1.0f + 0.3f * f}, 0, 1.2f);
            r.D(i)->Body_SetTargetScale({1.5f, 0.5f + 0.1f * f, 2.0f}, 0, 1.8f);
        }
    if (tick == 10)
    {
        r.D(0)->Body_SetTargetPositionWithSlope({2.0f, 2.0f, 0.0f}, {0.5f, 0.0f, -0.5f}, 0.3f);
        r.D(1)->Body_SetTargetPositionAxis(1, 3.0f, 0, 0.0f);
        r.D(2)->Body_SetTargetScaleAxis(2, 0.25f, 1, 0.0f);
        r.D(3)->Body_SetTargetHeading(-2.0f, 0, 0.0f);
        r.D(4)->Body_FinishChannels(0, 0, 1);
        r.D(5)->Body_SetTargetCoordinateSystem({{0.0f, 1.0f, 0.0f}, TstHeading(0.5f)}, 1, 0.5f);
    }
    if (tick == 11) r.D(1)->Body_SetTargetPositionAxis(0, -1.0f, 1, 0.3f);
    if (tick == 25)
        for (size_t i = 0; i < 6; ++i) r.D(i)->Body_SetTargetHeading(0.2f * float(i), 1, 0.4f);
}

struct ReplayCase
{
    const char* name;
    int32_t bodies;
    DynamicsReplay::Act act;
    int32_t ticks;
    uint64_t hash;
};
} // namespace

TEST_F(DynamicsReplay, EveryTickOfEveryBodyStaysAsItWas)
{
    const ReplayCase cases[] = {
        {"glides", 10, &ReplayGlides, 120, 0x7d36214291b5356dull},
        {"walks", 6, &ReplayWalks, 180, 0x1e09885ebc5919c0ull},
        {"moved", 4, &ReplayMoved, 90, 0x698e3ef3f4393e52ull},
        {"orbit and look-at", 2, &ReplayOrbitAndLook, 120, 0xca32d7f307b6bde4ull},
        {"rotation jumps between glides", 4, &ReplayRotationJumps, 90, 0xc40078bc7ea29a37ull},
        {"glides changed mid-glide", 6, &ReplayGlidesChanged, 90, 0xc3e69a81ea5f2acbull},
    };
    for (const ReplayCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (TST_WatchedBody* b : m_Bodies) DeleteNode(b);
        m_Bodies.clear();
        m_Recorder.m_Events.clear();
        Make(c.bodies);
        const uint64_t hash = Replay(c.act, c.ticks);
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(hash));
        EXPECT_EQ(hash, c.hash) << text;
    }
}

// The scene's walk ticks a body of the body class itself without the virtual call and a derived
// one through it: the two take the same steps, tick by tick, whether they glide, walk, run a motion
// or get their dynamics only in the walk.
TEST_F(DynamicsReplay, PlainBodiesStepAsDerivedOnes)
{
    using Setup = void (*)(SGS_Body&);
    const struct
    {
        const char* name;
        Setup setup;
    } cases[] = {
        {"glide",
         [](SGS_Body& b)
         {
             ADY_Body* d = b.Body_GetDynamics();
             d->Body_SetTargetPosition({1.0f, -2.0f, 0.5f}, 0, 0.8f);
             d->Body_SetTargetRotation({0.2f, 0.0f, 2.5f}, 0, 0.6f);
             d->Body_SetTargetScale({1.5f, 0.5f, 2.0f}, 0, 1.0f);
         }},
        {"walk",
         [](SGS_Body& b)
         {
             b.Body_SetPosition({0.5f, 0.5f, 0.0f}, 0);
             b.Body_GetDynamics()->Body_SetPath(
                 ReplayPath({{2, 0, 0}, {4, 3, 0}, {1, 5, 0}}, {1.5f, 5.5f, 0.0f}), {}, {1.0f, 1.0f, 1.0f},
                 3.0f, b.Body_GetSceneTime(), 0.0f);
         }},
        {"motion",
         [](SGS_Body& b)
         {
             b.Body_GetDynamics()->Body_SetTargetHeading(1.0f, 0, 0.5f);
             b.Body_SetMotion({{0.0f, 0.0f, 1.0f}, TstHeading(0.3f)}, 0.7f, 1);
         }},
        {"dynamics made in the walk",
         [](SGS_Body& b) {
             b.Body_SetPosition({2.0f, 1.0f, 0.0f}, 0);
         }},
    };
    auto same = [](const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* plain = static_cast<SGS_Body*>(
            m_Scene->Scene_CreateMember(u"SGS_Body", u"plain", m_Scene->Scene_GetMemberNode()));
        ASSERT_NE(plain, nullptr);
        ASSERT_EQ(plain->GetClass(), SGS_Body::GetStaticClass());
        plain->Body_ResetCoordinateSystems();
        TST_WatchedBody* derived = MakeBody(u"derived");
        ASSERT_NE(derived, nullptr);
        for (SGS_Body* b : {static_cast<SGS_Body*>(plain), static_cast<SGS_Body*>(derived)}) c.setup(*b);
        for (int32_t tick = 0; tick < 40; ++tick)
        {
            Run(1);
            SCOPED_TRACE(tick);
            EXPECT_TRUE(
                same(&plain->Body_GetWorld(), &derived->Body_GetWorld(), sizeof(MAT_CoordinateSystem)));
            EXPECT_TRUE(same(&plain->Body_GetWorldBeforeScale(), &derived->Body_GetWorldBeforeScale(),
                             sizeof(MAT_CoordinateSystem)));
            EXPECT_TRUE(same(&plain->Body_GetCoordinateSystem(0), &derived->Body_GetCoordinateSystem(0),
                             sizeof(MAT_CoordinateSystem)));
            EXPECT_TRUE(same(&plain->Body_GetScale(0), &derived->Body_GetScale(0), sizeof(MAT_Vector3)));
            EXPECT_EQ(plain->Body_GetFlags(), derived->Body_GetFlags());
            ASSERT_NE(plain->Body_FindDynamics(), nullptr);
            ASSERT_NE(derived->Body_FindDynamics(), nullptr);
            EXPECT_EQ(plain->Body_FindDynamics()->Body_GetFlags(),
                      derived->Body_FindDynamics()->Body_GetFlags());
        }
        // The walk ran: the bodies left where they started.
        EXPECT_FALSE(same(&plain->Body_GetCoordinateSystem(0), &MAT_CoordinateSystem::GetStaticIdentity(),
                          sizeof(MAT_CoordinateSystem)));
        DeleteNode(plain);
        DeleteNode(derived);
    }
}

// A walker's step takes the new point into its position channels before it moves the body: every
// world change of a walking body finds the x and y channels' targets where the body stands, so a
// handler reading the dynamics sees the step it was told about.
TEST_F(DynamicsReplay, WalkersMoveAfterTheirChannels)
{
    Make(1);
    TST_WatchedBody& body = *m_Bodies[0];
    body.Body_SetPosition({0.5f, 0.5f, 0.0f}, 0);
    ADY_Body* d = D(0);
    ASSERT_EQ(d->Body_SetPath(ReplayPath({{2, 0, 0}, {4, 3, 0}, {1, 5, 0}}, {1.5f, 5.5f, 0.0f}), {},
                              {1.0f, 1.0f, 1.0f}, 3.0f, Now(), 0.0f),
              1);
    int32_t seen = 0, apart = 0;
    body.m_OnWorldChanged = [&](TST_WatchedBody& b)
    {
        const ADY_Body* dynamics = b.Body_FindDynamics();
        if (!dynamics || dynamics->Body_GetPositionMode() != ADY_Body::PM_PATH) return;
        ++seen;
        const MAT_Vector3& at = b.Body_GetCoordinateSystem(0).origin;
        for (int32_t axis = 0; axis < 2; ++axis)
            if (std::bit_cast<uint32_t>((&at.x)[axis]) !=
                std::bit_cast<uint32_t>(dynamics->Body_GetChannel(ADY_Body::CH_POSITION + axis)
                                            .Channel_GetRequestedTarget()))
                ++apart;
    };
    Run(30);
    body.m_OnWorldChanged = nullptr;
    EXPECT_GE(seen, 30);
    EXPECT_EQ(apart, 0);

    // A hold over the ticks keeps the world where it was while the walk goes on; its release puts
    // the world where the body stands.
    const MAT_CoordinateSystem before = body.Body_GetWorld();
    const MAT_Vector3 from = body.Body_GetCoordinateSystem(0).origin;
    const int32_t changes = body.m_WorldChanges;
    body.Body_HoldWorld();
    Run(5);
    EXPECT_EQ(body.m_WorldChanges, changes);
    EXPECT_EQ(std::memcmp(&body.Body_GetWorld(), &before, sizeof before), 0);
    EXPECT_NE(std::memcmp(&body.Body_GetCoordinateSystem(0).origin, &from, sizeof from), 0);
    body.Body_ReleaseWorld();
    EXPECT_EQ(body.m_WorldChanges, changes + 1);
    EXPECT_EQ(std::memcmp(&body.Body_GetWorld(), &body.Body_GetCoordinateSystem(0), sizeof before), 0);
}

// A gliding body's channels hold the tick's values whenever anyone looks: at every world change
// of a body whose position, rotation and scale all glide, the position channels' values are where
// the body stands and the scale channels' values its scale, and after the ticks each channel
// reports the value and slope of its curve at the last tick.
TEST_F(DynamicsReplay, GlidersChannelsHoldTheTicksValues)
{
    Make(1);
    TST_WatchedBody& body = *m_Bodies[0];
    ADY_Body* d = D(0);
    d->Body_SetTargetPosition({2.0f, -1.0f, 0.5f}, 0, 2.0f);
    d->Body_SetTargetHeading(1.5f, 0, 2.0f);
    d->Body_SetTargetScale({1.5f, 0.5f, 2.0f}, 0, 2.0f);
    int32_t seen = 0, apart = 0;
    body.m_OnWorldChanged = [&](TST_WatchedBody& b)
    {
        const ADY_Body* dynamics = b.Body_FindDynamics();
        if (!dynamics) return;
        ++seen;
        const MAT_Vector3& at = b.Body_GetCoordinateSystem(0).origin;
        const MAT_Vector3& scale = b.Body_GetScale(0);
        for (int32_t axis = 0; axis < 3; ++axis)
        {
            apart += std::bit_cast<uint32_t>((&at.x)[axis]) !=
                     std::bit_cast<uint32_t>(dynamics->Body_GetChannel(ADY_Body::CH_POSITION + axis).Channel_GetValue());
            apart += std::bit_cast<uint32_t>((&scale.x)[axis]) !=
                     std::bit_cast<uint32_t>(dynamics->Body_GetChannel(ADY_Body::CH_SCALE + axis).Channel_GetValue());
        }
    };
    Run(30);
    body.m_OnWorldChanged = nullptr;
    EXPECT_GE(seen, 29);
    EXPECT_EQ(apart, 0);

    // Each glide is the cubic from value v0 with slope 0 to the target with slope 0 over 2 s:
    // v(s) = v0 + (v1 - v0) (3 (s / 2)^2 - 2 (s / 2)^3), v'(s) = (v1 - v0) (3 s - 1.5 s^2) / 2.
    const float s = Now() - d->Body_GetChannel(ADY_Body::CH_POSITION).Channel_GetCurve().base;
    ASSERT_GT(s, 0.5f);
    ASSERT_LT(s, 1.5f);
    const float u = s / 2.0f;
    const float targets[3] = {2.0f, -1.0f, 0.5f};
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(axis);
        const ADY_Channel& c = d->Body_GetChannel(ADY_Body::CH_POSITION + axis);
        EXPECT_NEAR(c.Channel_GetValue(), targets[axis] * (3.0f * u * u - 2.0f * u * u * u), 1e-5f);
        EXPECT_NEAR(c.Channel_GetSlope(), targets[axis] * (3.0f * s - 1.5f * s * s) / 2.0f, 1e-4f);
    }
}
