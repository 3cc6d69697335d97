// A scene's heart-beat: the scene clock, the simulation tick with its periodic events, the timers
// and the members' simulate calls, and the camera phase.
#include "scene/sgs_scene.h"

#include "render/scene/ren_mesh.h"
#include "render/scene/ren_scene.h"
#include "scene/sgs_body_placement.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_timer.h"

#include <cmath>
#include <typeinfo>

namespace
{
// What a node of the Simulate list is: no member, a member, or a body of the body class itself,
// whose tick is called without the virtual call. bodyClass is null when bodies are not members.
enum SgsStepKind : uint8_t
{
    KIND_OTHER,
    KIND_MEMBER,
    KIND_BODY,
};

SgsStepKind SgsStep_FindKind(const RTTI_Node* item, const RTTI_Class* memberClass, const RTTI_Class* bodyClass)
{
    if (!item) return KIND_OTHER;
    // A body of the body class itself answers without the class query.
    if (bodyClass && &typeid(*item) == &typeid(SGS_Body)) return KIND_BODY;
    const RTTI_Class* cls = item->GetClass();
    if (cls == bodyClass) return KIND_BODY;
    return cls->Class_IsKindOf(memberClass) ? KIND_MEMBER : KIND_OTHER;
}

// Walks a list of nodes from its start. Any node may leave the list meanwhile, the current one
// included, and nodes appended meanwhile are reached. Once the current node has left, the walk
// goes on after the last node before it that is still in the list. A list that keeps a mirror is
// read from the mirror's array until the list first changes, and from its nodes after that; with
// kinds given, the kinds of the mirror's entries are kept there for the mirror's version.
class SgsStepWalk : public DLL_IteratorBase
{
public:
    using Entry = CON_ListDLL<RTTI_Node>::Mirror::Entry;

    SgsStepWalk(RTTI_List& list, const RTTI_Class* memberClass, const RTTI_Class* bodyClass,
                SGS_Scene::SimulateKinds* kinds = nullptr)
        : m_List(&list), m_MemberClass(memberClass), m_BodyClass(bodyClass), m_KindsKept(kinds)
    {
    }

    RTTI_Node* SgsStepWalk_Next()
    {
        // Unchanged since the walk started: the next entry of the mirror is the next node.
        if (m_Entry)
        {
            const Entry* entry = ++m_Entry;
            m_Current = entry->node;
            if (m_Current) return entry->item;
            m_Entry = nullptr;
            IteratorBase_Unregister();
            return nullptr;
        }
        return SgsStepWalk_NextNode();
    }

    // The kind of the node that SgsStepWalk_Next answered last.
    SgsStepKind SgsStepWalk_GetKind(RTTI_Node* node) const
    {
        if (m_Entry && m_Kinds) return SgsStepKind(m_Kinds[m_Entry - m_Entries]);
        return node == m_CheckedItem ? m_CheckedKind : SgsStep_FindKind(node, m_MemberClass, m_BodyClass);
    }

    // The walk is bound by memory latency: while the current node's item runs, the nodes and items
    // ahead are asked for in stages (node i + 3, then item i + 2's start, then the state that item
    // i + 1 simulates with), each stage reading only what the one before brought in. From the
    // mirror the items ahead are read from its array.
    void SgsStepWalk_PrefetchAhead()
    {
        RTTI_Node* item;
        SgsStepKind kind;
        if (m_Entry)
        {
            const Entry* first = m_Entry + 1;
            if (!first->node) return;
            if (first[1].node) __builtin_prefetch(first[1].item);
            item = first->item;
            kind = m_Kinds ? SgsStepKind(m_Kinds[first - m_Entries]) : SgsStepWalk_CheckKind(item);
        }
        else
        {
            if (!m_Current) return;
            CON_ListDLL<RTTI_Node>::Node* first = m_Current->Node_GetNext();
            if (!first) return;
            if (CON_ListDLL<RTTI_Node>::Node* second = first->Node_GetNext())
            {
                __builtin_prefetch(second->Node_GetNext());
                __builtin_prefetch(second->Node_GetItem());
            }
            item = first->Node_GetItem();
            kind = SgsStepWalk_CheckKind(item);
        }
        SgsStepWalk_PrefetchItem(item, kind);
    }

