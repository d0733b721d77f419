/* The price list drawn with libharu, as a C programmer would write it, for
 * comparing speeds with listaprecos-export -f pdf.
 *
 * Same query, grouping, page heading, group headings, 65 product lines a page
 * and columns as the program's price list; base-14 fonts (Helvetica), no
 * compression, as the program's PDF.
 * usage: pricelist_libharu SHOP.db OUTPUT.pdf
 */
#include <hpdf.h>
#include <sqlite3.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* The left join keeps products without a group, whose grupo comes back NULL. Sorting by group name
   first lets main() find a new group by comparing neighbouring rows. main() and detail() read the
   columns by position, so a reordered list must be matched there. */
static const char *const query =
    "select ap.codigo, ap.nome, ap.referencia, ap.unidade, ap.ncm, ap.preco_vend, "
    "ag.descricao as grupo, ap.cod_forn from acadprod ap "
    "left join acadgprd ag on (ap.grupo=ag.codigo) "
    "where ativo<>'Inativo' order by ag.descricao, ap.nome";

#define PX (72.0f / 96.0f) /* page pixel to point */
#define TOP 19
#define BOTTOM 1104
#define LEFT 19

/* Vertical positions are page pixels counted down from the top edge, but height is in points. top
   is where the next heading or line starts, and page stays NULL until the first new_page(). */
struct price_list {
    HPDF_Doc pdf;
    HPDF_Page page;
    HPDF_Font regular;
    HPDF_Font bold;
    float height;
    char company[256];
    char date[16];
    int number;
    int top;
};

static void fail_pdf(HPDF_STATUS error, HPDF_STATUS detail, void *data)
{
    (void)data;
    /* Exiting here is what lets the drawing calls go without checks of their results. */
    fprintf(stderr, "pricelist_libharu: libharu error 0x%04X (detail %u)\n", (unsigned)error, (unsigned)detail);
    exit(1);
}

/* Base-14 fonts take WinAnsi (cp1252) bytes; the shop's texts are UTF-8.
 * Latin-1 letters are enough for the demo shop; anything else becomes '?'. */
static const char *cp1252(const unsigned char *utf8, char *out, size_t size)
{
    size_t n = 0;
    if (!utf8)
        utf8 = (const unsigned char *)"";
    /* One byte is held back for the terminator, so longer text is cut to fit. */
    while (*utf8 && n + 1 < size) {
        unsigned c = *utf8++;
        /* Only the lead bytes C2 and C3 reach U+0080 to U+00FF: C3 A7 becomes (3 << 6) | 0x27 =
           0xE7. */
        if (c >= 0xC2 && c <= 0xC3 && (*utf8 & 0xC0) == 0x80)
            c = ((c & 0x1F) << 6) | (*utf8++ & 0x3F);
        else if (c >= 0x80) {
            /* Skipping the continuation bytes makes a longer sequence give one '?', not one for
               each byte. The terminator is no continuation byte, so this stops at the end of the
               text. */
            while ((*utf8 & 0xC0) == 0x80)
                ++utf8;
            c = '?';
        }
        out[n++] = (char)c;
    }
    out[n] = '\0';
    return out;
}

/* "1.234,56": the shop's price format, never the C library's locale. */
static const char *price_text(sqlite3_value *value, char *out)
{
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return strcpy(out, "");
    long long cents = llround(sqlite3_value_double(value) * 100.0);
    const int negative = cents < 0;
    /* Negated as unsigned, since the lowest long long has no positive counterpart. */
    unsigned long long v = negative ? 0ULL - (unsigned long long)cents : (unsigned long long)cents;
    char digits[32];
    int n = 0, k = 0;
    /* Digits are collected from the last to the first, so separators go in by position: the comma
       at index 2, then a dot at 6, 10 and so on. 123456 cents is stored as 65,432.1 and reversed
       to 1.234,56. Running on until n reaches 4 pads small amounts, so 5 cents gives 0,05. */
    do {
        if (n == 2)
            digits[n++] = ',';
        else if (n > 3 && (n - 3) % 4 == 3)
            digits[n++] = '.';
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v || n < 4);
    if (negative)
        out[k++] = '-';
    while (n)
        out[k++] = digits[--n];
    out[k] = '\0';
    return out;
}

/* PDF measures upwards from the bottom edge: on a page 842 points high, pixel 100 lies at 842 - 75
   = 767. */
