// The body tests' world: scenes of the scene world with bodies that count their world changes, and
// a recorder of the dynamics' and the body's events in the order they fire.
#pragma once

#include "scene/ady_body.h"
#include "scene/sgs_body.h"
#include "scene_world.h"

#include <functional>
#include <string>
#include <vector>

// Builds a scene, steps it by numbered beats and logs what its bodies report. Setup makes the
// default scene and sends beat 0; a test then makes bodies by class name, connects the recorder to
// a body and its dynamics, and runs beats. Events from both sources append to one list, so their
// relative order can be checked, while world changes are counted on the body itself.
class TST_WatchedBody : public SGS_Body
{
    RTTI_DECLARE_CLASS_INLINE(TST_WatchedBody, "TST_WatchedBody", SGS_Body)

public:
    void Body_OnWorldChanged() override
    {
        ++m_WorldChanges;
        if (m_OnWorldChanged) m_OnWorldChanged(*this);
    }
    int32_t m_WorldChanges = 0;
    // Called after the count, when set.
    std::function<void(TST_WatchedBody&)> m_OnWorldChanged;
};

// Records "position", "rotation", "scale", "path", "moving 0/1" and "completed" as they fire.
class TST_BodyRecorder : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_BodyRecorder, "TST_BodyRecorder", RTTI_Node)

public:
    void Watch(ADY_Body* d)
    {
        EVS_Connect(d->MovementOnOff, d, this, m_Moving, &TST_BodyRecorder::OnMoving);
        EVS_Connect(d->PositionReached, d, this, m_Position, &TST_BodyRecorder::OnPosition);
        EVS_Connect(d->RotationReached, d, this, m_Rotation, &TST_BodyRecorder::OnRotation);
        EVS_Connect(d->ScaleReached, d, this, m_Scale, &TST_BodyRecorder::OnScale);
        EVS_Connect(d->PathPassed, d, this, m_Path, &TST_BodyRecorder::OnPath);
    }
    void WatchBody(SGS_Body* b) { EVS_Connect(b->MotionCompleted, b, this, m_Completed, &TST_BodyRecorder::OnCompleted); }
    // Matches whole strings, so "moving 0" and "moving 1" are counted apart and plain "moving"
    // gives 0.
    int32_t Count(const std::string& what) const
    {
        int32_t n = 0;
        for (const std::string& e : m_Events) n += e == what;
        return n;
    }

    void OnMoving(const EVS_RecordT<int32_t>& r) { m_Events.push_back("moving " + std::to_string(r.Arg<0>())); }
    void OnPosition(const EVS_RecordT<>&) { m_Events.push_back("position"); }
    void OnRotation(const EVS_RecordT<>&) { m_Events.push_back("rotation"); }
    void OnScale(const EVS_RecordT<>&) { m_Events.push_back("scale"); }
    void OnPath(const EVS_RecordT<>&) { m_Events.push_back("path"); }
    void OnCompleted(const EVS_RecordT<>&) { m_Events.push_back("completed"); }

    std::vector<std::string> m_Events;
    EVS_HandlerTemplate<TST_BodyRecorder> m_Moving, m_Position, m_Rotation, m_Scale, m_Path, m_Completed;
};

class BodyWorld : public SceneWorld
{
protected:
    // The factory must know the class before MakeBody asks a scene for it by name.
    BodyWorld() { m_Factory.Factory_RegisterClass<TST_WatchedBody>(); }

    void SetUp() override
    {
        SceneWorld::SetUp();
        m_Scene = MakeScene(14);
        ASSERT_NE(m_Scene, nullptr);
        Beat(m_Scene, 0);
    }

    // Without a scene the default one is used. The cast is unchecked and relies on the registered
    // name yielding this class; a failed creation comes back as null.
    TST_WatchedBody* MakeBody(const char16_t* name, SGS_Scene* scene = nullptr)
    {
        if (!scene) scene = m_Scene;
        auto* body = static_cast<TST_WatchedBody*>(
            scene->Scene_CreateMember(u"TST_WatchedBody", name, scene->Scene_GetMemberNode()));
        if (body) body->Body_ResetCoordinateSystems();
        return body;
    }

    // Steps the scene by n beats of 1/30 s.
    void Run(int32_t n, SGS_Scene* scene = nullptr)
    {
        if (!scene) scene = m_Scene;
        // Beat numbers carry on between calls: after setup, Run(3) sends 1, 2, 3 and a following
        // Run(2) sends 4, 5. Slot 0 belongs to the default scene; every other scene shares slot 1,
        // so two extra scenes would advance one common count.
        for (int32_t i = 0; i < n; ++i) Beat(scene, ++m_Beats[scene == m_Scene ? 0 : 1]);
    }

    SGS_Scene* m_Scene = nullptr;
    uint32_t m_Beats[2] = {0, 0};
    TST_BodyRecorder m_Recorder;
};

inline MAT_Matrix3 TstHeading(float heading)
{
    MAT_Angle h;
    h.Angle_Set(heading);
    return MAT_Matrix3::Matrix3_SetEulerAngles(h, MAT_Angle(), MAT_Angle());
}
