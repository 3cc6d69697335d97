/*
 * Shows the pictures of the scene's battle or quiz on an item by fitting them into a black frame
 * and substituting a texture made from it. Event handlers and the ticker write pixels into
 * m_Screen and record the outcome in m_State. Embed_Handle finds the show, connects the handlers
 * once, lets the ticker draw and then has DJScreen_UpdateTexture bring the texture in line with
 * the state. Pictures reach the screen through DJScreen_SetPixels, which picks the frame size, and
 * DJScreen_CopyPixels, which centres, crops and compares.
 */
#include "scene/embeds/emb_dj_screen.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "data/jsn_json.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "render/dre_device.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"
#include "runtime/int_show_hide.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_dj_battle.h"
#include "scene/sgs_quiz_show.h"
#include "scene/sgs_scene.h"
#include "window/vis_viewport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

RTTI_DEFINE_CLASS(EMB_DJScreen, "EMB_DJScreen", EMB_Embed)

namespace
{
// Opaque black: the top byte is the alpha.
constexpr uint32_t kDJScreenBlack = 0xFF000000u;

// floor(x + 0.5), or -1 when the result does not fit 32 bits.
int64_t DJScreenRound(double x)
{
    const double r = std::floor(x + 0.5);
    // Negative and non-finite values give -1 as well, so one test for a negative result covers
    // each failure.
    return std::isfinite(r) && r >= 0.0 && r <= double(std::numeric_limits<int32_t>::max()) ? int64_t(r) : -1;
}

// An integer member (booleans as 0 and 1); the fallback when missing, of another kind or beyond
// 32 bits.
int32_t DJScreenInteger(const JSN_Section& section, const char16_t* name, int32_t fallback)
{
    // The value is read in 64 bits so that the range can be tested before it is narrowed.
    const int64_t value = section.Section_GetInt(JSN_View(name), fallback, 1);
    return value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()
               ? fallback
               : int32_t(value);
}

void DJScreenFillBlack(EMB_DJScreen::Picture& picture, int32_t width, int32_t height)
{
    // Filled row by row through the row pointers, because the filled area can be narrower than the
    // bitmap.
    for (int32_t y = 0; y < height; ++y) std::fill_n(picture.Bitmap_GetRow(y), width, kDJScreenBlack);
}

// a mod m in [0, m) for m > 0.
int64_t DJScreenMod(int64_t a, int64_t m)
{
    // The remainder in C++ takes the sign of the dividend; -3 with m 10 gives -3 and is moved to
    // 7. A negative ticker speed depends on this.
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}
} // namespace

EMB_DJScreen::EMB_DJScreen()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_DJScreen::~EMB_DJScreen()
{
    // The substitution is withdrawn while the texture is still held, and the handlers are
    // disconnected before the references to their senders are released.
    if (m_Texture.Get()) Embed_SetTextureSubstitution(nullptr);
    m_State = STATE_CLEARED;
    for (EVS_HandlerTemplate<EMB_DJScreen>& handler : m_Handlers) handler.Handler_DisconnectAll();
    m_Texture.Reference_Assign(nullptr);
    m_Thumbnail.Reference_Assign(nullptr);
    m_Battle.Reference_Assign(nullptr);
    m_Quiz.Reference_Assign(nullptr);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const EMB_Embed::Text& EMB_DJScreen::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_DJ_SCREEN);
}

DRE_Texture* EMB_DJScreen::DJScreen_GetTexture() const
{
    return m_Texture.Get();
}

int32_t EMB_DJScreen::Embed_Start()
{
    const JSN_Json* document = Embed_GetMetaJson();
    if (!document) return 0;
    const JSN_Section::Connector* c = document->Section_FindMember(JSN_ToView(GetStaticSectionName()));
    const JSN_Section* section =
        c ? JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
    if (!section)
    {
        Embed_WarnOldMetaStyle("EMB_DJScreen::Embed_Start", *document);
        return 0;
    }
    switch (DJScreenInteger(*section, u"type", 0))
    {
    case 2:
        m_Kind = KIND_TICKER;
        m_Aspect = 6.333333f;
        break;
    case 3:
        m_Kind = KIND_QUIZ;
        m_Aspect = 2.0f;
        break;
    default:
        m_Kind = KIND_PICTURE;
        m_Aspect = 2.0f;
        break;
    }
    // The aspect chosen by type is only the default; a value in the section replaces it.
    m_Aspect = section->Section_GetFloat(JSN_View(u"aspect"), m_Aspect, 1);
    // An aspect beyond the float range leaves the screen unconfigured.
    if (!std::isfinite(m_Aspect)) m_Aspect = 0.0f;
    m_TickerSpeed = DJScreenInteger(*section, u"tickerPPS", 32);
    return 1;
}

