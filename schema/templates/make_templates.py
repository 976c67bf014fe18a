#!/usr/bin/env python3
"""Writes the template workbooks the installation ships (standard library only).

    python3 schema/templates/make_templates.py

dekl.xlsx: the declaration workbook of a receipt. Row 1 holds the column
titles; the program writes one row per line from row 2: description,
barcode, quantity, price, supplier, client, product group.

zaostanati.xlsx: the arrears workbook of the open-items overview. Row 1 holds
its heading, row 3 the column titles; the program writes from row 4, a
partner every second row: running number, partner, name block, documents,
maturity dates, amounts, sum.

Urnek_OS.xlsx: the fixed-asset register's return sheet. Row 1 holds the
column titles; the program writes one active asset a row from row 2, columns
1 to 23 and 25 (column 6 and 24 stay for the person filling the return).

FinansovaBaza_Urnek.xlsx: the audit office's workbook of every journal line
of a client-year. Row 1 holds the column titles; the program writes one
line a row from row 2, 20 columns (the currency amounts, columns 17 and 18,
always 0). The date columns carry a date format.

Dulm -bazi -materijalna1.xlsx: the audit office's workbook of every goods
line of a client-year. Sheet 1 ("Влез") the incoming lines, sheet 2
("Излез") the outgoing ones; row 1 holds the column titles, the program
writes a line a row from row 2 (dates in the date columns).

Analiza na prodazba.xlsx: the monthly sales workbook of a shop or warehouse.
Sheets 1 to 12 are the months, sheet 13 the year. A month sheet has the
month in J2 and the warehouse in O2 (written by the program) and five
blocks, one per week and one for the whole month, whose title rows are 5,
20, 35, 50 and 65; the program writes the twelve rows under each: items
(B code, C group, D quantity), brands (E name, G quantity and the euros
below), sizes (H size, J group, the quantity below) and groups (K name, M
quantity and the euros below). The year sheet has a band of 15 rows per
month from row 5, its title row first, the month's whole-month rows under it.

The output is
byte-for-byte the same on every run (fixed timestamps), so a change of this
script shows in review as a change of the workbook.
"""

import os
import zipfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))

ARREARS_COLUMNS = [
    ("Рб", 6),
    ("Шифра", 9),
    ("Фирма", 40),
    ("Документи", 18),
    ("Валута", 12),
    ("Износи", 14),
    ("Вкупно", 14),
]

URNEK_OS_COLUMNS = [
    ("Инвентарен број", 14),
    ("Назив", 35),
    ("Група", 30),
    ("Стапка", 8),
    ("Датум на набавка", 12),
    ("Количина", 9),
    ("Набавна претходно", 14),
    ("Отпис претходно", 14),
    ("Набавна во годината", 14),
    ("Отпис во годината", 14),
    ("Отпис вкупно", 14),
    ("Отпишано %", 10),
    ("Ревалоризација набавна претходно", 14),
    ("Ревалоризација исправка претходно", 14),
    ("Ревалоризација набавна во годината", 14),
    ("Ревалоризација исправка во годината", 14),
    ("Ревалоризација набавна вкупно", 14),
    ("Ревалоризација исправка вкупно", 14),
    ("Коефициент", 10),
    ("Сегашна вредност", 14),
    ("Датум на отуѓување", 12),
    ("Конто набавна", 10),
    ("Конто исправка", 10),
    ("Забелешка", 14),
    ("Отуѓено", 8),
]

AUDIT_COLUMNS = [
    ("Налог", 12),
    ("Подгрупа", 9),
    ("Опис на подгрупа", 25),
    ("Датум на налог", 12),
    ("Конто", 10),
    ("Назив на конто", 35),
    ("Шифра на фирма", 9),
    ("Назив на фирма", 35),
    ("Документ", 12),
    ("Забелешка", 20),
    ("Датум", 12),
    ("Опис", 35),
    ("Должи", 14),
    ("Побарува", 14),
    ("Валута", 12),
    ("Девиза", 7),
    ("Должи девизно", 14),
    ("Побарува девизно", 14),
    ("Корисник", 9),
    ("Време на внес", 19),
]

# The audit workbook's date columns (1-based).
AUDIT_DATE_COLUMNS = (4, 11, 15)

