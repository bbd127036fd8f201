/*
 * Keeps each voter's answers by question id in one map, reached only through a guard that holds
 * the caller's recursive lock and counts its depth on the current thread. A voter's record begins
 * with the first stored answer; only then can the voter be marked complete, and erasing the record
 * drops answers and mark together.
 */
#include "YNDVoterStore.h"

#include <atomic>

#include "YDKPlatform.h"

namespace
{
YDK_PLUGIN_THREAD_LOCAL int t_held = 0;
std::atomic<uint32_t> g_violations{0};
} // namespace

class YNDVoterStore::Hold
{
public:
    // m_guard locks before the body raises the count, and the destructor lowers it before m_guard
    // unlocks, so a count above zero means this thread has the lock.
    explicit Hold(std::recursive_mutex& lock) : m_guard(lock) { ++t_held; }
    ~Hold() { --t_held; }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    std::lock_guard<std::recursive_mutex> m_guard;
};

bool YNDVoterStore::StoreVoterResponses(uint32_t voter, uint32_t question, const YMPVoteResponseListPtr& responses)
{
    Hold hold(m_lock);
    // Both lookups insert a missing key, so a first answer also makes the voter's record, not yet
    // complete.
    m_voters[voter].responses[question] = responses;
    return true;
}

YMPVoteResponseListPtr YNDVoterStore::GetVoterResponses(uint32_t voter, uint32_t question)
{
    Hold hold(m_lock);
    auto found = m_voters.find(voter);
    if (found == m_voters.end())
        return YMPVoteResponseListPtr();
    auto list = found->second.responses.find(question);
    return list != found->second.responses.end() ? list->second : YMPVoteResponseListPtr();
}

bool YNDVoterStore::SetVoterComplete(uint32_t voter)
{
    Hold hold(m_lock);
    auto found = m_voters.find(voter);
    if (found == m_voters.end())
        return false;
    found->second.complete = true;
    return true;
}

bool YNDVoterStore::IsVoterComplete(uint32_t voter)
{
    Hold hold(m_lock);
    auto found = m_voters.find(voter);
    return found != m_voters.end() && found->second.complete;
}

bool YNDVoterStore::RemoveVoterData(uint32_t voter)
{
    Hold hold(m_lock);
    m_voters.erase(voter);
    return true;
}

void YNDVoterStore::RemoveAll()
{
    Hold hold(m_lock);
    m_voters.clear();
}

size_t YNDVoterStore::GetVoterCount()
{
    Hold hold(m_lock);
    return m_voters.size();
}

int YNDVoterStore::HeldByThisThread()
{
    return t_held;
}

uint32_t YNDVoterStore::LockOrderViolations()
{
    return g_violations.load();
}

void YNDVoterStore::NoteLockOrderViolation()
{
    ++g_violations;
}
