/*
 * Takes the sound object and its samples through loads, plays, playlists, stops and shutdown, and
 * checks result codes, states, events and mixed levels. Nothing sounds by itself: a frame runs the
 * loader's and the sound object's updates on the main thread, and a separate thread mixes on
 * request. A channel therefore ends during a mix, while its event and new state show only in a
 * later frame. The recorder keeps the events in order and counts those that ran off the main
 * thread, which has to stay 0. The last test also swaps the application clock to bound the
 * shutdown.
 */
#include "app_sound_test.h"
#include "platform/os_time.h"
#include "support/net_test_servers.h"

#include <chrono>

namespace
{
using nettest::HttpReply;
using nettest::LoopbackHttpServer;
}

namespace
{

TEST_F(SoundShellTest, VolumesAndTheSwitchShapeTheMix)
{
    // Without a system: no samples, and the rest does nothing.
    EXPECT_EQ(APP_Sample_Create(), nullptr);
    m_Sound->Sound_SetVolume(2, 0.5f);
    m_Sound->Sound_Update();
    m_Sound->Sound_Shutdown();

    // Input is held to the range 0 to 1: 1.7 gives 1 and -1 gives 0. Between the ends the curve is
    // not linear, as 0.5 gives 0.2102.
    const struct
    {
        float in, out;
    } curve[] = {{0.5f, 0.2102f}, {1.7f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const auto& c : curve) EXPECT_NEAR(APP_Sound::Sound_VolumeCurve(c.in), c.out, 1e-4) << c.in;

    m_Sound->Sound_Init();
    ASSERT_NE(System(), nullptr);
    APP_Sample* s = NewSample();
    s->Sample_LoadSound(FileOf(WriteWav("tone.wav", 48000)));
    // The load has to be finished before the play; otherwise the play would answer 2 and start
    // later.
    ASSERT_TRUE(Frames([&] { return m_Recorder->Has("finished 1"); }));
    m_Sound->Sound_SetVolume(0, 0.5f);
    m_Sound->Sound_SetVolume(1, 1.0f);
    m_Sound->Sound_SetVolume(7, 0.0f); // no such category
    ASSERT_EQ(s->Sample_Play(-1), 0);
    // WriteWav writes the constant 16000, which is 0.488 as a float. Category 0 at 0.5 scales it
    // by 0.2102 to about 0.103, and category 1 at 0.5 scales that again to about 0.022, so the
    // volumes multiply after the curve.
    const float full = 16000.0f / 32768.0f;
    // The mix is interleaved stereo, so index 10 is the left value of frame 5. With a constant
    // signal one value is enough to know the level.
    EXPECT_NEAR(MixOnOtherThread(64)[10], full * 0.2102f, 1e-3);
    m_Sound->Sound_SetVolume(1, 0.5f); // "fx": effects play there
    EXPECT_NEAR(MixOnOtherThread(64)[10], full * 0.2102f * 0.2102f, 1e-3);
    m_Sound->Sound_SetVolume(2, 0.0f); // "music" does not touch them
    EXPECT_NEAR(MixOnOtherThread(64)[10], full * 0.2102f * 0.2102f, 1e-3);

    // Off stops every channel at once; on again restarts nothing; plays are refused while off.
    m_Sound->Sound_SetEnabled(0);
    // The level is 0 in the first mix after the switch, before any frame has run. The "stopped"
    // event needs a frame and is waited for separately.
    EXPECT_EQ(MixOnOtherThread(64)[10], 0.0f);
    ASSERT_TRUE(Frames([&] { return m_Recorder->Has("stopped"); }));
    EXPECT_EQ(s->Sample_Play(-1), 5);
    m_Sound->Sound_SetEnabled(1);
    EXPECT_EQ(MixOnOtherThread(64)[10], 0.0f);
    EXPECT_EQ(m_Recorder->m_OffMain, 0);
}

// Every sample state against Sample_Play and Sample_Stop: the code and the state after.
TEST_F(SoundShellTest, PlayAndStopInEveryState)
{
    m_Sound->Sound_Init();
    const std::string wav = WriteWav("a.wav", 4800);
    LoopbackHttpServer server;
    // The server keeps this reply back until release(), so a stream from this address stays in
    // STATE_OPENING for as long as the table needs it.
    HttpReply held;
    held.hold = true;
    held.body = soundtest::makeWav(48000, 1, 16, std::vector<int16_t>(4800, 1000));
    server.route("/held.wav", held);
    // Only 480 frames long, so that a single mix of 500 frames runs past its end.
    server.serveFile("/net.wav", soundtest::makeWav(48000, 1, 16, std::vector<int16_t>(480, 1000)));

    auto whole = [&](APP_Sample* s)
    {
        s->Sample_LoadSound(FileOf(wav));
        return Frames([&] { return s->Sample_GetState() == APP_Sample::STATE_READY; });
    };
    auto stream = [&](APP_Sample* s, const std::string& name)
    {
        s->Sample_LoadStream(OS_ToString(port::kernel::Utf8ToUtf16(name)));
        return Frames([&] { return s->Sample_GetState() == APP_Sample::STATE_READY; });
    };
    using Setup = std::function<bool(APP_Sample*)>;
    // Each row brings a fresh sample into a state, makes one call and gives the code and the state
    // expected after it. Play answers 2 while the sound is not there yet, 5 when it is refused and
    // 7 for an empty sample. Stop answers 1 when the release has to wait for the channel and 11
    // when it does nothing. "loading play" still ends in STATE_EMPTY because no frame has run to
    // take over the loaded file. A second play opens a further channel for a whole sound (0), but
    // not for a stream (1).
    const struct
    {
        const char* label;
        Setup setup;
        int stopped; // 0: play; 1: stop without force
        int code, state;
    } cases[] = {
        {"empty play", [](APP_Sample*) { return true; }, 0, 7, APP_Sample::STATE_EMPTY},
        {"empty stop", [](APP_Sample*) { return true; }, 1, 0, APP_Sample::STATE_RELEASED},
        {"loading play", [&](APP_Sample* s) { return s->Sample_LoadSound(FileOf(wav)) == 0; }, 0, 2,
         APP_Sample::STATE_EMPTY},
        {"opening play",
         [&](APP_Sample* s) { return s->Sample_LoadStream(OS_ToString(port::kernel::Utf8ToUtf16(server.url("/held.wav")))) == 0; },
         0, 2, APP_Sample::STATE_OPENING},
        {"opening stop",
         [&](APP_Sample* s) { return s->Sample_LoadStream(OS_ToString(port::kernel::Utf8ToUtf16(server.url("/held.wav")))) == 0; },
         1, 11, APP_Sample::STATE_OPENING},
        {"ready play", whole, 0, 0, APP_Sample::STATE_PLAYING},
        {"ready stop", whole, 1, 0, APP_Sample::STATE_RELEASED},
        {"playing play (a further channel)", [&](APP_Sample* s) { return whole(s) && s->Sample_Play(-1) == 0; }, 0, 0,
         APP_Sample::STATE_PLAYING},
        {"playing stop", [&](APP_Sample* s) { return whole(s) && s->Sample_Play(-1) == 0; }, 1, 1,
         APP_Sample::STATE_PLAYING},
        {"released play", [&](APP_Sample* s) { return whole(s) && s->Sample_Stop(0, 1) == 0; }, 0, 5,
         APP_Sample::STATE_RELEASED},
        {"released stop", [&](APP_Sample* s) { return whole(s) && s->Sample_Stop(0, 1) == 0; }, 1, 11,
         APP_Sample::STATE_RELEASED},
        {"stream ready play", [&](APP_Sample* s) { return stream(s, wav); }, 0, 0, APP_Sample::STATE_PLAYING},
        {"stream playing play", [&](APP_Sample* s) { return stream(s, wav) && s->Sample_Play(-1) == 0; }, 0, 1,
         APP_Sample::STATE_PLAYING},
        {"sound off play",
         [&](APP_Sample* s)
         {
             // Switched off before the load, which still reaches STATE_READY: only the play is
             // refused. The loop switches the sound on again for the next row.
             m_Sound->Sound_SetEnabled(0);
             return whole(s);
         },
         0, 5, APP_Sample::STATE_READY},
        {"refused on this thread (35)",
         [&](APP_Sample* s)
         {
             // Makes the layer refuse the play with an invalid-thread error, which costs the
             // sample its sound: the state after is STATE_RELEASED. The next row plays without
             // clearing the fault, so the table relies on it being used up by one play.
             System()->SetPlaySoundFault(port::sound::kErrInvalidThread);
             return whole(s);
         },
         0, 13, APP_Sample::STATE_RELEASED},
        {"network stream played again (14): reopened",
         [&](APP_Sample* s)
         {
             // The first play uses up the network stream. Once it has ended and is ready again, a
             // second play has to fetch it anew, hence code 2 and STATE_OPENING where a local file
             // would simply play.
             if (!stream(s, server.url("/net.wav")) || s->Sample_Play(-1) != 0) return false;
             return Frames(
                 [&]
                 {
                     MixOnOtherThread(500);
                     return s->Sample_GetState() == APP_Sample::STATE_READY;
                 });
         },
         0, 2, APP_Sample::STATE_OPENING},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        m_Sound->Sound_SetEnabled(1);
        APP_Sample* s = NewSample();
        ASSERT_TRUE(c.setup(s));
        EXPECT_EQ(c.stopped ? s->Sample_Stop(0, 0) : s->Sample_Play(-1), c.code);
        EXPECT_EQ(s->Sample_GetState(), c.state);
        // The forced stop releases whatever the row left behind, so no channel or open stream
        // reaches the next row. Its code differs by state and is not checked.
        s->Sample_Stop(0, 1);
    }
    // Left by the row with the invalid-thread fault.
    EXPECT_TRUE(Logged("Not allowed from callback thread.")) << LogText();
    server.release();
    EXPECT_EQ(m_Recorder->m_OffMain, 0);
}

TEST_F(SoundShellTest, LoadsAndOpensReportOnTheMainThreadInALaterFrame)
{
    m_Sound->Sound_Init();
    // A play during the load starts as soon as it ends.
    APP_Sample* s = NewSample();
    s->Sample_LoadSound(FileOf(WriteWav("ok.wav", 4800)));
    // No frame has run since the load began, so the play can only be noted; the empty recorder in
    // the next line shows that nothing has been reported yet.
    EXPECT_EQ(s->Sample_Play(-1), 2);
    EXPECT_TRUE(m_Recorder->m_Lines.empty());
    ASSERT_TRUE(Frames([&] { return m_Recorder->Has("finished 1"); }));
    // The order is part of the check: the noted play starts before the sample reports ready and
    // finished.
    EXPECT_EQ(m_Recorder->Text(), "started ready finished 1");

    LoopbackHttpServer server;
    // Twenty bytes end inside the WAV header, so the layer meets the end of the file while it
    // opens the stream.
    server.serveFile("/short.wav", soundtest::makeWav(8000, 1, 16, soundtest::tone(8000, 1, 100)).substr(0, 20));
    WriteText(Path("text.wav"), "not a sound at all, only words");
    const std::string missing = Path("missing.wav");
    // The four failures differ in how they are reported: a failed load of a whole file ends with
    // "finished 0", a failed stream with "playliststopped". Each one also writes its own log text
    // and fires an event for the interface.
    const struct
    {
        const char* label;
        std::function<void(APP_Sample*)> start;
        std::string log, gui, event;
    } cases[] = {
        {"missing file", [&](APP_Sample* x) { x->Sample_LoadSound(FileOf(missing)); },
         "Failed to load sound file: " + AppNarrow(OS_FullName(FileOf(missing))) + " result = 13", "StreamFileLoadError",
         "finished 0"},
        {"not a sound", [&](APP_Sample* x) { x->Sample_LoadSound(FileOf(Path("text.wav"))); },
         "illegal sound file format: ", "StreamFileFormatError", "finished 0"},
        {"refused connection",
         [&](APP_Sample* x)
         {
             // Nobody listens on this port, so the connection is refused at once and the test need
             // not sit through a network timeout.
             x->Sample_LoadStream(OS_ToString(port::kernel::Utf8ToUtf16(
                 "http://127.0.0.1:" + std::to_string(soundtest::LoopbackServer::closedPort()) + "/a.wav")));
         },
         "stream creation failed: FMOD_ERR_NET_CONNECT", "StreamFileLoadError", "playliststopped"},
        {"short file",
         [&](APP_Sample* x) { x->Sample_LoadStream(OS_ToString(port::kernel::Utf8ToUtf16(server.url("/short.wav")))); },
         "stream creation failed: FMOD_ERR_FILE_EOF", "StreamFileLoadError", "playliststopped"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Cleared for each row, so that an event of the row before cannot satisfy this one. The
        // log is kept, which works because the four log texts differ.
        m_GuiEvents.clear();
        m_Recorder->m_Lines.clear();
        APP_Sample* x = NewSample();
        c.start(x);
        ASSERT_TRUE(Frames([&] { return m_Recorder->Has(c.event); })) << m_Recorder->Text();
        EXPECT_TRUE(Logged(c.log)) << LogText();
        EXPECT_TRUE(GuiEvent(c.gui));
        // The sample survives its failure and still answers: a stream refuses the play with 5,
        // while a failed whole load answers 2 as if it were still loading.
        EXPECT_EQ(x->Sample_Play(-1), x->Sample_GetFlags() & APP_Sample::FLAG_STREAM ? 5 : 2);
    }
    EXPECT_EQ(m_Recorder->m_OffMain, 0);
}

TEST_F(SoundShellTest, PlaylistAdvancesUntilItsChannelIsStopped)
{
    m_Sound->Sound_Init();
    // The two constant values let the mixed level tell which entry is heard: 8000 gives 0.244 and
    // 16000 gives 0.488.
    const std::string a = WriteWav("one.wav", 480, 8000), b = WriteWav("two.wav", 480, 16000);
    WriteText(Path("list.m3u"), "#EXTM3U\n" + a + "\n" + b + "\n");
    APP_Sample* s = NewSample();
    s->Sample_LoadSound(FileOf(Path("list.m3u")));
    ASSERT_TRUE(Frames([&] { return m_Recorder->Has("finished 1"); }));
    ASSERT_EQ(s->Sample_GetPlaylistCount(), 2);
    // 2 while the first entry is still opening (it plays once open), 0 when it opened already.
    const int32_t played = s->Sample_Play(-1);
    EXPECT_TRUE(played == 2 || played == 0) << played;
    std::vector<int32_t> entries;
    // Three rounds over two entries also cover the step from the last back to the first, hence 0,
    // 1, 0. Play was called once; the later entries start without a further call.
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE(Frames([&] { return s->Sample_GetState() == APP_Sample::STATE_PLAYING; }));
        entries.push_back(s->Sample_GetPlaylistIndex());
        float level = 0.0f;
        // A stream may give silence before its first data, so this mixes until something is heard.
        // Blocks of 8 frames are small against the 480 of an entry, so the level is read before
        // the entry ends.
        for (int i = 0; i < 5000 && level == 0.0f; ++i) level = MixOnOtherThread(8)[4];
        EXPECT_NEAR(level, (s->Sample_GetPlaylistIndex() == 0 ? 8000 : 16000) / 32768.0f, 1e-3);
        // The entry ends on the mixing thread.
        ASSERT_TRUE(Frames(
            [&]
            {
                // 500 frames are more than one entry holds, so its end falls into this mix; the
                // frame after it opens the next entry.
                MixOnOtherThread(500);
                return s->Sample_GetState() != APP_Sample::STATE_PLAYING;
            }));
        EXPECT_LE(LiveSounds(), 1); // each finished entry was released
    }
    EXPECT_EQ(entries, (std::vector<int32_t>{0, 1, 0}));
    ASSERT_TRUE(Frames([&] { return s->Sample_GetState() == APP_Sample::STATE_PLAYING; }));
    // Ends the channel as a played-out entry would, but here the list must stay where it is.
    EXPECT_EQ(s->Sample_StopChannel(), 0);
    ASSERT_TRUE(Frames(
        [&]
        {
            MixOnOtherThread(16); // the end is reported by the mixer
            return s->Sample_GetState() == APP_Sample::STATE_READY;
        }));
    // Gives a list that wrongly moves on several frames in which to open or start its next entry
    // before the state is read.
    for (int i = 0; i < 5; ++i) m_Sound->Sound_Update();
    EXPECT_EQ(s->Sample_GetState(), APP_Sample::STATE_READY);
    EXPECT_EQ(m_Recorder->m_OffMain, 0);
}

TEST_F(SoundShellTest, EndReleaseAndReplacedStreams)
{
    m_Sound->Sound_Init();
    const std::string wav = WriteWav("a.wav", 480);
    APP_Sample* s = NewSample();
    s->Sample_LoadSound(FileOf(wav));
    ASSERT_TRUE(Frames([&] { return m_Recorder->Has("finished 1"); }));

    // The end of the channel: reported on the mixing thread, handled on the main thread.
    ASSERT_EQ(s->Sample_Play(-1), 0);
    // More than the 480 frames of the file, so the channel ends inside this mix.
    MixOnOtherThread(1000);
    EXPECT_FALSE(m_Recorder->Has("stopped")); // not before the next frame
    ASSERT_TRUE(Frames([&] { return m_Recorder->Has("stopped"); }));
    EXPECT_EQ(s->Sample_GetState(), APP_Sample::STATE_READY);

    // Stop without force while playing: released when the channel ends, then deleted.
    ASSERT_EQ(s->Sample_Play(-1), 0);
    // 1 means the release is put off: the sample stays alive until its channel has ended.
    EXPECT_EQ(s->Sample_Stop(0, 0), 1);
    MixOnOtherThread(1000);
    // The sample deletes itself in one of these frames, so its pointer must not be used after this
    // line. The recorder keeps its lines and can still be asked.
    ASSERT_TRUE(Frames([&] { return m_Sound->Sound_GetListCount(APP_Sound::SAMPLES_ALIVE) == 0; }));
    EXPECT_TRUE(m_Recorder->Has("released"));
    EXPECT_EQ(LiveSounds(), 0);

    // Forced release while playing.
    APP_Sample* t = NewSample();
    t->Sample_LoadSound(FileOf(wav));
    ASSERT_TRUE(Frames([&] { return t->Sample_GetState() == APP_Sample::STATE_READY; }));
    ASSERT_EQ(t->Sample_Play(-1), 0);
    // With force the sound is gone on return, before any mix or frame. Only the sample object
    // lives on until a later frame takes it off the list.
    EXPECT_EQ(t->Sample_Stop(0, 1), 0);
    EXPECT_EQ(LiveSounds(), 0);
    MixOnOtherThread(100);
    ASSERT_TRUE(Frames([&] { return m_Sound->Sound_GetListCount(APP_Sound::SAMPLES_ALIVE) == 0; }));

    // A stream replaced twice leaves one sound.
    APP_Sample* u = NewSample();
    // No frame runs between the three calls, so each new stream replaces one that has not yet been
    // reported ready. Only the last sound may remain.
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        EXPECT_EQ(u->Sample_LoadStream(OS_ToString(port::kernel::Utf8ToUtf16(WriteWav(name, 480)))), 0);
    EXPECT_EQ(LiveSounds(), 1);
    ASSERT_TRUE(Frames([&] { return u->Sample_GetState() == APP_Sample::STATE_READY; }));
    // The name is kept without its extension: "c" has length 1.
    EXPECT_EQ(u->Sample_GetFileName().FileName_GetName().StringMemory_GetLength(), 1);
    EXPECT_EQ(m_Recorder->m_OffMain, 0);
}

// Stream names reach the layer as UTF-8 paths, not narrowed to their low bytes.
TEST_F(SoundShellTest, StreamNamesKeepTheirCharacters)
{
    m_Sound->Sound_Init();
    // The note sign is U+266A, whose low byte is the letter "j". A path narrowed that way would
    // name a file that does not exist, and the stream would fail to open.
    const std::string name = "kl\xC3\xA4nge \xE2\x99\xAA.wav";
    const std::string path = WriteWav(name, 480);
    APP_Sample* s = NewSample();
    ASSERT_EQ(s->Sample_LoadStream(OS_ToString(port::kernel::ProgramPath(path))), 0);
    ASSERT_TRUE(Frames([&] { return s->Sample_GetState() == APP_Sample::STATE_READY; }));
    EXPECT_EQ(s->Sample_Play(-1), 0);
}

// A playlist's entries are its files in order, titles left out; an entry whose path is UTF-8
// beyond ASCII is found.
TEST_F(SoundShellTest, PlaylistEntriesAreItsFilesWithTheirCharacters)
{
    m_Sound->Sound_Init();
    // The literal is split because "e" is a hex digit and would be read as part of the escape in
    // front of it.
    std::filesystem::create_directories(Path("Mus\xC3\xA9""e"));
    const std::string first = WriteWav("Mus\xC3\xA9""e/\xC3\xA9t\xC3\xA9 \xE2\x99\xAB.wav", 480, 8000);
    const std::string second = WriteWav("two.wav", 480), third = Path("missing.wav");
    // The lines that start with "#" are no entries, so three remain. The last file does not exist
    // but still counts, because reading the list does not open its files.
    WriteText(Path("list.m3u"), "#EXTM3U\n#EXTINF:1,\xC3\x89t\xC3\xA9\n" + first + "\n#EXTINF:2,Two\n" + second +
                                    "\n" + third + "\n");
    APP_Sample* s = NewSample();
    s->Sample_LoadSound(FileOf(Path("list.m3u")));
    ASSERT_TRUE(Frames([&] { return m_Recorder->Has("finished 1"); }));
    ASSERT_EQ(s->Sample_GetPlaylistCount(), 3);
    // Waits until the entry has opened or failed, then compares the sample's file name with the
    // path byte for byte. The recorder is cleared first, or an older "playliststopped" would end
    // the wait too early.
    auto opened = [&](const std::string& native)
    {
        m_Recorder->m_Lines.clear();
        EXPECT_TRUE(Frames([&] { return s->Sample_GetState() != APP_Sample::STATE_OPENING || m_Recorder->Has("playliststopped"); }));
        EXPECT_EQ(port::kernel::NativePath(OS_FullName(s->Sample_GetFileName())), native);
        return s->Sample_GetState() == APP_Sample::STATE_READY;
    };
    // The first entry opens by itself once the list is read; the others are opened by index below.
    EXPECT_TRUE(opened(first)) << LogText();
    EXPECT_EQ(s->Sample_OpenPlaylistEntry(1), 0);
    EXPECT_TRUE(opened(second)) << LogText();
    s->Sample_OpenPlaylistEntry(2);
    // The name changes to the chosen entry at once, even though its file cannot be opened.
    EXPECT_EQ(port::kernel::NativePath(OS_FullName(s->Sample_GetFileName())), third);
    // Three entries have the indexes 0 to 2, so 3 is the first one outside and is refused with 7.
    EXPECT_EQ(s->Sample_OpenPlaylistEntry(3), 7);
    EXPECT_EQ(m_Recorder->m_OffMain, 0);
}

TEST_F(SoundShellTest, ShutdownEndsWithinItsBoundWhileTheLayerStaysBusy)
{
    SteppingTicks ticks;
    OS_Time_Windows clock(0, 0.0, &ticks);
    // The clock is shared by the whole program, so the former one is kept to be put back at the
    // end.
    OS_Time* former = OS_ApplicationTime.exchange(&clock);
    // Read once while the ticks stand still, so that the large steps begin only after the clock's
    // first reading.
    clock.Time_GetSeconds();
    ticks.m_Step = 1000; // each reading moves a second on

    LoopbackHttpServer server;
    HttpReply held;
    held.hold = true;
    server.route("/never.wav", held);
    // Busy twice with nothing to wait for: released on the third try. Busy for ever with a stream
    // that never opens: the wait and the retries end at the deadline.
    for (int busy : {2, 1000000})
    {
        // The order of the two values matters: the log is not cleared between rounds, so the round
        // that must not give up has to run before the one that logs it.
        SCOPED_TRACE(busy);
        m_Sound->Sound_Init();
        // Kept here because the sound object forgets its system on shutdown, even when it could
        // not release it.
        port::sound::System* system = System();
        if (busy > 2)
        {
            APP_Sample* s = NewSample();
            s->Sample_LoadStream(OS_ToString(port::kernel::Utf8ToUtf16(server.url("/never.wav"))));
        }
        system->SetReleaseBusyFault(busy);
        const auto start = std::chrono::steady_clock::now();
        m_Sound->Sound_Shutdown();
        // Real time from the standard clock, which the stepping clock does not touch. The
        // shutdown's own deadline counts clock readings and so passes quickly.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        EXPECT_EQ(m_Sound->Sound_GetSystem(), nullptr);
        const bool gaveUp = Logged("sound system not released");
        EXPECT_EQ(gaveUp, busy > 2);
        if (gaveUp)
        {
            // The shutdown left this system unreleased. With the fault removed it is released by
            // hand, so that it does not live on into the next test.
            system->SetReleaseBusyFault(0);
            EXPECT_EQ(system->Release(), port::sound::kOk);
        }
        delete m_Sound; // frees the sample that never finished
        // Sets up what the fixture's SetUp did, manual mixing included, so the next round starts
        // fresh and TearDown finds a valid object after the last one.
        m_Sound = new APP_Sound();
        m_Sound->m_InitFlags = port::sound::kInitManualMix;
        APP_GetServices().sound = m_Sound;
        m_Recorder.reset();
    }
    server.release();
    // The stepping clock and its ticks are locals of this test. The former clock must be back
    // before they go, since TearDown shuts the sound down once more.
    OS_ApplicationTime.store(former);
}

} // namespace
