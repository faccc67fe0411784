// Compiler of the score language. Notes are expanded (patterns, repeats) with
// the line each came from, then bars are checked in exact fractions.
#include "tools/authoring/score_source.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <sstream>

#include "music/synthesiser.h"
#include "tools/authoring/source_text.h"

namespace {

// The loader walks a note list with a signed 16-bit index.
constexpr size_t MAX_NOTES = 32767;
// Each '[' and each '@NAME' adds one level, and an '@NAME' met at level 16 is refused. A pattern
// that uses itself is stopped by this instead of recursing until the stack runs out.
constexpr int MAX_NESTING = 16;
// Tokens read and items copied while a track expands: far more than a full
// track needs, yet nested patterns and repeats cannot run for ever.
constexpr uint64_t MAX_EXPANSION = uint64_t(1) << 23;
// Beyond a handful of voices the 16-bit mix has no headroom left.
constexpr size_t MAX_TRACKS = 8;
constexpr double MAX_MULTIPLE = 100;
// Octave 0 starts at c 261.63 Hz: octave 6 starts near 16.7 kHz, at the edge of hearing.
constexpr uint32_t HIGHEST_OCTAVE = 5;
// A bar of 320 ms is eight 40 ms frames and three 240-unit key steps of 106.7 ms.
constexpr uint32_t STEP_MS = 320;
// A partial outside these frequencies at every note of its track takes
// headroom in the mix and adds nothing anyone hears.
constexpr double LOWEST_HEARD_HZ = 20, HIGHEST_HEARD_HZ = 20000;


// One element of a fully expanded track. It keeps the line it was written on, so a message about a
// bar or an octave can point into a pattern even after many copies have been made.
struct Item {
    // When set, the note below is a blank and must not be read.
    bool barLine = false;
    NoteSpec note{};
    // Points into the line list owned by compileScore, which outlives the compiler and its items.
    const SourceLine* line = nullptr;
};

// Notes as written, before expansion; patterns and tracks share this form, so expand() serves
// both.
struct NoteLines {
    std::vector<const SourceLine*> lines;  // "notes ..." lines in order
};

// A duration as an exact fraction of a whole note.
struct Fraction {
    // Starts as 0/1. A divisor is at least 1, so adding a note makes num positive, and finishTrack
    // uses num == 0 as its test for a bar without notes.
    uint64_t num = 0, den = 1;
    // Adds 1/divisor. For 1/4 plus an eighth: num = 1 * 8 + 4 = 12, den = 4 * 8 = 32, reduced by 4
    // to 3/8.
    void add(uint64_t divisor)
    {
        num = num * divisor + den;
        den *= divisor;
        // Reducing at each step slows the growth of both numbers and keeps messages readable: four
        // quarters end as 1/1 and not as 256/256.
        const uint64_t g = std::gcd(num, den);
        num /= g;
        den /= g;
    }
    std::string text() const { return std::to_string(num) + "/" + std::to_string(den); }
};

// Works in two passes: statement() takes every line in order and only files the notes away, then
// finishTrack() expands and checks one track at a time. The vectors per track here and in result
// share one index and must grow together.
struct ScoreCompiler {
    CompiledSong result;
    std::map<std::string, NoteLines> patterns;
    std::vector<NoteLines> trackNotes;
    std::vector<const SourceLine*> trackHeaders;
    // Null until a 'whole' line is read; this is how a second one, or none at all, is noticed.
    const SourceLine* wholeLine = nullptr;
    std::vector<const SourceLine*> envelopeLines;  // per track, null until it has one
    // Entry p belongs to the track's partial p; warnUnheardPartials relies on the two lists
    // staying in step.
    std::vector<std::vector<const SourceLine*>> partialLines;  // per track
    // Set back to 0 by finishTrack, so each track has the whole of MAX_EXPANSION to itself.
    uint64_t expansion = 0;  // of the track being expanded
    // Where the next 'notes' line goes. 'pattern' and 'track' open a block, 'whole' closes it.
    enum class Block { None, Pattern, Track } block = Block::None;
    std::string patternName;

