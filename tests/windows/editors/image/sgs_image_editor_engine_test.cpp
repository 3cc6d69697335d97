/*
 * Tests of an image engine that shows one source picture through two layers: layer 0, the view,
 * and layer 1, the texture that shows the view's crop region. A test sets a small made-up picture,
 * changes placement, crop, filter, key or colours through the setters, and reads back the layer's
 * fields, one middle stage (coverage map, resampled image, adjusted pixel) or the finished preview
 * and output bitmaps. The stages are cached per layer, and layer 1 is placed through layer 0, so
 * moving layer 0 drops layer 1's caches as well. Expected pixels come from hand-worked numbers,
 * from plain loops over the picture or from a second engine built afresh.
 */
#include "windows/editors/image/sgs_image_editor_engine.h"

#include "base/mos_file_name.h"
#include "base/mos_terminate.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/picture_test_util.h"
#include "picture/png_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
using Engine = SGS_ImageEditor::Engine;
using BGRA = PIG_Color::BGRA_U8;

constexpr float kPi = 3.14159265f;
const BGRA kGrey{100, 100, 100, 255};
// Colours are written blue, green, red, alpha, so this is opaque red.
const BGRA kRed{0, 0, 255, 255};
// Four different values, with an alpha below 255: a swapped channel shows up, and a background
// pixel can be told from an opaque picture pixel.
const BGRA kBackground{10, 20, 30, 40};

PIG_Bitmap32 Solid(int32_t w, int32_t h, BGRA colour)
{
    PIG_Bitmap32 b;
    b.Reconstruct(w, h);
    // Writes every pixel, so nothing depends on what Reconstruct leaves in the bitmap.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) b.Bitmap_At(x, y) = colour;
    return b;
}

PIG_Bitmap32 Random(int32_t w, int32_t h, uint32_t seed)
{
    // A fixed seed gives the same picture on every run: the standard fixes this generator's
    // sequence, and values in braces are evaluated from left to right. Alpha is random too, so a
    // test that needs an opaque picture has to overwrite it.
    std::mt19937 rng(seed);
    PIG_Bitmap32 b;
    b.Reconstruct(w, h);
    // With a size of 0 x 0 the loops do nothing and the bitmap stays empty; the last test uses
    // such a picture.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.Bitmap_At(x, y) = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    return b;
}

bool Same(BGRA a, BGRA b)
{
    return PIG_PixelWord(a) == PIG_PixelWord(b);
}

// Prints the channels in the order blue, green, red, alpha, so a failed comparison shows the
// numbers and not just "false".
std::string Text(BGRA p)
{
    return std::to_string(p.b) + "," + std::to_string(p.g) + "," + std::to_string(p.r) + "," +
           std::to_string(p.a);
}

int32_t Count(const PIG_Bitmap32& b, BGRA colour)
{
    int32_t n = 0;
    for (int32_t y = 0; y < b.Bitmap_GetHeight(); ++y)
        for (int32_t x = 0; x < b.Bitmap_GetWidth(); ++x) n += Same(b.Bitmap_At(x, y), colour);
    return n;
}

// A 256 x 256 grey picture with one red pixel at the crop centre's source pixel (128, 128).
PIG_Bitmap32 Marked()
{
    // The picture has an even size, so its centre 128.0 is the corner where four pixels meet.
    // Pixel (128, 128) is the one that starts there, which is why it marks the crop centre.
    PIG_Bitmap32 b = Solid(256, 256, kGrey);
    b.Bitmap_At(128, 128) = kRed;
    return b;
}

// Asks for the four end bitmaps, which pull in the map, sampled and adjusted caches they need. The
// background is the same on each call: another one would rebuild the outputs even though no setter
// had dropped them.
void BuildAll(Engine& e)
{
    e.Engine_BuildPreview(0);
    e.Engine_BuildOutput(0, kBackground);
    e.Engine_BuildPreview(1);
    e.Engine_BuildOutput(1, kBackground);
}

// Bit k set when cache k of the layer was built since the counts were taken.
uint32_t Rebuilt(const Engine& e, int32_t layer, const int32_t (&before)[Engine::CACHE_COUNT])
{
    uint32_t bits = 0;
    for (int k = 0; k < Engine::CACHE_COUNT; ++k)
    {
        // The counters only matter as a difference, since the engine has been built before the
        // counts were taken.
        const int32_t built = e.Engine_GetLayer(layer).m_BuildCount[k] - before[k];
        // Preview and output of a layer share the earlier stages, so one round of BuildAll may
        // build each cache at most once; a second build would mean that a stage was dropped or
        // ignored halfway.
        EXPECT_LE(built, 1) << "cache " << k << " of layer " << layer << " built more than once";
        if (built) bits |= 1u << k;
    }
    return bits;
}

// One bit per cache at the position of its enum value, the same bits that Rebuilt returns, so an
// expected set can be compared with == and a difference read off as missing or extra caches.
constexpr uint32_t M = 1u << Engine::CACHE_MAP, S = 1u << Engine::CACHE_SAMPLED,
                   A = 1u << Engine::CACHE_ADJUSTED, P = 1u << Engine::CACHE_PREVIEW,
                   O = 1u << Engine::CACHE_OUTPUT, ALL = M | S | A | P | O;
} // namespace

// ---- setters and fit ----

TEST(ImageEditorEngine, SettersClampAndSnapTheirValues)
{
    Engine e;
    e.Engine_SetPicture(Marked(), 0, 0, 0);
    const Engine::Layer& l0 = e.Engine_GetLayer(0);
    const Engine::Layer& l1 = e.Engine_GetLayer(1);

    // The rectangle is given as fractions of the layer's size. Its borders are kept 2^-23 away
    // from 0 and 1, and 0.9999999f is the float nearest to 1 - 2^-23, so the exact comparisons
    // below hold.
    e.Engine_SetCropRect(0, {0, 0}, {1, 1});
    EXPECT_EQ(l0.m_CropMin.x, 1.1920928955078125e-7f);
    EXPECT_EQ(l0.m_CropMin.y, 1.1920928955078125e-7f);
    EXPECT_EQ(l0.m_CropMax.x, 0.9999999f);
    EXPECT_EQ(l0.m_CropMax.y, 0.9999999f);
    e.Engine_SetCropRect(0, {0.25f, 0.125f}, {0.75f, 0.5f});
    // The centre follows from the corners: (0.25 + 0.75) / 2 = 0.5 and (0.125 + 0.5) / 2 = 0.3125.
    EXPECT_FLOAT_EQ(l0.m_CropCentre.x, 0.5f);
    EXPECT_FLOAT_EQ(l0.m_CropCentre.y, 0.3125f);
    // A change below 2^-20 is no change.
    e.Engine_SetCropRect(0, {0.25f + 5e-7f, 0.125f}, {0.75f, 0.5f});
    EXPECT_EQ(l0.m_CropMin.x, 0.25f);

    // The last argument 1 makes the angle a change to the present one, snapped to steps of 2.5
    // degrees (0.0436332 radians): 3 degrees become 2.5.
    e.Engine_Rotate(1, 3 * kPi / 180, 1);
    EXPECT_NEAR(l1.m_Rotation.angle, 0.0436332f, 1e-6);
    // With a last argument of 0 the angle is absolute, so this puts the layer back to no rotation.
    e.Engine_Rotate(1, 0, 0);
    // One degree snaps back to 0, and the lost part is not remembered: two such turns still leave
    // 0, although together they make 2 degrees.
    e.Engine_Rotate(1, kPi / 180, 1);
    e.Engine_Rotate(1, kPi / 180, 1);
    EXPECT_EQ(l1.m_Rotation.angle, 0.0f);
    EXPECT_EQ(l1.m_Rotation.isZero, 1);

    // Layer 1 moves against the delta, snapped to whole pixels.
    e.Engine_Move(1, {2.4f, -3.6f}, 1);
    EXPECT_EQ(l1.m_Offset.x, 128.0f - 2.0f);
    EXPECT_EQ(l1.m_Offset.y, 128.0f + 4.0f);
    EXPECT_EQ(e.Engine_GetPicturePosition(1), (PIG_Point{126, 132}));
    // Layer 0 reports its crop centre in view pixels, from the rectangle set above: 0.5 * 256 =
    // 128 and 0.3125 * 256 = 80. Layer 1 reports its offset instead.
    EXPECT_EQ(e.Engine_GetPicturePosition(0), (PIG_Point{128, 80}));

    e.Engine_SetOutsideOpacity(0, 1.5f);
    EXPECT_EQ(l0.m_OutsideOpacity, 1.0f);
    e.Engine_SetOutsideOpacity(0, -0.5f);
    EXPECT_EQ(l0.m_OutsideOpacity, 0.0f);
    e.Engine_SetOutsideOpacity(0, 0.7f);
    EXPECT_EQ(l0.m_OutsideOpacity, 0.7f);
}

