// The process's one UI device: the factory of node types by name, the owner of the UI renderer, the
// deferred deletion of node trees at a safe point of the frame, clones, the UI clock, screen-density
// scaling and the table of notification event names. Main thread only.
#pragma once

#include "base/con_array.h"
#include "base/con_list_dll.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/rtti_node.h"
#include "ui/usi_renderer.h"

#include <cstdint>
#include <vector>

class USI_Node;

class USI_Device : public RTTI_Node
{
    RTTI_DECLARE_CLASS(USI_Device)

public:
    // The process's UI device with a plain renderer.
    USI_Device();
    // Takes ownership of the renderer (null: a plain one).
    explicit USI_Device(USI_Renderer* renderer);
    // Collects the queued nodes, then deletes the renderer.
    ~USI_Device() override;

    // Null before the device is built and after it is deleted.
    static USI_Device* GetInstance();
    // The renderer of the process's device; null without a device.
    static USI_Renderer* GetCurrentRenderer();
    // The UI time of the process's device; 0 without a device.
    static float GetCurrentTime();

    // The tolerance of the toolkit's comparisons of times and sizes: 2^-20.
    static constexpr float kEpsilon = 1.0f / 1048576.0f;

    // A new node of the type name ("Group", "Window" ...), compared exactly. A name outside the
    // table is a fatal stop with checks on; with checks off the answer is a new group.
    USI_Node* CreateObjectByName(const MOS_StringTemp& name);
    // The node's clone with its resources made (the caller owns it); null for null.
    USI_Node* CloneObject(USI_Node* node);
    // Takes the node and its subtree out of the tree for deletion, children before parents: at the
    // next GarbageCollect, or before the call returns when immediately is set. keepNode deletes only
    // the descendants. Null is ignored; a node queued twice is deleted once.
    void AddToGarbageCollector(USI_Node* node, int32_t keepNode, int32_t immediately);
    // Deletes the nodes queued so far; answers how many.
    int32_t GarbageCollect();
    // UI time in seconds: the application clock minus the clock value while the clock runs.
    float GetTime() const;
    // The size scaled by the main canvas's density, in steps of 1/8 from 94.34 dpi; unchanged up to
    // a factor of 1.25 and without a density.
    static float ScaleByScreenDpi(float size);
    // The 37 notification names, built on the first call.
    const CON_Array1D<MOS_StringT<24, 1>>& GetNotificationEventNames();

    USI_Renderer* Device_GetRenderer() const { return m_Renderer; }

    uint32_t m_ClockFlags = 1; // bit 0: the clock runs
    float m_ClockValue = 0.0f; // running: the application time of UI time 0; stopped: the UI time
    float m_DoubleClickInterval = 0.5f;
    const float* m_RepeatRate = nullptr; // the key repeat rate setting, not owned; none set
    std::vector<int32_t> m_KeyLists[16]; // key codes of the navigation inputs; none set
    // Asked first by CreateObjectByName when set; a non-null answer is the new node.
    USI_Node* (*m_CreateCallback)(const MOS_StringTemp& name) = nullptr;

private:
    void Device_Queue(USI_Node* node, int32_t keepNode, CON_ListDLL<USI_Node>& target);
    static void Device_DeleteList(CON_ListDLL<USI_Node>& list, const char* activity);

    USI_Renderer* m_Renderer;
    // The queue and the list a collection deletes take turns: a collection leaves its nodes where
    // they are and makes the other list the queue, unless that one is still being deleted.
    CON_ListDLL<USI_Node> m_GarbageLists[2];
    CON_ListDLL<USI_Node>* m_GarbageList = &m_GarbageLists[0];
    bool m_Collecting = false;
    CON_Array1D<MOS_StringT<24, 1>> m_EventNames;
};
