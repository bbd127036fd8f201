/*
 * Turns module strings and device objects into values the windows can use without null checks: a
 * failed lookup gives an empty text or an empty list.
 */
#include "YTDWindowText.h"

#include "YDKServices.h"
#include "YOSIds.h"

const wchar_t* YTDWindowText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : L"";
}

std::wstring YTDDeviceName(YTDDevice* device)
{
    YDKPtr<YOSString> name;
    if (device == nullptr || !device->GetName(&name) || name.IsNull() || name->GetBuffer() == nullptr)
        return std::wstring();
    return std::wstring(name->GetBuffer(), name->GetLength());
}

std::vector<YDKPtr<YTDDevice>> YTDListDevices(YTDDeviceManager* manager)
{
    std::vector<YDKPtr<YTDDevice>> devices;
    YDKPtr<YOSList> list;
    if (manager == nullptr || !manager->GetDevices(&list) || list.IsNull())
        return devices;
    YOSInterface* element = nullptr;
    while (list->PopHead(&element))
    {
        YDKPtr<YTDDevice> device;
        if (element != nullptr)
        {
            // The popped reference is released here whatever QueryInterface gives; an element
            // without the device interface leaves `device` null and is skipped.
            element->QueryInterface(IID_YTDDevice, reinterpret_cast<void**>(device.Receive()));
            element->Release();
        }
        if (!device.IsNull())
            devices.push_back(device);
    }
    return devices;
}