TEST(ImageEditorEngine, ThePictureIsFittedIntoTheViewAndTheTextureCentred)
{
    struct Case
    {
        int32_t w, h;
        float scale, offsetX, offsetY;
    } cases[] = {
        // Scale 4 (the larger ratio) and centred: the view's centre shows the picture's centre (512, 256).
        {1024, 512, 4.0f, 512 - 4 * 128.0f, 256 - 4 * 128.0f},
        // Never magnified; the halves are truncated toward zero.
        {100, 100, 1.0f, -78, -78},
        {101, 99, 1.0f, -77, -78},
    };
    // The offset is the source position of the view's top left pixel. For a picture of 101 x 99 at
    // scale 1 it is (101 - 256) / 2 = -77.5, cut to -77, and (99 - 256) / 2 = -78.5, cut to -78.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.w);
        Engine e;
        e.Engine_SetSize(1, 512, 512);
        e.Engine_SetPicture(Solid(c.w, c.h, kGrey), 0, 0, 0);
        const Engine::Layer& l0 = e.Engine_GetLayer(0);
        EXPECT_EQ(l0.m_Scale, c.scale);
        EXPECT_EQ(l0.m_Offset.x, c.offsetX);
        EXPECT_EQ(l0.m_Offset.y, c.offsetY);
        EXPECT_EQ(l0.m_Rotation.isZero, 1);
        const Engine::Layer& l1 = e.Engine_GetLayer(1);
        EXPECT_EQ(l1.m_Scale, 1.0f);
        EXPECT_EQ(l1.m_Rotation.isZero, 1);
        // Half of the texture's 512 pixels, whatever the picture's size is.
        EXPECT_EQ(l1.m_Offset.x, 256.0f);
        EXPECT_EQ(l1.m_Offset.y, 256.0f);
    }
}

// ---- caches ----

TEST(ImageEditorEngine, EachSetterDropsExactlyTheCachesThatDependOnIt)
{
    struct Case
    {
        const char* name;
        // "change" has to alter the layer, and "same" runs after it and has to leave every cache
        // standing, either by repeating the value or by giving one that clamps or snaps to it.
        std::function<void(Engine&)> change, same;
        // The exact set of caches that BuildAll must rebuild per layer. A missing bit would mean a
        // stale picture, an extra bit wasted work.
        uint32_t layer0, layer1;
    };
    const BGRA key{0, 0, 255, 255};
    const Case cases[] = {
        {"move 0",
         [](Engine& e) {
             // The view's map describes its crop frame, which does not travel with the picture, so
             // M stays. Layer 1 finds its source pixels through layer 0's placement and loses
             // everything.
             e.Engine_Move(0, {3, 0}, 1);
         },
         [](Engine& e) {
             e.Engine_Move(0, {0, 0}, 1);
         },
         S | A | P | O, ALL},
        {"move 1",
         [](Engine& e) {
             // Layer 0 takes nothing from layer 1, so its set is empty here and in the other cases
             // that change layer 1's placement, crop or colours.
             e.Engine_Move(1, {3, 0}, 1);
         },
         [](Engine& e) {
             // 0.2 rounds to a move of 0 pixels, so the offset stays as it is.
             e.Engine_Move(1, {0.2f, 0}, 1);
         },
         0, ALL},
        {"rotate 0", [](Engine& e) { e.Engine_Rotate(0, 0.2f, 0); },
         [](Engine& e) { e.Engine_Rotate(0, 0.01f, 1); }, S | A | P | O, ALL},
        {"rotate 1", [](Engine& e) { e.Engine_Rotate(1, 0.2f, 0); },
         [](Engine& e) { e.Engine_Rotate(1, 0, 1); }, 0, ALL},
        {"zoom 0", [](Engine& e) { e.Engine_Zoom(0, 1.05f, 1); }, [](Engine& e) { e.Engine_Zoom(0, 1, 1); },
         S | A | P | O, ALL},
        {"zoom 1", [](Engine& e) { e.Engine_Zoom(1, 2, 0); }, [](Engine& e) { e.Engine_Zoom(1, 2, 0); }, 0,
         ALL},
        {"crop rect 0",
         [](Engine& e) {
             e.Engine_SetCropRect(0, {0.2f, 0.2f}, {0.8f, 0.8f});
         },
         [](Engine& e) {
             e.Engine_SetCropRect(0, {0.2f, 0.2f}, {0.8f, 0.8f});
         },
         M | P | O, ALL},
        {"crop rect 1",
         [](Engine& e) {
             e.Engine_SetCropRect(1, {0.2f, 0.2f}, {0.8f, 0.8f});
         },
         [](Engine& e) {
             // A difference of 1e-7 lies below the threshold of 2^-20 (about 9.5e-7), so it counts
             // as the same rectangle.
             e.Engine_SetCropRect(1, {0.2f, 0.2f}, {0.8f, 0.8f + 1e-7f});
         },
         0, ALL},
        {"crop frame 0", [](Engine& e) { e.Engine_SetCropFrame(0, 1); },
         [](Engine& e) { e.Engine_SetCropFrame(0, 1); }, M | P | O, ALL},
        {"crop frame 1", [](Engine& e) { e.Engine_SetCropFrame(1, 1); },
         [](Engine& e) { e.Engine_SetCropFrame(1, 1); }, 0, M | P | O},
        {"opacity 0", [](Engine& e) { e.Engine_SetOutsideOpacity(0, 0.7f); },
         [](Engine& e) { e.Engine_SetOutsideOpacity(0, 0.7f); }, M | A | P | O, ALL},
        {"opacity 1", [](Engine& e) { e.Engine_SetOutsideOpacity(1, 0); },
         [](Engine& e) { e.Engine_SetOutsideOpacity(1, -1); }, 0, M | A | P | O},
        {"filter 0", [](Engine& e) { e.Engine_SetFilter(0, 1); }, [](Engine& e) { e.Engine_SetFilter(0, 1); },
         S | A | P | O, ALL},
        {"filter 1", [](Engine& e) { e.Engine_SetFilter(1, 1); }, [](Engine& e) { e.Engine_SetFilter(1, 1); },
         0, ALL},
        {"use alpha 0", [](Engine& e) { e.Engine_SetUseAlpha(0, 0); },
         [](Engine& e) { e.Engine_SetUseAlpha(0, 0); }, M | A | P | O, ALL},
        {"use alpha 1", [](Engine& e) { e.Engine_SetUseAlpha(1, 0); },
         [](Engine& e) { e.Engine_SetUseAlpha(1, 0); }, 0, M | A | P | O},
        {"size 0", [](Engine& e) { e.Engine_SetSize(0, 128, 128); },
         [](Engine& e) { e.Engine_SetSize(0, 128, 128); }, ALL, ALL},
        {"size 1", [](Engine& e) { e.Engine_SetSize(1, 64, 32); },
         [](Engine& e) { e.Engine_SetSize(1, 64, 32); }, 0, ALL},
        {"colour 0", [](Engine& e) { e.Engine_SetColorAdjust(0, 0, 1, 0.5f, 0.25f, 1); },
         [](Engine& e) { e.Engine_SetColorAdjust(0, 0, 1, 0.5f, 0.25f, 1); }, A | P | O, 0},
        {"colour 1", [](Engine& e) { e.Engine_SetColorAdjust(1, 0, 1, 0.5f, 0.25f, 1); },
         [](Engine& e) { e.Engine_SetColorAdjust(1, 0, 1, 0.5f, 0.25f, 1); }, 0, A | P | O},
        {"key", [&](Engine& e) { e.Engine_SetTransparencyKey(1, key, 0.3f); },
         [&](Engine& e) { e.Engine_SetTransparencyKey(1, key, 0.3f); }, ALL, ALL},
        {"picture", [](Engine& e) { e.Engine_SetPicture(Solid(40, 30, kRed), 0, 0, 0); }, nullptr, ALL, ALL},
        {"mirror", [](Engine& e) { e.Engine_Mirror(1, 0); }, [](Engine& e) { e.Engine_Mirror(0, 0); },
         S | A | P | O, ALL},
    };
    // Each case gets an engine of its own, so a change cannot leak into the next one.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Engine e;
        e.Engine_SetSize(1, 128, 128);
        e.Engine_SetPicture(Random(64, 48, 7), 0, 0, 0);
        // Everything is built once before the change; otherwise a first build could not be told
        // from a rebuild.
        BuildAll(e);
        int32_t before0[Engine::CACHE_COUNT], before1[Engine::CACHE_COUNT];
        std::copy(std::begin(e.Engine_GetLayer(0).m_BuildCount), std::end(e.Engine_GetLayer(0).m_BuildCount),
                  before0);
        std::copy(std::begin(e.Engine_GetLayer(1).m_BuildCount), std::end(e.Engine_GetLayer(1).m_BuildCount),
                  before1);
        c.change(e);
        BuildAll(e);
        EXPECT_EQ(Rebuilt(e, 0, before0), c.layer0);
        EXPECT_EQ(Rebuilt(e, 1, before1), c.layer1);
        // Setting a picture has no "same" step, so that case ends here.
        if (!c.same) continue;
        // The same value again drops nothing.
        std::copy(std::begin(e.Engine_GetLayer(0).m_BuildCount), std::end(e.Engine_GetLayer(0).m_BuildCount),
                  before0);
        std::copy(std::begin(e.Engine_GetLayer(1).m_BuildCount), std::end(e.Engine_GetLayer(1).m_BuildCount),
                  before1);
        // The counters show that nothing was built; the pointer shows as well that the preview
        // bitmap was not replaced by another object.
        const PIG_Bitmap32* preview = e.Engine_GetLayer(0).m_Preview.get();
        c.same(e);
        BuildAll(e);
        EXPECT_EQ(Rebuilt(e, 0, before0), 0u);
        EXPECT_EQ(Rebuilt(e, 1, before1), 0u);
        EXPECT_EQ(e.Engine_GetLayer(0).m_Preview.get(), preview);
    }
}

