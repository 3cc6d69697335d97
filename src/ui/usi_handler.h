// The input handler of one UI tree, as far as the tree and the renderer reach it: nodes find it
// through their handler references, and the renderer draws its root window. Main thread only.
#pragma once

#include "runtime/rti_class.h"
#include "runtime/rtti_node.h"

class USI_Node_Window;

class USI_Handler : public RTTI_Node
{
    RTTI_DECLARE_CLASS(USI_Handler)

public:
    USI_Handler();
    ~USI_Handler() override;

    // The root window of the tree; not owned.
    RTI_Pointer<USI_Node_Window> rootWindow;
};
