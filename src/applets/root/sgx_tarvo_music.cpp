// The root applet's music stream: one sample of the sound system plays the web stream or the
// downloaded playlist a room's music item asks for; start and stop go to every applet.
#include "applets/root/sgx_tarvo.h"

#include "applets/sgx_applet_controller.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_sound_sample.h"
#include "ui/observers/sgi_ui_services.h"

#include <string_view>

namespace
{
// ASCII letters match either case.
bool StartsWith(std::u16string_view text, std::u16string_view prefix)
{
    // MOS_StringTemp counts in int32_t, hence the cast. The size test runs before the comparison,
    // so the compared part never reaches past the end of text. An empty prefix matches any text.
    const auto length = int32_t(prefix.size());
    return text.size() >= prefix.size() &&
           MOS_StringTemp(text.data(), length)
                   .StringTemp_CompareNoCase(MOS_StringTemp(prefix.data(), length)) == 0;
}

bool EndsWith(std::u16string_view text, std::u16string_view suffix)
{
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix. For a 20-character text and ".m3u" the last 4 characters, from
    // index 16, are compared.
    return text.size() >= suffix.size() && StartsWith(text.substr(text.size() - suffix.size()), suffix);
}

// Borrows the characters without copying them, so the view must not outlive the text or a change
// to it. A text without a buffer gives an empty view.
std::u16string_view View(const SGX_Tarvo::Text& text)
{
    const char16_t* chars = text.StringMemory_GetText();
    return chars ? std::u16string_view(chars, size_t(text.StringMemory_GetLength())) : std::u16string_view();
}

bool IsWebAddress(std::u16string_view text)
{
    return StartsWith(text, u"http://") || StartsWith(text, u"https://") || StartsWith(text, u"www.");
}

bool IsPlaylist(std::u16string_view text)
{
    // The ending must be the very end of the address: one that goes on after ".m3u", for example
    // with a query, counts as a plain stream.
    return IsWebAddress(text) &&
           (EndsWith(text, u".asx") || EndsWith(text, u".m3u") || EndsWith(text, u".pls") || EndsWith(text, u".wax"));
}

void MusicLog(int32_t level, const char* method, const char16_t* text)
{
    SGX_Tarvo::GetStaticClass()->Class_LogIfEnabled(level, method, MOS_StringTemp(text));
}
} // namespace

// Replaces m_StreamSample with a new, still empty sample. When the sound system gives none, the
// member stays null, so callers read it again and test it.
void SGX_Tarvo::Tarvo_NewStreamSample()
{
    if (SGI_SoundSample* old = m_StreamSample.Get())
    {
        // Disconnected before the stop, so that stopping the old sample can't reach
        // OnPlaylistStoppedImplementation and report a stop for the stream now being set up.
        old->Sample_GetPlaylistStoppedEvent().Event_Disconnect(&m_Handlers[TH_PLAYLIST_STOPPED]);
        old->Sample_Stop(0, 1);
    }
    m_StreamSample.Reference_Assign(nullptr);
    SGI_SoundSample* sample = SGI_Role<SGI_SoundSystem>().SoundSystem_CreateSample();
    if (!sample) return;
    m_StreamSample.Reference_Assign(sample);
    EVS_Connect(sample->Sample_GetPlaylistStoppedEvent(), sample, this, m_Handlers[TH_PLAYLIST_STOPPED],
                &SGX_Tarvo::OnPlaylistStoppedImplementation);
}

void SGX_Tarvo::OnMusicRequestImplementation(const EVS_RecordT<SGX_Applet*, int32_t, Text>& record)
{
    // Runs before the checks: a request with id -1, an empty address or a refused address
    // therefore still ends the music that was playing.
    Tarvo_StopStream();
    SGX_Applet* applet = record.Arg<0>();
    const int32_t id = record.Arg<1>();
    const Text& address = record.Arg<2>();
    if (id == -1 || address.StringMemory_IsEmpty() || !applet) return;
    // A room's data names the address: only web streams and playlists play, never a local path.
    if (!IsWebAddress(View(address)))
    {
        MusicLog(RTTI_Class::LOG_WARN, "SGX_Tarvo::OnMusicRequestImplementation",
                 u"address refused (not a web address)");
        return;
    }
    // Id and applet are stored before loading, because Tarvo_StreamStarted reads them, and for a
    // playlist that happens later, from the asset event.
    m_StreamId = id;
    m_StreamApplet.Reference_Assign(applet);
    if (Tarvo_PlayStream(address) == 1) Tarvo_StreamStarted();
}

