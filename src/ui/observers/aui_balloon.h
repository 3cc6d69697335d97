// One chat message shown as a balloon: a clone of the chat overlay's balloon template window,
// filled by the message's type (text with coloured name, smiley, shared file, link picture or
// pair-animation request with its answer countdown), laid out in a nine-part frame with a tail,
// tinted, faded and gliding to where its owner puts it. Its buttons become typed events. The
// notification balloons use its text measure, frame and tail on windows of their own. Main thread.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "chat/sgc_chat_message.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "ui/observers/aui_cubic_motion.h"
#include "ui/observers/sgi_sound_sample.h"

#include <cstdint>

class SGI_SoundSample;
class USI_Node;
class USI_Node_Button;
class USI_Node_Group;
class USI_Node_Text;
class USI_Node_Window;

namespace EVS_Tag
{
struct BalloonWhisperClicked;
struct BalloonTouchedOwn;
struct BalloonBrowseImages;
struct BalloonLinkClicked;
struct BalloonMenuRootClickedOwn;
struct BalloonPairAnimationAccept;
struct BalloonPairAnimationReject;
struct BalloonPairAnimationTimeout;
struct BalloonPairAnimationPlay;
} // namespace EVS_Tag

class AUI_Balloon : public RTTI_Node
{
    RTTI_DECLARE_CLASS(AUI_Balloon)

public:
    using Text = MOS_StringT<24, 1>;

    enum MIME_TYPE : int32_t
    {
        MIME_TEXT = 0,
        MIME_IMAGE = 1,
        MIME_SOUND = 2,
        MIME_SMILEY = 3,
        MIME_LINK = 4,
        MIME_PAIR_ANIM = 5,
        MIME_NONE = 6,
    };

    enum : uint32_t
    {
        FLAG_FINISHED = 1,
        FLAG_OWNER = 2,
        FLAG_SENDER_IN_CHAT = 4,
        FLAG_MOVING = 16,
    };

    // The answer time of a pair-animation request, in seconds.
    static int64_t GetStaticAnswerTimeout() { return 60; }
    // Text files are shown up to this many UTF-16 units.
    static constexpr int32_t kMaximumFileTextLength = 2048;

    // A shared text file's bytes as text: UTF-16 after FF FE or FE FF (a last odd byte dropped),
    // UTF-8 after EF BB BF, else one character per byte; at most kMaximumFileTextLength units.
    // 0 when the UTF-8 does not decode, 2 when the text was cut, else 1.
    static int32_t Balloon_DecodeTextFile(const uint8_t* bytes, uint32_t length, Text& out);

    // Both widths are made even, odd values one step away from zero.
    AUI_Balloon(int32_t minimumWidth, int32_t maximumWidth);
    // Queues the window for deletion and stops a playing sound.
    ~AUI_Balloon() override;

    // Clones the template into the balloon's window and fills it from the message; the window, or
    // null without a message or when the clone is no window.
    USI_Node_Window* Balloon_Create(USI_Node* templateWindow, SGC_ChatMessage* message, float time);
    // Fills the widgets by message type; the content kind.
    int32_t ExtractData(int32_t messageType, const Text& dataText);
    void SetSenderIsInChat(int32_t inChat);
    bool Balloon_IsPairAnimation() const;
    void Balloon_StartAnswerTimeout(int64_t messageTime);
    void Balloon_StopAnswerTimeout();
    int32_t Balloon_Show();
    int32_t Balloon_Hide(int32_t force);

    // ---- layout ----
    // Content layout by kind, then the frame; nothing without a window.
    void Resize(USI_Node_Window* window, int32_t mimeType);
    // The frame around a content of w x h.
    void Resize(USI_Node_Window* window, int32_t w, int32_t h);
    void Balloon_ArrangeFrame(USI_Node* group, int32_t w, int32_t h);
    void Balloon_SetText(USI_Node_Window* window, const Text& text);
    void Balloon_SetSize(int32_t minimumWidth, int32_t maximumWidth, int32_t horizontalPadding,
                         int32_t verticalPadding);
    void Balloon_SetScale(float x);
    void SetTailPosition(float relative, USI_Node_Window* window);
    void SetTailState(int32_t state, USI_Node_Window* window);
    void SetColor(const PIG_Color::RGBA_F32& colour, USI_Node_Window* window, float startTime,
                  float duration);
    void SetBorderColor(const PIG_Color::RGBA_F32& colour);
    void Balloon_MoveTo(const MAT_Vector3& target, float startTime, float duration);
    // 1 while the balloon lives, 0 once it is finished and hidden.
    int32_t Balloon_Update(float time, int32_t move);

    void OnWindowHiddenImplementation(const EVS_RecordT<>& record);
    void OnButtonClickedImplementation(const EVS_RecordT<Text>& record);
    void OnControlActivatedImplementation(const EVS_RecordT<>& record);
    void OnControlDeactivatedImplementation(const EVS_RecordT<>& record);
    void OnSampleStoppedImplementation(const EVS_RecordT<>& record);

