// Feeds arbitrary bytes to the two readers of outside data: the page record
// reader and the report page file reader. Either may refuse the bytes with its
// own error; anything else (a crash, a sanitizer report, another exception)
// is a finding. What they accept must save again to bytes that read back the
// same.

#include "core/ByteStream.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/PageModelErrors.h"
#include "core/TempFiles.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace relata;

std::string pageRecord(const TRLGraphicSurface& page)
{
    ByteWriter writer;
    page.SaveToStream(writer);
    return writer.take();
}

void readThroughPage(const TRLGraphicSurface& page)
{
    for (int i = 0; i < page.ObjectCount(); ++i) {
        if (const auto* text = dynamic_cast<const TRLTextObject*>(&page.Objects(i))) {
            (void)text->DisplayText();
            try {
                (void)text->FontName();
            } catch (const ListIndexError&) {
            }
        }
    }
}

void fuzzPageRecord(std::string_view bytes)
{
    TRLGraphicSurface page;
    ByteReader reader(bytes);
    try {
        page.LoadFromStream(reader);
    } catch (const PageFileError&) {
        return;
    }
    readThroughPage(page);
    const std::string saved = pageRecord(page);
    TRLGraphicSurface again;
    ByteReader savedReader(saved);
    again.LoadFromStream(savedReader);
    if (pageRecord(again) != saved)
        std::abort();
}

QByteArray saved(TRLGraphicStorage& storage)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    storage.SaveToStream(buffer);
    return bytes;
}

void fuzzPageFile(const QByteArray& bytes)
{
    static const auto storage = TRLGraphicStorage::Create();
    static const auto second = TRLGraphicStorage::Create();
    QByteArray input = bytes;
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    try {
        storage->LoadFromStream(buffer, "fuzz.rpf");
    } catch (const PageFileError&) {
        return;
    }
    for (int i = 0; i < storage->PageCount(); ++i) {
        const auto page = storage->GetPage(i);
        if (!page)
            std::abort(); // every page was checked while loading
        readThroughPage(*page);
    }
    QByteArray first = saved(*storage);
    QBuffer firstBuffer(&first);
    firstBuffer.open(QIODevice::ReadOnly);
    second->LoadFromStream(firstBuffer, "saved.rpf");
    if (saved(*second) != first)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    relata::InitializeTempFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzzPageRecord(bytes);
    fuzzPageFile(QByteArray(bytes.data(), static_cast<qsizetype>(size)));
    return 0;
}
