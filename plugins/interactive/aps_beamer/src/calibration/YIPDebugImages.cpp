// The automatic calibration's frames as pictures, for someone tracing a run
// that fails: written only when detailed tracing is asked for, into a
// folder of the user's own that nobody else can enter, by absolute name.
// No file system object's current folder is switched for them.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cwchar>
#include <string>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKLogLevel.h"
#include "YDKPlatform.h"
#include "YIPDeviceTouchImpl.h"
#include "YOSFileSystem.h"

namespace
{
// Opaque red in the alpha, red, green, blue order that _MakeDebugBitmap also uses for its pixels,
// so that the outline stands out from the grey picture.
constexpr uint32_t kShapeColour = 0xFFFF0000u;

// The user's temporary folder (made when missing), empty when there is none.
std::wstring TempFolder()
{
    YDKPtr<YOSFileSystem> files;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull())
        return std::wstring();
    // The temp folder is tried first. When it cannot be entered, "tmp" is made in the user folder
    // and the temp folder is tried again, so a failure of any of these steps gives an empty
    // result.
    if (!files->ChangeDirectory(YOS_FOLDER_TEMP) &&
        !(files->ChangeDirectory(YOS_FOLDER_USER) && files->CreateDirectory(L"tmp") &&
          files->ChangeDirectory(YOS_FOLDER_TEMP)))
        return std::wstring();
    YDKPtr<YOSString> current;
    // The buffer is tested as well, because building a std::wstring from a null pointer is
    // undefined.
    if (!files->GetCurrentDirectory(&current) || current.IsNull() || current->GetBuffer() == nullptr)
        return std::wstring();
    return current->GetBuffer();
}

