#include "base/os_log.h"

#include <gtest/gtest.h>

namespace
{
// Log lines show a web address without what may carry a login: the user part, the query and the
// fragment; anything that is no address stays as it is.
TEST(LogAddressTest, MasksUserQueryAndFragmentOfAddressesOnly)
{
    struct Case
    {
        std::u16string_view address;
        std::u16string_view shown;
    };
    const Case cases[] = {
        {u"https://www.example.com/land/page?lu=7&lt=proof&ls=s&lm=m#top", u"https://www.example.com/land/page?***#***"},
        {u"http://user:secret@host.example:8080/a/b?c=d", u"http://***@host.example:8080/a/b?***"},
        {u"https://host.example?lt=proof", u"https://host.example?***"},
        {u"https://host.example#proof", u"https://host.example#***"},
        {u"https://host.example/path/", u"https://host.example/path/"},
        {u"https://host.example/empty?", u"https://host.example/empty?"},
        {u"HTTPS://Host.Example/Path?Q", u"HTTPS://Host.Example/Path?***"},
        {u"mailto:someone@example.com?subject=proof", u"mailto:someone@example.com?***"},
        {u"javascript:alert(1)?proof#proof", u"javascript:alert(1)?***#***"},
        {u"tarvo://ToFront()", u"tarvo://ToFront()"},
        {u"C:\\Users\\me\\file?.txt", u"C:\\Users\\me\\file?.txt"},
        {u"\\home\\me\\pictures\\snap#1.png", u"\\home\\me\\pictures\\snap#1.png"},
        {u"cache/file.dat?x", u"cache/file.dat?x"},
        {u"", u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.address.begin(), c.address.end()));
        EXPECT_EQ(OS_LogAddress(c.address), c.shown);
    }
    const MOS_StringT<24, 1> text(MOS_StringTemp(u"https://h.example/p?lt=proof"));
    const MOS_StringT<24, 1> shown = OS_LogAddress(text);
    EXPECT_EQ(std::u16string_view(shown.StringMemory_GetText(), size_t(shown.StringMemory_GetLength())),
              u"https://h.example/p?***");
}
} // namespace
