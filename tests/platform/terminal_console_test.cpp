// The terminal console on a pseudo-terminal in this process: set-up, one
// write per frame, skipped cells, clipping, resize and the way back.
#include "platform/terminal_console.h"
#include "platform/terminal_query.h"
#include "platform/terminal_restore.h"

#include "pty_support.h"
#include "terminal_model.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/ioctl.h>
#include <random>
#include <string>
#include <termios.h>
#include <vector>

namespace {

// Runs the console on a pseudo-terminal and checks both the raw bytes and the screen they produce.
// A test sets the console up on the slave side, writes frames and restores, while a PtyReader
// collects the output; a TerminalModel then replays those bytes and its cells are compared with
// the picture. The restore ends in "\x1b[0m", which the tests wait for as the end of the output.
// The terminal session is shared by the whole process, so each test that opens one has to end it
// before the next starts.
constexpr int COLUMNS = 80;
constexpr int ROWS = 50;

std::vector<ConsoleCell> makePicture(uint32_t seed)
{
    std::mt19937 random(seed);
    const uint8_t glyphs[] = {0x20, 0xB0, 0xB1, 0xB2};
    std::vector<ConsoleCell> cells(COLUMNS * ROWS);
    // Braces evaluate left to right, so a seed gives the same glyphs and attributes on each run.
    // Nearly every cell changes colour, which makes the frames long.
    for (ConsoleCell& cell : cells)
        cell = {glyphs[random() % 4], static_cast<uint16_t>(random() % 256)};
    return cells;
}

// The presenter's set-up, in its order.
void setUp(TerminalConsole& console)
{
    // Returns null while another console holds the session, so the rest of the set-up depends on
    // this call coming first.
    ConsoleHandle buffer = console.createScreenBuffer();
    console.setActiveScreenBuffer(buffer);
    console.setScreenBufferSize(buffer, COLUMNS, ROWS);
    console.setMode(buffer, 0);
    console.setTitle("temporary");
    // The window is looked up by the title just set, so this must come before the final title
    // replaces it.
    WindowHandle window = console.findWindow("temporary");
    console.setTitle("Testfensterchen");
    console.showMaximised(window);
    console.setCursorInfo(buffer, 1, false);
}

// Asks the restoring code itself for its bytes, so that tests can wait for them or subtract their
// length without a copy of the sequence here.
std::string restoreBytes()
{
    char bytes[128];
    return std::string(bytes, terminalRestoreBytes(bytes, sizeof bytes));
}

// Walks the model's cells, not the picture's, so a smaller model checks just the top left of the
// picture. The row strides differ: in a 40-column model, row 1 starts at cell 40 but at picture
// cell 80. The model must not be larger than the picture, or the index runs past its end.
void expectScreen(const TerminalModel& model, const std::vector<ConsoleCell>& picture, ColourMode mode)
{
    ASSERT_TRUE(model.errors.empty()) << model.errors.front();
    for (int r = 0; r < model.rows; ++r)
        for (int c = 0; c < model.columns; ++c) {
            ASSERT_EQ(model.cells[r * model.columns + c].character, picture[r * COLUMNS + c].character);
            ASSERT_EQ(model.cells[r * model.columns + c].attributes,
                      asDisplayed(picture[r * COLUMNS + c].attributes, mode));
        }
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

TEST(TerminalConsole, SetsUpWritesEachFrameOnceAndHandsTheTerminalBack)
{
    PtyPair pty(COLUMNS, ROWS);
    // Has to be draining before the first frame: a blocking write larger than the terminal's
    // buffer would otherwise never return.
    PtyReader reader(pty.master);
    termios before{};
    tcgetattr(pty.slave, &before);
    const std::vector<ConsoleCell> picture = makePicture(7);
    std::string restore;
    {
        TerminalConsole console(ColourMode::TrueColour, pty.slave, pty.slave);
        setUp(console);
        termios during{};
        tcgetattr(pty.slave, &during);
        // Keys come at once and unechoed, but ISIG stays on so that Ctrl+C still raises its
        // signal.
        EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
        EXPECT_NE(during.c_lflag & ISIG, 0u);

        console.writeCells(nullptr, picture.data(), COLUMNS, ROWS);
        // Far more than a pseudo-terminal buffers, still one write.
        EXPECT_GT(console.lastFrameBytes(), 65536u);
        EXPECT_EQ(console.lastFrameWriteCalls(), 1);
        // The same picture again: no cell differs from what is shown, so the frame is empty.
        console.writeCells(nullptr, picture.data(), COLUMNS, ROWS);
        EXPECT_EQ(console.lastFrameBytes(), 0u);
        restore = restoreBytes();
        console.restore();
        // A different picture, so that silence can only come from the restore and not from
        // unchanged cells.
        console.writeCells(nullptr, makePicture(8).data(), COLUMNS, ROWS);  // must write nothing
    }
    const std::string output = reader.waitForSuffix(restore);
    // Gives late bytes time to arrive, as the wait above returns as soon as the suffix is seen.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(reader.size(), output.size()) << "bytes written after the restore";

    for (const char* sequence : {"\x1b[?1049h", "\x1b[8;50;80t", "\x1b[?7l", "\x1b[22;0t",
                                 "\x1b]2;Testfensterchen\a", "\x1b[9;1t", "\x1b[?25l"})
        EXPECT_TRUE(contains(output, sequence)) << testing::PrintToString(sequence);
    EXPECT_TRUE(output.ends_with("\x1b[?1049l\x1b[?25h\x1b[0m"));
    // These undo the set-up: 23;0t takes back the title saved by 22;0t, and ?7h turns line wrap on
    // again after ?7l.
    for (const char* sequence : {"\x1b[23;0t", "\x1b[?7h"})
        EXPECT_TRUE(contains(restore, sequence)) << testing::PrintToString(sequence);

    TerminalModel model = makeTerminalModel(COLUMNS, ROWS);
    // The output includes the restore bytes, so this relies on the model keeping its cells when
    // the alternate screen is left.
    applyBytes(model, output);
    expectScreen(model, picture, ColourMode::TrueColour);

    termios after{};
    tcgetattr(pty.slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_FALSE(terminalSessionOpen());
}

TEST(TerminalConsole, SmallTerminalShowsTheTopLeftUntilItGrows)
{
    // Room for 800 of the picture's 4000 cells.
    PtyPair pty(40, 20);
    PtyReader reader(pty.master);
    const std::vector<ConsoleCell> picture = makePicture(9);
    TerminalConsole console(ColourMode::Sixteen, pty.slave, pty.slave);
    setUp(console);
    console.writeCells(nullptr, picture.data(), COLUMNS, ROWS);
    const size_t smallFrame = console.lastFrameBytes();

    pty.resize(COLUMNS, ROWS);
    // The pty is not this process's controlling terminal: deliver the
    // notice the terminal would send.
    raise(SIGWINCH);
    console.writeCells(nullptr, picture.data(), COLUMNS, ROWS);
    // Same cells, yet all redrawn: the grown part was never shown.
    EXPECT_GT(console.lastFrameBytes(), smallFrame);
    const size_t grownFrame = console.lastFrameBytes();
    console.restore();
    const std::string output = reader.waitForSuffix("\x1b[0m");

    TerminalModel smallModel = makeTerminalModel(40, 20);
    // The output is set-up, small frame, grown frame, restore. Cutting the last two off leaves
    // what the 40 by 20 terminal received, with nothing meant for the larger size.
    applyBytes(smallModel, std::string_view(output).substr(0, output.size() - grownFrame - restoreBytes().size()));
    expectScreen(smallModel, picture, ColourMode::Sixteen);

    TerminalModel grown = makeTerminalModel(COLUMNS, ROWS);
    // The whole output is replayed at the larger size; the second frame has to cover everything
    // the first one drew.
    applyBytes(grown, output);
    expectScreen(grown, picture, ColourMode::Sixteen);
}

TEST(TerminalConsole, LargerTerminalShowsThePictureInItsMiddle)
{
    // Both margins are odd, 21 columns and 11 rows, so the halves round down and the extra column
    // and row fall to the right and the bottom.
    PtyPair pty(101, 61);
    PtyReader reader(pty.master);
    const std::vector<ConsoleCell> picture = makePicture(10);
    TerminalConsole console(ColourMode::Sixteen, pty.slave, pty.slave);
    setUp(console);
    console.writeCells(nullptr, picture.data(), COLUMNS, ROWS);
    console.restore();
    const std::string output = reader.waitForSuffix("\x1b[0m");

    TerminalModel model = makeTerminalModel(101, 61);
    applyBytes(model, output);
    ASSERT_TRUE(model.errors.empty()) << model.errors.front();
    // (101 - 80) / 2 = 10 columns and (61 - 50) / 2 = 5 rows of margin.
    for (int r = 0; r < 61; ++r)
        for (int c = 0; c < 101; ++c) {
            const bool inside = c >= 10 && c < 90 && r >= 5 && r < 55;
            const ConsoleCell& shown = model.cells[r * 101 + c];
            // The margin must stay as the clear left it. Skipping it also keeps the picture index
            // below in range.
            if (!inside) {
                ASSERT_EQ(shown.attributes, MODEL_BLANK_ATTRIBUTE) << c << "," << r;
                continue;
            }
            const ConsoleCell& expected = picture[(r - 5) * COLUMNS + (c - 10)];
            ASSERT_EQ(shown.character, expected.character) << c << "," << r;
            // Compared without asDisplayed, since in sixteen-colour mode every nibble has a code
            // of its own.
            ASSERT_EQ(shown.attributes, expected.attributes) << c << "," << r;
        }
}

TEST(TerminalConsole, HalfCellsAreUpperHalfBlocksInTheirOwnColours)
{
    PtyPair pty(COLUMNS, ROWS);
    PtyReader reader(pty.master);
    std::vector<ColourCell> picture(COLUMNS * ROWS);
    // The products are cut to 24 bits. Both factors are odd, so no two cells share an upper colour
    // or a lower one; cell 0 gets 0x000000 over 0x000007.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = {uint32_t(i * 2654435761u) & 0xFFFFFFu, uint32_t(i * 40503u + 7) & 0xFFFFFFu};
    TerminalConsole console(ColourMode::TrueColour, pty.slave, pty.slave);
    setUp(console);
    EXPECT_TRUE(console.showsDirectColour());
    console.writeColourCells(nullptr, picture.data(), COLUMNS, ROWS);
    console.restore();
    const std::string output = reader.waitForSuffix("\x1b[0m");

    TerminalModel model = makeTerminalModel(COLUMNS, ROWS);
    model.directColoursAllowed = true;
    applyBytes(model, output);
    ASSERT_TRUE(model.errors.empty()) << model.errors.front();
    for (size_t i = 0; i < picture.size(); ++i) {
        // The encoder may send a lower half or a full block where that names fewer colours; the
        // model turns each back into an upper half block with its two colours.
        ASSERT_EQ(model.cells[i].character, UPPER_HALF_BLOCK) << i;
        ASSERT_EQ(model.cellRgb[i].foreground, picture[i].upper) << i;
        ASSERT_EQ(model.cellRgb[i].background, picture[i].lower) << i;
    }
}

TEST(TerminalConsole, ScreenSizeFollowsTheTerminalWithItsCellPixels)
{
    PtyPair pty(100, 40);
    PtyReader reader(pty.master);
    // The order is rows, columns, then width and height in pixels: 900 / 100 = 9 and 720 / 40 =
    // 18.
    winsize size{40, 100, 900, 720};  // cells of 9 x 18 pixels
    ioctl(pty.master, TIOCSWINSZ, &size);
    TerminalConsole console(ColourMode::Sixteen, pty.slave, pty.slave);
    setUp(console);
    ScreenSize screen = console.screenSize();
    EXPECT_EQ(screen.columns, 100);
    EXPECT_EQ(screen.rows, 40);
    EXPECT_EQ(screen.cellWidth, 9);
    EXPECT_EQ(screen.cellHeight, 18);
    console.writeCells(nullptr, makePicture(11).data(), COLUMNS, ROWS);

    size = {24, 80, 0, 0};
    // Changes the size without any signal reaching this process, so the console still answers from
    // the size it read before.
    ioctl(pty.master, TIOCSWINSZ, &size);
    EXPECT_EQ(console.screenSize().columns, 100) << "asked anew only after the resize notice";
    raise(SIGWINCH);
    screen = console.screenSize();
    EXPECT_EQ(screen.columns, 80);
    EXPECT_EQ(screen.rows, 24);
    console.restore();
}

// A terminal that leaves the pixel size out of its window size but answers
// CSI 16 t; a key typed before the answer reaches the keyboard reader.
TEST(TerminalConsole, CellSizeFromTheTerminalsAnswer)
{
    PtyPair pty(COLUMNS, ROWS);
    PtyReader reader(pty.master);
    std::thread terminal([&] {
        // Waits for the cell size question and the device attributes question after it, so the
        // answer cannot come before it is asked for.
        reader.waitForSuffix("\x1b[16t\x1b[c");
        // The cell size answer gives height before width: 6;20;10 is a cell 10 wide and 20 high.
        // The terminating zero is not sent.
        const char answer[] = "q\x1b[6;20;10t\x1b[?62;22c";
        EXPECT_EQ(write(pty.master, answer, sizeof answer - 1), ssize_t(sizeof answer - 1));
    });
    TerminalConsole console(ColourMode::Sixteen, pty.slave, pty.slave);
    // The questions go out during this call, which is why another thread has to play the terminal.
    console.createScreenBuffer();
    terminal.join();
    const ScreenSize screen = console.screenSize();
    EXPECT_EQ(screen.cellWidth, 10);
    EXPECT_EQ(screen.cellHeight, 20);
    uint8_t kept[8];
    // Just the key is left over; the bytes of both answers were consumed and must not reach the
    // keyboard reader as keys.
    ASSERT_EQ(takeKeptKeyboardBytes(kept, sizeof kept), 1u);
    EXPECT_EQ(kept[0], 'q');
    console.restore();
}

// What the parser should find in `bytes`. A cell size of 0 by 0 means none was reported, and
// `other` holds the bytes that are no answer, in their order, to be kept as keys.
struct AnswerCase {
    const char* bytes;
    int cellWidth, cellHeight;
    bool deviceAttributes;
    const char* other;
    bool synchronizedOutput = false;
};

// Mode 2026 counts as present for states 1 and 2 alone, yet answers with 0 and 4 are consumed too.
// Reports with a zero size, of another kind or cut short stay in `other`. The literals are split
// before "b" because \x1bb would be read as one hexadecimal escape.
const AnswerCase answerCases[] = {
    {"\x1b[6;16;8t\x1b[?1;2c", 8, 16, true, ""},
    {"\x1b[?2026;1$y\x1b[?62c", 0, 0, true, "", true},   // mode 2026 set
    {"\x1b[?2026;2$y\x1b[?62c", 0, 0, true, "", true},   // reset, can be set
    {"\x1b[?2026;0$y\x1b[?62c", 0, 0, true, ""},         // not recognised
    {"\x1b[?2026;4$y", 0, 0, false, ""},                  // permanently reset
    {"\x1b[?2027;1$y", 0, 0, false, "\x1b[?2027;1$y"},    // another mode's answer
    {"x\x1b[?2026;1$", 0, 0, false, "x\x1b[?2026;1$"},    // cut short
    {"\x1b[?64;1;9c", 0, 0, true, ""},                  // no cell size, only the attributes
    {"a\x1b[A\x1b\x1b[6;17;9t" "b", 9, 17, false, "a\x1b[A\x1b" "b"},  // keys around the answer
    {"\x1b[4;600;800t\x1b[?6c", 0, 0, true, "\x1b[4;600;800t"},  // a window size in pixels is no cell size
    {"\x1b[6;0;8t", 0, 0, false, "\x1b[6;0;8t"},
    {"\x1b[6;16", 0, 0, false, "\x1b[6;16"},  // cut short
};

TEST(TerminalAnswers, CellSizeAndDeviceAttributesAmongKeys)
{
    for (const AnswerCase& c : answerCases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // Fresh for each case, so that leftovers of one cannot show up in the next.
        std::string other;
        const TerminalAnswers answers =
            parseTerminalAnswers(reinterpret_cast<const uint8_t*>(c.bytes), std::strlen(c.bytes), other);
        EXPECT_EQ(answers.cellWidth, c.cellWidth);
        EXPECT_EQ(answers.cellHeight, c.cellHeight);
        EXPECT_EQ(answers.deviceAttributes, c.deviceAttributes);
        EXPECT_EQ(answers.synchronizedOutput, c.synchronizedOutput);
        EXPECT_EQ(other, c.other);
    }
}

struct SynchronizedCase {
    const char* answer;  // what the terminal says to the start-up questions
    bool wrapped;
};

// Each answer ends with the device attributes, so a terminal that ignores the mode question still
// replies to something.
const SynchronizedCase synchronizedCases[] = {
    {"\x1b[?2026;2$y\x1b[?62;22c", true},
    {"\x1b[?2026;1$y\x1b[?62;22c", true},
    {"\x1b[?2026;0$y\x1b[?62;22c", false},
    {"\x1b[?62;22c", false},  // no answer to DECRQM at all
};

// Frames go between CSI ? 2026 h and l where the terminal said it has the
// mode, and are as before where it did not; an unchanged frame stays empty.
TEST(TerminalConsole, FramesAreSynchronizedWhereTheTerminalHasMode2026)
{
    for (const SynchronizedCase& c : synchronizedCases) {
        SCOPED_TRACE(testing::PrintToString(c.answer));
        PtyPair pty(COLUMNS, ROWS);
        PtyReader reader(pty.master);
        std::thread terminal([&] {
            // The device attributes question is the last one asked, so the single reply covers
            // them all.
            reader.waitForSuffix("\x1b[c");
            EXPECT_EQ(write(pty.master, c.answer, std::strlen(c.answer)), ssize_t(std::strlen(c.answer)));
        });
        const std::vector<ConsoleCell> first = makePicture(3);
        std::vector<ConsoleCell> second = first;
        // Cell 1234 is row 15, column 34. The second frame is thus a small update, wrapped like
        // the full one.
        second[1234] = {0xB2, 0x4E};
        size_t afterFrames = 0;
        {
            TerminalConsole console(ColourMode::TrueColour, pty.slave, pty.slave);
            setUp(console);
            terminal.join();
            // Hiding the cursor is the last step of the set-up, so the size at this point is where
            // the frames begin. It must be read before the first frame is written.
            const size_t beforeFrames = reader.waitForSuffix("\x1b[?25l").size();
            console.writeCells(nullptr, first.data(), COLUMNS, ROWS);
            console.writeCells(nullptr, second.data(), COLUMNS, ROWS);
            // Nothing changed, so not even an empty begin and end pair may go out; the checks
            // below count on exactly two frames.
            console.writeCells(nullptr, second.data(), COLUMNS, ROWS);
            EXPECT_EQ(console.lastFrameBytes(), 0u);
            const std::string restore = restoreBytes();
            console.restore();
            const std::string output = reader.waitForSuffix(restore);
            afterFrames = output.size() - restore.size();
            const std::string frames = output.substr(beforeFrames, afterFrames - beforeFrames);

            const std::string begin = "\x1b[?2026h", end = "\x1b[?2026l";
            if (c.wrapped) {
                // Two frames, each whole between its begin and end.
                ASSERT_TRUE(frames.starts_with(begin)) << testing::PrintToString(frames.substr(0, 40));
                ASSERT_TRUE(frames.ends_with(end));
                const size_t firstEnd = frames.find(end);
                // The second begin follows the first end directly, so no byte lies between the
                // frames.
                EXPECT_EQ(frames.find(begin, firstEnd), firstEnd + end.size());
                EXPECT_EQ(frames.find(end, firstEnd + 1), frames.size() - end.size());
                // The search starts one byte past the second begin, so a hit would be a third
                // frame.
                EXPECT_EQ(frames.find(begin, firstEnd + end.size() + 1), std::string::npos);
            } else {
                EXPECT_EQ(frames.find("2026"), std::string::npos);
            }
            TerminalModel model = makeTerminalModel(COLUMNS, ROWS);
            // The frames alone, without the set-up, must build the picture on a blank model.
            applyBytes(model, frames);
            expectScreen(model, second, ColourMode::TrueColour);
        }
    }
}

TEST(TerminalConsole, TitleCannotCarryControlCharacters)
{
    PtyPair pty(COLUMNS, ROWS);
    PtyReader reader(pty.master);
    TerminalConsole console(ColourMode::Sixteen, pty.slave, pty.slave);
    // A raw BEL would end the title early and a raw ESC could start a new sequence; each is
    // expected back as a space.
    console.setTitle("a\x1b]0;x\ab");
    console.restore();
    const std::string output = reader.waitForSuffix("\x1b[0m");
    EXPECT_TRUE(contains(output, "\x1b]2;a ]0;x b\a")) << testing::PrintToString(output);
}

TEST(TerminalConsole, OnlyOneSessionAtATime)
{
    PtyPair pty(COLUMNS, ROWS);
    PtyReader reader(pty.master);
    TerminalConsole first(ColourMode::Sixteen, pty.slave, pty.slave);
    EXPECT_NE(first.createScreenBuffer(), nullptr);
    {
        TerminalConsole second(ColourMode::Sixteen, pty.slave, pty.slave);
        EXPECT_EQ(second.createScreenBuffer(), nullptr);
    }
    // The second console's end did not end the first one's session.
    EXPECT_TRUE(terminalSessionOpen());
    first.restore();
    EXPECT_FALSE(terminalSessionOpen());
}

}  // namespace
