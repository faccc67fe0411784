// Mistakes that once compiled without a word into a black, unlit or wrong
// show, or got a message that pointed elsewhere: each now gets a refusal or
// a warning naming file, line and object.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "authoring_fixture.h"
#include "tools/authoring/show_compiler.h"

namespace {

// Swaps the first match of 'from' for 'to' in a copy, so the caller's text stays as it was and
// calls can be nested, as the case without shapes does. A missing 'from' is a test failure, not a
// throw: the text comes back unchanged and the remaining cases still run. Without that failure a
// changed fixture would leave a case compiling the unmodified scene.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // The match is exact, spaces and line ends included: "path target\n" carries its newline so
    // that what replaces it still ends its own line, and a two-line 'from' such as the target's
    // keys must have the same "\n" between them.
    const size_t at = text.find(from);
    // ADD_FAILURE and not FAIL, because FAIL returns from the function without a value and this
    // one has to return a string.
    if (at == std::string::npos)
        ADD_FAILURE() << "the fixture lacks '" << from << "'";
    else
        text.replace(at, from.size(), to);
    return text;
}

// The minimal scene with its lamp out of the eye's way (line 12), so that it
// compiles without a warning.
std::string quietScene()
{
    return replaced(minimalScene(), "light lamp colour 1,1,1 path eye", "light lamp colour 1,1,1 at 0,20,20");
}

// What one compilation said, by either way it can speak. At most one of the two is filled: a
// refusal leaves compileShow by exception, before a warning can be copied. Both empty means the
// show compiled without a word.
struct Outcome {
    std::string refusal;   // the AuthoringError's message, or ""
    // The last warning ends in a newline too, so a test that compares the whole text has to end
    // its expected string with one.
    std::string warnings;  // one a line
};

// Turns the compiler's two channels, the exception and the list of warnings, into plain strings
// that tests can search. The file names are fixed here, which is why the expected messages start
// with "scene.txt:" or "score.txt:". Another type of exception is not caught: it leaves the helper
// and fails the test that called it.
Outcome compile(const std::string& scene, const std::string& score)
{
    Outcome outcome;
    try {
        // The four values go by position: the scene's name and text, then the score's. Swapping
        // the two texts still compiles as C++, and the case "sources swapped" does just that
        // through the arguments of this helper.
        const CompiledShow show = compileShow({"scene.txt", scene, "score.txt", score});
        for (const std::string& warning : show.warnings)
            outcome.warnings += warning + "\n";
    } catch (const AuthoringError& error) {
        // Copied into a string of its own, since the text behind what() may go with the exception
        // when the handler ends.
        outcome.refusal = error.what();
    }
    return outcome;
}

// Chooses which half of the Outcome a case is checked against, so severity is tested along with
// wording: a mistake expected to be Warned fails its case when it is refused, because the warnings
// are then empty, and the reverse holds as well.
enum class Kind { Refused, Warned };

// One mistake with both complete sources, not just the changed line, since a mistake may sit in
// either and the compiler needs the two together. The side without the mistake is the plain
// fixture, so a message can be put down to the one change.
struct Case {
    // Appears in failure output alone; it takes no part in the comparison.
    const char* what;
    // Strings that own their text, because most rows build it while the table is set up, by
    // concatenation or through replaced(). The row with a NUL byte passes the length 12 to
    // std::string (4 letters, the NUL, 7 more); from the bare literal the text would end after
    // "trak".
    std::string scene, score;
    Kind kind;
    // Searched for as a substring, so it may stop before the message does and other warnings may
    // stand beside it. Digits count: the light at 0,5,6.96 is 14.96 units from the eye's start at
    // 0,5,-8, and the text wanted is "14.9 units", so a distance rounded to 15.0 would fail. Being
    // a C string it ends at a NUL, which is no loss, as a NUL byte in a source is expected back as
    // the four characters \x00.
    const char* expected;  // a part of the message
};

