// The recognition plug-in in this process against the test engine: binding
// the engine library (none, one without a symbol, the good one) without the
// process's folder moving, the placement of stroke points, handwriting into
// text, shapes fed incrementally, two threads at once, and an engine that
// lies.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "InkEngineInstallation.h"
#include "RecordingLogger.h"
#include "RunningCore.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMInkEngine.h"
#include "YOMInkPlacement.h"
#include "YOMRecognitionModule.h"
#include "YOSResource.h"
#include "YOSObject.h"
#include "YorelTestSupport.h"
#include "yom/YOMObjectModel.h"

namespace
{
using yoreltest::RunningCore;
using yoreltest::TestInstallation;

constexpr float kPi = 3.14159265f;

// Filled by PrepareSystemFolder while the core starts; UseEngine and DoubleFunction build on it,
// so neither may run before the suite's setup.
std::string& EngineFolder()
{
    static std::string folder;
    return folder;
}

void PrepareSystemFolder(const TestInstallation& installation)
{
    inktest::InstallEngine(installation, "", false);
    EngineFolder() = inktest::EngineFolder(installation);
}

enum class Engine
{
    None,
    Partial,
    Good
};

void UseEngine(Engine engine)
{
    inktest::UseEngine(EngineFolder(), engine == Engine::None      ? std::string()
                                       : engine == Engine::Good ? ENGINE_DOUBLE
                                                                : ENGINE_DOUBLE_PARTIAL);
}

// A function of the loaded test engine.
template <class Function> Function DoubleFunction(const char* name)
{
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so this finds the
    // copy the module is using and cannot bring in a second one with counters of its own. Null
    // means no engine is loaded.
    void* library = ::dlopen((EngineFolder() + "/libMyScriptEngine.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        return nullptr;
    Function function = reinterpret_cast<Function>(::dlsym(library, name));
    ::dlclose(library);
    // dlclose gave back only the reference taken here. The pointer stays usable for as long as
    // another holder keeps the library loaded, so call it while the module is bound.
    return function;
}

// Also 0 when the library is not loaded or lacks the counter, so compare two readings taken while
// the engine is bound, as the failed load test does.
uint32_t EnginesCreated()
{
    auto count = DoubleFunction<uint32_t (*)()>("voDoubleEnginesCreated");
    return count != nullptr ? count() : 0;
}

// Notes any change of the process's working folder while it runs.
class FolderWatcher
{
public:
    // The thread starts in the body, after the start folder and both flags are initialised,
    // because it reads them at once. It polls about every millisecond.
    FolderWatcher() : m_start(Current())
    {
        m_thread = std::thread([this] {
            while (!m_stop)
            {
                if (Current() != m_start)
                    m_moved = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    // Destroying a std::thread that is still joinable ends the program, so the watcher also stops
    // when a failed ASSERT leaves the test early.
    ~FolderWatcher() { Stop(); }
    // Stopping first makes the answer final; the extra comparison catches a change made after the
    // last poll. Stop may run again from the destructor, where joinable() is then false.
    bool Moved()
    {
        Stop();
        return m_moved || Current() != m_start;
    }

private:
    // A failing getcwd gives an empty string, which counts as a move if the start folder could be
    // read.
    static std::string Current()
    {
        char buffer[4096];
        return ::getcwd(buffer, sizeof(buffer)) != nullptr ? buffer : "";
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Written once before the thread exists and only read afterwards, so it needs no lock; the two
    // flags change while both threads run and are atomic.
    std::string m_start;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_moved{false};
    std::thread m_thread;
};

// Keeps each event as "group/code" text in order of arrival, so a test can compare the whole
// sequence at once; "9/0" is group 9, code 0.
class Events final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        lines.push_back(std::to_string(YOSEventGroup(id)) + "/" + std::to_string(YOSEventCode(id)));
    }
    std::vector<std::string> lines;
};

// One core serves the whole suite, while each test gets a new module and so starts with
// recognizers that have been fed nothing.
class InkRecognitionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_core = new RunningCore({IID_YOMObjectFactory, IID_YGSGraphicsFactory}, PrepareSystemFolder);
    }
    static void TearDownTestSuite()
    {
        delete s_core;
        s_core = nullptr;
    }
    // The order matters: the good engine must be in the folder before the module initialises, and
    // g_oRoot is used only once a module object exists, because that object binds the kit's
    // globals.
    void SetUp() override
    {
        ASSERT_TRUE(s_core != nullptr && s_core->Running());
        UseEngine(Engine::Good);
        m_module.reset(new YOMRecognitionModule(s_core->Root()));
        ASSERT_TRUE(m_module->IsReady());
        ASSERT_TRUE(m_module->Initialize());
        g_oRoot->GetInterface(&m_factory);
        g_oRoot->GetInterface(&m_manager);
        ASSERT_FALSE(m_factory.IsNull());
    }
    // Interfaces taken from the kit go first, while the module still keeps it bound. The module
    // may be null here: the binding test resets it, and a failed SetUp can stop before creating
    // it.
    void TearDown() override
    {
        m_factory.Release();
        m_manager.Release();
        if (m_module)
            m_module->Shutdown();
        m_module.reset();
    }

    static YDKPtr<YOSList> List(const std::vector<YOMObject*>& objects)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (YOMObject* object : objects)
            list->AddTail(object);
        return list;
    }
    // Accepts a null list and returns nothing, so a failed call's result can be passed straight
    // in. Otherwise the list's order is kept.
    static std::vector<YDKPtr<YOMObject>> Items(YOSList* list)
    {
        std::vector<YDKPtr<YOMObject>> items;
        YDKPtr<YOSEnumeration> each;
        if (list == nullptr || !list->CreateEnumeration(&each))
            return items;
        while (each->HasMore())
        {
            YOSInterface* item = nullptr;
            each->GetNext(&item);
            YDKPtr<YOMObject> object;
            item->QueryInterface(IID_YOMObject, object.Receive());
            items.push_back(object);
        }
        return items;
    }
    // The box is the points' own bounds at angle 0, the combination for which
    // CreatePlacementTransform gives no transform.
    YDKPtr<YOMObject> Stroke(const std::vector<YOSPOINT>& points, uint32_t color = 0xFF000000u, float width = 3)
    {
        YOSPOINT min{}, max{};
        GetPointsBounds(static_cast<uint32_t>(points.size()), points.data(), &min, &max);
        YDKPtr<YOMObject> stroke;
        m_factory->CreateStroke(nullptr, min.x, min.y, max.x, max.y, 0, points.data(),
                                static_cast<uint32_t>(points.size()), width, color, 0, YOM_COLOR_NONE, 255, &stroke);
        return stroke;
    }
    // A vertical stroke of that height at x.
    YDKPtr<YOMObject> Bar(float x, float top, float height, uint32_t color = 0xFF000000u)
    {
        // Eleven points that swing by 0.5 sideways, so the stroke's box has a width: a bar at x =
        // 210 reaches to 210.5.
        std::vector<YOSPOINT> points;
        for (int i = 0; i <= 10; ++i)
            points.push_back(YOSPOINT{x + (i % 2) * 0.5f, top + height * static_cast<float>(i) / 10});
        return Stroke(points, color);
    }
    // Each side leaves out its end point, since the next side begins there, and the last corner is
    // added once at the end. Four corners at 20 steps give 61 points, with the corners themselves
    // among them.
    YDKPtr<YOMObject> Polyline(const std::vector<YOSPOINT>& corners, int steps = 20)
    {
        std::vector<YOSPOINT> points;
        for (size_t c = 0; c + 1 < corners.size(); ++c)
            for (int i = 0; i < steps; ++i)
            {
                const float t = static_cast<float>(i) / static_cast<float>(steps);
                points.push_back(YOSPOINT{corners[c].x + (corners[c + 1].x - corners[c].x) * t,
                                          corners[c].y + (corners[c + 1].y - corners[c].y) * t});
            }
        points.push_back(corners.back());
        return Stroke(points);
    }
    // Count steps give count + 1 points, so a full turn ends where it began and reads as closed; a
    // shorter range of angles gives an open arc.
    YDKPtr<YOMObject> Circle(float cx, float cy, float r, float from = 0, float to = 2 * kPi, int count = 72)
    {
        std::vector<YOSPOINT> points;
        for (int i = 0; i <= count; ++i)
        {
            const float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(count);
            points.push_back(YOSPOINT{cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        return Stroke(points);
    }
    YDKPtr<YOMObject> Rectangle()
    {
        YDKPtr<YOMObject> box;
        m_factory->CreateRectangle(nullptr, 0, 0, 10, 10, 0, 1, 0xFF000000u, 0, YOM_COLOR_NONE, 255, &box);
        return box;
    }
    // Twelve turns: no shape of the engine's.
    YDKPtr<YOMObject> Scribble()
    {
        // Every second corner swings further out, from 25 at i = 1 to 75 at i = 11. That is more
        // bends than the nine corners the fit accepts for a polyline. At 4 steps a side the stroke
        // has 45 points.
        std::vector<YOSPOINT> corners;
        for (int i = 0; i < 12; ++i)
            corners.push_back(YOSPOINT{700 + 10 * static_cast<float>(i), 100 + (i % 2) * (20 + 5 * static_cast<float>(i))});
        return Polyline(corners, 4);
    }
    YOMShapeRecognizerImpl* Shapes() { return m_module->GetShapeRecognizer(); }
    // For calls that must give a list, even an empty one. EXPECT is used because ASSERT cannot
    // leave a function that returns a value. Tests that expect failure call Recognize themselves.
    std::vector<YDKPtr<YOMObject>> RecognizeShapes(const std::vector<YOMObject*>& objects, YOSBOOL* answer = nullptr)
    {
        YDKPtr<YOSList> result;
        const YOSBOOL ok = Shapes()->Recognize(List(objects), &result, 0, 1);
        if (answer != nullptr)
            *answer = ok;
        EXPECT_FALSE(result.IsNull());
        return Items(result);
    }
    // A fixture archive of the test's own in the installation's resources.
    YDKPtr<YOSResource> Archive(const std::string& name, const yoreltest::ZipEntries& entries)
    {
        // The environment variable must be set by now; a null from getenv cannot become a string.
        // Each caller picks its own file name, so the archives do not overwrite one another.
        const std::string path = std::string(std::getenv("YOREL_APPLICATION_DIR")) + "/resources/" + name;
        yoreltest::WriteZip(path, entries);
        YDKPtr<YOSResource> archive;
        g_oResourceFactory->OpenResource(yoreltest::Wide(path).c_str(), L"resource.xml", &archive);
        return archive;
    }

    static RunningCore* s_core;
    std::unique_ptr<YOMRecognitionModule> m_module;
    YDKPtr<YOMObjectFactory> m_factory;
    YDKPtr<YOMInkRecognizerManager> m_manager;
};

RunningCore* InkRecognitionTest::s_core = nullptr;

TEST_F(InkRecognitionTest, BindingNeedsTheWholeEngineAndNeverMovesTheProcessFolder)
{
    // The fixture's module goes first, so that no engine is bound when the first case begins and
    // IsRecognitionEngineBound speaks for the case's own module.
    m_module->Shutdown();
    m_module.reset();
    struct Case
    {
        const char* name;
        Engine engine;
        bool initialized;
    };
    const Case cases[] = {{"no library", Engine::None, false},
                          {"no voIsCompatible", Engine::Partial, false},
                          {"the good engine", Engine::Good, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UseEngine(c.engine);
        // Started before the module is created and questioned after it is destroyed, so loading,
        // initialising, shutting down and unloading all fall inside the watch.
        FolderWatcher watcher;
        yoreltest::RecordingLogger logger;
        // The kit of this process is bound while a module object lives.
        std::unique_ptr<YOMRecognitionModule> module(new YOMRecognitionModule(s_core->Root()));
        // The recording logger is a local, so the global must be set back before this block ends.
        // It is swapped in only round Initialize, which limits the records to the binding.
        YDKPtr<YOSDebug> kept = g_oDebug;
        Events events;
        YDKPtr<YOSEventListener> listener;
        // Added before Initialize, otherwise the two registration events would be missed.
        g_oEventFactory->CreateEventListener(&events, 0, &listener);
        ASSERT_TRUE(m_manager->AddListener(listener));
        g_oDebug.Assign(&logger);
        const bool initialized = module->Initialize() != 0;
        g_oDebug = kept;
        EXPECT_EQ(c.initialized, initialized);
        EXPECT_EQ(c.initialized, IsRecognitionEngineBound());
        YDKPtr<YOSList> writing, shapes;
        m_manager->GetRecognizers(YOM_RECOGNIZER_HANDWRITING, &writing);
        m_manager->GetRecognizers(YOM_RECOGNIZER_SHAPE, &shapes);
        if (c.initialized)
        {
            EXPECT_TRUE(module->HasInterface(IID_YOMInkRecognizer));
            // A bound engine registers exactly one recognizer of each kind, handwriting under 1
            // and shape under 2.
            ASSERT_EQ(1u, writing->GetCount());
            ASSERT_EQ(1u, shapes->GetCount());
            YDKPtr<YOMInkRecognizer> one, two;
            ASSERT_TRUE(m_manager->GetRecognizer(1, &one));
            ASSERT_TRUE(m_manager->GetRecognizer(2, &two));
            EXPECT_EQ(YOM_RECOGNIZER_HANDWRITING, one->GetKind());
            EXPECT_EQ(YOM_RECOGNIZER_SHAPE, two->GetKind());
            YDKPtr<YOSString> name;
            ASSERT_TRUE(module->GetShapeRecognizer()->GetName(&name));
            EXPECT_STREQ(L"Shape Recognizer", name->GetBuffer());
            EXPECT_STREQ(L"Handwriting Recognizer", module->GetHandwritingRecognizer()->GetNameText());
            // One "9/0" for each recognizer added; shutting down must append one "9/1" for each
            // removed. Comparing whole lists also rules out further events.
            EXPECT_EQ((std::vector<std::string>{"9/0", "9/0"}), events.lines);
            module->Shutdown();
            // Read again after Shutdown, so that the checks shared by both branches below see the
            // lists as they are now. In the failing cases the first reading already has to be
            // empty.
            m_manager->GetRecognizers(YOM_RECOGNIZER_HANDWRITING, &writing);
            m_manager->GetRecognizers(YOM_RECOGNIZER_SHAPE, &shapes);
            EXPECT_EQ((std::vector<std::string>{"9/0", "9/0", "9/1", "9/1"}), events.lines);
        }
        else
        {
            size_t errors = 0;
            // Records beginning with "2 " are counted as errors. A failed binding must report
            // exactly one, whether the library is absent or lacks a symbol.
            for (const std::wstring& record : logger.Records())
                errors += record.rfind(L"2 ", 0) == 0 ? 1 : 0;
            EXPECT_EQ(1u, errors) << logger.Records().size();
        }
        EXPECT_EQ(0u, writing->GetCount());
        EXPECT_EQ(0u, shapes->GetCount());
        EXPECT_FALSE(IsRecognitionEngineBound());
        // The listener comes off while the events object it calls is still alive, and it and the
        // kept debug pointer are released before the module, whose lifetime bounds that of the
        // kit.
        m_manager->RemoveListener(listener);
        listener.Release();
        kept.Release();
        module.reset();
        EXPECT_FALSE(watcher.Moved());
    }
    UseEngine(Engine::Good);
}

TEST_F(InkRecognitionTest, PointsArePlacedOnTheirBox)
{
    struct Case
    {
        const char* name;
        std::vector<YOSPOINT> points;
        float x1, y1, x2, y2, angle;
        bool none;
        std::vector<YOSPOINT> placed;
    };
    // A box 20 wide and 10 high despite its name, and the target of several cases below.
    const std::vector<YOSPOINT> square = {{10, 10}, {30, 10}, {30, 20}};
    // The shift of 0.0002 is smaller than the 0.001 allowed when comparing points, so what that
    // case really checks is that a transform exists. Turning by 90 goes round the box centre (20,
    // 15): (10, 10) lies at (-10, -5) from it, which becomes (5, -10) and lands on (25, 5). Points
    // without height cannot be scaled in y, so they move to y1, which is 10, or 20 when the box is
    // given upside down.
    const Case cases[] = {
        {"in place", square, 10, 10, 30, 20, 0, true, {}},
        {"shifted by 0.0002", {{10.0002f, 10.0002f}, {30.0002f, 10.0002f}, {30.0002f, 20.0002f}}, 10, 10, 30, 20, 0,
         false, square},
        {"scaled twice", {{0, 0}, {10, 0}, {10, 5}}, 10, 10, 30, 20, 0, false, square},
        {"mirrored", {{0, 0}, {10, 0}, {10, 5}}, 30, 10, 10, 20, 0, false, {{30, 10}, {10, 10}, {10, 20}}},
        {"turned 90", square, 10, 10, 30, 20, 90, false, {{25, 5}, {25, 25}, {15, 25}}},
        {"zero height", {{10, 15}, {30, 15}}, 10, 10, 30, 20, 0, false, {{10, 10}, {30, 10}}},
        {"zero height, reversed", {{10, 15}, {30, 15}}, 10, 20, 30, 10, 0, false, {{10, 20}, {30, 20}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        YDKPtr<YOSTransform> transform = CreatePlacementTransform(static_cast<uint32_t>(c.points.size()),
                                                                  c.points.data(), c.x1, c.y1, c.x2, c.y2, c.angle);
        // No transform is the expected answer only when the points already fill the box unturned;
        // the loop below is skipped then, as that case lists no placed points.
        EXPECT_EQ(c.none, transform.IsNull());
        for (size_t i = 0; !transform.IsNull() && i < c.points.size(); ++i)
        {
            YOSPOINT point = c.points[i];
            transform->TransformPoint(point);
            EXPECT_NEAR(c.placed[i].x, point.x, 0.001) << i;
            EXPECT_NEAR(c.placed[i].y, point.y, 0.001) << i;
        }
    }
    // No points and a null pointer must give zeros, not the start values of a minimum search.
    YOSPOINT min{}, max{};
    GetPointsBounds(0, nullptr, &min, &max);
    EXPECT_EQ(0.0f, min.x + min.y + max.x + max.y);
}

TEST_F(InkRecognitionTest, HandwritingGivesTheLabelOverTheStrokesBox)
{
    // The language entry maps a number of strokes to a label, so the test chooses the text by how
    // many strokes it sends: eleven read as "hello", two as the accented label.
    YDKPtr<YOSResource> archive =
        Archive("ink_hello.yrf",
                {{L"resource.xml",
                  yoreltest::ResourceIndex("<STRINGTABLE><STRING NAME=\"STR_LOCALE_RESOURCE_1\">en.lang</STRING>"
                                           "</STRINGTABLE>")},
                 {L"UTF-8.charset", "CHARSET UTF-8\n"},
                 {L"en.lang", "LANGUAGE en\n11 hello\n2 h\xC3\xA9\n"}});
    ASSERT_FALSE(archive.IsNull());
    YDKPtr<YOMInkRecognizerImpl> recognizer;
    recognizer.Attach(new YOMInkRecognizerImpl(m_factory, archive));
    std::vector<YDKPtr<YOMObject>> strokes;
    // Holds plain pointers; the strokes vector owns the objects and has to outlive every use of
    // them.
    std::vector<YOMObject*> input;
    // Six bars in one colour against four here and the tall one in the other, so the first colour
    // wins by 6 to 5.
    for (int i = 0; i < 10; ++i)
        strokes.push_back(Bar(100 + 10 * static_cast<float>(i), 50, 20, i < 6 ? 0xFF0000FFu : 0xFF00FF00u));
    // The single tall bar stretches the expected box: top 40, bottom 40 + 60 = 100, and right
    // 210.5 from the sideways swing.
    strokes.push_back(Bar(210, 40, 60, 0xFF00FF00u));
    for (const auto& stroke : strokes)
        input.push_back(stroke);
    YDKPtr<YOSList> result;
    ASSERT_TRUE(recognizer->Recognize(List(input), &result, 0, 1));
    std::vector<YDKPtr<YOMObject>> made = Items(result);
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ(YOM_OBJECT_TEXT, made[0]->GetType());
    float left = 0, top = 0, right = 0, bottom = 0;
    made[0]->GetBounds(&left, &top, &right, &bottom, nullptr);
    EXPECT_FLOAT_EQ(100, left);
    EXPECT_FLOAT_EQ(40, top);
    EXPECT_FLOAT_EQ(210.5f, right);
    EXPECT_FLOAT_EQ(100, bottom);
    YDKPtr<YOSString> rtf;
    // RTF gives font sizes in half points, so 48 points appear as \fs96.
    ASSERT_TRUE(made[0]->GetText(&rtf));
    const std::wstring text = rtf->GetBuffer();
    EXPECT_NE(std::wstring::npos, text.find(L"hello")) << text;
    // 48 points: 0.8 times the one tall stroke's 60.
    EXPECT_NE(std::wstring::npos, text.find(L"\\fs96")) << text;
    YOM_STROKE_SET set{};
    YOMInkRecognizerImpl::CollectStrokes(strokes, &set);
    YOMInkRecognizerImpl::AnalyzeStrokes(&set);
    // Ten of the eleven strokes are 20 high, yet the typical height is 60: a mean or a median
    // would fail here.
    EXPECT_FLOAT_EQ(60, set.typicalHeight);
    EXPECT_EQ(0xFF0000FFu, set.dominantColor);

    // Two strokes read as the resource's UTF-8 label; empty input is no error.
    ASSERT_TRUE(recognizer->Recognize(List({strokes[0], strokes[1]}), &result, 0, 1));
    ASSERT_TRUE(Items(result)[0]->GetText(&rtf));
    // Only the plain letter is looked for, since RTF can write the accented one as an escape.
    EXPECT_NE(std::wstring::npos, std::wstring(rtf->GetBuffer()).find(L"h")) << rtf->GetBuffer();
    ASSERT_TRUE(recognizer->Recognize(List({}), &result, 0, 1));
    EXPECT_TRUE(Items(result).empty());
    YDKPtr<YOMObject> empty;
    // A stroke with no points is skipped rather than refused, by both recognizers: success with an
    // empty list.
    m_factory->CreateStroke(nullptr, 0, 0, 0, 0, 0, nullptr, 0, 1, 0xFF000000u, 0, YOM_COLOR_NONE, 255, &empty);
    ASSERT_FALSE(empty.IsNull());
    ASSERT_TRUE(recognizer->Recognize(List({empty}), &result, 0, 1));
    EXPECT_TRUE(Items(result).empty());
    YOSBOOL shapesAnswer = 0;
    EXPECT_TRUE(RecognizeShapes({empty}, &shapesAnswer).empty());
    EXPECT_TRUE(shapesAnswer);
    // Handwriting refuses input that holds no stroke, with false and no list, whereas the shape
    // recognizer passes a rectangle through.
    EXPECT_FALSE(recognizer->Recognize(List({Rectangle()}), &result, 0, 1));
    EXPECT_TRUE(result.IsNull());
}

TEST_F(InkRecognitionTest, AFailedHandwritingLoadIsUndoneAndNotRetried)
{
    YDKPtr<YOSResource> archive = Archive(
        "ink_missing.yrf",
        {{L"resource.xml",
          yoreltest::ResourceIndex(
              "<STRINGTABLE><STRING NAME=\"STR_LOCALE_RESOURCE_1\">missing.lang</STRING></STRINGTABLE>")},
         {L"UTF-8.charset", "CHARSET UTF-8\n"}});
    ASSERT_FALSE(archive.IsNull());
    // Both lookups work only because the fixture's module keeps the engine loaded.
    auto live = DoubleFunction<uint32_t (*)()>("voDoubleLiveEngines");
    auto objects = DoubleFunction<uint32_t (*)()>("voDoubleLiveObjects");
    ASSERT_TRUE(live != nullptr && objects != nullptr);
    // Readings from before the recognizer exists. The checks use differences, because the counters
    // cover the whole library and not just this recognizer.
    const uint32_t before = EnginesCreated(), liveBefore = live(), objectsBefore = objects();
    YDKPtr<YOMInkRecognizerImpl> recognizer;
    recognizer.Attach(new YOMInkRecognizerImpl(m_factory, archive));
    YDKPtr<YOMObject> stroke = Bar(10, 10, 20);
    yoreltest::RecordingLogger logger;
    YDKPtr<YOSDebug> kept = g_oDebug;
    g_oDebug.Assign(&logger);
    YDKPtr<YOSList> result;
    // The first call creates an engine and fails on the entry named by the index but absent from
    // the archive; the second must fail without creating another.
    EXPECT_FALSE(recognizer->Recognize(List({stroke}), &result, 0, 1));
    EXPECT_FALSE(recognizer->Recognize(List({stroke}), &result, 0, 1));
    g_oDebug = kept;
    EXPECT_TRUE(result.IsNull());
    EXPECT_EQ(1u, EnginesCreated() - before);
    // Checked while the recognizer still lives, so the cleanup must come from the failed load
    // itself and not from the destructor.
    EXPECT_EQ(liveBefore, live());
    EXPECT_EQ(objectsBefore, objects());
    // Two failed calls but one message, and it names the entry that could not be found.
    EXPECT_EQ(1u, logger.Count(L"missing.lang"));
}

TEST_F(InkRecognitionTest, ShapesAreFedOnlyWhileTheInputExtendsTheLastOne)
{
    YDKPtr<YOMObject> s1 = Polyline({{0, 0}, {100, 0}});
    YDKPtr<YOMObject> s2 = Polyline({{0, 50}, {100, 60}});
    YDKPtr<YOMObject> s3 = Polyline({{0, 100}, {100, 130}});
    struct Step
    {
        std::vector<YOMObject*> input;
        uint32_t fed; // strokes fed by the call
    };
    // Adding s3 to {s1, s2} feeds one stroke. {s2, s3} does not begin with what was fed, so the
    // document starts over with two. Repeating it feeds none, and {s1} starts over with one.
    const Step steps[] = {{{s1, s2}, 2}, {{s1, s2, s3}, 1}, {{s2, s3}, 2}, {{s2, s3}, 0}, {{s1}, 1}};
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        SCOPED_TRACE(i);
        // The total runs on across restarts, so each step looks at its increase.
        const uint32_t before = Shapes()->GetStrokesFedInAll();
        std::vector<YDKPtr<YOMObject>> made = RecognizeShapes(steps[i].input);
        EXPECT_EQ(steps[i].fed, Shapes()->GetStrokesFedInAll() - before);
        // The result describes the whole document: one line a stroke.
        ASSERT_EQ(steps[i].input.size(), made.size());
        for (const auto& line : made)
            EXPECT_EQ(YOM_OBJECT_LINE, line->GetType());
    }
    // Only a rectangle: it passes through, and the document forgets.
    YOSBOOL ok = 0;
    std::vector<YDKPtr<YOMObject>> made = RecognizeShapes({Rectangle()}, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ(YOM_OBJECT_RECTANGLE, made[0]->GetType());
    // A call without strokes must clear the document, otherwise strokes from earlier steps would
    // still count as fed.
    EXPECT_EQ(0u, Shapes()->GetFedCount());
    made = RecognizeShapes({}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(made.empty());
}

TEST_F(InkRecognitionTest, EachDrawingGivesItsShape)
{
    YDKPtr<YOMObject> text;
    m_factory->CreateText(nullptr, 0, 0, 50, 20, 1, 0xFF000000u, 0, YOM_COLOR_NONE, 255, L"", &text);
    YDKPtr<YOMObject> arrow = Polyline({{0, 0}, {200, 0}, {185, -12}, {200, 0}, {185, 12}});
    YDKPtr<YOMObject> triangle = Polyline({{50, 0}, {100, 80}, {0, 80}, {50, 0}});
    YDKPtr<YOMObject> zigzag = Polyline({{0, 0}, {50, 80}, {100, 0}, {150, 80}});
    YDKPtr<YOMObject> circle = Circle(300, 300, 50);
    YDKPtr<YOMObject> arc = Circle(500, 500, 80, 0, kPi);
    YDKPtr<YOMObject> scribble = Scribble();
    YDKPtr<YOMObject> rectangle = Rectangle();
    // Text and rectangle sit between the strokes on purpose of the order check: objects that are
    // not strokes come first in the result, in input order, followed by one shape for each stroke.
    std::vector<YDKPtr<YOMObject>> made =
        RecognizeShapes({arrow, text, triangle, zigzag, circle, arc, rectangle, scribble});
    ASSERT_EQ(8u, made.size());
    // Compares pointers: objects that are not strokes must come back as the same objects, not as
    // copies.
    EXPECT_EQ(text.Get(), made[0].Get());
    EXPECT_EQ(rectangle.Get(), made[1].Get());
    EXPECT_EQ(YOM_OBJECT_LINE, made[2]->GetType());
    // The arrow becomes a line whose ends value carries bit 2; the four strokes of head and return
    // leave no objects of their own.
    EXPECT_EQ(2u, made[2]->GetLineEnds() & 2u);
    EXPECT_EQ(YOM_OBJECT_POLYGON, made[3]->GetType());
    EXPECT_EQ(3u, made[3]->GetPointCount());
    EXPECT_EQ(YOM_OBJECT_STROKE, made[4]->GetType());
    // The open zigzag comes back as a stroke of just its four corners, not of the 61 points it was
    // drawn with.
    EXPECT_EQ(4u, made[4]->GetPointCount());
    EXPECT_EQ(YOM_OBJECT_ELLIPSE, made[5]->GetType());
    float left = 0, top = 0, right = 0, bottom = 0;
    made[5]->GetBounds(&left, &top, &right, &bottom, nullptr);
    // Centre 300 and radius 50 give the range 250 to 350 both ways; the slack of 1 allows for the
    // circle being fitted.
    EXPECT_NEAR(250, left, 1);
    EXPECT_NEAR(350, right, 1);
    EXPECT_NEAR(250, top, 1);
    EXPECT_NEAR(350, bottom, 1);
    EXPECT_EQ(YOM_OBJECT_STROKE, made[6]->GetType());
    // The half circle is sampled again at 360 points, whatever number was drawn.
    EXPECT_EQ(360u, made[6]->GetPointCount());
    // The last arc point lies one step short of the end.
    const YOSPOINT last = made[6]->GetPoints()[359];
    EXPECT_NEAR(500 + 80 * std::cos(kPi * 359 / 360), last.x, 0.5);
    // A scribble the engine leaves as ink comes back as a stroke of its points.
    EXPECT_EQ(YOM_OBJECT_STROKE, made[7]->GetType());
    // All 45 drawn points and the width 3 that Stroke uses by default must survive, unlike the
    // zigzag, which is reduced to its corners.
    EXPECT_EQ(scribble->GetPointCount(), made[7]->GetPointCount());
    EXPECT_EQ(3.0f, made[7]->GetLineWidth());
}

TEST_F(InkRecognitionTest, AnEllipseTurnsByTheStoredDivisor)
{
    std::vector<YOSPOINT> points;
    // In radians, as the engine reports orientation. The finished object holds degrees, so about
    // 28.65 is expected below.
    const float turn = 0.5f;
    for (int i = 0; i <= 90; ++i)
    {
        const float a = 2 * kPi * static_cast<float>(i) / 90;
        // Semi-axes of 120 and 50 are far enough apart to fail the circle test, which comes first,
        // and to give the long axis a clear direction.
        const float u = 120 * std::cos(a), v = 50 * std::sin(a);
        points.push_back(YOSPOINT{400 + u * std::cos(turn) - v * std::sin(turn), 300 + u * std::sin(turn) + v * std::cos(turn)});
    }
    std::vector<YDKPtr<YOMObject>> made = RecognizeShapes({Stroke(points)});
    ASSERT_EQ(1u, made.size());
    ASSERT_EQ(YOM_OBJECT_ELLIPSE, made[0]->GetType());
    YOSPOINT first{}, second{};
    float angle = 0;
    made[0]->GetGeometry(&first, &second, &angle);
    EXPECT_NEAR(turn * 180 / 3.14159f, angle, 0.05);
}

TEST_F(InkRecognitionTest, TwoThreadsGetTheirOwnResults)
{
    YDKPtr<YOMObject> triangle = Polyline({{50, 0}, {100, 80}, {0, 80}, {50, 0}});
    YDKPtr<YOMObject> line = Polyline({{0, 0}, {100, 0}});
    YDKPtr<YOMObject> circle = Circle(300, 300, 50);
    const std::vector<YOMObject*> first = {triangle, line}, second = {circle};
    // Goes through the fixture's one shape recognizer, so both threads share the document it keeps
    // between calls.
    auto kinds = [this](const std::vector<YOMObject*>& input) {
        std::vector<uint32_t> types;
        for (const auto& object : RecognizeShapes(input))
            types.push_back(object->GetType());
        return types;
    };
    // The answers are settled on one thread first, so a later mismatch comes from running the two
    // together.
    const std::vector<uint32_t> one = kinds(first), two = kinds(second);
    ASSERT_EQ((std::vector<uint32_t>{YOM_OBJECT_POLYGON, YOM_OBJECT_LINE}), one);
    ASSERT_EQ((std::vector<uint32_t>{YOM_OBJECT_ELLIPSE}), two);
    std::atomic<int> wrong{0};
    // Neither input extends the other, so the document keeps being restarted. Feeding and reading
    // the result must act as one step, or a thread would see the other's shapes.
    auto run = [&](const std::vector<YOMObject*>& input, const std::vector<uint32_t>& expected) {
        for (int i = 0; i < 200; ++i)
            if (kinds(input) != expected)
                ++wrong;
    };
    // std::thread copies the vectors, but they hold plain pointers; the objects belong to the
    // locals above, which outlive both joins.
    std::thread a(run, first, one), b(run, second, two);
    a.join();
    b.join();
    EXPECT_EQ(0, wrong.load());
}

TEST_F(InkRecognitionTest, ALyingEngineGivesFalseAndNoObject)
{
    YDKPtr<YOMObject> triangle = Polyline({{50, 0}, {100, 80}, {0, 80}, {50, 0}});
    YDKPtr<YOMObject> scribble = Scribble();
    // Both strokes together select the label for two, so handwriting has a valid answer to give
    // when the mode does not affect it.
    YDKPtr<YOSResource> archive =
        Archive("ink_lies.yrf",
                {{L"resource.xml",
                  yoreltest::ResourceIndex("<STRINGTABLE><STRING NAME=\"STR_LOCALE_RESOURCE_1\">en.lang</STRING>"
                                           "</STRINGTABLE>")},
                 {L"UTF-8.charset", "CHARSET UTF-8\n"},
                 {L"en.lang", "LANGUAGE en\n1 ab\n2 abc\n"}});
    // Handwriting asks for no count.
    const std::pair<const char*, bool> modes[] = {{"lengths", true}, {"counts", false}, {"tables", true}};
    for (const auto& mode : modes)
    {
        SCOPED_TRACE(mode.first);
        ::setenv("YOREL_ENGINE_DOUBLE_HOSTILE", mode.first, 1);
        // New recognizers for each mode, so nothing loaded under the previous one is reused. The
        // checks in this loop are EXPECTs, which do not leave the test, so the variable is removed
        // again at the end of each pass.
        YDKPtr<YOMShapeRecognizerImpl> shapes;
        shapes.Attach(new YOMShapeRecognizerImpl(m_factory));
        YDKPtr<YOMInkRecognizerImpl> writing;
        writing.Attach(new YOMInkRecognizerImpl(m_factory, archive));
        // The second round shows that a failed call leaves nothing behind that would let the next
        // one succeed.
        for (int round = 0; round < 2; ++round)
        {
            YDKPtr<YOSList> result;
            EXPECT_FALSE(shapes->Recognize(List({triangle, scribble}), &result, 0, 1));
            EXPECT_TRUE(Items(result).empty());
            result.Release();
            // In "counts" mode handwriting must succeed and give a list; in the other two it must
            // fail and leave the result null.
            EXPECT_EQ(!mode.second, writing->Recognize(List({scribble, triangle}), &result, 0, 1) != 0);
            EXPECT_EQ(mode.second, result.IsNull());
        }
        ::unsetenv("YOREL_ENGINE_DOUBLE_HOSTILE");
    }
}
} // namespace
