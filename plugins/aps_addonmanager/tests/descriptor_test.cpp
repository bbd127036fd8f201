// Descriptors read into components: fields, the version rule, the status
// rule, the refusal limits, the build chosen for this system, dependency
// resolution and the installation set.
#include <string>
#include <vector>

#include "ComponentTestSupport.h"

namespace
{
using cmtest::ComponentTest;

// A refused descriptor comes back as a null holder, which the tests check with IsNull. `known` is
// the list the status rule looks in; without one the component keeps `status`.
YDKPtr<YCMComponentImpl> Parse(const std::string& path, const YCMComponentVector* known = nullptr,
                               uint32_t status = YCM_STATUS_NEW)
{
    YDKPtr<YCMComponentImpl> component;
    component.Attach(ParseYCDFile(Wide(path).c_str(), known, status));
    return component;
}

// A null string gets its own text, so a missing value never passes for an empty one and a failed
// comparison shows which of the two it was.
std::wstring Text(YOSString* string)
{
    return string != nullptr ? std::wstring(string->GetBuffer()) : std::wstring(L"<null>");
}

// The parser takes a path and not a text, so descriptors composed in a test are first written
// below the test's own folder.
class DescriptorTest : public ComponentTest
{
protected:
    // The counter rises before it is used, so the first file is text1.ycd and no two descriptors
    // of a test share a path.
    YDKPtr<YCMComponentImpl> ParseText(const std::string& text, const YCMComponentVector* known = nullptr,
                                       uint32_t status = YCM_STATUS_NEW)
    {
        const std::string path = Dir() + "/text" + std::to_string(++m_nFiles) + ".ycd";
        WriteDescriptor(path, text);
        return Parse(path, known, status);
    }
    // Parsed without a known list, so the component has exactly the status passed in, whatever
    // other components the test has made.
    YDKPtr<YCMComponentImpl> Component(const std::string& name, const std::string& version, uint32_t status,
                                       const std::string& implementation = std::string())
    {
        return ParseText(Descriptor(name, version, implementation), nullptr, status);
    }

private:
    int m_nFiles = 0;
};

TEST_F(DescriptorTest, FieldsOfADescriptorAreReadByTheirRules)
{
    YDKPtr<YCMComponentImpl> basic = Parse(Fixture("basic.ycd"));
    ASSERT_FALSE(basic.IsNull());
    YDKPtr<YOSString> text;
    basic->GetName(&text);
    EXPECT_EQ(L"Basic", Text(text));
    basic->GetTitle(&text);
    EXPECT_EQ(L"Hello", Text(text));
    // Plain text instead of a CDATA section gives nothing.
    basic->GetAbstract(&text);
    EXPECT_EQ(L"", Text(text));
    basic->GetWebPage(&text);
    EXPECT_EQ(L"http://example.invalid/basic", Text(text));
    basic->GetLicense(&text);
    EXPECT_EQ(L"license/basic.txt", Text(text));
    basic->GetFileName(&text);
    EXPECT_EQ(Wide(Fixture("basic.ycd")), Text(text));
    // A repeated key keeps the last value; an entry without VALUE is skipped.
    EXPECT_TRUE(basic->GetPackageInfo(L"COPYYCD", &text));
    EXPECT_EQ(L"TRUE", Text(text));
    // `text` still holds "TRUE" from the lookup before, so the null below shows that a failed
    // lookup leaves no stale value behind.
    EXPECT_FALSE(basic->GetPackageInfo(L"NOVALUE", &text));
    EXPECT_TRUE(text.IsNull());
    EXPECT_EQ(2u, basic->FormatVersion().major);

    YDKPtr<YCMImplementation> implementation;
    ASSERT_TRUE(basic->GetImplementation(&implementation));
    EXPECT_EQ(12, implementation->GetDiskSize());
    EXPECT_EQ(0, implementation->GetMemorySize());
    YDKPtr<YOSList> list;
    implementation->GetCodeBases(&list);
    EXPECT_EQ(2u, list->GetCount());
    implementation->GetOSVersions(L"Linux", &list);
    EXPECT_EQ(1u, list->GetCount());
    // An operating system the build doesn't name gives an empty list and not a null one; the count
    // is read from it directly.
    implementation->GetOSVersions(L"BeOS", &list);
    EXPECT_EQ(0u, list->GetCount());
    implementation->GetDependencies(&list);
    ASSERT_EQ(1u, list->GetCount());
    YOSInterface* head = nullptr;
    list->GetHead(&head);
    EXPECT_EQ(YCM_ACTION_INSTALL, static_cast<YCMDependency*>(head)->GetAction());

    YDKPtr<YCMComponentImpl> plain = Parse(Fixture("plain_title.ycd"));
    ASSERT_FALSE(plain.IsNull());
    plain->GetTitle(&text);
    EXPECT_EQ(L"", Text(text));
    EXPECT_FALSE(plain->GetPackageInfo(L"COPYYCD", &text));
    // Without any build the component is still valid, and its list of builds exists but is empty.
    EXPECT_FALSE(plain->HasImplementation());
    plain->GetImplementations(&list);
    EXPECT_TRUE(list->IsEmpty());

    yoreltest::ExpectInterfaceContract(static_cast<YCMComponent*>(basic.Get()), {IID_YCMComponent});
    yoreltest::ExpectInterfaceContract(implementation, {IID_YCMImplementation});
    yoreltest::ExpectInterfaceContract(static_cast<YCMDependency*>(head), {IID_YCMDependency});
}

TEST_F(DescriptorTest, VersionsAreStoredCrosswiseAndCompareOnTheirFirstThreeWords)
{
    // The third and fourth numbers change places: "1,2,3,4" is stored with build 4 and release 3.
    // Version tests further down depend on this, because the release word takes no part in
    // comparisons.
    const YCMVersion stored = YCMStringToVersion(L"1,2,3,4");
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 4, 3}),
              (std::vector<uint32_t>{stored.major, stored.minor, stored.build, stored.release}));
    struct Case
    {
        const wchar_t* first;
        const wchar_t* second;
        // Exactly -1, 0 or 1, for the first version being lower, equal or higher.
        int32_t order;
    };
    // "1,2,3,4" equals "1,2,9,4" because the 3 and the 9 land in the release word, while "1,2,0,5"
    // wins over "1,2,9,4" on build 5 against 4. Numbers left out count as 0. "-1" ranks above 99,
    // so it is taken as a large unsigned value. In "2,x,5" the x counts as 0 and the 5 isn't
    // compared.
    const Case cases[] = {
        {L"1,2,3,4", L"1,2,9,4", 0},
        {L"1,2,0,5", L"1,2,9,4", 1},
        {L"3", L"3,0,0,0", 0},
        {L"1,4", L"1,5", -1},
        {L"-1", L"99", 1},
        {L"2,x,5", L"2", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.order, YCMCompareVersions(YCMStringToVersion(c.first), YCMStringToVersion(c.second)))
            << c.first << " vs " << c.second;
}