    // Runs tick (node, kind) for every node of the walk. While the mirror and its kinds are read
    // the walk's place lives in registers; the list's first change sends the rest through
    // SgsStepWalk_Next.
    template <class Tick> void SgsStepWalk_Run(Tick&& tick)
    {
        RTTI_Node* node = SgsStepWalk_Next();
        if (node && m_Entry && m_Kinds)
        {
            const Entry* entry = m_Entry;
            const uint8_t* kind = m_Kinds + (entry - m_Entries);
            for (;;)
            {
                const Entry* first = entry + 1;
                if (first->node)
                {
                    if (first[1].node) __builtin_prefetch(first[1].item);
                    SgsStepWalk_PrefetchItem(first->item, SgsStepKind(kind[1]));
                }
                tick(entry->item, SgsStepKind(*kind));
                // A change of the list cleared the mirror's place: the nodes go on from here.
                if (!m_Entry) break;
                if (!first->node)
                {
                    m_Entry = nullptr;
                    IteratorBase_Unregister();
                    return;
                }
                entry = first;
                ++kind;
                m_Entry = entry;
                m_Current = entry->node;
            }
            node = SgsStepWalk_Next();
        }
        for (; node; node = SgsStepWalk_Next())
        {
            const SgsStepKind kind = SgsStepWalk_GetKind(node);
            SgsStepWalk_PrefetchAhead();
            tick(node, kind);
        }
    }

    void IteratorBase_OnNodeRemoved(DLL_NodeBase* node) override
    {
        m_Entry = nullptr;
        // A removed item may be deleted and its memory reused: the kept check is dropped.
        m_CheckedItem = nullptr;
        if (!m_CurrentGone && m_Current && node == static_cast<DLL_NodeBase*>(m_Current))
        {
            m_Anchor = m_Current->Node_GetPrevious();
            m_Current = nullptr;
            m_CurrentGone = true;
        }
        else if (m_CurrentGone && m_Anchor && node == static_cast<DLL_NodeBase*>(m_Anchor))
            m_Anchor = m_Anchor->Node_GetPrevious();
    }
    void IteratorBase_OnNodeAdded(DLL_NodeBase*) override { m_Entry = nullptr; }
    void IteratorBase_OnItemChanged(DLL_NodeBase*) override { m_Entry = nullptr; }

private:
    static void SgsStepWalk_PrefetchItem(RTTI_Node* item, SgsStepKind kind)
    {
        if (kind == KIND_BODY)
            static_cast<SGS_Body*>(item)->Body_PrefetchTick();
        else if (kind == KIND_MEMBER)
            static_cast<SGS_Member*>(item)->Member_PrefetchSimulate();
    }

    // The kind of an item found while prefetching, kept for the next step, which asks it of the
    // same item.
    SgsStepKind SgsStepWalk_CheckKind(RTTI_Node* item)
    {
        m_CheckedItem = item;
        m_CheckedKind = SgsStep_FindKind(item, m_MemberClass, m_BodyClass);
        return m_CheckedKind;
    }

    RTTI_Node* SgsStepWalk_NextNode()
    {
        CON_ListDLL<RTTI_Node>::Node* next = nullptr;
        if (!m_Started)
        {
            m_Started = true;
            IteratorBase_Register(m_List);
            const CON_ListDLL<RTTI_Node>::MirrorView mirror = m_List->ListDLL_GetMirror();
            if (mirror.entries)
            {
                m_Entries = m_Entry = mirror.entries;
                m_Current = mirror.entries->node;
                if (m_KindsKept) m_Kinds = SgsStepWalk_KeepKinds(mirror);
                return mirror.entries->item;
            }
            next = m_List->ListDLL_GetFirst();
        }
        else if (!IteratorBase_GetList())
            next = nullptr; // the list is gone
        else if (m_CurrentGone)
            next = m_Anchor ? m_Anchor->Node_GetNext() : m_List->ListDLL_GetFirst();
        else if (m_Current)
            next = m_Current->Node_GetNext();
        m_Current = next;
        m_CurrentGone = false;
        m_Anchor = nullptr;
        if (!next) IteratorBase_Unregister();
        return next ? next->Node_GetItem() : nullptr;
    }

