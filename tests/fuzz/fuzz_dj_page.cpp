// What the DJ and quiz pages send: the input (UTF-8) is read as a page command's JSON (regions cut
// out of a small frame, the quiz state text), and split at its first line into a look-up pattern
// and the page text it is run over.
#include "data/jsn_json.h"
#include "data/jsn_reader.h"
#include "data/jsn_text.h"
#include "fuzz_common.h"
#include "web/sgs_dj_browser.h"
#include "web/sgs_dj_search.h"
#include "web/sgs_quiz_browser.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    MOS_StringT<24, 1> text;
    MOS_StringT_SetFromUTF8(text, reinterpret_cast<const char*>(data), int32_t(size));
    const JSN_View view = JSN_ToView(text);
    if (view.m_Length > 0)
    {
        JSN_Reader reader(view.m_Text, view.m_Length);
        reader.Reader_SetQuiet();
        JSN_Json document;
        if (document.Json_Read(reader, 0))
        {
            static SGS_SceneWebView::Picture frame;
            if (frame.Bitmap_GetSize().x == 0) frame.Reconstruct(20, 30);
            SGS_DjBrowser::Picture out;
            for (const char16_t* section : {u"video", u"ticker", u"menu", u"view"})
            {
                PIG_Point at{-1, -1}, extent{-1, -1};
                if (SGS_DjBrowser::DjBrowser_ReadRegion(document, section, at, extent))
                    SGS_DjBrowser::DjBrowser_CutRegion(frame, at, extent, out);
            }
            if (JSN_Section* room = document.Section_GetSection(JSN_View(u"room"), 0))
            {
                int32_t state = 2;
                SGS_QuizBrowser::QuizBrowser_ParseState(
                    room->Section_GetStringOrDefault(JSN_View(u"state"), JSN_GetEmptyString()), state);
            }
        }
    }
    const std::u16string all(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
    const size_t line = all.find(u'\n');
    if (line != std::u16string::npos)
        SGS_DjSearch::Search_Run(1, all.substr(line + 1), all.substr(0, line), all.size() % 2 == 0);
    return 0;
}
