/*
 * Exercises the desktop services of the platform object: the registry kept in a file, message
 * boxes, clipboard, cursors and the opening of documents. The fixture gives each test its own home
 * and saves folders and captures the log, which is where refusals and failures are checked.
 * Registry tests write through one store and read through a fresh one, so that the comparison
 * covers the file and not just memory. Document tests call Run directly for its answer code, or go
 * through OS_OpenDocument and join before they look at the log.
 */
#include "base/mos_terminate.h"
#include "data/os_registry_store.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"

#include "../support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using port::kernel::ProgramPath;

namespace
{

class DesktopFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/desktop_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv("TARVO_SAVES", (root + "/saves").c_str(), 1);
        fs::create_directories(root + "/saves");
        OS_RegistryStore::RegistryStore_Install();
        os = new OS_Windows();
        os->OS_GetSupplementaryCommandLine().CommandLine_AddArguments(u"-RTTI_Node wd,ed,id,nd");
        // Marks the processor as already measured, which skips the measurement at start-up.
        os->OS_GetCpuInfo().detected = 1;
        log = new LogCapture();
    }
    // The environment variable is dropped as well, since it would outlive the fixture and point at
    // a deleted folder.
    void TearDown() override
    {
        delete log;
        delete os;
        ::unsetenv("TARVO_SAVES");
        fs::remove_all(root);
    }
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : log->m_Lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::string root;
    OS_Windows* os = nullptr;
    LogCapture* log = nullptr;
};

MOS_StringT<24, 1> DesktopText(const std::u16string& s)
{
    return OS_ToString(s);
}

TEST_F(DesktopFixture, RegistryRoundTripsValuesOfEveryStorableLength)
{
    const std::u16string key = u"Software\\Tarvoland\\Client";
    // Starts with text in it to show that a failed read empties the output instead of leaving the
    // old value.
    MOS_StringT<24, 1> out(DesktopText(u"stale"));
    EXPECT_EQ(os->OS_GetRegistryValue(OS_HKEY_CURRENT_USER, OS_ToTemp(key), u"Language", out), 0);
    EXPECT_EQ(out.StringMemory_GetLength(), 0);

    // 254 characters is the longest value the platform call accepts; 255 is refused below. The
    // lengths between go past 127 to catch a limit at a signed byte.
    for (std::size_t length : {std::size_t(1), std::size_t(127), std::size_t(200), std::size_t(254)})
    {
        SCOPED_TRACE(length);
        std::u16string value;
        for (std::size_t i = 0; i < length; ++i) value += char16_t(u'a' + i % 26);
        value[0] = u'\t'; // escaped in the file
        // The shortest value has one character only, so index 2 does not exist there.
        if (length > 3) value[2] = u'\u00e9';
        ASSERT_EQ(
            os->OS_SetRegistryValue(OS_HKEY_CURRENT_USER, OS_ToTemp(key), u"Language", OS_ToTemp(value)), 1);
        // Key and value name are given in another case than they were stored in: the lookup
        // ignores case.
        ASSERT_EQ(
            os->OS_GetRegistryValue(OS_HKEY_CURRENT_USER, u"software\\TARVOLAND\\client", u"language", out),
            1);
        EXPECT_EQ(OS_ToStd(out), value);
    }
    // One character above the limit. The call answers 0 and the value stored last stays.
    const std::u16string tooLong(255, u'x');
    EXPECT_EQ(os->OS_SetRegistryValue(OS_HKEY_CURRENT_USER, OS_ToTemp(key), u"Language", OS_ToTemp(tooLong)),
              0);

    // Another value and another root do not disturb it; a fresh store reads the same file.
    ASSERT_EQ(os->OS_SetRegistryValue(OS_HKEY_CURRENT_USER, OS_ToTemp(key), u"Run", u"line\nbreak\\"), 1);
    ASSERT_EQ(os->OS_SetRegistryValue(OS_HKEY_LOCAL_MACHINE, OS_ToTemp(key), u"Run", u"other"), 1);
    // This store has nothing in memory from the calls above, so it proves that they reached the
    // file.
    OS_RegistryStore store(os->OS_GetRegistryFile());
    EXPECT_EQ(store.Registry_Get(OS_HKEY_CURRENT_USER, key, u"Run"), std::u16string(u"line\nbreak\\"));
    EXPECT_EQ(store.Registry_Get(OS_HKEY_LOCAL_MACHINE, key, u"Run"), std::u16string(u"other"));

    EXPECT_EQ(os->OS_DeleteRegistryValue(OS_HKEY_CURRENT_USER, OS_ToTemp(key), u"Run"), 1);
    // Deleting a value that is already gone answers 0.
    EXPECT_EQ(os->OS_DeleteRegistryValue(OS_HKEY_CURRENT_USER, OS_ToTemp(key), u"Run"), 0);
    EXPECT_EQ(os->OS_GetRegistryValue(OS_HKEY_CURRENT_USER, OS_ToTemp(key), u"Run", out), 0);
    // The delete removed Run only; Language under the same key is still there.
    EXPECT_EQ(os->OS_GetRegistryValue(OS_HKEY_CURRENT_USER, OS_ToTemp(key), u"Language", out), 1);
}

