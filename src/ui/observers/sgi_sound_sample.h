// What the balloons and the music streams need of a playable sound of the application layer above:
// load a file or open a stream, play, ask whether it plays, stop its channel, stop it (forced or
// not), and its stopped and playlist-stopped events with the sample as sender. The application's sample
// implements it; the sound system role (SGI_SoundSystem) makes one. Main thread.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class SGI_SoundSample : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGI_SoundSample)

public:
    // Queues the file for loading; 0 when queued.
    virtual int32_t Sample_LoadFile(const MOS_FileName& fileName) = 0;
    // Opens a stream from a web address or a file; 0 while opening.
    virtual int32_t Sample_LoadStream(const MOS_StringT<24, 1>& name) = 0;
    // Plays from the start time (-1: now, or once loaded); 0 on success.
    virtual int32_t Sample_Play(int64_t startTime) = 0;
    virtual int Sample_IsPlaying() const = 0;
    virtual int32_t Sample_StopChannel() = 0;
    // Stops and releases the sound; without force a playing sound is released when it ends.
    virtual int32_t Sample_Stop(int keepPlaylist, int force) = 0;
    // Raised when the sound stopped playing; the sender is the sample.
    virtual EVS_EventT<>& Sample_GetStoppedEvent() = 0;
    // Raised when a stream or playlist ended for good (no entry left to open).
    virtual EVS_EventT<>& Sample_GetPlaylistStoppedEvent() = 0;
};
