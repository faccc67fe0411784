/*
 * Passes pictures and sound from the calling thread to a worker that drives the VideoEncoder,
 * through a ring of three slots allocated once. add() fills the slot behind the last queued one,
 * and work() counts a slot out only after encoding it, so a slot being read is not refilled. One
 * mutex guards the counts, the stop flag and the failure; one condition variable announces their
 * changes.
 */
#include "video/encoding_thread.h"

#include <algorithm>
#include <cstring>

#include "platform/floating_point_mode.h"
#include "platform/thread_start.h"
#include "video/video_encoder.h"

namespace {

// Enough to even out a slow frame of either side; more only holds memory.
constexpr size_t QUEUE_FRAMES = 3;

}  // namespace

EncodingThread::EncodingThread(VideoEncoder& encoder, size_t pictureBytes) : encoder_(encoder)
{
    slots_.resize(QUEUE_FRAMES);
    for (Frame& frame : slots_)
        frame.rgb.resize(pictureBytes);
    // The mode is switched before the start so that the new thread takes it over; the creator's
    // own is put back afterwards.
    const FloatingPointControl creators = readFloatingPointControl();
    setDefaultFloatingPointMode();
    thread_ = startThread([this] { work(); });
    writeFloatingPointControl(creators);
}

EncodingThread::~EncodingThread()
{
    stop();
}

void EncodingThread::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // finish() has already joined when the destructor calls this again, hence the test.
    if (thread_.joinable())
        thread_.join();
}

void EncodingThread::rethrowFailure()
{
    if (failure_)
        std::rethrow_exception(failure_);
}

void EncodingThread::add(const uint8_t* rgb, const int16_t* sound, uint32_t soundFrames, uint32_t silentFrames)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A failed worker frees no more slots, so the failure must end this wait too.
    changed_.wait(lock, [this] { return queued_ < slots_.size() || failure_; });
    rethrowFailure();
    // With next_ 2 and queued_ 2 the free slot is (2 + 2) % 3 = 1.
    Frame& frame = slots_[(next_ + queued_) % slots_.size()];
    // The slot is the queue's alone until it is counted in.
    lock.unlock();
    std::memcpy(frame.rgb.data(), rgb, frame.rgb.size());
    frame.sound = sound;
    frame.soundFrames = soundFrames;
    frame.silentFrames = silentFrames;
    lock.lock();
    queued_ += 1;
    changed_.notify_all();
}

void EncodingThread::finish()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return queued_ == 0 || failure_; });
    }
    stop();
    rethrowFailure();
}

void EncodingThread::work()
{
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return queued_ > 0 || stopping_; });
        // Stopping wins over queued frames, which is why finish() waits for an empty queue first.
        if (stopping_)
            return;
        Frame& frame = slots_[next_];
        lock.unlock();
        try {
            encoder_.addPicture(frame.rgb.data());
            encoder_.addSound(frame.sound, frame.soundFrames);
            if (frame.silentFrames > 0) {
                if (silence_.size() < size_t(frame.silentFrames) * 2)
                    silence_.resize(size_t(frame.silentFrames) * 2, 0);
                encoder_.addSound(silence_.data(), frame.silentFrames);
            }
        } catch (...) {
            lock.lock();
            failure_ = std::current_exception();
            changed_.notify_all();
            return;
        }
        lock.lock();
        next_ = (next_ + 1) % slots_.size();
        queued_ -= 1;
        changed_.notify_all();
    }
}
