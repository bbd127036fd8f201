// The resource factory: opens archives into resources, keeps the table kinds
// that plug-ins register, builds string tables and expands resource macros
// through the two core string tables.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "YDKPtr.h"
#include "YOSCoreGlobals.h"
#include "YOSResource.h"

class YOSStringTable;
class YOSString;
class YOSResourceImpl;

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

    // A program's start reads the same archives every time, most of them on
    // the core's thread while the main thread waits. The start reads the
    // list its last start opened (the file at hintPath) and loads those
    // documents on a thread of its own meanwhile; OpenResource then takes a
    // loaded one whose file is unchanged instead of reading it again. The
    // table kinds are still built at the open, in the order they come.
    void StartPrefetch(const std::string& hintPath);
    // The start is over: waits for the thread and drops what no open took;
    // with save, writes the list of what this start opened when it differs.
    void FinishPrefetch(bool save);

private:
    struct Prefetch;
    // The loaded document for the archive, or null (not on the list, not
    // loaded, or its file changed since): then the caller reads it itself.
    YDKPtr<YOSResourceImpl> _TakePrefetched(const std::wstring& path, const wchar_t* entry, const std::wstring& locale);
    void _RunPrefetch();
    void _NoteOpened(const wchar_t* archive, const wchar_t* entry);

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

    std::mutex m_prefetchLock;
    std::condition_variable m_prefetchDone;
    std::vector<Prefetch*> m_prefetches;
    std::thread m_prefetchThread;
    bool m_bRecording = false;
    std::string m_hintPath;
    // Archive name and index entry, in the order of the first open.
    std::vector<std::pair<std::wstring, std::wstring>> m_hinted;
    std::vector<std::pair<std::wstring, std::wstring>> m_opened;
};
