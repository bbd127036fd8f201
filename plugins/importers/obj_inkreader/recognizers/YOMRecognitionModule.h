// The module "Recognition": at initialisation it creates the handwriting and
// the shape recognizer, registers them with the object model's recognizer
// manager and binds the recognition engine; without the engine library it
// takes them back and fails, so nothing is registered. The core's loader
// keeps it for programs that ask for ink recognizers (YOMInkRecognizer).
#pragma once

#include "YDKModule.h"
#include "YDKPtr.h"
#include "YOMInkRecognizerImpl.h"
#include "YOMShapeRecognizerImpl.h"

class YOMRecognitionModule final : public YOSModuleImpl
{
public:
    explicit YOMRecognitionModule(YOSRoot* root);

    YOSBOOL Shutdown() override;
    YOSBOOL HasInterface(const YOSIID& id) override;

    YOMInkRecognizerImpl* GetHandwritingRecognizer() { return m_handwriting.Get(); }
    YOMShapeRecognizerImpl* GetShapeRecognizer() { return m_shapes.Get(); }

protected:
    YOSBOOL CreateServices() override;

private:
    bool m_bEngineBound = false;
    YDKPtr<YOMInkRecognizerManager> m_manager;
    YDKPtr<YOMObjectFactory> m_factory;
    YDKPtr<YOMInkRecognizerImpl> m_handwriting;
    YDKPtr<YOMShapeRecognizerImpl> m_shapes;
};