int32_t EMB_DJScreen::Embed_Handle()
{
    if (!Embed_IsValid()) return 0;
    switch (m_Kind)
    {
    case KIND_PICTURE:
        // The connection is tried on each call, so a show that appears in the scene later is still
        // picked up. Until then the texture is not touched.
        if (DJScreen_ConnectBattle()) DJScreen_UpdateTexture();
        break;
    case KIND_TICKER:
        if (DJScreen_ConnectBattle())
        {
            // The ticker draws first so that its new frame reaches the texture in the same call.
            DJScreen_UpdateTicker();
            DJScreen_UpdateTexture();
        }
        break;
    case KIND_QUIZ:
        if (DJScreen_ConnectQuiz()) DJScreen_UpdateTexture();
        break;
    default:
        break;
    }
    return 1;
}

// Returns 0 without a show, 1 when its handlers are already connected and 2 when the caller must
// connect them now. The flag is set together with the 2, so a caller gets that answer once per
// show taken.
template <class Show> int32_t EMB_DJScreen::DJScreen_TakeShow(RTTI_Reference<Show>& held, uint32_t flag)
{
    if (!held.Get())
    {
        // An empty reference also clears the flag, so that a show taken afterwards has its
        // handlers connected anew.
        m_Flags &= ~flag;
        SGS_Scene* scene = Embed_GetScene();
        Show* show =
            scene ? scene->Scene_FindMemberOfClass<Show>(u"0", scene->Scene_GetMemberNode()) : nullptr;
        if (!show) return 0;
        held.Reference_Assign(show);
    }
    if (m_Flags & flag) return 1;
    m_Flags |= flag;
    return 2;
}

int32_t EMB_DJScreen::DJScreen_ConnectBattle()
{
    if (const int32_t taken = DJScreen_TakeShow(m_Battle, FLAG_BATTLE); taken != 2) return taken;
    SGS_DJBattle* battle = m_Battle.Get();
    // Only the events that suit the kind are connected. A title arrives as a picture and shares
    // the handler of the video, while the ticker image arrives as text.
    if (m_Kind == KIND_PICTURE)
    {
        EVS_Connect(battle->VideoUpdated, battle, this, m_Handlers[H_VIDEO],
                    &EMB_DJScreen::OnPictureUpdatedImplementation);
        EVS_Connect(battle->ThumbNailUpdated, battle, this, m_Handlers[H_THUMBNAIL],
                    &EMB_DJScreen::OnThumbNailUpdatedImplementation);
    }
    else if (m_Kind == KIND_TICKER)
    {
        EVS_Connect(battle->TitleUpdated, battle, this, m_Handlers[H_TITLE],
                    &EMB_DJScreen::OnPictureUpdatedImplementation);
        EVS_Connect(battle->TickerImageUpdated, battle, this, m_Handlers[H_TICKER],
                    &EMB_DJScreen::OnTickerImageUpdatedImplementation);
    }
    // Raised after the handlers are in place, keeping the other flags of the battle.
    battle->Member_SetFlags(battle->Member_GetFlags() | SGS_DJBattle::kScreenConnectedFlag);
    return 1;
}

int32_t EMB_DJScreen::DJScreen_ConnectQuiz()
{
    if (const int32_t taken = DJScreen_TakeShow(m_Quiz, FLAG_QUIZ); taken != 2) return taken;
    SGS_QuizShow* quiz = m_Quiz.Get();
    if (m_Kind == KIND_QUIZ)
        EVS_Connect(quiz->QuizVideoUpdated, quiz, this, m_Handlers[H_QUIZ_VIDEO],
                    &EMB_DJScreen::OnPictureUpdatedImplementation);
    return 1;
}

void EMB_DJScreen::DJScreen_SetPicture(const Picture* picture)
{
    if (!picture)
    {
        DJScreen_Clear();
        return;
    }
    DJScreen_SetPixels(PixelsOf(*picture));
}

