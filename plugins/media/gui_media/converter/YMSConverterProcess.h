// Runs the converter program from an argument vector (no shell) and hands
// its output and error, merged in the order written, to a reader line by
// line. The caller's thread blocks until the program has ended.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Answers false to end the run early; the program is then ended too.
using YMSConverterLineReader = std::function<bool(const std::string& line)>;

// False when the program could not be started, when the reader ended the
// run, or when a line was not UTF-8 (the reading then ends).
bool YMSRunConverterProgram(const std::vector<std::string>& args, const YMSConverterLineReader& reader);
