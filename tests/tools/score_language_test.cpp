// The score language: notes, rests, repeats and patterns compile to the song
// records; bars must fill a whole note; bad lines name file, line and limit.
#include <gtest/gtest.h>

#include "authoring_fixture.h"

namespace {

TEST(ScoreLanguage, MinimalScoreCompilesToOneTrack)
{
    const CompiledSong song = compileScore("score.txt", minimalScore());
    EXPECT_EQ(song.records.wholeNote, 1920.0f);
    ASSERT_EQ(song.records.tracks.size(), 1u);
    const TrackSpec& track = song.records.tracks[0];
    // The score gives this track no id, so the first track gets 0. The next test sets one
    // explicitly.
    EXPECT_EQ(track.id, 0);
    EXPECT_EQ(track.attack, 10);
    EXPECT_EQ(track.hold, 20);
    EXPECT_EQ(track.release, 30);
    ASSERT_EQ(track.partials.size(), 1u);
    EXPECT_EQ(track.partials[0].amplitude, 20);
    ASSERT_EQ(track.notes.size(), 3u);
    EXPECT_EQ(track.notes[2].letter, 'g');
    EXPECT_EQ(track.notes[2].octave, 1);
    EXPECT_EQ(track.notes[2].divisor, 2);
    EXPECT_EQ(song.barCounts[0], 1u);
}

TEST(ScoreLanguage, AccidentalsRestsRepeatsAndPatternsExpandInOrder)
{
    // The riff lasts 1/8 + 1/8 + 1/4 = 1/2, so two of them fill bar 1. The rest v/2 opens bar 2,
    // and four eighths on the next line complete it, which shows that a bar may run across `notes`
    // lines.
    const std::string text = "whole 2000\n"
                             "pattern riff\n"
                             "notes +f0/8 -h2/8 p/4\n"
                             "track t id 7 instrument 9\n"
                             "partial 0.25 phase 16 amplitude 5\n"
                             "notes [ @riff ]*2 | v/2\n"
                             "notes [ c3/8 ]*4 |\n";
    const CompiledSong song = compileScore("score.txt", text);
    const TrackSpec& track = song.records.tracks[0];
    EXPECT_EQ(track.id, 7);
    EXPECT_EQ(track.instrumentId, 9);
    EXPECT_FLOAT_EQ(track.partials[0].multiple, 0.25f);
    EXPECT_EQ(track.partials[0].phase, 16);
    // A rest is written without an octave and is stored with octave 0, hence p0 and v0 here.
    const std::string expected = "+f0/8 -h2/8 p0/4 +f0/8 -h2/8 p0/4 v0/2 c3/8 c3/8 c3/8 c3/8 ";
    std::string seen;
    for (const NoteSpec& n : track.notes) {
        // Only the two written accidentals are printed, so the test does not depend on which value
        // a plain note stores in this field.
        if (n.accidental == '+' || n.accidental == '-')
            seen += char(n.accidental);
        seen += char(n.letter);
        seen += std::to_string(n.octave);
        seen += '/';
        seen += std::to_string(n.divisor);
        seen += ' ';
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(song.barCounts[0], 2u);
}

struct BadScore {
    const char* text;      // appended to the minimal score (line 6 on)
    const char* expected;  // a part of the message
};

// Each case compiles the minimal score plus its own text and looks for `expected` anywhere in the
// message, so a case may check only the part that matters to it. Where the position counts, the
// text includes file and line.
TEST(ScoreLanguage, BadLinesAreRefusedNamingLineAndProblem)
{
    const BadScore cases[] = {
        {"notes c1/4 e1/4 g1/4 |", "score.txt:6: track 'lead', bar 2 (from line 6): 3/4 of a whole note, a bar holds exactly 1"},
        {"notes c1/2 c1/2 c1/8 |", "bar 2 (from line 6): 9/8 of a whole note"},
        {"notes c1/2\nnotes c1/4 |", "score.txt:7: track 'lead', bar 2 (from line 6): 3/4"},
        {"notes c1/2", "score.txt:6: track 'lead', bar 2 (from line 6): 1/2 of a whole note"},
        {"notes b1/4", "score.txt:6: note 'b1/4': letter 'b' is none of c d e f g a h (or rest p, v)"},
        {"notes C1/4", "letter 'C' is none of"},
        {"notes c1", "score.txt:6: note 'c1': '/DIVISOR' expected"},
        {"notes c1/0", "divisor of 'c1/0' 0 outside 1-255"},
        {"notes c1/256", "divisor of 'c1/256' 256 outside 1-255"},
        {"notes cx/4", "octave of 'cx/4': 'x' is not a whole number"},
        {"notes c256/4", "octave of 'c256/4' 256 outside 0-255"},
        {"notes +p/4", "note '+p/4': a rest takes no accidental"},
        {"notes p1/4", "note 'p1/4': a rest takes no octave"},
        {"notes [ c1/4 c1/4", "score.txt:6: '[' without ']*N' on the same line"},
        {"notes c1/4 ]*2", "score.txt:6: ']*2' without '['"},
        {"notes [ c1/4 ]*0", "repeat count 0 outside 1-999"},
        {"notes @nothing", "score.txt:6: no pattern 'nothing' defined before"},
        {"partial 1 amplitude 256", "score.txt:6: track 'lead': partial: amplitude 256 outside 0-255"},
        {"partial 1", "partial: missing 'amplitude'"},
        {"partial -1 amplitude 3", "score.txt:6: track 'lead': partial: multiple -1 outside 0-100"},
        {"envelope attack 70000", "track 'lead': envelope: attack 70000 outside 0-65535"},
        {"envelope decay 5", "envelope: unknown option 'decay'"},
        {"track lead2\nnotes c1/1 |", "score.txt:6: track 'lead2': no partial, it would be silent"},
        {"whole 0", "whole 0: milliseconds above 0"},
        {"tempo 120", "score.txt:6: unknown statement 'tempo'"},
        {"pattern loop\nnotes @loop\ntrack t2\npartial 1 amplitude 1\nnotes @loop",
         "pattern 'loop' nests deeper than 16 (does it use itself?)"},
    };
    for (const BadScore& c : cases) {
        const std::string message = scoreError(minimalScore() + c.text + "\n");
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.text << "\n  gave: " << message;
    }
    // Something missing from the whole score belongs to no line, so these messages carry the file
    // name alone.
    EXPECT_NE(scoreError("track t\npartial 1 amplitude 1\n").find("score.txt: no 'whole' line"), std::string::npos);
    EXPECT_NE(scoreError("whole 1000\n").find("score.txt: no track"), std::string::npos);
}

TEST(ScoreLanguage, ATrackHoldsAtMost32767Notes)
{
    const std::string text = "whole 1000\ntrack long\npartial 1 amplitude 1\nnotes [ [ [ c0/16 ]*16 | ]*32 ]*64\n";
    EXPECT_NE(scoreError(text).find("score.txt:2: track 'long': 32768 notes, a track holds at most 32767"),
              std::string::npos)
        << scoreError(text);
}

}  // namespace