    void statement(const SourceLine& line);
    void readTrackLine(const SourceLine& line);
    void trackLine(const SourceLine& line);
    void expand(const NoteLines& source, std::vector<Item>& out, int depth, const std::string& trackName);
    void expandTokens(const SourceLine& line, size_t& token, std::vector<Item>& out, int depth, bool inGroup,
                      const std::string& trackName);
    void finishTrack(size_t index);
    void warnMute(size_t index);
    void warnUnheardPartials(size_t index);
    void countExpansion(const SourceLine& line, uint64_t work, const std::string& trackName);
};

// Reads an optional sign, a letter, an octave and '/DIVISOR' from left to right, with 'at' as the
// read position. "+f2/16" gives '+', 'f', octave 2, divisor 16; the rest "p/4" gives ' ', 'p',
// octave 0, divisor 4.
NoteSpec parseNote(const SourceLine& line, const std::string& token)
{
    size_t at = 0;
    // A blank accidental means that no sign was written; the check on rests below depends on it.
    NoteSpec note{' ', 0, 0, 0};
    if (token[at] == '+' || token[at] == '-')
        note.accidental = uint8_t(token[at++]);
    // A lone '+' or '-' ends here, before the letter is read past the end of the token.
    if (at >= token.size())
        failAt(line, "note '" + token + "': a letter expected");
    const char letter = token[at++];
    const bool rest = letter == 'p' || letter == 'v';
    if (!rest && std::string("cdefgah").find(letter) == std::string::npos)
        failAt(line, "note '" + token + "': letter '" + letter + "' is none of c d e f g a h (or rest p, v)");
    if (rest && note.accidental != ' ')
        failAt(line, "note '" + token + "': a rest takes no accidental");
    note.letter = uint8_t(letter);
    // Checked ahead of the octave, which would otherwise be reported as the bad number "b2". For
    // "eb2/4" the text after the 'b' is "2/4", so the message proposes "-e2/4".
    if (!rest && at < token.size() && token[at] == 'b')
        failAt(line, "note '" + token + "': flats are written with '-' before the letter, like '-" + letter +
                         token.substr(at + 1) + "'");
    const size_t slash = token.find('/', at);
    if (slash == std::string::npos)
        failAt(line, "note '" + token + "': '/DIVISOR' expected");
    const std::string octave = token.substr(at, slash - at);
    if (rest && !octave.empty())
        failAt(line, "note '" + token + "': a rest takes no octave");
    // Any octave that fits a byte is accepted here; finishTrack merely warns about those above
    // HIGHEST_OCTAVE.
    if (!rest)
        note.octave = uint8_t(parseRange(line, octave, ("octave of '" + token + "'").c_str(), 0, 255));
    // A divisor of 0 would give the bar's fraction a zero denominator, so the range starts at 1.
    note.divisor = uint8_t(parseRange(line, token.substr(slash + 1), ("divisor of '" + token + "'").c_str(), 1, 255));
    return note;
}

// Files one line under the open block or opens a new one. The address of the line is kept, so the
// caller must pass elements of a list that stays in place until the last finishTrack().
void ScoreCompiler::statement(const SourceLine& line)
{
    const std::string& word = line.tokens[0];
    if (word == "notes") {
        if (block == Block::Pattern)
            patterns[patternName].lines.push_back(&line);
        else if (block == Block::Track)
            trackNotes.back().lines.push_back(&line);
        else
            failAt(line, "notes: no track or pattern to add them to");
        return;
    }
    // These two words have a meaning only under a 'track' line; anywhere else they fall through to
    // the last branch and are refused.
    if (block == Block::Track && (word == "envelope" || word == "partial"))
        return readTrackLine(line);
    if (word == "whole") {
        if (line.tokens.size() != 2)
            failAt(line, "whole: one value, the milliseconds of a whole note");
        const double ms = parseNumber(line, line.tokens[1], "whole");
        if (ms <= 0 || ms > 60000)
            failAt(line, "whole " + line.tokens[1] + ": milliseconds above 0, at most 60000");
        if (wholeLine)
            failAt(line, "whole: given twice (first on line " + std::to_string(wholeLine->number) + ")");
        result.records.wholeNote = float(ms);
        // 1920 ms is six steps and passes, while 2000 ms leaves a remainder of 80 and gets the
        // warning.
        if (std::fmod(ms, STEP_MS) != 0)
            result.warnings.push_back(where(line) + ": whole " + line.tokens[1] + " is not a multiple of " +
                                      std::to_string(STEP_MS) + " ms: music and picture drift apart");
        wholeLine = &line;
        // Notes that follow need a new 'track' or 'pattern' line first.
        block = Block::None;
    } else if (word == "pattern") {
        if (line.tokens.size() != 2)
            failAt(line, "pattern: 'pattern NAME' expected");
        if (patterns.count(line.tokens[1]))
            failAt(line, "pattern '" + line.tokens[1] + "' defined twice");
        patternName = line.tokens[1];
        // Creates the entry even if no notes follow, so an empty pattern counts as defined, both
        // for '@NAME' and for the check against a second definition.
        patterns[patternName];
        block = Block::Pattern;
    } else if (word == "track") {
        if (line.tokens.size() < 2)
            failAt(line, "track: a name expected");
        if (result.records.tracks.size() >= MAX_TRACKS)
            failAt(line, "track '" + line.tokens[1] + "': a score holds 1-" + std::to_string(MAX_TRACKS) + " tracks");
        for (size_t t = 0; t < result.trackNames.size(); ++t)
            if (result.trackNames[t] == line.tokens[1])
                failAt(line, "track '" + line.tokens[1] + "' defined twice (first on line " +
                                 std::to_string(trackHeaders[t]->number) + ")");
        // A third word that is neither an option nor close to one is taken for the second half of
        // a name: "track bass line" is told to write "bass_line". A near miss such as "instrment"
        // goes on to the option parser instead.
        if (line.tokens.size() > 2 && line.tokens[2] != "id" && line.tokens[2] != "instrument" &&
            closestWord(line.tokens[2], {"id", "instrument"}).empty())
            failAt(line, "track: a name is one word, '" + line.tokens[1] + " " + line.tokens[2] +
                             "' is two; join them, like '" + line.tokens[1] + "_" + line.tokens[2] + "'");
        Options options = parseOptions(line, 2);
        // The position of the track, from 0, is the default for both its id and its instrument.
        const uint8_t index = uint8_t(result.records.tracks.size());
        TrackSpec track{};
        track.id = uint8_t(parseRange(line, options.getOr("id", std::to_string(index)), "id", 0, 255));
        track.instrumentId =
            uint8_t(parseRange(line, options.getOr("instrument", std::to_string(index)), "instrument", 0, 255));
        options.finish();
        // From here on, every list per track gets exactly one new entry. Leaving one out would
        // shift the indices that finishTrack and the warnings use.
        result.records.tracks.push_back(track);
        result.trackNames.push_back(line.tokens[1]);
        trackNotes.emplace_back();
        trackHeaders.push_back(&line);
        envelopeLines.push_back(nullptr);
        partialLines.emplace_back();
        block = Block::Track;
    } else {
        const std::string foreign = foreignCharacter(word);
        if (!foreign.empty())
            failAt(line, "unknown statement '" + word + "': it holds " + foreign);
        // A word of the other language suggests that the two source files were swapped, which
        // helps more than a similar spelling would.
        const std::vector<std::string>& scene = sceneStatements();
        const bool ofScene = std::find(scene.begin(), scene.end(), word) != scene.end();
        failAt(line, "unknown statement '" + word + "'" +
                         (ofScene ? ": it is a statement of the scene language; is a scene given as the score?"
                                  : didYouMean(word, scoreStatements())));
    }
}

// Messages about an envelope or a partial name the track and the statement:
// "score.txt:12: track 'bass': partial: amplitude 256 outside 0-255".
void ScoreCompiler::readTrackLine(const SourceLine& line)
{
    try {
        trackLine(line);
    } catch (const AuthoringError& error) {
        // Relies on the message beginning with the place of this line. That part is cut off so
        // that the track's name can go between the place and the rest.
        const std::string message = error.what();
        const std::string place = where(line) + ": ";
        std::string rest = message.substr(place.size());
        // Some messages from trackLine already begin with the statement, like "partial: ...", and
        // others do not; the prefix is added only where it is missing, so it appears once.
        if (rest.rfind(line.tokens[0] + ":", 0) != 0)
            rest = line.tokens[0] + ": " + rest;
        throw AuthoringError(printable(place + "track '" + result.trackNames.back() + "': " + rest));
    }
}

// Applies to the track opened last. Errors pass through readTrackLine, which adds the track's
// name, so this method should be called only from there.
void ScoreCompiler::trackLine(const SourceLine& line)
{
    TrackSpec& track = result.records.tracks.back();
    // A partial has its multiple as token 1, so its options start one token later than those of an
    // envelope.
    Options options = parseOptions(line, line.tokens[0] == "envelope" ? 1 : 2);
    if (line.tokens[0] == "envelope") {
        // Options left out count as 0. That can leave the envelope silent, which is legal here and
        // reported later by warnMute.
        track.startLevel = uint8_t(parseRange(line, options.getOr("start", "0"), "start", 0, 255));
        track.attack = uint16_t(parseRange(line, options.getOr("attack", "0"), "attack", 0, 65535));
        track.hold = uint16_t(parseRange(line, options.getOr("hold", "0"), "hold", 0, 65535));
        track.release = uint16_t(parseRange(line, options.getOr("release", "0"), "release", 0, 65535));
    } else {
        if (track.partials.size() >= 255)
            failAt(line, "partial: track '" + result.trackNames.back() + "' holds at most 255 partials");
        if (line.tokens.size() < 2)
            failAt(line, "partial: 'partial MULTIPLE phase P amplitude A' expected");
        const double multiple = parseNumberIn(line, line.tokens[1], "multiple", 0, MAX_MULTIPLE);
        // Pushed together with the partial itself, to keep partialLines aligned with
        // track.partials.
        partialLines.back().push_back(&line);
        // The phase may be left out and is then 0; the amplitude has no default.
        track.partials.push_back({float(multiple), uint8_t(parseRange(line, options.getOr("phase", "0"), "phase", 0, 255)),
                                  uint8_t(parseRange(line, options.get("amplitude"), "amplitude", 0, 255))});
    }
    options.finish();
    if (line.tokens[0] == "envelope") {
        // The stored line tells whether an envelope was given, since the values cannot: all zeros
        // is a legal envelope. The first one's values are overwritten by now, but the error
        // abandons the whole result.
        if (envelopeLines.back())
            failAt(line, "given twice (first on line " + std::to_string(envelopeLines.back()->number) + ")");
        envelopeLines.back() = &line;
    }
}

// Appends the items of one line to out, from token onwards. The position is passed by reference so
// that the call that reads a group can leave its caller standing on the closing ']*N'.
void ScoreCompiler::expandTokens(const SourceLine& line, size_t& token, std::vector<Item>& out, int depth,
                                 bool inGroup, const std::string& trackName)
{
    for (; token < line.tokens.size(); ++token) {
        // Tokens are counted as well as notes, so patterns that nest widely but hold no notes
        // still run into the limit.
        countExpansion(line, 1, trackName);
        const std::string& word = line.tokens[token];
        // Catches words run together, like "c2/4|" or "[c2/4", which would otherwise give a
        // confusing message about a note.
        if (word.size() > 1 && word.rfind("]*", 0) != 0 && word.find_first_of("[]|") != std::string::npos)
            failAt(line, "'" + word + "': '[', ']*N' and '|' are words of their own, with spaces around them");
        if (word == "|") {
            // Bar lines are items too, so a repeated group may contain them and its copies are
            // checked bar by bar.
            out.push_back({true, {}, &line});
        } else if (word == "[") {
            const size_t groupStart = out.size();
            ++token;
            expandTokens(line, token, out, depth + 1, true, trackName);
            // The inner call came back because the line ran out, not because it met ']*N'. A group
            // therefore cannot continue on the next 'notes' line.
            if (token >= line.tokens.size())
                failAt(line, "'[' without ']*N' on the same line");
            const std::string& close = line.tokens[token];
            const uint32_t times = parseRange(line, close.substr(2), "repeat count", 1, 999);
            // A separate copy is needed because inserting a vector's own elements into itself by
            // iterator is not allowed, and growth would invalidate them.
            std::vector<Item> group(out.begin() + long(groupStart), out.end());
            // The group is already in out once, so the loop starts at 1: "[ c2/8 d2/8 ]*3" adds
            // its two items twice more, six in all.
            for (uint32_t i = 1; i < times; ++i) {
                // Counted before the copy is made, so an excessive repeat stops before it takes
                // the memory.
                countExpansion(line, group.size(), trackName);
                out.insert(out.end(), group.begin(), group.end());
            }
        } else if (word.rfind("]*", 0) == 0) {
            if (!inGroup)
                failAt(line, "'" + word + "' without '['");
            // The position stays on ']*N' so the caller can read the count; the caller's own loop
            // then steps over it.
            return;
        } else if (word[0] == '@') {
            auto found = patterns.find(word.substr(1));
            if (found == patterns.end())
                failAt(line, "no pattern '" + word.substr(1) + "' defined before");
            if (depth >= MAX_NESTING)
                failAt(line, "pattern '" + word.substr(1) + "' nests deeper than " + std::to_string(MAX_NESTING) +
                                 " (does it use itself?)");
            // The pattern's lines are read anew at each use, so an error inside one is reported at
            // the pattern's own line, with the name of the track that uses it.
            expand(found->second, out, depth + 1, trackName);
        } else {
            out.push_back({false, parseNote(line, word), &line});
        }
    }
}

// Adds to the current track's tally and throws once it passes the limit. A single note inside
// three nested ']*999' is stopped while the outermost group is being copied.
void ScoreCompiler::countExpansion(const SourceLine& line, uint64_t work, const std::string& trackName)
{
    expansion += work;
    if (expansion > MAX_EXPANSION)
        failAt(line, "track '" + trackName + "': its repeats and patterns expand to more than a track can hold (" +
                         std::to_string(MAX_NOTES) + " notes)");
}

void ScoreCompiler::expand(const NoteLines& source, std::vector<Item>& out, int depth, const std::string& trackName)
{
    for (const SourceLine* line : source.lines) {
        countExpansion(*line, 1, trackName);
        // Token 0 is the word "notes" itself.
        size_t token = 1;
        expandTokens(*line, token, out, depth, false, trackName);
    }
}

// Expands a track, checks its bars and stores its notes, then collects warnings. It must run once
// per track in index order, because barCounts and envelopeSources are filled by appending.
void ScoreCompiler::finishTrack(size_t index)
{
    const std::string& name = result.trackNames[index];
    std::vector<Item> items;
    expansion = 0;
    expand(trackNotes[index], items, 0, name);
    Fraction bar;
    uint32_t bars = 0;
    const SourceLine* barStart = nullptr;
    // Ends the current bar and demands a sum of exactly 1. A bar without notes is passed over
    // uncounted, so a leading '|' does no harm. Three quarter notes before a '|' fail with "3/4 of
    // a whole note".
    auto closeBar = [&](const SourceLine& at) {
        if (bar.num == 0)
            return;
        // Counted before the check, so that the message numbers the faulty bar from 1.
        ++bars;
        if (bar.num != bar.den)
            failAt(at, "track '" + name + "', bar " + std::to_string(bars) + " (from line " +
                           std::to_string(barStart->number) + "): " + bar.text() +
                           " of a whole note, a bar holds exactly 1");
        bar = Fraction{};
    };
    TrackSpec& track = result.records.tracks[index];
    bool afterBarLine = false;
    for (const Item& item : items) {
        if (item.barLine) {
            // afterBarLine stays true from the first bar line on, so together with an empty bar it
            // means two bar lines in a row, also when they stand on different 'notes' lines.
            if (afterBarLine && bar.num == 0)
                failAt(*item.line, "track '" + name + "', after bar " + std::to_string(bars) +
                                       ": an empty bar '| |'; a silent bar is a whole rest, 'p/1 |'");
            afterBarLine = true;
            closeBar(*item.line);
            continue;
        }
        // The first note of a bar marks where it began, which may be several lines before the bar
        // line that closes it.
        if (bar.num == 0)
            barStart = item.line;
        bar.add(item.note.divisor);
        track.notes.push_back(item.note);
    }
    // The last bar may go without its '|' but must still be full. If the track ended with one, the
    // bar is empty and nothing happens.
    if (!items.empty())
        closeBar(*items.back().line);
    if (track.notes.size() > MAX_NOTES)
        failAt(*trackHeaders[index], "track '" + name + "': " + std::to_string(track.notes.size()) +
                                         " notes, a track holds at most " + std::to_string(MAX_NOTES));
    if (track.partials.empty())
        failAt(*trackHeaders[index], "track '" + name + "': no partial, it would be silent");
    if (!envelopeLines[index])
        result.warnings.push_back(where(*trackHeaders[index]) + ": track '" + name +
                                  "' has no envelope: its notes last 0 ms and are silent");
    for (const Item& item : items)
        if (!item.barLine && item.note.letter != 'p' && item.note.letter != 'v' && item.note.octave > HIGHEST_OCTAVE) {
            result.warnings.push_back(where(*item.line) + ": track '" + name + "': octave " +
                                      std::to_string(item.note.octave) + " outside 0-" +
                                      std::to_string(HIGHEST_OCTAVE) + " (above hearing)");
            // One warning per track is enough; a high passage would repeat it for each note.
            break;
        }
    warnMute(index);
    warnUnheardPartials(index);
    result.barCounts.push_back(bars);
    result.envelopeSources.push_back(where(envelopeLines[index] ? *envelopeLines[index] : *trackHeaders[index]));
}

// A track that plays, but that nobody hears: an envelope that stays at 0, no
// pitched note.
void ScoreCompiler::warnMute(size_t index)
{
    const TrackSpec& track = result.records.tracks[index];
    const std::string name = "track '" + result.trackNames[index] + "'";
    // Without an envelope finishTrack has already warned, so only a given one is examined.
    if (const SourceLine* envelope = envelopeLines[index]) {
        if (track.attack == 0 && track.hold == 0 && track.release == 0)
            result.warnings.push_back(where(*envelope) + ": " + name +
                                      ": envelope: attack, hold and release are all 0 ms: its notes are silent; "
                                      "write 'hold N' or 'release N' in ms");
        else if (track.startLevel == 0 && track.attack == 0)
            result.warnings.push_back(where(*envelope) + ": " + name +
                                      ": envelope: start 0 and no attack: its level stays 0 and the track is mute; "
                                      "write 'attack N' (it rises to full in N ms) or 'start N' (in 63rds)");
    }
    // Stays false for a track without notes as well as for one of rests; the message tells the two
    // apart.
    bool pitched = false;
    for (const NoteSpec& note : track.notes)
        pitched = pitched || (note.letter != 'p' && note.letter != 'v');
    if (!pitched)
        result.warnings.push_back(where(*trackHeaders[index]) + ": " + name +
                                  (track.notes.empty() ? ": no notes" : ": only rests") +
                                  ", the track is mute; write its notes on 'notes' lines");
}

// Finds the lowest and highest pitch of the track and scales both by each multiple. A partial is
// reported only if its whole range lies outside hearing: the highest note must still be too low,
// or the lowest already too high.
void ScoreCompiler::warnUnheardPartials(size_t index)
{
    const TrackSpec& track = result.records.tracks[index];
    // These start values give way to the first pitched note; if there is none, high remains 0.
    double low = HUGE_VAL, high = 0;
    for (const NoteSpec& note : track.notes)
        if (note.letter != 'p' && note.letter != 'v') {
            const double hz = noteFrequency({note.accidental, note.letter, note.octave, note.divisor});
            low = std::min(low, hz);
            high = std::max(high, hz);
        }
    if (high == 0)
        return;  // mute already
    for (size_t p = 0; p < track.partials.size(); ++p) {
        const PartialSpec& partial = track.partials[p];
        const std::string at = where(*partialLines[index][p]) + ": track '" + result.trackNames[index] +
                               "': partial " + partialLines[index][p]->tokens[1] + ": ";
        std::ostringstream range;
        range.precision(3);
        range << low * partial.multiple << "-" << high * partial.multiple << " Hz over the track's notes";
        // Amplitude comes first, since a partial of 0 is pointless at any frequency. The suggested
        // multiples are rounded towards the audible side: for a highest note of 261.63 Hz, 20 /
        // 261.63 = 0.0764 becomes 0.08, and for a lowest note of that pitch, 20000 / 261.63 =
        // 76.444 becomes 76.44.
        if (partial.amplitude == 0)
            result.warnings.push_back(at + "amplitude 0 adds nothing; leave the partial out or give it an amplitude");
        else if (high * partial.multiple < LOWEST_HEARD_HZ)
            result.warnings.push_back(at + range.str() + ", below hearing (20 Hz): it takes headroom and adds no "
                                      "sound; write a multiple of " +
                                      numberText(std::ceil(LOWEST_HEARD_HZ / high * 100) / 100) + " or more");
        else if (low * partial.multiple > HIGHEST_HEARD_HZ)
            result.warnings.push_back(at + range.str() + ", above hearing (20 kHz): it takes headroom and adds no "
                                      "sound; write a multiple of " +
                                      numberText(std::floor(HIGHEST_HEARD_HZ / low * 100) / 100) + " or less");
    }
}

}  // namespace

