// Any bytes as what a vote receiver behind a hub sends: read as remote
// packets by the vote protocol until the stream ends, with an assessment
// uploaded and voting open so that voter data is taken. Nothing may read
// past a packet, and every event is one of the protocol's codes with a
// record of its announced size.
#include <cstdlib>

#include "YBSSocketConnection.h"
#include "YBSVoteProtocolImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    YDKPtr<ybstest::InputIO> stream;
    stream.Attach(new ybstest::InputIO(data, size));
    YDKPtr<YBSVoteProtocolImpl> protocol;
    protocol.Attach(new YBSVoteProtocolImpl([] { return 0u; }, [] { return 3u; }));
    protocol->AttachStream(stream);
    // Two questions uploading: the bytes may acknowledge them and open voting.
    const std::vector<uint32_t> start = YBSVoteStartRecord(0, {{4, 7, 3, 0}, {1, 9, 0, 0}});
    protocol->ExecuteCommand(YBSVoteCommand(start));
    for (size_t reads = 0; reads < 4 * size + 16; ++reads)
    {
        YBS_VOTE_EVENT* record = nullptr;
        const uint32_t code = protocol->ReadEvent(&record);
        switch (code)
        {
        case YBS_VOTE_NONE:
            if (record != nullptr)
                std::abort();
            break;
        case YBS_VOTE_OPENED:
        case YBS_VOTE_CLOSED:
        case YBS_VOTE_FAILED:
            if (record == nullptr || record->code != code)
                std::abort();
            break;
        case YBS_VOTE_VOTER_DATA:
        {
            const auto* voter = reinterpret_cast<const YBS_VOTE_VOTER_DATA_EVENT*>(record);
            if (record == nullptr || voter->count == 0 || record->size != YBSVoterDataSize(voter->count))
                std::abort();
            break;
        }
        default:
            std::abort();
        }
        protocol->FreeEvent(record);
        if (code == YBS_VOTE_FAILED)
            break;
    }
    return 0;
}
