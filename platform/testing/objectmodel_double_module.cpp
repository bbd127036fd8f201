// A plug-in that registers the object model's three services with objects
// that refuse everything: the factory makes nothing, the serializer manager
// knows no format and the recognizer manager no recognizer. Callers' loader
// tests load it to see that they cope with an empty model.
#include "YDKModule.h"
#include "YorelCounted.h"
#include "yom/YOMObjectModel.h"

namespace
{
// The module registers objects that hold no state and refuse each request, so callers find the
// services present but get nothing from them. Refusing supplies the shared answer for calls with
// an out pointer, and the three service classes build on it. CreateServices makes one object of
// each class and registers them under four ids, the recognizer object under two.
template <class Face, class... More> class Refusing : public yoreldouble::Counted<Face, More...>
{
protected:
    // Nulls the result and answers 0, so a caller that tests either one sees the refusal. A null
    // `out` is accepted.
    template <class T> static YOSBOOL Nothing(T** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
};

// Arguments are ignored, even invalid ones: a request with no points or a null image gets the same
// refusal as a well-formed one.
class RefusingFactory final : public Refusing<YOMObjectFactory>
{
public:
    YOSBOOL CreateDocument(const wchar_t*, YOSList*, YOMDocument** out) override { return Nothing(out); }
    YOSBOOL CreatePage(const wchar_t*, float, float, uint32_t, YOSList*, YOMPage** out) override
    {
        return Nothing(out);
    }
    YOSBOOL CreateLayer(const wchar_t*, YOSList*, YOMObject** out) override { return Nothing(out); }
    YOSBOOL CreateGroup(const wchar_t*, float, float, float, float, float, YOSList*, YOMObject** out) override
    {
        return Nothing(out);
    }
    YOSBOOL CreateContainer(const wchar_t*, YOSList*, YOMObject** out) override { return Nothing(out); }
    YOSBOOL CreateLine(const wchar_t*, float, float, float, float, float, uint32_t, uint32_t, uint32_t, uint32_t,
                       YOMObject** out) override
    {
        return Nothing(out);
    }
    YOSBOOL CreateRectangle(const wchar_t*, float, float, float, float, float, float, uint32_t, uint32_t, uint32_t,
                            uint32_t, YOMObject** out) override
    {
        return Nothing(out);
    }
    YOSBOOL CreateEllipse(const wchar_t*, float, float, float, float, float, float, uint32_t, uint32_t, uint32_t,
                          uint32_t, YOMObject** out) override
    {
        return Nothing(out);
    }
    YOSBOOL CreatePolygon(const wchar_t*, float, float, float, float, float, const YOSPOINT*, uint32_t, float,
                          uint32_t, uint32_t, uint32_t, uint32_t, YOMObject** out) override
    {
        return Nothing(out);
    }
    YOSBOOL CreateStroke(const wchar_t*, float, float, float, float, float, const YOSPOINT*, uint32_t, float,
                         uint32_t, uint32_t, uint32_t, uint32_t, YOMObject** out) override
    {
        return Nothing(out);
    }
    YOSBOOL CreateRotatedText(const wchar_t*, float, float, float, float, float, float, uint32_t, uint32_t, uint32_t,
                              uint32_t, const wchar_t*, YOMObject** out) override
    {
        return Nothing(out);
    }
    YOSBOOL CreateRotatedImageObject(const wchar_t*, float, float, float, float, float, YGSImage*, uint32_t,
                                     YOMObject** out) override
    {
        return Nothing(out);
    }
    YOSBOOL CreateImageObject(const wchar_t*, float, float, YGSImage*, YOMObject** out) override
    {
        return Nothing(out);
    }
    // Every GUID gets 0, so two different flags cannot be told apart by their numbers here; the
    // same goes for hit kinds.
    uint32_t RegisterDrawFlag(const YOSGUID*) override { return 0; }
    uint32_t RegisterHitKind(const YOSGUID*) override { return 0; }
};

// Nothing is kept: a serializer passed to AddSerializer is neither stored nor retained, and a
// later FindSerializer still answers null.
class RefusingSerializers final : public Refusing<YOMSerializerManager>
{
public:
    YOSBOOL AddSerializer(YOMSerializer*) override { return 0; }
    YOSBOOL RemoveSerializer(const wchar_t*) override { return 0; }
    YOSBOOL FindSerializer(const wchar_t*, YOMSerializer** out) override { return Nothing(out); }
    YOSBOOL FindSerializerFor(const wchar_t*, uint32_t, uint32_t, YOMSerializer** out) override
    {
        return Nothing(out);
    }
    // The out pointer is not the last parameter here; one more number follows it.
    YOSBOOL GetSerializers(uint32_t, uint32_t, uint32_t, YOSList** out, uint32_t) override { return Nothing(out); }
};

// Both recognizer interfaces sit on one class so that a single object can be registered under both
// ids.
class RefusingRecognizers final : public Refusing<YOMInkRecognizerManager, YOMRecognizerManager>
{
public:
    YOSBOOL GetRecognizers(uint32_t, YOSList** out) override { return Nothing(out); }
};

class ObjectModelDoubleModule final : public YOSModuleImpl
{
public:
    // The ids listed here are the ones CreateServices registers. Change the two together, or the
    // module declares a service it does not register, or the reverse.
    explicit ObjectModelDoubleModule(YOSRoot* root)
        : YOSModuleImpl(root, {L"Object Model Double", L"Stands in for the object model and refuses every request.",
                               nullptr, 0, 0, {}, {},
                               {IID_YOMObjectFactory, IID_YOMSerializerManager, IID_YOMRecognizerManager,
                                IID_YOMInkRecognizerManager}})
    {
    }

protected:
    // Registers all four ids even when one fails, then answers 1 only if every registration
    // succeeded.
    YOSBOOL CreateServices() override
    {
        RefusingRecognizers* recognizers = new RefusingRecognizers();
        // One object goes into two registrations, so it needs a second reference; without it both
        // registrations would rest on the single one from its creation.
        recognizers->Retain();
        bool ok = RegisterService(IID_YOMObjectFactory, new RefusingFactory());
        // The call stands to the left of `&& ok` so that it runs even after a failure. If the
        // first registration fails, ok is false, this one is still made, and ok stays false to the
        // end. With ok on the left, the later calls would be skipped and the recognizer object
        // would be left with references nobody took over.
        ok = RegisterService(IID_YOMSerializerManager, new RefusingSerializers()) && ok;
        // The cast picks the interface that belongs to the id, here and in the next line, since
        // the object has a separate base for each.
        ok = RegisterService(IID_YOMRecognizerManager, static_cast<YOMRecognizerManager*>(recognizers)) && ok;
        ok = RegisterService(IID_YOMInkRecognizerManager, static_cast<YOMInkRecognizerManager*>(recognizers)) && ok;
        return ok ? 1 : 0;
    }
};
} // namespace

// The module class is in an unnamed namespace and cannot be named from another source file, so the
// macro has to stand in this one.
YDK_IMPLEMENT_MODULE(ObjectModelDoubleModule)
