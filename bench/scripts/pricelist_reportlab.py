#!/usr/bin/python3
"""The price list drawn with ReportLab's canvas, for comparing speeds.

Same query, grouping, page heading, group headings, 65 product lines a page and
columns as the program's price list; page compression off, as the program's PDF.
usage: pricelist_reportlab.py SHOP.db OUTPUT.pdf
"""
import datetime
import sqlite3
import sys

from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

from pricelist_rows import QUERY, price_text

PX = 72.0 / 96.0            # page pixel to point
PAGE_H = A4[1]
TOP, BOTTOM, LEFT = 19, 1104, 19


def y(px):
    return PAGE_H - px * PX


class PriceList:
    def __init__(self, path, company):
        self.c = canvas.Canvas(path, pagesize=A4, pageCompression=0)
        self.company = company
        self.date = datetime.date.today().strftime("%d/%m/%Y")
        self.page = 0
        self.top = None

    def new_page(self):
        if self.page:
            self.c.showPage()
        self.page += 1
        c = self.c
        c.setLineWidth(PX)
        c.setFillGray(1)
        c.rect((LEFT + 10) * PX, y(TOP + 3 + 56), 738 * PX, 56 * PX, stroke=1, fill=1)
        c.setFillGray(0)
        c.setFont("Helvetica-Bold", 16)
        c.drawCentredString((LEFT + 13 + 366) * PX, y(TOP + 8 + 20), self.company)
        c.setFont("Helvetica-Bold", 12)
        c.drawCentredString((LEFT + 13 + 366) * PX, y(TOP + 35 + 15), "Lista de Preços")
        c.setFont("Helvetica-Bold", 8)
        c.drawString((LEFT + 574) * PX, y(TOP + 7 + 10), "Data/Hora:")
        c.setFont("Helvetica", 8)
        c.drawString((LEFT + 656) * PX, y(TOP + 7 + 10), self.date)
        c.setFont("Helvetica-Bold", 7)
        c.drawString((LEFT + 610) * PX, y(TOP + 25 + 9), "Pagina:")
        c.drawString((LEFT + 656) * PX, y(TOP + 25 + 9), str(self.page))
        self.top = TOP + 63

    def group_heading(self, name):
        if self.top + 47 + 15 > BOTTOM:
            self.new_page()
        c, t = self.c, self.top
        c.setFillColorRGB(234 / 255, 234 / 255, 234 / 255)
        c.rect((LEFT + 10) * PX, y(t + 25 + 20), 742 * PX, 20 * PX, stroke=1, fill=1)
        c.setFillGray(0)
        c.setFont("Helvetica-Bold", 10)
        c.drawString((LEFT + 12) * PX, y(t + 6 + 12), "Grupo:")
        c.drawString((LEFT + 68) * PX, y(t + 6 + 12), name or "")
        c.setFont("Helvetica-Bold", 7)
        for left, caption in ((70, "Descrição"), (14, "Codigo"), (683, "Preço Venda"), (561, "Unid."),
                              (617, "Referência"), (458, "Cód. Barras")):
            c.drawString((LEFT + left) * PX, y(t + 29 + 9), caption)
        self.top += 47

    def detail(self, row, group):
        if self.top + 15 > BOTTOM:
            self.new_page()
            self.group_heading(group)
        c, t = self.c, self.top
        c.setFont("Helvetica", 8)
        base = y(t + 11)
        c.drawString((LEFT + 16) * PX, base, row[0] or "")
        c.drawRightString((LEFT + 749) * PX, base, price_text(row[5]))
        c.drawString((LEFT + 70) * PX, base, row[1] or "")
        c.drawString((LEFT + 562) * PX, base, row[3] or "")
        c.drawString((LEFT + 616) * PX, base, row[2] or "")
        c.drawString((LEFT + 457) * PX, base, row[7] or "")
        self.top += 15

    def save(self):
        self.c.save()


def main():
    shop, output = sys.argv[1], sys.argv[2]
    db = sqlite3.connect(f"file:{shop}?mode=ro", uri=True)
    company = (db.execute("select RAZAO_SOCIAL from parametr").fetchone() or [""])[0] or ""
    report = PriceList(output, company)
    report.new_page()
    group = object()
    for row in db.execute(QUERY):
        if row[6] != group:
            group = row[6]
            report.group_heading(group)
        report.detail(row, group)
    report.save()


if __name__ == "__main__":
    main()
