// Tokenising and number parsing for the authoring languages.
#include "tools/authoring/source_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

std::vector<SourceLine> splitSource(const std::string& file, const std::string& text)
{
    std::vector<SourceLine> lines;
    std::istringstream in(text);
    std::string raw;
    uint32_t number = 0;
    while (std::getline(in, raw)) {
        ++number;
        std::string::size_type hash = raw.find('#');
        if (hash != std::string::npos)
            raw.erase(hash);
        SourceLine line{file, number, {}};
        std::istringstream words(raw);
        std::string word;
        while (words >> word)
            line.tokens.push_back(word);
        if (!line.tokens.empty())
            lines.push_back(std::move(line));
    }
    return lines;
}

std::string where(const SourceLine& line) { return line.file + ":" + std::to_string(line.number); }

void failAt(const SourceLine& line, const std::string& message) { throw AuthoringError(where(line) + ": " + message); }

double parseNumber(const SourceLine& line, const std::string& token, const char* what)
{
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(token.c_str(), &end);
    if (token.empty() || *end != '\0' || errno != 0 || !std::isfinite(value))
        failAt(line, std::string(what) + ": '" + token + "' is not a number");
    return value;
}

int64_t parseInteger(const SourceLine& line, const std::string& token, const char* what)
{
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(token.c_str(), &end, 10);
    if (token.empty() || *end != '\0' || errno != 0)
        failAt(line, std::string(what) + ": '" + token + "' is not a whole number");
    return value;
}

uint32_t parseRange(const SourceLine& line, const std::string& token, const char* what, uint32_t low, uint32_t high)
{
    int64_t value = parseInteger(line, token, what);
    if (value < low || value > high)
        failAt(line, std::string(what) + " " + token + " outside " + std::to_string(low) + "-" +
                         std::to_string(high));
    return uint32_t(value);
}

std::vector<double> parseList(const SourceLine& line, const std::string& token, const char* what, size_t count)
{
    std::vector<double> values;
    std::string::size_type start = 0;
    while (true) {
        std::string::size_type comma = token.find(',', start);
        values.push_back(parseNumber(line, token.substr(start, comma - start), what));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (values.size() != count)
        failAt(line, std::string(what) + ": '" + token + "' needs " + std::to_string(count) +
                         " comma-separated numbers");
    return values;
}

Vec3 parseVec3(const SourceLine& line, const std::string& token, const char* what)
{
    std::vector<double> v = parseList(line, token, what, 3);
    return {float(v[0]), float(v[1]), float(v[2])};
}

bool Options::has(const std::string& name) const
{
    for (const auto& [key, value] : values)
        if (key == name)
            return true;
    return false;
}

const std::string& Options::get(const std::string& name)
{
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].first == name) {
            used[i] = true;
            return values[i].second;
        }
    failAt(*line, line->tokens[0] + ": missing '" + name + "'");
}

std::string Options::getOr(const std::string& name, const std::string& fallback)
{
    return has(name) ? get(name) : fallback;
}

double Options::number(const char* name) { return parseNumber(*line, get(name), name); }

double Options::numberOr(const char* name, double fallback) { return has(name) ? number(name) : fallback; }

double Options::positive(const char* name)
{
    const double value = number(name);
    if (value <= 0)
        failAt(*line, std::string(name) + " must be above 0");
    return value;
}

uint32_t Options::countOr(const char* name, uint32_t fallback, uint32_t low, uint32_t high)
{
    return has(name) ? parseRange(*line, get(name), name, low, high) : fallback;
}

void Options::finish() const
{
    for (size_t i = 0; i < values.size(); ++i)
        if (!used[i])
            failAt(*line, line->tokens[0] + ": unknown option '" + values[i].first + "'");
}

Options parseOptions(const SourceLine& line, size_t start, const std::vector<std::string>& flags)
{
    Options options;
    options.line = &line;
    for (size_t i = start; i < line.tokens.size(); ++i) {
        const std::string& name = line.tokens[i];
        if (options.has(name))
            failAt(line, line.tokens[0] + ": '" + name + "' given twice");
        bool flag = false;
        for (const std::string& f : flags)
            flag = flag || f == name;
        if (flag) {
            options.values.emplace_back(name, "");
        } else {
            if (i + 1 >= line.tokens.size())
                failAt(line, line.tokens[0] + ": '" + name + "' needs a value");
            options.values.emplace_back(name, line.tokens[i + 1]);
            ++i;
        }
        options.used.push_back(false);
    }
    return options;
}
