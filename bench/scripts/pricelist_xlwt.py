#!/usr/bin/python3
"""The price list's cells written with xlwt, for comparing speeds.

One worksheet per page of the price list (page heading, group headings, 65
product lines a page), the cells in the columns the spreadsheet writer finds,
every text a string cell as the writer does without number recognition.
usage: pricelist_xlwt.py SHOP.db OUTPUT.xls
"""
import datetime
import sqlite3
import sys

import xlwt

from pricelist_rows import QUERY, price_text

LINES_FIRST_GROUP = 65


class Workbook:
    def __init__(self, company):
        self.book = xlwt.Workbook()
        self.company = company
        self.date = datetime.date.today().strftime("%d/%m/%Y")
        self.page = 0
        self.sheet = None
        self.row = 0
        self.space = 0
        self.cells = 0

    def put(self, col, text):
        self.sheet.write(self.row, col, text)
        self.cells += 1

    def new_page(self):
        self.page += 1
        self.sheet = self.book.add_sheet(f"Página {self.page}")
        self.row = 0
        self.put(0, self.company)
        self.row = 1
        self.put(5, "Data/Hora:")
        self.put(6, self.date)
        self.row = 2
        self.put(5, "Pagina:")
        self.put(6, str(self.page))
        self.row = 3
        self.put(0, "Lista de Preços")
        self.row = 4
        self.space = 1104 - 19 - 63

    def group_heading(self, name):
        if self.space < 47 + 15:
            self.new_page()
        self.put(0, "Grupo:")
        self.put(1, name or "")
        self.row += 1
        for col, caption in enumerate(("Codigo", "Descrição", "Cód. Barras", "Unid.", "Referência", "Preço Venda")):
            self.put(col, caption)
        self.row += 1
        self.space -= 47

    def detail(self, row, group):
        if self.space < 15:
            self.new_page()
            self.group_heading(group)
        for col, text in enumerate((row[0], row[1], row[7], row[3], row[2], price_text(row[5]))):
            self.put(col, text or "")
        self.row += 1
        self.space -= 15


def main():
    shop, output = sys.argv[1], sys.argv[2]
    db = sqlite3.connect(f"file:{shop}?mode=ro", uri=True)
    company = (db.execute("select RAZAO_SOCIAL from parametr").fetchone() or [""])[0] or ""
    book = Workbook(company)
    book.new_page()
    group = object()
    for row in db.execute(QUERY):
        if row[6] != group:
            group = row[6]
            book.group_heading(group)
        book.detail(row, group)
    book.book.save(output)
    print(f"cells {book.cells} sheets {book.page}", file=sys.stderr)


if __name__ == "__main__":
    main()
