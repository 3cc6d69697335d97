/*
 * Gives the program file operations under names with backslashes and UTF-16 text, carried out with
 * POSIX calls on UTF-8 paths. Most operations first send the name through NativePath, which turns
 * the slashes and, when the name does not exist as spelled, searches the folders for a spelling
 * that differs only in ASCII case. Paths from the system come back through ProgramPath, and user
 * folders end in a backslash. Failures are reported by return value, with errno usually left as
 * the system call set it. The only changing shared state is a mutex-guarded table of injected
 * faults, which the write, flush and rename operations consult first.
 */
#include "port/kernel/kernel_files.h"
#include "port/kernel/kernel_thread.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace port::kernel
{

namespace
{
// One planned run of failures for one operation. It is idle while count is 0, whatever the other
// fields hold.
struct FileFaultState
{
    int pass = 0; // calls that succeed before the fault starts
    int count = 0;
    // The errno value that a failing call reports.
    int error = 0;
};
std::mutex g_FileFaultMutex;
// Indexed by int(FileFault), so the enumerators must stay within 0 to 2 or this array must grow
// with them.
FileFaultState g_FileFaults[3];

// True (errno set) when an injected fault takes this call.
bool TakeFault(FileFault operation)
{
    std::lock_guard<std::mutex> lock(g_FileFaultMutex);
    FileFaultState& fault = g_FileFaults[int(operation)];
    if (fault.count <= 0) return false;
    // The passes are used up before the failures. With pass 2 and count 1, two calls go through,
    // the third fails, and from the fourth on the entry is idle again.
    if (fault.pass > 0)
    {
        --fault.pass;
        return false;
    }
    --fault.count;
    errno = fault.error;
    return true;
}
} // namespace

// Unpaired surrogates become U+FFFD, so the result is always well-formed UTF-8, but such a name
// does not convert back to the same units.
std::string Utf16ToUtf8(std::u16string_view text)
{
    // Names are mostly ASCII: that run is copied unit by unit, the rest encoded.
    std::size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
    std::string out(ascii, '\0');
    for (std::size_t i = 0; i < ascii; ++i) out[i] = char(text[i]);
    if (ascii == text.size()) return out;
    out.reserve(text.size() + text.size() / 2);
    for (std::size_t i = ascii; i < text.size(); ++i)
    {
        std::uint32_t c = text[i];
        // A high surrogate counts only with a low one right after it. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, and the extra ++i steps over the second unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        // The lead byte carries the top bits and the length, each following byte six more bits:
        // 0x20AC becomes E2 82 AC.
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
        {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        else
        {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Never fails: a byte that does not begin a valid sequence becomes one U+FFFD and decoding resumes
// at the very next byte. A name holding such bytes therefore cannot be turned back into its native
// spelling.
std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for every input, since no sequence yields more units than it has bytes (four bytes
    // give two units).
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto b = static_cast<unsigned char>(text[i]);
        // Replacement character and a step of one byte are the defaults; they stand unless a whole
        // sequence passes the checks below.
        std::uint32_t c = 0xFFFD;
        std::size_t n = 1;
        if (b < 0x80)
            c = b;
        else
        {
            std::size_t extra = 0;
            // min is the smallest value that needs this many bytes. It rejects overlong forms: C0
            // AF decodes to 0x2F, which is below 0x80, so both bytes end up as U+FFFD.
            std::uint32_t v = 0, min = 0;
            if ((b & 0xE0) == 0xC0)
                extra = 1, v = b & 0x1F, min = 0x80;
            else if ((b & 0xF0) == 0xE0)
                extra = 2, v = b & 0x0F, min = 0x800;
            else if ((b & 0xF8) == 0xF0)
                extra = 3, v = b & 0x07, min = 0x10000;
            // A stray continuation byte leaves extra at 0, and a sequence cut off by the end of
            // the text fails the length test, so text[i + k] stays in range.
            bool ok = extra > 0 && i + extra < text.size();
            for (std::size_t k = 1; ok && k <= extra; ++k)
            {
                const auto cb = static_cast<unsigned char>(text[i + k]);
                if ((cb & 0xC0) != 0x80)
                    ok = false;
                else
                    v = (v << 6) | (cb & 0x3F);
            }
            if (ok && v >= min && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF))
            {
                c = v;
                n = extra + 1;
            }
        }
        // Values above the 16-bit range are split into a surrogate pair: 0x1F600 less 0x10000 is
        // 0xF600, giving D83D and DE00.
        if (c >= 0x10000)
        {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        }
        else
            out += char16_t(c);
        i += n;
    }
    return out;
}

namespace
{

char16_t FoldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Folds only A to Z, byte by byte. Accented and other non-ASCII letters must match exactly, so a
// name that differs in the case of such a letter is not found by NativePath.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Uses lstat, so a symbolic link whose target is gone still counts as present and NativePath keeps
// its spelling.
bool PathExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// An unset or empty HOME falls back to the user database; an empty result means that neither gave
// a folder, and callers must test for it.
std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    struct passwd pw;
    struct passwd* result = nullptr;
    char buffer[4096];
    // The strings of pw lie in the local buffer, so the folder is copied into the returned string
    // before the buffer goes away.
    if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return {};
}

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    // XDG: a relative value is invalid and ignored.
    if (value && value[0] == '/') return value;
    return fallback;
}

// One user folder as xdg-user-dir gives it: the entry of $XDG_CONFIG_HOME/user-dirs.dirs
// (XDG_DOCUMENTS_DIR="$HOME/Documents"), else the environment variable of that name (absolute).
std::string XdgUserDir(const char* key, const std::string& home)
{
    const std::string fromEnvironment = EnvOr(key, std::string());
    const std::string config = EnvOr("XDG_CONFIG_HOME", home.empty() ? std::string() : home + "/.config");
    if (config.empty()) return fromEnvironment;
    std::FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "re");
    if (!f) return fromEnvironment;
    std::string found;
    char line[1024];
    const std::size_t key_length = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
    {
        std::string_view l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.remove_suffix(1);
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        // The "=" must follow the key directly, so a longer key that merely starts with this one
        // is not taken.
        if (l.size() <= key_length || l.compare(0, key_length, key) != 0 || l[key_length] != '=') continue;
        l.remove_prefix(key_length + 1);
        // The size test keeps a lone quote from passing as both the opening and the closing one.
        if (l.size() < 2 || l.front() != '"' || l.back() != '"') continue;
        l = l.substr(1, l.size() - 2);
        std::string value;
        if (l.substr(0, 5) == "$HOME")
        {
            value = home;
            l.remove_prefix(5);
        }
        else if (l.empty() || l.front() != '/')
            continue;
        for (std::size_t i = 0; i < l.size(); ++i)
        {
            if (l[i] == '\\' && i + 1 < l.size()) ++i;
            value += l[i];
        }
        // No break here, so when the key occurs more than once the last usable line wins.
        found = value;
    }
    std::fclose(f);
    return found.empty() ? fromEnvironment : found;
}

// Returns the program's form with exactly one closing backslash added if missing; "/" gives a
// single backslash. An empty input stays empty, so that an unknown folder does not turn into the
// root, and p.back() always has a character to read.
std::u16string AsFolder(const std::string& native)
{
    if (native.empty()) return {};
    std::u16string p = ProgramPath(native);
    if (p.back() != u'\\') p += u'\\';
    return p;
}

void WriteNanos(std::uint64_t filetime, struct timespec& ts)
{
    // 100 ns units since 1601 -> Unix seconds.
    const std::int64_t unix100 = std::int64_t(filetime) - 116444736000000000LL;
    std::int64_t sec = unix100 / 10000000;
    std::int64_t rem = unix100 % 10000000;
    // Division rounds toward zero, but tv_nsec must not be negative. One unit before 1970 gives
    // sec 0 and rem -1, which becomes rem 9999999 and sec -1, that is 999999900 ns.
    if (rem < 0) rem += 10000000, --sec;
    ts.tv_sec = time_t(sec);
    ts.tv_nsec = long(rem * 100);
}

// The reverse of WriteNanos, with anything below 100 ns cut off. Times before 1601 would be
// negative and are returned as 0.
std::uint64_t ToFileTime(std::int64_t sec, std::int64_t nsec)
{
    const std::int64_t v = sec * 10000000 + nsec / 100 + 116444736000000000LL;
    return v < 0 ? 0 : std::uint64_t(v);
}

} // namespace

