/*
 * Edits the key combinations of one scope's commands in a grid. The list of keys is opened first,
 * because the grid's drop-down is filled from it and a chosen key name is later looked up in it;
 * then the scopes are listed and the rows of the requested one loaded. Each change of a modifier
 * or key name recalculates the stored codes and the combination text of that row. Saving writes
 * the changed rows in one transaction, and the calling window's own query is reopened after the
 * dialog ends.
 */
#include "core/forms/FormHotKeyDef.h"
#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/HotKeys.h"
#include "core/PrintVariables.h"
#include "core/Rights.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString SaveRight = QStringLiteral("SetupHotKey");
constexpr int A4Paper = 9;

struct Scope {
    int id;
    QString code;
    QString name;
};

// Scopes that are no document kind of GG_PZ, offered besides them and never stored.
const QList<Scope> &extraScopes()
{
    // The ids serve only to sort these entries among the document kinds in fillScopes; 0 puts the
    // entry for everything ahead of the others with higher ids.
    static const QList<Scope> scopes{{0, QStringLiteral("%"), QStringLiteral("全部")},
                                     {2, QStringLiteral("QCKCD"), QStringLiteral("期初库存单")},
                                     {3, QStringLiteral("QCWLD"), QStringLiteral("期初往来单")},
                                     {4, QStringLiteral("QCKMD"), QStringLiteral("期初科目单")}};
    return scopes;
}

bool isYes(db::Dataset &rows, const char *field)
{
    return rows.field(QLatin1String(field)).asBool();
}

} // namespace

