/*
 * Drives a Direct3D 11 style device layer built on OpenGL and checks it mostly by its pixels. A
 * typical test makes textures, views and state objects on the device, binds them through the
 * context, calls Draw or Clear, and compares what ReadBack or ReadWindow returns with worked-out
 * values through ExpectNear. State set on the context stays for later draws, so tests set what
 * they depend on before drawing. Some swap the shared shader or sampler for their own ahead of
 * Draw. Device loss and the switch that turns instancing off come last in their tests, because
 * nothing there undoes them.
 */
#include "gpu_fixture.h"

namespace
{

TEST_F(Gpu, ClearsAndReadsBackTheBackBuffer)
{
    Clear(backView.get(), {255, 128, 0, 255});
    auto pixels = ReadBack(backBuffer.get());
    // The size is asserted first because an empty result would let the loop below pass without
    // comparing a single pixel.
    ASSERT_EQ(pixels.size(), size_t(kW * kH));
    for (size_t i = 0; i < pixels.size(); ++i) ExpectNear(pixels[i], {255, 128, 0, 255}, 1, "clear");
    EXPECT_EQ(swapChain->Present(0, 0), Result::Ok);
}

// Clears go to their own view whether it is bound, bound but not drawn to yet, or not bound.
TEST_F(Gpu, ClearsReachTheirViewWhicheverTargetIsBound)
{
    Texture2DDesc d;
    // Same size as the back buffer, so that one loop at the end can index both read-backs.
    d.width = kW, d.height = kH, d.format = Format::R8G8B8A8_UNORM, d.bindFlags = Bind::RenderTarget;
    Ref<Texture2D> other;
    ASSERT_EQ(device->CreateTexture2D(d, other.put()), Result::Ok);
    Ref<RenderTargetView> otherView;
    ASSERT_EQ(device->CreateRenderTargetView(other.get(), nullptr, otherView.put()), Result::Ok);
    Ref<ShaderResourceView> whiteView;
    auto white = MakeTexture(1, 1, Format::R8G8B8A8_UNORM, kWhite, 4, whiteView);
    const float blue[4] = {0, 0, 1, 1};

    // The back buffer bound and drawn to; the other texture bound next, before any draw.
    Bind(backView.get(), depthView.get(), kW, kH);
    // Leaves the back buffer blue. If the red clear below went to the bound target instead, blue
    // would still be here at the end.
    Draw(Quad(-1, -1, 1, 1, 0.5f), whiteView.get(), blue);
    Bind(otherView.get(), nullptr, kW, kH);
    // At this point the back buffer is not bound, while the other texture is bound but has no draw
    // yet. Red has to reach the first and green the second, and neither clear may change which
    // target is bound.
    Clear(backView.get(), {255, 0, 0, 255});
    Clear(otherView.get(), {0, 255, 0, 255});
    // The depth view is not bound either: the binding above passed no depth view. The clear has to
    // find its texture from the view it is given.
    context->ClearDepthStencilView(depthView.get(), ClearFlags::Depth, 0.25f, 0);
    // Drawn at depth 0.5 after the depth was cleared to 0.25: the test hides it.
    Bind(backView.get(), depthView.get(), kW, kH);
    DepthStencilDesc less;
    Ref<DepthStencilState> depthState;
    ASSERT_EQ(device->CreateDepthStencilState(less, depthState.put()), Result::Ok);
    context->OMSetDepthStencilState(depthState.get(), 0);
    // Blue at depth 0.5 is compared with the cleared 0.25 and fails, so the red clear stays
    // visible. Blue in the result would mean that the depth clear or the depth test did not take
    // effect.
    Draw(Quad(-1, -1, 1, 1, 0.5f), whiteView.get(), blue);

    const std::vector<Pixel> back = ReadBack(backBuffer.get()), green = ReadBack(other.get());
    for (size_t i = 0; i < back.size(); ++i)
    {
        ExpectNear(back[i], {255, 0, 0, 255}, 1, "back buffer");
        ExpectNear(green[i], {0, 255, 0, 255}, 1, "other target");
    }
}

// A depth clear leaves the stencil as it was: the value of its last clear, and what draws wrote since.
TEST_F(Gpu, ADepthClearKeepsTheStencil)
{
    Ref<ShaderResourceView> whiteView;
    auto white = MakeTexture(1, 1, Format::R8G8B8A8_UNORM, kWhite, 4, whiteView);
    // Draws the colour over the whole target where the stencil equals ref; with replace, also writes
    // ref to the stencil under the quad.
    auto stencilled = [&](uint32_t ref, const std::vector<Vertex>& quad, const float colour[4], bool replace)
    {
        DepthStencilDesc d;
        // With depth testing off, the depth values the test keeps changing have no say in what is
        // drawn, and the stencil alone decides. Both faces get the same settings, so the winding
        // of the quad does not matter either.
        d.depthEnable = false, d.stencilEnable = true;
        d.frontFace.stencilFunc = d.backFace.stencilFunc =
            replace ? ComparisonFunc::Always : ComparisonFunc::Equal;
        d.frontFace.stencilPassOp = d.backFace.stencilPassOp = replace ? StencilOp::Replace : StencilOp::Keep;
        Ref<DepthStencilState> state;
        // A failed ASSERT returns from this lambda alone, not from the test, and it needs the
        // lambda to return void.
        ASSERT_EQ(device->CreateDepthStencilState(d, state.put()), Result::Ok);
        context->OMSetDepthStencilState(state.get(), ref);
        Draw(quad, whiteView.get(), colour);
        // Back to the default state, so that the state object made for this call does not stay
        // bound after it.
        context->OMSetDepthStencilState(nullptr, 0);
    };
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    const auto whole = Quad(-1, -1, 1, 1, 0.5f), left = Quad(-1, -1, 0, 1, 0.5f);
    Bind(backView.get(), depthView.get(), kW, kH);
    Clear(backView.get(), {0, 0, 0, 255});

    // The stencil cleared to 5, then the depth alone: red shows where the stencil is 5, not where 0.
    context->ClearDepthStencilView(depthView.get(), ClearFlags::Stencil, 1.0f, 5);
    context->ClearDepthStencilView(depthView.get(), ClearFlags::Depth, 0.5f, 0);
    stencilled(0, whole, green, false);
    stencilled(5, whole, red, false);
    std::vector<Pixel> pixels = ReadBack(backBuffer.get());
    // Column 2 of the middle row, well inside the left half. It starts black, fails the green draw
    // because 5 is not 0, and passes the red one.
    ExpectNear(pixels[(kH / 2) * kW + 2], {255, 0, 0, 255}, 1, "stencil 5 after a depth clear");

    // 7 drawn into the left half's stencil, then the depth cleared: green shows on the left only.
    stencilled(7, left, red, true);
    context->ClearDepthStencilView(depthView.get(), ClearFlags::Depth, 1.0f, 0);
    stencilled(7, whole, green, false);
    pixels = ReadBack(backBuffer.get());
    ExpectNear(pixels[(kH / 2) * kW + 2], {0, 255, 0, 255}, 1, "left, stencil 7");
    // The green draw asks for 7 and the right half still holds 5, so the red from the first part
    // of the test stays. Together with the left pixel this shows that the depth clear kept both a
    // drawn and a cleared stencil value.
    ExpectNear(pixels[(kH / 2) * kW + kW - 3], {255, 0, 0, 255}, 1, "right, stencil 5");
}

// Three quads at depths 0.5, 0.75 and 0.25 go over a depth buffer cleared to 1. The first passes,
// the second is hidden, and the third passes and is blended, so each pixel depends on texturing,
// depth test and blending at once.
TEST_F(Gpu, DrawsTexturedDepthTestedBlendedQuads)
{
    Ref<ShaderResourceView> view;
    // The pitch of 8 is one row of two texels at four bytes each.
    auto texture = MakeTexture(2, 2, Format::R8G8B8A8_UNORM, kQuadrants, 8, view);
    Ref<ShaderResourceView> whiteView;
    auto white = MakeTexture(1, 1, Format::R8G8B8A8_UNORM, kWhite, 4, whiteView);

    Ref<BlendState> blend;
    Ref<DepthStencilState> depthState;
    MakeAlphaBlendAndDepthTest(blend, depthState);

    Bind(backView.get(), depthView.get(), kW, kH);
    Clear(backView.get(), {0, 0, 0, 255});
    context->ClearDepthStencilView(depthView.get(), ClearFlags::Depth, 1.0f, 0);
    // The depth state is set before the first quad, but blending only after the second. The opaque
    // quads are therefore written as they are, and the blend has known colours to work on.
    context->OMSetDepthStencilState(depthState.get(), 0);
    context->RSSetState(cullBack.get());
    const float opaque[4] = {1, 1, 1, 1};
    Draw(Quad(-1, -1, 1, 1, 0.5f), view.get(), opaque);
    // Behind the first quad: hidden by the depth test.
    const float yellow[4] = {1, 1, 0, 1};
    Draw(Quad(-1, -1, 1, 1, 0.75f), whiteView.get(), yellow);
    // In front, half transparent black over the right half.
    context->OMSetBlendState(blend.get(), nullptr, 0xFFFFFFFF);
    const float halfBlack[4] = {0, 0, 0, 0.5f};
    Draw(Quad(0, -1, 1, 1, 0.25f), whiteView.get(), halfBlack);

    auto pixels = ReadBack(backBuffer.get());
    // Indexed by row, then column, with the top left first. Alpha is left out here because it
    // depends on the blending and is set per pixel below. Comparing whole quadrants works as long
    // as sampling does not mix neighbouring texels.
    const Pixel quadrant[2][2] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
        {
            Pixel want = quadrant[y >= kH / 2][x >= kW / 2];
            bool blended = x >= kW / 2;
            // Half transparent black halves what is there: 255 becomes (255 + 1) / 2 = 128 and 0
            // stays 0. The exact value is 127.5, which the tolerance of 2 covers whichever way it
            // is rounded.
            for (int c = 0; c < 3; ++c) want[c] = blended ? (want[c] + 1) / 2 : want[c];
            // In integers this is 127 + 63 + 1 = 191, the nearest to 0.75 * 255 = 191.25.
            want[3] = blended ? 255 / 2 + 255 / 4 + 1 : 255; // 0.5 * 0.5 + 1 * 0.5 of alpha
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            ExpectNear(pixels[y * kW + x], want, 2, "quad");
        }
}

// Draws a red quad under the state being tested, then a green one slightly farther away under a
// fixed state, and judges by the centre pixel. Red means the first quad was drawn and left its
// depth, green means it was hidden, left no depth or was not protected by a depth test, and black
// means it left depth but no colour.
TEST_F(Gpu, StateObjectsChangeThePicture)
{
    Ref<ShaderResourceView> whiteView;
    auto white = MakeTexture(1, 1, Format::R8G8B8A8_UNORM, kWhite, 4, whiteView);
    struct Case
    {
        const char* name;
        CullMode cull;
        // Turns the winding of the red quad around; the green quad keeps the usual winding.
        bool counterClockwiseQuad;
        uint8_t writeMask;
        DepthWriteMask depthWrite;
        // Applies to both quads, because the depth state stays bound for the second one.
        bool depthEnable;
        Pixel centre; // after drawing red at depth 0.5, then green at depth 0.6 (culling nothing)
    };
    // With LessEqual and a buffer cleared to 1, a red quad that is drawn leaves 0.5, and green at
    // 0.6 fails against it. A culled red quad, or one without depth writes, leaves 1, so green
    // passes. With a write mask of 0 the red quad still leaves 0.5, so neither colour shows and
    // the centre stays black.
    const Case cases[] = {
        {"cull back, clockwise front",
         CullMode::Back,
         false,
         ColorWrite::All,
         DepthWriteMask::All,
         true,
         {255, 0, 0, 255}},
        {"cull front hides clockwise",
         CullMode::Front,
         false,
         ColorWrite::All,
         DepthWriteMask::All,
         true,
         {0, 255, 0, 255}},
        {"cull back hides counter-clockwise",
         CullMode::Back,
         true,
         ColorWrite::All,
         DepthWriteMask::All,
         true,
         {0, 255, 0, 255}},
        {"cull none", CullMode::None, true, ColorWrite::All, DepthWriteMask::All, true, {255, 0, 0, 255}},
        {"no depth write lets the far quad through",
         CullMode::None,
         false,
         ColorWrite::All,
         DepthWriteMask::Zero,
         true,
         {0, 255, 0, 255}},
        {"no depth test draws in order",
         CullMode::None,
         false,
         ColorWrite::All,
         DepthWriteMask::All,
         false,
         {0, 255, 0, 255}},
        {"no colour written, depth still written",
         CullMode::None,
         false,
         0,
         DepthWriteMask::All,
         true,
         {0, 0, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RasterizerDesc rd;
        rd.cullMode = c.cull;
        Ref<RasterizerState> rs;
        ASSERT_EQ(device->CreateRasterizerState(rd, rs.put()), Result::Ok);
        DepthStencilDesc dd;
        dd.depthEnable = c.depthEnable, dd.depthWriteMask = c.depthWrite,
        dd.depthFunc = ComparisonFunc::LessEqual;
        Ref<DepthStencilState> ds;
        ASSERT_EQ(device->CreateDepthStencilState(dd, ds.put()), Result::Ok);
        BlendDesc bd;
        bd.renderTarget[0].renderTargetWriteMask = c.writeMask;
        Ref<BlendState> bs;
        ASSERT_EQ(device->CreateBlendState(bd, bs.put()), Result::Ok);

        Bind(backView.get(), depthView.get(), kW, kH);
        Clear(backView.get(), {0, 0, 0, 255});
        context->ClearDepthStencilView(depthView.get(), ClearFlags::Depth, 1.0f, 0);
        context->RSSetState(rs.get());
        context->OMSetDepthStencilState(ds.get(), 0);
        context->OMSetBlendState(bs.get(), nullptr, 0xFFFFFFFF);
        auto quad = Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
        // Exchanging two corners reverses the winding, so the quad faces the other way.
        if (c.counterClockwiseQuad) std::swap(quad[1], quad[2]);
        const float red[4] = {1, 0, 0, 1};
        Draw(quad, whiteView.get(), red);
        // The second quad always writes colour, culls nothing, and tests depth unless switched off.
        context->RSSetState(nullptr);
        // The default blend state writes all channels. Without this, the case with a write mask of
        // 0 would also suppress green, and its black centre would no longer prove that depth was
        // written.
        context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
        Ref<RasterizerState> none;
        RasterizerDesc nd;
        nd.cullMode = CullMode::None;
        ASSERT_EQ(device->CreateRasterizerState(nd, none.put()), Result::Ok);
        // Culling nothing takes the case's cull mode out of the second draw. Otherwise the front
        // culling case would hide the green quad too, and its centre would be black instead of
        // green.
        context->RSSetState(none.get());
        const float green[4] = {0, 1, 0, 1};
        Draw(Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.6f), whiteView.get(), green);
        auto pixels = ReadBack(backBuffer.get());
        ExpectNear(pixels[(kH / 2) * kW + kW / 2], c.centre, 1, "centre");
        // Both quads span the middle half of each axis, so row 2, column 2 must keep the clear
        // colour in all cases.
        ExpectNear(pixels[2 * kW + 2], {0, 0, 0, 255}, 1, "corner");
    }
}

// Renders the same triangle into an off-screen target with one sample and with four, and resolves
// the second before reading it. The slanted edge tells them apart: one sample gives a hard edge,
// while four give in-between values after the resolve.
TEST_F(Gpu, RendersOffScreenResolvesMultisamplingAndReadsBack)
{
    uint32_t levels = 0;
    ASSERT_EQ(device->CheckMultisampleQualityLevels(Format::B8G8R8A8_UNORM, 4, &levels), Result::Ok);
    ASSERT_GE(levels, 1u);
    uint32_t support = 0;
    ASSERT_EQ(device->CheckFormatSupport(Format::B8G8R8A8_UNORM, &support), Result::Ok);
    EXPECT_TRUE(support & FormatSupport::MultisampleResolve);
    EXPECT_EQ(device->CheckMultisampleQualityLevels(Format::R8G8B8A8_UNORM, 1, &levels), Result::Ok);
    EXPECT_EQ(levels, 1u);
    // A sample count that is not offered is an answer, not an error: the call succeeds and reports
    // 0 levels. One sample, asked for above, reports exactly 1.
    EXPECT_EQ(device->CheckMultisampleQualityLevels(Format::R8G8B8A8_UNORM, 3, &levels), Result::Ok);
    EXPECT_EQ(levels, 0u);

    constexpr uint32_t w = 32, h = 32;
    for (uint32_t samples : {1u, 4u})
    {
        SCOPED_TRACE(samples);
        Texture2DDesc d;
        d.width = w, d.height = h, d.format = Format::B8G8R8A8_UNORM, d.sampleDesc.count = samples;
        d.bindFlags = Bind::RenderTarget | Bind::ShaderResource;
        Ref<Texture2D> target, resolved;
        ASSERT_EQ(device->CreateTexture2D(d, target.put()), Result::Ok);
        Ref<RenderTargetView> targetView;
        ASSERT_EQ(device->CreateRenderTargetView(target.get(), nullptr, targetView.put()), Result::Ok);
        Ref<Texture2D> ds;
        Ref<DepthStencilView> dsView;
        // The depth buffer takes the target's sample count, since a colour and a depth target
        // bound together must agree on it.
        MakeDepth(w, h, samples, ds, dsView);
        Ref<ShaderResourceView> whiteView;
        auto white = MakeTexture(1, 1, Format::R8G8B8A8_UNORM, kWhite, 4, whiteView);

        Bind(targetView.get(), dsView.get(), w, h);
        Clear(targetView.get(), {0, 0, 0, 255});
        context->ClearDepthStencilView(dsView.get(), ClearFlags::Depth, 1.0f, 0);
        // Back to the default rasteriser, blend and depth states. Bindings outlast a draw, so each
        // pass sets them itself.
        context->RSSetState(nullptr);
        context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
        context->OMSetDepthStencilState(nullptr, 0);
        // A triangle over the top-left half: its hypotenuse runs through the pixels' diagonal.
        std::vector<Vertex> tri = {
            {-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 0, 0}, {-1, -1, 0.5f, 0, 0}, {-1, -1, 0.5f, 0, 0}};
        const float red[4] = {1, 0, 0, 1};
        Draw(tri, whiteView.get(), red);
        Texture2D* source = target.get();
        if (samples > 1)
        {
            // The description is reused with the sample count alone changed. A resolve needs
            // source and destination to agree in size and format, and this keeps them equal.
            d.sampleDesc.count = 1;
            ASSERT_EQ(device->CreateTexture2D(d, resolved.put()), Result::Ok);
            context->ResolveSubresource(resolved.get(), 0, target.get(), 0, Format::B8G8R8A8_UNORM);
            source = resolved.get();
        }
        auto pixels = ReadBack(source);
        // Bytes as stored: blue, green, red, alpha.
        ExpectNear(pixels[2 * w + 2], {0, 0, 255, 255}, 1, "inside");
        ExpectNear(pixels[(h - 3) * w + w - 3], {0, 0, 0, 255}, 1, "outside");
        bool partial = false;
        // Walks from the top right pixel to the bottom left one, along the slanted edge: row 0
        // looks at column 31, row 31 at column 0. One counter can serve both directions because
        // the target is square.
        for (uint32_t i = 0; i < w; ++i)
        {
            // Byte 2 is red in this byte order. A pixel with, say, two of its four samples covered
            // resolves to about 127, within the open range 10 to 245. With one sample, red is
            // either 0 or 255.
            int r = pixels[i * w + (w - 1 - i)][2];
            partial = partial || (r > 10 && r < 245);
        }
        // Checked both ways: a partial pixel must appear with four samples and must not appear
        // with one.
        EXPECT_EQ(partial, samples > 1) << "edge pixels partly covered only with multisampling";
    }
}

// Uploads one hand-made 4 x 4 block per format and draws it onto a 4 x 4 target, so that each
// pixel shows one decoded texel. Both formats share the colour block, and BC3 puts an alpha block
// in front of it.
TEST_F(Gpu, UploadsBlockCompressedTextures)
{
    // BC1 block: colour0 pure red, colour1 pure blue; row r uses index r for every pixel.
    const uint8_t bc1[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
    // BC3 block: alpha0 255, alpha1 0 (eight-value mode), column 0 index 1 (alpha 0), others 0;
    // then the BC1 colour block above.
    uint8_t bc3[16] = {255, 0};
    // 3-bit alpha indices, 16 of them little-endian: index 1 at pixel x == 0 of each row.
    uint64_t bits = 0;
    // Each index takes 3 bits, so pixels 0, 4, 8 and 12 set bits 0, 12, 24 and 36. The 48 bits are
    // then stored as six bytes, lowest first, after the two alpha end values.
    for (int p = 0; p < 16; ++p)
        if (p % 4 == 0) bits |= uint64_t(1) << (3 * p);
    for (int i = 0; i < 6; ++i) bc3[2 + i] = uint8_t(bits >> (8 * i));
    // The second half of a BC3 block has the layout of a BC1 colour block, so the same eight bytes
    // serve.
    std::memcpy(bc3 + 8, bc1, 8);
    // Index 2 lies a third of the way from red to blue: 255 * 2 / 3 = 170 red and 255 / 3 = 85
    // blue. Index 3 has the two shares exchanged.
    const Pixel rowColour[4] = {{255, 0, 0}, {0, 0, 255}, {170, 0, 85}, {85, 0, 170}};

    struct Case
    {
        Format format;
        const uint8_t* data;
        // Bytes in one row of blocks, not of texels. The texture is a single block wide, so this
        // equals the block size of 8 or 16.
        uint32_t pitch;
        bool alphaColumn;
    };
    for (const Case& c : {Case{Format::BC1_UNORM, bc1, 8, false}, Case{Format::BC3_UNORM, bc3, 16, true}})
    {
        SCOPED_TRACE(int(c.format));
        Ref<ShaderResourceView> view;
        auto texture = MakeTexture(4, 4, c.format, c.data, c.pitch, view);
        Texture2DDesc d;
        d.width = 4, d.height = 4, d.format = Format::R8G8B8A8_UNORM;
        d.bindFlags = Bind::RenderTarget;
        Ref<Texture2D> target;
        ASSERT_EQ(device->CreateTexture2D(d, target.put()), Result::Ok);
        Ref<RenderTargetView> targetView;
        ASSERT_EQ(device->CreateRenderTargetView(target.get(), nullptr, targetView.put()), Result::Ok);
        Bind(targetView.get(), nullptr, 4, 4);
        context->RSSetState(nullptr);
        context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
        // No depth view is bound, and the state says so too by switching the depth test off.
        DepthStencilDesc off;
        off.depthEnable = false;
        Ref<DepthStencilState> noDepth;
        ASSERT_EQ(device->CreateDepthStencilState(off, noDepth.put()), Result::Ok);
        context->OMSetDepthStencilState(noDepth.get(), 0);
        const float one[4] = {1, 1, 1, 1};
        Draw(Quad(-1, -1, 1, 1, 0.5f), view.get(), one);
        auto pixels = ReadBack(target.get());
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
            {
                Pixel want = rowColour[y];
                // In the BC3 case, alpha index 1 selects the end value 0 in column 0, and the
                // other columns keep 255. BC1 is opaque throughout.
                want[3] = c.alphaColumn && x == 0 ? 0 : 255;
                SCOPED_TRACE(testing::Message() << "texel " << x << "," << y);
                // A tolerance of 3 leaves room for decoders that round the interpolated colours
                // differently.
                ExpectNear(pixels[y * 4 + x], want, 3, "texel");
            }
    }
}

// Renders depth into a small map without a colour target, then draws a screen quad whose shader
// compares a fixed depth of 0.5 with the map. A comparison that passes gives white, one that fails
// gives black.
TEST_F(Gpu, DepthOnlyPassFeedsAComparisonSampler)
{
    // A shadow map: typeless depth texture, written through a depth view, read through a resource view.
    constexpr uint32_t size = 16;
    Texture2DDesc d;
    // The typeless format lets one texture be seen in two ways: as depth and stencil when it is
    // written, and as a readable 24-bit value when it is sampled. The two views below each name
    // their own format.
    d.width = d.height = size, d.format = Format::R24G8_TYPELESS;
    d.bindFlags = Bind::DepthStencil | Bind::ShaderResource;
    Ref<Texture2D> map;
    ASSERT_EQ(device->CreateTexture2D(d, map.put()), Result::Ok);
    DepthStencilViewDesc dd{Format::D24_UNORM_S8_UINT, ViewDimension::Texture2D, 0, 0};
    Ref<DepthStencilView> mapDepth;
    ASSERT_EQ(device->CreateDepthStencilView(map.get(), &dd, mapDepth.put()), Result::Ok);
    ShaderResourceViewDesc sd{Format::R24_UNORM_X8_TYPELESS, ViewDimension::Texture2D, 0, 1};
    Ref<ShaderResourceView> mapView;
    ASSERT_EQ(device->CreateShaderResourceView(map.get(), &sd, mapView.put()), Result::Ok);

    // Depth 0.25 over the left half of the map, 1 elsewhere.
    context->OMSetRenderTargets(0, nullptr, mapDepth.get());
    // The viewport is set by hand because this pass binds its target without the Bind helper. A
    // viewport left at the screen's size would put the quad in the wrong part of the 16 x 16 map.
    Viewport vp{0, 0, float(size), float(size), 0, 1};
    context->RSSetViewports(1, &vp);
    context->ClearDepthStencilView(mapDepth.get(), ClearFlags::Depth | ClearFlags::Stencil, 1.0f, 0);
    context->RSSetState(nullptr);
    context->OMSetDepthStencilState(nullptr, 0);
    Ref<ShaderResourceView> whiteView;
    auto white = MakeTexture(1, 1, Format::R8G8B8A8_UNORM, kWhite, 4, whiteView);
    const float one[4] = {1, 1, 1, 1};
    Draw(Quad(-1, -1, 0, 1, 0.25f), whiteView.get(), one);

    // The shader shrinks the map to the middle half of the screen with uv * 2 - 0.5. Screen u 0.35
    // reads the map at 0.2, where the depth is 0.25: 0.5 <= 0.25 fails, so it is dark. Screen u
    // 0.65 reads 0.8, where the depth is 1, so it is lit. Screen u 0.1 gives -0.3 and v 0.05 gives
    // -0.4, both outside the map, so the border decides.
    const char* shadowProgram = R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer { vec4 Color; };
uniform sampler2DShadow DepthMapTexture_SamplerShadow;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 result;
void main() { float lit = texture(DepthMapTexture_SamplerShadow, vec3(uv * 2.0 - 0.5, 0.5)); result = vec4(vec3(lit), 1.0) * Color; }
)";
    // The shared pixel shader, and the sampler below, are replaced only now because the draw into
    // the map still needed the ordinary ones. The next Draw uses the new pair.
    ASSERT_EQ(device->CreatePixelShader(Code(shadowProgram), ps.put()), Result::Ok) << device->ShaderLog();
    SamplerDesc compare;
    // Linear filtering of a comparison averages the results of several comparisons. The probes
    // therefore stay away from the map's middle, where lit and dark meet.
    compare.filter = Filter::ComparisonMinMagLinearMipPoint;
    compare.addressU = compare.addressV = compare.addressW = AddressMode::Border;
    compare.comparisonFunc = ComparisonFunc::LessEqual;
    compare.maxAnisotropy = 0, compare.minLod = 0;
    ASSERT_EQ(device->CreateSamplerState(compare, sampler.put()), Result::Ok);
    // Binding the back buffer also takes the map off the depth slot. It has to leave there before
    // the next draw samples it.
    Bind(backView.get(), nullptr, kW, kH);
    // Blue is neither of the two expected results, so a probe that the quad did not reach cannot
    // pass by chance.
    Clear(backView.get(), {0, 0, 255, 255});
    Draw(Quad(-1, -1, 1, 1, 0.5f), mapView.get(), one);

    auto pixels = ReadBack(backBuffer.get());
    struct Probe
    {
        // Position on the screen as a fraction of its width and height, not a position in the map.
        float u, v;
        int lit;
    };
    // Screen u 0.1 and 0.9 fall outside the map (border: lit); 0.35 on its near left half; 0.65 on its right.
    for (const Probe& p : {Probe{0.1f, 0.5f, 255}, Probe{0.9f, 0.5f, 255}, Probe{0.35f, 0.5f, 0},
                           Probe{0.65f, 0.5f, 255}, Probe{0.35f, 0.05f, 255}})
    {
        SCOPED_TRACE(testing::Message() << "u " << p.u << " v " << p.v);
        uint32_t x = uint32_t(p.u * kW), y = uint32_t(p.v * kH);
        ExpectNear(pixels[y * kW + x], {p.lit, p.lit, p.lit, 255}, 2, "shadow");
    }
}

// Gives each cube face its own red value, then samples along the six axis directions and checks
// which face answers. Face numbers follow the order +X, -X, +Y, -Y, +Z, -Z, and the direction
// table is in the same order.
TEST_F(Gpu, CubeTextureFacesFollowTheDirection)
{
    Texture2DDesc d;
    d.width = d.height = 2, d.arraySize = 6, d.format = Format::B8G8R8A8_UNORM;
    d.bindFlags = Bind::ShaderResource, d.miscFlags = ResourceMisc::TextureCube;
    Ref<Texture2D> cube;
    ASSERT_EQ(device->CreateTexture2D(d, cube.put()), Result::Ok);
    for (uint32_t face = 0; face < 6; ++face)
    {
        // Blue, green, red bytes: face number times 40 in red.
        std::vector<uint8_t> texels;
        // Four equal texels fill the 2 x 2 face, so the exact spot that is sampled does not
        // matter. The red values run from 0 to 200 in steps of 40, far enough apart for a
        // tolerance of 1.
        for (int i = 0; i < 4; ++i) texels.insert(texels.end(), {0, 0, uint8_t(face * 40), 255});
        // The face number can serve as the subresource number as long as each face has a single
        // level. With more levels it would have to be multiplied by their count. The pitch is two
        // texels of four bytes.
        context->UpdateSubresource(cube.get(), face, texels.data(), 8, 0);
    }
    Ref<ShaderResourceView> view;
    ASSERT_EQ(device->CreateShaderResourceView(cube.get(), nullptr, view.put()), Result::Ok);
    // The constant that normally tints the picture is used as the lookup direction here, so the
    // colour passed to Draw selects the face.
    const char* program = R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer { vec4 Color; };
uniform samplerCube SkyTexture_SamplerSkyBox;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 result;
void main() { result = texture(SkyTexture_SamplerSkyBox, Color.xyz); }
)";
    ASSERT_EQ(device->CreatePixelShader(Code(program), ps.put()), Result::Ok) << device->ShaderLog();
    const float directions[6][4] = {{1, 0, 0, 0},  {-1, 0, 0, 0}, {0, 1, 0, 0},
                                    {0, -1, 0, 0}, {0, 0, 1, 0},  {0, 0, -1, 0}};
    for (uint32_t face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        Bind(backView.get(), nullptr, kW, kH);
        context->RSSetState(nullptr);
        context->OMSetDepthStencilState(nullptr, 0);
        Draw(Quad(-1, -1, 1, 1, 0.5f), view.get(), directions[face]);
        auto pixels = ReadBack(backBuffer.get());
        // Red comes first here because the back buffer is stored as RGBA, although the cube holds
        // it as the third byte.
        ExpectNear(pixels[kW * kH / 2 + kW / 2], {int(face * 40), 0, 0, 255}, 1, "face");
    }
}

// Makes a second swap chain on the window with four samples, presents it and resolves its buffer
// by hand. The resolve comes after the present, so the present must leave the buffer's contents in
// place.
TEST_F(Gpu, MultisampledSwapChainPresentsAndResolves)
{
    SwapChainDesc desc;
    swapChain->GetDesc(&desc);
    // Everything but the sample count is taken over from the shared chain.
    desc.sampleDesc.count = 4;
    Ref<SwapChain> chain;
    ASSERT_EQ(device->CreateSwapChain(desc, chain.put()), Result::Ok);
    Ref<Texture2D> buffer;
    ASSERT_EQ(chain->GetBuffer(0, buffer.put()), Result::Ok);
    Texture2DDesc d;
    buffer->GetDesc(&d);
    EXPECT_EQ(d.sampleDesc.count, 4u);
    Ref<RenderTargetView> view;
    ASSERT_EQ(device->CreateRenderTargetView(buffer.get(), nullptr, view.put()), Result::Ok);
    Clear(view.get(), {10, 20, 30, 255});
    EXPECT_EQ(chain->Present(0, 0), Result::Ok);
    // This description came from the buffer itself, so the single-sample copy matches it in size
    // and format, as the resolve requires.
    d.sampleDesc.count = 1;
    Ref<Texture2D> single;
    ASSERT_EQ(device->CreateTexture2D(d, single.put()), Result::Ok);
    context->ResolveSubresource(single.get(), 0, buffer.get(), 0, d.format);
    auto pixels = ReadBack(single.get());
    ExpectNear(pixels[0], {10, 20, 30, 255}, 1, "first");
    ExpectNear(pixels.back(), {10, 20, 30, 255}, 1, "last");
}

// Reflects a pixel program and checks the constant buffer's layout, the slots of textures and
// samplers, and the answers for unknown names and broken code.
TEST_F(Gpu, ReflectsConstantBuffersAndBindings)
{
    const char* program = R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer
{
    vec4 TransformationMC[4];
    vec4 PositionScale;
    int NumOfPSLights;
    vec4 IlluminationPS[11];
};
uniform sampler2D DiffuseTexture_SamplerDiffuse;
uniform sampler2DShadow DepthMapTexture_SamplerShadow;
layout(location = 0) out vec4 result;
void main()
{
    result = texture(DiffuseTexture_SamplerDiffuse, PositionScale.xy) * TransformationMC[1]
           + texture(DepthMapTexture_SamplerShadow, vec3(0.5)) * IlluminationPS[NumOfPSLights];
}
)";
    std::unique_ptr<ShaderReflection> r;
    ASSERT_EQ(device->Reflect(ShaderStage::Pixel, Code(program), &r), Result::Ok) << device->ShaderLog();
    const ShaderReflectionConstantBuffer* cb = r->GetConstantBufferByName("ConstantBuffer");
    ShaderBufferDesc bd;
    ASSERT_EQ(cb->GetDesc(&bd), Result::Ok);
    // By the std140 rules the lone int takes 4 bytes, but the array after it starts at a multiple
    // of 16, so 12 bytes of padding follow the int. The total is 272 bytes, and the offsets below
    // run 0, 64, 80, 96.
    EXPECT_EQ(bd.size, 64u + 16 + 16 + 176);
    EXPECT_EQ(bd.variables, 4u);
    struct Expected
    {
        const char* name;
        uint32_t offset, size;
    };
    for (const Expected& e : {Expected{"TransformationMC", 0, 64}, Expected{"PositionScale", 64, 16},
                              Expected{"NumOfPSLights", 80, 4}, Expected{"IlluminationPS", 96, 176}})
    {
        SCOPED_TRACE(e.name);
        ShaderVariableDesc vd;
        ASSERT_EQ(cb->GetVariableByName(e.name)->GetDesc(&vd), Result::Ok);
        EXPECT_EQ(vd.startOffset, e.offset);
        EXPECT_EQ(vd.size, e.size);
    }
    ShaderVariableDesc vd;
    // An unknown name still has to give back an object, because GetDesc is called on it straight
    // away. The failure is reported by that call, for variables and for buffers alike.
    EXPECT_TRUE(Failed(cb->GetVariableByName("AmbientColor")->GetDesc(&vd)));
    EXPECT_TRUE(Failed(r->GetConstantBufferByName("Other")->GetDesc(&bd)));

