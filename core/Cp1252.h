#pragma once
// Page text is held as single-byte Windows-1252, as every file format of the
// system expects; these conversions are used only where text crosses to or
// from Unicode (database, screen, file names).

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace relata {

// The Unicode code point of one Windows-1252 byte. The five bytes that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control of the same number, as the platform's own conversion does, so every
// byte survives a round trip.
char32_t cp1252ToUnicode(unsigned char byte);

// The Windows-1252 byte of a code point, or '?' when it has none.
char unicodeToCp1252(char32_t codePoint);

QString fromCp1252(std::string_view bytes);

// Every character outside Windows-1252 becomes one '?', a surrogate pair included.
std::string toCp1252(QStringView text);

} // namespace relata
