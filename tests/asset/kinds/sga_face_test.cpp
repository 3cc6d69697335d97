/*
 * Writes small template.des texts to a temporary folder, loads them into an SGA_Face and checks
 * what the face answers. Helper functions build the sections as strings, and one fixture writes
 * and loads them. A second fixture builds on it and starts each test with a fixed template and one
 * instance named "me". Tests then change that instance through setters or face texts and read it
 * back as a face text, which shows the view and state steps of the loaded elements in one string.
 * Captured log lines tell a tolerated input from a reported one, so tests that count them clear
 * the log between cases. A few tests need no folder and work directly on state values, colour
 * grids and the static default texts.
 */
#include "asset/kinds/sga_face.h"

#include "files/mos_file.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using Text = SGA_Face::Text;

// Three bytes per UTF-16 unit are always enough: a unit outside a surrogate pair needs at most
// three, and a pair needs four for its two units. The buffer is then cut to the converted length,
// and a negative result becomes an empty string.
std::string FaceUtf8(const Text& text)
{
    std::string out(size_t(text.StringMemory_GetLength()) * 3, '\0');
    const ptrdiff_t n = MOS_UTF16ToUTF8(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()), out.data());
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

// The byte count is passed along, so the conversion doesn't depend on a terminating zero.
Text FaceText16(const std::string& utf8)
{
    Text out;
    MOS_StringT_SetFromUTF8(out, utf8.data(), int32_t(utf8.size()));
    return out;
}

// The closing brace is appended directly, so a non-empty body must end with a newline to keep the
// brace on its own line.
std::string FaceElement(int index, const std::string& body)
{
    return "[Element" + std::to_string(index) + "]\n{\n" + body + "}\n";
}

// std::to_string writes floats with six decimals, so a min of 0.25f appears as "0.250000". The
// result ends with a newline and can be chained or placed last in an element body.
std::string FaceState(int index, const std::string& name, int steps, int defaultStep = 0, float min = 0.0f,
                      float max = 1.0f)
{
    return "[State" + std::to_string(index) + "]\n{\nName = \"" + name + "\"\nMin = " + std::to_string(min) +
           "\nMax = " + std::to_string(max) + "\nDefault = " + std::to_string(defaultStep) +
           "\nNumOfSteps = " + std::to_string(steps) + "\n}\n";
}

// FaceViews(2) lists B0 = "v0.png" and B1 = "v1.png". A count of 0 gives a section that is present
// but empty.
std::string FaceViews(int count)
{
    std::string body = "[View]\n{\n";
    for (int i = 0; i < count; ++i) body += "B" + std::to_string(i) + " = \"v" + std::to_string(i) + ".png\"\n";
    return body + "}\n";
}

// Fixture that owns a temporary folder, the captured log and one face. Load and LoadFile may be
// called repeatedly in one test; a successful call gives the face new data, while a failed one
// leaves the data it had.
class FaceTemplate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Switches.m_Values["-SGA_Face"] = "i,w,e";
        // Process id and test name together keep test processes running at the same time out of
        // each other's folders.
        m_Folder = fs::temp_directory_path() /
                   ("tarvo_face_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_Folder);
    }
    void TearDown() override
    {
        // The overload with an error code doesn't throw, so a folder that can't be removed doesn't
        // fail the test.
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }

    // Loads "template.des" with the elements into the face; the load's answer.
    int32_t Load(const std::string& elements, const char16_t* name = u"face-template-boy-02",
                 const char16_t* language = u"en", const std::string& logo = "Logo = \"logo.png\"\n")
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before LoadFile reads it. Opening it truncates the template of an earlier Load.
        // An empty logo text leaves the "Logo" item out altogether.
        std::ofstream(m_Folder / "template.des", std::ios::binary) << "[FaceTemplate]\n{\n" << logo << elements << "}\n";
        return LoadFile(name, language);
    }
    // With extracted names the face comes from an archive extracted into the folder, listing them.
    int32_t LoadFile(const char16_t* name, const char16_t* language = u"en",
                     const std::vector<std::string>& extracted = {})
    {
        m_Face.m_RequestedName = MOS_StringTemp(name);
        // The trailing slash matters: "pics/" is appended straight to this text to form the
        // picture folder, and Pics builds its expected paths the same way.
        const Text folder((m_Folder.u16string() + u"/").c_str());
        auto* data = new SGA_Face::Data(Text(folder + MOS_StringTemp(u"pics/")), Text(language), Text(name));
        SGA_AssetFiles files;
        files.m_BaseFolder.FileName_SetDirectory(folder);
        // Only a non-empty list switches the mode; plain loads keep the default one and have no
        // extra files.
        if (!extracted.empty()) files.m_Mode = SGA_AssetFiles::MODE_RAR;
        for (const std::string& file : extracted) files.m_ExtraFiles.push_back(MOS_MakeFileName(FaceText16(file)));
        const int32_t result = data->LoadData_Load(0, files);
        // 0 means success. The data is then handed to the face and no longer deleted here; after
        // any other result it still belongs to this function, which frees it.
        if (result == 0)
            m_Face.Asset_SetLoadData(data);
        else
            delete data;
        return result;
    }
    // Dereferences without a check, so call it only after a load that returned 0.
    SGA_Face::Data& Data() { return *m_Face.Face_GetData(); }
    std::string Pics(const std::string& file) { return FaceUtf8(Text((m_Folder.u16string() + u"/pics/").c_str())) + file; }
    // Counts matching lines, not matches: a line that contains the text twice adds one. Lines pile
    // up over several loads until a test clears m_Log.m_Lines.
    size_t ErrorLines(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& line : m_Log.m_Lines) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    LogCapture m_Log;
    SwitchTable m_Switches;
    fs::path m_Folder;
    // Declared last and so destroyed first, while the log capture and the switches still exist.
    // TearDown has already removed the folder by then.
    SGA_Face m_Face;
};

