// Data transfer of the window system: data objects, the clipboard and the
// data formats they carry, and the common dialogs (file, save, colour, print).
//
// A data object holds data by format, or only an offer of a format that its
// owner window renders when the data is asked for: the owner hears 209/0
// (YWS_DRAG_PAYLOAD: the data object, the format) and answers with
// SetFormatData before the request returns. One class serves the clipboard
// (kind 0) and drag data (kind 1).
//
// Data by format (what GetData answers and SetData takes):
//   0 text        YOSString             UTF8_STRING, text/plain;charset=utf-8
//   1 rich text   YOSString (RTF)       text/rtf
//   2 bitmap      YGSBitmapImage        image/png
//   3 picture     YGSImage or YOSData   image/svg+xml; read from others as YOSData (SVG)
//   4 file list   YOSList of YOSString  text/uri-list (local paths)
//   registered    YOSData               application/x-yws-<GUID>
//
// Threads: every operation runs on the GTK thread (carried there from
// others). Reading another client's data runs a nested main loop, bounded:
// 10 s in all and 256 MiB; beyond that the read answers false. Data of this
// process is answered without a round trip through the X server.
#pragma once

#include "YWSWindowSystem.h"

class YOSString;
class YGSPrinterGraphics;

constexpr uint32_t YWS_DATA_TEXT = 0;
constexpr uint32_t YWS_DATA_RICH_TEXT = 1;
constexpr uint32_t YWS_DATA_BITMAP = 2;
constexpr uint32_t YWS_DATA_PICTURE = 3;
constexpr uint32_t YWS_DATA_FILES = 4;
// Registered formats are numbered from here, in registration order.
constexpr uint32_t YWS_DATA_FIRST_REGISTERED = 0x100;

// Kinds of data object (GetKind, GetSource).
constexpr uint32_t YWS_DATA_KIND_CLIPBOARD = 0;
constexpr uint32_t YWS_DATA_KIND_DRAG = 1;

// Drop effects: the allowed mask of DoDragDrop and the effect a target
// answers or a drag ends with.
constexpr uint32_t YWS_DROP_NONE = 0;
constexpr uint32_t YWS_DROP_COPY = 1;
constexpr uint32_t YWS_DROP_MOVE = 2;

class YWSDataObject : public YOSInterface
{
public:
    // 0 clipboard data, 1 drag data.
    virtual uint32_t GetKind() = 0;
    virtual YOSBOOL HasFormat(uint32_t format) = 0;
    // Which of the formats (at most 32) are offered: bit i for formats[i].
    // The clipboard asks another client's offer once for all of them.
    virtual uint32_t HasFormats(const uint32_t* formats, uint32_t count)
    {
        uint32_t offered = 0;
        for (uint32_t i = 0; formats != nullptr && i < count && i < 32; ++i)
            if (HasFormat(formats[i]))
                offered |= 1u << i;
        return offered;
    }
    // The data of the format (table above) with a reference; false and null
    // when there is none or it cannot be read.
    virtual YOSBOOL GetData(uint32_t format, YOSInterface** out) = 0;
    // Sets the data of a format now. On the clipboard's data object it
    // takes the clipboard: other clients then read it.
    virtual YOSBOOL SetData(uint32_t format, YOSInterface* data) = 0;
    // The answer to a 209/0 request (or data given at once); flags are kept
    // for callers, pass 0.
    virtual YOSBOOL SetFormatData(uint32_t format, YOSInterface* data, uint32_t flags) = 0;
    // Forgets every format and offer.
    virtual YOSBOOL Clear() = 0;
    // Offers the format, rendered by the owner window when it is first read.
    virtual YOSBOOL OfferFormat(uint32_t format, uint32_t flags, YWSWindow* owner) = 0;
    // The window later offers default to (OfferFormat with a null owner).
    virtual YOSBOOL SetOwner(YWSWindow* owner) = 0;

