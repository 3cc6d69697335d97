// The UI renderer: draws UI trees in tree order through the render engine. Groups and primitives
// push their local transform and colour on its state stack; primitives hand it a bitmap record,
// drawn as a quad centred on the node's origin, and it can record what it drew so that the caller
// tells whether the picture changed. It also makes the GPU bitmaps of the nodes and uploads their
// pixels. Without a render device it draws and uploads nothing. Main thread only.
#pragma once

#include "base/mat_coordinate_system.h"
#include "base/mat_vector.h"
#include "base/mos_file_name.h"
#include "picture/pig_bitmap.h"
#include "render/dre_bitmap.h"
#include "render/material/dob_transformation.h"
#include "runtime/rtti_node.h"
#include "ui/con_cache.h"
#include "ui/usi_node.h"

#include <cstdint>
#include <memory>
#include <vector>

class USI_Handler;

class USI_Renderer
{
public:
    // A GPU bitmap kept by a node: its size and a reference that reads null once the bitmap dies.
    struct BitmapRef
    {
        BitmapRef() = default;
        BitmapRef(PIG_Point size, DRE_Bitmap* bitmap) : size(size) { this->bitmap.Reference_Assign(bitmap); }
        BitmapRef(const BitmapRef& other) : size(other.size) { bitmap.Reference_Assign(other.bitmap.Get()); }
        BitmapRef& operator=(const BitmapRef& other)
        {
            size = other.size;
            bitmap.Reference_Assign(other.bitmap.Get());
            return *this;
        }

        PIG_Point size{0, 0};
        RTTI_Reference<DRE_Bitmap> bitmap;
    };

    // The transform (node space to UI pixels) and colour that draws use.
    struct State
    {
        MAT_CoordinateSystem transform;
        PIG_Color::RGBA_F32 colour;
    };

    using RecordList = std::vector<USI_Node::RenderRecord>;

    // The pixel formats of locked pictures.
    enum PIXEL_FORMAT : int32_t
    {
        PIXEL_4444 = 0, // 16 bits: alpha in the top four
        PIXEL_8888 = 1, // 32 bits: blue, green, red, alpha
    };
    struct Picture
    {
        PIXEL_FORMAT format = PIXEL_4444;
        PIG_Bitmap16 pixels16;
        PIG_Bitmap32 pixels32;
    };

    USI_Renderer();
    USI_Renderer(const USI_Renderer&) = delete;
    USI_Renderer& operator=(const USI_Renderer&) = delete;
    virtual ~USI_Renderer();

    // Gives back what the renderer keeps on the render device (the locked pictures).
    virtual void Renderer_ReleaseDeviceResources();
    // The back buffer's size: the frame set-up with that size.
    virtual void Renderer_SetScreenSize(PIG_Point size);

    // Before the UI of a frame: target and screen size (zero without a render device), identity
    // transform moved by half a pixel, white, and the UI projection with the device's pixel correction.
    void BeginFrame(PIG_Point size);
    // Draws the handler's root window; with a record list (emptied first) drawn primitives append
    // their render records; with draw 0 nothing is drawn and the nodes' records stay as they were.
    void RenderTree(USI_Handler* handler, int32_t passNumber, int32_t passFlag, int32_t drawEnabled,
                    RecordList* records);
    // As RenderTree for one node of the handler's root window alone, under its ancestors' transforms
    // and colours; nothing when an ancestor is hidden or the node is not in the window.
    void RenderSubtree(USI_Handler* handler, USI_Node* node, int32_t passNumber, int32_t passFlag,
                       int32_t drawEnabled, RecordList* records);
    // Saves the state, then applies the local transform first and multiplies the colour (each
    // component at least 0).
    void PushState(const MAT_CoordinateSystem& local, const PIG_Color::RGBA_F32& colour);
    // Restores the last saved state; nothing when none is saved.
    void PopState();
    // Draws the record's bitmap for the primitive: mode goes to the engine's draw (texture
    // orientation).
    void DrawPrimitive(USI_Node* node, const BitmapRef& record, int32_t mode);
    // Between these two (they nest), primitives whose bitmaps the engine can draw together are kept
    // and drawn in their order with as few draws as it can: at the last EndBatch, and before any
    // primitive that cannot join. The picture is the one that drawing each at once gives.
    void BeginBatch();
    void EndBatch();

