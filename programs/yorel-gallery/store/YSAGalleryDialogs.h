// The gallery's file dialogs and printing: the per-user "Last Path" the
// dialogs start in (the user registry's "Gallery" folder), the filters of
// the insert and picture dialogs, and one page printed with its title and
// footer. GTK thread only; nothing is kept between calls but "Last Path".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "YDKPtr.h"

class YGSPrinterGraphics;
class YOMObject;
class YWSFileDialog;
class YWSWindow;

// Stores the folder as "Last Path", or removes the value (null).
void SetLastPath(const wchar_t* folder);
// The remembered folder after changing into it; a folder that is gone is
// forgotten (the value removed). Empty when none is remembered.
std::wstring GetLastPath();
// An open (or save) dialog starting in the remembered folder, else with
// none; the save dialog proposes the name. The parent is the window's
// handed to the factory.
bool CreateFileDialogAtLastPath(YWSWindow* parent, YWSFileDialog** out);
bool CreateSaveDialogAtLastPath(const wchar_t* defaultName, YWSFileDialog** out);
// Runs the dialog; after OK its folder becomes "Last Path" (an empty one
// removes it). A cancelled dialog leaves it. Answers the dialog's result.
uint32_t RunFileDialogAndRememberPath(YWSFileDialog* dialog, YWSWindow* parent);
// An open dialog at the remembered folder with the filters `filters` adds,
// run as above; the chosen file's path after OK, else false.
bool ChooseFileAtLastPath(YWSWindow* parent, const std::function<void(YWSFileDialog*)>& filters,
                          std::wstring* path);

// Adds the extensions to the filter of that index, to a new filter with the
// name for -1; answers the filter's index.
int32_t AddFileFilter(YWSFileDialog* dialog, const wchar_t* name, const std::vector<std::wstring>& extensions,
                      int32_t index);
// The extensions of every picture type the image manager reads, in its order.
std::vector<std::wstring> CollectImageExtensions();
// The picture filter of the item properties dialog.
void GetPictureFileFilter(YWSFileDialog* dialog);
// The filters of the insert-file dialog: all files (lessons, the other
// documents, pictures, video, audio, Flash), then lessons, each other
// document type, pictures, video, audio and Flash. A service that is missing
// leaves its filters without patterns.
void GetInsertFileFilters(YWSFileDialog* dialog);

// Print flags: a frame around the page, the title above it, the footer
// text and the page number below it.
constexpr uint32_t YSA_PRINT_FRAME = 0x1;
constexpr uint32_t YSA_PRINT_TITLE = 0x2;
constexpr uint32_t YSA_PRINT_FOOTER = 0x4;
constexpr uint32_t YSA_PRINT_PAGE_NUMBER = 0x8;
// One page of the print job: 5 % margins, the title and footer bands, the
// page scaled uniformly and centred in the rest. False without a printer or
// a page that has an extent.
bool PrintPage(YGSPrinterGraphics* printer, YOMObject* page, uint32_t flags, const wchar_t* title,
               const wchar_t* footer, int32_t pageNumber);
