/*
 * Holds the one SGX_AppletServices, built on the first call and shared.
 */
#include "applets/sgx_applet_services.h"

SGX_AppletServices& SGX_GetAppletServices()
{
    static SGX_AppletServices services;
    return services;
}