    struct Binding
    {
        const char* name;
        ShaderInputType type;
        uint32_t point;
    };
    // One GLSL sampler named Texture_Sampler is reported as two resources, the part before the
    // underscore as a texture and the part after it as a sampler, both at the same slot. Constant
    // buffers are numbered apart from them, so slot 0 appears there as well.
    for (const Binding& b : {Binding{"DiffuseTexture", ShaderInputType::Texture, 0},
                             Binding{"SamplerDiffuse", ShaderInputType::Sampler, 0},
                             Binding{"DepthMapTexture", ShaderInputType::Texture, 1},
                             Binding{"SamplerShadow", ShaderInputType::Sampler, 1},
                             Binding{"ConstantBuffer", ShaderInputType::ConstantBuffer, 0}})
    {
        SCOPED_TRACE(b.name);
        ShaderInputBindDesc desc;
        ASSERT_EQ(r->GetResourceBindingDescByName(b.name, &desc), Result::Ok);
        EXPECT_EQ(desc.type, b.type);
        EXPECT_EQ(desc.bindPoint, b.point);
    }
    ShaderInputBindDesc desc;
    EXPECT_TRUE(Failed(r->GetResourceBindingDescByName("SamplerSkyBox", &desc)));

    // Code that does not compile reflects nothing and makes no shader.
    EXPECT_TRUE(Failed(device->Reflect(ShaderStage::Pixel, Code("not a program"), &r)));
    // Until the failed call, r held the earlier reflection, so a null pointer here shows that a
    // failure clears the output instead of leaving the old result.
    EXPECT_EQ(r, nullptr);
    Ref<PixelShader> broken;
    EXPECT_TRUE(Failed(device->CreatePixelShader(Code("not a program"), broken.put())));
    EXPECT_FALSE(device->ShaderLog().empty());
}

