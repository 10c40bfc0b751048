#pragma once
// A modal message box over the player's window: the native plug-ins' alerts
// and the local game service's screens.
#include <string>
#include <vector>

// Shows the box and waits for a button. Returns the pressed button's index;
// closing the box, Escape and Return press cancelIndex (no key confirms). -1 when there is
// no window to show it over (headless) or the box could not be shown.
int ShowMessageBox(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                   int cancelIndex);
// Whether ShowMessageBox can show anything: a window is open.
bool CanShowMessageBox();
