/*
 * Gives a module its life cycle: it binds the core services, opens an optional resource archive,
 * loads the facilities picked by a bit mask and registers the module's services with the root.
 * YDKModule does the shared work, and YOSModuleImpl adds the names, id lists and archive of its
 * Definition. The constructor binds and configures, Initialize loads and registers, Shutdown
 * undoes that, and the destructors clear what is left. The core services are reached through
 * shared globals such as g_oRoot, g_oObjectFactory and g_oResource.
 */
#include "YDKModule.h"

#include <cstring>

#include "YDKServices.h"
#include "YOSResource.h"

YOSModuleImpl* g_pModule = nullptr;

namespace ydkmodule
{
// The hooks of one facility: addIds lists the service ids it needs, load and unload bring it up
// and down, and name appears in the error log.
struct Facility
{
    void (*addIds)(YOSList* list);
    bool (*load)();
    void (*unload)();
    const wchar_t* name;
};

// In bit order: bit n of the facility mask selects entry n.
const Facility kFacilities[YDK_FACILITY_COUNT] = {
    {AddImageTableServiceIds, LoadImageTableFacility, UnloadImageTableFacility, L"graphics system"},
    {AddWindowSystemServiceIds, LoadWindowSystemFacility, UnloadWindowSystemFacility, L"window system"},
    {AddMultimediaServiceIds, LoadMultimediaFacility, UnloadMultimediaFacility, L"multimedia system"},
    {AddHelpServiceIds, LoadHelpFacility, UnloadHelpFacility, L"help system"},
    {AddDeviceSystemServiceIds, LoadDeviceSystemFacility, UnloadDeviceSystemFacility, L"device system"},
};

bool IsSelected(uint32_t mask, uint32_t bit)
{
    return (mask & (1u << bit)) != 0;
}

// Optional bits sit YDK_FACILITY_OPTIONAL_SHIFT places above the selecting bits and select nothing
// by themselves, since callers test IsSelected as well.
bool IsOptional(uint32_t mask, uint32_t bit)
{
    return (mask & (1u << (bit + YDK_FACILITY_OPTIONAL_SHIFT))) != 0;
}

// Calls f with every element of the collection (no reference added) until it
// answers false.
template <class F> void ForEachElement(YOSCollection* collection, F f)
{
    YDKPtr<YOSEnumeration> elements;
    if (collection == nullptr || !collection->CreateEnumeration(&elements) || elements.IsNull())
        return;
    while (elements->HasMore())
    {
        YOSInterface* element = nullptr;
        elements->GetNext(&element);
        if (!f(element))
            return;
    }
}

// The element as a core object, or null.
YDKPtr<YOSObject> AsObject(YOSInterface* element)
{
    YDKPtr<YOSObject> object;
    if (element != nullptr)
        element->QueryInterface(IID_YOSObject, object.Receive());
    return object;
}

// The 16-byte id a list element holds.
bool ReadId(YOSInterface* element, YOSIID& id)
{
    YDKPtr<YOSData> data;
    if (element == nullptr || !element->QueryInterface(IID_YOSData, data.Receive()) || data.IsNull())
        return false;
    // Data of any other size is not an id; the check also keeps the copy below within both
    // buffers.
    if (data->GetSize() != sizeof(YOSIID) || data->GetData() == nullptr)
        return false;
    std::memcpy(&id, data->GetData(), sizeof(YOSIID));
    return true;
}

// A new core string of the text; false for null text or without the factory.
YOSBOOL NewString(const wchar_t* text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (text == nullptr || g_oObjectFactory.IsNull())
        return 0;
    g_oObjectFactory->CreateString(text, out);
    return *out != nullptr ? 1 : 0;
}
} // namespace ydkmodule

YDKModule::YDKModule(YOSInterface* root, const wchar_t* archivePath)
{
    if (root != nullptr)
        m_bReady = YDKBindCoreServices(root, archivePath);
}

YDKModule::~YDKModule()
{
    g_pModule = nullptr;
    // Facilities are unloaded while the core services are still bound; the reverse order would
    // take those away from under the unload hooks.
    _UnloadFacilities();
    YDKReleaseCoreServices();
}