    // The kinds of the mirror's entries, found again when its version moved on since they were.
    const uint8_t* SgsStepWalk_KeepKinds(const CON_ListDLL<RTTI_Node>::MirrorView& mirror)
    {
        SGS_Scene::SimulateKinds& kept = *m_KindsKept;
        if (!kept.valid || kept.version != mirror.version || kept.kinds.size() != size_t(mirror.count))
        {
            kept.kinds.resize(size_t(mirror.count));
            for (int32_t i = 0; i < mirror.count; ++i)
            {
                RTTI_Node* item = mirror.entries[i].item;
                kept.kinds[size_t(i)] = SgsStep_FindKind(item, m_MemberClass, m_BodyClass);
                if (kept.kinds[size_t(i)] == KIND_BODY) static_cast<SGS_Body*>(item)->Body_NoteOwnWorldHook();
            }
            kept.version = mirror.version;
            kept.valid = true;
        }
        return kept.kinds.data();
    }

    RTTI_List* m_List;
    const RTTI_Class* m_MemberClass;
    const RTTI_Class* m_BodyClass;
    SGS_Scene::SimulateKinds* m_KindsKept;
    // While the walk reads the mirror: its entries, the current one and their kinds; the current
    // entry is null once the list changed.
    const Entry* m_Entries = nullptr;
    const Entry* m_Entry = nullptr;
    const uint8_t* m_Kinds = nullptr;
    CON_ListDLL<RTTI_Node>::Node* m_Current = nullptr;
    CON_ListDLL<RTTI_Node>::Node* m_Anchor = nullptr;
    RTTI_Node* m_CheckedItem = nullptr;
    SgsStepKind m_CheckedKind = KIND_OTHER;
    bool m_Started = false;
    bool m_CurrentGone = false;
};
} // namespace

void SGS_Scene::Scene_Step(int32_t phase, uint32_t beatNumber, int32_t beatRate, float beatTime)
{
    if (beatRate <= 0) return;
    if (phase == 0)
        Scene_StepTime(beatRate, beatTime);
    else if (phase == 1)
        Scene_StepSimulation(beatNumber, beatRate);
    else if (phase == 2)
        Scene_UpdateCamera();
}

void SGS_Scene::Scene_StepTime(int32_t beatRate, float beatTime)
{
    ++m_StepCount;
    float tick = 1.0f / float(beatRate);
    if (m_LastHeartBeat < 0.0f)
    {
        m_LastHeartBeat = beatTime;
        for (ClockChannel& channel : m_Clock) channel.ClockChannel_Update(0.0f, tick);
    }
    // While rendering is suspended a scene almost stands still, but a chat room.
    float increment;
    SGS_Renderer* renderer = m_Renderer.Get();
    if (renderer && renderer->Renderer_IsSceneSkipped(this) && Scene_GetAppletType() != 4)
    {
        increment = tick * 0.0001f;
        tick = increment;
    }
    else
        increment = beatTime - m_LastHeartBeat;
    m_PreviousTime = Scene_GetTime();
    const float time = m_PreviousTime + increment;
    m_LastHeartBeat = beatTime;
    for (ClockChannel& channel : m_Clock) channel.ClockChannel_Update(time, tick);

    Scene_StepOffset(time);
    if (m_StepCount == 1) Scene_UpdateCamera();
    Scene_UpdateVisibility();
    Scene_StepPointerChannels();
    if (m_SceneFlags & FLAG_RENDER_ORDER_AUTOMATIC)
    {
        const float now = Scene_GetTime();
        if (std::floor(now - m_Clock[0].rate * m_Clock[0].delta) != std::floor(now)) ++m_RenderOrderStep;
    }
}

void SGS_Scene::Scene_StepOffset(float time)
{
    const float y = m_OffsetChannels[1].Channel_Update(time);
    const float x = m_OffsetChannels[0].Channel_Update(time);
    if (std::fabs(x - m_Offset.x) <= MAT_kZero && std::fabs(y - m_Offset.y) <= MAT_kZero)
    {
        if (m_SceneFlags & FLAG_OFFSET_CHANGED)
        {
            m_SceneFlags &= ~uint32_t(FLAG_OFFSET_CHANGED);
            Scene_UpdatePlacement();
        }
        return;
    }
    m_Offset = {x, y};
    m_SceneFlags |= FLAG_OFFSET_CHANGED;
    Scene_UpdatePlacement();
    SceneMoved.Event_Fire();
}

