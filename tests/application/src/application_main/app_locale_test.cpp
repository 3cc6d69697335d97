/*
 * Checks how the start-up language is chosen and how a language's text file is laid over the
 * loaded database tree. Each test goes through Load, which writes a small tree to disk, appends it
 * to the graph and runs APP_LoadLocalizedStrings. The results are then read from the global
 * APP_Locale, from the graph's nodes and from the log.
 */
#include "app_test_support.h"
#include "application/src/application_main/app_config.h"
#include "application/src/application_main/app_locale.h"
#include "application/src/application_main/app_scene_graph.h"
#include "data/dab_value.h"
#include "platform/os_registry.h"

namespace
{
// The tree of the databases: "base.locale" (when given), two texts and an integer.
std::string Databases(const char* locale)
{
    // Null leaves the node out, while "" creates it with empty text; the language choice treats
    // the two differently.
    std::string base = locale ? AppRecord(0, "DAB_String", "locale", std::string("d0 = \"") + locale + "\"\n") : "";
    return AppRecord(0, "DAB_Node", "base", "", base) +
           AppRecord(1, "DAB_Node", "menu", "",
                     AppRecord(0, "DAB_String", "title", "d0 = \"Hello\"\n") +
                         AppRecord(1, "DAB_String", "lines", "d0 = \"one\"\n") +
                         AppRecord(2, "DAB_S32", "count", "d0 = \"4\"\n"));
}

// Covers three edge cases besides a plain replacement: "lines" has three rows against one in the
// base, "count" is a string aimed at an integer node, and "missing" has no counterpart.
const std::string kGerman =
    AppRecord(0, "DAB_Node", "de", "",
              AppRecord(0, "DAB_String", "menu.title", "d0 = \"Hallo\"\n") +
                  AppRecord(1, "DAB_String", "menu.lines", "d0 = \"eins\"\nd1 = \"zwei\"\nd2 = \"drei\"\n") +
                  AppRecord(2, "DAB_String", "menu.count", "d0 = \"9\"\n") +
                  AppRecord(3, "DAB_String", "menu.missing", "d0 = \"x\"\n"));

class Localization : public AppShellTest
{
protected:
    void TearDown() override
    {
        APP_DeleteLocale();
        AppShellTest::TearDown();
    }
    void Load(const char* locale, const char16_t* registry)
    {
        if (registry)
            m_Os->OS_SetRegistryValue(OS_HKEY_CURRENT_USER, u"Software\\Tarvoland", u"Language", registry);
        WriteText(Path("tarvo.des"), Databases(locale));
        m_Graph.SceneGraph_Create(u"tarvo");
        // A failed assertion here returns from Load only, so the strings stay unloaded while the
        // calling test runs on.
        ASSERT_EQ(m_Graph.Append(OS_ToString(port::kernel::ProgramPath(Path("tarvo.des"))), 1,
                                 m_Graph.SceneGraph_GetRoot(), 0),
                  1);
        APP_LoadLocalizedStrings(m_Graph, APP_Config::GetStaticClass());
    }
    std::string Text(const char16_t* path, int32_t row = 0)
    {
        auto* node = m_Graph.SceneGraph_GetRoot()->FindNode<DAB_String>(path);
        return node ? AppNarrow(node->String_GetValue(row)) : "<none>";
    }
    APP_SceneGraph m_Graph;
};
} // namespace

TEST_F(Localization, TheLanguageComesFromTheNodeElseTheRegistryElseEnglish)
{
    // The registry counts only when the node exists and is empty: "xx" with 1031 still gives "en",
    // and so does a missing node. The code chosen is then written into the empty node, whereas
    // "DE" keeps its capitals.
    const struct
    {
        const char* locale; // null: no "base.locale"
        const char16_t* registry;
        const char* code;
        const char* nodeAfter;
    } cases[] = {
        {"DE", nullptr, "de", "DE"},  {"xx", u"1031", "en", "xx"}, {"", u"1036", "fr", "fr"},
        {"", u" 1031", "en", "en"},  {"", u"1033", "en", "en"},   {"", u"1055", "tr", "tr"},
        {"", nullptr, "en", "en"},   {nullptr, u"1031", "en", "<none>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.locale ? c.locale : "-") + " " + (c.registry ? AppNarrow(c.registry) : "-"));
        // All rows share one fixture, so without this the row with "" and no registry value would
        // still find the 1055 set before it and yield "tr".
        m_Os->OS_DeleteRegistryValue(OS_HKEY_CURRENT_USER, u"Software\\Tarvoland", u"Language");
        Load(c.locale, c.registry);
        ASSERT_NE(APP_Locale, nullptr);
        EXPECT_EQ(AppNarrow(APP_Locale->Locale_GetCode()), c.code);
        EXPECT_EQ(Text(u"base.locale"), c.nodeAfter);
        EXPECT_EQ(Text(u"menu.title"), "Hello");
    }
}

TEST_F(Localization, TheLocalizationFileOverwritesTheTextsItNames)
{
    AddPack({{"gui/de/dab-loca-de.des~", kGerman}});
    Load("de", nullptr);
    EXPECT_EQ(Text(u"menu.title"), "Hallo");
    EXPECT_EQ(Text(u"menu.lines", 0) + Text(u"menu.lines", 1) + Text(u"menu.lines", 2), "einszweidrei");
    // The German "9" is a string and the target a DAB_S32, so the 4 stays.
    EXPECT_EQ(m_Graph.SceneGraph_GetRoot()->FindNode<DAB_S32>(u"menu.count")->S32_GetValue(0), 4);
    EXPECT_EQ(m_Graph.SceneGraph_GetRoot()->Node_FindNode(u"base.locale.de"), nullptr);
    EXPECT_FALSE(Logged("loca file not found"));
}

TEST_F(Localization, AMissingFileIsWarnedOfAndEnglishLoadsNone)
{
    AddPack({{"gui/de/dab-loca-de.des~", kGerman}});
    Load("fr", nullptr);
    EXPECT_EQ(AppNarrow(APP_Locale->Locale_GetCode()), "fr");
    EXPECT_TRUE(Logged("loca file not found: gui/fr/dab-loca-fr.des")) << LogText();
    EXPECT_EQ(Text(u"menu.title"), "Hello");

    // The French warning would otherwise still match the check below.
    m_Log->m_Lines.clear();
    Load("en", nullptr);
    EXPECT_FALSE(Logged("loca file"));
    EXPECT_EQ(Text(u"menu.title"), "Hello");
}
