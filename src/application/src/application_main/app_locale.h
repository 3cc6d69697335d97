// The user-interface language of the run and the loading of the localized texts. Main thread.
#pragma once

#include "base/mos_locale.h"

class APP_SceneGraph;
class RTTI_Class;

// The current language; null before the texts are loaded and after APP_DeleteLocale.
extern MOS_Locale* APP_Locale;

// Chooses the language ("base.locale", else the registry value "Language", else English), makes it
// the current locale and, for any language but English, copies the texts of
// "gui/<code>/dab-loca-<code>.des" into the strings they name. Warnings go to logClass's log.
void APP_LoadLocalizedStrings(APP_SceneGraph& sceneGraph, RTTI_Class* logClass);
void APP_DeleteLocale();