void SGS_Scene::Scene_StepPointerChannels()
{
    SGS_Member* member = m_Pick.m_Member.Get();
    Scene_SetInputFocus(SGS_Member::CH_HIT, member);
    SGS_SceneController* controller = SGS_SceneHost::SceneHost_SceneController();
    if (controller && controller->SceneController_GetPointerScene() == this)
    {
        member = m_Pick.m_Member.Get();
        Scene_SetInputFocus(SGS_Member::CH_TOUCHED, member);
        if (member) Scene_MarkUserActivity();
    }
    else if (m_ChannelMembers[SGS_Member::CH_TOUCHED])
        Scene_ReleaseInputChannel(SGS_Member::CH_TOUCHED);
}

void SGS_Scene::Scene_StepInput()
{
    SGS_SceneInput::Queue& queue = m_Input.SceneInput_TakeQueue();
    RTTI_Reference<SGS_Scene> alive(this);
    for (int32_t i = 0; alive && i < queue.Array_GetCount(); ++i)
    {
        const SGS_SceneInput::Input& input = queue[i];
        const int32_t type = input.m_Message.m_Type;
        if (OS_InputMessage::InputMessage_IsMouse(type))
            Scene_InputProcessMouse(input);
        else if (OS_InputMessage::InputMessage_IsTouch(type))
            Scene_InputProcessTouch(input);
        else if (OS_InputMessage::InputMessage_IsKeyboard(type))
            Scene_InputProcessKeyboard(input);
        else
            Scene_InputProcessCommandOrDrop(input);
    }
}

void SGS_Scene::Scene_StepSimulation(uint32_t beatNumber, int32_t beatRate)
{
    Scene_StepInput();
    SceneCallsPerSimulation.Event_Fire();
    Scene_FirePeriodicEvents(beatNumber, beatRate);
    const float time = Scene_GetTime();
    Scene_RunTimers(time);
    if (RTTI_List* simulated = Scene_GetGraphList(SCENE_LIST::SL_SIMULATE, 0))
    {
        const float tick = 1.0f / float(beatRate);
        const RTTI_Class* memberClass = SGS_Member::GetStaticClass();
        const RTTI_Class* bodyClass = SGS_Body::GetStaticClass();
        if (!bodyClass->Class_IsKindOf(memberClass)) bodyClass = nullptr;
        SgsStepWalk walk(*simulated, memberClass, bodyClass, &m_SimulateKinds);
        walk.SgsStepWalk_Run(
            [this, tick](RTTI_Node* node, SgsStepKind kind)
            {
                if (kind == KIND_BODY)
                    static_cast<SGS_Body*>(node)->Body_SimulateTick(Scene_GetTime());
                else if (kind == KIND_MEMBER)
                    static_cast<SGS_Member*>(node)->Member_Simulate(Scene_GetTime(), tick);
            });
    }
    if (m_SceneFlags & FLAG_REFRESH_MESHES)
    {
        m_SceneFlags &= ~uint32_t(FLAG_REFRESH_MESHES);
        if (REN_Scene* scene = m_RenderScene.Get())
        {
            CON_ListDLL<REN_Mesh>::Iterator walk;
            for (REN_Mesh* mesh = walk.Iterator_First(scene->Scene_GetMeshes()); mesh;
                 mesh = walk.Iterator_Next())
                mesh->Mesh_InvalidateBatches();
        }
    }
    if (VIS_Viewport* viewport = m_Viewport.Get()) viewport->Viewport_UpdateVisibility();
}

void SGS_Scene::Scene_FirePeriodicEvents(uint32_t beatNumber, int32_t beatRate)
{
    const int32_t minute = 60 * beatRate;
    const struct
    {
        int32_t period;
        EVS_EventT<>* event;
    } periodic[] = {
        {minute, &SceneCallsPerMinute1},       {minute / 2, &SceneCallsPerMinute2},
        {minute / 4, &SceneCallsPerMinute4},   {minute / 8, &SceneCallsPerMinute8},
        {minute / 16, &SceneCallsPerMinute16}, {minute / 32, &SceneCallsPerMinute32},
        {beatRate, &SceneCallsPerSecond1},     {beatRate / 2, &SceneCallsPerSecond2},
        {beatRate / 3, &SceneCallsPerSecond3}, {beatRate / 4, &SceneCallsPerSecond4},
        {beatRate / 8, &SceneCallsPerSecond8},
    };
    for (const auto& entry : periodic)
        if (entry.period > 0 && beatNumber % uint32_t(entry.period) == 0) entry.event->Event_Fire();
}