// Every value text reads back from the file as it was stored.
TEST_F(DesktopFixture, RegistryRoundTripsEveryValueText)
{
    // Some of these look like escapes but are plain text: a backslash followed by x41 must come
    // back as four characters and not as the letter A. Others end in a backslash, which would
    // swallow the closing quote if it were written as it stands.
    const std::u16string values[] = {
        u"x\ny",    u"x\\ny", u"\\x41", u"\\", u"\x01\x1f\r\t", u"\"q\" \\\"", u"\u0141\U0001F600",
        u"\\u000A", u"end\\"};
    const std::u16string file = os->OS_GetRegistryFile();
    {
        // The writing store is gone at the end of this block, before the reading one opens the
        // file.
        OS_RegistryStore store(file);
        int i = 0;
        // The names run va, vb, vc and so on, one for each value, so no value overwrites another.
        for (const std::u16string& v : values)
            ASSERT_TRUE(store.Registry_Set(OS_HKEY_CURRENT_USER, u"Key",
                                           u"v" + std::u16string(1, char16_t(u'a' + i++)), v));
    }
    OS_RegistryStore fresh(file);
    int i = 0;
    for (const std::u16string& v : values)
    {
        SCOPED_TRACE(i);
        // The index moves on inside the lookup, so the trace above still shows the current one.
        EXPECT_EQ(
            fresh.Registry_Get(OS_HKEY_CURRENT_USER, u"Key", u"v" + std::u16string(1, char16_t(u'a' + i++))),
            v);
    }
}

TEST_F(DesktopFixture, RegistryFileWithDamagedLinesKeepsTheGoodOnes)
{
    // The file is written by hand before anything has read the registry, so the first lookup sees
    // this content.
    const std::u16string file = os->OS_GetRegistryFile();
    const std::string native = port::kernel::NativePath(file);
    // Entries with a bad root or a missing item are skipped.
    std::ofstream(native)
        << "[Entry0]\n{\nRoot = \"zz\"\nKey = \"a\"\nName = \"b\"\nValue = \"c\"\n}\n"
           "[Entry1]\n{\nRoot = \"80000001\"\nKey = \"Key\"\nName = \"Name\"\nValue = \"good\"\n}\n"
           "[Entry2]\n{\nRoot = \"80000001\"\nKey = \"Key\"\n}\n";
    MOS_StringT<24, 1> out;
    // Only the second entry is complete. The root is written in hexadecimal, and 80000001 is
    // HKEY_CURRENT_USER.
    ASSERT_EQ(os->OS_GetRegistryValue(OS_HKEY_CURRENT_USER, u"Key", u"Name", out), 1);
    EXPECT_EQ(OS_ToStd(out), u"good");
}

TEST_F(DesktopFixture, RegistryFileThatDoesNotParseReadsAsEmptyAndIsRewritten)
{
    const std::u16string file = os->OS_GetRegistryFile();
    // The size is unsigned, so a shorter name would make the subtraction on the next line wrap
    // round.
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(file.substr(file.size() - 12), u"registry.des");
    // The open quote breaks the file as a whole, unlike a bad entry in a file that parses, which
    // is skipped alone.
    std::ofstream(port::kernel::NativePath(file)) << "[Entry0]\n{\nRoot = \"80000001\"\nKey = \"unclosed\n";
    OS_RegistryStore store(file);
    EXPECT_EQ(store.Registry_Get(OS_HKEY_CURRENT_USER, u"Key", u"Name"), std::nullopt);
    EXPECT_TRUE(Logged("is damaged"));
    // A damaged file does not block writing: the store starts empty and replaces it.
    ASSERT_TRUE(store.Registry_Set(OS_HKEY_CURRENT_USER, u"Key", u"Name", u"fresh"));
    EXPECT_EQ(store.Registry_Get(OS_HKEY_CURRENT_USER, u"key", u"NAME"), std::u16string(u"fresh"));
    // No file with the added .new may be left beside the registry after the write has succeeded.
    EXPECT_FALSE(fs::exists(port::kernel::NativePath(file + u".new")));
}