// Runs each row of the table through compile() and looks for the expected text in the channel its
// kind names. The checks in the loop are EXPECTs, so one wrong message does not hide the rows
// after it, and 'what' in the output tells which row failed.
TEST(QuietMistakes, EachGetsAMessageNamingFileLineAndObject)
{
    const std::string scene = quietScene(), score = minimalScore();
    // Lines 13 on of the scene and 6 on of the score are the case's own.
    const Case cases[] = {
        {"target on the eye", replaced(scene, "key 0 0,1,0\nkey 1 0,1,0", "key 0 0,5,-8\nkey 1 0,5,-6"), score,
         Kind::Refused,
         "scene.txt:9: path 'target' (the camera's target) meets path 'eye' (its eye) at bar 0: the camera looks "
         "nowhere"},
        {"no shapes", replaced(replaced(scene, "floor floor from -10,-10 to 10,10 y 0 tiles 2,2\n", ""),
                               "box plain at 0,0,0 size 2,2,2\n", ""),
         score, Kind::Refused, "scene.txt: no shape (floor, wall, box, sphere, ...): every picture would be black"},
        {"no lights", replaced(scene, "light lamp colour 1,1,1 at 0,20,20\n", ""), score, Kind::Warned,
         "scene.txt: no light: only glowing materials show"},
        {"wall facing out", scene + "wall plain from -10,-10 to 10,-10 y 0,10 faces right\n", score, Kind::Warned,
         "scene.txt:13: wall: the camera's eye sees its back, never its front, and a back renders black: did you "
         "mean 'faces left'?"},
        {"floor above the flight", scene + "floor plain from -10,-10 to 10,10 y 15\n", score, Kind::Warned,
         "scene.txt:13: floor: the camera's eye sees its back, never its front, and a back renders black: did you "
         "mean 'ceiling'?"},
        {"ceiling below the flight", scene + "ceiling plain from -10,-10 to 10,10 y 3\n", score, Kind::Warned,
         "scene.txt:13: ceiling: the camera's eye sees its back, never its front, and a back renders black: did "
         "you mean 'floor'?"},
        {"light in a shape", scene + "light hidden colour 1,1,1 at 0,0.5,0\n", score, Kind::Warned,
         "scene.txt:13: light 'hidden': the camera's eye sees neither it nor a surface it lights anywhere along the "
         "flight: inside a shape or outside every room, it adds nothing to the picture"},
        {"light outside the room", scene + "light below colour 1,1,1 at 0,-5,0\n", score, Kind::Warned,
         "scene.txt:13: light 'below': the camera's eye sees neither it nor a surface it lights"},
        {"long release", scene, replaced(score, "release 30", "release 65535"), Kind::Warned,
         "score.txt:3: track 'lead': its envelope (attack 10, hold 20, release 65535 ms) rings on after its last "
         "note: the song lasts 67.49 s, the show 3.92 s"},
        {"bar after the paths", scene + "bar 2160\n", score, Kind::Refused,
         "scene.txt:13: bar: must come before any path (path 'eye' is on line 6)"},
        {"bar twice", "bar 4320\nbar 4320\n" + scene, score, Kind::Refused, "scene.txt:2: bar: given twice (first on line 1)"},
        {"whole twice", scene, score + "whole 1920\n", Kind::Refused, "score.txt:6: whole: given twice (first on line 1)"},
        {"envelope twice", scene, score + "envelope release 10\n", Kind::Refused,
         "score.txt:6: track 'lead': envelope: given twice (first on line 3)"},
        {"two lights of a name", scene + "light lamp colour 1,1,1 at 0,20,-20\n", score, Kind::Refused,
         "scene.txt:13: light 'lamp' defined twice (first on line 12)"},
        {"two tracks of a name", scene, score + "track lead\npartial 1 amplitude 1\nnotes c1/1 |\n", Kind::Refused,
         "score.txt:6: track 'lead' defined twice (first on line 2)"},
        {"empty bar", scene, score + "notes c1/1 | |\n", Kind::Refused,
         "score.txt:6: track 'lead', after bar 2: an empty bar '| |'; a silent bar is a whole rest, 'p/1 |'"},
        {"hexadecimal", scene + "sphere plain at 0,20,0 radius 0x10\n", score, Kind::Refused,
         "scene.txt:13: sphere: radius: '0x10' is not a number (numbers are decimal"},
        {"hexadecimal in a list", scene + "box plain at 0x10,0,0 size 1,1,1\n", score, Kind::Refused,
         "scene.txt:13: box: at '0x10,0,0': '0x10' is not a number (numbers are decimal"},
        {"sharp", scene, score + "notes c#1/8\n", Kind::Refused,
         "score.txt:6: note 'c#1/8': sharps are written with '+' before the letter, like '+c1/8' ('#' starts a "
         "comment)"},
        {"flat", scene, score + "notes cb1/8\n", Kind::Refused,
         "score.txt:6: note 'cb1/8': flats are written with '-' before the letter, like '-c1/8'"},
        {"glued brackets", scene, score + "notes [a0/1 |]*10\n", Kind::Refused,
         "score.txt:6: '[a0/1': '[', ']*N' and '|' are words of their own, with spaces around them"},
        {"short option", scene, score + "partial 2 amp 4\n", Kind::Refused,
         "score.txt:6: track 'lead': partial: unknown option 'amp', did you mean 'amplitude'?"},
        {"option without a value", scene + "pillar plain radius height 2\n", score, Kind::Refused,
         "scene.txt:13: pillar: 'radius' needs a value before 'height'"},
        {"value without an option", scene + "pillar plain 3 radius 1 height 2\n", score, Kind::Refused,
         "scene.txt:13: pillar: value '3' without an option name before it"},
        {"underflow", scene + "sphere plain at 0,20,0 radius 1e-400\n", score, Kind::Refused,
         "scene.txt:13: sphere: radius: '1e-400' is too close to 0 to be held (write 0)"},
        {"underflow in a list", scene + "box plain at 1e-400,20,0 size 1,1,1\n", score, Kind::Refused,
         "scene.txt:13: box: at '1e-400,20,0': '1e-400' is too close to 0 to be held (write 0)"},
        {"escape byte", scene + "sphre\x1b[31m plain radius 2\n", score, Kind::Refused,
         "scene.txt:13: unknown statement 'sphre\\x1b[31m'"},
        {"escape byte in a warning", scene + "light \x1b]0;x colour 3,1,1 at 0,20,-20\n", score, Kind::Warned,
         "scene.txt:13: light '\\x1b]0;x': colour '3,1,1' has a channel outside 0-2"},
        {"escape byte in a name", scene + "material \x1b]0; lit 16,0,0\n", score, Kind::Refused,
         "scene.txt:13: material '\\x1b]0;': lit '16,0,0': channels are whole numbers 0-15"},
        {"escape byte in a track's name", scene, score + "track \x1b]0;\npartial 1 amplitude 300\n", Kind::Refused,
         "score.txt:7: track '\\x1b]0;': partial: amplitude 300 outside 0-255"},
        {"not a number", scene + "sphere plain at 0,20,0 radius nan\n", score, Kind::Refused,
         "scene.txt:13: sphere: radius: 'nan' is not a number"},
        {"NUL byte", scene, score + std::string("trak\0x lead\n", 12), Kind::Refused,
         "score.txt:6: unknown statement 'trak\\x00x'"},
        // What never reaches the picture or the sound, or leaves part of it black or mute.
        {"texture without lit", scene + "material tex shadow 1,1,1 texture check\nbox tex at 5,0,5 size 1,1,1\n",
         score, Kind::Warned,
         "scene.txt:13: material 'tex': no 'lit' colour (0,0,0): under a light it turns black, and the texture "
         "multiplies that black; write 'lit R,G,B', its colour under a white light"},
        {"glow without lit", scene + "material lamp glow 3\nsphere lamp at 0,8,5 radius 1\n", score, Kind::Warned,
         "scene.txt:13: material 'lamp': glow 3 without 'lit': a glowing material shines with lit x (1 + glow), and "
         "lit is 0,0,0: it renders black; write 'lit R,G,B'"},
        {"shadow of a glowing material", scene + "material lamp shadow 2,2,2 lit 9,9,9 glow 3\nsphere lamp at 0,8,5 radius 1\n",
         score, Kind::Warned, "scene.txt:13: material 'lamp': 'shadow' with glow: a glowing material shows only lit x "
                              "(1 + glow), never its shadow or highlight"},
        {"highlight without exponent", scene + "material shiny lit 8,8,8 highlight 15,15,15\nbox shiny at 5,0,5 size 1,1,1\n",
         score, Kind::Warned,
         "scene.txt:13: material 'shiny': highlight without 'exponent': exponent 0 draws no highlight; write "
         "'exponent N' (1-15, higher is narrower)"},
        {"exponent without highlight", scene + "material shiny lit 8,8,8 exponent 5\nbox shiny at 5,0,5 size 1,1,1\n",
         score, Kind::Warned,
         "scene.txt:13: material 'shiny': exponent 5 with a highlight no brighter than lit: nothing shows"},
        {"lit darker than shadow", scene + "material dim shadow 9,9,9 lit 4,9,9\nbox dim at 5,0,5 size 1,1,1\n", score,
         Kind::Warned, "scene.txt:13: material 'dim': lit '4,9,9' is darker than shadow '9,9,9' in a channel: a light "
                       "darkens it"},
        {"highlight darker than lit", scene + "material dull lit 8,8,8 highlight 4,8,8 exponent 3\nbox dull at 5,0,5 size 1,1,1\n",
         score, Kind::Warned,
         "scene.txt:13: material 'dull': highlight '4,8,8' is darker than lit '8,8,8' in a channel: the highlight "
         "darkens it"},
        {"black texture", scene + "texture soot checker 4 4 colours 0,0,0 0,0,0\nmaterial sooty lit 8,8,8 texture soot\n"
                                  "box sooty at 5,0,5 size 1,1,1\n",
         score, Kind::Warned,
         "scene.txt:13: texture 'soot': every texel is 0,0,0, and a texture multiplies the material's colour: what "
         "wears it renders black"},
        {"grid colour in no row",
         replaced(scene, "texture check checker 4 4 cell 2 colours 0,0,0 31,31,31\n",
                  "texture check grid 2 1\ncolour . 0,0,4\ncolour o 31,27,12\ncolour x 9,9,9\nrow .o\n"),
         score, Kind::Warned, "scene.txt:4: texture 'check': symbol 'x' is in no row, so its colour never shows"},
        {"stripes wider than the texture",
         replaced(scene, "checker 4 4 cell 2 colours 0,0,0 31,31,31", "stripes 4 4 band 4 colours 9,9,9 31,31,31"),
         score, Kind::Warned,
         "scene.txt:1: texture 'check': colour '31,31,31' falls on no texel, so it never shows: make the texture "
         "larger or its cells, bands or bricks smaller"},
        {"copies in one place", scene + "box plain at 5,0,5 size 1,1,1 count 4\n", score, Kind::Refused,
         "scene.txt:13: box: count 4 without 'step': every copy stands in the same place; write 'step DX,DY,DZ'"},
        {"material used by nothing", scene + "material spare lit 8,8,8\n", score, Kind::Warned,
         "scene.txt:13: material 'spare' is used by no shape or panel"},
        {"texture used by nothing", scene + "texture spare checker 4 4 colours 0,0,0 9,9,9\n", score, Kind::Warned,
         "scene.txt:13: texture 'spare' is used by no material: write 'texture spare' in one"},
        {"dark light", scene + "light off colour 0,0,0 at 0,20,-20\n", score, Kind::Warned,
         "scene.txt:13: light 'off': colour '0,0,0' lights nothing"},
        {"target written after a light's path",
         replaced(scene, "path target\n", "path orbit\nkey 0 8,8,5\nkey 1 -8,8,5\npath target\n") +
             "light spot colour 1,1,1 path orbit\n",
         score, Kind::Warned,
         "scene.txt:12: path 'target' is used by nothing: the first path is the camera's eye ('eye'), the second its "
         "target ('orbit'), and no light follows it; light 'spot' follows the target: if 'target' is the target, "
         "write it second"},
        {"every tile skipped", scene + "floor plain from -10,-10 to 10,10 y 0.5 tiles 2,2 skip 0-1,0-1\n", score,
         Kind::Refused, "scene.txt:13: floor: skip '0-1,0-1' leaves out every tile: nothing of the floor is drawn"},
        {"envelope that stays at 0", scene, replaced(score, "start 0 attack 10 hold", "hold"), Kind::Warned,
         "score.txt:3: track 'lead': envelope: start 0 and no attack: its level stays 0 and the track is mute; write "
         "'attack N' (it rises to full in N ms) or 'start N' (in 63rds)"},
        {"envelope of no time", scene, replaced(score, "start 0 attack 10 hold 20 release 30", "start 40"), Kind::Warned,
         "score.txt:3: track 'lead': envelope: attack, hold and release are all 0 ms: its notes are silent"},
        {"partial below hearing", scene, score + "partial 0.01 amplitude 3\n", Kind::Warned,
         "score.txt:6: track 'lead': partial 0.01: 5.23-7.84 Hz over the track's notes, below hearing (20 Hz): it "
         "takes headroom and adds no sound; write a multiple of 0.03 or more"},
        {"partial above hearing", scene, score + "partial 40 amplitude 1\n", Kind::Warned,
         "score.txt:6: track 'lead': partial 40: 2.09e+04-3.14e+04 Hz over the track's notes, above hearing (20 kHz)"},
        {"partial of no amplitude", scene, score + "partial 2 amplitude 0\n", Kind::Warned,
         "score.txt:6: track 'lead': partial 2: amplitude 0 adds nothing"},
        {"only rests", scene, score + "track quiet\nenvelope attack 10 hold 20\npartial 1 amplitude 5\nnotes p/1 |\n",
         Kind::Warned, "score.txt:6: track 'quiet': only rests, the track is mute"},
        // Messages that name the real fault.
        {"eye inside a box", scene + "box plain at 0,0,-7 size 6,10,6\n", score, Kind::Warned,
         "scene.txt:13 box: the camera's eye is inside it for the whole flight, and sees only its inside, a back: a "
         "flat picture; move the shape or path 'eye' so that the eye is outside it"},
        {"scaled light distance", "scale 0.25\n" + scene, score, Kind::Warned,
         "scene.txt:13: light 'lamp': 31.7 units (7.9 after scale 0.25) from the camera's eye at bar 0 (0 s); keep "
         "lights 60 units or more away (15 after scale: the glow's radius of 3 does not follow it)"},
        {"light just short of the clearance", scene + "light near colour 1,1,1 at 0,5,6.96\n", score, Kind::Warned,
         "scene.txt:13: light 'near': 14.9 units from the camera's eye"},
        {"unicode minus", scene + "box plain at \u221212,0,0 size 1,1,1\n", score, Kind::Refused,
         "scene.txt:13: box: at '\u221212,0,0': 3 numbers joined by commas, without spaces (like 1,2,3) expected (it "
         "holds U+2212, which is not ASCII (write '-'))"},
        {"no-break space", scene + "sphere plain at 0,20,0 radius\u00a02\n", score, Kind::Refused,
         "scene.txt:13: sphere: 'radius\u00a02' needs a value (it holds U+00A0, which is not ASCII (write a plain "
         "space))"},
        {"hash as a symbol", scene + "texture g grid 2 1\ncolour # 1,1,1\n", score, Kind::Refused,
         "scene.txt:14: colour: 'colour SYMBOL R,G,B' expected ('#' starts a comment, so it cannot be a symbol)"},
        {"symbol beyond ASCII", scene + "texture g grid 2 1\ncolour \u00e9 1,1,1\n", score, Kind::Refused,
         "scene.txt:14: colour: symbol '\u00e9' is U+00E9, which is not ASCII: a symbol is one ASCII character"},
        {"option of another statement", scene + "floor plain from -10,-10 to 10,10 y 0.5 tilt 5\n", score,
         Kind::Refused, "scene.txt:13: floor: unknown option 'tilt' (floor takes from, to, tiles, skip, y)"},
        {"reversed skip", scene + "wall plain from -10,10 to 10,10 y 0,10 faces left tiles 4,1 skip 3-1,0-0\n", score,
         Kind::Refused, "scene.txt:13: wall: skip '3-1,0-0': the column range is reversed; write the smaller first, "
                        "like '1-3,0-0'"},
        {"skip beyond the tiles", scene + "wall plain from -10,10 to 10,10 y 0,10 faces left tiles 4,1 skip 1-4,0-0\n",
         score, Kind::Refused,
         "scene.txt:13: wall: skip '1-4,0-0': outside the tiles 4,1 (columns 0-3 from 'from', rows 0-0 from the bottom)"},
        {"track name of two words", scene, score + "track melody lead\n", Kind::Refused,
         "score.txt:6: track: a name is one word, 'melody lead' is two; join them, like 'melody_lead'"},
        {"a megabyte of a word", scene + "sphre" + std::string(1 << 20, 'x') + "\n", score, Kind::Refused,
         "scene.txt:13: unknown statement 'sphrexxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...(1048581 bytes)'"},
        {"sources swapped", score, scene, Kind::Refused,
         "scene.txt:1: unknown statement 'whole': it is a statement of the score language; is a score given as the "
         "scene?"},
        {"scene given twice", scene, scene, Kind::Refused,
         "score.txt:1: unknown statement 'texture': it is a statement of the scene language; is a scene given as the "
         "score?"},
    };
    // Rows are independent, each compiled from its own two texts, so their order carries no
    // meaning and a new one can go anywhere.
    for (const Case& c : cases) {
        const Outcome outcome = compile(c.scene, c.score);
        // Both arms are const strings of the same Outcome, so this binds to the chosen one without
        // a copy. For a warned case it is the whole list of warnings, not the one that matches.
        const std::string& message = c.kind == Kind::Refused ? outcome.refusal : outcome.warnings;
        // The failure prints both channels: a message that arrived as the wrong kind shows up at
        // once, where the searched channel alone would just look empty.
        EXPECT_NE(message.find(c.expected), std::string::npos)
            << c.what << "\n  refused: " << outcome.refusal << "\n  warned: " << outcome.warnings;
        // Both channels are scanned, whatever the kind, because a source's raw bytes could reach a
        // terminal through either. The cast matters where char is signed: the UTF-8 bytes of
        // U+2212 start with 0xE2, which would be negative and fail the comparison with 0x20. The
        // newline is let through because compile() puts one after each warning; an escape byte,
        // 0x1b, is below 0x20 and fails.
        for (const char byte : outcome.refusal + outcome.warnings)
            EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20) << c.what << ": a control byte";
        // The megabyte row is what tests this: 5 letters and 1 << 20 more make a word of 1048581
        // bytes, and its message has to give that count while quoting just the start of the word.
        // For warned rows the limit holds for all the warnings of the row together.
        EXPECT_LT(message.size(), 1000u) << c.what << ": a long word is cut";
    }
}