// Only the separators and the encoding change; the disk is not consulted and no drive letter is
// added.
std::u16string ProgramPath(std::string_view native)
{
    std::u16string p = Utf8ToUtf16(native);
    for (auto& c : p)
        if (c == u'/') c = u'\\';
    return p;
}

// Rewrites paths inside running text in native form, leaving everything else as it is. A candidate
// is changed only if it has at least two components and the first is an existing folder, so "see
// \tmp\a.txt." becomes "see /tmp/a.txt." where /tmp exists.
std::u16string NativePathsInText(std::u16string_view text)
{
    auto opens = [](char16_t c)
    {
        return c == u' ' || c == u'\t' || c == u'\'' || c == u'"' || c == u'(' || c == u'[' || c == u'=' ||
               c == u'<';
    };
    auto ends = [](char16_t c)
    {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\'' || c == u'"' || c == u')' ||
               c == u']' || c == u'>' || c == u',' || c == u';' || c == u'|';
    };
    // Lines may carry other users' text: a bounded number of paths is looked up per text.
    constexpr int kMostPaths = 16;
    int looked = 0;
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size())
    {
        // A path starts at a single backslash that opens the text or follows a blank, quote,
        // bracket or "=". A doubled backslash, or one in the middle of a word, is copied as plain
        // text.
        const bool starts = looked < kMostPaths && text[i] == u'\\' && (i == 0 || opens(text[i - 1])) &&
                            i + 1 < text.size() && text[i + 1] != u'\\' && !ends(text[i + 1]);
        if (!starts)
        {
            out += text[i++];
            continue;
        }
        std::size_t end = i + 1;
        while (end < text.size() && !ends(text[end])) ++end;
        // A sentence's full stop or colon after the path is not part of it.
        std::size_t stop = end;
        while (stop > i + 1 && (text[stop - 1] == u'.' || text[stop - 1] == u':')) --stop;
        const std::u16string_view path = text.substr(i, stop - i);
        // Counted even if the candidate turns out not to be a path, because the file system is
        // asked either way; after the limit the rest of the text is copied unchanged.
        ++looked;
        const std::size_t second = path.find(u'\\', 1);
        const std::string first =
            NativePath(path.substr(0, second == std::u16string_view::npos ? path.size() : second));
        struct stat st = {};
        if (second != std::u16string_view::npos && ::stat(first.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            out += Utf8ToUtf16(NativePath(path));
        else
            out += path;
        // Continues at the trimmed punctuation, which is then copied as ordinary text. stop is at
        // least i + 1, so the loop always advances.
        i = stop;
    }
    return out;
}

// Maps a program name to the path to hand to the system. The result need not exist: what cannot be
// found keeps the caller's spelling, which is what creating a new file needs. Where several
// entries differ only in case, the exact spelling wins, otherwise the first that readdir returns.
// A miss reads whole folders, so it costs much more than a hit.
std::string NativePath(std::u16string_view name)
{
    std::string path = Utf16ToUtf8(name);
    for (auto& c : path)
        if (c == '\\') c = '/';
    if (path.empty() || PathExists(path)) return path;

    // The usual miss: the folder is spelled as it lies, only the last name is not.
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && slash + 1 < path.size())
    {
        const std::string folder = path.substr(0, slash);
        const std::string leaf = path.substr(slash + 1);
        // "." and ".." are not names to search for, and a parent that is missing as spelled needs
        // the full walk below.
        if (leaf != "." && leaf != ".." && PathExists(folder))
        {
            // Stays in force when the folder cannot be read or holds no match, so a new file is
            // created under the name asked for.
            std::string resolved = folder + '/' + leaf;
            if (DIR* dir = ::opendir(folder.c_str()))
            {
                while (struct dirent* e = ::readdir(dir))
                    if (EqualNoCase(e->d_name, leaf))
                    {
                        resolved = folder + '/' + e->d_name;
                        break;
                    }
                ::closedir(dir);
            }
            return resolved;
        }
    }

    // Resolve component by component without regard to case.
    const bool absolute = path.front() == '/';
    std::string resolved = absolute ? "/" : "";
    std::size_t pos = absolute ? 1 : 0;
    // Turns false at the first component without a match. Nothing below a missing folder can
    // exist, so the remaining components are appended as given without reading more folders.
    bool searching = true;
    while (pos <= path.size())
    {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        std::string component = path.substr(pos, end - pos);
        const bool last = end >= path.size();
        if (!component.empty())
        {
            std::string candidate = resolved + component;
            // Each component is tried as spelled first. For /Data/SAVE/x with only /data/save on
            // disk, resolved grows from "/" to "/data/", then "/data/save/", then "/data/save/x".
            if (searching && component != "." && component != ".." && !PathExists(candidate))
            {
                bool matched = false;
                if (DIR* dir = ::opendir(resolved.empty() ? "." : resolved.c_str()))
                {
                    while (struct dirent* e = ::readdir(dir))
                    {
                        if (EqualNoCase(e->d_name, component))
                        {
                            candidate = resolved + e->d_name;
                            matched = true;
                            break;
                        }
                    }
                    ::closedir(dir);
                }
                if (!matched) searching = false;
            }
            resolved = candidate;
            if (!last) resolved += '/';
        }
        else if (!last && !resolved.empty() && resolved.back() != '/')
            resolved += '/';
        if (last) break;
        pos = end + 1;
    }
    if (!path.empty() && path.back() == '/' && (resolved.empty() || resolved.back() != '/')) resolved += '/';
    return resolved;
}

