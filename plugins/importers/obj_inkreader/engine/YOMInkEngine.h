// The plug-in's binding to the outside recognition engine library
// "libMyScriptEngine.so" in the system folder's "obj_inkreader": its 20
// entry points in one process-wide table, filled at module initialisation and
// cleared at shutdown, the loading of archive entries into engine objects,
// and the checked calls through the engine's interfaces.
#pragma once

#include <string>

#include "YOMInkEngineTypes.h"

class YOSResource;

struct YOM_ENGINE_TABLE
{
    void* library;
    voCreateEngineFn voCreateEngine;
    voDestroyEngineFn voDestroyEngine;
    voGetErrorFn voGetError;
    voSetErrorFn voSetError;
    voGetInterfaceFn voGetInterface;
    voImplementsFn voImplements;
    voIsCompatibleFn voIsCompatible;
    voGetTypePropertyFn voGetTypeProperty;
    voSetTypePropertyFn voSetTypeProperty;
    voCreateObjectFn voCreateObject;
    voCreateObjectExFn voCreateObjectEx;
    voLoadObjectFn voLoadObject;
    voMakeObjectFn voMakeObject;
    voStoreObjectFn voStoreObject;
    voAcquireObjectFn voAcquireObject;
    voReleaseObjectFn voReleaseObject;
    voIsSameFn voIsSame;
    voGetTypeFn voGetType;
    voGetPropertyFn voGetProperty;
    voSetPropertyFn voSetProperty;
};

// All null while the engine is not bound; never changes while the module is
// initialised, so recognizers read it without a lock.
extern YOM_ENGINE_TABLE g_oEngine;

constexpr const wchar_t* kEngineLibraryName = L"libMyScriptEngine.so";
constexpr const wchar_t* kEngineFolderName = L"obj_inkreader";
// Longest text answer taken from the engine.
constexpr size_t kMaxEngineText = 1024 * 1024;

// Loads the library from the module's data folder (an absolute path; the
// process's working folder is left alone) and looks up the 20 entry points.
// False, with the table cleared, when the folder is unknown, the library
// does not load or a name is missing.
bool BindRecognitionEngine();
void UnbindRecognitionEngine();
bool IsRecognitionEngineBound();
// The library path the binding uses; empty when the folder is unknown.
std::wstring GetRecognitionEnginePath();

// An entry of the module's resource archive read by the engine into an
// object; 0 without an archive, an entry or an engine that reads it.
voReference LoadEngineObject(voEngine engine, const wchar_t* entry);
voReference LoadEngineObject(YOSResource* archive, voEngine engine, const wchar_t* entry);
// The read function handed to the engine: `stream` is a YOSIO.
size_t ReadEngineStream(void* buffer, size_t size, void* stream);

// Releases an object of the engine (null is fine).
void ReleaseEngineObject(voEngine engine, voReference object);

// Member `index` of an interface, as the function type; null when the
// engine gives no table or no such member.
template <class Function> Function EngineMember(voEngine engine, uint32_t interfaceNumber, size_t index)
{
    if (g_oEngine.voGetInterface == nullptr || engine == nullptr)
        return nullptr;
    voInterfaceTable table = g_oEngine.voGetInterface(engine, interfaceNumber);
    if (table == nullptr || table[index] == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(table[index]);
}

inline bool EngineTrue(voBool answer)
{
    return (answer & 0xFF) != 0;
}

// A text answer of a label function (asked for its length, then fetched):
// false when the engine refuses, answers no text, more than the cap, or a
// second length other than the first.
bool ReadEngineText(voEngine engine, voLabelFn label, voReference object, voReference charset, std::string* out);
