#include "app/TerminalProgress.h"

#include "core/LocaleTexts.h"
#include "core/Cp1252.h"
#include "core/Exception.h"

#include <QTextStream>

namespace relata {

void TerminalProgress::open(const std::string& caption, std::function<void()>)
{
    // Nothing on a terminal asks to cancel: an interrupt ends the program,
    // and its temporary output goes with it.
    caption_ = caption;
    pageCount_ = 0;
    done_ = 0;
    shown_ = false;
}

void TerminalProgress::init(int pageCount)
{
    if (pageCount < 0)
        throw Exception("Progress: the range 0 to " + std::to_string(pageCount) + " is not valid.");
    pageCount_ = pageCount;
    done_ = 0;
    show();
}

void TerminalProgress::step()
{
    ++done_;
    show();
}

void TerminalProgress::close()
{
    if (shown_)
        stream_ << "\n";
    stream_.flush();
    shown_ = false;
}

// "Salvando o relatório... Página 3 de 10", rewritten in place.
void TerminalProgress::show()
{
    stream_ << "\r" << fromCp1252(caption_) << " " << fromCp1252(LocalePage()) << " " << done_ << " "
            << fromCp1252(LocaleOf()) << " " << pageCount_;
    stream_.flush();
    shown_ = true;
}

} // namespace relata