// ---- timers ----

int32_t SGS_Scene::Scene_StartTimer(const MOS_StringT<24, 1>& name, float period, SGS_SceneTimer* timer,
                                    int32_t replace)
{
    if (!timer || period < 0.0f) return 0;
    if (replace)
        while (SGS_SceneTimer* old = Scene_FindTimer(name))
        {
            if (old == timer)
            {
                Scene_GetGraphList(SCENE_LIST::SL_TIMER, 0)->List_RemoveNode(timer);
                continue;
            }
            delete old;
        }
    timer->m_Name = name;
    timer->m_Period = period;
    timer->m_DueTime = Scene_GetTime() + period;
    Scene_GetGraphList(SCENE_LIST::SL_TIMER, 1)->List_AddNode(timer);
    return 1;
}

SGS_SceneTimer* SGS_Scene::Scene_FindTimer(const MOS_StringT<24, 1>& name)
{
    RTTI_List* timers = Scene_GetGraphList(SCENE_LIST::SL_TIMER, 0);
    if (!timers) return nullptr;
    for (auto* link = timers->ListDLL_GetFirst(); link; link = link->Node_GetNext())
    {
        auto* timer = static_cast<SGS_SceneTimer*>(link->Node_GetItem());
        if (timer->m_Name == name) return timer;
    }
    return nullptr;
}

int32_t SGS_Scene::Scene_StopTimer(const MOS_StringT<24, 1>& name)
{
    SGS_SceneTimer* timer = Scene_FindTimer(name);
    if (!timer) return 0;
    delete timer;
    return 1;
}

int32_t SGS_Scene::Scene_RestartTimer(const MOS_StringT<24, 1>& name, float period)
{
    SGS_SceneTimer* timer = Scene_FindTimer(name);
    if (!timer) return 0;
    if (period != -1.0f) timer->m_Period = period;
    timer->m_DueTime = Scene_GetTime() + timer->m_Period;
    return 1;
}

void SGS_Scene::Scene_RunTimers(float time)
{
    RTTI_List* timers = Scene_GetGraphList(SCENE_LIST::SL_TIMER, 0);
    if (!timers) return;
    RTTI_List repeating;
    SgsStepWalk walk(*timers, nullptr, nullptr);
    while (RTTI_Node* node = walk.SgsStepWalk_Next())
    {
        auto* timer = static_cast<SGS_SceneTimer*>(node);
        if (timer->m_DueTime > time) continue;
        timers->List_RemoveNode(timer);
        RTTI_Reference<SGS_SceneTimer> alive(timer);
        timer->SceneTimer_Fire(time);
        if (!alive) continue;
        if (!(timer->m_TimerFlags & SGS_SceneTimer::FLAG_REPEATING))
        {
            delete timer;
            continue;
        }
        repeating.List_AddNode(timer);
        // Catch up on the missed periods. A period that does not move the due time forward (0,
        // NaN, or below the spacing of floats at this time) fires once and is due again next tick.
        while (alive)
        {
            const float due = timer->m_DueTime + timer->m_Period;
            if (!(due > timer->m_DueTime)) break;
            timer->m_DueTime = due;
            if (due > time) break;
            timer->SceneTimer_Fire(time);
        }
    }
    while (auto* link = repeating.ListDLL_GetFirst())
    {
        RTTI_Node* timer = link->Node_GetItem();
        repeating.List_RemoveNode(timer);
        timers->List_AddNode(timer);
    }
}

int32_t SGS_Scene::Scene_HasPeriodElapsed(float period, float offset) const
{
    // Against the time before the last tick itself: skipped beats and rounding neither hide a
    // crossing nor count it twice.
    const float before = m_PreviousTime + offset;
    return std::floor(before / period) != std::floor((Scene_GetTime() + offset) / period) ? 1 : 0;
}

void SGS_Scene::Scene_DeleteAllTimers()
{
    RTTI_List* timers = Scene_GetGraphList(SCENE_LIST::SL_TIMER, 0);
    while (auto* link = timers ? timers->ListDLL_GetFirst() : nullptr) delete link->Node_GetItem();
}
