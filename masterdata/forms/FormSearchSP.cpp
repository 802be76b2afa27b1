/*
 * Finds a goods item in the caller's line dataset and moves that dataset to the matching line.
 * Typed text and picked codes go through lookUp(), which puts a goods code in Edit_SPBM; search()
 * then looks for that code in the lines. m_searchFromStart decides whether a search begins at the
 * top or after the current line, and the button caption follows it. In mode 1 a hit also binds the
 * count box to the line found. The lines are held by reference and must outlive the dialog.
 */
#include "masterdata/forms/FormSearchSP.h"

#include "core/Pickers.h"
#include "core/WindowControls.h"
#include "masterdata/LineSearchRules.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Messages.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString FromStartCaption = QStringLiteral("从开始处搜索[&S]");
}

TFormSearchSP::TFormSearchSP(QWidget *parent, int mode, db::Dataset &lines) : QDialog(parent), m_lines(lines), m_mode(mode)
{
    setObjectName(QStringLiteral("FormSearchSP"));
    setWindowTitle(QStringLiteral("搜索商品"));
    Edit_SPBM = new QLineEdit(this);
    Edit_SPBM->setObjectName(QStringLiteral("Edit_SPBM"));
    btCode = new QPushButton(QStringLiteral("..."), this);
    btCode->setObjectName(QStringLiteral("btCode"));
    // An auto-default button would be pressed by Enter in a text box, while here Enter has to move
    // the focus on. The same holds for the other two buttons.
    btCode->setAutoDefault(false);
    stSPMC = new QLabel(this);
    stSPMC->setObjectName(QStringLiteral("stSPMC"));
    BitBtn1 = new QPushButton(FromStartCaption, this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    auto *BitBtn2 = new QPushButton(QStringLiteral("退出[&E]"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("商品名称(F1)："), this), 0, 0);
    grid->addWidget(Edit_SPBM, 0, 1);
    grid->addWidget(btCode, 0, 2);
    grid->addWidget(stSPMC, 1, 1, 1, 2);
    if (m_mode == 1) {
        DBEdit_SPSL = new QLineEdit(this);
        DBEdit_SPSL->setObjectName(QStringLiteral("DBEdit_SPSL"));
        grid->addWidget(new QLabel(QStringLiteral("实盘数量(F2)："), this), 2, 0);
        grid->addWidget(DBEdit_SPSL, 2, 1, 1, 2);
        connect(DBEdit_SPSL, &QLineEdit::editingFinished, this, [this] {
            // Only text the user typed is written to the line, and only while a found line is
            // bound. Clearing the flag afterwards matters because editingFinished fires on Enter
            // and again when the focus leaves; the second signal then writes nothing.
            if (m_countBound && DBEdit_SPSL->isModified())
                m_lines.field(QStringLiteral("SPSL")).setText(DBEdit_SPSL->text());
            DBEdit_SPSL->setModified(false);
        });
        bindCountBox(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 3, 0, 1, 3);
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));

    // textEdited fires for typing but not for setText(). So the code that lookUp() writes into the
    // box does not wipe the name label or restart the search.
    connect(Edit_SPBM, &QLineEdit::textEdited, this, &TFormSearchSP::restartSearch);
    // The modified flag limits the lookup to text that was typed, and clearing it keeps a later
    // focus change from looking the same text up again.
    connect(Edit_SPBM, &QLineEdit::editingFinished, this, [this] {
        if (Edit_SPBM->isModified() && !Edit_SPBM->text().isEmpty())
            lookUp(false);
        Edit_SPBM->setModified(false);
    });
    connect(btCode, &QPushButton::clicked, this, [this] {
        QStringList codes;
        if (!ChooseProducts(ProductQuery{{}, true}, codes, this) || codes.isEmpty())
            return;
        // setText() emits no textEdited, so the restart has to be called by hand.
        Edit_SPBM->setText(codes.first());
        restartSearch();
        lookUp(true);
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TFormSearchSP::search);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    InstallEnterToTab(this);
    // Installed on the application so that F1 and F2 are seen whichever child has the focus;
    // eventFilter() narrows it to this dialog.
    qApp->installEventFilter(this);
}

void TFormSearchSP::restartSearch()
{
    stSPMC->clear();
    m_searchFromStart = true;
    BitBtn1->setText(FromStartCaption);
}

void TFormSearchSP::clearCode()
{
    Edit_SPBM->clear();
    Edit_SPBM->setFocus();
}

void TFormSearchSP::lookUp(bool codeOnly)
{
    db::Dataset goods;
    if (!FindGoodsByText(goods, Edit_SPBM->text(), codeOnly)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), goods.lastError());
        return;
    }
    if (goods.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("无符合条件的商品！"), ui::DefaultCaption, ui::IconWarning);
        clearCode();
        return;
    }
    if (PickProductFromList(goods, {}, this))
        return;
    // The typed barcode or initials are replaced by the goods code, since search() compares codes.
    Edit_SPBM->setText(goods.field(QStringLiteral("BM")).asString());
    stSPMC->setText(goods.field(QStringLiteral("MC")).asString());
    // Mode 1 goes straight to the first matching line, ready for the count. In other modes the
    // user presses the search button.
    if (m_mode != 1)
        return;
    m_searchFromStart = true;
    search();
}