TEST(ImageEditorEngine, AnOutputIsRebuiltForAnotherBackgroundOnly)
{
    Engine e;
    e.Engine_SetPicture(Marked(), 0, 0, 0);
    // The crop region ends a quarter in from each side, so texture pixel (0, 0) lies outside it
    // and shows the plain background.
    e.Engine_SetCropRect(0, {0.25f, 0.25f}, {0.75f, 0.75f});
    const PIG_Bitmap32* out = e.Engine_BuildOutput(1, kBackground);
    EXPECT_TRUE(Same(out->Bitmap_At(0, 0), kBackground));
    // The background is an argument of the call and no setter, so the output has to remember which
    // one it was built with: the same colour reuses it, another colour builds it again.
    const int32_t built = e.Engine_GetLayer(1).m_BuildCount[Engine::CACHE_OUTPUT];
    e.Engine_BuildOutput(1, kBackground);
    EXPECT_EQ(e.Engine_GetLayer(1).m_BuildCount[Engine::CACHE_OUTPUT], built);
    const BGRA other{1, 2, 3, 4};
    EXPECT_TRUE(Same(e.Engine_BuildOutput(1, other)->Bitmap_At(0, 0), other));
    // A new background reaches the output stage alone; the coverage map from the first build still
    // serves.
    EXPECT_EQ(e.Engine_GetLayer(1).m_BuildCount[Engine::CACHE_MAP], 1);
}

TEST(ImageEditorEngine, ADraggedPictureShowsWhatAFreshBuildShows)
{
    // Each case's steps go to two engines: one builds every bitmap after each step (a drag's frames),
    // the other only after the last. Both must show the same to a byte's rounding; "reuse" says which
    // layers' last builds take cells from the images that the last step dropped.
    using Step = std::function<void(Engine&)>;
    // The lambda copies layer and distances, because the step runs long after this call has
    // returned. Its last argument 1 makes the move relative and snapped to whole pixels, so the
    // old image's cells can line up with the new ones.
    auto move = [](int32_t layer, float x, float y) {
        return Step([=](Engine& e) { e.Engine_Move(layer, {x, y}, 1); });
    };
    struct Case
    {
        const char* name;
        // May be empty (nullptr), which leaves the engine with the settings that the loop below
        // gives to all cases.
        Step setUp;
        std::vector<Step> steps;
        bool reuse0, reuse1;
    };
    const BGRA key{40, 200, 90, 255};
    const Case cases[] = {
        {"view, both ways", nullptr, {move(0, 3, 0), move(0, -1, 4), move(0, 2, -2)}, true, true},
        // Cells that stood under the view's border or outside the texture's crop region (left empty)
        // come inside.
        {"view with its crop frame",
         [](Engine& e)
         {
             e.Engine_SetCropRect(0, {0.2f, 0.3f}, {0.7f, 0.9f});
             e.Engine_SetCropFrame(0, 1);
         },
         {move(0, 3, 0), move(0, -3, -3)},
         true,
         true},
        {"turned view", [](Engine& e) { e.Engine_Rotate(0, 0.3f, 0); }, {move(0, -2, 7)}, true, true},
        {"turned view, nearest texture pixels",
         [](Engine& e)
         {
             e.Engine_Rotate(0, 0.3f, 0);
             // Filter 2 takes the nearest pixel, and it only matters where the picture is
             // magnified. The texture shows 300 / 512 = 0.59 source pixels per cell and is
             // magnified; the view shows 300 / 256 = 1.17 and is averaged, so the view still
             // reuses its cells.
             e.Engine_SetFilter(1, 2);
         },
         {move(0, -2, 7)},
         true,
         false},
        {"magnified, bilinear", [](Engine& e) { e.Engine_Zoom(0, 0.25f, 0); }, {move(0, 5, 1)}, true, true},
        // The nearest pixel is sampled anew.
        {"magnified, nearest",
         [](Engine& e)
         {
             e.Engine_Zoom(0, 0.3f, 0);
             e.Engine_SetFilter(0, 2);
             e.Engine_SetFilter(1, 2);
         },
         {move(0, 1, -6)},
         false,
         false},
        {"texture with its soft outline",
         [](Engine& e)
         {
             // The steps of this case move layer 1 only. Layer 0 then keeps the caches of its
             // first build, which had nothing to reuse, hence the "false" for it.
             e.Engine_SetCropRect(0, {0.2f, 0.3f}, {0.7f, 0.9f});
             e.Engine_SetCropFrame(1, 1);
         },
         {move(1, 3, -2), move(1, -4, 0)},
         false,
         true},
        // The colours change between two frames of the drag, and together with a move in one frame.
        {"keyed and adjusted, colours changed",
         [&](Engine& e)
         {
             e.Engine_SetTransparencyKey(1, key, 0.3f);
             e.Engine_SetColorAdjust(0, 0, 0.5f, 0.1f, 0.2f, 1);
             e.Engine_SetColorAdjust(1, 0, -1.0f, -0.2f, 0.4f, 0.8f);
         },
         {move(0, 2, 2), [](Engine& e) { e.Engine_SetColorAdjust(1, 0, 1.0f, 0.3f, -0.1f, 1); },
          move(0, -3, 1),
          [](Engine& e)
          {
              e.Engine_SetColorAdjust(1, 0, 0.5f, 0.0f, 0.1f, 1);
              e.Engine_Move(0, {1, 1}, 1);
          }},
         true,
         true},
        // The picture's last columns and rows (its footprints clipped at the edge) come into view.
        {"to the picture's far corner",
         nullptr,
         {move(0, 40, -30), move(0, 40, -30), move(0, 40, -30), move(0, 40, -30)},
         true,
         true},
        {"view resized between moves",
         nullptr,
         {[](Engine& e) { e.Engine_SetSize(0, 128, 128); }, move(0, 4, 3)},
         true,
         true},
        // A move of the view by whole pixels moves this texture by fractions of its cells.
        {"texture of another scale",
         [](Engine& e) { e.Engine_SetSize(1, 200, 180); },
         {move(0, 3, 1)},
         true,
         false},
        // A texture of more than 1024 x 1024 cells keeps no images for the next build (the move is
        // by whole cells of it).
        {"texture above the kept size",
         [](Engine& e) { e.Engine_SetSize(1, 1024, 1025); },
         {move(0, 3, 0)},
         true,
         false},
        // Nothing of the last image stays in view.
        {"farther than the view", nullptr, {move(0, 300, 0)}, false, false},
    };
    // 300 x 210 does not divide evenly into the view: the scale is 300 / 256 = 1.171875, so
    // footprints start at fractions of a source pixel. Its random pixels make a cell copied from
    // the wrong place differ from its neighbours.
    const PIG_Bitmap32 picture = Random(300, 210, 5);
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Engine dragged, fresh;
        // Both engines get the same size, picture and filters before the case's own set-up, so the
        // only difference between them is how often they build.
        for (Engine* e : {&dragged, &fresh})
        {
            e->Engine_SetSize(1, 512, 512);
            e->Engine_SetPicture(picture, 0, 0, 0);
            // Bilinear where magnified, as the editor sets it.
            e->Engine_SetFilter(0, 1);
            e->Engine_SetFilter(1, 1);
            if (k.setUp) k.setUp(*e);
        }
        // The first build gives the dragged engine images to take cells from; without it the first
        // step would have nothing to reuse.
        BuildAll(dragged);
        for (const Step& step : k.steps)
        {
            step(dragged);
            step(fresh);
            BuildAll(dragged);
        }
        // The fresh engine has gone through the same steps, but builds here for the first time,
        // with every change already in place.
        BuildAll(fresh);
        // The count belongs to the layer's last build. This check keeps the comparison below
        // meaningful: if no cells were reused, both engines would have done the same work and
        // would agree trivially.
        EXPECT_EQ(dragged.Engine_GetLayer(0).m_ReusedCells > 0, k.reuse0);
        EXPECT_EQ(dragged.Engine_GetLayer(1).m_ReusedCells > 0, k.reuse1);
        EXPECT_EQ(fresh.Engine_GetLayer(0).m_ReusedCells, 0);
        for (int32_t layer = 0; layer < 2; ++layer)
        {
            const Engine::Layer& a = dragged.Engine_GetLayer(layer);
            const Engine::Layer& b = fresh.Engine_GetLayer(layer);
            for (const auto& [x, y] : {std::pair{a.m_Preview.get(), b.m_Preview.get()},
                                       std::pair{a.m_Output.get(), b.m_Output.get()}})
            {
                ASSERT_TRUE(x && y);
                ASSERT_EQ(x->Bitmap_GetSize(), y->Bitmap_GetSize());
                int32_t worst = 0;
                for (int32_t row = 0; row < x->Bitmap_GetHeight(); ++row)
                    for (int32_t c = 0; c < x->Bitmap_GetWidth(); ++c)
                    {
                        const BGRA p = x->Bitmap_At(c, row), q = y->Bitmap_At(c, row);
                        // Keeps the largest difference of any channel in the whole bitmap. A
                        // difference of 1 is allowed, because a reused cell and a newly sampled
                        // one may round to different bytes.
                        worst = std::max({worst, std::abs(p.b - q.b), std::abs(p.g - q.g),
                                          std::abs(p.r - q.r), std::abs(p.a - q.a)});
                    }
                EXPECT_LE(worst, 1) << "layer " << layer;
            }
        }
    }
}

