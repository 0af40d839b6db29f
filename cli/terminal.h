// The console seam of the command-line program: writing UTF-8 text, prompts
// and passwords asked on the terminal, the stop key, the size of the screen.
// terminal_posix.cpp and terminal_win32.cpp each implement all of it.
#pragma once

#include <string>

#include "core/run/run_ui.h"

namespace kelvaros::cli {

enum class Stream { kOut, kErr };

// Once at start: console code pages and the like.
void PrepareConsole();

// Writes UTF-8 text as it is (no line end added) and flushes it. A console
// gets the characters, a file or pipe gets the UTF-8 bytes.
void Write(Stream stream, const std::string& utf8);

// Whether the program was started from a terminal that prompts can be asked
// on: standard input is an interactive terminal.
bool HasTerminal();

// Whether standard error shows on a terminal (the progress line goes there).
bool ErrorIsTerminal();

// Width of the terminal in columns; 0 when unknown.
int TerminalColumns();

// Shows prompt on the terminal and reads one line (without its line end).
// False without a terminal, at end of input, or when the stop key was
// pressed while waiting.
bool AskLine(const std::string& prompt, std::string* line);

// As AskLine, with echo off. The answer is in the system's 8-bit code page.
bool AskSecret(const std::string& prompt, std::string* secret);

// The stop key (Ctrl-C): the first press clears *running so that the run
// stops at its next check; a second press ends the program at once.
void InstallStopHandler(RunningFlag* running);

}  // namespace kelvaros::cli