TEST_F(DesktopFixture, RegistryRoundTripsAwkwardTexts)
{
    OS_RegistryStore store(os->OS_GetRegistryFile());
    // Far longer than the 254 characters that OS_SetRegistryValue takes; the store itself accepts
    // it.
    const std::u16string long_(5000, u'\u00fc');
    // The texts hold the file format's own marks: quotes, braces, brackets, comment signs and
    // escapes. The one with a zero inside is joined from pieces, because a string made from a
    // pointer would end at the zero.
    const std::u16string cases[] = {
        u"tab\there",
        u"line\nbreak\r\nand \\n as text",
        u"\"quoted\" \\\"",
        u"back\\slash\\",
        u"\\x41 \\t \\\\",
        u"caf\u00e9 \u65e5\u672c \U0001F600",
        std::u16string(u"ctl\x01\x1f", 5) + u'\0' + u"end",
        u"",
        u"[Entry0]\n{\n} // /* */ = ,",
        long_,
    };
    const std::u16string key = u"Software\\Tarvoland\\\u00c4\"k\tey\"";
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        // The name takes up to eight units of the text, so names need escaping too, and the digit
        // keeps them apart. Ten cases fit the digits 0 to 9. The eight units of the sixth text end
        // just before its surrogate pair, which is therefore not split.
        const std::u16string name = u"n\\" + cases[i].substr(0, 8) + char16_t(u'0' + i);
        ASSERT_TRUE(store.Registry_Set(OS_HKEY_CURRENT_USER, key, name, cases[i]));
    }
    OS_RegistryStore fresh(os->OS_GetRegistryFile());
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const std::u16string name = u"n\\" + cases[i].substr(0, 8) + char16_t(u'0' + i);
        EXPECT_EQ(fresh.Registry_Get(OS_HKEY_CURRENT_USER, key, name), cases[i]);
    }
    // A parse failure would also be logged, so its absence shows that the awkward texts left the
    // file readable.
    EXPECT_FALSE(Logged("is damaged"));
}

TEST_F(DesktopFixture, MessageBoxWithNoMessageBoxGoesToLogAndStandardError)
{
    // With this switch the box is not shown: its text goes to the log and standard error, and the
    // call returns an answer at once.
    os->OS_GetCommandLine().CommandLine_AddArguments(u"-nomessagebox");
    ::testing::internal::CaptureStderr();
    // The percent sign with a digit must come out as written and not be taken for a placeholder.
    EXPECT_EQ(os->OS_ShowMessageBox(4, 2, u"Question", u"Keep 50%1 of it?"), 2);
    // An empty text is replaced by "internal error", as the captured output shows below.
    EXPECT_EQ(os->OS_ShowMessageBox(1, 3, u"Caption", MOS_StringTemp()), 2);
    // The fatal stop's hook routes the same way.
    MOS_Terminate_GetHooks().showMessageBox(1, 3, u"Stop", u"broken invariant");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Question: Keep 50%1 of it?"), std::string::npos);
    EXPECT_NE(err.find("Caption: internal error"), std::string::npos);
    EXPECT_NE(err.find("Stop: broken invariant"), std::string::npos);
    EXPECT_TRUE(Logged("Question: Keep 50%1 of it?"));
    EXPECT_TRUE(Logged("OS_Windows::OS_ShowMessageBox"));
}

TEST_F(DesktopFixture, MessageBoxWithoutDisplayAnswersIgnoreAndUnknownKindSeven)
{
    // The test programs run with the offscreen driver: no display.
    ::testing::internal::CaptureStderr();
    // Kind 6 answers 7 and its text is not written, while kind 0 answers 2 and its text goes to
    // standard error and the log.
    EXPECT_EQ(os->OS_ShowMessageBox(6, 1, u"Caption", u"never shown"), 7);
    EXPECT_EQ(os->OS_ShowMessageBox(0, 1, u"Caption", u"to the log"), 2);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("never shown"), std::string::npos);
    EXPECT_NE(err.find("Caption: to the log"), std::string::npos);
    EXPECT_TRUE(Logged("Caption: to the log"));
}

TEST_F(DesktopFixture, ClipboardRoundTripAndEmptyTextRefused)
{
    ASSERT_EQ(os->OS_SetClipboardText(u"Gr\u00fc\u00dfe \U0001F600"), 1);
    // The refused call leaves the clipboard alone: the read below still finds the first text.
    EXPECT_EQ(os->OS_SetClipboardText(MOS_StringTemp()), 0);
    MOS_StringT<24, 1> out;
    ASSERT_EQ(os->OS_GetClipboardText(out), 1);
    EXPECT_EQ(OS_ToStd(out), u"Gr\u00fc\u00dfe \U0001F600");
}