// ---- placement ----

TEST(ImageEditorEngine, TheTextureCentreShowsTheCropCentre)
{
    Engine e;
    e.Engine_SetSize(1, 512, 512);
    e.Engine_SetPicture(Marked(), 0, 0, 0);
    const PIG_Bitmap32* out = e.Engine_BuildOutput(1, kBackground);
    ASSERT_EQ(out->Bitmap_GetSize(), (PIG_Point{512, 512}));
    // Two texture pixels per source pixel: the marked pixel is the 2 x 2 block right of and above the centre.
    EXPECT_TRUE(Same(out->Bitmap_At(256, 256), kRed));
    EXPECT_TRUE(Same(out->Bitmap_At(257, 257), kRed));
    EXPECT_TRUE(Same(out->Bitmap_At(255, 255), kGrey));
    // The count rules out red anywhere else: a blended edge or a shift by one texture pixel would
    // change it, even if the two corner checks passed.
    EXPECT_EQ(Count(*out, kRed), 4);
}

TEST(ImageEditorEngine, RotationAndZoomOfTheViewKeepTheCropCentreOnTheSource)
{
    Engine e;
    e.Engine_SetPicture(Marked(), 0, 0, 0);
    // A 256 x 256 picture is shown at scale 1, one view pixel per source pixel, so the mark covers
    // a single pixel.
    EXPECT_EQ(Count(*e.Engine_BuildPreview(0), kRed), 1);
    const Engine::Layer& l0 = e.Engine_GetLayer(0);
    auto cropCentreOnSource = [&]()
    {
        // Layer 0's transform from view to source, applied to the view's centre (128, 128): turn,
        // scale, then add the offset. Turning or zooming about the crop centre has to change the
        // offset too, or this point would wander over the picture.
        const float s = l0.m_Scale, c = l0.m_Rotation.cosine, n = l0.m_Rotation.sine;
        return MAT_Vector2{l0.m_Offset.x + s * (c * 128 - n * 128), l0.m_Offset.y + s * (n * 128 + c * 128)};
    };
    e.Engine_Rotate(0, 10 * kPi / 180, 1);
    // 10 degrees are four steps of 2.5 degrees, so snapping keeps the whole turn.
    EXPECT_NEAR(l0.m_Rotation.angle, 4 * 0.0436332f, 1e-5);
    EXPECT_NEAR(cropCentreOnSource().x, 128.0f, 1e-3);
    EXPECT_NEAR(cropCentreOnSource().y, 128.0f, 1e-3);
    const PIG_Bitmap32* preview = e.Engine_BuildPreview(0);
    EXPECT_TRUE(Same(preview->Bitmap_At(128, 128), kRed));

    // Takes the turn out again, so that the marked pixel covers an upright block which can be
    // counted below.
    e.Engine_Rotate(0, 0, 0);
    // A factor below 1 shows the picture larger: the marked pixel covers 2 x 2 view pixels.
    e.Engine_Zoom(0, 0.5f, 1);
    // The last argument 1 multiplies the present scale: 1 * 0.5 = 0.5 source pixels per view
    // pixel.
    EXPECT_EQ(l0.m_Scale, 0.5f);
    EXPECT_NEAR(cropCentreOnSource().x, 128.0f, 1e-4);
    EXPECT_EQ(Count(*e.Engine_BuildPreview(0), kRed), 4);
}

// ---- coverage ----

