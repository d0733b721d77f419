/*
 * Asks for the file name, format, page range and background choice of a save and writes them to
 * the caller's TRLSaveParams only on accept; the saving itself happens elsewhere. The format list
 * ties the parts together: the default entry comes first, then filters_, then the product tables,
 * and SelectedFilter() and SelectedProductTable() turn its index back into one or the other.
 * Changing the entry adapts the name's extension and switches the page range on or off. A file
 * picked in the chooser is remembered, so that ReplaceConfirmed() can tell whether replacing it
 * was already agreed to.
 */
#include "windows/SaveDialog.h"

#include "windows/DialogParts.h"
#include "windows/FileChooser.h"
#include "windows/MessageBoxes.h"
#include "windows/PageRangeBox.h"
#include "windows/ProductTableOutput.h"
#include "filters/CustomSaveFilter.h"
#include "filters/FilterRegistry.h"
#include "core/LocaleTexts.h"
#include "core/Cp1252.h"
#include "core/OutputTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace relata {
namespace {

// The name the report pack gives its own page file in file choosers.
const QString kPageFileCaption = QStringLiteral("Relata");

QString pageFileExtension()
{
    // value(0) gives an empty string, not an error, when the list has no extensions.
    return PageFileOutput().extensions.value(0);
}

// The registered save filters the list offers, in the registry's order: a
// filter's output offered in the save list, or a filter outside the table.
std::vector<TRLCustomSaveFilter*> listedWriters()
{
    std::vector<TRLCustomSaveFilter*> listed;
    for (TRLCustomSaveFilter* filter : FilterRegistry::Instance().SaveFilters()) {
        // A filter without a table entry is listed as it is; the null check must come first.
        if (!filter->TableEntry() || filter->TableEntry()->inSaveList)
            listed.push_back(filter);
    }
    return listed;
}

} // namespace

// filters_ is filled once, before the format list is built from it. The index arithmetic in the
// methods below needs both to keep the same order and length while the dialog is open.
TRLSaveDialog::TRLSaveDialog(TRLSaveParams& params, QWidget* parent)
    : QDialog(parent), params_(params), filters_(listedWriters())
{
    setObjectName(QStringLiteral("RLSaveDialog"));
    setWindowTitle(fromCp1252(LocaleSave()));

    fileName_ = new QLineEdit(params.FileName, this);
    fileName_->setObjectName(QStringLiteral("EditFileName"));
    fileName_->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    auto* lookup = new QPushButton(QStringLiteral("..."), this);
    lookup->setObjectName(QStringLiteral("SpeedButtonLookup"));
    lookup->setFixedWidth(lookup->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    connect(lookup, &QPushButton::clicked, this, &TRLSaveDialog::browse);

    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("ComboBoxFilters"));
    format_->addItem(fromCp1252(LocaleDefault()));
    for (const TRLCustomSaveFilter* filter : filters_)
        format_->addItem(fromCp1252(filter->ListCaption()));
    // After the page writers, the price list as a table of products.
    for (const ProductTableOutput& table : ProductTableOutputs())
        format_->addItem(table.caption);
    // The + 1 skips the default entry: a filter found at position 2 of filters_ is entry 3 of the
    // list. A null filter, or one no longer listed, selects entry 0.
    const auto kept = std::find(filters_.begin(), filters_.end(), params.Filter);
    format_->setCurrentIndex(kept != filters_.end() ? static_cast<int>(kept - filters_.begin()) + 1 : 0);
    // Comes after the filter's choice and so wins over it. The bounds check drops an index kept
    // from a longer list of outputs.
    if (params.ProductTable >= 0 && params.ProductTable < static_cast<int>(ProductTableOutputs().size()))
        format_->setCurrentIndex(static_cast<int>(filters_.size()) + 1 + params.ProductTable);
    // Connected only after the kept format has been selected, so that opening the dialog does not
    // rewrite the extension of the name it was given.
    connect(format_, &QComboBox::currentIndexChanged, this, &TRLSaveDialog::followFormat);

    range_ = new PageRangeBox(false, this);
    range_->enableChoices(false, true);
    range_->preset(params.FromPage, params.ToPage);

    background_ = new QCheckBox(fromCp1252(LocaleSaveInBackground()), this);
    background_->setObjectName(QStringLiteral("CheckBoxSaveInBackground"));
    background_->setChecked(params.SaveInBackground);
    background_->setEnabled(!(params.Options & rsoDisableSaveInBackground));

    QDialogButtonBox* buttons = AcceptCancelButtons(*this, LocaleSave(), "ButtonSave");

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(WithColon(LocaleFileName()), this), 0, 0);
    fields->addWidget(fileName_, 0, 1);
    fields->addWidget(lookup, 0, 2);
    fields->addWidget(new QLabel(WithColon(LocaleUseFilter()), this), 1, 0);
    fields->addWidget(format_, 1, 1, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(range_);
    layout->addWidget(background_);
    layout->addWidget(buttons);

    // The entry may have been selected before this connection, hence the direct call that brings
    // the page range into its first state.
    connect(format_, &QComboBox::currentIndexChanged, this, &TRLSaveDialog::formatChanged);
    formatChanged();
}

int TRLSaveDialog::SelectedProductTable() const
{
    // With 3 filters, entry 0 is the default, 1 to 3 are the filters and 4 is the first product
    // table: 4 - 1 - 3 = 0. Earlier entries, and an empty selection, come out negative and give
    // -1.
    const int index = format_->currentIndex() - 1 - static_cast<int>(filters_.size());
    return index >= 0 && index < static_cast<int>(ProductTableOutputs().size()) ? index : -1;
}

