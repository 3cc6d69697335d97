// A scene's input queue and its input routers. Messages of the viewport are offered to the routers
// in order of falling priority; the rest wait in the write queue until the scene's next simulation
// tick takes them. Main thread only.
#pragma once

#include "base/con_array.h"
#include "base/con_list_dll.h"
#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "platform/os_input_message.h"

#include <cstdint>

class SGS_SceneInput
{
public:
    // Bits of a queued message's header.
    enum : uint32_t
    {
        HEADER_DEFERRED_RELEASE = 0x1, // a release that the release timer put back
        HEADER_MADE_UP = 0x2,          // made from a gesture: no drag events
    };
    // Bits of the queue's flags.
    enum : uint32_t
    {
        FLAG_PICK_POSITION = 0x4, // the remembered pick position is valid
    };

    // One queued message with its header.
    struct Input
    {
        uint32_t m_Header = 0;
        OS_InputMessage m_Message;
    };
    using Queue = CON_Array1D<Input>;

    // The base of every router. Deleting a router takes it out of its list.
    class InputRouter
    {
    public:
        explicit InputRouter(MOS_StringTemp name) : m_Name(name) {}
        virtual ~InputRouter() = default;
        InputRouter(const InputRouter&) = delete;
        InputRouter& operator=(const InputRouter&) = delete;

        // Nonzero when the router took the message; it may pass it to another scene's queue.
        virtual int32_t InputRouter_Route(const OS_InputMessage* message, const uint32_t* header) = 0;

        MOS_StringT<24, 1> m_Name;
        uint32_t m_Priority = 0;
        int32_t m_OwnedByScene = 0; // the scene's input deletes it at its own end
        CON_ListDLL<InputRouter>::Node m_Link{this};
    };

    SGS_SceneInput() = default;
    // Deletes the routers owned by the scene and lets go of the others.
    ~SGS_SceneInput();
    SGS_SceneInput(const SGS_SceneInput&) = delete;
    SGS_SceneInput& operator=(const SGS_SceneInput&) = delete;

    // Routes the message or queues it. A positioned message replaces the last queued one of its
    // type; drops are always appended.
    void SceneInput_Enqueue(const OS_InputMessage* message, const uint32_t* header);
    // Flips the write queue and returns the messages to handle now. Messages at a position other
    // than the remembered pick position stay queued for the next tick.
    Queue& SceneInput_TakeQueue();
    // 1 and the position of the first positioned message of the write queue; 0 when there is none.
    int32_t SceneInput_PeekPickPosition(MAT_Vector2& out);
    // The first router of exactly that name, or null.
    InputRouter* SceneInput_FindRouter(MOS_StringTemp name);
    // Puts the router before the first router of lower priority.
    void SceneInput_AddRouter(InputRouter* router, uint32_t priority);

    uint32_t SceneInput_GetFlags() const { return m_Flags; }
    const Queue& SceneInput_GetWriteQueue() const { return m_Queues[m_WriteIndex]; }
    const MAT_Vector2& SceneInput_GetPickPosition() const { return m_PickPosition; }
    CON_ListDLL<InputRouter>& SceneInput_GetRouters() { return m_Routers; }

    // The position of the last peek of any scene, read by the scene windows.
    static MAT_Vector2& GetStaticLastPointerPosition();

private:
    uint32_t m_Flags = 0;
    Queue m_Queues[3];
    int32_t m_WriteIndex = 0;
    CON_ListDLL<InputRouter> m_Routers{this};
    MAT_Vector2 m_PickPosition{0.0f, 0.0f};
};
