#pragma once
// The page range frame of the print and save dialogs: all pages, the
// selection, or pages from ... to. Typing into the from box chooses the last.

#include <QGroupBox>

class QLineEdit;
class QRadioButton;

namespace relata {

class PageRangeBox : public QGroupBox {
public:
    enum Choice { AllPages, Selection, PageNumbers };

    // colonAfterTo: the print dialog writes "até:", the save dialog "até".
    PageRangeBox(bool colonAfterTo, QWidget* parent);

    void enableChoices(bool selection, bool pageNumbers);
    // The boxes show the numbers, an empty box for 0; all pages chosen.
    void preset(int fromPage, int toPage);
    Choice chosen() const;
    // The range chosen: every page from minPage to maxPage, the one page in
    // the from box, or both boxes (a text that is not a number reads as 0).
    void read(int minPage, int maxPage, int& fromPage, int& toPage) const;

private:
    QRadioButton* all_;
    QRadioButton* selection_;
    QRadioButton* pages_;
    QLineEdit* from_;
    QLineEdit* to_;
};

} // namespace relata
