#pragma once
// Where a message box goes over the game's window: shared by the player and
// the box program it starts.
#include <algorithm>

struct MessageBoxRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

// Centred over the window, then moved as little as it takes to lie inside
// the screen (a box larger than the screen keeps its top left corner on it,
// where its title and text begin).
inline MessageBoxRect PlaceMessageBox(const MessageBoxRect& window, int boxWidth, int boxHeight, const MessageBoxRect& screen)
{
    MessageBoxRect box;
    box.width = boxWidth;
    box.height = boxHeight;
    box.x = window.x + (window.width - boxWidth) / 2;
    box.y = window.y + (window.height - boxHeight) / 2;
    // The far edge first, then the near one: a box larger than the screen
    // ends with its top left corner on it.
    box.x = std::max(std::min(box.x, screen.x + screen.width - boxWidth), screen.x);
    box.y = std::max(std::min(box.y, screen.y + screen.height - boxHeight), screen.y);
    return box;
}
