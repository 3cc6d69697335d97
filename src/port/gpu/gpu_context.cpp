// The immediate context: keeps the bound pipeline state and hands it to OpenGL at each draw,
// changing only what differs from what OpenGL already has.
#include "port/gpu/gpu_internal.h"

#include <algorithm>
#include <cstring>

namespace port::gpu
{

namespace
{

// Makes ref hold object with a reference of its own, so the caller keeps and still releases the
// one it has. Null empties ref. Giving the object already held changes no count.
template <class T> void Assign(Ref<T>& ref, T* object)
{
    if (ref.get() == object) return;
    if (object) object->AddRef();
    *ref.put() = object;
}

// Only the factors with a case are told apart; Blend::One and every value without a case become
// GL_ONE.
GLenum BlendToGl(Blend b)
{
    switch (b)
    {
    case Blend::Zero:
        return GL_ZERO;
    case Blend::SrcAlpha:
        return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    default:
        return GL_ONE;
    }
}

// The saturating operations map to GL_INCR and GL_DECR, which clamp, and the plain ones to the
// wrapping forms. In an 8-bit stencil, 255 stays 255 under IncrSat and becomes 0 under Incr. A
// value without a case keeps the stencil.
GLenum StencilOpToGl(StencilOp op)
{
    switch (op)
    {
    case StencilOp::Zero:
        return GL_ZERO;
    case StencilOp::Replace:
        return GL_REPLACE;
    case StencilOp::IncrSat:
        return GL_INCR;
    case StencilOp::DecrSat:
        return GL_DECR;
    case StencilOp::Invert:
        return GL_INVERT;
    case StencilOp::Incr:
        return GL_INCR_WRAP;
    case StencilOp::Decr:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

// OpenGL's own values, as last set; -1 is unknown.
struct GlState
{
    // The switches hold 0 or 1 and the others the value last sent, so the starting -1 makes the
    // first use of each reach OpenGL.
    GLint cull = -1, cullFace = -1, frontFace = -1, polygonMode = -1, depthClamp = -1, polygonOffset = -1;
    GLint depthTest = -1, depthMask = -1, depthFunc = -1, stencilTest = -1, stencilMask = -1;
    GLint blend = -1, blendFuncs = -1, colorMask = -1, sampleMaskOn = -1, alphaToCoverage = -1, scissor = -1;
    float blendColor[4] = {-1, -1, -1, -1};
};

// Calls set with value only when the mirror differs. This holds as long as every change to that
// OpenGL value also goes through its mirror; a direct call elsewhere would make a later, needed
// change be skipped.
template <class F> void Change(GLint& mirror, GLint value, F set)
{
    if (mirror == value) return;
    mirror = value;
    set(value);
}

// The same for an Enable/Disable switch. The mirror takes 0 or 1, so an unknown -1 matches neither
// and the first call is sent whichever way it goes.
void Toggle(GLint& mirror, GLenum cap, bool on)
{
    if (mirror == GLint(on)) return;
    mirror = GLint(on);
    on ? gl::Enable(cap) : gl::Disable(cap);
}

// Used by Apply and Draw in place of a state object that is null, so unbinding a state means going
// back to these values.
const RasterizerDesc kDefaultRasterizer{};
const DepthStencilDesc kDefaultDepthStencil{};
const BlendDesc kDefaultBlend{};

} // namespace

// Holds two pictures of the pipeline: what the caller has bound, and what OpenGL was last given.
// The setters write the first and raise a dirty flag where there is one; Apply compares the two
// and sends the difference. The Refs keep bound objects alive until they are replaced or the state
// is dropped.
struct DeviceContext::State
{
    Ref<InputLayout> layout;
    Ref<Buffer> vertexBuffer;
    uint32_t stride = 0, vertexOffset = 0;
    Ref<Buffer> indexBuffer;
    Format indexFormat = Format::R32_UINT;
    uint32_t indexOffset = 0;
    PrimitiveTopology topology = PrimitiveTopology::Undefined;
    Ref<VertexShader> vertexShader;
    Ref<PixelShader> pixelShader;
    // The first index is the stage, 0 for vertex and 1 for pixel, as in glConstants below.
    Ref<Buffer> constants[2][kConstantSlots];
    Ref<ShaderResourceView> views[kTextureSlots];
    Ref<SamplerState> samplers[kSamplerSlots];
    Ref<RasterizerState> rasterizer;
    Ref<DepthStencilState> depthStencil;
    uint32_t stencilRef = 0;
    Ref<BlendState> blend;
    // The same four ones that OMSetBlendState puts in for a null factor.
    float blendFactor[4] = {1, 1, 1, 1};
    uint32_t sampleMask = 0xFFFFFFFF;
    Viewport viewport;
    uint32_t viewportCount = 0;
    Ref<RenderTargetView> target;
    Ref<DepthStencilView> depth;
    // The draw rectangles and their textures, by their OpenGL names (0: none), and the one that
    // OpenGL's scissor box holds now (-1: none).
    struct Cut
    {
        uint32_t texture = 0;
        Rect rect;
        Texture2D* target = nullptr; // not referenced; valid while texture names it
        Ref<Texture2D> border;       // a multisampled target's pixels around the rectangle
    };
    // One entry per texture with a draw rectangle; SetDrawRect fills and frees them, and CutTo
    // looks them up by OpenGL name.
    Cut cuts[kDrawRects];
    int cutApplied = -1;

    // What OpenGL has now.
    bool framebufferDirty = true, viewportDirty = true, inputDirty = true, constantsDirty = true;
    // All flags start raised, so the first draw sends the complete state whatever OpenGL began
    // with.
    bool rasterizerDirty = true, depthDirty = true, blendDirty = true;
    GLuint glFramebuffer = 0;
    GLuint glProgram[2] = {0, 0};
    GLuint glVertexArray = 0;
    GLuint glConstants[2][kConstantSlots] = {};
    // Indexed by texture unit. ForgetTexture writes ~0u here to force a new bind.
    GLuint glTexture[kTextureSlots] = {};
    // Sized by texture units, not sampler slots: OpenGL binds a sampler to a unit, and two units
    // may use the sampler of one slot.
    GLuint glSampler[kTextureSlots] = {};
    GlState gl;
};

// Calls OpenGL at once, so a context must be current when the object is made.
DeviceContext::DeviceContext(Device* device) : device_(device), state_(std::make_unique<State>())
{
    gl::Enable(GL_PROGRAM_POINT_SIZE);
    // OpenGL starts with dithering enabled, which may alter colours written to targets of low
    // precision.
    gl::Disable(GL_DITHER);
}

// Defined here because destroying the unique_ptr needs the complete State, which only this source
// file has.
DeviceContext::~DeviceContext() = default;

// The context has no count of its own: a reference to it is a reference to the device, and the
// number returned is the device's.
uint32_t DeviceContext::AddRef()
{
    return device_->AddRef();
}

uint32_t DeviceContext::Release()
{
    return device_->Release();
}

// The vertex array is looked up from the layout together with the buffers, so a new layout means a
// new lookup in Apply.
void DeviceContext::IASetInputLayout(InputLayout* layout)
{
    if (state_->layout.get() == layout) return;
    Assign(state_->layout, layout);
    state_->inputDirty = true;
}

// Reads the first element of all three arrays, so they must not be null when startSlot is 0 and
// count is above 0; buffers[0] itself may be null. Streams after the first are ignored.
void DeviceContext::IASetVertexBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers,
                                       const uint32_t* strides, const uint32_t* offsets)
{
    if (startSlot != 0 || count == 0) return; // one stream is all the layouts use
    State& s = *state_;
    if (s.vertexBuffer.get() == buffers[0] && s.stride == strides[0] && s.vertexOffset == offsets[0]) return;
    Assign(s.vertexBuffer, buffers[0]);
    s.stride = strides[0];
    s.vertexOffset = offsets[0];
    s.inputDirty = true;
}

// The offset is in bytes and goes into the index address that Draw computes, not into the vertex
// array. The format also matters only to Draw, for the index size.
void DeviceContext::IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset)
{
    State& s = *state_;
    if (s.indexBuffer.get() == buffer && s.indexFormat == format && s.indexOffset == offset) return;
    Assign(s.indexBuffer, buffer);
    s.indexFormat = format;
    s.indexOffset = offset;
    s.inputDirty = true;
}

// Needs no dirty flag, as Draw reads it directly; anything but a triangle list makes Draw return
// without drawing.
void DeviceContext::IASetPrimitiveTopology(PrimitiveTopology topology)
{
    state_->topology = topology;
}

// No flag here or in PSSetShader: Apply compares the program names with those in the pipeline at
// each draw.
void DeviceContext::VSSetShader(VertexShader* shader)
{
    Assign(state_->vertexShader, shader);
}

void DeviceContext::PSSetShader(PixelShader* shader)
{
    Assign(state_->pixelShader, shader);
}

// Slots past kConstantSlots are dropped. The array must hold count entries; a null entry unbinds
// its slot. The flag goes up even when nothing changed, since Apply then compares slot by slot.
void DeviceContext::VSSetConstantBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers)
{
    for (uint32_t i = 0; i < count && startSlot + i < kConstantSlots; ++i)
        Assign(state_->constants[0][startSlot + i], buffers[i]);
    state_->constantsDirty = true;
}

