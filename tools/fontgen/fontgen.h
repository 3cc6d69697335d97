// The font generator: renders TrueType faces with FreeType into folders of glyph-set files
// ("glyphset_%05i.fnt"), one folder per line of a font list.
//
// Glyph-set file: u16 magic 0x4E46, u16 bits per pixel (16 here), i32 record count (256), i32 strip
// width, i32 strip height, 256 records (x, left, width, right as i32), then the strip rows of
// ARGB4444 words, all little-endian. Set i holds the codes i * 256 .. i * 256 + 255.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FontgenFont
{
    std::string folder; // relative output folder, "/" separated, lower case
    std::string face;   // face file, absolute or relative to the face folder
    int pixelSize = 0;
};

struct FontgenSet
{
    int index = 0;
    std::vector<uint8_t> bytes; // the whole glyph-set file
};

constexpr int kFontgenGlyphsPerSet = 256;

// Reads a font list: one font a line, "<folder> <face file> <pixel size>"; blank lines and lines
// starting with "#" are skipped. False with a message naming the line on the first bad line.
bool Fontgen_ParseList(const std::string& text, std::vector<FontgenFont>& fonts, std::string& error);

// The character codes the fonts carry, ascending.
const std::vector<uint32_t>& Fontgen_WantedCodes();

// Renders a face at a pixel size into its glyph-set files: set 0 always, every other set only when
// the face has one of its wanted codes. False with a message when the face cannot be used.
bool Fontgen_RenderFont(const std::string& facePath, int pixelSize, std::vector<FontgenSet>& sets,
                        std::string& error);

// Writes a file through a temporary beside it and a rename. False with a message.
bool Fontgen_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// The whole run: reads the list, renders every font below the output folder and removes glyph-set
// files of earlier runs that this run did not write. False with a message at the first failure.
bool Fontgen_Run(const std::string& listPath, const std::string& faceFolder, const std::string& outputFolder,
                 std::string& error);