// Answers only for the setup capability, which depends on a module flag; HasAnyInterface looks up
// the provided ids separately.
YOSBOOL YDKModule::HasInterface(const YOSIID& id)
{
    return (m_nModuleFlags & YDK_MODULE_FLAG_SETUP) != 0 && YOSIsEqualId(id, YOS_MODULE_CAPABILITY_SETUP);
}

// Sets the owner that QueryInterface hands out and the mask that the facility loops read; the
// module configured last becomes g_pModule.
void YDKModule::Configure(YOSModuleImpl* owner, uint32_t moduleFlags, uint32_t facilityMask)
{
    m_pOwner = owner;
    m_nModuleFlags = moduleFlags;
    m_nFacilityMask = facilityMask;
    g_pModule = owner;
}

YOSBOOL YDKModule::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (m_pOwner == nullptr || !(YOSIsEqualId(id, IID_YOSModule) || YOSIsEqualId(id, IID_YOSInterface)))
        return 0;
    ++m_nRefCount;
    *out = static_cast<YOSModule*>(m_pOwner);
    return 1;
}

YOSBOOL YDKModule::GetRequiredInterfaces(YOSList** out)
{
    return _GetFacilityIds(false, out);
}

YOSBOOL YDKModule::GetOptionalInterfaces(YOSList** out)
{
    return _GetFacilityIds(true, out);
}

// Splits the selected facilities into two lists: with entries 0 and 4 selected and 4 also marked
// optional, false yields the ids of entry 0 and true those of entry 4. The caller gets a new list,
// which may be empty.
YOSBOOL YDKModule::_GetFacilityIds(bool optional, YOSList** out)
{
    if (out == nullptr || g_oObjectFactory.IsNull())
        return 0;
    *out = nullptr;
    g_oObjectFactory->CreateList(out);
    if (*out == nullptr)
        return 0;
    for (uint32_t bit = 0; bit < YDK_FACILITY_COUNT; ++bit)
        if (ydkmodule::IsSelected(m_nFacilityMask, bit) && ydkmodule::IsOptional(m_nFacilityMask, bit) == optional)
            ydkmodule::kFacilities[bit].addIds(*out);
    return 1;
}

// A failed archive or a failed mandatory facility clears m_bReady but does not stop the loop; the
// test at the end then undoes everything at once. Because m_bReady stays clear, a later call is
// refused at the top.
YOSBOOL YDKModule::InitializeImpl(const wchar_t* archive)
{
    if (!m_bReady)
        return 0;
    if (archive != nullptr)
    {
        // One archive per library: a second one is refused untouched.
        if (!g_oResource.IsNull())
            return 0;
        if (g_oResourceFactory.IsNull() || !g_oResourceFactory->OpenResource(archive, L"resource.xml", &g_oResource) ||
            g_oResource.IsNull())
        {
            g_oResource.Release();
            m_bReady = false;
        }
        else
        {
            YDKPtr<YOSResourceProperty> table;
            // The old string table goes first, so an archive without a STRINGTABLE leaves none in
            // place.
            g_oStringTable.Release();
            if (g_oResource->GetProperty(L"STRINGTABLE", &table) && !table.IsNull())
                table.QueryInterface(g_oStringTable);
            // Marks the archive as opened by this module, so that UninitializeImpl does not
            // release one that somebody else opened.
            m_bResourceOwned = true;
        }
    }
    for (uint32_t bit = 0; bit < YDK_FACILITY_COUNT; ++bit)
    {
        if (!ydkmodule::IsSelected(m_nFacilityMask, bit))
            continue;
        const bool loaded = ydkmodule::kFacilities[bit].load();
        if (ydkmodule::IsOptional(m_nFacilityMask, bit) || loaded)
            continue;
        m_bReady = false;
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Module initialization failed (Failed loading %ls)",
                ydkmodule::kFacilities[bit].name);
    }
    if (m_bReady)
        return 1;
    UninitializeImpl();
    return 0;
}

YOSBOOL YDKModule::UninitializeImpl()
{
    if (m_bResourceOwned)
    {
        g_oResource.Release();
        g_oStringTable.Release();
    }
    _UnloadFacilities();
    return 1;
}

