// The printer kind of the drawing service: a GTK print job's cairo surface,
// and the printer enumeration that finds the default printer.
#include <cairo.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "YDKPlatform.h"
#include "YGSGraphicsImpl.h"
#include "YGSPrinting.h"

// What the completion of a sent job shares with the graphics, which may be
// released before the job completes: one count for each side.
struct YGSPrintJobWatch
{
    std::atomic<int> count{2};
    std::atomic<bool> done{false};
};

namespace YGSGraphicsPrintingDetail
{
constexpr int kDefaultPrinterMilliseconds = 5000;
// The loop wakes at least this often to look at the clock.
constexpr guint kTickMilliseconds = 20;

// Drops one side's hold on the watch. fetch_sub returns the count before the subtraction, so of
// the two holders the first to let go sees 2 and leaves the watch alone, the second sees 1 and
// deletes it. It takes a gpointer so that it can also serve as the job's destroy notifier.
void ReleaseWatch(gpointer data)
{
    YGSPrintJobWatch* watch = static_cast<YGSPrintJobWatch*>(data);
    if (watch->count.fetch_sub(1) == 1)
        delete watch;
}

void OnPrintJobDone(GtkPrintJob* job, gpointer data, GError* error)
{
    // Callers learn nothing of the outcome; a failure is logged.
    if (error != nullptr)
    {
        const gchar* title = gtk_print_job_get_title(job);
        YGSLogError("YGSGraphicsLinuxImpl", "OnPrintJobDone", L"The print job \"%ls\" failed: %ls",
                    YDKFromUTF8(title != nullptr ? title : "").c_str(),
                    YDKFromUTF8(error->message != nullptr ? error->message : "").c_str());
    }
    // Set after a failure too, or IsPrinting would stay true for good. The job's hold on the watch
    // is not dropped here but by ReleaseWatch, the destroy notifier given along with this
    // callback.
    static_cast<YGSPrintJobWatch*>(data)->done.store(true);
}

// One enumeration, shared by the caller and GTK until both let go.
struct PrinterSearch
{
    std::atomic<int> count{2};
    std::atomic<bool> ended{false};
    // Guards abandoned and found. It is also held while test runs, so the caller cannot leave
    // YGSFindPrinter in the middle of a test that uses its data.
    std::mutex lock;
    bool abandoned = false;
    GtkPrinter* found = nullptr;
    YGSPrinterTest test = nullptr;
    void* data = nullptr;

    void Release()
    {
        if (count.fetch_sub(1) == 1)
        {
            if (found != nullptr)
                g_object_unref(found);
            delete this;
        }
    }
};

// TRUE ends the enumeration, FALSE asks for the next printer. Once the caller has given up, test
// and data must not be touched, since data may have gone with the caller's stack; that is why
// abandoned is checked first.
gboolean OnPrinterListed(GtkPrinter* printer, gpointer data)
{
    PrinterSearch* search = static_cast<PrinterSearch*>(data);
    std::lock_guard<std::mutex> guard(search->lock);
    if (search->abandoned || search->found != nullptr)
        return TRUE;
    if (!search->test(printer, search->data))
        return FALSE;
    search->found = GTK_PRINTER(g_object_ref(printer));
    return TRUE;
}

void OnPrintersListed(gpointer data)
{
    PrinterSearch* search = static_cast<PrinterSearch*>(data);
    // Stored before the release, because after it the search may already be deleted.
    search->ended.store(true);
    search->Release();
}

// Does nothing but stay installed: TRUE keeps the timeout source alive, and its firing is what
// wakes the blocked loop.
gboolean OnTick(gpointer)
{
    return TRUE;
}

bool IsDefault(GtkPrinter* printer, void*)
{
    return gtk_printer_is_default(printer) != FALSE;
}

template <class T> void Unref(T*& object)
{
    if (object != nullptr)
        g_object_unref(object);
    object = nullptr;
}
} // namespace YGSGraphicsPrintingDetail

