/*
 * Builds the print dialog from the shared print parameters and writes the user's choices back when
 * it is accepted. The constructor fills the controls from the parameters, the printer list and the
 * registered filters; showFilterOptions refills the options list whenever the filter changes.
 * Until accept passes the page range check, the parameters stay untouched, so cancelling leaves
 * them as they were. List positions carry meaning: the printer box follows the printer list, and
 * the filter box is shifted by one for its default entry.
 */
#include "windows/PrintDialog.h"

#include "windows/DialogParts.h"
#include "windows/MessageBoxes.h"
#include "windows/PageRangeBox.h"
#include "filters/CustomPrintFilter.h"
#include "filters/FilterRegistry.h"
#include "core/LocaleTexts.h"
#include "core/Cp1252.h"
#include "platform/PrinterWrapper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace relata {
namespace {

// "name", or "name em port" when the port says more.
QString printerItem(TRLPrinterWrapper& printers, int index)
{
    const QString name = QString::fromStdString(printers.PrinterEntryName(index));
    const QString port = QString::fromStdString(printers.PrinterEntryPort(index));
    // An empty port, or one that repeats the name, would add nothing to the item.
    if (port.isEmpty() || port == name)
        return name;
    return name + QLatin1Char(' ') + fromCp1252(LocaleAt()) + QLatin1Char(' ') + port;
}

// A filter with an empty list caption is not offered. The pointers are the registry's own, so its
// filters must outlive the dialog.
std::vector<TRLCustomPrintFilter*> listedPrintFilters()
{
    std::vector<TRLCustomPrintFilter*> listed;
    for (TRLCustomPrintFilter* filter : FilterRegistry::Instance().PrintFilters()) {
        if (!filter->ListCaption().empty())
            listed.push_back(filter);
    }
    return listed;
}

} // namespace

// params is kept by reference and written in accept(), so it must outlive the dialog.
TRLPrintDialog::TRLPrintDialog(TRLPrintParams& params, QWidget* parent)
    : QDialog(parent), params_(params), filters_(listedPrintFilters())
{
    setObjectName(QStringLiteral("RLPrintDialog"));
    setWindowTitle(fromCp1252(LocalePrint()));
    TRLPrinterWrapper& printers = PrinterWrapper();

    printer_ = new QComboBox(this);
    printer_->setObjectName(QStringLiteral("ComboBoxPrinterNames"));
    // Refreshed before the list is read, so that each item's position equals its index in the
    // printer list; accept() passes that position on.
    printers.RefreshPrinters();
    const std::string selected = printers.PrinterName();
    int preselected = 0;
    for (int i = 0; i < static_cast<int>(printers.PrinterList().size()); ++i) {
        printer_->addItem(printerItem(printers, i));
        if (printers.PrinterEntryName(i) == selected)
            preselected = i; // the last of that name
    }
    printer_->setCurrentIndex(printer_->count() > 0 ? preselected : -1);

    filter_ = new QComboBox(this);
    filter_->setObjectName(QStringLiteral("ComboBoxFilters"));
    filter_->addItem(fromCp1252(LocaleDefault()));
    for (const TRLCustomPrintFilter* filter : filters_)
        filter_->addItem(fromCp1252(filter->ListCaption()));
    // Item 0 is the default, so the filter at index 2 is item 3. A kept filter that is no longer
    // listed falls back to the default.
    const auto kept = std::find(filters_.begin(), filters_.end(), params.Filter);
    filter_->setCurrentIndex(kept != filters_.end() ? static_cast<int>(kept - filters_.begin()) + 1 : 0);
    filter_->setEnabled(filter_->count() > 1);

    optionsLabel_ = new QLabel(this);
    optionsLabel_->setObjectName(QStringLiteral("LabelOptions"));
    options_ = new QComboBox(this);
    options_->setObjectName(QStringLiteral("ComboBoxOptions"));
    // Connected only after the filter box is filled and both options controls exist: an earlier
    // index change would run showFilterOptions on pointers not yet set. The call at the
    // constructor's end does the first fill instead.
    connect(filter_, &QComboBox::currentIndexChanged, this, &TRLPrintDialog::showFilterOptions);

    toFile_ = new QCheckBox(fromCp1252(LocalePrintToFile()), this);
    toFile_->setObjectName(QStringLiteral("CheckBoxPrintToFile"));
    // One bit shows the box and another greys it. The default options set both, so it is visible
    // but cannot be changed, and accept() still reads its preset state.
    toFile_->setVisible(params.Options & rpoPrintToFile);
    toFile_->setEnabled(!(params.Options & rpoDisablePrintToFile));
    toFile_->setChecked(params.PrintToFile);
    background_ = new QCheckBox(fromCp1252(LocalePrintInBackground()), this);
    background_->setObjectName(QStringLiteral("CheckBoxPrintInBackground"));
    background_->setEnabled(!(params.Options & rpoDisablePrintInBackground));
    background_->setChecked(params.PrintInBackground);

    range_ = new PageRangeBox(true, this);
    range_->enableChoices(params.Options & rpoSelection, params.Options & rpoPageNums);
    range_->preset(params.FromPage, params.ToPage);

    auto* copiesBox = new QGroupBox(fromCp1252(LocaleCopies()), this);
    copiesBox->setObjectName(QStringLiteral("GroupBoxCopies"));
    copies_ = new QSpinBox(copiesBox);
    copies_->setObjectName(QStringLiteral("EditCopies"));
    // The range goes first because a spin box clamps its value to the range it has: under the
    // default maximum of 99, 150 copies would become 99. A preset of 0 becomes 1.
    copies_->setRange(1, 999);
    copies_->setValue(params.Copies);
    auto* copiesLayout = new QHBoxLayout(copiesBox);
    copiesLayout->addWidget(new QLabel(WithColon(LocaleNumberOfCopies()), copiesBox));
    copiesLayout->addWidget(copies_);
    copiesLayout->addStretch(1);
    // Disabling the group disables the spin box inside it, yet its value still goes into the
    // parameters on accept.
    copiesBox->setEnabled(!(params.Options & rpoDisableCopies));

    QDialogButtonBox* buttons = AcceptCancelButtons(*this, LocaleOk(), "ButtonOk");

    auto* printerBox = new QGroupBox(fromCp1252(LocalePrinter()), this);
    printerBox->setObjectName(QStringLiteral("GroupBoxPrinter"));
    auto* printerLayout = new QGridLayout(printerBox);
    printerLayout->addWidget(new QLabel(WithColon(LocaleName()), printerBox), 0, 0);
    printerLayout->addWidget(printer_, 0, 1);
    printerLayout->addWidget(new QLabel(WithColon(LocaleUseFilter()), printerBox), 1, 0);
    printerLayout->addWidget(filter_, 1, 1);
    printerLayout->addWidget(optionsLabel_, 2, 0);
    printerLayout->addWidget(options_, 2, 1);
    printerLayout->addWidget(toFile_, 3, 0, 1, 2);
    printerLayout->addWidget(background_, 4, 0, 1, 2);
    printerLayout->setColumnStretch(1, 1);

    auto* lower = new QHBoxLayout;
    lower->addWidget(range_, 1);
    lower->addWidget(copiesBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerBox);
    layout->addLayout(lower);
    layout->addWidget(buttons);
    showFilterOptions();
}

