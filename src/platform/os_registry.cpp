// The registry file: one UTF-8 line per value, "<root in hex>\t<key>\t<name>\t<value>", with "\\",
// "\t", "\n" and "\r" escaped.
#include "platform/os_registry.h"

#include "port/kernel/kernel_files.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace
{
std::mutex g_registryMutex;

struct Entry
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

void Escape(std::string& out, std::u16string_view text)
{
    for (char c : port::kernel::Utf16ToUtf8(text))
    {
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

std::u16string Unescape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\' || i + 1 == text.size())
        {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return port::kernel::Utf8ToUtf16(out);
}

// Lines that do not have four fields or a root in hex are skipped.
std::vector<Entry> Load(const std::u16string& file)
{
    std::vector<Entry> entries;
    auto bytes = port::kernel::ReadWholeFile(file);
    if (!bytes) return entries;
    std::string_view all(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    while (!all.empty())
    {
        std::size_t end = all.find('\n');
        std::string_view line = all.substr(0, end);
        all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
        std::string_view field[4];
        int n = 0;
        for (; n < 3; ++n)
        {
            const std::size_t tab = line.find('\t');
            if (tab == std::string_view::npos) break;
            field[n] = line.substr(0, tab);
            line = line.substr(tab + 1);
        }
        if (n != 3 || field[0].empty() || field[0].size() > 8) continue;
        field[3] = line;
        Entry e;
        bool ok = true;
        for (char c : field[0])
        {
            const int digit = (c >= '0' && c <= '9')   ? c - '0'
                              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : -1;
            if (digit < 0) ok = false;
            e.root = (e.root << 4) | std::uint32_t(digit < 0 ? 0 : digit);
        }
        if (!ok) continue;
        e.key = Unescape(field[1]);
        e.name = Unescape(field[2]);
        e.value = Unescape(field[3]);
        entries.push_back(std::move(e));
    }
    return entries;
}

bool Save(const std::u16string& file, const std::vector<Entry>& entries)
{
    std::string text;
    for (const Entry& e : entries)
    {
        char root[16];
        std::snprintf(root, sizeof root, "%08x", unsigned(e.root));
        text += root;
        text += '\t';
        Escape(text, e.key);
        text += '\t';
        Escape(text, e.name);
        text += '\t';
        Escape(text, e.value);
        text += '\n';
    }
    const std::u16string fresh = file + u".new";
    if (!port::kernel::WriteWholeFile(fresh, text.data(), text.size())) return false;
    if (!port::kernel::RenameFile(fresh, file))
    {
        port::kernel::DeleteFile(fresh, true);
        return false;
    }
    return true;
}

std::vector<Entry>::iterator Find(std::vector<Entry>& entries, std::uint32_t root, std::u16string_view key,
                                  std::u16string_view name)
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
    std::vector<Entry> entries = Load(m_File);
    auto it = Find(entries, root, key, name);
    if (it == entries.end()) return std::nullopt;
    return it->value;
}

bool OS_RegistryStore::Registry_Set(std::uint32_t root, std::u16string_view key, std::u16string_view name,
                                    std::u16string_view value)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    std::vector<Entry> entries = Load(m_File);
    auto it = Find(entries, root, key, name);
    if (it != entries.end())
        it->value = std::u16string(value);
    else
        entries.push_back(Entry{root, TrimKey(key), std::u16string(name), std::u16string(value)});
    return Save(m_File, entries);
}

bool OS_RegistryStore::Registry_Delete(std::uint32_t root, std::u16string_view key, std::u16string_view name)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    std::vector<Entry> entries = Load(m_File);
    auto it = Find(entries, root, key, name);
    if (it == entries.end()) return false;
    entries.erase(it);
    return Save(m_File, entries);
}
