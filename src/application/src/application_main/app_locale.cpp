#include "application/src/application_main/app_locale.h"

#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/sgb_factory.h"
#include "data/dab_value.h"
#include "files/mos_file.h"
#include "platform/os_registry.h"
#include "platform/os_windows.h"
#include "ui/usi_file.h"

MOS_Locale* APP_Locale = nullptr;

namespace
{
// The code of a registry language identifier (exact text); null when it is none of the six.
const char16_t* CodeOfLanguageId(const MOS_StringT<24, 1>& id)
{
    static const char16_t* const table[][2] = {{u"1033", u"en"}, {u"1031", u"de"}, {u"1036", u"fr"},
                                               {u"1034", u"es"}, {u"1046", u"pt"}, {u"1055", u"tr"}};
    for (const auto& row : table)
        if (MOS_StringTemp(id).StringTemp_Compare(MOS_StringTemp(row[0])) == 0) return row[1];
    return nullptr;
}

MOS_StringT<24, 1> ChooseLanguage(DAB_String* locale)
{
    if (!locale) return MOS_StringT<24, 1>(u"en");
    const DAB_Text chosen = locale->String_GetValue(0);
    if (!chosen.StringMemory_IsEmpty())
        return MOS_Locale::Locale_IsLanguageCode(chosen) ? MOS_StringT<24, 1>(chosen) : MOS_StringT<24, 1>(u"en");
    MOS_StringT<24, 1> id;
    const char16_t* code = nullptr;
    if (OS_Windows* os = OS_GetInstance();
        os && os->OS_GetRegistryValue(OS_HKEY_CURRENT_USER, u"Software\\Tarvoland", u"Language", id))
        code = CodeOfLanguageId(id);
    MOS_StringT<24, 1> result(code ? code : u"en");
    if (locale->Value_GetCount() < 1) locale->Value_SetCount(1);
    locale->String_SetValue(result, 0);
    return result;
}
} // namespace

void APP_LoadLocalizedStrings(APP_SceneGraph& sceneGraph, RTTI_Class* logClass)
{
    DAB_Node* root = sceneGraph.SceneGraph_GetRoot();
    DAB_String* locale = root ? root->FindNode<DAB_String>(u"base.locale") : nullptr;
    APP_DeleteLocale();
    APP_Locale = new MOS_Locale(ChooseLanguage(locale));
    USI_File::LanguageIndex = [] { return APP_Locale ? APP_Locale->Locale_GetIndex() : int32_t(-1); };
    if (APP_Locale->Locale_GetIndex() == 0 || !locale) return;

    const MOS_StringT<24, 1>& code = APP_Locale->Locale_GetCode();
    MOS_StringT<24, 1> file(u"gui/");
    file += code;
    file += u"/dab-loca-";
    file += code;
    file += u".des";
    MOS_StringT<24, 1> packed(file);
    packed += u"~";
    if (!MOS_FileName_Exists(MOS_FileName(file), 0) && !MOS_FileName_Exists(MOS_FileName(packed), 0))
    {
        if (logClass && logClass->Class_IsLogEnabled(RTTI_Class::LOG_WARN, logClass))
        {
            MOS_StringT<24, 1> line(u"loca file not found: ");
            line += file;
            logClass->Class_Log(RTTI_Class::LOG_WARN, "APP_Tarvo::App_LoadLocalizedStrings", MOS_StringTemp(line));
        }
        return;
    }
    sceneGraph.Append(file, 0, locale, 0);

    MOS_StringT<24, 1> entriesPath(u"base.locale.");
    entriesPath += code;
    DAB_Node* entries = root->Node_FindNode(entriesPath);
    if (!entries) return;
    for (int32_t i = 0; i < entries->Node_GetNumOfChildren(); ++i)
    {
        auto* entry = RTTI_IsKindOf(entries->Node_GetChildAt(i), DAB_String::GetStaticClass())
                          ? static_cast<DAB_String*>(entries->Node_GetChildAt(i))
                          : nullptr;
        if (!entry) continue;
        auto* target = root->FindNode<DAB_String>(entry->Node_GetName());
        if (!target) continue;
        const int32_t rows = entry->Value_GetCount();
        if (target->Value_GetCount() < rows) target->Value_SetCount(rows);
        for (int32_t row = 0; row < rows; ++row) target->String_SetValue(entry->String_GetValue(row), row);
    }
    if (DAB_Factory* factory = sceneGraph.SceneGraph_GetFactory()) factory->Factory_DeleteNode(&entries, 0, 1);
}

void APP_DeleteLocale()
{
    delete APP_Locale;
    APP_Locale = nullptr;
}