// Returns 1 when the sample has loaded its source and can be started at once. 0 means either a
// failure or a playlist still to be downloaded, which OnStreamFileAssetEventImplementation then
// starts.
int32_t SGX_Tarvo::Tarvo_PlayStream(const Text& address)
{
    const std::u16string_view text = View(address);
    // Must be tested before the plain web address, since a playlist address passes that test too
    // and would be loaded as a stream.
    if (IsPlaylist(text))
    {
        // One handler slot and one file reference serve all downloads, so the previous ones are
        // let go before the new request.
        Disconnect(TH_STREAM_FILE_ASSET);
        m_StreamFile.Reference_Assign(nullptr);
        SGA_AssetController* assets = SGA_GetAssetServices().assetController;
        SGA_Asset* asset = assets ? assets->AssetController_RequestAssetByClassName(
                                        MOS_StringTemp(u"SGA_File"), MOS_StringTemp(address), 0, 1)
                                  : nullptr;
        // An asset of another class is not kept but is still connected below; the event handler
        // then finds m_StreamFile null and stops the stream.
        if (RTTI_IsKindOf(asset, SGA_File::GetStaticClass())) m_StreamFile.Reference_Assign(asset);
        if (asset)
            EVS_Connect(asset->AssetEvent, asset, this, m_Handlers[TH_STREAM_FILE_ASSET],
                        &SGX_Tarvo::OnStreamFileAssetEventImplementation);
        return 0;
    }
    Tarvo_NewStreamSample();
    SGI_SoundSample* sample = m_StreamSample.Get();
    if (!sample) return 0;
    if (IsWebAddress(text))
    {
        // The sample takes an address without a scheme for a local path.
        Text stream = StartsWith(text, u"www.") ? Text(u"http://") : Text();
        stream += address;
        // The sample's load calls report success as 0, which is turned into this method's 1.
        return sample->Sample_LoadStream(stream) == 0 ? 1 : 0;
    }
    return sample->Sample_LoadFile(MOS_FileName(address)) == 0 ? 1 : 0;
}

void SGX_Tarvo::OnStreamFileAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    // The connection serves for one event; the next playlist request connects again.
    Disconnect(TH_STREAM_FILE_ASSET);
    const int32_t event = record.Arg<0>();
    if (event == SGA_Asset::ASSET_CANCELED || event == SGA_Asset::ASSET_CORRUPTED)
    {
        Tarvo_StopStream();
        if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
            ui->FireEvent(MOS_StringTemp(u"StreamFileDownloadError"));
        return;
    }
    SGA_File* file = m_StreamFile.Get();
    // The sample is made only once the download has ended, and the file is loaded from its local
    // copy.
    Tarvo_NewStreamSample();
    SGI_SoundSample* sample = m_StreamSample.Get();
    if (!sample) return;
    if (!file || sample->Sample_LoadFile(file->File_GetLocalFileName()) != 0)
        Tarvo_StopStream();
    else
        Tarvo_StreamStarted();
}

void SGX_Tarvo::Tarvo_StreamStarted()
{
    SGI_SoundSample* sample = m_StreamSample.Get();
    if (!sample) return;
    // Stopping first tells listeners that the old music ended before MusicStarted goes out. It
    // also clears STATE_STREAM, so the flag has to be set after it. The sample itself stays in
    // m_StreamSample and can be played next.
    Tarvo_StopStream();
    m_State |= STATE_STREAM;
    sample->Sample_Play(-1);
    if (SGX_AppletController* applets = Applet_GetController())
        applets->MusicStarted.Event_Fire(m_StreamApplet.Get(), m_StreamId);
}

void SGX_Tarvo::Tarvo_StopStream()
{
    // Comes before the sample test, so that a playlist still downloading is cut off even when no
    // sample exists yet; otherwise its event would start the music after the stop.
    Disconnect(TH_STREAM_FILE_ASSET);
    SGI_SoundSample* sample = m_StreamSample.Get();
    // Without a sample nothing has played, and MusicStopped is not fired.
    if (!sample) return;
    m_State &= ~uint32_t(STATE_STREAM);
    sample->Sample_StopChannel();
    if (SGX_AppletController* applets = Applet_GetController()) applets->MusicStopped.Event_Fire();
}

void SGX_Tarvo::OnPlaylistStoppedImplementation(const EVS_RecordT<>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    // An event from a sample that has since been replaced is ignored, so it can't announce the end
    // of the current music.
    if (!sender || sender != m_StreamSample.Get()) return;
    if (SGX_AppletController* applets = Applet_GetController()) applets->MusicStopped.Event_Fire();
}