# The audit office's workbook of the goods documents: sheet 1 the incoming
# lines, sheet 2 the outgoing ones; columns the program leaves empty keep an
# empty title.
AUDIT_GOODS_IN_COLUMNS = [
    ("Магацин", 9), ("Име на магацин", 22), ("Магацин", 9), ("Име на магацин", 22), ("Налог", 12),
    ("", 4), ("Вид", 7), ("Опис на вид", 22), ("Број", 9), ("Датум", 11), ("Фактура", 14),
    ("Датум на фактура", 11), ("Шифра на фирма", 9), ("Назив на фирма", 30), ("Шифра на артикал", 14),
    ("Назив на артикал", 30), ("Ед. мера", 7), ("Количина", 12), ("", 4), ("Цена", 12),
]
AUDIT_GOODS_OUT_COLUMNS = [
    ("Магацин", 9), ("Име на магацин", 22), ("Деловна единица", 9), ("Налог", 12), ("", 4), ("Вид", 7),
    ("Опис на вид", 22), ("Број", 9), ("Датум", 11), ("Шифра на фирма", 9), ("Назив на фирма", 30),
    ("Шифра на артикал", 14), ("Назив на артикал", 30), ("Ед. мера", 7), ("Количина", 12), ("Цена", 12),
    ("Продажна цена", 12), ("", 4), ("", 4), ("Конто", 9), ("Месец", 6),
]

DEKL_COLUMNS = [
    ("Опис", 45),
    ("Баркод", 16),
    ("Количина", 10),
    ("Цена", 10),
    ("Добавувач", 30),
    ("Клиент", 30),
    ("Група", 24),
]

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>
</Types>
"""

ROOT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>
"""

WORKBOOK = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="{name}" sheetId="1" r:id="rId1"/></sheets>
</workbook>
"""

WORKBOOK_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>
"""

