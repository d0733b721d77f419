#pragma once
// The save dialog: file name (with "..." for the system's file chooser),
// format ("Padrão", the page file, then every registered save filter), page
// range and saving in the background. Accepted, it fills its parameters; a
// page range that holds no page is answered in a box and the dialog stays.
// Choosing a format gives the name that format's extension when the name
// ends in one that another format claims.

#include "windows/SaveParams.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace relata {

class PageRangeBox;
class TRLCustomSaveFilter;

class TRLSaveDialog : public QDialog {
public:
    TRLSaveDialog(TRLSaveParams& params, QWidget* parent = nullptr);

    // The format chosen now: none for the page file or a product table.
    TRLCustomSaveFilter* SelectedFilter() const;
    // The product table chosen now (an index into ProductTableOutputs()), or -1.
    int SelectedProductTable() const;
    // The file chooser's type filter for a format: "Documento PDF (*.pdf)",
    // "Relata (*.rpf)" for the page file.
    static QString FileTypeFilter(const TRLCustomSaveFilter* filter);

    // Whether the file chooser already asked about replacing fileName.
    bool ReplaceConfirmed(const QString& fileName) const;

    void accept() override;

private:
    void browse();
    void followFormat();
    // A product table holds every product: the page range does not apply.
    void formatChanged();

    TRLSaveParams& params_;
    std::vector<TRLCustomSaveFilter*> filters_; // in the order of the format list, after "Padrão"
    QLineEdit* fileName_;
    QComboBox* format_;
    PageRangeBox* range_;
    QCheckBox* background_;
    QString confirmedInChooser_;
};

} // namespace relata
