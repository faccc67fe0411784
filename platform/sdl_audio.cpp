// SDL2 back end of AudioOutput: open, queue what is made, unpause; queue the rest as it is made.
#include "platform/sdl_audio.h"

#include <SDL.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace {

// Sound libraries under SDL (alsa-lib above all) print to stderr when there
// is no sound card, and stderr is the show's terminal: while the device is
// looked for, stderr goes to /dev/null.
struct QuietStderr {
#ifndef _WIN32
    int saved = -1;
    QuietStderr()
    {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0)
            return;
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        if (saved >= 0)
            dup2(null, STDERR_FILENO);
        close(null);
    }
    ~QuietStderr()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
#endif
};

}  // namespace

namespace {

// Queues values from..end of the buffer as far as they are final; false when SDL refuses them.
bool queueFinal(SdlAudioOutput& output, uint32_t from, uint32_t end)
{
    const uint32_t upTo = output.finalEnd ? output.finalEnd(from, end) : end;
    if (upTo > from && SDL_QueueAudio(output.device, output.buffer + from, (upTo - from) * uint32_t(sizeof(int16_t))) != 0)
        return false;
    output.queuedEnd = upTo > from ? upTo : from;
    return true;
}

}  // namespace

bool SdlAudioOutput::play(const int16_t* samples, uint32_t sampleCount)
{
    return playStretch(samples, 0, sampleCount);
}

bool SdlAudioOutput::playStretch(const int16_t* samples, uint32_t first, uint32_t end)
{
    buffer = samples;
    stretchEnd = end;
    if (device != 0) {
        // The queue is emptied and filled anew, without the pause of opening the device again.
        SDL_ClearQueuedAudio(device);
        if (!queueFinal(*this, first, end)) {
            stop();
            return false;
        }
        return true;
    }
    stop();
    if (uint64_t(end - first) * sizeof(int16_t) > 0xFFFFFFFFu)
        return false;
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    audioStarted = true;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 4096;
    want.callback = nullptr;  // queued, not pulled
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0 || !queueFinal(*this, first, end)) {
        // The subsystem waits for stop(): letting go of it joins ALSA's
        // hot-plug thread, which sleeps in steps of 100 ms, and the show's
        // first frame would wait for that on a machine without a sound card.
        if (device != 0)
            SDL_CloseAudioDevice(device);
        device = 0;
        return false;
    }
    SDL_PauseAudioDevice(device, suspended || held ? 1 : 0);
    return true;
}

void SdlAudioOutput::feed()
{
    if (device != 0 && queuedEnd < stretchEnd && !queueFinal(*this, queuedEnd, stretchEnd))
        stop();
}

void SdlAudioOutput::stop()
{
    if (device != 0) {
        SDL_CloseAudioDevice(device);  // joins the device's thread: the buffer is free after this
        device = 0;
    }
    if (audioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted = false;
    }
}

void SdlAudioOutput::pause(bool paused)
{
    suspended = paused;
    if (device != 0)
        SDL_PauseAudioDevice(device, suspended || held ? 1 : 0);
}

void SdlAudioOutput::hold(bool viewerHolds)
{
    held = viewerHolds;
    if (device != 0)
        SDL_PauseAudioDevice(device, suspended || held ? 1 : 0);
}

uint32_t queuedAudioBytes(const SdlAudioOutput& output)
{
    return output.device != 0 ? SDL_GetQueuedAudioSize(output.device) : 0;
}

bool waitUntilDrained(const SdlAudioOutput& output, uint32_t timeoutMs)
{
    const uint64_t end = SDL_GetTicks64() + timeoutMs;
    while (queuedAudioBytes(output) > 0) {
        if (SDL_GetTicks64() >= end)
            return false;
        SDL_Delay(5);
    }
    return true;
}
