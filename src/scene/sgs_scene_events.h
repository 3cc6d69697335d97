// The scene's outgoing events, raised as the interface controller's GUI events: the background
// picked, the tooltip hidden, GUI events by name (without argument, with a number, a text or a
// node), an item's link editor, gifts, and the embeds' door, web-link and music-list events. The
// interface controller is the one owner: it installs itself while it is published to the scene
// layer. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/rtti_role.h"

#include <cstdint>

class DAB_Node;
class SGS_ShopTemplate;
class SGS_UserData;

class SGS_SceneEvents : public RTTI_Role<SGS_SceneEvents>
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGS_SceneEvents() = default;

    // "BackGroundPicked" (the button) and "HideToolTip".
    virtual void SceneEvents_BackGroundPicked(int32_t button) = 0;
    virtual void SceneEvents_HideToolTip() = 0;
    // GUI events by name; an unknown name is logged by the owner.
    virtual void SceneEvents_FireEvent(const MOS_StringTemp& name) = 0;
    virtual void SceneEvents_FireIntegerEvent(const MOS_StringTemp& name, int32_t value) = 0;
    virtual void SceneEvents_FireStringEvent(const MOS_StringTemp& name, const MOS_StringTemp& text) = 0;
    virtual void SceneEvents_FireNodeEvent(const MOS_StringTemp& name, DAB_Node* node) = 0;
    // "ShowLinkEdit" of an item's node.
    virtual void SceneEvents_ShowLinkEdit(DAB_Node* node) = 0;
    // Gifts: an owned item (kind 1) or animation (kind 0) of the id, and a shop template bought for
    // the receiver.
    virtual void SceneEvents_GiveExisting(int32_t kind, int32_t id, SGS_UserData* receiver) = 0;
    virtual void SceneEvents_GiveNew(SGS_ShopTemplate* shopTemplate, SGS_UserData* receiver) = 0;
    // Embeds: the room request through a door (scene name, door id), the secure opening of a web
    // link (link, 0), and the music list's entries (item id, link) and their removal (item id).
    virtual void SceneEvents_SceneRequestReceived(const Text& sceneName, int32_t doorId) = 0;
    virtual void SceneEvents_OpenInWebBrowserSecure(const Text& link, int32_t flag) = 0;
    virtual void SceneEvents_MusicItemAdded(int32_t itemId, const Text& link) = 0;
    virtual void SceneEvents_MusicItemRemoved(int32_t itemId) = 0;
};
