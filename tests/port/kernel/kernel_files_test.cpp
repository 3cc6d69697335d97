/*
 * Exercises the file layer against real files: text conversion, name patterns, path lookup without
 * regard to case, whole-file and stream access, times, permission bits, user folders and injected
 * faults. Program paths are UTF-16 with backslashes, native ones are UTF-8 with slashes. Most
 * tests use a fixture that makes a new folder, prepares files there through the standard library
 * and then calls the layer with program paths, so that the layer's own results are not used to set
 * up its tests. Some tests also change process-wide state, such as environment variables and the
 * umask, so their steps depend on order.
 */
#include "port/kernel/kernel_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace port::kernel;

namespace
{

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kernel_files_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }
    // Gives the program form of a path below the root: "a/f" becomes the root with backslashes,
    // followed by \a\f.
    std::u16string Program(const std::string& rel) const { return ProgramPath(root + "/" + rel); }
    void Touch(const std::string& rel, const std::string& content = "x") const
    {
        // The temporary stream closes at the end of the statement, so the content is in the file
        // before the next call looks at it.
        std::ofstream(root + "/" + rel) << content;
    }
    std::string root;
};

} // namespace

TEST(KernelFiles, Utf8RoundTripAndInvalidInput)
{
    // Covers UTF-8 lengths of one to four bytes. The last but one character needs a surrogate
    // pair, so the text is 6 UTF-16 units and 11 bytes.
    const std::u16string text = u"a\u00e9\u20ac\U0001F600z";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    EXPECT_EQ(Utf16ToUtf8(u"\u00e9"), "\xC3\xA9");
    EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\uFFFD"); // cut sequence
    // The literal is split because a hex escape takes in all hex digits that follow; "\xFFb" would
    // be read as one escape.
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");                              // invalid byte
    // Both bytes are refused on their own, which gives two replacement characters and not one for
    // the pair.
    EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD"); // overlong
    // Half a surrogate pair has no UTF-8 form, so it turns into the three bytes of U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(KernelFiles, PatternMatching)
{
    // Matching ignores case and must cover the whole name, so a further ".x" at the end fails. A
    // star may stand for nothing, as in "log_.txt", while a question mark needs exactly one
    // character, so "ab" does not fit "a?c". An empty pattern matches like a lone star.
    struct Case
    {
        const char16_t* name;
        const char16_t* pattern;
        bool match;
    } cases[] = {
        {u"Log_2024.txt", u"log_*.txt", true},
        {u"Log.txt", u"log_*.txt", false},
        {u"log_.txt", u"log_*.txt", true},
        {u"CrashData-1.mdmp", u"CrashData*.mdmp", true},
        {u"crashdata.mdmp.x", u"CrashData*.mdmp", false},
        {u"abc", u"a?c", true},
        {u"abc", u"", true},
        {u"abc", u"*", true},
        {u"a.b.c", u"*.c", true},
        {u"ab", u"a?c", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.name) + " ~ " + Utf16ToUtf8(c.pattern));
        EXPECT_EQ(MatchPattern(c.name, c.pattern), c.match);
    }
}

TEST_F(TempFolder, NativePathMatchesComponentsWithoutCase)
{
    fs::create_directories(root + "/Data/Sub");
    Touch("Data/Sub/File.TXT");
    // Backslashes, wrong case in every component.
    std::u16string name = ProgramPath(root) + u"\\data\\SUB\\file.txt";
    // The result carries the spelling found on disk, not the one asked for, since the native file
    // system may tell the two apart.
    EXPECT_EQ(NativePath(name), root + "/Data/Sub/File.TXT");
    // The exact path wins; a missing last component is kept as given.
    EXPECT_EQ(NativePath(ProgramPath(root) + u"\\DATA\\sub\\New.txt"), root + "/Data/Sub/New.txt");
    // A missing folder stops the search: the rest stays as given.
    EXPECT_EQ(NativePath(ProgramPath(root) + u"\\none\\SUB"), root + "/none/SUB");
    // A separator at the end survives the lookup, so a folder path can still have a file name
    // appended to it.
    EXPECT_EQ(NativePath(ProgramPath(root) + u"\\data\\"), root + "/Data/");
    EXPECT_EQ(ProgramPath("/a/b/"), u"\\a\\b\\");
}

