/*
 * Shows a web page's video on a scene item by copying the page's picture into a texture that
 * replaces the item's own. Embed_Start reads the picture and view sizes, Embed_Activate opens the
 * control window, and its play event switches the video on and opens the web view. From then on
 * bitmap events carry pictures from the page to the texture, while page messages set m_PlayState,
 * which Video_UpdateControls passes on to the controls. m_On is the switch set by the controls and
 * is separate from m_PlayState, which stays PLAY_NONE until the page reports something or a pause
 * is requested. Video_Stop takes down controls, web view and texture together.
 */
#include "scene/embeds/emb_video.h"

#include "asset/kinds/sga_vis_file.h"
#include "asset/kinds/sga_visual.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "data/jsn_json.h"
#include "render/dre_device.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"
#include "runtime/int_show_hide.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_member.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_web_pages.h"
#include "window/vis_viewport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

RTTI_DEFINE_CLASS(EMB_Video, "EMB_Video", EMB_Embed)

SGS_SceneVideoControls* SGS_SceneVideoControls::SceneVideoControls_Of(RTTI_Node* member)
{
    // A null member or one of another type gives null, so results of a find or create can be
    // passed in unchecked.
    return dynamic_cast<SGS_SceneVideoControls*>(member);
}

namespace
{
using VideoText = EMB_Embed::Text;

// The JSON object of the name under the section; null when missing or no object.
const JSN_Section* VideoSection(const JSN_Section& section, const char16_t* name)
{
    const JSN_Section::Connector* c = section.Section_FindMember(JSN_View(name));
    return c ? JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
}

// An integer or boolean member into value (clamped to 32 bits); unchanged when missing or of
// another type.
void VideoReadSize(const JSN_Section& section, const char16_t* name, int32_t& value)
{
    // The smallest 64-bit value marks a missing member, so a stored 0 still counts as a value and
    // overwrites.
    constexpr int64_t kAbsent = std::numeric_limits<int64_t>::min();
    const int64_t read = section.Section_GetInt(JSN_View(name), kAbsent, 1);
    if (read == kAbsent) return;
    // Clamping keeps the cast from wrapping: 5000000000 becomes 2147483647 rather than some
    // unrelated size.
    value = int32_t(
        std::clamp<int64_t>(read, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// "tx", "ty", "fx" and "fy" of the text's "video" object.
void VideoReadSizes(const VideoText& text, int32_t (&sizes)[4])
{
    // Empty text, unreadable JSON or a missing "video" object leaves the sizes as they were, which
    // lets Embed_Start layer one text over another.
    if (text.StringMemory_IsEmpty()) return;
    JSN_Json document;
    if (!document.Json_ReadFromString(JSN_ToView(text), 0)) return;
    const JSN_Section* video = VideoSection(document, u"video");
    if (!video) return;
    const char16_t* names[4] = {u"tx", u"ty", u"fx", u"fy"};
    for (int i = 0; i < 4; ++i) VideoReadSize(*video, names[i], sizes[i]);
}

// Same length and the same letters, A to Z folded to lower case.
bool VideoIsCommand(const VideoText& command, const char* name)
{
    // Only the command is folded, so the name passed in must already be lower case: "Video.Time"
    // matches "video.time".
    const size_t length = std::strlen(name);
    // Comparing lengths first also keeps the loop below inside the command's text.
    if (size_t(command.StringMemory_GetLength()) != length) return false;
    const char16_t* text = command.StringMemory_GetText();
    for (size_t i = 0; i < length; ++i)
    {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c != char16_t(name[i])) return false;
    }
    return true;
}

// An integer member, booleans as 0 and 1; 0 when missing or of another type.
int32_t VideoInteger(const JSN_Section& section, const char16_t* name)
{
    const int64_t value = section.Section_GetInt(JSN_View(name), 0, 1);
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The JSON text of {"<name>": value}.
VideoText VideoNumberMessage(const char16_t* name, int64_t value)
{
    JSN_Json document;
    if (JSN_Value* member = document.Section_GetValue(JSN_View(name), 1)) member->Value_SetInteger(value);
    return document.Json_WriteToString(1);
}

// One row of the options' "volume" entry. Missing options or a missing entry gives 0, and since
// Video_SendVolume multiplies the rows, that means silence.
float VideoVolumeEntry(int32_t row)
{
    DAB_Node* options = SGS_SceneHost::SceneHost_Options();
    const DAB_F32* volume = options ? options->FindNode<DAB_F32>(u"volume") : nullptr;
    return volume ? volume->F32_GetValue(row) : 0.0f;
}
} // namespace

EMB_Video::EMB_Video()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Video::~EMB_Video()
{
    // Stopping comes first, while the embed's visual can still be reached to put the item's own
    // texture back.
    Video_Stop();
    m_Picture.Bitmap_ReleasePixels();
    m_Controls.Reference_Assign(nullptr);
    // Covers the volume and simulation handlers too, which Video_Stop leaves connected; without a
    // web view those two do nothing.
    for (EVS_HandlerTemplate<EMB_Video>& handler : m_Handlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const EMB_Embed::Text& EMB_Video::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_VIDEO);
}

EMB_Video::Controls* EMB_Video::Video_GetControlWindow() const
{
    return SGS_SceneVideoControls::SceneVideoControls_Of(m_Controls.Get());
}

DRE_Texture* EMB_Video::Video_GetTexture() const
{
    return m_Texture.Get();
}

// Prepares the embed without playing anything. The result is 1 once all four sizes are usable; a
// missing document, "video" object or item ends it early with 0.
int32_t EMB_Video::Embed_Start()
{
    Video_Stop();
    const JSN_Json* document = Embed_GetMetaJson();
    if (!document) return 0;
    const JSN_Section* video = VideoSection(*document, u"video");
    if (!video)
    {
        Embed_WarnOldMetaStyle("EMB_Video::Embed_Start", *document);
        return 0;
    }
    // Only the kind of "djscreen" is tested, not its value: an integer or boolean, even 0 or
    // false, means this embed does not start.
    if (const JSN_Section::Connector* screen = document->Section_FindMember(JSN_View(u"djscreen")))
    {
        const JSN_Value* value =
            JSN_Node::Node_AsValue(static_cast<const JSN_Node*>(screen->Connector_GetChild()));
        if (value && (value->Value_GetKind() == JSN_Value::KIND_INTEGER ||
                      value->Value_GetKind() == JSN_Value::KIND_BOOLEAN))
            return 0;
    }
    SGS_VisualItem* item = Embed_GetObjectData();
    if (!item) return 0;
    int32_t sizes[4] = {0, 0, 0, 0};
    VideoReadSizes(item->VisualItem_GetEmbedMeta(), sizes);
    // The item's own meta is read second and wins member by member: with tx 512 and ty 256 in the
    // embed meta and only tx 1024 here, the texture becomes 1024 x 256.
    VideoReadSizes(item->VisualItem_GetMeta(), sizes);
    m_TextureWidth = sizes[0];
    m_TextureHeight = sizes[1];
    m_ViewWidth = sizes[2];
    m_ViewHeight = sizes[3];
    // Both pictures must be possible bitmaps.
    if (m_TextureWidth > 0 && m_TextureHeight > 0 && m_ViewWidth > 0 && m_ViewHeight > 0 &&
        PIG_IsBitmapSizeAllowed(m_TextureWidth, m_TextureHeight) &&
        PIG_IsBitmapSizeAllowed(m_ViewWidth, m_ViewHeight))
        m_Configured = 1;
    m_Address = video->Section_GetStringOrDefault(JSN_View(u"url"), Text());
    return m_Configured;
}

// Brings up the control window at the mouse. Playback does not begin here but when the window's
// play event reaches OnPlayPauseImplementation.
int32_t EMB_Video::Embed_Activate()
{
    if (!Embed_IsValid() || !Embed_HasAction()) return 0;
    Video_GetControls();
    Controls* controls = Video_GetControlWindow();
    SGS_Member* member = controls ? controls->SceneVideoControls_GetMember() : nullptr;
    if (!member) return 0;
    const int32_t shown = controls->SceneVideoControls_GetShowState();
    // A window that is shown or still hiding is left alone, and the activation counts as not
    // handled.
    if (shown == INT_ShowHide::SHOWN || shown == INT_ShowHide::HIDING) return 0;
    controls->Menu_Show(1, 0, 0.2f);
    MAT_Vector2 mouse{0.0f, 0.0f};
    if (SGS_Scene* scene = Embed_GetScene()) scene->Scene_GetPick().ScenePick_GetMousePosition(mouse, 1);
    // The window opens 20 above the picked point: a mouse at (300, 200) puts it at (300, 180).
    // Without a scene the point stays (0, 0).
    controls->Menu_SetPosition({mouse.x, mouse.y - 20.0f}, 1, 0.0f, MAT_Vector2{0.0f, 0.0f});
    return 1;
}

// Makes sure the control window exists and is connected, then refreshes it. Connecting happens
// only while m_Controls is empty, so repeated activations do not connect the same window again.
void EMB_Video::Video_GetControls()
{
    SGS_Scene* scene = Embed_GetScene();
    SGS_Visual* visual = Embed_GetVisual();
    if (!m_Controls.Get() && scene && visual)
    {
        // A window already under this visual is reused; VideoControls_Start runs only for one
        // created here.
        SGS_Member* found = scene->Scene_FindMember(u"SGS_VideoControls", u"0", visual);
        if (SGS_SceneVideoControls::SceneVideoControls_Of(found)) m_Controls.Reference_Assign(found);
        if (!m_Controls.Get())
        {
            SGS_Member* made = scene->Scene_CreateMember(u"SGS_VideoControls", u"0", visual);
            if (Controls* controls = SGS_SceneVideoControls::SceneVideoControls_Of(made))
            {
                m_Controls.Reference_Assign(made);
                controls->VideoControls_Start(visual);
            }
        }
        if (Controls* controls = Video_GetControlWindow())
        {
            SGS_Member* member = controls->SceneVideoControls_GetMember();
            EVS_Connect(controls->SceneVideoControls_GetStop(), member, this, m_Handlers[H_STOP],
                        &EMB_Video::OnStopImplementation);
            EVS_Connect(controls->SceneVideoControls_GetSeek(), member, this, m_Handlers[H_SEEK],
                        &EMB_Video::OnSeekImplementation);
            EVS_Connect(controls->SceneVideoControls_GetPlayPause(), member, this, m_Handlers[H_PLAY_PAUSE],
                        &EMB_Video::OnPlayPauseImplementation);
        }
    }
    Video_UpdateControls();
}

void EMB_Video::Video_UpdateControls()
{
    Controls* controls = Video_GetControlWindow();
    if (!Embed_IsValid() || !Embed_GetVisual() || !controls) return;
    // Both conditions count: a video that is on but has not yet reported playing still shows as
    // not playing.
    controls->VideoControls_SetPlayState(m_On && m_PlayState == PLAY_PLAYING ? 1 : 0);
    controls->VideoControls_EnableControl(Controls::CONTROL_SYNC, 0);
    // A bitmap handler connected to the current view stands for a live page. Without one there is
    // no progress to show, so duration and position are cleared as well.
    if (m_WebView && m_WebView->BitmapUpdated.Event_IsConnected(&m_Handlers[H_BITMAP]))
        controls->VideoControls_EnableControl(Controls::CONTROL_PROGRESS, 1);
    else
    {
        controls->VideoControls_EnableControl(Controls::CONTROL_PROGRESS, 0);
        controls->VideoControls_SetDuration(0);
        controls->VideoControls_SetPosition(0);
    }
    controls->VideoControls_EnableControl(Controls::CONTROL_FULLSCREEN, 0);
}

void EMB_Video::OnPlayPauseImplementation(const EVS_RecordT<Controls::PLAY_PAUSE_STATE>& record)
{
    switch (record.Arg<0>())
    {
    case Controls::PPS_PAUSE:
        if (!m_On || m_PlayState == PLAY_PAUSED) return;
        // The state changes at once rather than waiting for the page's "video.paused", which would
        // only set the same value again.
        if (m_WebView) Video_Send(u"video.pause", Text(u"[]"));
        m_PlayState = PLAY_PAUSED;
        Video_UpdateControls();
        return;
    case Controls::PPS_PLAY:
        if (!m_On || m_PlayState == PLAY_NONE)
        {
            // Off: switch on. On before the page reported anything: switch off again.
            Video_Toggle();
            // After switching off, m_On is 0 and the controls are gone, so this call and the next
            // return without doing anything.
            Video_OpenWebView();
            Video_UpdateControls();
        }
        else if (m_PlayState == PLAY_PAUSED || m_PlayState == PLAY_COMPLETED)
        {
            // The state is not touched here: it becomes PLAY_PLAYING when the page answers with
            // "video.playing", and the controls follow then.
            if (m_WebView) Video_Send(u"video.play", Text(u"[]"));
        }
        return;
    default:
        return;
    }
}

void EMB_Video::OnStopImplementation(const EVS_RecordT<>&)
{
    // The check matters because toggling a video that is off would switch it on.
    if (m_On) Video_Toggle();
}

void EMB_Video::OnSeekImplementation(const EVS_RecordT<int32_t>& record)
{
    if (m_WebView) Video_Send(u"video.seek", VideoNumberMessage(u"position", record.Arg<0>()));
}

// Flips m_On and returns the new value. Switching off tears everything down; switching on only
// makes the music request, so the caller must still call Video_OpenWebView.
int32_t EMB_Video::Video_Toggle()
{
    const int32_t wasOn = m_On;
    m_On = wasOn ? 0 : 1;
    if (wasOn)
        Video_Stop();
    else if (SGS_Scene* scene = Embed_GetScene())
        scene->Scene_RequestMusic(-1, Text());
    return m_On;
}

// Releases all that playback built up and can be called when nothing is playing, as Embed_Start
// does. It leaves m_On alone; Video_Toggle changes that before calling here.
void EMB_Video::Video_Stop()
{
    m_PlayState = PLAY_NONE;
    if (SGS_Member* member = m_Controls.Get())
    {
        // The handlers come off and the reference is cleared before the window is deleted, so
        // nothing here still points at it; the local pointer carries it to the deletion.
        m_Handlers[H_STOP].Handler_DisconnectAll();
        m_Handlers[H_SEEK].Handler_DisconnectAll();
        m_Handlers[H_PLAY_PAUSE].Handler_DisconnectAll();
        m_Controls.Reference_Assign(nullptr);
        DAB_DataBase* base = SGS_GetSceneServices().dataBase;
        DAB_Factory* factory = base ? base->DataBase_GetFactory() : nullptr;
        DAB_Node* node = member;
        if (factory)
            factory->Factory_DeleteNode(&node, 0, 0);
        else if (DAB_Node* parent = node->Node_GetParent())
        {
            parent->Node_ChildDetach(node);
            delete node;
        }
    }
    // Disconnecting before Shutdown keeps events raised while the view closes from reaching this
    // object.
    m_Handlers[H_BITMAP].Handler_DisconnectAll();
    m_Handlers[H_LOADING].Handler_DisconnectAll();
    m_Handlers[H_CALLBACK].Handler_DisconnectAll();
    if (m_WebView)
    {
        m_WebView->Shutdown();
        m_WebView.reset();
    }
    m_Texture.Reference_Assign(nullptr);
    Video_RestoreTexture();
}

// The page is chosen by the item's id, so id 42 ends the address in "render/42". Empty text means
// there is no host, which Video_OpenWebView takes as no page.
EMB_Embed::Text EMB_Video::Video_GetPageAddress() const
{
    SGS_WebPages* pages = SGS_WebPages::Role_Get();
    const Text host = pages ? pages->WebPages_GetWebApplicationHost() : Text();
    if (host.StringMemory_IsEmpty()) return Text();
    Text address(u"https://");
    address += host;
    address += Text(u"/item/video/render/");
    Text id;
    id.StringT_Format("%d", int(Embed_GetObjectId()));
    address += id;
    return address;
}

// Replaces any earlier web view with a new one and loads the page. It needs m_On set beforehand,
// and clears it again when no view can be made.
void EMB_Video::Video_OpenWebView()
{
    if (!Embed_IsValid() || !Embed_GetVisual() || !m_On) return;
    if (m_WebView)
    {
        m_Handlers[H_BITMAP].Handler_DisconnectAll();
        m_Handlers[H_LOADING].Handler_DisconnectAll();
        m_Handlers[H_CALLBACK].Handler_DisconnectAll();
        m_WebView->Shutdown();
        m_WebView.reset();
    }
    // Without a page (no browser, no host, a view that cannot be made) the video stays off.
    SGS_WebPages* pages = SGS_WebPages::Role_Get();
    const Text address = Video_GetPageAddress();
    std::unique_ptr<SGS_SceneWebView> view(
        !address.StringMemory_IsEmpty() && pages ? pages->WebPages_CreateWebView() : nullptr);
    if (!view || !view->CreateView({m_ViewWidth, m_ViewHeight}, 0))
    {
        // A view that was made but could not be set up is still shut down before its owner frees
        // it.
        if (view) view->Shutdown();
        m_On = 0;
        m_PlayState = PLAY_NONE;
        return;
    }
    m_WebView = std::move(view);
    SGS_SceneWebView* web = m_WebView.get();
    // All events are connected before LoadUrl, so nothing the page raises early in loading is
    // missed.
    EVS_Connect(web->BitmapUpdated, web, this, m_Handlers[H_BITMAP],
                &EMB_Video::OnBitmapUpdatedImplementation);
    EVS_Connect(web->IsNowLoading, web, this, m_Handlers[H_LOADING],
                &EMB_Video::OnIsNowLoadingImplementation);
    EVS_Connect(web->CallbackWebToClient, web, this, m_Handlers[H_CALLBACK],
                &EMB_Video::OnCallbackWebToClientImplementation);
    const SGS_SceneServices& services = SGS_GetSceneServices();
    // Option changes during playback are passed on to the page through this event.
    if (services.soundVolumeSet && services.optionsSender)
        EVS_Connect(*services.soundVolumeSet, services.optionsSender, this, m_Handlers[H_VOLUME],
                    &EMB_Video::OnSoundVolumeSetImplementation);
    SGS_Scene* scene = Embed_GetScene();
    if (scene)
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_Handlers[H_SIMULATION],
                    &EMB_Video::OnSceneCallsPerSimulationImplementation);
    web->LoadUrl(address);
    const PIG_Point size = web->GetViewSize();
    // The view may come up in another size than asked for; it is resized only then.
    if (size.x != m_ViewWidth || size.y != m_ViewHeight) web->ResizeWebView(m_ViewWidth, m_ViewHeight);
    if (scene) scene->Scene_RequestMusic(-1, Text());
}

// Name of the asset's picture texture. Callers here use it only as a test: empty means the asset
// has no surface for the video.
EMB_Embed::Text EMB_Video::Video_GetTargetName() const
{
    SGS_Visual* visual = Embed_GetVisual();
    SGA_Visual* asset = visual ? visual->Visual_GetCurrentAsset() : nullptr;
    const SGA_VisFile* file = asset ? asset->Visual_GetVisFile() : nullptr;
    if (!file || !file->m_SpecialTextures) return Text();
    return (*file->m_SpecialTextures)[SGA_VisFile::ST_PICTURE].m_Name;
}

void EMB_Video::OnBitmapUpdatedImplementation(
    const EVS_RecordT<const SGS_SceneWebView::Picture*, const SGS_SceneWebView::Rectangles*>& record)
{
    const SGS_SceneWebView::Picture* page = record.Arg<0>();
    // An empty page picture is ignored, and the last one copied stays on the item.
    if (!page || page->Bitmap_GetWidth() <= 0 || page->Bitmap_GetHeight() <= 0) return;
    SGS_Scene* scene = Embed_GetScene();
    VIS_Viewport* viewport = scene ? scene->Scene_GetViewport() : nullptr;
    // Nothing is copied while the window is minimized, which saves the copy and the texture
    // upload.
    if (viewport && (viewport->Viewport_GetFlags() & VIS_Viewport::VF_MINIMIZED)) return;
    SGS_Visual* visual = Embed_GetVisual();
    SGA_Visual* asset = visual ? visual->Visual_GetCurrentAsset() : nullptr;
    if (!asset || asset->m_State.m_Value != SGA_Asset::ASSET_STATE::loaded) return;
    if (Video_GetTargetName().StringMemory_IsEmpty()) return;
    // The texture is fetched on the first usable picture and reused for later ones until
    // Video_Stop lets it go.
    if (!m_Texture.Get())
    {
        DRE_Device* device = DRE_Device::GetStaticDevice();
        DRE_ResourceManager* manager = device ? device->Device_GetResourceManager() : nullptr;
        m_Texture.Reference_Assign(manager ? manager->ResourceManager_GetTexture(Text(), 2) : nullptr);
    }
    DRE_Texture* texture = m_Texture.Get();
    if (!texture) return;
    if (m_Picture.Bitmap_GetWidth() != m_TextureWidth || m_Picture.Bitmap_GetHeight() != m_TextureHeight)
    {
        if (!PIG_IsBitmapSizeAllowed(m_TextureWidth, m_TextureHeight)) return;
        m_Picture.Reconstruct(m_TextureWidth, m_TextureHeight);
        // The size is checked again because the allocation may have failed; the rows must not be
        // touched then.
        if (m_Picture.Bitmap_GetWidth() != m_TextureWidth || m_Picture.Bitmap_GetHeight() != m_TextureHeight)
            return;
        // Clearing once is enough, as each copy covers the same area while sizes stay the same.
        // With a 512 x 512 texture and a 512 x 288 view, rows 288 to 511 stay zero.
        for (int32_t y = 0; y < m_TextureHeight; ++y)
            std::memset(m_Picture.Bitmap_GetRow(y), 0, size_t(m_TextureWidth) * sizeof(PIG_Color::BGRA_U8));
    }
    Video_CopyPage(*page, m_Picture, {m_ViewWidth, m_ViewHeight});
    texture->Texture_CreateFromBitmap(kTextureFlags, m_Picture);
    Embed_SetTextureSubstitution(texture);
}

void EMB_Video::Video_CopyPage(const SGS_SceneWebView::Picture& page, PIG_Bitmap32& picture, PIG_Point view)
{
    // Bounded by the real size of both pictures: the page's may be smaller than its view.
    const int32_t rows = std::min({picture.Bitmap_GetHeight(), view.y, page.Bitmap_GetHeight()});
    const int32_t width = std::min({picture.Bitmap_GetWidth(), view.x, page.Bitmap_GetWidth()});
    if (rows <= 0 || width <= 0) return;
    // Rows are copied in reverse, turning the picture upside down: with 288 rows, row 0 takes page
    // row 287 and row 287 takes page row 0. If the page has more rows than are copied, the ones
    // from its start are used.
    for (int32_t i = 0; i < rows; ++i)
        std::memcpy(picture.Bitmap_GetRow(i), page.Bitmap_GetRow(rows - 1 - i),
                    size_t(width) * sizeof(PIG_Color::BGRA_U8));
}

// A null substitution gives the item its own texture back. The visual, asset and name checks skip
// items that could not have received a video picture.
void EMB_Video::Video_RestoreTexture()
{
    SGS_Visual* visual = Embed_GetVisual();
    if (!visual || !visual->Visual_GetCurrentAsset() || Video_GetTargetName().StringMemory_IsEmpty()) return;
    Embed_SetTextureSubstitution(nullptr);
}

void EMB_Video::OnCallbackWebToClientImplementation(const EVS_RecordT<const Text*, const Text*>& record)
{
    const Text* command = record.Arg<0>();
    const Text* data = record.Arg<1>();
    // Missing pointers become empty text; an empty command matches nothing and ends up as
    // unhandled.
    Video_HandlePageMessage(command ? *command : Text(), data ? *data : Text());
}

// Turns the page's reports into play state and progress. Commands match in any letter case, and an
// unknown one is logged without changing the state.
void EMB_Video::Video_HandlePageMessage(const Text& command, const Text& data)
{
    if (VideoIsCommand(command, "video.complete"))
    {
        m_PlayState = PLAY_COMPLETED;
        Video_UpdateControls();
        return;
    }
    if (VideoIsCommand(command, "video.time"))
    {
        JSN_Json document;
        // A time report that cannot be read is dropped whole, so the controls keep their last
        // duration and position.
        if (!document.Json_ReadFromString(JSN_ToView(data), 0)) return;
        if (Controls* controls = Video_GetControlWindow())
        {
            controls->VideoControls_EnableControl(Controls::CONTROL_PROGRESS, 1);
            controls->VideoControls_SetDuration(VideoInteger(document, u"duration"));
            controls->VideoControls_SetPosition(VideoInteger(document, u"position"));
        }
        Video_UpdateControls();
        return;
    }
    if (VideoIsCommand(command, "video.playing"))
    {
        m_PlayState = PLAY_PLAYING;
        Video_UpdateControls();
        return;
    }
    if (VideoIsCommand(command, "video.paused"))
    {
        m_PlayState = PLAY_PAUSED;
        Video_UpdateControls();
        return;
    }
    RTTI_Class* cls = GetClass();
    // The line is put together only when warnings are enabled.
    if (cls->Class_IsLogEnabled(RTTI_Class::LOG_WARN, cls))
    {
        Text line(u"unhandled command: ");
        line += command;
        cls->Class_Log(RTTI_Class::LOG_WARN, "EMB_Video::OnCallbackWebToClientImplementation",
                       MOS_StringTemp(line));
    }
    Video_UpdateControls();
}

void EMB_Video::Video_SendVolume()
{
    if (!m_WebView) return;
    // Rows 0 and 3 are multiplied and sent as a whole percentage: 0.5 and 0.5 give 25. While the
    // video is off the result is 0.
    const float v = (m_On ? 1.0f : 0.0f) * VideoVolumeEntry(0) * VideoVolumeEntry(3);
    const float percent = v * 100.0f;
    // Converting NaN or a value beyond the integer's range is undefined in C++, so non-finite
    // values become 0 and the rest are clamped first.
    const int64_t n = std::isfinite(percent) ? int64_t(std::clamp(percent, -1.0e9f, 1.0e9f)) : 0;
    Video_Send(u"video.volume", VideoNumberMessage(u"volume", n));
}

void EMB_Video::Video_Send(const char16_t* name, const Text& argument)
{
    // Without a web view the command is dropped, not kept for a later page.
    if (m_WebView) m_WebView->CallClientToWeb(Text(name), argument);
}

void EMB_Video::OnIsNowLoadingImplementation(const EVS_RecordT<int32_t>& record)
{
    // Zero means loading has ended. The volume is sent at that point because a newly loaded page
    // has not been told it yet.
    if (record.Arg<0>() == 0) Video_SendVolume();
}

void EMB_Video::OnSoundVolumeSetImplementation(const EVS_RecordT<int32_t, float>&)
{
    // The event's own values are not used; Video_SendVolume reads the rows from the options again,
    // since the result depends on two of them.
    Video_SendVolume();
}

void EMB_Video::OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>&)
{
    // The web view is asked for its picture once per simulation call, which ties the video's
    // updates to the scene's pace.
    if (m_WebView) m_WebView->DeliverBitmap(0);
}
