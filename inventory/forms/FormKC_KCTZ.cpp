/*
 * Lets a user overwrite the figures of one stock row. The constructor makes a box per figure,
 * opens the row into SQL_ZB and fills the boxes from it. Leaving a box hands its text to the
 * dataset field and redraws all the boxes, so figures that change along with it show at once.
 * Saving first collects text still waiting in a box, then passes the dataset to SaveStockRow.
 */
#include "inventory/forms/FormKC_KCTZ.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Rounding.h"
#include "core/WindowControls.h"
#include "inventory/StockReports.h"
#include "platform/db/DatasetModel.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

// The strings come in name and code pairs: names go only into the title, codes find the row. All
// are QString, so a swapped pair still compiles.
TFormKC_KCTZ::TFormKC_KCTZ(QWidget *owner, const QString &goodsName, const QString &goods, const QString &warehouseName,
                           const QString &warehouse, const QString &deptName, const QString &dept)
    : QDialog(owner), SQL_ZB(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormKC_KCTZ"));
    setWindowTitle(QStringLiteral("库存调整[部门:%1][仓库:%2][品名:%3]").arg(deptName, warehouseName, goodsName));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const std::pair<const char *, const char *> figures[] = {{"KCSL", "库存数量："}, {"YDSL", "预订数量："}, {"JCSL", "借出数量："},
                                                             {"JRSL", "借入数量："}, {"KYSL", "可用数量："}, {"CBJJ", "成本均价："},
                                                             {"KCJE", "库存金额："}};
    for (const auto &[field, label] : figures) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("DBEdit_") + QLatin1String(field));
        edit->setReadOnly(QLatin1String(field) == QLatin1String("KYSL"));
        form->addRow(QString::fromUtf8(label), edit);
        m_boxes.append({QLatin1String(field), edit});
        // The slot copies the field name because the binding refers to an array that ends with the
        // constructor, while the slot lives as long as the box.
        connect(edit, &QLineEdit::editingFinished, this, [this, name = QString::fromLatin1(field), edit] { typed(name, edit); });
    }
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    BitBtn1 = ui::PushButton("BitBtn1", QStringLiteral("保存(&S)"), this);
    BitBtn2 = ui::PushButton("BitBtn2", QStringLiteral("退出(&E)"), this);
    for (QPushButton *button : {BitBtn1, BitBtn2}) {
        // Qt makes push buttons in a dialog auto-default, so without this Enter in a figure box
        // could click one.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormKC_KCTZ::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    InstallEnterToTab(this);

    if (!OpenStockRow(FormDM->MainConnection, SQL_ZB, dept, warehouse, goods)) {
        ui::ShowError(this, QStringLiteral("读取库存记录失败！"), SQL_ZB.lastError());
        return;
    }
    (void)ApplyFieldFormats(SQL_ZB);
    HookBcdSetText(SQL_ZB, DecimalFieldTextHandler());
    showFigures();
}

TFormKC_KCTZ *TFormKC_KCTZ::CreateForRow(QWidget *owner, const QString &goodsName, const QString &goods,
                                         const QString &warehouseName, const QString &warehouse, const QString &deptName,
                                         const QString &dept)
{
    return new TFormKC_KCTZ(owner, goodsName, goods, warehouseName, warehouse, deptName, dept);
}

QLineEdit *TFormKC_KCTZ::box(const char *field) const
{
    for (const auto &[name, edit] : m_boxes)
        if (name == QLatin1String(field))
            return edit;
    return nullptr;
}

// A typed figure through the field's entry checks; a refused text shows the stored value again.
void TFormKC_KCTZ::typed(const QString &field, QLineEdit *edit)
{
    if (!SQL_ZB.isActive() || SQL_ZB.isEmpty() || edit->isReadOnly())
        return;
    // The comparison is with the displayed text, not the number. If 12.3456 is shown as 12.35,
    // leaving the box untouched keeps 12.3456 and does not store the shortened text.
    const QString shown = db::DatasetModel::displayText(SQL_ZB[field].info(), SQL_ZB[field].value());
    if (edit->text() == shown)
        return;
    // The row stays in edit state from one box to the next, so edit() is called only for the first
    // change.
    if (SQL_ZB.state() == db::DatasetState::Browse)
        SQL_ZB.edit();
    SQL_ZB[field].setText(edit->text());
    showFigures();
}

// Safe to call from typed(): setText() does not emit editingFinished, so redrawing starts no new
// round.
void TFormKC_KCTZ::showFigures()
{
    const bool found = SQL_ZB.isActive() && !SQL_ZB.isEmpty();
    for (const auto &[field, edit] : m_boxes) {
        edit->setText(found ? db::DatasetModel::displayText(SQL_ZB[field].info(), SQL_ZB[field].value()) : QString());
        edit->setEnabled(found);
    }
    BitBtn1->setEnabled(found);
}

void TFormKC_KCTZ::BitBtn1Click()
{
    // A shortcut such as Alt+S clicks the button without moving the focus, so the current box may
    // not have reported its text. Boxes whose text is unchanged return at once.
    for (const auto &[field, edit] : m_boxes)
        typed(field, edit); // the box being typed into
    if (const Outcome saved = SaveStockRow(FormDM->MainConnection, SQL_ZB); !saved) {
        ui::ShowMsg(this, QStringLiteral("保存失败！原因：") + saved.message());
        return;
    }
    ui::ShowMsg(this, QStringLiteral("保存成功！"));
    showFigures();
}
