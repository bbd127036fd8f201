// A facet interface of a node as an object of its own that holds the node:
// queries for anything else go to the node's object.
#pragma once

#include <atomic>

#include "YOMNode.h"

template <class Face> class YOMFacetTearOff : public Face
{
public:
    explicit YOMFacetTearOff(YOMNode* node) : m_pNode(node) { node->RetainNode(); }
    ~YOMFacetTearOff() override { m_pNode->ReleaseNode(); }
    YOMFacetTearOff(const YOMFacetTearOff&) = delete;
    YOMFacetTearOff& operator=(const YOMFacetTearOff&) = delete;

    int32_t Retain() override { return ++m_nRefCount; }
    int32_t Release() override
    {
        const int32_t count = --m_nRefCount;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out == nullptr)
            return 0;
        if (YOSIsEqualId(id, YOSIdOf<Face>()) || YOSIsEqualId(id, IID_YOSInterface))
        {
            Retain();
            *out = static_cast<Face*>(this);
            return 1;
        }
        return m_pNode->AsObject()->QueryInterface(id, out);
    }

protected:
    YOMNode* m_pNode; // held
    std::atomic<int32_t> m_nRefCount{1};
};
