// The video files the show can be written to, told apart by their extension,
// and what each carries.
#pragma once

#include <cstdint>
#include <string>

enum class VideoFormat {
    Mp4,   // H.264 and AAC, 4:2:0: plays in browsers and on phones
    WebM,  // VP9 and Opus
    Mkv,   // FFV1 in RGB and FLAC: the exact pictures and samples
    Gif,   // a palette per frame, no sound
};

constexpr const char* VIDEO_EXTENSIONS_TEXT = ".mp4 (H.264 and AAC), .webm (VP9 and Opus), "
                                              ".mkv (lossless FFV1 and FLAC) or .gif";

// False when the path ends in none of the extensions (any letter case).
bool videoFormatOf(const std::string& path, VideoFormat& format);

bool videoHasSound(VideoFormat format);

// Whether the picture's sides must be even (the 4:2:0 formats halve the colour).
bool videoNeedsEvenSides(VideoFormat format);
