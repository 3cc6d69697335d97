// The active applet: which applet is the client's main view, announced with AppletChanged. The
// root applet embeds it. Main thread only.
#pragma once

#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

class SGX_Applet;

namespace EVS_Tag
{
struct AppletChanged;
} // namespace EVS_Tag

class SGX_ActiveApplet : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGX_ActiveApplet)

public:
    SGX_ActiveApplet();
    ~SGX_ActiveApplet() override;

    // The current main-view applet; null while there is none.
    SGX_Applet* ActiveApplet_GetActiveApplet() const;

    // After the main view changed, with the new applet.
    EVS_Event1<SGX_Applet*, SGX_ActiveApplet, EVS_Tag::AppletChanged> AppletChanged;

private:
    RTTI_Reference<SGX_Applet> m_ActiveApplet;
};
