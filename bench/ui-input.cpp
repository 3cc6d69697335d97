// Pointer input: 1,000 pointer moves through the input handler over a shown window of 400 controls
// (20 groups of 20, each control holding one 48 x 32 picture node, every fourth group rotated),
// with the activation changing between controls and gaps and every event reaching a window observer
// that lets it go on; against a plain loop that hit-tests the same 400 rectangles, transformed once
// into screen space, for each move. The picture nodes are plain primitives that hit-test their
// rectangle, so that no picture file or render device takes part.
#include "platform/os_input_message.h"
#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_control.h"
#include "ui/usi_node_primitive.h"
#include "ui/usi_node_window.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t kGroups = 20, kPerGroup = 20, kMoves = 1000;
constexpr float kW = 48.0f, kH = 32.0f;

// A picture-sized primitive that answers a pick inside its rectangle.
class Picture : public USI_Node_Primitive
{
public:
    void Render() override {}
    int32_t ComputeBoundingBox(const MAT_CoordinateSystem&, GEO_Box&) override { return 0; }
    const char16_t* GetClassName() const override { return u"BenchPicture"; }
    USI_Node* PickNode(const MAT_Vector3& p, uint32_t) override
    {
        return 2 * std::fabs(p.x) <= kW && 2 * std::fabs(p.y) <= kH ? this : nullptr;
    }
};

class Observer : public USI_Observer
{
public:
    int32_t ProcessInputEvent(USI_InputEvent&) override
    {
        ++m_Events;
        return 1;
    }
    int64_t m_Events = 0;
};

MAT_Vector3 GroupPosition(int32_t g)
{
    return {40.0f, 20.0f + 35.0f * float(g), 0.0f};
}
float GroupAngle(int32_t g)
{
    return g % 4 == 3 ? 0.05f : 0.0f;
}
MAT_Vector3 ControlPosition(int32_t i)
{
    return {63.0f * float(i), 0.0f, 0.0f};
}

// The moves: over a control's centre, then into the gap beside it, group by group.
std::vector<MAT_Vector2> Moves()
{
    std::vector<MAT_Vector2> moves;
    for (int32_t m = 0; m < kMoves; ++m)
    {
        const int32_t g = (m / 2) % kGroups, i = (m * 7 / 2) % kPerGroup;
        const MAT_Vector3 p = ControlPosition(i);
        const float c = std::cos(GroupAngle(g)), s = std::sin(GroupAngle(g));
        const float gap = m % 2 ? 31.0f : 0.0f; // half way to the next control
        const float x = p.x + gap, y = p.y;
        moves.push_back({GroupPosition(g).x + c * x - s * y, GroupPosition(g).y + s * x + c * y});
    }
    return moves;
}

struct Ui
{
    Ui()
    {
        root = USI_Node_Window::DynamicCast(device.CreateObjectByName(u"Window"));
        for (int32_t g = 0; g < kGroups; ++g)
        {
            auto* group = static_cast<USI_Node_Group*>(device.CreateObjectByName(u"Group"));
            group->m_Position = GroupPosition(g);
            group->m_Rotation.angle = GroupAngle(g);
            for (int32_t i = 0; i < kPerGroup; ++i)
            {
                auto* control = new USI_Node_Control();
                control->m_Position = ControlPosition(i);
                control->InsertChild(new Picture(), -1);
                group->InsertChild(control, -1);
            }
            root->InsertChild(group, -1);
        }
        root->observer = &observer;
        handler.SetRootWindow(root);
        handler.ShowRootWindow(1);
        handler.Update();
    }
    ~Ui()
    {
        handler.SetRootWindow(nullptr);
        delete root;
        device.GarbageCollect();
    }

    USI_Device device;
    USI_Handler handler;
    Observer observer;
    USI_Node_Window* root = nullptr;
};

void Ours(benchmark::State& state)
{
    Ui ui;
    std::vector<OS_InputMessage> messages;
    for (const MAT_Vector2& p : Moves()) messages.emplace_back(p, OS_InputMessage::MT_MOUSEMOVE);
    int64_t activations = 0;
    for (auto _ : state)
        for (const OS_InputMessage& message : messages)
        {
            USI_Node_Control* before = ui.handler.activeControl.Get();
            ui.handler.ProcessInputMessage(&message);
            activations += ui.handler.activeControl.Get() != before;
        }
    if (ui.root->state != USI_Node_Window::STATE_SHOWN || activations == 0)
        state.SkipWithError("no activation");
    state.counters["activations"] = double(activations) / double(state.iterations());
}

void Peer(benchmark::State& state)
{
    // The 400 rectangles' corners in screen space, computed once.
    struct Quad
    {
        std::array<MAT_Vector2, 4> corners;
    };
    std::vector<Quad> quads;
    for (int32_t g = 0; g < kGroups; ++g)
    {
        const float c = std::cos(GroupAngle(g)), s = std::sin(GroupAngle(g));
        for (int32_t i = 0; i < kPerGroup; ++i)
        {
            Quad q;
            const MAT_Vector3 p = ControlPosition(i);
            const float xs[4] = {-kW / 2, kW / 2, kW / 2, -kW / 2},
                        ys[4] = {-kH / 2, -kH / 2, kH / 2, kH / 2};
            for (int k = 0; k < 4; ++k)
            {
                const float x = p.x + xs[k], y = p.y + ys[k];
                q.corners[size_t(k)] = {GroupPosition(g).x + c * x - s * y,
                                        GroupPosition(g).y + s * x + c * y};
            }
            quads.push_back(q);
        }
    }
    const std::vector<MAT_Vector2> moves = Moves();
    int64_t activations = 0;
    int32_t active = -1;
    for (auto _ : state)
        for (const MAT_Vector2& p : moves)
        {
            int32_t hit = -1;
            // The last hit wins, as in drawing order.
            for (int32_t q = int32_t(quads.size()); q-- > 0 && hit < 0;)
            {
                const auto& c = quads[size_t(q)].corners;
                bool inside = true;
                for (int k = 0; k < 4 && inside; ++k)
                {
                    const MAT_Vector2 a = c[size_t(k)], b = c[size_t((k + 1) % 4)];
                    inside = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) >= 0.0f;
                }
                if (inside) hit = q;
            }
            activations += hit != active;
            active = hit;
            benchmark::DoNotOptimize(active);
        }
    state.counters["activations"] = double(activations) / double(state.iterations());
}
} // namespace

BENCHMARK(Ours)->Name("ours:ui_pointer_moves_1000")->Unit(benchmark::kMicrosecond);
BENCHMARK(Peer)->Name("peer:ui_pointer_moves_1000")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
