// Helpers of the application shell's tests.
#pragma once

#include "base/mos_string.h"

#include <string>
#include <string_view>

inline std::string AppNarrow(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
    return out;
}

inline std::string AppNarrow(const char16_t* text)
{
    return AppNarrow(std::u16string_view(text ? text : u""));
}

inline std::string AppNarrow(const MOS_StringT<24, 1>& text)
{
    return AppNarrow(std::u16string_view(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())));
}

#include "application/src/application_main/app_services.h"
#include "files/mos_pack_file.h"
#include "base/mos_terminate.h"
#include "pack_writer.h"
#include "data/os_registry_store.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

// The log switches of the shell's classes for every test of the program.
inline void AppLogSwitches()
{
    static SwitchTable* table = []
    {
        auto* t = new SwitchTable();
        for (const char* name : {"-APP_Config", "-APP_Tarvo", "-SGB_NamedPipe", "-SGB_WebRequester", "-APP_Sample", "-APP_Sound", "-DAB_DataBase",
                                 "-DAB_Factory", "-OS_Windows", "-NET_WebRequestThread", "-MOS_FileBase",
                                 "-SGB_ApplicationController"})
            t->m_Values[name] = "t,i,w,e,n,d";
        return t;
    }();
    (void)table;
}

// A private home, data, configuration and runtime folder, the platform object, a log capture and
// the depots the test registers.
class AppShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppLogSwitches();
        char pattern[] = "/tmp/appshell_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_Root = pattern;
        std::filesystem::create_directories(m_Root + "/config");
        std::filesystem::create_directories(m_Root + "/data");
        std::filesystem::create_directories(m_Root + "/run");
        std::filesystem::permissions(m_Root + "/run", std::filesystem::perms::owner_all);
        for (const char* name : kFolders)
            if (const char* value = std::getenv(name)) m_KeptFolders[name] = value;
        ::setenv("HOME", m_Root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_Root + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_Root + "/config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (m_Root + "/cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (m_Root + "/run").c_str(), 1);
        OS_RegistryStore::RegistryStore_Install();
        m_Os = new OS_Windows();
        m_Os->OS_GetSupplementaryCommandLine().CommandLine_AddArguments(
            u"-APP_Config t,i,w,e,n -APP_Tarvo t,i,w,e,n -SGB_NamedPipe t,i,w,e,n -SGB_WebRequester t,i,w,e,n "
            u"-DAB_DataBase t,i,w,e,n -DAB_Factory d,w,e -NET_WebRequestThread t,i,w,e,n -SGB_ApplicationController t,i,w,e,n");
        m_Log = new LogCapture();
        APP_GetServices() = APP_Services();
    }
    void TearDown() override
    {
        APP_GetServices() = APP_Services();
        MOS_PackFile::GetInstance().PackFile_DeleteAllDepots();
        delete m_Log;
        delete m_Os;
        std::error_code ec;
        std::filesystem::remove_all(m_Root, ec);
        // The next tests of the program get their own folders back.
        for (const char* name : kFolders)
        {
            const auto kept = m_KeptFolders.find(name);
            if (kept == m_KeptFolders.end())
                ::unsetenv(name);
            else
                ::setenv(name, kept->second.c_str(), 1);
        }
        m_KeptFolders.clear();
    }

    std::string Path(const std::string& relative) const { return m_Root + "/" + relative; }
    std::string Roaming(const std::string& name) const { return m_Root + "/config/Tarvoland/" + name; }
    static void WriteText(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Registers a depot of the items (DES texts of names ending "~" are stored in binary form).
    void AddPack(const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::vector<PackItem> items;
        for (const auto& [name, text] : files)
        {
            std::vector<uint8_t> bytes(text.begin(), text.end());
            if (!name.empty() && name.back() == '~')
            {
                std::string error;
                bytes = Pack_DesToBinary(bytes, error);
                ASSERT_FALSE(bytes.empty()) << error;
            }
            items.push_back({name, bytes});
        }
        const std::string file = Path("pack" + std::to_string(++m_Packs) + ".big");
        const std::vector<uint8_t> depotBytes = Pack_Build(items, {});
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(depotBytes.data()),
                                                    std::streamsize(depotBytes.size()));
        auto* depot = new MOS_PackFile::Depot(OS_ToFileName(port::kernel::ProgramPath(file)), 0x22);
        ASSERT_TRUE(depot->Depot_IsOpen());
        ASSERT_TRUE(MOS_PackFile::GetInstance().PackFile_AddDepot(depot));
    }
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : m_Log->m_Lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::string LogText() const
    {
        std::string all;
        for (const std::string& line : m_Log->m_Lines) all += line + "\n";
        return all;
    }

    std::string m_Root;
    static constexpr const char* kFolders[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                               "XDG_RUNTIME_DIR"};
    std::map<std::string, std::string> m_KeptFolders;
    OS_Windows* m_Os = nullptr;
    LogCapture* m_Log = nullptr;
    int m_Packs = 0;
};

// One DES node record: type, name, items, children.
inline std::string AppRecord(int index, const std::string& type, const std::string& name, const std::string& items = "",
                             const std::string& children = "")
{
    return "[n" + std::to_string(index) + "]\n{\nt = \"" + type + "\"\nn = \"" + name + "\"\n" + items + children +
           "}\n";
}

// The fatal stop's texts ("where: message"), or empty when it was not reached.
template <class F> std::string AppStopText(F&& f)
{
    std::string out;
    MOS_RecoveryPoint_Set();
    try
    {
        f();
    }
    catch (const MOS_TerminateException&)
    {
        out = AppNarrow(std::u16string_view(MOS_TerminateWhereText)) + ": " +
              AppNarrow(std::u16string_view(MOS_TerminateMessageText));
    }
    MOS_RecoveryPoint_Clear();
    MOS_Terminate_ClearTexts();
    MOS_CheckFlag = 1;
    return out;
}
