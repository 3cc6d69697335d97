// Streams: files and loopback http, non-blocking opens, their failures, release while opening.
#include "port/sound/sound_system.h"
#include "port/sound/sound_test_util.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

namespace
{

// Receives open callbacks, which arrive on another thread. Its members are static because the
// callback is a plain function with no object of its own.
struct OpenResult
{
    static inline soundtest::Signal signal;
    static inline std::atomic<bool> onCallerThread{false};
    static inline std::thread::id caller;
    static inline std::atomic<void*> userData{nullptr};
    // Runs on the test's thread in SetUp, so caller is the thread that will open streams. count
    // and value are changed under the signal's mutex, and -1 stands for no result yet.
    static void reset()
    {
        std::lock_guard lk(signal.m);
        signal.count = 0;
        signal.value = -1;
        caller = std::this_thread::get_id();
        userData = nullptr;
    }
    static port::sound::Result onOpen(port::sound::Sound* sound, port::sound::Result result)
    {
        onCallerThread = std::this_thread::get_id() == caller;
        void* u = nullptr;
        sound->GetUserData(&u);
        userData = u;
        // Signalled last: a waiter that wakes up finds the thread flag and user data of this same
        // call.
        signal.set(result);
        return port::sound::kOk;
    }
};

// Never reset between tests, so users must compare with a count taken beforehand.
struct EndSignal
{
    static inline soundtest::Signal signal;
    static port::sound::Result onEnd(port::sound::Channel, port::sound::CallbackType, void*, void*)
    {
        signal.set(1);
        return port::sound::kOk;
    }
};

class SoundStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(port::sound::CreateSystem(&sys), port::sound::kOk);
        ASSERT_EQ(sys->Init(8, port::sound::kInitManualMix), port::sound::kOk);
        OpenResult::reset();
    }
    void TearDown() override { EXPECT_EQ(sys->Release(), port::sound::kOk); }

    // Opens without blocking and waits for the open callback; returns its result.
    port::sound::Result open(const std::string& name, port::sound::Sound** sound)
    {
        port::sound::CreateInfo info;
        info.openCallback = &OpenResult::onOpen;
        info.userData = &marker;
        // Taken before CreateStream, because the callback may arrive before that call returns.
        int before = OpenResult::signal.count;
        port::sound::Result r = sys->CreateStream(name.c_str(), port::sound::kModeNonBlocking, &info, sound);
        // A request refused at once has no callback to wait for.
        if (r != port::sound::kOk) return r;
        EXPECT_TRUE(OpenResult::signal.wait(before + 1));
        // The callback must not run on the thread that asked for the open.
        EXPECT_FALSE(OpenResult::onCallerThread.load());
        EXPECT_EQ(OpenResult::userData.load(), &marker);
        return static_cast<port::sound::Result>(OpenResult::signal.value);
    }

    // Plays the stream and mixes until its channel ends; returns the left channel.
    std::vector<float> playToEnd(port::sound::Sound* s)
    {
        port::sound::Channel ch;
        EXPECT_EQ(sys->PlaySound(s, nullptr, false, &ch), port::sound::kOk);
        ch.SetCallback(&EndSignal::onEnd);
        // Read before the first Mix. In manual mode nothing plays until then, so the end can't be
        // missed.
        int before = EndSignal::signal.count;
        std::vector<float> left;
        std::vector<float> out(512);
        // Turns a stream that never ends into a failure of the check below the loop, where the
        // test would otherwise hang.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (EndSignal::signal.count == before && std::chrono::steady_clock::now() < deadline)
        {
            EXPECT_EQ(sys->Mix(out), port::sound::kOk);
            for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
            // Gives the loader a chance to run; mixing has no real-time pace here and can outrun
            // it.
            std::this_thread::yield();
        }
        EXPECT_GT(EndSignal::signal.count, before);
        return left;
    }

    // Counts samples other than zero, which leaves out gaps from underruns. A tone's own zero
    // crossings may be left out as well, so callers allow some difference.
    static size_t audible(const std::vector<float>& v)
    {
        return static_cast<size_t>(std::count_if(v.begin(), v.end(), [](float x) { return x != 0.0f; }));
    }

    // Only its address matters: it goes in as user data and must come back unchanged.
    int marker = 0;
    port::sound::System* sys = nullptr;
};