TEST_F(TempFolder, ListFolderFiltersAndFlagsFolders)
{
    fs::create_directories(root + "/Log_dir.txt");
    Touch("Log_1.txt");
    Touch("log_2.TXT");
    Touch("Log.txt");
    Touch(".hidden");
    auto all = ListFolder(ProgramPath(root));
    // Five entries: the folder, the three files starting with "log" in either case, and the
    // dot-file.
    EXPECT_EQ(all.size(), 5u); // dot-files are listed; "." and ".." are not
    // "Log.txt" drops out for want of the underscore; the folder stays in, because the pattern
    // looks at names and not at kinds.
    auto logs = ListFolder(ProgramPath(root), u"log_*.txt");
    ASSERT_EQ(logs.size(), 3u);
    int folders = 0;
    for (const auto& e : logs) folders += e.is_folder;
    EXPECT_EQ(folders, 1);
    // A folder that does not exist gives an empty list, so the caller cannot tell it from an empty
    // folder by the list alone.
    EXPECT_TRUE(ListFolder(Program("missing")).empty());
}

TEST_F(TempFolder, CreateFolderDeleteCopyAndWholeFiles)
{
    // The result is an error number with 0 for success. A folder that is already there also counts
    // as success.
    EXPECT_EQ(CreateFolder(Program("a")), 0);
    EXPECT_EQ(CreateFolder(Program("a")), 0);     // exists already
    EXPECT_NE(CreateFolder(Program("x/y/z")), 0); // only the last level is created
    Touch("a/f", "hello");
    EXPECT_TRUE(IsFolder(Program("a")));
    // The file is "a/f" on disk; this lookup goes through the matching without case.
    EXPECT_TRUE(Exists(Program("A/F")));
    EXPECT_TRUE(CopyFile(Program("a/f"), Program("a/g")));
    auto data = ReadWholeFile(Program("a/g"));
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), "hello");
    EXPECT_FALSE(CopyFile(Program("a/missing"), Program("a/h")));
    // A copy whose source cannot be opened must not leave an empty target behind.
    EXPECT_FALSE(Exists(Program("a/h")));
    // With the write bit gone, the next delete meets a read-only file and must still succeed when
    // called with true.
    fs::permissions(root + "/a/g", fs::perms::owner_read);
    EXPECT_TRUE(DeleteFile(Program("a/g"), true));
    EXPECT_FALSE(Exists(Program("a/g")));
    // A file that is already gone counts as deleted, unlike a folder in RemoveFolder, where the
    // second call fails.
    EXPECT_TRUE(DeleteFile(Program("a/g"), false)); // already gone
    EXPECT_TRUE(AppendToFile(Program("a/f"), " you", 4));
    // "hello" has 5 bytes and the appended text 4, so the old content must have been kept.
    EXPECT_EQ(GetFileSize(Program("a/f")), 9u);
    // Writing zero bytes is a valid call that cuts the file down to nothing.
    EXPECT_TRUE(WriteWholeFile(Program("a/f"), "", 0));
    EXPECT_EQ(GetFileSize(Program("a/f")), 0u);
    // No file gives no value, which keeps it apart from an empty file.
    EXPECT_FALSE(ReadWholeFile(Program("nothing")));
}