// An unset variable gives nullopt, while one set to nothing gives an empty string; callers can
// tell the two apart.
std::optional<std::u16string> GetEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return Utf8ToUtf16(value);
}

// The result ends in a backslash and is empty when no folder can be determined. The folder is not
// created and need not exist.
std::u16string GetUserFolder(UserFolder folder)
{
    const std::string home = HomeFolder();
    switch (folder)
    {
    case UserFolder::Documents:
    {
        std::string d = XdgUserDir("XDG_DOCUMENTS_DIR", home);
        if (d.empty() && !home.empty()) d = home + "/Documents";
        return AsFolder(d);
    }
    case UserFolder::Pictures:
    {
        std::string d = XdgUserDir("XDG_PICTURES_DIR", home);
        if (d.empty() && !home.empty()) d = home + "/Pictures";
        return AsFolder(d);
    }
    case UserFolder::DataHome:
        return AsFolder(EnvOr("XDG_DATA_HOME", home.empty() ? std::string() : home + "/.local/share"));
    case UserFolder::ConfigHome:
        return AsFolder(EnvOr("XDG_CONFIG_HOME", home.empty() ? std::string() : home + "/.config"));
    case UserFolder::CacheHome:
        return AsFolder(EnvOr("XDG_CACHE_HOME", home.empty() ? std::string() : home + "/.cache"));
    case UserFolder::SystemRoot:
        return u"\\";
    case UserFolder::Temporary:
        return AsFolder(EnvOr("TMPDIR", "/tmp"));
    }
    return {};
}