// Starts an asynchronous enumeration, then waits until a printer passes the test, the list ends or
// the time runs out. Returns a reference the caller must unref, or null. A timeout of zero still
// returns a printer that was listed before the first check.
GtkPrinter* YGSFindPrinter(YGSPrinterTest test, void* data, int timeoutMilliseconds)
{
    using namespace YGSGraphicsPrintingDetail;
    // GTK's print backends read GTK's settings, which need a screen.
    if (test == nullptr || gdk_screen_get_default() == nullptr)
        return nullptr;
    PrinterSearch* search = new PrinterSearch();
    search->test = test;
    search->data = data;
    gtk_enumerate_printers(&OnPrinterListed, search, &OnPrintersListed, FALSE);

    GMainContext* context = g_main_context_default();
    // Only the thread that owns the context may iterate it; acquiring fails while another thread
    // is running it.
    const bool owner = g_main_context_acquire(context) != FALSE;
    GSource* tick = nullptr;
    if (owner)
    {
        tick = g_timeout_source_new(kTickMilliseconds);
        g_source_set_callback(tick, &OnTick, nullptr, nullptr);
        g_source_attach(tick, context);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;)
    {
        {
            // The guard ends with this block, before the loop is iterated: OnPrinterListed takes
            // the same mutex, and on this very thread when it owns the context.
            std::lock_guard<std::mutex> guard(search->lock);
            if (search->found != nullptr)
                break;
        }
        if (search->ended.load() || std::chrono::steady_clock::now() >= deadline)
            break;
        // Another thread runs the loop: its callbacks fill the search.
        if (owner)
            g_main_context_iteration(context, TRUE);
        else
            g_usleep(kTickMilliseconds * 1000);
    }
    if (tick != nullptr)
    {
        g_source_destroy(tick);
        g_source_unref(tick);
    }
    if (owner)
        g_main_context_release(context);

    // A printer may have been found since the last check, so found is read again under the lock.
    // The swap moves its reference out, leaving Release nothing to unref, and abandoned turns away
    // later callbacks.
    GtkPrinter* printer = nullptr;
    {
        std::lock_guard<std::mutex> guard(search->lock);
        search->abandoned = true;
        std::swap(printer, search->found);
    }
    search->Release();
    return printer;
}

GtkPrinter* YGSFindDefaultPrinter()
{
    using namespace YGSGraphicsPrintingDetail;
    return YGSFindPrinter(&IsDefault, nullptr, kDefaultPrinterMilliseconds);
}

void YGSGraphicsImpl::_InitPrinter(const YGS_GRAPHICS_INFO* info)
{
    if (info->printer == nullptr || !GTK_IS_PRINTER(info->printer))
        return;
    m_pPrinter = GTK_PRINTER(g_object_ref(info->printer));
    m_pPageSetup = info->pageSetup != nullptr && GTK_IS_PAGE_SETUP(info->pageSetup)
                       ? GTK_PAGE_SETUP(g_object_ref(info->pageSetup))
                       : gtk_page_setup_new();
    m_pPrintSettings = info->printSettings != nullptr && GTK_IS_PRINT_SETTINGS(info->printSettings)
                           ? GTK_PRINT_SETTINGS(g_object_ref(info->printSettings))
                           : gtk_print_settings_new();
    // Points, cut to integers.
    m_nWidth = static_cast<uint32_t>(gtk_page_setup_get_paper_width(m_pPageSetup, GTK_UNIT_INCH) * 72);
    // The paper size follows the page orientation. Upright A4, 210 by 297 mm, is about 595.28 by
    // 841.89 points and becomes 595 by 841.
    m_nHeight = static_cast<uint32_t>(gtk_page_setup_get_paper_height(m_pPageSetup, GTK_UNIT_INCH) * 72);
    m_bValid = true;
}

// Takes apart a job that was not sent, or the remains of one that was; what is already null is
// skipped, so repeated calls do no harm. Saved states and clip groups go first, since they belong
// to the context about to be destroyed.
void YGSGraphicsImpl::_DropPrintJob()
{
    using namespace YGSGraphicsPrintingDetail;
    if (m_pContext != nullptr && m_nKind == YGS_GRAPHICS_KIND_PRINTER)
    {
        m_clipGroups.clear();
        m_saved.clear();
        m_nRestoreFloor = 0;
        cairo_destroy(m_pContext);
        m_pContext = nullptr;
    }
    if (m_pPrintSurface != nullptr)
    {
        cairo_surface_destroy(m_pPrintSurface);
        m_pPrintSurface = nullptr;
    }
    Unref(m_pPrintJob);
}

