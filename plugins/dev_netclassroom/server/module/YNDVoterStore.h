// The answers each voter has given, per question id, and whether the voter
// has finished the assessment: kept by the device manager across the
// connections of one student, emptied on every class change. Every
// operation takes the lock it is given (the manager's voter lock).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "YMPVoteMessages.h"

struct YTDVoterData
{
    std::map<uint32_t, YMPVoteResponseListPtr> responses;
    bool complete = false;
};

class YNDVoterStore
{
public:
    explicit YNDVoterStore(std::recursive_mutex& lock) : m_lock(lock) {}

    // Replaces the voter's list for the question; the list is shared, not
    // copied.
    bool StoreVoterResponses(uint32_t voter, uint32_t question, const YMPVoteResponseListPtr& responses);
    YMPVoteResponseListPtr GetVoterResponses(uint32_t voter, uint32_t question);
    // False, and nothing made, for a voter without a record.
    bool SetVoterComplete(uint32_t voter);
    bool IsVoterComplete(uint32_t voter);
    bool RemoveVoterData(uint32_t voter);
    void RemoveAll();
    size_t GetVoterCount();

    // How deep this thread holds a store's lock (the vote device checks it
    // before taking its own lock: never in that order).
    static int HeldByThisThread();
    // Times a vote device's lock was wanted under a store's lock.
    static uint32_t LockOrderViolations();
    static void NoteLockOrderViolation();

private:
    class Hold;

    std::recursive_mutex& m_lock;
    std::map<uint32_t, YTDVoterData> m_voters;
};
