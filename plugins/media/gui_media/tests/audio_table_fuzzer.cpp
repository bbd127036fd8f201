// Any bytes as the resource.xml of an archive that holds two sounds: the
// audio table reads it and hands out clips through a serializer that makes
// IO clips of the bytes. Nothing may crash or leak; a clip comes out only
// for a name of the table, of the type its file names.
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YMSModuleServices.h"
#include "YMSMultimediaFactoryImpl.h"
#include "YOSCore.h"
#include "audio/YMSAudioClipTableImpl.h"
#include "audio/YMSAudioClips.h"

namespace
{
// nftw calls this once per entry. FTW_DEPTH hands over a folder's contents before the folder, so
// remove() meets folders that are already empty. A nonzero answer ends the walk, so one failed
// removal leaves the rest in place.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// The stream route is the one that yields clips here. The file route answers 0 with a null clip,
// so a clip that comes out of the table was made from the bytes of an archive entry.
class IOClipSerializer final : public YMSAudioSerializerCallback
{
public:
    YOSBOOL GetType(YOSString** out) override { return g_oObjectFactory->CreateString(L"wav", out); }
    YOSBOOL GetDescription(YOSString** out) override { return g_oObjectFactory->CreateString(L"", out); }
    uint32_t GetFlags() override { return YMS_SERIALIZER_PLAYBACK | YMS_SERIALIZER_FILE; }
    YOSBOOL CreateClipFromFile(const wchar_t*, const wchar_t*, YMSAudioClip** out) override
    {
        *out = nullptr;
        return 0;
    }
    // The answer is taken from the pointer itself, so the two agree even when FromStream makes
    // nothing.
    YOSBOOL CreateClipFromStream(YOSIO* stream, YMSAudioClip** out) override
    {
        *out = YMSIOAudioClipImpl::FromStream(stream, L"wav");
        return *out != nullptr;
    }
    YOSBOOL SaveClip(YMSAudioClip*, YOSIO*) override { return 0; }
};

// One world serves all inputs of the process: the core, the factory and the folder are made once,
// and each input rewrites the same archive file.
class FuzzWorld
{
public:
    FuzzWorld()
    {
        // mkdtemp replaces the X's of m_dir in place. The two environment variables and m_archive
        // copy the finished name, so they have to come after it, and the variables are set before
        // the core is created.
        if (::mkdtemp(m_dir) == nullptr)
            std::abort();
        ::setenv("HOME", m_dir, 1);
        ::setenv("YOREL_APPLICATION_DIR", m_dir, 1);
        m_pCore = CreateCore(2);
        m_pRoot = m_pCore->GetRoot();
        m_pKit = new YDKModule(m_pRoot, nullptr);
        // Refused inputs log their duplicates; keep them out of the ring.
        g_oDebug.Release();
        YMSModuleState().factory.Attach(new YMSMultimediaFactoryImpl());
        // The factory is given the address of a member, so the serializer has to stay alive until
        // it is unregistered in the destructor.
        YMSModuleState().factory->RegisterSerializer(&m_serializer);
        m_archive = std::string(m_dir) + "/input.yrf";
    }
    // Teardown runs against the order of construction: the serializer leaves while the factory
    // still exists, then the factory, kit, root and core go, and the folder is deleted last. The
    // members, m_serializer among them, die after this body.
    ~FuzzWorld()
    {
        YMSModuleState().factory->UnregisterSerializer(L"wav");
        YMSModuleState().factory.Release();
        delete m_pKit;
        m_pRoot->Release();
        m_pCore->Release();
        ::nftw(m_dir, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    // The archive of the index and two sounds.
    bool Write(const uint8_t* data, size_t size)
    {
        YDKPtr<YOSZipFileIO> zip;
        if (!g_oIOFactory->CreateZipFileIO(&zip) || !zip->Open(YDKFromUTF8(m_archive.c_str()).c_str(), 6))
            return false;
        const std::string sound = "RIFF....WAVEfmt ";
        // The two sound names differ in case alone, so an index can name either entry.
        const std::pair<const wchar_t*, std::string> entries[] = {
            {L"resource.xml", std::string(reinterpret_cast<const char*>(data), size)},
            {L"sounds/tone.wav", sound},
            {L"sounds/TONE.WAV", sound},
        };
        for (const auto& entry : entries)
        {
            uint32_t written = 0;
            if (!zip->OpenEntry(entry.first) ||
                !zip->Write(entry.second.data(), 1, static_cast<uint32_t>(entry.second.size()), &written) ||
                !zip->CloseEntry())
                return false;
        }
        return zip->Close() != 0;
    }
    const std::string& Archive() const { return m_archive; }

private:
    char m_dir[32] = "/tmp/yorel-msfuzz-XXXXXX";
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
    YDKModule* m_pKit = nullptr;
    IOClipSerializer m_serializer;
    std::string m_archive;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built at the first input and kept until the process exits; rebuilding a core for each input
    // would be far slower.
    static FuzzWorld world;
    YDKPtr<YOSResource> resource;
    if (!world.Write(data, size) ||
        !g_oResourceFactory->OpenResource(YDKFromUTF8(world.Archive().c_str()).c_str(), L"resource.xml", &resource))
        return 0;
    // The table is made directly and Load is called on it, without going through the resource's
    // GetProperty. The reference from new belongs to this function and is given back below whether
    // or not Load succeeds.
    YMSAudioClipTableImpl* table = new YMSAudioClipTableImpl();
    if (table->Load(resource))
    {
        std::vector<std::wstring> names = table->GetNames();
        names.push_back(L"AUDIO_NOT_IN_THE_TABLE");
        for (const std::wstring& name : names)
        {
            YDKPtr<YMSAudioClip> clip;
            const YOSBOOL made = table->GetClip(name.c_str(), &clip);
            // The answer must be exactly 0 or 1 and match the pointer: success with a null clip
            // aborts, and so does failure that still hands out a clip.
            if (made != (clip.IsNull() ? 0 : 1))
                std::abort();
            YMSIOAudioClipImpl* io = YMSAsIOClip(clip);
            if (made && (io == nullptr || io->GetType() != L"wav" || name == L"AUDIO_NOT_IN_THE_TABLE"))
                std::abort();
        }
    }
    table->Release();
    return 0;
}
