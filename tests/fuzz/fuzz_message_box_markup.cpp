// Message box markup: the input's first line is a template, every further line an argument. The
// arguments must come out literally: a body whose template is just "%1" is the first argument.
#include "fuzz_common.h"
#include "ui/observers/aui_message_box_observer.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    using Observer = AUI_MessageBoxObserver;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= input.size(); ++i)
        if (i == input.size() || input[i] == '\n')
        {
            lines.push_back(input.substr(start, i - start));
            start = i + 1;
        }
    Observer::Arguments arguments;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        Observer::Text argument;
        MOS_StringT_SetFromUTF8(argument, lines[i].data(), int32_t(lines[i].size()));
        arguments.push_back(argument);
    }
    Observer::Text templateText;
    MOS_StringT_SetFromUTF8(templateText, lines[0].data(), int32_t(lines[0].size()));
    const Observer::Message message = Observer::MessageBoxObserver_ParseMessage(templateText, &arguments);
    if (message.layout < 0 || message.layout > 2 || message.icon < 0 || message.icon > 3) __builtin_trap();
    if (!arguments.empty())
    {
        const Observer::Message plain =
            Observer::MessageBoxObserver_ParseMessage(Observer::Text(u"%1"), &arguments);
        const Observer::Text& first = arguments[0];
        if (plain.body.StringMemory_GetLength() != first.StringMemory_GetLength()) __builtin_trap();
        for (int32_t i = 0; i < first.StringMemory_GetLength(); ++i)
            if (plain.body.StringMemory_GetText()[i] != first.StringMemory_GetText()[i]) __builtin_trap();
    }
    return 0;
}