TEST(ImageEditorEngine, TheViewsCropFrameClassifiesEveryCell)
{
    Engine e;
    e.Engine_SetPicture(Marked(), 0, 0, 0);
    e.Engine_SetCropRect(0, {0.25f, 0.25f}, {0.75f, 0.75f});
    // The opacity applies outside the crop rectangle once the frame is shown. Without the frame
    // every cell counts as inside, although both the rectangle and the opacity are already set.
    e.Engine_SetOutsideOpacity(0, 0.7f);
    {
        CON_Array2D<Engine::CoverageCell>& map = e.Engine_BuildMap(0);
        int32_t inside = 0;
        for (int32_t r = 0; r < 256; ++r)
            for (int32_t c = 0; c < 256; ++c) inside += map.At(c, r).cls == Engine::CC_INSIDE;
        EXPECT_EQ(inside, 256 * 256);
    }
    e.Engine_SetCropFrame(0, 1);
    // Switching the frame on dropped the map, so this call classifies all cells anew.
    CON_Array2D<Engine::CoverageCell>& map = e.Engine_BuildMap(0);
    // Frame lines one cell outside the rectangle: columns and rows 63 and 193.
    struct Case
    {
        // The rectangle covers cells 64 to 192 (0.25 * 256 and 0.75 * 256), corners included.
        // Class 2 is the frame line just around it, class 1 the dimmed area outside, class 4 the
        // view's outermost row or column. At (63, 50) the column matches the line, but the row
        // lies above its end, so the cell is class 1.
        int32_t c, r, cls;
    } cases[] = {
        {63, 100, 2},  {193, 100, 2}, {100, 63, 2},  {100, 193, 2}, {63, 63, 2},   {0, 100, 4},
        {255, 100, 4}, {100, 0, 4},   {100, 255, 4}, {64, 64, 0},   {192, 192, 0}, {100, 100, 0},
        {62, 100, 1},  {194, 100, 1}, {63, 50, 1},   {30, 200, 1},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.c) + "," + std::to_string(k.r));
        EXPECT_EQ(map.At(k.c, k.r).cls, k.cls);
        if (k.cls == 1)
        {
            // The opacity is handed on unchanged as the cell's coverage, so an exact comparison is
            // right.
            EXPECT_EQ(map.At(k.c, k.r).coverage, 0.7f);
        }
    }
}

TEST(ImageEditorEngine, TheTextureShowsOnlyTheCropRegion)
{
    // Texture and view of one size: texture pixel c shows source pixel c, the crop region is 64..192.
    Engine e;
    e.Engine_SetPicture(Solid(256, 256, kGrey), 0, 0, 0);
    e.Engine_SetCropRect(0, {0.25f, 0.25f}, {0.75f, 0.75f});
    struct Case
    {
        int32_t c, cls;
        float coverage;
    };
    // Cells 64 and 191 are half covered, as the edge of the region runs through them; one cell
    // further out nothing is shown, one further in the cover is full.
    const Case hard[] = {{63, 4, 0}, {64, 1, 0.5f}, {65, 0, 1}, {100, 0, 1}, {191, 1, 0.5f}, {192, 4, 0}};
    // With the soft outline: up to two edge widths outside, fading out.
    const Case soft[] = {{61, 4, 0},  {62, 3, 0.5f},  {63, 3, 0.5f}, {64, 1, 0.5f},
                         {100, 0, 1}, {193, 3, 0.5f}, {194, 4, 0}};
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass ? "soft outline" : "hard edge");
        // Changing the frame setting drops layer 1's map, so each pass tests a newly built one.
        e.Engine_SetCropFrame(1, pass);
        CON_Array2D<Engine::CoverageCell>& map = e.Engine_BuildMap(1);
        for (const Case& k : pass ? std::vector<Case>(std::begin(soft), std::end(soft))
                                  : std::vector<Case>(std::begin(hard), std::end(hard)))
        {
            SCOPED_TRACE(k.c);
            EXPECT_EQ(map.At(k.c, 128).cls, k.cls);
            EXPECT_NEAR(map.At(k.c, 128).coverage, k.coverage, 1e-5);
        }
    }
    e.Engine_SetCropFrame(1, 0);
    const PIG_Bitmap32* out = e.Engine_BuildOutput(1, kBackground);
    EXPECT_TRUE(Same(out->Bitmap_At(10, 100), kBackground));
    EXPECT_TRUE(Same(out->Bitmap_At(100, 10), kBackground));
    EXPECT_TRUE(Same(out->Bitmap_At(100, 100), kGrey));
    e.Engine_SetUseAlpha(1, 0);
    // With alpha switched off the background keeps its colour, but its alpha of 40 is replaced by
    // 255.
    EXPECT_TRUE(Same(e.Engine_BuildOutput(1, kBackground)->Bitmap_At(10, 100), (BGRA{10, 20, 30, 255})));
}

// ---- sampling ----

TEST(ImageEditorEngine, AreaSamplingIsTheBoxAverageOfTheFootprint)
{
    // Footprints of 16 pixels, and of 1024 pixels (sums past 16 bits).
    struct Case
    {
        // 1024 x 512 gives scale 4 and 4 * 4 = 16 pixels per cell. 8192 x 128 gives scale 32 and
        // 1024 pixels per cell, whose sum reaches 1024 * 255 = 261120, more than 16 bits hold.
        int32_t w, h, scale, firstRow, lastRow, rowStep;
    } cases[] = {{1024, 512, 4, 65, 190, 5}, {8192, 128, 32, 127, 129, 1}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.scale);
        const PIG_Bitmap32 picture = Random(k.w, k.h, 11);
        Engine e;
        e.Engine_SetPicture(picture, 0, 0, 0);
        // The expected sums below use whole footprints, so a scale other than this whole number
        // would make them meaningless; the test stops here in that case.
        ASSERT_EQ(e.Engine_GetLayer(0).m_Scale, float(k.scale));
        CON_Array2D<Engine::ImageCell>& image = e.Engine_Resample(0);
        // View cell (c, r) covers source pixels s c .. s c + s - 1 and s rows from s r + h / 2 - 128 s; the
        // rows from firstRow to lastRow lie inside, clear of the first row (which a footprint moved by -1
        // and clipped leaves out).
        const int32_t s = k.scale, top = k.h / 2 - 128 * s;
        // For 1024 x 512, top is 256 - 512 = -256, so view row 64 starts at source row 0 and row
        // 191 is the last inside; rows 65 to 190 keep one row clear on both sides. Column 0 is
        // left out by starting at 1.
        float worst = 0;
        for (int32_t r = k.firstRow; r <= k.lastRow; r += k.rowStep)
            for (int32_t c = 1; c < 256; c += 3)
            {
                // Adds the pixels one by one in double, independent of how the engine sums them,
                // and exactly for these sizes.
                double sum[4] = {0, 0, 0, 0};
                for (int32_t y = s * r + top; y < s * r + top + s; ++y)
                    for (int32_t x = s * c; x < s * c + s; ++x)
                    {
                        const BGRA p = picture.Bitmap_At(x, y);
                        sum[0] += p.r, sum[1] += p.g, sum[2] += p.b, sum[3] += p.a;
                    }
                const Engine::ImageCell& cell = image.At(c, r);
                const float got[4] = {cell.r, cell.g, cell.b, cell.a};
                for (int i = 0; i < 4; ++i)
                    worst = std::max(worst, std::fabs(got[i] - float(sum[i] / (double(s) * s * 255.0))));
            }
        EXPECT_LE(worst, 1.0f / 4096);
    }
}

TEST(ImageEditorEngine, AFootprintWhoseSumsPass32BitsAveragesToItsColour)
{
    // 4106 x 4106 white pixels sum to more than 2^32 in every channel.
    Engine e;
    e.Engine_SetPicture(Solid(4106, 4106, BGRA{255, 255, 255, 255}), 0, 0, 0);
    // 4106 * 4106 * 255 = 4299105180, while 2^32 is 4294967296. A 32-bit sum would wrap to about
    // 4.1 million and the average would come out near 0 instead of 1.
    ASSERT_EQ(e.Engine_GetLayer(0).m_Scale, 4106 / 256.0f);
    // The crop centre onto the picture's corner, then zoomed out about it: view cell (128, 128) covers
    // the whole picture.
    e.Engine_Move(0, {-128, -128}, 1);
    // The last argument 0 sets the scale itself. One cell now spans 10000 source pixels, more than
    // the picture's 4106, so the footprint reaches far beyond the picture.
    e.Engine_Zoom(0, 10000, 0);
    const Engine::ImageCell& cell = e.Engine_Resample(0).At(128, 128);
    // A result of 1 means that the sum is divided by the pixels that really lie in the picture,
    // not by the footprint's full 10000 x 10000.
    EXPECT_NEAR(cell.r, 1.0f, 1.0f / 4096);
    EXPECT_NEAR(cell.g, 1.0f, 1.0f / 4096);
    EXPECT_NEAR(cell.b, 1.0f, 1.0f / 4096);
    EXPECT_EQ(cell.a, 1.0f);
}

