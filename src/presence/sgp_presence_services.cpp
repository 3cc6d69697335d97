/*
 * Hands every caller the same function-local instance, built on the first call.
 */
#include "presence/sgp_presence_services.h"

SGP_PresenceServices& SGP_GetPresenceServices()
{
    static SGP_PresenceServices services;
    return services;
}
