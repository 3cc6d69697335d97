/*
 * Turns a walk over a node tree into quads on the render device. BeginFrame sets the projection
 * and the base state, so it has to run before a walk; RenderTree or RenderSubtree then stores the
 * pass values in members and starts the nodes' Render. During the walk PushState and PopState keep
 * the current transform and colour, and DrawPrimitive combines them with a bitmap record to
 * compare, keep or draw the quad. Kept quads wait in the batch until FlushBatch draws them in
 * order. Apart from the walks, LockBitmap hands out a picture in memory and UnlockBitmap uploads
 * it.
 */
#include "ui/usi_renderer.h"

#include "render/dre_device.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr size_t kReservedStates = 64;

// The upper bound is FLT_MAX and not 1, so colours brighter than white pass through; a product
// that overflows to infinity comes back as a finite number.
float ClampColour(float value)
{
    return std::clamp(value, 0.0f, FLT_MAX);
}

// Whether every axis component is +0 or a normal number: the product with identity axes then
// gives them back bit for bit (x * 1 + y * 0 + z * 0 is x; -0 would come back +0, and infinities,
// NaN and subnormal numbers are left to the product).
bool RendererAxesArePlain(const MAT_Matrix3& axes)
{
    // Four components at a time and the last alone, without branches: the exponent of a normal
    // number less the smallest one lies below the span of normal exponents; +0 is the one other
    // plain value.
    using U32x4 = uint32_t __attribute__((vector_size(16)));
    // The components are copied as raw bits, since -0 equals +0 in a float comparison and could
    // not be told apart.
    U32x4 low, high;
    uint32_t last;
    static_assert(sizeof low + sizeof high + sizeof last == sizeof axes);
    std::memcpy(&low, &axes, sizeof low);
    std::memcpy(&high, reinterpret_cast<const char*>(&axes) + sizeof low, sizeof high);
    std::memcpy(&last, reinterpret_cast<const char*>(&axes) + 2 * sizeof low, sizeof last);
    // 1.0 has the exponent bits 0x3f800000; less 0x00800000 that is 0x3f000000, below the limit.
    // Infinity and NaN give exactly 0x7f000000 and fail. Zeros and subnormal numbers wrap round to
    // 0xff800000 and fail too, and the test for b == 0 lets only +0 back in.
    auto plain = [](U32x4 b) { return ((b & 0x7f800000u) - 0x00800000u < 0x7f000000u) | (b == 0u); };
    const auto both = plain(low) & plain(high);
    const bool lastPlain = (last & 0x7f800000u) - 0x00800000u < 0x7f000000u || last == 0;
    return lastPlain && (both[0] & both[1] & both[2] & both[3]) != 0;
}

constexpr float kIdentityAxes[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
} // namespace

USI_Renderer::USI_Renderer()
{
    m_State.transform = MAT_CoordinateSystem::GetStaticIdentity();
    m_State.colour = {1.0f, 1.0f, 1.0f, 1.0f};
    m_Transformation.Transformation_Reset();
    m_Stack.reserve(kReservedStates);
}

USI_Renderer::~USI_Renderer()
{
    // Done in the body, while the renderer's other members still exist; they are destroyed only
    // after it.
    m_VideoCache.Clear();
}

void USI_Renderer::Renderer_ReleaseDeviceResources()
{
    // Pictures handed out by LockBitmap die here. An UnlockBitmap that follows finds no entry and
    // uploads nothing.
    m_Locked.clear();
}

void USI_Renderer::Renderer_SetScreenSize(PIG_Point size)
{
    BeginFrame(size);
}

