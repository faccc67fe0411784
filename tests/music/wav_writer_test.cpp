// The WAV file: its header byte by byte, its samples, what sox reads from
// it, and files that cannot be written.
#include "music/wav_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::filesystem::path scratchPath(const std::string& name)
{
    return std::filesystem::temp_directory_path() /
           (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + name);
}

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(WavWriter, HeaderByteByByte)
{
    // The shipped song: 16,969,678 values, 33,939,356 bytes of data.
    const std::array<uint8_t, 44> expected{
        'R', 'I', 'F', 'F', 0xC0, 0xDF, 0x05, 0x02,  // 36 + data bytes
        'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16, 0, 0, 0,                                 // format chunk size
        1, 0, 2, 0,                                  // PCM, 2 channels
        0x44, 0xAC, 0, 0,                            // 44,100 frames per second
        0x10, 0xB1, 0x02, 0,                         // 176,400 bytes per second
        4, 0, 16, 0,                                 // block alignment, bits
        'd', 'a', 't', 'a', 0x9C, 0xDF, 0x05, 0x02,  // data bytes
    };
    EXPECT_EQ(wavHeader(16969678), expected);
    EXPECT_THROW(wavHeader(0x7FFFFFFF), std::length_error);
}

TEST(WavWriter, SamplesFollowLittleEndian)
{
    const std::vector<int16_t> samples{0, 1, -1, 32767, -32768, 0x1234};
    const std::filesystem::path path = scratchPath("samples.wav");
    writeWav(path.string(), samples.data(), uint32_t(samples.size()));
    const std::vector<uint8_t> bytes = readFile(path);
    std::filesystem::remove(path);
    ASSERT_EQ(bytes.size(), 44u + 12);
    const auto header = wavHeader(6);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
    const std::vector<uint8_t> data(bytes.begin() + 44, bytes.end());
    EXPECT_EQ(data, (std::vector<uint8_t>{0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80, 0x34, 0x12}));
}

std::string run(const std::string& command)
{
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe))
            output += line;
        pclose(pipe);
    }
    return output;
}

TEST(WavWriter, SoxReadsTheFormatAndLength)
{
    if (std::system("command -v soxi >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "soxi (Debian package sox) is not installed";
    // One second and a bit, long enough to cross the writer's chunks.
    std::vector<int16_t> samples(2 * 44100 + 2 * 30000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i * 37);
    const std::filesystem::path path = scratchPath("sox.wav");
    writeWav(path.string(), samples.data(), uint32_t(samples.size()));
    const std::string file = "'" + path.string() + "'";
    EXPECT_EQ(run("soxi -r " + file), "44100\n");
    EXPECT_EQ(run("soxi -c " + file), "2\n");
    EXPECT_EQ(run("soxi -b " + file), "16\n");
    EXPECT_EQ(run("soxi -e " + file), "Signed Integer PCM\n");
    EXPECT_EQ(run("soxi -s " + file), "74100\n");
    // sox converts it back to raw values unchanged.
    const std::filesystem::path raw = scratchPath("sox.raw");
    run("sox " + file + " -t raw -e signed -b 16 -L '" + raw.string() + "' 2>&1");
    const std::vector<uint8_t> rawBytes = readFile(raw);
    const std::vector<uint8_t> wavBytes = readFile(path);
    EXPECT_EQ(rawBytes, std::vector<uint8_t>(wavBytes.begin() + 44, wavBytes.end()));
    std::filesystem::remove(path);
    std::filesystem::remove(raw);
}

TEST(WavWriter, UnwritableFileIsNamed)
{
    const int16_t samples[2] = {1, 2};
    const std::string paths[] = {"/nonexistent-folder/song.wav", scratchPath("").parent_path().string()};
    for (const std::string& path : paths) {
        try {
            writeWav(path, samples, 2);
            ADD_FAILURE() << "wrote " << path;
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("cannot write WAV file " + path + ": "), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos);
        }
    }
}

TEST(WavWriter, FailedWriteIsReported)
{
    // /dev/full accepts the open and fails the write: the error surfaces at
    // the flush on closing, and the device itself stays.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const int16_t samples[2] = {1, 2};
    EXPECT_THROW(writeWav("/dev/full", samples, 2), std::runtime_error);
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

}  // namespace