void TFormSearchSP::search()
{
    const QString code = Edit_SPBM->text();
    if (code.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("请先选择商品！"), ui::DefaultCaption, ui::IconWarning);
        Edit_SPBM->setFocus();
        return;
    }
    // Copied because a hit changes the member, while the branches below must know how this search
    // began.
    const bool fromStart = m_searchFromStart;
    // The returned row counts from 0 and recNo from 1. A hit at index 4 sets recNo 5, and passing
    // 5 as the next start begins at the line after the hit.
    const int row = FindLineOfGoods(m_lines, code, fromStart ? 0 : m_lines.recNo());
    if (row >= 0) {
        m_lines.setRecNo(row + 1);
        m_searchFromStart = false;
        BitBtn1->setText(QStringLiteral("搜索下一处[&N]"));
        bindCountBox(true);
        return;
    }
    // A miss from the top means the item is on no line. The count box is unbound so that a typed
    // count cannot land on an unrelated line.
    if (fromStart) {
        bindCountBox(false);
        ui::ShowMsg(this, QStringLiteral("没有搜索到该商品！"));
        clearCode();
        return;
    }
    // A miss after an earlier hit offers to start over. The nested call runs from the top, where a
    // miss no longer asks, so it goes only one level deep. Answering no keeps the position and the
    // bound count box.
    if (ui::AskYesNo(this, QStringLiteral("已到结尾，没有搜索到该商品。是否从开始处搜索？"), QStringLiteral("提示"))) {
        m_searchFromStart = true;
        search();
    }
}

// Does nothing outside mode 1, where the count box does not exist. Unbound, the box is empty and
// read-only.
void TFormSearchSP::bindCountBox(bool bound)
{
    if (!DBEdit_SPSL)
        return;
    m_countBound = bound;
    DBEdit_SPSL->setReadOnly(!bound);
    DBEdit_SPSL->setText(bound ? m_lines.field(QStringLiteral("SPSL")).asString() : QString());
    DBEdit_SPSL->setModified(false);
}

bool TFormSearchSP::eventFilter(QObject *watched, QEvent *event)
{
    // isAncestorOf() leaves out other windows, so their F1 and F2 pass through untouched. The
    // widget test must come first, as it makes the cast valid. Without a count box F2 goes on to
    // the base class.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isAncestorOf(static_cast<QWidget *>(watched))) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_F1) {
            Edit_SPBM->setFocus();
            return true;
        }
        if (key == Qt::Key_F2 && DBEdit_SPSL) {
            DBEdit_SPSL->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
