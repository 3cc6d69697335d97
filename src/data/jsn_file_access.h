// What the JSON reader and writer need of the file layer: whole-file reads from the packs and
// the file system, whole-file writes, and the data envelope of stored blocks. The file layer
// (or a test) implements it; the JSON code never opens files itself.
#pragma once

#include "data/jsn_text.h"

class JSN_FileAccess
{
public:
    virtual ~JSN_FileAccess() = default;

    // Reads the whole named file (packs and file system). 1 with the bytes in out, else 0.
    virtual int FileAccess_ReadContent(const JSN_String& name, JSN_Bytes& out) = 0;

    // Creates or truncates the named file and writes the bytes. 1 when all were written, else 0.
    virtual int FileAccess_WriteContent(const JSN_String& name, const uint8_t* data, int32_t size) = 0;

    // Undoes the data envelope of a stored block in place; a block without an envelope passes
    // unchanged. 1 on success, 0 for a block that does not decode.
    virtual int FileAccess_Decode(JSN_Bytes& block) = 0;
};