// The folder opened without following a link, when it is a folder of this
// user that only this user may enter; -1 otherwise.
int OpenPrivateFolder(const std::string& path)
{
    // O_DIRECTORY refuses a plain file, and O_NOFOLLOW makes the open fail when the last part of
    // the path is a link. The caller owns the descriptor and closes it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat about;
    // The checks ask the open descriptor, not the path, so they describe the very folder that was
    // opened. Mode 0700 passes, as 0700 & 077 is 0; mode 0750 leaves 050 and is refused.
    if (::fstat(fd, &about) != 0 || !S_ISDIR(about.st_mode) || about.st_uid != ::geteuid() ||
        (about.st_mode & 077) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A name that does not fit in 1024 characters with its terminator makes vswprintf return a
// negative value. The result is then empty, and _SaveDebugBitmap writes nothing for an empty name.
std::wstring FormatName(const wchar_t* format, va_list arguments)
{
    wchar_t name[1024];
    if (std::vswprintf(name, 1024, format, arguments) < 0)
        return std::wstring();
    name[1023] = 0;
    return name;
}
} // namespace

// Sets m_debugFolder, which switches all the picture methods: while it is empty they do nothing.
// Each call decides afresh, so a call made when tracing is no longer asked for turns the pictures
// off again.
void YIPDeviceTouchImpl::_OpenDebugFolder()
{
    std::string folder;
    if (YDKIsLogLevelAsked(YOS_LOG_TRACE))
    {
        const std::wstring temp = TempFolder();
        const std::string path = temp.empty() ? std::string() : YDKToUTF8(temp.c_str()) + "/calibration";
        // Made here when missing; anything else in its place (a link, a
        // folder of someone else's or open to others) gets no pictures.
        if (!path.empty() && (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST))
        {
            // Opened only for the checks; what is kept is the path.
            const int fd = OpenPrivateFolder(path);
            if (fd >= 0)
            {
                ::close(fd);
                folder = path;
            }
        }
        if (folder.empty())
            YDK_LOG(YOS_LOG_ERROR, static_cast<YIPDevice*>(this),
                    L"No private folder for the calibration pictures: none are written");
    }
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_debugFolder = folder;
}

// Expands one grey byte per pixel to an opaque 32-bit colour: 0x80 * 0x010101 is 0x808080, and
// with the alpha bits 0xFF808080. False when there is no factory, the image is empty or the bitmap
// cannot be made.
bool YIPDeviceTouchImpl::_MakeDebugBitmap(const YIPImage& image, YGSBitmapImage** out)
{
    *out = nullptr;
    if (g_oGraphicsFactory.IsNull() || image.Width() == 0 || image.Height() == 0)
        return false;
    std::vector<uint32_t> pixels(size_t(image.Width()) * image.Height());
    const uint8_t* grey = image.Pixels();
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | uint32_t(grey[i]) * 0x010101u;
    return g_oGraphicsFactory->CreateBitmapImageFromData(image.Width(), image.Height(), pixels.data(), out) &&
           *out != nullptr;
}

void YIPDeviceTouchImpl::_SaveDebugBitmap(YGSBitmapImage* bitmap, const std::wstring& name)
{
    std::string folder;
    {
        // The folder is copied out so that the slow writing of the file runs without the lock.
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        folder = m_debugFolder;
    }
    // A slash in the name would lead to another folder, so such a name is dropped without a
    // message.
    if (folder.empty() || name.empty() || name.find(L'/') != std::wstring::npos)
        return;
    const std::wstring path = YDKFromUTF8(folder.c_str()) + L"/" + name;
    if (!YDKSaveImageToFile(bitmap, path.c_str()))
        YDK_LOG(YOS_LOG_ERROR, static_cast<YIPDevice*>(this), L"Calibration picture %ls not written", name.c_str());
}

void YIPDeviceTouchImpl::SaveGreyImage(const YIPImage& image, const wchar_t* format, ...)
{
    // Asked first, so that without a folder neither the formatting nor the bitmap costs anything.
    if (!_DebugImagesWanted())
        return;
    va_list arguments;
    va_start(arguments, format);
    const std::wstring name = FormatName(format, arguments);
    va_end(arguments);
    _SaveDebugImage(image, false, name);
}

void YIPDeviceTouchImpl::SaveImageWithShape(const YIPImage& image, const wchar_t* format, ...)
{
    if (!_DebugImagesWanted())
        return;
    va_list arguments;
    va_start(arguments, format);
    const std::wstring name = FormatName(format, arguments);
    va_end(arguments);
    _SaveDebugImage(image, true, name);
}

// The shape is an extra: when there is none, or no graphics can be made, the plain picture is
// still saved.
void YIPDeviceTouchImpl::_SaveDebugImage(const YIPImage& image, bool withShape, const std::wstring& name)
{
    YDKPtr<YGSBitmapImage> bitmap;
    if (!_MakeDebugBitmap(image, &bitmap))
        return;
    if (withShape)
    {
        YDKPtr<YGSGraphics> graphics;
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // g_oGraphicsFactory needs no test here, since _MakeDebugBitmap succeeds only with a
        // factory. The lock keeps m_screenShape in place until it is drawn.
        if (!m_screenShape.IsNull() && g_oGraphicsFactory->CreateImageGraphics(bitmap, &graphics) &&
            !graphics.IsNull())
        {
            graphics->SetAntialias(1);
            graphics->DrawPolygon(m_screenShape, kShapeColour, 1.0f, 0, 0);
        }
    }
    _SaveDebugBitmap(bitmap, name);
}

void YIPDeviceTouchImpl::RemoveDebugImages(const char* pattern)
{
    std::string folder;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        folder = m_debugFolder;
    }
    if (folder.empty())
        return;
    // The folder is checked again, because it may have been replaced or opened to others since
    // _OpenDebugFolder stored its path.
    const int fd = OpenPrivateFolder(folder);
    if (fd < 0)
        return;
    // On success the directory stream owns fd and closedir closes it, so fd serves unlinkat only
    // until then. On failure fd is still ours to close.
    DIR* entries = ::fdopendir(fd);
    if (entries == nullptr)
    {
        ::close(fd);
        return;
    }
    // Names are gathered before anything is deleted, so the folder does not change while it is
    // being read. With FNM_PERIOD a pattern such as "*" leaves out names that begin with a dot,
    // "." and ".." among them.
    std::vector<std::string> matching;
    while (const dirent* entry = ::readdir(entries))
        if (::fnmatch(pattern, entry->d_name, FNM_PERIOD) == 0)
            matching.push_back(entry->d_name);
    // Files only: a folder of that name stays.
    for (const std::string& name : matching)
        ::unlinkat(fd, name.c_str(), 0);
    ::closedir(entries);
}

bool YIPDeviceTouchImpl::_DebugImagesWanted()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return !m_debugFolder.empty();
}
