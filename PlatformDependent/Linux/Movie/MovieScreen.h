#pragma once
// What a playing movie shows over the paused game: the background colour
// everywhere, the current picture placed by the scaling mode, and the
// control overlay. The host draws it each display tick while the movie is up.
#include <cstddef>
#include <cstdint>

// The scaling modes a movie is started with.
enum MovieScalingMode
{
    kMovieScalingNone = 0,       // the movie's own size, centred
    kMovieScalingAspectFit = 1,  // as large as fits whole, bars around it
    kMovieScalingAspectFill = 2, // covers the screen, the overflow cut off
    kMovieScalingFill = 3        // stretched to the screen
};

// The overlays drawn over the picture.
enum MovieControls
{
    kMovieControlsNone = 0,
    kMovieControlsMinimal = 1, // a thin line of the time played
    kMovieControlsFull = 2     // a bar with the time played and a stop mark
};

// The control mode as the two kinds of player take it: a driven player's
// mode (0 full, 1 volume only, 2 hidden) or a presented player's style
// (0 none, 1 embedded, 2 full screen). Other values show the full controls.
MovieControls MovieControlsFor(int controlMode, bool presented);

struct MovieRect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f; // y from the top
};
// Where a movie of movieWidth x movieHeight lands on the screen; an unknown
// mode fits it as aspect fit does.
MovieRect MoviePictureRect(int scalingMode, int movieWidth, int movieHeight, int screenWidth, int screenHeight);

struct MovieScreenContent
{
    float backgroundColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int scalingMode = kMovieScalingAspectFit;
    MovieControls controls = kMovieControlsNone;
    const uint8_t* picture = nullptr; // RGBA, top row first
    int width = 0;
    int height = 0;
    int pictureNumber = 0; // a new number uploads the picture again
    float progress = 0.0f; // 0 to 1
    // Called (on the main thread) when the full controls' stop mark is pressed.
    void (*stopPressed)(void* data) = nullptr;
    void* stopPressedData = nullptr;
};

// The movie on screen, or null. What it points at stays the caller's and
// must live until replaced.
void SetMovieScreenContent(const MovieScreenContent* content);
bool IsMovieOnScreen();
// The movie on screen (what the next draw shows), or null.
const MovieScreenContent* ShownMovieScreenContent();
// Draws into the framebuffer of width x height pixels; false (nothing drawn)
// when no movie is up. The device's cached state is invalidated afterwards.
bool DrawMovieScreen(unsigned framebuffer, int width, int height);

// A picture goes up to the GPU at most this many bytes a frame (a 4096 x
// 4096 picture over 32 frames): a large movie's pictures come later, and no
// frame waits for a whole one. Tests set a smaller budget (0: the default).
constexpr size_t kMovieUploadBudget = size_t(2) << 20;
void SetMovieUploadBudget(size_t bytes);
// The picture bytes the last draw uploaded.
size_t MovieScreenUploadedLastDraw();
// Whether a whole picture is up to be drawn (the background alone until then).
bool MovieScreenShowsPicture();
// Tests: told of each slice of a picture that goes up, with the number of the
// picture it was taken from and whether it made that picture whole (which
// then goes in front). Null: none told.
typedef void (*MovieSliceObserver)(int pictureNumber, bool whole);
void SetMovieSliceObserver(MovieSliceObserver observer);

// Where the full controls' stop mark can be pressed on a screen of width x
// height: the left end of the control bar, around the mark drawn there.
MovieRect MovieStopMarkRect(int width, int height);
// A touch of the window (phase 0 began, 1 moved, 3 ended, 4 cancelled, at x,
// y pixels from the top left of the screen the movie was last drawn on):
// true when it belongs to the stop mark of the movie on screen. A touch that
// begins and ends on the mark presses it.
bool DeliverTouchToMovieScreen(uint64_t touchID, int phase, float x, float y);
