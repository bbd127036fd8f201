/*
 * Hands the collaboration windows their factories, device manager, texts and pictures. Each
 * service lookup prefers an object given through a setter and otherwise asks g_oRoot anew on each
 * call, so nothing from the root is cached here. What was given stays in function-local statics
 * until the next setter call replaces it.
 */
#include "YSACoteachGlobals.h"

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YOMObjectView.h"
#include "YOSIds.h"
#include "YOSSystem.h"
#include "YTDTablet.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace
{
YDKPtr<YOMCanvasViewFactory>& GivenViews()
{
    static YDKPtr<YOMCanvasViewFactory> views;
    return views;
}

YDKPtr<YOMObjectFactory>& GivenObjects()
{
    static YDKPtr<YOMObjectFactory> objects;
    return objects;
}

YDKPtr<YTDDeviceManager>& GivenDevices()
{
    static YDKPtr<YTDDeviceManager> devices;
    return devices;
}

uint32_t (*g_pConfirm)(YWSWindow*) = nullptr;
bool g_bDeviceSystemHidden = false;
} // namespace

void YSASetCoteachFactories(YOMCanvasViewFactory* views, YOMObjectFactory* objects)
{
    GivenViews() = YDKPtr<YOMCanvasViewFactory>(views);
    GivenObjects() = YDKPtr<YOMObjectFactory>(objects);
}

YDKPtr<YOMObjectFactory> YSACoteachObjectFactory()
{
    // The root is asked only while this pointer is still null, so a given factory is never
    // overwritten.
    YDKPtr<YOMObjectFactory> factory = GivenObjects();
    if (factory.IsNull() && !g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YOMObjectFactory, factory.Receive());
    return factory;
}

YDKPtr<YOMCanvasViewFactory> YSACoteachViewFactory()
{
    YDKPtr<YOMCanvasViewFactory> factory = GivenViews();
    if (factory.IsNull() && !g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YOMCanvasViewFactory, factory.Receive());
    return factory;
}

bool YSACoteachImage(const wchar_t* name, YGSBitmapImage** out)
{
    return YDKGetImage(name, out);
}

std::wstring YSACoteachString(const wchar_t* key)
{
    // The key must not be null: it becomes the result when no text is found, so a missing entry
    // shows up as its own key.
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? std::wstring(text) : std::wstring(key);
}

uint32_t YSATickCount()
{
    return g_oSystem.IsNull() ? 0 : g_oSystem->GetTickCount();
}

void YSADrawImageIn(YGSGraphics* graphics, YGSBitmapImage* image, const YOSRECT& rect)
{
    if (graphics != nullptr && image != nullptr)
        graphics->DrawImageScaled(image, rect.left, rect.top, rect.right, rect.bottom);
}

void YSASetCoteachDeviceManager(YTDDeviceManager* manager)
{
    GivenDevices() = YDKPtr<YTDDeviceManager>(manager);
}

void YSAHideCoteachDeviceSystem(bool hidden)
{
    g_bDeviceSystemHidden = hidden;
}

YDKPtr<YTDDeviceManager> YSACoteachDeviceManager()
{
    YDKPtr<YTDDeviceManager> manager = GivenDevices();
    // Hiding blocks only the root's manager; one given through YSASetCoteachDeviceManager is still
    // returned.
    if (manager.IsNull() && !g_bDeviceSystemHidden && !g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YTDDeviceManager, manager.Receive());
    return manager;
}

void YSASetCoteachConfirm(uint32_t (*answer)(YWSWindow* window))
{
    g_pConfirm = answer;
}

uint32_t YSACoteachConfirmClose(YWSWindow* window)
{
    if (g_pConfirm != nullptr)
        return g_pConfirm(window);
    // 0 carries no button's bit, so a caller can tell a box that could not be made from a pressed
    // button.
    if (g_oWindowFactory.IsNull())
        return 0;
    const std::wstring caption = YSACoteachString(L"STR_CONFIRMATION");
    const std::wstring text = YSACoteachString(L"STR_MESSAGE_CONFIRM_CLOSE");
    YDKPtr<YWSMessageBox> box;
    if (!g_oWindowFactory->CreateMessageBox(caption.c_str(), text.c_str(), 12, &box) || box.IsNull())
        return 0;
    return box->DoModal(window);
}
