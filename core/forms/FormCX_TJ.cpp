#include "core/forms/FormCX_TJ.h"
#include "core/DataModule.h"
#include "core/Periods.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/WindowControls.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString PublicReport = QStringLiteral("PUBLIC");
const QString SettingsSection = QStringLiteral("CX_TJ");
const QString AutoSaveKey = QStringLiteral("AutoSave");
const QString UnitLabel = QStringLiteral("单位");
constexpr int TreeIndent = 4;

enum Page { ListPage, PartnerPage, GoodsPage, NumberPage, TextPage, DatePage };

Page pageOf(ConditionKind kind)
{
    switch (kind) {
    case ConditionKind::Partner: return PartnerPage;
    case ConditionKind::Goods: return GoodsPage;
    case ConditionKind::Number: return NumberPage;
    case ConditionKind::Text: return TextPage;
    case ConditionKind::Date: return DatePage;
    default: return ListPage;
    }
}

// A code box with the name found beside it and the button that opens the picker.
QWidget *codePage(const QString &caption, QLineEdit *&code, QLabel *&name, QToolButton *&pick, const char *prefix,
                  QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QGridLayout(page);
    code = new QLineEdit(page);
    code->setObjectName(QStringLiteral("ed") + QLatin1String(prefix));
    pick = new QToolButton(page);
    pick->setObjectName(QStringLiteral("bt") + QLatin1String(prefix));
    pick->setText(QStringLiteral("..."));
    name = new QLabel(page);
    name->setObjectName(QStringLiteral("lb") + QLatin1String(prefix) + QStringLiteral("Name"));
    layout->addWidget(new QLabel(caption, page), 0, 0);
    layout->addWidget(code, 0, 1);
    layout->addWidget(pick, 0, 2);
    layout->addWidget(name, 1, 1, 1, 2);
    layout->setRowStretch(2, 1);
    return page;
}

} // namespace

TFormCX_TJ *TFormCX_TJ::CreateForReport(QWidget *owner, const QString &report, db::Dataset *dataset)
{
    return new TFormCX_TJ(owner, report, dataset);
}

TFormCX_TJ::TFormCX_TJ(QWidget *owner, const QString &report, db::Dataset *dataset)
    : QDialog(owner), m_report(report.isEmpty() ? PublicReport : report)
{
    setObjectName(QStringLiteral("FormCX_TJ"));
    setWindowTitle(QStringLiteral("设置查询.检索.汇总条件"));
    lbItems = new QListWidget(this);
    lbItems->setObjectName(QStringLiteral("lbItems"));
    lbItem = new QLabel(QStringLiteral("条件项目："), this);
    lbItem->setObjectName(QStringLiteral("lbItem"));
    QWidget *pages = createValuePages();
    btAdd = ui::PushButton("btAdd", QStringLiteral("添加条件 >>"), this);
    btRemove = ui::PushButton("btRemove", QStringLiteral("<< 删除条件"), this);
    btClear = ui::PushButton("btClear", QStringLiteral("清除(&E)"), this);
    btOk = ui::PushButton("btOk", QStringLiteral("确定(&O)"), this);
    btCancel = ui::PushButton("btCancel", QStringLiteral("取消(&C)"), this);
    cbAutoSave = new QCheckBox(QStringLiteral("自动保存查询条件"), this);
    cbAutoSave->setObjectName(QStringLiteral("cbAutoSave"));
    cbAutoSave->setEnabled(!report.isEmpty());
    cbAutoSave->setChecked(!report.isEmpty() && DefaultIni && DefaultIni->readBool(SettingsSection, AutoSaveKey, false));

    for (const char *name : {"XM", "FH", "Z1", "Z2"})
        SQL_TJ.addField(QLatin1String(name), db::FieldType::String);
    SQL_TJ.createDataset();
    Grid = new grid::DataGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->addColumn(QStringLiteral("XM"), QStringLiteral("项目"), 90);
    Grid->addColumn(QStringLiteral("FH"), QStringLiteral("符号"), 40);
    Grid->addColumn(QStringLiteral("Z1"), QStringLiteral("条件值"), 140);
    Grid->setDataset(&SQL_TJ);
    Grid->setReadOnly(true);

    auto *middle = new QVBoxLayout;
    middle->addWidget(lbItem);
    middle->addWidget(pages, 1);
    middle->addWidget(btAdd);
    middle->addWidget(btRemove);
    auto *body = new QHBoxLayout;
    body->addWidget(lbItems, 1);
    body->addLayout(middle, 2);
    body->addWidget(Grid, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cbAutoSave);
    bottom->addStretch(1);
    bottom->addWidget(btClear);
    bottom->addWidget(btOk);
    bottom->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);
    resize(720, 360);

    connect(lbItems, &QListWidget::currentRowChanged, this, &TFormCX_TJ::showItem);
    connect(btAdd, &QPushButton::clicked, this, &TFormCX_TJ::addCondition);
    connect(btRemove, &QPushButton::clicked, this, &TFormCX_TJ::removeCondition);
    connect(btClear, &QPushButton::clicked, this, [this] {
        Conditions.clear();
        showConditions();
    });
    connect(btOk, &QPushButton::clicked, this, &TFormCX_TJ::accept);
    connect(btCancel, &QPushButton::clicked, this, &TFormCX_TJ::reject);
    InstallEnterToTab(this);

    loadItems(dataset);
    loadStoredConditions();
    if (!Items.isEmpty())
        lbItems->setCurrentRow(0);
}

