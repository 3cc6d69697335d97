// The configuration mirror: set rows of config nodes copied into flat, stamped entries below the
// configuration root, and copied back when a config node is attached.
#pragma once

#include "data/dab_node.h"

#include <cstdint>

class DAB_String;

class DAB_NodeConfig
{
public:
    enum : int32_t
    {
        STAMP_TS = 0, // never expires; time of the last use
        STAMP_TE = 1, // expires a maximum age after the last change
    };
    // Stamp times count seconds from 2016-03-01 00:00:00 UTC.
    static constexpr int64_t STAMP_EPOCH = 1456790400;

    static DAB_String* NodeConfig_FindConfigNode(DAB_Node* node, int create);
    static void NodeConfig_Mirror(DAB_Node* node, DAB_String* entry, int32_t row);
    static void NodeConfig_Apply(DAB_Node* node);
    static int NodeConfig_HasTimeStamp(DAB_Node* entry);
    static int NodeConfig_HasTimeStamp(DAB_Node* entry, int32_t kind, int skipChecks, uint64_t* number);
    static int NodeConfig_IsExpired(DAB_Node* entry, int64_t maximumAge);
    static void NodeConfig_StampOnSave(DAB_Node* entry);
    static DAB_Text NodeConfig_MakeStamp(int32_t kind);
    static const char* NodeConfig_GetStampPrefix(int32_t kind);
    // The current stamp time: the application clock's start time plus its whole elapsed seconds.
    static uint64_t NodeConfig_GetStampTime();
};
