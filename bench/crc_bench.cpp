// CRC-32 of a 64 KB block, beside zlib's crc32 of the same block.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "base/crc.hpp"

namespace {

// The fixed seed gives the same 65,536 bytes on every call, so both benchmarks hash identical
// data; each byte is the low 8 bits of one draw.
std::vector<uint8_t> RandomBlock() {
    std::vector<uint8_t> buffer(64 * 1024);
    std::mt19937 random(5);
    for (auto& byte : buffer)
        byte = static_cast<uint8_t>(random());
    return buffer;
}

void BM_Crc32_64K(benchmark::State& state) {
    const std::vector<uint8_t> buffer = RandomBlock();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vantor::Crc32(0, buffer.data(), buffer.size()));
    }
    // Turns the iteration count into a throughput: 1,000 iterations count as 65,536,000 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_Crc32_64K);

void BM_ZlibCrc32_64K(benchmark::State& state) {
    const std::vector<uint8_t> buffer = RandomBlock();
    for (auto _ : state) {
        // Starting from 0, zlib's initial CRC value, makes each iteration one complete checksum;
        // zlib takes the length as uInt, hence the cast.
        benchmark::DoNotOptimize(crc32(0, buffer.data(), static_cast<uInt>(buffer.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_ZlibCrc32_64K);

}  // namespace