TEST_F(TempFolder, FileTimesRoundTrip)
{
    Touch("t");
    const std::uint64_t written = 133500000000000000ULL; // 2024-01-20
    // The two times differ, so swapping them in either the setter or the getter would show up
    // below.
    const std::uint64_t accessed = written + 12345670ULL;
    ASSERT_TRUE(SetFileTimes(Program("t"), &accessed, &written));
    auto times = GetFileTimes(Program("t"));
    ASSERT_TRUE(times);
    EXPECT_EQ(times->written, written);
    EXPECT_EQ(times->accessed, accessed);
    // The creation time cannot be passed to SetFileTimes, so the test asks just for a value above
    // zero.
    EXPECT_GT(times->created, 0u);
    // Null leaves a time unchanged.
    const std::uint64_t later = written + 10000000ULL;
    ASSERT_TRUE(SetFileTimes(Program("t"), nullptr, &later));
    EXPECT_EQ(GetFileTimes(Program("t"))->accessed, accessed);
    EXPECT_FALSE(GetFileTimes(Program("none")));
    // Setting times must not create the file; a name that is not there is reported as failure.
    EXPECT_FALSE(SetFileTimes(Program("none"), nullptr, &later));
}

TEST_F(TempFolder, UserFoldersFollowXdg)
{
    const std::string home = root + "/home";
    fs::create_directories(home + "/cfg");
    // One entry is relative to $HOME and one is absolute, after a comment line that the reader has
    // to skip.
    std::ofstream(home + "/cfg/user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                                   "XDG_PICTURES_DIR=\"/abs/Bilder\"\n";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/cfg").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    ::setenv("TMPDIR", root.c_str(), 1);
    // $HOME is replaced by its value, and the folder comes back with a separator at its end
    // although the entry has none.
    EXPECT_EQ(GetUserFolder(UserFolder::Documents), ProgramPath(home + "/Dokumente/"));
    EXPECT_EQ(GetUserFolder(UserFolder::Pictures), u"\\abs\\Bilder\\");
    EXPECT_EQ(GetUserFolder(UserFolder::DataHome), ProgramPath(home + "/data/"));
    EXPECT_EQ(GetUserFolder(UserFolder::ConfigHome), ProgramPath(home + "/cfg/"));
    EXPECT_EQ(GetUserFolder(UserFolder::CacheHome), ProgramPath(home + "/cache/"));
    EXPECT_EQ(GetUserFolder(UserFolder::SystemRoot), u"\\");
    // The file's entry wins over the environment's, which stands in where the file has none.
    ::setenv("XDG_PICTURES_DIR", (home + "/env-pictures").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (home + "/env-documents").c_str(), 1);
    EXPECT_EQ(GetUserFolder(UserFolder::Pictures), u"\\abs\\Bilder\\");
    // The file is rewritten between two calls and the answer must change, so GetUserFolder may not
    // hold on to an earlier result.
    std::ofstream(home + "/cfg/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(GetUserFolder(UserFolder::Pictures), ProgramPath(home + "/env-pictures/"));
    // Without the file, both folders come from the environment.
    fs::remove(home + "/cfg/user-dirs.dirs");
    EXPECT_EQ(GetUserFolder(UserFolder::Pictures), ProgramPath(home + "/env-pictures/"));
    EXPECT_EQ(GetUserFolder(UserFolder::Documents), ProgramPath(home + "/env-documents/"));
    ::unsetenv("XDG_PICTURES_DIR");
    ::unsetenv("XDG_DOCUMENTS_DIR");

    // Defaults without the XDG variables and without user-dirs.dirs; relative values are ignored.
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    // With XDG_CONFIG_HOME unset the settings are looked for under the home folder, where this
    // test has put none, so the plain default names apply.
    EXPECT_EQ(GetUserFolder(UserFolder::Documents), ProgramPath(home + "/Documents/"));
    EXPECT_EQ(GetUserFolder(UserFolder::Pictures), ProgramPath(home + "/Pictures/"));
    // "relative" is not an absolute path, so the value is passed over and the default under the
    // home folder is used.
    EXPECT_EQ(GetUserFolder(UserFolder::DataHome), ProgramPath(home + "/.local/share/"));
    EXPECT_EQ(GetUserFolder(UserFolder::ConfigHome), ProgramPath(home + "/.config/"));
    EXPECT_EQ(GetUserFolder(UserFolder::CacheHome), ProgramPath(home + "/.cache/"));

    // Temporary files: prefix, unique names, created empty.
    const std::u16string a = CreateTempFile(u"tvo");
    // The same prefix twice must give two names. Both calls have to come before TMPDIR is unset
    // below, because the checks expect the files in the root.
    const std::u16string b = CreateTempFile(u"tvo");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    // rfind with position 0 can match at the start alone, so this tests for a prefix.
    EXPECT_EQ(a.rfind(ProgramPath(root) + u"\\tvo", 0), 0u);
    EXPECT_EQ(a.substr(a.size() - 4), u".tmp");
    EXPECT_EQ(GetFileSize(a), 0u);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("TMPDIR");
}

TEST(KernelFiles, ProgramFileAndCurrentFolder)
{
    const std::u16string exe = GetProgramFile();
    ASSERT_FALSE(exe.empty());
    // A leading backslash marks an absolute path in the program form.
    EXPECT_EQ(exe.front(), u'\\');
    EXPECT_TRUE(Exists(exe));
    // Unlike the user folders, the current folder comes without a separator at its end.
    EXPECT_EQ(GetCurrentFolder(), ProgramPath(fs::current_path().string()));
}

TEST_F(TempFolder, StreamsRenamesAndAttributes)
{
    Touch("a", "1");
    Touch("b", "2");
    EXPECT_TRUE(IsFile(Program("A")));
    EXPECT_EQ(OpenStream(Program("."), "rb"), nullptr); // a folder is no file
    // "wb" creates the file through the layer; the stream is an ordinary FILE that the caller
    // closes with fclose.
    std::FILE* f = OpenStream(Program("new"), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(SyncStream(f));
    std::fclose(f);
    // With false as the last argument an existing target stops the rename. The source must stay in
    // place, as the next call moves it.
    EXPECT_FALSE(RenameFile(Program("a"), Program("b"), false));
    // The target is spelled "B" while the disk has "b", so the name has to be resolved before the
    // file is replaced.
    EXPECT_TRUE(RenameFile(Program("a"), Program("B"), true));
    EXPECT_FALSE(Exists(Program("a")));
    EXPECT_TRUE(SetReadOnly(Program("b"), true));
    EXPECT_TRUE(IsReadOnly(Program("b")));
    EXPECT_TRUE(SetReadOnly(Program("b"), false));
    EXPECT_FALSE(IsReadOnly(Program("b")));
    EXPECT_EQ(CreateFolder(Program("d")), 0);
    EXPECT_TRUE(RemoveFolder(Program("d")));
    EXPECT_FALSE(RemoveFolder(Program("d")));
    EXPECT_FALSE(ErrorText(2).empty());
}

TEST_F(TempFolder, NewFilesTakeThePermissionBitsAndExistingOnesKeepTheirs)
{
    // Permission bits of new files depend on the umask, so a known one is set here and the old one
    // is put back at the end.
    const mode_t mask = ::umask(022);
    // The last argument gives the bits of a new file, here read and write for the owner alone.
    ASSERT_TRUE(WriteWholeFile(Program("private"), "a", 1, 0600));
    EXPECT_EQ(fs::status(root + "/private").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Rewriting (whole file or stream) keeps the file's own bits.
    ASSERT_TRUE(WriteWholeFile(Program("private"), "bc", 2));
    // "wb" empties the file but keeps the same one, so its bits stay at 0600.
    std::FILE* stream = OpenStream(Program("private"), "wb");
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);
    EXPECT_EQ(fs::status(root + "/private").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    stream = OpenStream(Program("plain"), "ab");
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);
    // A new file opened as a stream gets 0644: the usual 0666 less the 022 of the umask.
    EXPECT_EQ(fs::status(root + "/plain").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    ::umask(mask);
}

TEST_F(TempFolder, InjectedFaultsFailTheNextWritesFlushesAndRenames)
{
    std::FILE* stream = OpenStream(Program("f"), "wb");
    ASSERT_NE(stream, nullptr);
    // Arms a fault by kind, number of calls to fail and the errno to report: the next two writes
    // fail, the third goes through.
    SetFileFault(FileFault::Write, 2, ENOSPC);
    // Cleared first, so that the value checked below can only come from the failing write.
    errno = 0;
    EXPECT_EQ(WriteStream(stream, "abc", 3), 0u);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(WriteStream(stream, "abc", 3), 0u);
    EXPECT_EQ(WriteStream(stream, "abc", 3), 3u); // the fault is used up
    SetFileFault(FileFault::Flush, 1, EIO);
    EXPECT_FALSE(SyncStream(stream));
    EXPECT_TRUE(SyncStream(stream));
    std::fclose(stream);

    SetFileFault(FileFault::Rename, 2, EACCES);
    EXPECT_FALSE(RenameFile(Program("f"), Program("g"), true));
    // The call without the last argument passes through the same fault and uses up its second
    // failure.
    EXPECT_FALSE(RenameFile(Program("f"), Program("g")));
    // A failed rename must leave the source where it was.
    EXPECT_TRUE(fs::exists(root + "/f"));
    SetFileFault(FileFault::Rename, 3, EACCES);
    // A count of 0 disarms the fault before any of its three failures has been used.
    SetFileFault(FileFault::Rename, 0, 0); // ended
    EXPECT_TRUE(RenameFile(Program("f"), Program("g"), true));
    // Three bytes in total: the two failed writes put nothing into the file, and the one good
    // write added "abc".
    EXPECT_EQ(fs::file_size(root + "/g"), 3u);
}

TEST_F(TempFolder, PathsInATextForAPersonAreTheNativePathsOnDisk)
{
    fs::create_directories(root + "/Tarvoland/cache/file");
    Touch("Tarvoland/cache/file/A1.des");
    // The program form, lower case as the program keeps it.
    std::u16string lower = ProgramPath(root);
    // The names below the root are lowered here, so a right answer has to take "Tarvoland" and
    // "A1.des" from the disk.
    lower += u"\\tarvoland\\cache\\file\\a1.des";
    const std::u16string native = Utf8ToUtf16(root + "/Tarvoland/cache/file/A1.des");
    const std::u16string folder = Utf8ToUtf16(root + "/Tarvoland/cache/");
    const std::u16string lowerFolder = ProgramPath(root) + u"\\tarvoland\\cache\\";
    // A path ends where the sentence goes on: a quote, a bracket, a comma or a full stop before a
    // space is not part of it and has to stay in the text unchanged.
    const struct
    {
        std::u16string text, expected;
    } cases[] = {
        {u"local file: " + lower, u"local file: " + native},
        {u"Binary file '" + lower + u"' is out of date.", u"Binary file '" + native + u"' is out of date."},
        {u"see " + lower + u". Done", u"see " + native + u". Done"},
        {u"(" + lowerFolder + u")", u"(" + folder + u")"},
        {u"two: " + lower + u", " + lower, u"two: " + native + u", " + native},
        // A path that does not exist yet keeps its missing names as given.
        {u"new " + lowerFolder + u"New.txt", u"new " + folder + u"New.txt"},
        // Not paths: markup, escapes, a backslash inside a word, a first folder that does not exist.
        {u"\\b0Yes\\b1No\\mSure?", u"\\b0Yes\\b1No\\mSure?"},
        {u"line\\nbreak a\\b \\\\server\\share", u"line\\nbreak a\\b \\\\server\\share"},
        {u"\\no_such_folder_anywhere\\x.txt", u"\\no_such_folder_anywhere\\x.txt"},
        {u"", u""},
        {u"\\", u"\\"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        // Compared as UTF-8, so that a failure prints readable text.
        EXPECT_EQ(Utf16ToUtf8(NativePathsInText(c.text)), Utf16ToUtf8(c.expected));
    }
    // Other users' text in a line: only its first 16 paths are looked up.
    std::u16string many, expected;
    // One path more than the limit: the first 16 are replaced, and the 17th must come back in its
    // lower case form.
    for (int n = 0; n < 17; ++n)
    {
        many += lower + u" ";
        expected += (n < 16 ? native : lower) + u" ";
    }
    EXPECT_EQ(Utf16ToUtf8(NativePathsInText(many)), Utf16ToUtf8(expected));
}