TEST_F(DescriptorTest, RefusedDescriptorsGiveNoComponentAndLogTheirPath)
{
    struct Case
    {
        std::string file;
        const wchar_t* line;
    };
    // A file that can't be opened is logged with a different line from one that opens but
    // describes no acceptable component, so each case names the line it expects.
    const Case cases[] = {
        {"no_version.ycd", L"Error creating component from file: "},
        {"parent_name.ycd", L"Error creating component from file: "},
        {"hidden_name.ycd", L"Error creating component from file: "},
        {"not_softpkg.ycd", L"Error creating component from file: "},
        {"missing.ycd", L"Unable to open YCD file: "},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so the count of one below belongs to this file alone and also
        // catches a message logged twice.
        m_log.Clear();
        EXPECT_TRUE(Parse(Fixture(c.file)).IsNull()) << c.file;
        EXPECT_EQ(1u, m_log.Count(std::wstring(c.line) + Wide(Fixture(c.file)))) << c.file;
    }
}

TEST_F(DescriptorTest, NestingSizeAndCountLimitsRefuseTheWholeDescriptor)
{
    // Builds a chain of packages, each the dependency of the one around it. The count includes the
    // outermost L1, whose end tag is added last. A level adds three elements, so 16 levels make 1
    // + 15 * 3 = 46 nested elements.
    auto nested = [](int levels) {
        std::string text = "<SOFTPKG NAME=\"L1\" VERSION=\"1\">";
        for (int level = 2; level <= levels; ++level)
            text += "<IMPLEMENTATION><DEPENDENCY><SOFTPKG NAME=\"L" + std::to_string(level) + "\" VERSION=\"1\">";
        for (int level = 2; level <= levels; ++level)
            text += "</SOFTPKG></DEPENDENCY></IMPLEMENTATION>";
        return text + "</SOFTPKG>";
    };
    auto repeated = [](const std::string& element, int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += element;
        return text;
    };
    // The limits are tested on both sides where it matters: 16 levels are read, and 17 refuse the
    // whole descriptor instead of cutting off the innermost package.
    EXPECT_FALSE(ParseText(nested(16)).IsNull());
    EXPECT_TRUE(ParseText(nested(17)).IsNull());
    // Just above 2 MiB of comment.
    EXPECT_TRUE(ParseText("<SOFTPKG NAME=\"Big\" VERSION=\"1\"><!--" + std::string(2 * 1024 * 1024, 'x') +
                          "--></SOFTPKG>")
                    .IsNull());
    // 64 builds are the most a descriptor may have. The 65th below makes the parse fail as a
    // whole; the surplus isn't silently dropped.
    EXPECT_FALSE(ParseText("<SOFTPKG NAME=\"Many\" VERSION=\"1\">" + repeated("<IMPLEMENTATION/>", 64) + "</SOFTPKG>")
                     .IsNull());
    EXPECT_TRUE(ParseText("<SOFTPKG NAME=\"Many\" VERSION=\"1\">" + repeated("<IMPLEMENTATION/>", 65) + "</SOFTPKG>")
                    .IsNull());
    EXPECT_TRUE(ParseText("<SOFTPKG NAME=\"Bases\" VERSION=\"1\"><IMPLEMENTATION>" +
                          repeated("<CODEBASE HREF=\"h\"/>", 65) + "</IMPLEMENTATION></SOFTPKG>")
                    .IsNull());
    // Many packages may stand in one DEPENDENCY element, and it is they that are counted: 256 are
    // accepted and 257 refused, although both texts have a single DEPENDENCY.
    const std::string requirement = "<SOFTPKG NAME=\"R\" VERSION=\"1\"/>";
    EXPECT_FALSE(ParseText("<SOFTPKG NAME=\"Deps\" VERSION=\"1\"><IMPLEMENTATION><DEPENDENCY>" +
                           repeated(requirement, 256) + "</DEPENDENCY></IMPLEMENTATION></SOFTPKG>")
                     .IsNull());
    EXPECT_TRUE(ParseText("<SOFTPKG NAME=\"Deps\" VERSION=\"1\"><IMPLEMENTATION><DEPENDENCY>" +
                          repeated(requirement, 257) + "</DEPENDENCY></IMPLEMENTATION></SOFTPKG>")
                    .IsNull());
}

