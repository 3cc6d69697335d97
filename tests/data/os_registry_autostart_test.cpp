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
    EXPECT_NE(text.find("\nExec=\"/opt/tarvo land/tar\\\\$vo\" \"-rsw\" \"-autostart\"\n"), std::string::npos) << text;
    EXPECT_EQ(store.Registry_Get(OS_HKEY_CURRENT_USER, kRun, u"tarvoland").value_or(u""),
              u"\"/opt/tarvo land/tar$vo\" -rsw -autostart");

    ASSERT_TRUE(store.Registry_Delete(OS_HKEY_CURRENT_USER, u"software\\microsoft\\windows\\currentversion\\run\\",
                                      u"Tarvoland"));
    EXPECT_FALSE(fs::exists(entry));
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
