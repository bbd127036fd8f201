// The objects of a PDF 1.2 file as the PDF writer makes them: dictionaries,
// arrays of references, Flate-compressed streams and texts written as they
// stand. Indirect objects carry a number and write their own "N 0 obj"
// lines; direct ones write themselves where they are used. Every line ends
// with CR LF.
//
// An object is made and written by one thread; counts are atomic only so
// that the holder may change.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSIO.h"

// The largest file the writer makes: cross-reference offsets are 32-bit
// stream positions.
constexpr uint64_t kYOMPdfMaxFileSize = 0xFFFFFFFFull;

// Where a PDF file goes: every write is checked (the stream must take all
// of it), and positions count from where the stream stood when it began. A
// write that would carry the file past kYOMPdfMaxFileSize fails, and after
// the first failure every write fails.
class YOMPdfOutput
{
public:
    explicit YOMPdfOutput(YOSIO* io);

    bool Write(const void* data, size_t size);
    // The text's bytes in one write; an empty text is a failed write.
    bool WriteText(std::string_view text);
    // The position of the next byte.
    uint64_t Position() const { return m_nBase + m_nWritten; }
    bool Failed() const { return m_bFailed; }

private:
    YOSIO* m_pIO;
    uint64_t m_nBase = 0;
    uint64_t m_nWritten = 0;
    bool m_bFailed = false;
};

// Writes each character of a wide text as the byte of its low 8 bits, in one
// write; false for an empty text or a short write.
bool YOMWritePdfText(YOMPdfOutput& out, std::wstring_view text);

// "%f" and "%.2f" without the locale's decimal mark.
std::string YOMPdfFixed(double value, int decimals = 6);

// Kinds of object.
constexpr int32_t YOM_PDF_ARRAY = 1;
constexpr int32_t YOM_PDF_DICTIONARY = 2;
constexpr int32_t YOM_PDF_STREAM = 3;
constexpr int32_t YOM_PDF_BOOLEAN = 5;
constexpr int32_t YOM_PDF_NAME = 6;
constexpr int32_t YOM_PDF_NUMBER = 7;
constexpr int32_t YOM_PDF_STRING = 8;

class YOMPdfObject : public YDKCounted<YOSInterface>
{
public:
    // Only the YOSInterface id.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    int32_t GetKind() const { return m_nKind; }
    bool IsDirect() const { return m_nNumber < 0; }
    // -1 for a direct object.
    int32_t GetNumber() const { return m_nNumber; }
    int32_t GetGeneration() const { return 0; }
    // Where its "obj" line began, once it is written.
    uint64_t GetOffset() const { return m_nOffset; }
    bool IsWritten() const { return m_bWritten; }

    virtual bool Write(YOMPdfOutput& out) = 0;
    // Lets go of the objects it refers to (the document breaks the page
    // tree's cycles with it when it goes).
    virtual void ReleaseValues() {}

protected:
    YOMPdfObject(int32_t kind, int32_t number) : m_nKind(kind), m_nNumber(number) {}
    // "N 0 obj" and the offset for an indirect object; nothing for a direct one.
    bool WriteHeader(YOMPdfOutput& out);
    bool WriteFooter(YOMPdfOutput& out);

private:
    int32_t m_nKind;
    int32_t m_nNumber;
    uint64_t m_nOffset = 0;
    bool m_bWritten = false;
};

// A value of a dictionary or an item of an array: a text written as it
// stands ("/Catalog", "[0 0 612 792]"), or an object: a reference
// "N 0 R" to an indirect one, a direct one written in place. Neither is a
// null item.
struct YOMPdfValue
{
    YOMPdfValue() = default;
    YOMPdfValue(std::string value) : text(std::move(value)) {}
    YOMPdfValue(const char* value) : text(value) {}
    YOMPdfValue(YOMPdfObject* value) : object(value) {}
    template <class T> YOMPdfValue(const YDKPtr<T>& value) : object(value.Get()) {}

    bool IsNull() const { return object.IsNull() && text.empty(); }
    bool Write(YOMPdfOutput& out) const;

    std::string text;
    YDKPtr<YOMPdfObject> object;
};

class YOMPdfDictionaryObject final : public YOMPdfObject
{
public:
    explicit YOMPdfDictionaryObject(int32_t number) : YOMPdfObject(YOM_PDF_DICTIONARY, number) {}

    // Appends the key; a key added twice is listed twice, with the later value.
    void AddEntry(const std::string& key, YOMPdfValue value);
    // Replaces the value of a key already listed, else adds it.
    void SetEntry(const std::string& key, YOMPdfValue value);
    // The value of the key, or a null value.
    YOMPdfValue GetEntry(const std::string& key) const;
    const std::vector<std::string>& GetKeys() const { return m_keys; }

