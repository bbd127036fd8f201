// Any bytes as a control-panel package: the first byte chooses how the rest
// is used. Bit 0 clear: the rest is manifest.xml, zipped beside two picture
// entries; set: the rest is the package file itself. A package that reads
// is made into a panel that no manager follows, with its regions and fixed
// locations. Nothing may crash, leak or read out of bounds. Replayed over
// the seed corpus by every test run; `make fuzz` runs it with libFuzzer.
#include <memory>
#include <string>

#include "FileTestHelpers.h"
#include "FuzzCore.h"
#include "PackageFixtures.h"
#include "YCSHotzonesModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore& core = yorelfuzz::FuzzCore::Get("manifestfuzz");
    const uint8_t mode = size > 0 ? data[0] : 0;
    const std::string rest(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
    std::string path = core.Folder() + "/panel.zip";
    if ((mode & 1) == 0)
        capturetest::WritePackage(path, {{"manifest.xml", rest}, {"icon.png", "ICON"}, {"display.bmp", "BM"}});
    else
        path = core.WriteFile("panel.zip", rest.data(), rest.size());
    YDKPtr<YCSControlPanelParser> package;
    if (!YCSControlPanelParser::Open(yoreltest::Wide(path).c_str(), &package) || package.IsNull())
        return 0;
    YDKPtr<YCSControlPanelCoreImpl> panel;
    panel.Attach(new YCSControlPanelCoreImpl(std::make_shared<YCSControlPanelTable>(), package->GetSysName().c_str(),
                                             package->GetName().c_str(), package->GetStyle(),
                                             package->GetDisplayImage(), package->GetIconImage(), package->GetForm(),
                                             nullptr));
    for (const YCS_CONTROL_REGION_PARSER& region : package->GetRegions())
        panel->AddRegion(region.name.c_str(), region.shape);
    for (const YCS_CONTROL_PANEL_DEVICE_INFO& fixed : package->GetFixedLocations())
        panel->SetFixedLocation(fixed.productId, fixed.left, fixed.top, fixed.right, fixed.bottom);
    return 0;
}
