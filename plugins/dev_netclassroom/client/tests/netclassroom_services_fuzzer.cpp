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
#include "ServiceFuzzSupport.h"
#include "YMPBinaryEncoder.h"
#include "YMPProtocolHandlers.h"
#include "YMPTabletServiceImpl.h"
#include "YMPVoteServiceImpl.h"

namespace
{
using clientfuzz::Answer;
using clientfuzz::Definition;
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
    clientfuzz::WriteChunkFields(in, encoder);
    auto chunk = boost::make_shared<YMPFileTransferMsg>();
    if (!chunk->Read(encoder))
        return nullptr;
    return chunk;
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
    if (!clientfuzz::ActivityFilesWithin(Folder(), options.activityFolder, BUDGET))
        abort();
    std::error_code error;
    std::filesystem::remove_all(options.activityFolder, error);
    return 0;
}
