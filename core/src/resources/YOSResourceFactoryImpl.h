// The resource factory: opens archives into resources, keeps the table kinds
// that plug-ins register, builds string tables and expands resource macros
// through the two core string tables.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YOSCoreGlobals.h"
#include "YOSResource.h"

class YOSStringTable;
class YOSString;

class YOSResourceFactoryImpl final : public YOSResourceFactory,
                                     public YOSResourcePropertyManager,
                                     public YOSResourcePropertyFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    // Registers its own string-table face for "STRINGTABLE". That entry holds
    // no reference, so the factory goes with its last outside reference.
    YOSResourceFactoryImpl();
    ~YOSResourceFactoryImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL OpenResource(const wchar_t* archive, const wchar_t* indexEntry, YOSResource** out) override;

    YOSBOOL RegisterPropertyFactory(const wchar_t* name, YOSResourcePropertyFactory* factory) override;
    YOSBOOL UnregisterPropertyFactory(const wchar_t* name) override;

    // Builds a string table from the resource's index document.
    YOSBOOL CreateProperty(YOSResource* resource, YOSResourceProperty** out) override;

    // The core tables: the OEM table ("yos_oem.yrf") answers a macro before
    // the common one ("yos_common.yrf"). Null clears a table.
    YOSBOOL SetOEMStringTable(YOSStringTable* table);
    YOSBOOL SetCommonStringTable(YOSStringTable* table);
    // Reads the string tables of the two core archives of the installation;
    // a missing archive or table leaves that table null.
    void LoadCoreStringTables();
    // A new string with the %NAME% macros of the text expanded through the
    // core tables; unknown names stay as they are.
    YOSBOOL LoadString(const wchar_t* text, YOSString** out);

    // The properties of every registered table kind for a resource, in the
    // order of the table names.
    std::vector<std::pair<std::wstring, YDKPtr<YOSResourceProperty>>> BuildProperties(YOSResource* resource);

private:
    bool _IsSelf(YOSResourcePropertyFactory* factory) const
    {
        return factory == static_cast<const YOSResourcePropertyFactory*>(this);
    }
    // A core table's text for a macro name, OEM first.
    bool _FindMacro(const std::wstring& name, std::wstring* value);

    std::mutex m_tableLock;
    YOSStringTable* m_pOEMStringTable = nullptr;
    YOSStringTable* m_pCommonStringTable = nullptr;
    std::mutex m_factoryLock;
    // Retained, except the factory's own entry.
    std::map<std::wstring, YOSResourcePropertyFactory*> m_factories;
};
