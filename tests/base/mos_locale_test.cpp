#include "base/mos_locale.h"
#include "base/mos_terminate.h"
#include "support/narrow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
TEST(MosLocale, CodesAndIndices)
{
    for (const char* code : {"de", "DE", "De"})
        EXPECT_EQ(1, MOS_Locale(MOS_StringT<24, 1>(code)).Locale_GetIndex());
    const char* codes[] = {"en", "de", "fr", "es", "pt", "tr"};
    for (int i = 0; i < 6; ++i)
    {
        std::unique_ptr<MOS_Locale> locale(MOS_Locale_New(codes[i]));
        EXPECT_EQ(i, locale->Locale_GetIndex());
        EXPECT_EQ(codes[i], Narrow(MOS_Locale::GetLanguageCode(i)));
    }
    EXPECT_EQ(1, MOS_Locale::Locale_IsLanguageCode(u"TR"));
    EXPECT_EQ(0, MOS_Locale::Locale_IsLanguageCode(u"deu"));
    EXPECT_EQ(0, MOS_Locale::Locale_IsLanguageCode(u"d"));
}

TEST(MosLocale, UnknownCodeWithTheChecksOff)
{
    int saved = MOS_CheckFlag;
    MOS_CheckFlag = 0;
    MOS_Locale locale(MOS_StringT<24, 1>("deu"));
    EXPECT_EQ(6, locale.Locale_GetIndex());
    EXPECT_EQ("", Narrow(MOS_Locale::GetLanguageCode(6)));
    EXPECT_EQ("", Narrow(MOS_Locale::GetLanguageCode(-1)));
    MOS_StringT<24, 1> url;
    locale.Locale_LocalizeURL(url, MOS_StringT<24, 1>("https://www.tarvo.example/shop"));
    EXPECT_EQ("https://en.tarvo.example/shop", Narrow(url));
    MOS_CheckFlag = saved;
}

TEST(MosLocale, LocalizedFileNames)
{
    MOS_Locale fr(MOS_StringT<24, 1>("fr"));
    struct Case
    {
        const char* input;
        int append;
        const char* result;
    } cases[] = {
        {"gui/en/intro.usi", 0, "gui/fr/intro.usi"},
        {"gui/en/intro.usi", 1, "gui/fr/intro.usi"},
        {"gui\\de\\intro.usi", 0, "gui\\fr\\intro.usi"},
        {"intro_tr.usi", 1, "intro_fr.usi"},
        {"intro.usi", 0, "intro.usi"},
        {"intro.usi", 1, "intro_fr.usi"},
        {"README", 1, "README_fr"},
        {"gui/de/en/intro.usi", 0, "gui/de/fr/intro.usi"},
        {"gui/EN/intro.usi", 0, "gui/EN/intro.usi"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        MOS_FileName in(c.input), out;
        fr.Locale_GetLocalizedFileName(out, in, c.append);
        EXPECT_EQ(c.result, Narrow(out.FileName_GetFullName()));
    }
}

TEST(MosLocale, LocalizedAddresses)
{
    MOS_Locale pt(MOS_StringT<24, 1>("pt"));
    MOS_StringT<24, 1> out;
    pt.Locale_LocalizeURL(out, MOS_StringT<24, 1>("https://www.tarvo.example/www/page"));
    EXPECT_EQ("https://pt.tarvo.example/www/page", Narrow(out));
    pt.Locale_LocalizeURL(out, MOS_StringT<24, 1>("HTTPS://WWW.TARVO.EXAMPLE"));
    EXPECT_EQ("HTTPS://pt.TARVO.EXAMPLE", Narrow(out));
    pt.Locale_LocalizeURL(out, MOS_StringT<24, 1>("https://tarvo.example"));
    EXPECT_EQ("https://tarvo.example", Narrow(out));
}
} // namespace

namespace
{
TEST(MosLocale, UnknownCodeIsAConsistencyFailure)
{
    ASSERT_EQ(1, MOS_CheckFlag.load());
    MOS_RecoveryPoint_Set();
    EXPECT_THROW(MOS_Locale(MOS_StringT<24, 1>("deu")), MOS_TerminateException);
    MOS_RecoveryPoint_Clear();
    EXPECT_EQ(0, MOS_CheckFlag.load());
    EXPECT_EQ(std::u16string(u"Unknown language code: deu"), std::u16string(MOS_TerminateMessageText));
    EXPECT_EQ(std::u16string(u"MOS_Locale::MOS_Locale"), std::u16string(MOS_TerminateWhereText));
    MOS_Terminate_ClearTexts();
    MOS_CheckFlag = 1;
}
} // namespace
