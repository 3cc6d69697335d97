#include "port/desktop/desktop_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Without zenity on the search path every dialog answers cancel.
TEST(DesktopDialogs, NoDialogProgramCancels)
{
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    setenv("PATH", "/nonexistent-folder", 1);
    port::desktop::FileDialogRequest request;
    request.filters.push_back({u"All Files (*.*)", u"*.*"});
    port::desktop::FileDialogResult result;
    EXPECT_FALSE(port::desktop::ShowFileDialog(request, result));
    EXPECT_TRUE(result.path.empty());
    setenv("PATH", saved.c_str(), 1);
}
