// A page of the system window's settings: added with the module's picture
// (a missing picture is logged and the page goes without it) and taken out
// again, the page's owner listening to the system window meanwhile.
#pragma once

#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKPtr.h"
#include "yws/YWSWindowSystem.h"

// True when the page was added.
inline bool YDKAddSettingsPage(YWSWindow* system, const wchar_t* title, const wchar_t* picture, YWSWindow* page)
{
    YDKPtr<YGSBitmapImage> image;
    if (!YDKGetImage(picture, &image))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The picture %ls is missing: the page goes without it", picture);
    return system->AddSettingsPage(title, image, page) != 0;
}

// The page out of the settings (where it was added) and the listener off
// the system window; nothing without a system window.
inline void YDKRemoveSettingsPage(YWSWindow* system, YWSWindow* page, bool added, YOSEventListener* listener)
{
    if (system == nullptr)
        return;
    if (added)
        system->RemoveSettingsPage(page);
    system->RemoveCallback(listener, 1);
}