QWidget *TFormCX_TJ::createValuePages()
{
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));

    auto *listPage = new QWidget(Pages);
    cbList = new QComboBox(listPage);
    cbList->setObjectName(QStringLiteral("cbList"));
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->addWidget(cbList);
    listLayout->addStretch(1);
    Pages->addWidget(listPage);

    Pages->addWidget(codePage(QStringLiteral("单位编码："), edPartner, lbPartnerName, btPartner, "Partner", Pages));
    Pages->addWidget(codePage(QStringLiteral("商品编码："), edGoods, lbGoodsName, btGoods, "Goods", Pages));
    connect(edPartner, &QLineEdit::editingFinished, this, [this] { lookUp(false); });
    connect(edGoods, &QLineEdit::editingFinished, this, [this] { lookUp(true); });
    connect(btPartner, &QToolButton::clicked, this, [this] { choose(false); });
    connect(btGoods, &QToolButton::clicked, this, [this] { choose(true); });

    auto *numberPage = new QWidget(Pages);
    cbOperator = new QComboBox(numberPage);
    cbOperator->setObjectName(QStringLiteral("cbOperator"));
    cbOperator->addItems({QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">")});
    edNumber = new QLineEdit(numberPage);
    edNumber->setObjectName(QStringLiteral("edNumber"));
    edNumber->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edNumber));
    auto *numberLayout = new QHBoxLayout(numberPage);
    numberLayout->addWidget(cbOperator);
    numberLayout->addWidget(edNumber, 1);
    Pages->addWidget(numberPage);

    auto *textPage = new QWidget(Pages);
    edText = new QLineEdit(textPage);
    edText->setObjectName(QStringLiteral("edText"));
    auto *textLayout = new QHBoxLayout(textPage);
    textLayout->addWidget(new QLabel(QStringLiteral("包含"), textPage));
    textLayout->addWidget(edText, 1);
    Pages->addWidget(textPage);

    auto *datePage = new QWidget(Pages);
    cbPeriod = new QComboBox(datePage);
    cbPeriod->setObjectName(QStringLiteral("cbPeriod"));
    dtFrom = PeriodDateBox("dtFrom", datePage);
    dtTo = PeriodDateBox("dtTo", datePage);
    ConnectPeriodList(cbPeriod, dtFrom, dtTo);
    auto *dateLayout = new QGridLayout(datePage);
    dateLayout->addWidget(cbPeriod, 0, 1);
    dateLayout->addWidget(new QLabel(QStringLiteral(">="), datePage), 1, 0);
    dateLayout->addWidget(dtFrom, 1, 1);
    dateLayout->addWidget(new QLabel(QStringLiteral("<="), datePage), 2, 0);
    dateLayout->addWidget(dtTo, 2, 1);
    Pages->addWidget(datePage);
    return Pages;
}

