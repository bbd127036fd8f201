// The two jobs of the worker thread: the update check, and the download,
// verification and staged installation of chosen components.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "YCMComponentManagerImpl.h"
#include "YCMPackageSecurity.h"
#include "YCMPackageUnpacker.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YNSNetworkIO.h"

namespace
{
namespace fs = std::filesystem;

constexpr uint32_t kCopyBlock = 8192;
// OnEvent needs a change larger than this. Fetch starts the count at -1, so 99999 gives a
// difference of exactly 100000 and is dropped, while 100000 gives 100001 and is posted.
constexpr double kProgressStep = 100000.0;
constexpr std::chrono::milliseconds kPoll(100);

std::string Narrow(const std::wstring& text)
{
    return YDKToUTF8(text.c_str());
}

std::wstring Widen(const std::string& text)
{
    return YDKFromUTF8(text.c_str());
}

// Copies by buffer and length, and turns a null string into an empty one, so callers need no null
// test of their own.
std::wstring JobText(YOSString* string)
{
    return string != nullptr ? std::wstring(string->GetBuffer(), string->GetLength()) : std::wstring();
}

// A null component or a missing key reads as an empty string, so callers cannot tell absent from
// empty. CopyDescriptors builds on that: it copies unless the value is exactly FALSE.
std::wstring PackageInfo(YCMComponent* component, const wchar_t* key)
{
    YDKPtr<YOSString> value;
    if (component == nullptr || !component->GetPackageInfo(key, &value))
        return std::wstring();
    return JobText(value);
}

// lstat looks at the link itself, so a symbolic link is refused even when it points to a regular
// file.
bool IsRegularFile(const std::string& path)
{
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Every failure ends in a null pointer, also when the stream was created but could not be opened,
// so callers only have to test IsNull.
YDKPtr<YOSIO> OpenStream(const std::wstring& path, uint32_t mode)
{
    YDKPtr<YOSIO> io;
    if (g_oIOFactory.IsNull() || !g_oIOFactory->CreateFileIO(&io) || !io->Open(path.c_str(), mode))
        io.Release();
    return io;
}

const wchar_t* PlatformWord()
{
    // Only bits 20 to 27 choose the folder: flags of 0x100123 mask to 0x100000 and give "mac/". A
    // null system counts as 0 and shares the first case; a value outside the three cases adds no
    // folder to the address.
    switch ((g_oSystem.IsNull() ? 0u : g_oSystem->GetPlatformFlags()) & 0xFF00000u)
    {
    case 0:
        return L"win/";
    case 0x100000:
        return L"mac/";
    case 0x200000:
        return L"linux/";
    default:
        return L"";
    }
}
} // namespace

const wchar_t* YCMComponentManagerImpl::LookupString(const wchar_t* key)
{
    return YDKGetModuleString(key);
}

void YCMComponentManagerImpl::RestartSystem(uint32_t flags)
{
    if (!g_oSystem.IsNull())
        g_oSystem->Shutdown(flags);
}

// ---- transfers

void YCMComponentManagerImpl::OnEvent(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    // The size is tested before the cast below, because a shorter record would be read past its
    // end. Type, group and code then single out the progress event.
    if (record == nullptr || record->size < sizeof(YNS_NETWORK_CLIENT_PROGRESS_RECORD) ||
        YOSEventTypeNumber(record->id) != m_nNetworkEventType || YOSEventGroup(record->id) != 0 ||
        YOSEventCode(record->id) != YNS_NETWORK_CLIENT_PROGRESS)
        return;
    const double downloaded = reinterpret_cast<const YNS_NETWORK_CLIENT_PROGRESS_RECORD*>(record)->downloaded;
    // The cancel test further down is reached only by events that pass this step, so a cancel may
    // wait here for a while; the polling loop in Fetch covers the time between.
    if (std::trunc(std::fabs(downloaded - m_lastProgress.load())) <= kProgressStep)
        return;
    m_lastProgress = downloaded;
    // The count goes through a 64-bit integer because converting a double straight to a 32-bit
    // type is undefined once it is out of range.
    PostProgress(static_cast<uint32_t>(static_cast<int64_t>(downloaded)), m_pCurrent.load());
    YNSNetworkResponse* response = YNSEventResponse(record);
    if (m_bCancel && response != nullptr)
        response->Cancel();
}

// Runs one GET into `output` and returns true only for status 200, so a body written for any other
// status still counts as a failure. A null `current` marks the transfers of the update check: they
// post no progress and do not react to m_bCancel. A `timeout` of 0 means no limit.
bool YCMComponentManagerImpl::Fetch(const std::wstring& url, YOSIO* output, uint32_t timeout, YCMComponent* current)
{
    YDKPtr<YNSNetworkClient> client;
    if (m_networkFactory.IsNull() || !m_networkFactory->CreateClient(url.c_str(), &client) || client.IsNull())
        return false;
    // Forgets the count of the previous transfer, so that the step test in OnEvent starts afresh.
    m_lastProgress = -1.0;
    const bool listening = current != nullptr && !m_progressListener.IsNull();
    if (listening)
        client->AddListener(m_progressListener);
    YDKPtr<YNSNetworkResponse> response;
    // Stays 0 when Get fails or gives no response, which the comparison at the end turns into
    // false.
    int32_t status = 0;
    if (client->Get(nullptr, output, &response) && !response.IsNull())
    {
        const auto start = std::chrono::steady_clock::now();
        // Short waits, so that a cancel or the site's time limit ends even
        // a transfer that has stopped moving.
        while (!response->GetStatus(&status, static_cast<uint32_t>(kPoll.count())))
        {
            // With a timeout of 5000 the loop gives up at the first poll that finds 5000 ms or
            // more gone, so the limit is overrun by about one poll interval at most. The steady
            // clock keeps changes of the system time out of this.
            const bool late =
                timeout != 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeout);
            if (late || (current != nullptr && m_bCancel))
            {
                response->Cancel();
                response->GetStatus(&status, 0);
                // The transfer may have completed just before the cancel and reported 200, so the
                // status is overwritten to make an abandoned transfer fail in any case.
                status = 0;
                break;
            }
        }
    }
    // Uses the same flag as AddListener, so the listener is removed exactly when it was added,
    // whether the transfer succeeded, failed or was cancelled.
    if (listening)
        client->RemoveListener(m_progressListener);
    return status == 200;
}

