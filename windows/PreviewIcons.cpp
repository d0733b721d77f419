/*
 * Draws the toolbar pictures as vector shapes and packs them into a QIcon with a normal and a
 * disabled form at each size. PreviewIconFor turns the palette into two sets of inks; drawn then
 * makes one transparent pixmap per size and ink set, scales its painter to the drawing grid and
 * lets draw choose the shape routine. Pen and brush live in that one painter, so a routine sets
 * both before its first stroke instead of counting on what an earlier one left. Nothing is cached:
 * after a palette change the icons have to be asked for again.
 */
#include "windows/PreviewIcons.h"

#include "windows/ColourContrast.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPolygonF>

namespace relata {
namespace {

// Pictures are drawn on a 24-point grid, scaled to each pixmap size.
constexpr double kGrid = 24;
// The sizes the toolbar asks for (20) and the pixel ratio 2 of it, plus the grid's own.
constexpr int kPixmapSizes[] = {20, 24, 40, 48};
// Outlines are this thick on the grid: at 20 pixels still more than a pixel.
constexpr double kOutline = 2.0;
// A disabled picture's colours go this far toward the background.
constexpr double kDisabledFade = 0.6;

// Starting colours only: enabledInks passes both through WithContrast against the window colour,
// so the colour drawn can differ from the one written here.
const QColor kAccentWanted(0x3C, 0x8D, 0xDA);
const QColor kCloseWanted(0xB8, 0x32, 0x2A);

// Outlines only, no fills in a paper colour: every pixel drawn is one of these.
struct Inks {
    QColor ink;    // outlines and arrows
    QColor accent; // the detail that tells like pictures apart
    QColor close;  // the close cross
};

// Names the Active group outright, so the inks do not depend on which colour group the palette has
// current.
Inks enabledInks(const QPalette& palette)
{
    const QColor background = palette.color(QPalette::Active, QPalette::Window);
    return {WithContrast(palette.color(QPalette::Active, QPalette::WindowText), background, kIconContrast),
            WithContrast(kAccentWanted, background, kIconContrast),
            WithContrast(kCloseWanted, background, kIconContrast)};
}

// Fades the enabled inks after their contrast was settled, not the wanted colours, so both forms
// of a picture start from the same colours. The faded result is not held to kIconContrast.
Inks disabledInks(const QPalette& palette)
{
    const QColor background = palette.color(QPalette::Active, QPalette::Window);
    const Inks enabled = enabledInks(palette);
    return {MixedToward(enabled.ink, background, kDisabledFade), MixedToward(enabled.accent, background, kDisabledFade),
            MixedToward(enabled.close, background, kDisabledFade)};
}

// Points left when tipX is less than baseX and right otherwise: (7, 17) gives Prior, (17, 7) gives
// Next. It is centred on the grid's middle line, y = 12, and uses the pen and brush the caller has
// set.
void triangle(QPainter& p, double tipX, double baseX)
{
    p.drawPolygon(QPolygonF({QPointF(tipX, 12), QPointF(baseX, 5), QPointF(baseX, 19)}));
}

// Both zoom pictures share the lens and the horizontal bar, which alone reads as minus; plus only
// adds the upright stroke.
void magnifier(QPainter& p, const Inks& c, bool plus)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.ink, 2));
    p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
    p.setPen(QPen(c.ink, 3.2, Qt::SolidLine, Qt::RoundCap));
    // The ring crosses the diagonal at about 14.6 (10 + 6.5 * 0.707), so a thick handle starting
    // at 15 joins it without a gap.
    p.drawLine(QPointF(15, 15), QPointF(21, 21));
    p.setPen(QPen(c.accent, 2));
    p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
    if (plus)
        p.drawLine(QPointF(10, 6.5), QPointF(10, 13.5));
}

void printer(QPainter& p, const Inks& c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.ink, kOutline));
    p.drawRect(QRectF(7, 3, 10, 6));              // paper going in
    p.drawRoundedRect(QRectF(3, 9, 18, 8), 2, 2); // body
    p.drawRect(QRectF(7, 14, 10, 7));             // paper coming out
    p.setPen(QPen(c.accent, 1.4));
    p.drawLine(QPointF(9, 17.5), QPointF(15, 17.5));
}

