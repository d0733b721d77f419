#include "windows/PageRangeBox.h"

#include "windows/DialogParts.h"

#include "pagemodel/LocaleTexts.h"
#include "platform/Cp1252.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace relata {
namespace {

QString numberText(int number)
{
    return number == 0 ? QString() : QString::number(number);
}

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
    from_ = new QLineEdit(this);
    from_->setObjectName(QStringLiteral("EditFromPage"));
    to_ = new QLineEdit(this);
    to_->setObjectName(QStringLiteral("EditToPage"));
    for (QLineEdit* box : {from_, to_})
        box->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);

    auto* layout = new QGridLayout(this);
    layout->addWidget(all_, 0, 0, 1, 5);
    layout->addWidget(selection_, 1, 0, 1, 5);
    layout->addWidget(pages_, 2, 0);
    layout->addWidget(new QLabel(WithColon(LocaleFrom()), this), 2, 1);
    layout->addWidget(from_, 2, 2);
    layout->addWidget(new QLabel(fromCp1252(LocaleTo()) + (colonAfterTo ? QStringLiteral(":") : QString()), this), 2, 3);
    layout->addWidget(to_, 2, 4);
    layout->setColumnStretch(5, 1);
    connect(from_, &QLineEdit::textEdited, pages_, [this] { pages_->setChecked(true); });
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
        fromPage = toPage = numberOf(*from_);
        break;
    case PageNumbers:
        fromPage = numberOf(*from_);
        toPage = numberOf(*to_);
        break;
    }
}

} // namespace relata