// The state stack is not emptied here, so pushes and pops must be balanced by the time a frame
// starts; a leftover entry would bring back an older state at the next extra pop.
void USI_Renderer::BeginFrame(PIG_Point size)
{
    DRE_Device* device = DRE_Device::GetStaticDevice();
    m_TargetSize = m_ScreenSize = device ? size : PIG_Point::GetStaticZero();
    m_Scale = 1.0f;
    m_State.transform = MAT_CoordinateSystem::GetStaticIdentity();
    m_State.colour = {1.0f, 1.0f, 1.0f, 1.0f};
    m_Offset = {0.0f, 0.0f};
    // A node pushed with plain axes at (10, 20) thus ends up at (10.5, 20.5).
    m_State.transform.origin = {m_Offset.x + 0.5f, m_Offset.y + 0.5f, 0.0f};
    MAT_Vector2 correction = {0.0f, 0.0f};
    // Without a device, or with one of another type, the correction stays zero.
    if (device && (device->Device_IsType(2) || device->Device_IsType(3)))
        correction = {0.5f, 0.5f};
    else if (device && device->Device_IsType(1))
        correction = {-0.5f, -0.5f};
    m_Transformation.Transformation_SetPixelPerspective(m_TargetSize.x, m_TargetSize.y, m_NearPlane,
                                                        m_FarPlane, m_CameraDistance, correction);
}

void USI_Renderer::RenderTree(USI_Handler* handler, int32_t passNumber, int32_t passFlag, int32_t drawEnabled,
                              RecordList* records)
{
    USI_Node_Window* root = handler ? handler->rootWindow.Get() : nullptr;
    if (!root) return;
    m_PassNumber = passNumber;
    m_PassFlag = passFlag;
    m_DrawEnabled = drawEnabled;
    if (records) records->clear();
    m_RecordList = records;
    root->Render();
    // A batch left open by a walk cut short draws with its tree and closes.
    FlushBatch();
    m_BatchDepth = 0;
    m_RecordList = nullptr; // the caller's list is not kept beyond the walk
}

void USI_Renderer::RenderSubtree(USI_Handler* handler, USI_Node* node, int32_t passNumber, int32_t passFlag,
                                 int32_t drawEnabled, RecordList* records)
{
    // Emptied before the checks, so a caller gets an empty list when the node cannot be shown.
    if (records) records->clear();
    USI_Node_Window* root = handler ? handler->rootWindow.Get() : nullptr;
    if (!root || !node) return;
    // Collects the ancestors from the inside out, the root last: for root > A > B > node it holds
    // B, A, root. It is empty when the node is the root itself, and a null parent met before the
    // root means that the node belongs elsewhere.
    std::vector<USI_Node_Group*> chain;
    for (USI_Node* at = node; at != root; at = at->m_Parent)
        if (!at->m_Parent) return;
        else chain.push_back(at->m_Parent);
    // Tested before any member changes, so leaving here needs no clean-up. Only the ancestors are
    // tested, not the node itself.
    for (USI_Node_Group* group : chain)
    {
        const USI_Node_Window* window = USI_Node_Window::DynamicCast(group);
        if (group->IsInvisible() || (window && window->state == USI_Node_Window::STATE_HIDDEN)) return;
    }
    m_PassNumber = passNumber;
    m_PassFlag = passFlag;
    m_DrawEnabled = drawEnabled;
    m_RecordList = records;
    const size_t depth = m_Stack.size();
    // Pushed in reverse, outermost first, because each local transform and colour applies on top
    // of those already in the state.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->PushLocalState(*this);
    // The Render of a root above the node does not run here, so its batching choice is applied
    // around the node instead.
    if (root->BatchDraws) BeginBatch();
    node->Render();
    if (root->BatchDraws) EndBatch();
    FlushBatch();
    m_BatchDepth = 0;
    while (m_Stack.size() > depth) PopState();
    m_RecordList = nullptr;
}

