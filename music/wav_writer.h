// Writes the synthesised song as a standard RIFF/WAVE file: PCM, 16-bit,
// stereo, 44,100 Hz, little-endian whatever the host.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr size_t WAV_HEADER_SIZE = 44;

// The header for sampleCount 16-bit values (two per frame). Throws
// std::length_error when the data would not fit a RIFF size field.
std::array<uint8_t, WAV_HEADER_SIZE> wavHeader(uint32_t sampleCount);

// Writes header and samples to path. Throws std::runtime_error with a
// one-line message naming the file when it cannot be opened or written; a
// file left half-written is removed.
void writeWav(const std::string& path, const int16_t* samples, uint32_t sampleCount);
