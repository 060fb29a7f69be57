// Input of the main window: its six input fields, which its event handlers fill and the screens read.
#pragma once

#include <cstdint>
#include <string>

// The six input fields of the main window. Its event handlers only record input here; the screens
// read and clear the fields on their next frame.
struct tinputfields {
    bool clicked = false;    // a mouse button is down (any button)
    bool enterdown = false;  // Enter is down
    bool escdown = false;    // Esc is down
    int32_t mousex = 0;      // pointer position in frame coordinates, 0 until the mouse first moves
    int32_t mousey = 0;
    std::string typed;       // the last six characters typed, oldest first
};

// The fields of the live main window (the window inherits them); null while there is no window.
extern tinputfields* windowinput;