// Runs for each selected facility whether or not its load succeeded, and again in the destructor
// after a shutdown, so the unload hooks must cope with repeated calls.
void YDKModule::_UnloadFacilities()
{
    for (uint32_t bit = 0; bit < YDK_FACILITY_COUNT; ++bit)
        if (ydkmodule::IsSelected(m_nFacilityMask, bit))
            ydkmodule::kFacilities[bit].unload();
}

YOSBOOL YDKModule::GetInfo(YOS_MODULE_INFO** out)
{
    if (out == nullptr)
        return 0;
    *out = m_pInfo;
    return m_pInfo != nullptr ? 1 : 0;
}

// Asks through the owner so that the ids of its Definition are counted too; the base method alone
// knows only the facility ids.
YOSBOOL YDKModule::_GetOwnerIds(bool provided, YOSList** out)
{
    if (m_pOwner == nullptr)
        return provided ? 0 : GetRequiredInterfaces(out);
    YOSModule* owner = m_pOwner;
    return provided ? owner->GetProvidedInterfaces(out, 1) : owner->GetRequiredInterfaces(out, 1);
}

// True when a wanted id is a capability of HasInterface or is among the owner's provided ids. One
// pass over the wanted list tests the first and collects the ids as map keys, so the second pass
// needs just one lookup for each provided id.
YOSBOOL YDKModule::HasAnyInterface(YOSList* wanted)
{
    YDKPtr<YOSMap> seen;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateMap(&seen) || seen.IsNull())
        return 0;
    bool found = false;
    ydkmodule::ForEachElement(wanted, [&](YOSInterface* element) {
        YOSIID id;
        if (ydkmodule::ReadId(element, id) && HasInterface(id))
        {
            found = true;
            return false;
        }
        if (YDKPtr<YOSObject> key = ydkmodule::AsObject(element))
            seen->SetAt(key, nullptr);
        return true;
    });
    if (found)
        return 1;
    YDKPtr<YOSList> provided;
    if (!_GetOwnerIds(true, &provided))
        return 0;
    ydkmodule::ForEachElement(provided, [&](YOSInterface* element) {
        YOSInterface* value = nullptr;
        YDKPtr<YOSObject> key = ydkmodule::AsObject(element);
        found = !key.IsNull() && seen->Lookup(key, &value);
        return !found;
    });
    return found ? 1 : 0;
}

// Appends the required ids that the list lacks and answers 1 only when it added some, so 0 means
// either nothing new or a failure. With A in the list and A, B, B required, B is appended once,
// because each added id is recorded in the map.
YOSBOOL YDKModule::MergeInterfaces(YOSList* list)
{
    YDKPtr<YOSMap> present;
    if (list == nullptr || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateMap(&present) || present.IsNull())
        return 0;
    ydkmodule::ForEachElement(list, [&](YOSInterface* element) {
        if (YDKPtr<YOSObject> key = ydkmodule::AsObject(element))
            present->SetAt(key, nullptr);
        return true;
    });
    YDKPtr<YOSList> required;
    if (!_GetOwnerIds(false, &required))
        return 0;
    bool added = false;
    ydkmodule::ForEachElement(required, [&](YOSInterface* element) {
        YOSInterface* value = nullptr;
        YDKPtr<YOSObject> key = ydkmodule::AsObject(element);
        if (key.IsNull() || present->Lookup(key, &value))
            return true;
        list->AddTail(element);
        present->SetAt(key, nullptr);
        added = true;
        return true;
    });
    return added ? 1 : 0;
}

YOSModuleImpl::YOSModuleImpl(YOSRoot* root, Definition definition)
    : YDKModule(root, nullptr), m_definition(std::move(definition))
{
    // m_definition is read here because the parameter has been moved from.
    Configure(this, m_definition.moduleFlags, m_definition.facilityMask);
}

// Runs before the base destructor releases the core services, so g_oRoot can still take the ids
// back. After a Shutdown m_services is empty and the loop does nothing.
YOSModuleImpl::~YOSModuleImpl()
{
    // A module destroyed without its shutdown must not leave objects of its
    // library registered once the library is closed.
    for (Service& service : m_services)
    {
        if (!g_oRoot.IsNull())
            g_oRoot->UnregisterInterface(service.id);
        service.object->Release();
    }
}

int32_t YOSModuleImpl::Retain()
{
    return ++m_nRefCount;
}

