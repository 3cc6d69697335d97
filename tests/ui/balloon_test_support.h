// Helpers of the balloon tests: a named node of a window by its class, the child a switch shows,
// a text measured in a font as the balloons lay it out, and the warning lines of a class.
#pragma once

#include "picture/font/pig_font.h"
#include "picture/font/pig_text_output.h"
#include "support/log_capture.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_window.h"

#include <string>
#include <utility>
#include <vector>

namespace balloon_test
{
template <class T> T* Find(USI_Node* window, const char16_t* name)
{
    USI_Node* node = window ? window->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    return RTTI_IsKindOf(node, T::GetStaticClass()) ? static_cast<T*>(node) : nullptr;
}

// The child the named switch shows; -1 without that switch.
inline int32_t Child(USI_Node* window, const char16_t* name)
{
    USI_Node_Switch* node = Find<USI_Node_Switch>(window, name);
    return node ? node->ActiveChild : -1;
}

// Width and height of the text in the font, wrapped at the width.
inline std::pair<int32_t, int32_t> Measure(const char* font, const std::u16string& text, int32_t width)
{
    PIG_Bitmap16 target;
    target.Reconstruct(width, 1);
    PIG_TextOutput output;
    output.m_Target = &target;
    output.m_Clip = PIG_Rectangle{0, 0, width, 1};
    output.m_Font = PIG_FontManager::FontManager_GetInstance()->GetFont(MOS_FileName(font), 1);
    output.m_Wrap = 1;
    output.TextOutput_SetText(MOS_StringTemp(text.c_str(), int32_t(text.size())));
    return {output.TextOutput_GetWidth(), output.TextOutput_GetHeight()};
}

// The logged lines that name the class, from the class name on, without line ends; the log is
// emptied.
inline std::vector<std::string> TakeWarnings(LogCapture& log, const char* className)
{
    std::vector<std::string> out;
    for (std::string line : log.m_Lines)
    {
        const size_t at = line.find(className);
        if (at == std::string::npos) continue;
        line = line.substr(at);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        out.push_back(line);
    }
    log.m_Lines.clear();
    return out;
}
} // namespace balloon_test
