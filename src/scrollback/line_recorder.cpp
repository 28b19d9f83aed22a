#include "scrollback/line_recorder.h"

#include <algorithm>
#include <cstring>

LineRecorder Recorder;
LineRecorderOutputs LineRecorderOut{};

namespace {

// Column 81 is the furthest a tab can take the line (the stop past the last column); the byte
// behind it keeps room for the terminator.
enum : int { MAX_COLUMN = LINE_RECORDER_COLS + 1 };

void Blank()
{
    std::memset(Recorder.line, ' ', LINE_RECORDER_COLS);
    std::memset(Recorder.line + LINE_RECORDER_COLS, 0, LINE_RECORDER_BYTES - LINE_RECORDER_COLS);
    Recorder.column = 0;
    Recorder.length = 0;
}

void HandOn(bool lineEnd)
{
    LineRecorder &r = Recorder;
    if (r.length == 0) {
        if (r.lastLineEmpty) {
            // A run of empty lines gives one. Blank anyway so a discarded line's text cannot
            // reappear behind a later tab.
            Blank();
            return;
        }
        r.lastLineEmpty = 1;
    } else {
        r.lastLineEmpty = 0;
    }
    r.length = int16_t(std::clamp(int(r.length), 0, int(MAX_COLUMN)));
    r.line[r.length] = 0;
    // No character 0 is ever recorded, so the text ends at the length or at column 80, where
    // the buffer was blanked with zeros.
    const int textLength = std::min(int(r.length), int(LINE_RECORDER_COLS));
    if (LineRecorderOut.writeText) {
        char trimmed[LINE_RECORDER_BYTES];
        int n = textLength;
        while (n > 0 && r.line[n - 1] == ' ') --n;
        std::memcpy(trimmed, r.line, size_t(n));
        trimmed[n] = 0;
        LineRecorderOut.writeText(trimmed);
    }
    if (LineRecorderOut.appendScrollBack)
        LineRecorderOut.appendScrollBack(r.line, size_t(textLength));
    Blank();
    if (lineEnd && LineRecorderOut.writeLineFeed) LineRecorderOut.writeLineFeed();
}

}  // namespace

void LineRecorderReset()
{
    Blank();
    Recorder.lastLineEmpty = 0;
    Recorder.wrap = 0;
}

void LineRecordChar(int c)
{
    LineRecorder &r = Recorder;
    if (c == 0) return;
    // Local echo may record from another thread meanwhile: work on a checked copy of the
    // column so that no interleaving can take a store outside the line.
    int column = std::clamp(int(r.column), 0, int(MAX_COLUMN));
    r.line[column] = char(c);
    ++column;
    if (column > LINE_RECORDER_COLS) {
        if (r.wrap) {
            r.column = int16_t(column - 1);
            HandOn(false);
            r.line[0] = char(c);
            column = 1;
        } else {
            column = LINE_RECORDER_COLS - 1;
        }
    }
    r.column = int16_t(column);
    r.length = std::max(r.length, r.column);
}

void LineCarriageReturn() { Recorder.column = 0; }

void LineSetColumn(int n)
{
    n = std::clamp(n, 0, int(MAX_COLUMN));
    Recorder.column = int16_t(n);
    Recorder.length = std::max(Recorder.length, Recorder.column);
}

void LineStepBack(int n)
{
    int column = std::clamp(Recorder.column - n, 0, int(MAX_COLUMN));
    Recorder.column = int16_t(column);
}

void LineDiscard()
{
    Recorder.column = 0;
    Recorder.length = 0;
}

void LineEnd() { HandOn(true); }

void LineSetWrap(int flag) { Recorder.wrap = flag; }

namespace {
struct InitRecorder {
    InitRecorder() { LineRecorderReset(); }
} initRecorder;
}  // namespace
