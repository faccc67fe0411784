// shadeshow in a web page: the embedded content prepared once, then one call
// per animation frame runs the pass or the fade-out pictures that are due and
// hands the page the last picture: as packed cells for its GPU painter, or as
// pixels for its canvas 2D one.
#include <emscripten.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "content/content_reader.h"
#include "content/scene.h"
#include "display/text_display_instance.h"
#include "driver/cell_picture.h"
#include "driver/exposure_replay.h"
#include "driver/seek.h"
#include "driver/show.h"
#include "driver/startup.h"
#include "music/song.h"
#include "platform/player_keys.h"
#include "platform/web_show_platform.h"

namespace {

enum class Phase : int { Ready = 0, Flight = 1, Fade = 2, Over = 3 };

// Milliseconds spent in each phase of the passes, summed for the page's figures.
struct PhaseClock : PassObserver {
    double since = 0;
    double spent[int(PassPhase::Count)] = {};

    void start() { since = emscripten_get_now(); }
    void phaseDone(PassPhase phase) override
    {
        const double now = emscripten_get_now();
        spent[int(phase)] += now - since;
        since = now;
    }
};

struct WebShow {
    Song song;
    WebConsole console;
    WebShowPlatform platform;
    WebAudioOutput audio;
    ShowState state;
    PictureRequest picture;
    uint32_t threads = 1;
    bool packed = false;  // the page paints packed cells rather than pixels
    PhaseClock clock;
    Phase phase = Phase::Ready;
    uint32_t fadeStart = 0;  // tick of the first fade-out picture
    uint32_t pictureMs = 0;  // show time of the last picture
    uint32_t pictures = 0;   // pictures handed to the page so far
    std::vector<uint8_t> rgba;    // pixels, for the 2D painter
    std::vector<uint8_t> texels;  // packed cells, for the GPU painter
    int columns = 0, rows = 0;    // of the last picture
};

// The phases as shadeshow_frame returns them, by the names the page uses.
constexpr const char* PHASE_NAMES[] = {"ready", "flight", "fade", "over"};
static_assert(std::size(PHASE_NAMES) == size_t(Phase::Over) + 1);

// The browser's names of the keys the console names by virtual-key code.
struct NamedKey {
    const char* name;
    uint16_t virtualKey;
};
constexpr NamedKey NAMED_KEYS[] = {
    {"ArrowLeft", VIRTUAL_KEY_LEFT}, {"ArrowRight", VIRTUAL_KEY_RIGHT}, {"ArrowDown", VIRTUAL_KEY_DOWN},
    {"ArrowUp", VIRTUAL_KEY_UP},     {"Home", VIRTUAL_KEY_HOME},        {"PageUp", VIRTUAL_KEY_PAGE_UP},
    {"PageDown", VIRTUAL_KEY_PAGE_DOWN},
};

std::string jsonText(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
        out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

// What the page would otherwise repeat of the program, as one JSON record:
// the fade-out's length, the thread limit, the phases, and the player's keys
// by the browser's key name, mapped as the console maps them.
std::string constantsRecord()
{
    std::string record = "{\"fadeMs\": " + std::to_string(FADE_OUT_STEPS * FADE_OUT_STEP_MS) +
                         ", \"maxThreads\": " + std::to_string(MAX_SHOW_THREADS) + ", \"phases\": {";
    for (int phase = 0; phase < int(std::size(PHASE_NAMES)); ++phase)
        record += std::string(phase ? ", " : "") + jsonText(PHASE_NAMES[phase]) + ": " + std::to_string(phase);
    record += "}, \"keys\": {";
    const char* separator = "";
    PlayerKey key;
    for (const NamedKey& named : NAMED_KEYS)
        if (playerKeyForConsoleKey(named.virtualKey, 0, key)) {
            record += separator + jsonText(named.name) + ": " + std::to_string(int(key));
            separator = ", ";
        }
    for (uint32_t character = ' '; character < 0x7f; ++character)
        if (playerKeyForCharacter(character, key)) {
            record += separator + jsonText(std::string(1, char(character))) + ": " + std::to_string(int(key));
            separator = ", ";
        }
    return record + "}}";
}

// The page has one show; its tables are the program's single instances anyway.
WebShow* show = nullptr;
std::string loadError;

ShowContext context()
{
    ShowContext c{getScene(), show->song, textDisplay(), show->console, show->platform, show->audio, show->picture};
    c.threads = show->threads;
    c.playerKeys = !show->platform.simulated;
    return c;
}

void handOver()
{
    WebConsole& console = show->console;
    if (!console.fresh)
        return;
    const bool colour = !console.colourCells.empty();
    if (show->packed && colour)
        packColourCells(show->texels, console.colourCells.data(), console.columns, console.rows);
    else if (show->packed)
        packCells(show->texels, console.cells.data(), console.columns, console.rows, console.colourMode);
    else if (colour)
        paintColourCells(show->rgba, console.colourCells.data(), console.columns, console.rows);
    else
        paintCells(show->rgba, console.cells.data(), console.columns, console.rows, console.colourMode);
    show->columns = console.columns;
    show->rows = console.rows;
    show->pictures += 1;
    console.fresh = false;
}

// The fade-out's pictures due by now, 10 ms apart from the first.
void fadeUntilNow(ShowContext& c)
{
    const uint32_t due = (show->platform.tickCount() - show->fadeStart) / FADE_OUT_STEP_MS + 1;
    while (show->state.counts.fadeSteps < due && show->state.counts.fadeSteps < FADE_OUT_STEPS) {
        showFadeStep(c, show->state);
        if (show->platform.escapePressed()) {
            show->state.counts.fadeSteps = FADE_OUT_STEPS;
            break;
        }
    }
    if (show->state.counts.fadeSteps >= FADE_OUT_STEPS) {
        endShow(c);
        show->phase = Phase::Over;
    }
}

// Of a 60 Hz screen's frame, what a pass and the replay behind a seek's
// exact picture may take together, leaving the browser time to show it.
constexpr uint32_t FRAME_BUDGET_MS = 12;

void fly(ShowContext& c)
{
    show->clock.start();
    const uint32_t started = show->platform.tickCount();
    if (runPass(c, show->state, &show->clock)) {
        advanceExposureReplay(c, show->state, started + FRAME_BUDGET_MS);
        return;
    }
    // Before the first pass there is no picture to fade; a second Escape
    // skips the fade.
    if (show->state.counts.passes > 0 && !show->platform.escapePressed()) {
        show->phase = Phase::Fade;
        show->fadeStart = show->platform.tickCount();
    } else {
        endShow(c);
        show->phase = Phase::Over;
    }
}

}  // namespace

extern "C" {

// Builds the tables, loads the content (size bytes at blob, which the page
// fetched beside the module and which stay where they are), synthesises the
// song and builds the tree. Returns the song's length in stereo sample
// frames, its samples at shadeshow_song(); 0 when the content is broken,
// the loader's message at shadeshow_error().
uint32_t shadeshow_prepare(const uint8_t* blob, uint32_t size)
{
    show = new WebShow;
    textDisplay();
    try {
        prepareContent(blob, size, getScene(), show->song);
    } catch (const ContentError& broken) {
        loadError = broken.what();
        return 0;
    }
    return uint32_t(show->song.sampleCount / 2);
}

// The record of constantsRecord(), for the page to read once at its start.
const char* shadeshow_constants()
{
    static const std::string record = constantsRecord();
    return record.c_str();
}

const char* shadeshow_error()
{
    return loadError.c_str();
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
// threads: how many share each frame. packed: 1 when the page paints packed
// cells with the glyph atlas, 0 when it takes pixels.
void shadeshow_begin(int fixedColumns, int fixedRows, int cells, int trueColour, int simulated, int threads,
                     int packed)
{
    show->picture.size = fixedColumns > 0 ? SizeMode::Fixed : SizeMode::Fit;
    if (fixedColumns > 0) {
        show->picture.columns = uint32_t(fixedColumns);
        show->picture.rows = uint32_t(fixedRows);
    }
    show->picture.cells = cells ? CellMode::Half : CellMode::Shade;
    show->console.colourMode = trueColour ? ColourMode::TrueColour : ColourMode::Sixteen;
    show->platform.simulated = simulated != 0;
    show->threads = threads < 1 ? 1u : threads > int(MAX_SHOW_THREADS) ? MAX_SHOW_THREADS : uint32_t(threads);
    show->packed = packed != 0;
    ShowContext c = context();
    beginShow(c, show->state);
    show->phase = Phase::Flight;
}

// Runs what is due: one pass of the show, or the fade-out's pictures, and
// hands over the last picture. Returns the phase (the page has their names
// from shadeshow_constants).
int shadeshow_frame()
{
    ShowContext c = context();
    show->pictureMs = showTimeAt(show->state.clock, show->platform.tickCount());
    if (show->phase == Phase::Flight)
        fly(c);
    if (show->phase == Phase::Fade)
        fadeUntilNow(c);
    if (show->platform.simulated)
        show->platform.simulatedNow += FIXED_STEP_MS;
    handOver();
    return int(show->phase);
}

void shadeshow_escape()
{
    show->platform.escape = true;
}

// The player's keys as the terminal has them (the values of PlayerKey, which
// the page has by key name from shadeshow_constants); taken at the next pass
// and merged with the others there.
void shadeshow_key(int key)
{
    if (key >= 0 && key <= int(PlayerKey::Tenth9))
        pushKey(show->platform.keys, PlayerKey(key));
}

// Jumps to show time ms (a timeline's drag), kept within the flight.
void shadeshow_seek(uint32_t ms)
{
    ShowContext c = context();
    const uint32_t flight = flightMilliseconds(getScene());
    seekTo(c, show->state, ms < flight ? ms : flight - 1);
}

// Where the show stands, for a control bar (its time is shadeshow_show_time):
// its length in milliseconds, paused, muted.
uint32_t shadeshow_length()
{
    return flightMilliseconds(getScene());
}

int shadeshow_paused()
{
    return show->state.clock.paused ? 1 : 0;
}

int shadeshow_muted()
{
    return show->state.player.muted ? 1 : 0;
}

// The show's chapters: how many, and each one's name and start in milliseconds.
uint32_t shadeshow_chapters()
{
    return uint32_t(getScene().chapters.size());
}

const char* shadeshow_chapter_name(uint32_t index)
{
    return index < getScene().chapters.size() ? getScene().chapters[index].name.c_str() : "";
}

uint32_t shadeshow_chapter_ms(uint32_t index)
{
    return index < getScene().chapters.size() ? uint32_t(getScene().chapters[index].startSeconds * 1000.0f + 0.5f)
                                              : 0;
}

// The last picture: a count that grows with every new one, its grid, and
// either its packed cells (packed) or its pixels, 8 x 16 a cell.
uint32_t shadeshow_pictures()
{
    return show->pictures;
}

int shadeshow_columns()
{
    return show->columns;
}

int shadeshow_rows()
{
    return show->rows;
}

const uint8_t* shadeshow_texels()
{
    return show->texels.data();
}

const uint8_t* shadeshow_pixels()
{
    return show->rgba.data();
}

// The glyphs of the packed cells' atlas, 8 x 16 bytes each, stacked.
const uint8_t* shadeshow_atlas()
{
    return glyphAtlas();
}

int shadeshow_atlas_glyphs()
{
    return ATLAS_GLYPH_COUNT;
}

// Milliseconds of show time of the last frame's work.
uint32_t shadeshow_show_time()
{
    return show->pictureMs;
}

// Milliseconds spent so far rendering (0), blurring and glowing (1), in the
// rest of the post-processing (2) and making cells (3).
double shadeshow_phase_ms(int phase)
{
    return phase >= 0 && phase < int(PassPhase::Count) ? show->clock.spent[phase] : 0.0;
}

}  // extern "C"