// Slots declared in the program must come back unchanged even when a build drops one of the
// samplers. Numbering by order of use would move the others, and code that binds by slot would
// then reach the wrong texture.
TEST_F(Gpu, DeclaredSamplerBindingsAreKeptWhateverTheBuildLeavesOut)
{
    // One program in two builds: the second leaves the normal map out.
    const std::string program = R"(
layout(binding = 4) uniform sampler2D DiffuseTexture_SamplerDiffuse;
layout(binding = 1) uniform sampler2D NormalMapTexture_SamplerNormalMap;
layout(binding = 6) uniform sampler2D SpecularMapTexture_SamplerDiffuse;
layout(location = 0) out vec4 result;
void main()
{
    result = texture(DiffuseTexture_SamplerDiffuse, vec2(0.5)) +
             texture(SpecularMapTexture_SamplerDiffuse, vec2(0.5));
#ifndef LEAN
    result += texture(NormalMapTexture_SamplerNormalMap, vec2(0.5));
#endif
}
)";
    struct Binding
    {
        const char* name;
        ShaderInputType type;
        uint32_t point;
    };
    // A sampler named twice takes the slot of its first texture.
    const Binding bindings[] = {{"DiffuseTexture", ShaderInputType::Texture, 4},
                                {"SpecularMapTexture", ShaderInputType::Texture, 6},
                                {"SamplerDiffuse", ShaderInputType::Sampler, 4},
                                {"NormalMapTexture", ShaderInputType::Texture, 1},
                                {"SamplerNormalMap", ShaderInputType::Sampler, 1}};
    for (const char* head : {"#version 450\n", "#version 450\n#define LEAN 1\n"})
    {
        SCOPED_TRACE(head);
        std::unique_ptr<ShaderReflection> r;
        ASSERT_EQ(device->Reflect(ShaderStage::Pixel, Code((head + program).c_str()), &r), Result::Ok)
            << device->ShaderLog();
        const bool lean = std::string(head).find("LEAN") != std::string::npos;
        for (const Binding& b : bindings)
        {
            SCOPED_TRACE(b.name);
            ShaderInputBindDesc desc;
            const bool normal = std::string(b.name).find("NormalMap") != std::string::npos;
            // In the lean build nothing samples the normal map, so both its texture and its
            // sampler must be unknown, while slots 4 and 6 stay as declared.
            if (lean && normal)
            {
                EXPECT_TRUE(Failed(r->GetResourceBindingDescByName(b.name, &desc)));
                continue;
            }
            ASSERT_EQ(r->GetResourceBindingDescByName(b.name, &desc), Result::Ok);
            EXPECT_EQ(desc.type, b.type);
            EXPECT_EQ(desc.bindPoint, b.point);
        }
    }
    // Bindings that clash are numbered in order, as without any.
    std::unique_ptr<ShaderReflection> r;
    ASSERT_EQ(device->Reflect(ShaderStage::Pixel, Code(R"(#version 450
layout(binding = 3) uniform sampler2D DiffuseTexture_SamplerDiffuse;
layout(binding = 3) uniform sampler2D NormalMapTexture_SamplerNormalMap;
layout(location = 0) out vec4 result;
void main()
{
    result = texture(DiffuseTexture_SamplerDiffuse, vec2(0.5)) + texture(NormalMapTexture_SamplerNormalMap, vec2(0.5));
}
)"),
                              &r),
              Result::Ok);
    ShaderInputBindDesc first, second;
    ASSERT_EQ(r->GetResourceBindingDescByName("DiffuseTexture", &first), Result::Ok);
    ASSERT_EQ(r->GetResourceBindingDescByName("NormalMapTexture", &second), Result::Ok);
    // Both samplers declare slot 3, so the declared numbers are dropped for 0 and 1. The sum is 1
    // just for that pair, in either order, so the check does not depend on which sampler comes
    // first.
    EXPECT_EQ(first.bindPoint + second.bindPoint, 1u);
}