void DeviceContext::PSSetConstantBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers)
{
    for (uint32_t i = 0; i < count && startSlot + i < kConstantSlots; ++i)
        Assign(state_->constants[1][startSlot + i], buffers[i]);
    state_->constantsDirty = true;
}

// A null array unbinds the whole range. No flag is raised: Apply checks the units that the pixel
// shader uses at each draw.
void DeviceContext::PSSetShaderResources(uint32_t startSlot, uint32_t count, ShaderResourceView* const* views)
{
    for (uint32_t i = 0; i < count && startSlot + i < kTextureSlots; ++i)
        Assign(state_->views[startSlot + i], views ? views[i] : nullptr);
}

// Follows the same rules as PSSetShaderResources: a null array unbinds, and slots out of range are
// dropped.
void DeviceContext::PSSetSamplers(uint32_t startSlot, uint32_t count, SamplerState* const* samplers)
{
    for (uint32_t i = 0; i < count && startSlot + i < kSamplerSlots; ++i)
        Assign(state_->samplers[startSlot + i], samplers ? samplers[i] : nullptr);
}

void DeviceContext::RSSetState(RasterizerState* state)
{
    if (state_->rasterizer.get() == state) return;
    Assign(state_->rasterizer, state);
    state_->rasterizerDirty = true;
}

// Keeps the first viewport and ignores the rest. A count of 0 changes what RSGetViewports reports,
// but the last rectangle stays and is still the one Apply sends.
void DeviceContext::RSSetViewports(uint32_t count, const Viewport* viewports)
{
    State& s = *state_;
    s.viewportCount = count ? 1 : 0;
    if (count) s.viewport = viewports[0];
    s.viewportDirty = true;
}

// With null viewports it answers how many are bound. Otherwise *count is the room in the array on
// entry and the number bound on return. With room for 4 and one bound, entry 0 is filled, entries
// 1 to 3 are zeroed and *count becomes 1.
void DeviceContext::RSGetViewports(uint32_t* count, Viewport* viewports) const
{
    const State& s = *state_;
    if (!viewports)
    {
        *count = s.viewportCount;
        return;
    }
    uint32_t n = std::min(*count, s.viewportCount);
    for (uint32_t i = 0; i < *count; ++i) viewports[i] = i < n ? s.viewport : Viewport{0, 0, 0, 0, 0, 0};
    *count = n;
}

// Uses views[0] alone as the colour target; a count of 0 or a null array leaves none. OpenGL is
// not touched here: the framebuffer is looked up at the next draw, or at a clear of a bound view,
// so several changes in between cost one bind.
void DeviceContext::OMSetRenderTargets(uint32_t count, RenderTargetView* const* views,
                                       DepthStencilView* depth)
{
    State& s = *state_;
    RenderTargetView* target = count && views ? views[0] : nullptr;
    if (s.target.get() == target && s.depth.get() == depth) return;
    // A texture bound as a target is unbound as a shader input, as Direct3D does.
    for (uint32_t u = 0; u < kTextureSlots; ++u)
        if (s.views[u] && ((target && s.views[u]->texture_ == target->texture_) ||
                           (depth && s.views[u]->texture_ == depth->texture_)))
            s.views[u].reset();
    Assign(s.target, target);
    Assign(s.depth, depth);
    // The driver takes the earlier targets' work when the targets change.
    unsubmittedTriangles_ = 0;
    s.framebufferDirty = true;
}

// Each view handed out has a reference added, which the caller must release. Entries after the
// first come back null. Either pointer may be null when the caller does not want that part.
void DeviceContext::OMGetRenderTargets(uint32_t count, RenderTargetView** views,
                                       DepthStencilView** depth) const
{
    const State& s = *state_;
    for (uint32_t i = 0; i < count && views; ++i)
    {
        views[i] = i == 0 ? s.target.get() : nullptr;
        if (views[i]) views[i]->AddRef();
    }
    if (depth)
    {
        *depth = s.depth.get();
        if (*depth) (*depth)->AddRef();
    }
}

// The reference value shares depthDirty with the state object because OpenGL takes it in the same
// call as the stencil function.
void DeviceContext::OMSetDepthStencilState(DepthStencilState* state, uint32_t stencilRef)
{
    State& s = *state_;
    if (s.depthStencil.get() == state && s.stencilRef == stencilRef) return;
    Assign(s.depthStencil, state);
    s.stencilRef = stencilRef;
    s.depthDirty = true;
}

