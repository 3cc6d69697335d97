/*
 * Checks how a file name is split into directory, name and extension, and how the full name is put
 * together from them again. Normalize resolves "." and ".." components, while the canonical form
 * also lowers case and reduces doubled separators. The later tests make sure that changing or
 * assigning parts never leaves an older full name behind, and that comparison goes by the parts
 * and not by the joined text.
 */
#include "base/mos_file_name.h"
#include "support/narrow.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(MosFileName, Splitting)
{
    // The directory keeps its last separator or drive colon, and the extension starts at the last
    // dot after it. So "dir.d\file" has no extension, ".profile" is all extension, and ".." splits
    // into the name "." and the extension ".".
    struct Case
    {
        const char* text;
        const char* directory;
        const char* name;
        const char* extension;
    } cases[] = {
        {"c:\\data\\file.tar.gz", "c:\\data\\", "file.tar", ".gz"},
        {"c:file", "c:", "file", ""},
        {"dir.d\\file", "dir.d\\", "file", ""},
        {".profile", "", "", ".profile"},
        {"..", "", ".", "."},
        {"a/b/c.txt", "a/b/", "c", ".txt"},
        {"", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        MOS_FileName f(c.text);
        EXPECT_EQ(c.directory, Narrow(f.FileName_GetDirectory()));
        EXPECT_EQ(c.name, Narrow(f.FileName_GetName()));
        EXPECT_EQ(c.extension, Narrow(f.FileName_GetExtension()));
    }
    // The parts keep their blanks; only the joined full name is trimmed.
    MOS_FileName blanks(" a.txt ");
    EXPECT_EQ(" a", Narrow(blanks.FileName_GetName()));
    EXPECT_EQ("a.txt", Narrow(blanks.FileName_GetFullName()));
}

TEST(MosFileName, Normalisation)
{
    // In "a\..\..\b" the first ".." cancels "a" and the second has nothing left to cancel, so it
    // stays. After a drive the surplus ".." is dropped, as in "c:\..\b". Doubled separators inside
    // the text are kept.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Data\\..\\x\\.\\Y.TXT", "c:\\x\\y.txt"},
        {"a\\..\\..\\b", "..\\b"},
        {"c:\\..\\b", "c:\\b"},
        {"\\a\\b", "a\\b"},
        {"a\\\\b", "a\\\\b"},
        {"HTTP://Server/Page.html", "http:\\\\server\\page.html"},
        {".\\.\\.", ""},
        {"a/b/../c", "a\\c"},
        // Nothing to resolve: the text as it stands, less a leading separator.
        {"\\\\server\\x", "\\server\\x"},
        {"A/b\\", "a\\b\\"},
        {"\\", ""},
        {".x\\a.b\\..c", ".x\\a.b\\..c"},
        {"\\ a", "a"},
    };
    for (const auto& [before, after] : cases)
    {
        SCOPED_TRACE(before);
        MOS_FileName f(before);
        f.FileName_Normalize(1);
        EXPECT_EQ(after, Narrow(f.FileName_GetFullName()));
    }
    MOS_FileName keepCase("A\\B.Txt");
    // With 0 the letters keep their case; the cases above pass 1 and come out in lower case.
    keepCase.FileName_Normalize(0);
    EXPECT_EQ("A\\B.Txt", Narrow(keepCase.FileName_GetFullName()));
}

TEST(MosFileName, CanonicalFormAndTests)
{
    MOS_FileName url("HTTP://Server/Page.html");
    EXPECT_EQ(1, url.FileName_IsURL());
    url.FileName_MakeCanonical();
    // One separator is left after "http:", where Normalize alone keeps two.
    EXPECT_EQ("http:\\server\\page.html", Narrow(url.FileName_GetFullName()));

    EXPECT_EQ(1, MOS_FileName("WWW.example.com").FileName_IsURL());
    EXPECT_EQ(0, MOS_FileName("c:\\www.txt").FileName_IsURL());
    EXPECT_EQ(1, MOS_FileName("c:\\x").FileName_IsAbsolute());
    // A drive letter with a colon is enough, even without a separator after it, while a leading
    // separator alone is not.
    EXPECT_EQ(1, MOS_FileName("C:x").FileName_IsAbsolute());
    EXPECT_EQ(0, MOS_FileName("\\x").FileName_IsAbsolute());
    EXPECT_EQ(0, MOS_FileName("x").FileName_IsAbsolute());

    // The argument comes back unchanged when there is no extension to judge, so the caller chooses
    // that answer. ".png" passes with an empty name.
    EXPECT_EQ(7, MOS_FileName("abc").FileName_IsValidNameAndExtension(7));
    EXPECT_EQ(1, MOS_FileName("abc.png").FileName_IsValidNameAndExtension(7));
    EXPECT_EQ(1, MOS_FileName(".png").FileName_IsValidNameAndExtension(7));
    EXPECT_EQ(1, MOS_FileName("a.PNG").FileName_HasExtension(u".png", 1));
    EXPECT_EQ(0, MOS_FileName("a.PNG").FileName_HasExtension(u".png", 0));
    EXPECT_EQ(1, MOS_FileName("a").FileName_IsPlainName());
    EXPECT_EQ(0, MOS_FileName("d\\").FileName_IsPlainName());
}