// Checks that the reported limit is exact: a block of that size compiles and reflects, and one
// register more is refused.
TEST_F(Gpu, TheLargestUniformBlockIsTheLimitProgramsMeet)
{
    const uint32_t limit = device->MaxUniformBlockSize();
    EXPECT_GE(limit, 16384u); // OpenGL's minimum
    // A register is 16 bytes, and the divisions below have to come out even. A limit of 16384
    // gives 1024 registers; 1025 would need 16400 bytes and must fail.
    EXPECT_EQ(limit % 16, 0u);
    // The index comes from the pixel position and is not known when the program is compiled, so
    // the array cannot be cut down to a few elements.
    auto program = [](uint32_t registers)
    {
        return "#version 450\nlayout(std140, binding = 0) uniform ConstantBuffer { vec4 ParticleArray[" +
               std::to_string(registers) +
               "]; };\nlayout(location = 0) out vec4 result;\n"
               "void main() { result = ParticleArray[int(gl_FragCoord.x)]; }\n";
    };
    std::unique_ptr<ShaderReflection> r;
    const std::string fits = program(limit / 16), tooLarge = program(limit / 16 + 1);
    ASSERT_EQ(device->Reflect(ShaderStage::Pixel, Code(fits), &r), Result::Ok) << device->ShaderLog();
    ShaderBufferDesc bd;
    ASSERT_EQ(r->GetConstantBufferByName("ConstantBuffer")->GetDesc(&bd), Result::Ok);
    EXPECT_EQ(bd.size, limit);
    EXPECT_TRUE(Failed(device->Reflect(ShaderStage::Pixel, Code(tooLarge), &r)));
}

