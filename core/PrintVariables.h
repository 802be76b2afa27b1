#pragma once
// The variables that document templates print beside their data bands (company and operator,
// the partner's, department's, employee's and goods' rows, the amount in capital numerals,
// pack counts), the capital-numeral form of an amount, and the plain printout of a grid.
#include "platform/db/Dataset.h"
#include "platform/report/ReportExpression.h"

#include <QString>

class QWidget;
namespace report { class ReportEngine; }

// The amount in Chinese capital numerals as cheques and invoices write it: 1.5 -> 壹元伍角,
// 101 -> 壹佰零壹元整, 10000 -> 壹万整, 10000.01 -> 壹万元零壹分, 700005783 -> 柒亿零伍仟柒佰捌拾叁元整,
// -0.07 -> 负零柒分. The amount is taken to the cent, halves to the even cent; an amount that is 0
// at the cent is 零元整; an infinite or undefined amount gives the empty text.
QString AmountInCapitals(double amount);

// The value of a template variable, or report::NoValue when the name is none of them, when the
// header or line it needs is not given or lacks the field: the engine then keeps its own value.
// header: the document's header row (or the partner row); lines: the line rows positioned on
// the line being printed; amount: the document's total; title: the document's name.
// Field references (table."FIELD") read the header, or the row of the header's partner,
// department, transfer departments or employee, the line's goods, or the account set's options.
QString GetPrintVariable(db::Dataset *header, db::Dataset *lines, const QString &name, double amount,
                         const QString &title);

// The value callback of a document window: its own variables first (windowVariables answers
// NoValue for names it does not handle), then GetPrintVariable.
report::ValueCallback PrintVariableCallback(db::Dataset *header, db::Dataset *lines, double amount,
                                            const QString &title, report::ValueCallback windowVariables = {});

// A loaded template to its output: the preview with the preview flag, else one copy printed at
// once and "打印完成！" (a failure with its reason; nothing when the operator cancelled). True when a
// copy was printed; without announce the caller says "打印完成！" itself (after a series, say).
bool PreviewOrPrint(report::ReportEngine &engine, bool preview, QWidget *parent, bool announce = true);

// Shows the dataset's visible fields as a table in the print preview: the title, the page
// header above the column titles when given, and the footer followed by "    第[PAGE#]页" (or
// that alone). Alignment codes: 0 left, 1 centre, other right; orientation 0 portrait, other
// landscape; the paper by its printer number (9 A4, 8 A3, 11 A5, 13 B5, 1 Letter, 5 Legal).
// The dataset is on its first row before and after.
void PrintGrid(const QString &title, const QString &pageHeader, const QString &pageFooter, int pageHeaderAlign,
               int titleAlign, int orientation, int paperSize, db::Dataset &dataset, QWidget *parent = nullptr);
