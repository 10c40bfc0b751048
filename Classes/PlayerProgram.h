#pragma once
// vexel-player [--data DIR] [--headless] [--frames N] [--fixed-step SECONDS]
//              [--screenshot FILE.png] [--size WxH] [--log FILE]
// Returns the process's exit status: 0 after a clean quit, 1 when start-up
// fails (with its line printed), 2 for a command line it cannot use.
int RunPlayerProgram(int argc, char** argv);
