/*
 * Builds a frame of three radio buttons and two number boxes and turns its state into a page
 * range. The buttons decide through chosen(), on which both read() and refusal() switch, so the
 * two judge the same choice. The numbers stay as text in the boxes and are parsed anew at each
 * call. setPageInView() has to run before the selection is chosen, because its page is copied into
 * the from box only at that moment.
 */
#include "windows/PageRangeBox.h"

#include "windows/DialogParts.h"
#include "windows/NumberBox.h"

#include "core/LocaleTexts.h"
#include "core/PageRange.h"
#include "core/ProgramMessages.h"
#include "core/Cp1252.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <string>

namespace relata {
namespace {

// The widest page number the boxes show whole: a list of 999,999 pages.
const QString kLongestPage = QStringLiteral("999999");

QString numberText(int number)
{
    return number == 0 ? QString() : QString::number(number);
}

// Blanks around the number are dropped. An empty box, "12a" and a number too large for an int all
// give 0, so callers cannot tell them apart.
int numberOf(const QLineEdit& box)
{
    return box.text().trimmed().toInt(); // 0 when not a number
}

} // namespace

PageRangeBox::PageRangeBox(bool colonAfterTo, QWidget* parent) : QGroupBox(fromCp1252(LocalePageRange()), parent)
{
    setObjectName(QStringLiteral("GroupBoxPages"));
    all_ = new QRadioButton(fromCp1252(LocaleAll()), this);
    all_->setObjectName(QStringLiteral("RadioButtonPagesAll"));
    selection_ = new QRadioButton(fromCp1252(LocaleSelection()), this);
    selection_->setObjectName(QStringLiteral("RadioButtonPagesSelect"));
    pages_ = new QRadioButton(fromCp1252(LocalePages()), this);
    pages_->setObjectName(QStringLiteral("RadioButtonPagesInterval"));
    from_ = new NumberBox(kLongestPage, this);
    from_->setObjectName(QStringLiteral("EditFromPage"));
    to_ = new NumberBox(kLongestPage, this);
    to_->setObjectName(QStringLiteral("EditToPage"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(all_, 0, 0, 1, 5);
    layout->addWidget(selection_, 1, 0, 1, 5);
    layout->addWidget(pages_, 2, 0);
    layout->addWidget(new QLabel(WithColon(LocaleFrom()), this), 2, 1);
    layout->addWidget(from_, 2, 2);
    layout->addWidget(new QLabel(fromCp1252(LocaleTo()) + (colonAfterTo ? QStringLiteral(":") : QString()), this), 2, 3);
    layout->addWidget(to_, 2, 4);
    layout->setColumnStretch(5, 1);
    // textEdited comes from the user's typing and not from setText, so preset() and the handler
    // below can fill the box without switching the choice to page numbers.
    connect(from_, &QLineEdit::textEdited, pages_, [this] { pages_->setChecked(true); });
    // The signal also comes when the button is switched off, hence the test of on. While no page
    // in view is known (0), the box keeps its text.
    connect(selection_, &QRadioButton::toggled, this, [this](bool on) {
        if (on && pageInView_ > 0)
            from_->setText(QString::number(pageInView_));
    });
    all_->setChecked(true);
}

void PageRangeBox::enableChoices(bool selection, bool pageNumbers)
{
    selection_->setEnabled(selection);
    pages_->setEnabled(pageNumbers);
}

void PageRangeBox::preset(int fromPage, int toPage)
{
    from_->setText(numberText(fromPage));
    to_->setText(numberText(toPage));
    all_->setChecked(true);
}

PageRangeBox::Choice PageRangeBox::chosen() const
{
    if (selection_->isChecked())
        return Selection;
    return pages_->isChecked() ? PageNumbers : AllPages;
}

void PageRangeBox::read(int minPage, int maxPage, int& fromPage, int& toPage) const
{
    switch (chosen()) {
    case AllPages:
        fromPage = minPage;
        toPage = maxPage;
        break;
    case Selection:
        // The to box is ignored here, whatever it still shows.
        fromPage = toPage = numberOf(*from_);
        break;
    case PageNumbers:
        fromPage = numberOf(*from_);
        toPage = numberOf(*to_);
        break;
    }
}

void PageRangeBox::setPageInView(int page)
{
    pageInView_ = page;
}

QString PageRangeBox::refusal(int pageCount) const
{
    const auto number = [](int value) { return std::to_string(value); };
    const int fromPage = numberOf(*from_);
    const int toPage = numberOf(*to_);
    switch (chosen()) {
    case AllPages:
        return {};
    case Selection:
        // An empty from box reads as 0 and is refused too; with 10 pages, 1 to 10 pass and 11 does
        // not.
        if (fromPage >= 1 && fromPage <= pageCount)
            return {};
        return QString::fromStdString(Message(MessageKey::MsgPageNotThere, {number(fromPage), number(pageCount)}));
    case PageNumbers:
        break;
    }
    // The run raises a first page below 1 to 1 and lowers a last page past
    // the end to the end; what is left after that must hold a page.
    if (std::max(fromPage, 1) > pageCount)
        return QString::fromStdString(
            Message(MessageKey::MsgPageRangeBeyondEnd, {number(fromPage), number(toPage), number(pageCount)}));
    // With 10 pages, 12 to 15 was refused above as past the end, while 5 to 3 gets here, since 5
    // is not past 10, and is refused as reversed.
    if (ClampPageRange(fromPage, toPage, pageCount).isEmpty())
        return QString::fromStdString(Message(MessageKey::MsgPageRangeReversed, {number(fromPage), number(toPage)}));
    return {};
}

void PageRangeBox::focusFromBox()
{
    from_->setFocus();
    from_->selectAll();
}

} // namespace relata
