// RIFF/WAVE output of a 16-bit stereo 44.1 kHz buffer.
#include "music/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint32_t RATE = 44100;
constexpr uint16_t CHANNELS = 2;
constexpr uint16_t BITS = 16;
constexpr uint16_t BLOCK_ALIGN = CHANNELS * BITS / 8;

// Shifting the bytes out gives little-endian order on any host and needs no alignment: 0x1234 is
// stored as 34 12.
void put16(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void fail(const std::string& path, int error)
{
    throw std::runtime_error("cannot write WAV file " + path + ": " + std::strerror(error));
}

}  // namespace

std::array<uint8_t, WAV_HEADER_SIZE> wavHeader(uint32_t sampleCount)
{
    // Widened first, since 2^31 values doubled would wrap to 0 in 32 bits and pass the check.
    const uint64_t dataBytes = uint64_t(sampleCount) * 2;
    if (dataBytes > 0xFFFFFFFFu - 36)
        throw std::length_error("song too long for a WAV file");
    std::array<uint8_t, WAV_HEADER_SIZE> h{};
    std::memcpy(&h[0], "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes, hence 36 of the 44 header bytes: 88,200 values
    // give 176,400 data bytes and 176,436 here.
    put32(&h[4], uint32_t(36 + dataBytes));
    std::memcpy(&h[8], "WAVEfmt ", 8);
    put32(&h[16], 16);  // size of the PCM format chunk, no extra bytes
    put16(&h[20], 1);   // PCM
    put16(&h[22], CHANNELS);
    put32(&h[24], RATE);
    put32(&h[28], RATE * BLOCK_ALIGN);
    put16(&h[32], BLOCK_ALIGN);
    put16(&h[34], BITS);
    std::memcpy(&h[36], "data", 4);
    put32(&h[40], uint32_t(dataBytes));
    return h;
}

void writeWav(const std::string& path, const int16_t* samples, uint32_t sampleCount)
{
    // Built before the file is opened, so a song that is too long throws without truncating an
    // existing file.
    const std::array<uint8_t, WAV_HEADER_SIZE> header = wavHeader(sampleCount);
    std::FILE* opened = std::fopen(path.c_str(), "wb");
    if (opened == nullptr)
        fail(path, errno);
    std::unique_ptr<std::FILE, FileCloser> file(opened);
    try {
        if (std::fwrite(header.data(), 1, header.size(), file.get()) != header.size())
            fail(path, errno);
        std::vector<uint8_t> chunk;
        for (uint32_t done = 0; done < sampleCount;) {
            // At most 65,536 values a round keeps the chunk within 128 KiB: 150,000 values go out
            // as 65,536, 65,536 and 18,928.
            const uint32_t count = std::min<uint32_t>(sampleCount - done, 1u << 16);
            chunk.resize(size_t(count) * 2);
            for (uint32_t i = 0; i < count; ++i)
                put16(&chunk[2 * i], uint16_t(samples[done + i]));
            if (std::fwrite(chunk.data(), 1, chunk.size(), file.get()) != chunk.size())
                fail(path, errno);
            done += count;
        }
        // Buffered bytes may be written only now, so the close is checked too. release gives up
        // ownership first, or the handler's reset would close the file twice.
        if (std::fclose(file.release()) != 0)
            fail(path, errno);
    } catch (...) {
        // Closed before removal, as Windows does not normally delete an open file; after the
        // release above this does nothing.
        file.reset();
        // Only a regular file is ours to remove: never a device such as /dev/full.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored))
            std::filesystem::remove(path, ignored);
        throw;
    }
}
