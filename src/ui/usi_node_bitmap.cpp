/*
 * Draws single bitmaps and arranges nine of them as a stretchable frame. A bitmap node's
 * CreateResources picks the file or the memory picture, passes it to the node's storage and sets
 * ActiveStorage, which drawing from the storage, bounds, picking and extents all test first. A
 * load still pending is performed at the latest by Render or ComputeBoundingBox. The frame node
 * reads its pieces' extents to set their positions and scales, so the pieces need their resources
 * before the layout runs.
 */
#include "ui/usi_node_bitmap.h"

#include "files/mos_file.h"
#include "files/rti_archive.h"
#include "ui/usi_device.h"
#include "ui/usi_renderer.h"
#include "render/scene/ren_frame_pacer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <typeinfo>

RTTI_DEFINE_CLASS(USI_Node_Bitmap, "USI_Node_Bitmap", USI_Node_Primitive)
RTI_DEFINE_CLASS(USI_Node_Bitmap, "USI_Node_Bitmap", "USI_Node_Primitive")
RTTI_DEFINE_CLASS(USI_Node_ScalableBitmap, "USI_Node_ScalableBitmap", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_ScalableBitmap, "USI_Node_ScalableBitmap", "USI_Node_Group")

namespace
{
const USI_Property::PropertyEnum::ValueList& BitPerPixelValues()
{
    static USI_Property::PropertyEnum::ValueList values;
    // Filled on the first call only; later calls return the same list.
    if (values.Array_GetCount() == 0)
        for (const char* text : {"16", "32", "4", "16(dithered)"})
            values.Array_Append(MOS_StringT<24, 1>(text));
    return values;
}

USI_Property::PropertyFile* FileProperty(MOS_FileName* field, const char* filter)
{
    auto* property = new USI_Property::PropertyFile(field);
    property->m_Filter = filter;
    return property;
}
} // namespace

// ---- bitmap ----

int32_t USI_Node_Bitmap::HasLoadedBitmap()
{
    if (Storage.IsPending())
    {
        // Cleared before the load, so a load that yields no bitmap is not repeated on each draw
        // unless something arms it again.
        Storage.ClearPending();
        Storage.LoadBitmap();
    }
    return Storage.GetBitmap() ? 1 : 0;
}

void USI_Node_Bitmap::Render()
{
    DRE_Bitmap* external = ExternalBitmap.Get();
    // A pending load is performed even when an external bitmap is set, because the stored
    // picture's size then decides how large the external one is drawn.
    const bool stored = ActiveStorage && HasLoadedBitmap();
    if (!stored && !external) return;
    USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
    if (!renderer) return;
    // Must be matched by PopState; every early return therefore stands above this line.
    PushLocalState(*renderer);
    if (external)
        renderer->DrawPrimitive(
            this,
            USI_Renderer::BitmapRef(stored ? Storage.GetBitmapRef().size : external->Bitmap_GetSize(),
                                    external),
            ExternalBitmapMode);
    else
        renderer->DrawPrimitive(this, Storage.GetBitmapRef(), 1);
    renderer->PopState();
}

int32_t USI_Node_Bitmap::ComputeBoundingBox(const MAT_CoordinateSystem& transform, GEO_Box& box)
{
    // Only the storage's picture counts here: a node that shows nothing but an external bitmap
    // adds nothing to the box.
    if (!ActiveStorage || !HasLoadedBitmap()) return 0;
    if (IsInvisible()) return 0;
    MAT_CoordinateSystem local;
    GetLocalTransform(local);
    const MAT_CoordinateSystem m = transform.CoordinateSystem_Multiply(local);
    const PIG_Point size = Storage.GetBitmapRef().size;
    const float w = float(size.x), h = float(size.y);
    // All four corners are transformed, since under a rotation any of them can be the outermost. A
    // 64 x 32 picture gives the corners (+-32, +-16). The box is extended, not reset, so the
    // caller can gather several nodes in it.
    for (const MAT_Vector3& p : {MAT_Vector3{-w / 2, -h / 2, 0.0f}, MAT_Vector3{-w / 2, h / 2, 0.0f},
                                 MAT_Vector3{w / 2, h / 2, 0.0f}, MAT_Vector3{w / 2, -h / 2, 0.0f}})
        box.Box_ExtendByPoint(m.CoordinateSystem_Transform(p));
    return 1;
}