// ---- update check

bool YCMComponentManagerImpl::OpenComponentsArchive(YDKPtr<YOSIO>& io)
{
    const wchar_t* file = LookupString(L"STR_YCM_COMPONENTS_FILE");
    std::wstring name;
    // The slash makes the plain file name look like the path of an address, so it passes through
    // the same name extraction as the code bases in DownloadPackage.
    if (file == nullptr || !YCMDownloadName(std::wstring(L"/") + file, &name))
        return false;
    io = OpenStream(Join(m_packagesFolder, name.c_str()), YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE);
    return !io.IsNull();
}

// Tries up to three sites in order and stops at the first whose archive downloads and verifies. On
// success that archive is left in m_packagesFolder for RunUpdateCheck to unpack.
bool YCMComponentManagerImpl::CheckUpdateSites()
{
    YCMPublisherKeys keys;
    // Loaded before any transfer: without keys nothing could be verified, so the loop does not run
    // and no site is contacted.
    const bool haveKeys = keys.Load(Narrow(Join(m_installedFolder, YCM_PUBLISHER_KEYS)));
    if (!haveKeys)
        YDK_LOG(YOS_LOG_ERROR, this, L"No publisher key");
    const wchar_t* file = LookupString(L"STR_YCM_COMPONENTS_FILE");
    bool found = false;
    for (int n = 1; n <= 3 && haveKeys && file != nullptr && !found; ++n)
    {
        const std::wstring key = L"STR_YCM_UPDATE_SITE_" + std::to_wstring(n);
        const wchar_t* site = LookupString(key.c_str());
        if (site == nullptr)
            continue;
        // The parts are joined without a separator, so the site string has to end in its own
        // slash; PlatformWord brings the slash after the folder.
        const std::wstring url = std::wstring(site) + PlatformWord() + file;
        if (!YCMIsWebAddress(url))
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Update site %d is not a web address", n);
            continue;
        }
        YDKPtr<YOSIO> archive;
        if (!OpenComponentsArchive(archive))
            continue;
        YDKPtr<YOSString> archiveName;
        archive->GetName(&archiveName);
        const std::wstring archivePath = JobText(archiveName);
        const std::wstring signaturePath = archivePath + Widen(YCM_SIGNATURE_SUFFIX);
        bool ok = Fetch(url, archive, m_nSiteTimeout, nullptr);
        // YCMVerifyFile works on the path and not on this stream, so the archive has to be closed
        // before the check.
        archive->Close();
        if (ok)
        {
            YDKPtr<YOSIO> signature = OpenStream(signaturePath, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE);
            ok = !signature.IsNull() && Fetch(url + Widen(YCM_SIGNATURE_SUFFIX), signature, m_nSiteTimeout, nullptr);
            if (!signature.IsNull())
                signature->Close();
            // The last argument is empty because the archive, unlike a package, has no component
            // descriptor that could supply a SHA256 value.
            ok = ok && YCMVerifyFile(keys, Narrow(archivePath), Narrow(signaturePath), std::wstring());
            if (!ok)
                YDK_LOG(YOS_LOG_ERROR, this, L"The components archive of update site %d is not signed", n);
        }
        std::error_code ignored;
        // The signature goes on success as well as on failure; a file that is already missing is
        // no error here.
        fs::remove(Narrow(signaturePath), ignored);
        if (!ok)
        {
            // Nothing of a refused archive stays.
            YDKPtr<YOSIO> emptied;
            OpenComponentsArchive(emptied);
            if (!emptied.IsNull())
                emptied->Close();
            continue;
        }
        found = true;
    }
    if (!found)
        PostStatus(YCM_STATUS_NO_SITE);
    return found;
}