TEST_F(FaceTemplate, ReadsElementsViewsStatesDerivatesAndDisplayNames)
{
    // Items with the same number belong to one view: P0, B0 and M0 fill view 0. The state defaults
    // lie outside their ranges on purpose: 300 of 256 steps becomes 255, and -4 becomes 0, as the
    // text at the end of the test shows.
    const std::string head =
        "Name = \"Head\"\n[View]\n{\nP0 = \"p0.png\"\nB0 = \"a.png\"\nM0 = \"a_m.png\"\nB1 = \"b.png\"\nO1 = \"x\"\n}\n"
        "[Language]\n{\nen = \"Head EN\"\nde = \"Kopf \xC3\xA4\"\n}\n"
        "[Derivate]\n{\nD0 = \"closed\"\nV0 = 3\nD1 = \"open\"\n}\n" +
        FaceState(0, "CR", 256, 300) + FaceState(1, "px", 16, -4);
    // The "View" section has a preview but no "B" item, so the element is kept with zero views.
    const std::string hair = "Name = \"hair\"\nRenderOrder = 7.5\nIsRendered = 0\n[View]\n{\nP0 = \"p.png\"\n}\n" +
                             FaceState(0, "Cr", 4, 2);
    const std::string eyes = "Name = \"Eyes\"\n[Bitmap]\n{\nB0 = \"e.png\"\n}\n[Language]\n{\nen = \"Eyes EN\"\n}\n";
    ASSERT_EQ(Load(FaceElement(0, head) + FaceElement(1, hair) + FaceElement(2, eyes), u"face-template-boy-02", u"de"), 0);

    ASSERT_EQ(m_Face.Face_GetNumOfElements(0), 3);
    EXPECT_EQ(FaceUtf8(m_Face.Face_GetElementName(2)), "Eyes");
    // An index past the end or below zero gives an empty name.
    EXPECT_EQ(FaceUtf8(m_Face.Face_GetElementName(3)), "");
    EXPECT_EQ(FaceUtf8(m_Face.Face_GetElementName(-1)), "");
    EXPECT_EQ(FaceUtf8(Data().m_Logo.FileName_GetFullName()), Pics("logo.png"));

    const SGA_Face::Element& e0 = Data().m_Elements[0];
    const SGA_Face::Element& e1 = Data().m_Elements[1];
    const SGA_Face::Element& e2 = Data().m_Elements[2];
    EXPECT_EQ(e0.m_RenderOrder, 0.0f);
    EXPECT_EQ(e1.m_RenderOrder, 7.5f);
    EXPECT_EQ(e2.m_RenderOrder, 2.0f); // missing: the element's index
    EXPECT_EQ(e0.m_IsRendered, 1);
    EXPECT_EQ(e1.m_IsRendered, 0);

    // Views: indexed by "B"; the empty view always exists and catches indexes outside the views.
    ASSERT_EQ(m_Face.Face_GetNumOfViews(u"Head"), 2);
    EXPECT_EQ(FaceUtf8(e0.m_Views[0]->m_Bitmap.FileName_GetFullName()), Pics("a.png"));
    EXPECT_EQ(FaceUtf8(e0.m_Views[0]->m_Mask.FileName_GetFullName()), Pics("a_m.png"));
    EXPECT_EQ(FaceUtf8(e0.m_Views[0]->m_Preview.FileName_GetFullName()), Pics("p0.png"));
    EXPECT_TRUE(e0.m_Views[1]->m_Mask.FileName_GetName().StringMemory_IsEmpty());
    EXPECT_EQ(FaceUtf8(m_Face.Face_GetViewOText(u"Head", 1)), "x");
    EXPECT_EQ(FaceUtf8(m_Face.Face_GetViewOText(u"Head", 2)), "");
    EXPECT_EQ(m_Face.Face_GetNumOfViews(u"hair"), 0);
    // Face_GetView answers null for a view that doesn't exist, whereas Element_GetView on the
    // element itself falls back to the empty view. Callers of the first must check for null.
    EXPECT_EQ(m_Face.Face_GetView(u"hair", 0), nullptr);
    ASSERT_NE(e1.m_EmptyView, nullptr);
    EXPECT_EQ(e1.Element_GetView(0), e1.m_EmptyView.get());
    EXPECT_EQ(FaceUtf8(e1.m_EmptyView->m_Bitmap.FileName_GetFullName()), Pics("empty.png"));
    EXPECT_EQ(FaceUtf8(e1.m_EmptyView->m_Preview.FileName_GetFullName()), Pics("empty.png"));
    EXPECT_EQ(e0.Element_GetView(-1), e0.m_EmptyView.get());
    EXPECT_EQ(m_Face.Face_GetNumOfViews(u"Eyes"), 1); // "Bitmap" stands in for "View"

    // Display names: the language's item, else "en", else the name; the bytes decoded as UTF-8.
    EXPECT_EQ(FaceUtf8(*m_Face.Face_GetElementDisplayName(u"Head")), "Kopf \xC3\xA4");
    EXPECT_EQ(FaceUtf8(*m_Face.Face_GetElementDisplayName(u"hair")), "hair");
    EXPECT_EQ(FaceUtf8(*m_Face.Face_GetElementDisplayName(u"Eyes")), "Eyes EN");
    EXPECT_EQ(m_Face.Face_GetElementDisplayName(u"head"), nullptr); // names match exactly

    // States lower-cased, listed once; derivates by exact name, a missing value is 0.
    ASSERT_EQ(Data().m_StateNames.size(), 2u);
    EXPECT_EQ(FaceUtf8(Data().m_StateNames[0]), "cr");
    EXPECT_EQ(FaceUtf8(Data().m_StateNames[1]), "px");
    EXPECT_EQ(m_Face.Face_HasState(u"hair", u"cr"), 1);
    EXPECT_EQ(m_Face.Face_HasState(u"hair", u"Cr"), 0);
    EXPECT_EQ(m_Face.Face_GetDerivate(u"Head", u"closed"), 3);
    EXPECT_EQ(m_Face.Face_GetDerivate(u"Head", u"open"), 0);
    // -1 stands for an unknown derivate as well as an unknown element, which keeps both apart from
    // the 0 of a derivate listed without a value.
    EXPECT_EQ(m_Face.Face_GetDerivate(u"Head", u"wide"), -1);
    EXPECT_EQ(m_Face.Face_GetDerivate(u"Nose", u"closed"), -1);

    // A new instance starts at view 0 and each state's clamped Default.
    ASSERT_EQ(m_Face.Face_CreateInstance(u"me", 256, 256), 1);
    // The text starts with the template name. Each element then adds "e", its name, "b" and the
    // view index, followed by name and step of each state. "Eyes" has no states, so its part ends
    // after the view index.
    EXPECT_EQ(FaceUtf8(m_Face.Face_ToString(u"me")), "face-template-boy-02;e;Head;b;0;cr;255;px;0;e;hair;b;0;cr;2;e;Eyes;b;0");
}