// A null blendFactor means four ones. The factor is copied, so the caller's array need not outlive
// the call.
void DeviceContext::OMSetBlendState(BlendState* state, const float blendFactor[4], uint32_t sampleMask)
{
    State& s = *state_;
    float factor[4] = {1, 1, 1, 1};
    if (blendFactor) std::copy(blendFactor, blendFactor + 4, factor);
    if (s.blend.get() == state && s.sampleMask == sampleMask && std::equal(factor, factor + 4, s.blendFactor))
        return;
    Assign(s.blend, state);
    std::copy(factor, factor + 4, s.blendFactor);
    s.sampleMask = sampleMask;
    s.blendDirty = true;
}

// Picks the framebuffer for a clear. A bound view is cleared through the framebuffer of the
// current targets, brought up to date first, so the clear and the draws after it use the same one;
// any other view is cleared through its own.
GLuint DeviceContext::ClearFramebuffer(bool bound, GLuint own)
{
    if (!bound) return own;
    BindFramebuffer();
    return state_->glFramebuffer;
}

// Asks the device for the framebuffer of the bound pair, where either texture may be null, and
// binds it for drawing only. Clears may get here before the draw does, in which case Apply finds
// the flag already lowered.
void DeviceContext::BindFramebuffer()
{
    State& s = *state_;
    if (!s.framebufferDirty) return;
    s.glFramebuffer =
        device_->Framebuffer(s.target ? s.target->texture_ : nullptr, s.depth ? s.depth->texture_ : nullptr);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, s.glFramebuffer);
    s.framebufferDirty = false;
}

void DeviceContext::ClearRenderTargetView(RenderTargetView* view, const float color[4])
{
    if (!view || !device_->Live()) return;
    // OpenGL clears obey the colour mask, while a Direct3D clear ignores the blend state's write
    // mask. All channels are therefore opened first, and blendDirty makes the next Apply put the
    // bound state's mask back.
    Change(state_->gl.colorMask, GLint(ColorWrite::All),
           [](GLint) { gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); });
    state_->blendDirty = true;
    // CutTo does two jobs here: it sets the scissor, which the clear below obeys, and it returns
    // the rectangle to record as changed, or null for the whole texture.
    Changed(view->texture_, CutTo(view->texture_));
    gl::ClearNamedFramebufferfv(ClearFramebuffer(state_->target.get() == view, view->framebuffer_), GL_COLOR,
                                0, color);
}

namespace
{
// The strips of kDrawRectBorder pixels around a rectangle, inside a w x h texture.
constexpr int32_t kDrawRectBorder = 2;
// Calls copy(x, y, width, height) for each strip that is not empty after clipping. For {10, 10,
// 20, 20} they are {8, 8, 22, 10}, {8, 20, 22, 22}, {8, 10, 10, 20} and {20, 10, 22, 20}: the
// corners belong to the top and bottom strips, so none overlap. A rectangle starting at x = 0 has
// no left strip, as -2..0 clips to nothing.
template <class F> void ForEachBorderStrip(const Rect& r, int32_t w, int32_t h, F copy)
{
    const int32_t b = kDrawRectBorder;
    const Rect strips[4] = {{r.left - b, r.top - b, r.right + b, r.top},
                            {r.left - b, r.bottom, r.right + b, r.bottom + b},
                            {r.left - b, r.top, r.left, r.bottom},
                            {r.right, r.top, r.right + b, r.bottom}};
    for (const Rect& s : strips)
    {
        const int32_t x0 = std::max(s.left, 0), y0 = std::max(s.top, 0);
        const int32_t x1 = std::min(s.right, w), y1 = std::min(s.bottom, h);
        if (x1 > x0 && y1 > y0) copy(x0, y0, x1 - x0, y1 - y0);
    }
}
} // namespace

// Saves the pixels around a cut's rectangle into its border texture, or with restore copies them
// back. It works from cut.target and cut.rect, so callers must run it before changing either.
// Single-sampled targets and a device that is not live are left alone.
void DeviceContext::KeepBorder(int index, bool restore)
{
    State::Cut& cut = state_->cuts[index];
    Texture2D* t = cut.target;
    if (!t || t->desc_.sampleDesc.count <= 1 || !device_->Live()) return;
    if (!restore)
    {
        const Texture2DDesc& d = t->desc_;
        Texture2DDesc have{};
        if (cut.border) cut.border->GetDesc(&have);
        // The border texture is reused while it matches the target. Size, format and sample count
        // must agree for an image copy, and the byte order too, since OpenGL copies no image
        // between the two orders.
        if (!cut.border || have.width != d.width || have.height != d.height || have.format != d.format ||
            have.sampleDesc.count != d.sampleDesc.count || cut.border->windowOrder_ != t->windowOrder_)
        {
            // When the texture cannot be made, nothing is saved and the rectangle still applies.
            if (Failed(device_->MakeTexture2D(d, cut.border.put(), t->windowOrder_))) return;
        }
    }
    if (!cut.border) return;
    Texture2D* from = restore ? cut.border.get() : t;
    Texture2D* to = restore ? t : cut.border.get();
    // The border texture is as large as the target, so each strip lies at the same coordinates in
    // both and only the direction differs. An image copy also ignores the scissor, which could
    // otherwise cut the strips away.
    ForEachBorderStrip(cut.rect, int32_t(t->desc_.width), int32_t(t->desc_.height),
                       [&](int32_t x, int32_t y, int32_t w, int32_t h)
                       {
                           gl::CopyImageSubData(from->name_, from->target_, 0, x, y, 0, to->name_,
                                                to->target_, 0, x, y, 0, w, h, 1);
                       });
}

// Limits drawing into texture to rect until it is changed or ended; a null texture ends all
// rectangles. False when the state is gone, the texture has no OpenGL name, or all kDrawRects
// entries belong to other textures.
bool DeviceContext::SetDrawRect(Texture2D* texture, const Rect& rect)
{
    if (!state_) return false;
    State& s = *state_;
    // An entry may keep its index while its rectangle changes, so CutTo must not take the scissor
    // box as current by index alone.
    s.cutApplied = -1;
    if (!texture)
    {
        for (int i = 0; i < kDrawRects; ++i)
            if (s.cuts[i].texture)
            {
                // Restored before the entry is emptied, as KeepBorder needs its target and
                // rectangle.
                KeepBorder(i, true);
                s.cuts[i].texture = 0;
                s.cuts[i].target = nullptr;
            }
        return true;
    }
    if (!texture->name_) return false;
    // The texture's own rectangle, else a free one.
    int at = -1;
    // The texture's own entry is searched for first, so that one texture never takes two entries;
    // only then is a free one taken.
    for (int i = 0; i < kDrawRects && at < 0; ++i)
        if (s.cuts[i].texture == texture->name_) at = i;
    for (int i = 0; i < kDrawRects && at < 0; ++i)
        if (!s.cuts[i].texture) at = i;
    if (at < 0) return false;
    State::Cut& cut = s.cuts[at];
    // The border saved for the old rectangle goes back while cut.rect still describes it; the new
    // rectangle's border is saved after the fields are set.
    if (cut.texture) KeepBorder(at, true);
    cut.texture = texture->name_;
    cut.target = texture;
    cut.rect = rect;
    KeepBorder(at, false);
    return true;
}

