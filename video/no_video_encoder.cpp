// The encoder of builds without FFmpeg's libraries.
#include <stdexcept>

#include "video/video_encoder.h"

// Empty, but it must be complete where the destructor deletes it.
struct VideoEncoder::Parts {};

bool videoOutputBuilt()
{
    return false;
}

VideoEncoder::VideoEncoder(const VideoSettings&)
{
    throw std::runtime_error("this build has no video output (it was made without FFmpeg's libraries)");
}

VideoEncoder::~VideoEncoder() = default;
// The constructor always throws, so no encoder exists to call these on.
void VideoEncoder::addPicture(const uint8_t*) {}
void VideoEncoder::addSound(const int16_t*, uint32_t) {}
void VideoEncoder::finish() {}
