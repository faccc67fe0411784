// Encodes on a thread of its own, so that the next picture is made while
// the last one is encoded: a few frames wait in a queue of fixed size.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

class VideoEncoder;

class EncodingThread {
public:
    // Starts the thread in the default floating-point mode, as the encoders
    // and the song's resampling expect. pictureBytes: of one RGB picture.
    EncodingThread(VideoEncoder& encoder, size_t pictureBytes);
    // Stops without encoding what waits: after a failure or an interrupt.
    ~EncodingThread();
    EncodingThread(const EncodingThread&) = delete;
    EncodingThread& operator=(const EncodingThread&) = delete;

    // Queues a picture (copied) and the sound of its frame: soundFrames
    // stereo frames from sound, which must stay as they are until finish(),
    // then silentFrames of silence. Waits while the queue is full; throws
    // what the encoder threw.
    void add(const uint8_t* rgb, const int16_t* sound, uint32_t soundFrames, uint32_t silentFrames);
    // Encodes everything queued and ends the thread; throws as add() does.
    void finish();

private:
    struct Frame {
        std::vector<uint8_t> rgb;
        const int16_t* sound = nullptr;
        uint32_t soundFrames = 0;
        uint32_t silentFrames = 0;
    };

    void work();
    void stop();
    void rethrowFailure();

    VideoEncoder& encoder_;
    std::vector<Frame> slots_;  // a ring: next_ is the oldest queued
    std::vector<int16_t> silence_;
    size_t next_ = 0;
    size_t queued_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};
