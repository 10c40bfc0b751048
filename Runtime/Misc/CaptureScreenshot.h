#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Screenshots asked for by scripts: the request only records the file; the
// host takes the picture when the finished frame is about to be presented,
// so it shows the whole frame. One request is pending at most: a later one
// replaces the earlier.

// Pending path = the user's documents folder joined with fileName.
void QueueScreenshot(const std::string& fileName);
// Pending path exactly as given (the player's --screenshot option).
void QueueScreenshotPath(const std::string& path);
bool IsScreenshotPending();
// Reads the window rectangle of the bound framebuffer and writes it as an RGB
// PNG, top row first, to the pending path; the request is cleared whether or
// not that worked. Nothing happens without a request. True when a file was written.
bool CaptureScreenshotNow();

// Where the picture comes from. The defaults read the screen manager's size
// at (0, 0) and the graphics device's framebuffer; tests install their own.
struct ScreenshotSource
{
    void (*getWindowRect)(float& x, float& y, float& width, float& height);
    // RGBA, rows bottom to top; false when the read failed.
    bool (*readPixels)(int x, int y, int width, int height, uint8_t* rgba);
};
// Null restores the defaults.
void SetScreenshotSource(const ScreenshotSource* source);

// What a picture's file is written with: 0 or the errno. The default writes
// it whole (DurableFile.h): a picture that cannot be stored leaves the file
// that was there, and no part of itself. Null restores the default.
typedef int (*ScreenshotFileWriter)(const std::string& path, const void* data, size_t size);
void SetScreenshotFileWriter(ScreenshotFileWriter writer);