void TFormCX_TJ::loadItems(db::Dataset *dataset)
{
    db::Connection &connection = FormDM->MainConnection;
    db::Dataset rows(&connection);
    const QString sql = QStringLiteral("select * from GG_CXXM where BB=:bb order by XH");
    if (!rows.open(sql, {{QStringLiteral("bb"), dataset ? PublicReport : m_report}})) {
        ui::ShowError(this, QStringLiteral("打开查询条件项目失败！"), rows.lastError());
        return;
    }
    const auto itemOf = [&](const QString &caption, const QString &column) {
        return ConditionItemOf(connection, caption, rows[QStringLiteral("LX")].asString(), rows[QStringLiteral("Z1")].asString(),
                               rows[QStringLiteral("Z2")].asString(), column);
    };
    if (!dataset) {
        for (bool more = rows.first(); more; more = rows.next())
            if (const auto item = itemOf(rows[QStringLiteral("XM")].asString(), rows[QStringLiteral("ZD")].asString()))
                Items.append(*item);
    } else {
        for (int field = 0; field < dataset->fieldCount(); ++field) {
            const QString label = dataset->fieldInfo(field).label();
            if (label == UnitLabel)
                continue;
            for (bool more = rows.first(); more; more = rows.next()) {
                if (!rows[QStringLiteral("XM")].asString().contains(label))
                    continue;
                const QString column = rows[QStringLiteral("ZD")].asString();
                if (const auto item = itemOf(label, column.isEmpty() ? dataset->fieldInfo(field).name : column))
                    Items.append(*item);
                break;
            }
        }
    }
    for (const ConditionItem &item : Items)
        lbItems->addItem(item.caption);
}

void TFormCX_TJ::loadStoredConditions()
{
    db::Dataset rows(&FormDM->MainConnection);
    if (!rows.open(QStringLiteral("select * from GG_CXTJ where CZYBM=:CZYBM and BB=:BB order by XH"),
                   {{QStringLiteral("CZYBM"), CurrentOperatorCode}, {QStringLiteral("BB"), m_report}}))
        return;
    for (bool more = rows.first(); more; more = rows.next()) {
        const QString caption = rows[QStringLiteral("XM")].asString();
        for (const ConditionItem &item : Items)
            if (item.caption == caption) {
                if (const auto stored = ReadStoredCondition(item, rows[QStringLiteral("Z1")].asString(),
                                                            rows[QStringLiteral("Z2")].asString()))
                    Conditions.append(*stored);
                break;
            }
    }
    showConditions();
}

const ConditionItem *TFormCX_TJ::currentItem() const
{
    const int row = lbItems->currentRow();
    return row >= 0 && row < Items.size() ? &Items[row] : nullptr;
}

void TFormCX_TJ::showItem(int index)
{
    if (index < 0 || index >= Items.size())
        return;
    const ConditionItem &item = Items[index];
    lbItem->setText(item.caption + QStringLiteral("："));
    Pages->setCurrentIndex(pageOf(item.kind));
    if (pageOf(item.kind) == ListPage)
        fillValueList(item);
}

