// A document's undo history and change groups, and its page operations.
#include <algorithm>
#include <atomic>

#include "YDKGlobals.h"
#include "YDKObject.h"
#include "YOMObjectImpl.h"

namespace
{
// Step ids, unique in the process: a node notes the step it was noted in,
// and ids of steps dropped from the history never come back.
std::atomic<uint64_t> g_nextStep{1};
} // namespace

// ---- recording

void YOMDocumentImpl::NoteState(YOMNode* node, bool silent)
{
    // The id is drawn with the first record, so a change that notes nothing leaves it at 0 and
    // _CloseStep has nothing to do.
    if (m_open.id == 0)
        m_open.id = g_nextStep.fetch_add(1);
    // One state record per node and step: the first note holds the state to go back to. Since step
    // ids are not reused, a stamp left from an earlier step cannot match, and the old m_pNote is
    // not touched.
    if (node->m_nNoteStamp == m_open.id && node->m_pNote != nullptr)
    {
        // A loud note overrides an earlier silent one; a silent note after a loud one changes
        // nothing.
        if (!silent)
            yomrecord::Unsilence(node->m_pNote);
        return;
    }
    std::unique_ptr<YOMRecord> record = yomrecord::State(node, silent);
    node->m_nNoteStamp = m_open.id;
    // Taken before the move: the open step then owns the record and the node only borrows it.
    node->m_pNote = record.get();
    m_open.records.push_back(std::move(record));
}

// Appends without the one-per-node check of NoteState. The place in the list matters, because undo
// runs it backwards.
void YOMDocumentImpl::Push(std::unique_ptr<YOMRecord> record)
{
    if (m_open.id == 0)
        m_open.id = g_nextStep.fetch_add(1);
    m_open.records.push_back(std::move(record));
}

void YOMDocumentImpl::LeaveChange()
{
    // Inner changes only count down. With a group open, even the outermost change leaves its
    // records in m_open, so three changes in one group become one step when EndChangeGroup closes
    // it.
    if (--m_nChangeDepth == 0 && m_nGroupDepth == 0)
        _CloseStep();
}

void YOMDocumentImpl::_CloseStep()
{
    if (m_open.id == 0)
        return;
    YOMStep step;
    step.id = m_open.id;
    // The swap and the zero id leave m_open ready for the next step before the records are closed.
    step.records.swap(m_open.records);
    m_open.id = 0;
    // Records that changed nothing in the end go.
    step.records.erase(std::remove_if(step.records.begin(), step.records.end(),
                                      [](const std::unique_ptr<YOMRecord>& record) { return !record->Close(); }),
                       step.records.end());
    // A step that came to nothing leaves the redo list as it was.
    if (step.records.empty())
        return;
    m_done.push_back(std::move(step));
    m_undone.clear();
    while (m_done.size() > YOM_UNDO_HISTORY_STEPS)
    {
        // The state before the oldest kept step is the one the dropped step led to. If step 5 is
        // dropped and all later ones are undone, _BasePosition answers 5, so a save made at 5 is
        // still recognised.
        m_nBase = m_done.front().id;
        m_done.pop_front();
    }
    _CastHistory();
}

void YOMDocumentImpl::_CastHistory()
{
    Cast(YOM_EVENT_HISTORY_CHANGED, false, static_cast<YOMObject*>(this), nullptr, false, 0, false);
}

void YOMDocumentImpl::_CloseOpenGroups()
{
    if (m_nGroupDepth == 0)
        return;
    YDK_LOG(YOS_LOG_STATUS, this, L"Document %u: %u change groups left open are closed", GetId(), m_nGroupDepth);
    // The EndChangeGroup calls still to come for these groups will find 0, log and change nothing.
    m_nGroupDepth = 0;
    // Inside a change the step stays open, and LeaveChange closes it.
    if (m_nChangeDepth == 0)
        _CloseStep();
}

// Names the state the document is in by the last step done. Undo moves it back and redo brings the
// same id again.
uint64_t YOMDocumentImpl::_BasePosition() const
{
    return m_done.empty() ? m_nBase : m_done.back().id;
}

// ---- change groups

void YOMDocumentImpl::BeginChangeGroup(uint32_t)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Groups nest by count, and no step is opened here: the first record does that.
    ++m_nGroupDepth;
}

void YOMDocumentImpl::EndChangeGroup(uint32_t flags)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_nGroupDepth == 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Document %u: a change group was closed that was not open", GetId());
        return;
    }
    // Callers close with 1 a group they keep as well: nothing rolls back.
    if (flags != 0)
        YDK_LOG(YOS_LOG_STATUS, this, L"Document %u: change group closed with %u; its changes are kept", GetId(),
                flags);
    if (--m_nGroupDepth == 0 && m_nChangeDepth == 0)
        _CloseStep();
}

// ---- undo and redo

YOSBOOL YOMDocumentImpl::CanUndo()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_done.empty() ? 0 : 1;
}

YOSBOOL YOMDocumentImpl::CanRedo()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_undone.empty() ? 0 : 1;
}

YOSBOOL YOMDocumentImpl::Undo()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return _Replay(true) ? 1 : 0;
}

YOSBOOL YOMDocumentImpl::Redo()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return _Replay(false) ? 1 : 0;
}

