// A facet interface of a node as an object of its own that holds the node:
// queries for anything else go to the node's object.
#pragma once

#include "YOMCounted.h"
#include "YOMNode.h"

template <class Face> class YOMFacetTearOff : public YOMCounted<Face>
{
public:
    explicit YOMFacetTearOff(YOMNode* node) : m_pNode(node) { node->RetainNode(); }
    ~YOMFacetTearOff() override { m_pNode->ReleaseNode(); }

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out == nullptr)
            return 0;
        if (YOSIsEqualId(id, YOSIdOf<Face>()) || YOSIsEqualId(id, IID_YOSInterface))
        {
            this->Retain();
            *out = static_cast<Face*>(this);
            return 1;
        }
        return m_pNode->AsObject()->QueryInterface(id, out);
    }

protected:
    YOMNode* m_pNode; // held
};
