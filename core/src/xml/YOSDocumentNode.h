// What XML and JSON nodes share: the count lives in the node core, and a
// private id hands out that core, so that tree operations reach the links of
// nodes the core's factories made (and refuse any other node).
#pragma once

#include "YOSObject.h"

// The core of a node made by the core's factories; null for anything else.
template <class Core> Core* YOSDocumentCoreOf(YOSInterface* node, const YOSGUID& coreId)
{
    if (node == nullptr)
        return nullptr;
    void* core = nullptr;
    if (!node->QueryInterface(coreId, &core) || core == nullptr)
        return nullptr;
    // The caller holds the node; the core's extra reference is not needed.
    node->Release();
    return static_cast<Core*>(core);
}

// Counting, interface lookup and type id of a node class: Interface is the
// node's own interface, NodeInterface the common one (YOSXMLNode, YOSJSONNode),
// Core the node core with its count, CoreId the private id of the core, and
// Storage the core with what this kind of node adds to it.
template <class Interface, class NodeInterface, class Core, const YOSGUID& CoreId, class Storage = Core>
class YOSDocumentNodeBase : public Interface, public Storage
{
public:
    explicit YOSDocumentNodeBase(uint32_t kind) : Storage(this, kind) {}

    int32_t Retain() override { return ++this->m_nRefCount; }
    // The core destroys the node: it knows where the node was made.
    int32_t Release() override
    {
        const int32_t count = --this->m_nRefCount;
        if (count == 0)
            this->_Free();
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out != nullptr && YOSIsEqualId(id, CoreId))
        {
            Retain();
            *out = static_cast<Core*>(this);
            return 1;
        }
        return YOSQueryInterfaceAs<Interface, NodeInterface, YOSObject>(this, id, out);
    }
    const YOSIID* GetTypeId() override { return &YOSIdOf<Interface>(); }
    uint32_t GetNodeType() override { return this->Kind(); }
};
