/*
 * Injects the tablet's special keys through the fakekey library, which is loaded at run time so
 * that the plug-in also works without it. The constructor looks up four functions, and
 * InjectTabletKey uses them if all were found, making its handle at the first key. The Call
 * methods guard each function pointer, so a partly loaded library leads to no null call.
 */
#include "YSAFakeKeyLibrary.h"

#include <dlfcn.h>
#include <gdk/gdkx.h>

namespace
{
struct KeySymbol
{
    uint8_t key;
    unsigned long symbol;
};

const KeySymbol kKeySymbols[] = {
    {YSA_TABLET_KEY_VOLUME_DOWN, 0x1008FF11}, // XF86AudioLowerVolume
    {YSA_TABLET_KEY_PAGE_UP, 0xFF55},         // Page_Up
    {YSA_TABLET_KEY_PAGE_DOWN, 0xFF56},       // Page_Down
    {YSA_TABLET_KEY_VOLUME_UP, 0x1008FF13},   // XF86AudioRaiseVolume
};

// Made with the plug-in library, gone with it.
YSAFakeKeyLibrary g_fakeKeyLibrary;
} // namespace

unsigned long YSATabletKeySymbol(uint8_t key)
{
    // A key outside the table gives 0, which InjectTabletKey takes as nothing to press.
    for (const KeySymbol& entry : kKeySymbols)
        if (entry.key == key)
            return entry.symbol;
    return 0;
}

YSAFakeKeyLibrary& YSAGetFakeKeyLibrary()
{
    return g_fakeKeyLibrary;
}

YSAFakeKeyLibrary::YSAFakeKeyLibrary()
{
    _Load({"libfakekey.so.0", "libfakekey.so"});
}

YSAFakeKeyLibrary::YSAFakeKeyLibrary(const std::vector<std::string>& names)
{
    _Load(names);
}

void YSAFakeKeyLibrary::_Load(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        // Names are tried in order and the first that loads wins, so the versioned one is
        // preferred.
        m_pLibrary = ::dlopen(name.c_str(), RTLD_GLOBAL | RTLD_LAZY);
        if (m_pLibrary != nullptr)
            break;
    }
    if (m_pLibrary == nullptr)
        return;
    // A function that is not found stays null, and IsComplete then answers false.
    m_pInit = reinterpret_cast<InitFn>(::dlsym(m_pLibrary, "fakekey_init"));
    m_pRelease = reinterpret_cast<ReleaseFn>(::dlsym(m_pLibrary, "fakekey_release"));
    m_pPress = reinterpret_cast<PressFn>(::dlsym(m_pLibrary, "fakekey_press"));
    m_pPressKeysym = reinterpret_cast<PressKeysymFn>(::dlsym(m_pLibrary, "fakekey_press_keysym"));
}

YSAFakeKeyLibrary::~YSAFakeKeyLibrary()
{
    if (m_pLibrary != nullptr)
        ::dlclose(m_pLibrary);
}

bool YSAFakeKeyLibrary::IsComplete() const
{
    return m_pLibrary != nullptr && m_pInit != nullptr && m_pRelease != nullptr && m_pPress != nullptr &&
           m_pPressKeysym != nullptr;
}

void* YSAFakeKeyLibrary::CallInit(void* display) const
{
    return m_pInit != nullptr ? m_pInit(display) : nullptr;
}

void YSAFakeKeyLibrary::CallRelease(void* handle) const
{
    if (m_pRelease != nullptr)
        m_pRelease(handle);
}

int YSAFakeKeyLibrary::CallPress(void* handle, const unsigned char* text, int length, int flags) const
{
    return m_pPress != nullptr ? m_pPress(handle, text, length, flags) : 0;
}

int YSAFakeKeyLibrary::CallPressKeysym(void* handle, unsigned long symbol, int flags) const
{
    return m_pPressKeysym != nullptr ? m_pPressKeysym(handle, symbol, flags) : 0;
}

int YSAFakeKeyLibrary::InjectTabletKey(bool pressed, uint8_t key)
{
    if (!IsComplete())
        return 1;
    // Made at the first key and not at load, when GDK may have no display yet. It runs once, so a
    // null handle stays null for later keys.
    std::call_once(m_handleOnce, [this] {
        if (GdkDisplay* display = gdk_display_get_default())
            m_pHandle = CallInit(GDK_DISPLAY_XDISPLAY(display));
    });
    // The library takes no display: nothing to inject into.
    if (m_pHandle == nullptr)
        return 1;
    // A release names no key: the handle alone is passed, and `key` is ignored.
    if (!pressed)
        CallRelease(m_pHandle);
    else if (const unsigned long symbol = YSATabletKeySymbol(key))
        CallPressKeysym(m_pHandle, symbol, 0);
    // X requests are buffered; without this the key could wait until something else flushes the
    // connection.
    gdk_flush();
    return 1;
}
