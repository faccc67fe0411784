// Encodes pictures and the song into a video file with FFmpeg's libraries.
// Builds without them (the Windows, aarch64 and web builds) have an encoder
// that refuses to open, saying so in one line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "video/video_format.h"

constexpr uint32_t VIDEO_SOUND_RATE = 44100;  // of the samples handed in

struct VideoSettings {
    std::string path;  // written as it is: the caller renames it when done
    std::string name;  // the file messages name; the path when empty
    VideoFormat format = VideoFormat::Mkv;
    uint32_t width = 0, height = 0;  // pixels; even where videoNeedsEvenSides
    uint32_t framesPerSecond = 60;
    // For a GIF: every colour the pictures can show (0xRRGGBB), when they
    // are at most 256; none: any colour, rounded to a fixed grid.
    std::vector<uint32_t> gifColours;
};

// Whether this build can write video at all.
bool videoOutputBuilt();

class VideoEncoder {
public:
    // Creates the file. Throws std::runtime_error with a one-line message
    // when it cannot be created or the codecs cannot be had.
    explicit VideoEncoder(const VideoSettings& settings);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // The next picture, width x height RGB bytes row by row; it is shown
    // for one frame.
    void addPicture(const uint8_t* rgb);
    // The next stereo frames of 16-bit samples at 44.1 kHz, left and right
    // interleaved; ignored by formats without sound.
    void addSound(const int16_t* samples, uint32_t frames);
    // Encodes what is held back and completes the file; throws as the
    // constructor does, a full disk among it.
    void finish();

    struct Parts;

private:
    std::unique_ptr<Parts> parts_;
};
