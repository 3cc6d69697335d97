// Chat balloons: 30 room-text balloons (80-character lines with a name, two colour commands each)
// made from the overlay's template of data.big without a render device, against the same 30 texts
// set into a clone of the template's "BalloonText" and laid out alone. CPU time; the counter gives
// milliseconds per balloon.
#include "chat/sgc_chat_message.h"
#include "files/mos_pack_file.h"
#include "ui/observers/aui_balloon.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Also the factor in both counters, which turn the time of a whole pass into the time for one
// balloon or text.
constexpr int kBalloons = 30;

// The device, the overlay's layout and the 30 messages, made once.
class BalloonSetup
{
public:
    BalloonSetup()
    {
        const std::string big = std::string(TARVO_GENERATED_CONTENT) + "/../data.big";
        auto* depot = new MOS_PackFile::Depot(MOS_FileName(big.c_str()), 0x22);
        // An early return leaves the device and the node pointers null. The benchmarks detect this
        // by testing m_Template or m_Text, and the destructor checks m_Device.
        if (!depot->Depot_IsOpen() || !MOS_PackFile::GetInstance().PackFile_AddDepot(depot)) return;
        m_Device = std::make_unique<USI_Device>();
        m_Layout = USI_File().Load(MOS_FileName("gui/chatscene.usi"), 1, 0);
        m_Template = m_Layout ? m_Layout->FindNodeByName(MOS_StringTemp(u"BalloonTemplate")) : nullptr;
        m_Text = m_Template ? m_Template->FindNodeByName(MOS_StringTemp(u"BalloonText")) : nullptr;
        for (int i = 0; i < kBalloons; ++i)
        {
            std::u16string line;
            // Each pass adds 27 characters, so three passes give 81 and the resize cuts the line
            // to exactly 80. The letter changes with the message and starts again at "a" for the
            // message with i = 26.
            while (line.size() < 80)
                line += u"the quick brown fox jumps " + std::u16string(1, char16_t(u'a' + i % 26));
            line.resize(80);
            auto message = std::make_unique<SGC_ChatMessage>();
            message->ChatMessage_Init(
                uint64_t(i + 1), {uint64_t(100 + i), MOS_StringT<24, 1>(u"Visitor"), {}}, 0, 3,
                SGC_ChatMessage::MT_TEXT_ROOM, MOS_StringT<24, 1>(line.c_str()), 1700000000, 0, 0, i % 8);
            // The message is completed by hand: no second text, and the ready flag set directly,
            // since no other step here does it.
            message->m_SecondaryText = MOS_StringT<24, 1>();
            message->m_StateFlags |= SGC_ChatMessage::FLAG_READY;
            m_Messages.push_back(std::move(message));
        }
    }
    ~BalloonSetup()
    {
        // Teardown runs against the order of construction: messages first, then the layout through
        // the device's collector while the device still exists, then the loaded files, the device
        // and finally the depots.
        m_Messages.clear();
        if (m_Device)
        {
            if (m_Layout) m_Device->AddToGarbageCollector(m_Layout, 0, 0);
            m_Device->GarbageCollect();
        }
        USI_File::DeleteLoadedFiles();
        m_Device.reset();
        MOS_PackFile::GetInstance().PackFile_DeleteAllDepots();
    }
    static BalloonSetup& Get()
    {
        // Kept by pointer so that main can delete it at a known point. The pointer is not reset,
        // so Get() must not be called after that.
        static BalloonSetup* setup = new BalloonSetup();
        return *setup;
    }

    std::unique_ptr<USI_Device> m_Device;
    USI_Node* m_Layout = nullptr;
    USI_Node* m_Template = nullptr;
    USI_Node* m_Text = nullptr;
    std::vector<std::unique_ptr<SGC_ChatMessage>> m_Messages;
};

void OursBalloons(benchmark::State& state)
{
    BalloonSetup& setup = BalloonSetup::Get();
    if (!setup.m_Template)
    {
        state.SkipWithError("no balloon template in data.big");
        return;
    }
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<AUI_Balloon>> balloons;
        for (const auto& message : setup.m_Messages)
        {
            balloons.push_back(std::make_unique<AUI_Balloon>(64, 256));
            benchmark::DoNotOptimize(balloons.back()->Balloon_Create(setup.m_Template, message.get(), 1.0f));
        }
        // Cleanup is part of the timed work. The balloons go first, so the collection that follows
        // runs with none of them left and nothing of theirs is carried into the next iteration.
        balloons.clear();
        setup.m_Device->GarbageCollect();
    }
    // As an inverted rate the counter becomes seconds * 1000 / (30 * iterations). Ten iterations
    // in 0.6 seconds: 300 balloons / 1000 = 0.3, divided by 0.6 gives 0.5, inverted 2 milliseconds
    // each.
    state.counters["ms_per_balloon"] =
        benchmark::Counter(double(kBalloons) * double(state.iterations()) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void PeerTexts(benchmark::State& state)
{
    BalloonSetup& setup = BalloonSetup::Get();
    if (!setup.m_Text)
    {
        state.SkipWithError("no balloon text in data.big");
        return;
    }
    for (auto _ : state)
    {
        std::vector<USI_Node*> texts;
        for (const auto& message : setup.m_Messages)
        {
            // Works on a clone, so the template's own node keeps its text and size for the next
            // message.
            USI_Node_Text* text = USI_Node_Text::DynamicCast(setup.m_Device->CloneObject(setup.m_Text));
            MOS_StringT<24, 1> line(message->m_SenderName);
            line += u": ";
            line += message->m_DisplayText;
            text->Text = line;
            text->TextAreaSize = MAT_Vector2{256.0f, 64.0f};
            // The clone's resources are dropped and made again after the new text and area are
            // set, and the layout comes last because it is to reflect both.
            text->ReleaseResources();
            text->CreateResources(1);
            text->UpdateLayout();
            texts.push_back(text);
        }
        // The clones are held by plain pointers, so they are handed to the collector and collected
        // in each iteration; otherwise they would pile up over the run.
        for (USI_Node* text : texts) setup.m_Device->AddToGarbageCollector(text, 0, 0);
        setup.m_Device->GarbageCollect();
    }
    state.counters["ms_per_balloon"] =
        benchmark::Counter(double(kBalloons) * double(state.iterations()) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(OursBalloons)->Name("ours:balloon_create")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerTexts)->Name("peer:balloon_create")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The setup is deleted here, after the last benchmark, instead of being left to process exit;
    // this is why the file has its own main. If a filter ran neither benchmark, Get() builds the
    // setup just to delete it.
    delete &BalloonSetup::Get();
    benchmark::Shutdown();
    return 0;
}
