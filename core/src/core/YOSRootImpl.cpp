/*
 * Keeps the objects registered under interface ids and the list of running modules, each behind
 * its own lock. A batch given to AddModules is first put in dependency order by SortModules;
 * AddModule then checks each module's required ids against the registered ones, initialises it and
 * hooks it up to the service callbacks. RemoveModules takes a batch backwards through
 * RemoveModule, which undoes those steps. Both batch calls empty the caller's list and put back
 * just the modules that were turned down, so the list doubles as the result.
 */
#include "YOSRootImpl.h"

#include <vector>

#include "YOSServiceManagerImpl.h"
#include "YOSThreadSyncImpl.h"
#include "YOSValueObjects.h"

namespace yosrootimpl
{
// A data object holding a copy of the id's 16 bytes: the key of every map of ids.
YOSObject* NewIdKey(const YOSIID& id)
{
    // The caller owns the one reference and has to release it. Lookups build a fresh key each
    // time, so the maps have to match keys by their bytes, not by address.
    return new YOSDataImpl(&id, sizeof(YOSIID), 0);
}

// The id objects of one of a module's id lists, each retained.
class ModuleIds
{
public:
    typedef YOSBOOL (YOSModule::*Getter)(YOSList**, int32_t);

    // A getter that fails or gives no list leaves the keys empty. AllIn is then true and AnyIn
    // false, so a module that names no required ids counts as satisfied.
    ModuleIds(YOSModule* module, Getter getter)
    {
        YOSList* list = nullptr;
        if (!(module->*getter)(&list, 1) || list == nullptr)
            return;
        YOSEnumeration* enumeration = nullptr;
        if (list->CreateEnumeration(&enumeration) && enumeration != nullptr)
        {
            while (enumeration->HasMore())
            {
                YOSInterface* element = nullptr;
                enumeration->GetNext(&element);
                void* key = nullptr;
                if (element != nullptr && element->QueryInterface(IID_YOSObject, &key))
                    m_keys.push_back(static_cast<YOSObject*>(key));
            }
            enumeration->Release();
        }
        list->Release();
    }
    ~ModuleIds()
    {
        for (YOSObject* key : m_keys)
            key->Release();
    }
    ModuleIds(const ModuleIds&) = delete;
    ModuleIds& operator=(const ModuleIds&) = delete;

    const std::vector<YOSObject*>& Keys() const { return m_keys; }
    bool AnyIn(YOSMap* map) const
    {
        // Only Lookup's answer counts, not the value it stores here: SortModules enters null
        // values and still expects to find their keys.
        YOSInterface* value = nullptr;
        for (YOSObject* key : m_keys)
            if (map->Lookup(key, &value))
                return true;
        return false;
    }
    bool AllIn(YOSMap* map) const
    {
        YOSInterface* value = nullptr;
        for (YOSObject* key : m_keys)
            if (!map->Lookup(key, &value))
                return false;
        return true;
    }
    void EnterInto(YOSMap* map, YOSInterface* value) const
    {
        for (YOSObject* key : m_keys)
            map->SetAt(key, value);
    }

private:
    std::vector<YOSObject*> m_keys;
};

// Moves every module out of the list, with the list's references.
std::vector<YOSModule*> TakeModules(YOSList* list)
{
    std::vector<YOSModule*> modules;
    YOSInterface* element = nullptr;
    // PopHead passes the list's reference on, so nothing is retained here; whoever takes the
    // vector has to release each module or give it back through ReturnModules.
    while (list->PopHead(&element))
    {
        if (element != nullptr)
            modules.push_back(static_cast<YOSModule*>(element));
    }
    return modules;
}

// Hands the modules back to the list, which takes its own references.
void ReturnModules(YOSList* list, const std::vector<YOSModule*>& modules)
{
    for (YOSModule* module : modules)
    {
        list->AddTail(module);
        module->Release();
    }
}
} // namespace yosrootimpl

YOSRootImpl::YOSRootImpl(int32_t flags)
    : m_pInterfaceLock(new YOSThreadSyncImpl()), m_pModuleLock(new YOSThreadSyncImpl()),
      m_pInterfaces(new YOSMapImpl()), m_pModules(new YOSListImpl()), m_nFlags(flags)
{
}

YOSRootImpl::~YOSRootImpl()
{
    m_pInterfaceLock->Release();
    m_pModuleLock->Release();
    m_pInterfaces->Release();
    m_pModules->Release();
}

