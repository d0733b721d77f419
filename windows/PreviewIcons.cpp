#include "windows/PreviewIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace relata {
namespace {

constexpr int kSize = 24;
const QColor kInk(0x2D, 0x4A, 0x6B);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kAccent(0x3C, 0x8D, 0xDA);

void triangle(QPainter& p, double tipX, double baseX)
{
    p.drawPolygon(QPolygonF({QPointF(tipX, 12), QPointF(baseX, 5), QPointF(baseX, 19)}));
}

void magnifier(QPainter& p, bool plus)
{
    p.setBrush(kPaper);
    p.setPen(QPen(kInk, 2));
    p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
    p.setPen(QPen(kInk, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 15), QPointF(21, 21));
    p.setPen(QPen(kAccent, 2));
    p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
    if (plus)
        p.drawLine(QPointF(10, 6.5), QPointF(10, 13.5));
}

void printer(QPainter& p)
{
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(kPaper);
    p.drawRect(QRectF(7, 3, 10, 7));           // paper going in
    p.setBrush(QColor(0xC9, 0xD3, 0xDE));
    p.drawRoundedRect(QRectF(3, 9, 18, 8), 2, 2); // body
    p.setBrush(kPaper);
    p.drawRect(QRectF(7, 14, 10, 7));          // paper coming out
    p.setPen(QPen(kInk, 1));
    p.drawLine(QPointF(9, 17), QPointF(15, 17));
    p.drawLine(QPointF(9, 19), QPointF(14, 19));
}

void draw(QPainter& p, PreviewIcon icon)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    switch (icon) {
    case PreviewIcon::First:
        p.drawRect(QRectF(5, 5, 2.5, 14));
        triangle(p, 8, 18);
        break;
    case PreviewIcon::Prior: triangle(p, 7, 17); break;
    case PreviewIcon::Next: triangle(p, 17, 7); break;
    case PreviewIcon::Last:
        triangle(p, 16, 6);
        p.drawRect(QRectF(16.5, 5, 2.5, 14));
        break;
    case PreviewIcon::ZoomOut: magnifier(p, false); break;
    case PreviewIcon::ZoomIn: magnifier(p, true); break;
    case PreviewIcon::SplitView:
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(kPaper);
        p.drawRect(QRectF(4, 3, 16, 8));
        p.drawRect(QRectF(4, 13, 16, 8));
        p.setPen(QPen(kAccent, 1));
        for (double y : {5.5, 8.0, 15.5, 18.0})
            p.drawLine(QPointF(6.5, y), QPointF(17.5, y));
        break;
    case PreviewIcon::Select: {
        p.setPen(QPen(kAccent, 1.2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3, 3, 13, 11));
        QPainterPath arrow;
        arrow.moveTo(10, 8);
        arrow.lineTo(10, 21);
        arrow.lineTo(13, 18);
        arrow.lineTo(15.5, 22.5);
        arrow.lineTo(17.5, 21.5);
        arrow.lineTo(15, 17);
        arrow.lineTo(19, 17);
        arrow.closeSubpath();
        p.setPen(QPen(kPaper, 1));
        p.setBrush(kInk);
        p.drawPath(arrow);
        break;
    }
    case PreviewIcon::Print: printer(p); break;
    case PreviewIcon::PrinterSetup: {
        printer(p);
        p.setPen(QPen(kPaper, 1));
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(18, 6), 4.5, 4.5);
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(18, 6), 1.6, 1.6);
        break;
    }
    case PreviewIcon::Save:
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(7, 3.5, 10, 6));
        p.drawRect(QRectF(6.5, 13, 11, 7.5));
        break;
    case PreviewIcon::Send:
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3, 6, 18, 12));
        p.drawPolyline(QPolygonF({QPointF(3, 6), QPointF(12, 13), QPointF(21, 6)}));
        break;
    case PreviewIcon::Close:
        p.setPen(QPen(QColor(0xB8, 0x32, 0x2A), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    }
}

} // namespace

QIcon PreviewIconFor(PreviewIcon icon)
{
    QIcon result;
    for (int ratio : {1, 2}) {
        QPixmap pixmap(kSize * ratio, kSize * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, icon);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace relata
