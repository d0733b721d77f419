#include "windows/NumberBox.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionFrame>

namespace relata {
namespace {

// QLineEdit keeps this many pixels free on either side of its text.
constexpr int kTextSideRoom = 2;

} // namespace

NumberBox::NumberBox(QString longest, QWidget* parent) : QLineEdit(parent), longest_(std::move(longest))
{
    setSizePolicy(QSizePolicy::Fixed, sizePolicy().verticalPolicy());
}

QSize NumberBox::sizeHint() const
{
    ensurePolished();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QMargins text = textMargins();
    const QMargins frame = contentsMargins();
    // The cursor after the last digit needs its pixel too, or the box scrolls.
    const int cursor = style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, this);
    const int inner = fontMetrics().horizontalAdvance(longest_) + 2 * kTextSideRoom + cursor + text.left()
        + text.right() + frame.left() + frame.right();
    const QSize usual = QLineEdit::sizeHint();
    const int width = style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, usual.height()), this).width();
    return {width, usual.height()};
}

QSize NumberBox::minimumSizeHint() const
{
    return sizeHint();
}

} // namespace relata