// A text that is its own canonical form (its leading separator kept) is known without a copy; every
// text said to be one is what the canonical form of a name with that text gives.
TEST(MosFileName, CanonicalTexts)
{
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"\\tmp\\cache\\a.bin", true},
        {"c:\\x\\y.txt", true},
        {".profile", true},
        {"a\\..b\\c.", true},
        {"a\\", true},
        {"\\tmp\\A.bin", false},   // upper case
        {"a/b", false},             // "/"
        {"a\\\\b", false},          // doubled separator
        {"\\\\server", false},
        {"a\\.\\b", false},         // "." component
        {"a\\..", false},            // ".." component
        {"..\\a", false},
        {".", false},
        {" a", false},              // blanks at either end
        {"a ", false},
        {"\\ a", false},            // a blank after the leading separator
    };
    for (const auto& [text, canonical] : cases)
    {
        SCOPED_TRACE(text);
        const std::string t(text);
        // Widens byte by byte, which is right only because the texts are plain ASCII.
        const std::u16string wide(t.begin(), t.end());
        EXPECT_EQ(MOS_FileName_IsCanonicalText(wide), canonical);
        // For the other texts only the answer matters; their canonical form is a different text
        // and is not compared.
        if (!canonical) continue;
        MOS_FileName name(text);
        name.FileName_MakeCanonical();
        const std::string made = Narrow(name.FileName_GetFullName());
        // The canonical form drops a leading separator that the text test accepts, so it is put
        // back for the comparison: "\tmp\cache\a.bin" is made into "tmp\cache\a.bin".
        EXPECT_EQ(t, t.size() && t[0] == '\\' ? "\\" + made : made);
    }
}

TEST(MosFileName, Changes)
{
    MOS_FileName f("a.txt");
    // An empty directory is not left empty: it becomes a single separator.
    f.FileName_SetDirectory(u"");
    EXPECT_EQ("\\", Narrow(f.FileName_GetDirectory()));
    // The missing last separator is added as a backslash even when the text uses "/", which gives
    // the mixed "gui/en\a.txt" until the characters are replaced.
    f.FileName_SetDirectory(u"gui/en");
    EXPECT_EQ("gui/en\\a.txt", Narrow(f.FileName_GetFullName()));
    f.FileName_ReplaceChar(u'/', u'\\');
    EXPECT_EQ("gui\\en\\a.txt", Narrow(f.FileName_GetFullName()));
    // The name and extension become the last component of the directory, so both are empty
    // afterwards.
    f.FileName_ToDirectory();
    EXPECT_EQ("gui\\en\\a.txt\\", Narrow(f.FileName_GetDirectory()));
    EXPECT_EQ("", Narrow(f.FileName_GetName()));

    MOS_FileName icon("icon_BIG.png");
    MOS_StringT<24, 1> suffixes[2] = {MOS_StringT<24, 1>("_small"), MOS_StringT<24, 1>("_big")};
    // The last argument makes the match ignore case, so "_BIG" is removed by "_big". Only the name
    // part is searched, and the extension stays.
    icon.FileName_RemoveSuffix(suffixes, 2, 1);
    EXPECT_EQ("icon", Narrow(icon.FileName_GetName()));
    EXPECT_EQ(".png", Narrow(icon.FileName_GetExtension()));

    MOS_FileName copy;
    copy = icon;
    EXPECT_EQ("icon.png", Narrow(copy.FileName_GetFullName()));
    const char16_t euro[] = {u'\u20ac', u'.', u't', 0};
    MOS_FileName wide{MOS_StringT<24, 1>(euro)};
    // The euro sign is one UTF-16 unit but the three bytes E2 82 AC in UTF-8, so the byte text is
    // longer than the length of 3 checked next.
    EXPECT_EQ("\xE2\x82\xAC.t", Narrow(wide.FileName_GetFullNameUTF8(0)));
    EXPECT_EQ(3, wide.FileName_GetFullNameChars().StringMemory_GetLength());

    MOS_FileName* array = MOS_FileName_NewArray(3);
    ASSERT_NE(nullptr, array);
    array[2] = icon;
    // Takes the address of the pointer so that it can set it to null, which keeps the caller from
    // using the array again.
    MOS_FileName_DeleteArray(&array);
    EXPECT_EQ(nullptr, array);
}