void USI_Renderer::PushState(const MAT_CoordinateSystem& local, const PIG_Color::RGBA_F32& colour)
{
    m_Stack.push_back(m_State);
    // Most nodes are only moved: under plain axes the product keeps the axes and moves the origin
    // as its row-by-row definition does.
    MAT_CoordinateSystem& t = m_State.transform;
    static_assert(sizeof kIdentityAxes == sizeof local.axes);
    // The comparison is by bytes, so local axes with a -0 take the full product even though they
    // equal the identity in value.
    if (std::memcmp(&local.axes, kIdentityAxes, sizeof local.axes) == 0 && RendererAxesArePlain(t.axes))
        t.origin = t.CoordinateSystem_Transform(local.origin);
    else
        t = t.CoordinateSystem_Multiply(local);
    PIG_Color::RGBA_F32& c = m_State.colour;
    c = {ClampColour(c.r * colour.r), ClampColour(c.g * colour.g), ClampColour(c.b * colour.b),
         ClampColour(c.a * colour.a)};
}

void USI_Renderer::PopState()
{
    if (m_Stack.empty()) return;
    m_State = m_Stack.back();
    m_Stack.pop_back();
}

void USI_Renderer::DrawPrimitive(USI_Node* node, const BitmapRef& record, int32_t mode)
{
    // A primitive stopped by these first tests is neither drawn nor recorded, so one that fades
    // out entirely drops from the record list.
    DRE_Bitmap* bitmap = record.bitmap.Get();
    if (!node || std::fabs(m_State.colour.a) <= MAT_kZero || !bitmap || !DRE_Device::GetStaticDevice())
        return;
    const float w = float(record.size.x), h = float(record.size.y);
    // Both sides must be near zero: a record of 100 by 0 still goes on and is recorded.
    if (std::fabs(w) <= MAT_kZero && std::fabs(h) <= MAT_kZero) return;
    // Has to precede the comparison and the quad below, which read the matrices that follow from
    // this place.
    m_Transformation.Transformation_SetModelCoordinateSystem(m_State.transform);
    const MAT_Vector3 corners[4] = {
        {-w / 2, -h / 2, 0.0f}, {-w / 2, h / 2, 0.0f}, {w / 2, h / 2, 0.0f}, {w / 2, -h / 2, 0.0f}};
    // A pass flag with bit 0 set turns the bit on for every primitive of the walk; otherwise the
    // node's own option decides.
    const int32_t flag = m_PassFlag | int32_t(node->m_RenderOptions & 1u);
    if (m_RecordList)
    {
        // The list gets its copy of the new record before the old one is put back. A walk without
        // drawing therefore leaves the node's record as it was for the next comparison.
        const USI_Node::RenderRecord saved = node->m_RenderRecord;
        USI_Node::RenderRecord& r = node->m_RenderRecord;
        if (node->CompareRenderRecord(m_PassNumber, flag, m_State.colour, corners,
                                      m_Transformation.Transformation_GetModelToPixelMatrix()))
            r.flags |= USI_Node::RenderRecord::FLAG_UNCHANGED;
        else
            r.flags &= ~uint32_t(USI_Node::RenderRecord::FLAG_UNCHANGED);
        m_RecordList->push_back(r);
        if (!m_DrawEnabled) r = saved;
    }
    if (!m_DrawEnabled) return;
    const MAT_Vector4 colour = {m_State.colour.r, m_State.colour.g, m_State.colour.b, m_State.colour.a};
    // A vignette (w above 0) has its own draw call and cannot join.
    if (m_BatchDepth > 0 && node->m_DrawVector.w <= 0.0f && bitmap->Bitmap_CanDrawInBatch())
    {
        DRE_BitmapQuad quad;
        quad.bitmap = bitmap;
        // Taken now, because the next primitive gives the shared transformation another place. The
        // bitmap is used again at the flush and must live until then.
        quad.modelToClip = m_Transformation.Transformation_GetModelToClipMatrix();
        quad.width = w;
        quad.height = h;
        quad.flip = mode;
        quad.colour = colour;
        quad.alphaTest = flag;
        quad.contrast = node->m_DrawTint.w;
        quad.contrastReference = {node->m_DrawTint.x, node->m_DrawTint.y, node->m_DrawTint.z};
        m_Batch.push_back(quad);
        m_BatchPlaces.push_back(m_State.transform);
        return;
    }
    // Quads kept earlier lie beneath this one, so they have to reach the device first.
    FlushBatch();
    if (node->m_DrawVector.w > 0.0f)
        bitmap->Bitmap_DrawVignette(&m_Transformation, w, h, node->m_DrawVector);
    else
        bitmap->Bitmap_Draw(&m_Transformation, w, h, mode, colour, flag, node->m_DrawTint.w,
                            {node->m_DrawTint.x, node->m_DrawTint.y, node->m_DrawTint.z});
}

