/*
 * Keeps three employee boxes in step with a department box and turns their choices into a report
 * selection. Each change of department reloads all three from one employee query and puts them
 * back on 全部. The boxes hold names as text and codes as data, and selectionOf takes whichever of
 * the two the documents store.
 */
#include "queries/forms/MoneyFilterBoxes.h"

#include "core/ListFillers.h"
#include "platform/report/ReportExpression.h"
#include "queries/MoneyKinds.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>

namespace {

QComboBox *employeeBox(const char *name, const QString &label, QGridLayout *grid, int row, int column, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    grid->addWidget(new QLabel(label, parent), row, column);
    grid->addWidget(box, row, column + 1);
    return box;
}

// A box left empty by a failed read has no data and counts as not chosen, the same as 全部.
bool chosen(const QComboBox *box)
{
    const QString code = box->currentData().toString();
    return !code.isEmpty() && code != AllCode;
}

} // namespace

// findData gives -1 for a code that is not listed. The fallback is then the place of 全部, or 0 if
// that is missing too; in an empty box, index 0 selects nothing.
void ChooseListed(QComboBox *box, const QString &code)
{
    const int listed = box->findData(code);
    box->setCurrentIndex(listed >= 0 ? listed : std::max(0, box->findData(AllCode)));
}

// Each box takes two columns, label then box: from column 0 the labels stand in 0, 2 and 4 and the
// boxes in 1, 3 and 5.
MoneyEmployeeBoxes::MoneyEmployeeBoxes(QGridLayout *grid, int row, int column, QComboBox *dept)
    : DBLookupComboBox_JBR(employeeBox("DBLookupComboBox_JBR", QStringLiteral("经办人："), grid, row, column, dept->parentWidget())),
      DBLookupComboBox_ZDR(employeeBox("DBLookupComboBox_ZDR", QStringLiteral("制单人："), grid, row, column + 2, dept->parentWidget())),
      DBLookupComboBox_SHR(employeeBox("DBLookupComboBox_SHR", QStringLiteral("审核人："), grid, row, column + 4, dept->parentWidget()))
{
    reload(dept->currentData().toString());
    // The connection ends with the department box, but the lambda holds this object's address, so
    // the object must stay in place as long as that box can change.
    QObject::connect(dept, &QComboBox::currentIndexChanged, dept, [this, dept] { reload(dept->currentData().toString()); });
}

void MoneyEmployeeBoxes::reload(const QString &dept)
{
    // Cleared before the read, so a failure leaves the boxes empty instead of offering the
    // previous department's employees.
    for (QComboBox *box : {DBLookupComboBox_JBR, DBLookupComboBox_ZDR, DBLookupComboBox_SHR})
        box->clear();
    if (!FillEmployeeList(SQL_BM_YG, dept, true))
        return;
    for (bool more = SQL_BM_YG.first(); more; more = SQL_BM_YG.next())
        for (QComboBox *box : {DBLookupComboBox_JBR, DBLookupComboBox_ZDR, DBLookupComboBox_SHR})
            box->addItem(SQL_BM_YG[QStringLiteral("MC")].asString(), SQL_BM_YG[QStringLiteral("BM")].asString());
    for (QComboBox *box : {DBLookupComboBox_JBR, DBLookupComboBox_ZDR, DBLookupComboBox_SHR})
        ChooseListed(box, AllCode);
}

MoneySelection MoneyEmployeeBoxes::selectionOf(const ReportRun &run) const
{
    // Starts from the frame's own choices; a box on 全部 leaves its field as MoneySelectionOf set
    // it.
    MoneySelection selection = MoneySelectionOf(run);
    // Headers keep the maker and the approver by name, the handler by code.
    if (chosen(DBLookupComboBox_JBR))
        selection.handler = DBLookupComboBox_JBR->currentData().toString();
    if (chosen(DBLookupComboBox_ZDR))
        selection.maker = DBLookupComboBox_ZDR->currentText().trimmed();
    if (chosen(DBLookupComboBox_SHR))
        selection.approver = DBLookupComboBox_SHR->currentText().trimmed();
    return selection;
}

// Set the target's department before calling this: changing it later reloads the target's boxes
// and puts them back on 全部. An employee the target does not list also becomes 全部 there.
void MoneyEmployeeBoxes::copyTo(MoneyEmployeeBoxes &target) const
{
    ChooseListed(target.DBLookupComboBox_JBR, DBLookupComboBox_JBR->currentData().toString());
    ChooseListed(target.DBLookupComboBox_ZDR, DBLookupComboBox_ZDR->currentData().toString());
    ChooseListed(target.DBLookupComboBox_SHR, DBLookupComboBox_SHR->currentData().toString());
}

QString MoneyEmployeeBoxes::variable(const QString &name) const
{
    if (name == QStringLiteral("经办人"))
        return DBLookupComboBox_JBR->currentText();
    if (name == QStringLiteral("制单人"))
        return DBLookupComboBox_ZDR->currentText();
    if (name == QStringLiteral("审核人"))
        return DBLookupComboBox_SHR->currentText();
    return report::NoValue;
}
