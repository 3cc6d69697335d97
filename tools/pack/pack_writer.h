// The pack builder: writes depot files ("data.big" and the asset depots) from a list of items or a
// folder, and turns DES text into its binary form for the "~" items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PackItem
{
    std::string path; // relative path with "\" or "/" separators, stored as given
    std::vector<uint8_t> bytes;
};

struct PackOptions
{
    uint16_t subVersion = 1; // 1: the file ends in a CRC of the data area
    int envelope = 0;        // 0 plain, 1 or 2 the envelope types
};

// The bytes of a depot file; empty when there are no items or the envelope fails.
std::vector<uint8_t> Pack_Build(const std::vector<PackItem>& items, const PackOptions& options);

// The binary DES form of a DES text; empty with a message in error when the text does not parse.
std::vector<uint8_t> Pack_DesToBinary(const std::vector<uint8_t>& text, std::string& error);

// Every file below a folder, in name order, leaving out the sub-folders of the folder itself whose
// names are in exclude. With desBinary a file "x.des" becomes the item "x.des~" in binary form.
// False with a message when a file cannot be read or converted.
bool Pack_CollectFolder(const std::string& folder, bool desBinary, std::vector<PackItem>& items,
                        std::string& error, const std::vector<std::string>& exclude = {});

// Every file below each folder, merged in name order (A-Z lowered). False with a message when a
// file cannot be read or converted, or when one path is found in two folders (or twice in one).
bool Pack_CollectFolders(const std::vector<std::string>& folders, bool desBinary,
                         std::vector<PackItem>& items, std::string& error,
                         const std::vector<std::string>& exclude = {});
