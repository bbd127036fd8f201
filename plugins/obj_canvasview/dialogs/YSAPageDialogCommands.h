// The document manager's page dialog commands: BACKGROUND_DIALOG,
// GRID_DIALOG and PAGE_SETTINGS_DIALOG. Each runs its dialog over the host
// window and, after OK, applies the result to the document in one undo step,
// to the page template and the grid, and refreshes the views.
#pragma once

#include <cstdint>

class YOMDocumentManagerImpl;

// The page flags of CopyPageProperties for what the background dialog says
// the user set: colour and picture 0x2F, picture 0x2E, colour 0x05, mode
// alone 0x04, nothing 0.
uint32_t YSABackgroundCopyFlags(bool color, bool image, bool mode);

class YSAPageDialogCommands
{
public:
    // True when the code is one of the three (run, or refused because the
    // host window is disabled).
    static bool Execute(YOMDocumentManagerImpl& manager, uint32_t code);

private:
    static void _Background(YOMDocumentManagerImpl& manager);
    static void _Grid(YOMDocumentManagerImpl& manager);
    static void _PageSettings(YOMDocumentManagerImpl& manager);
    static void _RefreshViews(YOMDocumentManagerImpl& manager);
};