void USI_Renderer::BeginBatch()
{
    ++m_BatchDepth;
}

void USI_Renderer::EndBatch()
{
    // Only the outermost end flushes: depths 1, 2, 1, 0 draw once, at 0. An end without a begin
    // leaves the depth at 0 instead of making it negative.
    if (m_BatchDepth > 0 && --m_BatchDepth == 0) FlushBatch();
}

void USI_Renderer::FlushBatch()
{
    if (m_Batch.empty()) return;
    // The first quad's bitmap draws the whole batch. When it reports failure, every quad is drawn
    // again from the start, so a failed call must not have drawn any of them.
    if (!m_Batch.front().bitmap->Bitmap_DrawBatch(m_Batch.data(), int32_t(m_Batch.size())))
    {
        // The place of the transformation is restored after: the primitive being drawn set it.
        const MAT_CoordinateSystem current = m_Transformation.Transformation_GetModelCoordinateSystem();
        for (size_t i = 0; i < m_Batch.size(); ++i)
        {
            const DRE_BitmapQuad& q = m_Batch[i];
            m_Transformation.Transformation_SetModelCoordinateSystem(m_BatchPlaces[i]);
            q.bitmap->Bitmap_Draw(&m_Transformation, q.width, q.height, q.flip, q.colour, q.alphaTest,
                                  q.contrast, q.contrastReference);
        }
        m_Transformation.Transformation_SetModelCoordinateSystem(current);
    }
    // Both lists are emptied together, since index i in one belongs to index i in the other.
    m_Batch.clear();
    m_BatchPlaces.clear();
}

USI_Renderer::BitmapRef USI_Renderer::LoadBitmapRef(PIG_Point size, const MOS_FileName& file)
{
    DRE_Device* device = DRE_Device::GetStaticDevice();
    DRE_ResourceManager* manager = device ? device->Device_GetResourceManager() : nullptr;
    if (!manager) return BitmapRef();
    DRE_Bitmap* bitmap = manager->ResourceManager_GetBitmap(file.FileName_GetFullName(), 2);
    // The size is the caller's, not the file's; DrawPrimitive scales the quad to it.
    return bitmap ? BitmapRef(size, bitmap) : BitmapRef();
}

void USI_Renderer::ReleaseBitmapRef(BitmapRef& record)
{
    if (record.bitmap.Get()) record.bitmap.Reference_Release();
    record.size = {0, 0};
}

// The two options are separate bits: both together give 16 + 128 = 144.
uint32_t USI_Renderer::GetUploadOptions(int32_t optionA, int32_t optionB)
{
    return (optionA ? uint32_t(DRE_Texture::FLAG_FLIP) : 0u) |
           (optionB ? uint32_t(DRE_Texture::FLAG_OPAQUE) : 0u);
}

void USI_Renderer::UploadBitmap(BitmapRef& record, const PIG_Bitmap16& picture,
                                const std::vector<PIG_Rectangle>* regions, int32_t optionA, int32_t optionB,
                                PIG_Point origin)
{
    DRE_Bitmap* bitmap = record.bitmap.Get();
    if (!bitmap) return;
    const uint32_t options = GetUploadOptions(optionA, optionB);
    bitmap->Bitmap_SetFromBitmap16(picture, &options, regions, origin);
}

