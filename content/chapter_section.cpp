/*
 * Converts the bytes after the song into a list of chapters and back. Both directions send each
 * chapter through checkChapter, together with the chapters accepted before it, so names and start
 * order obey one set of rules. The reader advances the caller's ContentReader field by field and
 * collects into a local list; the caller's list is emptied first and filled only once the whole
 * section has passed. The writer likewise checks every chapter before it appends its first byte,
 * so a refusal leaves the output as it was.
 */
#include "content/chapter_section.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace {

// Bytes a chapter takes at least: its start, one name byte and the name's end.
constexpr uint32_t SMALLEST_CHAPTER = 6;

std::string str(uint64_t value) { return std::to_string(value); }

[[noreturn]] void refuse(const std::string& why) { throw ContentError("chapters: " + why); }

std::string readName(ContentReader& reader, uint32_t index)
{
    // Does not wrap: the cursor only moves past bytes that were checked to exist, so it is at most
    // size here.
    const uint32_t left = reader.size - reader.cursor;
    const uint8_t* start = reader.data + reader.cursor;
    // Looks one byte beyond the limit, so a name of exactly 40 bytes is accepted with its zero at
    // the 41st. With 40 bytes or fewer left, the search stops at the blob's end, which is why the
    // message below has two forms.
    const void* end = std::memchr(start, 0, std::min<uint32_t>(left, CHAPTER_NAME_LIMIT + 1));
    if (!end)
        refuse("chapter " + str(index) + ": its name has no end (a zero byte) " +
               (left > CHAPTER_NAME_LIMIT ? "within " + str(CHAPTER_NAME_LIMIT) + " bytes" : "before the blob ends"));
    const std::string name(reinterpret_cast<const char*>(start), size_t(static_cast<const uint8_t*>(end) - start));
    // The extra one steps over the zero byte, leaving the cursor at the next chapter's start time.
    reader.cursor += uint32_t(name.size() + 1);
    return name;
}

// The checks the loader and the writer share: names and their order.
void checkChapter(const std::vector<ChapterSpec>& before, const ChapterSpec& chapter, uint32_t index)
{
    const std::string nameProblem = chapterNameProblem(chapter.name);
    if (!nameProblem.empty())
        refuse("chapter " + str(index) + ": " + nameProblem);
    // Equal starts are refused too. Comparing with the last accepted chapter is enough, because
    // those before it already rise strictly.
    if (!before.empty() && chapter.startUnits <= before.back().startUnits)
        refuse("chapter " + str(index) + " starts at " + str(chapter.startUnits) +
               " path units, not after the one before it (" + str(before.back().startUnits) + ")");
    for (const ChapterSpec& other : before)
        if (sameChapterName(other.name, chapter.name))
            refuse("chapter " + str(index) + ": the name '" + chapter.name + "' is taken");
}

}  // namespace

void readChapterSection(ContentReader& reader, uint32_t flightUnits, Chapters& chapters)
{
    chapters.clear();
    // The first test must come first: with the cursor beyond the size, the unsigned subtraction
    // would wrap to a huge number.
    if (reader.cursor >= reader.size || reader.size - reader.cursor == 1) {
        reader.cursor = reader.size;  // past the end byte, whatever it holds: nothing ever read it
        return;
    }
    const uint32_t after = reader.size - reader.cursor;
    // The shortest section is 6 bytes: end byte, four tag bytes and the count. Testing the length
    // first keeps the tag comparison inside the blob.
    if (after < 1 + sizeof CHAPTER_SECTION_TAG + 1 || reader.data[reader.cursor] != 0 ||
        std::memcmp(reader.data + reader.cursor + 1, CHAPTER_SECTION_TAG, sizeof CHAPTER_SECTION_TAG) != 0)
        refuse(str(after) + " bytes after the song, which are no chapter section (a zero byte and 'CHAP')");
    reader.cursor += 1 + sizeof CHAPTER_SECTION_TAG;
    const uint32_t count = reader.readU8();
    // Rejects an impossible count before anything is read: 3 chapters need at least 18 bytes, so
    // 17 left is refused here.
    if (uint64_t(count) * SMALLEST_CHAPTER > reader.size - reader.cursor)
        refuse(str(count) + " chapters cannot fit in the " + str(reader.size - reader.cursor) + " bytes left");
    std::vector<ChapterSpec> read;
    for (uint32_t i = 0; i < count; ++i) {
        ChapterSpec chapter;
        chapter.startUnits = reader.readU32();
        chapter.name = readName(reader, i);
        checkChapter(read, chapter, i);
        if (chapter.startUnits >= flightUnits)
            refuse("chapter " + str(i) + " starts at " + str(chapter.startUnits) +
                   " path units, not before the camera's flight ends (" + str(flightUnits) + ")");
        read.push_back(std::move(chapter));
    }
    if (reader.cursor != reader.size)
        refuse(str(reader.size - reader.cursor) + (reader.size - reader.cursor == 1 ? " byte" : " bytes") +
               " after the last chapter");
    // Reached only when everything was accepted. The division runs in double and is then narrowed:
    // 4500 units become 2.0 seconds.
    for (ChapterSpec& chapter : read)
        chapters.push_back({std::move(chapter.name), float(chapter.startUnits / CHAPTER_UNITS_PER_SECOND)});
}

void writeChapterSection(std::vector<uint8_t>& out, const std::vector<ChapterSpec>& chapters)
{
    if (chapters.empty())
        return;
    if (chapters.size() > CHAPTER_LIMIT)
        throw std::invalid_argument("chapters: " + str(chapters.size()) + ", the format holds at most " +
                                    str(CHAPTER_LIMIT));
    // Grows as the loop goes, so each chapter is compared only with those before it, just as in
    // the reader.
    std::vector<ChapterSpec> written;
    for (const ChapterSpec& chapter : chapters) {
        try {
            checkChapter(written, chapter, uint32_t(written.size()));
        } catch (const ContentError& error) {
            // The shared checks throw the loader's error type; callers of the writer get
            // invalid_argument with the same text.
            throw std::invalid_argument(error.what());
        }
        written.push_back(chapter);
    }
    // The zero byte the reader expects before the tag is not written here: it is the end byte
    // already in the blob.
    out.insert(out.end(), std::begin(CHAPTER_SECTION_TAG), std::end(CHAPTER_SECTION_TAG));
    out.push_back(uint8_t(chapters.size()));
    for (const ChapterSpec& chapter : chapters) {
        // Low byte first, as readU32 expects: 4500 (0x1194) is stored as 94 11 00 00.
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(uint8_t(chapter.startUnits >> shift));
        out.insert(out.end(), chapter.name.begin(), chapter.name.end());
        out.push_back(0);
    }
}
