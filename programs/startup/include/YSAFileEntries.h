// File entries of a command line: how a path travels to another program
// through the core's splitter, and how a received entry reads as a path.
// The notebook and the gallery read their file entries alike.
#pragma once

#include <string>

// A file entry as a path: "file://" entries are percent-decoded; anything
// else is returned as it stands. Empty for a URI that does not decode.
std::wstring YSADecodeFileEntry(const std::wstring& entry);

// UTF-8 bytes as text; empty when they are not UTF-8 or hold a zero.
std::wstring YSAWideFromUtf8(const std::string& bytes);

// The command line that hands the path to a new notebook: the absolute path
// between quotation marks, or a "file://" URI when the path holds a
// character the core's splitter reads as syntax.
std::wstring YSAOpenCommandLine(const std::wstring& path);
