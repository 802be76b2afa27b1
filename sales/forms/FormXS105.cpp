/*
 * Lists goods by comparing their sales quantity with a threshold typed by the user. Three radio
 * buttons give the comparison and Edit_XL the limit; fillReport puts both into one SQL statement
 * together with the period, department and category. The fields come from that query instead of
 * being declared beforehand, so captions and number formats are set after each successful opening.
 */
#include "sales/forms/FormXS105.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "masterdata/ProductRules.h"
#include "sales/SalesReports.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

ReportDesign windowDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormXS105");
    design.caption = QStringLiteral("滞销商品明细表");
    design.keyField = QStringLiteral("BM");
    design.category = true;
    design.rangeLabel = QStringLiteral("日期范围:");
    design.landscape = true;
    design.outputAfterRun = true;
    design.pictureWindow = &GoodsPictureWindow;
    design.goodsNameField = QStringLiteral("MC");
    return design;
}

QRadioButton *radio(const char *name, const QString &text, QWidget *parent)
{
    auto *button = new QRadioButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

TFormXS105::TFormXS105(QWidget *owner) : ReportFrame(owner, windowDesign())
{
    rb1 = radio("rb1", QStringLiteral("="), Panel1);
    rb2 = radio("rb2", QStringLiteral("<"), Panel1);
    rb3 = radio("rb3", QStringLiteral("<="), Panel1);
    // Together with the "0" in Edit_XL this makes the first run ask for a sales quantity <= 0.
    rb3->setChecked(true);
    Edit_XL = new QLineEdit(QStringLiteral("0"), Panel1);
    Edit_XL->setObjectName(QStringLiteral("Edit_XL"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("销售数量："), Panel1));
    for (QWidget *control : std::initializer_list<QWidget *>{rb1, rb2, rb3, Edit_XL})
        row->addWidget(control);
    filterGrid()->addLayout(row, 2, 0, 1, 4);
    // OpenReportQuery gets just the dataset and the statement, so the connection is set here
    // beforehand.
    ClientDataSet1.setConnection(&FormDM->MainConnection);
    finishSetup();
}

QString TFormXS105::comparison() const
{
    // The button's caption is itself the operator handed to SlowMovingStatement, so rewording a
    // caption changes the query. rb3 is the fallback when neither of the others is checked.
    return rb1->isChecked() ? rb1->text() : rb2->isChecked() ? rb2->text() : rb3->text();
}

Outcome TFormXS105::fillReport(const ReportRun &run)
{
    // Writes the converted threshold back into the box first, so that the user sees the very value
    // the statement is built from.
    Edit_XL->setText(ThresholdText(Edit_XL->text()));
    const Outcome opened = OpenReportQuery(
        ClientDataSet1, SlowMovingStatement({run.period, run.dept, run.category, comparison(), Edit_XL->text()}));
    // The fields exist once the query is open; after a failure there would be nothing to format.
    if (opened)
        showFormats();
    return opened;
}

void TFormXS105::showFormats()
{
    // Follows the quantity decimals set for the program: 3 gives "0.000", while 0 gives "0"
    // without a trailing point.
    const QString quantity = QtyDecimals > 0 ? QStringLiteral("0.") + QString(QtyDecimals, QLatin1Char('0')) : QStringLiteral("0");
    // The field names are plain ASCII, but the captions are UTF-8 and must go through fromUtf8;
    // read as Latin-1 they would come out garbled.
    const std::pair<const char *, const char *> captions[] = {{"BM", "商品编码"}, {"MC", "商品名称"}, {"JLDW", "单位"},
                                                              {"XS_SL", "销售数量"}, {"KC_SL", "库存数量"}, {"KC_JE", "库存金额"}};
    for (const auto &[field, caption] : captions)
        ClientDataSet1.field(QLatin1String(field)).info().displayLabel = QString::fromUtf8(caption);
    for (const char *field : {"XS_SL", "KC_SL"})
        ClientDataSet1.field(QLatin1String(field)).info().displayFormat = quantity;
    ClientDataSet1.field(QStringLiteral("KC_JE")).info().displayFormat = QStringLiteral("0.00");
}
