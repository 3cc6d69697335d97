/*
 * Unpacks a tar bundle into a folder and later swaps the unpacked files into place, undoing its
 * work on failure. A caller makes a folder with CreateStagingFolder, fills it through
 * ExtractBundle, and passes the names it returns to ReplaceFiles. Extraction checks each entry
 * before touching the disk and records what it made in a BundleWritten, while ReplaceFiles keeps
 * its own list of steps. Both lists are walked backwards to undo, so something is recorded only
 * once it exists. Paths arrive in program form and pass through NativePath before the POSIX calls.
 */
#include "port/kernel/kernel_bundle.h"

#include "port/kernel/kernel_files.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace port::kernel
{

namespace
{
// What one extraction made, removed again on refusal (deepest first).
struct BundleWritten
{
    // Both lists are in creation order, so a parent folder stands before its children.
    std::vector<std::string> files;
    std::vector<std::string> folders;

    // Files go first because rmdir removes only empty folders. Results are ignored, so one failed
    // removal does not stop the rest.
    void Undo()
    {
        for (auto it = files.rbegin(); it != files.rend(); ++it) ::unlink(it->c_str());
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) ::rmdir(it->c_str());
    }
};

// Makes each missing folder of the relative path below base (components up to the last one when
// withLast is false); false when a component exists as something else than a folder.
bool MakeFolders(const std::string& base, const std::string& relative, bool withLast, BundleWritten& written)
{
    // Without the last component the walk ends at the final slash. For "a/b/c" that makes "a" and
    // "a/b"; with withLast it makes "a/b/c" too. A bare file name has no slash and needs no
    // folder.
    std::size_t end = withLast ? relative.size() : relative.rfind('/');
    if (end == std::string::npos) return true;
    for (std::size_t i = 0; i <= end; ++i)
    {
        if (i != end && relative[i] != '/') continue;
        if (i == 0) continue;
        const std::string path = base + relative.substr(0, i);
        struct stat st;
        // lstat rather than stat, so a symbolic link in the path counts as something other than a
        // folder and is not followed out of base.
        if (::lstat(path.c_str(), &st) == 0)
        {
            if (!S_ISDIR(st.st_mode)) return false;
            continue;
        }
        if (::mkdir(path.c_str(), 0755) != 0) return false;
        // Only folders made here are recorded; those that existed before must survive an Undo.
        written.folders.push_back(path);
    }
    return true;
}

// Copies the current entry's data into a new file in blocks of 64 KiB. bytes is the running total
// over the whole bundle, so the limit applies to the sum and not to one file.
int WriteEntryData(archive* reader, const std::string& path, mode_t mode, BundleWritten& written,
                   std::uint64_t& bytes, std::uint64_t maxBytes)
{
    // O_EXCL makes a second entry of the same name fail with EEXIST, which is reported as bad data
    // and not as a write error. The file stays private at 0600 until its content is complete.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST ? kArchiveBadData : kArchiveWriteError;
    // Recorded before any data is written, so a partly written file is removed as well.
    written.files.push_back(path);
    std::vector<char> block(65536);
    int result = kArchiveSuccess;
    for (;;)
    {
        const la_ssize_t n = archive_read_data(reader, block.data(), block.size());
        if (n == 0) break;
        if (n < 0)
        {
            result = kArchiveBadData;
            break;
        }
        bytes += std::uint64_t(n);
        // Counts the bytes really unpacked, which also covers entries that state no size. The
        // check comes before the write, so the excess block never reaches the disk.
        if (bytes > maxBytes)
        {
            result = kArchiveBadData;
            break;
        }
        for (la_ssize_t done = 0; done < n;)
        {
            // write may take only part of the block, so done moves on by what was accepted, and an
            // interrupted call is repeated.
            const ssize_t w = ::write(fd, block.data() + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0)
            {
                result = kArchiveWriteError;
                break;
            }
            done += w;
        }
        if (result != kArchiveSuccess) break;
    }
    // fchmod sets the exact mode, whereas the mode given to open is reduced by the umask.
    if (result == kArchiveSuccess && ::fchmod(fd, mode) != 0) result = kArchiveWriteError;
    // close can report a delayed write failure. It must run in each case, but it does not replace
    // an earlier result.
    if (::close(fd) != 0 && result == kArchiveSuccess) result = kArchiveWriteError;
    return result;
}

int ExtractInto(archive* reader, const std::string& base, const BundleLimits& limits, BundleWritten& written,
                std::vector<std::u16string>& names)
{
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
    for (;;)
    {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(reader, &entry);
        if (r == ARCHIVE_EOF) return kArchiveSuccess;
        // Warnings from the library are not ARCHIVE_OK either, so they refuse the bundle too.
        if (r != ARCHIVE_OK) return kArchiveBadData;
        // Folders count as well as files. With maxEntries 2 the third header is refused.
        if (++entries > limits.maxEntries) return kArchiveBadData;
        const char* utf8 = archive_entry_pathname_utf8(entry);
        if (!utf8) utf8 = archive_entry_pathname(entry);
        if (!utf8) return kArchiveBadData;
        // "./docs/" becomes "docs". The size test leaves the root entry "./" as ".", because an
        // empty name would be refused below.
        std::u16string name = Utf8ToUtf16(utf8);
        // Tar writers end folder names with "/"; "./" leads are theirs too.
        while (name.size() > 2 && name[0] == u'.' && name[1] == u'/') name.erase(0, 2);
        while (!name.empty() && name.back() == u'/') name.pop_back();
        if (!IsSafeEntryName(name) || name.find(u'\0') != std::u16string::npos) return kArchiveBadData;
        std::string relative = Utf16ToUtf8(name);
        // The native path uses "/" while the returned name uses "\", so a stored "a\b" and "a/b"
        // both mean file b in folder a.
        for (char& c : relative)
            if (c == '\\') c = '/';
        for (char16_t& c : name)
            if (c == u'/') c = u'\\';
        // Tested before the type, because a hard link entry can carry the type of a regular file.
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry)) return kArchiveBadData;
        const mode_t type = archive_entry_filetype(entry);
        const mode_t permissions = archive_entry_perm(entry);
        if (permissions & (S_ISUID | S_ISGID | S_ISVTX)) return kArchiveBadData;
        if (type == AE_IFDIR)
        {
            if (!MakeFolders(base, relative, true, written)) return kArchiveBadData;
            continue;
        }
        if (type != AE_IFREG) return kArchiveBadData;
        if (archive_entry_size_is_set(entry))
        {
            const la_int64_t size = archive_entry_size(entry);
            // min keeps the unsigned subtraction from wrapping. With maxBytes 100 and 60 already
            // written, a stated size of 41 is refused before its file is created.
            if (size < 0 || std::uint64_t(size) > limits.maxBytes - std::min(bytes, limits.maxBytes))
                return kArchiveBadData;
        }
        if (!MakeFolders(base, relative, false, written)) return kArchiveBadData;
        const mode_t mode = (permissions & S_IXUSR) ? 0755 : 0644;
        const int result = WriteEntryData(reader, base + relative, mode, written, bytes, limits.maxBytes);
        if (result != kArchiveSuccess) return result;
        names.push_back(name);
    }
}

