#!/usr/bin/python3
# Reads an .xlsx workbook with openpyxl, a reader apart from the writer, and
# prints what a spreadsheet user meets, as JSON: the document properties and,
# per sheet, its name, frozen pane, filter range, column widths and every cell
# with its type, value, number format and boldness.
#
#   /usr/bin/python3 tests/tables/xlsx_dump.py WORKBOOK.xlsx
import json
import sys
import warnings

import openpyxl

warnings.simplefilter("error")  # a warning from the reader is a fault of the file
# opened as a stream, so that a workbook under any name is read
book = openpyxl.load_workbook(open(sys.argv[1], "rb"))
props = book.properties
out = {
    "title": props.title,
    "subject": props.subject,
    "created": props.created.strftime("%Y-%m-%dT%H:%M:%S") if props.created else None,
    "company": None,
    "sheets": [],
}
# openpyxl keeps the extended properties' company apart from the core ones
import zipfile
import xml.etree.ElementTree as ET

with zipfile.ZipFile(sys.argv[1]) as archive:
    app = ET.fromstring(archive.read("docProps/app.xml"))
    for element in app:
        if element.tag.endswith("}Company"):
            out["company"] = element.text

for sheet in book.worksheets:
    cells = []
    for row in sheet.iter_rows():
        cells.append([
            {"t": cell.data_type, "v": cell.value, "f": cell.number_format, "b": bool(cell.font and cell.font.b)}
            for cell in row
        ])
    out["sheets"].append({
        "name": sheet.title,
        "freeze": sheet.freeze_panes,
        "filter": sheet.auto_filter.ref,
        "widths": {key: dim.width for key, dim in sheet.column_dimensions.items()},
        "rows": cells,
    })
json.dump(out, sys.stdout, ensure_ascii=False)