bool YOMDocumentImpl::_Replay(bool undo)
{
    // A group still open is closed first, so that what it holds is undone
    // as one step and nothing is recorded into it while replaying.
    _CloseOpenGroups();
    if (undo ? m_done.empty() : m_undone.empty())
        return false;
    // The lock is recursive, so a thread already in a change can get this far; the depth turns it
    // away before a step is taken from its list.
    if (m_nChangeDepth != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Document %u: no undo or redo in the middle of a change", GetId());
        return false;
    }
    YOMStep step = std::move(undo ? m_done.back() : m_undone.back());
    if (undo)
        m_done.pop_back();
    else
        m_undone.pop_back();
    ++m_nReplaying;
    // Undo goes from the last record to the first, because later records build on what earlier
    // ones did: 1, 2, 3 are undone as 3, 2, 1 and redone as 1, 2, 3.
    if (undo)
        for (auto record = step.records.rbegin(); record != step.records.rend(); ++record)
            (*record)->Undo();
    else
        for (const std::unique_ptr<YOMRecord>& record : step.records)
            record->Redo();
    --m_nReplaying;
    // The step keeps its id when it changes lists, which IsModified relies on.
    if (undo)
        m_undone.push_back(std::move(step));
    else
        m_done.push_back(std::move(step));
    // Counted here because Cast leaves the history event out of the count.
    ++m_nChangeCount;
    _CastHistory();
    return true;
}

uint64_t YOMDocumentImpl::GetChangeCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_nChangeCount;
}

YOSBOOL YOMDocumentImpl::IsModified()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Ids are compared, not numbers of steps. Saved at step 7, an undo to 6 reads as modified and
    // a redo to 7 as unmodified; a new change after the undo gets a fresh id, so it stays
    // modified.
    return _BasePosition() != m_nSaved ? 1 : 0;
}

void YOMDocumentImpl::ResetModified()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_nSaved = _BasePosition();
}

void YOMDocumentImpl::ResetUndo()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_done.empty() && m_undone.empty())
        return;
    // Must be read before the lists are cleared. The base then stands for the present state, and
    // IsModified answers as before.
    m_nBase = _BasePosition();
    m_done.clear();
    m_undone.clear();
    _CastHistory();
}

// Until the matching EndRemoteChange, Cast sends its events under the quiet type. Calls nest by
// count; the lock guards only the counter and is not held in between.
void YOMDocumentImpl::BeginRemoteChange()
{
    m_lock.lock();
    ++m_nRemote;
    m_lock.unlock();
}

void YOMDocumentImpl::EndRemoteChange()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_nRemote == 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Document %u: a remote change was closed that was not open", GetId());
        return;
    }
    --m_nRemote;
}

// ---- pages

YOSBOOL YOMDocumentImpl::InsertPages(uint32_t index, YOSList* pages, uint32_t flags)
{
    // Holds the document through the whole call, so the inserts and the switch of the current page
    // fall into one step.
    YOMChange change(this);
    std::vector<YDKPtr<YOMObject>> list;
    YDKPtr<YOSEnumeration> items;
    if (pages == nullptr || !pages->CreateEnumeration(&items) || items.IsNull())
        return 0;
    // The whole list is checked before the first insert, so a refused list leaves the document
    // unchanged.
    while (items->HasMore())
    {
        YOSInterface* item = nullptr;
        items->GetNext(&item);
        YDKPtr<YOMObject> page;
        YOMNode* node = item != nullptr && item->QueryInterface(IID_YOMObject, page.Receive()) ? Of(page) : nullptr;
        // A repeated page still has no parent at this point, so the parent test alone would let it
        // through.
        const bool twice = std::any_of(list.begin(), list.end(),
                                       [&page](const YDKPtr<YOMObject>& earlier) { return earlier.Get() == page.Get(); });
        if (node == nullptr || node->GetType() != YOM_OBJECT_PAGE || node->Parent() != nullptr || twice)
        {
            YDK_LOG(YOS_LOG_STATUS, this, L"InsertPages refused on document %u: an element is no free page or comes "
                    L"twice", GetId());
            return 0;
        }
        list.push_back(page);
    }
    if (IsReadOnly())
        return 0;
    // An index past the end appends: with 5 pages, 99 becomes 5, and three pages then land at 5, 6
    // and 7.
    index = std::min(index, GetChildCount());
    for (size_t i = 0; i < list.size(); ++i)
        InsertChild(list[i], index + static_cast<uint32_t>(i));
    // Pages coming into a document left without any: the first is current.
    if (ActiveNode() == nullptr && !list.empty())
    {
        // Pushed after the inserts, so undo takes the page out of its current role before the
        // pages leave.
        if (change.Recording())
            change.Push(yomrecord::Active(this, nullptr, Of(list.front())));
        MakeActive(Of(list.front()));
    }
    (void)flags;
    return 1;
}

YOSBOOL YOMDocumentImpl::RemovePages(YOSList* pages, uint32_t flags)
{
    YOMChange change(this);
    std::vector<YOMNode*> nodes;
    if (!_ChildrenOf(pages, L"RemovePages", nodes))
        return 0;
    auto removed = [&nodes](YOMNode* page) { return std::find(nodes.begin(), nodes.end(), page) != nodes.end(); };
    // The current page gives way once, before the pages go: the next page
    // that stays, else the one before.
    YOMNode* current = ActiveNode();
    if (current != nullptr && removed(current))
    {
        const std::vector<YOMNode*>& all = *Children();
        const auto at = std::find(all.begin(), all.end(), current);
        // With pages A B C D and B current, removing B and C makes D current; removing B, C and D
        // falls back to A. If no page stays, the successor is null.
        auto next = std::find_if(at, all.end(), [&](YOMNode* page) { return !removed(page); });
        YOMNode* successor = next != all.end() ? *next : nullptr;
        for (auto before = at; successor == nullptr && before != all.begin();)
            if (!removed(*--before))
                successor = *before;
        // Pushed ahead of the removals, so undo brings the pages back before it makes the old one
        // current.
        if (change.Recording())
            change.Push(yomrecord::Active(this, current, successor));
        MakeActive(successor);
    }
    _RemoveNodes(nodes);
    (void)flags;
    return 1;
}
