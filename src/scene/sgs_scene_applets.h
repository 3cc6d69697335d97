// What the scene reaches of the applets, which sit above it: the background applet's one instance
// as the background embeds reach it, the private chat applet that owns a scene with its partner,
// the root applet's scene offset, and the deletion of an applet as its scene. The applet controller is the one owner: it installs itself
// from its start to its end. Without an owner there is no background applet, no scene belongs to
// a private chat, and the offset is dropped. Main thread.
#pragma once

#include "base/mat_vector.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_role.h"

#include <cstdint>

class RTTI_Node;
class SGS_Scene;
class SGS_SceneBackgroundApplet;

class SGS_SceneApplets : public RTTI_Role<SGS_SceneApplets>
{
public:
    virtual ~SGS_SceneApplets() = default;

    virtual SGS_SceneBackgroundApplet* SceneApplets_GetBackgroundApplet() { return nullptr; }
    // 1 with the partner's user id (0 when the chat has none) where the scene belongs to a private
    // chat applet; 0 otherwise.
    virtual int32_t SceneApplets_GetPresenceChatPartner(SGS_Scene* scene, int32_t& partnerId)
    {
        (void)scene;
        (void)partnerId;
        return 0;
    }
    // The root applet's scene offset (canvas units).
    virtual void SceneApplets_SetRootSceneOffset(const MAT_Vector2& offset) { (void)offset; }
    // The deletion of an applet, as the scene of the deleted applet (null for an applet without
    // one), with its sender; null without one.
    virtual EVS_EventT<SGS_Scene*>* SceneApplets_GetAppletSceneGetsDeleted(RTTI_Node*& sender)
    {
        sender = nullptr;
        return nullptr;
    }
};