// Assignment over names whose parts are short (inline) and long (on the heap), both ways, also
// over a name assigned before: every part and the full name are the source's.
TEST(MosFileName, AssignmentOverShortAndLongParts)
{
    // Every text is assigned over every other and over itself, 25 pairs, so each part goes from
    // inline to heap and back, and also to and from empty.
    const char* texts[] = {
        "a.b",
        "gui/default/balloon/a_very_long_piece_name_of_the_frame.extension_longer_than_inline",
        "gui/default/balloon/b_top.tga",
        "",
        "x/y",
    };
    for (const char* from : texts)
        for (const char* over : texts)
        {
            SCOPED_TRACE(std::string(from) + " over " + over);
            const MOS_FileName source(from);
            MOS_FileName target(over);
            // Asks for the full name first, so that an older one exists and the assignment has to
            // replace it. The name called again skips this step and covers the other case.
            target.FileName_GetFullName();
            MOS_FileName again(over);
            target = source;
            again = target;
            // A copy of the parts builds its full name when asked.
            MOS_FileName parts(over);
            parts.FileName_GetFullName();
            parts.FileName_AssignParts(source);
            for (const MOS_FileName* copy : {&target, &again, &parts})
            {
                EXPECT_EQ(Narrow(source.FileName_GetDirectory()), Narrow(copy->FileName_GetDirectory()));
                EXPECT_EQ(Narrow(source.FileName_GetName()), Narrow(copy->FileName_GetName()));
                EXPECT_EQ(Narrow(source.FileName_GetExtension()), Narrow(copy->FileName_GetExtension()));
                EXPECT_EQ(std::string(from), Narrow(copy->FileName_GetFullName()));
                // The length is checked apart from the text, since a length left over from the
                // longer or shorter old name would not show in the characters alone.
                EXPECT_EQ(copy->FileName_GetFullName().StringMemory_GetLength(),
                          int32_t(std::string(from).size()));
            }
        }
}

// Names are compared by their parts' texts, exactly: long parts on the heap, other letters, and a
// full name that is the same while the parts differ.
TEST(MosFileName, SameParts)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool same;
    };
    // Differences sit in the last letter of a long name, in the extension and in the directory, so
    // that no part can be skipped in the comparison. Case counts here, even though the canonical
    // form removes it.
    const Case cases[] = {
        {"gui/default/balloon/fill_0.tga", "gui/default/balloon/fill_0.tga", true},
        {"gui/default/balloon/a_very_long_piece_name_of_the_frame.tga",
         "gui/default/balloon/a_very_long_piece_name_of_the_frame.tga", true},
        {"gui/default/balloon/a_very_long_piece_name_of_the_frame.tga",
         "gui/default/balloon/a_very_long_piece_name_of_the_framE.tga", false},
        {"gui/default/balloon/fill_0.tga", "gui/default/balloon/fill_1.tga", false},
        {"gui/default/balloon/fill_0.tga", "gui/default/balloon/fill_0.tgA", false},
        {"gui/default/balloon/fill_0.tga", "gui/default/balloo/fill_0.tga", false},
        {"gui/default/balloon/fill_0.tga", "GUI/default/balloon/fill_0.tga", false},
        {"", "", true},
        {"a.b", "", false},
        // One full name (it is trimmed), other parts.
        {" a.b", "a.b", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const MOS_FileName a(c.a), b(c.b);
        // Asked both ways round, because the answer may not depend on which of the two names is
        // the longer one.
        EXPECT_EQ(a.FileName_HasSameParts(b), c.same ? 1 : 0);
        EXPECT_EQ(b.FileName_HasSameParts(a), c.same ? 1 : 0);
    }
    // Confirms the premise of the last case: both names join to "a.b", yet their name parts are "
    // a" and "a".
    EXPECT_EQ(Narrow(MOS_FileName(" a.b").FileName_GetFullName()), "a.b");
}
} // namespace
