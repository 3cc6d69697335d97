// A layout file being read or written: it serves the texts of the layout's text resource to the
// nodes while they load, and writes the texts of a saved layout. A text is found by its ID under the
// keys "ID%03i" + "_text" and "ID%03i" + "_cmnt", its value the UTF-8 bytes of the text stored one
// per character. Made on the stack for one load. Main thread only.
#pragma once

#include "base/mos_string.h"

#include <cstdint>

class DES_Section;
class DES_Writer;

class USI_File
{
public:
    USI_File() = default;
    USI_File(const USI_File&) = delete;
    USI_File& operator=(const USI_File&) = delete;
    virtual ~USI_File() = default;

    // The text of the ID ("???MissingText???" when the resource has none) and its comment (empty
    // when it has none). Without a text resource: the fatal stop with checks on, else the missing
    // text.
    MOS_StringT<24, 1> LoadTextResource(int32_t id, MOS_StringT<24, 1>& comment);
    // Writes the text, and the comment when it is not empty, with the text writer. Without a
    // writer: the fatal stop with checks on, else nothing.
    void SaveTextResource(int32_t id, const MOS_StringT<24, 1>& text, const MOS_StringT<24, 1>& comment);

    // The "TextResource" section of the layout's text file while a load runs; not owned here.
    DES_Section* m_TextResource = nullptr;
    // Where SaveTextResource writes; not owned.
    DES_Writer* m_TextWriter = nullptr;
    // The number an editor would give the next new text.
    int32_t m_NextTextID = 1;
};
