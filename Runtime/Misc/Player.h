#pragma once

// The per-frame heart of the engine and the player's pause state.

enum PlayerPauseState
{
    kPlayerRunning = 0,
    kPlayerPaused = 2,
};

// Runs one frame. Always true, also when a recursive call is refused.
bool PlayerLoop();
// Start of a frame that follows another: present it, reset the frame stats.
void BeginPlayerFrame();

// The rate the loop paces to: the scripts' target, or the vSync divider of
// the quality level; no limit means 1000.
int GetTargetFrameRate();
int GetApplicationTargetFrameRate();
void SetApplicationTargetFrameRate(int rate);

void UpdateMouseInsideScreen();

int GetPlayerPauseState();
// 0 or 2. Ignored before the global managers exist.
void SetPlayerPauseState(int state);
// The shutdown sequence stores the paused state directly, with no message.
void StorePlayerPauseStateForShutdown();

bool GetRunInBackground();
void SetRunInBackground(bool run);

// Coroutines and calls waiting for the end of a rendered frame.
void RunEndOfFrameCalls();

// Process start: the next frame is the first and presents nothing. For the
// host's restart and for tests.
void ResetPlayerLoopFirstFrame();
