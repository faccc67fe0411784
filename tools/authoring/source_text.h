// Line-based source text shared by the scene and score languages: comments,
// tokens, numbers and errors that point at "file:line".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/vec3.h"

// Every refusal of the authoring tools: "scene.txt:12: box: ...".
struct AuthoringError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SourceLine {
    std::string file;
    uint32_t number = 0;               // 1-based
    std::vector<std::string> tokens;   // split on blanks, '#' to the end of the line dropped
};

// The first words of the two languages' statements, each language's own.
const std::vector<std::string>& sceneStatements();
const std::vector<std::string>& scoreStatements();

// The non-empty lines of a text, tokenised.
std::vector<SourceLine> splitSource(const std::string& file, const std::string& text);

// "file:line: message" as an AuthoringError.
[[noreturn]] void failAt(const SourceLine& line, const std::string& message);

std::string where(const SourceLine& line);

// The text with control bytes (NUL, ESC, ...) written as "\x1b".
std::string printable(const std::string& text);

// Every length and coordinate of the scene language lies within this many
// units of 0 (before `scale`): far beyond any room, yet no float overflows
// and no sampling loop runs away.
inline constexpr double LENGTH_LIMIT = 10000;

// A number as short as it prints: "2", "0.5", "1e+12".
std::string numberText(double value);
// "0-15", or "-10000 to 10000" when the range reaches below 0.
std::string rangeText(double low, double high);

// "U+2212, which is not ASCII (write '-')" for the first character of the
// token beyond ASCII, or "".
std::string foreignCharacter(const std::string& token);

// Number parsers: the whole token must be the number, or the line is refused
// naming `what`; out of range, the line is refused naming the range.
// Why the token is no number the languages accept, or nullptr with the value set.
const char* readNumber(const std::string& token, double& value);
double parseNumber(const SourceLine& line, const std::string& token, const char* what);
double parseNumberIn(const SourceLine& line, const std::string& token, const char* what, double low, double high);
int64_t parseInteger(const SourceLine& line, const std::string& token, const char* what);
uint32_t parseRange(const SourceLine& line, const std::string& token, const char* what, uint32_t low,
                    uint32_t high);
// "x,y,z" (or fewer parts when count is 1 or 2), each within low-high.
std::vector<double> parseList(const SourceLine& line, const std::string& token, const char* what, size_t count,
                              double low = -LENGTH_LIMIT, double high = LENGTH_LIMIT);
Vec3 parseVec3(const SourceLine& line, const std::string& token, const char* what, double low = -LENGTH_LIMIT,
               double high = LENGTH_LIMIT);

// "a,b": two whole numbers 1-high.
std::pair<uint32_t, uint32_t> countPair(const SourceLine& line, const std::string& token, const char* what,
                                        uint32_t high);

// The known word a misspelt one most likely means (at most two letters
// added, dropped, changed or swapped), or "" when none is that close.
std::string closestWord(const std::string& word, const std::vector<std::string>& known);
// ", did you mean 'radius'?" or "".
std::string didYouMean(const std::string& word, const std::vector<std::string>& known);

// Keyword arguments after the first `start` tokens: "name value name value ...".
// Unknown names and missing values are refused; a name may appear once.
struct Options {
    const SourceLine* line = nullptr;
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<bool> used;
    std::vector<std::string> asked;  // every name looked for, to suggest one for a misspelling

    bool has(const std::string& name);
    const std::string& get(const std::string& name);  // refused when absent
    std::string getOr(const std::string& name, const std::string& fallback);
    double number(const char* name, double low = -LENGTH_LIMIT, double high = LENGTH_LIMIT);
    double numberOr(const char* name, double fallback, double low = -LENGTH_LIMIT, double high = LENGTH_LIMIT);
    double positive(const char* name);  // refused unless above 0 and at most LENGTH_LIMIT
    uint32_t countOr(const char* name, uint32_t fallback, uint32_t low, uint32_t high);
    // Refuses any option nobody asked for.
    void finish() const;
};

Options parseOptions(const SourceLine& line, size_t start, const std::vector<std::string>& flags = {});