static float y(const struct price_list *list, int px) { return list->height - px * PX; }

static void text(struct price_list *list, HPDF_Font font, float size, float x, int px, const char *s)
{
    HPDF_Page_SetFontAndSize(list->page, font, size);
    HPDF_Page_TextOut(list->page, x, y(list, px), s);
}

static void centred(struct price_list *list, HPDF_Font font, float size, float x, int px, const char *s)
{
    /* The font has to be set before the width is measured, as the width depends on it. */
    HPDF_Page_SetFontAndSize(list->page, font, size);
    HPDF_Page_TextOut(list->page, x - HPDF_Page_TextWidth(list->page, s) / 2, y(list, px), s);
}

static void right(struct price_list *list, float x, int px, const char *s)
{
    /* Measures and draws in the font already set on the page, so the caller must set it first. */
    HPDF_Page_TextOut(list->page, x - HPDF_Page_TextWidth(list->page, s), y(list, px), s);
}

static void new_page(struct price_list *list)
{
    char number[16];
    /* Each page's text block stays open between calls, so the previous page's is closed here; the
       first call has no page yet. */
    if (list->page)
        HPDF_Page_EndText(list->page);
    list->page = HPDF_AddPage(list->pdf);
    HPDF_Page_SetSize(list->page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    list->height = HPDF_Page_GetHeight(list->page);
    ++list->number;
    HPDF_Page_SetLineWidth(list->page, PX);
    HPDF_Page_SetGrayFill(list->page, 1);
    /* A PDF rectangle grows upwards from its lower left corner, hence the y of the box's bottom
       edge. */
    HPDF_Page_Rectangle(list->page, (LEFT + 10) * PX, y(list, TOP + 3 + 56), 738 * PX, 56 * PX);
    HPDF_Page_FillStroke(list->page);
    /* Text is painted in the fill colour, so it must go back to black after the white box. */
    HPDF_Page_SetGrayFill(list->page, 0);
    HPDF_Page_BeginText(list->page);
    centred(list, list->bold, 16, (LEFT + 13 + 366) * PX, TOP + 8 + 20, list->company);
    centred(list, list->bold, 12, (LEFT + 13 + 366) * PX, TOP + 35 + 15, "Lista de Pre\xE7os");
    text(list, list->bold, 8, (LEFT + 574) * PX, TOP + 7 + 10, "Data/Hora:");
    text(list, list->regular, 8, (LEFT + 656) * PX, TOP + 7 + 10, list->date);
    text(list, list->bold, 7, (LEFT + 610) * PX, TOP + 25 + 9, "Pagina:");
    snprintf(number, sizeof number, "%d", list->number);
    text(list, list->bold, 7, (LEFT + 656) * PX, TOP + 25 + 9, number);
    /* The body starts at pixel 82. After one group heading of 47, (1104 - 82 - 47) / 15 leaves
       exactly 65 product lines. */
    list->top = TOP + 63;
}

static void group_heading(struct price_list *list, const char *name)
{
    /* The last caption is split in two literals because a hex escape would otherwise take the
       following d as another digit. */
    static const struct { int left; const char *caption; } captions[] = {
        {70, "Descri\xE7\xE3o"}, {14, "Codigo"}, {683, "Pre\xE7o Venda"},
        {561, "Unid."}, {617, "Refer\xEAncia"}, {458, "C\xF3" "d. Barras"},
    };
    /* Asks for room for the heading and one product line, so a heading never ends a page alone. */
    if (list->top + 47 + 15 > BOTTOM)
        new_page(list);
    const int t = list->top;
    /* Paths may not be drawn inside a text block, so it is closed for the grey band and opened
       again afterwards. */
    HPDF_Page_EndText(list->page);
    HPDF_Page_SetRGBFill(list->page, 234 / 255.0f, 234 / 255.0f, 234 / 255.0f);
    HPDF_Page_Rectangle(list->page, (LEFT + 10) * PX, y(list, t + 25 + 20), 742 * PX, 20 * PX);
    HPDF_Page_FillStroke(list->page);
    HPDF_Page_SetGrayFill(list->page, 0);
    HPDF_Page_BeginText(list->page);
    text(list, list->bold, 10, (LEFT + 12) * PX, t + 6 + 12, "Grupo:");
    text(list, list->bold, 10, (LEFT + 68) * PX, t + 6 + 12, name);
    HPDF_Page_SetFontAndSize(list->page, list->bold, 7);
    for (size_t i = 0; i < sizeof captions / sizeof captions[0]; ++i)
        HPDF_Page_TextOut(list->page, (LEFT + captions[i].left) * PX, y(list, t + 29 + 9), captions[i].caption);
    list->top += 47;
}

static void detail(struct price_list *list, sqlite3_stmt *row, const char *group)
{
    char field[512];
    char price[40];
    /* A group that runs over the page has its heading repeated. The fresh page has ample room, so
       group_heading() does not break again. */
    if (list->top + 15 > BOTTOM) {
        new_page(list);
        group_heading(list, group);
    }
    const int base = list->top + 11;
    /* Set once for the whole row; right() also relies on it to measure the price. */
    HPDF_Page_SetFontAndSize(list->page, list->regular, 8);
    HPDF_Page_TextOut(list->page, (LEFT + 16) * PX, y(list, base), cp1252(sqlite3_column_text(row, 0), field, sizeof field));
    right(list, (LEFT + 749) * PX, base, price_text(sqlite3_column_value(row, 5), price));
    HPDF_Page_TextOut(list->page, (LEFT + 70) * PX, y(list, base), cp1252(sqlite3_column_text(row, 1), field, sizeof field));
    HPDF_Page_TextOut(list->page, (LEFT + 562) * PX, y(list, base), cp1252(sqlite3_column_text(row, 3), field, sizeof field));
    HPDF_Page_TextOut(list->page, (LEFT + 616) * PX, y(list, base), cp1252(sqlite3_column_text(row, 2), field, sizeof field));
    HPDF_Page_TextOut(list->page, (LEFT + 457) * PX, y(list, base), cp1252(sqlite3_column_text(row, 7), field, sizeof field));
    list->top += 15;
}

static int fail_db(sqlite3 *db, const char *shop)
{
    fprintf(stderr, "pricelist_libharu: %s: %s\n", shop, sqlite3_errmsg(db));
    sqlite3_close(db);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: pricelist_libharu SHOP.db OUTPUT.pdf\n");
        return 2;
    }
    sqlite3 *db = NULL;
    sqlite3_stmt *rows = NULL;
    /* Even a failed open normally leaves a handle, which fail_db() needs for the message and then
       closes. */
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK)
        return fail_db(db, argv[1]);

    struct price_list list = {0};
    if (sqlite3_prepare_v2(db, "select RAZAO_SOCIAL from parametr", -1, &rows, NULL) != SQLITE_OK)
        return fail_db(db, argv[1]);
    if (sqlite3_step(rows) == SQLITE_ROW)
        cp1252(sqlite3_column_text(rows, 0), list.company, sizeof list.company);
    sqlite3_finalize(rows);
    const time_t now = time(NULL);
    strftime(list.date, sizeof list.date, "%d/%m/%Y", localtime(&now));

    list.pdf = HPDF_New(fail_pdf, NULL);
    if (!list.pdf)
        return 1;
    HPDF_SetCompressionMode(list.pdf, HPDF_COMP_NONE);
    list.regular = HPDF_GetFont(list.pdf, "Helvetica", "WinAnsiEncoding");
    list.bold = HPDF_GetFont(list.pdf, "Helvetica-Bold", "WinAnsiEncoding");
    /* Started before the query, so a shop with no products still gets one page with its heading. */
    new_page(&list);

    if (sqlite3_prepare_v2(db, query, -1, &rows, NULL) != SQLITE_OK)
        return fail_db(db, argv[1]);
    char group[512] = "";
    /* An empty or NULL group name equals the initial group, so without this flag the first such
       group would get no heading. */
    int first = 1;
    int step;
    while ((step = sqlite3_step(rows)) == SQLITE_ROW) {
        char name[512];
        cp1252(sqlite3_column_text(rows, 6), name, sizeof name);
        if (first || strcmp(name, group) != 0) {
            first = 0;
            strcpy(group, name);
            group_heading(&list, group);
        }
        detail(&list, rows, group);
    }
    /* The loop also ends on an error, and a list cut short must not be saved as complete. */
    if (step != SQLITE_DONE)
        return fail_db(db, argv[1]);
    sqlite3_finalize(rows);
    sqlite3_close(db);
    HPDF_Page_EndText(list.page);
    HPDF_SaveToFile(list.pdf, argv[2]);
    HPDF_Free(list.pdf);
    return 0;
}
