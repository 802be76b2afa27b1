/*
 * Lets the user pick one row from a dataset that the caller owns, and prepares such datasets for
 * display. The dialog copies nothing: it moves the current row of the caller's dataset, and
 * acceptance tells the caller to read that row. The dataset must therefore outlive the dialog. The
 * helper functions set field visibility, labels and widths on the dataset itself, so their effect
 * lasts beyond one showing.
 */
#include "masterdata/forms/FormMatchList.h"

#include "core/GridLayout.h"
#include "core/Settings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormMatchList::TFormMatchList(QWidget *parent, const QString &caption, db::Dataset &rows)
    : QDialog(parent), m_rows(rows)
{
    setWindowTitle(caption);
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setDataset(&rows);
    m_grid->setReadOnly(true);
    // Keeps a double click or a key press from opening a cell editor, since those gestures confirm
    // the row here.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *hint = new QLabel(QStringLiteral("双击.回车或+ =>选中  Esc=>退出"), this);
    auto *btChoice = new QPushButton(QStringLiteral("选中(&O)"), this);
    btChoice->setObjectName(QStringLiteral("btChoice"));
    btChoice->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(hint, 1);
    bottom->addWidget(btChoice);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    resize(760, 360);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TFormMatchList::confirm);
    connect(btChoice, &QPushButton::clicked, this, &TFormMatchList::confirm);
    // The grid normally has the focus, so its key presses are caught before it handles them
    // itself.
    m_grid->installEventFilter(this);
}

bool TFormMatchList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return and the keypad's Enter are different key codes, so both are tested. "+" is
        // compared by its text, which covers the keypad and any layout that needs Shift for it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->text() == QLatin1String("+")) {
            confirm();
            // Consumes the key, so that the grid does not act on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Each way of choosing ends here. On an empty list the dialog stays open, so an accepted result
// means there is a row to read.
void TFormMatchList::confirm()
{
    if (!m_rows.isEmpty())
        accept();
}

// Hides all fields first and then shows the listed ones, so earlier visibility does not linger.
// Labels and widths of unlisted fields are left alone.
void ShowOnlyFields(db::Dataset &rows, const QList<std::tuple<QString, QString, int>> &fields)
{
    for (int f = 0; f < rows.fieldCount(); ++f)
        rows.fieldInfo(f).visible = false;
    for (const auto &[name, label, width] : fields) {
        const int index = rows.fieldIndex(name);
        // A listed field that the query did not return is skipped, so one list can serve datasets
        // with different columns.
        if (index < 0)
            continue;
        db::FieldInfo &info = rows.fieldInfo(index);
        info.visible = true;
        info.displayLabel = label;
        info.displayWidth = width;
    }
}

void PrepareProductMatchList(db::Dataset &goods, const QString &priceFields)
{
    // The label of BM doubles as the marker: empty on the first call, filled by it, so later calls
    // leave labels and widths as they are.
    if (goods.field(QStringLiteral("BM")).info().displayLabel.isEmpty()) // not shown before
        ShowOnlyFields(goods, {{QStringLiteral("BM"), QStringLiteral("商品编码"), 15},
                         {QStringLiteral("MC"), QStringLiteral("商品名称"), 30},
                         {QStringLiteral("SX01"), AttributeCaptions[0], 20},
                         {QStringLiteral("SX02"), AttributeCaptions[1], 20},
                         {QStringLiteral("SX03"), AttributeCaptions[2], 20},
                         {QStringLiteral("SX04"), AttributeCaptions[3], 20},
                         {QStringLiteral("JLDW"), QStringLiteral("单位"), 4}});
    // Runs on each call, unlike the block above, because the wanted prices can differ between
    // calls. "PFJ" becomes "PFJ,LSJ", while an empty list stays empty and does not ask for the
    // retail price.
    ShowPriceFields(goods, priceFields.isEmpty() ? QString() : priceFields + QStringLiteral(",LSJ"));
}

void PreparePartnerMatchList(db::Dataset &partners)
{
    ShowOnlyFields(partners, {{QStringLiteral("BM"), QStringLiteral("编码"), 0},
                        {QStringLiteral("MC"), QStringLiteral("名称"), 30},
                        {QStringLiteral("DZ"), QStringLiteral("地址"), 30},
                        {QStringLiteral("DH"), QStringLiteral("电话"), 20},
                        {QStringLiteral("SJ"), QStringLiteral("手机"), 20}});
}
