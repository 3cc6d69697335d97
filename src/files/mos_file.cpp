/*
 * Resolves file names, tells whether files exist, and reads and writes files through one object
 * that works on either a stdio stream or a block of memory. MOS_FileBase deals with the file
 * system alone; MOS_File puts the search through the pack depots in front of it. Names are made
 * canonical before they reach the kernel layer. An open for writing holds a lock on the file's
 * name until File_Close, and the operations by name take a lock on the name while they run.
 * Operations that change files also raise a shared generation number, which makes the existence
 * answers remembered by each thread's lookup scopes invalid.
 */
#include "files/mos_file.h"

#include "files/mos_file_crc.h"
#include "files/mos_file_lookup.h"
#include "files/mos_pack_file.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <optional>
#include <unordered_map>

RTTI_DEFINE_CLASS(MOS_FileBase, "MOS_FileBase", RTTI_Node)
RTTI_DEFINE_CLASS(MOS_File, "MOS_File", MOS_FileBase)

namespace
{

bool StartsAtRoot(const std::u16string& text)
{
    return !text.empty() && (text[0] == u'\\' || text[0] == u'/');
}

// Lower case, "\" separators, "." and ".." resolved; a name from the root keeps its leading "\".
std::u16string CanonicalText(const MOS_FileName& name)
{
    std::u16string text = OS_ToStd(name.FileName_GetFullName());
    const bool root = StartsAtRoot(text);
    std::replace(text.begin(), text.end(), u'/', u'\\');
    if (MOS_FileName_IsCanonicalText(text)) return text; // the usual name: nothing to resolve
    MOS_FileName copy(name);
    copy.FileName_MakeCanonical();
    text = OS_ToStd(copy.FileName_GetFullName());
    // IsAbsoluteText knows a name from the root by its leading separator. If resolving dropped it,
    // the name would turn into a relative one and be searched for in the wrong folders, so it is
    // put back.
    if (root && !StartsAtRoot(text)) text.insert(text.begin(), u'\\');
    return text;
}

// A canonical name from the root or with a drive.
bool IsAbsoluteText(const std::u16string& canonical)
{
    // The size test guards the look at the second character. A drive letter alone is enough:
    // "c:a.txt" counts as absolute just as "c:\a.txt" does.
    return StartsAtRoot(canonical) || (canonical.size() > 1 && canonical[1] == u':');
}

// Folds A to Z only, by adding 32 ('A' is 65, 'a' is 97). Other letters must match exactly, so
// names that differ in the case of an accented letter are different names here.
bool EqualNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return true;
}

// For static methods and free functions, which have no object whose Log could be called.
void ClassLog(RTTI_Class* cls, int32_t level, const char* method, const std::u16string& text)
{
    cls->Class_LogIfEnabled(level, method, OS_ToTemp(text));
}