// Unpacks the components archive into m_updatesFolder, letting through only what the filter
// accepts. The entries left out are counted and logged but do not make the call fail.
bool YCMComponentManagerImpl::UnpackComponentsArchive(const std::wstring& zipPath)
{
    YCMUnpackLimits limits;
    limits.freeBytes = YCMFreeBytes(Narrow(m_updatesFolder));
    size_t skipped = 0;
    std::string error;
    const YCMEntryFilter offered = [](const std::string& name) {
        // The length test asks for at least one character before the suffix: "a.ycd" passes,
        // ".ycd" does not. Together with the slash test below, "sub/a.ycd" is ignored too, so
        // accepted entries land directly in the folder.
        const bool descriptor = name.size() > 4 && name.compare(name.size() - 4, 4, ".ycd") == 0;
        return name.find('/') == std::string::npos && (descriptor || name == "license.zip");
    };
    const bool ok =
        YCMUnpackPackage(Narrow(zipPath), Narrow(m_updatesFolder), limits, nullptr, &error, nullptr, offered, &skipped);
    if (skipped != 0)
        YDK_LOG(YOS_LOG_STATUS, this, L"Ignored %u entries of the components archive", static_cast<uint32_t>(skipped));
    if (!ok)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Cannot unpack the components archive: %ls", Widen(error).c_str());
        // Clears what was written before the error, so that CreateComponents does not read half of
        // an archive.
        EmptyFolder(m_updatesFolder);
    }
    return ok;
}

void YCMComponentManagerImpl::RunUpdateCheck()
{
    // Held for the whole check, transfers included, so an installation started on another thread
    // waits until the folders are no longer in use.
    std::lock_guard<std::recursive_mutex> guard(m_workLock);
    if (!m_bFoldersUsable || m_updatesFolder.empty() || m_packagesFolder.empty())
        return;
    EmptyFolder(m_updatesFolder);
    PostEvent(YCM_EVENT_CHECK_STARTED);
    if (!CheckUpdateSites())
    {
        SetUpdatesAvailable(false);
        return;
    }
    const wchar_t* file = LookupString(L"STR_YCM_COMPONENTS_FILE");
    // The name needs no null test, because CheckUpdateSites returns true only when the same lookup
    // gave one. The result is not tested either: after a failure m_updatesFolder is empty and the
    // check goes on with no descriptors.
    UnpackComponentsArchive(Join(m_packagesFolder, file));
    // ListPackages takes every regular file in this folder as a package, so the components archive
    // must not stay behind for the next installation.
    EmptyFolder(m_packagesFolder);
    YDKPtr<YOSList> offered;
    if (CreateComponents(m_updatesFolder, YCM_STATUS_NEW))
        GetComponents(YCM_STATUS_OFFERED, &offered);
    PostValue(YCM_EVENT_CHECK_FINISHED, !offered.IsNull() && !offered->IsEmpty() ? 1 : 0);
    YDKPtr<YOSList> updates;
    if (GetComponents(YCM_STATUS_UPDATE, &updates) && !updates.IsNull() && !updates->IsEmpty())
        PostEvent(YCM_EVENT_UPDATES_FOUND);
    SetUpdatesAvailable(true);
}

