// The base of every applet: a node of the applet controller's "applets" list that owns one scene.
// Cameras, input, loading progress and the per-class behaviour come with their own classes.
// Main thread only.
#pragma once

#include "data/dab_node.h"
#include "scene/sgs_scene.h"

#include <cstdint>

class SGX_Applet : public DAB_Node, public SGS_SceneOwner
{
    RTTI_DECLARE_CLASS(SGX_Applet)

public:
    enum : uint32_t
    {
        FLAG_BEING_DELETED = 0x1,
    };
    static constexpr int32_t kTypePlain = 14;

    SGX_Applet();
    ~SGX_Applet() override;

    // Creates the applet's scene through the scene controller (placed at the pixel position when
    // one is given).
    virtual void Applet_Start(const PIG_Point* screenPosition);
    virtual void Applet_Stop();
    virtual int32_t Applet_GetType() const { return kTypePlain; }
    // Smaller orders are deleted first.
    virtual int32_t Applet_GetDeleteOrder() const { return 0; }
    void Applet_Minimize();
    void Applet_Maximize();

    SGS_Scene* Applet_GetScene() const { return m_Scene.Get(); }
    int32_t Applet_IsBeingDeleted() const { return (m_AppletFlags & FLAG_BEING_DELETED) ? 1 : 0; }
    void Applet_SetBeingDeleted() { m_AppletFlags |= FLAG_BEING_DELETED; }

    DAB_Node* SceneOwner_GetNode() override { return this; }
    int32_t SceneOwner_GetAppletType() const override { return Applet_GetType(); }

protected:
    uint32_t m_AppletFlags = 0;
    RTTI_Reference<SGS_Scene> m_Scene;
};
