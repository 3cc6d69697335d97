/*
 * Answers interface controller and language queries through the SGI_UiHost role, and gives two
 * other roles their default behaviour.
 */
#include "ui/observers/sgi_ui_services.h"

#include "base/mos_file_name.h"
#include "base/mos_locale.h"
#include "platform/os_windows.h"
#include "ui/observers/sgi_animation_interface.h"
#include "ui/usi_file.h"

void SGI_Commands::Commands_OpenDocument(const Text& address)
{
    // Without a platform object the request is dropped.
    if (OS_Windows* os = OS_GetInstance()) os->OS_OpenDocument(MOS_FileName(address));
}

std::unique_ptr<SGI_AnimationInterface>
SGI_SessionApplets::SessionApplets_MakeAnimationInterface(SGS_Scene* scene, int32_t userId)
{
    (void)scene, (void)userId;
    return nullptr;
}

SGI_InterfaceController* SGI_GetInterfaceController()
{
    return SGI_Role<SGI_UiHost>().UiHost_GetInterfaceController();
}

int32_t SGI_GetLanguageIndex()
{
    int32_t index = SGI_Role<SGI_UiHost>().UiHost_GetLanguageIndex();
    // Asked only when the host's index is negative, and the hook may be unset: -1 from the host
    // and 2 from the hook gives 2.
    if (index < 0 && USI_File::LanguageIndex) index = USI_File::LanguageIndex();
    return index >= 0 && index < MOS_Locale::LANGUAGE_COUNT ? index : 0;
}