// ---- installation

bool YCMComponentManagerImpl::InstallComponentsImpl(const YCMComponentVector& components)
{
    // Released around each wait and the downloads. The mutex is recursive, so unlocking frees it
    // only if this thread does not hold it further out; callers must not come in with it locked.
    std::unique_lock<std::recursive_mutex> work(m_workLock);
    if (!m_bFoldersUsable || components.empty() || m_stagingFolder.empty())
        return false;
    // An unattended installation shows its progress through the set-up manager.
    YDKPtr<YCESetupManager> setup;
    int32_t setupItem = 0;
    if (!HasWindowSystem() && !g_oRoot.IsNull() && g_oRoot->GetInterface(&setup) && !setup.IsNull())
    {
        const wchar_t* text = LookupString(L"STR_SETUP_AND_INSTALL");
        setupItem = setup->BeginSetup(text != nullptr ? text : L"");
    }
    std::vector<YCMComponentImpl*> wanted;
    for (const YDKPtr<YCMComponentImpl>& component : components)
        if (GetInstallNeed(component) != 0)
            wanted.push_back(component.Get());
    YCMComponentVector set;
    CollectInstallSet(wanted, set);
    bool result = false;
    if (!set.empty())
    {
        PostEvent(YCM_EVENT_INSTALL_STARTED);
        int32_t total = 0;
        for (const YDKPtr<YCMComponentImpl>& component : set)
            total += component->Chosen() != nullptr ? component->Chosen()->GetDiskSize() : 0;
        std::vector<YCMComponentImpl*> members;
        for (const YDKPtr<YCMComponentImpl>& component : set)
            members.push_back(component.Get());
        YDKPtr<YOSList> list;
        YCMMakeList(members, &list);
        // Waiting with the lock held would block any other thread that needs it before it can
        // answer. A cancel set during the wait is seen by the first test after it.
        work.unlock();
        PostAndWaitConfirm(list, total);
        work.lock();
        bool installer = false;
        if (m_bCancel)
            result = false;
        else if (!m_role.administrator)
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Trying to install without administrative priviledges.");
            PostStatus(YCM_STATUS_NOT_ADMINISTRATOR);
        }
        else
        {
            work.unlock();
            const bool downloaded = DownloadPackages(set, installer);
            work.lock();
            if (!downloaded || m_bCancel)
                YDK_LOG(YOS_LOG_ERROR, this, L"Failed to download package files.");
            else
            {
                YDK_LOG(YOS_LOG_STATUS, this, L"Downloaded Package Files");
                // An msi or dmg is not unpacked here. It stays in m_installersFolder, and the job
                // only marks the restart.
                if (installer)
                {
                    SetRestarted();
                    result = true;
                }
                else
                {
                    PostEvent(YCM_EVENT_INSTALLING);
                    const bool installed = InstallPackages(ListPackages()) && !m_bCancel;
                    if (installed)
                        YDK_LOG(YOS_LOG_STATUS, this, L"Installed Package Files.");
                    // The order matters from here on. Descriptors, license and the installed-files
                    // records all go into the staging tree after the packages, and the rename
                    // comes last, because whatever is not in the tree by then is not part of the
                    // update.
                    if (!installed)
                        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to install package files.");
                    else if (!CopyDescriptors(set) || m_bCancel)
                        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to copy ycd files.");
                    else
                    {
                        const bool license = CopyLicenseArchive();
                        YDK_LOG(YOS_LOG_STATUS, this, L"Copied YCD Files.");
                        ReadInstalledList();
                        MergeInstalledFiles();
                        // The tests run from left to right, so the tree is committed only after
                        // both records were written and a last look at m_bCancel.
                        if (!license || !WriteInstalledList() || m_bCancel || !CommitStagingTree())
                            YDK_LOG(YOS_LOG_ERROR, this, L"Failed to prepare to update.");
                        else
                        {
                            YDK_LOG(YOS_LOG_STATUS, this, L"Prepared to update.");
                            SetRestarted();
                            result = true;
                        }
                    }
                }
            }
        }
    }
    // These maps describe one job. They are cleared on success and failure alike, so the next job
    // does not inherit owners or file lists.
    m_packageMap.clear();
    m_previousFiles.clear();
    m_newFiles.clear();
    m_mergedFiles.clear();
    work.unlock();
    PostAndWaitValue(YCM_EVENT_INSTALL_FINISHED, result ? 1 : 0);
    work.lock();
    if (!result)
    {
        EmptyFolder(m_installersFolder);
        EmptyFolder(m_packagesFolder);
        RemoveStagingTree();
    }
    // Reads and resets the flag in one step, so this cancel does not carry over into the next job.
    const bool cancelled = m_bCancel.exchange(false);
    // With a window system only a successful job restarts; an unattended one restarts after a
    // failure too. A cancelled job does not restart in either case.
    if (!cancelled && (result || !HasWindowSystem()))
        RestartSystem(YOS_SHUTDOWN_RESTART | YOS_SHUTDOWN_TERMINATE_ALL);
    if (!setup.IsNull())
        setup->EndSetup(setupItem);
    return result;
}

