/*
 * Converts text between a numbered code page and UTF-8 through a pair of iconv converters, one for
 * each direction. The constructor opens both or throws, decode and encode hand their converter to
 * the same routine, and the destructor closes them. A conversion changes the converter's state
 * even in these const methods, so one CodePage must not serve two threads at once.
 */
#include "database/CodePage.h"

#include "core/ProgramMessages.h"

#include "database/DatabaseError.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace relata {
namespace {

iconv_t openConverter(const std::string& to, const std::string& from, int number)
{
    iconv_t converter = iconv_open(to.c_str(), from.c_str());
    if (converter == iconv_t(-1)) {
        throw EngineError(Message(MessageKey::MsgCodePageUnknown, {std::to_string(number)}));
    }
    return converter;
}

// Converts all of input; a byte or character the target lacks becomes '?'.
std::string convert(void* handle, std::string_view input)
{
    iconv_t converter = static_cast<iconv_t>(handle);
    // Puts the converter back in its starting state, so that an earlier conversion that broke off
    // cannot affect this one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string output(input.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &out, &outLeft) != std::size_t(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // skip one unconvertible unit: a byte, or a whole UTF-8 sequence
        std::size_t unit = 1;
        const unsigned char lead = static_cast<unsigned char>(*in);
        if (lead >= 0xC0)
            unit = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // A sequence cut short by the end of the input must not take inLeft below zero, where it
        // would wrap.
        unit = std::min(unit, inLeft);
        in += unit;
        inLeft -= unit;
        if (outLeft == 0)
            break;
        *out++ = '?';
        --outLeft;
    }
    output.resize(output.size() - outLeft);
    return output;
}

} // namespace

CodePage::CodePage(int number) : number_(number)
{
    const std::string name = "CP" + std::to_string(number);
    toUtf8_ = openConverter("UTF-8", name, number);
    // A constructor that throws gets no destructor call, so the first converter has to be closed
    // here.
    try {
        fromUtf8_ = openConverter(name, "UTF-8", number);
    } catch (...) {
        iconv_close(static_cast<iconv_t>(toUtf8_));
        throw;
    }
}

CodePage::~CodePage()
{
    iconv_close(static_cast<iconv_t>(toUtf8_));
    iconv_close(static_cast<iconv_t>(fromUtf8_));
}

QString CodePage::decode(std::string_view bytes) const
{
    return QString::fromStdString(convert(toUtf8_, bytes));
}

std::string CodePage::encode(QStringView text) const
{
    // Text goes through UTF-8, so the euro sign, three bytes there, becomes one '?' in page 437,
    // which lacks it.
    return convert(fromUtf8_, text.toUtf8().toStdString());
}

} // namespace relata
