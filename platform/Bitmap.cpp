/*
 * Owns a 32-bit image and, once asked for, a canvas that paints straight into it, so Pixel(),
 * ToGraphic() and SaveToPng() read what was drawn there. The canvas refers to the image and must
 * never outlive it.
 */
#include "platform/Bitmap.h"

#include "core/ProgramMessages.h"

#include "platform/Canvas.h"
#include "core/Exception.h"
#include "platform/Graphic.h"

#include <QImage>
#include <QImageWriter>
#include <QString>

namespace relata {

Bitmap::Bitmap(int width, int height)
{
    // The product is widened before multiplying, so the pixel count is compared without
    // overflowing an int.
    if (width <= 0 || height <= 0 || width > kMaxGraphicSide || height > kMaxGraphicSide
        || static_cast<long long>(width) * height > kMaxGraphicPixels)
        throw Exception(Message(MessageKey::MsgBitmapTooLarge, {std::to_string(width), std::to_string(height)}));
    image_ = std::make_unique<QImage>(width, height, QImage::Format_RGB32);
    // QImage reports a failed allocation as a null image instead of throwing.
    if (image_->isNull())
        throw Exception(Message(MessageKey::MsgBitmapNoMemory, {std::to_string(width), std::to_string(height)}));
    image_->fill(Qt::white);
}

Bitmap::~Bitmap()
{
    canvas_.reset(); // the painter ends before its image goes
}

int Bitmap::width() const
{
    return image_->width();
}

int Bitmap::height() const
{
    return image_->height();
}

Canvas& Bitmap::canvas()
{
    if (!canvas_)
        canvas_ = std::make_unique<Canvas>(*image_);
    return *canvas_;
}

Color Bitmap::Pixel(int x, int y) const
{
    if (!image_->valid(x, y))
        return Canvas::kInvalidPixel;
    // QRgb holds red in its high colour byte, Color in its lowest: 0xFF8000 becomes 0x0080FF.
    const QRgb rgb = image_->pixel(x, y);
    return static_cast<Color>(qRed(rgb)) | static_cast<Color>(qGreen(rgb)) << 8
        | static_cast<Color>(qBlue(rgb)) << 16;
}

std::unique_ptr<Graphic> Bitmap::ToGraphic() const
{
    // The deep copy keeps later drawing on this bitmap out of the graphic.
    return std::make_unique<Graphic>(Graphic::Kind::Bitmap, image_->copy(), true);
}

void Bitmap::SaveToPng(QIODevice& device, const QString& name) const
{
    QImageWriter writer(&device, "png");
    if (!writer.write(*image_))
        throw FileError(Message(MessageKey::MsgImageCannotWrite, {name.toStdString(), writer.errorString().toStdString()}));
}

} // namespace relata
