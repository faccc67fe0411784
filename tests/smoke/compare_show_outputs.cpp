// Compares what two builds of shadeshow wrote (--snapshot pictures, a --wav
// song) and says how far they differ: cells and render pixels of each
// picture, samples of the song. Usage: compare_show_outputs DIR_A DIR_B FILE...
// Exit status 1 when a file is missing or the two differ in size or header,
// or when the differences pass the limits given by --max-cells=PERCENT and
// --max-sample-difference=N; otherwise 0.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

// A cell of the snapshot pictures, and a render pixel scaled up, is a block of 8 x 16 pixels.
constexpr int BLOCK_WIDTH = 8;
constexpr int BLOCK_HEIGHT = 16;
// Bytes ahead of the first sample. compareSongs requires them to be identical in both files and
// reads samples from this offset on.
constexpr size_t WAV_HEADER_BYTES = 44;
constexpr double FRAMES_PER_SECOND = 44100.0;

// Inclusive limits. The defaults let every difference through: 100 percent of the blocks, and
// 65535, the widest gap between 16-bit samples (32767 - -32768). Size and header mismatches fail
// regardless.
struct Limits {
    double maxCellPercent = 100.0;
    long maxSampleDifference = 65535;
};

// Three bytes per pixel, row after row without padding.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool loadPicture(const std::string& path, Picture& picture)
{
    int channels = 0;
    // The final 3 asks for RGB whatever the file stores; channels receives the file's own count
    // and goes unused.
    unsigned char* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    if (pixels == nullptr)
        return false;
    // The pixels are copied so that stb's buffer can be freed at once. Widening to size_t before
    // multiplying keeps the product out of int range limits.
    picture.rgb.assign(pixels, pixels + size_t(picture.width) * size_t(picture.height) * 3);
    stbi_image_free(pixels);
    return true;
}

// Blocks whose pixels differ anywhere, and the largest channel difference.
bool comparePictures(const std::string& name, const std::string& a, const std::string& b, const Limits& limits)
{
    Picture first, second;
    if (!loadPicture(a, first) || !loadPicture(b, second)) {
        std::printf("%s: cannot read both pictures\n", name.c_str());
        return false;
    }
    // Dimensions must also be whole blocks, or the divisions below would drop the remainder: a
    // width of 805 would give 100 columns and leave 5 pixels uncompared.
    if (first.width != second.width || first.height != second.height || first.width % BLOCK_WIDTH != 0 ||
        first.height % BLOCK_HEIGHT != 0) {
        std::printf("%s: sizes differ (%d x %d, %d x %d)\n", name.c_str(), first.width, first.height, second.width,
                    second.height);
        return false;
    }
    const int columns = first.width / BLOCK_WIDTH;
    const int rows = first.height / BLOCK_HEIGHT;
    int differing = 0;
    int largest = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            bool differs = false;
            for (int y = row * BLOCK_HEIGHT; y < (row + 1) * BLOCK_HEIGHT; ++y) {
                // x counts bytes, not pixels, hence the factor 3: column 1 covers bytes 24 to 47
                // of its row.
                for (int x = column * BLOCK_WIDTH * 3; x < (column + 1) * BLOCK_WIDTH * 3; ++x) {
                    const size_t i = size_t(y) * size_t(first.width) * 3 + size_t(x);
                    const int difference = std::abs(int(first.rgb[i]) - int(second.rgb[i]));
                    // The loop doesn't stop at the first difference, because largest needs every
                    // channel of the picture.
                    differs = differs || difference != 0;
                    largest = std::max(largest, difference);
                }
            }
            differing += differs;
        }
    }
    const int blocks = columns * rows;
    // One differing byte makes the whole block count: 5 such blocks of 2000 give 0.25 percent.
    const double percent = 100.0 * differing / blocks;
    std::printf("%s: %d of %d %s differ (%.2f %%), largest channel difference %d\n", name.c_str(), differing, blocks,
                name.rfind("render", 0) == 0 ? "render pixels" : "cells", percent, largest);
    return percent <= limits.maxCellPercent;
}

