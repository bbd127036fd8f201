// The JSON serializer: RapidJSON's event reader over a core stream, the
// tree builder, and the writer of the node classes.
#pragma once

#include "YOSCoreGlobals.h"
#include "YOSJSON.h"

class YOSJSONTreeBuilder;

class YOSJSONSerializerImpl final : public YOSJSONSerializer
{
public:
    // Not counted: the factory owns the one serializer.
    int32_t Retain() override { return 1; }
    int32_t Release() override { return 1; }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL Parse(YOSIO* stream, YOSJSONParserCallback* callback) override;
    YOSBOOL Load(YOSIO* stream, YOSJSONNode** out) override;
    YOSBOOL Save(YOSJSONNode* node, YOSIO* stream) override;

private:
    // Load's reading: the events go straight into a tree.
    YOSBOOL Parse(YOSIO* stream, YOSJSONTreeBuilder& builder);
};