    USI_Node_Window* Balloon_GetWindow() const { return m_Window; }
    SGC_ChatMessage* Balloon_GetMessage() const { return m_Message.Get(); }
    const Text& Balloon_GetText() const { return m_Text; }
    const PIG_Bitmap32& Balloon_GetPicture() const { return m_Picture; }
    const MAT_Vector2& Balloon_GetOuterSize() const { return m_OuterSize; }
    int32_t Balloon_GetMimeType() const { return m_MimeType; }

    EVS_Event1<int32_t, AUI_Balloon, EVS_Tag::BalloonWhisperClicked> WhisperBalloonClicked;
    EVS_Event3<int32_t, SGC_ChatMessage*, int32_t, AUI_Balloon, EVS_Tag::BalloonTouchedOwn> BalloonTouched;
    EVS_Event1<SGC_ChatMessage*, AUI_Balloon, EVS_Tag::BalloonBrowseImages> BrowseImages;
    EVS_Event1<SGC_ChatMessage*, AUI_Balloon, EVS_Tag::BalloonLinkClicked> LinkBalloonClicked;
    EVS_Event1<SGC_ChatMessage*, AUI_Balloon, EVS_Tag::BalloonMenuRootClickedOwn> BalloonMenuRootClicked;
    EVS_Event1<SGC_ChatMessage*, AUI_Balloon, EVS_Tag::BalloonPairAnimationAccept> PairAnimationAccept;
    EVS_Event1<SGC_ChatMessage*, AUI_Balloon, EVS_Tag::BalloonPairAnimationReject> PairAnimationReject;
    EVS_Event1<SGC_ChatMessage*, AUI_Balloon, EVS_Tag::BalloonPairAnimationTimeout> PairAnimationTimeout;
    EVS_Event1<SGC_ChatMessage*, AUI_Balloon, EVS_Tag::BalloonPairAnimationPlay> PairAnimationPlay;

    EVS_HandlerTemplate<AUI_Balloon> m_FinishHandler;
    EVS_HandlerTemplate<AUI_Balloon> m_ClickHandler;
    EVS_HandlerTemplate<AUI_Balloon> m_ActivationHandler;
    EVS_HandlerTemplate<AUI_Balloon> m_DeactivationHandler;
    EVS_HandlerTemplate<AUI_Balloon> m_SoundHandler;

    uint32_t m_Flags = FLAG_SENDER_IN_CHAT;
    USI_Node_Window* m_Window = nullptr; // owned
    int32_t m_MinimumWidth = 0;
    int32_t m_MaximumWidth = 0;
    int32_t m_HorizontalPadding = 0;
    int32_t m_VerticalPadding = 0;
    MAT_Vector2 m_OuterSize{0.0f, 0.0f};
    float m_CreationTime = 0.0f;
    int64_t m_SenderId = 0;
    RTTI_Reference<SGC_ChatMessage> m_Message;
    float m_MotionEndTime = 0.0f;
    AUI_CubicMotion m_Motion;
    PIG_Color::RGBA_F32 m_FadeFrom{1.0f, 1.0f, 1.0f, 1.0f};
    PIG_Color::RGBA_F32 m_FadeTo{1.0f, 1.0f, 1.0f, 1.0f};
    float m_FadeStart = 0.0f;
    float m_FadeEnd = 0.0f;
    int64_t m_CountdownBase = 0;
    float m_CountdownEnd = 0.0f;
    int32_t m_MimeType = MIME_NONE;
    Text m_Text;
    PIG_Bitmap32 m_Picture;
    RTTI_Reference<SGI_SoundSample> m_Sound;

private:
    void Warn(const char* method, const MOS_StringTemp& text) const;
    USI_Node* FindInWindow(const char16_t* name) const;
    void SetSwitch(const char16_t* name, int32_t child) const;
    // Hover and click connections of a button of the window (none for a null button).
    void ConnectHover(const char16_t* button);
    void ConnectHover(USI_Node_Button* button);
    void ConnectClick(const char16_t* button);
    void ConnectClick(USI_Node_Button* button);
    // The click, then the hover connections of one button, found once.
    void ConnectClickAndHover(const char16_t* button);
    // The tool tip of "BalloonButton" from a template node's text by form.
    Text MakeToolTip(char form, const char16_t* templateName) const;
    void SetToolTip(const Text& text) const;
    void SetButtonAction(const char16_t* action) const;
    bool IsFromSomeoneElse() const;
    bool IsPending() const;
    int32_t LoadPictureFile(const char16_t* file);
    // A copy of a picture with pixels as the balloon's picture; else the warning, and false.
    bool TakePicture(const PIG_Bitmap32* picture, const char16_t* warning);
    int32_t ExtractFile();
    int32_t ExtractLinkPicture(int32_t type);
    int32_t ExtractPairAnimation(int32_t type);
    // The border colour and the colour commands of the window's text node (may be null); the text
    // is laid out by Resize after it.
    void ApplyColours(USI_Node_Text* text);
    // Resize by kind with the window's text node already found (null: none).
    void ResizeWithText(USI_Node_Window* window, int32_t mimeType, USI_Node_Text* text);
    // The tail of one frame group (null: nothing) at the relative place along its top edge.
    void PlaceTail(USI_Node* group, float relative);
    void StopSound();
    void ToggleSound();
    void BindPicture(USI_Node* node);
    void SetColourOfGroup(const char16_t* group, const PIG_Color::RGBA_F32& colour,
                          USI_Node_Window* window) const;
};