TEST_F(FaceTemplate, CountsElementsUpToTheFirstGapOrDefect)
{
    const std::string ok = "Name = \"A\"\n" + FaceViews(1);
    // Element 2 is missing, so element 3 is not reached and the count stays at 2.
    EXPECT_EQ(Load(FaceElement(0, ok) + FaceElement(1, ok) + FaceElement(3, ok)), 0);
    EXPECT_EQ(m_Face.Face_GetNumOfElements(0), 2);
    // An element without "Name", or without views, cuts the array there; the load still succeeds.
    EXPECT_EQ(Load(FaceElement(0, ok) + FaceElement(1, FaceViews(2)) + FaceElement(2, ok)), 0);
    EXPECT_EQ(m_Face.Face_GetNumOfElements(0), 1);
    // There is no "View" section at all here, which ends the list. An empty section would not, as
    // the "Misc" element of the FaceTexts fixture shows.
    EXPECT_EQ(Load(FaceElement(0, ok) + FaceElement(1, "Name = \"B\"\n") + FaceElement(2, ok)), 0);
    EXPECT_EQ(m_Face.Face_GetNumOfElements(0), 1);
    for (const SGA_Face::Element& element : Data().m_Elements) EXPECT_NE(element.m_EmptyView, nullptr);
}

TEST_F(FaceTemplate, FailsWithoutTemplateSectionOrLogo)
{
    // Each way to fail answers 2: no "Logo" item, another section name, a section that is never
    // closed, and no file.
    EXPECT_EQ(Load(FaceElement(0, "Name = \"A\"\n" + FaceViews(1)), u"f", u"en", ""), 2);
    std::ofstream(m_Folder / "template.des", std::ios::binary) << "[Other]\n{\nLogo = \"l.png\"\n}\n";
    EXPECT_EQ(LoadFile(u"f"), 2);
    std::ofstream(m_Folder / "template.des", std::ios::binary) << "[FaceTemplate]\n{\nLogo = \"l.png\"\n";
    EXPECT_EQ(LoadFile(u"f"), 2);
    fs::remove(m_Folder / "template.des");
    EXPECT_EQ(LoadFile(u"f"), 2);
}

TEST_F(FaceTemplate, AFaceFromAnArchiveCopiesItsPicturesToThePictureFolder)
{
    // The archive's files are deleted after the load: the editor's galleries read the copies.
    std::ofstream(m_Folder / "template.des", std::ios::binary)
        << "[FaceTemplate]\n{\nLogo = \"logo.png\"\n" << FaceElement(0, "Name = \"A\"\n" + FaceViews(1)) << "}\n";
    std::ofstream(m_Folder / "logo.png", std::ios::binary) << "logo bytes";
    // An output stream doesn't create folders, so "views" must exist before the picture is
    // written. The "pics" folder is not created by the test; it has to come from the load.
    fs::create_directories(m_Folder / "views");
    std::ofstream(m_Folder / "views" / "v0.png", std::ios::binary) << "view bytes";
    ASSERT_EQ(LoadFile(u"f", u"en", {"template.des", "logo.png", "views/v0.png"}), 0);
    // A missing file reads as an empty string, so a picture that was not copied fails the
    // comparison.
    auto read = [](const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(m_Folder / "pics" / "logo.png"), "logo bytes");
    // The copy loses its subfolder: "views/v0.png" arrives as "pics/v0.png", the plain name the
    // template uses for the view.
    EXPECT_EQ(read(m_Folder / "pics" / "v0.png"), "view bytes");
    EXPECT_FALSE(fs::exists(m_Folder / "pics" / "template.des"));
    EXPECT_EQ(ErrorLines("cannot unpack"), 0u);
}

