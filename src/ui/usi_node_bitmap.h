// The picture nodes. A bitmap node draws one bitmap centred on its origin at the picture's pixel
// size, from the file of its "FileName" or from a bitmap in memory that program code hands it (set
// the Source fields, empty FileName, call CreateResources). A scalable bitmap lays its nine bitmap
// children "0" to "8" (row by row, three to a row, row 0 at -y, column 0 at -x) out as a frame of
// its Size: corners keep their size, edges stretch along one axis, the centre along both.
// Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_file_name.h"
#include "picture/pig_bitmap.h"
#include "render/dre_bitmap.h"
#include "ui/usi_bitmap_storage.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_primitive.h"

#include <cstdint>
#include <vector>

class USI_Node_Bitmap : public USI_Node_Primitive
{
    RTTI_DECLARE_CLASS(USI_Node_Bitmap)
    RTI_DECLARE_CLASS(USI_Node_Bitmap)

public:
    [[no_unique_address]] USI_CountedInstance<USI_Node_Bitmap> m_CountedInstance;

    // The node as a bitmap, or null when it is none (or null).
    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Bitmap>;

    // Draws the storage's bitmap (or the external one) with the node's transform and colour.
    void Render() override;
    // The picture's corners, unless the node is invisible or has no GPU bitmap.
    int32_t ComputeBoundingBox(const MAT_CoordinateSystem& transform, GEO_Box& box) override;
    // The primitive's, then "FileName" and "BitPerPixel".
    void DefineProperties(USI_PropertyList& list) override;
    // Hands the file (or the memory picture) to the storage and loads it when that is armed.
    void CreateResources(int32_t flag) override;
    // "Bitmap '<name>' not found." as a consistency failure when the file does not exist.
    int32_t Validate(int32_t flag) override;
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"Bitmap"; }
    void ReleaseResources() override;
    // The picture's rectangle centred on the origin, edges included.
    USI_Node* PickNode(const MAT_Vector3& point, uint32_t flags) override;
    // Offset (-w/2, -h/2) and size (w, h) of the picture, unscaled; 0 before resources exist.
    int32_t GetExtent(MAT_Vector2& offset, MAT_Vector2& size) override;
    // The primitive's record, then FileName and BitPerPixel.
    void RTI_Serialize(RTI_Archive& archive) override;
    // Shows the whole of a picture (not owned; null: none) in place of a file: no file name, no
    // regions, the picture's size, the undefined origin, flag 0. The resources are the caller's.
    void SetSourcePicture(const PIG_Bitmap32* picture);

    // First, with the storage's flags and GPU bitmap right after: what the render walk reads.
    USI_BitmapStorage* ActiveStorage = nullptr; // set by CreateResources
    USI_BitmapStorage Storage;
    MOS_FileName FileName;
    int32_t BitPerPixel = 0;
    const PIG_Bitmap32* SourceBitmap = nullptr;                // not owned
    const std::vector<PIG_Rectangle>* SourceRegions = nullptr; // not owned; null: all of it
    PIG_Point SourceSize{0, 0};
    PIG_Point SourceOrigin = PIG_Point::GetStaticUndefined();
    int32_t SourceFlag = 0;
    // Drawn instead of the storage's when set: at the storage picture's size, or at its own size
    // while the storage holds no picture.
    RTTI_Reference<DRE_Bitmap> ExternalBitmap;
    int32_t ExternalBitmapMode = 0;
    // How the owner fits the external bitmap; kept for the owner, the node draws it as it is.
    int32_t Fit = 0;

private:
    // Performs a pending load of the storage; 1 when it then holds a GPU bitmap.
    int32_t HasLoadedBitmap();
};

class USI_Node_ScalableBitmap : public USI_Node_Group
{
    RTTI_DECLARE_CLASS(USI_Node_ScalableBitmap)
    RTI_DECLARE_CLASS(USI_Node_ScalableBitmap)

public:
    [[no_unique_address]] USI_CountedInstance<USI_Node_ScalableBitmap> m_CountedInstance;

    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_ScalableBitmap>;

    // Stores the size and lays the pieces out again (CreateResources with flag 0).
    void SetSize(float width, float height);

    // The group's, then "Size" and "GridBitmap".
    void DefineProperties(USI_PropertyList& list) override;
    // The group's, then the nine-part layout.
    void CreateResources(int32_t flag) override;
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"ScalableBitmap"; }
    // The smallest of the children's offsets moved by their positions, and the size Size.
    int32_t GetExtent(MAT_Vector2& offset, MAT_Vector2& size) override;
    // The group's record with its children, then Size and GridBitmap.
    void RTI_Serialize(RTI_Archive& archive) override;

    MAT_Vector2 Size{0.0f, 0.0f};
    MOS_FileName GridBitmap; // the picture the pieces were cut from; only stored

private:
    USI_Node_Bitmap* FindPiece(int32_t index);
    void LayOutPieces();
};
