// The vote receiver's protocol: what the vote bridge hands it (command
// records) and what it hands back (event records). Records are plain memory
// blocks of u32 fields: id or code, total size in bytes, payload.
#pragma once

#include <cstdint>
#include <vector>

#include "YBSDevices.h"
#include "YVDDevices.h"

// Commands.
constexpr uint32_t YBS_VOTE_SET_UNIT_BASE = 0xFF000001u;
constexpr uint32_t YBS_VOTE_RESET = 0xFF000002u;
constexpr uint32_t YBS_VOTE_START_ASSESSMENT = 0xFF010001u;
constexpr uint32_t YBS_VOTE_STOP_ASSESSMENT = 0xFF010002u;
constexpr uint32_t YBS_VOTE_SEND_FEEDBACK = 0xFF010003u;

// Events; 0 means nothing was read and hands out no record.
constexpr uint32_t YBS_VOTE_NONE = 0;
constexpr uint32_t YBS_VOTE_OPENED = 0x10001;
constexpr uint32_t YBS_VOTE_CLOSED = 0x10002;
constexpr uint32_t YBS_VOTE_VOTER_DATA = 0x10003;
constexpr uint32_t YBS_VOTE_FAILED = 0x80000;

// A start record's question, and a feedback record's entry.
struct YBS_VOTE_QUESTION
{
    uint32_t type;
    uint32_t id;
    uint32_t answers;
    uint32_t reserved;
};
struct YBS_VOTE_FEEDBACK
{
    uint32_t unit;
    uint32_t kind;
    uint32_t value;
};

struct YBS_VOTE_COMMAND
{
    uint32_t id;
    uint32_t size;
    // The payload follows.
};

struct YBS_VOTE_EVENT
{
    uint32_t code;
    uint32_t size;
    // The payload follows.
};

// One handset answer of a voter-data event: unit (0 to 31, local to the
// receiver), question id (0 when unknown), response bits, decoded value.
struct YBS_VOTE_RESPONSE
{
    uint32_t unit;
    uint32_t questionId;
    uint32_t response;
    uint32_t value;
};

// A voter-data event: the header, the entry count, the entries.
struct YBS_VOTE_VOTER_DATA_EVENT
{
    YBS_VOTE_EVENT header;
    uint32_t count;
    YBS_VOTE_RESPONSE entries[1];
};
constexpr uint32_t YBSVoterDataSize(uint32_t count)
{
    return 12 + 16 * count;
}

class YBSVoteProtocol : public YOSInterface
{
public:
    // Identifies the receiver and fills its capabilities; true when it
    // answered.
    virtual YOSBOOL Setup(YBSConnection* connection, uint32_t* productId, uint32_t* deviceId, YOSList** firmware,
                          YVD_DEVICE_CAPS* caps) = 0;
    virtual YOSBOOL Close() = 0;
    // The event code; a record (to hand back with FreeEvent) or none.
    virtual uint32_t ReadEvent(YBS_VOTE_EVENT** record) = 0;
    virtual void FreeEvent(YBS_VOTE_EVENT* record) = 0;
    // True when the command was carried out or accepted.
    virtual YOSBOOL ExecuteCommand(const YBS_VOTE_COMMAND* command) = 0;
};

// Command records as u32 words: id, size in bytes, payload.
inline std::vector<uint32_t> YBSVoteRecord(uint32_t id, const std::vector<uint32_t>& payload = {})
{
    std::vector<uint32_t> record = {id, uint32_t(8 + 4 * payload.size())};
    record.insert(record.end(), payload.begin(), payload.end());
    return record;
}
inline std::vector<uint32_t> YBSVoteStartRecord(uint32_t options, const std::vector<YBS_VOTE_QUESTION>& questions)
{
    std::vector<uint32_t> payload = {options, uint32_t(questions.size())};
    for (const YBS_VOTE_QUESTION& question : questions)
        payload.insert(payload.end(), {question.type, question.id, question.answers, 0});
    return YBSVoteRecord(YBS_VOTE_START_ASSESSMENT, payload);
}
inline std::vector<uint32_t> YBSVoteFeedbackRecord(const std::vector<YBS_VOTE_FEEDBACK>& entries)
{
    std::vector<uint32_t> payload = {uint32_t(entries.size())};
    for (const YBS_VOTE_FEEDBACK& entry : entries)
        payload.insert(payload.end(), {entry.unit, entry.kind, entry.value});
    return YBSVoteRecord(YBS_VOTE_SEND_FEEDBACK, payload);
}
inline const YBS_VOTE_COMMAND* YBSVoteCommand(const std::vector<uint32_t>& record)
{
    return reinterpret_cast<const YBS_VOTE_COMMAND*>(record.data());
}