TEST_F(DesktopFixture, CursorIdsWithoutACursorStayHidden)
{
    EXPECT_EQ(os->OS_GetCursorHandle(109), nullptr);
    // Asked twice on purpose: the second lookup of an id without a cursor must give null as well.
    EXPECT_EQ(os->OS_GetCursorHandle(109), nullptr);
    os->OS_SetCursor(109);
    // OS_SetCursor returns the cursor that was set before. Id 109 has none, so that is null.
    EXPECT_EQ(os->OS_SetCursor(0), nullptr); // hidden before
    EXPECT_EQ(os->OS_IsControlDown(1, 1), 0);
    EXPECT_EQ(os->OS_IsAnyControlDown(), 0);
}

TEST_F(DesktopFixture, DocumentOpenerRefusesAndReports)
{
    {
        OS_W32DocumentOpener opener(MOS_FileName(), os->OS_GetOpenableFolders());
        // The answers are the Windows shell codes: 2 for file not found, 5 for access denied and,
        // further down, 31 for no associated application.
        EXPECT_EQ(opener.Run(), 2);
        EXPECT_TRUE(Logged("No file name given."));
    }
    {
        MOS_FileName missing;
        missing.FileName_Set(OS_ToTemp(ProgramPath(root + "/saves/Tarvoland/gone.png")));
        OS_W32DocumentOpener opener(missing, os->OS_GetOpenableFolders());
        EXPECT_EQ(opener.Run(), 2);
        EXPECT_TRUE(Logged("Document opened: "));
        EXPECT_TRUE(Logged("gone.png - The specified file was not found"));
    }
    {
        // This file exists, so the refusal comes from its place outside the openable folders and
        // not from a failed lookup.
        std::ofstream(root + "/outside.sh") << "#!/bin/sh\n";
        MOS_FileName outside;
        outside.FileName_Set(OS_ToTemp(ProgramPath(root + "/outside.sh")));
        OS_W32DocumentOpener opener(outside, os->OS_GetOpenableFolders());
        EXPECT_EQ(opener.Run(), 5);
        EXPECT_TRUE(Logged("Document refused"));
    }
    // The call reports 1 although the opener itself fails, because the opener runs separately. The
    // join must come before the log check, or the line may not be there yet.
    EXPECT_EQ(os->OS_OpenDocument(MOS_FileName()), 1);
    os->OS_JoinDocumentOpeners();
    EXPECT_TRUE(Logged("No file name given."));
}

// An address that carries the auto-login in its query: the log shows its scheme, host and path.
TEST_F(DesktopFixture, DocumentOpenerLogsAddressesWithoutTheirQueryOrFragment)
{
    // No program to open with on the path: the opener answers "no application" and logs the address.
    const char* given = std::getenv("PATH");
    // Copied into a string at once, since the setenv below may invalidate the pointer that getenv
    // returned.
    const std::string path = given ? given : "";
    fs::create_directories(root + "/nobin");
    ::setenv("PATH", (root + "/nobin").c_str(), 1);
    struct Case
    {
        std::u16string address;
        int answer;
        const char* shown;
    };
    // A query is logged as ?*** and a fragment as #***, each only if present: the second address
    // has no fragment and so shows ?*** alone. This holds for refused addresses too. The blank in
    // the second address is enough to have it refused.
    const Case cases[] = {
        {u"https://www.example.com/land/page?lu=7&lt=proof1&ls=s&lm=m#proof2", 31,
         "Document opened: https://www.example.com/land/page?***#*** - There is no application"},
        {u"https://www.example.com/a b?lt=proof1", 5,
         "Document refused (not a web address or a file of the program): https://www.example.com/a b?***"},
        {u"javascript:alert(1)?lt=proof1#proof2", 5,
         "Document refused (not a web address or a file of the program): javascript:alert(1)?***#***"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shown);
        MOS_FileName file;
        file.FileName_Set(OS_ToTemp(c.address));
        OS_W32DocumentOpener opener(file, os->OS_GetOpenableFolders());
        EXPECT_EQ(opener.Run(), c.answer);
        EXPECT_TRUE(Logged(c.shown));
    }
    ::setenv("PATH", path.c_str(), 1);
    // The query and fragment values all carry the word proof, so this covers every captured line
    // and not just the expected ones.
    for (const std::string& line : log->m_Lines) EXPECT_EQ(line.find("proof"), std::string::npos) << line;
}

} // namespace
