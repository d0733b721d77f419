#!/usr/bin/env python3
# Prints python3-xlrd's reading of a workbook as JSON: per sheet its name,
# its non-empty cells and its merged areas. Exits non-zero when xlrd
# rejects the file.
import json
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1], formatting_info=True, on_demand=False)
sheets = []
for sheet in book.sheets():
    cells = []
    for row in range(sheet.nrows):
        for col in range(sheet.ncols):
            cell = sheet.cell(row, col)
            if cell.ctype == xlrd.XL_CELL_TEXT:
                cells.append([row, col, "text", cell.value])
            elif cell.ctype == xlrd.XL_CELL_NUMBER:
                cells.append([row, col, "number", cell.value])
    sheets.append({"name": sheet.name, "cells": cells, "merged": [list(m) for m in sheet.merged_cells]})
json.dump(sheets, sys.stdout, ensure_ascii=False)
