/*
 * Reads RAR archives through libarchive and unpacks them one entry at a time into a folder. Open
 * reads the first header early to learn whether the format is known and parks the outcome in
 * State; ReadHeader hands that out first, then advances the reader. Extract works on the entry
 * from the last successful ReadHeader and uses it up, so callers alternate the two. Names are held
 * as UTF-16 with backslashes and turned back into native paths only when writing.
 */
#include "port/kernel/kernel_archive.h"

#include "port/kernel/kernel_files.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace port::kernel
{

struct Archive::State
{
    archive* reader = nullptr;
    archive_entry* entry = nullptr; // owned by the reader
    ArchiveEntry current;
    bool haveEntry = false;
    // Holds a result code, with -1 for none, so the codes parked here must not be negative.
    int pending = -1; // a first header read at open, not yet handed out
    // Once set, later ReadHeader calls return kArchiveBadData without touching the reader again.
    bool failed = false;
};

namespace
{
bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

void FillEntry(archive_entry* entry, ArchiveEntry& out)
{
    const char* utf8 = archive_entry_pathname_utf8(entry);
    // The UTF-8 form is null when the name cannot be converted; the raw bytes are then the
    // fallback, and an entry without either gets an empty name, which Extract refuses.
    if (!utf8) utf8 = archive_entry_pathname(entry);
    out.name = utf8 ? Utf8ToUtf16(utf8) : std::u16string();
    for (char16_t& c : out.name)
        if (c == u'/') c = u'\\';
    out.folder = archive_entry_filetype(entry) == AE_IFDIR;
    out.encrypted = archive_entry_is_encrypted(entry) != 0;
}

// Creates every folder of a native path up to (not including) its last component.
bool CreateParents(const std::string& path)
{
    // Starting at 1 skips a leading slash. "/a/b/c" creates "/a", then "/a/b"; a folder that
    // already exists is no error.
    for (size_t i = 1; i < path.size(); ++i)
    {
        if (path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}
} // namespace

bool IsSafeEntryName(std::u16string_view name)
{
    // Refuses empty names, absolute ones and drive forms such as "C:\x".
    if (name.empty() || IsSeparator(name[0]) || (name.size() > 1 && name[1] == u':')) return false;
    size_t start = 0;
    // Walks the components: "a\..\b" yields "a", then "..", and is refused, while a name like
    // "a..b" passes. A trailing separator leaves start equal to the size, where substr still gives
    // an empty view.
    while (start <= name.size())
    {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        if (name.substr(start, end - start) == u"..") return false;
        start = end + 1;
    }
    return true;
}

Archive::~Archive()
{
    if (m_State && m_State->reader) archive_read_free(m_State->reader);
}

std::unique_ptr<Archive> Archive::Open(std::u16string_view name, int& result)
{
    archive* reader = archive_read_new();
    if (!reader)
    {
        result = kArchiveNoMemory;
        return nullptr;
    }
    archive_read_support_format_rar(reader);
    archive_read_support_format_rar5(reader);
    const std::string path = NativePath(name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        archive_read_open_filename(reader, path.c_str(), 65536) != ARCHIVE_OK)
    {
        const int error = archive_errno(reader); // libarchive reports an unknown format as EILSEQ
        result = error == ENOMEM   ? kArchiveNoMemory
                 : error == EILSEQ ? kArchiveUnknownFormat
                                   : kArchiveOpenError;
        archive_read_free(reader);
        return nullptr;
    }
    std::unique_ptr<Archive> self(new Archive);
    self->m_State = std::make_unique<State>();
    State& s = *self->m_State;
    // From here the destructor frees the reader, so the early return below must not free it too.
    s.reader = reader;
    // The format is known only once the first header is read: do that now and keep it.
    const int r = archive_read_next_header(reader, &s.entry);
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN)
    {
        FillEntry(s.entry, s.current);
        s.pending = kArchiveSuccess;
    }
    else if (r == ARCHIVE_EOF)
        s.pending = kArchiveEnd;
    else if (archive_format(reader) == 0)
    {
        result = archive_errno(reader) == ENOMEM ? kArchiveNoMemory : kArchiveUnknownFormat;
        return nullptr;
    }
    else
        s.pending = kArchiveBadData;
    // An empty archive or a damaged first header still opens; the first ReadHeader reports it.
    result = kArchiveSuccess;
    return self;
}

int Archive::ReadHeader(ArchiveEntry& entry)
{
    State& s = *m_State;
    s.haveEntry = false;
    int r;
    if (s.pending >= 0)
    {
        r = s.pending;
        s.pending = -1;
    }
    else if (s.failed)
        r = kArchiveBadData;
    else
    {
        const int got = archive_read_next_header(s.reader, &s.entry);
        if (got == ARCHIVE_OK || got == ARCHIVE_WARN)
        {
            FillEntry(s.entry, s.current);
            r = kArchiveSuccess;
        }
        else if (got == ARCHIVE_EOF)
            r = kArchiveEnd;
        else
            r = kArchiveBadData;
    }
    if (r == kArchiveBadData) s.failed = true;
    if (r == kArchiveSuccess)
    {
        s.haveEntry = true;
        entry = s.current;
    }
    return r;
}

int Archive::Extract(std::u16string_view folder)
{
    State& s = *m_State;
    if (!s.haveEntry) return kArchiveBadData;
    // Cleared before the checks, so even a refused entry needs a new ReadHeader before the next
    // Extract.
    s.haveEntry = false;
    if (s.current.encrypted) return kArchiveMissingPassword;
    if (!IsSafeEntryName(s.current.name)) return kArchiveCreateError;
    std::string base = NativePath(folder);
    if (base.empty() || base.back() != '/') base += '/';
    std::string relative = Utf16ToUtf8(s.current.name);
    for (char& c : relative)
        if (c == '\\') c = '/';
    const std::string path = base + relative;
    if (s.current.folder)
    {
        // The added slash makes the last component count as a parent, so the entry's own folder is
        // created as well.
        if (!CreateParents(path + "/")) return kArchiveCreateError;
        return kArchiveSuccess;
    }
    if (archive_entry_filetype(s.entry) != AE_IFREG) return kArchiveSuccess; // links are not made
    if (!CreateParents(path)) return kArchiveCreateError;
    // The entry's name must not lead through a link made by someone else to outside the folder.
    struct stat st;
    // lstat looks at the link itself, not its target. An existing regular file passes and is
    // overwritten.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return kArchiveCreateError;
    std::FILE* out = std::fopen(path.c_str(), "wbe");
    if (!out) return kArchiveCreateError;
    std::vector<char> block(65536);
    int result = kArchiveSuccess;
    for (;;)
    {
        const la_ssize_t n = archive_read_data(s.reader, block.data(), block.size());
        if (n == 0) break;
        if (n < 0)
        {
            result = archive_errno(s.reader) == ENOMEM ? kArchiveNoMemory : kArchiveBadData;
            // After a fatal error the reader cannot continue, so later headers fail too; lesser
            // errors leave the next entry reachable.
            s.failed = archive_errno(s.reader) != 0 && n == ARCHIVE_FATAL;
            break;
        }
        if (std::fwrite(block.data(), 1, size_t(n), out) != size_t(n))
        {
            result = kArchiveWriteError;
            break;
        }
    }
    // Closing flushes buffered data, so a write error may show only here; an earlier error keeps
    // precedence.
    if (std::fclose(out) != 0 && result == kArchiveSuccess) result = kArchiveCloseError;
    if (result != kArchiveSuccess) ::unlink(path.c_str()); // no partial output
    return result;
}

} // namespace port::kernel
