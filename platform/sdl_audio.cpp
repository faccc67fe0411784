// SDL2 back end of AudioOutput: open, queue in one call, unpause.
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

bool SdlAudioOutput::play(const int16_t* samples, uint32_t sampleCount)
{
    stop();
    const uint64_t bytes = uint64_t(sampleCount) * sizeof(int16_t);
    if (bytes > 0xFFFFFFFFu)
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
    if (device != 0 && waitForSamples)
        waitForSamples();  // the queue takes a copy of them all
    if (device == 0 || SDL_QueueAudio(device, samples, uint32_t(bytes)) != 0) {
        // The subsystem waits for stop(): letting go of it joins ALSA's
        // hot-plug thread, which sleeps in steps of 100 ms, and the show's
        // first frame would wait for that on a machine without a sound card.
        if (device != 0)
            SDL_CloseAudioDevice(device);
        device = 0;
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

bool SdlAudioOutput::playStretch(const int16_t* samples, uint32_t first, uint32_t end)
{
    if (device == 0)
        return play(samples + first, end - first);
    SDL_ClearQueuedAudio(device);
    if (SDL_QueueAudio(device, samples + first, (end - first) * uint32_t(sizeof(int16_t))) != 0) {
        stop();
        return false;
    }
    return true;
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
    if (device != 0)
        SDL_PauseAudioDevice(device, paused ? 1 : 0);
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