int32_t YOSModuleImpl::Release()
{
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YOSModuleImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YDKModule::QueryInterface(id, out);
}

YOSBOOL YOSModuleImpl::GetName(YOSString** out)
{
    return ydkmodule::NewString(m_definition.name, out);
}

YOSBOOL YOSModuleImpl::GetDescription(YOSString** out)
{
    return ydkmodule::NewString(m_definition.description, out);
}

YOSBOOL YOSModuleImpl::GetRequiredInterfaces(YOSList** out, int32_t)
{
    if (!YDKModule::GetRequiredInterfaces(out))
        return 0;
    for (const YOSIID& id : m_definition.required)
        YDKAddIdToList(*out, id);
    return 1;
}

YOSBOOL YOSModuleImpl::GetOptionalInterfaces(YOSList** out, int32_t)
{
    if (!YDKModule::GetOptionalInterfaces(out))
        return 0;
    for (const YOSIID& id : m_definition.optional)
        YDKAddIdToList(*out, id);
    return 1;
}

YOSBOOL YOSModuleImpl::GetProvidedInterfaces(YOSList** out, int32_t)
{
    if (!YDKCreateList(out))
        return 0;
    for (const YOSIID& id : m_definition.provided)
        YDKAddIdToList(*out, id);
    return 1;
}

// Shutdown also clears up after a partial start, taking back the services registered before
// CreateServices failed.
YOSBOOL YOSModuleImpl::Initialize()
{
    if (InitializeImpl(m_definition.archive) && CreateServices())
        return 1;
    Shutdown();
    return 0;
}

YOSBOOL YOSModuleImpl::Shutdown()
{
    std::vector<Service> services;
    // The swap empties m_services before any object is released, so a nested or later Shutdown
    // cannot release the same service twice.
    services.swap(m_services);
    for (Service& service : services)
    {
        if (!g_oRoot.IsNull())
            g_oRoot->UnregisterInterface(service.id);
        service.object->Release();
    }
    UninitializeImpl();
    return 1;
}

// Takes over the caller's reference in both outcomes: a refused object is released here, and a
// registered one is kept until Shutdown or the destructor. The caller must not release it
// afterwards.
YOSBOOL YOSModuleImpl::RegisterService(const YOSIID& id, YOSInterface* object)
{
    if (object == nullptr)
        return 0;
    if (g_oRoot.IsNull() || !g_oRoot->RegisterInterface(id, object))
    {
        object->Release();
        return 0;
    }
    m_services.push_back({id, object});
    return 1;
}

void YOSModuleImpl::SetInfo(YOS_MODULE_INFO* info)
{
    YDKModule::SetInfo(info);
}

YOSBOOL YOSModuleImpl::GetInfo(YOS_MODULE_INFO** out)
{
    return YDKModule::GetInfo(out);
}

YOSBOOL YOSModuleImpl::HasAnyInterface(YOSList* ids, int32_t)
{
    return YDKModule::HasAnyInterface(ids);
}

YOSBOOL YOSModuleImpl::MergeInterfaces(YOSList* ids, int32_t)
{
    return YDKModule::MergeInterfaces(ids);
}

YOSBOOL YDKCreateList(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull())
        return 0;
    g_oObjectFactory->CreateList(out);
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YDKGetModuleName(const wchar_t* key, YOSString** out)
{
    return ydkmodule::NewString(YDKGetModuleString(key), out);
}

YOSBOOL YDKGetModuleDescription(const wchar_t* key, YOSString** out)
{
    return ydkmodule::NewString(YDKGetModuleString(key), out);
}

bool YDKIsModuleNamed(YOSRoot* root, const wchar_t* name, YOSModule* except)
{
    YDKPtr<YOSList> modules;
    if (root == nullptr || !root->GetModules(&modules, 1) || modules.IsNull())
        return false;
    bool found = false;
    YOSInterface* element = nullptr;
    // PopHead passes a reference with each element, so the loop runs on after a match and releases
    // every one.
    while (modules->PopHead(&element))
    {
        YOSModule* module = static_cast<YOSModule*>(element);
        YDKPtr<YOSString> moduleName;
        if (module != except && module->GetName(&moduleName) && !moduleName.IsNull() && moduleName->IsEqual(name))
            found = true;
        element->Release();
    }
    return found;
}
