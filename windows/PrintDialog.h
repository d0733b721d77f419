#pragma once
// The print dialog: printer, print filter with its options, print to file,
// printing in the background, page range and copies. Accepted, it fills its
// parameters, makes the chosen printer the selected one and sets its copies;
// a page range that holds no page is answered in a box and the dialog stays.

#include "windows/PrintParams.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace relata {

class PageRangeBox;
class TRLCustomPrintFilter;

class TRLPrintDialog : public QDialog {
public:
    TRLPrintDialog(TRLPrintParams& params, QWidget* parent = nullptr);

    // The print filter chosen now: none for "Padrão".
    TRLCustomPrintFilter* SelectedFilter() const;
    // The page "Seleção" prints: the first page in view of the preview.
    void SetPageInView(int page);

    void accept() override;

private:
    void showFilterOptions();

    TRLPrintParams& params_;
    std::vector<TRLCustomPrintFilter*> filters_; // after "Padrão" in the filter list
    QComboBox* printer_;
    QComboBox* filter_;
    QLabel* optionsLabel_;
    QComboBox* options_;
    QCheckBox* toFile_;
    QCheckBox* background_;
    PageRangeBox* range_;
    QSpinBox* copies_;
};

} // namespace relata
