#include "PlatformDependent/Linux/MessageBox.h"
#include "PlatformDependent/Linux/GLContext.h"
#include "Runtime/Utilities/LogAssert.h"

#include <SDL2/SDL.h>

bool CanShowMessageBox()
{
    return GetGLContextKind() == kGLContextWindow && SDL_WasInit(SDL_INIT_VIDEO);
}

int ShowMessageBox(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                   int cancelIndex)
{
    if (!CanShowMessageBox() || buttons.empty())
        return -1;
    const int defaultIndex = cancelIndex >= 0 && cancelIndex < int(buttons.size()) ? cancelIndex : 0;
    std::vector<SDL_MessageBoxButtonData> data(buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        data[i].buttonid = int(i);
        data[i].text = buttons[i].c_str();
        data[i].flags = 0;
        // No key answers a question with its other button: a question's
        // other button may delete or overwrite (a progress reset, a saved
        // picture), so Return takes the cancelling button as Escape does,
        // and only a click confirms. A box without a cancelling button
        // gives both keys to its first.
        if (int(i) == defaultIndex)
            data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    }
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    // The game's window, whether or not its GL context is the window's own.
    box.window = GetContextWindow();
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = int(data.size());
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
    {
        ErrorString(std::string("message box could not be shown: ") + SDL_GetError());
        return -1;
    }
    // Closing the box reports -1: that is the cancel button.
    if (pressed < 0 || pressed >= int(buttons.size()))
        pressed = defaultIndex;
    return pressed;
}