// Sets OpenGL's scissor for work on this texture: its rectangle, or no scissor when it has none or
// texture is null. Returns the rectangle, or null for the whole texture; the pointer is into the
// state and follows later changes of that entry. Call it before each draw, clear or blit, since
// all of them obey the scissor.
const Rect* DeviceContext::CutTo(const Texture2D* texture)
{
    State& s = *state_;
    int at = -1;
    for (int i = 0; texture && texture->name_ && i < kDrawRects; ++i)
        if (s.cuts[i].texture == texture->name_) at = i;
    if (at >= 0 && at != s.cutApplied)
    {
        const Rect& r = s.cuts[at].rect;
        // A negative size is an OpenGL error, so an inverted rectangle becomes an empty one, which
        // lets nothing through.
        gl::Scissor(r.left, r.top, std::max(r.right - r.left, 0), std::max(r.bottom - r.top, 0));
        s.cutApplied = at;
    }
    // Without a rectangle only the test is turned off. The box stays as it was, so cutApplied
    // remains true and coming back to that texture needs no new Scissor call.
    Toggle(s.gl.scissor, GL_SCISSOR_TEST, at >= 0);
    return at >= 0 ? &s.cuts[at].rect : nullptr;
}

// Adds a rectangle to the changed area of a texture that tracks it; null means all of it. The area
// is one bounding box: {10, 10, 20, 20} and then {30, 5, 40, 15} give {10, 5, 40, 20}, including
// pixels that neither touched. Once the whole texture is marked, further calls add nothing.
void DeviceContext::Changed(Texture2D* texture, const Rect* rect)
{
    if (!texture || !texture->tracksChange_ || texture->changedWhole_) return;
    if (!rect)
    {
        texture->changedWhole_ = true;
        return;
    }
    const Rect r{std::max(rect->left, 0), std::max(rect->top, 0),
                 std::min(rect->right, int32_t(texture->desc_.width)),
                 std::min(rect->bottom, int32_t(texture->desc_.height))};
    // A rectangle wholly outside the texture is empty after clipping and must not stretch the box.
    if (r.right <= r.left || r.bottom <= r.top) return;
    Rect& c = texture->changed_;
    // An empty box is replaced, not joined: a union with {0, 0, 0, 0} would drag the area to the
    // top left corner.
    if (c.right <= c.left || c.bottom <= c.top)
        c = r;
    else
        c = Rect{std::min(c.left, r.left), std::min(c.top, r.top), std::max(c.right, r.right),
                 std::max(c.bottom, r.bottom)};
}

void DeviceContext::ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth,
                                          uint8_t stencil)
{
    if (!view || !device_->Live()) return;
    // The clear needs both write masks open, as OpenGL applies them to clears as well. The flag
    // makes the next Apply set the bound state's masks again.
    state_->depthDirty = true;
    Change(state_->gl.depthMask, 1, [](GLint) { gl::DepthMask(GL_TRUE); });
    Change(state_->gl.stencilMask, 0xFF, [](GLint) { gl::StencilMask(0xFF); });
    bool d = clearFlags & ClearFlags::Depth, st = clearFlags & ClearFlags::Stencil;
    Texture2D* texture = view->texture_;
    // stencil_ remembers the value of the last stencil clear, or -1 when the content is unknown;
    // draws that may write stencil, updates and copies set it to -1. One number cannot describe
    // several slices, so arrays are not tracked.
    if (texture->desc_.arraySize != 1)
        texture->stencil_ = -1;
    else if (st)
        texture->stencil_ = stencil;
    else if (d && texture->stencil_ >= 0)
    {
        // A depth-only clear with a remembered stencil value becomes a clear of both with that
        // same value. After a stencil clear to 0 and draws without stencil writes, clearing depth
        // sends GL_DEPTH_STENCIL with 0, and the stencil reads as before.
        st = true;
        stencil = uint8_t(texture->stencil_);
    }
    const bool bound = state_->depth.get() == view;
    // The rectangle follows the colour target that the depth view is bound with. A depth view that
    // is not bound, or is bound without a colour target, gets no rectangle from here.
    CutTo(bound && state_->target ? state_->target->texture_ : nullptr);
    const GLuint fbo = ClearFramebuffer(bound, view->framebuffer_);
    if (d && st)
        gl::ClearNamedFramebufferfi(fbo, GL_DEPTH_STENCIL, 0, depth, stencil);
    else if (d)
        gl::ClearNamedFramebufferfv(fbo, GL_DEPTH, 0, &depth);
    else if (st)
    {
        // The integer form of the clear reads a GLint, so the 8-bit value is widened first.
        GLint value = stencil;
        gl::ClearNamedFramebufferiv(fbo, GL_STENCIL, 0, &value);
    }
}

