// The plug-in's two audio clips: the IO clip, whose bytes come from a file,
// an entry of a zip archive or a memory copy, and the system sound, a named
// sound of the desktop. Clone of either hands out the clip itself; a clip is
// never changed after it was made, so threads may share it.
#pragma once

#include <string>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSIO.h"
#include "yms/YMSMultimedia.h"

class YMSAudioClipImpl : public YDKCounted<YMSAudioClip>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL Clone(YOSObject** out) override;

protected:
    YMSAudioClipImpl() = default;
};

class YMSIOAudioClipImpl : public YMSAudioClipImpl
{
public:
    // Of a file, or of an entry of the zip archive at the path; any may be
    // null.
    YMSIOAudioClipImpl(const wchar_t* path, const wchar_t* entry, const wchar_t* type);
    // A clip holding a memory copy of the whole stream (read from its start);
    // null when the copy fails. The stream is left at its start.
    static YMSIOAudioClipImpl* FromStream(YOSIO* stream, const wchar_t* type);

    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override { return &YMS_CLASS_IO_AUDIO_CLIP; }
    // Through the file serializer of the type, which must be the clip's own.
    YOSBOOL Save(YOSIO* stream, const wchar_t* type) override;

    // A new stream at the clip's first byte, or null.
    YOSIO* OpenStream();
    const std::wstring& GetType() const { return m_type; }

protected:
    YMSIOAudioClipImpl() = default;
    // Takes a memory copy of the rest of the stream as the clip's bytes.
    bool CopyFrom(YOSIO* stream, const wchar_t* type);

private:
    bool m_bHasPath = false;
    bool m_bHasEntry = false;
    std::wstring m_path;
    std::wstring m_entry;
    std::wstring m_type;
    YDKPtr<YOSIO> m_memory;
};

class YMSSysAudioClipImpl final : public YMSAudioClipImpl
{
public:
    explicit YMSSysAudioClipImpl(const wchar_t* name);

    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override { return &YMS_CLASS_SYS_AUDIO_CLIP; }
    YOSBOOL Save(YOSIO*, const wchar_t*) override { return 0; }

    // "Asterisk", "Question", "Exclamation" or "Critical Stop"; null for a
    // name that is none of the four.
    const char* GetSystemSoundName() const { return m_pSystemName; }
    const std::wstring& GetName() const { return m_name; }

private:
    std::wstring m_name;
    const char* m_pSystemName = nullptr;
};

// The plug-in's clip behind an audio clip, or null.
YMSIOAudioClipImpl* YMSAsIOClip(YOSObject* clip);
YMSSysAudioClipImpl* YMSAsSystemSound(YOSObject* clip);
