/*
 * Finds a node's room session side by a run-time cast.
 */
#include "scene/sgs_room_session.h"

#include "runtime/rtti_node.h"

SGS_RoomSession* SGS_RoomSession::RoomSession_Of(RTTI_Node* node)
{
    return dynamic_cast<SGS_RoomSession*>(node);
}
