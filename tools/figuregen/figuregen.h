// The figure generator: low-poly people and the room's pieces from a short description ("models.txt"),
// made into the source forms the asset converter packs: per figure an avatar folder (mesh text skinned
// to one shared skeleton, skeleton text, slots, visual description), the head that carries the composed
// face, the hat, the idle and walk animations of that skeleton, and the floor, walls, table and lamp.
//
// The description, one item a line ('#' starts a comment), lengths in metres, colours "r,g,b" 0-255:
//   figure <avatar folder> shoulders= waist= hips= chest= arms= legs= shirt= trousers= shoes=
//   head <visual folder> width= depth= height=
//   hat <visual folder> brim= crown= height=
//   floor <visual folder> size=          (the floor picture repeated once a metre)
//   wall <visual folder> length= height= thickness= colour= skirting=
//   table <visual folder> width= depth= height= colour=
//   lamp <visual folder> height= shade= pole= glow=   (a "slight" slot in the shade)
//   idle <animation> seconds= sway= arms=
//   walk <animation> seconds= stride= arms= bob=
// Every figure shares the skeleton, so that the animations fit them all.
#pragma once

#include <map>
#include <string>
#include <vector>

// A generated folder: its files (name, text) as they would lie in the source folder.
struct FigureFolder
{
    std::string kind; // "avatar", "visual" or "animation"
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
};

// What the description leaves to its reader: the texture names the client fills (the composed face)
// or the reader makes (the hat's tone, the floor's tiles) and the figures' default face.
struct FigureOptions
{
    std::string faceTexture;
    std::string hatTexture;
    std::string floorTexture;
    std::string face;
};

// The folders the description makes, in its order; false with a message naming the line on a bad
// description (an unknown item or setting, a bad number, two items under one folder name, a figure
// without the head, hat or animations).
bool Figure_Generate(const std::string& description, const FigureOptions& options, std::vector<FigureFolder>& out,
                     std::string& error);

// The skeleton's bones: name, parent index (-1 for the root) and the offset from the parent.
struct FigureBone
{
    const char* name;
    int parent;
    float x, y, z;
};
const std::vector<FigureBone>& Figure_Skeleton();
