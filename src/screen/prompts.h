// The boxed one-line prompt and the colour chooser.
#pragma once
#include <cstddef>
#include <cstdint>

// Lets the user edit buffer (at most 65 characters, and never more than capacity - 1) in a
// window titled `title` at screen row `top`. 0 with the edited text on Enter; -1 with the
// buffer unchanged on Escape.
int PromptLine(char *buffer, size_t capacity, const char *title, int top);

template <size_t N>
int PromptLine(char (&buffer)[N], const char *title, int top)
{
    return PromptLine(buffer, N, title, top);
}

// Colour chooser: arrows change *fg (0-15) and *bg (0-7) in place; Enter or Escape ends.
void PickColor(int16_t *fg, int16_t *bg, int left, int top, int textFg, int textBg, int frameFg,
               int frameBg, const char *title);
