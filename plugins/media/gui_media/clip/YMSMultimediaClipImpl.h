// The plug-in's multimedia clip: a file, or an entry of a zip archive
// extracted into a cache file; its kind by extension, a digest that tells
// clips of the same content apart from others, the working copy players
// open, a preview, and the id under which the clip library keeps it.
//
// Clips are shared, never copied (Clone retains). The lock guards only the
// id; the rest is set up at creation or on the caller's thread.
#pragma once

#include <atomic>

#include <mutex>
#include <string>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKVersion.h"
#include "yms/YMSMultimedia.h"

class YGSImage;

// The digest of a file: MD5 over its first 4 MiB in 4096-byte blocks, as 32
// lower-case hexadecimal characters. A larger file, or one that does not
// open, also feeds its path (4 bytes a character) and its 32-bit size, so
// that large files with the same head still differ by place.
std::wstring YMSClipDigest(const wchar_t* path);

// The extension a cache file of a lesson's entry gets: the given one when it
// is 1 to 16 ASCII letters and digits, else "bin".
std::wstring YMSSafeCacheExtension(const wchar_t* extension);

// The id as the clip library writes it,
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::wstring YMSClipIdText(const YOSGUID& id);

// A library file name: "{id}-{AA-BB-CCCC}.ext" as StoreInLibrary writes it
// (a, b, c in upper-case hexadecimal, at least 2, 2 and 4 digits; a
// lower-case extension of 1 to 16 letters and digits). False for any other
// name.
struct YMS_LIBRARY_NAME
{
    YOSGUID id;
    int32_t numbers[3];
    std::wstring extension;
};
bool YMSParseLibraryName(const std::wstring& name, YMS_LIBRARY_NAME* out);
std::wstring YMSLibraryName(const YOSGUID& id, int32_t a, int32_t b, int32_t c, const std::wstring& extension);

class YMSMultimediaClipImpl final : public YDKCounted<YMSMultimediaClip>, public YDKCopyIOCallback
{
public:
    // A clip of the file, or of the entry of the zip archive at the path;
    // null for a clip that is not valid (no path, no player for its kind).
    // YMS_CLIP_COPY makes the working copy at once.
    static YMSMultimediaClipImpl* FromPath(const wchar_t* path, const wchar_t* entry, const wchar_t* extension,
                                           uint32_t flags);
    // The clip library's clip of the id; null when the library has none.
    static YMSMultimediaClipImpl* FromId(const YOSGUID& id);
    // The plug-in's own clip behind a clip, or null.
    static YMSMultimediaClipImpl* From(YMSMultimediaClip* clip);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override { return &IID_YMSMultimediaClip; }

    YOSBOOL GetType(YOSString** out) override;
    YOSBOOL GetFileName(YOSString** out) override;
    uint32_t GetPreviewImage(YGSImage** out, const wchar_t* folder) override;
    int32_t GetKind() override { return m_nKind; }
    YOSBOOL WriteData(YOSIO* stream, const wchar_t* name) override;
    YOSBOOL GetTargetExtension(YOSString** out) override;
    YOSBOOL IsReady() override { return m_bReady ? 1 : 0; }
    YOSBOOL Convert(YOSEventListener* progress) override;
    YOSIO* OpenData() override;

    void OnCopyProgress(uint32_t total) override;

    // The working copy when ready, else the source.
    std::wstring CurrentFilePath() const;
    const std::wstring& GetDigest() const { return m_digest; }
    // Without making one; null until made.
    YGSImage* StoredPreviewImage() const { return m_preview.Get(); }
    // False while the clip has no id.
    bool GetId(YOSGUID* out);
    YMS_CLIP_SOURCE_NUMBERS GetSourceNumbers() const { return m_numbers; }
    // Copies the working copy into the library under the id; false when the
    // clip has an id already, the name is taken or the library cannot be
    // written.
    bool StoreInLibrary(const YOSGUID& id, int32_t a, int32_t b, int32_t c);

private:
    YMSMultimediaClipImpl() = default;
    ~YMSMultimediaClipImpl() override;

    bool _Copy(YOSEventListener* progress);

    int32_t m_nKind = YMS_CLIP_KIND_NONE;
    std::wstring m_source;
    std::wstring m_extension;
    std::wstring m_working;
    std::wstring m_target;
    std::wstring m_digest;
    bool m_bValid = false;
    // Set by a copy on the document manager's processing thread.
    std::atomic<bool> m_bReady{false};
    bool m_bNeedsCopy = false;
    bool m_bDeleteSource = false;
    bool m_bDeleteWorking = false;
    YDKPtr<YGSImage> m_preview;
    std::recursive_mutex m_lock;
    YOSGUID m_id{};
    YMS_CLIP_SOURCE_NUMBERS m_numbers{};
    // During a copy only.
    YOSEventListener* m_pProgress = nullptr;
    uint32_t m_nTotal = 0;
    int32_t m_nLastPercentage = -1;
};