// Used for spelling suggestions. ScoreCompiler::statement compares the words by itself, so a new
// statement has to be added in both places.
const std::vector<std::string>& scoreStatements()
{
    static const std::vector<std::string> statements = {"whole", "pattern", "track", "notes", "envelope", "partial"};
    return statements;
}

namespace {

// "notes c#1/8" would lose its sharp and the rest of the line to a comment.
void refuseHashSharps(const std::vector<SourceLine>& lines, const std::string& text)
{
    // Goes back to the raw text, because the '#' and what follows it are no longer among the
    // tokens.
    std::istringstream in(text);
    std::string raw;
    size_t next = 0;
    for (uint32_t number = 1; std::getline(in, raw); ++number) {
        // Both sequences rise by line number, so one pass suffices. The count must start at 1,
        // like the numbers in lines.
        while (next < lines.size() && lines[next].number < number)
            ++next;
        if (next == lines.size() || lines[next].number != number || lines[next].tokens[0] != "notes")
            continue;
        // Only the first '#' matters, since everything after it is a comment. One that follows a
        // space, as in "c2/4 # verse", is an ordinary comment and is passed over.
        const size_t hash = raw.find('#');
        if (hash == std::string::npos || hash == 0 || std::string("cdefgah").find(raw[hash - 1]) == std::string::npos)
            continue;
        const size_t letter = hash - 1;
        // The letter must begin its word or follow a sign. "c#1/8" and "+c#1/8" are caught, but a
        // comment directly after a longer word, like "@verse#", is not mistaken for a sharp.
        if (letter > 0 && std::string(" \t+-").find(raw[letter - 1]) == std::string::npos)
            continue;
        // Without a blank after the '#' the search gives npos, and the minimum turns that into the
        // end of the line. '\r' is included for files with Windows line ends.
        const size_t end = std::min(raw.find_first_of(" \t\r", hash), raw.size());
        const std::string note = raw.substr(letter, end - letter);
        // For "c#1/8", the text after the '#' is "1/8", so the message proposes "+c1/8".
        failAt(lines[next], "note '" + note + "': sharps are written with '+' before the letter, like '+" +
                                raw[letter] + note.substr(2) + "' ('#' starts a comment)");
    }
}

}  // namespace

CompiledSong compileScore(const std::string& file, const std::string& text)
{
    // Must stay alive and unchanged until the last finishTrack, because the compiler holds
    // pointers to its elements.
    const std::vector<SourceLine> lines = splitSource(file, text);
    // Comes before the statements are read: the token left of "c#1/8" is a bare "c", which
    // parseNote would reject for its missing divisor without mentioning the sharp.
    refuseHashSharps(lines, text);
    ScoreCompiler compiler;
    // Taken by reference, because statement() keeps the address; a copy would be gone after each
    // turn.
    for (const SourceLine& line : lines)
        compiler.statement(line);
    if (!compiler.wholeLine)
        throw AuthoringError(file + ": no 'whole' line giving the milliseconds of a whole note");
    if (compiler.result.records.tracks.empty())
        throw AuthoringError(file + ": no track");
    for (size_t i = 0; i < compiler.result.records.tracks.size(); ++i)
        compiler.finishTrack(i);
    // A member of a local object is not moved on return by itself, so without std::move the whole
    // song would be copied. The result holds text and no pointers to lines, so it can outlive
    // them.
    return std::move(compiler.result);
}
