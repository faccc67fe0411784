/*
 * Finds chapters by show time or by typed name, judges which names are allowed, and formats names
 * and times for messages. Lookups by time and chapterEnd rely on the list being in start order.
 * Name comparisons go through one prefix test that folds case a byte at a time.
 */
#include "content/chapters.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// tolower is undefined for negative values, which a plain char above 0x7f may be; hence the cast.
char lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

bool startsWithIgnoringCase(std::string_view text, std::string_view start)
{
    if (start.size() > text.size())
        return false;
    for (size_t i = 0; i < start.size(); ++i)
        if (lower(text[i]) != lower(start[i]))
            return false;
    return true;
}

}  // namespace

int chapterAt(const Chapters& chapters, double seconds)
{
    int at = -1;
    // Stops at the first later start. With starts 0, 10 and 20, a time of 12 gives index 1.
    for (size_t i = 0; i < chapters.size() && chapters[i].startSeconds <= seconds; ++i)
        at = int(i);
    return at;
}

bool sameChapterName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && startsWithIgnoringCase(a, b);
}

const Chapter* findChapter(const Chapters& chapters, std::string_view name)
{
    // An empty text is a prefix of every name and would otherwise select the chapter of a
    // one-chapter show.
    if (name.empty())
        return nullptr;
    // Full matches are tried first, so "Hall" stays reachable beside "Hallway".
    for (const Chapter& chapter : chapters)
        if (sameChapterName(chapter.name, name))
            return &chapter;
    const Chapter* found = nullptr;
    for (const Chapter& chapter : chapters) {
        if (!startsWithIgnoringCase(chapter.name, name))
            continue;
        // A second name with this beginning makes the text ambiguous.
        if (found)
            return nullptr;
        found = &chapter;
    }
    return found;
}

double chapterEnd(const Chapters& chapters, const Chapter& chapter, double showEnd)
{
    // The index comes from the address, so the chapter must be an element of this very list, not a
    // copy.
    const size_t index = size_t(&chapter - chapters.data());
    return index + 1 < chapters.size() ? chapters[index + 1].startSeconds : showEnd;
}

std::string chapterNameProblem(std::string_view name)
{
    if (name.empty() || name.size() > CHAPTER_NAME_LIMIT)
        return std::to_string(name.size()) + " bytes, a name has 1-" + std::to_string(CHAPTER_NAME_LIMIT);
    for (char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return "it holds a control byte";
        if (c == ',')
            return "it holds a comma, which --loop A,B reads as two times";
    }
    if (name.front() == ' ' || name.back() == ' ')
        return "it begins or ends with a blank";
    const std::string text(name);
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    // strtod leaves end at the first character it could not use; reaching the terminator means the
    // whole name was read as a number. That includes forms such as "1e3" and "inf".
    if (*end == '\0')
        return "it is a number, which --from reads as seconds";
    return {};
}

std::string chapterNameList(const Chapters& chapters)
{
    std::string list;
    for (const Chapter& chapter : chapters)
        list += (list.empty() ? "" : ", ") + chapter.name;
    return list;
}

std::string minutesAndSeconds(double seconds)
{
    // Times before zero show as 0:00, and fractions are dropped: 59.9 gives 0:59.
    const long whole = long(std::floor(std::max(seconds, 0.0)));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}
