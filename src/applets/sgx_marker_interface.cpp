/*
 * Holds a reference to its scene and counts live instances on the class object; a step walks the
 * marker list and changes nothing.
 */
#include "applets/sgx_marker_interface.h"

#include "scene/sgs_scene.h"

RTTI_DEFINE_CLASS(SGX_MarkerInterface, "SGX_MarkerInterface", RTTI_Node)

SGX_MarkerInterface::SGX_MarkerInterface(SGS_Scene* scene) : m_Scene(scene)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_MarkerInterface::~SGX_MarkerInterface()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGX_MarkerInterface::MarkerInterface_Step()
{
    for (Marker& marker : m_Markers) (void)marker;
}
