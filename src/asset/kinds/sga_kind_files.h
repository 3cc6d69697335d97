// What the sound, poke and smiley kinds share about the files of one data job: where a listed file
// lies, the optional description among them, and file names read from downloaded files, which are
// joined with the base folder only when they stay inside it. Safe on a data-loader thread.
#pragma once

#include "asset/sga_asset.h"

class DES_File;
class DES_Section;
class RTTI_Class;

// Where the listed file lies: the files of an archive are listed below its extraction folder.
MOS_StringT<24, 1> SGA_KindFiles_GetPath(const SGA_AssetFiles& files, const MOS_FileName& file);

// The first listed file with the extension ".des" (any case) that loads as DES and has the root
// section; false when there is none.
bool SGA_KindFiles_FindDescription(const SGA_AssetFiles& files, const char16_t* sectionName, DES_File& des,
                                   DES_Section& section);

// The base folder followed by the name; the empty name for an empty name. A name with a drive, root, UNC or ".." part counts as
// missing: the empty file name, with an ERROR line of the class.
MOS_FileName SGA_KindFiles_Join(const SGA_AssetFiles& files, const MOS_StringTemp& name, RTTI_Class* cls,
                                const char* method);

// Whether the file name is the empty one.
bool SGA_KindFiles_IsEmpty(const MOS_FileName& file);
