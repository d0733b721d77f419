#pragma once
// Text in a single-byte DOS or Windows code page (850, 437, 860, 1252, ...),
// as old table files hold it, to and from Unicode. The conversion tables are
// the C library's own (iconv).

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace relata {

class CodePage {
public:
    // Throws EngineError when the system knows no code page of that number.
    explicit CodePage(int number);
    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    int number() const { return number_; }
    // A byte the code page leaves undefined becomes '?'.
    QString decode(std::string_view bytes) const;
    // A character the code page lacks becomes '?'.
    std::string encode(QStringView text) const;

private:
    int number_;
    void* toUtf8_;
    void* fromUtf8_;
};

} // namespace relata
