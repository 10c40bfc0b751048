#pragma once
// The window's events, as the application delegate receives them.

struct WindowEventSink
{
    void (*WillResignActive)(void* user) = nullptr;     // focus lost
    void (*DidBecomeActive)(void* user) = nullptr;      // focus gained
    void (*DidEnterBackground)(void* user) = nullptr;   // minimised
    void (*WillEnterForeground)(void* user) = nullptr;  // restored
    void (*WillTerminate)(void* user) = nullptr;        // closed
    void* user = nullptr;
};

// Delivers every pending event before the frame; does nothing without a
// window. A window exposed again shows its last frame again, and the display
// is asked about the window once a second (a paused game draws nothing that
// would find out that the server stopped or the window went away).
void PumpWindowEvents(const WindowEventSink& sink);

// The display timer's pacing: a frame every interval seconds; a late frame
// is followed by a 1 ms pause, one late by less than 1 ms by the next at once.
// Returns how long to wait after a frame that began at frameStart and ended at now.
double DisplayTimerWait(double interval, double frameStart, double now);