TEST_F(DescriptorTest, StatusFollowsTheKnownComponentsOfTheName)
{
    struct Case
    {
        std::string knownVersion;
        uint32_t knownStatus;
        std::string version;
        // What the caller asks for, used when no known component decides the status.
        uint32_t defaultStatus;
        uint32_t status;
    };
    // A higher version with the same major follows the known component: UPDATE if that is
    // installed or itself an update, NEW if it is only offered, even against a default of
    // INSTALLED. From 1,0 to 1,5 is thus an update, while 2,0 changes the major and stays NEW. An
    // equal or lower version, such as 0,9 against 1,0, leaves the default.
    const Case cases[] = {
        {"1,0", YCM_STATUS_INSTALLED, "1,5", YCM_STATUS_NEW, YCM_STATUS_UPDATE},
        {"1,0", YCM_STATUS_INSTALLED, "2,0", YCM_STATUS_NEW, YCM_STATUS_NEW},
        {"1,0", YCM_STATUS_UPDATE, "1,5", YCM_STATUS_NEW, YCM_STATUS_UPDATE},
        {"1,0", YCM_STATUS_NEW, "1,5", YCM_STATUS_INSTALLED, YCM_STATUS_NEW},
        {"1,0", YCM_STATUS_INSTALLED, "1,0", YCM_STATUS_NEW, YCM_STATUS_NEW},
        {"1,0", YCM_STATUS_INSTALLED, "0,9", YCM_STATUS_INSTALLED, YCM_STATUS_INSTALLED},
    };
    for (const Case& c : cases)
    {
        YCMComponentVector known = {Component("X", c.knownVersion, c.knownStatus)};
        YDKPtr<YCMComponentImpl> component = ParseText(Descriptor("X", c.version), &known, c.defaultStatus);
        ASSERT_FALSE(component.IsNull());
        EXPECT_EQ(c.status, component->GetStatus()) << c.knownVersion << " " << c.knownStatus << " " << c.version;
    }
    // Without a known list, or with other names only, the default holds.
    YCMComponentVector others = {Component("Y", "0,1", YCM_STATUS_INSTALLED)};
    EXPECT_EQ(YCM_STATUS_INSTALLED, ParseText(Descriptor("X", "1,0"), nullptr, YCM_STATUS_INSTALLED)->GetStatus());
    // The known Y 0,1 is installed and lower, but its name differs, so it has no influence on X.
    EXPECT_EQ(YCM_STATUS_NEW, ParseText(Descriptor("X", "1,0"), &others, YCM_STATUS_NEW)->GetStatus());
}