// The results for the children are not checked, because a child left behind makes the final rmdir
// fail. A path that does not exist counts as removed.
bool RemoveTreeNative(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    // lstat describes a link itself, so a link to a folder is unlinked here and its target is left
    // alone.
    if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0;
    if (DIR* dir = ::opendir(path.c_str()))
    {
        while (dirent* item = ::readdir(dir))
        {
            const std::string child = item->d_name;
            if (child == "." || child == "..") continue;
            RemoveTreeNative(path + "/" + child);
        }
        ::closedir(dir);
    }
    return ::rmdir(path.c_str()) == 0;
}

std::u16string JoinName(std::u16string_view folder, std::u16string_view name)
{
    std::u16string out(folder);
    if (!out.empty() && out.back() != u'\\' && out.back() != u'/') out += u'\\';
    out += name;
    return out;
}
} // namespace

int ExtractBundle(std::u16string_view archiveName, std::u16string_view folder, const BundleLimits& limits,
                  std::vector<std::u16string>* names)
{
    std::string base = NativePath(folder);
    struct stat st;
    if (base.empty() || ::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kArchiveWriteError;
    // Paths are built by plain concatenation of base and the relative name, so the slash is
    // required.
    if (base.back() != '/') base += '/';
    const std::string path = NativePath(archiveName);
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kArchiveOpenError;
    archive* reader = archive_read_new();
    if (!reader) return kArchiveNoMemory;
    // Only the tar format and the gzip filter are registered; a file of another kind ends in
    // kArchiveBadData.
    archive_read_support_format_tar(reader);
    archive_read_support_filter_gzip(reader);
    std::vector<std::u16string> written;
    BundleWritten made;
    int result = archive_read_open_filename(reader, path.c_str(), 65536) == ARCHIVE_OK
                     ? ExtractInto(reader, base, limits, made, written)
                     : kArchiveBadData;
    archive_read_free(reader);
    if (result != kArchiveSuccess)
    {
        made.Undo();
        return result;
    }
    // The caller's list is replaced only on success and keeps its content after a refusal.
    if (names) *names = std::move(written);
    return kArchiveSuccess;
}

bool ReplaceFiles(std::u16string_view folder, std::u16string_view staging, std::vector<std::u16string> names)
{
    // A duplicate must go: its second round would rename the newly placed file to ".previous" and
    // then find nothing left in staging.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // Each step is undone by renaming to back from, or for a made folder by removing it.
    struct Step
    {
        std::u16string from;
        std::u16string to;
        bool folder = false;
    };
    std::vector<Step> steps;
    std::vector<std::u16string> previous;
    bool ok = true;
    for (const std::u16string& name : names)
    {
        const std::u16string target = JoinName(folder, name);
        // Missing subfolders of the target.
        for (std::size_t i = 0; ok && i < name.size(); ++i)
        {
            if (name[i] != u'\\' && name[i] != u'/') continue;
            // For "a\b\c.dll" this tests "a" and then "a\b", so parents are made and recorded
            // before their children.
            const std::u16string sub = JoinName(folder, name.substr(0, i));
            if (IsFolder(sub)) continue;
            ok = CreateFolder(sub) == 0;
            if (ok) steps.push_back({sub, {}, true});
        }
        if (!ok) break;
        if (Exists(target))
        {
            const std::u16string kept = target + u".previous";
            if (!RenameFile(target, kept, true))
            {
                ok = false;
                break;
            }
            // Replacing x records x to x.previous, then staging\x to x. Undone backwards, the new
            // file leaves the name x before the old one returns to it.
            steps.push_back({target, kept});
            previous.push_back(kept);
        }
        if (!RenameFile(JoinName(staging, name), target, true))
        {
            ok = false;
            break;
        }
        steps.push_back({JoinName(staging, name), target});
    }
    if (ok)
    {
        // The old files are deleted only after all names are in place, since until then they are
        // needed for the undo. A failed deletion does not change the result.
        for (const std::u16string& kept : previous) DeleteFile(kept, true);
        return true;
    }
    // Saved because the calls that undo the steps may overwrite errno.
    const int error = errno;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
    {
        if (it->folder)
            RemoveFolder(it->from);
        else
            RenameFile(it->to, it->from, true);
    }
    errno = error;
    return false;
}

std::u16string CreateStagingFolder(std::u16string_view folder)
{
    const std::string digits = std::to_string(::getpid());
    const std::u16string name = JoinName(folder, u".update-" + std::u16string(digits.begin(), digits.end()));
    if (!RemoveTree(name) && Exists(name)) return {};
    const std::string path = NativePath(name);
    // mkdir fails on an existing name, so a returned folder is always newly made, with access for
    // its owner only.
    if (::mkdir(path.c_str(), 0700) != 0) return {};
    return name;
}

bool RemoveTree(std::u16string_view name)
{
    // Trailing slashes are cut because lstat on "link/" would resolve the link. One character is
    // kept so that "/" is still recognised and refused.
    std::string path = NativePath(name);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty() || path == "/") return false;
    return RemoveTreeNative(path);
}

bool IsWritableFolder(std::u16string_view name)
{
    const std::string path = NativePath(name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // access grants the superuser writing even at mode 0555, so the bits are tested first.
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return false;
    // Creating or renaming entries in a folder needs search permission as well as write
    // permission.
    return ::access(path.c_str(), W_OK | X_OK) == 0;
}

} // namespace port::kernel
