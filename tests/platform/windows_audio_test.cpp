// Wave output on the wave mapper. Under Wine the device is ALSA's null
// device, which takes the samples faster than a sound card would play them;
// the last test needs a machine without any device (Wine with its sound
// drivers off).
#include "platform/windows_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "music/playback.h"
#include "music/song.h"

namespace {

// A 440 Hz tone, the same on both channels.
std::vector<int16_t> tone(double seconds)
{
    std::vector<int16_t> samples(size_t(seconds * 44100) * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(8000 * std::sin(double(i / 2) * 2 * 3.14159265358979 * 440 / 44100));
    return samples;
}

bool waitUntilDone(const WindowsAudioOutput& output, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!waveBufferDone(output)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void expectClosed(const WindowsAudioOutput& output)
{
    EXPECT_EQ(output.device, nullptr);
    EXPECT_FALSE(output.headerPrepared);
    EXPECT_EQ(output.header.lpData, nullptr);
    EXPECT_EQ(output.header.dwFlags, 0u);
}

// The viewer's pause: a buffer handed over while held waits, a playing one
// stops where it is, and both go on after the hold.
TEST(WindowsAudioOutput, HeldPlaysNothingUntilLetGo)
{
    ASSERT_GT(waveOutGetNumDevs(), 0u) << "no wave output device";
    std::vector<int16_t> samples = tone(0.5);
    WindowsAudioOutput output;
    output.hold(true);
    ASSERT_TRUE(output.play(samples.data(), uint32_t(samples.size())));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_FALSE(waveBufferDone(output)) << "the held buffer played";
    output.hold(false);
    output.pause(true);  // a suspension of the program, and its end, in between
    output.pause(false);
    EXPECT_TRUE(waitUntilDone(output, std::chrono::seconds(20)));
    output.stop();
}

TEST(WindowsAudioOutput, PlaysTheWholeBufferThenLetsGoOfIt)
{
    ASSERT_GT(waveOutGetNumDevs(), 0u) << "no wave output device";
    std::vector<int16_t> samples = tone(0.5);
    WindowsAudioOutput output;
    ASSERT_TRUE(output.play(samples.data(), uint32_t(samples.size())));
    EXPECT_NE(output.device, nullptr);
    EXPECT_TRUE(output.headerPrepared);
    EXPECT_EQ(output.header.lpData, reinterpret_cast<char*>(samples.data()));
    EXPECT_EQ(output.header.dwBufferLength, samples.size() * 2);
    EXPECT_TRUE(output.header.dwFlags & WHDR_PREPARED);

    ASSERT_TRUE(waitUntilDone(output, std::chrono::seconds(20)));
    output.stop();
    expectClosed(output);
    output.stop();  // idempotent
}

TEST(WindowsAudioOutput, StopEndsPlaybackAtOnceAndTheOutputPlaysAgain)
{
    ASSERT_GT(waveOutGetNumDevs(), 0u) << "no wave output device";
    WindowsAudioOutput output;
    {
        std::vector<int16_t> long_ = tone(30);
        ASSERT_TRUE(output.play(long_.data(), uint32_t(long_.size())));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(waveBufferDone(output)) << "30 s of sound are still playing";
        const HWAVEOUT device = output.device;
        const auto start = std::chrono::steady_clock::now();
        output.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        expectClosed(output);
        EXPECT_EQ(waveOutClose(device), MMSYSERR_INVALHANDLE) << "the device was left open";
    }  // the samples go: the device has let go of them

    std::vector<int16_t> samples = tone(0.1);
    ASSERT_TRUE(output.play(samples.data(), uint32_t(samples.size())));
    // play() on a playing output starts over with the new buffer.
    std::vector<int16_t> other = tone(0.1);
    ASSERT_TRUE(output.play(other.data(), uint32_t(other.size())));
    EXPECT_EQ(output.header.lpData, reinterpret_cast<char*>(other.data()));
    EXPECT_TRUE(waitUntilDone(output, std::chrono::seconds(20)));
}

TEST(WindowsAudioOutput, NothingToPlayOpensNoDevice)
{
    int16_t samples[4] = {1, 2, 3, 4};
    WindowsAudioOutput output;
    EXPECT_FALSE(output.play(nullptr, 4));
    expectClosed(output);
    EXPECT_FALSE(output.play(samples, 0));
    expectClosed(output);
    EXPECT_FALSE(waveBufferDone(output));
}

// Run with no sound device: Wine's sound drivers switched off.
TEST(WindowsAudioOutput, DISABLED_NoSoundDeviceMeansASilentShow)
{
    ASSERT_EQ(waveOutGetNumDevs(), 0u) << "this test needs a machine without wave output devices";
    std::vector<int16_t> samples = tone(0.1);
    Song song;
    song.pcm = SongSamples(new int16_t[samples.size()]);
    std::copy(samples.begin(), samples.end(), song.pcm.get());
    song.sampleCount = int32_t(samples.size());
    WindowsAudioOutput output;
    EXPECT_FALSE(startPlayback(song, output));
    expectClosed(output);
    EXPECT_FALSE(waveBufferDone(output));
}

}  // namespace
