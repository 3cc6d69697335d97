/*
 * Builds one chat balloon from a chat message and tracks when it is finished. Balloon_Create
 * clones a template window, ExtractData turns the message into text, a picture or a sound and
 * answers a MIME_ value, then the text is coloured and the window laid out by that value. Later
 * input arrives through event handlers, which read m_Message again and pass clicks and hovers on,
 * mostly as the balloon's own events. FLAG_FINISHED is set once the window is hidden, or when a
 * sound stops behind a hidden window. Child nodes are found by name.
 */
#include "ui/observers/aui_balloon.h"

#include "asset/kinds/sga_smiley.h"
#include "asset/sga_asset.h"
#include "asset/sga_file.h"
#include "base/mos_date_time.h"
#include "base/mos_file_name.h"
#include "base/mos_unicode.h"
#include "chat/sgc_chat_controller.h"
#include "chat/sgc_chat_message.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/font/pig_font.h"
#include "picture/font/pig_text_output.h"
#include "picture/pig_picture.h"
#include "platform/os_time.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_device.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_rich_text.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

RTTI_DEFINE_CLASS(AUI_Balloon, "AUI_Balloon", RTTI_Node)

namespace
{
constexpr const char* kBalloonExtractMethod = "AUI_Balloon::ExtractData";

// Odd values move one step away from zero.
int32_t BalloonEvenAway(int32_t value)
{
    // The remainder carries the sign: 7 + 1 = 8 and -7 - 1 = -8, while even values and 0 stay.
    return value + value % 2;
}

template <class T> T* BalloonFind(USI_Node* root, const char16_t* name)
{
    if (!root) return nullptr;
    // The class is tested before the cast, so a node of that name but of another kind gives null
    // as well.
    USI_Node* node = root->FindNodeByName(MOS_StringTemp(name));
    return RTTI_IsKindOf(node, T::GetStaticClass()) ? static_cast<T*>(node) : nullptr;
}

PIG_Color::BGRA_U8 BalloonBytes(uint8_t r, uint8_t g, uint8_t b)
{
    return PIG_Color::BGRA_U8{b, g, r, 255};
}

PIG_Color::BGRA_U8 BalloonNameColour(int32_t index)
{
    switch (index)
    {
    case 1:
        return BalloonBytes(204, 0, 0);
    case 2:
        return BalloonBytes(78, 154, 6);
    case 3:
        return BalloonBytes(52, 101, 164);
    case 4:
        return BalloonBytes(173, 127, 168);
    case 5:
        return BalloonBytes(196, 160, 0);
    case 6:
        return BalloonBytes(136, 138, 133);
    case 7:
        return BalloonBytes(46, 52, 54);
    default:
        return BalloonBytes(255, 119, 0);
    }
}

// The n-th space-separated word of the text, or empty.
MOS_StringT<24, 1> BalloonWord(const MOS_StringT<24, 1>& text, int32_t index)
{
    // A run of spaces counts as one separator, so "smile  12" with index 1 gives "12". Spaces at
    // the end lead to a word of no length, which the i > start test refuses.
    const char16_t* t = text.StringMemory_GetText();
    const int32_t n = text.StringMemory_GetLength();
    int32_t i = 0;
    for (int32_t word = 0; i < n; ++word)
    {
        while (i < n && t[i] == u' ') ++i;
        const int32_t start = i;
        while (i < n && t[i] != u' ') ++i;
        if (word == index && i > start) return MOS_StringT<24, 1>(MOS_StringTemp(t + start, i - start));
    }
    return {};
}

SGC_ChatController* BalloonChatController()
{
    return SGC_ChatController::GetInstance();
}

int32_t BalloonIsAllowed(const MOS_StringT<24, 1>& name, int32_t kind)
{
    SGC_ChatController* controller = BalloonChatController();
    return controller ? controller->ChatController_IsFileFormatAllowed(MOS_FileName(name), kind) : 0;
}
} // namespace

AUI_Balloon::AUI_Balloon(int32_t minimumWidth, int32_t maximumWidth)
    : m_MinimumWidth(BalloonEvenAway(minimumWidth)), m_MaximumWidth(BalloonEvenAway(maximumWidth))
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

