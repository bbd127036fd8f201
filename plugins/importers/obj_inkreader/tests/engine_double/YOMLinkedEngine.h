// The test engine linked into a program (a fuzz target, a benchmark) rather
// than loaded: its entry points fill the binding's table directly, and an
// archive of its data entries is written beside.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YOMInkEngine.h"
#include "YOSZipFileIOImpl.h"

extern "C" {
voEngine voCreateEngine(uint32_t);
voBool voDestroyEngine(voEngine);
voInterfaceTable voGetInterface(voEngine, uint32_t);
voReference voCreateObject(voEngine, uint32_t);
voReference voCreateObjectEx(voEngine, uint32_t, const void*, size_t);
voReference voLoadObject(voEngine, voReadFunction, void*);
voBool voReleaseObject(voEngine, voReference);
uint32_t voGetType(voEngine, voReference);
voBool voSetProperty(voEngine, voReference, uint32_t, const void*, size_t);
uint32_t voDoubleLiveObjects();
uint32_t voDoubleLiveEngines();
void voDoubleSetHostileBytes(const uint8_t*, size_t);
}

namespace enginedouble
{
// The entry points the recognizers call.
inline void BindLinkedEngine()
{
    g_oEngine = YOM_ENGINE_TABLE{};
    g_oEngine.library = &g_oEngine;
    g_oEngine.voCreateEngine = &voCreateEngine;
    g_oEngine.voDestroyEngine = &voDestroyEngine;
    g_oEngine.voGetInterface = &voGetInterface;
    g_oEngine.voCreateObject = &voCreateObject;
    g_oEngine.voCreateObjectEx = &voCreateObjectEx;
    g_oEngine.voLoadObject = &voLoadObject;
    g_oEngine.voReleaseObject = &voReleaseObject;
    g_oEngine.voGetType = &voGetType;
    g_oEngine.voSetProperty = &voSetProperty;
}

// A resource archive of the engine's data entries: the character set, one
// language resource and the shape knowledge. False when it cannot be
// written.
inline bool WriteEngineArchive(const std::string& path)
{
    const std::vector<std::pair<std::wstring, std::string>> entries = {
        {L"resource.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><RESOURCE><STRINGTABLE><STRING "
                          "NAME=\"STR_LOCALE_RESOURCE_1\">en.lang</STRING></STRINGTABLE></RESOURCE>"},
        {L"UTF-8.charset", "CHARSET UTF-8\n"},
        {L"en.lang", "LANGUAGE en\n1 one\n4 four\n"},
        {L"shape.res", "SHAPES\nline\narrow\npolyline arrow\ncircle\narc\n"}};
    YDKPtr<YOSZipFileIO> zip;
    zip.Attach(new YOSZipFileIOImpl());
    if (!zip->Open(YDKFromUTF8(path.c_str()).c_str(), YOS_IO_WRITE | YOS_IO_CREATE))
        return false;
    for (const auto& entry : entries)
    {
        uint32_t written = 0;
        if (!zip->OpenEntry(entry.first.c_str()) ||
            !zip->Write(entry.second.data(), 1, static_cast<uint32_t>(entry.second.size()), &written) ||
            !zip->CloseEntry())
            return false;
    }
    return zip->Close() != 0;
}
} // namespace enginedouble