void EMB_DJScreen::DJScreen_SetPixels(const Pixels& picture)
{
    // Widened to 64 bits because the products of width and height below may not fit 32.
    const int64_t w = picture.width, h = picture.height;
    if (!picture.rows || w <= 0 || h <= 0)
    {
        DJScreen_Clear();
        return;
    }
    // The smallest frame of the aspect that holds the whole picture; a frame that rounds to nothing
    // or outgrows the bitmap limits shows no picture.
    const double aspect = m_Aspect;
    int64_t fw = 0, fh = 0, side = 0;
    // A wide frame starts from the picture's width and grows when the height does not fit. For
    // aspect 2, a 640 x 480 picture gives q = 320, too low, so fw = 480 * 640 / 320 = 960 and fh =
    // 480. A 1280 x 480 picture fits at once in 1280 x 640.
    if (aspect >= 1.0)
    {
        fw = w;
        const int64_t q = DJScreenRound(double(fw) / aspect);
        if (q < 0) return DJScreen_Clear();
        if (q < h)
        {
            // A quotient that rounds to 0 must be caught before the division that follows.
            if (q == 0) return DJScreen_Clear();
            fw = h * w / q;
        }
        fh = DJScreenRound(double(fw) / aspect);
        side = fw;
    }
    else
    {
        // The mirror case starts from the height. For aspect 0.5, a 640 x 480 picture gives q =
        // 240, so fh = 640 * 480 / 240 = 1280 and fw = 640. An aspect of 0 or below ends in a
        // clear.
        fh = h;
        const int64_t q = DJScreenRound(double(fh) * aspect);
        if (q < 0) return DJScreen_Clear();
        if (q < w)
        {
            if (q == 0) return DJScreen_Clear();
            fh = w * h / q;
        }
        fw = DJScreenRound(double(fh) * aspect);
        side = fh;
    }
    if (fw <= 0 || fh <= 0 || fw > side || fh > side || !PIG_IsBitmapSizeAllowed(side, side))
        return DJScreen_Clear();
    // The bitmap is a square with the longer frame side as its edge, and the frame lies at its
    // first row and column. The storage is kept while that side stays the same.
    if (m_Screen.Bitmap_GetWidth() != side || m_Screen.Bitmap_GetHeight() != side)
    {
        m_Screen.Reconstruct(int32_t(side), int32_t(side));
        // A size that differs after the reconstruction means the storage was not obtained, so
        // nothing may be written to it.
        if (m_Screen.Bitmap_GetWidth() != side || m_Screen.Bitmap_GetHeight() != side)
        {
            m_Screen.Bitmap_ReleasePixels();
            return DJScreen_Clear();
        }
        // New storage: the frame is filled again.
        m_Placement = PIG_Rectangle{};
    }
    m_State =
        DJScreen_CopyPixels(picture, m_Screen, {int32_t(fw), int32_t(fh)}) ? STATE_CHANGED : STATE_UNCHANGED;
}

int32_t EMB_DJScreen::DJScreen_CopyCentred(const Picture& picture, Picture& screen, PIG_Point frame)
{
    return DJScreen_CopyPixels(PixelsOf(picture), screen, frame);
}

int32_t EMB_DJScreen::DJScreen_CopyPixels(const Pixels& picture, Picture& screen, PIG_Point frame)
{
    const int32_t w = picture.width, h = picture.height;
    // The frame within the screen picture.
    const int32_t fw = std::min(frame.x, screen.Bitmap_GetWidth());
    const int32_t fh = std::min(frame.y, screen.Bitmap_GetHeight());
    if (fw <= 0 || fh <= 0 || w <= 0 || h <= 0) return 0;
    // A 640 wide picture in a 960 wide frame spans columns 160 to 800. One of 160 in a frame of
    // 100 spans -30 to 130, so 30 source columns are skipped and the middle 100 remain.
    const int32_t left = int32_t((int64_t(fw) - w) / 2), top = int32_t((int64_t(fh) - h) / 2);
    const int32_t right = int32_t((int64_t(fw) + w) / 2), bottom = int32_t((int64_t(fh) + h) / 2);
    const int32_t sourceX = std::max(-left, 0), sourceY = std::max(-top, 0);
    const PIG_Rectangle clipped{std::max(left, 0), std::max(top, 0), std::min(right, fw),
                                std::min(bottom, fh)};
    if (clipped.Rectangle_IsEmpty()) return 0;
    bool changed = false;
    // A picture that moves or changes size would leave old pixels around it, so the frame is
    // blackened first. That also wipes the picture area, and changed then forces each row to be
    // copied.
    if (clipped.left != m_Placement.left || clipped.top != m_Placement.top ||
        clipped.right != m_Placement.right || clipped.bottom != m_Placement.bottom)
    {
        m_Placement = clipped;
        DJScreenFillBlack(screen, fw, fh);
        changed = true;
    }
    // Never more than the picture holds.
    const int32_t rows = std::min(clipped.bottom - clipped.top, h - sourceY);
    const size_t bytes = size_t(std::min(clipped.right - clipped.left, w - sourceX)) * sizeof(uint32_t);
    for (int32_t i = 0; i < rows; ++i)
    {
        const uint8_t* source = picture.Row(sourceY + i) + size_t(sourceX) * sizeof(uint32_t);
        // The rows are turned upside down: the first source row used lands on the last row of the
        // placement.
        uint32_t* target = screen.Bitmap_GetRow(clipped.bottom - 1 - i) + clipped.left;
        // Rows are compared only until the first difference; from there on they are copied without
        // a test. If no row differs, the result is 0.
        if (!changed && std::memcmp(target, source, bytes) == 0) continue;
        changed = true;
        std::memcpy(target, source, bytes);
    }
    return changed ? 1 : 0;
}

