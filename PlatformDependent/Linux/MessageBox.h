#pragma once
// A modal message box over the player's window: the native plug-ins' alerts
// and the local game service's screens.
#include "PlatformDependent/Linux/MessageBoxPlacement.h"

#include <string>
#include <vector>

// Shows the box and waits for a button. Returns the pressed button's index;
// closing the box, Escape and Return press cancelIndex (no key confirms). -1 when there is
// no window to show it over (headless) or the box could not be shown.
// On X11 the box is a program of its own (vexel-message-box, found where
// the player's modules are): it opens centred over the window and inside
// the screen, takes the keyboard and gives it back to the window. A display
// or window lost while it shows ends it unanswered (cancelIndex).
int ShowMessageBox(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                   int cancelIndex);
// Whether ShowMessageBox can show anything: a window is open.
bool CanShowMessageBox();
// Ends the box on show, unanswered (its caller gets cancelIndex), and every
// later one before it opens: for the game's SIGINT, SIGTERM and SIGHUP
// handlers, which only take note while the game waits for a box. Safe in a
// signal handler.
void EndMessageBoxForSignal();