// Filled shapes without a pen keep their exact size. An outline of 2 would add 1 on each side and
// close the half-unit gap between bar and tip, which runs from 7.5 to 8 in First and from 16 to
// 16.5 in its mirror image, Last.
void pageArrows(QPainter& p, PreviewIcon icon, const Inks& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c.ink);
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
    default: break;
    }
}

void splitView(QPainter& p, const Inks& c)
{
    p.setPen(QPen(c.ink, kOutline));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4, 3, 16, 8));
    p.drawRect(QRectF(4, 13, 16, 8));
    p.setPen(QPen(c.accent, 1.4));
    // The first two heights fall inside the upper pane (3 to 11), the other two inside the lower
    // one (13 to 21).
    for (double y : {5.5, 8.5, 15.5, 18.5})
        p.drawLine(QPointF(6.5, y), QPointF(17.5, y));
}

void selectArrow(QPainter& p, const Inks& c)
{
    p.setPen(QPen(c.accent, 1.4, Qt::DashLine));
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
    // The solid arrow is painted after the dashed frame, so it covers the dashes where the two
    // overlap.
    p.setPen(Qt::NoPen);
    p.setBrush(c.ink);
    p.drawPath(arrow);
}

// Adds an accent ring over the printer's upper right corner. printer() leaves its thin accent pen
// set, hence the new pen before the ring.
void printerSetup(QPainter& p, const Inks& c)
{
    printer(p, c);
    p.setPen(QPen(c.accent, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(18.5, 5.5), 3.2, 3.2);
}

void save(QPainter& p, const Inks& c)
{
    p.setPen(QPen(c.ink, kOutline));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
    p.drawRect(QRectF(7, 3.5, 10, 6));
    p.setPen(QPen(c.accent, kOutline));
    p.drawRect(QRectF(6.5, 13, 11, 7.5));
}

void send(QPainter& p, const Inks& c)
{
    p.setPen(QPen(c.ink, kOutline));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(3, 6, 18, 12));
    p.setPen(QPen(c.accent, kOutline));
    p.drawPolyline(QPolygonF({QPointF(3.5, 6.5), QPointF(12, 13), QPointF(20.5, 6.5)}));
}

void closeCross(QPainter& p, const Inks& c)
{
    p.setPen(QPen(c.close, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

// There is no default case: an enumerator without a case here would leave its pixmap fully
// transparent.
void draw(QPainter& p, PreviewIcon icon, const Inks& c)
{
    switch (icon) {
    case PreviewIcon::First:
    case PreviewIcon::Prior:
    case PreviewIcon::Next:
    case PreviewIcon::Last: pageArrows(p, icon, c); break;
    case PreviewIcon::ZoomOut: magnifier(p, c, false); break;
    case PreviewIcon::ZoomIn: magnifier(p, c, true); break;
    case PreviewIcon::SplitView: splitView(p, c); break;
    case PreviewIcon::Select: selectArrow(p, c); break;
    case PreviewIcon::Print: printer(p, c); break;
    case PreviewIcon::PrinterSetup: printerSetup(p, c); break;
    case PreviewIcon::Save: save(p, c); break;
    case PreviewIcon::Send: send(p, c); break;
    case PreviewIcon::Close: closeCross(p, c); break;
    }
}

QPixmap drawn(PreviewIcon icon, const Inks& inks, int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap holds undefined pixels, so it has to be cleared before anything is drawn on
    // it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // kGrid is a double, so size 20 gives a scale of 0.833 where integer division would give 0; an
    // outline of 2 then comes out about 1.67 pixels wide.
    painter.scale(size / kGrid, size / kGrid);
    draw(painter, icon, inks);
    // Ends painting before the pixmap is handed out, so that no painter is still active on it.
    painter.end();
    return pixmap;
}

} // namespace

QIcon PreviewIconFor(PreviewIcon icon, const QPalette& palette)
{
    const Inks enabled = enabledInks(palette);
    const Inks disabled = disabledInks(palette);
    QIcon result;
    for (int size : kPixmapSizes) {
        result.addPixmap(drawn(icon, enabled, size), QIcon::Normal);
        result.addPixmap(drawn(icon, disabled, size), QIcon::Disabled);
    }
    return result;
}

} // namespace relata
