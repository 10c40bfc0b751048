#pragma once
// The on-screen keyboard. One delegate owns the text entry for the whole
// run; each managed keyboard owns a small record with its options, and only
// one keyboard is up at a time. No native entry is drawn: the player types
// into the window (text input), and scripts show the entry's text
// themselves. Main thread only.
#include "Runtime/Scripting/DeviceServices.h"

#include <string>

// Where typing really happens (the window's text input).
class TextInputBackend
{
public:
    virtual ~TextInputBackend() {}
    virtual void Start() = 0;
    virtual void Stop() = 0;
};
// Not owned; null: keyboards still work, fed by calls alone.
void SetTextInputBackend(TextInputBackend* backend);

class KeyboardDelegate
{
public:
    // The delegate's copy of the text.
    std::string text;
    // What the two entries hold; the one in use gets the typing.
    std::string fieldText;
    std::string viewText;
    std::string placeholder;
    bool hasEntry = false; // an entry was shown once
    bool multiline = false;
    bool active = false;
    bool done = false;
    bool visible = false;
    bool autorotate[5] = {false, false, false, false, false}; // by interface orientation 1-4

    void KeyboardDidShow();
    void KeyboardWillHide();
    // The Done button, or Return of a single-line entry.
    void EntryDone();

    // Typing into the entry in use (only while the keyboard is active).
    void InsertText(const std::string& utf8);
    void DeleteBackward(); // one UTF-8 character
    // Return ends a single-line entry; a multi-line one takes a line break
    // and ends on Ctrl+Return.
    void Return(bool control);

    std::string& EntryText() { return multiline ? viewText : fieldText; }
    // What the entry shows: its text, or the placeholder of an empty field.
    std::string DisplayedText() const;
};

void CreateKeyboardDelegate();
// Null before CreateKeyboardDelegate.
KeyboardDelegate* GetKeyboardDelegate();
// For tests: back to no delegate.
void DestroyKeyboardDelegate();

struct KeyboardShowOptions
{
    int keyboardType = 0; // 0-7; anything else acts as 0
    bool autocorrection = true;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    std::string placeholder;
};
void ShowKeyboard(const KeyboardShowOptions& options);
void HideKeyboard();
void HideKeyboardIfShown();
// True while a keyboard is up: keys then feed only its entry.
bool IsKeyboardTakingKeys();

// One managed keyboard's record.
class DeviceOnScreenKeyboard : public OnScreenKeyboard
{
public:
    explicit DeviceOnScreenKeyboard(const OnScreenKeyboardOptions& options);
    std::string GetText() override;
    void SetText(const std::string& text) override;
    bool IsDone() override;
    void SetActive(bool active) override;
    const KeyboardShowOptions& GetOptions() const { return m_Options; }

private:
    KeyboardShowOptions m_Options;
};

void SetKeyboardAutorotateTo(int orientation, bool enabled);