// Writes one whole subresource from memory, or a whole buffer, without a destination box. Wrong
// arguments make it return without a report.
void DeviceContext::UpdateSubresource(Resource* resource, uint32_t subresource, const void* data,
                                      uint32_t rowPitch, uint32_t depthPitch)
{
    (void)depthPitch;
    if (!resource || !data || !device_->Live()) return;
    if (resource->GetKind() == Resource::Kind::Buffer)
    {
        Buffer* b = static_cast<Buffer*>(resource);
        // Reads byteWidth bytes, so data must cover the entire buffer; rowPitch plays no part.
        if (subresource == 0) gl::NamedBufferSubData(b->name_, 0, b->desc_.byteWidth, data);
        return;
    }
    Texture2D* t = static_cast<Texture2D*>(resource);
    const Texture2DDesc& d = t->desc_;
    // Subresources count the levels of slice 0, then those of slice 1, and so on. Multisampled
    // textures cannot be filled from memory.
    if (subresource >= d.mipLevels * d.arraySize || d.sampleDesc.count > 1) return;
    t->stencil_ = -1;
    Changed(t, nullptr);
    const FormatInfo& info = *GetFormatInfo(d.format);
    // With 4 levels, subresource 6 is level 2 of slice 1.
    uint32_t level = subresource % d.mipLevels, slice = subresource / d.mipLevels;
    uint32_t w = std::max(1u, d.width >> level), h = std::max(1u, d.height >> level);
    uint32_t rowBytes = RowBytes(info, w), rows = RowCount(info, h);
    // A pitch of 0 means rows without padding. A pitch shorter than a row is refused, as the rows
    // would overlap.
    if (rowPitch == 0) rowPitch = rowBytes;
    if (rowPitch < rowBytes) return;
    const auto* bytes = static_cast<const std::byte*>(data);
    // A staging texture's content is CPU memory, so no OpenGL call is made. Rows are copied one by
    // one because the two pitches may differ.
    if (d.usage == Usage::Staging)
    {
        std::byte* dst = t->staging_[subresource].data();
        for (uint32_t r = 0; r < rows; ++r)
            std::memcpy(dst + size_t(r) * t->stagingPitch_[subresource], bytes + size_t(r) * rowPitch,
                        rowBytes);
        return;
    }
    std::vector<std::byte> packed;
    // The uploads below read rows without gaps, so padding is taken out first: with rows of 400
    // bytes at a pitch of 512, 400 bytes are kept of each 512.
    if (rowPitch != rowBytes)
    {
        packed.resize(size_t(rowBytes) * rows);
        for (uint32_t r = 0; r < rows; ++r)
            std::memcpy(packed.data() + size_t(r) * rowBytes, bytes + size_t(r) * rowPitch, rowBytes);
        bytes = packed.data();
    }
    // OpenGL's default alignment of 4 would expect rows rounded up: a row of 3 bytes would be read
    // as 4 and shift every later row.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The faces of a cube map are addressed as layers of a 3D upload, with the slice as the face
    // number.
    bool cube = t->target_ == GL_TEXTURE_CUBE_MAP;
    if (info.compressed)
    {
        GLsizei size = GLsizei(size_t(rowBytes) * rows);
        if (cube)
            gl::CompressedTextureSubImage3D(t->name_, GLint(level), 0, 0, GLint(slice), GLsizei(w),
                                            GLsizei(h), 1, info.internal, size, bytes);
        else
            gl::CompressedTextureSubImage2D(t->name_, GLint(level), 0, 0, GLsizei(w), GLsizei(h),
                                            info.internal, size, bytes);
    }
    else if (cube)
        gl::TextureSubImage3D(t->name_, GLint(level), 0, 0, GLint(slice), GLsizei(w), GLsizei(h), 1,
                              info.external, info.type, bytes);
    else
        gl::TextureSubImage2D(t->name_, GLint(level), 0, 0, GLsizei(w), GLsizei(h), info.external, info.type,
                              bytes);
}

