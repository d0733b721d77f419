#!/usr/bin/python3
"""The product table's cells written with XlsxWriter, for comparing speeds.

The same workbook as listaprecos-export -f xlsx: one row per product of the
price list's query under a bold, frozen header row, an autofilter over the
table, texts as text, the price as a number in "#,##0.00", columns fitted to
their longest text, document properties, in XlsxWriter's constant-memory mode;
a full sheet goes on to the next under the same header.
usage: pricelist_xlsxwriter.py SHOP.db OUTPUT.xlsx
"""
import datetime
import math
import sqlite3
import sys

import xlsxwriter

from pricelist_rows import QUERY

SHEET_ROWS = 1048576
HEADER = ("Grupo", "Codigo", "Descrição", "Cód. Barras", "Unid.", "Referência", "Preço Venda")


def width(characters):
    return min(max(characters + 2, 6), 60)


def main():
    shop, output = sys.argv[1], sys.argv[2]
    db = sqlite3.connect(f"file:{shop}?mode=ro", uri=True)
    company = (db.execute("select RAZAO_SOCIAL from parametr").fetchone() or [""])[0] or ""
    book = xlsxwriter.Workbook(output, {"constant_memory": True})
    book.set_properties({"title": "Lista de Preços", "subject": "Tabela de produtos", "company": company,
                         "comments": datetime.date.today().strftime("%d/%m/%Y"),
                         "created": datetime.datetime.now()})
    bold = book.add_format({"bold": True})
    text = book.add_format({"num_format": "@"})
    price_format = book.add_format({"num_format": "#,##0.00"})
    widths = [width(len(h)) for h in HEADER]
    sheets = []
    sheet, row_number = None, SHEET_ROWS

    for code, name, reference, unit, _ncm, price, group, barcode in db.execute(QUERY):
        if row_number >= SHEET_ROWS:
            suffix = f" ({len(sheets) + 1})" if sheets else ""
            sheet = book.add_worksheet("Tabela de produtos" + suffix)
            sheets.append(sheet)
            sheet.write_row(0, 0, HEADER, bold)
            sheet.freeze_panes(1, 0)
            row_number = 1
        for column, value in enumerate((group, code, name, barcode, unit, reference)):
            if value:
                sheet.write_string(row_number, column, value, text)
                widths[column] = max(widths[column], width(len(value)))
        if isinstance(price, float) and math.isfinite(price):
            sheet.write_number(row_number, 6, price, price_format)
            widths[6] = max(widths[6], width(len(f"{price:,.2f}")))
        row_number += 1
    if sheet is None:
        sheet = book.add_worksheet("Tabela de produtos")
        sheets.append(sheet)
        sheet.write_row(0, 0, HEADER, bold)
        sheet.freeze_panes(1, 0)
        row_number = 1
    for number, each in enumerate(sheets):
        last = row_number - 1 if each is sheet else SHEET_ROWS - 1
        each.autofilter(0, 0, last, 6)
        for column, characters in enumerate(widths):
            each.set_column(column, column, characters, None if column == 6 else text)
    book.close()


if __name__ == "__main__":
    main()
