// Vote and tablet messages with arbitrary fields, as a teacher's machine (or
// anyone on the link) might send them, into a device's vote and tablet
// services, with the program walking and answering whatever assessment is
// current. The first byte picks the vote version (1 or 2). No crash; lesson
// files only inside the activity folder and never past the budget.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "FuzzReader.h"
#include "YMPBinaryEncoder.h"
#include "YMPProtocolHandlers.h"
#include "YMPTabletServiceImpl.h"
#include "YMPVoteServiceImpl.h"

namespace
{
using clientfuzz::Reader;

const uint64_t BUDGET = 200000;

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = []() {
        std::string pattern = (std::filesystem::temp_directory_path() / "services-fuzz-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(&pattern[0]) ? pattern : "/nonexistent");
    }();
    return folder;
}

// A chunk as the protocol would read it off the wire, fields as given.
boost::shared_ptr<YMPFileTransferMsg> Chunk(Reader& in)
{
    YMPByteStream stream;
    YMPBinaryEncoder encoder(&stream);
    const uint32_t offset = static_cast<uint32_t>(in.Long()) % 300000;
    const uint32_t size = 1 + in.Byte() * 256u;
    std::vector<uint8_t> bytes(size, in.Byte());
    encoder.WriteUInt32(offset);
    encoder.WriteUInt32(size);
    encoder.WriteUInt32(offset + size + in.Byte());
    YMPBlob blob;
    blob.pData = bytes.data();
    blob.nLength = static_cast<int32_t>(size);
    encoder.WriteBlob(blob);
    encoder.WriteBool(in.Byte() & 1);
    auto chunk = boost::make_shared<YMPFileTransferMsg>();
    if (!chunk->Read(encoder))
        return nullptr;
    return chunk;
}

YMPMessagePtr Definition(Reader& in, uint32_t version)
{
    const size_t count = in.Byte() % 6;
    if (version == 1)
    {
        auto definition = boost::make_shared<YMPVoteDefineAssessment>();
        definition->SetTestOptions(static_cast<int16_t>(in.Long()));
        for (size_t i = 0; i < count; ++i)
            definition->AddQuestion(static_cast<char>(in.Byte()), static_cast<char>(in.Byte()));
        return definition;
    }
    auto definition = boost::make_shared<YMPVoteDefineAssessmentV2>();
    definition->SetTestOptions(static_cast<int16_t>(in.Long()));
    for (size_t i = 0; i < count; ++i)
    {
        auto responses = boost::make_shared<YMPVoteResponseList>();
        for (size_t r = in.Byte() % 3; r > 0; --r)
            responses->push_back(in.Byte() & 1 ? boost::make_shared<YMPVoteResponseElement>(static_cast<char>(in.Byte()))
                                               : boost::make_shared<YMPVoteResponseElement>(in.Text()));
        const int16_t type = static_cast<int16_t>(in.Byte() % 11);
        definition->AddQuestion(
            in.Byte() & 1 ? boost::make_shared<YMPVoteQuestionElement>(type, static_cast<char>(in.Byte()), responses)
                          : boost::make_shared<YMPVoteQuestionElement>(type, static_cast<char>(in.Byte()),
                                                                       static_cast<char>(in.Byte()), responses));
    }
    return definition;
}

void Answer(Reader& in, const boost::shared_ptr<YMPVoteServiceImpl>& vote)
{
    YMPVoteAssessmentPtr assessment;
    if (!vote->GetAssessment(assessment))
        return;
    YMPVoteQuestionPtr question;
    switch (in.Byte() % 4)
    {
    case 0: question = assessment->GetNextQuestion(); break;
    case 1: question = assessment->GetPreviousQuestion(); break;
    case 2: question = assessment->GetFirstUnansweredQuestion(); break;
    default: assessment->SendSubmit(); break;
    }
    assessment->IsSubmitEnabledExceptCurrent();
    if (!question)
        return;
    if (in.Byte() & 1)
        question->SetVoterResponse(static_cast<uint32_t>(in.Byte() % 9));
    else
        question->SetVoterResponse(std::vector<std::string>{in.Text()});
    uint8_t precision = 0;
    question->GetPrecision(precision);
    question->HasVoterResponse();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    const uint32_t version = 1 + (in.Byte() & 1);
    // No protocol: every send is refused, as on a lost connection.
    auto voteInfo = boost::make_shared<YMPServiceConnectionInfo>(false, 2, boost::make_shared<YMPVoteProtocolHandler>(0));
    auto tabletInfo =
        boost::make_shared<YMPServiceConnectionInfo>(false, 4, boost::make_shared<YMPTabletProtocolHandler>(0));
    auto vote = YMPVoteServiceImpl::Create(voteInfo);
    YMPTabletServiceOptions options;
    options.activityFolder = Folder() / "activities";
    options.activityBudget = BUDGET;
    auto tablet = YMPTabletServiceImpl::Create(tabletInfo, options);
    tablet->SetInteractiveCallback([&](int, bool) { tablet->GetActivityFile(); });
    while (in.More())
    {
        switch (in.Byte() % 9)
        {
        case 0: vote->OnMessage(nullptr, Definition(in, in.Byte() & 1 ? version : 3 - version)); break;
        case 1: vote->OnMessage(nullptr, boost::make_shared<YMPVoteStartAssessment>()); break;
        case 2: vote->OnMessage(nullptr, boost::make_shared<YMPVoteStopAssessment>()); break;
        case 3:
            vote->OnMessage(nullptr, boost::make_shared<YMPVoteVoterFeedback>(static_cast<int32_t>(in.Byte() % 7),
                                                                             static_cast<char>(in.Byte())));
            break;
        case 4: Answer(in, vote); break;
        case 5:
            if (auto chunk = Chunk(in))
                tablet->OnReceivedMessage(nullptr, chunk);
            break;
        case 6:
            tablet->OnReceivedMessage(nullptr, boost::make_shared<YMPTabletInteractiveMsg>(
                                                   1, in.Text(), static_cast<int32_t>(in.Byte() % 8), in.Byte() & 1));
            break;
        case 7: tablet->OnReceivedMessage(nullptr, boost::make_shared<YMPTabletCommandMsg>(static_cast<char>(in.Byte()))); break;
        default:
            tablet->OnReceivedMessage(nullptr, boost::make_shared<YMPTabletMouseMsg>(in.Byte(), in.Byte(), in.Long(), in.Long()));
            break;
        }
    }
    tablet.reset();
    // Everything written stays in the folder and within the budget.
    uint64_t total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder(), error))
    {
        if (entry.is_regular_file() && entry.path().parent_path() != options.activityFolder)
            abort();
        if (entry.is_regular_file())
            total += entry.file_size();
    }
    if (total > BUDGET)
        abort();
    std::filesystem::remove_all(options.activityFolder, error);
    return 0;
}
