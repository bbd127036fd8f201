#include "YSACoteachGlobals.h"

#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YOMObjectView.h"
#include "YOSIds.h"
#include "YOSSystem.h"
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
} // namespace

void YSASetCoteachFactories(YOMCanvasViewFactory* views, YOMObjectFactory* objects)
{
    GivenViews() = YDKPtr<YOMCanvasViewFactory>(views);
    GivenObjects() = YDKPtr<YOMObjectFactory>(objects);
}

YDKPtr<YOMObjectFactory> YSACoteachObjectFactory()
{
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
