// A walk over a UI tree: one operation per node kind, each answering nonzero to go on. A node's
// Accept calls the operations of its own kind first and those of its bases only while they answer
// nonzero. Barriers (disabled controls, stoppers) are passed only when PassBarrier says so.
#pragma once

#include <cstdint>

class USI_Node;
class USI_Node_Animation;
class USI_Node_Control;
class USI_Node_Group;
class USI_Node_Primitive;
class USI_Node_StateAnimator;
class USI_Node_Switch;
class USI_Node_Window;

class USI_Visitor
{
public:
    virtual ~USI_Visitor() = default;
    virtual int32_t VisitNode(USI_Node*) { return 1; }
    virtual int32_t VisitGroup(USI_Node_Group*) { return 1; }
    virtual int32_t VisitPrimitive(USI_Node_Primitive*) { return 1; }
    virtual int32_t VisitAnimation(USI_Node_Animation*) { return 1; }
    virtual int32_t VisitWindow(USI_Node_Window*) { return 1; }
    virtual int32_t VisitControl(USI_Node_Control*) { return 1; }
    virtual int32_t VisitSwitch(USI_Node_Switch*) { return 1; }
    virtual int32_t VisitStateAnimator(USI_Node_StateAnimator*) { return 1; }
    virtual int32_t PassBarrier() { return 0; }
};
