// The board's screens as bytes for the caller (CP437, ANSI colours, 80 x 24).
#pragma once
#include <string>

#include "vrmodem/board/demo_board.h"

// The rows below the welcome screen's art where the login prompts go.
constexpr int LOGIN_ROW = 20;

std::string WelcomeScreen(const BoardOptions &options);
std::string MainMenuScreen(const std::string &user);
std::string GoodbyeScreen(const std::string &reason);

int GalleryPieceCount();
// Piece index (0-based) with its caption and the keys on the last row.
std::string GalleryPiece(int index);

// VT-100 features: double-size lines, DEC line drawing, attributes, a scrolling region and
// cursor save and restore.
std::string Vt100DemoScreen();

// A name or password from the options as the welcome screen may show it: printable ASCII only.
std::string PrintableAscii(const std::string &text, size_t maxLength);
