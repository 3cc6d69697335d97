#include "web/sgs_quiz_browser.h"

RTTI_DEFINE_CLASS(SGS_QuizBrowser, "SGS_QuizBrowser", SGS_WebBrowserCef)

SGS_QuizBrowser::SGS_QuizBrowser()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_QuizBrowser::~SGS_QuizBrowser()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
