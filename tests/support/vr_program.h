// Helpers for tests that drive the real vr2os2 in a tmux pane.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tmux_session.h"

inline const std::string &VrBinary()
{
    static const std::string path = std::string(VR_BINARY_DIR) + "/vr2os2";
    return path;
}

// Leaves through the command menu: Ctrl-\, down to "Exit", Enter, and Y to the question.
inline void ExitThroughCommandMenu(TmuxSession &tmux)
{
    tmux.Keys("'C-\\'");
    ASSERT_TRUE(tmux.WaitFor("Command Menu")) << tmux.Screen();
    for (int i = 0; i < 7; ++i)
        tmux.Keys("Down");
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("Are you sure you want to exit?")) << tmux.Screen();
    tmux.Keys("y");
}
