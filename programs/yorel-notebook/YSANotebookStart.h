// What the notebook reads from its command line (its file entries read as
// YSAFileEntries.h says).
#pragma once

#include "YSAFileEntries.h"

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