void USI_Node_Bitmap::DefineProperties(USI_PropertyList& list)
{
    USI_Node_Primitive::DefineProperties(list);
    list.AddProperty(u"FileName", FileProperty(&FileName, "Targa Images (*.tga)"));
    auto* depth = new USI_Property::PropertyEnum(&BitPerPixel);
    depth->SetValueArray(BitPerPixelValues());
    list.AddProperty(u"BitPerPixel", depth);
}

void USI_Node_Bitmap::CreateResources(int32_t)
{
    // Overwrites the node's own name, so the replacement also shows in its properties and its
    // archive record.
    if (Debug_NoBitmap) FileName = GetNoBitmapFileName();
    const MOS_FileName& held = Storage.GetFileName();
    // A clone's name has the parts of the name its storage took from the original: the same file,
    // known without building the clone's full name.
    if (GetDebugLevel() <= 1 && !Storage.IsPending() && FileName.FileName_HasSameParts(held) &&
        !held.FileName_GetFullName().StringMemory_IsEmpty())
    {
        // Needed on this path too: a clone can hold the shared file while its own ActiveStorage is
        // still null.
        ActiveStorage = &Storage;
        m_RenderRecord.flags |= RenderRecord::FLAG_CONTENT_CHANGED;
        REN_FramePacer::GetInstance().Pacer_MarkChanged();
        return;
    }
    const MOS_StringT<24, 1>& full = FileName.FileName_GetFullName();
    if (GetDebugLevel() > 1)
    {
        MOS_StringT<24, 1> text("reusing bitmap: ");
        text += full;
        Debug_WriteLog(text);
    }
    // The same text, as a clone's name mostly is, names the same file; otherwise the file layer
    // compares.
    if (!full.StringMemory_IsEmpty() && !Storage.IsPending() &&
        (MOS_StringTemp(full).StringTemp_IsEqual(MOS_StringTemp(held.FileName_GetFullName())) ||
         FileName.FileName_IsEqual(held)))
    {
        // The storage holds this file already (a clone takes its original's): nothing to set.
    }
    else if (!full.StringMemory_IsEmpty())
    {
        // The storage's key is the full name with the BitPerPixel number appended: "a.tga" with 2
        // becomes "a.tga2".
        MOS_StringT<24, 1> digit;
        digit.StringT_Format("%d", int(BitPerPixel));
        MOS_StringT<24, 1> key(full);
        key += digit;
        Storage.SetFileName(MOS_FileName(key));
    }
    else
        Storage.SetPicture(SourceBitmap, SourceRegions, SourceFlag, SourceOrigin);
    // Set whether or not a bitmap gets loaded, since PickNode and GetExtent need only the
    // picture's size.
    ActiveStorage = &Storage;
    if (Storage.IsPending())
    {
        Storage.ClearPending();
        Storage.LoadBitmap();
    }
    m_RenderRecord.flags |= RenderRecord::FLAG_CONTENT_CHANGED;
    REN_FramePacer::GetInstance().Pacer_MarkChanged();
}

int32_t USI_Node_Bitmap::Validate(int32_t flag)
{
    USI_Node_Primitive::Validate(flag);
    if (MOS_FileName_Exists(FileName, 0)) return 1;
    return ConsistencyResult(USI_QuotedMessage("Bitmap ", FileName.FileName_GetFullName(), " not found."));
}

