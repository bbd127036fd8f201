// Components, their builds and dependencies as read from descriptors, the
// choice of the build that fits this system, and dependency resolution.
// Objects are filled by the reader and only read afterwards, except the
// resolution state, which the manager changes under its list lock.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "YCMComponentManager.h"
#include "YDKCounted.h"
#include "YDKPtr.h"

class YCMComponentImpl;
typedef std::vector<YDKPtr<YCMComponentImpl>> YCMComponentVector;

// Refusal limits of the reader: a descriptor comes from an update site or
// from a file a user opens.
constexpr uint32_t YCM_MAX_DESCRIPTOR_BYTES = 1024 * 1024;
constexpr uint32_t YCM_MAX_NESTING = 16;
constexpr uint32_t YCM_MAX_IMPLEMENTATIONS = 64;
constexpr uint32_t YCM_MAX_CODE_BASES = 64;
constexpr uint32_t YCM_MAX_NESTED_COMPONENTS = 256;

// "a,b,c,d" stored as (a, b, d, c); missing numbers stay 0.
YCMVersion YCMStringToVersion(const wchar_t* text);
// 1, 0 or -1 on the first three stored words, unsigned.
int32_t YCMCompareVersions(const YCMVersion& first, const YCMVersion& second);

// The facts the build choice reads.
struct YCMPlatform
{
    uint32_t platformFlags;
    uint32_t is64Bit;
    YCMVersion osVersion;
};
// This system's facts, through the kit's bound system service.
YCMPlatform YCMCurrentPlatform();

// A component name is a file name in the installed folder.
bool YCMIsValidComponentName(const std::wstring& name);

class YCMDependencyImpl final : public YDKCounted<YCMDependency>
{
public:
    explicit YCMDependencyImpl(uint32_t action) : m_nAction(action) {}

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    uint32_t GetAction() override { return m_nAction; }
    YOSBOOL GetComponents(YOSList** out) override;

    void AddRequiredComponent(YCMComponentImpl* component);
    // Meets each requirement (a name in at least a version) with the first
    // listed component that fits; met requirements are consumed. Null meets
    // them all without components.
    bool Resolve(const YCMComponentVector* list);
    // Requirements still open, and what met the others (not counted: the
    // manager's list keeps them).
    const YCMComponentVector& Required() const { return m_required; }
    const std::vector<YCMComponentImpl*>& Resolved() const { return m_resolved; }

private:
    uint32_t m_nAction;
    std::vector<YCMComponentImpl*> m_resolved;
    YCMComponentVector m_required;
};

class YCMImplementationImpl final : public YDKCounted<YCMImplementation>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetOperatingSystems(YOSList** out) override;
    YOSBOOL GetOSVersions(const wchar_t* os, YOSList** out) override;
    YOSBOOL GetProcessors(YOSList** out) override;
    YOSBOOL GetLanguages(YOSList** out) override;
    YOSBOOL GetType(YOSString** out) override;
    YOSBOOL GetCodeBases(YOSList** out) override;
    YOSBOOL GetDependencies(YOSList** out) override;
    int32_t GetDiskSize() override { return m_nDiskSize; }
    int32_t GetMemorySize() override { return m_nMemorySize; }

    // The processor and operating-system tests of the build choice.
    bool Fits(const YCMPlatform& platform) const;
    const std::vector<YDKPtr<YCMDependencyImpl>>& Dependencies() const { return m_dependencies; }
    const std::vector<std::wstring>& CodeBases() const { return m_codeBases; }
    const std::wstring& Type() const { return m_type; }

private:
    friend class YCMDescriptorReader;

    std::vector<std::wstring> m_operatingSystems;
    // Version texts of "WinNT", "Win9X", "MacOSX" and "Linux".
    std::vector<std::wstring> m_osVersions[4];
    std::vector<std::wstring> m_processors;
    std::vector<std::wstring> m_languages;
    std::wstring m_type;
    std::vector<std::wstring> m_codeBases;
    std::vector<YDKPtr<YCMDependencyImpl>> m_dependencies;
    int32_t m_nDiskSize = 0;
    int32_t m_nMemorySize = 0;
};

class YCMComponentImpl final : public YDKCounted<YCMComponent>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetFileName(YOSString** out) override;
    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL GetTitle(YOSString** out) override;
    YOSBOOL GetAbstract(YOSString** out) override;
    YOSBOOL GetWebPage(YOSString** out) override;
    YCMVersion GetVersion() override { return m_version; }
    YOSBOOL GetPackageInfo(const wchar_t* key, YOSString** out) override;
    YOSBOOL GetLicense(YOSString** out) override;
    uint32_t GetStatus() override { return m_nStatus; }
    YOSBOOL GetImplementation(YCMImplementation** out) override;
    YOSBOOL GetImplementations(YOSList** out) override;
    YOSBOOL HasImplementation() override { return m_pChosen != nullptr; }

    // Status from the known components of the same name and lower version.
    void ComputeStatus(const YCMComponentVector* known, uint32_t defaultStatus);
    // Chooses the first build that fits (done for this system when read).
    void ChooseImplementation(const YCMPlatform& platform);
    bool ResolveDependencies(const YCMComponentVector& list);

    const std::wstring& Name() const { return m_name; }
    const std::wstring& FileName() const { return m_fileName; }
    const std::wstring& Title() const { return m_title; }
    const YCMVersion& Version() const { return m_version; }
    const YCMVersion& FormatVersion() const { return m_formatVersion; }
    YCMImplementationImpl* Chosen() const { return m_pChosen; }
    const std::vector<YDKPtr<YCMImplementationImpl>>& Implementations() const { return m_implementations; }
    void SetStatus(uint32_t status) { m_nStatus = status; }

private:
    friend class YCMDescriptorReader;

    std::wstring m_fileName;
    std::wstring m_name;
    std::wstring m_title;
    std::wstring m_abstract;
    YCMVersion m_version = {};
    YCMVersion m_formatVersion = {};
    std::map<std::wstring, std::wstring> m_packageInfo;
    std::wstring m_license;
    uint32_t m_nStatus = 0;
    std::wstring m_webPage;
    std::vector<YDKPtr<YCMImplementationImpl>> m_implementations;
    YCMImplementationImpl* m_pChosen = nullptr;
    bool m_bResolved = false;
};

// Reads a descriptor file into a new component (one reference), or null
// with the error logged. `known` decides the status (null: the default).
YCMComponentImpl* ParseYCDFile(const wchar_t* path, const YCMComponentVector* known, uint32_t defaultStatus);

// True when the chosen build has a dependency of action 2.
bool YCMIsComponentGroup(YCMComponent* component);

// A new core list holding the components, in order.
YOSBOOL YCMMakeList(const std::vector<YCMComponentImpl*>& components, YOSList** out);
