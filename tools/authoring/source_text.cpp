// Tokenising and number parsing for the authoring languages.
#include "tools/authoring/source_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

// Turns source text into lines of tokens, reads numbers and named options from them, and refuses
// bad input with a message that points at the line. Text goes through splitSource(), then a line's
// tokens go to the number parsers or to parseOptions(), whose result the caller queries by name
// before it calls finish(). Refusals end in failAt(), so each one carries file and line and has
// its control bytes escaped. The spelling and foreign-character helpers feed the wording of those
// messages.
std::string numberText(double value)
{
    // A stream's default format keeps six significant digits and drops trailing zeros: 2 gives
    // "2", where std::to_string would give "2.000000".
    std::ostringstream text;
    text << value;
    return text.str();
}

namespace {

// The form a list of numbers is written in, for messages.
std::string listForm(size_t count)
{
    if (count == 1)
        return "one number";
    if (count == 2)
        return "two numbers joined by a comma, without spaces (like 1,2)";
    return std::to_string(count) + " numbers joined by commas, without spaces (like 1,2,3)";
}

// Optimal string alignment distance: edits of one letter, or two neighbours swapped.
size_t editDistance(const std::string& a, const std::string& b)
{
    // d[i][j] is the number of edits between the first i letters of a and the first j of b; the
    // first row and column are pure insertions or deletions.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            // The cheapest of dropping a letter, adding one, or changing one, where the last costs
            // nothing if the letters agree. The swap below makes "raduis" one edit from "radius"
            // instead of two.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

std::string rangeText(double low, double high)
{
    // With a negative low a dash would read as a second minus sign, so "to" stands between the
    // numbers.
    return low < 0 ? numberText(low) + " to " + numberText(high) : numberText(low) + "-" + numberText(high);
}

std::string closestWord(const std::string& word, const std::vector<std::string>& known)
{
    std::string best;
    // One more than the largest distance accepted, so at most two edits pass. On a tie the earlier
    // candidate stays, since a later one must be strictly closer.
    size_t bestDistance = 3;
    for (const std::string& candidate : known) {
        // Lengths apart by 3 or more are 3 or more edits apart: a long word costs nothing.
        if (word.size() > candidate.size() + 2 || candidate.size() > word.size() + 2)
            continue;
        // The half-length limit below allows a candidate of two or three letters one edit ("lit":
        // 3 / 2 + 1 = 2, so distance 1 at most) and longer ones two.
        const size_t distance = editDistance(word, candidate);
        // A short word two edits away could be anything.
        if (distance < bestDistance && distance < candidate.size() / 2 + 1) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // "amp" for "amplitude": a short form of exactly one known word.
    if (best.empty() && word.size() >= 3)
        for (const std::string& candidate : known)
            if (candidate.size() > word.size() && candidate.rfind(word, 0) == 0) {
                // Two different words share this beginning, so neither is suggested. The
                // comparison lets the same word appear twice in the list, as it does in
                // Options::asked after has() and then get().
                if (!best.empty() && best != candidate)
                    return "";
                best = candidate;
            }
    return best;
}

std::string didYouMean(const std::string& word, const std::vector<std::string>& known)
{
    const std::string closest = closestWord(word, known);
    return closest.empty() ? "" : ", did you mean '" + closest + "'?";
}

namespace {

// Longer words than this are cut in messages: a misspelt word of a megabyte
// would otherwise fill the terminal.
constexpr size_t LONGEST_QUOTED = 80, QUOTED_PART = 40;

std::string cutLongWords(const std::string& text)
{
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        // Words end at a blank or a quote, so a quoted token is measured without its quotes. The
        // min() turns "not found" into the end of the text.
        const size_t end = std::min(text.find_first_of(" '", start), text.size());
        if (end - start <= LONGEST_QUOTED) {
            out.append(text, start, end - start);
        } else {
            // text[start + keep] is the first byte to be dropped. While it is a UTF-8 continuation
            // byte the cut moves back, so it falls in front of a whole character. A plain word of
            // 100 letters becomes its first 40 and "...(100 bytes)".
            size_t keep = QUOTED_PART;
            while (keep > 0 && (static_cast<unsigned char>(text[start + keep]) & 0xC0) == 0x80)
                --keep;  // not in the middle of a UTF-8 character
            out.append(text, start, keep);
            out += "...(" + std::to_string(end - start) + " bytes)";
        }
        if (end < text.size())
            out += text[end];
        // Skips the separator just copied; after the last word this passes the size and ends the
        // loop.
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string printable(const std::string& whole)
{
    // Cutting comes before escaping, so the byte count in a shortened word is that of the source,
    // not of its longer "\x" form.
    const std::string text = cutLongWords(whole);
    std::string out;
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes;
        // as unsigned they are copied unchanged and UTF-8 text stays readable.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static const char HEX[] = "0123456789abcdef";
            out += "\\x";
            out += HEX[byte >> 4];
            out += HEX[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<SourceLine> splitSource(const std::string& file, const std::string& text)
{
    std::vector<SourceLine> lines;
    // Editors on Windows may start a UTF-8 file with a byte order mark.
    const std::string bom = "\xEF\xBB\xBF";
    // The mark is removed only at the very start; left in, it would become part of the first
    // token.
    std::istringstream in(text.rfind(bom, 0) == 0 ? text.substr(bom.size()) : text);
    std::string raw;
    uint32_t number = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are dropped, so the number matches what an editor
        // shows.
        ++number;
        std::string::size_type hash = raw.find('#');
        // A '#' starts a comment anywhere, even inside a word: "box#1" leaves "box".
        if (hash != std::string::npos)
            raw.erase(hash);
        SourceLine line{file, number, {}};
        // Extraction splits on any white space, which also removes the carriage return of a
        // Windows line ending.
        std::istringstream words(raw);
        std::string word;
        while (words >> word)
            line.tokens.push_back(word);
        // A returned line therefore has at least one token, and the option code relies on this
        // when it names tokens[0] in messages.
        if (!line.tokens.empty())
            lines.push_back(std::move(line));
    }
    return lines;
}

std::string where(const SourceLine& line) { return line.file + ":" + std::to_string(line.number); }

void failAt(const SourceLine& line, const std::string& message)
{
    // A stray control byte in the source must not reach the author's terminal raw.
    throw AuthoringError(printable(where(line) + ": " + message));
}

std::string foreignCharacter(const std::string& token)
{
    size_t at = 0;
    while (at < token.size() && static_cast<unsigned char>(token[at]) < 0x80)
        ++at;
    if (at == token.size())
        return "";
    // Decode one UTF-8 character; a stray byte is named as it is.
    const unsigned char lead = static_cast<unsigned char>(token[at]);
    // The lead byte tells the length: 0xC0 and up two bytes, 0xE0 three, 0xF0 four. Anything lower
    // is a continuation byte on its own and counts as one.
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The shift leaves just the payload bits of the lead byte. For E2 88 92: E2 & 0F = 2, then 88
    // adds 08 to give 0x88, and 92 adds 12 to give 0x2212, the minus sign.
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    // The second condition stops at the end of a token whose last character is cut short.
    for (size_t i = 1; i < length && at + i < token.size(); ++i)
        code = (code << 6) | (static_cast<unsigned char>(token[at + i]) & 0x3F);
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", unsigned(code));
    const char* instead = code == 0x2212 || code == 0x2013 || code == 0x2010 ? " (write '-')"
                          : code == 0xA0 || code == 0x2009 || code == 0x202F ? " (write a plain space)"
                          : code == 0xFF0C                                    ? " (write ',')"
                                                                              : "";
    return std::string(name) + ", which is not ASCII" + instead;
}

namespace {

// " (it holds U+2212, ...)" after a token that is no number, or "".
std::string foreignNote(const std::string& token)
{
    const std::string character = foreignCharacter(token);
    return character.empty() ? "" : " (it holds " + character + ")";
}

}  // namespace

const char* readNumber(const std::string& token, double& value)
{
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // look like a failure.
    errno = 0;
    char* end = nullptr;
    value = std::strtod(token.c_str(), &end);
    // The end pointer must reach the end of the token, which refuses "12abc". strtod also reads
    // hexadecimal, so the letters x and p are refused separately.
    if (token.empty() || *end != '\0' || token.find_first_of("xXpP") != std::string::npos)
        return "is not a number (numbers are decimal, like 16, -0.5 or 1e3)";
    if (std::isnan(value))
        return "is not a number";
    // ERANGE is reported for results too small as well as too large; the size of the value tells
    // them apart, so this test must precede the general one.
    if (errno == ERANGE && std::fabs(value) <= 1)
        return "is too close to 0 to be held (write 0)";
    // The word "inf" is read without an error, so finiteness is tested as well as errno.
    if (errno != 0 || !std::isfinite(value))
        return "is too large to be held";
    return nullptr;
}

double parseNumber(const SourceLine& line, const std::string& token, const char* what)
{
    double value = 0;
    if (const char* problem = readNumber(token, value))
        failAt(line, std::string(what) + ": '" + token + "' " + problem + foreignNote(token));
    return value;
}

double parseNumberIn(const SourceLine& line, const std::string& token, const char* what, double low, double high)
{
    const double value = parseNumber(line, token, what);
    // Both limits are allowed. NaN, which would slip through these comparisons, has already been
    // refused by readNumber().
    if (value < low || value > high)
        failAt(line, std::string(what) + " " + token + " outside " + rangeText(low, high));
    return value;
}

int64_t parseInteger(const SourceLine& line, const std::string& token, const char* what)
{
    errno = 0;
    char* end = nullptr;
    // Base 10 is fixed, so "010" is ten, not octal. "1.5" and "1e3" stop before their end and are
    // refused.
    long long value = std::strtoll(token.c_str(), &end, 10);
    if (token.empty() || *end != '\0' || errno != 0)
        failAt(line, std::string(what) + ": '" + token + "' is not a whole number" + foreignNote(token));
    return value;
}

uint32_t parseRange(const SourceLine& line, const std::string& token, const char* what, uint32_t low, uint32_t high)
{
    int64_t value = parseInteger(line, token, what);
    // The comparison is done in 64 bits, so a negative number stays negative and is refused before
    // the cast below.
    if (value < low || value > high)
        failAt(line, std::string(what) + " " + token + " outside " + std::to_string(low) + "-" +
                         std::to_string(high));
    return uint32_t(value);
}

std::vector<double> parseList(const SourceLine& line, const std::string& token, const char* what, size_t count,
                              double low, double high)
{
    // "lit 14, 11, 3" leaves "14," here: the whole token and the form say more
    // than the empty number after its comma.
    const std::string expected =
        std::string(what) + " '" + token + "': " + listForm(count) + " expected" + foreignNote(token);
    std::vector<double> values;
    std::string::size_type start = 0;
    while (true) {
        std::string::size_type comma = token.find(',', start);
        // Without a further comma the length is huge and substr() cuts it to the rest of the
        // token.
        const std::string part = token.substr(start, comma - start);
        double value = 0;
        if (const char* problem = readNumber(part, value)) {
            // A part that starts like a number gets its own reason: "1,2x" blames "2x". An empty
            // part or a word means the form is wrong, and the expected form is shown.
            if (!part.empty() && std::string("0123456789+-.").find(part[0]) != std::string::npos)
                failAt(line, std::string(what) + " '" + token + "': '" + part + "' " + problem + foreignNote(part));
            failAt(line, expected);
        }
        values.push_back(value);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (values.size() != count)
        failAt(line, expected);
    // Limits are checked after the count, so a list of the wrong length is told about its form
    // first.
    for (double value : values)
        if (value < low || value > high)
            failAt(line, std::string(what) + " '" + token + "': " + numberText(value) + " outside " +
                             rangeText(low, high));
    return values;
}

Vec3 parseVec3(const SourceLine& line, const std::string& token, const char* what, double low, double high)
{
    std::vector<double> v = parseList(line, token, what, 3, low, high);
    return {float(v[0]), float(v[1]), float(v[2])};
}

namespace {

bool looksNumeric(const std::string& token)
{
    return std::string("0123456789+-.").find(token[0]) != std::string::npos;
}

bool given(const Options& options, const std::string& name)
{
    for (const auto& [key, value] : options.values)
        if (key == name)
            return true;
    return false;
}

}  // namespace

bool Options::has(const std::string& name)
{
    // Records the name even when it is absent, so finish() can list or suggest it. Asking does not
    // mark the option as used; only get() does, so a flag too must be fetched or finish() refuses
    // it.
    asked.push_back(name);
    return given(*this, name);
}

const std::string& Options::get(const std::string& name)
{
    asked.push_back(name);
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].first == name) {
            // The reference returned below points into values and lasts only as long as that list
            // stays unchanged.
            used[i] = true;
            return values[i].second;
        }
    // "raduis 2" is more likely meant than missing.
    for (size_t i = 0; i < values.size(); ++i)
        if (!used[i] && closestWord(values[i].first, {name}) == name)
            failAt(*line, line->tokens[0] + ": unknown option '" + values[i].first + "'" + didYouMean(values[i].first, {name}));
    // failAt() never returns, so no value is needed here.
    failAt(*line, line->tokens[0] + ": missing '" + name + "'");
}

std::string Options::getOr(const std::string& name, const std::string& fallback)
{
    return has(name) ? get(name) : fallback;
}

double Options::number(const char* name, double low, double high)
{
    return parseNumberIn(*line, get(name), name, low, high);
}

double Options::numberOr(const char* name, double fallback, double low, double high)
{
    // The fallback is returned as it is, without a check against the limits.
    return has(name) ? number(name, low, high) : fallback;
}

double Options::positive(const char* name)
{
    const std::string& token = get(name);
    const double value = parseNumber(*line, token, name);
    // Zero itself is refused, which the inclusive limits of parseNumberIn() cannot express.
    if (value <= 0 || value > LENGTH_LIMIT)
        failAt(*line, std::string(name) + " " + token + " must be above 0 and at most " + numberText(LENGTH_LIMIT));
    return value;
}

uint32_t Options::countOr(const char* name, uint32_t fallback, uint32_t low, uint32_t high)
{
    return has(name) ? parseRange(*line, get(name), name, low, high) : fallback;
}

namespace {

// Every option name of both languages: one of them, unknown to this
// statement, is no misspelling of another option.
const std::vector<std::string> OPTION_NAMES = {
    "at",     "turn",   "tilt",    "count",   "step",      "size",      "levels",  "radius",     "height",
    "sides",  "plain",  "tube",    "segments", "width",    "depth",     "thickness", "wall",     "length",
    "tiles",  "from",   "to",      "y",       "faces",     "skip",      "shadow",  "lit",        "highlight",
    "glow",   "exponent", "texture", "colour", "path",     "every",     "centre",  "rise",       "cell",
    "band",   "brick",  "mortar",  "colours", "horizontal", "start",    "attack",  "hold",       "release",
    "amplitude", "phase", "id",    "instrument"};

// "from, to, y": the options the statement looked for, each once.
std::string optionList(const std::vector<std::string>& asked)
{
    std::string list;
    std::vector<std::string> seen;
    for (const std::string& name : asked)
        if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
            // A name asked for by both has() and get() stands twice in asked and is listed once.
            seen.push_back(name);
            list += (list.empty() ? "" : ", ") + name;
        }
    return list;
}

}  // namespace

void Options::finish() const
{
    // Call this after the statement has fetched all its options, since used and asked are complete
    // only then. The first pass looks for names that belong to another statement: there a spelling
    // suggestion would mislead, so the accepted options are listed.
    for (size_t i = 0; i < values.size(); ++i)
        if (!used[i] && std::find(OPTION_NAMES.begin(), OPTION_NAMES.end(), values[i].first) != OPTION_NAMES.end())
            failAt(*line, line->tokens[0] + ": unknown option '" + values[i].first + "' (" + line->tokens[0] +
                              " takes " + optionList(asked) + ")");
    // What remains is in neither language; a character beyond ASCII explains it better than a
    // similar word would.
    for (size_t i = 0; i < values.size(); ++i)
        if (!used[i])
            failAt(*line, line->tokens[0] + ": unknown option '" + values[i].first + "'" +
                              (foreignCharacter(values[i].first).empty()
                                   ? didYouMean(values[i].first, asked)
                                   : ": it holds " + foreignCharacter(values[i].first)));
}

Options parseOptions(const SourceLine& line, size_t start, const std::vector<std::string>& flags)
{
    Options options;
    // Only the address is kept, so the line must outlive the returned options.
    options.line = &line;
    for (size_t i = start; i < line.tokens.size(); ++i) {
        const std::string& name = line.tokens[i];
        if (given(options, name))
            failAt(line, line.tokens[0] + ": '" + name + "' given twice");
        bool flag = false;
        for (const std::string& f : flags)
            flag = flag || f == name;
        // A number where an option's name belongs: the option before took
        // the next name as its value ("radius height 2").
        if (looksNumeric(name)) {
            // In "radius height 2" the pair radius/height is already stored when "2" arrives as a
            // name; the stored value starts with a letter, so radius is reported as lacking its
            // value. A flag's empty value is left out of this test.
            if (options.values.empty())
                failAt(line, line.tokens[0] + ": value '" + name + "' without an option name before it");
            const auto& [previous, value] = options.values.back();
            if (!value.empty() && std::isalpha(static_cast<unsigned char>(value[0])))
                failAt(line, line.tokens[0] + ": '" + previous + "' needs a value before '" + value + "'");
        }
        if (flag) {
            options.values.emplace_back(name, "");
        } else {
            // A flag takes one token, any other option two; the extra step below skips the value.
            if (i + 1 >= line.tokens.size())
                failAt(line, line.tokens[0] + ": '" + name + "' needs a value" +
                                 (foreignCharacter(name).empty() ? "" : " (it holds " + foreignCharacter(name) + ")"));
            options.values.emplace_back(name, line.tokens[i + 1]);
            ++i;
        }
        // Grows together with values, one entry for each option, because get() and finish() use
        // the same index for both.
        options.used.push_back(false);
    }
    return options;
}

std::pair<uint32_t, uint32_t> countPair(const SourceLine& line, const std::string& token, const char* what,
                                        uint32_t high)
{
    // The limits are left open so that fractions and values out of range both get the message
    // below, which asks for whole numbers.
    std::vector<double> v = parseList(line, token, what, 2, -HUGE_VAL, HUGE_VAL);
    for (double x : v)
        if (x < 1 || x > high || x != std::floor(x))
            failAt(line, std::string(what) + " '" + token + "': whole numbers 1-" + std::to_string(high));
    return {uint32_t(v[0]), uint32_t(v[1])};
}