// ok tells whether the file opened; when it didn't, the result is empty. That lets the caller tell
// a missing file from an empty one.
std::vector<char> readBytes(const std::string& path, bool& ok)
{
    std::ifstream file(path, std::ios::binary);
    ok = bool(file);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// 16-bit samples that differ, by how much at most, and where the first one is.
bool compareSongs(const std::string& name, const std::string& a, const std::string& b, const Limits& limits)
{
    bool readA = false, readB = false;
    const std::vector<char> first = readBytes(a, readA);
    const std::vector<char> second = readBytes(b, readB);
    // The order matters: std::equal reads 44 bytes from both vectors, which is valid only once the
    // sizes are known to match and reach that far.
    if (!readA || !readB || first.size() != second.size() || first.size() < WAV_HEADER_BYTES ||
        !std::equal(first.begin(), first.begin() + WAV_HEADER_BYTES, second.begin())) {
        std::printf("%s: missing, or sizes or headers differ (%zu and %zu bytes)\n", name.c_str(), first.size(),
                    second.size());
        return false;
    }
    const size_t count = (first.size() - WAV_HEADER_BYTES) / 2;
    size_t differing = 0;
    // Starts one past the last index, so the first difference found replaces it through std::min.
    size_t firstDifference = count;
    long largest = 0;
    for (size_t i = 0; i < count; ++i) {
        int16_t x, y;
        // Copying the bytes avoids reading an int16_t through a char pointer. The samples are
        // taken in the host's byte order.
        std::memcpy(&x, first.data() + WAV_HEADER_BYTES + 2 * i, 2);
        std::memcpy(&y, second.data() + WAV_HEADER_BYTES + 2 * i, 2);
        // Widened before subtracting, since a difference can reach 65535 and wouldn't fit 16 bits.
        const long difference = std::labs(long(x) - long(y));
        if (difference != 0) {
            ++differing;
            firstDifference = std::min(firstDifference, i);
            largest = std::max(largest, difference);
        }
    }
    std::printf("%s: %zu of %zu samples differ (%.4f %%), largest difference %ld", name.c_str(), differing, count,
                count ? 100.0 * double(differing) / double(count) : 0.0, largest);
    // Two samples, one per channel, make a frame, so the index is halved before dividing by the
    // rate: sample 88201 lies in frame 44100, at 1.000 s.
    if (differing > 0)
        std::printf(", first at %.3f s", double(firstDifference / 2) / FRAMES_PER_SECOND);
    std::printf("\n");
    return largest <= limits.maxSampleDifference;
}

// The length test comes first because the unsigned subtraction would wrap around for a text
// shorter than the suffix.
bool endsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Limits limits;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // rfind with position 0 tests for a prefix, and 12 and 24 are the lengths of the two
        // prefixes. Options may stand anywhere among the arguments. A value that isn't a number
        // reads as 0, the strictest limit.
        if (argument.rfind("--max-cells=", 0) == 0)
            limits.maxCellPercent = std::atof(argument.c_str() + 12);
        else if (argument.rfind("--max-sample-difference=", 0) == 0)
            limits.maxSampleDifference = std::atol(argument.c_str() + 24);
        else
            arguments.push_back(argument);
    }
    // Two directories and at least one file are needed. Status 2 keeps wrong usage apart from a
    // failed comparison, which gives 1.
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: compare_show_outputs [--max-cells=PERCENT] [--max-sample-difference=N] "
                             "DIR_A DIR_B FILE...\n");
        return 2;
    }
    bool within = true;
    for (size_t i = 2; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        const std::string a = arguments[0] + "/" + name;
        const std::string b = arguments[1] + "/" + name;
        // The comparison stands before && within so that it runs even after an earlier failure;
        // the other way round, later files would go unreported.
        if (endsWith(name, ".png"))
            within = comparePictures(name, a, b, limits) && within;
        else if (endsWith(name, ".wav"))
            within = compareSongs(name, a, b, limits) && within;
        else {
            std::printf("%s: neither a picture nor a song\n", name.c_str());
            within = false;
        }
    }
    return within ? 0 : 1;
}
