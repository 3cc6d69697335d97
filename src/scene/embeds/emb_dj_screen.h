// A screen item ("screen" section of the meta): shows the room's DJ battle or quiz show on the
// item's picture surface. A picture screen shows the battle's video pictures and thumbnails, a
// ticker screen the battle's title pictures and a ticker text (a data URL of a picture) that
// scrolls sideways, a quiz screen the quiz show's pictures. Each picture is fitted into a frame
// of the screen's aspect ratio in a square picture that becomes the item's texture. Main thread
// only.
#pragma once

#include "asset/sga_asset.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "scene/embeds/emb_embed.h"

#include <cstdint>

class DRE_Texture;
class SGA_File;
class SGS_DJBattle;
class SGS_QuizShow;

class EMB_DJScreen : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_DJScreen)

public:
    using Picture = PIG_Bitmap<uint32_t>;

    enum : int32_t
    {
        KIND_PICTURE = 0,
        KIND_TICKER = 1,
        KIND_QUIZ = 2,
    };
    enum : int32_t
    {
        STATE_SHOWN = 0,
        STATE_CHANGED = 1,
        STATE_UNCHANGED = 2,
        STATE_CLEARED = 3,
    };
    enum : uint32_t
    {
        FLAG_BATTLE = 0x1,
        FLAG_QUIZ = 0x2,
    };
    static constexpr float kTickerInterval = 0.5f;
    // Flags of the screen's texture.
    static constexpr uint32_t kTextureFlags = 0x781;

    EMB_DJScreen();
    ~EMB_DJScreen() override;
    static const Text& GetStaticSectionName();

    // 1 when the "screen" section exists.
    int32_t Embed_Start() override;
    int32_t Embed_IsValid() override { return m_Aspect > 0.0f ? 1 : 0; }
    // Connects to the room's member, runs the ticker and uploads a changed picture; 0 while
    // unconfigured.
    int32_t Embed_Handle() override;
    int32_t Embed_IsReady() override { return 1; }
    int32_t Embed_GetTag() override { return 1; }

    // Fits the picture (or none: the screen is cleared) into the frame of the screen's aspect.
    void DJScreen_SetPicture(const Picture* picture);
    // Copies the picture centred and upside down into the top-left frame of the screen picture;
    // 1 when the screen picture changed.
    int32_t DJScreen_CopyCentred(const Picture& picture, Picture& screen, PIG_Point frame);
    // One ticker frame every half second of scene time.
    void DJScreen_UpdateTicker();
    // Puts a changed screen picture on the item, or removes the substitution.
    void DJScreen_UpdateTexture();
    // 1 once connected to the room's battle (or quiz show).
    int32_t DJScreen_ConnectBattle();
    int32_t DJScreen_ConnectQuiz();

    int32_t DJScreen_GetKind() const { return m_Kind; }
    float DJScreen_GetAspect() const { return m_Aspect; }
    int32_t DJScreen_GetState() const { return m_State; }
    int32_t DJScreen_GetTickerSpeed() const { return m_TickerSpeed; }
    uint32_t DJScreen_GetFlags() const { return m_Flags; }
    const Picture& DJScreen_GetScreenPicture() const { return m_Screen; }
    const PIG_Bitmap32& DJScreen_GetTickerPicture() const { return m_Ticker; }
    const PIG_Rectangle& DJScreen_GetPlacement() const { return m_Placement; }
    DRE_Texture* DJScreen_GetTexture() const;

    void OnPictureUpdatedImplementation(const EVS_RecordT<Picture*>& record);
    void OnThumbNailUpdatedImplementation(const EVS_RecordT<const Text*>& record);
    void OnThumbNailAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnTickerImageUpdatedImplementation(const EVS_RecordT<const Text*>& record);

private:
    // Rows of 32-bit pixels of either bitmap type.
    struct Pixels
    {
        const uint8_t* rows = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        int32_t stride = 0;
        const uint8_t* Row(int32_t y) const { return rows + ptrdiff_t(y) * stride; }
    };
    template <class P> static Pixels PixelsOf(const PIG_Bitmap<P>& bitmap)
    {
        return {reinterpret_cast<const uint8_t*>(bitmap.Bitmap_GetPixels()), bitmap.Bitmap_GetWidth(),
                bitmap.Bitmap_GetHeight(), bitmap.Bitmap_GetStride()};
    }
    void DJScreen_SetPixels(const Pixels& picture);
    int32_t DJScreen_CopyPixels(const Pixels& picture, Picture& screen, PIG_Point frame);
    void DJScreen_Clear() { m_State = STATE_CLEARED; }

    enum
    {
        H_VIDEO,
        H_TITLE,
        H_THUMBNAIL,
        H_THUMBNAIL_ASSET,
        H_TICKER,
        H_QUIZ_VIDEO,
        H_SPARE,
        H_COUNT
    };
    EVS_HandlerTemplate<EMB_DJScreen> m_Handlers[H_COUNT];
    // Holds the scene's show of the class (looked up while none is held, flag then cleared): 0
    // without one, 1 when flag was set already, else 2 with flag set now.
    template <class Show> int32_t DJScreen_TakeShow(RTTI_Reference<Show>& held, uint32_t flag);

    uint32_t m_Flags = 0;
    RTTI_Reference<SGS_DJBattle> m_Battle;
    RTTI_Reference<SGS_QuizShow> m_Quiz;
    int32_t m_Kind = KIND_PICTURE;
    RTTI_Reference<DRE_Texture> m_Texture;
    float m_Aspect = 0.0f;
    int32_t m_State = STATE_CLEARED;
    Picture m_Screen;
    PIG_Rectangle m_Placement{0, 0, 0, 0};
    PIG_Bitmap32 m_Ticker;
    Picture m_TickerFrame;
    float m_NextTickerTime = -1.0f;
    float m_TickerStart = -1.0f;
    int32_t m_TickerSpeed = 32;
    RTTI_Reference<SGA_File> m_Thumbnail;
};
