// The glow gather as plain loops for the compiler to vectorise. Compiled with
// wider instruction sets too, so this file uses no inline function or
// template from a header: the linker keeps one copy of such a function for
// the whole program and might keep the wider one.
#include "post/glow_kernel.h"

namespace SHADESHOW_VECTOR_NAMESPACE {
namespace {

// Offsets added per sweep of a row: fewer loads and stores of the row's sums.
constexpr int32_t GROUP = GLOW_GROUP;

// From this many pixels on a lit stretch is gathered: a spread term costs
// about three gathered ones, and a gather sweep of a stretch adds GROUP - 1
// terms of zeros at its ends.
constexpr int32_t GATHERED_RUN = 3;

int32_t atLeast(int32_t low, int32_t value) { return value < low ? low : value; }
int32_t atMost(int32_t high, int32_t value) { return value > high ? high : value; }

// The terms of OFFSETS neighbouring offsets of one window row for a whole
// destination row. Every pixel takes one multiply and one add per offset, in
// window order, starting from 0, so sweeping the row this way adds in the
// same order as a pixel-by-pixel gather; the row stays in the nearest cache
// while the window passes over it.
template <int OFFSETS>
void addWeighted(float* __restrict row, const float* __restrict in, const float* __restrict weights, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        for (int k = 0; k < 4; ++k) {
            float sum = row[4 * x + k];
            for (int o = 0; o < OFFSETS; ++o)
                sum += weights[4 * o + k] * in[4 * (x + o) + k];
            row[4 * x + k] = sum;
        }
    }
}

// Adds colour times the weights of one window row to the destination pixels
// first ... last of one row; weights[0] belongs to pixel first. Channel 3
// gains 0 * 0.
void spreadWeighted(float* __restrict row, const float* __restrict weights, const float* colour, int32_t first,
                    int32_t last)
{
    const float add[4] = {colour[0], colour[1], colour[2], 0.0f};
    for (int32_t x = first; x <= last; ++x)
        for (int k = 0; k < 4; ++k)
            row[4 * x + k] += weights[4 * (x - first) + k] * add[k];
}

// The terms of one window row that read the padded pixels first ... last, for
// a destination row: by offset for every destination pixel that reads the
// stretch, GROUP offsets per sweep, in window order. A sweep's other terms
// read pixels outside every stretch and add zeros.
void gatherRun(float* __restrict row, const float* __restrict in, const float* __restrict weights, int32_t first,
               int32_t last, int32_t width, int32_t windowWidth)
{
    int32_t o = 0;
    for (; o + GROUP <= windowWidth; o += GROUP) {
        const int32_t x0 = atLeast(0, first - o - (GROUP - 1)), x1 = atMost(width - 1, last - o);
        if (x0 <= x1)
            addWeighted<GROUP>(row + 4 * x0, in + 4 * (x0 + o), weights + 4 * o, x1 - x0 + 1);
    }
    for (; o < windowWidth; ++o) {
        const int32_t x0 = atLeast(0, first - o), x1 = atMost(width - 1, last - o);
        if (x0 <= x1)
            addWeighted<1>(row + 4 * x0, in + 4 * (x0 + o), weights + 4 * o, x1 - x0 + 1);
    }
}

// The same terms spread from each lit pixel of the stretch in turn: every
// destination pixel still takes them by rising offset. Offset o weighs as
// 2a - o, so the window row is read forwards from the first pixel's weight.
void spreadRun(float* __restrict row, const float* __restrict in, const float* __restrict weights, int32_t first,
               int32_t last, int32_t width, int32_t a)
{
    for (int32_t c = first; c <= last; ++c) {
        const float* colour = in + 4 * c;
        if (colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f)
            continue;
        const int32_t x0 = atLeast(0, c - 2 * a), x1 = atMost(width - 1, c);
        spreadWeighted(row, weights + 4 * (2 * a - c + x0), colour, x0, x1);
    }
}

}  // namespace

