"""Workbooks made and read by other programs' libraries (openpyxl, xlwt), for the tests.

Usage: workbook_tool.py COMMAND ARGS...; see the functions below, one per command.
"""
import datetime
import json
import sys
import zipfile

import openpyxl
import xlwt
from openpyxl.utils import get_column_letter

TITLES = ['编码', '名称', '数量', '日期', '时间', '有效']
FIRST_ROW = ['001', '可口可乐（罐装）', 12, datetime.date(2026, 5, 1), datetime.datetime(2026, 5, 1, 10, 30), True]


def openpyxl_sheet(path):
    """A sheet "Sheet1" behind another one: shared strings, dates, booleans, an empty row, a formula."""
    book = openpyxl.Workbook()
    book.active.title = '说明'
    book.active['A1'] = '不是这张'
    sheet = book.create_sheet('Sheet1')
    sheet.append(TITLES)
    sheet.append(FIRST_ROW)
    sheet.append([])
    sheet.append(['002', None, 0.5, None, None, False])
    sheet.append(['003', '=A2'])
    book.save(path)


def xlwt_sheet(path):
    """The same sheet as openpyxl_sheet in an Excel 97-2003 file (no formula)."""
    book = xlwt.Workbook(encoding='utf-8')
    book.add_sheet('说明').write(0, 0, '不是这张')
    sheet = book.add_sheet('Sheet1')
    for c, title in enumerate(TITLES):
        sheet.write(0, c, title)
    formats = {3: 'yyyy-mm-dd', 4: 'yyyy-mm-dd hh:mm:ss'}
    for c, value in enumerate(FIRST_ROW):
        style = xlwt.easyxf(num_format_str=formats[c]) if c in formats else xlwt.Style.default_style
        sheet.write(1, c, value, style)
    sheet.write(3, 0, '002')
    sheet.write(3, 2, 0.5)
    sheet.write(3, 5, False)
    sheet.write(4, 0, '003')
    book.save(path)


def xls_one_sheet(path):
    """An Excel 97-2003 file whose only sheet is "数据"."""
    book = xlwt.Workbook(encoding='utf-8')
    book.add_sheet('数据').write(0, 0, 'a')
    book.save(path)


def zip_without_workbook(path):
    with zipfile.ZipFile(path, 'w') as z:
        z.writestr('a.txt', 'x')


MAIN = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PACKAGE_RELS = 'xmlns="http://schemas.openxmlformats.org/package/2006/relationships"'


def hand_made(path):
    """Parts outside their usual places, rich text, a phonetic guide, an escape, the 1904 date
    system, cells without references, a text formula, an error value and a styled empty row."""
    parts = {
        '_rels/.rels':
            f'<Relationships {PACKAGE_RELS}>'
            f'<Relationship Id="R1" Type="{REL}/officeDocument" Target="/book/main.xml"/></Relationships>',
        'book/_rels/main.xml.rels':
            f'<Relationships {PACKAGE_RELS}>'
            f'<Relationship Id="rId7" Type="{REL}/worksheet" Target="sheets/data.xml"/>'
            f'<Relationship Id="rId8" Type="{REL}/sharedStrings" Target="strings.xml"/>'
            f'<Relationship Id="rId9" Type="{REL}/styles" Target="/book/styles.xml"/></Relationships>',
        'book/main.xml':
            f'<workbook {MAIN} xmlns:r="{REL}"><workbookPr date1904="1"/>'
            '<sheets><sheet name="数据" sheetId="3" r:id="rId7"/></sheets></workbook>',
        'book/strings.xml':
            f'<sst {MAIN}><si><t>编码</t></si>'
            '<si><r><t>名</t></r><r><rPr><b/></rPr><t>称</t></r><rPh sb="0" eb="1"><t>ミョウ</t></rPh></si>'
            '<si><t xml:space="preserve">第一行_x000D_\n第二行</t></si></sst>',
        'book/styles.xml':
            f'<styleSheet {MAIN}><numFmts count="1">'
            '<numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/></numFmts>'
            '<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>'
            '<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="4"/></cellXfs></styleSheet>',
        'book/sheets/data.xml':
            f'<worksheet {MAIN}><sheetData>'
            '<row><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c><v>99</v></c>'
            '<c t="inlineStr"><is><r><t>是</t></r><r><t>否</t></r></is></c></row>'
            '<row r="3"><c r="A3" t="str"><f>"A"&amp;"1"</f><v>A1</v></c><c r="B3" s="1"><v>0</v></c>'
            '<c r="C3" s="2"><v>1234.5</v></c><c r="D3" t="b"><v>1</v></c><c r="E3" t="e"><v>#DIV/0!</v></c></row>'
            '<row r="5"><c r="C5" s="1"/></row>'
            '<row r="6"><c r="B6" s="1"><v>366.5</v></c><c r="E6" t="s"><v>2</v></c></row>'
            '</sheetData></worksheet>',
    }
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text)


def xlsx_to_xls(source, target):
    """Copies the first sheet of an .xlsx into an Excel 97-2003 file, dates with their times."""
    rows = openpyxl.load_workbook(source).worksheets[0].iter_rows(values_only=True)
    book = xlwt.Workbook(encoding='utf-8')
    sheet = book.add_sheet('Sheet1')
    stamp = xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm:ss')
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if isinstance(value, datetime.datetime):
                sheet.write(r, c, value, stamp)
            elif value is not None:
                sheet.write(r, c, value)
    book.save(target)


def dump(path, data_row):
    """Prints as JSON what openpyxl reads of the first sheet: "sheet" (its name), "rows" (values,
    dates in ISO form), "merged" (ranges), "titleFont" [name, size] and "titleAlign"
    [horizontal, vertical] of A1, "formats" (number format of each column in row data_row),
    "borders" (left border style of A2, A<data_row> and the last cell), "widths" (per column)."""
    sheet = openpyxl.load_workbook(path).worksheets[0]
    row = int(data_row)
    columns = range(1, sheet.max_column + 1)

    def plain(value):
        return value.isoformat() if hasattr(value, 'isoformat') else value

    corners = ((2, 1), (row, 1), (sheet.max_row, sheet.max_column))
    print(json.dumps({
        'sheet': sheet.title,
        'rows': [[plain(v) for v in r] for r in sheet.iter_rows(values_only=True)],
        'merged': [str(r) for r in sheet.merged_cells.ranges],
        'titleFont': [sheet['A1'].font.name, sheet['A1'].font.sz],
        'titleAlign': [sheet['A1'].alignment.horizontal, sheet['A1'].alignment.vertical],
        'formats': [sheet.cell(row=row, column=c).number_format for c in columns],
        'borders': [sheet.cell(row=r, column=c).border.left.style for r, c in corners],
        'widths': [sheet.column_dimensions[get_column_letter(c)].width for c in columns],
    }, ensure_ascii=False))


COMMANDS = {
    'openpyxl-sheet': openpyxl_sheet,
    'xlwt-sheet': xlwt_sheet,
    'xls-one-sheet': xls_one_sheet,
    'zip-without-workbook': zip_without_workbook,
    'hand-made': hand_made,
    'xlsx-to-xls': xlsx_to_xls,
    'dump': dump,
}

if __name__ == '__main__':
    COMMANDS[sys.argv[1]](*sys.argv[2:])