void USI_Renderer::UploadBitmapDirect(BitmapRef& record, const PIG_Bitmap32& picture,
                                      const std::vector<PIG_Rectangle>* regions, int32_t optionA,
                                      int32_t optionB, PIG_Point origin)
{
    DRE_Bitmap* bitmap = record.bitmap.Get();
    if (!bitmap) return;
    const uint32_t options = GetUploadOptions(optionA, optionB);
    bitmap->Bitmap_SetFromBitmap(picture, &options, regions, origin);
}

USI_Renderer::Picture* USI_Renderer::LockBitmap(const BitmapRef& record, PIXEL_FORMAT format)
{
    DRE_Bitmap* bitmap = record.bitmap.Get();
    if (!bitmap) return nullptr;
    // Entries whose bitmap died are dropped.
    std::erase_if(m_Locked, [](const std::unique_ptr<Locked>& l) { return !l->bitmap.Get(); });
    // There is one entry per bitmap, so locking it again before the unlock returns the same
    // Picture, set up anew for the requested format.
    Locked* locked = nullptr;
    for (const std::unique_ptr<Locked>& l : m_Locked)
        if (l->bitmap.Get() == bitmap) locked = l.get();
    if (!locked)
    {
        // Each entry is allocated on its own so that the returned pointer stays valid while the
        // list grows or loses other entries.
        m_Locked.push_back(std::make_unique<Locked>());
        locked = m_Locked.back().get();
        locked->bitmap.Reference_Assign(bitmap);
    }
    Picture& picture = locked->picture;
    picture.format = format;
    if (format == PIXEL_4444)
    {
        picture.pixels32.Bitmap_ReleasePixels();
        picture.pixels16.Reconstruct(record.size.x, record.size.y);
    }
    else
    {
        picture.pixels16.Bitmap_ReleasePixels();
        picture.pixels32.Reconstruct(record.size.x, record.size.y);
    }
    return &picture;
}

void USI_Renderer::UnlockBitmap(const BitmapRef& record, const std::vector<PIG_Rectangle>* rectangles)
{
    DRE_Bitmap* bitmap = record.bitmap.Get();
    if (!bitmap) return;
    for (auto at = m_Locked.begin(); at != m_Locked.end(); ++at)
    {
        if ((*at)->bitmap.Get() != bitmap) continue;
        // Moved out first so that the picture outlives its list entry during the upload. It is
        // freed on return, which ends the life of the pointer that LockBitmap gave.
        const std::unique_ptr<Locked> locked = std::move(*at);
        m_Locked.erase(at);
        // The uploads take a record they may change, hence a copy of the constant one; it refers
        // to the same bitmap.
        BitmapRef target(record);
        if (locked->picture.format == PIXEL_4444)
            UploadBitmap(target, locked->picture.pixels16, rectangles, 0, 0, PIG_Point::GetStaticUndefined());
        else
            UploadBitmapDirect(target, locked->picture.pixels32, rectangles, 0, 0,
                               PIG_Point::GetStaticUndefined());
        return;
    }
}

MAT_Vector2 USI_Renderer::ScreenToUI(PIG_Point point) const
{
    // With a target and screen width of 1000, scale 2 and offset 10, pixel 200 gives 1000 * 200 /
    // 2000 - 10 / 2 = 95. A scale of 0 makes dx and dy 0, so the division by the scale is not
    // reached.
    const float dx = float(m_ScreenSize.x) * m_Scale, dy = float(m_ScreenSize.y) * m_Scale;
    const float px = float(point.x), py = float(point.y);
    return {dx == 0.0f ? px : float(m_TargetSize.x) * px / dx - m_Offset.x / m_Scale,
            dy == 0.0f ? py : float(m_TargetSize.y) * py / dy - m_Offset.y / m_Scale};
}
