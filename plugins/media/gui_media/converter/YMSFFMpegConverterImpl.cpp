/*
 * Takes one clip through probe, stream choice, preview and conversion, with the outside program
 * doing the media work. Request gathers the current state, YMSConverterArguments makes an argument
 * vector of it, and the virtual Run feeds the output lines back into m_probe, m_choice or the
 * progress. The order is fixed: streams are chosen from the probe, and the options of preview and
 * conversion come from the chosen streams. Convert starts the analysis itself when none has been
 * made.
 */
#include "converter/YMSFFMpegConverterImpl.h"

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YMSModuleServices.h"
#include "clip/YMSMediaPictures.h"
#include "converter/YMSConverterProcess.h"
#include "ygs/YGSGraphics.h"

namespace
{
std::string Utf8(const std::wstring& text)
{
    return YDKToUTF8(text.c_str());
}

// The cache file, removed however its user leaves.
class CacheFile
{
public:
    explicit CacheFile(const wchar_t* type) : m_path(MakeCacheFile(type)) {}
    ~CacheFile()
    {
        // An empty path means that no file was made, so there is nothing to remove.
        if (!m_path.empty())
            RemoveCacheFile(m_path.c_str());
    }
    // A copy would remove the same file a second time, perhaps while the other object still uses
    // it.
    CacheFile(const CacheFile&) = delete;
    CacheFile& operator=(const CacheFile&) = delete;
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

YGSBitmapImage* LoadPng(const std::wstring& path)
{
    YDKPtr<YOSIO> stream;
    // The tests run from left to right, so each factory and the stream are known to exist before
    // they are used.
    if (g_oIOFactory.IsNull() || g_oGraphicsFactory.IsNull() || !g_oIOFactory->CreateFileIO(&stream) ||
        stream.IsNull() || !stream->Open(path.c_str(), YOS_IO_READ))
        return nullptr;
    uint32_t size = 0;
    YGSBitmapImage* image = nullptr;
    if (stream->GetSize(&size) && size > 0)
    {
        const YDKString type = YDKGetImageMimeType(L"png");
        if (!g_oGraphicsFactory->LoadImage(stream, type.GetBuffer(), &image))
            image = nullptr;
    }
    stream->Close();
    return image;
}
} // namespace

// ---- the common part

YMSFFMpegConverterCommonImpl::YMSFFMpegConverterCommonImpl(const wchar_t* source, YOSEventListener* progress)
    : m_source(source != nullptr ? source : L"")
{
    m_progress.Assign(progress);
    if (!YMSModuleState().conversionAvailable)
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Attempt to use YMSFFMpegConverter when clip conversion is not available.");
}

YMSFFMpegConverterCommonImpl::~YMSFFMpegConverterCommonImpl() = default;

std::wstring YMSFFMpegConverterCommonImpl::GetProgramPath()
{
    // An empty result is not an absolute path, so YMSConverterArguments answers with an empty
    // vector and YMSRunConverterProgram returns false without starting anything.
    const std::wstring folder = GetModuleFolder();
    if (folder.empty() || g_oSystem.IsNull())
        return std::wstring();
    return folder + g_oSystem->GetPathSeparator() + L"ffmpeg";
}

YMS_CONVERTER_REQUEST YMSFFMpegConverterCommonImpl::Request(YMSConverterCommand command, const std::wstring& target)
{
    YMS_CONVERTER_REQUEST request;
    request.command = command;
    request.program = Utf8(GetProgramPath());
    request.source = Utf8(MapPath(m_source, YMS_PATH_SOURCE));
    // The preview's file is the converter's own and keeps its path.
    if (command == YMSConverterCommand::Preview)
        request.target = Utf8(target);
    else if (command != YMSConverterCommand::Probe)
        request.target = Utf8(MapPath(target, YMS_PATH_TARGET));
    // The request points into m_probe.streams and must be used up before that vector changes. The
    // callers here turn it into arguments before Run starts. A choice of -1 leaves the pointer
    // null, which drops the options that depend on that stream.
    const auto& streams = m_probe.streams;
    if (m_choice.video >= 0 && static_cast<size_t>(m_choice.video) < streams.size())
        request.video = &streams[static_cast<size_t>(m_choice.video)];
    if (m_choice.audio >= 0 && static_cast<size_t>(m_choice.audio) < streams.size())
        request.audio = &streams[static_cast<size_t>(m_choice.audio)];
    request.hasVideo = m_probe.videoCount > 0;
    request.bitRateFallback = m_bBitRateFallback;
    return request;
}

void YMSFFMpegConverterCommonImpl::ParseProbeOutput(const std::string& line)
{
    YMSParseProbeLine(line, &m_probe);
}

bool YMSFFMpegConverterCommonImpl::ParseProgressOutput(const std::string& line)
{
    const YMS_PROGRESS_LINE parsed = YMSParseProgressLine(line, m_probe.duration, m_bBitRateFallback);
    // Noted before the run is failed, because Convert looks at this flag to decide on a second
    // run.
    if (parsed.underflow)
        m_bBitRateFallback = true;
    if (parsed.failed)
        return false;
    if (parsed.percentage >= 0)
        ReportProgress(parsed.percentage);
    return true;
}

void YMSFFMpegConverterCommonImpl::ReportProgress(int32_t percentage)
{
    // The program writes many lines within one percent; only a changed value is posted.
    if (m_progress.IsNull() || percentage == m_nLastProgress)
        return;
    m_nLastProgress = percentage;
    PostProgress(m_progress, static_cast<uint32_t>(percentage));
}

bool YMSFFMpegConverterCommonImpl::Analyse(int32_t* mediaType, YGSBitmapImage** preview)
{
    // The probe runs once, even if it fails, since m_bProbed is set at the end either way. Later
    // calls leave *mediaType untouched; GetMediaType still has the value.
    if (!m_bProbed)
    {
        if (Run(YMSConverterArguments(Request(YMSConverterCommand::Probe, std::wstring())), YMSConverterParse::Probe))
        {
            if (m_probe.audioCount + m_probe.videoCount > 0)
            {
                m_bProbeOk = true;
                m_nMediaType = m_probe.videoCount > 0 ? YMS_CONVERTER_VIDEO : YMS_CONVERTER_AUDIO;
            }
            else
            {
                m_nMediaType = YMS_CONVERTER_UNKNOWN;
            }
            if (mediaType != nullptr)
                *mediaType = m_nMediaType;
        }
    }
    // Only the probe sets m_bProbeOk to true. A failed trial or preview clears it for the life of
    // the object, and Convert then refuses.
    if (m_bProbeOk)
        ChooseStreams();
    if (preview != nullptr)
    {
        *preview = nullptr;
        if (m_bProbeOk)
            m_bProbeOk = MakePreviewImage(preview);
    }
    m_bProbed = true;
    return m_bProbeOk;
}

void YMSFFMpegConverterCommonImpl::ChooseStreams()
{
    // With at most one stream of each kind there is nothing to decide. Otherwise the program's own
    // selection is taken from a short trial run.
    if (m_probe.audioCount <= 1 && m_probe.videoCount <= 1)
        m_choice = YMSChooseSingleStreams(m_probe);
    else
        m_bProbeOk = RunTrial();
}

bool YMSFFMpegConverterCommonImpl::RunTrial()
{
    const CacheFile trial(m_probe.videoCount > 0 ? L"mpeg" : L"mp3");
    if (trial.Path().empty())
        return false;
    // Cleared before Request reads it, so that only streams named by this trial's mapping lines
    // are chosen. A kind the mapping leaves out stays -1, which Convert checks.
    m_choice = YMS_STREAM_CHOICE{};
    return Run(YMSConverterArguments(Request(YMSConverterCommand::Trial, trial.Path())), YMSConverterParse::Trial);
}

bool YMSFFMpegConverterCommonImpl::MakePreviewImage(YGSBitmapImage** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (m_nMediaType == YMS_CONVERTER_AUDIO)
    {
        *out = YMSMakeLoudspeakerImage();
    }
    else if (m_nMediaType == YMS_CONVERTER_VIDEO)
    {
        // Lives to the end of this block, so the file is removed only after LoadPng has read it.
        const CacheFile png(L"png");
        if (!png.Path().empty() &&
            Run(YMSConverterArguments(Request(YMSConverterCommand::Preview, png.Path())), YMSConverterParse::Preview))
            *out = LoadPng(png.Path());
    }
    return *out != nullptr;
}

bool YMSFFMpegConverterCommonImpl::RunConversion(const std::wstring& target)
{
    return Run(YMSConverterArguments(Request(YMSConverterCommand::Convert, target)), YMSConverterParse::Convert);
}

bool YMSFFMpegConverterCommonImpl::Convert(const wchar_t* target)
{
    if (!m_bProbed)
        Analyse(nullptr, nullptr);
    // Analyse's answer need not be kept, as m_bProbeOk holds the same value. No progress has been
    // posted at this point.
    if (!m_bProbeOk)
        return false;
    // The file has streams of a kind but the trial chose none of them; converting would lose the
    // picture or the sound.
    if ((m_probe.videoCount > 0 && m_choice.video < 0) || (m_probe.audioCount > 0 && m_choice.audio < 0))
    {
        ReportProgress(100);
        return false;
    }
    const std::wstring path = target != nullptr ? target : L"";
    m_nLastProgress = -1;
    ReportProgress(0);
    bool ok = RunConversion(path);
    // The flag is set only by an underflow in the run just made. During the second run the
    // percentage starts again from the beginning, so the listener can see it fall.
    if (!ok && m_bBitRateFallback)
    {
        // The program ran short of its buffer: once more at a fixed rate.
        ok = RunConversion(path);
        // Cleared so that the next Convert begins with the quality options again.
        m_bBitRateFallback = false;
    }
    ReportProgress(100);
    return ok;
}

// ---- the program's own runs

YMSFFMpegConverterImpl::YMSFFMpegConverterImpl(const wchar_t* source, YOSEventListener* progress)
    : YMSFFMpegConverterCommonImpl(source, progress)
{
}

YMSFFMpegConverterImpl::~YMSFFMpegConverterImpl() = default;

void YMSFFMpegConverterImpl::ParseMappingLine(const std::string& line)
{
    YMSParseMappingLine(line, m_probe, &m_bMappingSeen, &m_choice);
}

bool YMSFFMpegConverterImpl::Run(const std::vector<std::string>& args, YMSConverterParse kind)
{
    // Without this, a second trial would start as if its heading had been seen and read labels too
    // early.
    if (kind == YMSConverterParse::Trial)
        m_bMappingSeen = false;
    // Capturing this is possible because the call blocks until the program has ended. Only a
    // conversion's lines can end the run early; the other kinds accept every line.
    return YMSRunConverterProgram(args, [this, kind](const std::string& line) {
        switch (kind)
        {
        case YMSConverterParse::Probe:
            ParseProbeOutput(line);
            return true;
        case YMSConverterParse::Convert:
            return ParseProgressOutput(line);
        case YMSConverterParse::Trial:
            ParseMappingLine(line);
            return true;
        case YMSConverterParse::Preview:
            return true;
        }
        return true;
    });
}

// The program sees the same file system here, so the path goes through unchanged for either role.
std::wstring YMSFFMpegConverterImpl::MapPath(const std::wstring& path, int32_t)
{
    return path;
}