    // With a render device, the bitmap of the file's full name (found or made) with the size;
    // without one an empty record of size (0, 0).
    BitmapRef LoadBitmapRef(PIG_Point size, const MOS_FileName& file);
    void ReleaseBitmapRef(BitmapRef& record);
    // The converting upload of 16-bit 4:4:4:4 pixels and the copying upload of 32-bit pixels;
    // option A turns the rows over, option B takes the picture as opaque. Nothing for an empty record.
    void UploadBitmap(BitmapRef& record, const PIG_Bitmap16& picture,
                      const std::vector<PIG_Rectangle>* regions, int32_t optionA, int32_t optionB,
                      PIG_Point origin);
    void UploadBitmapDirect(BitmapRef& record, const PIG_Bitmap32& picture,
                            const std::vector<PIG_Rectangle>* regions, int32_t optionA, int32_t optionB,
                            PIG_Point origin);
    // The upload's options byte: 16 for option A, 128 for option B.
    static uint32_t GetUploadOptions(int32_t optionA, int32_t optionB);
    // A picture of the record's size in the format, kept until the unlock; null without a GPU bitmap.
    Picture* LockBitmap(const BitmapRef& record, PIXEL_FORMAT format);
    // Uploads the locked picture (the rectangles, all of it without a list) and drops it.
    void UnlockBitmap(const BitmapRef& record, const std::vector<PIG_Rectangle>* rectangles);

    // A screen pixel in UI coordinates; an axis whose screen size times scale is 0 keeps the pixel.
    MAT_Vector2 ScreenToUI(PIG_Point point) const;
    const MAT_Matrix4& GetProjectionMatrix() const
    {
        return m_Transformation.Transformation_GetProjectionMatrix();
    }
    const State& GetState() const { return m_State; }
    int32_t GetStackDepth() const { return int32_t(m_Stack.size()); }

    int32_t m_PassNumber = -1;
    int32_t m_PassFlag = 0;
    int32_t m_DrawEnabled = 1;
    RecordList* m_RecordList = nullptr; // not owned
    // A record list that collecting walks reuse, so that they allocate nothing once it has grown.
    RecordList m_ScratchRecords;
    RecordList m_LiftedRecords;
    // A node that the walks leave out with its subtree (a window's lifted part); null: none.
    const USI_Node* m_LeftOut = nullptr;
    State m_State;
    PIG_Point m_TargetSize{0, 0};
    PIG_Point m_ScreenSize{0, 0};
    MAT_Vector2 m_Offset{0.0f, 0.0f};
    float m_Scale = 1.0f;
    float m_CameraDistance = 0.1f;
    float m_NearPlane = 0.1f;
    float m_FarPlane = 10000.0f;
    DOB_Transformation m_Transformation;
    // The videos shared by the video nodes; emptied first when the renderer goes.
    CON_Cache m_VideoCache;

private:
    struct Locked
    {
        RTTI_Reference<DRE_Bitmap> bitmap;
        Picture picture;
    };

    // Draws the kept primitives, each alone where the engine cannot draw them together.
    void FlushBatch();

    // Room for 64 states is kept; deeper trees grow it.
    std::vector<State> m_Stack;
    int32_t m_BatchDepth = 0;
    // The kept primitives, and the place of each for a draw of its own.
    std::vector<DRE_BitmapQuad> m_Batch;
    std::vector<MAT_CoordinateSystem> m_BatchPlaces;
    std::vector<std::unique_ptr<Locked>> m_Locked;
};