    uint32_t GetSource() { return GetKind(); }
    YOSBOOL SetSourceWindow(YWSWindow* owner) { return SetOwner(owner); }
};

// The clipboard, answered by the clipboard's data object (QueryInterface).
class YWSClipboard : public YOSInterface
{
public:
    // The clipboard takes the data object's formats and offers.
    virtual YOSBOOL SetDataObject(YWSDataObject* data) = 0;
    // The window goes away: every format it offered on the clipboard is
    // rendered now and kept by the process, which stays the clipboard's owner
    // until another client takes it.
    virtual YOSBOOL ReleaseOwner(YWSWindow* window) = 0;
};

// A file open or save dialog. A save dialog's chosen name ends in a type's
// extension: a name without one of its filters' extensions gets the chosen
// filter's, and choosing another type changes such an extension to its
// own; it asks before it chooses a file that exists.
class YWSFileDialog : public YOSInterface
{
public:
    // 1 OK, 2 cancelled (or no display).
    virtual uint32_t DoModal(YWSWindow* parent) = 0;
    // A new filter's index, in order from 0; flags are kept for callers.
    virtual uint32_t AddFilter(uint32_t flags, const wchar_t* title) = 0;
    // "*.ink" as given; a bare extension "ink" is "*.ink"; case-insensitive.
    virtual YOSBOOL AddFilterPattern(uint32_t index, const wchar_t* pattern) = 0;
    virtual YOSBOOL SetDefaultFilter(uint32_t index) = 0;
    // The name proposed (a save dialog) or preselected.
    virtual YOSBOOL SetFileName(const wchar_t* name) = 0;
    // After OK: the chosen folder, ending with '/', and the file name in it.
    virtual YOSBOOL GetFolder(YOSString** out) = 0;
    virtual YOSBOOL GetFileName(YOSString** out) = 0;
    // After OK: the index of the filter shown when the dialog was confirmed,
    // UINT32_MAX when it had none.
    virtual uint32_t GetSelectedFilter() { return UINT32_MAX; }
};

// A colour chooser starting on an ARGB colour.
class YWSColorDialog : public YOSInterface
{
public:
    virtual uint32_t DoModal(YWSWindow* parent) = 0;
    // Ends a running dialog with 2 (before DoModal: DoModal answers 2 at
    // once); from the dialog's nested loop too.
    virtual YOSBOOL Close() = 0;
    // The chosen ARGB colour (the starting one before OK).
    virtual uint32_t GetColor() = 0;
    // The dialog's window, with a reference (made by the first call): its
    // listeners hear 160/254 before it first shows, with its natural size,
    // and may move it then. False without a display.
    virtual YOSBOOL GetWindow(YWSWindow** out) = 0;
};

// Kinds of print range (offered as a mask, chosen as one).
constexpr uint32_t YWS_PRINT_ALL = 1;
constexpr uint32_t YWS_PRINT_SELECTION = 2;
constexpr uint32_t YWS_PRINT_CURRENT = 4;
constexpr uint32_t YWS_PRINT_TYPED = 8;

class YWSPrintDialog : public YOSInterface
{
public:
    // The preselected kind, the current page (1-based) and the typed or
    // selected pages (1-based).
    virtual YOSBOOL SetRange(uint32_t kind, uint32_t currentPage, const uint32_t* pages, uint32_t count) = 0;
    virtual uint32_t DoModal(YWSWindow* parent) = 0;
    virtual uint32_t GetRangeKind() = 0;
    // After OK: how many pages were chosen; copies up to capacity of them
    // (1-based, in order) into pages when it is not null.
    virtual uint32_t GetPages(uint32_t* pages, uint32_t capacity) = 0;
    // After OK: a printer graphics for the chosen printer and settings;
    // false and null after Cancel.
    virtual YOSBOOL GetPrinterGraphics(YGSPrinterGraphics** out) = 0;
};