void TRLSaveDialog::formatChanged()
{
    // A product table is written from the program's data, not from pages, so a page range has no
    // meaning for it.
    range_->setEnabled(SelectedProductTable() < 0);
}

TRLCustomSaveFilter* TRLSaveDialog::SelectedFilter() const
{
    // Null stands for the default entry and for a product table alike; callers that must tell them
    // apart also ask SelectedProductTable().
    const int index = format_->currentIndex() - 1;
    return index >= 0 && index < static_cast<int>(filters_.size()) ? filters_[index] : nullptr;
}

QString TRLSaveDialog::FileTypeFilter(const TRLCustomSaveFilter* filter)
{
    const QString caption = filter ? fromCp1252(filter->ListCaption()) : kPageFileCaption;
    const QString extension = filter ? QString::fromStdString(filter->DefaultExtension) : pageFileExtension();
    return caption + QStringLiteral(" (*") + extension + QLatin1Char(')');
}

void TRLSaveDialog::browse()
{
    const TRLCustomSaveFilter* filter = SelectedFilter();
    QString extension = filter ? QString::fromStdString(filter->DefaultExtension) : pageFileExtension();
    QString typeFilter = FileTypeFilter(filter);
    // For a product table SelectedFilter() is null, so the page file's values set above are
    // replaced here. Extensions ".html" and ".htm" give the caption followed by " (*.html *.htm)".
    if (const int table = SelectedProductTable(); table >= 0) {
        const ProductTableOutput& output = ProductTableOutputs()[table];
        extension = output.extensions.value(0);
        typeFilter = output.caption + QStringLiteral(" (*") + output.extensions.join(QStringLiteral(" *")) + QLatin1Char(')');
    }
    QFileDialog chooser(this, fromCp1252(LocaleSave()));
    UseNameOnlyFileTypes(chooser);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setNameFilter(typeFilter);
    // remove() takes off a leading dot, ".xlsx" becoming "xlsx", and leaves an extension without
    // one whole.
    chooser.setDefaultSuffix(extension.remove(0, extension.startsWith(QLatin1Char('.')) ? 1 : 0));
    if (!fileName_->text().isEmpty())
        chooser.selectFile(fileName_->text());
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const QString chosen = chooser.selectedFiles().constFirst();
    // The confirmation below holds for this file alone; choosing a new name that does not exist
    // yet clears an earlier one.
    fileName_->setText(chosen);
    // The chooser asks before it hands back a file that exists.
    confirmedInChooser_ = QFileInfo::exists(chosen) ? QFileInfo(chosen).absoluteFilePath() : QString();
}

bool TRLSaveDialog::ReplaceConfirmed(const QString& fileName) const
{
    // Both sides are absolute paths, so a relative spelling of the same file still counts, while a
    // name edited afterwards to another file does not. The empty check keeps "nothing confirmed"
    // from matching.
    return !confirmedInChooser_.isEmpty() && QFileInfo(fileName).absoluteFilePath() == confirmedInChooser_;
}

void TRLSaveDialog::followFormat()
{
    const QString name = fileName_->text();
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty())
        return; // the save path adds the format's extension
    const QString dotted = QLatin1Char('.') + suffix;
    // Taken from the whole name before anything is changed; it serves both the test below and the
    // default entry's case further down.
    const bool pageFileName = PageFileOutput().claims(name);
    if (!pageFileName && ProductTableOutputFor(name, true) < 0 && !SaveFilterByExtension(name))
        return; // an extension no format claims is part of the name
    QString extension;
    if (const int table = SelectedProductTable(); table >= 0) {
        const QStringList& own = ProductTableOutputs()[table].extensions;
        // Any of the table's extensions will do: "list.htm" stays as it is although ".html" comes
        // first.
        if (own.contains(dotted, Qt::CaseInsensitive))
            return;
        extension = own.value(0);
    } else {
        const TRLCustomSaveFilter* selected = SelectedFilter();
        // Neither a filter nor a table, yet not the default entry: no format is selected, so there
        // is no extension to follow.
        if (!selected && format_->currentIndex() != 0)
            return;
        if (selected ? ClaimsExtension(*selected, name) : pageFileName)
            return;
        extension = selected ? QString::fromStdString(selected->DefaultExtension) : pageFileExtension();
    }
    // Cuts the suffix and its dot, then adds the new extension: "prices.pdf" has 10 characters, 10
    // - 3 - 1 leaves "prices", and ".xlsx" makes "prices.xlsx".
    fileName_->setText(name.left(name.size() - suffix.size() - 1) + extension);
}

void TRLSaveDialog::accept()
{
    // A refused range keeps the dialog open with the parameters still untouched, since nothing is
    // written to them before this check has passed.
    if (const QString refusal = range_->refusal(params_.MaxPage); !refusal.isEmpty()) {
        ShowMessage(this, ApplicationTitle(), refusal, MessageKind::Warning);
        range_->focusFromBox();
        return;
    }
    params_.FileName = fileName_->text();
    switch (range_->chosen()) {
    case PageRangeBox::AllPages: params_.SaveRange = rsrAllPages; break;
    case PageRangeBox::Selection: params_.SaveRange = rsrSelection; break;
    case PageRangeBox::PageNumbers: params_.SaveRange = rsrPageNums; break;
    }
    range_->read(params_.MinPage, params_.MaxPage, params_.FromPage, params_.ToPage);
    params_.SaveInBackground = background_->isChecked();
    // At most one of the next two is set: a filter leaves ProductTable at -1, a table leaves
    // Filter null, and the default entry does both.
    params_.Filter = SelectedFilter();
    params_.ProductTable = SelectedProductTable();
    QDialog::accept();
}

} // namespace relata