// A shut-in eye is the whole story: no wall or light is blamed beside it.
TEST(QuietMistakes, AnEyeInsideAShapeIsNamedAlone)
{
    // The same box as in the table's row "eye inside a box". The eye starts at 0,5,-8, within the
    // 6 units the box has around z -7, while the lamp at 0,20,20 stands outside it, so a check of
    // what the eye can see has grounds to complain about the lamp too.
    const Outcome outcome = compile(quietScene() + "box plain at 0,0,-7 size 6,10,6\n", minimalScore());
    // Equality where the table uses find: one more warning, about the lamp or the floor, would
    // pass the table's row and fails here. A refusal fails as well, since it leaves the warnings
    // empty.
    EXPECT_EQ(outcome.warnings,
              "scene.txt:13 box: the camera's eye is inside it for the whole flight, and sees only its inside, a back: "
              "a flat picture; move the shape or path 'eye' so that the eye is outside it\n");
}

// Content that looks doubtful to a check, yet shows as meant: no word.
TEST(QuietMistakes, WhatReachesThePictureAndTheSoundIsAccepted)
{
    // The counterpart of the table above: each row comes close to a mistake warned about there. A
    // check made stricter to catch more has to keep these silent, so a new warning that breaks
    // this test is probably too eager.
    const std::string scene = quietScene(), score = minimalScore();
    // No kind and no expected text, because the right answer is the same for each row: silence.
    // Two rows by their numbers: 'start 40 attack 0' begins at level 40 of 63, so it sounds
    // although it has no attack. The table gives 5.23-7.84 Hz for partial 0.01, so partial 0.05
    // lies at about 26-39 Hz, above the 20 Hz limit of hearing.
    const struct {
        const char* what;
        std::string scene, score;
    } cases[] = {
        // The eye stays inside the headlamp's glow, which it never enters.
        {"a headlamp on the eye's path", minimalScene(), score},
        // The second wall's back faces the eye all along, hidden behind the first.
        {"a wall of the next room, never seen",
         scene + "wall plain from 10,12 to -10,12 y 0,10 faces left\nwall plain from 10,12.5 to -10,12.5 y 0,10 faces right\n",
         score},
        {"a glowing textured sky", scene + "material sky lit 15,15,15 glow 1 texture check\nceiling sky from -10,-10 to 10,10 y 30\n",
         score},
        {"a highlight equal to lit", scene + "material flat shadow 1,1,1 lit 15,15,15 highlight 15,15,15 exponent 5\n"
                                             "box flat at 5,0,5 size 1,1,1\n",
         score},
        {"an envelope starting loud", scene, replaced(score, "start 0 attack 10", "start 40 attack 0")},
        {"a low partial of a high note", scene, score + "partial 0.05 amplitude 2\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = compile(c.scene, c.score);
        // Joined so that one comparison demands silence from both channels, and a failure prints
        // whichever of them spoke.
        EXPECT_EQ(outcome.refusal + outcome.warnings, "") << c.what;
    }
}

// Which path the camera takes as its target goes by order, not by name.
TEST(QuietMistakes, TheSummaryNamesTheCamerasEyeAndTarget)
{
    // The new path goes in ahead of 'path target', which makes the order eye, orbit, target. The
    // camera then has to aim along 'orbit', although a path that is called 'target' still exists
    // in third place.
    const std::string scene = replaced(quietScene(), "path target\n", "path orbit\nkey 0 8,8,5\nkey 1 -8,8,5\npath target\n");
    // Calls compileShow directly, since compile() keeps the messages and drops the show that
    // describeShow needs. A refusal here would leave the test as an uncaught exception and fail
    // it. The warning that 'target' is used by nothing is not looked at.
    const std::string summary = describeShow(compileShow({"scene.txt", scene, "score.txt", minimalScore()}));
    EXPECT_NE(summary.find("path eye (the camera's eye: the show's length): "), std::string::npos) << summary;
    EXPECT_NE(summary.find("path orbit (the camera's target): "), std::string::npos) << summary;
    // The colon right after the name is the point: a role in brackets, as the two paths above
    // have, would come between them and the search would fail.
    EXPECT_NE(summary.find("path target: "), std::string::npos) << summary;
}

// Editors may put the mark U+FEFF at the start of a UTF-8 file. Left in the text it would become
// part of the first word, and a good first statement would be refused as unknown.
TEST(QuietMistakes, AByteOrderMarkIsSkipped)
{
    // The mark's three bytes in UTF-8. None of them is 0, so the plain literal holds it whole.
    const std::string bom = "\xEF\xBB\xBF";
    const Outcome plain = compile(quietScene(), minimalScore());
    // Both sources carry the mark, so the scene's reader and the score's are tested in one
    // compilation.
    const Outcome marked = compile(bom + quietScene(), bom + minimalScore());
    // Needed beside the comparison of warnings: a refusal leaves the warnings empty, and they
    // would then equal those of a plain scene that has none.
    EXPECT_EQ(marked.refusal, "");
    // Compared with the unmarked run and not with "", so the test is about the mark alone and
    // still holds if the fixtures come to give a warning.
    EXPECT_EQ(marked.warnings, plain.warnings);
    // The mark is no statement's first letters: a mistake after it is on its own line.
    EXPECT_EQ(compile(bom + "sphre\n" + quietScene(), minimalScore()).refusal,
              "scene.txt:1: unknown statement 'sphre', did you mean 'sphere'?");
}

// Returns the file's bytes unchanged, binary mode keeping line ends as they are. A file that is
// missing or empty gives "", without an exception, so a caller sees a failed comparison and not a
// crash.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the program says on its error stream when given this content.
std::string programErrors(const std::string& content)
{
    // TempDir() ends with a path separator, so names are appended to it directly.
    const std::string errors = testing::TempDir() + "quiet_content_errors.txt";
    // The single quotes make the content path one word for the shell, so it must not contain a
    // single quote itself. Standard output is thrown away and the error stream goes to the file,
    // which the shell empties first: a second call does not see the first one's text.
    const std::string command = std::string(SHADESHOW_BINARY) + " --content '" + content +
                                "' --snapshot 1 --out " + testing::TempDir() + " > /dev/null 2> " + errors;
    // Zero would mean that the program accepted the content, which no caller expects. Other
    // values, a crash included, pass here, so the callers have to compare the text as well. Being
    // an EXPECT, it lets the file below still be read and removed.
    EXPECT_NE(std::system(command.c_str()), 0) << content;
    const std::string text = readAll(errors);
    std::remove(errors.c_str());
    return text;
}

// Three wrong things given as content, each due a different answer: a folder, a binary file of
// another kind, and a scene that was not compiled. The last two are both files without a blob in
// them, so the program has to tell them apart by their bytes.
TEST(QuietMistakes, TheProgramNamesAFolderOrARecordingGivenAsContent)
{
    // The whole error text is compared, final newline included, so a second complaint after the
    // first would fail. The path is expected back exactly as given, with its trailing separator.
    EXPECT_EQ(programErrors(testing::TempDir()), "shadeshow: cannot read " + testing::TempDir() +
                                                      ": it is a folder, not a content file\n");
    // A recording starts with printable "RIFF", then binary sizes.
    const std::string wav = testing::TempDir() + "quiet_show.wav";
    // The length 24 is written out because the literal holds NUL bytes and would otherwise end
    // after the sixth byte. The stream is a temporary, closed at the end of this statement, so the
    // bytes are on disk before the program opens the file.
    std::ofstream(wav, std::ios::binary) << std::string("RIFF\x24\x10\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0", 24);
    const std::string errors = programErrors(wav);
    // The comparison below covers this too, but a failure here says directly that the hint for
    // sources was given to a recording.
    EXPECT_EQ(errors.find("source text"), std::string::npos) << errors;
    EXPECT_EQ(errors, "shadeshow: Wrong Fileversion: " + wav + " is not a content blob; tools/compile_show makes one\n");
    std::remove(wav.c_str());
    // A source still gets the hint.
    const std::string source = testing::TempDir() + "quiet_scene.txt";
    // As with the recording, the temporary stream is closed by the end of the statement, so the
    // program finds a complete file. The scene itself is valid: what is wrong is that it has not
    // been compiled.
    std::ofstream(source) << quietScene();
    EXPECT_NE(programErrors(source).find("looks like a source text"), std::string::npos);
    std::remove(source.c_str());
}

}  // namespace