void TFormCX_TJ::fillValueList(const ConditionItem &item)
{
    cbList->clear();
    if (item.kind == ConditionKind::FixedList) {
        for (const ListEntry &entry : FixedListEntries(item.fixedValues))
            cbList->addItem(entry.name, entry.code);
        cbList->setCurrentIndex(-1);
        return;
    }
    QString scope;
    if (item.table.compare(QLatin1String("BM_BM"), Qt::CaseInsensitive) == 0)
        scope = DeptScopeFilter(QStringLiteral("BM"), QStringLiteral("and"));
    else if (item.table.compare(QLatin1String("BM_YG"), Qt::CaseInsensitive) == 0)
        scope = DeptScopeFilter(QStringLiteral("BMBM"), QStringLiteral("and"));
    db::Dataset rows(&FormDM->MainConnection);
    // The table is one of the database's code tables (ConditionItemOf), never text from input.
    if (!rows.open(QStringLiteral("select * from ") + item.table + QStringLiteral(" where QY_FLAG=:t") + scope +
                       QStringLiteral(" order by BM"),
                   {{QStringLiteral("t"), QStringLiteral("T")}})) {
        ui::ShowError(this, QStringLiteral("打开") + item.caption + QStringLiteral("失败！"), rows.lastError());
        return;
    }
    for (bool more = rows.first(); more; more = rows.next()) {
        QString name = rows[QStringLiteral("MC")].asString();
        if (item.kind == ConditionKind::TreeTable)
            name = QString(TreeIndent * qMax(0, rows[QStringLiteral("CC")].asInteger()), QLatin1Char(' ')) + name;
        cbList->addItem(name, rows[QStringLiteral("BM")].asString());
    }
    cbList->setCurrentIndex(-1);
}

void TFormCX_TJ::addCondition()
{
    const ConditionItem *item = currentItem();
    if (!item)
        return;
    QString value, shown, to, op;
    switch (pageOf(item->kind)) {
    case ListPage:
        shown = cbList->currentText().trimmed();
        value = item->kind == ConditionKind::NameTable ? shown : cbList->currentData().toString();
        break;
    case PartnerPage:
        value = edPartner->text().trimmed();
        shown = lbPartnerName->text();
        break;
    case GoodsPage:
        value = edGoods->text().trimmed();
        shown = lbGoodsName->text();
        break;
    case NumberPage:
        value = shown = edNumber->text().trimmed();
        op = cbOperator->currentText();
        break;
    case TextPage:
        value = shown = edText->text();
        break;
    case DatePage:
        value = dtFrom->date().toString(QStringLiteral("yyyy-MM-dd"));
        to = dtTo->date().toString(QStringLiteral("yyyy-MM-dd"));
        break;
    }
    const Result<QList<Condition>> made = MakeConditions(*item, op, value, shown, to);
    if (!made)
        return;
    Conditions.append(made.value());
    showConditions();
    SQL_TJ.last();
}

void TFormCX_TJ::removeCondition()
{
    const int row = SQL_TJ.recNo() - 1;
    if (row < 0 || row >= Conditions.size())
        return;
    Conditions.removeAt(row);
    showConditions();
    SQL_TJ.setRecNo(qMin(row + 1, SQL_TJ.recordCount()));
}

void TFormCX_TJ::showConditions()
{
    SQL_TJ.cancelBatch(); // every row is an unsaved insert of the in-memory dataset: this empties it
    for (const Condition &condition : Conditions) {
        SQL_TJ.append();
        SQL_TJ[QStringLiteral("XM")].setValue(condition.caption);
        SQL_TJ[QStringLiteral("FH")].setValue(condition.symbol);
        SQL_TJ[QStringLiteral("Z1")].setValue(condition.shown);
        SQL_TJ[QStringLiteral("Z2")].setValue(condition.text);
        SQL_TJ.post();
    }
    SQL_TJ.first();
}

