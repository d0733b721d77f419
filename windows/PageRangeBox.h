#pragma once
// The page range frame of the print and save dialogs: all pages, the
// selection, or pages from ... to. Typing into the from box chooses the last;
// choosing the selection puts the page in view into the from box.

#include <QGroupBox>
#include <QString>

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
    // The page the selection stands for: the first page in view.
    void setPageInView(int page);
    // Why the range chosen cannot be written out of pageCount pages (a
    // reversed range, a first page past the last), in the user's language;
    // empty when it can. A last page past the end is lowered by the run.
    QString refusal(int pageCount) const;
    // Gives the focus to the from box, its text selected for retyping.
    void focusFromBox();

private:
    QRadioButton* all_;
    QRadioButton* selection_;
    QRadioButton* pages_;
    QLineEdit* from_;
    QLineEdit* to_;
    int pageInView_ = 0;
};

} // namespace relata
