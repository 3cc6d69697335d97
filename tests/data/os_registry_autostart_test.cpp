#include "data/os_registry_store.h"
#include "port/kernel/kernel_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
class Autostart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/autostart_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_Root = pattern;
        ::setenv("HOME", m_Root.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        fs::create_directories(m_Root + "/.config/Tarvoland");
    }
    void TearDown() override { fs::remove_all(m_Root); }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    OS_RegistryStore Store() const
    {
        return OS_RegistryStore(port::kernel::ProgramPath(m_Root + "/.config/Tarvoland/registry.des"));
    }

    std::string m_Root;
};

constexpr std::u16string_view kRun = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The Exec line of an entry read back as a desktop reads it: the string escapes of the value first,
// then the quoted arguments with their backslash escapes, then "%%" as a literal percent sign.
std::vector<std::string> ReadExec(const std::string& entry)
{
    const size_t at = entry.find("\nExec=");
    if (at == std::string::npos) return {};
    const size_t end = entry.find('\n', at + 1);
    const std::string raw = entry.substr(at + 6, end - at - 6);
    std::string value;
    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] != '\\' || i + 1 == raw.size())
        {
            value += raw[i];
            continue;
        }
        const char next = raw[++i];
        value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    std::vector<std::string> arguments;
    for (size_t i = 0; i < value.size();)
    {
        if (value[i] == ' ')
        {
            ++i;
            continue;
        }
        std::string argument;
        if (value[i] == '"')
        {
            for (++i; i < value.size() && value[i] != '"'; ++i)
            {
                if (value[i] == '\\' && i + 1 < value.size() &&
                    std::string("\"`$\\").find(value[i + 1]) != std::string::npos)
                    ++i;
                argument += value[i];
            }
            ++i;
        }
        else
            while (i < value.size() && value[i] != ' ') argument += value[i++];
        std::string plain;
        for (size_t k = 0; k < argument.size(); ++k)
        {
            plain += argument[k];
            if (argument[k] == '%' && k + 1 < argument.size() && argument[k + 1] == '%') ++k;
        }
        arguments.push_back(plain);
    }
    return arguments;
}
} // namespace

TEST_F(Autostart, TheRunValueIsMirroredToTheDesktopsAutostartEntry)
{
    OS_RegistryStore store = Store();
    const std::string entry = m_Root + "/.config/autostart/tarvo.desktop";
    ASSERT_TRUE(store.Registry_Set(OS_HKEY_CURRENT_USER, kRun, u"Tarvoland",
                                   u"\"/opt/tarvo land/tar$vo\" -rsw -autostart"));
    const std::string text = Read(entry);
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
    // Each argument quoted; "$" escaped for the quoting, the backslash again for the value.
    EXPECT_NE(text.find("\nExec=\"/opt/tarvo land/tar\\\\$vo\" \"-rsw\" \"-autostart\"\n"), std::string::npos)
        << text;
    EXPECT_EQ(store.Registry_Get(OS_HKEY_CURRENT_USER, kRun, u"tarvoland").value_or(u""),
              u"\"/opt/tarvo land/tar$vo\" -rsw -autostart");

    ASSERT_TRUE(store.Registry_Delete(OS_HKEY_CURRENT_USER,
                                      u"software\\microsoft\\windows\\currentversion\\run\\", u"Tarvoland"));
    EXPECT_FALSE(fs::exists(entry));
}

TEST_F(Autostart, TheEntryRunsTheProgramFileWhateverItsPathHolds)
{
    struct Case
    {
        const char* what;
        std::u16string program;
        std::string expected;
    };
    const Case cases[] = {
        {"blanks", u"/home/a b/my  dir/prog", "/home/a b/my  dir/prog"},
        {"a double quote", u"/home/a/my \"odd dir/prog", "/home/a/my \"odd dir/prog"},
        {"two quotes", u"/x/\"a\" \"b\"/prog", "/x/\"a\" \"b\"/prog"},
        {"a backslash", u"/x/back\\slash/prog", "/x/back\\slash/prog"},
        {"a dollar sign and a backquote", u"/x/$HOME/`id`/prog", "/x/$HOME/`id`/prog"},
        {"a percent sign", u"/x/100%/prog", "/x/100%/prog"},
    };
    OS_RegistryStore store = Store();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(store.Registry_Set(OS_HKEY_CURRENT_USER, kRun, u"Tarvoland",
                                       u"\"" + c.program + u"\" -rsw -autostart"));
        EXPECT_EQ(ReadExec(Read(m_Root + "/.config/autostart/tarvo.desktop")),
                  (std::vector<std::string>{c.expected, "-rsw", "-autostart"}));
    }
}

TEST_F(Autostart, TheConfigurationFolderVariableIsHonouredAndOtherValuesWriteNothing)
{
    ::setenv("XDG_CONFIG_HOME", (m_Root + "/xdg").c_str(), 1);
    fs::create_directories(m_Root + "/xdg");
    OS_RegistryStore store = Store();
    ASSERT_TRUE(store.Registry_Set(OS_HKEY_CURRENT_USER, u"Software\\Tarvoland", u"Language", u"1031"));
    ASSERT_TRUE(store.Registry_Set(OS_HKEY_CURRENT_USER, kRun, u"Other", u"x"));
    ASSERT_TRUE(store.Registry_Set(OS_HKEY_LOCAL_MACHINE, kRun, u"Tarvoland", u"x"));
    EXPECT_FALSE(fs::exists(m_Root + "/xdg/autostart"));
    ASSERT_TRUE(store.Registry_Set(OS_HKEY_CURRENT_USER, kRun, u"Tarvoland", u"\"/bin/tarvo\" -autostart"));
    EXPECT_NE(Read(m_Root + "/xdg/autostart/tarvo.desktop").find("Exec=\"/bin/tarvo\" \"-autostart\"\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(m_Root + "/.config/autostart"));
    // A value with a line break would add lines to the entry: it is stored, the entry is not written.
    ASSERT_TRUE(store.Registry_Delete(OS_HKEY_CURRENT_USER, kRun, u"Tarvoland"));
    EXPECT_TRUE(store.Registry_Set(OS_HKEY_CURRENT_USER, kRun, u"Tarvoland", u"\"/bin/tarvo\"\nHidden=true"));
    EXPECT_FALSE(fs::exists(m_Root + "/xdg/autostart/tarvo.desktop"));
    ::unsetenv("XDG_CONFIG_HOME");
}