# Style 0 plain, 1 bold (the titles), 2 whole numbers with thousands.
STYLES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<fonts count="2"><font><sz val="10"/><name val="Arial"/></font><font><b/><sz val="10"/><name val="Arial"/></font></fonts>
<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>
<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>
<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>
<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/><xf numFmtId="3" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>
<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>
</styleSheet>
"""


# The same, with style 3 for dates (day.month.year).
DATE_STYLES = STYLES.replace(
    '<cellXfs count="3">', '<cellXfs count="4">'
).replace(
    '</cellXfs>', '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>'
)


def column_letter(n):
    return chr(ord("A") + n - 1)


def sheet(columns, whole_column=4, title_row=1, heading=None, date_columns=()):
    def style(i):
        if i == whole_column:
            return ' style="2"'   # whole numbers
        if i in date_columns:
            return ' style="3"'   # dates
        return ""

    cols = "".join(
        f'<col min="{i}" max="{i}" width="{w}" customWidth="1"{style(i)}/>'
        for i, (_, w) in enumerate(columns, 1)
    )
    titles = "".join(
        f'<c r="{column_letter(i)}{title_row}" t="inlineStr" s="1"><is><t>{escape(t)}</t></is></c>'
        for i, (t, _) in enumerate(columns, 1)
    )
    rows = ""
    if heading:
        rows += f'<row r="1"><c r="A1" t="inlineStr" s="1"><is><t>{escape(heading)}</t></is></c></row>'
    rows += f'<row r="{title_row}">{titles}</row>'
    last = column_letter(len(columns))
    return (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
        f'<dimension ref="A1:{last}{title_row}"/>'
        f"<cols>{cols}</cols>"
        f"<sheetData>{rows}</sheetData>"
        "</worksheet>\n"
    )


def write(path, sheet_name, columns, styles=STYLES, **layout):
    parts = [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", ROOT_RELS),
        ("xl/workbook.xml", WORKBOOK.format(name=escape(sheet_name))),
        ("xl/_rels/workbook.xml.rels", WORKBOOK_RELS),
        ("xl/styles.xml", styles),
        ("xl/worksheets/sheet1.xml", sheet(columns, **layout)),
    ]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode("utf-8"))


MONTHS = ["Јануари", "Февруари", "Март", "Април", "Мај", "Јуни", "Јули", "Август", "Септември", "Октомври",
          "Ноември", "Декември"]
BLOCK_TITLES = [(2, "Артикал"), (3, "Група"), (4, "Количина"), (5, "Бренд"), (7, "Кол. / ЕУР"), (8, "Величина"),
                (10, "Група / Кол."), (11, "Група"), (13, "Кол. / ЕУР")]
PERIODS = ["1 - 7", "8 - 14", "15 - 22", "23 - крај", "Цел месец"]
MONTHLY_WIDTHS = [(1, 12), (2, 12), (3, 22), (4, 10), (5, 18), (6, 3), (7, 12), (8, 10), (9, 3), (10, 18),
                  (11, 18), (12, 3), (13, 12)]


def cell(col, row, text, style=1):
    return f'<c r="{column_letter(col)}{row}" t="inlineStr" s="{style}"><is><t>{escape(text)}</t></is></c>'


def monthly_sheet(title_rows, heading):
    cols = "".join(f'<col min="{c}" max="{c}" width="{w}" customWidth="1"/>' for c, w in MONTHLY_WIDTHS)
    rows = f'<row r="1">{cell(1, 1, heading)}</row>'
    for row, label in title_rows:
        rows += f'<row r="{row}">{cell(1, row, label)}' + "".join(cell(c, row, t) for c, t in BLOCK_TITLES) + "</row>"
    return (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
        f"<cols>{cols}</cols><sheetData>{rows}</sheetData></worksheet>\n"
    )


def write_book(path, named_sheets, styles=STYLES):
    """A workbook of several sheets: (name, sheet xml) in order."""
    overrides = "".join(
        f'<Override PartName="/xl/worksheets/sheet{i}.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        for i in range(1, len(named_sheets) + 1))
    content_types = CONTENT_TYPES.replace(
        '<Override PartName="/xl/worksheets/sheet1.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>', overrides)
    workbook = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
        + "".join(f'<sheet name="{escape(n)}" sheetId="{i}" r:id="rId{i}"/>'
                  for i, (n, _) in enumerate(named_sheets, 1))
        + "</sheets></workbook>\n")
    rels = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        + "".join(f'<Relationship Id="rId{i}" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                  f'relationships/worksheet" Target="worksheets/sheet{i}.xml"/>'
                  for i in range(1, len(named_sheets) + 1))
        + f'<Relationship Id="rId{len(named_sheets) + 1}" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        'relationships/styles" Target="styles.xml"/></Relationships>\n')
    parts = [("[Content_Types].xml", content_types), ("_rels/.rels", ROOT_RELS), ("xl/workbook.xml", workbook),
             ("xl/_rels/workbook.xml.rels", rels), ("xl/styles.xml", styles)]
    parts += [(f"xl/worksheets/sheet{i}.xml", text) for i, (_, text) in enumerate(named_sheets, 1)]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode("utf-8"))


def write_monthly(path):
    names = MONTHS + ["Година"]
    heading = "Анализа на месечни продажби по артикли, брендови и величини"
    sheets = [monthly_sheet(list(zip((5, 20, 35, 50, 65), PERIODS)), heading) for _ in MONTHS]
    sheets.append(monthly_sheet([((m * 15) + 5, name) for m, name in enumerate(MONTHS)], heading))
    write_book(path, list(zip(names, sheets)))


if __name__ == "__main__":
    write_book(os.path.join(HERE, "Dulm -bazi -materijalna1.xlsx"),
               [("Влез", sheet(AUDIT_GOODS_IN_COLUMNS, whole_column=0, date_columns=(10, 12))),
                ("Излез", sheet(AUDIT_GOODS_OUT_COLUMNS, whole_column=0, date_columns=(9,)))],
               styles=DATE_STYLES)
    write_monthly(os.path.join(HERE, "Analiza na prodazba.xlsx"))
    write(os.path.join(HERE, "dekl.xlsx"), "Декларации", DEKL_COLUMNS)
    write(os.path.join(HERE, "zaostanati.xlsx"), "Заостанати", ARREARS_COLUMNS, whole_column=7, title_row=3,
          heading="Заостанати побарувања")
    write(os.path.join(HERE, "Urnek_OS.xlsx"), "Основни средства", URNEK_OS_COLUMNS, whole_column=7)
    write(os.path.join(HERE, "FinansovaBaza_Urnek.xlsx"), "Финансова база", AUDIT_COLUMNS, styles=DATE_STYLES,
          whole_column=0, date_columns=AUDIT_DATE_COLUMNS)
