/*
 * Writes and reads the small records inside an object's body. Saving goes through the Pack
 * functions, while loading reads field by field, so both must keep the same order and widths.
 * Loading accepts codes and a font's name index unchecked; the conversions to canvas types handle
 * values out of range.
 */
#include "pagemodel/MetaRecords.h"

#include "core/ByteStream.h"
#include "pagemodel/Units.h"

#include <algorithm>

namespace relata {

void TRLMetaPen::ScaleWidth(double factor)
{
    // Width 3 at factor 0.1 rounds to 0 and is raised to 1. A negative width also ends up as 1
    // when the factor is positive.
    if (Width != 0)
        Width = std::max(1, RoundToInt32(Width * factor));
}

namespace {

template <class Record, class Pack>
void save(ByteWriter& writer, const Record& record, Pack pack)
{
    RecordPacker packer;
    // pack fills the packer's buffer and returns the position after its last byte, which tells
    // writeTo where the record ends.
    packer.writeTo(writer, pack(packer.begin(), record));
}

} // namespace

void SaveMetaColor(ByteWriter& writer, const TRLMetaColor& color)
{
    save(writer, color, PackMetaColor);
}

void SaveMetaPen(ByteWriter& writer, const TRLMetaPen& pen)
{
    save(writer, pen, PackMetaPen);
}

void SaveMetaBrush(ByteWriter& writer, const TRLMetaBrush& brush)
{
    save(writer, brush, PackMetaBrush);
}

void SaveMetaFont(ByteWriter& writer, const TRLMetaFont& font)
{
    save(writer, font, PackMetaFont);
}

void SaveMetaPoint(ByteWriter& writer, const Point& point)
{
    save(writer, point, PackMetaPoint);
}

void SaveMetaPointArray(ByteWriter& writer, const TRLMetaPointArray& points)
{
    writer.writeInt32(static_cast<std::int32_t>(points.size()));
    for (const Point& point : points)
        SaveMetaPoint(writer, point);
}

TRLMetaColor LoadMetaColor(ByteReader& reader)
{
    TRLMetaColor color;
    color.Red = reader.readUInt8();
    color.Green = reader.readUInt8();
    color.Blue = reader.readUInt8();
    return color;
}

TRLMetaPen LoadMetaPen(ByteReader& reader)
{
    TRLMetaPen pen;
    pen.Color = LoadMetaColor(reader);
    pen.Mode = reader.readUInt8();
    pen.Style = reader.readUInt8();
    pen.Width = reader.readInt32();
    return pen;
}

TRLMetaBrush LoadMetaBrush(ByteReader& reader)
{
    TRLMetaBrush brush;
    brush.Color = LoadMetaColor(reader);
    brush.Style = reader.readUInt8();
    return brush;
}

TRLMetaFont LoadMetaFont(ByteReader& reader)
{
    TRLMetaFont font;
    font.PixelsPerInch = reader.readInt32();
    font.Charset = reader.readUInt8();
    font.Color = LoadMetaColor(reader);
    font.Height = reader.readInt32();
    font.NameIndex = reader.readInt32();
    font.Pitch = reader.readUInt8();
    font.Size = reader.readInt32();
    font.Style = reader.readUInt8();
    return font;
}

Point LoadMetaPoint(ByteReader& reader)
{
    Point point;
    point.x = reader.readInt32();
    point.y = reader.readInt32();
    return point;
}

TRLMetaPointArray LoadMetaPointArray(ByteReader& reader)
{
    const std::int32_t count = reader.readInt32();
    TRLMetaPointArray points;
    // The count itself has been consumed by now, so the reader stands at whatever follows the
    // array. Leaving here also keeps a negative count from becoming a huge size in the cast below.
    if (count <= 0)
        return points;
    const auto size = static_cast<std::size_t>(count);
    // A point takes 8 bytes. Dividing the remainder avoids the overflow that multiplying the count
    // could cause: with 20 bytes left, 2 points pass and 3 are refused.
    if (size > reader.remaining() / 8)
        throw ByteStreamError("claims " + std::to_string(size) + " points but " + std::to_string(reader.remaining())
                              + " bytes remain");
    points.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        points.push_back(LoadMetaPoint(reader));
    return points;
}

} // namespace relata