TEST_F(DescriptorTest, TheFirstBuildThatFitsThisSystemIsChosen)
{
    const YCMPlatform linux64 = {0x200000, 1, {5, 15, 0, 0}};
    // Just below the 2,6 that the linux26 entry asks for, to show that the system's version is a
    // lower bound that must be reached.
    const YCMPlatform oldLinux = {0x200000, 1, {2, 5, 9, 9}};
    const YCMPlatform mac = {0x100000, 1, {12, 0, 0, 0}};
    // The type serves only as a label here, by which a case tells which of its builds was chosen.
    auto build = [](const std::string& entries, const std::string& type) {
        return "<IMPLEMENTATION>" + entries + "<IMPLTYPE VALUE=\"" + type + "\"/></IMPLEMENTATION>";
    };
    const std::string linux26 = "<OS VALUE=\"Linux\"><OSVERSION VALUE=\"2,6,0,0\"/></OS>";
    struct Case
    {
        std::string builds;
        YCMPlatform platform;
        std::wstring chosen; // type of the chosen build, empty for none
    };
    // A build without a PROCESSOR entry fits every processor, so "any" is taken after "x86" is
    // passed over. Of two fitting builds the first wins. An OS entry without an OSVERSION fits
    // nothing. The "third" build asks for 2,6,7,0 and still fits a 2,6,0,0 system, because the 7
    // is stored in the release word, which isn't compared.
    const Case cases[] = {
        {build(linux26 + "<PROCESSOR VALUE=\"x86\"/>", "x86") + build(linux26, "any"), linux64, L"any"},
        {build(linux26 + "<PROCESSOR VALUE=\"x64\"/>", "x64"), linux64, L"x64"},
        {build(linux26 + "<PROCESSOR VALUE=\"arm\"/>", "arm"), linux64, L""},
        {build(linux26, "first") + build(linux26, "second"), linux64, L"first"},
        {build("<OS VALUE=\"Linux\"/>", "noversion"), linux64, L""},
        {build(linux26, "old"), oldLinux, L""},
        {build(linux26, "mac"), mac, L""},
        {build("<OS VALUE=\"Linux\"><OSVERSION VALUE=\"2,6,7,0\"/></OS>", "third"), {0x200000, 1, {2, 6, 0, 0}},
         L"third"},
        {build("<OS VALUE=\"BeOS\"><OSVERSION VALUE=\"0\"/></OS>", "beos"), linux64, L""},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YCMComponentImpl> component =
            ParseText("<SOFTPKG NAME=\"P\" VERSION=\"1\">" + c.builds + "</SOFTPKG>");
        ASSERT_FALSE(component.IsNull());
        // Parsing alone already gives a choice for the machine running the test, as the local
        // component below shows. This call must replace it, and clear it when nothing fits: the
        // "old" build may suit this machine but not oldLinux.
        component->ChooseImplementation(c.platform);
        std::wstring chosen;
        // No choice is a null pointer; the empty text then stands for it in the comparison.
        if (component->Chosen() != nullptr)
            chosen = component->Chosen()->Type();
        EXPECT_EQ(c.chosen, chosen) << c.builds;
    }
    // On this machine's own facts a 64-bit system skips an "x86"-only build.
    const YCMPlatform here = YCMCurrentPlatform();
    EXPECT_EQ(0x200000u, here.platformFlags);
    // Version 0 is reached by any system, so only the processor entry decides between these two
    // builds.
    YDKPtr<YCMComponentImpl> local = ParseText(
        "<SOFTPKG NAME=\"Here\" VERSION=\"1\">" +
        build("<OS VALUE=\"Linux\"><OSVERSION VALUE=\"0\"/></OS><PROCESSOR VALUE=\"x86\"/>", "x86") +
        build("<OS VALUE=\"Linux\"><OSVERSION VALUE=\"0\"/></OS>", "any") + "</SOFTPKG>");
    ASSERT_TRUE(local->HasImplementation());
    // The expectation follows the machine, so the test holds on 32-bit systems too, where the x86
    // build comes first and fits.
    EXPECT_EQ(here.is64Bit ? L"any" : L"x86", local->Chosen()->Type());
}

