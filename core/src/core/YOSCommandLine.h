// The command line of a program as the core reads it: the switches that
// steer the run, and the words handed to the program.
#pragma once

#include "YOSCore.h"

// The switches "-install", "-silent", "-d" and "-noui" (YOS_RUN_FLAG_*) that
// stand as whole words of the line, words delimited as SplitCommandLine
// delimits them (surrounding quotes removed): "lesson-silent.ink" is a file
// name, never a switch. 0 for a null line.
uint32_t ParseRunFlags(const wchar_t* commandLine);

// Splits a command line into plain words and command words ("<...>").
// Blanks inside double quotes stay in the word and the quotes go, except
// inside angle brackets, where they are kept; words that begin with '-' are
// switches and are left out. Null when no word is left. Free the record with
// YOSFreeAppArguments.
YOS_APP_ARGUMENTS* SplitCommandLine(const wchar_t* commandLine);

// Appends a copy of the word to the record's plain words (or command words).
void YOSAppendAppArgument(YOS_APP_ARGUMENTS* arguments, const wchar_t* word, bool command);
// A new empty record.
YOS_APP_ARGUMENTS* YOSCreateAppArguments();
// Frees the strings, both arrays and the record; null does nothing.
void YOSFreeAppArguments(YOS_APP_ARGUMENTS* arguments);