bool YCMComponentManagerImpl::HasWindowSystem()
{
    YOSInterface* windows = nullptr;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(IID_YWSWindowSystem, reinterpret_cast<void**>(&windows)) ||
        windows == nullptr)
        return false;
    // GetInterface handed out a counted reference. Only its existence matters here, so it is given
    // back at once.
    windows->Release();
    return true;
}

// Fetches one package for each component that has code bases. The code bases are alternatives: the
// first that downloads and verifies is enough, but a single component without any success fails
// the whole set.
bool YCMComponentManagerImpl::DownloadPackages(const YCMComponentVector& set, bool& installer)
{
    if (set.empty())
        return false;
    for (const YDKPtr<YCMComponentImpl>& component : set)
    {
        if (m_bCancel)
            return false;
        YCMImplementationImpl* chosen = component->Chosen();
        // A component with no chosen implementation or no code base has nothing to fetch and does
        // not count as a failure.
        if (chosen == nullptr || chosen->CodeBases().empty())
            continue;
        bool done = false;
        for (const std::wstring& url : chosen->CodeBases())
        {
            if (m_bCancel)
                break;
            if (!YCMIsWebAddress(url))
            {
                YDK_LOG(YOS_LOG_STATUS, this, L"Skipped the code base %ls", url.c_str());
                continue;
            }
            installer = chosen->Type() == L"msi" || chosen->Type() == L"dmg";
            if (DownloadPackage(url, component, chosen->GetDiskSize(), installer))
            {
                done = true;
                break;
            }
        }
        if (!done)
        {
            // A cancel is the user's wish, so it ends the loop without a failure status.
            if (!m_bCancel)
                PostStatus(YCM_STATUS_DOWNLOAD_FAILED);
            return false;
        }
    }
    return true;
}

