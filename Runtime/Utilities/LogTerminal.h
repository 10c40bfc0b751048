#pragma once
// What a program's terminal gets of the log (LogAssert.h): everything, as
// tests and tools want it, or what a person at the terminal needs, with the
// whole text kept in a file.
#include <cstdio>

// printf-style start-up detail that only a developer reads (the search
// paths, the GL's extension list): on the console as PrintConsoleMessage
// prints, unless the terminal is kept brief, when it goes to the detail
// stream only.
void PrintConsoleDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A program that leaves its terminal to what its user needs: log entries
// reach the console and error streams as their message and trace alone,
// console detail not at all, and detailStream (null: none) gets the whole
// text as it would have been printed: every console line, every entry with
// its "(Filename: … Line: N)". Off (the default): everything on the console.
void SetLogTerminalBrief(bool brief, FILE* detailStream);
