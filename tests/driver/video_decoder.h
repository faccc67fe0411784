// Reads a video file back with FFmpeg's libraries, as a player would: its
// streams' codecs, the pictures as RGB and the sound as 16-bit samples.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct DecodedVideo {
    std::string error;  // empty when the file was read to its end
    std::string container, videoCodec, pixelFormat, soundCodec;
    int width = 0, height = 0;
    double durationSeconds = 0.0;  // the container's
    uint32_t frames = 0;           // decoded pictures
    int soundRate = 0;
    std::vector<int16_t> sound;                        // stereo, interleaved, at soundRate
    std::map<uint32_t, std::vector<uint8_t>> pictures;  // RGB of the frames asked for, by index
};

DecodedVideo decodeVideo(const std::string& path, const std::set<uint32_t>& keptFrames = {});
