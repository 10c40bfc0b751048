/*
 * Keeps the state of the one text entry that all managed keyboards share. ShowKeyboard copies the
 * delegate's text into the field or the multi-line view, typing changes that entry, and GetText or
 * EntryDone copies it back. The delegate is made on first need, and the optional backend is
 * started and stopped along with the keyboard. There are no locks, so everything must run on one
 * thread.
 */
#include "PlatformDependent/iPhonePlayer/KeyboardDelegate.h"

namespace
{
    KeyboardDelegate* gDelegate = nullptr;
    TextInputBackend* gBackend = nullptr;

    KeyboardDelegate& Delegate()
    {
        CreateKeyboardDelegate();
        return *gDelegate;
    }
}

void SetTextInputBackend(TextInputBackend* backend)
{
    gBackend = backend;
}

void KeyboardDelegate::KeyboardDidShow()
{
    // Nothing can become active before ShowKeyboard has prepared an entry.
    if (!hasEntry)
        return;
    active = visible = true;
}

void KeyboardDelegate::KeyboardWillHide()
{
    active = visible = false;
}

void KeyboardDelegate::EntryDone()
{
    // Copied before hiding, because HideKeyboard changes only the state and leaves the text alone.
    text = EntryText();
    HideKeyboard();
}

void KeyboardDelegate::InsertText(const std::string& utf8)
{
    if (!active)
        return;
    EntryText() += utf8;
}

void KeyboardDelegate::DeleteBackward()
{
    if (!active)
        return;
    std::string& entry = EntryText();
    if (entry.empty())
        return;
    // Back over continuation bytes to the start of the last character.
    size_t end = entry.size() - 1;
    // Continuation bytes have the form 10xxxxxx. For a two-byte character C3 A9 the loop steps
    // back from A9 to C3, and the erase takes both; an ASCII letter stops it at once.
    while (end > 0 && (static_cast<unsigned char>(entry[end]) & 0xC0) == 0x80)
        --end;
    entry.erase(end);
}

void KeyboardDelegate::Return(bool control)
{
    if (!active)
        return;
    if (multiline && !control)
    {
        viewText += "\n";
        return;
    }
    EntryDone();
}

std::string KeyboardDelegate::DisplayedText() const
{
    const std::string& entry = multiline ? viewText : fieldText;
    return entry.empty() && !multiline ? placeholder : entry;
}

void CreateKeyboardDelegate()
{
    if (gDelegate == nullptr)
        gDelegate = new KeyboardDelegate();
}

KeyboardDelegate* GetKeyboardDelegate()
{
    return gDelegate;
}

void DestroyKeyboardDelegate()
{
    // The backend must not go on listening once the delegate it feeds is gone.
    if (gDelegate && gDelegate->active && gBackend)
        gBackend->Stop();
    delete gDelegate;
    gDelegate = nullptr;
}

void ShowKeyboard(const KeyboardShowOptions& options)
{
    KeyboardDelegate& d = Delegate();
    // Ends the keyboard that is up, which also sets done; done is cleared again further down for
    // the new one.
    if (d.active)
        HideKeyboard();
    d.multiline = options.multiline;
    if (options.multiline)
        d.viewText = d.text;
    else
    {
        d.placeholder = options.placeholder;
        d.fieldText = d.text;
    }
    // Must come before KeyboardDidShow, which does nothing without an entry.
    d.hasEntry = true;
    if (gBackend)
        gBackend->Start();
    d.done = false;
    d.active = true;
    // The window's text input is up at once: no animation to wait for.
    d.KeyboardDidShow();
}

void HideKeyboard()
{
    if (gDelegate == nullptr)
        return;
    gDelegate->KeyboardWillHide();
    if (gBackend)
        gBackend->Stop();
    // Set however the keyboard went away, by Return or by a script's call.
    gDelegate->done = true;
}

void HideKeyboardIfShown()
{
    if (gDelegate != nullptr)
        HideKeyboard();
}

bool IsKeyboardTakingKeys()
{
    return gDelegate != nullptr && gDelegate->active;
}

void SetKeyboardAutorotateTo(int orientation, bool enabled)
{
    CreateKeyboardDelegate();
    // Slot 0 is unused, and a number outside 1 to 4 is ignored so that it cannot write past the
    // array.
    if (orientation >= 1 && orientation <= 4)
        gDelegate->autorotate[orientation] = enabled;
}

DeviceOnScreenKeyboard::DeviceOnScreenKeyboard(const OnScreenKeyboardOptions& options)
{
    // The platform's keyboard types are 0-7; a script's other number gets
    // the default keyboard.
    m_Options.keyboardType = options.keyboardType >= 0 && options.keyboardType <= 7 ? options.keyboardType : 0;
    m_Options.autocorrection = options.autocorrection;
    m_Options.multiline = options.multiline;
    m_Options.secure = options.secure;
    m_Options.alert = options.alert;
    m_Options.placeholder = options.placeholder;
    // Set before ShowKeyboard, which fills the entry from it.
    Delegate().text = options.text;
    ShowKeyboard(m_Options);
}

std::string DeviceOnScreenKeyboard::GetText()
{
    KeyboardDelegate& d = Delegate();
    const std::string& entry = m_Options.multiline ? d.viewText : d.fieldText;
    if (d.hasEntry && !entry.empty())
        d.text = entry;
    return d.text;
}

void DeviceOnScreenKeyboard::SetText(const std::string& text)
{
    KeyboardDelegate& d = Delegate();
    (m_Options.multiline ? d.viewText : d.fieldText) = text;
    // Both copies are set, so the text survives when the keyboard is shown again.
    d.text = text;
}

bool DeviceOnScreenKeyboard::IsDone()
{
    return Delegate().done;
}

void DeviceOnScreenKeyboard::SetActive(bool active)
{
    // Showing again uses the options kept from construction and the delegate's current text.
    if (active)
        ShowKeyboard(m_Options);
    else
        HideKeyboard();
}
