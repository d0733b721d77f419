#pragma once
// The find dialog of the preview window: the text, whole words, match case
// and the direction. It stays open beside the preview; every press of its
// find button asks the preview for the next place.

#include "windows/PageTextSearch.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace relata {

class TRLFindDialog : public QDialog {
    Q_OBJECT

public:
    explicit TRLFindDialog(QWidget* parent = nullptr);

    QString Text() const;
    FindOptions Options() const;
    // Comes to the front with the keyboard in its text, the text selected,
    // so that typing replaces it and Enter searches again.
    void TakeFocusBack();

signals:
    void FindNext(const QString& text, const FindOptions& options);

private:
    QLineEdit* text_ = nullptr;
    QCheckBox* wholeWords_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QRadioButton* up_ = nullptr;
    QRadioButton* down_ = nullptr;
    QPushButton* findNext_ = nullptr;
};

} // namespace relata
