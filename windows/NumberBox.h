#pragma once
// A line box for a whole number (a page of the print and save dialogs): as
// wide as its longest value needs in the box's own font, with the style's
// frame and margins, and never squeezed below that by a layout, so that a
// number the box may hold is always shown whole instead of scrolled.

#include <QLineEdit>
#include <QString>

namespace relata {

class NumberBox : public QLineEdit {
public:
    // longest: the widest text the box must show whole, such as "999999".
    NumberBox(QString longest, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QString longest_;
};

} // namespace relata