TFormHotKeyDef::TFormHotKeyDef(QWidget *owner, const QString &scope)
    : QDialog(owner), SQL_Hot(&FormDM->MainConnection), SQL_Keys(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormHotKeyDef"));
    setWindowTitle(QStringLiteral("热键(快捷键)定义"));
    tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    tbExport = ui::ToolButton("tbExport", QStringLiteral("导出[&O]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    connect(tbSave, &QToolButton::clicked, this, &TFormHotKeyDef::save);
    connect(tbPrint, &QToolButton::clicked, this, [this] {
        PrintGrid(windowTitle(), {}, {}, 0, 0, 0, A4Paper, SQL_Hot, this);
    });
    connect(tbExport, &QToolButton::clicked, this, [this] { ExportToExcel(SQL_Hot, windowTitle(), QStringLiteral("黑体"), 18, this); });
    connect(tbExit, &QToolButton::clicked, this, &TFormHotKeyDef::reject);

    cbRange = new QComboBox(this);
    cbRange->setObjectName(QStringLiteral("cbRange"));
    auto *scopeRow = new QHBoxLayout;
    scopeRow->addWidget(new QLabel(QStringLiteral("适用范围："), this));
    scopeRow->addWidget(cbRange, 1);
    if (!SQL_Keys.open(QStringLiteral("select XH,KEY_VALUE,KEY_NAME from GG_KEY_LIST order by XH")))
        ui::ShowError(this, QStringLiteral("打开可选按键失败！"), SQL_Keys.lastError());
    // Must follow the opening of SQL_Keys, whose names it copies into the drop-down.
    setupGrid();
    fillScopes(scope);
    // The activated signal comes only from a choice by the user, so the index that fillScopes sets
    // does not load the rows a second time.
    connect(cbRange, &QComboBox::activated, this, [this] { loadScope(cbRange->currentData().toString()); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ui::ToolBarRow(this, {tbSave, tbPrint, tbExport, tbExit}));
    layout->addLayout(scopeRow);
    layout->addWidget(Grid, 1);
    resize(760, 520);
}

void TFormHotKeyDef::fillScopes(const QString &scope)
{
    QList<Scope> scopes = extraScopes();
    db::Dataset kinds(&FormDM->MainConnection);
    if (kinds.open(QStringLiteral("select * from GG_PZ where ID<80"))) {
        for (bool more = kinds.first(); more; more = kinds.next()) {
            QString code = kinds[QStringLiteral("ShortName")].asString();
            // The POS variant takes the place of the plain kind in the list. Without the swap,
            // findData would not find "CLD_POS" and the box would show no choice for the rows
            // being edited.
            if (scope == QLatin1String("CLD_POS") && code.compare(QLatin1String("CLD"), Qt::CaseInsensitive) == 0)
                code = scope;
            scopes.append({kinds[QStringLiteral("ID")].asInteger(), code,
                           kinds[QStringLiteral("FullName")].asString() + kinds[QStringLiteral("Attribute")].asString()});
        }
    }
    // Stable, so entries with equal ids keep their order, the extra scopes before those read from
    // GG_PZ.
    std::stable_sort(scopes.begin(), scopes.end(), [](const Scope &a, const Scope &b) { return a.id < b.id; });
    for (const Scope &each : scopes)
        cbRange->addItem(each.name, each.code);
    // For a scope that is not listed, findData gives -1 and the box stays blank, but the rows are
    // still loaded by the scope passed in.
    cbRange->setCurrentIndex(cbRange->findData(scope));
    loadScope(scope);
}

void TFormHotKeyDef::loadScope(const QString &scope)
{
    // A subquery with min instead of a join: a key value listed twice in GG_KEY_LIST still gives
    // one row per hot key, and a value not listed gives a null name instead of dropping the row.
    const QString name = QStringLiteral("(select min(L.KEY_NAME) from GG_KEY_LIST L where L.KEY_VALUE=H.KEY_VALUE)");
    if (!SQL_Hot.open(QStringLiteral("select H.XH,H.ITEM,H.CTRL,H.ALT,H.SHIFT,%1 as KEY_NAME,H.KEY_LIST,H.MOD_VALUE,"
                                     "H.KEY_VALUE,H.RANGE from GG_KEY_HOT H where H.RANGE like :range order by H.XH")
                          .arg(name),
                      {{QStringLiteral("range"), HotKeyScopePattern(scope)}})) {
        ui::ShowError(this, QStringLiteral("打开热键定义失败！"), SQL_Hot.lastError());
        return;
    }
    // KEY_NAME is calculated by the query, so the table and its key column XH are named for
    // writing rows back.
    SQL_Hot.setUpdateTable(QStringLiteral("GG_KEY_HOT"), {QStringLiteral("XH")});
    // These are the four fields the user can edit. The handler writes only KEY_VALUE, MOD_VALUE
    // and KEY_LIST, none of which is in this list, so it does not set itself off again.
    for (const char *changing : {"CTRL", "ALT", "SHIFT", "KEY_NAME"})
        SQL_Hot.field(QLatin1String(changing)).info().onChange = [this](db::Field &field) { updateCombination(field); };
    for (const char *hidden : {"MOD_VALUE", "KEY_VALUE", "RANGE"})
        SQL_Hot.field(QLatin1String(hidden)).info().visible = false;
}

void TFormHotKeyDef::setupGrid()
{
    Grid = new grid::DataGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    QStringList keyNames{QString()}; // the empty entry takes the key away
    for (int row = 0; row < SQL_Keys.recordCount(); ++row)
        keyNames << SQL_Keys.valueAt(row, SQL_Keys.fieldIndex(QStringLiteral("KEY_NAME"))).toString();
    // The cell kind decides whether a column can be edited: text is read-only, while check boxes
    // and the drop-down can be changed and get the coloured title.
    const auto column = [this](const char *field, const QString &title, int width, grid::CellKind kind,
                               const QStringList &pickList = {}) {
        grid::GridColumn design;
        design.fieldName = QLatin1String(field);
        design.title = title;
        design.width = width;
        design.kind = kind;
        design.pickList = pickList;
        design.dropDownRows = 20;
        design.readOnly = kind == grid::CellKind::Text;
        if (!design.readOnly)
            design.titleColor = grid::DataGrid::editableTitleColor();
        Grid->addColumn(design);
    };
    column("XH", QStringLiteral("序号"), 50, grid::CellKind::Text);
    column("ITEM", QStringLiteral("命令"), 280, grid::CellKind::Text);
    column("CTRL", QStringLiteral("Ctrl"), 50, grid::CellKind::CheckBox);
    column("ALT", QStringLiteral("Alt"), 50, grid::CellKind::CheckBox);
    column("SHIFT", QStringLiteral("Shift"), 50, grid::CellKind::CheckBox);
    column("KEY_NAME", QStringLiteral("其它"), 90, grid::CellKind::DropDown, keyNames);
    column("KEY_LIST", QStringLiteral("热键"), 140, grid::CellKind::Text);
    Grid->setDataset(&SQL_Hot);
}

// Recalculates the derived fields of the row that holds the changed field. Example: with Ctrl
// ticked and the key name emptied, KEY_VALUE becomes null and KEY_LIST empty, while MOD_VALUE
// still reflects Ctrl.
void TFormHotKeyDef::updateCombination(db::Field &changed)
{
    db::Dataset &rows = *changed.dataset();
    const bool ctrl = isYes(rows, "CTRL"), alt = isYes(rows, "ALT"), shift = isYes(rows, "SHIFT");
    const QString keyName = rows[QStringLiteral("KEY_NAME")].asString();
    // Only a new key name touches KEY_VALUE; ticking a modifier keeps the key already stored. An
    // empty name or one missing from the list stores null.
    if (changed.name().compare(QLatin1String("KEY_NAME"), Qt::CaseInsensitive) == 0) {
        const bool known = !keyName.isEmpty() && SQL_Keys.locate(QStringLiteral("KEY_NAME"), {keyName});
        rows[QStringLiteral("KEY_VALUE")].setValue(known ? SQL_Keys[QStringLiteral("KEY_VALUE")].value() : QVariant());
    }
    rows[QStringLiteral("MOD_VALUE")].setValue(HotKeyModifier(ctrl, alt, shift));
    rows[QStringLiteral("KEY_LIST")].setValue(
        rows[QStringLiteral("KEY_VALUE")].isNull() ? QString() : HotKeyText(ctrl, alt, shift, keyName));
}

void TFormHotKeyDef::save()
{
    // The right is asked for at the first save and remembered once granted; a refusal is not
    // remembered, so the next attempt asks again.
    if (!m_saveAllowed) {
        if (OtherRightDenied(this, SaveRight))
            return;
        m_saveAllowed = true;
    }
    // A row still being edited is posted first so that its values are part of the batch. If the
    // post fails, nothing is written.
    if (SQL_Hot.state() != db::DatasetState::Browse && !SQL_Hot.post())
        return;
    db::Transaction transaction(FormDM->MainConnection);
    if (!transaction.active() || !SQL_Hot.updateBatch() || !transaction.commit()) {
        // Read before the rollback, which could replace it. The dataset's error comes first; a
        // failed begin or commit is reported by the connection.
        const QString reason = SQL_Hot.lastError().isEmpty() ? FormDM->MainConnection.lastError() : SQL_Hot.lastError();
        transaction.rollback();
        ui::ShowError(this, QStringLiteral("保存失败！"), reason, ui::IconWarning);
        return;
    }
    ui::ShowMsg(this, QStringLiteral("保存成功！"));
}

void TFormHotKeyDef::reject()
{
    // Returning without calling the base class keeps the dialog open with its changes.
    if (HasUnsavedChanges(SQL_Hot) &&
        !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示")))
        return;
    SQL_Hot.close();
    SQL_Keys.close();
    QDialog::reject();
}

void ShowHotKeyDef(QWidget *owner, const QString &scope, db::Dataset *hotKeys)
{
    ExecAndFree(new TFormHotKeyDef(owner, scope));
    // Runs once the modal dialog has ended, whether or not anything was saved. A null pointer
    // means there is no query to refresh.
    if (hotKeys) {
        hotKeys->close();
        hotKeys->open();
    }
}