// Brings OpenGL in line with the bound state just before a draw. The groups with a dirty flag are
// skipped while it is down, and the mirrors drop values that are already set. Programs, textures
// and samplers have no flag and are compared by name each time.
void DeviceContext::Apply()
{
    State& s = *state_;
    BindFramebuffer();
    // A draw counts as changing its whole rectangle, or the whole target without one; where the
    // triangles land is not worked out.
    if (s.target) Changed(s.target->texture_, CutTo(s.target->texture_));
    else CutTo(nullptr);
    if (s.viewportDirty)
    {
        const Viewport& v = s.viewport;
        // The float form keeps fractional corners. The top is passed on unturned, because images
        // are stored top row first and are turned over when blitted to the window.
        gl::ViewportIndexedf(0, v.topLeftX, v.topLeftY, v.width, v.height);
        gl::DepthRangeIndexed(0, v.minDepth, v.maxDepth);
        s.viewportDirty = false;
    }
    GlState& g = s.gl;
    if (s.rasterizerDirty)
    {
        const RasterizerDesc& r = s.rasterizer ? s.rasterizer->desc_ : kDefaultRasterizer;
        // The face to cull is sent only while culling is on; otherwise OpenGL keeps the earlier
        // one, and the mirror still tells which.
        Toggle(g.cull, GL_CULL_FACE, r.cullMode != CullMode::None);
        if (r.cullMode != CullMode::None)
            Change(g.cullFace, GLint(r.cullMode == CullMode::Front ? GL_FRONT : GL_BACK),
                   [](GLint v) { gl::CullFace(GLenum(v)); });
        Change(g.frontFace, GLint(r.frontCounterClockwise ? GL_CCW : GL_CW),
               [](GLint v) { gl::FrontFace(GLenum(v)); });
        Change(g.polygonMode, GLint(r.fillMode == FillMode::Wireframe ? GL_LINE : GL_FILL),
               [](GLint v) { gl::PolygonMode(GL_FRONT_AND_BACK, GLenum(v)); });
        // The sense is reversed: Direct3D names the clipping, OpenGL the clamping that replaces
        // it.
        Toggle(g.depthClamp, GL_DEPTH_CLAMP, !r.depthClipEnable);
        bool bias = r.depthBias != 0 || r.slopeScaledDepthBias != 0.0f;
        Toggle(g.polygonOffset, GL_POLYGON_OFFSET_FILL, bias);
        // OpenGL takes the slope factor first and the constant second. These two are not mirrored,
        // so they are sent each time a rasterizer state with a bias is applied.
        if (bias) gl::PolygonOffset(r.slopeScaledDepthBias, float(r.depthBias));
        s.rasterizerDirty = false;
    }
    if (s.depthDirty)
    {
        const DepthStencilDesc& d = s.depthStencil ? s.depthStencil->desc_ : kDefaultDepthStencil;
        Toggle(g.depthTest, GL_DEPTH_TEST, d.depthEnable);
        Change(g.depthMask, GLint(d.depthWriteMask == DepthWriteMask::All),
               [](GLint v) { gl::DepthMask(GLboolean(v)); });
        Change(g.depthFunc, GLint(ComparisonToGl(d.depthFunc)), [](GLint v) { gl::DepthFunc(GLenum(v)); });
        Toggle(g.stencilTest, GL_STENCIL_TEST, d.stencilEnable);
        // With the test off, the mask, functions and operations stay as they were; the next state
        // that enables it raises depthDirty and sends them.
        if (d.stencilEnable)
        {
            Change(g.stencilMask, GLint(d.stencilWriteMask), [](GLint v) { gl::StencilMask(GLuint(v)); });
            const DepthStencilOpDesc* faces[2] = {&d.frontFace, &d.backFace};
            const GLenum sides[2] = {GL_FRONT, GL_BACK};
            for (int i = 0; i < 2; ++i)
            {
                gl::StencilFuncSeparate(sides[i], ComparisonToGl(faces[i]->stencilFunc), GLint(s.stencilRef),
                                        d.stencilReadMask);
                gl::StencilOpSeparate(sides[i], StencilOpToGl(faces[i]->stencilFailOp),
                                      StencilOpToGl(faces[i]->stencilDepthFailOp),
                                      StencilOpToGl(faces[i]->stencilPassOp));
            }
        }
        s.depthDirty = false;
    }
    if (s.blendDirty)
    {
        // One colour target is bound at most, so the first target's blend description is enough.
        const RenderTargetBlendDesc& b = (s.blend ? s.blend->desc_ : kDefaultBlend).renderTarget[0];
        Toggle(g.blend, GL_BLEND, b.blendEnable);
        if (b.blendEnable)
        {
            // Packs the four factors into one integer, a byte each, so that a single mirror
            // compares them all. Each enumerator must therefore fit in 8 bits.
            GLint funcs = GLint(uint32_t(b.srcBlend) | uint32_t(b.destBlend) << 8 |
                                uint32_t(b.srcBlendAlpha) << 16 | uint32_t(b.destBlendAlpha) << 24);
            Change(g.blendFuncs, funcs,
                   [&](GLint)
                   {
                       gl::BlendFuncSeparate(BlendToGl(b.srcBlend), BlendToGl(b.destBlend),
                                             BlendToGl(b.srcBlendAlpha), BlendToGl(b.destBlendAlpha));
                   });
            if (!std::equal(s.blendFactor, s.blendFactor + 4, g.blendColor))
            {
                std::copy(s.blendFactor, s.blendFactor + 4, g.blendColor);
                gl::BlendColor(s.blendFactor[0], s.blendFactor[1], s.blendFactor[2], s.blendFactor[3]);
            }
        }
        // Stands outside the blendEnable test because the write mask also applies to draws without
        // blending. It also undoes the open mask left by a colour clear.
        Change(g.colorMask, GLint(b.renderTargetWriteMask),
               [](GLint m)
               {
                   gl::ColorMask((m & ColorWrite::Red) != 0, (m & ColorWrite::Green) != 0,
                                 (m & ColorWrite::Blue) != 0, (m & ColorWrite::Alpha) != 0);
               });
        // A mask of all ones lets every sample through, so the test is turned off rather than run.
        Toggle(g.sampleMaskOn, GL_SAMPLE_MASK, s.sampleMask != 0xFFFFFFFF);
        if (s.sampleMask != 0xFFFFFFFF) gl::SampleMaski(0, s.sampleMask);
        Toggle(g.alphaToCoverage, GL_SAMPLE_ALPHA_TO_COVERAGE,
               s.blend && s.blend->desc_.alphaToCoverageEnable);
        s.blendDirty = false;
    }
    // The stages sit separately in the device's program pipeline, so either shader can change
    // without touching the other. Program 0 empties the stage.
    GLuint vp = s.vertexShader ? s.vertexShader->program_->program : 0;
    if (vp != s.glProgram[0])
    {
        gl::UseProgramStages(device_->pipeline_, GL_VERTEX_SHADER_BIT, vp);
        s.glProgram[0] = vp;
    }
    GLuint pp = s.pixelShader ? s.pixelShader->program_->program : 0;
    if (pp != s.glProgram[1])
    {
        gl::UseProgramStages(device_->pipeline_, GL_FRAGMENT_SHADER_BIT, pp);
        s.glProgram[1] = pp;
    }
    if (s.inputDirty)
    {
        GLuint vao = 0;
        if (s.layout)
        {
            // The buffers' serials describe the streams and the names serve the binding: OpenGL
            // may give a deleted buffer's name to a new buffer, so a name alone does not identify
            // one.
            InputLayout::Streams streams{s.vertexBuffer ? s.vertexBuffer->serial_ : 0,
                                         s.indexBuffer ? s.indexBuffer->serial_ : 0, s.stride,
                                         s.vertexOffset};
            vao = s.layout->VertexArray(streams, s.vertexBuffer ? s.vertexBuffer->name_ : 0,
                                        s.indexBuffer ? s.indexBuffer->name_ : 0);
        }
        // ForgetBuffers leaves ~0u in glVertexArray, so this test then fails to match and the
        // array is bound again.
        if (vao != s.glVertexArray)
        {
            gl::BindVertexArray(vao);
            s.glVertexArray = vao;
        }
        s.inputDirty = false;
    }
    if (s.constantsDirty)
    {
        for (uint32_t stage = 0; stage < 2; ++stage)
            for (uint32_t slot = 0; slot < kConstantSlots; ++slot)
            {
                GLuint name = s.constants[stage][slot] ? s.constants[stage][slot]->name_ : 0;
                if (name == s.glConstants[stage][slot]) continue;
                // Both stages share one row of uniform binding points: vertex slot n is point n,
                // and pixel slot n is point kConstantSlots + n.
                gl::BindBufferBase(GL_UNIFORM_BUFFER, stage * kConstantSlots + slot, name);
                s.glConstants[stage][slot] = name;
            }
        s.constantsDirty = false;
    }
    if (s.pixelShader)
    {
        // Each pair names a texture unit and the sampler slot it is read with. Units that this
        // shader does not list keep their old binding, which the mirrors still describe, until a
        // shader that uses them is drawn.
        for (auto [unit, slot] : s.pixelShader->program_->units)
        {
            GLuint texture = s.views[unit] ? s.views[unit]->name_ : 0;
            if (texture != s.glTexture[unit])
            {
                gl::BindTextureUnit(unit, texture);
                s.glTexture[unit] = texture;
            }
            GLuint sampler = s.samplers[slot] ? s.samplers[slot]->name_ : 0;
            if (sampler != s.glSampler[unit])
            {
                gl::BindSampler(unit, sampler);
                s.glSampler[unit] = sampler;
            }
        }
    }
}

// Passing 0 instances tells Draw to make a plain, not an instanced, draw.
void DeviceContext::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex)
{
    Draw(indexCount, 0, startIndex, baseVertex);
}

void DeviceContext::DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex,
                                         int32_t baseVertex)
{
    // No instances must end here, because Draw would take 0 for a plain draw and show the mesh
    // once. On a device without instancing nothing is drawn.
    if (instanceCount == 0 || !device_->SupportsInstancing()) return;
    Draw(indexCount, instanceCount, startIndex, baseVertex);
}

