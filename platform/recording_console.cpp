// The recording console used by tests: every call appended to a log.
#include "platform/recording_console.h"

#include <cstddef>

std::vector<ConsoleCall> RecordingConsole::callSequence() const
{
    std::vector<ConsoleCall> sequence;
    sequence.reserve(calls.size());
    for (const ConsoleCallRecord& record : calls) sequence.push_back(record.call);
    return sequence;
}

// Cells lie row by row: in a frame 80 columns wide, column 3 of row 2 is index 2 * 80 + 3 = 163.
// An index past the end throws std::out_of_range, as does every index after a colour frame, which
// empties `cells`.
const ConsoleCell& RecordingConsole::cellAt(int column, int row) const
{
    return cells.at(size_t(row) * size_t(cellColumns) + size_t(column));
}

// The reference points into `calls`, and the next log() may move its storage, so fill the record
// in before logging again.
ConsoleCallRecord& RecordingConsole::log(ConsoleCall call)
{
    calls.emplace_back();
    calls.back().call = call;
    return calls.back();
}

// Every call returns the same handle, so the log cannot tell two created buffers apart.
ConsoleHandle RecordingConsole::createScreenBuffer()
{
    ConsoleCallRecord& record = log(ConsoleCall::CreateScreenBuffer);
    record.buffer = bufferHandle;
    return bufferHandle;
}

void RecordingConsole::setActiveScreenBuffer(ConsoleHandle buffer)
{
    ConsoleCallRecord& record = log(ConsoleCall::SetActiveScreenBuffer);
    record.buffer = buffer;
}

void RecordingConsole::setScreenBufferSize(ConsoleHandle buffer, int columns, int rows)
{
    ConsoleCallRecord& record = log(ConsoleCall::SetScreenBufferSize);
    record.buffer = buffer;
    record.columns = columns;
    record.rows = rows;
}

void RecordingConsole::setMode(ConsoleHandle buffer, uint32_t mode)
{
    ConsoleCallRecord& record = log(ConsoleCall::SetMode);
    record.buffer = buffer;
    record.value = mode;
}

void RecordingConsole::setTitle(const char* title)
{
    ConsoleCallRecord& record = log(ConsoleCall::SetTitle);
    // A std::string must not be built from a null pointer, so a null title is recorded as empty.
    record.title = title ? title : "";
    titles.push_back(record.title);
}

WindowHandle RecordingConsole::findWindow(const char* title)
{
    ConsoleCallRecord& record = log(ConsoleCall::FindWindow);
    record.title = title ? title : "";
    // After titles "A" and then "B", a search for "A" fails; the failed search is still logged,
    // with a null window.
    const bool found = hasWindow && !titles.empty() && titles.back() == record.title;
    record.window = found ? windowHandle : nullptr;
    return record.window;
}

void RecordingConsole::showMaximised(WindowHandle window)
{
    ConsoleCallRecord& record = log(ConsoleCall::ShowMaximised);
    record.window = window;
}

void RecordingConsole::setCursorInfo(ConsoleHandle buffer, uint32_t size, bool visible)
{
    ConsoleCallRecord& record = log(ConsoleCall::SetCursorInfo);
    record.buffer = buffer;
    record.value = size;
    record.visible = visible;
}

namespace {

// Records a frame write of columns x rows cells and keeps its cells in `kept`;
// the other kind of cells is cleared, so only the last frame is held.
template <typename Cell, typename Other>
void recordFrame(RecordingConsole& console, ConsoleCall call, ConsoleHandle buffer, const Cell* written, int columns,
                 int rows, std::vector<Cell>& kept, std::vector<Other>& other)
{
    ConsoleCallRecord& record = console.log(call);
    record.buffer = buffer;
    record.columns = columns;
    record.rows = rows;
    // A zero or negative size gives an empty frame; cast to size_t, -1 would become a huge count.
    // Widening before the multiplication keeps large sizes from overflowing int.
    const size_t count = columns > 0 && rows > 0 ? size_t(columns) * size_t(rows) : 0;
    // The cells are copied, so the caller may reuse its array once the call returns.
    kept.assign(written, written + count);
    other.clear();
    console.cellColumns = columns;
    console.cellRows = rows;
    ++console.framesWritten;
}

}  // namespace

void RecordingConsole::writeCells(ConsoleHandle buffer, const ConsoleCell* written, int columns, int rows)
{
    // A parameter named `cells`, as in the header, would hide the member that is passed here as
    // `kept`.
    recordFrame(*this, ConsoleCall::WriteCells, buffer, written, columns, rows, cells, colourCells);
}

void RecordingConsole::writeColourCells(ConsoleHandle buffer, const ColourCell* written, int columns, int rows)
{
    // The two vectors swap roles here: colour cells are kept and plain ones cleared, and the same
    // frame counter goes up.
    recordFrame(*this, ConsoleCall::WriteColourCells, buffer, written, columns, rows, colourCells, cells);
}
