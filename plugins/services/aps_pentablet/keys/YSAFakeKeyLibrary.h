// The tablet's four special keys (page up, page down, volume down, volume
// up) as key presses of the desktop, through libfakekey loaded by name.
// Without the library these keys do nothing; nothing else depends on it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The keys the tablet manager hands over.
constexpr uint8_t YSA_TABLET_KEY_VOLUME_DOWN = 0x02;
constexpr uint8_t YSA_TABLET_KEY_PAGE_UP = 0x5A;
constexpr uint8_t YSA_TABLET_KEY_PAGE_DOWN = 0x5B;
constexpr uint8_t YSA_TABLET_KEY_VOLUME_UP = 0x81;

// The X key symbol pressed for a tablet key; 0 for a key outside the table.
unsigned long YSATabletKeySymbol(uint8_t key);

class YSAFakeKeyLibrary
{
public:
    // The library's names, tried in order: "libfakekey.so.0", then
    // "libfakekey.so".
    YSAFakeKeyLibrary();
    explicit YSAFakeKeyLibrary(const std::vector<std::string>& names);
    ~YSAFakeKeyLibrary();
    YSAFakeKeyLibrary(const YSAFakeKeyLibrary&) = delete;
    YSAFakeKeyLibrary& operator=(const YSAFakeKeyLibrary&) = delete;

    // The library and all four entry points are there.
    bool IsComplete() const;
    // Each answers 0 (or does nothing) without its entry point.
    void* CallInit(void* display) const;
    void CallRelease(void* handle) const;
    int CallPress(void* handle, const unsigned char* text, int length, int flags) const;
    int CallPressKeysym(void* handle, unsigned long symbol, int flags) const;

    // A press (the key's symbol) or a release (of the key last pressed) on
    // the GDK display. GTK thread only. Always 1.
    int InjectTabletKey(bool pressed, uint8_t key);

private:
    typedef void* (*InitFn)(void*);
    typedef void (*ReleaseFn)(void*);
    typedef int (*PressFn)(void*, const unsigned char*, int, int);
    typedef int (*PressKeysymFn)(void*, unsigned long, int);

    void _Load(const std::vector<std::string>& names);

    void* m_pLibrary = nullptr;
    InitFn m_pInit = nullptr;
    ReleaseFn m_pRelease = nullptr;
    PressFn m_pPress = nullptr;
    PressKeysymFn m_pPressKeysym = nullptr;
    // Made once, on first use, and kept for the life of the object.
    std::once_flag m_handleOnce;
    void* m_pHandle = nullptr;
};

// The plug-in's one library object, loaded with the plug-in.
YSAFakeKeyLibrary& YSAGetFakeKeyLibrary();
