// Named stretches of a show: where a viewer can jump, and what the player
// calls the place it is at.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct Chapter {
    std::string name;    // one word or more, as the author wrote it
    float startSeconds;  // show time at which the stretch begins
};

// In order of their start; empty for a show that names none.
using Chapters = std::vector<Chapter>;

// A name is typed on command lines (--from NAME) and shown in one line over
// the picture: short, and never mistaken for a time or a list.
inline constexpr size_t CHAPTER_NAME_LIMIT = 40;  // bytes
inline constexpr size_t CHAPTER_LIMIT = 255;

// The index of the chapter a show time falls in (the last one starting at or
// before it); -1 before the first chapter and in a show without chapters.
int chapterAt(const Chapters& chapters, double seconds);

// The chapter of that name, case ignored; else the one chapter whose name
// begins with it ("tun" for "Tunnel"). Null when there is none, or several.
const Chapter* findChapter(const Chapters& chapters, std::string_view name);

// Where the chapter ends: the next one's start, or `showEnd` for the last.
double chapterEnd(const Chapters& chapters, const Chapter& chapter, double showEnd);

// Why a text cannot name a chapter ("it holds a comma, ..."), or "" when it can:
// 1-40 bytes, no control byte, no comma (--loop A,B), not a number, no blank at
// either end.
std::string chapterNameProblem(std::string_view name);

// Whether two names would be one chapter to findChapter: equal but for case.
bool sameChapterName(std::string_view a, std::string_view b);

// "Start hall, Colonnade, Orbit room", for messages.
std::string chapterNameList(const Chapters& chapters);

// "1:17" for 77.3 s: minutes and whole seconds.
std::string minutesAndSeconds(double seconds);