void TFormCX_TJ::lookUp(bool goods)
{
    QLineEdit *code = goods ? edGoods : edPartner;
    const QString typed = code->text().trimmed();
    if (typed.isEmpty())
        return;
    db::Dataset rows(&FormDM->MainConnection);
    const db::Params match{{QStringLiteral("bm"), typed}, {QStringLiteral("jp"), QString(QLatin1Char('%') + typed.toUpper() + QLatin1Char('%'))}};
    rows.open(QStringLiteral("select * from %1 where BM=:bm or upper(JP) like :jp order by BM").arg(masterTable(goods)), match);
    if (rows.isEmpty()) {
        ui::ShowMsg(this, goods ? QStringLiteral("无符合条件的商品！") : QStringLiteral("无符合条件的往来单位！"),
                    ui::DefaultCaption, ui::IconWarning);
        takeRow(rows, goods);
        return;
    }
    const bool cancelled = goods ? PickProductFromList(rows, {}, this) : PickPartnerFromList(rows, this);
    if (!cancelled)
        takeRow(rows, goods);
}

void TFormCX_TJ::choose(bool goods)
{
    QString code, name;
    if (!goods) {
        if (ChoosePartner(code, name, QStringLiteral("GHS"), this)) {
            edPartner->setText(code);
            lbPartnerName->setText(name);
        }
        return;
    }
    QStringList codes;
    if (!ChooseProducts(ProductQuery{{}, true}, codes, this) || codes.isEmpty())
        return;
    db::Dataset rows(&FormDM->MainConnection);
    rows.open(QStringLiteral("select * from BM_SP where BM=:bm"), {{QStringLiteral("bm"), codes.first()}});
    takeRow(rows, true);
}

QString TFormCX_TJ::masterTable(bool goods)
{
    return goods ? QStringLiteral("BM_SP") : QStringLiteral("BM_WLDW");
}

void TFormCX_TJ::takeRow(db::Dataset &rows, bool goods)
{
    const bool found = rows.isActive() && !rows.isEmpty();
    (goods ? edGoods : edPartner)->setText(found ? rows[QStringLiteral("BM")].asString() : QString());
    (goods ? lbGoodsName : lbPartnerName)->setText(found ? rows[QStringLiteral("MC")].asString() : QString());
}

Outcome TFormCX_TJ::storeConditions()
{
    db::Connection &connection = FormDM->MainConnection;
    const db::Params owner{{QStringLiteral("op"), CurrentOperatorCode}, {QStringLiteral("bb"), m_report}};
    db::Transaction transaction(connection);
    bool written = transaction.active() &&
                   connection.exec(QStringLiteral("delete from GG_CXTJ where CZYBM=:op and BB=:bb"), owner);
    for (int n = 0; written && cbAutoSave->isChecked() && n < Conditions.size(); ++n) {
        const Condition &condition = Conditions[n];
        written = connection.exec(QStringLiteral("insert into GG_CXTJ (CZYBM,BB,XH,XM,FH,Z1,Z2) "
                                                 "values (:op,:bb,:xh,:xm,:fh,:z1,:z2)"),
                                  {{QStringLiteral("op"), CurrentOperatorCode}, {QStringLiteral("bb"), m_report},
                                   {QStringLiteral("xh"), n + 1}, {QStringLiteral("xm"), condition.caption},
                                   {QStringLiteral("fh"), condition.symbol}, {QStringLiteral("z1"), condition.shown},
                                   {QStringLiteral("z2"), condition.text}});
    }
    if (!written || !transaction.commit()) {
        const QString reason = connection.lastError();
        transaction.rollback();
        return Outcome::failure(reason);
    }
    return {};
}

void TFormCX_TJ::accept()
{
    const Outcome stored = storeConditions();
    if (DefaultIni)
        DefaultIni->writeBool(SettingsSection, AutoSaveKey, cbAutoSave->isChecked());
    if (!stored)
        ui::ShowError(this, QStringLiteral("保存失败！"), stored.message(), ui::IconWarning);
    QDialog::accept();
}

QString TFormCX_TJ::ConditionText() const
{
    return ::ConditionText(Conditions);
}

ConditionSql TFormCX_TJ::ConditionQuery() const
{
    return ::ConditionQuery(Conditions);
}
