#pragma once
// Damage done to one page's record in a storage's cache file, as a failing
// disk or a stray write would leave it: the storage finds out only when it
// reads that page back.

#include "pagemodel/GraphicStorage.h"
#include "core/ByteStream.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace relata::testing {

enum class CacheDamage {
    LengthPastTheEnd, // the record's length field claims more than the file holds
    RecordHeader,     // the page record no longer starts with its header
    CutShort,         // the file ends a few bytes into the record
};

struct CacheDamageCase {
    const char* name;
    CacheDamage damage;
    const char* reason; // what the message says of it, after the cache file's name
};

inline const CacheDamageCase kCacheDamages[] = {
    {"length past the end", CacheDamage::LengthPastTheEnd, " is damaged: page 2 claims 2147483647 bytes but "},
    {"record header", CacheDamage::RecordHeader, " holds a damaged record for page 2 (File is corrupted!)"},
    {"cut short", CacheDamage::CutShort, " ends in the middle of page 2 (10 of its "},
};

// Damages the record of page index (from 0). The records lie in the order
// the pages were stored, which is the pages' order for a storage filled by
// Add with pages that did not change afterwards.
inline void damageCachedPage(const TRLGraphicStorage& storage, int index, CacheDamage damage)
{
    QFile cache(storage.CacheFileName());
    ASSERT_TRUE(cache.open(QIODevice::ReadWrite)) << cache.errorString().toStdString();
    qint64 offset = 0;
    for (int page = 0; page < index; ++page) {
        ASSERT_TRUE(cache.seek(offset));
        const QByteArray length = cache.read(4);
        ASSERT_EQ(length.size(), 4);
        offset += 4 + ByteReader(std::string_view(length.constData(), 4)).readInt32();
    }
    ASSERT_TRUE(cache.seek(offset));
    switch (damage) {
    case CacheDamage::LengthPastTheEnd: {
        ByteWriter length;
        length.writeInt32(0x7FFFFFFF);
        ASSERT_EQ(cache.write(length.bytes().data(), 4), 4);
        break;
    }
    case CacheDamage::RecordHeader:
        ASSERT_TRUE(cache.seek(offset + 4));
        ASSERT_EQ(cache.write("\xFF\xFF\xFF\xFF", 4), 4);
        break;
    case CacheDamage::CutShort:
        ASSERT_TRUE(cache.resize(offset + 4 + 10));
        break;
    }
}

} // namespace relata::testing