// Gets one package and its signature, from the local source folder if a regular file of that name
// lies there and from the address otherwise. Both sources go through the same verification, and
// true means that the verified package is at its destination.
bool YCMComponentManagerImpl::DownloadPackage(const std::wstring& url, YCMComponentImpl* component, int32_t,
                                              bool installer)
{
    if (m_bCancel)
        return false;
    std::wstring name;
    if (!YCMDownloadName(url, &name))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"The code base %ls names no file", url.c_str());
        return false;
    }
    YCMPublisherKeys keys;
    if (!keys.Load(Narrow(Join(m_installedFolder, YCM_PUBLISHER_KEYS))))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"No publisher key");
        return false;
    }
    const std::wstring signatureSuffix = Widen(YCM_SIGNATURE_SUFFIX);
    std::wstring local;
    if (!m_localSourceFolder.empty() && IsRegularFile(Narrow(Join(m_localSourceFolder, name.c_str()))))
        local = Join(m_localSourceFolder, name.c_str());
    const std::wstring& folder = installer ? m_installersFolder : m_packagesFolder;
    if (folder.empty())
        return false;
    const std::wstring destination = Join(folder, name.c_str());
    const std::wstring signature = destination + signatureSuffix;
    // UnpackArchive finds the owner by an exact match on this path, and files the unpacked names
    // under that component.
    m_packageMap[destination] = component->Name();
    YDKPtr<YOSIO> output = OpenStream(destination, YOS_IO_WRITE | YOS_IO_CREATE);
    YDKPtr<YOSIO> signatureOutput = OpenStream(signature, YOS_IO_WRITE | YOS_IO_CREATE);
    if (output.IsNull() || signatureOutput.IsNull())
        return false;
    // Lets OnEvent name the component in its progress events; it is set back to null before any of
    // the returns below.
    m_pCurrent = component;
    bool result = false;
    if (!local.empty())
    {
        YDKPtr<YOSIO> source = OpenStream(local, YOS_IO_READ);
        YDKPtr<YOSIO> signatureSource = OpenStream(local + signatureSuffix, YOS_IO_READ);
        std::vector<char> block(kCopyBlock);
        uint32_t total = 0;
        result = !source.IsNull();
        while (result && !m_bCancel)
        {
            uint32_t read = 0;
            source->Read(block.data(), 1, kCopyBlock, &read);
            // No bytes means the end of the file or a failed read. The two are not told apart
            // here; whether the copy is complete is left to the verification.
            if (read == 0)
                break;
            uint32_t written = 0;
            // A short write, as on a full disk, ends the copy as a failure.
            result = output->Write(block.data(), 1, read, &written) && written == read;
            total += read;
            OnCopyProgress(total);
        }
        result = result && !m_bCancel;
        // A missing signature leaves the copy empty, which fails the check.
        if (result && !signatureSource.IsNull())
        {
            char bytes[128] = {};
            uint32_t read = 0;
            signatureSource->Read(bytes, 1, sizeof(bytes), &read);
            uint32_t written = 0;
            signatureOutput->Write(bytes, 1, read, &written);
        }
    }
    else
        result = Fetch(url, output, 0, component) && Fetch(url + signatureSuffix, signatureOutput, 0, component);
    // Both streams are closed before verification, which opens the files by path.
    output->Close();
    signatureOutput->Close();
    m_pCurrent = nullptr;
    if (m_bCancel)
    {
        // A cancel drops the packages fetched earlier in this job as well, not just the current
        // one.
        EmptyFolder(m_packagesFolder);
        EmptyFolder(m_installersFolder);
        return false;
    }
    if (result && !YCMVerifyFile(keys, Narrow(destination), Narrow(signature), PackageInfo(component, L"SHA256")))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"The package %ls does not verify", url.c_str());
        result = false;
    }
    std::error_code ignored;
    // Removed even after a good check, since ListPackages would otherwise pass the signature to
    // the unpacker as a package.
    fs::remove(Narrow(signature), ignored);
    if (!result)
    {
        // A refused package must not stay in the folder that ListPackages reads, and its owner
        // entry goes with it. The next code base may then use the same name again.
        fs::remove(Narrow(destination), ignored);
        m_packageMap.erase(destination);
    }
    return result;
}

std::vector<std::wstring> YCMComponentManagerImpl::ListPackages()
{
    std::vector<std::wstring> packages;
    std::error_code error;
    for (fs::directory_iterator entry(Narrow(m_packagesFolder), error), end; !error && entry != end;
         entry.increment(error))
        if (entry->is_regular_file(error))
            packages.push_back(Widen(entry->path().string()));
    // The order of a directory iterator is unspecified; sorting makes the order of unpacking
    // repeatable.
    std::sort(packages.begin(), packages.end());
    return packages;
}

