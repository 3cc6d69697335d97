/*
 * Checks how the device answers when a call must fail: faults injected into device creation and
 * the multisample query, and state descriptors with enumerators it doesn't accept. Each test makes
 * its own device with CreateDevice and needs no window. The faults are set through free functions
 * and an environment variable, not on a device, so a test has to clear them again before it ends.
 */
#include "port/gpu/gpu_device.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace port::gpu;

namespace
{

TEST(GpuAdapter, NamesRendererAndVendor)
{
    Ref<Device> device;
    Ref<DeviceContext> context;
    ASSERT_EQ(CreateDevice({}, device.put(), nullptr, context.put()), Result::Ok);
    AdapterDesc desc;
    ASSERT_EQ(device->GetAdapterDesc(&desc), Result::Ok);
    EXPECT_FALSE(desc.description.empty());
    EXPECT_FALSE(desc.vendor.empty());
    EXPECT_EQ(desc.vendorId, 0u);
    EXPECT_EQ(desc.dedicatedSystemMemory, 0u);
    EXPECT_EQ(desc.sharedSystemMemory, 0u);
}

TEST(GpuFaults, DeviceCreationFailsInProcessAndThroughTheEnvironment)
{
    Ref<Device> device;
    Ref<DeviceContext> context;
    InjectCreateDeviceFailure(Result::OutOfMemory);
    EXPECT_EQ(CreateDevice({}, device.put(), nullptr, context.put()), Result::OutOfMemory);
    EXPECT_FALSE(device);
    EXPECT_FALSE(context);
    // Result::Ok turns the in-process fault off, so the cases below depend on the environment
    // variable alone.
    InjectCreateDeviceFailure(Result::Ok);

    struct Case
    {
        const char* value;
        Result expected;
    };
    // The value counts, not just the variable's presence: with "0" set, the device is still made.
    for (const Case& c : {Case{"1", Result::Fail}, Case{"0", Result::Ok}, Case{"", Result::Ok}})
    {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(setenv(kFailCreateDeviceVariable, c.value, 1), 0);
        EXPECT_EQ(CreateDevice({}, device.put(), nullptr, context.put()), c.expected);
        EXPECT_EQ(bool(device), c.expected == Result::Ok);
    }
    unsetenv(kFailCreateDeviceVariable);
    EXPECT_EQ(CreateDevice({}, device.put(), nullptr, context.put()), Result::Ok);
}

TEST(GpuFaults, MultisampleQueryFailsForTheInjectedCount)
{
    Ref<Device> device;
    ASSERT_EQ(CreateDevice({}, device.put(), nullptr, nullptr), Result::Ok);
    // Starts at a value the query wouldn't give, so the 0 below proves that a failed call writes
    // its output too.
    uint32_t levels = 7;
    InjectMultisampleFailure(4);
    EXPECT_EQ(device->CheckMultisampleQualityLevels(Format::R8G8B8A8_UNORM, 4, &levels), Result::Fail);
    EXPECT_EQ(levels, 0u);
    EXPECT_EQ(device->CheckMultisampleQualityLevels(Format::R8G8B8A8_UNORM, 1, &levels), Result::Ok);
    EXPECT_EQ(levels, 1u);
    InjectMultisampleFailure(0);
    EXPECT_EQ(device->CheckMultisampleQualityLevels(Format::R8G8B8A8_UNORM, 4, &levels), Result::Ok);
}

} // namespace

namespace
{

TEST(GpuStates, UnknownEnumeratorsAreRefused)
{
    Ref<Device> device;
    ASSERT_EQ(CreateDevice({}, device.put(), nullptr, nullptr), Result::Ok);
    Ref<BlendState> blend;
    EXPECT_EQ(device->CreateBlendState(BlendDesc{}, blend.put()), Result::Ok);
    BlendDesc badBlend;
    // Slot 3 rather than 0 shows that the check reaches past the first render target.
    badBlend.renderTarget[3].destBlend = Blend(99);
    EXPECT_EQ(device->CreateBlendState(badBlend, blend.put()), Result::InvalidArg);
    // The reference held a good state before the refused call, so a refusal leaves it empty, not
    // on the old object.
    EXPECT_FALSE(blend);

    Ref<DepthStencilState> depth;
    EXPECT_EQ(device->CreateDepthStencilState(DepthStencilDesc{}, depth.put()), Result::Ok);
    DepthStencilDesc badDepth;
    badDepth.depthFunc = ComparisonFunc(0);
    EXPECT_EQ(device->CreateDepthStencilState(badDepth, depth.put()), Result::InvalidArg);
    // Back to the defaults, so the next refusal can only come from the write mask.
    badDepth = {};
    badDepth.depthWriteMask = DepthWriteMask(2);
    EXPECT_EQ(device->CreateDepthStencilState(badDepth, depth.put()), Result::InvalidArg);
    EXPECT_FALSE(depth);
}

} // namespace
