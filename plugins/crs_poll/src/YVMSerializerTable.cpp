// The module's fourteen serializers, added in their table order and removed
// by type name at shutdown.
#include "YVMArchive.h"
#include "YVMReport.h"
#include "YVMSerializerManagerImpl.h"
#include "YVMStudentList.h"
#include "YVMTextSerializer.h"

namespace
{
// These labels are shared by several serializers, so they cannot identify one; only the type name
// is unique.
const wchar_t* const kCsv = L"CSV (Comma Delimited)";
const wchar_t* const kText = L"Text (Tab Delimited)";

// Takes over the new serializer. The reference in held ends with this function, so afterwards the
// object lives by the one the manager keeps in its map; one that the manager refuses goes away
// here.
void Add(YVMSerializerManager* manager, YVMSerializer* serializer)
{
    YDKPtr<YVMSerializer> held;
    held.Attach(serializer);
    manager->AddSerializer(held);
}
} // namespace

// Each type name given here must also stand in YVMRemoveSerializers, spelled the same. The object
// type is a set of flags that the manager compares as a whole, so the class export and the class
// export that lists sessions are two different types, and a request for one never finds the other.
void YVMAddSerializers(YVMSerializerManager* manager)
{
    constexpr int32_t data = YVM_OBJECT_DATA;
    constexpr int32_t report = YVM_OBJECT_REPORT;
    // Passed only to the student list serializers; the others are built without a capability
    // argument.
    constexpr int32_t both = YVM_SERIALIZER_IMPORT | YVM_SERIALIZER_EXPORT;
    // Takes no name here; it is removed under YVM_ARCHIVE_TYPE.
    Add(manager, new YVMDatabaseSerializerImpl());
    Add(manager, new YVMStudentListSerializerImpl(L"yorel/vote-archive-students-csv", kCsv, L"csv", both, L','));
    Add(manager, new YVMStudentListSerializerImpl(L"yorel/vote-archive-students-txt", kText, L"txt", both, L'\t'));
    // The text serializers come in pairs that differ in type name, label, extension and separator
    // but share their object type, so a search by object type can yield both.
    Add(manager, new YVMTextSerializerImpl(L"yorel/vote-archive-class-csv", kCsv, L"csv", data | YVM_OBJECT_CLASS,
                                           L','));
    Add(manager, new YVMTextSerializerImpl(L"yorel/vote-archive-class-txt", kText, L"txt", data | YVM_OBJECT_CLASS,
                                           L'\t'));
    Add(manager, new YVMTextSerializerImpl(L"yorel/vote-archive-class-sessions-csv", kCsv, L"csv",
                                           data | YVM_OBJECT_CLASS | YVM_OBJECT_LISTS_SESSIONS, L','));
    Add(manager, new YVMTextSerializerImpl(L"yorel/vote-archive-class-sessions-txt", kText, L"txt",
                                           data | YVM_OBJECT_CLASS | YVM_OBJECT_LISTS_SESSIONS, L'\t'));
    Add(manager, new YVMTextSerializerImpl(L"yorel/vote-archive-session-csv", kCsv, L"csv",
                                           data | YVM_OBJECT_SESSION, L','));
    Add(manager, new YVMTextSerializerImpl(L"yorel/vote-archive-session-txt", kText, L"txt",
                                           data | YVM_OBJECT_SESSION, L'\t'));
    // A report's type joins its subject with what it lists: a class with its sessions here, a
    // class with its students next.
    Add(manager, new YVMReportSerializerImpl(L"yorel/vote-report-class-sessions", L"Class Sessions Report", L"html",
                                             report | YVM_OBJECT_CLASS | YVM_OBJECT_LISTS_SESSIONS));
    Add(manager, new YVMReportSerializerImpl(L"yorel/vote-report-class-students", L"Class Students Report", L"html",
                                             report | YVM_OBJECT_CLASS | YVM_OBJECT_LISTS_STUDENTS));
    Add(manager, new YVMReportSerializerImpl(L"yorel/vote-report-student-sessions", L"Student Sessions Report",
                                             L"html", report | YVM_OBJECT_STUDENT | YVM_OBJECT_LISTS_SESSIONS));
    Add(manager, new YVMReportSerializerImpl(L"yorel/vote-report-student-classes", L"Student Classes Report",
                                             L"html", report | YVM_OBJECT_STUDENT | YVM_OBJECT_LISTS_CLASSES));
    Add(manager, new YVMReportSerializerImpl(L"yorel/vote-report-session", L"Session Report", L"html",
                                             report | YVM_OBJECT_SESSION | YVM_OBJECT_LISTS_STUDENTS));
}

// Drops the manager's references by name, so serializers that others added stay in place. The
// order does not matter, and a name that was never added is passed over. A type left out of this
// list would stay in the manager's map after the call.
void YVMRemoveSerializers(YVMSerializerManager* manager)
{
    for (const wchar_t* type :
         {YVM_ARCHIVE_TYPE, L"yorel/vote-archive-students-csv", L"yorel/vote-archive-students-txt",
          L"yorel/vote-report-class-sessions", L"yorel/vote-archive-class-csv", L"yorel/vote-archive-class-txt",
          L"yorel/vote-archive-class-sessions-csv", L"yorel/vote-archive-class-sessions-txt",
          L"yorel/vote-archive-session-csv", L"yorel/vote-archive-session-txt", L"yorel/vote-report-class-students",
          L"yorel/vote-report-session", L"yorel/vote-report-student-sessions", L"yorel/vote-report-student-classes"})
        manager->RemoveSerializer(type);
}
