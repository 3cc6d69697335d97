// Markup for the text benchmarks: the tags cut out of a text one by one with the text output's tag
// finder, as a caller of the text output does, keeping their commands.
#pragma once

#include "picture/font/pig_text_output.h"

#include <memory>
#include <string>
#include <vector>

struct MarkedLine
{
    std::u16string text;
    std::vector<std::unique_ptr<PIG_TextOutput::Command>> commands;
};

inline MarkedLine StripMarkup(std::u16string text)
{
    MarkedLine line;
    int32_t from = 0;
    while (auto command = PIG_TextOutput::TextOutput_ParseCommand(
               MOS_StringTemp(text.data(), int32_t(text.size())), from))
    {
        const size_t b = size_t(command->m_Position);
        const size_t length = text[b + 2] == u'=' ? 12 : text[b + 1] == u'/' ? 4 : 3;
        text.erase(b, length);
        from = int32_t(b);
        line.commands.push_back(std::move(command));
    }
    line.text = std::move(text);
    return line;
}
