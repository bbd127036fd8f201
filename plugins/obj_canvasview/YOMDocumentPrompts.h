// The two questions opening and saving put to the user beyond message boxes
// and file dialogs: a password for a protected file, and the pages (and page
// size) an export writes. The host's dialogs answer them once registered;
// until then a password is never known and an export writes every page at
// the page's own size.
//
// Threads: the GTK thread. The prompts are not counted: whoever registers
// one takes it out again before it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class YOMDocument;
class YWSWindow;

class YOMPasswordPrompt
{
public:
    virtual ~YOMPasswordPrompt() {}
    // False when the user cancelled; path is the file that asked for it.
    virtual bool AskPassword(YWSWindow* owner, const wchar_t* path, std::wstring* password) = 0;
};

// What the page selection answers: page indices (from 0, in document
// order) and, when a size was asked, the size in pixels (-1 when none;
// 0 x 0 keeps each page's own size).
struct YOMPageChoice
{
    std::vector<uint32_t> pages;
    int32_t width = -1;
    int32_t height = -1;
};

class YOMPageSelectionPrompt
{
public:
    virtual ~YOMPageSelectionPrompt() {}
    // choosePages: the user picks pages; askSize: the user gives a size.
    // False when the user cancelled.
    virtual bool ChoosePages(YWSWindow* owner, YOMDocument* document, bool choosePages, bool askSize,
                             YOMPageChoice* choice) = 0;
};

// Null takes a prompt out.
void YOMSetPasswordPrompt(YOMPasswordPrompt* prompt);
YOMPasswordPrompt* YOMGetPasswordPrompt();
void YOMSetPageSelectionPrompt(YOMPageSelectionPrompt* prompt);
YOMPageSelectionPrompt* YOMGetPageSelectionPrompt();
