// shadeshow in a web page: the embedded content prepared once, then one call
// per animation frame runs the pass or the fade-out pictures that are due and
// paints the cells for the page's canvas.
#include <cstdint>
#include <vector>

#include "assets/content_blob.h"
#include "content/scene.h"
#include "display/text_display_instance.h"
#include "driver/cell_picture.h"
#include "driver/show.h"
#include "driver/startup.h"
#include "music/song.h"
#include "platform/web_show_platform.h"

namespace {

enum class Phase : int { Ready = 0, Flight = 1, Fade = 2, Over = 3 };

struct WebShow {
    Song song;
    WebConsole console;
    WebShowPlatform platform;
    WebAudioOutput audio;
    ShowState state;
    PictureRequest picture;
    Phase phase = Phase::Ready;
    uint32_t fadeStart = 0;  // tick of the first fade-out picture
    uint32_t pictureMs = 0;  // show time of the last picture
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;  // pixels in rgba
};

// The page has one show; its tables are the program's single instances anyway.
WebShow* show = nullptr;

ShowContext context()
{
    return ShowContext{getScene(), show->song, textDisplay(), show->console, show->platform, show->audio,
                       show->picture};
}

void paint()
{
    WebConsole& console = show->console;
    if (!console.fresh)
        return;
    if (!console.colourCells.empty())
        paintColourCells(show->rgba, console.colourCells.data(), console.columns, console.rows);
    else
        paintCells(show->rgba, console.cells.data(), console.columns, console.rows, console.colourMode);
    show->width = console.columns * CELL_PIXEL_WIDTH;
    show->height = console.rows * CELL_PIXEL_HEIGHT;
    console.fresh = false;
}

// The fade-out's pictures due by now, 10 ms apart from the first.
void fadeUntilNow(ShowContext& c)
{
    const uint32_t due = (show->platform.tickCount() - show->fadeStart) / FADE_OUT_STEP_MS + 1;
    while (show->state.fadeSteps < due && show->state.fadeSteps < FADE_OUT_STEPS) {
        showFadeStep(c, show->state);
        if (show->platform.escapePressed()) {
            show->state.fadeSteps = FADE_OUT_STEPS;
            break;
        }
    }
    if (show->state.fadeSteps >= FADE_OUT_STEPS) {
        endShow(c);
        show->phase = Phase::Over;
    }
}

}  // namespace

extern "C" {

// Builds the tables, loads the embedded content, synthesises the song and
// builds the tree. Returns the song's length in stereo sample frames; the
// samples are at shadeshow_song().
uint32_t shadeshow_prepare()
{
    show = new WebShow;
    textDisplay();
    prepareContent(CONTENT_BLOB, CONTENT_BLOB_SIZE, getScene(), show->song);
    return uint32_t(show->song.sampleCount / 2);
}

const int16_t* shadeshow_song()
{
    return show->song.pcm;
}

// Sets the grid the window holds, in cells of 8 x 16 pixels.
void shadeshow_screen(int columns, int rows)
{
    show->console.screen = {columns, rows, CELL_PIXEL_WIDTH, CELL_PIXEL_HEIGHT};
}

// Starts the show: fit (size 0) follows the screen; otherwise a fixed
// columns x rows picture. cells: 0 shade, 1 half; truecolour: 0 for the
// xterm 16 colours, 1 for 24-bit ones. simulated: a clock of 40 ms a frame.
void shadeshow_begin(int fixedColumns, int fixedRows, int cells, int trueColour, int simulated)
{
    show->picture.size = fixedColumns > 0 ? SizeMode::Fixed : SizeMode::Fit;
    if (fixedColumns > 0) {
        show->picture.columns = uint32_t(fixedColumns);
        show->picture.rows = uint32_t(fixedRows);
    }
    show->picture.cells = cells ? CellMode::Half : CellMode::Shade;
    show->console.colourMode = trueColour ? ColourMode::TrueColour : ColourMode::Sixteen;
    show->platform.simulated = simulated != 0;
    ShowContext c = context();
    beginShow(c, show->state);
    show->phase = Phase::Flight;
}

// Runs what is due: one pass of the show, or the fade-out's pictures, and
// paints the last picture. Returns the phase: 1 flight, 2 fade-out, 3 over.
int shadeshow_frame()
{
    ShowContext c = context();
    show->pictureMs = show->platform.tickCount() - show->state.startTick;
    if (show->phase == Phase::Flight) {
        if (!runPass(c, show->state)) {
            // Before the first pass there is no picture to fade; a second
            // Escape skips the fade.
            if (show->state.frameCounter > 0 && !show->platform.escapePressed()) {
                show->phase = Phase::Fade;
                show->fadeStart = show->platform.tickCount();
            } else {
                endShow(c);
                show->phase = Phase::Over;
            }
        }
    }
    if (show->phase == Phase::Fade)
        fadeUntilNow(c);
    if (show->platform.simulated)
        show->platform.simulatedNow += FIXED_STEP_MS;
    paint();
    return int(show->phase);
}

void shadeshow_escape()
{
    show->platform.escape = true;
}

const uint8_t* shadeshow_pixels()
{
    return show->rgba.data();
}

int shadeshow_width()
{
    return show->width;
}

int shadeshow_height()
{
    return show->height;
}

// Milliseconds of show time of the last frame's work.
uint32_t shadeshow_show_time()
{
    return show->pictureMs;
}

}  // extern "C"
