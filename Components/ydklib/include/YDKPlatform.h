// The kit's Linux layer: shared libraries and their symbols, the program's
// folder, the process locale and outside programs.
//
// Paths and arguments reach the operating system as UTF-8, whatever the
// process locale is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <dlfcn.h>
#include <string>
#include <vector>

#include "YOSTypes.h"

class YOSDebug;
namespace Gdk
{
class Color;
}
namespace Glib
{
class ustring;
}

// Opens a library; a relative path is taken from the program's folder, not
// from the library search path. Reports failures on standard error and
// through the bound logger; answers null then.
void* YDKLoadLibrary(const wchar_t* path, int flags);
// Immediate binding, global symbols.
void* YDKLoadLibrary(const wchar_t* path);
void* YDKGetAddress(void* library, const char* symbol);
int YDKFreeLibrary(void* library);

// The folder of the running program (through /proc/self/exe), ending in "/".
// Tests give each core an installation folder of its own through the
// environment variable YOREL_APPLICATION_DIR, which then takes its place.
void YDKGetApplicationDirectory(char* buffer, size_t size);
void YDKGetApplicationDirectory(wchar_t* buffer, size_t size);
// The path of a file beside the running program: its folder and `name`.
std::wstring YDKGetApplicationFile(const wchar_t* name);

// The environment's locale for every category, then numbers back to "C".
void YDKSetDefaultLocale();

// Starts a program without a shell, detached: it runs as a grandchild that
// the caller never has to reap. The argument line is split at blanks, double
// and single quotes grouping words; a line that starts with a double quote
// followed by "<" is one argument without its enclosing quotes. A program
// name without "/" is looked for in PATH. Flags bit 0 waits until the program
// has ended. Answers false when the program could not be started (pipe, fork
// or exec failure, logged through `logger`); *pid is then -1.
YOSBOOL YDKExecuteShellProcess(const wchar_t* program, const wchar_t* arguments, uint32_t flags, int32_t* pid,
                               YOSDebug* logger);

// YDKExecuteShellProcess with the arguments after the program as they are:
// no splitting, so quotes, blanks and "$" in them reach the program intact.
YOSBOOL YDKExecuteProcessArgv(const wchar_t* program, const std::vector<std::string>& arguments, uint32_t flags,
                              int32_t* pid, YOSDebug* logger);

// Whether a local file may be handed to the desktop's opener: an existing
// regular file that is not executable and not a launcher (".desktop").
// Null when it may, else why not ("no such file", "not a regular file",
// "an executable file", "a launcher file").
const char* YDKRefuseToOpenFile(const std::string& path);

// The argument vector YDKExecuteShellProcess passes after the program.
std::vector<std::string> YDKSplitArguments(const wchar_t* arguments);

// Flags of YDKRunProcess.
constexpr uint32_t YDK_PROCESS_CAPTURE_OUTPUT = 0x1; // standard output into *output
constexpr uint32_t YDK_PROCESS_QUIET = 0x2;          // standard output and error to /dev/null

// Runs a program as a child with the given argument vector (argument 0
// included), no shell, and waits for it. A program name without "/" is looked
// for in PATH. Answers the exit status, or -1 when the program could not be
// started or did not end normally. Safe to call from any thread: nothing is
// allocated between fork and exec.
int YDKRunProcess(const char* program, const std::vector<std::string>& arguments, uint32_t flags,
                  std::string* output = nullptr);

// 0xRRGGBB as a GDK colour: each 8-bit channel c becomes (c << 8) | 0xFF;
// bits above 23 are ignored.
Gdk::Color YDKColorFromRGB(uint32_t rgb);
// A GDK colour as opaque 0xAARRGGBB from the high byte of each channel.
uint32_t YDKColorToARGB(const Gdk::Color& color);
// The family of the font Pango loads for the description on the default
// screen; the description itself without a display or a font.
Glib::ustring YDKGetFontFamily(const Glib::ustring& description);

// Wide text as UTF-8 for the operating system. Surrogate code points and
// values above U+10FFFF become U+FFFD.
std::string YDKToUTF8(const wchar_t* text);
// UTF-8 from the operating system as wide text; a byte that starts no
// well-formed sequence becomes U+FFFD.
std::wstring YDKFromUTF8(const char* text);

// Encodes one code point below U+110000 into `out` (room for 4 bytes);
// answers the byte count. The core's UTF-8 conversion uses it as well.
inline uint32_t YDKEncodeUTF8(uint32_t c, unsigned char* out)
{
    if (c < 0x80)
    {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800)
    {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000)
    {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

// Length of one well-formed UTF-8 sequence at p (1 to 4), or 0 when it is
// ill-formed (overlong forms, surrogates, values above U+10FFFF, cut short);
// the code point goes to *codePoint. Follows the table of well-formed byte
// sequences of the Unicode standard. A NUL is never a continuation byte, so
// nothing past the terminator of a text is read.
inline uint32_t YDKDecodeUTF8(const unsigned char* p, uint32_t* codePoint)
{
    const unsigned char b0 = p[0];
    if (b0 < 0x80)
    {
        *codePoint = b0;
        return 1;
    }
    auto isTrail = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    if (b0 >= 0xC2 && b0 <= 0xDF)
    {
        if (!isTrail(p[1]))
            return 0;
        *codePoint = ((b0 & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF)
    {
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        if (p[1] < lo || p[1] > hi || !isTrail(p[2]))
            return 0;
        *codePoint = ((b0 & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4)
    {
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (p[1] < lo || p[1] > hi || !isTrail(p[2]) || !isTrail(p[3]))
            return 0;
        *codePoint = ((b0 & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        return 4;
    }
    // 0x80..0xC1 and 0xF5..0xFF never lead a sequence.
    return 0;
}

// For thread_local variables of plug-ins: kept in the static TLS block
// rather than allocated when a thread first reaches them. The leak checker
// guesses the size of a plug-in's dynamically allocated TLS block from the
// bytes before it and can read far outside memory at exit (a crash of the
// checker, not of the plug-in). The few bytes fit the room the loader keeps
// for plug-ins.
#define YDK_PLUGIN_THREAD_LOCAL thread_local __attribute__((tls_model("initial-exec")))
