// The system program's services: the command manager, the file-type manager
// and the setup manager. They live only in the process of the system
// program (the one that hosts the message bus); other processes find no
// such service in their root and go without it.
#pragma once

#include "YOSInterface.h"

class YOSList;
class YOSXMLElement;

// Handles the commands registered for it. Not counted: whoever registers a
// handler unregisters its names before the handler goes away.
class YCECommandCallback
{
public:
    virtual ~YCECommandCallback() {}
    // The name as registered and the COMMAND element, whose other attributes
    // are the command's parameters; the result is not read.
    virtual YOSBOOL HandleCommand(const wchar_t* name, YOSXMLElement* command) = 0;
};

// Command names to handlers. Any thread; every operation holds the
// manager's recursive lock, handler calls included, so a handler may call
// the manager again on its own thread but must not wait for another thread
// that needs it.
class YCECommandManager : public YOSInterface
{
public:
    // Adds the name (letter case counts) when it is free; false, keeping the
    // first handler, when it is taken.
    virtual YOSBOOL RegisterCommand(const wchar_t* name, YCECommandCallback* handler) = 0;
    // Removes the name when present; always true.
    virtual YOSBOOL UnregisterCommand(const wchar_t* name) = 0;
    // A new list of the registered names (YOSString).
    virtual YOSBOOL GetCommands(YOSList** out) = 0;
    // Runs the COMMAND elements of a command file (document element
    // COMMANDS) in document order. False when the file cannot be read or
    // parsed, is no command file, or its last command had no handler.
    virtual YOSBOOL RunCommandFile(const wchar_t* path) = 0;
    // Calls the name's handler with the element; false when it has none.
    virtual YOSBOOL ExecuteCommand(const wchar_t* name, YOSXMLElement* command) = 0;
};

// Opens the files of one extension. Not counted, like YCECommandCallback.
class YCEFileTypeCallback
{
public:
    virtual ~YCEFileTypeCallback() {}
    virtual YOSBOOL OpenFile(const wchar_t* path) = 0;
};

// File extensions (without the dot, compared in lower case) to handlers.
// Any thread; handlers run with the manager's recursive lock held.
class YCEFileTypeManager : public YOSInterface
{
public:
    // Replaces an earlier handler of the extension; the flags (callers pass
    // 3) have no effect. Always true.
    virtual YOSBOOL RegisterFileType(const wchar_t* extension, YCEFileTypeCallback* handler, uint32_t flags) = 0;
    // Always true.
    virtual YOSBOOL UnregisterFileType(const wchar_t* extension) = 0;
    // A new list of the registered extensions (YOSString).
    virtual YOSBOOL GetFileTypes(YOSList** out) = 0;
    // The handler's answer for the text after the path's last dot, given the
    // path unchanged; false when no handler has that extension.
    virtual YOSBOOL OpenFile(const wchar_t* path) = 0;
};

// The small progress window shown while set-up items run. BeginItem and
// EndItem may be called from any thread and return once the window has
// changed on the GTK main thread; the three window operations are GTK
// main-thread calls. Present only where there is a display and the system
// program's run is not "-silent".
class YCESetupManager : public YOSInterface
{
public:
    // Shows "<applet name> - <text>..." and answers the item's index (0, 1, ...).
    virtual int32_t BeginItem(const wchar_t* text) = 0;
    // Ends the item (-1: none); once every item has ended and no more will
    // come, shows the set-up as complete and closes the window, no sooner
    // than five seconds after it was shown.
    virtual void EndItem(int32_t index) = 0;
    // Shows the window with the text, or puts the text into the one shown.
    virtual YOSBOOL ShowProgress(const wchar_t* text) = 0;
    virtual YOSBOOL SetProgressText(const wchar_t* text) = 0;
    // Closes the window no sooner than five seconds after it was shown,
    // serving the main loop meanwhile.
    virtual YOSBOOL CloseProgress() = 0;

    // The names other callers use.
    int32_t BeginSetup(const wchar_t* text) { return BeginItem(text); }
    void EndSetup(int32_t index) { EndItem(index); }
};
