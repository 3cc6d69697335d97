// Files, folders and paths of the kernel port.
//
// Names are the program's form: "\" or "/" separate the components, a leading separator is the
// root of the file system, anything else is relative to the current folder. Text is UTF-16.
// Every operation is thread-safe (it keeps no state) unless said otherwise; failures are
// reported by the result, never thrown.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace port::kernel
{

// UTF-16 <-> UTF-8. Unpaired surrogates become U+FFFD; invalid UTF-8 bytes become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// The POSIX path of a program name. When the exact path does not exist, each component is
// matched against the entries of its folder without regard to the case of A to Z; components
// that match nothing are kept as given (so new files can be named).
std::string NativePath(std::u16string_view name);

// The program form of a POSIX path: "/" becomes "\".
std::u16string ProgramPath(std::string_view native);

// A text for a person to read (a log line, a message): each absolute path in program form
// ("\tmp\a\tarvoland\x.des", at the start of a word, its first folder existing) becomes the
// native path as it lies on disk ("/tmp/a/Tarvoland/x.des"), the first 16 such words of a text.
// Everything else stays as it is.
std::u16string NativePathsInText(std::u16string_view text);

// Value of an environment variable of the process; nullopt when it is not set.
std::optional<std::u16string> GetEnvironment(const char* name);

// Per-user folders, in program form with a trailing "\"; empty when they cannot be found.
enum class UserFolder
{
    Documents,  // XDG_DOCUMENTS_DIR of user-dirs.dirs, else of the environment, else $HOME/Documents
    Pictures,   // XDG_PICTURES_DIR of user-dirs.dirs, else of the environment, else $HOME/Pictures
    DataHome,   // $XDG_DATA_HOME, else $HOME/.local/share
    ConfigHome, // $XDG_CONFIG_HOME, else $HOME/.config
    CacheHome,  // $XDG_CACHE_HOME, else $HOME/.cache
    SystemRoot, // the root of the file system
    Temporary,  // $TMPDIR, else /tmp
};
std::u16string GetUserFolder(UserFolder folder);

// Path of the running program file (program form); empty on failure.
std::u16string GetProgramFile();

// The process's current folder (program form, no trailing separator); empty on failure.
std::u16string GetCurrentFolder();

// Creates the last level of a folder. Returns 0 when it was created or already exists as a
// folder, else the errno value of the failure.
int CreateFolder(std::u16string_view name);

// True when the name exists (file or folder).
bool Exists(std::u16string_view name);
// True when the name is a folder.
bool IsFolder(std::u16string_view name);

// Removes a file. With force, a read-only file is made writable first. True when the file is
// gone afterwards (also when it never existed).
bool DeleteFile(std::u16string_view name, bool force);

// Copies a file, replacing the destination. True on success; a failed copy removes a partial
// destination.
bool CopyFile(std::u16string_view source, std::u16string_view destination);

// True when the name is a regular file that the process may execute.
bool IsExecutableFile(std::u16string_view name);

// Renames a file, replacing the destination atomically. True on success.
bool RenameFile(std::u16string_view source, std::u16string_view destination);

// Reads a whole file. nullopt when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::u16string_view name);

// Writes a whole file, replacing it. A new file gets the permission bits (less the umask); an
// existing one keeps its own. True on success.
bool WriteWholeFile(std::u16string_view name, const void* data, std::size_t size,
                    unsigned permissions = 0666);

// Appends bytes to a file, creating it. True when everything was written.
bool AppendToFile(std::u16string_view name, const void* data, std::size_t size);

// One entry of a folder listing.
struct FolderEntry
{
    std::u16string name;
    bool is_folder = false;
};

// Entries of a folder whose names match the pattern ("*" any run, "?" one character, the case
// of A to Z ignored; an empty pattern matches everything). "." and ".." are left out. The
// order is that of the file system. Empty when the folder cannot be read.
std::vector<FolderEntry> ListFolder(std::u16string_view folder, std::u16string_view pattern = {});

// True when the name matches the pattern as ListFolder matches.
bool MatchPattern(std::u16string_view name, std::u16string_view pattern);

// Creates a new empty file "<prefix>XXXXXX.tmp" with a unique name in the temporary folder and
// returns its name (program form); empty on failure.
std::u16string CreateTempFile(std::u16string_view prefix);

// File times as 100-nanosecond intervals since 1 January 1601 UTC.
struct FileTimes
{
    std::uint64_t created = 0; // birth time where the file system keeps it, else the write time
    std::uint64_t accessed = 0;
    std::uint64_t written = 0;
};
std::optional<FileTimes> GetFileTimes(std::u16string_view name);

// Size and times of a regular file that the process may open for reading, in one look-up where
// the name stands as given; nullopt for anything else.
struct FileInfo
{
    std::uint64_t size = 0;
    FileTimes times;
};
std::optional<FileInfo> GetReadableFileInfo(std::u16string_view name);

// Sets the access and write times (null leaves one unchanged). The creation time cannot be set
// on Linux and is ignored. True on success.
bool SetFileTimes(std::u16string_view name, const std::uint64_t* accessed, const std::uint64_t* written);

// Size of a file; nullopt when it cannot be determined.
std::optional<std::uint64_t> GetFileSize(std::u16string_view name);

// True when the name is a regular file.
bool IsFile(std::u16string_view name);

// True when the file exists and its owner may not write it.
bool IsReadOnly(std::u16string_view name);

// Opens a C stream on the name with fopen's mode letters ("r", "w+", "rb" ...). A file that the
// call creates gets the permission bits (less the umask). The caller owns the stream and closes
// it with fclose. Null on failure (errno tells why).
std::FILE* OpenStream(std::u16string_view name, const char* mode, unsigned permissions = 0666);

// Writes count bytes at the stream's position (fwrite). The count written; less on failure
// (errno tells why).
std::size_t WriteStream(std::FILE* stream, const void* data, std::size_t count);

// Writes the stream's kernel buffers to the disk (after fflush). True on success.
bool SyncStream(std::FILE* stream);

// Faults for tests: after pass calls that succeed, the next count calls of WriteStream, SyncStream
// or RenameFile (both forms) fail with the errno value error; count 0 ends the fault. Any thread.
enum class FileFault
{
    Write,
    Flush,
    Rename,
};
void SetFileFault(FileFault operation, int count, int error, int pass = 0);

// Makes a file read-only (no write permission for anyone) or writable by its owner. True on success.
bool SetReadOnly(std::u16string_view name, bool readOnly);

// Renames a file; without replace an existing destination makes it fail. Across file systems the
// file is copied and the source removed. True on success.
bool RenameFile(std::u16string_view source, std::u16string_view destination, bool replace);

// Removes an empty folder. True on success (errno tells why not).
bool RemoveFolder(std::u16string_view name);

// Text of an errno value, in the system's words; empty when there is none.
std::u16string ErrorText(int error);

} // namespace port::kernel
