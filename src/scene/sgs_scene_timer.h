// Named one-shot or repeating timers of a scene. The scene owns a timer from its start on and runs
// the due ones once per simulation tick. Main thread only.
#pragma once

#include "base/con_list_dll.h"
#include "base/mos_string.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class SGS_SceneTimer : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGS_SceneTimer)

public:
    enum : uint32_t
    {
        FLAG_REPEATING = 0x1,
    };

    explicit SGS_SceneTimer(uint32_t flags = 0);
    ~SGS_SceneTimer() override;

    // Called with the scene time when the timer is due.
    virtual void SceneTimer_Fire(float) {}

    uint32_t SceneTimer_GetFlags() const { return m_TimerFlags; }
    const MOS_StringT<24, 1>& SceneTimer_GetName() const { return m_Name; }
    float SceneTimer_GetPeriod() const { return m_Period; }
    float SceneTimer_GetDueTime() const { return m_DueTime; }

    uint32_t m_TimerFlags;
    MOS_StringT<24, 1> m_Name;
    float m_Period = 0.0f;
    float m_DueTime = -1.0f;
    // By which an owner may keep its timers in a list of its own.
    CON_ListDLL<SGS_SceneTimer>::Node m_OwnerLink{this};
};

// A timer that calls a function of its owner with the scene time, the timer and a value; nothing
// once the owner is gone.
template <class T, class A> class SGS_SceneTimerCallBack : public SGS_SceneTimer
{
    RTTI_DECLARE_CLASS_INLINE(SGS_SceneTimerCallBack, "SGS_SceneTimerCallBack", SGS_SceneTimer)

public:
    using Function = void (*)(T* owner, float time, SGS_SceneTimerCallBack* timer);

    SGS_SceneTimerCallBack(T* owner, Function function, const A& value, uint32_t flags = 0)
        : SGS_SceneTimer(flags), m_Function(function), m_Value(value)
    {
        GetStaticClass()->Class_IncreaseInstanceCount();
        m_Owner.Reference_Assign(owner);
    }
    ~SGS_SceneTimerCallBack() override { GetStaticClass()->Class_DecreaseInstanceCount(); }

    void SceneTimer_Fire(float time) override
    {
        if (T* owner = m_Owner.Get())
            if (m_Function) m_Function(owner, time, this);
    }

    RTTI_Reference<T> m_Owner;
    Function m_Function;
    A m_Value;
};
