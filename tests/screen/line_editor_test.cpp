/*
 * Drives EditLine and EditPresetLine on the fixture's memory console. Each call queues its keys in
 * mem first, then edits a copy of the text in a zeroed buffer placed at window column 5, row 3 in
 * attribute 0x1F, and writes the buffer back. The exit code packs the exiting key as its low byte
 * times 1000 plus its high byte. Insert mode persists between calls through SetEditInsertMode and
 * EditInsertMode, so tests that depend on it set it first. The drawn field is checked with Cols,
 * Attr and mem's zero-based cursor position.
 */
#include "screen/line_editor.h"

#include <cstring>
#include <string>
#include <vector>

#include "screen/windows.h"
#include "windows_fixture.h"

namespace {

// Scan codes and characters pair up by position (0x1C with 13, 0x01 with 27); a key with character
// 13 but scan code 0 is no exit, as the CR test shows.
const int EnterScans[] = {0x1C, 0x01, KeyListEnd};
const int EnterChars[] = {13, 27, KeyListEnd};

class LineEditorTest : public ScreenTest {
protected:
    // Edits `text` in a field at window column 5, row 3 and returns the exit code.
    int Edit(std::string &text, int maxLength, int width, std::vector<int> keys, int start = 0,
             const int *refused = nullptr, bool preset = false)
    {
        // maxLength + 1 zeroed bytes, with strncpy copying at most maxLength, keep a terminator in
        // place; longer text is cut to maxLength.
        std::vector<char> buffer(maxLength + 1, '\0');
        std::strncpy(buffer.data(), text.c_str(), maxLength);
        for (int k : keys)
            mem.PushKey(k);
        SetTextWindow(1, 1, 80, 24);
        SetTextAttr(0x1F);
        GotoXY(5, 3);
        int result = (preset ? EditPresetLine : EditLine)(buffer.data(), maxLength, width, refused,
                                                          EnterScans, EnterChars, start);
        text = buffer.data();
        return result;
    }
};

TEST_F(LineEditorTest, EditingKeys)
{
    struct Case {
        const char *start;
        std::vector<int> keys;
        const char *result;
        const char *what;
    };
    const Case cases[] = {
        {"", {'a', 'b', 'c', KeyEnter}, "abc", "typing at the end lengthens the text"},
        {"hello", {KeyEnd, KeyBackspace, KeyBackspace, KeyEnter}, "hel", "backspace at the end"},
        {"hello", {KeyBackspace, KeyEnter}, "hello", "backspace at position 0 does nothing"},
        {"hello", {KeyDelete, KeyEnter}, "ello", "delete at the position"},
        {"hello", {KeyEnd, KeyDelete, KeyEnter}, "hello", "delete at the end does nothing"},
        {"hello", {KeyRight, KeyRight, 'X', KeyEnter}, "heXlo", "overwrite without insert mode"},
        {"hello", {KeyEnd, KeyLeft, 'Y', KeyEnter}, "hellY", "left from the end"},
        {"hello", {KeyLeft, KeyLeft, 'Z', KeyEnter}, "Zello", "left stops at 0"},
        {"ab", {KeyRight, KeyRight, KeyRight, KeyRight, 'c', KeyEnter}, "abc",
         "right stops at the end of the text"},
        {"hello", {KeyEnd, KeyHome, 'J', KeyEnter}, "Jello", "home"},
        {"abc   ", {KeyEnter}, "abc", "Enter removes trailing blanks"},
        {"abc", {KeyEnd, ' ', ' ', KeyEscape}, "abc", "Escape trims as well"},
        {"abcd", {KeyEnd, 'e', 'f', 'g', KeyEnter}, "abcdef", "nothing is stored past maxLength"},
        {"abc", {KeyInsert, KeyRight, 'X', KeyInsert, KeyEnter}, "aXbc", "insert opens a gap"},
        {"abcdef", {KeyInsert, 'X', KeyInsert, KeyEnter}, "Xbcdef",
         "insert mode with a full buffer overwrites"},
    };
    // Every case turns insert mode off and uses maxLength 6 in a field 6 cells wide, so "abcdef"
    // is the longest text that can be stored.
    for (const Case &c : cases) {
        SetEditInsertMode(false);
        std::string text = c.start;
        const int exitCode = Edit(text, 6, 6, c.keys);
        EXPECT_EQ(text, c.result) << c.what;
        const int last = c.keys.back();
        // E.g. Enter, 0x1C0D, gives 13 * 1000 + 28 = 13028, the value checked in
        // ExitCodesForEnterAndEscape.
        EXPECT_EQ(exitCode, (last & 0xFF) * 1000 + (last >> 8)) << c.what;
    }
}

TEST_F(LineEditorTest, ExitCodesForEnterAndEscape)
{
    std::string text = "x";
    EXPECT_EQ(Edit(text, 10, 10, {KeyEnter}), 13028);
    // Escape has low byte 27 and high byte 1: 27001.
    EXPECT_EQ(Edit(text, 10, 10, {KeyEscape}), 27001);
}

TEST_F(LineEditorTest, CharacterOnlyEnterIsTypedWhenItsScanCodeIsNotAnExit)
{
    // A CR without the Enter scan code is an ordinary character; the field takes it.
    std::string text = "";
    EXPECT_EQ(Edit(text, 10, 10, {0x000D, KeyEnter}), 13028);
    EXPECT_EQ(text, "\r");
}

TEST_F(LineEditorTest, Character255EndsAtOnceLeavingTheTextUntrimmed)
{
    std::string text = "ab  ";
    // Character 255 returns 0 and skips the trimming that Enter and Escape do.
    EXPECT_EQ(Edit(text, 10, 10, {0x00FF}), 0);
    EXPECT_EQ(text, "ab  ");
}

TEST_F(LineEditorTest, RefusedCharactersAreIgnored)
{
    const int refused[] = {'x', 'y', KeyListEnd};
    std::string text;
    Edit(text, 10, 10, {'a', 'x', 'b', 'y', KeyEnter}, 0, refused);
    EXPECT_EQ(text, "ab");
}

TEST_F(LineEditorTest, InsertModeIsKeptBetweenCallsAndShowsABlockCursor)
{
    SetEditInsertMode(false);
    std::string text = "bc";
    Edit(text, 10, 10, {KeyInsert, KeyEnter});
    EXPECT_TRUE(EditInsertMode());
    // Insert mode shows a block cursor; turning it off returns the cursor to underline.
    EXPECT_EQ(mem.CursorShape(), CURSOR_BLOCK);
    text = "bc";
    Edit(text, 10, 10, {'a', KeyEnter});
    EXPECT_EQ(text, "abc") << "the next edit inserts";
    Edit(text, 10, 10, {KeyInsert, KeyEnter});
    EXPECT_FALSE(EditInsertMode());
    EXPECT_EQ(mem.CursorShape(), CURSOR_UNDERLINE) << "the configured shape";
}

TEST_F(LineEditorTest, FieldShowsTheTextInTheCurrentAttribute)
{
    std::string text = "abc";
    Edit(text, 6, 6, {KeyRight, KeyEnter});
    // Columns 5 to 11 are the six field cells and one cell after the field.
    EXPECT_EQ(Cols(3, 5, 11), "abc    ");
    EXPECT_EQ(Attr(5, 3), 0x1F);
    EXPECT_EQ(Attr(8, 3), 0x1F) << "the blank after the text";
    // The cursor values are zero-based: column 5 is screen column 6, the field's second cell, and
    // row 2 is row 3.
    EXPECT_EQ(mem.CursorCol(), 5) << "the cursor sat on the second character";
    EXPECT_EQ(mem.CursorRow(), 2);
}

TEST_F(LineEditorTest, NarrowFieldScrollsToKeepThePositionVisible)
{
    // Ten characters in a field of four cells.
    std::string text = "";
    // After six characters the position is 6, past the text, so the field scrolls to show
    // characters 3 to 5 with the cursor in the fourth cell.
    Edit(text, 10, 4, {'0', '1', '2', '3', '4', '5', KeyEnter});
    EXPECT_EQ(text, "012345");
    EXPECT_EQ(Cols(3, 5, 9), "345  ") << "the end is in view, then a blank after the field";

    text = "0123456789";
    Edit(text, 10, 4, {KeyEnd, KeyHome, KeyEnter});
    EXPECT_EQ(Cols(3, 5, 8), "0123") << "Home scrolls back to the start";

    text = "0123456789";
    Edit(text, 10, 4, {KeyEnd, KeyEnter});
    EXPECT_EQ(Cols(3, 5, 8), "789 ") << "End shows the end of the text";
    // Zero-based column 7 is the field's fourth cell, just after "789".
    EXPECT_EQ(mem.CursorCol(), 7);
}

TEST_F(LineEditorTest, StartPositionBeyondAWideField)
{
    std::string text = "0123456789";
    // Start 6 puts the cursor on '6', which X overwrites.
    Edit(text, 10, 4, {'X', KeyEnter}, 6);
    EXPECT_EQ(text, "012345X789");
}

// A field that offers a value: typing replaces it, editing keys edit it.
TEST_F(LineEditorTest, PresetFieldIsReplacedByTyping)
{
    struct Case {
        const char *start;
        std::vector<int> keys;
        const char *result, *shown, *what;
    };
    const Case cases[] = {
        {"97", {'6', '5', KeyEnter}, "65", "65 ", "typing 65 over 97 gives 65"},
        {"127", {'6', KeyEnter}, "6", "6  ", "nothing of the longer old value stays on screen"},
        {"97", {KeyBackspace, '5', KeyEnter}, "95", "95 ", "backspace first edits the value"},
        {"97", {KeyHome, '1', KeyEnter}, "17", "17 ", "an arrow key first edits the value"},
        {"97", {KeyEnter}, "97", "97 ", "Enter keeps the value"},
    };
    for (const Case &c : cases) {
        std::string text = c.start;
        // Each case starts at the end of the old value, in a 3-cell field holding at most 3
        // characters.
        Edit(text, 3, 3, c.keys, static_cast<int>(text.size()), nullptr, true);
        EXPECT_EQ(text, c.result) << c.what;
        EXPECT_EQ(Cols(3, 5, 7), c.shown) << c.what;
    }
}

TEST_F(LineEditorTest, LongTextStartingAtItsEndShowsItsEnd)
{
    std::string text = "0123456789";
    // Start 10 is just after the last character, so the field scrolls to the end even with room
    // for 20 characters.
    Edit(text, 20, 4, {KeyEnter}, 10);
    EXPECT_EQ(Cols(3, 5, 8), "789 ") << "the field shows the text's end, the cursor after it";
    EXPECT_EQ(mem.CursorCol(), 7);
}

}  // namespace
