/*
 * Builds the vote view's objects on request: each Create method makes a new object, hands it to
 * the caller through the out argument and returns 1, or 0 when it has none to give. QueryInterface
 * also gives out the process's vote settings, which are a separate object held in g_oVoteSettings.
 * The factory keeps no state of its own.
 */
#include "YVMVoteViewFactoryImpl.h"

#include "YVMMessageObject.h"
#include "YVMVoteViewClassConnectionWindowImpl.h"
#include "YVMVoteViewGlobals.h"
#include "YVMVoteViewManagerImpl.h"
#include "YVMVoteViewToolbarImpl.h"

YOSBOOL YVMVoteViewFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    // The process's vote settings while the services run, for the vote
    // windows and the tests.
    if (out != nullptr && YOSIsEqualId(id, IID_YVMVoteSettings))
    {
        *out = g_oVoteSettings.Get();
        // Null before the service start and after the service stop, as g_oVoteSettings is set only
        // between them.
        if (*out == nullptr)
            return 0;
        g_oVoteSettings->Retain();
        *out = static_cast<YVMVoteSettings*>(g_oVoteSettings.Get());
        return 1;
    }
    return YOSQueryInterfaceAs<YVMVoteViewFactory>(this, id, out);
}

YOSBOOL YVMVoteViewFactoryImpl::CreateManager(YWSWindow* window, YVMVoteViewManager** out)
{
    if (out == nullptr)
        return 0;
    *out = new YVMVoteViewManagerImpl(window);
    return 1;
}

YOSBOOL YVMVoteViewFactoryImpl::CreateToolbar(uint32_t flags, YOSInterface* object, YVMVoteViewManager* manager,
                                              YWSWindow* parent, YVMVoteViewToolbar** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // The host's own class drop-down, when it passes one.
    YDKPtr<YWSWindow> dropDown;
    // An object that is not a window is treated like none: the pointer is cleared and the toolbar
    // is created without a drop-down.
    if (object != nullptr && !object->QueryInterface(IID_YWSWindow, reinterpret_cast<void**>(dropDown.Receive())))
        dropDown.Release();
    *out = YVMVoteViewToolbarImpl::Create(flags, dropDown, manager, parent);
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YVMVoteViewFactoryImpl::CreateClassConnectionWindow(uint32_t, YOSBOOL teacher, YWSWindow* parent,
                                                            YVMVoteViewClassConnectionWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (parent == nullptr)
        return 0;
    auto* window = new YVMVoteViewClassConnectionWindowImpl(teacher != 0, parent);
    if (!window->IsBuilt())
    {
        // The window is reference counted, so one that failed to build is given up with Release,
        // and out stays null.
        window->Release();
        return 0;
    }
    *out = window;
    return 1;
}

YOSBOOL YVMVoteViewFactoryImpl::GetStudentName(YVMStudent* student, YOSString** out)
{
    return ::GetStudentDisplayName(student, out) ? 1 : 0;
}
