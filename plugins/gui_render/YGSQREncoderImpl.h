// Texts to QR codes through "qrencoder.so" in the plug-in's own folder of the
// system folder, opened when the encoder is made. Any thread.
#pragma once

#include "YGSGraphicsCommon.h"

// The encoder library's entries: a text, version (0: the smallest that
// fits), error-correction level (0-3), data mode (2: bytes), case
// sensitivity (1) and the side in pixels out; a buffer of side x side pixels
// in the bitmap layout, freed by the second entry.
typedef uint8_t* (*YGSQREncodeFn)(const char* text, int version, int level, int mode, int caseSensitive,
                                  int* side);
typedef void (*YGSQRFreeFn)(uint8_t* image);

class YGSQREncoderImpl final : public YGSQREncoder
{
public:
    YGSQREncoderImpl();

    YGS_IMPLEMENT_REFCOUNT()
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL EncodeString(const wchar_t* text, int32_t level, YGSBitmapImage** out) override;

    bool HasLibrary() const { return m_pLibrary != nullptr; }

private:
    ~YGSQREncoderImpl() override;

    YGSRefCount m_refCount;
    void* m_pLibrary = nullptr;
};