// Both the default item (index 0) and an empty selection (-1) give null; item 3 gives filters_[2].
TRLCustomPrintFilter* TRLPrintDialog::SelectedFilter() const
{
    const int index = filter_->currentIndex() - 1;
    return index >= 0 && index < static_cast<int>(filters_.size()) ? filters_[index] : nullptr;
}

void TRLPrintDialog::showFilterOptions()
{
    TRLCustomPrintFilter* filter = SelectedFilter();
    std::optional<std::vector<std::string>> items;
    if (filter) {
        // The orientation is set before the options are asked for, so the filter already knows it
        // when it lists them.
        filter->ApplyOrientation(params_.Orientation);
        items = filter->OptionItems();
    }
    // No value means the filter has no options and hides the row; an empty list would still show
    // it.
    optionsLabel_->setVisible(items.has_value());
    options_->setVisible(items.has_value());
    // Cleared before the early return, so that no option of the previous filter stays selected
    // behind the hidden box.
    options_->clear();
    if (!items)
        return;
    optionsLabel_->setText(fromCp1252(filter->OptionsCaption()) + QLatin1Char(':'));
    for (const std::string& item : *items)
        options_->addItem(fromCp1252(item));
    options_->setCurrentIndex(filter->OptionIndex());
}

void TRLPrintDialog::SetPageInView(int page)
{
    range_->setPageInView(page);
}

void TRLPrintDialog::accept()
{
    // Checked before anything is written: a refused range leaves the parameters and the selected
    // printer unchanged and the dialog open.
    if (const QString refusal = range_->refusal(params_.MaxPage); !refusal.isEmpty()) {
        ShowMessage(this, ApplicationTitle(), refusal, MessageKind::Warning);
        range_->focusFromBox();
        return;
    }
    switch (range_->chosen()) {
    case PageRangeBox::AllPages: params_.PrintRange = rprAllPages; break;
    case PageRangeBox::Selection: params_.PrintRange = rprSelection; break;
    case PageRangeBox::PageNumbers: params_.PrintRange = rprPageNums; break;
    }
    range_->read(params_.MinPage, params_.MaxPage, params_.FromPage, params_.ToPage);
    params_.Copies = copies_->value();
    params_.PrintToFile = toFile_->isChecked();
    params_.PrintInBackground = background_->isChecked();
    // Comes before SetCopies below, which names no printer and so depends on the selection made
    // here. With an empty printer list the index is -1.
    PrinterWrapper().SelectPrinterIfValid(printer_->currentIndex());
    // The options box was last filled for this same filter, so its index belongs to it; for a
    // filter without options the index is -1.
    params_.Filter = SelectedFilter();
    if (params_.Filter)
        params_.Filter->SelectOptionIndex(options_->currentIndex());
    PrinterWrapper().SetCopies(params_.Copies);
    // Closes the dialog last, when the parameters are complete for whoever waits on the result.
    QDialog::accept();
}

} // namespace relata