TEST_F(SoundStream, FileStreamOpensPlaysAndRestarts)
{
    port::sound::Sound* s = nullptr;
    ASSERT_EQ(open(soundtest::fixture("tone_44k_stereo.ogg"), &s), port::sound::kOk);
    port::sound::OpenState state;
    ASSERT_EQ(s->GetOpenState(&state), port::sound::kOk);
    EXPECT_EQ(state, port::sound::kOpenStateReady);
    port::sound::SoundType type;
    int channels = 0;
    ASSERT_EQ(s->GetFormat(&type, nullptr, &channels, nullptr), port::sound::kOk);
    EXPECT_EQ(type, port::sound::kSoundTypeOggVorbis);
    EXPECT_EQ(channels, 2);
    uint32_t ms = 0;
    ASSERT_EQ(s->GetLength(&ms, port::sound::kTimeUnitMs), port::sound::kOk);
    // 11025 frames at 44100 Hz are exactly 250 ms.
    EXPECT_EQ(ms, 250u);

    // 11025 frames at 44.1 kHz are 12000 at 48 kHz; underruns while the loader catches up
    // add silence but never sound.
    std::vector<float> first = playToEnd(s);
    EXPECT_NEAR(static_cast<double>(audible(first)), 12000, 200);
    std::vector<float> again = playToEnd(s); // a file stream goes back to its start
    EXPECT_NEAR(static_cast<double>(audible(again)), 12000, 200);
    EXPECT_EQ(s->Release(), port::sound::kOk);
}

TEST_F(SoundStream, BlockingOpenReturnsTheResult)
{
    port::sound::Sound* s = nullptr;
    // Without kModeNonBlocking the call returns once the stream is open, so its properties can be
    // read straight away.
    ASSERT_EQ(sys->CreateStream(soundtest::fixture("tone_22k_mono.mp3").c_str(), port::sound::kModeDefault,
                                nullptr, &s),
              port::sound::kOk);
    float rate = 0;
    ASSERT_EQ(s->GetDefaults(&rate), port::sound::kOk);
    EXPECT_EQ(rate, 22050.0f);
    EXPECT_EQ(s->Release(), port::sound::kOk);
    EXPECT_EQ(sys->CreateStream("/nonexistent/a.ogg", port::sound::kModeDefault, nullptr, &s),
              port::sound::kErrFileNotFound);
    // A failed blocking open leaves no sound behind, whereas a failed non-blocking one leaves an
    // object that must be released.
    EXPECT_EQ(s, nullptr);
}

TEST_F(SoundStream, HttpStreamPlaysAndCannotGoBack)
{
    std::vector<int16_t> ramp(4800);
    // Starts at 1 so that no sample is zero; dropping zeros below then removes silence and never
    // sound.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i + 1);
    soundtest::LoopbackServer server(soundtest::LoopbackServer::ok(soundtest::makeWav(48000, 1, 16, ramp)), 1);
    port::sound::Sound* s = nullptr;
    ASSERT_EQ(open(server.url(), &s), port::sound::kOk);
    uint32_t frames = 0;
    ASSERT_EQ(s->GetLength(&frames, port::sound::kTimeUnitPcm), port::sound::kOk);
    EXPECT_EQ(frames, 4800u);

    std::vector<float> left = playToEnd(s);
    std::vector<float> heard;
    for (float v : left)
        if (v != 0.0f) heard.push_back(v * 32768);
    // Every frame was heard exactly once, with none lost or repeated around an underrun.
    ASSERT_EQ(heard.size(), 4800u);
    // Spot checks across the whole length prove that the order is right too.
    for (size_t i = 0; i < heard.size(); i += 997) EXPECT_NEAR(heard[i], static_cast<double>(i + 1), 0.01);

    port::sound::Channel ch;
    // The data came over the connection once and can't be rewound, unlike the file stream above,
    // which restarts.
    EXPECT_EQ(sys->PlaySound(s, nullptr, false, &ch), port::sound::kErrFileCouldNotSeek);
    EXPECT_EQ(s->Release(), port::sound::kOk);
}