TEST(ImageEditorEngine, AOneColouredLargePictureAveragesToItsColour)
{
    // 4 million summed pixels stay precise.
    const BGRA colour{0, 128, 255, 255};
    Engine e;
    e.Engine_SetPicture(Solid(2048, 2048, colour), 0, 0, 0);
    // Each cell averages 8 * 8 = 64 pixels, but the check runs over the whole view, so an error
    // that grows with the distance from the picture's origin would show in the last rows and
    // columns.
    ASSERT_EQ(e.Engine_GetLayer(0).m_Scale, 8.0f);
    CON_Array2D<Engine::ImageCell>& image = e.Engine_Resample(0);
    float worst = 0;
    for (int32_t r = 0; r < 256; ++r)
        for (int32_t c = 0; c < 256; ++c)
        {
            // The colour is written blue first, so {0, 128, 255, 255} means red 1, green 128 /
            // 255, blue 0.
            const Engine::ImageCell& cell = image.At(c, r);
            worst = std::max({worst, std::fabs(cell.r - 1.0f), std::fabs(cell.g - 128 / 255.0f),
                              std::fabs(cell.b), std::fabs(cell.a - 1.0f)});
        }
    EXPECT_LE(worst, 1.0f / 4096);
}

TEST(ImageEditorEngine, AnOpaquePictureStaysOpaqueWhereverTheSamplesFall)
{
    // Turned, the samples fall between the table's cells (far from its origin) or between pixels.
    struct Case
    {
        int32_t w, h, filter;
    } cases[] = {{2048, 1536, 2}, {64, 48, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.w);
        PIG_Bitmap32 picture = Random(c.w, c.h, 13);
        // Random gives any alpha; here it is set to 255 so that a lower alpha in the output can
        // only come from the engine's sampling or from the background.
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) picture.Bitmap_At(x, y).a = 255;
        Engine e;
        e.Engine_SetSize(1, 512, 512);
        e.Engine_SetPicture(picture, 0, 0, 0);
        e.Engine_SetFilter(1, c.filter);
        // About 10 degrees, set as an absolute angle, so the sample points no longer line up with
        // rows and columns of the picture.
        e.Engine_Rotate(0, 0.1745f, 0);
        const PIG_Bitmap32* out = e.Engine_BuildOutput(1, kBackground);
        int32_t translucent = 0, inside = 0;
        for (int32_t y = 0; y < 512; ++y)
            for (int32_t x = 0; x < 512; ++x)
            {
                const BGRA p = out->Bitmap_At(x, y);
                // A pixel must be either fully opaque or exactly the background; anything between
                // would be a seam or a rounding loss in alpha.
                translucent += p.a != 255 && !Same(p, kBackground);
                inside += p.a == 255;
            }
        EXPECT_EQ(translucent, 0);
        // Guards against an empty output, which would pass the check above. The smaller picture
        // covers about 128 x 96 = 12288 texture pixels, above the limit of 8192.
        EXPECT_GT(inside, 512 * 16);
    }
}

TEST(ImageEditorEngine, MagnifiedPixelsAreBilinearOrNearest)
{
    // Red rises along the rows (0, 80, 160, 240), green down the columns (0, 40, 80, 120).
    PIG_Bitmap32 picture;
    picture.Reconstruct(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) picture.Bitmap_At(x, y) = {0, uint8_t(40 * y), uint8_t(80 * x), 255};
    Engine e;
    e.Engine_SetPicture(picture, 0, 0, 0);
    // A quarter source pixel per view pixel: view cell c shows x = 2 + (c + 0.5 - 128) / 4.
    e.Engine_Zoom(0, 0.25f, 0);
    struct Case
    {
        // For view cell 128 x is 2.125. Bilinear measures from pixel centres, 2.125 - 0.5 = 1.625,
        // and green gives 40 * 0.375 + 80 * 0.625 = 65. Nearest takes pixel 2, so red 160 and
        // green 80. Cell 138 gives x = 4.625, still the padded pixel 4, while cell 142 gives 5.625
        // and is empty.
        int32_t filter, c, r;
        float red, green, alpha;
    } cases[] = {
        // Bilinear at x = 1.625 (between 1 and 2): 80 * 0.375 + 160 * 0.625.
        {1, 128, 128, 130 / 255.0f, 65 / 255.0f, 1},
        // The padded column repeats the last one.
        {1, 134, 128, 240 / 255.0f, 65 / 255.0f, 1},
        {1, 0, 128, 0, 0, 0},
        {2, 128, 128, 160 / 255.0f, 80 / 255.0f, 1},
        {2, 134, 128, 240 / 255.0f, 80 / 255.0f, 1},
        // Nearest reads up to the padded pixel at x = 4 inclusive.
        {2, 138, 128, 240 / 255.0f, 80 / 255.0f, 1},
        {2, 142, 128, 0, 0, 0},
        {2, 128, 200, 0, 0, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.filter) + ":" + std::to_string(k.c) + "," + std::to_string(k.r));
        // The filter changes between cases on one engine, which works because setting it drops the
        // sampled image.
        e.Engine_SetFilter(0, k.filter);
        const Engine::ImageCell& cell = e.Engine_Resample(0).At(k.c, k.r);
        EXPECT_NEAR(cell.r, k.red, 1e-5);
        EXPECT_NEAR(cell.g, k.green, 1e-5);
        EXPECT_NEAR(cell.b, 0, 1e-6);
        EXPECT_NEAR(cell.a, k.alpha, 1e-6);
    }
}

// ---- transparency ----

TEST(ImageEditorEngine, TheKeyMaskFadesWithTheDistanceToTheKey)
{
    Engine e;
    // Before any key is set nothing is masked, not even black.
    EXPECT_EQ(e.Engine_GetMask(0, 0, 0), 1.0f);
    const BGRA black{0, 0, 0, 255};
    e.Engine_SetTransparencyKey(1, black, 0.3f);
    const float cutoff = std::sqrt(e.Engine_GetCutoffSquared());
    // The cutoff is the tolerance times the square root of 3, the longest distance between two
    // colours whose channels run from 0 to 1 (black to white).
    EXPECT_NEAR(cutoff, 1.7320508f * 0.3f, 1e-6);
    EXPECT_EQ(e.Engine_GetMask(0, 0, 0), 0.0f);
    // The mask rises from 0 at the key to 1 at the cutoff and stays at 1 beyond it.
    EXPECT_NEAR(e.Engine_GetMask(cutoff, 0, 0), 1.0f, 1e-5);
    EXPECT_EQ(e.Engine_GetMask(cutoff * 1.01f, 0, 0), 1.0f);
    EXPECT_EQ(e.Engine_GetMask(1, 1, 1), 1.0f);
    // A colour whose distance is t of the cutoff is half transparent.
    EXPECT_NEAR(e.Engine_GetMask(0.3f * cutoff, 0, 0), 0.5f, 1e-4);
    // t = 0.5 keeps the plain ramp: k = 0.25 gives 4k^3.
    e.Engine_SetTransparencyKey(1, black, 0.5f);
    // Above the middle the ramp is the mirrored curve: at k = 0.75 it gives 1 - 4 * 0.25^3 =
    // 0.9375.
    EXPECT_NEAR(e.Engine_GetMask(0.25f * 1.7320508f * 0.5f, 0, 0), 0.0625f, 1e-5);
    EXPECT_NEAR(e.Engine_GetMask(0, 0.75f * 1.7320508f * 0.5f, 0), 1 - 0.0625f, 1e-5);

    struct Case
    {
        // The tolerance is held between 0.000005 and 0.999995, so it never becomes 0 or 1; 0.999
        // lies inside and is kept as given.
        float given, kept;
    } tolerances[] = {{0.999f, 0.999f}, {0.9999999f, 0.999995f}, {0, 0.000005f}, {-1, 0.000005f}};
    for (const Case& c : tolerances)
    {
        SCOPED_TRACE(c.given);
        e.Engine_SetTransparencyKey(1, black, c.given);
        EXPECT_EQ(e.Engine_GetTolerance(), c.kept);
    }
}

