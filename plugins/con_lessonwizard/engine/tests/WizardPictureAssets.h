// Pictures of activity items from a table, for the page builder's tests and
// its benchmark: an asset base that answers one picture per entity key, each
// load a clone of the object given (none for a key listed without one), and
// a bucket source of no buckets; and the boxing of a template's records.
#pragma once

#include <map>
#include <string>

#include "YDKCounted.h"
#include "YDKObject.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YICActivityDataDTO.h"
#include "YICContentModel.h"
#include "yom/YOMObjectModel.h"

namespace wizardpictures
{
class PictureAssets final : public YDKCounted<YICAssetBase>
{
public:
    explicit PictureAssets(YICItemFactory* factory) : m_factory(factory) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YICAssetBase>(this, id, out);
    }
    YOSBOOL GetRepository(YICRepository** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL LoadAssetObject(YICAssetData* asset, YOMObject** out) override
    {
        *out = nullptr;
        YDKPtr<YOSString> signature;
        asset->GetSignature(&signature);
        const auto found = pictures.find(signature->GetBuffer());
        YDKPtr<YOSObject> copy;
        if (found == pictures.end() || found->second.IsNull() || !found->second->Clone(&copy))
            return 0;
        return copy->QueryInterface(YOSIdOf<YOMObject>(), reinterpret_cast<void**>(out));
    }
    YOSBOOL GetAssets(const wchar_t* tag, uint32_t, int32_t, const wchar_t*, YOSList** out) override
    {
        const std::wstring text(tag);
        const std::wstring key = text.size() > 2 ? text.substr(1, text.size() - 2) : text;
        g_oObjectFactory->CreateList(out);
        YDKPtr<YICAssetData> asset;
        if (pictures.count(key) != 0 &&
            m_factory->CreateAssetData(int32_t(pictures.size()), YIC_ACTIVITY_PICTURE_TYPE, L"", nullptr, &asset))
        {
            asset->SetSignature(key.c_str());
            (*out)->AddTail(asset.Get());
        }
        return 1;
    }
    std::map<std::wstring, YDKPtr<YOMObject>> pictures;

private:
    YICItemFactory* m_factory;
};

class NoBuckets final : public YICActivityBucketSource
{
public:
    YOSBOOL GetBuckets(YOSList** out) override { return g_oObjectFactory->CreateList(out); }
    YOSBOOL GetSortedItems(YICActivityBucketDAO*, int32_t, YOSList** out, int32_t) override
    {
        return g_oObjectFactory->CreateList(out);
    }
};
// Boxes the record (a topic, a category) onto the end of the array.
template <class T> void AddBoxed(YOSArray* array, const T& value)
{
    YDKPtr<YDKObject<T>> box;
    box.Attach(new YDKObject<T>(value));
    array->Add(box.Get());
}
} // namespace wizardpictures
