// A decoded screen frame as the device side reads it: planes of an I420
// picture, valid while the reader holds the frame's lock.
#pragma once

#include <cstdint>

class YMPTabletFrame
{
public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual uint32_t GetHeight() = 0;
    virtual uint32_t GetWidth() = 0;
    virtual const uint8_t* GetYPlane() = 0;
    virtual const uint8_t* GetUPlane() = 0;
    virtual const uint8_t* GetVPlane() = 0;
    virtual int32_t GetYStride() = 0;
    virtual int32_t GetUStride() = 0;
    virtual int32_t GetVStride() = 0;
    // Seconds since the last decode (or the frame's creation).
    virtual double GetElapsedTime() = 0;

protected:
    // Owned through pointers to the concrete class.
    ~YMPTabletFrame() = default;
};
