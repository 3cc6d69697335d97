#include "application/src/application_main/app_config.h"

#include "application/src/application_main/app_scene_graph.h"
#include "data/dab_database.h"
#include "data/des_file.h"
#include "data/des_writer.h"
#include "files/mos_file.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"
#include "port/kernel/kernel_system.h"

RTTI_DEFINE_CLASS(APP_Config, "APP_Config", RTTI_Node)

namespace
{
// Enough for any number of left-over temporary files that could not be deleted.
constexpr int32_t kMaxTemporaryNames = 1000;

void ConfigLog(int32_t level, const char* method, const std::u16string& text)
{
    APP_Config::GetStaticClass()->Class_LogIfEnabled(level, method, OS_ToTemp(text));
}

MOS_FileName InRoamingFolder(const MOS_FileName& plain)
{
    OS_Windows* os = OS_GetInstance();
    if (!os) return MOS_FileName();
    std::u16string folder = OS_ToStd(os->OS_GetDataStorageLocation(OS_DATA_ROAMING).FileName_GetFullName());
    if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
    MOS_FileName copy(plain);
    return OS_ToFileName(folder + OS_ToStd(copy.FileName_GetFullName()));
}

bool EqualNoCase(const DES_String& text, const char16_t* expected)
{
    return MOS_StringTemp(text).StringTemp_CompareNoCase(MOS_StringTemp(expected)) == 0;
}

// The token item of a parsed token file; false when the section "data" is missing.
bool ReadToken(DES_Section& root, MOS_StringT<24, 1>& token)
{
    DES_Section data;
    if (!root.Section_FindSection(u"data", data, 0)) return false;
    DES_String text;
    token = data.Section_GetString(u"token", text, 0) ? MOS_StringT<24, 1>(MOS_StringTemp(text)) : MOS_StringT<24, 1>();
    return true;
}

// A configuration file that is there but cannot be read would be replaced by the save: it is kept
// beside the new one as "<name>.<date>.bad", and standard error and the log say so.
void KeepUnreadable(const MOS_FileName& target)
{
    const uint32_t size = MOS_FileName_GetFileSize(target, MOS_FileBase::kInvalidSize);
    if (size == MOS_FileBase::kInvalidSize || size == 0 || APP_Config::Config_IsValidFile(target)) return;
    OS_Windows* os = OS_GetInstance();
    MOS_DateTime now;
    MOS_StringT<24, 1> date;
    if (os) os->OS_GetCurrentDateTime(now);
    now.DateTime_Format(MOS_DateTime::FORMAT_FILE, date);
    const std::u16string name = OS_FullName(target);
    const MOS_FileName kept = OS_ToFileName(name + u"." + OS_ToStd(MOS_StringTemp(date)) + u".bad");
    const char* method = "APP_Config::Config_Save";
    std::u16string line;
    if (MOS_File::File_Rename(target, kept, false))
        line = u"configuration file could not be read and is kept as " + OS_FullName(kept);
    else
        line = u"configuration file could not be read and could not be kept: " + name;
    port::kernel::DebugOutput(port::kernel::Utf16ToUtf8(line));
    ConfigLog(RTTI_Class::LOG_ERROR, method, line);
}

bool ParseFile(const MOS_FileName& file, DES_File& des, DES_Section& root)
{
    std::vector<uint8_t> bytes;
    if (!MOS_FileBase::File_ReadContentInFileSystem(file, bytes)) return false;
    MOS_FileName copy(file);
    return des.Load(bytes.data(), bytes.size(), copy.FileName_GetFullName(), &root, 0) != 0;
}
} // namespace

APP_Config::APP_Config()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

APP_Config::~APP_Config()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const MOS_FileName* APP_Config::Config_GetFileNames()
{
    static const MOS_FileName names[2] = {MOS_FileName("dab-config.des"), MOS_FileName("dab-config(2).des")};
    return names;
}

const MOS_FileName& APP_Config::Config_GetTokenFileNameStatic()
{
    static const MOS_FileName name("dab-token.des");
    return name;
}

MOS_FileName APP_Config::Config_GetFileName(int32_t index) const
{
    if (uint32_t(index) > 1) return MOS_FileName();
    return InRoamingFolder(Config_GetFileNames()[index]);
}

void APP_Config::Config_DeleteFiles()
{
    for (int32_t i = 0;; ++i)
    {
        MOS_FileName name = Config_GetFileName(i);
        if (name.FileName_GetFullName().StringMemory_IsEmpty()) break;
        MOS_FileBase::File_Delete(name, true);
    }
}

bool APP_Config::Config_IsValidFile(const MOS_FileName& file)
{
    if (!MOS_FileName_Exists(file, 0)) return false;
    const uint32_t size = MOS_FileName_GetFileSize(file, MOS_FileBase::kInvalidSize);
    if (size == MOS_FileBase::kInvalidSize || size == 0) return false;
    MOS_FileName copy(file);
    DES_File des;
    DES_Section root;
    if (!des.Load(MOS_StringTemp(copy.FileName_GetFullName()), &root, 0, 0)) return false;
    DES_Section record;
    DES_String type, name;
    return root.Section_GetIndexedSection(u"N", 0, record, 0) && record.Section_GetString(u"t", type, 0) &&
           record.Section_GetString(u"n", name, 0) && EqualNoCase(type, u"dab_node") && EqualNoCase(name, u"config");
}