void EMB_DJScreen::DJScreen_UpdateTicker()
{
    SGS_Scene* scene = Embed_GetScene();
    if (!scene) return;
    const float now = scene->Scene_GetTime();
    // The start value -1 marks a new ticker image: scrolling begins again at 0 and the first frame
    // is due at once.
    if (m_TickerStart == -1.0f) m_TickerStart = m_NextTickerTime = now;
    if (m_NextTickerTime > now) return;
    const int32_t width = m_Ticker.Bitmap_GetWidth(), height = m_Ticker.Bitmap_GetHeight();
    if (width <= 0 || height <= 0)
    {
        // Without an image the screen is cleared once, and the far time keeps later calls from
        // repeating it. A new image resets m_TickerStart, which ends the wait.
        m_NextTickerTime = std::numeric_limits<float>::max();
        DJScreen_Clear();
        return;
    }
    m_NextTickerTime = now + kTickerInterval;
    // The frame takes the height of the ticker image: height 30 with aspect 6.333333 rounds to 190
    // columns.
    const int64_t frameWidth = DJScreenRound(double(height) * double(m_Aspect));
    if (frameWidth <= 0 || !PIG_IsBitmapSizeAllowed(frameWidth, height)) return DJScreen_Clear();
    const int32_t f = int32_t(frameWidth);
    if (m_TickerFrame.Bitmap_GetWidth() != f || m_TickerFrame.Bitmap_GetHeight() != height)
        m_TickerFrame.Reconstruct(f, height);
    if (m_TickerFrame.Bitmap_GetWidth() != f || m_TickerFrame.Bitmap_GetHeight() != height)
        return DJScreen_Clear();

    // The offset is computed from the start time rather than added up per frame, so uneven calls
    // do not change the speed. At speed 32, a time difference of 2.5 gives 80 columns.
    const double scrolled = std::trunc(double(now - m_TickerStart) * double(m_TickerSpeed));
    // Casting a double outside the 64-bit range is undefined, hence the clamp and the 0 for
    // non-finite values.
    const int64_t d = std::isfinite(scrolled) ? int64_t(std::clamp(scrolled, -4.0e18, 4.0e18)) : 0;
    const auto copy = [&](int32_t from, int32_t to, int32_t count)
    {
        // Empty pieces are ignored here, so the calls below can pass both halves of a wrap without
        // testing them.
        if (count <= 0) return;
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(m_TickerFrame.Bitmap_GetRow(y) + to, m_Ticker.Bitmap_GetRow(y) + from,
                        size_t(count) * sizeof(uint32_t));
    };
    if (width < f)
    {
        DJScreenFillBlack(m_TickerFrame, f, height);
        // An image narrower than the frame repeats once per frame width. With f 190, width 100 and
        // d 30, columns 0 to 29 reappear at 160 and columns 30 to 99 stand at 0. With d 150 the
        // whole image stands at 40.
        const int32_t m = int32_t(DJScreenMod(d, f));
        const int32_t n = std::min(m, width);
        copy(0, f - m, n);
        copy(n, 0, width - n);
    }
    else
    {
        // A wider image repeats with its own width. With width 400, f 190 and d 300, columns 300
        // to 399 fill the first 100 places and columns 0 to 89 the rest.
        const int32_t start = int32_t(DJScreenMod(d, width));
        const int32_t n = std::min(width - start, f);
        copy(start, 0, n);
        copy(0, n, f - n);
    }
    DJScreen_SetPicture(&m_TickerFrame);
}