AUI_Balloon::~AUI_Balloon()
{
    // The window belongs to the balloon: a device takes it over for deletion, and without one it
    // is deleted here. StopSound then cuts the sample's connection, so that its stopped event
    // cannot reach a balloon that is gone.
    if (m_Window)
    {
        if (USI_Device* device = USI_Device::GetInstance())
            device->AddToGarbageCollector(m_Window, 0, 0);
        else
            delete m_Window;
        m_Window = nullptr;
    }
    StopSound();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void AUI_Balloon::StopSound()
{
    SGI_SoundSample* sample = m_Sound.Get();
    if (!sample) return;
    // The connection is cut before the stop: stopping with it in place could run
    // OnSampleStoppedImplementation, which changes the flags and the icon.
    EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectHandlers(this, sample);
    sample->Sample_Stop(0, 1);
    m_Sound.Reference_Assign(nullptr);
}

void AUI_Balloon::ToggleSound()
{
    SGI_SoundSample* sample = m_Sound.Get();
    if (!sample) return;
    if (sample->Sample_IsPlaying())
    {
        // A stop by click is not the end of the sound: the handler goes first, so FLAG_FINISHED is
        // not touched and only the icon returns to child 2.
        m_SoundHandler.Handler_DisconnectAll();
        sample->Sample_StopChannel();
        SetSwitch(u"IconSwitch", 2);
        return;
    }
    // Connected anew at each start, since a stop disconnects it, and before Sample_Play, so that
    // even an immediate stop is heard.
    EVS_Connect(sample->Sample_GetStoppedEvent(), sample, this, m_SoundHandler,
                &AUI_Balloon::OnSampleStoppedImplementation);
    sample->Sample_Play(-1);
    SetSwitch(u"IconSwitch", 1);
}

void AUI_Balloon::OnSampleStoppedImplementation(const EVS_RecordT<>&)
{
    m_SoundHandler.Handler_DisconnectAll();
    // Balloon_Hide leaves a balloon with a playing sound unfinished; if its window is hidden by
    // the time the sound ends, this is where it becomes finished. While the window is visible only
    // the icon changes.
    if (!m_Window || m_Window->state == USI_Node_Window::STATE_HIDDEN) m_Flags |= FLAG_FINISHED;
    SetSwitch(u"IconSwitch", 2);
}

void AUI_Balloon::Warn(const char* method, const MOS_StringTemp& text) const
{
    GetStaticClass()->Class_Log(RTTI_Class::LOG_WARN, method, text);
}

USI_Node* AUI_Balloon::FindInWindow(const char16_t* name) const
{
    return m_Window ? m_Window->FindNodeByName(MOS_StringTemp(name)) : nullptr;
}

void AUI_Balloon::SetSwitch(const char16_t* name, int32_t child) const
{
    // A missing window or switch is passed over, so callers need no test of their own.
    if (USI_Node_Switch* node = BalloonFind<USI_Node_Switch>(m_Window, name)) node->SetActiveChild(child);
}

void AUI_Balloon::ConnectHover(const char16_t* name)
{
    ConnectHover(BalloonFind<USI_Node_Button>(m_Window, name));
}

void AUI_Balloon::ConnectHover(USI_Node_Button* button)
{
    if (!button) return;
    EVS_Connect(button->ControlActivated, button, this, m_ActivationHandler,
                &AUI_Balloon::OnControlActivatedImplementation);
    EVS_Connect(button->ControlDeactivated, button, this, m_DeactivationHandler,
                &AUI_Balloon::OnControlDeactivatedImplementation);
}

void AUI_Balloon::ConnectClick(const char16_t* name)
{
    ConnectClick(BalloonFind<USI_Node_Button>(m_Window, name));
}

void AUI_Balloon::ConnectClick(USI_Node_Button* button)
{
    if (button)
        EVS_Connect(button->ButtonClicked, button, this, m_ClickHandler,
                    &AUI_Balloon::OnButtonClickedImplementation);
}

void AUI_Balloon::ConnectClickAndHover(const char16_t* name)
{
    USI_Node_Button* button = BalloonFind<USI_Node_Button>(m_Window, name);
    ConnectClick(button);
    ConnectHover(button);
}

// Fills the template node's text with names and ends it with the message's time. With the template
// "From %1" and the sender Ann, 'A' gives "From Ann", a line break and the time; 'B' leaves an
// empty line between them, because the name brings its own break; 'C' leaves out the second break.
// 'L' and 'P' put the link title in %1 and the sender in %2, with a break after the sender for 'L'
// only. 'T' is the time alone and needs no template.
AUI_Balloon::Text AUI_Balloon::MakeToolTip(char form, const char16_t* templateName) const
{
    SGC_ChatMessage* message = m_Message.Get();
    Text time;
    if (message) message->ChatMessage_GetDateTime().DateTime_Format(4, time);
    if (form == 'T') return time;
    USI_Node_ComplexText* node = BalloonFind<USI_Node_ComplexText>(m_Window, templateName);
    Text tip = node ? node->Text : Text();
    const Text name = message ? message->m_SenderName : Text();
    Text nameBreak(name);
    nameBreak += u"\n";
    switch (form)
    {
    case 'A':
        tip.Replace(MOS_StringTemp(u"%1"), MOS_StringTemp(name), INT32_MAX);
        break;
    case 'B':
    case 'C':
        tip.Replace(MOS_StringTemp(u"%1"), MOS_StringTemp(nameBreak), INT32_MAX);
        break;
    case 'L':
    case 'P':
    {
        Text link = message ? message->m_LinkTitle : Text();
        link += u"\n";
        tip.Replace(MOS_StringTemp(u"%1"), MOS_StringTemp(link), INT32_MAX);
        tip.Replace(MOS_StringTemp(u"%2"), MOS_StringTemp(form == 'L' ? nameBreak : name), INT32_MAX);
        break;
    }
    default:
        break;
    }
    if (form != 'C') tip += u"\n";
    tip += time;
    return tip;
}

void AUI_Balloon::SetToolTip(const Text& text) const
{
    if (USI_Node_Button* button = BalloonFind<USI_Node_Button>(m_Window, u"BalloonButton"))
        button->ToolTipText = text;
}

void AUI_Balloon::SetButtonAction(const char16_t* action) const
{
    if (USI_Node_Button* button = BalloonFind<USI_Node_Button>(m_Window, u"BalloonButton"))
        button->Action = Text(action);
}

bool AUI_Balloon::IsFromSomeoneElse() const
{
    const SGC_ChatMessage* message = m_Message.Get();
    if (!message) return false;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* user = presence ? presence->Presence_GetUser() : nullptr;
    // Without a user the own id is 0, so a message with any other sender id counts as someone
    // else's.
    const int64_t own = user ? user->m_UserId : 0;
    return int64_t(message->m_SenderId) != own;
}

bool AUI_Balloon::IsPending() const
{
    const SGC_ChatMessage* message = m_Message.Get();
    if (!message) return false;
    return !(message->m_StateFlags & (SGC_ChatMessage::FLAG_READY | SGC_ChatMessage::FLAG_FINAL));
}

// Can be called again on the same balloon: the new window takes the place of the old one. The
// order matters: m_Window and m_Message are set before ExtractData, which reads both, and the
// content and colours are ready before the layout. MIME_NONE does not end the build: the window is
// still returned and the message's m_BalloonLayout holds that value, so a window alone does not
// mean that there is content.
USI_Node_Window* AUI_Balloon::Balloon_Create(USI_Node* templateWindow, SGC_ChatMessage* message, float time)
{
    if (!message || !templateWindow) return nullptr;
    USI_Device* device = USI_Device::GetInstance();
    USI_Node* clone = device ? device->CloneObject(templateWindow) : templateWindow->Clone();
    USI_Node_Window* window = USI_Node_Window::DynamicCast(clone);
    // Tested before any member changes, so a template that is no window leaves the balloon as it
    // was.
    if (!window)
    {
        delete clone;
        return nullptr;
    }
    if (m_Window && device) device->AddToGarbageCollector(m_Window, 0, 0);
    m_Window = window;
    m_Window->m_Position = MAT_Vector3{0.0f, 0.0f, 0.0f};
    if (m_Message.Get() != message) m_Message.Reference_Assign(message);

    m_MimeType = ExtractData(int32_t(message->m_Type), message->m_DisplayText);
    // The text's colours go in before the layout, which lays the text out once with them.
    USI_Node_Text* text = BalloonFind<USI_Node_Text>(m_Window, u"BalloonText");
    ApplyColours(text);
    ResizeWithText(m_Window, m_MimeType, text);
    message->m_BalloonLayout = uint32_t(m_MimeType);
    if (USI_Node* body = FindInWindow(u"Balloon")) body->m_Position.y = -0.5f * m_OuterSize.y;
    m_CreationTime = time;
    m_SenderId = int64_t(message->m_SenderId);
    // A rebuilt balloon may have been finished or moving before; without this it would still count
    // as such.
    m_Flags &= ~(FLAG_FINISHED | FLAG_MOVING);
    return m_Window;
}

void AUI_Balloon::ApplyColours(USI_Node_Text* text)
{
    SGC_ChatMessage* message = m_Message.Get();
    if (!message) return;
    // At most one of these applies, and a role's colour comes before the highlight. The type's
    // colour below is set later and so has the last word, for example for a whispered smiley from
    // a sender of role 1.
    const int32_t role = message->m_SenderRole;
    if (role == 1)
        SetBorderColor({0.0f, 0.0f, 1.0f, 0.8f});
    else if (role == 2 || role == 3 || role == 7)
        SetBorderColor({1.0f, 0.47f, 0.0f, 1.0f});
    else if (message->m_Highlight)
        SetBorderColor({1.0f, 0.8f, 0.0f, 1.0f});

    const int32_t type = int32_t(message->m_Type);
    if (type == SGC_ChatMessage::MT_SMILEY_WHISPERED) SetBorderColor({0.0f, 0.64f, 1.0f, 1.0f});
    // Relies on the order of the enum: each type from MT_LINK_USER to MT_LINK_ROOM counts as a
    // link.
    if (type >= SGC_ChatMessage::MT_LINK_USER && type <= SGC_ChatMessage::MT_LINK_ROOM)
        SetBorderColor({0.2f, 0.8f, 0.2f, 1.0f});

    if (!text) return;
    // The positions below count characters in the text that composeText builds, so the two change
    // together. The name "Ann", the tag "(x)" and the text "Hi" make "Ann (x): Hi" with n = 3, t =
    // 3 and d = 2: the text's colour starts at n + 2 + t = 8, the blank after the colon, and grey
    // at n + t + d + 3 = 11, the line break before the second line.
    const int32_t n = message->m_SenderName.StringMemory_GetLength();
    const int32_t t = message->ChatMessage_GetTag().StringMemory_GetLength();
    const int32_t d = message->m_DisplayText.StringMemory_GetLength();
    // The line under the text is the message's alternative text (a translation); its secondary text
    // is the second word of smiley and file lines.
    const bool secondary = !message->m_AlternativeText.StringMemory_IsEmpty();
    const PIG_Color::BGRA_U8 grey = BalloonBytes(160, 160, 160);
    const auto add = [text](int32_t position, PIG_Color::BGRA_U8 colour)
    { text->AddCommand(new PIG_TextOutput::Command_SetColor(position, colour)); };
    switch (type)
    {
    case SGC_ChatMessage::MT_TEXT:
        // This type shows no name: "Hi" with d = 2 has its line break at 2, and grey starts at 3,
        // the second line's first character.
        if (secondary) add(d + 1, grey);
        break;
    case SGC_ChatMessage::MT_TEXT_SHOUTED:
        text->TextColor = {0.8f, 0.0f, 0.0f, 1.0f};
        add(0, BalloonBytes(229, 0, 0));
        add(n + 2 + t, BalloonBytes(153, 0, 0));
        if (secondary) add(n + t + d + 3, grey);
        break;
    case SGC_ChatMessage::MT_TEXT_ROOM:
        text->TextColor = {0.5f, 0.5f, 0.5f, 1.0f};
        add(0, BalloonNameColour(message->m_NameColour));
        // This type's text has no tag: in "Ann: Hi" position n + 1 = 4 is the blank after the
        // colon, and n + d + 2 = 7 is the line break.
        add(n + 1, BalloonBytes(64, 64, 64));
        if (secondary) add(n + d + 2, grey);
        break;
    case SGC_ChatMessage::MT_TEXT_WHISPERED:
        text->TextColor = {0.95f, 0.45f, 0.66f, 1.0f};
        add(0, BalloonBytes(0, 136, 255));
        add(n + 2 + t, BalloonBytes(0, 81, 153));
        if (secondary) add(n + t + d + 3, grey);
        break;
    case SGC_ChatMessage::MT_PAIR_ANIM_REQUEST:
    case SGC_ChatMessage::MT_PAIR_ANIM_ACCEPTED:
    case SGC_ChatMessage::MT_PAIR_ANIM_REJECTED:
        // ExtractPairAnimation writes no more than the name and a colon, so one colour from
        // position 0 covers it.
        add(0, BalloonNameColour(message->m_NameColour));
        break;
    default:
        break;
    }
}

bool AUI_Balloon::TakePicture(const PIG_Bitmap32* picture, const char16_t* warning)
{
    if (!picture || picture->Bitmap_GetWidth() <= 0 || picture->Bitmap_GetHeight() <= 0)
    {
        Warn(kBalloonExtractMethod, warning);
        return false;
    }
    m_Picture.Bitmap_Assign(*picture);
    return true;
}

int32_t AUI_Balloon::LoadPictureFile(const char16_t* file)
{
    // Loaded into a local bitmap first, so m_Picture changes only when the file gave a picture
    // with a width and height above 0.
    PIG_Bitmap32 loaded;
    if (!PIG_LoadFileToBitmap(MOS_FileName(Text(file)), loaded, 0, PIG_Picture::NO_PIXEL_LIMIT, 0) ||
        loaded.Bitmap_GetWidth() <= 0 || loaded.Bitmap_GetHeight() <= 0)
        return 0;
    m_Picture.Bitmap_Assign(loaded);
    return 1;
}

// Fills m_Text, m_Picture or m_Sound for the message's type, sets the switches, tool tip and click
// action, and connects the buttons of the window. The answer is the MIME_ value that the layout
// goes by; MIME_NONE means that no content could be made. It expects m_Window to be a fresh clone,
// since each run connects handlers to its buttons.
int32_t AUI_Balloon::ExtractData(int32_t messageType, const Text& dataText)
{
    SGC_ChatMessage* message = m_Message.Get();
    if (!message) return MIME_NONE;
    const bool other = IsFromSomeoneElse();
    const bool pending = IsPending();
    const Text name = message->m_SenderName;
    const auto composeText = [&]
    {
        // MT_TEXT is the text alone; the other types get "name tag: text", with the tag left out
        // for MT_TEXT_ROOM or when it is empty. ApplyColours computes its positions from this
        // form.
        if (messageType == SGC_ChatMessage::MT_TEXT)
            m_Text = dataText;
        else
        {
            m_Text = name;
            const Text tag =
                messageType == SGC_ChatMessage::MT_TEXT_ROOM ? Text() : message->ChatMessage_GetTag();
            if (!tag.StringMemory_IsEmpty())
            {
                m_Text += u" ";
                m_Text += tag;
            }
            m_Text += u": ";
            m_Text += dataText;
        }
        if (!message->m_AlternativeText.StringMemory_IsEmpty())
        {
            m_Text += u"\n";
            m_Text += message->m_AlternativeText;
        }
    };
    // "BalloonButton" of the texts' balloons, found once: searched again only after a name or a
    // child list has changed.
    USI_Node_Button* balloonButton = nullptr;
    uint64_t buttonStamp = 0;
    const auto button = [&]
    {
        if (!balloonButton || USI_Node::GetTreeStamp() != buttonStamp)
        {
            balloonButton = BalloonFind<USI_Node_Button>(m_Window, u"BalloonButton");
            buttonStamp = USI_Node::GetTreeStamp();
        }
        return balloonButton;
    };
    const auto setToolTip = [&](const Text& tip)
    {
        if (USI_Node_Button* found = button()) found->ToolTipText = tip;
    };
    // Common end of the four text types: shows the menu root, makes it clickable, and adds only
    // the hover to the balloon button, whose click is for whispers from someone else.
    const auto asTypeZero = [&]
    {
        SetSwitch(u"MenuRootSwitch", 1);
        ConnectClickAndHover(u"ButtonMenuRoot");
        ConnectHover(button());
    };

    switch (messageType)
    {
    case SGC_ChatMessage::MT_TEXT:
    case SGC_ChatMessage::MT_TEXT_SHOUTED:
    case SGC_ChatMessage::MT_TEXT_ROOM:
        composeText();
        setToolTip(MakeToolTip('T', nullptr));
        asTypeZero();
        return MIME_TEXT;
    case SGC_ChatMessage::MT_TEXT_WHISPERED:
        composeText();
        if (other)
        {
            setToolTip(MakeToolTip('A', u"WhisperToolTipText"));
            if (USI_Node_Button* found = button()) found->Action = Text(u"BalloonButtonWhisper");
            ConnectClick(button());
        }
        else
            setToolTip(MakeToolTip('T', nullptr));
        asTypeZero();
        return MIME_TEXT;
    case SGC_ChatMessage::MT_SMILEY:
    case SGC_ChatMessage::MT_SMILEY_WHISPERED:
    {
        // MIME_TEXT is only the layout for the loading animation here; the asset is not looked at
        // before the message is ready.
        if (pending)
        {
            SetSwitch(u"LoadAnimSwitch", 1);
            return MIME_TEXT;
        }
        SGA_Asset* asset = message->m_Asset.Get();
        if (!RTTI_IsKindOf(asset, SGA_Smiley::GetStaticClass()))
        {
            Warn(kBalloonExtractMethod, u"MT_SMILEY/MT_SMILEY_WHISPERED: cast failed!");
            return MIME_NONE;
        }
        auto* smiley = static_cast<SGA_Smiley*>(asset);
        // The smiley's number is the second word of the data text.
        int64_t number = 0;
        // Stays false for an empty word or a lone "-"; number is 0 then, and the first character
        // is not read again below. "12" gives 12, "12x" stops at the x and gives 12 too, and "-5"
        // gives -5, for which no picture is looked up.
        bool valid = false;
        const Text word = BalloonWord(dataText, 1);
        for (int32_t i = 0; i < word.StringMemory_GetLength(); ++i)
        {
            const char16_t c = word.StringMemory_GetText()[i];
            if (i == 0 && c == u'-') continue;
            if (c < u'0' || c > u'9') break;
            valid = true;
            // The digits come from message text and may be many: held at 2^40 the number can be
            // multiplied by 10 again without overflow, and it is still above INT32_MAX, so it is
            // refused below.
            number = std::min<int64_t>(number * 10 + (c - u'0'), INT64_C(1) << 40);
        }
        if (valid && word.StringMemory_GetText()[0] == u'-') number = -number;
        const PIG_Bitmap32* picture =
            number >= 0 && number <= INT32_MAX ? smiley->Smiley_GetPicture(int32_t(number)) : nullptr;
        if (!TakePicture(picture, u"MT_SMILEY/MT_SMILEY_WHISPERED: no bitmap data!")) return MIME_NONE;
        // The number fits int32_t here, since a picture was found for it. The text goes into the
        // message itself, not only into this balloon.
        message->m_AlternativeText = smiley->Smiley_GetText(int32_t(number));
        if (messageType == SGC_ChatMessage::MT_SMILEY_WHISPERED && other)
        {
            SetToolTip(MakeToolTip('A', u"WhisperToolTipText"));
            SetButtonAction(u"BalloonButtonWhisper");
            ConnectClick(u"BalloonButton");
        }
        else
            SetToolTip(MakeToolTip('A', u"SmileyToolTipText"));
        ConnectHover(u"BalloonButton");
        return MIME_SMILEY;
    }
    case SGC_ChatMessage::MT_FILE:
        return ExtractFile();
    case SGC_ChatMessage::MT_LINK_USER:
    case SGC_ChatMessage::MT_LINK_ITEM:
    case SGC_ChatMessage::MT_LINK_ANIMATION:
    case SGC_ChatMessage::MT_LINK_ROOM:
        if (pending)
        {
            SetSwitch(u"LoadAnimSwitch", 1);
            return MIME_TEXT;
        }
        return ExtractLinkPicture(messageType);
    case SGC_ChatMessage::MT_PAIR_ANIM_REQUEST:
    case SGC_ChatMessage::MT_PAIR_ANIM_ACCEPTED:
    case SGC_ChatMessage::MT_PAIR_ANIM_REJECTED:
        if (pending)
        {
            SetSwitch(u"LoadAnimSwitch", 1);
            return MIME_TEXT;
        }
        return ExtractPairAnimation(messageType);
    default:
        // The type comes from server data: never a reason to stop.
        Warn(kBalloonExtractMethod, u"Unhandled message type");
        return MIME_NONE;
    }
}

// Decides by file format in a fixed order: kind 1 is shown as a picture, kind 2 is played as a
// sound, kind 3 is shown as text, and the first kind that is allowed wins. It relies on m_Message
// being set, which ExtractData has tested.
int32_t AUI_Balloon::ExtractFile()
{
    SGC_ChatMessage* message = m_Message.Get();
    SGA_Asset* asset = message->m_Asset.Get();
    const bool other = IsFromSomeoneElse();
    if (IsPending())
    {
        // A pending message with an asset shows the loading animation. Without an asset the dummy
        // picture is shown instead, and a click on it calls ChatMessage_SetFileAsset.
        if (asset)
        {
            SetSwitch(u"LoadAnimSwitch", 1);
            return MIME_TEXT;
        }
        if (!LoadPictureFile(u"gui\\default\\balloon\\file_dummy.tga"))
        {
            Warn(kBalloonExtractMethod, u"MT_FILE: bitmap not loaded!");
            return MIME_NONE;
        }
        SetToolTip(MakeToolTip('B', u"FileToolTipText"));
        SetButtonAction(u"BalloonButtonFileDummy");
        ConnectClickAndHover(u"BalloonButton");
        return MIME_IMAGE;
    }
    if (!asset)
    {
        Warn(kBalloonExtractMethod, u"MT_FILE: asset not set!");
        return MIME_NONE;
    }
    const Text fileName = asset->m_FileName;
    SGA_File* file =
        RTTI_IsKindOf(asset, SGA_File::GetStaticClass()) ? static_cast<SGA_File*>(asset) : nullptr;
    if (BalloonIsAllowed(fileName, 1))
    {
        if (other)
        {
            SetSwitch(u"MenuRootSwitch", 1);
            ConnectClickAndHover(u"ButtonMenuRoot");
        }
        if (!file)
        {
            Warn(kBalloonExtractMethod, u"MT_FILE: cast failed!");
            return MIME_NONE;
        }
        // Tested before the picture data is asked for: a corrupted file gets the broken picture
        // and a hover, but no click action.
        if (file->m_State.m_Value == SGA_Asset::ASSET_STATE::corrupted)
        {
            if (!LoadPictureFile(u"gui\\default\\balloon\\file_broken.tga"))
            {
                Warn(kBalloonExtractMethod, u"MT_FILE: bitmap not loaded!");
                return MIME_NONE;
            }
            SetToolTip(MakeToolTip('C', u"SmileyToolTipText"));
            ConnectHover(u"BalloonButton");
            return MIME_IMAGE;
        }
        SGA_File::Data* data = file->File_GetData();
        SGA_File::PictureSet* set = data ? data->Data_GetPictureSet(0) : nullptr;
        PIG_Bitmap32* picture =
            set ? SGA_File::Data::Data_GetScaledPicture(*set, PIG_Point{64, 64}) : nullptr;
        if (!TakePicture(picture, u"MT_FILE: no bitmap data!")) return MIME_NONE;
        SetToolTip(MakeToolTip('B', u"ImageToolTipText"));
        SetButtonAction(u"BalloonButtonImage");
        ConnectClickAndHover(u"BalloonButton");
        return MIME_IMAGE;
    }
    if (BalloonIsAllowed(message->m_DisplayText, 2))
    {
        // Only the downloaded file in the cache is ever played: the message text names nothing
        // that is opened.
        if (!file || !BalloonIsAllowed(fileName, 2)) return MIME_NONE;
        // The sample is loaded from the asset's local file, so the asset has to reach the loaded
        // state first; until then the loading animation is shown.
        if (file->m_State.m_Value != SGA_Asset::ASSET_STATE::loaded)
        {
            SetSwitch(u"LoadAnimSwitch", 1);
            return MIME_TEXT;
        }
        // An earlier sample is stopped and disconnected before m_Sound takes the new one.
        StopSound();
        SGI_SoundSample* sample = SGI_Role<SGI_SoundSystem>().SoundSystem_CreateSample();
        if (!sample) return MIME_NONE;
        m_Sound.Reference_Assign(sample);
        sample->Sample_LoadFile(file->File_GetLocalFileName());
        if (other)
        {
            SetSwitch(u"MenuRootSwitch", 1);
            ConnectClickAndHover(u"ButtonMenuRoot");
        }
        if (!LoadPictureFile(u"gui\\default\\common\\sound.tga"))
        {
            Warn(kBalloonExtractMethod, u"FF_SOUND: bitmap not loaded!");
            return MIME_NONE;
        }
        SetSwitch(u"IconSwitch", 2);
        SetToolTip(MakeToolTip('B', u"SoundToolTipText"));
        SetButtonAction(u"BalloonButtonSound");
        ConnectClickAndHover(u"BalloonButton");
        return MIME_SOUND;
    }
    if (BalloonIsAllowed(fileName, 3))
    {
        if (!file)
        {
            Warn(kBalloonExtractMethod, u"MT_FILE: cast failed!");
            return MIME_NONE;
        }
        SGA_File::Data* data = file->File_GetData();
        const SGA_File::Binary* binary = data ? data->Data_GetBinary(0) : nullptr;
        if (!binary)
        {
            Warn(kBalloonExtractMethod, u"MT_FILE: no file data!");
            return MIME_NONE;
        }
        const int32_t result = Balloon_DecodeTextFile(binary->bytes, binary->length, m_Text);
        if (result == 0)
        {
            Warn(kBalloonExtractMethod, u"MT_FILE: character conversion failed!");
            return MIME_NONE;
        }
        // A cut text is still shown. The number in this message is a literal, so it has to change
        // together with kMaximumFileTextLength.
        if (result == 2) Warn(kBalloonExtractMethod, u"MT_FILE: text file cut to its first 2048 characters");
        ConnectHover(u"BalloonButton");
        return MIME_TEXT;
    }
    if (BalloonIsAllowed(fileName, 4)) return MIME_IMAGE;
    Text text(u"MT_FILE: unsupported file format for: ");
    text += fileName;
    Warn(kBalloonExtractMethod, text);
    return MIME_NONE;
}

// Turns a file's bytes into at most kMaximumFileTextLength characters and answers 0 for a failed
// UTF-8 conversion, 1 for the whole text and 2 for a cut one. The first bytes choose the encoding:
// FF FE or FE FF is UTF-16, EF BB BF is UTF-8, and without such a mark each byte becomes the
// character of the same value. Null or empty input answers 1 with an empty text.
int32_t AUI_Balloon::Balloon_DecodeTextFile(const uint8_t* bytes, uint32_t length, Text& out)
{
    out = Text();
    if (!bytes) length = 0;
    // Another user's file may be of any size: the text shown stays within what a text node draws.
    const uint32_t limit = uint32_t(kMaximumFileTextLength);
    bool cut = false;
    if (length >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
    {
        const bool little = bytes[0] == 0xFF;
        // A length of 7 is 2 bytes of mark and 5 of text, which gives 5 / 2 = 2 units. The
        // subtraction cannot wrap, as the length is at least 2 here.
        uint32_t units = (length - 2) / 2; // a last odd byte is dropped
        if (units > limit)
        {
            units = limit;
            cut = true;
        }
        for (uint32_t i = 0; i < units; ++i)
        {
            const uint8_t a = bytes[2 + 2 * i], b = bytes[3 + 2 * i];
            out.StringT_AppendChar(little ? char16_t(a | (b << 8)) : char16_t((a << 8) | b));
        }
    }
    else if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    {
        if (length > 3)
        {
            // Only what can fill the limit is decoded: a unit takes at most four bytes.
            const uint32_t rest = length - 3;
            const uint32_t take = std::min<uint32_t>(rest, 4 * limit + 4);
            // end counts the bytes to decode, and bytes[3 + end] is the first one left out, which
            // exists only while take < rest. If the cut falls on the last byte of E2 82 AC, end
            // steps back from AC to 82 and to E2, where it stops, so the whole character is left
            // out.
            uint32_t end = take;
            // Never split a sequence at the cut: back up to the start of the last one.
            if (take < rest)
                while (end > 0 && (bytes[3 + end] & 0xC0) == 0x80) --end;
            Text decoded;
            if (end > 0 &&
                !MOS_StringT_SetFromUTF8(decoded, reinterpret_cast<const char*>(bytes + 3), int32_t(end)))
                return 0;
            if (take < rest) cut = true;
            // take bounds bytes, not characters: in plain ASCII 4 * limit + 4 bytes are as many
            // characters, so the decoded text needs a cut of its own.
            if (uint32_t(decoded.StringMemory_GetLength()) > limit)
            {
                out = Text(MOS_StringTemp(decoded.StringMemory_GetText(), int32_t(limit)));
                cut = true;
            }
            else
                out = decoded;
        }
    }
    else
    {
        uint32_t count = length;
        if (count > limit)
        {
            count = limit;
            cut = true;
        }
        for (uint32_t i = 0; i < count; ++i) out.StringT_AppendChar(char16_t(bytes[i]));
    }
    return cut ? 2 : 1;
}

int32_t AUI_Balloon::ExtractLinkPicture(int32_t type)
{
    SGC_ChatMessage* message = m_Message.Get();
    const Text& image = message->m_LinkPictureName;
    // No picture name, or the word "empty" in upper or lower case, means that the asset is not
    // needed, and the type's default picture is used.
    if (image.StringMemory_IsEmpty() || MOS_StringTemp(image).StringTemp_CompareNoCaseChars("empty") == 0)
    {
        const char16_t* file =
            type == SGC_ChatMessage::MT_LINK_USER
                ? (message->m_LinkedUserNumber == 1 ? u"gui\\default\\gallery\\default-female-48.tga"
                                                    : u"gui\\default\\gallery\\default-male-48.tga")
            : type == SGC_ChatMessage::MT_LINK_ROOM ? u"gui\\default\\gallery\\default-room-48.tga"
                                                    : u"gui\\default\\gallery\\default-item-48.tga";
        if (!LoadPictureFile(file))
        {
            Warn(kBalloonExtractMethod, u"MT_LINK_*: could not load default image file!");
            return MIME_NONE;
        }
    }
    else
    {
        SGA_Asset* asset = message->m_Asset.Get();
        if (!RTTI_IsKindOf(asset, SGA_File::GetStaticClass()))
        {
            Warn(kBalloonExtractMethod, u"MT_LINK_*: cast failed!");
            return MIME_NONE;
        }
        PIG_Bitmap32* picture = static_cast<SGA_File*>(asset)->File_GetPicture(0, PIG_Point{48, 48});
        if (!TakePicture(picture, u"MT_LINK_*: no bitmap data!")) return MIME_NONE;
    }
    SetToolTip(MakeToolTip('L', u"LinkToolTipText"));
    SetButtonAction(u"BalloonButtonLink");
    ConnectClickAndHover(u"BalloonButton");
    return MIME_LINK;
}

// Sets the picture first, then chooses the child of PairAnimButtonSwitch from the type, the sender
// and whether the message has a scene id, and starts or stops the answer countdown to match.
int32_t AUI_Balloon::ExtractPairAnimation(int32_t type)
{
    SGC_ChatMessage* message = m_Message.Get();
    const Text& image = message->m_LinkPictureName;
    bool fromAsset = false;
    if (image.StringMemory_IsEmpty() || MOS_StringTemp(image).StringTemp_CompareNoCaseChars("empty") == 0)
    {
        if (!LoadPictureFile(u"gui\\default\\gallery\\default-item-48.tga"))
        {
            Warn(kBalloonExtractMethod, u"MT_PAIR_ANIM_*: could not load default image file!");
            return MIME_NONE;
        }
    }
    else
    {
        SGA_Asset* asset = message->m_Asset.Get();
        if (!RTTI_IsKindOf(asset, SGA_File::GetStaticClass()))
        {
            Warn(kBalloonExtractMethod, u"MT_PAIR_ANIM_*: cast failed!");
            return MIME_NONE;
        }
        PIG_Bitmap32* picture = static_cast<SGA_File*>(asset)->File_GetPicture(0, PIG_Point{64, 64});
        if (!TakePicture(picture, u"MT_PAIR_ANIM_*: no bitmap data!")) return MIME_NONE;
        fromAsset = true;
    }
    const bool inRoom = message->m_SceneId != 0;
    // The sender's name is written only beside a picture from the asset and with a scene id;
    // otherwise m_Text stays as it is.
    if (fromAsset && inRoom)
    {
        m_Text = message->m_SenderName;
        m_Text += u":";
    }
    const int64_t time = int64_t(message->m_Time);
    int32_t child = 0;
    if (type == SGC_ChatMessage::MT_PAIR_ANIM_REQUEST)
    {
        child = IsFromSomeoneElse() ? 3 : 1;
        if (inRoom) Balloon_StartAnswerTimeout(time);
    }
    else if (type == SGC_ChatMessage::MT_PAIR_ANIM_ACCEPTED)
    {
        // Without a scene id the child is 4. With one, the fourth word of the display text
        // decides: "a b c played" has "played" at index 3, which gives child 6 and ends the
        // countdown; anything else gives child 0 and starts the countdown while time is left. The
        // length is tested along with the letters, so a longer word does not match.
        if (!inRoom)
            child = 4;
        else if (BalloonWord(message->m_DisplayText, 3).StringMemory_GetLength() == 6 &&
                 MOS_StringTemp(BalloonWord(message->m_DisplayText, 3))
                         .StringTemp_CompareNoCaseChars("played") == 0)
        {
            child = 6;
            Balloon_StopAnswerTimeout();
        }
        else
        {
            child = 0;
            if (SGC_ChatMessage::ChatMessage_GetNowSeconds() < time + GetStaticAnswerTimeout())
                Balloon_StartAnswerTimeout(time);
        }
    }
    else
    {
        child = 5;
        if (USI_Node* picture = FindInWindow(u"DefaultPicture")) picture->m_RenderOptions |= 1u;
    }
    SetSwitch(u"PairAnimButtonSwitch", child);
    SetToolTip(MakeToolTip('P', u"PairAnimToolTipText"));
    ConnectHover(u"BalloonButton");
    // The four buttons are connected whichever child is active; a name that the template lacks is
    // passed over.
    for (const char16_t* button :
         {u"PairAnimReceivedButton", u"PairAnimAcceptButton", u"PairAnimRejectButton", u"PairAnimPlayButton"})
    {
        ConnectHover(button);
        ConnectClick(button);
    }
    return MIME_PAIR_ANIM;
}

// Makes a whisper's balloon clickable or not as its sender enters or leaves the chat. Other
// message types return before the flag is changed.
void AUI_Balloon::SetSenderIsInChat(int32_t inChat)
{
    SGC_ChatMessage* message = m_Message.Get();
    if (!message)
    {
        Warn("AUI_Balloon::SetSenderIsInChat", u"message node not set");
        return;
    }
    const int32_t type = int32_t(message->m_Type);
    if (type != SGC_ChatMessage::MT_TEXT_WHISPERED && type != SGC_ChatMessage::MT_SMILEY_WHISPERED) return;
    const int32_t value = inChat ? 1 : 0;
    // The same state a second time ends here, so repeated calls do not connect the handlers below
    // again.
    if (value == ((m_Flags & FLAG_SENDER_IN_CHAT) ? 1 : 0)) return;
    if (value)
        m_Flags |= FLAG_SENDER_IN_CHAT;
    else
        m_Flags &= ~FLAG_SENDER_IN_CHAT;
    USI_Node_Button* button = BalloonFind<USI_Node_Button>(m_Window, u"BalloonButton");
    if (!button) return;
    if (!value)
    {
        // This cuts the balloon's handlers on the button, hover included, so the hover is
        // connected again and only the click stays off.
        EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectHandlers(this, button);
        ConnectHover(u"BalloonButton");
        SetToolTip(type == SGC_ChatMessage::MT_TEXT_WHISPERED ? Text()
                                                              : MakeToolTip('A', u"SmileyToolTipText"));
    }
    else
    {
        ConnectClick(u"BalloonButton");
        SetToolTip(MakeToolTip('A', u"WhisperToolTipText"));
    }
}

bool AUI_Balloon::Balloon_IsPairAnimation() const
{
    const SGC_ChatMessage* message = m_Message.Get();
    // Relies on the three pair animation types being neighbours in the enum.
    return message && message->m_Type >= SGC_ChatMessage::MT_PAIR_ANIM_REQUEST &&
           message->m_Type <= SGC_ChatMessage::MT_PAIR_ANIM_REJECTED;
}

// Converts a deadline on the message's clock into one on the application's clock: a message of
// time 1000 with a timeout of 60, read at 1020, has 40 seconds left, and at 300 application
// seconds m_CountdownEnd becomes 340. A deadline already past stores only the base and leaves the
// switch alone.
void AUI_Balloon::Balloon_StartAnswerTimeout(int64_t messageTime)
{
    m_CountdownBase = messageTime;
    const int64_t remaining =
        messageTime + GetStaticAnswerTimeout() - SGC_ChatMessage::ChatMessage_GetNowSeconds();
    if (remaining < 0) return;
    m_CountdownEnd = float(OS_GetApplicationSeconds()) + float(remaining);
    SetSwitch(u"PairAnimTimeoutSwitch", 1);
}

void AUI_Balloon::Balloon_StopAnswerTimeout()
{
    m_CountdownBase = 0;
    m_CountdownEnd = 0.0f;
    SetSwitch(u"PairAnimTimeoutSwitch", 0);
}

int32_t AUI_Balloon::Balloon_Show()
{
    // A balloon shown again while it is still hiding must not be finished by the WindowHidden
    // event it was waiting for, so that is disconnected first.
    m_FinishHandler.Handler_DisconnectAll();
    if (m_Window) m_Window->Show(0);
    return 1;
}

// Starts the hiding and arranges for FLAG_FINISHED to be set once the window is hidden. With force
// a playing sound does not hold that up. The answer is 1 in every case.
int32_t AUI_Balloon::Balloon_Hide(int32_t force)
{
    if (!m_Window) return 1;
    if (m_Window->state == USI_Node_Window::STATE_HIDDEN || m_Window->state == USI_Node_Window::STATE_HIDING)
        return 1;
    m_Window->Hide();
    // A playing sound keeps the balloon: its end finishes it.
    SGI_SoundSample* sample = m_Sound.Get();
    if (!force && sample && sample->Sample_IsPlaying()) return 1;
    EVS_Connect(m_Window->WindowHidden, m_Window, this, m_FinishHandler,
                &AUI_Balloon::OnWindowHiddenImplementation);
    return 1;
}

void AUI_Balloon::OnWindowHiddenImplementation(const EVS_RecordT<>&)
{
    // One hide, one finish: the next Balloon_Hide connects the handler again.
    m_FinishHandler.Handler_DisconnectAll();
    m_Flags |= FLAG_FINISHED;
}

void AUI_Balloon::OnButtonClickedImplementation(const EVS_RecordT<Text>& record)
{
    SGC_ChatMessage* message = m_Message.Get();
    if (!message)
    {
        Warn("AUI_Balloon::OnButtonClickedImplementation", u"chat message node not set");
        return;
    }
    const MOS_StringTemp action(record.Arg<0>());
    const auto is = [&action](const char* name) {
        // Length and letters both have to match, though upper and lower case are the same, so a
        // longer action that merely starts with one of the names is not taken for it.
        return action.m_Length == int32_t(std::strlen(name)) &&
               action.StringTemp_CompareNoCaseChars(name) == 0;
    };
    // Several of these names are set by SetButtonAction for the balloon button; an action that
    // matches none of them does nothing.
    if (is("BalloonButtonImage"))
        BrowseImages.Event_Fire(message);
    else if (is("BalloonButtonFileDummy"))
    {
        message->ChatMessage_SetFileAsset(message->m_LinkPictureName, 1, 1);
    }
    else if (is("BalloonButtonSound"))
        ToggleSound();
    else if (is("BalloonButtonWhisper"))
        WhisperBalloonClicked.Event_Fire(int32_t(message->m_SenderId));
    else if (is("BalloonButtonLink"))
        LinkBalloonClicked.Event_Fire(message);
    else if (is("PairAnimAccept"))
        PairAnimationAccept.Event_Fire(message);
    else if (is("PairAnimReject"))
        PairAnimationReject.Event_Fire(message);
    else if (is("PairAnimPlay"))
        PairAnimationPlay.Event_Fire(message);
    else if (is("BalloonButtonShowMenu"))
        BalloonMenuRootClicked.Event_Fire(message);
}

// Shows the button group and passes the hover on: first 1 for entered, and last whether the
// whisper's sender is marked as in the chat. OnControlDeactivatedImplementation is its counterpart
// and sends 0 first.
void AUI_Balloon::OnControlActivatedImplementation(const EVS_RecordT<>&)
{
    SGC_ChatMessage* message = m_Message.Get();
    if (!message) return;
    SetSwitch(u"ButtonGroupSwitch", 1);
    BalloonTouched.Event_Fire(1, message, (m_Flags & FLAG_SENDER_IN_CHAT) ? 1 : 0);
}

void AUI_Balloon::OnControlDeactivatedImplementation(const EVS_RecordT<>&)
{
    SGC_ChatMessage* message = m_Message.Get();
    if (!message) return;
    SetSwitch(u"ButtonGroupSwitch", 0);
    BalloonTouched.Event_Fire(0, message, (m_Flags & FLAG_SENDER_IN_CHAT) ? 1 : 0);
}
