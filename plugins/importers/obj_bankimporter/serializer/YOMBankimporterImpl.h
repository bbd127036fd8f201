// The document serializer "zip" ("Blackboard 6.0-7.0 Files (zip)"): reads a
// question-bank package and makes one page per true/false or
// multiple-choice question, a vote question object with the question as
// YM_VOTE_QUESTION metadata and the question's and answers' pictures laid
// out beside it. It only reads.
//
// Without the multimedia system's vote question clip the vote question
// object is a media object without media (type "yvq") whose preview is a
// question card drawn here.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "YDKPtr.h"
#include "YOMBankReader.h"
#include "YOMImportSerializer.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

class YMSMultimediaClip;
class YMSMultimediaPlayer;
class YOSXMLElement;

// The multimedia clip table's id of the vote question clip.
extern const YOSGUID kYOMVoteQuestionClipId;

// The vote question object's size without a clip, and its card's.
constexpr uint32_t kYOMBankCardWidth = 320;
constexpr uint32_t kYOMBankCardHeight = 240;

class YOMBankimporterImpl final : public YOMImportSerializer
{
public:
    YOMBankimporterImpl(YOMObjectFactory* objects, YGSGraphicsFactory* graphics);

    const wchar_t* GetExtension() override { return L"zip"; }
    const wchar_t* GetDescription() override { return L"Blackboard 6.0-7.0 Files (zip)"; }
    // One document appended: 0. 1 when no page or no document was made; 3
    // when the file is no zip archive; 4 when the package has nothing to
    // import. The list is unchanged but for 0.
    uint32_t Load(YOSList* objects, const wchar_t* path, YOSInterface* value, YOMProgressReceiver* progress,
                  uint32_t flags) override;

    // The question element of a question: TYPE, WEIGHT and ANIMATION, a
    // TEXT and one ANSWER per answer, texts as CDATA; images counted from
    // the counter.
    static bool BuildVoteQuestionXML(const YOMBankQuestion& question, YDKPtr<YOSXMLElement>& out);

private:
    ~YOMBankimporterImpl() override = default;

    using Images = std::map<std::wstring, YDKPtr<YGSImage>>;

    bool _BuildQuestionPage(YOSList* pages, const YOMBankQuestion& question, const Images& images,
                            YMSMultimediaClip* clip, YGSImage* clipPreview);
    void _LayoutImages(YOSList* objects, const YOMBankItems& items, const Images& images, int* counter, float left,
                       float top, float right, float bottom, YGSImage* label);
    bool _GetAnswerLabelImage(int32_t kind, size_t index, YDKPtr<YGSBitmapImage>& label);
    bool _RenderPreviewImage(YOMObject* object, YDKPtr<YGSImage>& preview);
    void _CopyPlayerProperties(YOMObject* object, YMSMultimediaPlayer* player);
    // The card shown without the clip: question and answers on white.
    bool _RenderQuestionCard(const YOMBankQuestion& question, YDKPtr<YGSImage>& card);

    YDKPtr<YOMObjectFactory> m_objects;
    YDKPtr<YGSGraphicsFactory> m_graphics;
};