USI_Node* USI_Node_Bitmap::Clone()
{
    // The callback does not set the clone's ActiveStorage, so the clone needs CreateResources
    // before it can draw from its storage or report an extent.
    return USI_CloneNode<USI_Node_Primitive>(this, [this](USI_Node_Bitmap* bitmap)
    {
        // The full name is built when it is asked for: the resources compare the parts.
        bitmap->FileName.FileName_AssignParts(FileName);
        bitmap->BitPerPixel = BitPerPixel;
        // Its resources then find the file loaded, unless its name is changed before.
        if (ActiveStorage == &Storage) bitmap->Storage.TakeSharedFile(Storage);
    });
}

void USI_Node_Bitmap::SetSourcePicture(const PIG_Bitmap32* picture)
{
    // The empty name is what sends the next CreateResources to the Source fields; until that call
    // the storage keeps what it had.
    FileName = MOS_FileName();
    SourceBitmap = picture;
    SourceRegions = nullptr;
    SourceSize = picture ? picture->Bitmap_GetSize() : PIG_Point{0, 0};
    SourceOrigin = PIG_Point::GetStaticUndefined();
    SourceFlag = 0;
}

void USI_Node_Bitmap::ReleaseResources()
{
    // ActiveStorage stays set, so PickNode and GetExtent go on asking the storage for its size.
    Storage.ReleaseBitmap();
}

USI_Node* USI_Node_Bitmap::PickNode(const MAT_Vector3& point, uint32_t flags)
{
    if (!ActiveStorage) return nullptr;
    // Nonzero flags pick the node even when its own hit test is switched off.
    if (!flags && !PerformHitTest) return nullptr;
    const PIG_Point size = Storage.GetPictureSize();
    const float w = float(size.x), h = float(size.y);
    // Both sides are doubled to avoid halving the size. With w = 64, x = 32 gives 64 - 64 = 0 and
    // hits, x = 33 gives 2 and misses. The point is compared as it comes, so it must be in the
    // node's own space.
    const bool hit = -w - 2 * point.x <= USI_Device::kEpsilon && 2 * point.x - w <= USI_Device::kEpsilon &&
                     -h - 2 * point.y <= USI_Device::kEpsilon && 2 * point.y - h <= USI_Device::kEpsilon;
    return hit ? this : nullptr;
}

int32_t USI_Node_Bitmap::GetExtent(MAT_Vector2& offset, MAT_Vector2& size)
{
    if (!ActiveStorage)
    {
        offset = {0.0f, 0.0f};
        size = {0.0f, 0.0f};
        return 0;
    }
    const PIG_Point picture = Storage.GetPictureSize();
    // Halved as a float, so an odd size keeps its fraction: width 5 gives -2.5.
    offset = {float(-picture.x) / 2, float(-picture.y) / 2};
    size = {float(picture.x), float(picture.y)};
    return 1;
}

void USI_Node_Bitmap::RTI_Serialize(RTI_Archive& archive)
{
    USI_Node_Primitive::RTI_Serialize(archive);
    archive.Archive_SerializeFileName(FileName);
    archive.Archive_SerializeInt(&BitPerPixel);
}

// ---- scalable bitmap ----

void USI_Node_ScalableBitmap::SetSize(float width, float height)
{
    // Stored first, because the layout started by the next call reads it.
    Size = {width, height};
    CreateResources(0);
}

void USI_Node_ScalableBitmap::DefineProperties(USI_PropertyList& list)
{
    USI_Node_Group::DefineProperties(list);
    list.AddProperty(u"Size", new USI_Property::PropertyVector2(&Size));
    list.AddProperty(u"GridBitmap", FileProperty(&GridBitmap, "All Files (*.*)"));
}

void USI_Node_ScalableBitmap::CreateResources(int32_t flag)
{
    // Must come before the layout: a piece without ActiveStorage reports extent 0 and would be
    // placed as if it had no size.
    USI_Node_Group::CreateResources(flag);
    LayOutPieces();
}