TEST_F(SoundStream, FailedOpensReportTheirCode)
{
    std::string wav = soundtest::makeWav(8000, 1, 16, soundtest::tone(8000, 1, 100));
    soundtest::LoopbackServer shortFile(soundtest::LoopbackServer::ok(wav.substr(0, 20)), 1);
    // Announces the full length but sends only 30 bytes, where the server above sends a short body
    // that is complete.
    soundtest::LoopbackServer cutOff(soundtest::LoopbackServer::ok(wav.substr(0, 30), wav.size()), 1);
    soundtest::LoopbackServer missing(
        "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 1);
    soundtest::LoopbackServer notSound(soundtest::LoopbackServer::ok("<html><body>not here</body></html>"), 1);
    soundtest::LoopbackServer plain(soundtest::LoopbackServer::ok(wav), 1);
    std::string https = plain.url();
    // Points an https address at the server that speaks plain HTTP, so the TLS handshake can't
    // succeed.
    https.replace(0, 4, "https");
    const struct
    {
        const char* label;
        std::string name;
        port::sound::Result expected;
    } cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(soundtest::LoopbackServer::closedPort()) + "/a.ogg",
         port::sound::kErrNetConnect},
        {"short file", shortFile.url(), port::sound::kErrFileEof},
        {"connection cut in the header", cutOff.url(), port::sound::kErrFileEof},
        {"error status", missing.url(), port::sound::kErrFileNotFound},
        {"not a sound", notSound.url(), port::sound::kErrFormat},
        {"https without a valid peer", https, port::sound::kErrNetConnect},
        {"missing file", "/nonexistent/music.ogg", port::sound::kErrFileNotFound},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        port::sound::Sound* s = nullptr;
        // These failures appear only after the open has begun, so the code comes from the
        // callback.
        ASSERT_EQ(open(c.name, &s), c.expected);
        ASSERT_NE(s, nullptr);
        port::sound::OpenState state;
        ASSERT_EQ(s->GetOpenState(&state), port::sound::kOk);
        EXPECT_EQ(state, port::sound::kOpenStateError);
        port::sound::Channel ch;
        // Playing a stream that failed to open repeats the reason for the failure.
        EXPECT_EQ(sys->PlaySound(s, nullptr, false, &ch), c.expected);
        EXPECT_EQ(s->Release(), port::sound::kOk);
    }
    port::sound::Sound* s = nullptr;
    // An unsupported scheme is refused without creating a sound, unlike the cases above.
    EXPECT_EQ(open("ftp://127.0.0.1/a.ogg", &s), port::sound::kErrNetUrl);
    EXPECT_EQ(s, nullptr);
}

TEST_F(SoundStream, ReleaseWhileOpeningOrPlaying)
{
    // A server that takes the connection and never answers: the open hangs until released.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the kernel picks a free one, and getsockname reads it back for the
    // address.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::listen(fd, 4);
    // The kernel completes the connection from the listen queue although nothing ever accepts it,
    // so the client connects and then waits.
    std::string silent = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/radio";

    port::sound::CreateInfo info;
    info.openCallback = &OpenResult::onOpen;
    port::sound::Sound* opening = nullptr;
    ASSERT_EQ(sys->CreateStream(silent.c_str(), port::sound::kModeNonBlocking, &info, &opening),
              port::sound::kOk);
    port::sound::OpenState state;
    ASSERT_EQ(opening->GetOpenState(&state), port::sound::kOk);
    EXPECT_EQ(state, port::sound::kOpenStateConnecting);
    port::sound::Channel ch;
    EXPECT_EQ(sys->PlaySound(opening, nullptr, false, &ch), port::sound::kErrNotReady);
    // Must return although the open can't finish.
    EXPECT_EQ(opening->Release(), port::sound::kOk);

    // And one that plays when it is released.
    soundtest::LoopbackServer server(
        soundtest::LoopbackServer::ok(soundtest::makeWav(48000, 1, 16, std::vector<int16_t>(48000, 3000))), 1);
    port::sound::Sound* s = nullptr;
    // The stream holds one second and only 128 frames are mixed before the release, so it is
    // certainly still playing then.
    ASSERT_EQ(open(server.url(), &s), port::sound::kOk);
    ASSERT_EQ(sys->PlaySound(s, nullptr, false, &ch), port::sound::kOk);
    ASSERT_EQ(s->GetOpenState(&state), port::sound::kOk);
    // The state changes with PlaySound, before any frame has been mixed.
    EXPECT_EQ(state, port::sound::kOpenStatePlaying);
    std::vector<float> out(256);
    sys->Mix(out);
    EXPECT_EQ(s->Release(), port::sound::kOk);
    // Overwrites the buffer that held sound from the first mix, so zeros prove that the released
    // stream is no longer heard.
    sys->Mix(out);
    for (float v : out) ASSERT_EQ(v, 0.0f);
    sys->Update();
    // The system's release (TearDown) ends the hanging open's thread.
    ::close(fd);
}

} // namespace
