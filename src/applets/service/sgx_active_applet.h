// The active applet: which applet is the client's main view, announced with AppletChanged. The
// root applet embeds it. Main thread only.
#pragma once

#include "applets/sgx_applet.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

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

// Main-view applet classes that the active applet knows by class test; their records only.
class SGX_PictureEditor : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_PictureEditor)
};

class SGX_Item : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_Item)
};