// Matches element lists against a vertex program that takes a position and one texture coordinate.
// A missing input and a format unfit for vertices are both refused, while an element the program
// does not read is accepted.
TEST_F(Gpu, InputLayoutNeedsAnElementForEveryInput)
{
    Ref<InputLayout> l;
    const InputElementDesc onlyPosition[] = {{"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0}};
    EXPECT_EQ(device->CreateInputLayout(onlyPosition, Code(kVertexProgram), l.put()), Result::InvalidArg);
    const InputElementDesc badFormat[] = {{"POSITION", 0, Format::BC1_UNORM, 0, 0},
                                          {"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 12}};
    EXPECT_EQ(device->CreateInputLayout(badFormat, Code(kVertexProgram), l.put()), Result::InvalidArg);
    // The offsets follow from the sizes before them: three floats take 12 bytes, and two more
    // bring the next element to 20.
    const InputElementDesc extra[] = {{"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0},
                                      {"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 12},
                                      {"TEXCOORD", 1, Format::R32G32_FLOAT, 0, 20}};
    EXPECT_EQ(device->CreateInputLayout(extra, Code(kVertexProgram), l.put()), Result::Ok);
}

// A resize is possible only once nothing refers to the old back buffer. After it, the buffer and
// its view have to be fetched and made again.
TEST_F(Gpu, ResizesTheSwapChain)
{
    // The back buffer is still held (by the test and its view): the resize is refused.
    EXPECT_EQ(swapChain->ResizeBuffers(0, 100, 80, Format::Unknown, 0), Result::InvalidCall);
    // The context's binding also holds the view, and through it the buffer, so it must go along
    // with the two references below. If any of the three stayed, the resize would be refused as
    // above.
    context->OMSetRenderTargets(0, nullptr, nullptr);
    backView.reset();
    backBuffer.reset();
    ASSERT_EQ(swapChain->ResizeBuffers(0, 100, 80, Format::Unknown, 0), Result::Ok);
    ASSERT_EQ(swapChain->GetBuffer(0, backBuffer.put()), Result::Ok);
    Texture2DDesc d;
    backBuffer->GetDesc(&d);
    EXPECT_EQ(d.width, 100u);
    EXPECT_EQ(d.height, 80u);
    // Format::Unknown asks for the format to stay as it was, and this confirms it.
    EXPECT_EQ(d.format, Format::R8G8B8A8_UNORM);
    ASSERT_EQ(device->CreateRenderTargetView(backBuffer.get(), nullptr, backView.put()), Result::Ok);
    Clear(backView.get(), {0, 255, 0, 255});
    auto pixels = ReadBack(backBuffer.get());
    ASSERT_EQ(pixels.size(), 100u * 80u);
    ExpectNear(pixels.back(), {0, 255, 0, 255}, 1, "last pixel");
    EXPECT_EQ(swapChain->Present(0, 0), Result::Ok);
}

// A hidden window makes Present report occlusion. The Test flag asks for the state without showing
// a frame, so a program can poll with it until the window is back and then present for real.
TEST_F(Gpu, PresentReportsOcclusion)
{
    SDL_HideWindow(window);
    EXPECT_EQ(swapChain->Present(0, 0), Result::StatusOccluded);
    EXPECT_EQ(swapChain->Present(0, PresentFlags::Test), Result::StatusOccluded);
    SDL_ShowWindow(window);
    EXPECT_EQ(swapChain->Present(0, PresentFlags::Test), Result::Ok);
    EXPECT_EQ(swapChain->Present(0, 0), Result::Ok);
}

// The loss shows up in both kinds of Present and in RemovedReason, yet the handler runs a single
// time.
TEST_F(Gpu, PresentOnALostDeviceReportsItOnce)
{
    std::vector<Result> seen;
    device->SetLostHandler([&](Result r) { seen.push_back(r); });
    EXPECT_EQ(device->RemovedReason(), Result::Ok);
    device->InjectLoss(Result::DeviceReset);
    EXPECT_EQ(swapChain->Present(0, 0), Result::DeviceReset);
    // The second Present reports the loss again through its result, but must not call the handler
    // again; the size check below counts the calls.
    EXPECT_EQ(swapChain->Present(0, PresentFlags::Test), Result::DeviceReset);
    EXPECT_EQ(device->RemovedReason(), Result::DeviceReset);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], Result::DeviceReset);
}

// Reads the window itself after each present instead of the back buffer, which also shows whether
// the picture arrives the right way up.
TEST_F(Gpu, TheWindowShowsWhatWasPresented)
{
    Ref<ShaderResourceView> whiteView;
    auto white = MakeTexture(1, 1, Format::R8G8B8A8_UNORM, kWhite, 4, whiteView);
    // A single-sample and a multisampled back buffer; each presented twice, so that the second
    // present goes the way the first one chose.
    for (const uint32_t samples : {1u, 4u})
    {
        SCOPED_TRACE(samples);
        Ref<SwapChain> chain;
        Ref<RenderTargetView> view;
        // The fixture's own chain serves the single-sample case. The multisampled case makes a
        // chain of its own, with the same drawing code for both.
        if (samples == 1)
            chain = swapChain, view = backView;
        else
        {
            Ref<Texture2D> buffer;
            MakeChain(samples, chain, buffer, view);
        }
        // The second round uses different colours for both halves, so a window still showing the
        // first frame would not match anywhere.
        for (const bool swapped : {false, true})
        {
            SCOPED_TRACE(swapped);
            const Pixel top = swapped ? Pixel{0, 255, 0, 255} : Pixel{255, 0, 0, 255};
            const Pixel bottom = swapped ? Pixel{255, 255, 0, 255} : Pixel{0, 0, 255, 255};
            Bind(view.get(), nullptr, kW, kH);
            context->RSSetState(nullptr);
            context->OMSetDepthStencilState(nullptr, 0);
            Clear(view.get(), bottom);
            const float colour[4] = {float(top[0]) / 255.0f, float(top[1]) / 255.0f, float(top[2]) / 255.0f, 1};
            Draw(Quad(-1, 0, 1, 1, 0.5f), whiteView.get(), colour); // the upper half
            ASSERT_EQ(chain->Present(0, 0), Result::Ok);
            std::vector<uint8_t> rgba;
            uint32_t w = 0, h = 0;
            ASSERT_EQ(chain->ReadWindow(rgba, w, h), Result::Ok);
            ASSERT_EQ(w, kW);
            ASSERT_EQ(h, kH);
            // Row 0 is the top of the window. OpenGL counts rows from the bottom, so a missing or
            // doubled flip would exchange the two colours here.
            auto at = [&](uint32_t x, uint32_t y)
            {
                const uint8_t* p = rgba.data() + (size_t(y) * w + x) * 4;
                return Pixel{p[0], p[1], p[2], p[3]};
            };
            ExpectNear(at(0, 0), top, 1, "top left");
            // The last row of the upper half and the first row of the lower half are checked next
            // to each other, so a picture shifted by one row is noticed.
            ExpectNear(at(kW - 1, kH / 2 - 1), top, 1, "above the middle");
            ExpectNear(at(kW - 1, kH / 2), bottom, 1, "below the middle");
            ExpectNear(at(0, kH - 1), bottom, 1, "bottom left");
        }
    }
    // Losing the device comes last, since nothing can be drawn or presented on it afterwards.
    // Reading the window must then report the loss and hand out no pixels.
    device->InjectLoss(Result::DeviceReset);
    EXPECT_EQ(swapChain->Present(0, 0), Result::DeviceReset);
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    EXPECT_EQ(swapChain->ReadWindow(rgba, w, h), Result::DeviceReset);
    EXPECT_TRUE(rgba.empty());
}

// Presents a detailed pattern and compares every pixel of the window with it. Then it draws again
// without setting any state, to show that the present left viewport, culling, blending and target
// as they were.
TEST_F(Gpu, PresentCopiesEveryByteAndLeavesTheDrawingStateAsItWas)
{
    BlendDesc alpha;
    // In order: blending on, the two factors and the operation for colour, the same three for
    // alpha, then the write mask. The result is source * alpha + target * (1 - alpha), for the
    // alpha channel as well.
    alpha.renderTarget[0] = {true,         Blend::SrcAlpha, Blend::InvSrcAlpha,
                             BlendOp::Add, Blend::SrcAlpha, Blend::InvSrcAlpha,
                             BlendOp::Add, ColorWrite::All};
    Ref<BlendState> blend;
    ASSERT_EQ(device->CreateBlendState(alpha, blend.put()), Result::Ok);
    Ref<ShaderResourceView> whiteView;
    auto white = MakeTexture(1, 1, Format::R8G8B8A8_UNORM, kWhite, 4, whiteView);
    // No two rows and no two columns alike, every channel and alpha varying.
    auto pattern = [](uint32_t x, uint32_t y)
    {
        return Pixel{int((x * 4 + y) & 255), int((y * 5 + 7) & 255), int((x * y + 3 * x) & 255),
                     int(255 - 3 * x)};
    };
    for (const Format format : {Format::R8G8B8A8_UNORM, Format::B8G8R8A8_UNORM})
    {
        SCOPED_TRACE(int(format));
        SwapChainDesc desc;
        swapChain->GetDesc(&desc);
        // The format is the one change from the shared chain's description. Both channel orders
        // must look the same in the window.
        desc.bufferDesc.format = format;
        Ref<SwapChain> chain;
        ASSERT_EQ(device->CreateSwapChain(desc, chain.put()), Result::Ok);
        Ref<Texture2D> buffer;
        Ref<RenderTargetView> view;
        ASSERT_EQ(chain->GetBuffer(0, buffer.put()), Result::Ok);
        ASSERT_EQ(device->CreateRenderTargetView(buffer.get(), nullptr, view.put()), Result::Ok);
        const bool bgra = format == Format::B8G8R8A8_UNORM;
        const std::vector<uint8_t> bytes = PatternBytes(kW, kH, pattern, bgra);
        context->UpdateSubresource(buffer.get(), 0, bytes.data(), kW * 4, 0);

        // The left half blended and culled, drawn once before the present (a clear quad changes
        // nothing) so that OpenGL holds this state when the present runs.
        context->OMSetRenderTargets(1, std::array{view.get()}.data(), nullptr);
        // The viewport covers the left half, so a quad from -1 to 1 fills just that half. A
        // present that left its own viewport behind would show up in the right half.
        Viewport left{0, 0, float(kW / 2), float(kH), 0, 1};
        context->RSSetViewports(1, &left);
        context->RSSetState(cullBack.get());
        context->OMSetDepthStencilState(nullptr, 0);
        context->OMSetBlendState(blend.get(), nullptr, 0xFFFFFFFF);
        const float clear[4] = {0, 0, 0, 0};
        Draw(Quad(-1, -1, 1, 1, 0.5f), whiteView.get(), clear);

        ASSERT_EQ(chain->Present(0, 0), Result::Ok);
        std::vector<uint8_t> rgba;
        uint32_t w = 0, h = 0;
        ASSERT_EQ(chain->ReadWindow(rgba, w, h), Result::Ok);
        ASSERT_EQ(w, kW);
        ASSERT_EQ(h, kH);
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x)
            {
                const uint8_t* p = rgba.data() + (size_t(y) * w + x) * 4;
                const Pixel want = pattern(x, y);
                // A window without alpha shows every pixel opaque.
                ASSERT_EQ((Pixel{p[0], p[1], p[2]}), (Pixel{want[0], want[1], want[2]})) << x << "," << y;
                ASSERT_TRUE(p[3] == want[3] || p[3] == 255) << x << "," << y << " alpha " << int(p[3]);
            }

        // The same state draws on after the present: half black over the left half only.
        const float halfBlack[4] = {0, 0, 0, 0.5f};
        // No binding or state call stands between the present and this draw, and adding one would
        // hide what is being tested.
        Draw(Quad(-1, -1, 1, 1, 0.5f), whiteView.get(), halfBlack);
        auto pixels = ReadBack(buffer.get());
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x)
            {
                Pixel want = pattern(x, y);
                // ReadBack gives bytes in stored order, so for BGRA the expected red and blue
                // change places.
                if (bgra) std::swap(want[0], want[2]);
                if (x < kW / 2)
                {
                    for (int c = 0; c < 3; ++c) want[c] = want[c] / 2;
                    // The source adds 0.5 * 0.5 * 255, about 64, and the target keeps half of its
                    // alpha. Written as (128 + a) / 2, an alpha of 255 becomes 191.
                    want[3] = (128 + want[3]) / 2;
                }
                SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                // The left half may be off by one through rounding. The right half was outside the
                // viewport, so its bytes must be exactly those uploaded.
                ExpectNear(pixels[y * kW + x], want, x < kW / 2 ? 1 : 0, "after the present");
            }
        // Unbinding lets the context release the chain's view before the next format makes a new
        // chain.
        context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
        context->RSSetState(nullptr);
        context->OMSetRenderTargets(0, nullptr, nullptr);
    }
}

// Two properties of a swap chain's buffer are checked for both channel orders: making it does not
// disturb the texture in use, and it can be read, copied and sampled like an ordinary texture.
TEST_F(Gpu, ABackBufferReadsSamplesAndCopiesLikeAnyTextureAndItsMakingKeepsTheBoundTexture)
{
    const uint8_t red[4] = {255, 0, 0, 255};
    Ref<ShaderResourceView> redView;
    auto redTexture = MakeTexture(1, 1, Format::R8G8B8A8_UNORM, red, 4, redView);
    auto pattern = [](uint32_t x, uint32_t y)
    {
        return Pixel{int((x * 7 + y * 3) & 255), int((x + y * 11 + 1) & 255), int((x * y + 5) & 255),
                     int((254 - x * 2 - y) & 255)};
    };
    const float whole[4] = {1, 1, 1, 1};
    for (const Format format : {Format::R8G8B8A8_UNORM, Format::B8G8R8A8_UNORM})
    {
        SCOPED_TRACE(int(format));
        const bool bgra = format == Format::B8G8R8A8_UNORM;
        // The red texture drawn once, so that the device holds it as the bound texture.
        Bind(backView.get(), nullptr, kW, kH);
        context->RSSetState(nullptr);
        context->OMSetDepthStencilState(nullptr, 0);
        Clear(backView.get(), {0, 0, 0, 0});
        Draw(Quad(-1, -1, 1, 1, 0.5f), redView.get(), whole);

        SwapChainDesc desc;
        swapChain->GetDesc(&desc);
        desc.bufferDesc.format = format;
        Ref<SwapChain> chain;
        ASSERT_EQ(device->CreateSwapChain(desc, chain.put()), Result::Ok);
        Ref<Texture2D> buffer;
        ASSERT_EQ(chain->GetBuffer(0, buffer.put()), Result::Ok);

        // The same texture draws on after the new chain's buffers were made.
        Draw(Quad(-1, -1, 1, 1, 0.5f), redView.get(), whole);
        // If making the chain had bound another texture without the device noting it, this second
        // draw could sample that one and lose the pure red.
        auto drawn = ReadBack(backBuffer.get());
        ExpectNear(drawn.front(), {255, 0, 0, 255}, 0, "first after the new chain");
        ExpectNear(drawn.back(), {255, 0, 0, 255}, 0, "last after the new chain");

        const std::vector<uint8_t> bytes = PatternBytes(kW, kH, pattern, bgra);
        context->UpdateSubresource(buffer.get(), 0, bytes.data(), kW * 4, 0);
        // Gives the raw bytes in stored order, to compare with results that are not converted on
        // the way. For BGRA, the first value is blue.
        auto asStored = [&](uint32_t x, uint32_t y)
        {
            const uint8_t* b = bytes.data() + (size_t(y) * kW + x) * 4;
            return Pixel{b[0], b[1], b[2], b[3]};
        };

        // Read back, and copied into a texture of the same format: the bytes as written.
        Texture2DDesc plainDesc;
        buffer->GetDesc(&plainDesc);
        // Size and format stay those of the buffer, which CopyResource needs; only the use of the
        // texture changes.
        plainDesc.bindFlags = Bind::ShaderResource;
        Ref<Texture2D> copy;
        ASSERT_EQ(device->CreateTexture2D(plainDesc, copy.put()), Result::Ok);
        context->CopyResource(copy.get(), buffer.get());
        const auto read = ReadBack(buffer.get()), copied = ReadBack(copy.get());
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x)
            {
                SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                ExpectNear(read[y * kW + x], asStored(x, y), 0, "read back");
                ExpectNear(copied[y * kW + x], asStored(x, y), 0, "copied");
            }

        // Sampled pixel for pixel into an RGBA target: the pattern's channels.
        Texture2DDesc targetDesc;
        targetDesc.width = kW, targetDesc.height = kH, targetDesc.format = Format::R8G8B8A8_UNORM;
        targetDesc.bindFlags = Bind::RenderTarget;
        Ref<Texture2D> target;
        Ref<RenderTargetView> targetView;
        ASSERT_EQ(device->CreateTexture2D(targetDesc, target.put()), Result::Ok);
        ASSERT_EQ(device->CreateRenderTargetView(target.get(), nullptr, targetView.put()), Result::Ok);
        Ref<ShaderResourceView> bufferView;
        ASSERT_EQ(device->CreateShaderResourceView(buffer.get(), nullptr, bufferView.put()), Result::Ok);
        Bind(targetView.get(), nullptr, kW, kH);
        // Buffer and target have the same size, so each pixel centre falls on a texel centre and
        // the comparison can be exact. Sampling sorts the channels by meaning, so the result is
        // compared with the pattern and not with the stored bytes.
        Draw(Quad(-1, -1, 1, 1, 0.5f), bufferView.get(), whole);
        context->OMSetRenderTargets(0, nullptr, nullptr);
        const auto sampled = ReadBack(target.get());
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x)
            {
                SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                ExpectNear(sampled[y * kW + x], pattern(x, y), 0, "sampled");
            }
    }
}

