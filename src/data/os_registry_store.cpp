// The registry file: a DES file written in UTF-16, one section "Entry<n>" per value with the
// strings "Root" (hex), "Key", "Name" and "Value".
#include "data/os_registry_store.h"

#include "base/mos_string_escape.h"
#include "data/des_file.h"
#include "data/des_report.h"
#include "data/des_writer.h"
#include "platform/os_win32_process.h"
#include "port/kernel/kernel_files.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace
{
std::mutex g_registryMutex;

struct RegistryEntry
{
    std::uint32_t root = 0;
    std::u16string key, name, value;
};

char16_t Fold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

bool SameNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Key paths compare with either separator and without leading or trailing ones.
std::u16string TrimKey(std::u16string_view key)
{
    std::u16string out(key);
    for (char16_t& c : out)
        if (c == u'/') c = u'\\';
    while (!out.empty() && out.front() == u'\\') out.erase(0, 1);
    while (!out.empty() && out.back() == u'\\') out.pop_back();
    return out;
}

// The DES reader keeps "\n", "\r" and "\t" as they stand and drops other control units, so
// texts are escaped here first: "\\", "\t", "\n", "\r" and "\xHH" for other units below U+0020.
// The result has no control units and passes through DES strings unchanged.
std::u16string Escape(std::u16string_view text)
{
    static const char16_t kHex[] = u"0123456789abcdef";
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
    {
        if (const char16_t* escape = MOS_StringEscapeOf(c, false))
            out += escape;
        else if (c < 0x20)
        {
            out += u"\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += c;
    }
    return out;
}

int HexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9')   ? c - u'0'
           : (c >= u'a' && c <= u'f') ? c - u'a' + 10
           : (c >= u'A' && c <= u'F') ? c - u'A' + 10
                                      : -1;
}

// Unknown escapes stay as they stand.
std::u16string Unescape(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        const char16_t e = i + 1 < text.size() ? text[i + 1] : u'\0';
        if (c != u'\\')
            out += c;
        else if (e == u'\\' || e == u't' || e == u'n' || e == u'r')
        {
            out += e == u't' ? u'\t' : e == u'n' ? u'\n' : e == u'r' ? u'\r' : u'\\';
            ++i;
        }
        else if (e == u'x' && i + 3 < text.size() && HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0)
        {
            out += char16_t(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
            i += 3;
        }
        else
            out += c;
    }
    return out;
}

bool ParseRoot(std::u16string_view text, std::uint32_t& root)
{
    if (text.empty() || text.size() > 8) return false;
    root = 0;
    for (char16_t c : text)
    {
        const int digit = HexDigit(c);
        if (digit < 0) return false;
        root = (root << 4) | std::uint32_t(digit);
    }
    return true;
}

bool GetText(DES_Section& section, const char16_t* item, std::u16string& out)
{
    DES_String text;
    if (!section.Section_GetString(MOS_StringTemp(item), text, 0)) return false;
    out = Unescape(DES_View(text));
    return true;
}

// A file that does not parse reads as empty, with an error in the log; sections without the
// four items or with a bad root are skipped.
std::vector<RegistryEntry> Load(const std::u16string& file)
{
    std::vector<RegistryEntry> entries;
    auto bytes = port::kernel::ReadWholeFile(file);
    if (!bytes) return entries;
    DES_File des;
    DES_Section root;
    if (!des.Load(bytes->data(), bytes->size(), DES_Temp(file), &root, 0))
    {
        DES_LogError("OS_RegistryStore::Load", u"Registry file '" + file + u"' is damaged; read as empty.");
        return entries;
    }
    DES_Section value;
    for (int32_t i = 0; root.Section_GetIndexedSection(MOS_StringTemp(u"Entry"), i, value, 0); ++i)
    {
        RegistryEntry e;
        std::u16string rootText;
        if (!GetText(value, u"Root", rootText) || !ParseRoot(rootText, e.root) ||
            !GetText(value, u"Key", e.key) || !GetText(value, u"Name", e.name) ||
            !GetText(value, u"Value", e.value))
            continue;
        entries.push_back(std::move(e));
    }
    return entries;
}

bool Save(const std::u16string& file, const std::vector<RegistryEntry>& entries)
{
    const std::u16string fresh = file + u".new";
    const MOS_StringTemp shown = DES_Temp(file);
    DES_Writer writer;
    bool ok = writer.Writer_Open(DES_Temp(fresh), 1, 1, &shown) != 0;
    for (std::size_t i = 0; ok && i < entries.size(); ++i)
    {
        const RegistryEntry& e = entries[i];
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08x", unsigned(e.root));
        std::u16string rootText;
        for (const char* p = digits; *p; ++p) rootText += char16_t(*p);
        ok = writer.Writer_BeginSection(MOS_StringTemp(u"Entry"), int32_t(i)) &&
             writer.Writer_WriteString(MOS_StringTemp(u"Root"), DES_Temp(rootText)) &&
             writer.Writer_WriteString(MOS_StringTemp(u"Key"), DES_Temp(Escape(e.key))) &&
             writer.Writer_WriteString(MOS_StringTemp(u"Name"), DES_Temp(Escape(e.name))) &&
             writer.Writer_WriteString(MOS_StringTemp(u"Value"), DES_Temp(Escape(e.value))) &&
             writer.Writer_EndSection();
    }
    if (!writer.Writer_Close()) ok = false;
    if (!ok || !port::kernel::RenameFile(fresh, file))
    {
        port::kernel::DeleteFile(fresh, true);
        return false;
    }
    return true;
}

// The one value under "...\CurrentVersion\Run" of the current user that starts the program at log-in
// is mirrored to the desktop's autostart entry.
bool IsAutostartValue(std::uint32_t root, std::u16string_view key, std::u16string_view name)
{
    return root == OS_HKEY_CURRENT_USER &&
           SameNoCase(TrimKey(key), u"Software\\Microsoft\\Windows\\CurrentVersion\\Run") &&
           SameNoCase(name, u"Tarvoland");
}

std::u16string AutostartFile()
{
    const std::u16string config = port::kernel::GetUserFolder(port::kernel::UserFolder::ConfigHome);
    return config.empty() ? std::u16string() : config + u"autostart\\tarvo.desktop";
}

// The program file and the arguments of a run value. The program writes it as a quoted program
// file followed by switches without quotes, so the file runs to the last quote: a quote inside the
// path stays part of it. Other values are split as a command line.
std::vector<std::u16string> RunArguments(std::u16string_view command)
{
    const size_t last = command.rfind(u'"');
    if (command.empty() || command.front() != u'"' || last == 0) return OS_WIN32_SplitParameters(command);
    std::vector<std::u16string> arguments{std::u16string(command.substr(1, last - 1))};
    std::u16string_view rest = command.substr(last + 1);
    if (!rest.empty() && rest.front() != u' ' && rest.front() != u'\t')
        return OS_WIN32_SplitParameters(command);
    for (std::u16string& argument : OS_WIN32_SplitParameters(rest)) arguments.push_back(std::move(argument));
    return arguments;
}

// The Exec value of the desktop entry that runs the command; empty when the command cannot be
// written safely (control characters) or has no program.
std::u16string ExecLine(std::u16string_view command)
{
    for (char16_t c : command)
        if (c < 0x20 || c == 0x7F) return {};
    const std::vector<std::u16string> arguments = RunArguments(command);
    if (arguments.empty() || arguments.front().empty()) return {};
    std::u16string line;
    for (const std::u16string& argument : arguments)
    {
        if (!line.empty()) line += u' ';
        std::u16string quoted = u"\"";
        for (char16_t c : argument)
        {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
            if (c == u'%') quoted += u'%';
            quoted += c;
        }
        quoted += u'"';
        // The string escape of the entry's values comes on top of the quoting.
        for (char16_t c : quoted)
        {
            if (c == u'\\') line += u'\\';
            line += c;
        }
    }
    return line;
}

bool WriteAutostartEntry(std::u16string_view command)
{
    const std::u16string file = AutostartFile();
    const std::u16string exec = ExecLine(command);
    if (file.empty() || exec.empty()) return false;
    const std::u16string folder = file.substr(0, file.rfind(u'\\'));
    if (port::kernel::CreateFolder(folder) != 0) return false;
    const std::string text =
        "[Desktop Entry]\nType=Application\nName=Tarvoland\nExec=" + port::kernel::Utf16ToUtf8(exec) +
        "\nX-GNOME-Autostart-enabled=true\n";
    return port::kernel::WriteWholeFile(file, text.data(), text.size());
}

std::vector<RegistryEntry>::iterator Find(std::vector<RegistryEntry>& entries, std::uint32_t root,
                                          std::u16string_view key, std::u16string_view name)
{
    const std::u16string k = TrimKey(key);
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->root == root && SameNoCase(it->key, k) && SameNoCase(it->name, name)) return it;
    return entries.end();
}
} // namespace