YOSBOOL YOSRootImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSRoot>(this, id, out);
}

YOSBOOL YOSRootImpl::GetInterface(const YOSIID& id, void** out)
{
    *out = nullptr;
    YOSObject* key = yosrootimpl::NewIdKey(id);
    m_pInterfaceLock->Lock();
    YOSInterface* found = nullptr;
    if (m_pInterfaces->Lookup(key, &found) && found != nullptr)
    {
        // Retained while the lock is still held; otherwise UnregisterInterface on another thread
        // could drop the last reference between the lookup and this line.
        found->Retain();
        *out = found;
    }
    m_pInterfaceLock->Unlock();
    key->Release();
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YOSRootImpl::RegisterInterface(const YOSIID& id, YOSInterface* object)
{
    if (object == nullptr)
        return 0;
    YOSObject* key = yosrootimpl::NewIdKey(id);
    // Test and entry share one hold of the lock, so two threads cannot both find the id free. The
    // first registration wins; a second returns 0 and changes nothing.
    m_pInterfaceLock->Lock();
    YOSInterface* found = nullptr;
    const bool taken = m_pInterfaces->Lookup(key, &found) != 0;
    if (!taken)
        m_pInterfaces->SetAt(key, object);
    m_pInterfaceLock->Unlock();
    key->Release();
    return taken ? 0 : 1;
}

YOSBOOL YOSRootImpl::UnregisterInterface(const YOSIID& id)
{
    YOSObject* key = yosrootimpl::NewIdKey(id);
    m_pInterfaceLock->Lock();
    YOSInterface* found = nullptr;
    const bool registered = m_pInterfaces->Lookup(key, &found) != 0;
    if (registered)
        m_pInterfaces->RemoveKey(key);
    m_pInterfaceLock->Unlock();
    key->Release();
    return registered ? 1 : 0;
}

bool YOSRootImpl::_HasModule(YOSModule* module)
{
    YOSEnumeration* enumeration = nullptr;
    bool found = false;
    if (m_pModules->CreateEnumeration(&enumeration) && enumeration != nullptr)
    {
        while (!found && enumeration->HasMore())
        {
            YOSInterface* element = nullptr;
            enumeration->GetNext(&element);
            found = element == static_cast<YOSInterface*>(module);
        }
        enumeration->Release();
    }
    return found;
}

// Returns 0 for null, for a module already listed, for a missing required id and for a failed
// Initialize. The module lock is held throughout, so adds and removals on other threads wait for
// Initialize to end.
YOSBOOL YOSRootImpl::AddModule(YOSModule* module)
{
    if (module == nullptr)
        return 0;
    m_pModuleLock->Lock();
    YOSBOOL added = 0;
    if (!_HasModule(module))
    {
        const yosrootimpl::ModuleIds required(module, &YOSModule::GetRequiredInterfaces);
        m_pInterfaceLock->Lock();
        const bool satisfied = required.AllIn(m_pInterfaces);
        // Let go before Initialize, so that other threads can go on using the registry while a
        // module starts.
        m_pInterfaceLock->Unlock();
        if (satisfied && module->Initialize())
        {
            m_pModules->AddTail(module);
            YOSAddServiceCallback(module);
            added = 1;
        }
    }
    m_pModuleLock->Unlock();
    return added;
}

YOSBOOL YOSRootImpl::RemoveModule(YOSModule* module)
{
    if (module == nullptr)
        return 0;
    m_pModuleLock->Lock();
    YOSBOOL removed = 0;
    if (_HasModule(module))
    {
        // The module stops hearing the services before it shuts down, so no
        // stop reaches it once its library may be closed.
        YOSRemoveServiceCallback(module);
        if (module->Shutdown())
        {
            m_pModules->Remove(module);
            removed = 1;
        }
        else
        {
            YOSAddServiceCallback(module);
        }
    }
    m_pModuleLock->Unlock();
    return removed;
}

YOSBOOL YOSRootImpl::AddModules(YOSList* modules, int32_t)
{
    if (modules == nullptr)
        return 0;
    SortModules(modules);
    const std::vector<YOSModule*> working = yosrootimpl::TakeModules(modules);
    std::vector<YOSModule*> refused;
    for (YOSModule* module : working)
    {
        if (AddModule(module))
            module->Release();
        else
            refused.push_back(module);
    }
    yosrootimpl::ReturnModules(modules, refused);
    return refused.empty() ? 1 : 0;
}

YOSBOOL YOSRootImpl::RemoveModules(YOSList* modules, int32_t)
{
    if (modules == nullptr)
        return 0;
    const std::vector<YOSModule*> working = yosrootimpl::TakeModules(modules);
    std::vector<YOSModule*> kept;
    // Last first, so that a module goes before those it was sorted behind, whose interfaces it may
    // still use.
    for (auto it = working.rbegin(); it != working.rend(); ++it)
    {
        if (RemoveModule(*it))
            (*it)->Release();
        else
            kept.push_back(*it);
    }
    yosrootimpl::ReturnModules(modules, kept);
    return kept.empty() ? 1 : 0;
}

YOSBOOL YOSRootImpl::GetModules(YOSList** out, int32_t)
{
    // The caller owns this snapshot and can walk it without the lock; later adds and removals do
    // not show in it.
    YOSList* copy = new YOSListImpl();
    m_pModuleLock->Lock();
    YOSEnumeration* enumeration = nullptr;
    if (m_pModules->CreateEnumeration(&enumeration) && enumeration != nullptr)
    {
        while (enumeration->HasMore())
        {
            YOSInterface* element = nullptr;
            enumeration->GetNext(&element);
            copy->AddTail(element);
        }
        enumeration->Release();
    }
    m_pModuleLock->Unlock();
    *out = copy;
    return 1;
}

// Makes repeated passes over the pending modules, placing those whose ids are available and
// putting off the others. With A requiring X and B providing X, the list A, B takes two passes:
// the first puts A off and places B, the second places A, which gives B, A.
void YOSRootImpl::SortModules(YOSList* modules)
{
    std::vector<YOSModule*> pending = yosrootimpl::TakeModules(modules);
    m_pInterfaceLock->Lock();
    YOSObject* copy = nullptr;
    // Works on a copy, so that ids the pending modules merely promise never appear in the real
    // registry.
    m_pInterfaces->Clone(&copy);
    m_pInterfaceLock->Unlock();
    YOSMap* available = static_cast<YOSMap*>(copy);

    std::vector<YOSModule*> deferred;
    std::vector<YOSModule*> ordered;
    bool honourOptional = true;
    while (!pending.empty())
    {
        bool progress = false;
        for (size_t i = 0; i < pending.size(); ++i)
        {
            YOSModule* module = pending[i];
            const yosrootimpl::ModuleIds required(module, &YOSModule::GetRequiredInterfaces);
            if (!required.AllIn(available))
            {
                deferred.push_back(module);
                continue;
            }
            bool accept = true;
            if (honourOptional)
            {
                const yosrootimpl::ModuleIds optional(module, &YOSModule::GetOptionalInterfaces);
                if (!optional.Keys().empty())
                {
                    // Wait for an optional provider that is still to come.
                    YOSMapImpl* comingLater = new YOSMapImpl();
                    // Gathers what the other unplaced modules provide: those further on in this
                    // pass and those already put off. The module's own ids are left out, or it
                    // would wait for itself.
                    for (size_t j = i + 1; j < pending.size(); ++j)
                        yosrootimpl::ModuleIds(pending[j], &YOSModule::GetProvidedInterfaces)
                            .EnterInto(comingLater, nullptr);
                    for (YOSModule* waiting : deferred)
                        yosrootimpl::ModuleIds(waiting, &YOSModule::GetProvidedInterfaces)
                            .EnterInto(comingLater, nullptr);
                    accept = !optional.AnyIn(comingLater);
                    comingLater->Release();
                }
            }
            if (accept)
            {
                ordered.push_back(module);
                yosrootimpl::ModuleIds(module, &YOSModule::GetProvidedInterfaces).EnterInto(available, module);
                progress = true;
            }
            else
            {
                deferred.push_back(module);
            }
        }
        pending.swap(deferred);
        deferred.clear();
        // A pass without progress is followed by one that ignores optional ids.
        if (!progress && !honourOptional)
            break;
        // Breaks circles of optional ids. If A and B each want an id of the other, the first pass
        // puts both off; the next ignores optional ids and places A, then B. Any progress turns
        // the optional ids back on, and a fruitless pass without them ends the loop, so it cannot
        // run forever.
        honourOptional = progress;
    }
    available->Release();
    yosrootimpl::ReturnModules(modules, ordered);
    yosrootimpl::ReturnModules(modules, pending);
}