// After a loss the old device refuses to make anything, while a second device on the same window
// works. The old objects are then released while the new ones exist, and the new ones must not
// suffer from it.
TEST_F(Gpu, ALostDeviceGivesWayToANewOne)
{
    Ref<ShaderResourceView> oldView;
    auto oldTexture = MakeTexture(1, 1, Format::R8G8B8A8_UNORM, kWhite, 4, oldView);
    device->InjectLoss(Result::DeviceRemoved);
    EXPECT_EQ(swapChain->Present(0, 0), Result::DeviceRemoved);
    // Lost for good: nothing more is made on it.
    Texture2DDesc d;
    d.width = d.height = 4, d.format = Format::R8G8B8A8_UNORM, d.bindFlags = Bind::RenderTarget | Bind::ShaderResource;
    Ref<Texture2D> none;
    // The reason for the loss is returned and the output stays empty. The same description
    // succeeds on the new device below, so the refusal is due to the loss.
    EXPECT_EQ(device->CreateTexture2D(d, none.put()), Result::DeviceRemoved);
    EXPECT_EQ(none.get(), nullptr);
    Ref<Buffer> noBuffer;
    EXPECT_EQ(device->CreateBuffer(BufferDesc{16, Usage::Default, Bind::ConstantBuffer}, nullptr, noBuffer.put()),
              Result::DeviceRemoved);

    // A new device on the same window; its OpenGL names are the lost one's over again.
    Ref<Device> fresh;
    Ref<DeviceContext> freshContext;
    ASSERT_EQ(CreateDevice({}, fresh.put(), nullptr, freshContext.put()), Result::Ok);
    SwapChainDesc desc;
    swapChain->GetDesc(&desc);
    Ref<SwapChain> freshChain;
    ASSERT_EQ(fresh->CreateSwapChain(desc, freshChain.put()), Result::Ok);
    Ref<Texture2D> target;
    ASSERT_EQ(fresh->CreateTexture2D(d, target.put()), Result::Ok);
    Ref<RenderTargetView> targetView;
    ASSERT_EQ(fresh->CreateRenderTargetView(target.get(), nullptr, targetView.put()), Result::Ok);
    const float green[4] = {0, 1, 0, 1};
    // The green has to be in the target before the old objects are released. A release that
    // deleted the new device's texture by its shared name would then be seen in the pixels.
    freshContext->ClearRenderTargetView(targetView.get(), green);

    // The lost device's objects go after the new ones took their names, and leave them be.
    vs.reset(), ps.reset(), layout.reset(), vsConstants.reset(), psConstants.reset(), sampler.reset();
    // Objects go before the context, and the device goes last.
    cullBack.reset(), depthView.reset(), depth.reset(), backView.reset(), backBuffer.reset();
    oldView.reset(), oldTexture.reset(), swapChain.reset(), context.reset(), device.reset();
    for (const Pixel& p : ReadBack(target.get(), fresh.get(), freshContext.get()))
        ExpectNear(p, {0, 255, 0, 255}, 1, "new device's target");
    EXPECT_EQ(freshChain->Present(0, 0), Result::Ok);
    // The same order again for the new device: views and textures, then chain and context, with
    // the device at the end.
    targetView.reset(), target.reset(), freshChain.reset(), freshContext.reset(), fresh.reset();
}