TEST_F(DescriptorTest, DependenciesResolveAgainstAListAndAreConsumed)
{
    const std::string needsB = "<DEPENDENCY ACTION=\"INSTALL\"><SOFTPKG NAME=\"B\" VERSION=\"1,5\"/></DEPENDENCY>";
    struct Case
    {
        std::string listedVersion;
        bool resolves;
    };
    // The version asked for is a minimum: 1,5 and 2,0 both meet it and 1,4 doesn't. Unlike the
    // update rule, a change of major is no obstacle here.
    for (const Case& c : {Case{"1,5", true}, Case{"2,0", true}, Case{"1,4", false}})
    {
        // Made anew for each case, because resolving changes the component: a requirement that is
        // met is taken out of its dependency.
        YDKPtr<YCMComponentImpl> a = Component("A", "1", YCM_STATUS_NEW, needsB);
        YCMComponentVector list = {Component("B", c.listedVersion, YCM_STATUS_NEW)};
        EXPECT_EQ(c.resolves, a->ResolveDependencies(list)) << c.listedVersion;
        // A plain pointer into the component's chosen build; `a` has to outlive it.
        YCMDependencyImpl* dependency = a->Chosen()->Dependencies()[0].Get();
        // A requirement met moves from Required() to the list of GetComponents(), so the counts go
        // from 1 and 0 to 0 and 1. One not met stays where it was.
        EXPECT_EQ(c.resolves ? 0u : 1u, dependency->Required().size());
        YDKPtr<YOSList> met;
        dependency->GetComponents(&met);
        EXPECT_EQ(c.resolves ? 1u : 0u, met->GetCount());
    }
    YDKPtr<YCMComponentImpl> unknown = Component(
        "A", "1", YCM_STATUS_NEW, "<DEPENDENCY><SOFTPKG NAME=\"Nobody\" VERSION=\"1\"/></DEPENDENCY>");
    // The list isn't empty and its B is of a high version, so only the unknown name can make this
    // fail.
    YCMComponentVector list = {Component("B", "9", YCM_STATUS_NEW)};
    EXPECT_FALSE(unknown->ResolveDependencies(list));

    // An installed group does not pull its members; an offered one does.
    YDKPtr<YCMComponentImpl> installedGroup = Parse(Fixture("group.ycd"), nullptr, YCM_STATUS_INSTALLED);
    // The list is empty, so success means that the members weren't looked for at all; the same
    // fixture offered as NEW fails on the same list.
    EXPECT_TRUE(installedGroup->ResolveDependencies(YCMComponentVector()));
    YDKPtr<YCMComponentImpl> offeredGroup = Parse(Fixture("group.ycd"), nullptr, YCM_STATUS_NEW);
    EXPECT_FALSE(offeredGroup->ResolveDependencies(YCMComponentVector()));

    EXPECT_TRUE(YCMIsComponentGroup(installedGroup));
    // An ordinary INSTALL dependency doesn't make a group, nor does a component without any build,
    // and a null component is answered with false.
    EXPECT_FALSE(YCMIsComponentGroup(Component("A", "1", YCM_STATUS_NEW, needsB)));
    EXPECT_FALSE(YCMIsComponentGroup(Parse(Fixture("plain_title.ycd"))));
    EXPECT_FALSE(YCMIsComponentGroup(nullptr));
}

