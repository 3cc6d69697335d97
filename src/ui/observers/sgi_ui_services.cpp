#include "ui/observers/sgi_ui_services.h"

#include "base/mos_locale.h"
#include "ui/usi_file.h"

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

int32_t SGI_GetLanguageIndex()
{
    const SGI_UiServices& services = SGI_GetUiServices();
    int32_t index = -1;
    if (services.languageIndex)
        index = services.languageIndex();
    else if (USI_File::LanguageIndex)
        index = USI_File::LanguageIndex();
    return index >= 0 && index < MOS_Locale::LANGUAGE_COUNT ? index : 0;
}
