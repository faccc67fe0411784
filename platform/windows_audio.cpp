// Wave output: open the mapper, hand over the whole buffer in one header.
#include "platform/windows_audio.h"

namespace {

constexpr WORD CHANNELS = 2;
constexpr DWORD FRAMES_PER_SECOND = 44100;
constexpr WORD BITS_PER_SAMPLE = 16;
constexpr WORD BLOCK_ALIGN = CHANNELS * BITS_PER_SAMPLE / 8;

}  // namespace

bool WindowsAudioOutput::play(const int16_t* samples, uint32_t sampleCount)
{
    stop();
    const uint64_t bytes = uint64_t(sampleCount) * sizeof(int16_t);
    if (samples == nullptr || bytes == 0 || bytes > 0xFFFFFFFFu)
        return false;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = CHANNELS;
    format.nSamplesPerSec = FRAMES_PER_SECOND;
    format.nAvgBytesPerSec = FRAMES_PER_SECOND * BLOCK_ALIGN;
    format.nBlockAlign = BLOCK_ALIGN;
    format.wBitsPerSample = BITS_PER_SAMPLE;
    format.cbSize = 0;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        device = nullptr;
        return false;
    }
    header = WAVEHDR{};
    // The device only reads the samples; the header's data pointer is not const.
    header.lpData = reinterpret_cast<LPSTR>(const_cast<int16_t*>(samples));
    header.dwBufferLength = DWORD(bytes);
    headerPrepared = waveOutPrepareHeader(device, &header, sizeof header) == MMSYSERR_NOERROR;
    if (held)
        waveOutPause(device);
    if (!headerPrepared || waveOutWrite(device, &header, sizeof header) != MMSYSERR_NOERROR) {
        stop();
        return false;
    }
    return true;
}

void WindowsAudioOutput::stop()
{
    if (device == nullptr)
        return;
    // Reset returns the header to the application marked done; only then may
    // it be unprepared, and only after the close is the buffer free.
    waveOutReset(device);
    if (headerPrepared)
        waveOutUnprepareHeader(device, &header, sizeof header);
    headerPrepared = false;
    waveOutClose(device);
    device = nullptr;
    header = WAVEHDR{};
}

void WindowsAudioOutput::hold(bool viewerHolds)
{
    held = viewerHolds;
    if (device == nullptr)
        return;
    if (held)
        waveOutPause(device);
    else
        waveOutRestart(device);
}

bool waveBufferDone(const WindowsAudioOutput& output)
{
    if (output.device == nullptr)
        return false;
    // The device's thread sets the flag: read it afresh every time.
    const volatile DWORD& flags = output.header.dwFlags;
    return (flags & WHDR_DONE) != 0;
}