TEST_F(DescriptorTest, TheInstallationSetListsComponentsBeforeTheirDependencies)
{
    auto needs = [](const std::string& name) {
        return "<DEPENDENCY ACTION=\"INSTALL\"><SOFTPKG NAME=\"" + name + "\" VERSION=\"1\"/></DEPENDENCY>";
    };
    const std::string offered = UpdatesDir();
    // These two must be in place before the manager is made, so that it knows them as installed.
    // The offered descriptors are written afterwards and reach it only through CreateComponents.
    WriteDescriptor(InstalledDir() + "/C.ycd", Descriptor("C", "1"));
    WriteDescriptor(InstalledDir() + "/D.ycd", Descriptor("D", "1"));
    YDKPtr<cmtest::CountingManager> manager = NewManager(true, true);
    WriteDescriptor(offered + "/A.ycd", Descriptor("A", "1", needs("B") + needs("C")));
    WriteDescriptor(offered + "/B.ycd", Descriptor("B", "1", needs("A") + needs("D")));
    WriteDescriptor(offered + "/D.ycd", Descriptor("D", "2"));
    ASSERT_TRUE(manager->CreateComponents(Wide(offered), YCM_STATUS_NEW));

    YDKPtr<YOSList> all;
    // Both states are asked for, because an offer beside an installed component may count as
    // either; D 2 over D 1 changes the major and so is NEW by the status rule.
    manager->GetComponents(YCM_STATUS_NEW | YCM_STATUS_UPDATE, &all);
    ASSERT_EQ(3u, all->GetCount()) << testing::PrintToString(Describe(all));
    // Both are parsed apart from the manager and given no dependencies, so B and D can enter the
    // set only through the manager's own A, found by name.
    YDKPtr<YCMComponentImpl> a = Component("A", "1", YCM_STATUS_NEW);
    YDKPtr<YCMComponentImpl> c = Component("C", "1", YCM_STATUS_NEW);
    YCMComponentVector set;
    // A pulls B, B pulls A back (the cycle ends) and the newer D; C is installed.
    EXPECT_TRUE(manager->CollectInstallSet({a.Get(), c.Get()}, set));
    std::vector<std::wstring> names;
    for (const YDKPtr<YCMComponentImpl>& component : set)
        names.push_back(component->Name() + L" " + std::to_wstring(component->Version().major));
    // A comes first because it was asked for, then B, which it needs, then D, which B needs. B
    // would be content with D 1, but the offered D 2 is taken. C is left out although it was asked
    // for.
    EXPECT_EQ((std::vector<std::wstring>{L"A 1", L"B 1", L"D 2"}), names);
}
} // namespace
