// The image editor panel: puts a user's picture onto a room item's texture. Only the declaration of
// its picture processor so far (sgs_image_editor_engine.h).
#pragma once

class SGS_ImageEditor
{
public:
    class Engine;
};