    // Stream data, deflated when the dictionary is written.
    void SetStream(std::vector<uint8_t> data);
    // Stream data already deflated (a zlib stream), written as it is.
    void SetDeflatedStream(std::vector<uint8_t> data);
    const std::vector<uint8_t>& GetStream() const { return m_stream; }
    bool HasStream() const { return m_bStream; }

    // Header, "<<", a line a key (keys without a value left out), ">>", the
    // stream with "/Length" and "/Filter" after every other key, footer.
    bool Write(YOMPdfOutput& out) override;
    void ReleaseValues() override;

private:
    ~YOMPdfDictionaryObject() override = default;
    bool _WriteEntries(YOMPdfOutput& out, const std::vector<uint8_t>* deflated);

    std::vector<std::string> m_keys;
    std::map<std::string, YOMPdfValue> m_values;
    std::vector<uint8_t> m_stream;
    bool m_bStream = false;
    bool m_bDeflated = false;
};

class YOMPdfArrayObject final : public YOMPdfObject
{
public:
    explicit YOMPdfArrayObject(int32_t number) : YOMPdfObject(YOM_PDF_ARRAY, number) {}

    void Add(YOMPdfValue item) { m_items.push_back(std::move(item)); }
    size_t GetCount() const { return m_items.size(); }

    // "[", the items (null ones left out) one blank apart, "]".
    bool Write(YOMPdfOutput& out) override;
    void ReleaseValues() override { m_items.clear(); }

private:
    ~YOMPdfArrayObject() override = default;

    std::vector<YOMPdfValue> m_items;
};

// The simple kinds: direct values that write themselves in place. The
// writer itself uses only dictionaries and arrays.
class YOMPdfBooleanObject final : public YOMPdfObject
{
public:
    explicit YOMPdfBooleanObject(bool value) : YOMPdfObject(YOM_PDF_BOOLEAN, -1), m_bValue(value) {}
    // "true" or "false".
    bool Write(YOMPdfOutput& out) override;

private:
    bool m_bValue;
};

class YOMPdfNumberObject final : public YOMPdfObject
{
public:
    explicit YOMPdfNumberObject(int32_t value) : YOMPdfObject(YOM_PDF_NUMBER, -1), m_nValue(value) {}
    explicit YOMPdfNumberObject(float value) : YOMPdfObject(YOM_PDF_NUMBER, -1), m_fValue(value), m_bFloat(true) {}
    // "%f" of a float, "%d" of an integer.
    bool Write(YOMPdfOutput& out) override;

private:
    int32_t m_nValue = 0;
    float m_fValue = 0;
    bool m_bFloat = false;
};

class YOMPdfNameObject final : public YOMPdfObject
{
public:
    explicit YOMPdfNameObject(std::string name) : YOMPdfObject(YOM_PDF_NAME, -1), m_name(std::move(name)) {}
    // "/name".
    bool Write(YOMPdfOutput& out) override;

private:
    std::string m_name;
};

// An indirect object with no body: its "obj" and "endobj" lines.
class YOMPdfStreamObject final : public YOMPdfObject
{
public:
    explicit YOMPdfStreamObject(int32_t number) : YOMPdfObject(YOM_PDF_STREAM, number) {}
    bool Write(YOMPdfOutput& out) override { return WriteHeader(out) && WriteFooter(out); }
};

// Writes nothing and succeeds.
class YOMPdfStringObject final : public YOMPdfObject
{
public:
    YOMPdfStringObject() : YOMPdfObject(YOM_PDF_STRING, -1) {}
    bool Write(YOMPdfOutput&) override { return true; }
};

// Deflates data that comes in pieces into one zlib stream at the default
// level, as compress2 would in one call.
class YOMPdfDeflater
{
public:
    YOMPdfDeflater();
    ~YOMPdfDeflater();
    YOMPdfDeflater(const YOMPdfDeflater&) = delete;
    YOMPdfDeflater& operator=(const YOMPdfDeflater&) = delete;

    bool Add(const void* data, size_t size);
    // Ends the stream; false when any step failed (memory included).
    bool Finish();
    // The stream, once finished.
    std::vector<uint8_t> Take() { return std::move(m_output); }

private:
    bool _Run(int flush);

    struct State;
    State* m_pState;
    std::vector<uint8_t> m_output;
    bool m_bFailed = false;
};

// compress2 at Z_DEFAULT_COMPRESSION into a buffer of compressBound bytes;
// false unless zlib answers Z_OK.
bool YOMPdfCompress(const std::vector<uint8_t>& data, std::vector<uint8_t>& out);
