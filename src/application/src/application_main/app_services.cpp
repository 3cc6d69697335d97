#include "application/src/application_main/app_services.h"

APP_Services& APP_GetServices()
{
    static APP_Services services;
    return services;
}