TEST_F(Gpu, ReplacedBuffersAreDrawnWithTheirOwnContents)
{
    // Each draw makes and drops its buffers; OpenGL reuses their names, the layer must not
    // reuse what it built for the old ones.
    Ref<ShaderResourceView> whiteView;
    auto white = MakeTexture(1, 1, Format::R8G8B8A8_UNORM, kWhite, 4, whiteView);
    Bind(backView.get(), nullptr, kW, kH);
    context->RSSetState(nullptr);
    context->OMSetDepthStencilState(nullptr, 0);
    Clear(backView.get(), {0, 0, 0, 255});
    const float red[4] = {1, 0, 0, 1};
    // The quads differ only in position: left half, right half, then a blue strip at the top
    // middle. A draw that used an older quad's contents would leave black on the right or red in
    // the strip.
    Draw(Quad(-1, -1, 0, 1, 0.5f), whiteView.get(), red);
    Draw(Quad(0, -1, 1, 1, 0.5f), whiteView.get(), red);
    // The first draw's buffers are gone now; this one's may carry their names.
    const float blue[4] = {0, 0, 1, 1};
    Draw(Quad(-0.5f, 0.5f, 0.5f, 1, 0.5f), whiteView.get(), blue);
    auto pixels = ReadBack(backBuffer.get());
    ExpectNear(pixels[kW * kH / 2 + 4], {255, 0, 0, 255}, 1, "left");
    ExpectNear(pixels[kW * kH / 2 + kW - 4], {255, 0, 0, 255}, 1, "right");
    ExpectNear(pixels[2 * kW + kW / 2], {0, 0, 255, 255}, 1, "top");
}

// Works without a window or swap chain and follows the reference counts: objects keep their device
// alive, and a binding holds its view until the context goes.
TEST(GpuLifetime, ObjectsKeepTheirDeviceAndBindingsLetGo)
{
    Ref<Device> device;
    Ref<DeviceContext> context;
    ASSERT_EQ(CreateDevice({}, device.put(), nullptr, context.put()), Result::Ok);
    Texture2DDesc d;
    d.width = d.height = 8, d.format = Format::R8G8B8A8_UNORM, d.bindFlags = Bind::RenderTarget;
    Ref<Texture2D> texture;
    ASSERT_EQ(device->CreateTexture2D(d, texture.put()), Result::Ok);
    Ref<RenderTargetView> view;
    ASSERT_EQ(device->CreateRenderTargetView(texture.get(), nullptr, view.put()), Result::Ok);
    RenderTargetView* views[] = {view.get()};
    context->OMSetRenderTargets(1, views, nullptr);
    RenderTargetView* bound = nullptr;
    context->OMGetRenderTargets(1, &bound, nullptr);
    EXPECT_EQ(bound, view.get());
    // Release returns what is left. The view starts with 1, the binding makes it 2 and
    // OMGetRenderTargets adds a reference for the caller, making 3, so giving that one back leaves
    // 2.
    EXPECT_EQ(bound->Release(), 2u); // ours and the binding's
    // The caller lets go of the device first; the texture still works, and the last release ends all.
    context.reset();
    device.reset();
    Texture2DDesc got;
    // Works after both resets above because the texture holds a reference to its device.
    texture->GetDesc(&got);
    EXPECT_EQ(got.width, 8u);
    view.reset();
    texture.reset();
}

// Checks how stage and name form a file name, and how the three load results reach the caller. A
// small loader answers from memory, so no files are needed.
TEST(GpuProgramFiles, NamesAndLoads)
{
    EXPECT_EQ(ProgramFileName(ShaderStage::Vertex, "mesh_rigid"), "shader/dx11_mesh_rigid_vs.cso");
    EXPECT_EQ(ProgramFileName(ShaderStage::Pixel, "mesh"), "shader/dx11_mesh_ps.cso");
    ProgramLoader loader = [](std::string_view name, std::vector<std::byte>& out)
    {
        if (name == "shader/dx11_bitmap_vs.cso")
        {
            out.assign(3, std::byte{'v'});
            return LoadStatus::Loaded;
        }
        return name == "shader/dx11_bitmap_ps.cso" ? LoadStatus::ReadError : LoadStatus::Missing;
    };
    // Starts with five bytes so that a load has something old to replace; afterwards just the
    // three new ones may be left.
    std::vector<std::byte> code(5);
    EXPECT_EQ(LoadProgram(loader, ShaderStage::Vertex, "bitmap", code), LoadStatus::Loaded);
    EXPECT_EQ(code.size(), 3u);
    EXPECT_EQ(LoadProgram(loader, ShaderStage::Pixel, "bitmap", code), LoadStatus::ReadError);
    // The loader above does not touch its output on a read error, so it is LoadProgram that
    // empties the three bytes of the previous load.
    EXPECT_TRUE(code.empty());
    EXPECT_EQ(LoadProgram(loader, ShaderStage::Pixel, "sky", code), LoadStatus::Missing);
}

} // namespace

// Fills all levels of a compressed texture, copies them to a staging texture and maps each level
// to compare the bytes without any decoding.
TEST_F(Gpu, ReadsBackBlockCompressedLevelsAsStored)
{
    // 6 x 5 with three levels: 2 x 2, 1 x 1 and 1 x 1 blocks; every byte distinct per level.
    for (Format format : {Format::BC1_UNORM, Format::BC2_UNORM, Format::BC3_UNORM})
    {
        SCOPED_TRACE(int(format));
        const uint32_t block = format == Format::BC1_UNORM ? 8 : 16;
        Texture2DDesc d;
        d.width = 6, d.height = 5, d.mipLevels = 3, d.format = format, d.bindFlags = Bind::ShaderResource;
        Ref<Texture2D> texture;
        ASSERT_EQ(device->CreateTexture2D(d, texture.put()), Result::Ok);
        // Blocks are 4 x 4 and sizes round up: 6 x 5 needs 2 x 2 blocks, while the next levels, 3
        // x 2 and 1 x 1, still take one whole block each. A size computed by rounding down would
        // give the small levels nothing.
        const uint32_t blocks[3] = {4, 1, 1}, across[3] = {2, 1, 1};
        std::vector<std::vector<uint8_t>> levels(3);
        for (uint32_t l = 0; l < 3; ++l)
        {
            levels[l].resize(blocks[l] * block);
            // Multiples of 7 do not repeat within 256 steps, and a level has at most 4 * 16 = 64
            // bytes. The level number shifts the start, so bytes of one level found in another do
            // not match.
            for (size_t i = 0; i < levels[l].size(); ++i) levels[l][i] = uint8_t(i * 7 + l * 50 + 1);
            context->UpdateSubresource(texture.get(), l, levels[l].data(), across[l] * block, 0);
        }
        // A texture the CPU may map for reading takes no bind flags, so they are cleared while
        // size, levels and format stay the same for the copy.
        d.usage = Usage::Staging, d.bindFlags = 0, d.cpuAccessFlags = CpuAccess::Read;
        Ref<Texture2D> staging;
        ASSERT_EQ(device->CreateTexture2D(d, staging.put()), Result::Ok);
        context->CopyResource(staging.get(), texture.get());
        for (uint32_t l = 0; l < 3; ++l)
        {
            MappedSubresource mapped;
            ASSERT_EQ(context->Map(staging.get(), l, MapKind::Read, 0, &mapped), Result::Ok);
            // Rows of blocks must follow each other without padding. The next check depends on it,
            // as it compares the level as one run of bytes.
            EXPECT_EQ(mapped.rowPitch, across[l] * block);
            const auto* bytes = static_cast<const uint8_t*>(mapped.data);
            EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + levels[l].size()), levels[l]) << "level " << l;
            context->Unmap(staging.get(), l);
        }
    }
}

TEST_F(Gpu, TheLastDevicesRasteriserIsKnownAndMesasSoftwareOnesAreTold)
{
    // The fixture has made its device; its rasteriser is the one named.
    const std::string name = LastRendererName();
    ASSERT_FALSE(name.empty());
    std::string adapter;
    AdapterDesc desc;
    ASSERT_EQ(device->GetAdapterDesc(&desc), Result::Ok);
    // Narrows each UTF-16 unit to one char, which keeps plain ASCII names intact.
    for (char16_t c : desc.description) adapter.push_back(char(c));
    EXPECT_EQ(name, adapter);
    // The match ignores letter case and must not go by the word LLVM alone: the Radeon name
    // contains it too, as does the llvmpipe one, and counts as hardware. An empty name is not
    // taken for a software one.
    const struct
    {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true}, {"softpipe", true}, {"LLVMPIPE", true},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false}, {"Mesa Intel(R) UHD Graphics 620", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSoftwareRasteriser(c.renderer), c.software) << c.renderer;
}

