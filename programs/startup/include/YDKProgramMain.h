// The shared `main` of every program but the system program:
//
//   int main(int argc, char** argv) { return YDKProgramMain(argc, argv, &NotebookMain); }
#pragma once

#include <functional>
#include <string>

// A program's entry function: takes the joined command line, answers the
// process's exit status (0).
typedef int (*YDKProgramEntry)(const wchar_t* commandLine);

// Prepares the process (LIBOVERLAY_SCROLLBAR, the optional Qt libraries,
// D-Bus thread support, the GTK main object and GTK itself), joins the
// arguments into one command line and calls the entry. Answers the entry's
// result, or the application's exit status when the entry answered 0.
int YDKProgramMain(int argc, char** argv, YDKProgramEntry entry);

// The GTK side of a program's main, shared with the system program's own:
// D-Bus's GLib thread support, the program's GTK main object for the whole
// body, and GTK initialised with the arguments (it takes out its own
// options). The body learns whether a display was opened; its result is
// answered.
int YDKRunWithGtk(int* argc, char*** argv, const std::function<int(bool hasDisplay)>& body);

// The arguments after the program name, each in double quotes, one blank
// between them; quotes inside an argument are left out unless the line still
// reads it as one word (a command word's attributes); an argument not valid
// in the locale's encoding is read as UTF-8. Empty without arguments.
std::wstring YDKJoinArguments(int argc, char** argv);
