#!/usr/bin/env python3
# The comparison for XlsWriterBench: python3-xlwt writes the same cells into
# one workbook. Reads the cells (sheet, row, column, text, tab-separated,
# UTF-8) first, then times the writing alone, and prints the seconds it took.
#
#   /usr/bin/python3 bench/xlwt_bench.py CELLS OUTPUT.xls
import sys
import time

import xlwt

sheets = []
with open(sys.argv[1], encoding="utf-8") as cells:
    for line in cells:
        sheet, row, col, text = line.rstrip("\n").split("\t", 3)
        sheet = int(sheet)
        while len(sheets) <= sheet:
            sheets.append([])
        sheets[sheet].append((int(row), int(col), text))

start = time.perf_counter()
book = xlwt.Workbook(encoding="utf-8")
for number, cells in enumerate(sheets, 1):
    sheet = book.add_sheet("Page%d" % number)
    for row, col, text in cells:
        sheet.write(row, col, text)
book.save(sys.argv[2])
print("%.3f" % (time.perf_counter() - start))