std::optional<std::u16string> OS_RegistryStore::Registry_Get(std::uint32_t root, std::u16string_view key,
                                                             std::u16string_view name) const
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    std::vector<RegistryEntry> entries = Load(m_File);
    auto it = Find(entries, root, key, name);
    if (it == entries.end()) return std::nullopt;
    return it->value;
}

bool OS_RegistryStore::Registry_Set(std::uint32_t root, std::u16string_view key, std::u16string_view name,
                                    std::u16string_view value)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    std::vector<RegistryEntry> entries = Load(m_File);
    auto it = Find(entries, root, key, name);
    if (it != entries.end())
        it->value = std::u16string(value);
    else
        entries.push_back(RegistryEntry{root, TrimKey(key), std::u16string(name), std::u16string(value)});
    if (!Save(m_File, entries)) return false;
    if (IsAutostartValue(root, key, name) && !WriteAutostartEntry(value))
        DES_LogError("OS_RegistryStore::Registry_Set", u"Autostart entry could not be written.");
    return true;
}

bool OS_RegistryStore::Registry_Delete(std::uint32_t root, std::u16string_view key, std::u16string_view name)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    std::vector<RegistryEntry> entries = Load(m_File);
    auto it = Find(entries, root, key, name);
    if (it == entries.end()) return false;
    entries.erase(it);
    if (!Save(m_File, entries)) return false;
    if (IsAutostartValue(root, key, name)) port::kernel::DeleteFile(AutostartFile(), true);
    return true;
}

void OS_RegistryStore::RegistryStore_Install()
{
    OS_SetRegistryOpener([](std::u16string file) -> std::unique_ptr<OS_Registry>
                         { return std::make_unique<OS_RegistryStore>(std::move(file)); });
}
