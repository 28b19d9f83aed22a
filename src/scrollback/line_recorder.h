// The text of the current received line, collected beside the screen by the emulations. When a
// line ends it is handed on to the capture file, the printer and the scroll-back buffer.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int { LINE_RECORDER_COLS = 80, LINE_RECORDER_BYTES = 82 };

struct LineRecorder {
    char line[LINE_RECORDER_BYTES];  // index 0 is screen column 1
    int16_t column;                  // where the next character goes, 0-based
    int16_t length;                  // highest column reached in this line
    int16_t lastLineEmpty;           // the last line handed on was empty
    int wrap;
};

extern LineRecorder Recorder;

// Where finished lines go. Each pointer may be null (nothing is done for it). The scroll-back
// buffer decides itself whether it is storing lines. They are called on whichever thread runs
// the emulation: the receive thread, and the keyboard thread for local echo and scripts.
struct LineRecorderOutputs {
    void (*writeText)(const char *text);      // capture file and printer: trailing blanks removed
    void (*writeLineFeed)();                  // capture file and printer, after a line end
    void (*appendScrollBack)(const char *text, size_t length);  // the untrimmed line
};

extern LineRecorderOutputs LineRecorderOut;

void LineRecorderReset();            // empty line, column 0, wrap off, no line handed on yet
void LineRecordChar(int c);
void LineCarriageReturn();
void LineSetColumn(int n);
void LineStepBack(int n);
void LineDiscard();
void LineEnd();
void LineSetWrap(int flag);