TEST_F(FaceTemplate, ReadsColourGridsAndRejectsBrokenOnes)
{
    // Red, green, blue and yellow, all different, so a swapped row or column shows up in the
    // checks below.
    const std::string four = "C0 = 1, 0, 0, 1\nC1 = 0, 1, 0, 1\nC2 = 0, 0, 1, 1\nC3 = 1, 1, 0, 1\n";
    // x, y and sampling are the expected grid. With error set, the load must log exactly one line
    // that names the template, yet still succeed.
    struct Case
    {
        const char* what;
        std::string section;
        int32_t x, y;
        uint32_t sampling;
        bool error;
    };
    // Without X and Y, four items form a 2 x 2 grid, while five fall back without an error. The
    // fallback is a single white colour with cubic sampling. X and Y are used only when both are
    // numbers above zero whose product fits the items: 4 x 1 fits four. 65536 * 65536 is 2^32,
    // which wraps to 0 in 32 bits, so the check on the product must not be fooled by a small
    // wrapped value.
    const Case cases[] = {
        {"five items, no X", four + "C4 = 0, 0, 0, 1\nSampling = \"linear\"\n", 1, 1, SGA_Face::ColorGrid::SAMPLE_CUBIC, false},
        {"four items", four + "Sampling = \"linear\"\n", 2, 2, SGA_Face::ColorGrid::SAMPLE_LINEAR, false},
        {"point", four + "Sampling = \"point\"\n", 2, 2, SGA_Face::ColorGrid::SAMPLE_POINT, false},
        {"other sampling text", four + "Sampling = \"Point\"\n", 2, 2, SGA_Face::ColorGrid::SAMPLE_CUBIC, false},
        {"X and Y", four + "X = 4\nY = 1\nSampling = \"cubic\"\n", 4, 1, SGA_Face::ColorGrid::SAMPLE_CUBIC, false},
        {"X without Y", four + "X = 2\nSampling = \"linear\"\n", 1, 1, SGA_Face::ColorGrid::SAMPLE_CUBIC, true},
        {"X beyond the items", "C0 = 1, 0, 0, 1\nX = 100000\nY = 1\nSampling = \"linear\"\n", 1, 1,
         SGA_Face::ColorGrid::SAMPLE_CUBIC, true},
        {"X times Y overflowing", four + "X = 65536\nY = 65536\nSampling = \"linear\"\n", 1, 1,
         SGA_Face::ColorGrid::SAMPLE_CUBIC, true},
        {"X zero", four + "X = 0\nY = 4\nSampling = \"linear\"\n", 1, 1, SGA_Face::ColorGrid::SAMPLE_CUBIC, true},
        {"X as text", four + "X = \"2\"\nY = 2\nSampling = \"linear\"\n", 1, 1, SGA_Face::ColorGrid::SAMPLE_CUBIC, true},
        {"no sampling", four, 1, 1, SGA_Face::ColorGrid::SAMPLE_CUBIC, true},
        {"a C item as text", "C0 = 1, 0, 0, 1\nC1 = \"red\"\nC2 = 0, 0, 1, 1\nC3 = 1, 1, 0, 1\nSampling = \"linear\"\n", 1,
         1, SGA_Face::ColorGrid::SAMPLE_CUBIC, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case loads a template of its own, so earlier lines must go or the count below would
        // include them.
        m_Log.m_Lines.clear();
        ASSERT_EQ(Load(FaceElement(0, "Name = \"A\"\n" + FaceViews(1) + "[Color]\n{\n" + c.section + "}\n")), 0);
        const SGA_Face::ColorGrid& grid = *m_Face.Face_GetElementColors(u"A");
        EXPECT_EQ(grid.m_X, c.x);
        EXPECT_EQ(grid.m_Y, c.y);
        EXPECT_EQ(grid.m_Colors.size(), size_t(c.x) * size_t(c.y));
        EXPECT_EQ(grid.m_Flags & SGA_Face::ColorGrid::SAMPLE_MASK, c.sampling);
        EXPECT_EQ(grid.m_Flags & (SGA_Face::ColorGrid::WRAP_X | SGA_Face::ColorGrid::WRAP_Y), 0u);
        EXPECT_EQ(ErrorLines("face-template-boy-02"), c.error ? 1u : 0u);
        // A width of 1 occurs here only for the fallback grid, whose four components of 1 add up
        // to 4.
        if (c.x == 1)
        {
            const PIG_Color::RGBA_F32& white = grid.ColorGrid_At(0, 0);
            EXPECT_EQ(white.r + white.g + white.b + white.a, 4.0f);
        }
    }
    // The file lists rows top first: "C0" and "C1" form grid row 1 of a 2 x 2 grid.
    ASSERT_EQ(Load(FaceElement(0, "Name = \"A\"\n" + FaceViews(1) + "[Color]\n{\n" + four + "Sampling = \"linear\"\n}\n")), 0);
    const SGA_Face::ColorGrid& grid = *m_Face.Face_GetElementColors(u"A");
    EXPECT_EQ(grid.ColorGrid_At(0, 1).r, 1.0f);
    EXPECT_EQ(grid.ColorGrid_At(1, 1).g, 1.0f);
    EXPECT_EQ(grid.ColorGrid_At(0, 0).b, 1.0f);
    // With two columns the first colour is centred at 0.5 / 2 = 0.25, and the scale of 2 equals
    // the number of rows.
    EXPECT_EQ(grid.m_Offset[0], 0.25f);
    EXPECT_EQ(grid.m_Scale[1], 2.0f);
    // Nearest colour in file order: the bottom row is scanned first, the first strictly nearer wins.
    EXPECT_EQ(m_Face.Face_FindNearestColor(u"A", {0.9f, 0.0f, 0.1f, 1.0f}), 0);
    EXPECT_EQ(m_Face.Face_FindNearestColor(u"A", {0.0f, 0.1f, 0.8f, 1.0f}), 2);
    EXPECT_EQ(m_Face.Face_FindNearestColor(u"B", {0.0f, 0.1f, 0.8f, 1.0f}), -1);
}

TEST_F(FaceTemplate, MapsEditorIndexesPastFollowers)
{
    const std::string views = FaceViews(1);
    ASSERT_EQ(Load(FaceElement(0, "Name = \"A\"\nLinkedElement = \"B\"\n" + views) + FaceElement(1, "Name = \"B\"\n" + views) +
                   FaceElement(2, "Name = \"C\"\n" + views)),
              0);
    // "B" follows "A" through LinkedElement and gets no editor index of its own. Editor index 0 is
    // therefore element 0, and editor index 1 is element 2, "C". An index outside the list gives
    // -1.
    EXPECT_EQ(m_Face.Face_GetElementIndexOfEditorIndex(0), 0);
    EXPECT_EQ(m_Face.Face_GetElementIndexOfEditorIndex(1), 2);
    EXPECT_EQ(m_Face.Face_GetElementIndexOfEditorIndex(3), -1);
    EXPECT_EQ(m_Face.Face_GetElementIndexOfEditorIndex(-1), -1);
    // An argument of 1 leaves followers out of the count, and 0 counts them too.
    EXPECT_EQ(m_Face.Face_GetNumOfElements(1), 2);
    EXPECT_EQ(m_Face.Face_GetNumOfElements(0), 3);
    EXPECT_EQ(FaceUtf8(m_Face.Face_GetEditorElementName(1)), "C");
    EXPECT_EQ(FaceUtf8(m_Face.Face_GetLinkedElement(0, 1)), "B");
    EXPECT_EQ(FaceUtf8(m_Face.Face_GetLinkedElement(1, 1)), "");
}

TEST(FaceStateValue, RunsFromMinToMaxOverTheSteps)
{
    struct Case
    {
        float min, max;
        int32_t steps, step;
        float value;
    };
    // The value is min + (max - min) * step / (steps - 1), so -1 to 1 in three steps gives -1 + 2
    // * 1 / 2 = 0 at step 1. With one step or none that divisor is not positive, and the middle of
    // the range is used: (2 + 4) / 2 = 3.
    const Case cases[] = {{0, 1, 256, 255, 1.0f}, {0, 1, 256, 0, 0.0f}, {-1, 1, 3, 1, 0.0f},
                          {2, 4, 1, 0, 3.0f},    {2, 4, 0, 0, 3.0f},    {0, 10, 11, 3, 3.0f}};
    for (const Case& c : cases)
    {
        SGA_Face::State state;
        state.m_Min = c.min, state.m_Max = c.max, state.m_NumOfSteps = c.steps;
        // Holds a pointer to the state, which must outlive it.
        SGA_Face::StateValue value{&state, c.step};
        EXPECT_FLOAT_EQ(value.StateValue_GetValue(), c.value) << c.steps << " " << c.step;
    }
}

TEST_F(FaceTemplate, AccessorsWithoutDataAnswerNothing)
{
    // Nothing is loaded here. Calls that report success answer 0, and those for which 0 is a valid
    // index or step answer -1.
    EXPECT_EQ(m_Face.Face_CreateInstance(u"me", 256, 256), 0);
    EXPECT_EQ(m_Face.Face_FromString(u"me", Text(u"x")), 0);
    EXPECT_EQ(m_Face.Face_GetNumOfElements(0), 0);
    EXPECT_EQ(m_Face.Face_GetElementIndexOfEditorIndex(0), -1);
    EXPECT_EQ(m_Face.Face_GetElement(u"A"), nullptr);
    EXPECT_EQ(m_Face.Face_SetStateStep(u"me", u"A", u"cr", 1, 0), -1);
    EXPECT_TRUE(m_Face.Face_ToString(u"me").StringMemory_IsEmpty());
    EXPECT_EQ(m_Face.Face_RequestTexture(u"me", 1, 0), 0);
}

// ---- face texts ----

class FaceTexts : public FaceTemplate
{
protected:
    void SetUp() override
    {
        // Must run first, because it creates the folder that Load writes into.
        FaceTemplate::SetUp();
        // Five views and a "px" state whose Min equals its Max; the wrapping and stepping checks
        // rely on both.
        const std::string head = "Name = \"Head\"\n" + FaceViews(5) + FaceState(0, "cr", 256, 10) + FaceState(1, "cg", 256, 20) +
                                 FaceState(2, "px", 16, 8, 0.25f, 0.25f);
        const std::string hair = "Name = \"hair\"\n" + FaceViews(3) + FaceState(0, "cr", 4, 1);
        // The empty section keeps this element in the list with no views, for the cases where a
        // view can't be set.
        const std::string none = "Name = \"Misc\"\n[View]\n{\n}\n";
        ASSERT_EQ(Load(FaceElement(0, head) + FaceElement(1, hair) + FaceElement(2, none)), 0);
        ASSERT_EQ(m_Face.Face_CreateInstance(u"me", 256, 256), 1);
    }
    std::string Written() { return FaceUtf8(m_Face.Face_ToString(u"me")); }
};

TEST_F(FaceTexts, ParsesFieldsLeniently)
{
    const std::string initial = "face-template-boy-02;e;Head;b;0;cr;10;cg;20;px;8;e;hair;b;0;cr;1;e;Misc;b;0";
    EXPECT_EQ(Written(), initial);
    struct Case
    {
        const char* text;
        const char* written; // after the parse, from the initial instance
        bool mismatch;
    };
    // A leading space before a number is accepted, and a negative or huge view index is stored
    // unchanged. Steps are clamped: 300 becomes 255, -5 becomes 0, and 9 becomes 3 for the four
    // steps of "hair". The unknown state "zz" is skipped with its value, and "CR" doesn't match
    // "cr". An unknown element is skipped up to the next "e", but an empty field ends the parse,
    // so "hair" keeps view 0. Another template name is logged, yet its values are still applied.
    // Quotes around a name are ignored.
    const Case cases[] = {
        {"face-template-boy-02;e;Head;b; -7", "face-template-boy-02;e;Head;b;-7;cr;10;cg;20;px;8;e;hair;b;0;cr;1;e;Misc;b;0", false},
        {"face-template-boy-02;e;Head;b;1;cr;300;cg;-5", "face-template-boy-02;e;Head;b;1;cr;255;cg;0;px;8;e;hair;b;0;cr;1;e;Misc;b;0", false},
        {"face-template-boy-02;e;Head;b;1;zz;5;cr;3", "face-template-boy-02;e;Head;b;1;cr;3;cg;20;px;8;e;hair;b;0;cr;1;e;Misc;b;0", false},
        // Without "b": "cr" is dropped, then "221" is taken as a state name with "cg" as its value.
        {"face-template-boy-02;e;Head;cr;221;cg;5", initial.c_str(), false},
        {"face-template-boy-02;e;Nose;b;2;cr;7;e;hair;b;1;CR;3", "face-template-boy-02;e;Head;b;0;cr;10;cg;20;px;8;e;hair;b;1;cr;1;e;Misc;b;0", false},
        {"face-template-boy-02;e;Head;b;1;;e;hair;b;2", "face-template-boy-02;e;Head;b;1;cr;10;cg;20;px;8;e;hair;b;0;cr;1;e;Misc;b;0", false},
        {"face-template-girl-02;e;hair;b;2;cr;9", "face-template-boy-02;e;Head;b;0;cr;10;cg;20;px;8;e;hair;b;2;cr;3;e;Misc;b;0", true},
        {"face-template-boy-02;e;\"Head\";b;2147483647", "face-template-boy-02;e;Head;b;2147483647;cr;10;cg;20;px;8;e;hair;b;0;cr;1;e;Misc;b;0", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Brings the instance back to its defaults, since the expected texts assume that no
        // earlier case left anything behind.
        ASSERT_EQ(m_Face.Face_ResetInstance(u"me"), 1);
        m_Log.m_Lines.clear();
        // The answer is 1 even for a text that is mismatched or only partly understood; 0 is left
        // for an instance that doesn't exist.
        EXPECT_EQ(m_Face.Face_FromString(u"me", FaceText16(c.text)), 1);
        EXPECT_EQ(Written(), c.written);
        EXPECT_EQ(ErrorLines("face does not match face template"), c.mismatch ? 1u : 0u);
    }
    // A view index outside the views draws the empty view.
    const SGA_Face::ElementInstance* head = m_Face.Face_GetElementInstance(u"me", u"Head");
    // Uses the view index 2147483647 left by the last case above, so a case added after it would
    // change what is checked here.
    EXPECT_EQ(head->m_Element->Element_GetView(head->m_ViewIndex), head->m_Element->m_EmptyView.get());
    // An empty text resets; no instance of that name: 0.
    EXPECT_EQ(m_Face.Face_FromString(u"me", Text()), 1);
    EXPECT_EQ(Written(), initial);
    EXPECT_EQ(m_Face.Face_FromString(u"you", FaceText16(initial)), 0);
}

TEST_F(FaceTexts, KeepsAnUnchangedTextAgainstTheCachedOne)
{
    ASSERT_EQ(m_Face.Face_FromString(u"me", FaceText16("face-template-boy-02;e;hair;b;2")), 1);
    const std::string cached = Written();
    // Changes the instance after its text was cached. Calling Written() between this and the next
    // Face_FromString would refresh the cached text, and the upper-cased one would no longer match
    // it.
    ASSERT_EQ(m_Face.Face_SetViewIndex(u"me", u"Head", 4), 1);
    std::string upper = cached;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The comparison ignores case, so the text counts as unchanged and is not parsed. A parse
    // would start from the defaults and lose view 4.
    EXPECT_EQ(m_Face.Face_FromString(u"me", FaceText16(upper)), 1);
    EXPECT_EQ(m_Face.Face_GetViewIndex(u"me", u"Head"), 4); // the setter's change stays
    EXPECT_EQ(m_Face.Face_GetViewIndex(u"me", u"hair"), 2);
}

TEST_F(FaceTexts, SettersClampWrapAndMarkDirty)
{
    struct ViewCase
    {
        int32_t index, stored;
    };
    // The setter stores the remainder by the five views, and a C++ remainder keeps the sign of the
    // dividend: 7 becomes 2, -7 becomes -2, and -1 stays -1. Face_FromString differs, as it stores
    // the index without wrapping.
    for (const ViewCase& c : {ViewCase{7, 2}, ViewCase{-1, -1}, ViewCase{-2, -2}, ViewCase{4, 4}, ViewCase{-7, -2}})
    {
        ASSERT_EQ(m_Face.Face_SetViewIndex(u"me", u"Head", c.index), 1);
        EXPECT_EQ(m_Face.Face_GetViewIndex(u"me", u"Head"), c.stored) << c.index;
    }
    // With no views there is nothing to divide by, so the call is refused with 0.
    EXPECT_EQ(m_Face.Face_SetViewIndex(u"me", u"Misc", 1), 0); // no views
    EXPECT_EQ(m_Face.Face_SetViewIndex(u"me", u"Nose", 1), 0);
    EXPECT_EQ(m_Face.Face_GetViewIndex(u"me", u"Nose"), -1);

    // The fraction is multiplied by the last step and cut, not rounded: 0.999 * 255 = 254.7 gives
    // 254.
    EXPECT_EQ(m_Face.Face_SetStateFraction(u"me", u"Head", u"cr", 1.0f, 0), 255);
    EXPECT_EQ(m_Face.Face_SetStateFraction(u"me", u"Head", u"cr", 0.999f, 0), 254);
    // A last argument of 1 makes the step relative to the current one, here 254: 254 + 5 = 259 is
    // clamped to 255, and 255 - 300 = -45 to 0. The new step is returned, or -1 for an unknown
    // state.
    EXPECT_EQ(m_Face.Face_SetStateStep(u"me", u"Head", u"cr", 5, 1), 255);
    EXPECT_EQ(m_Face.Face_SetStateStep(u"me", u"Head", u"cr", -300, 1), 0);
    EXPECT_EQ(m_Face.Face_SetStateStep(u"me", u"Head", u"zz", 1, 0), -1);
    // "cg" still has its default step of 20, and its range from 0 to 1 gives 20 / 255. The last
    // argument is the answer for a state that doesn't exist.
    EXPECT_FLOAT_EQ(m_Face.Face_GetStateFloat(u"me", u"Head", u"cg", -1.0f), 20.0f / 255.0f);
    EXPECT_FLOAT_EQ(m_Face.Face_GetStateFloat(u"me", u"Head", u"zz", -1.0f), -1.0f);

    // Unlike the setter, this doesn't clamp: a target outside 0 to 255 answers 0. A state whose
    // Min equals its Max can't be stepped at all.
    EXPECT_EQ(m_Face.Face_CanStepState(u"me", u"Head", u"cr", 255, 0), 1);
    EXPECT_EQ(m_Face.Face_CanStepState(u"me", u"Head", u"cr", 256, 0), 0);
    EXPECT_EQ(m_Face.Face_CanStepState(u"me", u"Head", u"cr", -1, 1), 0); // step 0 now
    EXPECT_EQ(m_Face.Face_CanStepState(u"me", u"Head", u"px", 1, 0), 0);  // Min equals Max
    EXPECT_EQ(m_Face.Face_CanStepState(u"me", u"Head", u"cr", INT32_MAX, 1), 0);

    // Each successful setter marks both the text and the texture dirty.
    SGA_Face::FaceInstance* instance = m_Face.Face_GetInstance(u"me");
    // The setters above have left both flags set. Writing the text brings it up to date and the
    // texture flag is cleared by hand, so the flags checked below come from the one setter call.
    Written();
    instance->m_TextureDirty = 0;
    EXPECT_EQ(m_Face.Face_SetStateStep(u"me", u"Head", u"cg", 3, 0), 3);
    EXPECT_EQ(instance->m_TextDirty, 1);
    EXPECT_EQ(instance->m_TextureDirty, 1);
}

TEST_F(FaceTexts, CountsInstanceUses)
{
    ASSERT_EQ(m_Face.Face_SetViewIndex(u"me", u"hair", 2), 1);
    // SetUp made the first use and this call adds a second, so it takes two releases to remove the
    // instance. Later calls for the name answer 0.
    EXPECT_EQ(m_Face.Face_CreateInstance(u"me", 64, 64), 1); // found: size and values kept
    EXPECT_EQ(m_Face.Face_GetInstance(u"me")->m_Width, 256);
    EXPECT_EQ(m_Face.Face_GetViewIndex(u"me", u"hair"), 2);
    EXPECT_EQ(m_Face.Face_ReleaseInstance(u"me"), 1);
    EXPECT_NE(m_Face.Face_GetInstance(u"me"), nullptr);
    EXPECT_EQ(m_Face.Face_ReleaseInstance(u"me"), 1);
    EXPECT_EQ(m_Face.Face_GetInstance(u"me"), nullptr);
    EXPECT_EQ(m_Face.Face_ReleaseInstance(u"me"), 0);
    EXPECT_EQ(m_Face.Face_ResetInstance(u"me"), 0);
}

TEST_F(FaceTemplate, WritesTemplateNameAloneWithoutElements)
{
    // A template with a logo and no elements still loads, and its text has no trailing semicolon.
    ASSERT_EQ(Load(""), 0);
    ASSERT_EQ(m_Face.Face_CreateInstance(u"me", 256, 256), 1);
    EXPECT_EQ(FaceUtf8(m_Face.Face_ToString(u"me")), "face-template-boy-02");
}

// The literals are joined without a separator, so the space at the end of "Eyebrows " is part of
// the element name. Elements and states must stand in template order, because the text is written
// in that order.
const char* const kFaceGirl =
    "face-template-girl-02;e;Head;b;0;cr;221;cg;183;cb;119;ca;0;e;hair;b;4;cr;119;cg;40;cb;5;ca;255;e;Eyebrows "
    "R;b;9;sc;4;px;4;py;4;rz;4;cr;96;cg;56;cb;12;ca;255;e;Eyebrows L;b;9;sc;4;px;4;py;4;rz;4;cr;96;cg;56;cb;12;ca;"
    "255;e;Eyes R;b;2;sc;8;px;12;py;5;rz;4;cr;122;cg;73;cb;0;ca;255;e;Eyes L;b;2;sc;8;px;4;py;5;rz;4;cr;122;cg;73;"
    "cb;0;ca;255;e;Mouth;b;6;sc;4;px;4;py;4;rz;4;cr;255;cg;163;cb;112;ca;255;e;Misc;b;0;sc;8;px;8;py;3;rz;4;cr;255;"
    "cg;0;cb;71;ca;255";

TEST_F(FaceTemplate, RoundTripsTheBuiltInGirlFace)
{
    // A template with the elements and states of the text, in its order.
    const char* names[] = {"Head", "hair", "Eyebrows R", "Eyebrows L", "Eyes R", "Eyes L", "Mouth", "Misc"};
    std::string elements;
    for (int i = 0; i < 8; ++i)
    {
        // Ten views, as the highest view index in the text is 9.
        std::string body = "Name = \"" + std::string(names[i]) + "\"\n" + FaceViews(10);
        // The number runs on through both loops below, so the state sections are numbered from 0
        // without a gap.
        int s = 0;
        // "Head" and "hair" have only the last four states in the text. Sixteen steps leave room
        // for the largest value used here, 12.
        if (i >= 2)
            for (const char* state : {"sc", "px", "py", "rz"}) body += FaceState(s++, state, 16, 0);
        for (const char* state : {"cr", "cg", "cb", "ca"}) body += FaceState(s++, state, 256, 0);
        elements += FaceElement(i, body);
    }
    ASSERT_EQ(Load(elements, u"face-template-girl-02"), 0);
    ASSERT_EQ(m_Face.Face_CreateInstance(u"me", 256, 256), 1);
    ASSERT_EQ(m_Face.Face_FromString(u"me", FaceText16(kFaceGirl)), 1);
    EXPECT_EQ(FaceUtf8(m_Face.Face_ToString(u"me")), kFaceGirl);
    // The template name matches the text, so even the mismatch line must be missing.
    EXPECT_EQ(m_Log.m_Lines.size(), 0u);
}

TEST(FaceDefaults, ChooseTheStoredTextOfTheTemplateKind)
{
    const Text boy = FaceText16("face-template-boy-02;e;Head;b;0");
    const Text girl = FaceText16("face-template-girl-02;e;Head;b;1");
    // Each text goes to the slot of its own kind, so storing the girl text second leaves the boy
    // default as it was.
    SGA_Face::Face_SetDefaultFaceString(boy);
    SGA_Face::Face_SetDefaultFaceString(girl);
    EXPECT_EQ(FaceUtf8(SGA_Face::GetStaticDefaultBoyFaceString()), FaceUtf8(boy));
    EXPECT_EQ(FaceUtf8(SGA_Face::GetStaticDefaultFaceString()), FaceUtf8(girl));
    struct Case
    {
        const char* text;
        const char* valid;
    };
    // A text is kept when its first field equals that of the stored default of its kind; otherwise
    // that default replaces it. The kind is found without regard to case, but the first field is
    // compared exactly, so the upper-case text counts as a boy text and is still replaced. A text
    // that is not a boy text gets the other default.
    const Case cases[] = {
        {"face-template-boy-02;e;hair;b;3", "face-template-boy-02;e;hair;b;3"},
        {"face-template-boy-01;e;hair;b;3", "face-template-boy-02;e;Head;b;0"},
        {"FACE-TEMPLATE-BOY-02;e;hair", "face-template-boy-02;e;Head;b;0"}, // a boy text, another first field
        {"face-template-girl-02;e;x", "face-template-girl-02;e;x"},
        {"anything", "face-template-girl-02;e;Head;b;1"},
    };
    for (const Case& c : cases) EXPECT_EQ(FaceUtf8(SGA_Face::Face_GetValidFaceString(FaceText16(c.text))), c.valid) << c.text;
    EXPECT_EQ(FaceUtf8(SGA_Face::Face_GetTemplateName(boy)), "face-template-boy-02");
    // The boy mark may stand anywhere in the text, here after an "x".
    EXPECT_TRUE(SGA_Face::Face_IsBoyTemplate(FaceText16("xFace-Template-BOY")));
    // The defaults are static and outlive the test, so they are emptied for tests that run later
    // in the same process.
    SGA_Face::GetStaticDefaultBoyFaceString() = Text();
    SGA_Face::GetStaticDefaultFaceString() = Text();
}
} // namespace

namespace
{
// Two colours in one row have their centres at u = 0.25 and 0.75. Point sampling takes the cell:
// 0.49 * 2 is in cell 0, 0.5 * 2 in cell 1, and u = 1 is held at the last cell. Linear sampling
// mixes both halfway at 0.5 and stays red at 0, left of the first centre. Cubic sampling gives the
// exact colours at the centres.
TEST(FaceColorGrid, SamplesPointLinearAndCubicWithClampedEdges)
{
    SGA_Face::ColorGrid grid;
    grid.ColorGrid_Resize(2, 1);
    grid.ColorGrid_At(0, 0) = {1.0f, 0.0f, 0.0f, 1.0f};
    grid.ColorGrid_At(1, 0) = {0.0f, 0.0f, 1.0f, 1.0f};
    struct Case
    {
        uint32_t sampling;
        float u;
        float red, blue;
    };
    const Case cases[] = {
        {SGA_Face::ColorGrid::SAMPLE_POINT, 0.49f, 1.0f, 0.0f},  {SGA_Face::ColorGrid::SAMPLE_POINT, 0.5f, 0.0f, 1.0f},
        {SGA_Face::ColorGrid::SAMPLE_POINT, 1.0f, 0.0f, 1.0f},   {SGA_Face::ColorGrid::SAMPLE_LINEAR, 0.25f, 1.0f, 0.0f},
        {SGA_Face::ColorGrid::SAMPLE_LINEAR, 0.5f, 0.5f, 0.5f},  {SGA_Face::ColorGrid::SAMPLE_LINEAR, 0.0f, 1.0f, 0.0f},
        {SGA_Face::ColorGrid::SAMPLE_CUBIC, 0.25f, 1.0f, 0.0f},  {SGA_Face::ColorGrid::SAMPLE_CUBIC, 0.5f, 0.5f, 0.5f},
        {SGA_Face::ColorGrid::SAMPLE_CUBIC, 0.75f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        grid.ColorGrid_SetFlags(c.sampling);
        // v = 0.5 is the centre of the only row, so the result depends on u alone.
        const PIG_Color::RGBA_F32 color = grid.ColorGrid_Sample(c.u, 0.5f);
        EXPECT_NEAR(color.r, c.red, 1e-5f) << c.sampling << " " << c.u;
        EXPECT_NEAR(color.b, c.blue, 1e-5f) << c.sampling << " " << c.u;
        EXPECT_NEAR(color.a, 1.0f, 1e-5f);
    }
}
} // namespace
