// The undo history of a document: steps of records, each record able to
// take its change back and make it again. Records hold the nodes they name
// (never the document itself, which holds the history).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "YOMNode.h"

class YOMDocumentImpl;

class YOMRecord
{
public:
    virtual ~YOMRecord() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // Called when its step closes; false drops a record that changed nothing.
    virtual bool Close() { return true; }
};

struct YOMStep
{
    uint64_t id = 0;
    std::vector<std::unique_ptr<YOMRecord>> records;
};

// A node reference a record keeps: held, except a document (it holds the
// history).
class YOMHeld
{
public:
    YOMHeld() = default;
    explicit YOMHeld(YOMNode* node);
    ~YOMHeld();
    YOMHeld(const YOMHeld&) = delete;
    YOMHeld& operator=(const YOMHeld&) = delete;
    YOMHeld(YOMHeld&& other) noexcept : m_pNode(other.m_pNode), m_bHeld(other.m_bHeld) { other.m_pNode = nullptr; }
    YOMNode* operator->() const { return m_pNode; }
    YOMNode* Get() const { return m_pNode; }

private:
    YOMNode* m_pNode = nullptr;
    bool m_bHeld = false;
};

// The records the model's changes make.
namespace yomrecord
{
// The plain state of a node before a step changed it (one per node and
// step); its state after is taken when the step closes.
std::unique_ptr<YOMRecord> State(YOMNode* node, bool silent);
// Marks a noted node's state record as one that casts when replayed.
void Unsilence(void* note);
std::unique_ptr<YOMRecord> Child(YOMNode* parent, YOMNode* child, uint32_t index, bool inserted, bool wasActive);
std::unique_ptr<YOMRecord> Active(YOMNode* container, YOMNode* before, YOMNode* after);
std::unique_ptr<YOMRecord> Order(YOMNode* container, const std::vector<YOMNode*>& before,
                                 const std::vector<YOMNode*>& after);
std::unique_ptr<YOMRecord> Redraw(YOMNode* container);
// The record takes over the references to the values passed.
std::unique_ptr<YOMRecord> Metadata(YOMNode* node, const std::wstring& key, YOSObject* before, uint32_t flagsBefore,
                                    size_t position, YOSObject* after, uint32_t flagsAfter);
std::unique_ptr<YOMRecord> Text(YOMNode* node, const std::wstring& before, const std::wstring& after);
std::unique_ptr<YOMRecord> Image(YOMNode* node, YGSImage* before, YGSImage* after);
std::unique_ptr<YOMRecord> Background(YOMNode* page, YOMNode* before, int32_t modeBefore, YOMNode* after,
                                      int32_t modeAfter);
} // namespace yomrecord
