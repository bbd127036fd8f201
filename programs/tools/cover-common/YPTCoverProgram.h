// The start of a cover program: the machine-wide presentation lock, the
// window system, and the manager that makes and destroys the one cover
// window on the GTK main thread. The spotlight and the screen shade differ
// only in their identity, their window and whether they log command words.
#pragma once

#include "YDKApplication.h"
#include "YOSInterface.h"

class YPTCoverWindow;

struct YPT_COVER_PROGRAM
{
    const wchar_t* applicationId;
    const wchar_t* resourceFile;
    // The word logged before each command word; none logs nothing.
    const wchar_t* logFormat;
    YPTCoverWindow* (*makeWindow)();
};

// Makes and destroys the cover; its last release closes it.
class YPTCoverManager : public YOSInterface
{
public:
    explicit YPTCoverManager(YPTCoverWindow* (*makeWindow)()) : m_makeWindow(makeWindow) {}
    ~YPTCoverManager() override;

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // On the GTK main thread; the argument is the manager.
    static YOSBOOL SetupWindow(void* manager);
    static YOSBOOL CleanupWindow(void* manager);
    static YOSBOOL ToggleWindow(void* manager);

private:
    int32_t m_nCount = 1;
    YPTCoverWindow* (*m_makeWindow)();
};

class YDKApplicationCallbackImpl final : public YDKApplicationCallback
{
public:
    explicit YDKApplicationCallbackImpl(const YPT_COVER_PROGRAM& program) : m_program(program) {}

    YOSBOOL OnAppStart(YDK_APPLICATION_ARGS* arguments) override;
    YOSBOOL OnAppExit() override;
    YOSBOOL OnCommandLine(YDK_APPLICATION_ARGS* arguments) override;

private:
    const YPT_COVER_PROGRAM& m_program;
};

// Runs the cover program; 0 however it ended.
int RunCoverProgram(const YPT_COVER_PROGRAM& program, const wchar_t* commandLine);