TEST(ImageEditorEngine, SampleColorGivesOnlyRealColours)
{
    // Source columns: 0..63 nearly transparent, 64..127 the key colour, 128.. an opaque colour.
    const BGRA faint{10, 20, 30, 3}, key{200, 100, 50, 255}, plain{40, 50, 60, 200};
    PIG_Bitmap32 picture = Solid(256, 256, plain);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 128; ++x) picture.Bitmap_At(x, y) = x < 64 ? faint : key;
    Engine e;
    e.Engine_SetPicture(picture, 0, 0, 0);
    BGRA got{};
    // The picture has the view's size and scale 1, so the view points used here are source pixels
    // as well.
    EXPECT_EQ(e.Engine_SampleColor(0, {200, 10}, got), 1);
    EXPECT_EQ(Text(got), Text(plain));
    // As long as no key is set, the later key colour is an ordinary colour and can be picked.
    EXPECT_EQ(e.Engine_SampleColor(0, {100, 10}, got), 1);
    EXPECT_EQ(Text(got), Text(key));
    e.Engine_SetTransparencyKey(1, key, 0.2f);
    struct Case
    {
        // The cases in turn: one pixel outside each side, the columns with alpha 3, the columns
        // that the key has made transparent, and a point in the last row, which still counts as
        // inside.
        int32_t x, y, result;
    } cases[] = {{-1, 10, 0}, {256, 10, 0}, {10, -1, 0},  {10, 256, 0},
                 {10, 10, 0}, {100, 10, 0}, {200, 255, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Gives "got" a colour that does not occur in the picture, so a success that fails to
        // write its result is noticed.
        got = {1, 1, 1, 1};
        EXPECT_EQ(e.Engine_SampleColor(0, {c.x, c.y}, got), c.result);
        if (c.result)
        {
            EXPECT_EQ(Text(got), Text(plain));
        }
    }
    Engine empty;
    EXPECT_EQ(empty.Engine_SampleColor(0, {10, 10}, got), 0);
}

// ---- colours ----

TEST(ImageEditorEngine, AdjustPixelShiftsHueLightnessAndSaturation)
{
    Engine e;
    // The last two values are alpha 0.8 and mask 0.5; their product is the 0.4 expected below.
    const Engine::ImageCell red{1, 0, 0, 0.8f, 0.5f};
    // Off: the colour stays, alpha takes the mask.
    Engine::ImageCell out = e.Engine_AdjustPixel(1, red);
    EXPECT_EQ(out.r, 1.0f);
    EXPECT_EQ(out.g, 0.0f);
    EXPECT_NEAR(out.a, 0.4f, 1e-6);

    struct Case
    {
        const char* name;
        // Hue is in radians; the other shifts run from -1 to 1. Pure red has lightness 0.5, so a
        // lightness of 0.5, which adds 0.25, gives 0.75 and the colour (1, 0.5, 0.5), and +1 or -1
        // reaches white or black.
        float hue, lightness, saturation, alphaFactor, r, g, b, a;
    } cases[] = {
        {"nothing", 0, 0, 0, 1, 1, 0, 0, 0.4f},
        {"half a turn makes red cyan", kPi, 0, 0, 1, 0, 1, 1, 0.4f},
        {"a third of a turn makes red green", 2 * kPi / 3, 0, 0, 1, 0, 1, 0, 0.4f},
        {"lightness +1 is white", 0, 1, 0, 1, 1, 1, 1, 0.4f},
        {"lightness -1 is black", 0, -1, 0, 1, 0, 0, 0, 0.4f},
        {"no saturation is grey", 0, 0, -1, 1, 0.5f, 0.5f, 0.5f, 0.4f},
        {"lightness 0.5 adds a quarter", 0, 0.5f, 0, 1, 1, 0.5f, 0.5f, 0.4f},
        {"alpha factor", 0, 0, 0, 0.5f, 1, 0, 0, 0.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        e.Engine_SetColorAdjust(1, 0, c.hue, c.lightness, c.saturation, c.alphaFactor);
        out = e.Engine_AdjustPixel(1, red);
        EXPECT_NEAR(out.r, c.r, 1e-4);
        EXPECT_NEAR(out.g, c.g, 1e-4);
        EXPECT_NEAR(out.b, c.b, 1e-4);
        EXPECT_NEAR(out.a, c.a, 1e-6);
    }
    e.Engine_SetColorAdjust(1, 0, 0, -0.5f, 0, 1);
    // The layer stores half of the lightness given, and the hue as a part of a full turn: kPi
    // becomes 0.5.
    EXPECT_EQ(e.Engine_GetLayer(1).m_LightnessOffset, -0.25f);
    e.Engine_SetColorAdjust(1, 0, kPi, 0.5f, 0, 1);
    EXPECT_EQ(e.Engine_GetLayer(1).m_LightnessOffset, 0.25f);
    EXPECT_NEAR(e.Engine_GetLayer(1).m_HueOffset, 0.5f, 1e-6);
    // A grey keeps no hue: a hue shift leaves it grey.
    out = e.Engine_AdjustPixel(1, {0.4f, 0.4f, 0.401f, 1, 1});
    // The input's channels differ by just 0.001, and half a turn of hue is still set. If that tiny
    // difference counted as a colour, blue would end up on the other side of red and green.
    EXPECT_NEAR(out.r, out.b, 1e-6);
    EXPECT_NEAR(out.g, out.b, 1e-6);
}

TEST(ImageEditorEngine, PreviewAndOutputPixelsFollowTheCoverageClass)
{
    // Adjusted colour (red 1, green 0.5, blue 0.25) at alpha 0.5: a = 127.5.
    const Engine::ImageCell adjusted{1, 0.5f, 0.25f, 0.5f, 1};
    struct Case
    {
        // Expected bytes are cut, not rounded. For class 0 the preview is multiplied by alpha,
        // blue 0.25 * 0.5 * 255 = 31.9, giving 31, while the output keeps the plain colour, 63.75
        // giving 63.
        int32_t cls;
        // Coverage darkens the preview of class 1 and raises its alpha: blue 0.25 * 0.5 * 0.5 *
        // 255 = 15.9 gives 15, alpha (1 - 0.5 * 0.5) * 255 = 191.25 gives 191. The output of the
        // same cell ignores coverage.
        float coverage;
        int32_t useAlpha;
        BGRA preview, output;
    } cases[] = {
        {0, 1, 1, {31, 63, 127, 127}, {63, 127, 255, 127}},
        {0, 1, 0, {31, 63, 127, 255}, {63, 127, 255, 255}},
        {1, 0.5f, 1, {15, 31, 63, 191}, {63, 127, 255, 127}},
        {1, 0.5f, 0, {15, 31, 63, 255}, {63, 127, 255, 255}},
        {2, 1, 1, {111, 95, 63, 255}, {63, 127, 255, 127}},
        {3, 0.5f, 1, {63, 63, 63, 255}, {63, 127, 255, 127}},
        {4, 0, 1, {0, 0, 0, 0}, {10, 20, 30, 40}},
        {4, 0, 0, {0, 0, 0, 255}, {10, 20, 30, 255}},
    };
    // The frame line, class 2, shows half of the inverted preview colour, blue 0.5 * (1 - 0.125) *
    // 255 = 111.6, so it stands out on light and dark pictures. The output shows no frame, so
    // there the cell looks like an inside one.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.cls) + " alpha " + std::to_string(c.useAlpha));
        const Engine::CoverageCell cell{c.cls, c.coverage};
        EXPECT_EQ(Text(Engine::Engine_PreviewPixel(cell, adjusted, c.useAlpha)), Text(c.preview));
        EXPECT_EQ(Text(Engine::Engine_OutputPixel(cell, adjusted, c.useAlpha, kBackground)), Text(c.output));
    }
}

// ---- mirror ----

