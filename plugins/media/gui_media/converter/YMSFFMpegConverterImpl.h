// The clip converter over the outside program "ffmpeg" in the plug-in's
// folder: it analyses one source file (duration, bit rate, streams), makes
// its preview image and converts it into a target file, reporting progress
// to a sink. A plain object on its user's stack; every call blocks its
// caller's thread while the program runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YOSEvents.h"
#include "converter/YMSConverterText.h"

class YGSBitmapImage;

// What a run's lines are read as.
enum class YMSConverterParse
{
    Probe = 0,
    Convert = 1,
    Preview = 2,
    Trial = 3,
};

// The roles a path plays on a command line.
constexpr int32_t YMS_PATH_SOURCE = 0;
constexpr int32_t YMS_PATH_TARGET = 1;

// Media types the analysis finds.
constexpr int32_t YMS_CONVERTER_UNKNOWN = -1;
constexpr int32_t YMS_CONVERTER_AUDIO = 1;
constexpr int32_t YMS_CONVERTER_VIDEO = 2;

class YMSFFMpegConverterCommonImpl
{
public:
    // Logs one line when clip conversion is not available, and works anyway.
    YMSFFMpegConverterCommonImpl(const wchar_t* source, YOSEventListener* progress);
    virtual ~YMSFFMpegConverterCommonImpl();
    YMSFFMpegConverterCommonImpl(const YMSFFMpegConverterCommonImpl&) = delete;
    YMSFFMpegConverterCommonImpl& operator=(const YMSFFMpegConverterCommonImpl&) = delete;

    // Probes the file the first time, chooses its streams every time; with
    // a preview output also makes the preview (the answer is then whether
    // it was made). The media type is written after a probe that ran.
    bool Analyse(int32_t* mediaType, YGSBitmapImage** preview);
    // Converts into the target; progress ends at 100 once the analysis has
    // succeeded, also after a failure.
    bool Convert(const wchar_t* target);
    // Audio: the loudspeaker; video: the first frame at the chosen stream's
    // size. The output is cleared first; false when no image was made.
    bool MakePreviewImage(YGSBitmapImage** out);

    uint32_t GetDuration() const { return m_probe.duration; }
    int32_t GetBitRate() const { return m_probe.bitRate; }
    const YMS_PROBE_RESULT& GetProbe() const { return m_probe; }
    int32_t GetMediaType() const { return m_nMediaType; }
    const YMS_STREAM_CHOICE& GetChoice() const { return m_choice; }

    // The program the converter starts: "ffmpeg" in the plug-in's folder.
    static std::wstring GetProgramPath();

protected:
    // One line of a trial conversion.
    virtual void ParseMappingLine(const std::string& line) = 0;
    // Runs the command and reads its lines as the kind says.
    virtual bool Run(const std::vector<std::string>& args, YMSConverterParse kind) = 0;
    // The path as it enters a command line.
    virtual std::wstring MapPath(const std::wstring& path, int32_t role) = 0;

    // The base's readers of one line, for the runs of derived classes.
    void ParseProbeOutput(const std::string& line);
    // False when the line fails the run.
    bool ParseProgressOutput(const std::string& line);

    YMS_CONVERTER_REQUEST Request(YMSConverterCommand command, const std::wstring& target);
    void ReportProgress(int32_t percentage);

    bool m_bProbeOk = false;
    bool m_bProbed = false;
    YMS_PROBE_RESULT m_probe;
    std::wstring m_source;
    int32_t m_nMediaType = YMS_CONVERTER_UNKNOWN;
    YDKPtr<YOSEventListener> m_progress;
    bool m_bBitRateFallback = false;
    int32_t m_nLastProgress = -1;
    YMS_STREAM_CHOICE m_choice;

private:
    void ChooseStreams();
    bool RunTrial();
    bool RunConversion(const std::wstring& target);
};

class YMSFFMpegConverterImpl : public YMSFFMpegConverterCommonImpl
{
public:
    YMSFFMpegConverterImpl(const wchar_t* source, YOSEventListener* progress);
    ~YMSFFMpegConverterImpl() override;

protected:
    void ParseMappingLine(const std::string& line) override;
    bool Run(const std::vector<std::string>& args, YMSConverterParse kind) override;
    std::wstring MapPath(const std::wstring& path, int32_t role) override;

private:
    bool m_bMappingSeen = false;
};
