// Any bytes as a device package: the first byte chooses how the rest is
// used. Bit 0 clear: the rest is device.xml, zipped with a picture beside
// it; set: the rest is the package file itself. Bit 1: a device behind a hub
// (NetID 5). Bit 2: pictures are read. Nothing may crash, leak or read out
// of bounds. Replayed over the seed corpus by every test run; `make fuzz`
// runs it with libFuzzer.
#include <fstream>
#include <string>

#include "CaptureFuzzEnvironment.h"
#include "PackageFixtures.h"
#include "YCSDeviceManagerImpl.h"
#include "YCSDeviceParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    capturefuzz::Environment& environment = capturefuzz::Get();
    const uint8_t mode = size > 0 ? data[0] : 0;
    const std::string rest(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
    const std::string path = environment.DevicesDir() + "/" + capturetest::PackageName(2);
    if ((mode & 1) == 0)
    {
        capturetest::WritePackage(path, {{"device.xml", rest}, {"icon.png", "ICON"}});
    }
    else
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(rest.data(), static_cast<std::streamsize>(rest.size()));
    }
    YCSImageLoader pictures;
    if ((mode & 4) != 0)
        pictures = [](YOSIO* entry, const wchar_t*, YOSObject** out) {
            char bytes[16];
            uint32_t read = 0;
            entry->Read(bytes, 1, sizeof(bytes), &read);
            YOSString* picture = nullptr;
            g_oObjectFactory->CreateString(L"picture", &picture);
            *out = picture;
            return read != 0;
        };
    std::unique_ptr<YCSDeviceParser> reader = YCSDeviceParser::Load(2, (mode & 2) != 0 ? 5 : 0, pictures);
    if (reader != nullptr)
    {
        // Make the class of the package, as a device of the product would.
        YDKPtr<YCSDeviceClass> deviceClass;
        g_pYCSDeviceFactory->CreateDeviceClass(2, reader->GetName().c_str(), reader->GetDescription().c_str(),
                                               reader->GetIcon(), reader->GetDisplayImage(), reader->GetStyle(),
                                               reader->GetShape(), reader->GetBounds(), reader->GetMountingStyles(),
                                               reader->GetPens(), reader->GetDefaultStyle(), &deviceClass);
    }
    return 0;
}
