// The content model plug-in's two services: the item factory and the
// repository manager.
#pragma once

#include <mutex>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YICContentModel.h"

// Has no fields of its own, so its calls share no state in this object and it needs no lock,
// unlike the manager below.
class YICItemFactoryImpl final : public YDKCounted<YICItemFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateAssetData(int32_t id, uint32_t assetType, const wchar_t* dataFile, YOSInterface* owner,
                            YICAssetData** out) override;
    YOSBOOL CreateAssetGroup(int32_t id, YOSInterface* owner, YICAssetGroup** out) override;
    YOSBOOL CreateFact(int32_t id, YICItem* entity, YICItem* attribute, YICItem* value, const wchar_t* subject,
                       int32_t minAge, int32_t maxAge, int32_t negate, YOSInterface* owner, YICFact** out) override;
    YOSBOOL CreateEntity(int32_t id, YOSInterface* owner, YICItem** out) override;
    YOSBOOL CreateAttribute(int32_t id, YOSInterface* owner, YICItem** out) override;
    YOSBOOL CreateValue(int32_t id, YOSInterface* owner, YICItem** out) override;
};

// The lists change under a lock: the gallery's import thread and its window
// thread reach the same manager.
class YICRepositoryManagerImpl final : public YDKCounted<YICRepositoryManager>
{
public:
    // Makes both lists through the global object factory. Without that factory the lists stay null
    // for good, and adding, removing and copying return 0.
    YICRepositoryManagerImpl();
    ~YICRepositoryManagerImpl() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // Duplicates are not looked for: an object added twice is listed twice and takes two removals.
    YOSBOOL AddRepositoryFactory(YOSInterface* factory) override { return Add(m_oFactories, factory); }
    YOSBOOL RemoveRepositoryFactory(YOSInterface* factory) override { return Remove(m_oFactories, factory); }
    YOSBOOL GetRepositoryFactories(YOSList** out) override { return Copy(m_oFactories, out); }
    YOSBOOL AddRepository(YOSInterface* repository) override { return Add(m_oRepositories, repository); }
    YOSBOOL RemoveRepository(YOSInterface* repository) override { return Remove(m_oRepositories, repository); }
    YOSBOOL GetRepositories(YOSList** out) override { return Copy(m_oRepositories, out); }

private:
    YOSBOOL Add(YDKPtr<YOSList>& list, YOSInterface* entry);
    // The guard is declared before the kept reference and so would be destroyed after it; the
    // explicit unlock is what puts the last release outside the lock.
    YOSBOOL Remove(YDKPtr<YOSList>& list, YOSInterface* entry);
    // Only the clone is made under the lock. Asking it for its list interface can wait, since no
    // other thread knows the clone yet.
    YOSBOOL Copy(YDKPtr<YOSList>& list, YOSList** out);

    // Guards both lists, so adding a factory also waits for a running copy of the repositories.
    std::mutex m_lock;
    YDKPtr<YOSList> m_oRepositories;
    YDKPtr<YOSList> m_oFactories;
};
