// Starting playback: what reaches the output, and SDL's disk driver playing
// a synthesised song byte for byte.
#include "music/playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "music/synthesiser.h"
#include "platform/sdl_audio.h"
#include "song_fixture.h"

namespace {

struct RecordingOutput : AudioOutput {
    bool accept = true;
    int plays = 0;
    const int16_t* samples = nullptr;
    uint32_t sampleCount = 0;
    bool play(const int16_t* s, uint32_t count) override
    {
        ++plays;
        samples = s;
        sampleCount = count;
        return accept;
    }
    void stop() override {}
};

TEST(StartPlayback, HandsTheWholeBufferOver)
{
    Song song;
    song.pcm = SongSamples(new int16_t[6]{});
    song.sampleCount = 6;
    RecordingOutput output;
    EXPECT_TRUE(startPlayback(song, output));
    EXPECT_EQ(output.samples, song.pcm.get());
    EXPECT_EQ(output.sampleCount, 6u);

    output.accept = false;  // a device that cannot be opened
    EXPECT_FALSE(startPlayback(song, output));
}

TEST(StartPlayback, WithoutPcmNothingIsPlayed)
{
    Song song;
    RecordingOutput output;
    EXPECT_FALSE(startPlayback(song, output));
    EXPECT_EQ(output.plays, 0);
}

// A song of about three seconds with sound from its first to its last frame.
std::unique_ptr<int16_t[]> threeSeconds(Song& song)
{
    std::vector<NoteSpec> notes;
    const char* letters = "cdefgahc";
    for (int n = 0; n < 24; ++n)
        notes.push_back({0, uint8_t(letters[n % 8]), uint8_t(n % 3), 8});
    loadSpec(SongSpec{1000.0f, {trackOf({{1.0f, 16, 30}, {2.0f, 0, 20}}, notes, 40, 10, 60, 100)}}, song);
    return std::unique_ptr<int16_t[]>(synthesiseSong(song));
}

// SDL's disk driver in place of a sound device: what the device is given
// lands in a file, which played() reads back once the output has stopped.
class DiskAudio {
public:
    DiskAudio(const char* name, const char* delayMs)
        : file_(std::filesystem::temp_directory_path() /
                (std::string("shadeshow_") + name + "_" + std::to_string(::getpid()) + ".raw"))
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", delayMs, 1);
    }
    ~DiskAudio()
    {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        std::error_code error;
        std::filesystem::remove(file_, error);
    }
    uintmax_t bytesWritten() const
    {
        std::error_code error;
        return std::filesystem::file_size(file_, error);
    }
    std::vector<uint8_t> played() const
    {
        std::ifstream in(file_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    std::filesystem::path file_;
};

TEST(SdlAudioOutput, DiskDriverPlaysTheBufferByteForByte)
{
    const DiskAudio disk("disk_audio", "1");

    Song song;
    song.pcm = SongSamples(threeSeconds(song).release());
    const int16_t* pcm = song.pcm;
    {
        SdlAudioOutput output;
        ASSERT_TRUE(startPlayback(song, output)) << "the disk driver did not open";
        EXPECT_TRUE(waitUntilDrained(output, 60000));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last chunk is being written
        output.stop();
        EXPECT_EQ(queuedAudioBytes(output), 0u);
    }
    const std::vector<uint8_t> played = disk.played();
    const uint8_t* expected = reinterpret_cast<const uint8_t*>(pcm);
    const size_t size = size_t(song.sampleCount) * 2;
    ASSERT_GT(size, 44100u * 4 * 2);
    ASSERT_NE(expected[0] | expected[1], 0) << "the song should sound from its first value";

    // Silence while the device was paused, the song, then silence again.
    const size_t lead = size_t(std::find_if(played.begin(), played.end(), [](uint8_t b) { return b != 0; }) -
                               played.begin());
    ASSERT_GE(played.size(), lead + size);
    EXPECT_EQ(lead % 4, 0u) << "the song starts on a frame";
    EXPECT_TRUE(std::equal(expected, expected + size, played.begin() + long(lead)));
    EXPECT_TRUE(std::all_of(played.begin() + long(lead + size), played.end(), [](uint8_t b) { return b == 0; }));
}

// The viewer pauses: nothing of the song reaches the device while it is held
// (a Ctrl-Z suspension and its end meanwhile change nothing), and after it
// the very next sample follows.
TEST(SdlAudioOutput, DiskDriverHeldGoesOnWithTheNextSample)
{
    const DiskAudio disk("held_audio", "20");

    Song song;
    song.pcm = SongSamples(threeSeconds(song).release());
    const int16_t* pcm = song.pcm;
    constexpr uintmax_t HELD_CHUNKS = 4;  // of silence the device writes while held: 4096 frames each
    {
        SdlAudioOutput output;
        ASSERT_TRUE(startPlayback(song, output)) << "the disk driver did not open";
        // Held once some of the song has gone out, wherever that is.
        while (queuedAudioBytes(output) + 4 * 44100 > uint32_t(song.sampleCount) * 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        output.hold(true);
        const uint32_t queuedWhenHeld = queuedAudioBytes(output);
        const uintmax_t sizeWhenHeld = disk.bytesWritten();
        output.pause(true);
        output.pause(false);
        while (disk.bytesWritten() < sizeWhenHeld + (HELD_CHUNKS + 1) * 4096 * 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(queuedAudioBytes(output), queuedWhenHeld) << "the device took samples while held";
        output.hold(false);
        EXPECT_TRUE(waitUntilDrained(output, 60000));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last chunk is being written
        output.stop();
    }
    const std::vector<uint8_t> played = disk.played();
    const uint8_t* expected = reinterpret_cast<const uint8_t*>(pcm);
    const size_t size = size_t(song.sampleCount) * 2;
    auto sounding = [](uint8_t b) { return b != 0; };
    const auto start = std::find_if(played.begin(), played.end(), sounding);
    // The song up to where it was held, the device's silence, then the rest of the song.
    const auto held = std::mismatch(start, played.end(), expected, expected + size);
    const size_t playedBefore = size_t(held.second - expected);
    ASSERT_LT(playedBefore, size) << "the song never stopped";
    const auto resumed = std::find_if(held.first, played.end(), sounding);
    const size_t silentBytes = size_t(resumed - held.first);
    const uint8_t* next = std::find_if(held.second, expected + size, sounding);
    const size_t songSilence = size_t(next - held.second);
    EXPECT_GE(silentBytes - songSilence, HELD_CHUNKS * 4096 * 4) << "held for less than the silence written";
    EXPECT_EQ((silentBytes - songSilence) % 4, 0u) << "held between frames";
    ASSERT_GE(size_t(played.end() - resumed), size_t(expected + size - next));
    EXPECT_TRUE(std::equal(next, expected + size, resumed)) << "the song did not go on with its next sample";
}

// A song still in the making: the output copies only what is final when it
// starts, then what feed() finds made since. The values not yet made hold
// noise, which must never reach the device.
TEST(SdlAudioOutput, DiskDriverPlaysASongFedAsItIsMade)
{
    // As fast as the song plays (4,096 frames in 93 ms): the second made
    // first leaves the feeding below a second to spare at any moment.
    const DiskAudio disk("fed_audio", "93");

    Song song;
    const std::unique_ptr<int16_t[]> whole = threeSeconds(song);
    const uint32_t count = uint32_t(song.sampleCount);
    song.pcm = SongSamples(new int16_t[count]);
    int16_t* buffer = song.pcm;
    std::fill(buffer, buffer + count, int16_t(0x5555));
    constexpr uint32_t STEP = 22050;  // a quarter of a second of values
    uint32_t made = 0;
    auto make = [&](uint32_t upTo) {
        upTo = std::min(upTo, count);
        std::copy(whole.get() + made, whole.get() + upTo, buffer + made);
        made = upTo;
    };
    make(4 * STEP);
    {
        SdlAudioOutput output;
        output.finalEnd = [&made](uint32_t first, uint32_t end) { return std::max(first, std::min(made, end)); };
        ASSERT_TRUE(startPlayback(song, output)) << "the disk driver did not open";
        while (made < count) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            make(made + STEP);
            output.feed();
        }
        EXPECT_TRUE(waitUntilDrained(output, 60000));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last chunk is being written
        output.stop();
    }
    const std::vector<uint8_t> played = disk.played();
    const uint8_t* expected = reinterpret_cast<const uint8_t*>(whole.get());
    const size_t size = size_t(count) * 2;
    const size_t lead = size_t(std::find_if(played.begin(), played.end(), [](uint8_t b) { return b != 0; }) -
                               played.begin());
    ASSERT_GE(played.size(), lead + size);
    EXPECT_TRUE(std::equal(expected, expected + size, played.begin() + long(lead))) << "a gap, or unmade values";
    EXPECT_TRUE(std::all_of(played.begin() + long(lead + size), played.end(), [](uint8_t b) { return b == 0; }));
}

TEST(SdlAudioOutput, MissingDeviceFailsSilently)
{
    // An unknown driver, and ALSA asked for a device that does not exist
    // (alsa-lib itself would print its complaint to stderr).
    const std::pair<const char*, const char*> missing[] = {{"no-such-driver", nullptr},
                                                           {"alsa", "shadeshow-no-such-device"}};
    for (auto [driver, device] : missing) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        if (device != nullptr)
            setenv("AUDIODEV", device, 1);
        int16_t pcm[4] = {1, 2, 3, 4};
        SdlAudioOutput output;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const bool played = output.play(pcm, 4);
        std::fprintf(stderr, "after");  // stderr is back once play returns
        const std::string printed =
            ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("AUDIODEV");
        EXPECT_FALSE(played) << driver;
        EXPECT_EQ(printed, "after") << driver;
        EXPECT_EQ(output.device, 0u);
        output.stop();  // releases SDL's audio, harmless when nothing plays
        EXPECT_FALSE(output.audioStarted);
    }
}

}  // namespace