// The one place that sends triangles, for both public draw calls. It needs a triangle list, an
// index buffer, a layout and a vertex shader; if one is missing the call does nothing. A pixel
// shader is not required.
void DeviceContext::Draw(uint32_t indexCount, uint32_t instances, uint32_t startIndex, int32_t baseVertex)
{
    State& s = *state_;
    if (s.topology != PrimitiveTopology::TriangleList || !s.indexBuffer || !s.layout || !s.vertexShader ||
        indexCount == 0 || !device_->Live())
        return;
    Apply();
    const DepthStencilDesc& depthStencil = s.depthStencil ? s.depthStencil->desc_ : kDefaultDepthStencil;
    // Once a draw may have written stencil, the remembered clear value no longer holds, and a
    // later depth-only clear must not write it back. The operations are not examined: a nonzero
    // write mask is enough.
    if (s.depth && depthStencil.stencilEnable && depthStencil.stencilWriteMask)
        s.depth->texture_->stencil_ = -1;
    bool wide = s.indexFormat == Format::R32_UINT;
    // A byte position in the index buffer. With an offset of 100 and startIndex 6, it is 112 for
    // 16-bit indices and 124 for 32-bit ones. OpenGL takes it in the form of a pointer.
    uintptr_t offset = s.indexOffset + uintptr_t(startIndex) * (wide ? 4 : 2);
    const GLenum type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const void* first = reinterpret_cast<const void*>(offset);
    if (instances == 0)
        gl::DrawElementsBaseVertex(GL_TRIANGLES, GLsizei(indexCount), type, first, baseVertex);
    else
        gl::DrawElementsInstancedBaseVertex(GL_TRIANGLES, GLsizei(indexCount), type, first, GLsizei(instances),
                                            baseVertex);
    // A plain draw counts as one instance: 300 indices are 100 triangles, and 10 instances of them
    // 1000.
    unsubmittedTriangles_ += uint64_t(indexCount / 3) * std::max<uint64_t>(instances, 1);
    if (unsubmittedTriangles_ >= kTrianglesPerSubmit)
    {
        // Flush hands the queued commands to the GPU without waiting for them, so a long run of
        // draws on one target starts before the frame ends.
        gl::Flush();
        unsubmittedTriangles_ = 0;
    }
}

// Makes a framebuffer for reading level 0 of a texture. The callers store it in the texture's
// readFramebuffer_, so it is made on first use and then kept.
static GLuint ReadFramebuffer(GLuint name)
{
    GLuint fbo = 0;
    gl::CreateFramebuffers(1, &fbo);
    gl::NamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, name, 0);
    gl::NamedFramebufferReadBuffer(fbo, GL_COLOR_ATTACHMENT0);
    return fbo;
}

// Copies every level and slice between two textures of equal size, format, levels, slices and
// sample count; anything else, buffers included, is ignored. The path depends on which side is a
// staging texture, since that side lives in CPU memory.
void DeviceContext::CopyResource(Resource* destination, Resource* source)
{
    if (!destination || !source || destination->GetKind() != Resource::Kind::Texture2D ||
        source->GetKind() != Resource::Kind::Texture2D || !device_->Live())
        return;
    Texture2D* dst = static_cast<Texture2D*>(destination);
    Texture2D* src = static_cast<Texture2D*>(source);
    const Texture2DDesc& dd = dst->desc_;
    const Texture2DDesc& sd = src->desc_;
    if (dd.width != sd.width || dd.height != sd.height || dd.mipLevels != sd.mipLevels ||
        dd.arraySize != sd.arraySize || dd.sampleDesc.count != sd.sampleDesc.count || dd.format != sd.format)
        return;
    const FormatInfo& info = *GetFormatInfo(sd.format);
    // The copy may bring in any stencil content, so the remembered value is dropped even where the
    // source has one.
    dst->stencil_ = -1;
    Changed(dst, nullptr);
    // The staging copy is read on the CPU right away: the GPU's work on the source (a render
    // target still being drawn from) ends first, or the read may see an older image.
    if (dd.usage == Usage::Staging && sd.usage != Usage::Staging) gl::Finish();
    uint32_t subresources = sd.mipLevels * sd.arraySize;
    for (uint32_t sub = 0; sub < subresources; ++sub)
    {
        uint32_t level = sub % sd.mipLevels, slice = sub / sd.mipLevels;
        uint32_t w = std::max(1u, sd.width >> level), h = std::max(1u, sd.height >> level);
        bool dstStaging = dd.usage == Usage::Staging, srcStaging = sd.usage == Usage::Staging;
        if (dstStaging && srcStaging)
            dst->staging_[sub] = src->staging_[sub];
        else if (srcStaging)
            UpdateSubresource(dst, sub, src->staging_[sub].data(), src->stagingPitch_[sub], 0);
        else if (dstStaging)
        {
            // OpenGL cannot read a multisampled image back to memory; it has to be resolved into a
            // single-sampled texture first.
            if (sd.sampleDesc.count > 1) continue;
            // Rows are written without gaps, whatever their length in bytes.
            gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
            gl::PixelStorei(GL_PACK_ROW_LENGTH, 0);
            // Must already have its full size: the reads below write into it and pass its size as
            // the limit.
            std::vector<std::byte>& out = dst->staging_[sub];
            if (info.compressed)
            {
                // The stored blocks, whole blocks at the edges.
                gl::GetCompressedTextureSubImage(src->name_, GLint(level), 0, 0, GLint(slice), GLsizei(w),
                                                 GLsizei(h), 1, GLsizei(out.size()), out.data());
                continue;
            }
            gl::GetTextureSubImage(src->name_, GLint(level), 0, 0, GLint(slice), GLsizei(w), GLsizei(h), 1,
                                   info.external, info.type, GLsizei(out.size()), out.data());
        }
        else if (src->windowOrder_ != dst->windowOrder_)
        {
            // Stored in two byte orders (a back buffer, level 0 of one slice): OpenGL copies no image
            // between them, a blit converts.
            if (!src->readFramebuffer_) src->readFramebuffer_ = ReadFramebuffer(src->name_);
            // A blit obeys the scissor, so a draw rectangle still in force would cut the copy
            // short. The image copy in the last branch is not affected.
            CutTo(nullptr);
            gl::BlitNamedFramebuffer(src->readFramebuffer_, device_->Framebuffer(dst, nullptr), 0, 0,
                                     GLint(w), GLint(h), 0, 0, GLint(w), GLint(h), GL_COLOR_BUFFER_BIT,
                                     GL_NEAREST);
        }
        else
            gl::CopyImageSubData(src->name_, src->target_, GLint(level), 0, 0, GLint(slice), dst->name_,
                                 dst->target_, GLint(level), 0, 0, GLint(slice), GLsizei(w), GLsizei(h), 1);
    }
}

