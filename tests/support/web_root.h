// The tree of a test's web API: the requester under the root beside the connection settings.
#pragma once

#include "application/src/application_main/sgb_web_requester.h"
#include "data/dab_node.h"

// Deletes the node and every node under it.
inline void TstDeleteTree(DAB_Node* node)
{
    while (node->Node_GetNumOfChildren() > 0)
    {
        DAB_Node* child = node->Node_GetChildAt(0);
        node->Node_ChildDetach(child);
        TstDeleteTree(child);
    }
    delete node;
}

// Stops and deletes the requester (when there is one), then every tree under the root.
inline void TstClearWebRoot(DAB_Node& root, SGB_WebRequester*& requester)
{
    if (requester)
    {
        requester->WebRequester_Stop();
        root.Node_ChildDetach(requester);
        delete requester;
        requester = nullptr;
    }
    while (root.Node_GetNumOfChildren() > 0)
    {
        DAB_Node* child = root.Node_GetChildAt(0);
        root.Node_ChildDetach(child);
        TstDeleteTree(child);
    }
}
