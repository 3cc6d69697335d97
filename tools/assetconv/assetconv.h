// The asset converter: assets in source form (mesh texts, skeleton and voxel texts, animation texts,
// loose files) made into the depots and archives the client loads.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The avatar's skin texture in its depot, beside the mesh that names it.
inline constexpr const char* kWorldSkinPicture = "skin-tone.png";
// A worn item's flat texture, made for each visual whose mesh names it.
inline constexpr const char* kWorldHatPicture = "hat-tone.png";
// The head's flat texture, which the client replaces by the avatar's composed face: its mesh and
// visual name it without extension, the one form under which both find it.
inline constexpr const char* kWorldHeadTexture = "head-tone";
inline constexpr const char* kWorldHeadPicture = "head-tone.png";
inline constexpr std::array<uint8_t, 3> kWorldHeadTone{242, 217, 153};
// The floor's picture of wooden planks, made for each visual whose mesh names it.
inline constexpr const char* kWorldFloorPicture = "floor-tiles.png";

// A PNG of one colour; with rows given, only its first rows, the rest clear.
std::string World_FlatPng(int32_t width, int32_t height, const std::array<uint8_t, 3>& rgb, int32_t rows = -1);
// The floor's picture: a square of four planks across, which repeats seamlessly.
std::string World_PlankPng();

// The small picture of a thing (size x size): a rounded tile in the colour with, in its middle, a
// darker outline of what the thing is, chosen by a word in its name ("hair", "hat", "head", "floor",
// "door", "seat", "welcome"; a parcel for any other). The colour covers some 85 % of the picture in one piece
// (screens find the picture by it), the outline lies inside it.
std::string World_ThingPng(int32_t size, const std::array<uint8_t, 3>& rgb, const std::string& name);

// The asset host's files by path ("/avatar/dds/worldling.pakc"), built from assets in source form:
// loose files below files/, animation texts (as ".rar" and ".pakc"), and one depot per folder of
// avatar/, face/ and visual/ and per folder that models.txt describes (tools/figuregen) with the skeleton made binary and the pictures made here (the avatar's
// flat skin texture in the colour; for each hair colour i a face's "hair<i>.png" and its preview
// "hair<i>p.png", a picture of hair in that colour, in it). False with a message on a bad source.
using WorldAssetFiles = std::map<std::string, std::string>;
// A visual whose mesh names kWorldHatPicture gets that picture in the hat colour, one that names
// kWorldHeadPicture that picture in kWorldHeadTone.
bool World_BuildAssets(const std::string& folder, const std::array<uint8_t, 3>& skin, WorldAssetFiles& out,
                       std::string& error, const std::array<uint8_t, 3>& hat = {255, 255, 255},
                       const std::vector<std::array<uint8_t, 3>>& hair = {});