// Unpacks the packages one after another into the same tree and stops at the first failure. An
// empty list still creates the folder and succeeds, which serves a set whose components have no
// code base.
bool YCMComponentManagerImpl::InstallPackages(const std::vector<std::wstring>& packages)
{
    // A tree of this job's own: nothing planted there is followed.
    if (!YCMMakeFreshFolder(Narrow(m_stagingFolder)))
        return false;
    for (const std::wstring& package : packages)
        if (!InstallPackage(package))
            return false;
    return true;
}

bool YCMComponentManagerImpl::InstallPackage(const std::wstring& path)
{
    if (UnpackArchive(path, m_stagingFolder))
        return true;
    // The packages share one tree, so one failed package discards what the earlier ones put there.
    RemoveStagingTree();
    return false;
}

bool YCMComponentManagerImpl::UnpackArchive(const std::wstring& zipPath, const std::wstring& destination)
{
    const auto owner = m_packageMap.find(zipPath);
    YCMUnpackLimits limits;
    limits.freeBytes = YCMFreeBytes(Narrow(destination));
    std::vector<std::string> written;
    std::string error;
    if (!YCMUnpackPackage(Narrow(zipPath), Narrow(destination), limits, &written, &error, &m_bCancel))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Cannot unpack %ls: %ls", zipPath.c_str(), Widen(error).c_str());
        return false;
    }
    // A package without a known owner is unpacked all the same, but its files do not enter the
    // installed-files record.
    if (owner == m_packageMap.end())
        return true;
    std::vector<std::wstring>& files = m_newFiles[owner->second];
    for (const std::string& name : written)
    {
        const std::wstring location = Widen(name);
        // Keeps each location once, at its latest position: with "a", "b" in the list, writing "a"
        // again gives "b", "a". The list can already hold names from another package of the same
        // component.
        files.erase(std::remove(files.begin(), files.end(), location), files.end());
        files.push_back(location);
    }
    return true;
}

bool YCMComponentManagerImpl::CopyDescriptors(const YCMComponentVector& set)
{
    // Lies inside the staging tree, so the descriptors take effect together with the files when
    // the tree is committed.
    const std::string folder = Narrow(m_stagingFolder) + "/system/aps_addonmanager/installed";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return false;
    for (const YDKPtr<YCMComponentImpl>& component : set)
    {
        // Returning true is no success here: InstallComponentsImpl tests m_bCancel right after
        // this call and stops.
        if (m_bCancel)
            return true;
        if (component->GetStatus() == YCM_STATUS_INSTALLED || PackageInfo(component, L"COPYYCD") == L"FALSE")
            continue;
        // The name becomes part of a path below, so it is checked first.
        if (!YCMIsValidComponentName(component->Name()))
            return false;
        const std::string target = folder + "/" + Narrow(component->Name()) + ".ycd";
        // copy_file without options fails on an existing target, and a package may have delivered
        // the same descriptor. Removing a file that does not exist sets no error.
        fs::remove(target, error);
        if (!fs::copy_file(Narrow(component->FileName()), target, error) || error)
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Cannot copy %ls", component->FileName().c_str());
            return false;
        }
    }
    return true;
}

bool YCMComponentManagerImpl::CopyLicenseArchive()
{
    const std::string license = Narrow(m_updatesFolder) + "/license.zip";
    // The license archive is optional, so its absence is a success. A symbolic link of that name
    // counts as absent.
    if (!IsRegularFile(license))
        return true;
    const std::string folder = Narrow(m_stagingFolder) + "/system/aps_addonmanager/installed";
    std::error_code error;
    fs::create_directories(folder, error);
    return !error && fs::copy_file(license, folder + "/license.zip", fs::copy_options::overwrite_existing, error) &&
           !error;
}

bool YCMComponentManagerImpl::CommitStagingTree()
{
    // An update still waiting for its restart is never overwritten.
    struct stat info = {};
    // lstat also succeeds on a link that leads nowhere, so anything at all under that name blocks
    // the commit.
    if (m_commitFolder.empty() || ::lstat(Narrow(m_commitFolder).c_str(), &info) == 0)
        return false;
    // A rename within one file system puts the whole tree in place in a single step, so the commit
    // folder is either complete or absent. Across file systems the call fails, so both folders
    // have to be on the same one.
    return ::rename(Narrow(m_stagingFolder).c_str(), Narrow(m_commitFolder).c_str()) == 0;
}