std::u16string GetProgramFile()
{
    char buffer[4096];
    // readlink does not terminate the text, so the length n delimits it.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return ProgramPath(std::string_view(buffer, std::size_t(n)));
}

std::u16string GetCurrentFolder()
{
    char buffer[4096];
    if (!::getcwd(buffer, sizeof buffer)) return {};
    return ProgramPath(buffer);
}

// Returns 0 or an errno value. Only the last component is made, so the parent must exist, else the
// result is ENOENT. The final permissions are 0777 less the umask.
int CreateFolder(std::u16string_view name)
{
    std::string path = NativePath(name);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty()) return ENOENT;
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    const int err = errno;
    // An existing folder, or a link to one, counts as success; a file of that name gives EEXIST.
    if (err == EEXIST)
    {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    }
    return err;
}

// Follows links, so a link without a target does not exist here although PathExists reports it.
bool Exists(std::u16string_view name)
{
    struct stat st;
    return ::stat(NativePath(name).c_str(), &st) == 0;
}

bool IsFolder(std::u16string_view name)
{
    struct stat st;
    return ::stat(NativePath(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A missing file counts as deleted, before and during the call; folders are refused. A symbolic
// link is removed itself, not its target.
bool DeleteFile(std::u16string_view name, bool force)
{
    const std::string path = NativePath(name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return false;
    // chmod follows links. Since st comes from lstat, the regular-file test keeps the target of a
    // link from having its mode changed.
    if (force && S_ISREG(st.st_mode)) ::chmod(path.c_str(), st.st_mode | S_IWUSR);
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// Copies the content only; times and permissions of the source are not carried over. An existing
// destination is emptied at once, and after a failed copy it is deleted, so its former content is
// lost in both cases.
bool CopyFile(std::u16string_view source, std::u16string_view destination)
{
    const std::string from = NativePath(source);
    const std::string to = NativePath(destination);
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0)
    {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0)
        {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // write may take fewer bytes than offered, so the rest is offered again from where it
        // stopped; an interrupted call is repeated.
        for (ssize_t done = 0; done < n;)
        {
            const ssize_t w = ::write(out, buffer + done, std::size_t(n - done));
            if (w < 0)
            {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    ::close(in);
    // Some file systems report a failed write only on closing, so this result decides too.
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(to.c_str());
    return ok;
}

// An empty file gives an empty vector, a failure nullopt. A folder can be opened this way but not
// read, and the ferror test turns that into nullopt.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::u16string_view name)
{
    std::FILE* f = std::fopen(NativePath(name).c_str(), "rbe");
    if (!f) return std::nullopt;
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[65536];
    bool ok = true;
    for (;;)
    {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        data.insert(data.end(), buffer, buffer + n);
        if (n < sizeof buffer)
        {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    if (!ok) return std::nullopt;
    return data;
}

bool WriteWholeFile(std::u16string_view name, const void* data, std::size_t size, unsigned permissions)
{
    std::FILE* f = OpenStream(name, "wb", permissions);
    if (!f) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // fclose comes first in the expression so that the stream is closed even after a failed write.
    // It also writes out the buffer, so a full disk may show up only here.
    return (std::fclose(f) == 0) && ok;
}

bool IsExecutableFile(std::u16string_view name)
{
    const std::string path = NativePath(name);
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Replaces an existing destination and does not work across file systems; the overload with the
// replace flag covers those cases.
bool RenameFile(std::u16string_view source, std::u16string_view destination)
{
    if (TakeFault(FileFault::Rename)) return false;
    return std::rename(NativePath(source).c_str(), NativePath(destination).c_str()) == 0;
}

bool AppendToFile(std::u16string_view name, const void* data, std::size_t size)
{
    std::FILE* f = std::fopen(NativePath(name).c_str(), "abe");
    if (!f) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return (std::fclose(f) == 0) && ok;
}

// Case is ignored for ASCII letters only, "?" stands for one UTF-16 unit, and the pattern must
// cover the whole name. An empty pattern matches everything.
bool MatchPattern(std::u16string_view name, std::u16string_view pattern)
{
    if (pattern.empty()) return true;
    // Iterative wildcard match with back-tracking to the last "*".
    std::size_t n = 0, p = 0, star = std::u16string_view::npos, mark = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && (pattern[p] == u'?' || FoldAscii(pattern[p]) == FoldAscii(name[n])))
        {
            ++n;
            ++p;
        }
        else if (p < pattern.size() && pattern[p] == u'*')
        {
            star = p++;
            mark = n;
        }
        else if (star != std::u16string_view::npos)
        {
            // On a mismatch the last "*" takes one more unit and matching restarts after it. For
            // "abab" and "*ab" the first "ab" leaves text over, so mark moves to 1, then to 2,
            // where the rest fits.
            p = star + 1;
            n = ++mark;
        }
        else
            return false;
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

// Entries come in the order of the folder, unsorted. A folder that cannot be opened gives the same
// empty list as one without matches.
std::vector<FolderEntry> ListFolder(std::u16string_view folder, std::u16string_view pattern)
{
    std::vector<FolderEntry> entries;
    std::string path = NativePath(folder);
    if (path.empty()) path.push_back('.');
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return entries;
    if (path.back() != '/') path += '/';
    while (struct dirent* e = ::readdir(dir))
    {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        std::u16string name = Utf8ToUtf16(e->d_name);
        if (!MatchPattern(name, pattern)) continue;
        bool is_folder = e->d_type == DT_DIR;
        // Some file systems do not report the type, and a link must be followed to learn what it
        // leads to. A broken link is listed as not being a folder.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK)
        {
            struct stat st;
            is_folder = ::stat((path + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({std::move(name), is_folder});
    }
    ::closedir(dir);
    return entries;
}

// Creates the file as well as naming it, which reserves the name; the caller has to delete it. An
// empty result means failure.
std::u16string CreateTempFile(std::u16string_view prefix)
{
    std::string folder = NativePath(GetUserFolder(UserFolder::Temporary));
    if (folder.empty()) return {};
    if (folder.back() != '/') folder += '/';
    std::string pattern = folder + Utf16ToUtf8(prefix) + "XXXXXX.tmp";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // The X letters are replaced in place, hence the writable, terminated buffer. The 4 is the
    // length of ".tmp", which must directly follow them.
    const int fd = ::mkostemps(buffer.data(), 4, O_CLOEXEC);
    if (fd < 0) return {};
    ::close(fd);
    return ProgramPath(buffer.data());
}

namespace
{
bool StatxPath(const std::string& path, struct statx& sx)
{
    return ::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0;
}

FileTimes ToFileTimes(const struct statx& sx)
{
    FileTimes t;
    t.accessed = ToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    t.written = ToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    // Not every file system records a birth time. The mask tells whether the field was filled;
    // otherwise the time of the last write stands in.
    t.created =
        (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : t.written;
    return t;
}
} // namespace

std::optional<FileTimes> GetFileTimes(std::u16string_view name)
{
    struct statx sx;
    if (!StatxPath(NativePath(name), sx)) return std::nullopt;
    return ToFileTimes(sx);
}

std::optional<FileInfo> GetReadableFileInfo(std::u16string_view name)
{
    // The name as it stands is what NativePath keeps whenever it exists; only a name that is not
    // found is resolved without regard to case.
    std::string path = Utf16ToUtf8(name);
    for (auto& c : path)
        if (c == '\\') c = '/';
    struct statx sx;
    if (path.empty()) return std::nullopt;
    if (!StatxPath(path, sx))
    {
        const std::string resolved = NativePath(name);
        // An unchanged name would only fail again, so the second look is skipped.
        if (resolved == path || !StatxPath(resolved, sx)) return std::nullopt;
        path = resolved;
    }
    if (!S_ISREG(sx.stx_mode)) return std::nullopt;
    // A file of the program's own user with the owner's read bit opens for reading (the program
    // never changes its user); any other file is left to the kernel to decide.
    static const uid_t user = ::geteuid();
    const bool readable = (sx.stx_uid == user && (sx.stx_mode & S_IRUSR)) ||
                          ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
    if (!readable) return std::nullopt;
    return FileInfo{sx.stx_size, ToFileTimes(sx)};
}

bool SetFileTimes(std::u16string_view name, const std::uint64_t* accessed, const std::uint64_t* written)
{
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = 0;
    // UTIME_OMIT leaves a time untouched, so a null pointer means "keep this one".
    ts[0].tv_nsec = ts[1].tv_nsec = UTIME_OMIT;
    if (accessed) WriteNanos(*accessed, ts[0]);
    if (written) WriteNanos(*written, ts[1]);
    return ::utimensat(AT_FDCWD, NativePath(name).c_str(), ts, 0) == 0;
}

std::optional<std::uint64_t> GetFileSize(std::u16string_view name)
{
    struct stat st;
    if (::stat(NativePath(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return std::uint64_t(st.st_size);
}

bool IsFile(std::u16string_view name)
{
    struct stat st;
    // A name spelled as it lies needs no resolving.
    std::string path = Utf16ToUtf8(name);
    for (auto& c : path)
        if (c == '\\') c = '/';
    // Whatever exists under the exact spelling decides: a folder gives false here without a search
    // for a file of another case.
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
    return ::stat(NativePath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Looks at the owner's write bit alone, not at whether this process may write. A missing file
// gives false.
bool IsReadOnly(std::u16string_view name)
{
    struct stat st;
    return ::stat(NativePath(name).c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

std::FILE* OpenStream(std::u16string_view name, const char* mode, unsigned permissions)
{
    const std::string path = NativePath(name);
    if (path.empty())
    {
        errno = ENOENT;
        return nullptr;
    }
    // Folders open as streams on Linux; they are not files here.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    {
        errno = EISDIR;
        return nullptr;
    }
    std::string letters;
    // Only the standard letters are kept, so "wt" becomes "w". The "e" added below sets
    // close-on-exec, which keeps child programs from inheriting the file.
    for (const char* m = mode; *m; ++m)
        if (*m == 'r' || *m == 'w' || *m == 'a' || *m == '+' || *m == 'b') letters += *m;
    letters += 'e';
    if (letters[0] == 'r') return std::fopen(path.c_str(), letters.c_str());
    // Writing modes create through open() so that a new file gets the permission bits.
    int flags = O_CREAT | O_CLOEXEC | (letters.find('+') != std::string::npos ? O_RDWR : O_WRONLY);
    flags |= letters[0] == 'w' ? O_TRUNC : O_APPEND;
    const int fd = ::open(path.c_str(), flags, mode_t(permissions & 0777));
    if (fd < 0) return nullptr;
    letters.pop_back(); // fdopen takes no "e"
    std::FILE* stream = ::fdopen(fd, letters.c_str());
    // Without a stream nobody owns the descriptor, so it must be closed here.
    if (!stream) ::close(fd);
    return stream;
}

// An injected fault writes nothing and returns 0 with errno set, like a write that failed at its
// first byte.
std::size_t WriteStream(std::FILE* stream, const void* data, std::size_t count)
{
    if (TakeFault(FileFault::Write)) return 0;
    return std::fwrite(data, 1, count, stream);
}

bool SyncStream(std::FILE* stream)
{
    if (TakeFault(FileFault::Flush)) return false;
    // fsync works on the descriptor, so it covers what the stream has already handed to the
    // kernel, not bytes still in its buffer.
    return stream && ::fsync(::fileno(stream)) == 0;
}

void SetFileFault(FileFault operation, int count, int error, int pass)
{
    std::lock_guard<std::mutex> lock(g_FileFaultMutex);
    // Replaces any earlier plan for this operation. Error 0 clears it, since pass and count then
    // become 0 as well.
    g_FileFaults[int(operation)] = {error ? pass : 0, error ? count : 0, error};
}

bool SetReadOnly(std::u16string_view name, bool readOnly)
{
    const std::string path = NativePath(name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    mode_t mode = st.st_mode & 07777;
    // Takes away all three write bits but gives back only the owner's: 0664 becomes 0444, and
    // clearing the flag then gives 0644.
    mode = readOnly ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return ::chmod(path.c_str(), mode) == 0;
}

bool RenameFile(std::u16string_view source, std::u16string_view destination, bool replace)
{
    if (TakeFault(FileFault::Rename)) return false;
    const std::string from = NativePath(source);
    const std::string to = NativePath(destination);
    struct stat st;
    // lstat makes a broken link at the destination count as taken too.
    if (!replace && ::lstat(to.c_str(), &st) == 0)
    {
        errno = EEXIST;
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    // Another file system needs a copy and a delete instead. Here false can also mean that the
    // copy is complete but the source could not be removed.
    if (errno != EXDEV) return false;
    if (!CopyFile(source, destination)) return false;
    return ::unlink(from.c_str()) == 0;
}

// The folder must be empty. Unlike DeleteFile, a name that does not exist gives false.
bool RemoveFolder(std::u16string_view name)
{
    std::string path = NativePath(name);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return ::rmdir(path.c_str()) == 0;
}

std::u16string ErrorText(int error)
{
    return Utf8ToUtf16(ErrorTextUtf8(error));
}

} // namespace port::kernel
