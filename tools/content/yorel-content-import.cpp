// yorel-content-import: installs content packs into the content repository
// of an installation (yorel/content below its global folder), as the
// gallery's set-up run does, without a display or a running suite.
//
// Usage: yorel-content-import [--installation DIR] pack.ycf...
// DIR is the installation folder; without it YOREL_APPLICATION_DIR, else the
// program's own folder. Each pack gives one line: "imported PACK", or
// "already installed PACK" when that version is there (then only languages
// it lacked are added). Exit 0 when every pack is in the repository, 1 after
// a pack that did not import (one line on standard error each, with the
// import's first error), 2 for a wrong command line.
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <cstdlib>
#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YICLocalRepositoryImpl.h"
#include "YICPackImportExport.h"
#include "YOSCore.h"

namespace
{
// Only a new or upgraded pack is registered; the same version skips phase 1.
bool g_registered = false;

// Passes every record on to the core's logger and keeps the first error, to
// say why a pack did not import.
class ErrorKeeper final : public YOSDebug
{
public:
    explicit ErrorKeeper(YOSDebug* next) : m_next(next) {}
    int32_t Retain() override { return 1; }
    int32_t Release() override { return 1; }
    YOSBOOL QueryInterface(const YOSIID&, void** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL LogFormat(const char* file, int32_t line, const char* function, int32_t level, uint32_t flags,
                      uint32_t colour, const void* object, const wchar_t* format, ...) override
    {
        wchar_t text[1024];
        va_list arguments;
        va_start(arguments, format);
        std::vswprintf(text, 1024, format, arguments);
        va_end(arguments);
        const std::string narrow = YDKUTF8Buffer(text).GetBuffer();
        return Log(file, line, function, level, flags, colour, object, narrow.c_str());
    }
    YOSBOOL Log(const char* file, int32_t line, const char* function, int32_t level, uint32_t flags,
                uint32_t colour, const void* object, const char* text) override
    {
        if (level >= YOS_LOG_ERROR && m_first.empty() && text != nullptr)
        {
            m_first = text;
            while (!m_first.empty() && (m_first.back() == '\n' || m_first.back() == ' '))
                m_first.pop_back();
        }
        return m_next == nullptr ? 1 : m_next->Log(file, line, function, level, flags, colour, object, text);
    }
    // The first error since the last call, emptied.
    std::string TakeFirst()
    {
        std::string first;
        first.swap(m_first);
        return first;
    }

private:
    YOSDebug* m_next;
    std::string m_first;
};

void NoteProgress(YIC_IMPORT_PROGRESS* progress)
{
    if (progress->Phase == 1)
        g_registered = true;
}

bool IsFolder(const char* path)
{
    struct stat info = {};
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> packs;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--installation" && i + 1 < argc)
        {
            // The core takes the folder as it is given: absolute, the global folder below it.
            char* folder = IsFolder(argv[++i]) ? ::realpath(argv[i], nullptr) : nullptr;
            if (folder == nullptr)
            {
                std::fprintf(stderr, "yorel-content-import: no installation folder %s\n", argv[i]);
                return 1;
            }
            ::setenv("YOREL_APPLICATION_DIR", folder, 1);
            std::free(folder);
        }
        else if (argument.empty() || argument[0] == '-')
            packs.clear(), i = argc;
        else
            packs.push_back(argument);
    }
    if (packs.empty())
    {
        std::fprintf(stderr, "usage: yorel-content-import [--installation DIR] pack.ycf...\n");
        return 2;
    }
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    int status = 0;
    YDKString database;
    if (!YDKBindCoreServices(root, nullptr))
    {
        std::fprintf(stderr, "yorel-content-import: the core did not start\n");
        status = 1;
    }
    else if (!YICDefaultRepositoryPath(database))
    {
        std::fprintf(stderr, "yorel-content-import: the installation's content folder cannot be used\n");
        status = 1;
    }
    else
    {
        YDKPtr<YOSDebug> core(g_oDebug);
        ErrorKeeper errors(core.Get());
        g_oDebug.Detach();
        g_oDebug.Attach(&errors);
        YDKPtr<YICLocalRepositoryImpl> repository;
        repository.Attach(new YICLocalRepositoryImpl(database.GetBuffer()));
        for (const std::string& pack : packs)
        {
            g_registered = false;
            if (!IsFolder(pack.c_str()) && repository->ImportContentPack(YDKString(pack.c_str()).GetBuffer(),
                                                                         NoteProgress))
                std::printf("%s %s\n", g_registered ? "imported" : "already installed", pack.c_str());
            else
            {
                const std::string why = errors.TakeFirst();
                std::fprintf(stderr, "yorel-content-import: %s did not import%s%s\n", pack.c_str(),
                             why.empty() ? "" : ": ", why.c_str());
                status = 1;
            }
            errors.TakeFirst();
        }
        repository.Release();
        g_oDebug.Detach();
        g_oDebug = core;
    }
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    return status;
}
