#pragma once
// The report frame: the window every summary report of the system stands on. It owns the tool
// bar (汇总 图表 条件 导出 打印 格式 退出), the filter panel (period and presets, department,
// goods category, grouping, ranking), the read-only result grid over the in-memory dataset and
// the print engine; a member declares its dataset, its design and its queries (fillReport).
// A run writes nothing: a failing query shows its reason and the rows filled so far stay.
#include "core/Pickers.h"
#include "core/ReportRules.h"
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"
#include "platform/report/ReportEngine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QToolButton;
namespace grid { class DataGrid; }

// The chart of a report's rows (TFormChart::CreateForData over them). Qt Charts may not load
// before the login window, so the chart dialog lives in the plugin lib/kvchart.so, loaded on the
// first 图表, which registers it under this key.
struct ReportChartQuery {
    db::Dataset *data;
    db::Dataset::RowFilter rows;
    QString valueField;
    QString labelField;
    QString title;
};
inline const PickerKey<Confirmed, ReportChartQuery> ReportChartWindow{"TFormChart"};

struct ReportDesign {
    QString objectName;
    QString caption;
    QString printCode;             // GG_BB short name; empty: always the grid print
    QString conditionKey;          // GG_CXXM report of 条件; empty: no 条件
    QString keyField;              // the dataset's key: BM, SPBM
    QStringList groupings;         // the grouping box's choices; empty: no grouping box
    QString initialGrouping;
    QList<RankingChoice> rankings; // the last orders by the key field; empty: no ranking
    bool category = false;         // the goods category box
    bool chart = false;
    QString chartValue;
    QString chartLabel;
    QString chartTitle;
    db::Dataset::RowFilter chartRows; // rows the chart shows; default the data rows (Sort = 1)
    QString rangeLabel;            // grid print header: label + start + "至" + end
    QString footerLabel = QStringLiteral("制表日期："); // grid print footer: label + ServerToday; empty: none
    int titleAlign = 1;            // the grid print's title: 0 left, 1 centred
    bool singleDay = false;        // one date "开单日期：" instead of the range and its presets
    bool headerStartOnly = false;  // the grid print header: label + start
    bool rangeWithTimes = true;    // the header's and the template's dates with their times
    bool landscape = false;        // the grid print's orientation
    int paperSize = 9;             // the grid print's paper by its printer number (9 A4, 8 A3)
    bool fromNewYear = false;      // the period starts on 1 January of ServerToday's year
    bool fromMonthStart = false;   // the period starts on the first day of ServerToday's month
    bool departments = true;       // the department box
    bool outputAfterRun = false;   // 打印, 导出 and the picture do nothing before the first run
    bool titleSort = false;        // a title click sorts the result (else the ranking orders it)
    QString gridName = QStringLiteral("DBGridEh1");
    // The goods picture of the row's key on a double click (the goods reports); null: none.
    const PickerKey<Confirmed, GoodsWindowQuery> *pictureWindow = nullptr;
    QString goodsNameField = QStringLiteral("SPMC");
};

// The design of a report on one goods item's document lines (the goods list left, the lines in
// DBGridEh2): the period from 1 January, no department box, output only after a run, title sort.
ReportDesign GoodsLinesDesign(const QString &objectName, const QString &caption);

class ReportFrame : public QWidget {
    Q_OBJECT
public:
    ReportFrame(QWidget *owner, ReportDesign design);

    void tbHZClick();          // run
    void tbChartClick();
    void tbTJClick();
    void tbDCClick();
    void tbPrintClick();
    void tbPrintFormatClick();
    // Every row emptied, the grouping's captions set; 年月 takes the preset "上旬".
    void ComboBox1Change();
    void RadioGroup1Click();

    // The grouping chosen; null when none is.
    const ReportGrouping *currentGrouping() const;
    // The window's export and print title: the caption, with "-" + the grouping in summaries.
    virtual QString outputTitle() const;

    QWidget *ToolBar1 = nullptr;
    QToolButton *tbHZ = nullptr, *tbChart = nullptr, *tbTJ = nullptr, *tbDC = nullptr, *tbPrint = nullptr,
                *tbPrintFormat = nullptr, *tbExit = nullptr;
    QWidget *Panel1 = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *ComboBox_sd = nullptr, *DBLookupComboboxEh_BM = nullptr, *DBLookupComboboxEh_LB = nullptr,
              *ComboBox1 = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;
    report::ReportEngine frReport1;
    db::Dataset ClientDataSet1;
    db::Dataset SQL_BM_BM;
    db::Dataset SQL_BM_LB;

protected:
    // Called by the member's constructor once ClientDataSet1 has its fields.
    void finishSetup();
    // A member's own refusal before any query (shown as a warning); none by default.
    virtual Outcome runAccepted(const ReportRun &run);
    // The member's queries into ClientDataSet1.
    virtual Outcome fillReport(const ReportRun &run) = 0;
    // Columns the member hides with the cost columns, in the bracketed form "[RKSL][RKJE]".
    virtual QString extraCostFields() const { return {}; }

    // A template variable of the member; report::NoValue for the frame's own.
    virtual QString memberVariable(const QString &name) const;
    // The grid print's title (outputTitle()) and page header (rangeLabel and the period).
    virtual QString printTitle() const;
    virtual QString printHeader() const;
    // The filter row, for the member's own boxes (row 2 on is free).
    QGridLayout *filterGrid() const { return m_filterGrid; }
    // A button of the member's on the tool bar, before the given one.
    QToolButton *addToolButton(const char *name, const QString &text, QToolButton *before);
    // A pane left of the result grid (and of the panes added before).
    void addLeftPane(QWidget *pane);
    // A list left of the result grid with its search row (the label, ComboBox_FilterItems and
    // Edit_FilterContent): a new choice empties the text, the text runs the search, a double
    // click on the list runs the report. The member fills the choices and the columns. With
    // enterWhenPaged, while ForcePaging is on what the operator types searches only on Enter.
    struct SearchList {
        QComboBox *choices;
        QLineEdit *text;
        grid::DataGrid *grid;
    };
    SearchList addSearchList(const QString &label, const QString &gridName, const QString &hint, db::Dataset &rows,
                             const std::function<void()> &search, bool enterWhenPaged = false);

    // The goods list of a goods report on that search row (SearchProductsTop50 on the field and
    // text chosen, the first 50 goods at once); the member gives its columns' captions.
    SearchList addGoodsList(db::Dataset &goods, bool enterWhenPaged = false);
    // BM of the goods list's current row; empty while the list shows none.
    static QString currentGoods(db::Dataset &goods);

    const ReportDesign &design() const { return m_design; }

private:
    QWidget *createToolBar();
    QWidget *createPanel();
    void createGrid();
    ReportRun currentRun() const;
    QString rankingField() const;
    QString printVariable(const QString &name) const;
    void showGoodsPicture();
    void searchGoods(const SearchList &list, db::Dataset &goods);
    bool beforeFirstRun() const;
    QString periodDay(bool last) const; // the last run's first or last day as shown
    void loadPrintFormat();

    ReportDesign m_design;
    QGridLayout *m_filterGrid = nullptr;
    QHBoxLayout *m_body = nullptr;
    bool m_ran = false;
    QList<ReportGrouping> m_groupings;
    QButtonGroup *m_rankings = nullptr;
    ReportPeriod m_period;         // of the last run
    ConditionSql m_extra;          // the condition dialog's last confirmed conditions
    QString m_printFile;
    bool m_preview = false;
};
