// A fuzz target with a planted fault, for the test of the replay main: an input that begins with
// "past-end" makes it read one byte past the end of the input.
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    [[maybe_unused]] static volatile uint8_t sink;
    if (size >= 8 && std::memcmp(data, "past-end", 8) == 0) sink = data[size];
    return 0;
}