void gatherGlowRuns(const GlowGather& job)
{
    const int64_t rowFloats = int64_t(job.width) * 4;
    const int32_t windowWidth = 2 * job.a + 1;
    for (int32_t y = job.firstRow; y < job.endRow; ++y) {
        float* row = job.destination + y * rowFloats;
        for (int64_t i = 0; i < rowFloats; ++i)
            row[i] = 0.0f;
        // Window rows in order, and in each the stretches from left to
        // right: every destination pixel takes its terms in window order.
        for (int32_t oy = -job.b; oy <= job.b; ++oy) {
            const int32_t clamped = y + oy < 0 ? 0 : y + oy >= job.height ? job.height - 1 : y + oy;
            const float* in = job.padded + int64_t(clamped) * job.stride;
            const float* weights = job.weights + 4 * int64_t(oy + job.b) * windowWidth;
            for (int32_t r = job.rowRuns[clamped]; r < job.rowRuns[clamped + 1]; ++r) {
                const int32_t first = job.runs[2 * r], last = job.runs[2 * r + 1];
                if (last - first + 1 >= GATHERED_RUN)
                    gatherRun(row, in, weights, first, last, job.width, windowWidth);
                else
                    spreadRun(row, in, weights, first, last, job.width, job.a);
            }
        }
    }
}

void scatterGlow(const GlowGather& job)
{
    const int64_t rowFloats = int64_t(job.width) * 4;
    for (int64_t i = job.firstRow * rowFloats; i < job.endRow * rowFloats; ++i)
        job.destination[i] = 0.0f;
    const int32_t windowWidth = 2 * job.a + 1;
    // The padded source extended b rows up and down: pixel (vx, vy) is what
    // the offset (vx - x, vy - y) of destination pixel (x, y) reads. Taken in
    // storage order they reach each destination pixel in its window order. A
    // black pixel adds only +0 to sums that are never -0, so it is passed by.
    // Only the source rows whose window reaches the band's rows are read.
    for (int32_t vy = job.firstRow - job.b; vy < job.endRow + job.b; ++vy) {
        const int32_t clamped = vy < 0 ? 0 : vy >= job.height ? job.height - 1 : vy;
        const float* in = job.padded + int64_t(clamped) * job.stride;
        const int32_t firstRow = vy - job.b < job.firstRow ? job.firstRow : vy - job.b;
        const int32_t lastRow = vy + job.b >= job.endRow ? job.endRow - 1 : vy + job.b;
        for (int32_t vx = -job.a; vx < job.width + job.a; ++vx) {
            const float* colour = in + 4 * (vx + job.a);
            if (colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f)
                continue;
            const int32_t first = vx - job.a < 0 ? 0 : vx - job.a;
            const int32_t last = vx + job.a >= job.width ? job.width - 1 : vx + job.a;
            // Offset (ox, oy) weighs as (-ox, oy): the window row is read
            // forwards from the weight of the first destination pixel.
            for (int32_t y = firstRow; y <= lastRow; ++y) {
                const float* weights = job.weights + 4 * (int64_t(vy - y + job.b) * windowWidth + (first - vx + job.a));
                spreadWeighted(job.destination + y * rowFloats, weights, colour, first, last);
            }
        }
    }
}

void gatherGlow(const GlowGather& job)
{
    const int64_t rowFloats = int64_t(job.width) * 4;
    for (int32_t y = job.firstRow; y < job.endRow; ++y) {
        float* row = job.destination + y * rowFloats;
        for (int64_t i = 0; i < rowFloats; ++i)
            row[i] = 0.0f;
        const float* weight = job.weights;
        for (int32_t oy = -job.b; oy <= job.b; ++oy) {
            const int32_t clamped = y + oy < 0 ? 0 : y + oy >= job.height ? job.height - 1 : y + oy;
            // Pixel x + ox lies at padded column x + ox + a.
            const float* in = job.padded + int64_t(clamped) * job.stride;
            int32_t ox = 0;
            for (; ox + GROUP <= 2 * job.a + 1; ox += GROUP, weight += 4 * GROUP, in += 4 * GROUP)
                addWeighted<GROUP>(row, in, weight, job.width);
            for (; ox <= 2 * job.a; ++ox, weight += 4, in += 4)
                addWeighted<1>(row, in, weight, job.width);
        }
    }
}

}  // namespace SHADESHOW_VECTOR_NAMESPACE