// Asks the platform object when there is one and otherwise cuts the program file after its last
// separator: "C:\app\run.exe" gives "C:\app\". The result is empty when the program file has no
// separator.
std::u16string ApplicationFolder()
{
    if (OS_Windows* os = OS_GetInstanceReference().Get()) return OS_ToStd(os->OS_GetApplicationDirectory());
    const std::u16string program = port::kernel::GetProgramFile();
    const size_t slash = program.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : program.substr(0, slash + 1);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Name resolution

bool MOS_FileName_IsAbsoluteName(const MOS_FileName& name)
{
    return IsAbsoluteText(CanonicalText(name));
}

// Kind 0 starts from the application folder, every other kind from the current folder. A name that
// is already absolute comes back as it is, not made canonical; a relative one is joined and
// resolved, so "..\A.txt" from "C:\Game" becomes "c:\a.txt".
MOS_FileName MOS_FileName::FileName_MakeAbsolute(int32_t kind) const
{
    const MOS_FileName& name = *this;
    if (MOS_FileName_IsAbsoluteName(name)) return name;
    std::u16string base = kind == 0 ? ApplicationFolder() : port::kernel::GetCurrentFolder();
    if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += u'\\';
    return OS_ToFileName(CanonicalText(OS_ToFileName(base + OS_FullName(name))));
}

bool MOS_FileName::FileName_IsEqual(const MOS_FileName& b) const
{
    const MOS_FileName& a = *this;
    // The same text names the same file: the usual case of a name compared with its copy.
    const MOS_StringTemp textA(a.FileName_GetFullName()), textB(b.FileName_GetFullName());
    if (textA.StringTemp_IsEqual(textB)) return true;
    // Only text is compared, so "Data/A.txt" equals "data\a.txt", but a relative name does not
    // equal its absolute form. Callers that need that make both names absolute first.
    return EqualNoCase(CanonicalText(a), CanonicalText(b));
}

bool MOS_FileName::FileName_ExistsInFileSystem(int32_t openMode) const
{
    const MOS_FileName& name = *this;
    const std::u16string full = OS_FullName(name);
    if (full.empty()) return false;
    // Locks the same text that File_Open locks for a file opened for writing, so the test waits
    // while another thread of this process is still writing under that name.
    OS_CriticalSectionStringScope lock(MOS_FileBase::GetStaticClass(), full);
    if (!port::kernel::IsFile(CanonicalText(name))) return false;
    if (openMode == 0) return true;
    // For a mode other than 0 the file must also open in that mode. The probe is a local object,
    // so its destructor closes the file again before the lock is given up.
    MOS_FileBase probe;
    return probe.MOS_FileBase::File_Open(OS_ToFileName(CanonicalText(name)), openMode,
                                         MOS_FileBase::FLAG_BINARY, 0, MOS_FileBase::kInvalidSize);
}

// Looks in the current folder first and in the application folder second, the order
// File_OpenInFileSystem uses for reading. The two must agree, or a file reported here could not be
// opened or a different one would be.
bool MOS_FileName::FileName_ExistsInFolders(int32_t openMode) const
{
    const MOS_FileName& name = *this;
    if (OS_FullName(name).empty()) return false;
    if (MOS_FileName_IsAbsoluteName(name)) return name.FileName_ExistsInFileSystem(openMode);
    const MOS_FileName current = name.FileName_MakeAbsolute(1);
    if (current.FileName_ExistsInFileSystem(openMode)) return true;
    const MOS_FileName application = name.FileName_MakeAbsolute(0);
    // Both folders are the same, and the file was just not found there, so a second test would
    // only repeat the first.
    if (current.FileName_IsEqual(application)) return false;
    return application.FileName_ExistsInFileSystem(openMode);
}

// ---- remembered look-ups ----

namespace
{
// Shared by all threads. A change only raises this number; each thread compares it with the one
// its own answers belong to, so no thread has to reach into the map of another.
std::atomic<uint64_t> g_LookupGeneration{0};

// The answers of the thread's open lookup scopes, valid for one generation.
struct LookupMemory
{
    // Number of nested scopes open on this thread. At 0 nothing is remembered and each question
    // goes to the files.
    int32_t depth = 0;
    uint64_t generation = 0;
    std::unordered_map<std::u16string, bool> answers;
};

LookupMemory& ThreadLookups()
{
    // Every thread has its own memory, so the map needs no lock. It follows that a scope has to
    // end on the thread on which it began, or the depth of both threads would be wrong.
    thread_local LookupMemory memory;
    return memory;
}

bool ExistsUncached(const MOS_FileName& name, int32_t openMode);
} // namespace

MOS_FileLookupScope::MOS_FileLookupScope()
{
    ++ThreadLookups().depth;
}

MOS_FileLookupScope::~MOS_FileLookupScope()
{
    LookupMemory& memory = ThreadLookups();
    // Only the end of the outermost scope drops the answers; an inner scope leaves them to the one
    // around it.
    if (--memory.depth == 0) memory.answers.clear();
}

void MOS_FileLookup_Forget()
{
    // Clears nothing itself: each thread empties its map at its next look-up, when it sees that
    // the number has moved on.
    g_LookupGeneration.fetch_add(1, std::memory_order_acq_rel);
}

uint64_t MOS_FileLookup_GetGeneration()
{
    return g_LookupGeneration.load(std::memory_order_acquire);
}

bool MOS_FileName_Exists(const MOS_FileName& name, int32_t openMode)
{
    LookupMemory& memory = ThreadLookups();
    if (memory.depth == 0) return ExistsUncached(name, openMode);
    const uint64_t generation = g_LookupGeneration.load(std::memory_order_acquire);
    // Something changed since the answers were stored, and it is not known which names it touched,
    // so all of them go.
    if (memory.generation != generation)
    {
        memory.answers.clear();
        memory.generation = generation;
    }
    const MOS_StringT<24, 1>& full = name.FileName_GetFullName();
    // The mode is part of the key because a file may exist and still not open in a given mode:
    // "a.txt" is kept as "0a.txt" for mode 0 and as "1a.txt" for mode 1. The name is used as
    // written, so two spellings of one file are simply asked twice.
    std::u16string key(1, char16_t(u'0' + (openMode & 0xFF)));
    key.append(full.StringMemory_GetText(), size_t(full.StringMemory_GetLength()));
    if (auto found = memory.answers.find(key); found != memory.answers.end()) return found->second;
    const bool exists = ExistsUncached(name, openMode);
    // An answer found while the files changed may be stale: it is not kept.
    if (g_LookupGeneration.load(std::memory_order_acquire) == generation)
        memory.answers.emplace(std::move(key), exists);
    return exists;
}

namespace
{
// Follows the same order as MOS_File::File_Open, and a change to one needs the same change in the
// other. The flags decide whether folders are searched before the depots, after them or both. With
// neither flag set and a depot present, a file that lies only in a folder does not exist for this
// function.
bool ExistsUncached(const MOS_FileName& name, int32_t openMode)
{
    if (OS_FullName(name).empty()) return false;
    if (MOS_FileName_IsAbsoluteName(name)) return name.FileName_ExistsInFileSystem(openMode);
    MOS_PackFile& pack = MOS_PackFile::GetInstance();
    // Without depots the scan flags have no effect, and the folders are always searched.
    if (pack.PackFile_GetDepotCount() == 0) return name.FileName_ExistsInFolders(openMode);
    const uint32_t scan = pack.PackFile_GetFlags();
    if ((scan & MOS_PackFile::PFF_SCAN_FILESYSTEM_BEFORE_DEPOTS) && name.FileName_ExistsInFolders(openMode))
        return true;
    if (pack.PackFile_Contains(name, nullptr)) return true;
    return (scan & MOS_PackFile::PFF_SCAN_FILESYSTEM_AFTER_DEPOTS) && name.FileName_ExistsInFolders(openMode);
}
} // namespace

std::u16string MOS_FileName::FileName_GetLastErrorText() const
{
    const MOS_FileName& name = *this;
    // Taken before anything else, since making the name canonical or building the text could
    // overwrite errno. For the same reason callers have to ask for this text directly after the
    // call that failed.
    const int error = errno;
    return port::kernel::ErrorText(error) + u" (" + CanonicalText(name) + u")";
}

uint32_t MOS_FileName_GetFileSize(const MOS_FileName& name, uint32_t defaultSize)
{
    if (!MOS_FileName_Exists(name, 0)) return defaultSize;
    // Opening through MOS_File finds the file in a depot as well as in a folder, as the existence
    // test above does.
    MOS_File file;
    if (!file.File_OpenForRead(name, MOS_FileBase::FLAG_BINARY, 0, MOS_FileBase::kInvalidSize))
        return defaultSize;
    return file.File_GetSize();
}

bool MOS_FileName_WriteArray(const MOS_FileName& name, const std::vector<uint8_t>& bytes, uint32_t offset,
                             uint32_t count)
{
    if (OS_FullName(name).empty()) return false;
    if (bytes.empty())
        count = 0;
    else
    {
        // kInvalidSize as count asks for the whole array, and then the offset given is ignored.
        // The cap keeps the count within 32 bits.
        if (count == MOS_FileBase::kInvalidSize)
        {
            offset = 0;
            count = uint32_t(std::min<size_t>(bytes.size(), 0xFFFFFFFEu));
        }
        // The sum is made in 64 bits so that a large offset and count cannot wrap round and pass.
        // With 10 bytes and offset 8, a count of 2 ends at index 9 and is accepted, while a count
        // of 3 ends at index 10 and is refused before the file is touched.
        if (count != 0 && (offset >= bytes.size() || uint64_t(offset) + count - 1 >= bytes.size()))
            return false;
    }
    MOS_FileBase file;
    // The qualified call goes straight to the file system, past the search of MOS_File. With a
    // count of 0 the write gets a null source, which File_Write accepts, and the result is an
    // empty file. The close counts too, because buffered data may fail to reach the file only
    // then.
    if (file.MOS_FileBase::File_Open(name, MOS_FileBase::MODE_WRITE, MOS_FileBase::FLAG_BINARY, 0,
                                     MOS_FileBase::kInvalidSize) &&
        file.File_Write(count ? bytes.data() + offset : nullptr, count, nullptr) && file.File_Close())
        return true;
    file.File_Close();
    if (name.FileName_ExistsInFileSystem(0)) MOS_FileBase::File_Delete(name, true);
    return false;
}

// Bit 1 asks for the creation time, bit 2 for the last access and bit 4 for the last write. A time
// not asked for is passed as null and keeps its value in times: which = 5 fills created and
// written.
bool MOS_FileName_GetFileTimes(MOS_FileTime& times, const MOS_FileName& name, uint32_t which)
{
    if (!name.FileName_ExistsInFileSystem(0)) return false;
    OS_Windows* os = OS_GetInstanceReference().Get();
    if (!os) return false;
    return os->OS_GetFileTimesRaw(name, (which & 1) ? &times.created : nullptr,
                                  (which & 2) ? &times.accessed : nullptr,
                                  (which & 4) ? &times.written : nullptr) != 0;
}

// Gets size and times with one question to the file system and without opening the file. Only
// absolute names are accepted, since no folder or depot is searched. The outputs are set only on
// success.
bool MOS_FileName_GetFileInfo(const MOS_FileName& name, uint32_t& size, MOS_FileTime& times)
{
    const std::u16string full = OS_FullName(name);
    if (full.empty()) return false;
    const std::u16string canonical = CanonicalText(name);
    if (!IsAbsoluteText(canonical)) return false;
    std::optional<port::kernel::FileInfo> info;
    {
        // As the existence test: a file being written by this process is looked at once it is closed.
        OS_CriticalSectionStringScope lock(MOS_FileBase::GetStaticClass(), full);
        info = port::kernel::GetReadableFileInfo(canonical);
    }
    // A size that does not fit below kInvalidSize is refused, as the cast to 32 bits would cut it
    // or make it look like the mark for an unknown size.
    if (!info || info->size >= MOS_FileBase::kInvalidSize) return false;
    size = uint32_t(info->size);
    times.created = info->times.created;
    times.accessed = info->times.accessed;
    times.written = info->times.written;
    return true;
}

// ---------------------------------------------------------------------------------------------
// MOS_FileBase

MOS_FileBase::MOS_FileBase()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

// The flush comes first because File_Close does not sync to disk: for a file left open with
// FLAG_COMMIT, this is where that happens. LeaveAll then ends whatever holds on the name are left.
MOS_FileBase::~MOS_FileBase()
{
    File_Flush();
    File_Close();
    m_NameLock.CriticalSectionString_LeaveAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void MOS_FileBase::Log(int32_t level, const char* method, const std::u16string& text) const
{
    RTTI_Class* own = GetClass();
    MOS_FileBase::GetStaticClass()->Class_LogIfEnabled(level, method, OS_ToTemp(text), own);
}

// Returns false in every case, so that a failing method can log and leave in one statement. The
// texts end in a space because the file's name is appended.
bool MOS_FileBase::Failed(int32_t level, const char* method, const std::u16string& text) const
{
    Log(level, method, text + File_GetFullName());
    return false;
}

std::u16string MOS_FileBase::File_GetFullName() const
{
    return OS_FullName(m_Name);
}

// The mode is the index into the table, so the order of the mode constants and of the letters must
// stay the same. Mode 1 with FLAG_BINARY and FLAG_COMMIT gives "wbc". A mode outside the range
// gives an empty string, which File_Open takes as a refusal.
std::string MOS_FileBase::File_GetModeString(int32_t mode, uint32_t flags)
{
    static const char* const letters[] = {"r", "w", "a", "r+", "w+", "a+"};
    if (mode < 0 || mode >= MODE_CLOSED) return {};
    std::string s = letters[mode];
    if (flags & FLAG_BINARY) s += 'b';
    if (flags & FLAG_TEXT) s += 't';
    if (flags & FLAG_COMMIT) s += 'c';
    return s;
}

// kInvalidSize as m_Size means that no window size is set, so File_GetSize measures the stream and
// reads and writes are not limited.
void MOS_FileBase::File_ResetPath()
{
    m_Name.FileName_Clear();
    m_Mode = MODE_CLOSED;
    m_WindowOffset = 0;
    m_Size = kInvalidSize;
}

bool MOS_FileBase::File_OpenForWrite(const MOS_FileName& name, uint32_t flags)
{
    return File_Open(name, MODE_WRITE, flags, 0, kInvalidSize);
}

bool MOS_FileBase::File_OpenForAppend(const MOS_FileName& name, uint32_t flags)
{
    return File_Open(name, MODE_APPEND, flags, 0, kInvalidSize);
}

bool MOS_FileBase::File_OpenForRead(const MOS_FileName& name, uint32_t flags, uint32_t offset, uint32_t size)
{
    return File_Open(name, MODE_READ, flags, offset, size);
}

// Opens a stream on the file, or on a window of it that starts at offset and is size bytes long.
// Positions seen by callers count from the start of the window. Depending on the flags, the
// contents are then loaded into memory and the checksum is verified.
bool MOS_FileBase::File_Open(const MOS_FileName& name, int32_t mode, uint32_t flags, uint32_t offset,
                             uint32_t size)
{
    File_Close();
    const std::u16string full = OS_FullName(name);
    if (full.empty()) return false;
    const std::string letters = File_GetModeString(mode, flags);
    if (letters.empty()) return false;
    // Only opens that can change the file make remembered answers invalid and hold the name;
    // readers take no lasting lock.
    if (mode != MODE_READ)
    {
        MOS_FileLookup_Forget();
        // Assigning enters the lock: it is held until the file is closed.
        m_NameLock.CriticalSectionString_Assign(MOS_StringTemp(full.data(), int32_t(full.size())),
                                                GetClass());
    }
    std::FILE* stream = port::kernel::OpenStream(CanonicalText(name), letters.c_str());
    if (!stream)
    {
        Log(RTTI_Class::LOG_ERROR, "MOS_FileBase::File_Open",
            u"fopen failed. " + name.FileName_GetLastErrorText());
        return false;
    }
    // The state is filled in only once the stream exists, so after a failed fopen the object still
    // counts as closed.
    m_Stream = stream;
    m_Name = name;
    m_Mode = mode;
    m_Flags = flags;
    m_WindowOffset = offset;
    m_Size = size;
    m_Position = 0;
    // Position 0 is the start of the window: with an offset of 100 this moves the stream to byte
    // 100. Without an offset a fresh stream needs no seek.
    if (offset != 0) File_SeekBeg(0);
    if ((flags & FLAG_LOAD_INTO_MEMORY) && !File_LoadFileIntoMemory())
    {
        Log(RTTI_Class::LOG_ERROR, "MOS_FileBase::File_Open",
            u"fopen failed (could not read file data into memory. ");
        return false;
    }
    // Verified on reading only; for a written file File_Close appends the checksum. Once the data
    // is in memory the buffer itself is checked, which saves reading the file a second time.
    if ((flags & FLAG_CHECKSUM) && mode == MODE_READ)
    {
        if (flags & FLAG_LOAD_INTO_MEMORY)
        {
            if (!MOS_FileCRC::FileCRC_ValidateCheckSum(*m_Buffer))
            {
                Log(RTTI_Class::LOG_ERROR, "MOS_FileBase::File_Open", u"checksum error (array). " + full);
                return false;
            }
        }
        else if (!MOS_FileCRC::FileCRC_ValidateCheckSum(name, nullptr, offset, size))
        {
            Log(RTTI_Class::LOG_ERROR, "MOS_FileBase::File_Open", u"checksum error (file). " + full);
            return false;
        }
    }
    return true;
}

bool MOS_FileBase::File_LoadFileIntoMemory()
{
    OS_CriticalSectionGuard guard(m_NameLock);
    if (m_Mode != MODE_READ)
        return Failed(RTTI_Class::LOG_ERROR, "MOS_FileBase::File_LoadFileIntoMemory",
                      u"file-to-memory only allowed in READ mode. ");
    if (!m_Stream)
        return Failed(RTTI_Class::LOG_ERROR, "MOS_FileBase::File_LoadFileIntoMemory", u"no file opened. ");
    const uint32_t size = File_GetSize();
    // Positions are signed 32-bit numbers, so a file of 2 GiB or more could not be addressed in
    // memory.
    if (size == kInvalidSize || size >= 0x80000000u)
        return Failed(RTTI_Class::LOG_ERROR, "MOS_FileBase::File_LoadFileIntoMemory",
                      u"File_Read() failed. ");
    m_OwnedBuffer.assign(size, 0);
    m_Buffer = &m_OwnedBuffer;
    m_Flags &= ~FLAG_BORROWED_BUFFER;
    uint32_t got = 0;
    // The stream is still open here and File_Read prefers it to the buffer, so this fills the
    // buffer from the file. Closing the stream below is what turns later reads over to the memory.
    if (!File_SeekBeg(0) || !File_Read(m_OwnedBuffer.data(), size, true, &got))
        return Failed(RTTI_Class::LOG_ERROR, "MOS_FileBase::File_LoadFileIntoMemory",
                      u"File_Read() failed. ");
    std::fclose(m_Stream);
    m_Stream = nullptr;
    // The buffer begins at the window's start, so the offset is already accounted for: a window of
    // 50 bytes at offset 100 becomes a buffer of 50 bytes with offset 0.
    m_WindowOffset = 0;
    m_Size = size;
    m_Position = 0;
    return true;
}

// Opens an array as a file for reading; the name serves for messages only and nothing is looked up
// on disk. An offset at or past the end is refused, which also rules out an empty array.
bool MOS_FileBase::File_Open(std::vector<uint8_t>& bytes, const MOS_FileName& name, uint32_t flags,
                             uint32_t offset, uint32_t size)
{
    File_Close();
    if (offset >= bytes.size())
    {
        Log(RTTI_Class::LOG_ERROR, "MOS_FileBase::File_Open", u"offset too big. " + OS_FullName(name));
        return false;
    }
    // Borrowing works only for the whole array, since the reads start at the buffer's first byte.
    // The caller's vector then has to outlive the open file. In other cases the part asked for is
    // copied: 10 bytes with offset 4 and size 100 give a copy of 6 bytes.
    if ((flags & FLAG_BORROWED_BUFFER) && offset == 0 && size == kInvalidSize)
        m_Buffer = &bytes;
    else
    {
        const size_t n = std::min<size_t>(bytes.size() - offset, size);
        m_OwnedBuffer.assign(bytes.begin() + ptrdiff_t(offset), bytes.begin() + ptrdiff_t(offset + n));
        m_Buffer = &m_OwnedBuffer;
        flags &= ~FLAG_BORROWED_BUFFER;
    }
    m_Name = name;
    m_Mode = MODE_READ;
    m_Flags = flags;
    m_WindowOffset = 0;
    m_Size = uint32_t(std::min<size_t>(m_Buffer->size(), 0xFFFFFFFEu));
    m_Position = 0;
    if ((flags & FLAG_CHECKSUM) && !MOS_FileCRC::FileCRC_ValidateCheckSum(*m_Buffer))
    {
        Log(RTTI_Class::LOG_ERROR, "MOS_FileBase::File_Open", u"checksum error. " + OS_FullName(name));
        return false;
    }
    return true;
}

bool MOS_FileBase::File_IsOpen()
{
    OS_CriticalSectionGuard guard(m_NameLock);
    return m_Stream != nullptr || m_Buffer != nullptr;
}

bool MOS_FileBase::File_Close()
{
    // Drops the contents and the path and ends the hold on the file's name taken when it was opened.
    const auto release = [this](bool result)
    {
        m_Buffer = nullptr;
        m_OwnedBuffer = {};
        m_Position = 0;
        File_ResetPath();
        m_NameLock.CriticalSection_Leave();
        return result;
    };
    if (m_Stream)
    {
        std::FILE* stream = m_Stream;
        // Cleared before fclose, because the stream must not be used again whatever fclose
        // returns.
        m_Stream = nullptr;
        if (std::fclose(stream) != 0)
        {
            Log(RTTI_Class::LOG_WARN, "MOS_FileBase::File_Close",
                u"fclose failed. " + m_Name.FileName_GetLastErrorText());
            m_NameLock.CriticalSection_Leave();
            return false;
        }
        // The checksum is appended by name, so it has to wait until the stream is closed and all
        // data is in the file. It also has to come before release, which clears the name and the
        // mode and gives up the lock.
        if ((m_Flags & FLAG_CHECKSUM) && m_Mode != MODE_READ && m_Mode != MODE_CLOSED &&
            !MOS_FileCRC::FileCRC_AppendCheckSum(m_Name))
        {
            // The trailer is missing or partial: the file fails its next check.
            Log(RTTI_Class::LOG_WARN, "MOS_FileBase::File_Close",
                u"checksum not written. " + File_GetFullName());
            return release(false);
        }
    }
    if (m_Flags & FLAG_BORROWED_BUFFER) m_Flags &= ~FLAG_BORROWED_BUFFER;
    // Also reached when nothing was open, and still true, so File_Open can start with a close
    // without asking first.
    return release(true);
}

// A file in memory has no stream and gives false; a stream opened for reading has nothing to flush
// and gives true. With FLAG_COMMIT the data is also synced after fflush, as fflush alone only
// hands it to the system.
bool MOS_FileBase::File_Flush()
{
    if (!m_Stream) return false;
    if (m_Mode == MODE_READ) return true;
    OS_CriticalSectionGuard guard(m_NameLock);
    if (std::fflush(m_Stream) != 0 || ((m_Flags & FLAG_COMMIT) && !port::kernel::SyncStream(m_Stream)))
        return Failed(RTTI_Class::LOG_WARN, "MOS_FileBase::File_Flush", u"fflush failed. ");
    if (!File_ValidateFilePosition())
        return Failed(RTTI_Class::LOG_WARN, "MOS_FileBase::File_Flush", u"could not validate file cursor. ");
    return true;
}

// Sets m_Position from the stream, less the window's offset: ftell at 130 with an offset of 100
// gives 30. With FLAG_NO_POSITION_CHECK it does nothing, which is why the methods that read,
// write, seek or print formatted text then update m_Position themselves.
bool MOS_FileBase::File_ValidateFilePosition()
{
    if (m_Flags & FLAG_NO_POSITION_CHECK) return true;
    OS_CriticalSectionGuard guard(m_NameLock);
    if (m_Stream)
    {
        const long p = std::ftell(m_Stream);
        if (p < 0)
            return Failed(RTTI_Class::LOG_WARN, "MOS_FileBase::File_ValidateFilePosition", u"ftell failed. ");
        m_Position = int32_t(p - long(m_WindowOffset));
    }
    else if (m_Buffer)
    {
        const int64_t size = m_Size == kInvalidSize ? int64_t(m_Buffer->size()) : int64_t(m_Size);
        m_Position = int32_t(std::clamp<int64_t>(m_Position, 0, size));
    }
    return true;
}

int32_t MOS_FileBase::File_GetPosition()
{
    return OS_ReadLocked(m_NameLock, m_Position);
}

bool MOS_FileBase::SeekStream(long offset, int whence)
{
    return std::fseek(m_Stream, offset, whence) == 0;
}

bool MOS_FileBase::File_SeekBeg(int32_t position)
{
    OS_CriticalSectionGuard guard(m_NameLock);
    if (!m_Stream)
    {
        if (!m_Buffer) return false;
        // In memory a position outside the data is moved to the nearest end instead of failing: 50
        // in a buffer of 20 bytes becomes 20.
        m_Position = std::clamp<int32_t>(position, 0, int32_t(std::min<size_t>(m_Buffer->size(), INT32_MAX)));
        return true;
    }
    // Callers count from the window's start and the stream from the file's start, hence the added
    // offset.
    if (!SeekStream(long(m_WindowOffset) + position, SEEK_SET))
        return Failed(RTTI_Class::LOG_WARN, "MOS_FileBase::File_SeekBeg", u"fseek failed. ");
    if (m_Flags & FLAG_NO_POSITION_CHECK) m_Position = position;
    return File_ValidateFilePosition();
}

bool MOS_FileBase::File_SeekEnd(int32_t distance)
{
    // An open file in memory has its size set and is finished here; only streams without a window
    // size go on.
    if (m_Size != kInvalidSize) return File_SeekBeg(int32_t(m_Size) - distance);
    if (!File_IsOpen() || !m_Stream)
        return Failed(RTTI_Class::LOG_WARN, "MOS_FileBase::File_SeekEnd", u"fseek needs opened file. ");
    OS_CriticalSectionGuard guard(m_NameLock);
    if (!SeekStream(distance, SEEK_END))
        return Failed(RTTI_Class::LOG_WARN, "MOS_FileBase::File_SeekEnd", u"fseek failed. ");
    if (m_Flags & FLAG_NO_POSITION_CHECK)
    {
        // The target is not known before the seek, so without the position check it has to be read
        // back from the stream.
        const long p = std::ftell(m_Stream);
        if (p >= 0) m_Position = int32_t(p - long(m_WindowOffset));
    }
    return File_ValidateFilePosition();
}

// A size that is already known is returned without looking at the file. Otherwise the stream is
// moved to its end and back, so the caller's position is kept.
uint32_t MOS_FileBase::File_GetSize()
{
    if (m_Size != kInvalidSize) return m_Size;
    if (!m_Stream) return kInvalidSize;
    OS_CriticalSectionGuard guard(m_NameLock);
    const int32_t p = m_Position;
    const long here = std::ftell(m_Stream);
    if (here < 0 || !SeekStream(0, SEEK_END)) return kInvalidSize;
    const long end = std::ftell(m_Stream);
    if (!SeekStream(here, SEEK_SET)) return kInvalidSize;
    m_Position = p;
    // The size counts from the window's start: a file of 150 bytes with an offset of 100 gives 50.
    // A file that ends before the offset has no valid size.
    if (end < long(m_WindowOffset) || end - long(m_WindowOffset) >= long(kInvalidSize)) return kInvalidSize;
    return uint32_t(end - long(m_WindowOffset));
}

// Returns true only when all count bytes were read; a shorter read still delivers its bytes and
// reports their number through read. With advance false the position stays where it was, so the
// same bytes can be read again.
bool MOS_FileBase::File_Read(void* destination, uint32_t count, bool advance, uint32_t* read)
{
    if (read) *read = 0;
    if (!File_IsOpen())
        return Failed(RTTI_Class::LOG_WARN, "MOS_FileBase::File_Read", u"can not read from closed file. ");
    if (!destination)
        return Failed(RTTI_Class::LOG_WARN, "MOS_FileBase::File_Read", u"can not read to NULL destination. ");
    OS_CriticalSectionGuard guard(m_NameLock);
    uint32_t n = count;
    // Keeps the read inside the window: at position 90 of 100 a request for 20 bytes is cut to 10,
    // and the final comparison then gives false.
    if (m_Size != kInvalidSize)
    {
        const uint32_t left =
            m_Position < 0 || uint32_t(m_Position) >= m_Size ? 0 : m_Size - uint32_t(m_Position);
        n = std::min(left, count);
    }
    // Nothing is left to read. That is a success only when nothing was asked for.
    if (n == 0) return count == 0;
    if (m_Stream)
    {
        n = uint32_t(std::fread(destination, 1, n, m_Stream));
        // Goes back by the number of bytes really read, which may be less than was requested.
        if (!advance && n) SeekStream(-long(n), SEEK_CUR);
        if (advance && (m_Flags & FLAG_NO_POSITION_CHECK)) m_Position += int32_t(n);
    }
    else
    {
        const size_t have = m_Buffer->size();
        if (size_t(m_Position) >= have)
            n = 0;
        else
            n = uint32_t(std::min<size_t>(n, have - size_t(m_Position)));
        if (n) std::memcpy(destination, m_Buffer->data() + m_Position, n);
        if (advance) m_Position += int32_t(n);
    }
    if (!File_ValidateFilePosition())
        return Failed(RTTI_Class::LOG_WARN, "MOS_FileBase::File_Read", u"could not validate file cursor. ");
    if (read) *read = n;
    return n == count;
}

bool MOS_FileBase::File_Write(const void* source, uint32_t count, uint32_t* written)
{
    if (written) *written = 0;
    if (!m_Stream) return false;
    // Comes before the test of source, so writing nothing succeeds even with a null pointer.
    if (count == 0) return true;
    if (!source) return false;
    uint32_t n = count;
    // A window limits writes as it limits reads. What does not fit is left out, and the result is
    // then false although the first part was written.
    if (m_Size != kInvalidSize)
    {
        const uint32_t left =
            m_Position < 0 || uint32_t(m_Position) >= m_Size ? 0 : m_Size - uint32_t(m_Position);
        n = std::min(left, count);
    }
    OS_CriticalSectionGuard guard(m_NameLock);
    n = uint32_t(port::kernel::WriteStream(m_Stream, source, n));
    if (m_Flags & FLAG_NO_POSITION_CHECK) m_Position += int32_t(n);
    if (!File_ValidateFilePosition())
        return Failed(RTTI_Class::LOG_WARN, "MOS_FileBase::File_Write", u"could not validate file cursor. ");
    if (written) *written = n;
    return n == count;
}

// Reads the layout written by the File_Write for text: four bytes with the number of UTF-16 units,
// lowest byte first, then two bytes per unit. The bytes 02 00 00 00 announce 2 units, or 4 more
// bytes.
bool MOS_FileBase::File_Read(std::u16string& text, uint32_t* bytes)
{
    if (bytes) *bytes = 0;
    uint8_t head[4];
    if (!File_Read(head, 4, true, nullptr)) return false;
    const uint32_t count =
        uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
    // The count comes from the file: never grow the string beyond what the file can fill.
    const uint32_t size = File_GetSize();
    const int32_t position = File_GetPosition();
    const uint64_t left =
        size == kInvalidSize || position < 0 || uint32_t(position) > size ? 0 : size - uint32_t(position);
    // The product is made in 64 bits: a count of 0x80000000 doubled in 32 bits would wrap to 0 and
    // pass. When the size is not known, left is 0 and only an empty string is accepted.
    if (uint64_t(count) * 2 > left || count >= (1u << 29))
    {
        Log(RTTI_Class::LOG_ERROR, "MOS_FileBase::File_Read", u"illegal string (1)");
        text.clear();
        return false;
    }
    text.resize(count);
    OS_CriticalSectionGuard guard(m_NameLock);
    std::vector<uint8_t> units(size_t(count) * 2);
    if (count && !File_Read(units.data(), count * 2, true, nullptr))
    {
        Log(RTTI_Class::LOG_ERROR, "MOS_FileBase::File_Read", u"illegal string (1)");
        return false;
    }
    // Each unit is put together from its two bytes, low byte first, so the result does not depend
    // on the byte order of the machine.
    for (uint32_t i = 0; i < count; ++i) text[i] = char16_t(units[2 * i] | units[2 * i + 1] << 8);
    if (bytes) *bytes = 4 + 2 * count;
    return true;
}

// Writes the number of units and then the units, low byte first: "Hi" becomes 02 00 00 00 48 00 69
// 00, and bytes receives 8.
bool MOS_FileBase::File_Write(std::u16string_view text, uint32_t* bytes)
{
    if (bytes) *bytes = 0;
    const uint32_t count = uint32_t(text.size());
    std::vector<uint8_t> out(4 + size_t(count) * 2);
    for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(count >> (8 * i));
    for (uint32_t i = 0; i < count; ++i)
    {
        out[4 + 2 * i] = uint8_t(text[i]);
        out[5 + 2 * i] = uint8_t(text[i] >> 8);
    }
    // Held over both writes so that another user of this object cannot write between the count and
    // the text. File_Write takes the same lock again inside it.
    OS_CriticalSectionGuard guard(m_NameLock);
    if (!File_Write(out.data(), 4, nullptr)) return false;
    const bool ok = File_Write(out.data() + 4, count * 2, nullptr);
    if (ok && bytes) *bytes = 4 + 2 * count;
    return ok;
}

int MOS_FileBase::File_PrintF(const char* format, ...)
{
    if (!m_Stream) return -1;
    OS_CriticalSectionGuard guard(m_NameLock);
    va_list args;
    va_start(args, format);
    const int n = std::vfprintf(m_Stream, format, args);
    va_end(args);
    // vfprintf returns the number of characters written, which is the only measure of the advance
    // when the position is not read back from the stream.
    if (n > 0 && (m_Flags & FLAG_NO_POSITION_CHECK)) m_Position += n;
    if (!File_ValidateFilePosition())
    {
        Log(RTTI_Class::LOG_WARN, "MOS_FileBase::File_PrintF",
            u"could not validate file cursor. " + File_GetFullName());
        return -1;
    }
    return n;
}

bool MOS_FileBase::File_PutString(const char* text)
{
    if (!m_Stream || !text) return false;
    OS_CriticalSectionGuard guard(m_NameLock);
    return std::fputs(text, m_Stream) >= 0;
}

std::FILE* MOS_FileBase::File_GetHandle()
{
    // The stream still belongs to this object, which closes it in File_Close, so the caller must
    // not close it. It is null for a file held in memory.
    return OS_ReadLocked(m_NameLock, m_Stream);
}

// Copies as many bytes as the whole source has, reading from its current position. The source
// therefore has to stand at its start, or the last read falls short and the copy fails. The
// destination is written from wherever it stands.
bool MOS_FileBase::File_Copy(MOS_FileBase& destination)
{
    if (!File_IsOpen())
    {
        Log(RTTI_Class::LOG_WARN, "MOS_FileBase::File_Copy", u"source file is not opened.");
        return false;
    }
    if (!destination.File_IsOpen())
    {
        Log(RTTI_Class::LOG_WARN, "MOS_FileBase::File_Copy", u"destination file is not opened.");
        return false;
    }
    if (destination.m_Mode == MODE_READ)
    {
        Log(RTTI_Class::LOG_WARN, "MOS_FileBase::File_Copy",
            u"destination file is not write enabled. " + destination.File_GetFullName());
        return false;
    }
    const uint32_t size = File_GetSize();
    if (size == kInvalidSize)
        return Failed(RTTI_Class::LOG_WARN, "MOS_FileBase::File_Copy", u"source file size is illegal. ");
    std::vector<uint8_t> block(std::min<uint32_t>(size, kCopyBlock));
    const uint32_t whole = size / kCopyBlock, rest = size % kCopyBlock;
    // Runs once more than there are whole blocks, and that last pass takes the rest: two and a
    // half blocks make two full passes and one half. If the size divides evenly the last pass has
    // nothing to do, and an empty source copies nothing and succeeds.
    for (uint32_t i = 0; i <= whole; ++i)
    {
        const bool last = i == whole;
        const uint32_t n = last ? rest : kCopyBlock;
        if (n == 0) continue;
        if (!File_Read(block.data(), n, true, nullptr))
        {
            Log(RTTI_Class::LOG_WARN, "MOS_FileBase::File_Copy",
                (last ? u"error reading block (2). " : u"error reading block. ") + File_GetFullName());
            return false;
        }
        if (!destination.File_Write(block.data(), n, nullptr))
        {
            Log(RTTI_Class::LOG_WARN, "MOS_FileBase::File_Copy",
                (last ? u"error writing block (2). " : u"error writing block. ") +
                    destination.File_GetFullName());
            return false;
        }
    }
    return true;
}

bool MOS_FileBase::File_OpenInFileSystem(const MOS_FileName& name, int32_t mode, uint32_t flags,
                                         uint32_t offset, uint32_t size)
{
    const MOS_FileName current = name.FileName_MakeAbsolute(1);
    // Anything but reading goes to the current folder without a search, so a write never lands on
    // a file of the application folder by way of the fallback below.
    if (mode != MODE_READ || current.FileName_ExistsInFileSystem(0))
        return MOS_FileBase::File_Open(current, mode, flags, offset, size);
    const MOS_FileName application = name.FileName_MakeAbsolute(0);
    if (application.FileName_IsEqual(current)) return false;
    if (application.FileName_ExistsInFileSystem(0))
        return MOS_FileBase::File_Open(application, MODE_READ, flags, offset, size);
    Log(RTTI_Class::LOG_ERROR, "MOS_FileBase::File_OpenInFileSystem",
        u"error opening file: " + OS_FullName(name));
    return false;
}

// ---- operations by name, file system only ----

bool MOS_FileBase::Directory_Create(const MOS_FileName& name)
{
    const std::u16string full = OS_FullName(name);
    OS_CriticalSectionStringScope lock(GetStaticClass(), full);
    MOS_FileLookup_Forget();
    const int error = port::kernel::CreateFolder(CanonicalText(name));
    if (error == 0) return true;
    ClassLog(GetStaticClass(), RTTI_Class::LOG_WARN, "MOS_FileBase::Directory_Create",
             u"_wmkdir failed. " + full);
    return false;
}

bool MOS_FileBase::Directory_Delete(const MOS_FileName& name)
{
    OS_CriticalSectionStringScope lock(GetStaticClass(), OS_FullName(name));
    MOS_FileLookup_Forget();
    if (port::kernel::RemoveFolder(CanonicalText(name))) return true;
    ClassLog(GetStaticClass(), RTTI_Class::LOG_WARN, "MOS_FileBase::Directory_Delete",
             u"_wrmdir failed: " + name.FileName_GetLastErrorText());
    return false;
}

// Attribute 0 makes the file read-only and 1 makes it writable. Remembered answers are dropped
// because those for an open mode depend on whether the file may be written.
bool MOS_FileBase::File_SetAttribute(const MOS_FileName& name, int32_t attribute)
{
    if (attribute < 0 || attribute >= 2)
    {
        ClassLog(GetStaticClass(), RTTI_Class::LOG_WARN, "MOS_FileBase::File_SetAttribute",
                 attribute < 0 ? u"illegal enum (0)." : u"illegal enum (1).");
        return false;
    }
    OS_CriticalSectionStringScope lock(GetStaticClass(), OS_FullName(name));
    MOS_FileLookup_Forget();
    return port::kernel::SetReadOnly(CanonicalText(name), attribute == 0);
}

bool MOS_FileBase::File_Delete(const MOS_FileName& name, bool makeWritable)
{
    // A file that is not there counts as deleted, so callers need no test of their own.
    if (!name.FileName_ExistsInFileSystem(0)) return true;
    OS_CriticalSectionStringScope lock(GetStaticClass(), OS_FullName(name));
    if (makeWritable && !File_SetAttribute(name, 1))
    {
        ClassLog(GetStaticClass(), RTTI_Class::LOG_WARN, "MOS_FileBase::File_Delete",
                 u"could not delete file. " + OS_FullName(name));
        return false;
    }
    // As on the original platform, a read-only file is only removed after it was made writable.
    const std::u16string canonical = CanonicalText(name);
    MOS_FileLookup_Forget();
    const bool removed = !port::kernel::IsReadOnly(canonical) && port::kernel::DeleteFile(canonical, false);
    if (!removed)
    {
        ClassLog(GetStaticClass(), RTTI_Class::LOG_WARN, "MOS_FileBase::File_Delete",
                 u"_wremove failed. " + name.FileName_GetLastErrorText());
        return false;
    }
    return true;
}

bool MOS_FileBase::File_Rename(const MOS_FileName& source, const MOS_FileName& destination, bool replace)
{
    // The same file under both names is a success at once, without a look at whether it exists.
    if (source.FileName_IsEqual(destination)) return true;
    if (!source.FileName_ExistsInFileSystem(0))
    {
        ClassLog(GetStaticClass(), RTTI_Class::LOG_WARN, "MOS_FileBase::File_Rename",
                 u"source file is not existing. " + OS_FullName(source));
        return false;
    }
    OS_CriticalSectionStringScope lockSource(GetStaticClass(), OS_FullName(source));
    OS_CriticalSectionStringScope lockDestination(GetStaticClass(), OS_FullName(destination));
    // The read-only mark is taken off an existing destination before the rename is tried. The
    // result is not looked at, as the rename itself decides.
    if (port::kernel::Exists(CanonicalText(destination))) File_SetAttribute(destination, 1);
    MOS_FileLookup_Forget();
    if (port::kernel::RenameFile(CanonicalText(source), CanonicalText(destination), replace)) return true;
    ClassLog(GetStaticClass(), RTTI_Class::LOG_WARN, "MOS_FileBase::File_Rename",
             u"could not rename file: " + OS_FullName(source) + u" to: " + OS_FullName(destination));
    return false;
}

// Reads a file past the depots and without the fallback to the application folder.
bool MOS_FileBase::File_ReadContentInFileSystem(const MOS_FileName& name, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    MOS_FileBase file;
    if (!file.MOS_FileBase::File_Open(name, MODE_READ, FLAG_BINARY, 0, kInvalidSize)) return false;
    const uint32_t size = file.File_GetSize();
    if (size >= 0x80000000u) return false;
    bytes.resize(size);
    // An empty file is finished without a read, since the data pointer of an empty vector may be
    // null and File_Read refuses a null destination.
    return size == 0 || file.File_Read(bytes.data(), size, true, nullptr);
}

// ---------------------------------------------------------------------------------------------
// MOS_File

MOS_File::MOS_File()
{
    // The base constructor has already counted the object for MOS_FileBase, so a MOS_File counts
    // in both classes.
    GetStaticClass()->Class_IncreaseInstanceCount();
}

MOS_File::~MOS_File()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

bool MOS_File::File_Open(const MOS_FileName& name, int32_t mode, uint32_t flags, uint32_t offset,
                         uint32_t size)
{
    // An absolute name means one file on disk, so the depots and the folders are not searched for
    // it.
    if (MOS_FileName_IsAbsoluteName(name)) return MOS_FileBase::File_Open(name, mode, flags, offset, size);
    MOS_PackFile& pack = MOS_PackFile::GetInstance();
    // Depots are only read from; every other mode goes on to the file system below.
    if (mode == MODE_READ && pack.PackFile_GetDepotCount() > 0)
    {
        const uint32_t scan = pack.PackFile_GetFlags();
        // Skipped when a file in the folders takes precedence over the depots. Otherwise a depot
        // that has the name opens it into this object, and the folders get their turn only if the
        // flag for searching them afterwards is set.
        if (!((scan & MOS_PackFile::PFF_SCAN_FILESYSTEM_BEFORE_DEPOTS) && name.FileName_ExistsInFolders(0)))
        {
            if (pack.PackFile_Contains(name, nullptr))
                return pack.File_Open(name, flags, offset, size, this, nullptr);
            if (!((scan & MOS_PackFile::PFF_SCAN_FILESYSTEM_AFTER_DEPOTS) &&
                  name.FileName_ExistsInFolders(0)))
            {
                RTTI_Class* cls = MOS_File::GetStaticClass();
                cls->Class_Error("MOS_File::File_Open",
                                 OS_ToTemp(u"error opening file: " + OS_FullName(name)), GetClass());
                return false;
            }
        }
    }
    return File_OpenInFileSystem(name, mode, flags, offset, size);
}

bool MOS_File::File_ReadContent(const MOS_FileName& name, std::vector<uint8_t>& bytes, uint32_t offset,
                                uint32_t size)
{
    bytes.clear();
    MOS_File file;
    if (!file.File_OpenForRead(name, FLAG_BINARY, offset, size)) return false;
    const uint32_t s = file.File_GetSize();
    if (s >= 0x80000000u)
    {
        ClassLog(GetStaticClass(), RTTI_Class::LOG_ERROR, "MOS_File::File_ReadContent",
                 u"File_GetSize() returned negative value.");
        return false;
    }
    bytes.resize(s);
    if (s == 0) return true;
    uint32_t got = 0;
    const bool ok = file.File_Read(bytes.data(), s, true, &got);
    // After a short read the array is emptied, so a caller never takes part of a file for the
    // whole.
    if (!ok) bytes.clear();
    return ok;
}

bool MOS_File::File_Copy(const MOS_FileName& source, const MOS_FileName& destination, bool commit)
{
    if (source.FileName_IsEqual(destination)) return true;
    // The copy is always written to the file system, relative to the current folder, while the
    // source may come from a depot.
    const MOS_FileName target = destination.FileName_MakeAbsolute(1);
    if (target.FileName_ExistsInFileSystem(0)) File_SetAttribute(target, 1);
    MOS_File in;
    if (!in.File_OpenForRead(source, FLAG_BINARY, 0, kInvalidSize))
    {
        ClassLog(GetStaticClass(), RTTI_Class::LOG_WARN, "MOS_File::File_Copy",
                 u"Source file could not be opened: " + OS_FullName(source));
        return false;
    }
    MOS_File out;
    if (!out.File_OpenForWrite(target, commit ? FLAG_BINARY | FLAG_COMMIT : FLAG_BINARY))
    {
        ClassLog(GetStaticClass(), RTTI_Class::LOG_WARN, "MOS_File::File_Copy",
                 u"Destination file could not be created: " + OS_FullName(destination));
        return false;
    }
    // Qualified because this static method hides the base's member of the same name, which does
    // the copying between two open files.
    if (!in.MOS_FileBase::File_Copy(out)) return false;
    // With commit the data has to be synced before the close, while the stream still exists. The
    // result of the close is returned because the last buffered bytes may fail only there.
    if (commit && !out.File_Flush()) return false;
    return out.File_Close();
}

// Both names have to be absolute. A relative one could stand for a file in a depot, which cannot
// be renamed, or for one in either of two folders.
bool MOS_File::File_Rename(const MOS_FileName& source, const MOS_FileName& destination, bool replace)
{
    if (!MOS_FileName_IsAbsoluteName(source))
    {
        ClassLog(GetStaticClass(), RTTI_Class::LOG_WARN, "MOS_File::File_Rename",
                 u"source file needs to be in file system.");
        return false;
    }
    if (!MOS_FileName_IsAbsoluteName(destination))
    {
        ClassLog(GetStaticClass(), RTTI_Class::LOG_WARN, "MOS_File::File_Rename",
                 u"destination file needs to be in file system.");
        return false;
    }
    return MOS_FileBase::File_Rename(source, destination, replace);
}
