// Shared pieces of the tests that run fuzz targets' seeds through their worlds: a committed seed's
// bytes, and whether a chat holds a message of a text.
#pragma once

#include "chat/sgc_chat.h"
#include "chat/sgc_chat_message.h"
#include "support/test_paths.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The bytes of tests/fuzz/seeds/<target>/<name> (empty when it cannot be read).
inline std::vector<uint8_t> FuzzSeedBytes(const std::string& target, const std::string& name)
{
    std::ifstream in(std::filesystem::path(TARVO_TEST_FIXTURES) / "../fuzz/seeds" / target / name,
                     std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether one of the chat's messages shows the text.
inline bool ChatHoldsMessage(SGC_Chat* chat, const char16_t* text)
{
    DAB_Node* messages = chat ? chat->Node_GetChild(MOS_StringTemp(u"messages"), 0) : nullptr;
    if (!messages) return false;
    for (int32_t i = 0; i < messages->Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* node = messages->Node_GetChildAt(i);
        if (RTTI_IsKindOf(node, SGC_ChatMessage::GetStaticClass()) &&
            MOS_StringTemp(static_cast<SGC_ChatMessage*>(node)->m_DisplayText).StringTemp_Compare(text) == 0)
            return true;
    }
    return false;
}