void YGSGraphicsImpl::_ReleasePrinter()
{
    using namespace YGSGraphicsPrintingDetail;
    _DropPrintJob();
    if (m_pJobWatch != nullptr)
        ReleaseWatch(m_pJobWatch);
    m_pJobWatch = nullptr;
    Unref(m_pPrinter);
    Unref(m_pPageSetup);
    Unref(m_pPrintSettings);
}

// True from the sending of a job until it completes. It speaks of the latest sent job only, as
// EndPrintJob replaces the watch.
bool YGSGraphicsImpl::IsPrinting() const
{
    return m_pJobWatch != nullptr && !m_pJobWatch->done.load();
}

void YGSGraphicsImpl::GetPageSize(float* width, float* height)
{
    if (width != nullptr)
        *width = static_cast<float>(m_nWidth);
    if (height != nullptr)
        *height = static_cast<float>(m_nHeight);
}

void YGSGraphicsImpl::BeginPrintJob(const wchar_t* title)
{
    if (m_nKind != YGS_GRAPHICS_KIND_PRINTER)
        return;
    if (m_pPrinter == nullptr)
    {
        YGSLogError("YGSGraphicsLinuxImpl", "BeginPrintJob", L"No printer to print on");
        return;
    }
    // A job begun and never ended is dropped unsent.
    _DropPrintJob();
    GtkPrintJob* job =
        gtk_print_job_new(YDKToUTF8(title != nullptr ? title : L"").c_str(), m_pPrinter, m_pPrintSettings, m_pPageSetup);
    GError* error = nullptr;
    cairo_surface_t* surface = gtk_print_job_get_surface(job, &error);
    if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        YGSLogError("YGSGraphicsLinuxImpl", "BeginPrintJob", L"The print job has no surface: %ls",
                    YDKFromUTF8(error != nullptr && error->message != nullptr ? error->message : "").c_str());
        if (error != nullptr)
            g_error_free(error);
        g_object_unref(job);
        return;
    }
    m_pPrintJob = job;
    // The surface belongs to the job, so the graphics takes a reference of its own.
    m_pPrintSurface = cairo_surface_reference(surface);
    m_pContext = cairo_create(surface);
    m_bSingular = false;
    ResetState();
}

void YGSGraphicsImpl::EndPage()
{
    if (m_nKind != YGS_GRAPHICS_KIND_PRINTER || m_pContext == nullptr)
        return;
    _EndClipGroup();
    cairo_show_page(m_pContext);
    _Recover();
}

void YGSGraphicsImpl::EndPrintJob()
{
    using namespace YGSGraphicsPrintingDetail;
    if (m_nKind != YGS_GRAPHICS_KIND_PRINTER || m_pContext == nullptr || m_pPrintJob == nullptr)
        return;
    _EndAllClipGroups();
    // Nothing more is drawn into this job.
    m_saved.clear();
    m_nRestoreFloor = 0;
    cairo_destroy(m_pContext);
    m_pContext = nullptr;
    // Finishing writes out the page data cairo still holds; it must come before the send, which
    // passes on what was written.
    cairo_surface_finish(m_pPrintSurface);
    cairo_surface_destroy(m_pPrintSurface);
    m_pPrintSurface = nullptr;
    // An earlier job may still be running; its own hold keeps the old watch alive until it
    // completes.
    if (m_pJobWatch != nullptr)
        ReleaseWatch(m_pJobWatch);
    m_pJobWatch = new YGSPrintJobWatch();
    // The job completes on the GTK main loop, perhaps after this graphics is gone.
    gtk_print_job_send(m_pPrintJob, &OnPrintJobDone, m_pJobWatch, &ReleaseWatch);
}