MOS_FileName APP_Config::Config_GetFileNameToUse(int32_t load) const
{
    if (!load) return Config_GetFileName(1);
    for (int32_t index : {1, 0})
    {
        MOS_FileName candidate = Config_GetFileName(index);
        if (Config_IsValidFile(candidate)) return candidate;
    }
    return Config_GetFileNames()[0];
}

MOS_FileName APP_Config::Config_GetTemporaryName(const MOS_FileName& target)
{
    MOS_FileName copy(target);
    const std::u16string full = OS_ToStd(copy.FileName_GetFullName());
    for (int32_t n = 0; n < kMaxTemporaryNames; ++n)
    {
        MOS_FileName name = OS_ToFileName(full + u"(" + OS_Widen(std::to_string(n).c_str()) + u").tmp");
        if (port::kernel::Exists(OS_FullName(name))) MOS_FileBase::File_Delete(name, true);
        if (!port::kernel::Exists(OS_FullName(name))) return name;
    }
    return MOS_FileName();
}

int32_t APP_Config::Config_Save(APP_SceneGraph* sceneGraph)
{
    if (!sceneGraph || !sceneGraph->SceneGraph_GetRoot()) return 0;
    MOS_FileName target = Config_GetFileName(1);
    MOS_FileName temporary = Config_GetTemporaryName(target);
    if (temporary.FileName_GetFullName().StringMemory_IsEmpty())
    {
        ConfigLog(RTTI_Class::LOG_ERROR, "APP_Config::Config_Save", u"no temporary file for " + OS_FullName(target));
        return 0;
    }
    KeepUnreadable(target);
    DAB_Node* config = sceneGraph->SceneGraph_GetRoot()->Node_FindNode(u"config");
    const MOS_StringTemp temporaryText(temporary.FileName_GetFullName());
    if (!sceneGraph->SceneGraph_SaveNode(MOS_StringTemp(target.FileName_GetFullName()), config, 1, &temporaryText))
    {
        ConfigLog(RTTI_Class::LOG_ERROR, "APP_Config::Config_Save",
                  u"configuration not saved, previous file kept: " + OS_FullName(target));
        return 0;
    }
    return 1;
}

MOS_FileName APP_Config::Config_GetTokenFileName() const
{
    return InRoamingFolder(Config_GetTokenFileNameStatic());
}

MOS_StringT<24, 1> APP_Config::Config_LoadToken()
{
    MOS_FileName file = Config_GetTokenFileName();
    DES_File des;
    DES_Section root;
    if (!des.Load(MOS_StringTemp(file.FileName_GetFullName()), &root, 0, 0)) return MOS_StringT<24, 1>();
    MOS_StringT<24, 1> token;
    if (!ReadToken(root, token))
    {
        ConfigLog(RTTI_Class::LOG_WARN, "APP_Config::Config_LoadToken",
                  u"token file without section \"data\", no token: " + OS_FullName(file));
        return MOS_StringT<24, 1>();
    }
    return token;
}

int32_t APP_Config::Config_SaveToken(const MOS_StringTemp& token)
{
    MOS_FileName target = Config_GetTokenFileName();
    MOS_FileName temporary = Config_GetTemporaryName(target);
    const std::u16string temporaryText = OS_FullName(temporary);
    // Created empty and private first; the writer keeps the mode when it truncates the file.
    bool ok = !temporaryText.empty() && port::kernel::WriteWholeFile(temporaryText, nullptr, 0, 0600);
    if (ok)
    {
        DES_Writer writer;
        const MOS_StringTemp shown(target.FileName_GetFullName());
        ok = writer.Writer_Open(OS_ToTemp(temporaryText), 1, 1, &shown) &&
             writer.Writer_BeginSection(u"data") && writer.Writer_WriteString(u"token", token) &&
             writer.Writer_EndSection();
        ok = writer.Writer_Close(1) && ok;
    }
    if (ok)
    {
        DES_File des;
        DES_Section root;
        MOS_StringT<24, 1> stored;
        ok = ParseFile(temporary, des, root) && ReadToken(root, stored) &&
             MOS_StringTemp(stored).StringTemp_Compare(token) == 0;
    }
    ok = ok && MOS_File::File_Rename(temporary, target, true);
    if (!ok)
    {
        if (!temporaryText.empty()) MOS_FileBase::File_Delete(temporary, true);
        ConfigLog(RTTI_Class::LOG_ERROR, "APP_Config::Config_SaveToken",
                  u"token not saved, previous file kept: " + OS_FullName(target));
        return 0;
    }
    return 1;
}
