/*
 * Builds the find dialog and reports each search through the FindNext signal, carrying the text
 * and options as they stand at that moment. The dialog does no searching itself and stays open
 * after a press; its widgets hold all of its state.
 */
#include "windows/FindDialog.h"

#include "core/LocaleTexts.h"
#include "core/Cp1252.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace relata {

TRLFindDialog::TRLFindDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(fromCp1252(LocaleFind()));
    // Replaces the whole set of window flags, leaving a title bar with a close button and no
    // others asked for.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // Widgets belong to the dialog through the layouts.
    auto* label = new QLabel(fromCp1252(LocaleFindText()), this);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("FindText"));
    text_->setMinimumWidth(260);
    // An access letter in the label's text moves the keyboard to the edit field.
    label->setBuddy(text_);
    wholeWords_ = new QCheckBox(fromCp1252(LocaleWholeWords()), this);
    wholeWords_->setObjectName(QStringLiteral("WholeWords"));
    matchCase_ = new QCheckBox(fromCp1252(LocaleMatchCase()), this);
    matchCase_->setObjectName(QStringLiteral("MatchCase"));

    auto* direction = new QGroupBox(fromCp1252(LocaleDirection()), this);
    // Both radio buttons have the group box as parent, which makes them exclude each other.
    up_ = new QRadioButton(fromCp1252(LocaleUp()), direction);
    up_->setObjectName(QStringLiteral("Up"));
    down_ = new QRadioButton(fromCp1252(LocaleDown()), direction);
    down_->setObjectName(QStringLiteral("Down"));
    down_->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);

    findNext_ = new QPushButton(fromCp1252(LocaleFindNext()), this);
    findNext_->setObjectName(QStringLiteral("FindNext"));
    // As the default button it is also pressed by Enter in the text field.
    findNext_->setDefault(true);
    // The field starts empty and textChanged comes only with a change, so the button has to be
    // disabled by hand here.
    findNext_->setEnabled(false);
    auto* cancel = new QPushButton(fromCp1252(LocaleCancel()), this);
    cancel->setObjectName(QStringLiteral("Cancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(text_, 0, 1, 1, 2);
    auto* options = new QVBoxLayout;
    options->addWidget(wholeWords_);
    options->addWidget(matchCase_);
    options->addStretch();
    grid->addLayout(options, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(findNext_);
    buttons->addWidget(cancel);
    buttons->addStretch();
    // The button column spans both rows, beside the text and the options.
    grid->addLayout(buttons, 0, 3, 2, 1);

    connect(text_, &QLineEdit::textChanged, this, [this](const QString& text) { findNext_->setEnabled(!text.isEmpty()); });
    connect(findNext_, &QPushButton::clicked, this, [this] { emit FindNext(Text(), Options()); });
    // reject hides the dialog without destroying it, unless it is set to delete on close, so the
    // text and options are still there when it is shown again.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TRLFindDialog::Text() const
{
    return text_->text();
}

void TRLFindDialog::TakeFocusBack()
{
    raise();
    // setFocus takes effect only in the active window, so the dialog is activated first.
    activateWindow();
    text_->setFocus(Qt::OtherFocusReason);
    text_->selectAll();
}

FindOptions TRLFindDialog::Options() const
{
    // The values are matched by position, so their order must follow the members of FindOptions.
    // The direction is one flag, true for down; up needs no reading, since one of the two is
    // always checked.
    return {wholeWords_->isChecked(), matchCase_->isChecked(), down_->isChecked()};
}

} // namespace relata
