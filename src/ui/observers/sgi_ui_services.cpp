#include "ui/observers/sgi_ui_services.h"

SGI_UiServices& SGI_GetUiServices()
{
    static SGI_UiServices services;
    return services;
}

SGI_InterfaceController* SGI_GetInterfaceController()
{
    const auto& controller = SGI_GetUiServices().interfaceController;
    return controller ? controller() : nullptr;
}
