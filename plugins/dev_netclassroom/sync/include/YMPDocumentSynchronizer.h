// Keeps the teacher's lesson and a device's mirror of it in step. Changes of
// the shared document become sync-data messages (520) handed to the send
// callback; received messages become document events posted on an event
// target, whose listener applies them to the page view as remote changes.
//
// Posted events are trigger events: the objects and the key text they name
// live until the last holder of the event lets it go, so a target that
// delivers later still finds them.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_set>

#include <boost/shared_ptr.hpp>

#include "YDKPtr.h"
#include "YMPTabletSyncDataMsg.h"
#include "YOSEvents.h"
#include "yom/YOMObjectModel.h"

typedef boost::shared_ptr<YMPTabletSyncDataMsg> YMPTabletSyncDataMsgPtr;
typedef std::function<void(const YMPTabletSyncDataMsgPtr&)> YMPSyncDataCallback;

// What a received metadata change may carry: longer keys and larger values
// come from no collaborating student and are dropped.
constexpr size_t YMP_SYNC_MAX_METADATA_KEY = 64;
constexpr size_t YMP_SYNC_MAX_METADATA_VALUE = 4096;
// Received geometry beyond this many units (or not finite) makes no object.
constexpr float YMP_SYNC_GEOMETRY_LIMIT = 1000000.0f;

class YMPDocumentSynchronizer final : public YOSEventListenerCallback
{
public:
    // Listens to the document's changes only when `listen` is set; without it
    // the synchronizer only applies received changes. The document is the
    // one whose pages and layers received objects may name as parents.
    YMPDocumentSynchronizer(YOMObjectFactory* factory, YOMDocument* document, bool listen);
    ~YMPDocumentSynchronizer() override;
    YMPDocumentSynchronizer(const YMPDocumentSynchronizer&) = delete;
    YMPDocumentSynchronizer& operator=(const YMPDocumentSynchronizer&) = delete;

    // Until a callback is set no change is sent.
    void SetSyncDataCallback(const YMPSyncDataCallback& callback);

    // The document's event: filtered, and sent when it passes.
    void OnEvent(YOSEvent* event) override;

    // Posts the event a received message describes on the target; answers
    // true in every case, as the device expects no answer.
    bool ApplySyncData(const YMPTabletSyncDataMsgPtr& message, YOSEventSource* target);

    // The detached object an element describes, with the element's style only
    // for OBJECT_ADDED ("full"); none for what no object is made of.
    YDKPtr<YOMObject> CreateObjectFromElement(const YMPObjectTypeElementPtr& element, int32_t kind, int level = 1);

    // The event type numbers the posted events carry.
    uint32_t GetObjectEventType() const { return m_nObjectType; }

    // The protocol's type code of a model object kind; 0 for none.
    static int32_t TypeCodeOf(uint32_t kind);

private:
    bool _Passes(YOSEvent* event);
    bool _PassesShapeChange(YOMObject* object, bool quiet);
    void _Send(YOSEvent* event);
    YMPObjectElementPtr _BuildElement(YOMObject* object, int32_t kind, int level = 1);
    bool _FillGeometry(YOMObject* object, float& x, float& y, float& width, float& height, float& theta);
    YDKPtr<YOMObject> _SharedObject(const std::string& uuid, uint32_t kind);
    bool _MetadataAllowed(const YMPTabletSyncDataMsg& message, const std::wstring& key);
    // Posts a trigger event of the record that keeps `held` alive as long as
    // the event lives.
    void _Post(YOSEventSource* target, uint32_t what, YOMObject* value1, void* value2, bool has2, uintptr_t value3,
               bool has3, std::initializer_list<YOSInterface*> held);

    YDKPtr<YOMObjectFactory> m_factory;
    YDKPtr<YOMDocument> m_document;
    YDKPtr<YOSEventListener> m_listener;
    bool m_bListening = false;
    YMPSyncDataCallback m_callback;
    uint32_t m_nObjectType = 0;
    uint32_t m_nQuietType = 0;
    // Whole ids of the direct members of the stroke collections in the
    // selection last sent.
    std::unordered_set<uint32_t> m_groupMembers;
};