void EMB_DJScreen::DJScreen_UpdateTexture()
{
    if (m_State == STATE_SHOWN) return;
    SGS_Scene* scene = Embed_GetScene();
    VIS_Viewport* viewport = scene ? scene->Scene_GetViewport() : nullptr;
    const bool hidden =
        viewport && (viewport->Viewport_GetShowHide().ShowHide_GetState() == INT_ShowHide::HIDDEN ||
                     (viewport->Viewport_GetFlags() & VIS_Viewport::VF_MINIMIZED));
    // A hidden or minimized viewport is treated like a cleared screen: the substitution is
    // withdrawn, but the texture object is kept for the next picture.
    if (m_State == STATE_CLEARED || hidden)
    {
        if (m_Texture.Get()) Embed_SetTextureSubstitution(nullptr);
        m_State = STATE_CLEARED;
        return;
    }
    bool created = false;
    // The texture is made only when there is something to show. If that fails, the state stays as
    // it is and the next call tries again.
    if (!m_Texture.Get())
    {
        DRE_Device* device = DRE_Device::GetStaticDevice();
        DRE_ResourceManager* manager = device ? device->Device_GetResourceManager() : nullptr;
        m_Texture.Reference_Assign(manager ? manager->ResourceManager_GetTexture(Text(), 2) : nullptr);
        created = m_Texture.Get() != nullptr;
    }
    DRE_Texture* texture = m_Texture.Get();
    if (!texture) return;
    // A texture just created has no pixels yet, so it is filled even if the picture itself did not
    // change.
    if (created || m_State == STATE_CHANGED)
    {
        PIG_Bitmap32 view;
        // The view refers to the pixels of m_Screen; the cast relies on both bitmaps using 32 bits
        // per pixel.
        view.Bitmap_Attach(reinterpret_cast<PIG_Color::BGRA_U8*>(m_Screen.Bitmap_GetPixels()),
                           m_Screen.Bitmap_GetWidth(), m_Screen.Bitmap_GetHeight(),
                           m_Screen.Bitmap_GetStride());
        texture->Texture_CreateFromBitmap(kTextureFlags, view);
    }
    Embed_SetTextureSubstitution(texture);
    m_State = STATE_SHOWN;
}

void EMB_DJScreen::OnPictureUpdatedImplementation(const EVS_RecordT<Picture*>& record)
{
    DJScreen_SetPicture(record.Arg<0>());
}

void EMB_DJScreen::OnThumbNailUpdatedImplementation(const EVS_RecordT<const Text*>& record)
{
    const Text* name = record.Arg<0>();
    if (!name || name->StringMemory_IsEmpty())
    {
        DJScreen_Clear();
        return;
    }
    // The subscription to an earlier thumbnail ends before the new request, so its late arrival
    // cannot replace the newer picture.
    m_Handlers[H_THUMBNAIL_ASSET].Handler_DisconnectAll();
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    SGA_Asset* asset =
        controller
            ? controller->AssetController_RequestAssetByClassName(u"SGA_File", MOS_StringTemp(*name), 12, 1)
            : nullptr;
    SGA_File* file =
        RTTI_IsKindOf(asset, SGA_File::GetStaticClass()) ? static_cast<SGA_File*>(asset) : nullptr;
    m_Thumbnail.Reference_Assign(file);
    if (file)
        EVS_Connect(file->AssetEvent, file, this, m_Handlers[H_THUMBNAIL_ASSET],
                    &EMB_DJScreen::OnThumbNailAssetEventImplementation);
}

void EMB_DJScreen::OnThumbNailAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    DJScreen_Clear();
    SGA_File* file = m_Thumbnail.Get();
    // The event counts only if it comes from the file currently held and that file is loaded;
    // otherwise the screen stays cleared.
    const RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    if (file && sender == file && file->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded)
    {
        SGA_File::Data* data = file->File_GetData();
        SGA_File::PictureSet* set = data ? data->Data_GetPictureSet(0) : nullptr;
        const PIG_Bitmap32* first = set && set->Array_GetCount() > 0 ? (*set)[0] : nullptr;
        if (first)
            DJScreen_SetPixels(PixelsOf(*first));
        else
            DJScreen_Clear();
    }
    // The subscription serves for one event, whatever its outcome. The pixels have been copied
    // into m_Screen by now, so the file can be released.
    m_Handlers[H_THUMBNAIL_ASSET].Handler_DisconnectAll();
    m_Thumbnail.Reference_Assign(nullptr);
}

void EMB_DJScreen::OnTickerImageUpdatedImplementation(const EVS_RecordT<const Text*>& record)
{
    const Text* text = record.Arg<0>();
    // The new image restarts the scroll. An empty text or a failed import leaves an empty bitmap
    // instead, which DJScreen_UpdateTicker answers by clearing the screen.
    if (text && !text->StringMemory_IsEmpty() &&
        PIG_ImportDataUri(MOS_StringTemp(*text), MOS_FileName(), &m_Ticker))
    {
        m_TickerStart = -1.0f;
        return;
    }
    m_Ticker.Reconstruct(0, 0);
    m_TickerStart = -1.0f;
}