USI_Node_Bitmap* USI_Node_ScalableBitmap::FindPiece(int32_t index)
{
    MOS_StringT<24, 1> name;
    name.StringT_Format("%d", int(index));
    // Null both for a missing piece and for a node of that name that is no bitmap.
    return USI_Node_Bitmap::DynamicCast(FindNodeByName(name));
}

void USI_Node_ScalableBitmap::LayOutPieces()
{
    const float W = Size.x, H = Size.y;
    auto extent = [](USI_Node_Bitmap* piece)
    {
        MAT_Vector2 offset, size;
        piece->GetExtent(offset, size);
        return size;
    };
    // A piece without length gets scale 0 instead of a division by zero.
    auto stretch = [](float room, float length)
    { return std::fabs(length) <= USI_Device::kEpsilon ? 0.0f : room / length; };
    // The pieces first, first + step and first + 2 * step: the ends at the edges of the length, the
    // middle stretched between them.
    auto layOutLine =
        [&](int32_t first, int32_t step, float length, float MAT_Vector2::*along, float MAT_Vector3::*axis)
    {
        // With length 100, a = 10 and b = 20, the start goes to 5 - 50 = -45, the end to 50 - 10 =
        // 40 and the middle to -45 + 40 = -5. A middle piece 10 long must fill 70, so its scale is
        // 7. Extents ignore the scale, so a repeated layout does not add up. A missing piece ends
        // the line there, and pieces already placed keep their new positions.
        USI_Node_Bitmap* start = FindPiece(first);
        if (!start) return;
        const float a = extent(start).*along;
        start->m_Position.*axis = a / 2 - length / 2;
        USI_Node_Bitmap* end = FindPiece(first + 2 * step);
        if (!end) return;
        const float b = extent(end).*along;
        end->m_Position.*axis = length / 2 - b / 2;
        USI_Node_Bitmap* middle = FindPiece(first + step);
        if (!middle) return;
        middle->m_Position.*axis = (a / 2 - length / 2) + (length / 2 - b / 2);
        middle->m_Scale.*axis = stretch(length - a - b, extent(middle).*along);
    };
    // Columns set only y (pieces 0, 3, 6 for c = 0), rows only x (3, 4, 5 for r = 1). Piece 4 is
    // the middle of both its lines and so is scaled on both axes, while corners are never scaled.
    for (int32_t c = 0; c < 3; ++c) layOutLine(c, 3, H, &MAT_Vector2::y, &MAT_Vector3::y);
    for (int32_t r = 0; r < 3; ++r) layOutLine(3 * r, 1, W, &MAT_Vector2::x, &MAT_Vector3::x);
}

USI_Node* USI_Node_ScalableBitmap::Clone()
{
    return USI_CloneNode<USI_Node_Group>(this, [this](USI_Node_ScalableBitmap* frame)
    {
        // Written directly, not through SetSize, so copying the size starts no layout.
        frame->Size = Size;
        frame->GridBitmap = GridBitmap;
    });
}

int32_t USI_Node_ScalableBitmap::GetExtent(MAT_Vector2& offset, MAT_Vector2& size)
{
    MAT_Vector2 o{0.0f, 0.0f}, least{FLT_MAX, FLT_MAX};
    // The loop below uses the entries without a null check, so the list is compacted first.
    CompactChildren();
    for (USI_Node* child : m_Children)
    {
        MAT_Vector2 childSize;
        child->GetExtent(o, childSize);
        // Moves the child's offset into the frame's space: a corner 10 wide at x = -45 gives -5 -
        // 45 = -50, the left edge of a frame 100 wide. The child's scale is not applied.
        o.x += child->m_Position.x;
        o.y += child->m_Position.y;
        least = {std::min(least.x, o.x), std::min(least.y, o.y)};
    }
    offset = least;
    size = Size;
    return 1;
}

void USI_Node_ScalableBitmap::RTI_Serialize(RTI_Archive& archive)
{
    USI_Node_Group::RTI_Serialize(archive);
    archive.Archive_Serialize8(&Size);
    archive.Archive_SerializeFileName(GridBitmap);
}