// Averages a multisampled texture into a single-sampled one of the same size, level 0 and the
// first slice only. Other subresources, unequal sizes or staging textures without an OpenGL name
// make it return.
void DeviceContext::ResolveSubresource(Resource* destination, uint32_t dstSubresource, Resource* source,
                                       uint32_t srcSubresource, Format format)
{
    (void)format;
    if (!destination || !source || destination->GetKind() != Resource::Kind::Texture2D ||
        source->GetKind() != Resource::Kind::Texture2D || dstSubresource != 0 || srcSubresource != 0 ||
        !device_->Live())
        return;
    Texture2D* dst = static_cast<Texture2D*>(destination);
    Texture2D* src = static_cast<Texture2D*>(source);
    // The sizes must match because OpenGL does not scale a multisampled blit.
    if (!dst->name_ || !src->name_ || dst->desc_.sampleDesc.count != 1 ||
        dst->desc_.width != src->desc_.width || dst->desc_.height != src->desc_.height)
        return;
    if (!src->readFramebuffer_) src->readFramebuffer_ = ReadFramebuffer(src->name_);
    GLuint drawFbo = device_->Framebuffer(dst, nullptr);
    GLint w = GLint(src->desc_.width), h = GLint(src->desc_.height);
    Changed(dst, nullptr);
    // The resolve covers the whole image, so any draw rectangle is lifted from the scissor; the
    // next Apply sets it again.
    CutTo(nullptr);
    gl::BlitNamedFramebuffer(src->readFramebuffer_, drawFbo, 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                             GL_NEAREST);
}

// Resolves one rectangle to the same place in the destination. Unlike ResolveSubresource it checks
// nothing, so both textures must have OpenGL names and r must suit both.
void DeviceContext::ResolvePart(Texture2D* destination, Texture2D* source, const Rect& r)
{
    if (!source->readFramebuffer_) source->readFramebuffer_ = ReadFramebuffer(source->name_);
    CutTo(nullptr);
    gl::BlitNamedFramebuffer(source->readFramebuffer_, device_->Framebuffer(destination, nullptr), r.left, r.top,
                             r.right, r.bottom, r.left, r.top, r.right, r.bottom, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Puts one rectangle of the source in the window at its own size. Row y becomes height - y: in a
// window 600 high, rows 100 to 150 go to 500 down to 450, and the reversed order turns the picture
// over.
void DeviceContext::PresentBlitPart(Texture2D* source, int height, const Rect& r)
{
    if (!source->readFramebuffer_) source->readFramebuffer_ = ReadFramebuffer(source->name_);
    // The window's rows run bottom to top, as in PresentBlit.
    CutTo(nullptr);
    gl::BlitNamedFramebuffer(source->readFramebuffer_, 0, r.left, r.top, r.right, r.bottom, r.left, height - r.top,
                             r.right, height - r.bottom, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Shows the whole source in the window. The destination runs from height to 0, which turns the
// rows over. Equal sizes are copied pixel for pixel; otherwise the image is stretched with linear
// filtering.
void DeviceContext::PresentBlit(Texture2D* source, int width, int height)
{
    if (!source->readFramebuffer_) source->readFramebuffer_ = ReadFramebuffer(source->name_);
    GLint w = GLint(source->desc_.width), h = GLint(source->desc_.height);
    // The window's rows run bottom to top; our images run top to bottom.
    CutTo(nullptr);
    gl::BlitNamedFramebuffer(source->readFramebuffer_, 0, 0, 0, w, h, 0, height, width, 0,
                             GL_COLOR_BUFFER_BIT, (w == width && h == height) ? GL_NEAREST : GL_LINEAR);
}

// Reads the window into out, which must hold width * height * 4 bytes. ReadPixels starts at the
// lower left, so the first row written is the bottom one.
void DeviceContext::ReadWindow(int width, int height, std::uint8_t* out)
{
    // The front buffer holds what a double-buffered window shows; a single-buffered surface has one.
    GLint doubled = 0;
    gl::GetNamedFramebufferParameteriv(0, GL_DOUBLEBUFFER, &doubled);
    gl::NamedFramebufferReadBuffer(0, doubled ? GL_FRONT : GL_BACK);
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    // The state may already be dropped. If not, the next draw binds its framebuffer afresh.
    if (state_) state_->framebufferDirty = true;
}

// Gives read access to one subresource of a staging texture made with CPU read access; anything
// else is InvalidArg. out must not be null and is cleared first, so after a failure it holds no
// old pointer.
Result DeviceContext::Map(Resource* resource, uint32_t subresource, MapKind kind, uint32_t flags,
                          MappedSubresource* out)
{
    (void)flags;
    *out = MappedSubresource{};
    if (!resource || resource->GetKind() != Resource::Kind::Texture2D || kind != MapKind::Read)
        return Result::InvalidArg;
    Texture2D* t = static_cast<Texture2D*>(resource);
    if (t->desc_.usage != Usage::Staging || !(t->desc_.cpuAccessFlags & CpuAccess::Read) ||
        subresource >= t->staging_.size())
        return Result::InvalidArg;
    // Points straight at the texture's own memory, so it must not be used after the texture is
    // gone. No waiting is needed here: CopyResource finished the GPU's work before it filled this
    // store.
    out->data = t->staging_[subresource].data();
    out->rowPitch = t->stagingPitch_[subresource];
    out->depthPitch = uint32_t(t->staging_[subresource].size());
    return Result::Ok;
}

// Map hands out the texture's own memory and locks nothing, so there is nothing to undo.
void DeviceContext::Unmap(Resource* resource, uint32_t subresource)
{
    (void)resource;
    (void)subresource;
}

void DeviceContext::ForgetBuffers()
{
    // A vertex array of the bound layout may have gone with the buffer.
    if (!state_) return;
    // A value that matches no vertex array, 0 included, so the next draw binds one even if OpenGL
    // gives an old name out again.
    state_->glVertexArray = ~0u;
    state_->inputDirty = true;
}

// Lets go of everything bound. Afterwards only the methods that test state_ may be called; the
// setters and draws use it unchecked.
void DeviceContext::DropState()
{
    // reset() nulls the pointer before it destroys the state, so a texture that goes with its last
    // reference and comes back to ForgetTexture finds no state and leaves.
    state_.reset();
}

// Removes a texture's name from the state when the texture goes. OpenGL may reuse the name, and a
// mirror that still held it would take the new texture for one already bound.
void DeviceContext::ForgetTexture(uint32_t name)
{
    if (!state_) return;
    // The framebuffer in use may have been made for this texture, so it is looked up again.
    state_->framebufferDirty = true;
    // A border texture that goes with it comes back here: it is let go of after the walk.
    Ref<Texture2D> gone[kDrawRects];
    for (int i = 0; i < kDrawRects; ++i)
    {
        State::Cut& cut = state_->cuts[i];
        if (cut.texture == name)
        {
            // Frees the entry without restoring its border, as there is no longer an image to
            // restore it to, and clears the pointer that holds no reference.
            cut.texture = 0;
            cut.target = nullptr;
        }
        if (cut.border && cut.border->name_ == name) std::swap(gone[i], cut.border);
    }
    // ~0u matches neither a texture nor 0, so the unit is bound again when a shader next uses it,
    // even if only to unbind it.
    for (uint32_t u = 0; u < kTextureSlots; ++u)
        if (state_->glTexture[u] == name) state_->glTexture[u] = ~0u;
}

} // namespace port::gpu