TEST(ImageEditorEngine, MirroringTwiceRestoresThePicture)
{
    // Odd sides of different length have a middle column and row that must stay in place, and a
    // mix-up of width and height would show.
    const PIG_Bitmap32 picture = Random(5, 3, 3);
    Engine e;
    e.Engine_SetPicture(picture, 0, 0, 0);
    e.Engine_Mirror(1, 0);
    // The first argument mirrors left and right: column 0 now holds column 4 of the 5.
    EXPECT_TRUE(Same(e.Engine_GetSource().Bitmap_At(0, 1), picture.Bitmap_At(4, 1)));
    EXPECT_TRUE(Same(e.Engine_GetSource().Bitmap_At(1, 2), picture.Bitmap_At(3, 2)));
    e.Engine_Mirror(1, 0);
    EXPECT_TRUE(SameBitmap(e.Engine_GetSource(), picture));
    e.Engine_Mirror(0, 1);
    // The second argument mirrors top and bottom: row 0 now holds row 2 of the 3.
    EXPECT_TRUE(Same(e.Engine_GetSource().Bitmap_At(3, 0), picture.Bitmap_At(3, 2)));
    e.Engine_Mirror(0, 1);
    EXPECT_TRUE(SameBitmap(e.Engine_GetSource(), picture));
    // The sampling follows the mirrored source: view cell (c, r) shows source pixel (c + o, r + o).
    e.Engine_Mirror(1, 1);
    e.Engine_SetFilter(0, 2);
    const int32_t o = (5 - 256) / 2;
    // The offsets are cut toward zero, (5 - 256) / 2 = -125 and (3 - 256) / 2 = -126, so view cell
    // (125, 126) shows source pixel (0, 0). After both mirrorings that is the original's opposite
    // corner (4, 2).
    const Engine::ImageCell& cell = e.Engine_Resample(0).At(0 - o, 0 - (3 - 256) / 2);
    EXPECT_NEAR(cell.r, picture.Bitmap_At(4, 2).r / 255.0f, 1e-6);
}

// ---- files, limits and hostile values ----

TEST(ImageEditorEngine, PicturesReadFromFilesGoThroughTheEngine)
{
    TempFolder dir;
    // A grey picture marked at the crop centre's source pixel (marked in two rows, so that either row
    // order of the reader puts a mark there), and a picture half of the key colour.
    std::vector<uint8_t> marked(256 * 256 * 4, 100);
    for (int32_t y : {127, 128})
    {
        // The file's bytes run red, green, blue, alpha, the reverse colour order of the bitmap's
        // pixels; the mark read back must equal kRed.
        uint8_t* p = &marked[(size_t(y) * 256 + 128) * 4];
        p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
    }
    // The fill value 100 also went into alpha, so every fourth byte is set to opaque here.
    for (size_t i = 3; i < marked.size(); i += 4) marked[i] = 255;
    dir.Write("marked.png", EncodePNG(256, 256, PNG_FORMAT_RGBA, marked.data()));
    std::vector<uint8_t> keyed(64 * 64 * 4);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            uint8_t* p = &keyed[(size_t(y) * 64 + x) * 4];
            p[0] = uint8_t(x < 32 ? 20 : 240), p[1] = 200, p[2] = 30, p[3] = 255;
        }
    dir.Write("keyed.png", EncodePNG(64, 64, PNG_FORMAT_RGBA, keyed.data()));

    PIG_Bitmap32 bitmap;
    ASSERT_EQ(PIG_LoadFileToBitmap(dir.Name("marked.png"), bitmap, 0, 4194304, 0), 1);
    Engine e;
    e.Engine_SetSize(1, 512, 512);
    e.Engine_SetPicture(bitmap, 0, 0, 0);
    const PIG_Bitmap32* out = e.Engine_BuildOutput(1, kBackground);
    EXPECT_TRUE(Same(out->Bitmap_At(256, 256), kRed));
    // Eight texture pixels are four source pixels at this size, so this is source row 124 and
    // clear of both marked rows.
    EXPECT_TRUE(Same(out->Bitmap_At(256, 248), (BGRA{100, 100, 100, 255})));

    ASSERT_EQ(PIG_LoadFileToBitmap(dir.Name("keyed.png"), bitmap, 0, 4194304, 0), 1);
    // Texture and view of one size: the picture fills texture columns 96..159.
    e.Engine_SetSize(1, 256, 256);
    e.Engine_SetPicture(bitmap, 0, 0, 0);
    // Key: red 20, green 200, blue 30.
    e.Engine_SetTransparencyKey(1, {30, 200, 20, 255}, 0.1f);
    out = e.Engine_BuildOutput(1, kBackground);
    // Column 110 is picture column 110 - 96 = 14, in the half below 32 that has exactly the key
    // colour, so it becomes fully transparent.
    EXPECT_EQ(out->Bitmap_At(110, 128).a, 0);
    // Column 150 is picture column 54. Its red differs from the key by 220 / 255 = 0.86, far
    // beyond the cutoff of 0.17, so the colour stays fully opaque.
    EXPECT_EQ(Text(out->Bitmap_At(150, 128)), Text(BGRA{30, 200, 240, 255}));
}

TEST(ImageEditorEngineDeathTest, ANegativeLayerSizeIsAConsistencyStop)
{
    // The statement runs in a child process, since the stop ends the program; the flag set inside
    // it therefore does not reach the other tests.
    EXPECT_EXIT(
        {
            MOS_CheckFlag = 1;
            Engine e;
            e.Engine_SetSize(1, -1, 512);
        },
        ::testing::ExitedWithCode(4), "PIG_Bitmap::Reconstruct\\(\\) - Width must be >= 0");
}

TEST(ImageEditorEngine, HostilePicturesAndValuesEndInDefinedPixels)
{
    struct Case
    {
        int32_t w, h;
    } pictures[] = {{1, 1}, {1, 4096}, {4096, 1}, {2048, 2048}, {16384, 2}, {0, 0}};
    for (const Case& c : pictures)
    {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        Engine e;
        e.Engine_SetSize(1, 64, 64);
        // The crop frames, key and colour change that follow are set for the empty picture as
        // well, so every stage runs on it.
        e.Engine_SetPicture(Random(c.w, c.h, 5), 0, 0, 0);
        e.Engine_SetCropFrame(0, 1);
        e.Engine_SetCropFrame(1, 1);
        e.Engine_SetTransparencyKey(1, {1, 2, 3, 255}, 0.4f);
        e.Engine_SetColorAdjust(1, 0, 1, 0.2f, 0.3f, 1);
        auto build = [&]()
        {
            // The bitmaps keep the sizes of their layers whatever the picture is, even for 0 x 0.
            // The sampled colour is not checked; the call only has to return.
            EXPECT_EQ(e.Engine_BuildPreview(0)->Bitmap_GetSize(), (PIG_Point{256, 256}));
            EXPECT_EQ(e.Engine_BuildOutput(1, kBackground)->Bitmap_GetSize(), (PIG_Point{64, 64}));
            BGRA got;
            e.Engine_SampleColor(0, {128, 128}, got);
        };
        build();
        // 2^-23 as an absolute scale: the whole view lies within a tiny part of one source pixel.
        e.Engine_Zoom(0, 1.1920928955078125e-7f, 0);
        build();
        // One hundred full turns in each direction, far outside the usual range of an angle.
        e.Engine_Rotate(0, 200 * kPi, 1);
        e.Engine_Rotate(1, -200 * kPi, 1);
        build();
        // Unlimited, the scale would grow from 2^-23 by 1.157625^1000, about 10^63, and pass the
        // largest float near 3.4 * 10^38. The build after it must still give bitmaps of the right
        // size.
        for (int i = 0; i < 1000; ++i) e.Engine_Zoom(0, 1.157625f, 1);
        build();
    }
    // With the checks off a negative size leaves an empty layer.
    MOS_CheckFlag = 0;
    Engine e;
    e.Engine_SetSize(1, -1, 512);
    // The flag is global, so it is switched on again before anything else runs.
    MOS_CheckFlag = 1;
    // The output call still returns a bitmap for the empty layer, one of width 0, and no null
    // pointer.
    EXPECT_EQ(e.Engine_BuildOutput(1, kBackground)->Bitmap_GetWidth(), 0);
}
