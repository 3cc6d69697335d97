// The markers an applet shows over its scene. This client adds none, so the list stays empty;
// the applet steps it every simulation tick once loaded. Main thread only.
#pragma once

#include "base/con_array.h"
#include "runtime/rtti_node.h"

class SGS_Scene;

class SGX_MarkerInterface : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGX_MarkerInterface)

public:
    struct Marker
    {
        int32_t id = 0;
    };

    explicit SGX_MarkerInterface(SGS_Scene* scene);
    ~SGX_MarkerInterface() override;

    // One step over the markers.
    void MarkerInterface_Step();
    int32_t MarkerInterface_GetCount() const { return m_Markers.Array_GetCount(); }
    SGS_Scene* MarkerInterface_GetScene() const { return m_Scene.Get(); }

private:
    RTTI_Reference<SGS_Scene> m_Scene;
    CON_Array1D<Marker> m_Markers;
};