// A frame redrawn inside a draw rectangle over a kept back buffer: the rectangle's clears and draws
// change only its pixels, a second texture keeps to its own rectangle and one without is drawn
// whole, presenting is not cut, and where the rectangle covers what changed the window shows the
// same pixels as the whole frame; for a multisampled back buffer too.
TEST_F(Gpu, ADrawRectangleRedrawsOnlyItsPixelsAndMatchesTheWholeFrame)
{
    Ref<ShaderResourceView> patternView, whiteView;
    auto pattern = MakeTexture(2, 2, Format::R8G8B8A8_UNORM, kQuadrants, 8, patternView);
    auto white = MakeTexture(1, 1, Format::R8G8B8A8_UNORM, kWhite, 4, whiteView);
    Ref<BlendState> blend;
    Ref<DepthStencilState> depthState;
    MakeAlphaBlendAndDepthTest(blend, depthState);
    // Another target the frame draws into first, as a window's picture is.
    Texture2DDesc od;
    od.width = kW, od.height = kH, od.format = Format::R8G8B8A8_UNORM;
    od.bindFlags = Bind::RenderTarget | Bind::ShaderResource;
    Ref<Texture2D> other;
    Ref<RenderTargetView> otherView;
    ASSERT_EQ(device->CreateTexture2D(od, other.put()), Result::Ok);
    ASSERT_EQ(device->CreateRenderTargetView(other.get(), nullptr, otherView.put()), Result::Ok);

    for (const uint32_t samples : {1u, 4u})
    {
        SCOPED_TRACE(samples);
        Ref<SwapChain> chain;
        Ref<Texture2D> buffer, depthBuffer;
        Ref<RenderTargetView> view;
        Ref<DepthStencilView> depthBufferView;
        if (samples == 1)
            chain = swapChain, buffer = backBuffer, depthBuffer = depth, view = backView,
            depthBufferView = depthView;
        else
        {
            MakeChain(samples, chain, buffer, view);
            MakeDepth(kW, kH, samples, depthBuffer, depthBufferView);
        }
        // The frame with the moving quad's left edge at x (it is half the screen wide and tall).
        auto frame = [&](float x)
        {
            Bind(otherView.get(), nullptr, kW, kH);
            // A frame ends with blending on, so the next one has to switch it off before its
            // opaque quads.
            context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
            context->OMSetDepthStencilState(nullptr, 0);
            Clear(otherView.get(), {0, 255, 0, 255});
            const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
            Draw(Quad(-1, -1, 0, 1, 0.5f), whiteView.get(), grey);
            Bind(view.get(), depthBufferView.get(), kW, kH);
            Clear(view.get(), {0, 0, 64, 255});
            context->ClearDepthStencilView(depthBufferView.get(), ClearFlags::Depth, 1.0f, 0);
            context->OMSetDepthStencilState(depthState.get(), 0);
            context->RSSetState(cullBack.get());
            const float opaque[4] = {1, 1, 1, 1}, yellow[4] = {1, 1, 0, 1}, halfBlack[4] = {0, 0, 0, 0.5f};
            Draw(Quad(-0.75f, -0.75f, 0.75f, 0.75f, 0.75f), patternView.get(), opaque);
            Draw(Quad(x, -0.5f, x + 0.5f, 0.5f, 0.5f), whiteView.get(), yellow);
            context->OMSetBlendState(blend.get(), nullptr, 0xFFFFFFFF);
            Draw(Quad(0, -1, 1, 1, 0.25f), whiteView.get(), halfBlack);
        };
        // Presents first, then reads, so each call stands for one shown frame. It uses EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        auto window = [&]
        {
            std::vector<uint8_t> rgba;
            uint32_t w = 0, h = 0;
            EXPECT_EQ(chain->Present(0, 0), Result::Ok);
            EXPECT_EQ(chain->ReadWindow(rgba, w, h), Result::Ok);
            return rgba;
        };
        // The other target: grey left of column split, green right of it, black where it kept the clear.
        auto expectOther = [&](uint32_t split, uint32_t keptFrom, const char* what)
        {
            const std::vector<Pixel> pixels = ReadBack(other.get());
            for (uint32_t y = 0; y < kH; ++y)
                for (uint32_t x = 0; x < kW; ++x)
                {
                    SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                    // The kept part is tested first, so from column keptFrom on black is expected
                    // whatever split says. Passing kW as keptFrom means that nothing was kept.
                    const Pixel want = x >= keptFrom ? Pixel{0, 0, 0, 255}
                                       : x < split   ? Pixel{128, 128, 128, 255}
                                                     : Pixel{0, 255, 0, 255};
                    ExpectNear(pixels[y * kW + x], want, 1, what);
                }
        };
        frame(-0.5f);
        const std::vector<uint8_t> before = window();
        frame(-0.25f);
        const std::vector<uint8_t> after = window();
        // The two whole frames serve as references below. If they were equal, the comparisons with
        // them would prove nothing.
        ASSERT_NE(before, after);

        // The moving quad covers columns 16 to 32 before and 24 to 40 after, rows 12 to 36; the other
        // target is redrawn up to column 48 only.
        frame(-0.5f);
        // Black does not occur in the frame's picture of this target, so the columns outside the
        // rectangle can be told from those drawn again.
        Clear(otherView.get(), {0, 0, 0, 255});
        // The rectangle is the union of both quad positions. An edge at x falls on column (x + 1)
        // / 2 * 64, so -0.5 gives 16, and the right edge at -0.25 + 0.5 gives 40.
        ASSERT_TRUE(context->SetDrawRect(buffer.get(), Rect{16, 12, 40, 36}));
        ASSERT_TRUE(context->SetDrawRect(other.get(), Rect{0, 0, 48, int32_t(kH)}));
        frame(-0.25f);
        expectOther(kW / 2, 48, "a second texture keeps to its rectangle");
        Texture2D* third = depth.get();
        // Two textures have rectangles now. A third is refused through the return value instead of
        // pushing out one of them.
        EXPECT_FALSE(context->SetDrawRect(third, Rect{})) << "one texture more than kept";
        // A null texture lifts all rectangles, so the next frame is drawn whole unless new ones
        // are set.
        context->SetDrawRect(nullptr, Rect{});
        EXPECT_EQ(window(), after) << "the rectangle holds all that changed";

        // A rectangle away from the change keeps the last frame, clears included; a texture without
        // one is drawn whole.
        Clear(otherView.get(), {0, 0, 0, 255});
        // This corner shows plain background in both frames, as the patterned quad starts at
        // column 8. The frame below moves the quad, but its clears and draws reach just these
        // pixels, so the window must still match the earlier frame.
        ASSERT_TRUE(context->SetDrawRect(buffer.get(), Rect{0, 0, 8, 8}));
        frame(-0.5f);
        expectOther(kW / 2, kW, "a texture without a rectangle");
        context->SetDrawRect(nullptr, Rect{});
        EXPECT_EQ(window(), after);
        // Lifted, the frame is whole again.
        frame(-0.5f);
        EXPECT_EQ(window(), before);
    }
}

// Draws one quad normally, then copies of it whose offsets come from the instance number, and
// looks at the middle of each quarter of the screen. With instancing switched off, the same calls
// must leave the copies out and still draw the first quad.
TEST_F(Gpu, InstancedDrawsGiveEachCopyItsNumberAndADeviceWithoutThemDrawsNothing)
{
    // Copy i moves by Step[i], from the second constant buffer.
    const char* kInstanced = R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer { vec4 Offset; };
layout(std140, binding = 1) uniform InstanceBuffer { vec4 Step[4]; };
in vec3 POSITION;
in vec2 TEXCOORD0;
layout(location = 0) out vec2 uv;
out gl_PerVertex { vec4 gl_Position; };
void main()
{
    gl_Position = vec4(POSITION.xy + Offset.xy + Step[gl_InstanceID].xy, POSITION.z, 1.0);
    uv = TEXCOORD0;
}
)";
    ASSERT_TRUE(device->SupportsInstancing());
    Ref<VertexShader> instanced;
    ASSERT_EQ(device->CreateVertexShader(Code(kInstanced), instanced.put()), Result::Ok) << device->ShaderLog();
    Ref<Buffer> steps;
    // Holds four registers of 16 bytes, one for each possible step.
    BufferDesc sd{64, Usage::Default, Bind::ConstantBuffer};
    ASSERT_EQ(device->CreateBuffer(sd, nullptr, steps.put()), Result::Ok);
    // A quarter of the screen is 0.5 wide, so copies 0, 1 and 2 land in the second, third and
    // fourth quarters. The fourth step is not used.
    const float moves[16] = {0.5f, 0, 0, 0, 1.0f, 0, 0, 0, 1.5f, 0, 0, 0, 0, 0, 0, 0};
    context->UpdateSubresource(steps.get(), 0, moves, 0, 0);
    Ref<ShaderResourceView> whiteView;
    auto white = MakeTexture(1, 1, Format::R8G8B8A8_UNORM, kWhite, 4, whiteView);
    Bind(backView.get(), nullptr, kW, kH);
    context->RSSetState(nullptr);
    context->OMSetDepthStencilState(nullptr, 0);
    const float blue[4] = {0, 0, 1, 1};
    // The quad over the left quarter, then three copies of it over the other quarters.
    const auto drawCopies = [&](uint32_t copies)
    {
        Clear(backView.get(), {0, 0, 0, 255});
        const float red[4] = {1, 0, 0, 1};
        // Must come before the instanced draw, which sets no vertex or index buffers and works
        // with those this call leaves bound.
        Draw(Quad(-1, -1, -0.5f, 1, 0.5f), whiteView.get(), red);
        // Changes the colour for the copies alone. A copy that stayed at its origin would paint
        // the red quarter blue.
        context->UpdateSubresource(psConstants.get(), 0, blue, 0, 0);
        context->VSSetShader(instanced.get());
        Buffer* second = steps.get();
        // Fills slot 1 and leaves slot 0, with the offset the plain draw set, as it was.
        context->VSSetConstantBuffers(1, 1, &second);
        context->DrawIndexedInstanced(6, copies, 0, 0);
        // Puts the ordinary vertex shader back, so that the instanced one does not stay bound
        // after this call.
        context->VSSetShader(vs.get());
        return ReadBack(backBuffer.get());
    };
    auto pixels = drawCopies(3);
    const Pixel expected[4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}};
    // The columns are the middles of the quarters: with a width of 64 they are 8, 24, 40 and 56.
    for (uint32_t q = 0; q < 4; ++q)
        ExpectNear(pixels[kW * (kH / 2) + kW / 8 + q * kW / 4], expected[q], 1, "quarter");
    // Two copies reach the second and third quarters only.
    pixels = drawCopies(2);
    for (uint32_t q = 1; q < 3; ++q)
        ExpectNear(pixels[kW * (kH / 2) + kW / 8 + q * kW / 4], {0, 0, 255, 255}, 1, "copied quarter");
    // The third copy was not asked for, so this quarter shows the clear at the start of the call;
    // blue left over from the first call would fail here.
    ExpectNear(pixels[kW * (kH / 2) + kW / 8 + 3 * kW / 4], {0, 0, 0, 255}, 1, "last quarter");

    // Set-up: the device answers as a driver without instanced draws; they draw nothing.
    device->InjectNoInstancing();
    EXPECT_FALSE(device->SupportsInstancing());
    pixels = drawCopies(3);
    // Red here shows that plain draws still work, so the black quarters below come from the
    // instanced call alone.
    ExpectNear(pixels[kW * (kH / 2) + kW / 8], {255, 0, 0, 255}, 1, "first quarter");
    for (uint32_t q = 1; q < 4; ++q)
        ExpectNear(pixels[kW * (kH / 2) + kW / 8 + q * kW / 4], {0, 0, 0, 255}, 1, "quarter");
}
