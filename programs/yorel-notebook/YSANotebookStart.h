// What the notebook reads from its command line, and how a path is written
// into the command line of another notebook.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Start flags of the main window.
constexpr uint32_t YSA_START_CONNECT = 0x1;
constexpr uint32_t YSA_START_CLEAR_FILENAME = 0x2;

struct YSA_START_REQUEST
{
    bool showProperties = false;
    // The document to open; empty for a new one.
    std::wstring document;
    // The other files, in command-line order.
    std::vector<std::wstring> moreFiles;
    uint32_t flags = 0;
    uint32_t device[3] = {0, 0, 0};
};

// The switches the core appends to the file entries; never a document.
bool YSAIsStartSwitch(const std::wstring& entry);

// Reads the file entries and command words. A CONNECT word whose id does not
// parse drops the connect request (returned in `badConnect`).
YSA_START_REQUEST YSAReadStartRequest(const std::vector<std::wstring>& files, const std::vector<std::wstring>& commands,
                                      bool* badConnect);

// A file entry as a path: "file://" entries are percent-decoded; anything
// else is returned as it stands. Empty for a URI that does not decode.
std::wstring YSADecodeFileEntry(const std::wstring& entry);

// UTF-8 bytes as text; empty when they are not UTF-8 or hold a zero.
std::wstring YSAWideFromUtf8(const std::string& bytes);

// The command line that hands the path to a new notebook: the absolute path
// between quotation marks, or a "file://" URI when the path holds a
// character the core's splitter reads as syntax.
std::wstring YSAOpenCommandLine(const std::wstring& path);
