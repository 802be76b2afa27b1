/*
 * Shows a report's rows as a bar, pie or line chart in a modal dialog and registers that dialog
 * under ReportChartWindow. The constructor puts the report's filter on the caller's own dataset,
 * offers its decimal fields as radio buttons and draws once; each click on a type or value button
 * then redraws from the dataset. The button ids carry the state: a type id is a ChartType, a value
 * id an index into m_fields. done() takes the filter off again, so the dataset must outlive the
 * dialog.
 */
#include "core/forms/chart/FormChart.h"

#include "core/Settings.h"
#include "core/forms/ReportFrame.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QLineSeries>
#include <QPieSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QValueAxis>

namespace {

// Each name stands in its own brackets so that a search for "[XSML]" cannot match inside
// "[XSMLL]", nor a shorter name inside a longer one.
const QString ChartCostFields = QStringLiteral("[XSCB][XSML][XSMLL]");
// Indexed by ChartType, so the order must follow Bars, Pie, Line.
const char *const TypeCaptions[] = {"柱状", "饼状", "曲线"};

} // namespace

// An entry's position in this list becomes its button id in m_values, and draw() uses that id to
// find the field again.
QList<std::pair<QString, QString>> ChartValueFields(const db::Dataset &dataset)
{
    QList<std::pair<QString, QString>> fields;
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        const db::FieldInfo &info = dataset.fieldInfo(i);
        if (info.type != db::FieldType::Float)
            continue;
        if (CostHidden && ChartCostFields.contains(QLatin1Char('[') + info.name + QLatin1Char(']'), Qt::CaseInsensitive))
            continue;
        // A field without a display label appears under its field name. Removing "|" joins the
        // levels of a grid caption: "A|B" becomes "AB".
        QString caption = info.displayLabel.isEmpty() ? info.name : info.displayLabel;
        fields.append({info.name, caption.remove(QLatin1Char('|'))});
    }
    return fields;
}

TFormChart *TFormChart::CreateForData(QWidget *owner, db::Dataset &data, db::Dataset::RowFilter filter,
                                      const QString &valueField, const QString &labelField, const QString &title)
{
    return new TFormChart(owner, data, std::move(filter), valueField, labelField, title);
}

TFormChart::TFormChart(QWidget *owner, db::Dataset &data, db::Dataset::RowFilter filter, const QString &valueField,
                       const QString &labelField, const QString &title)
    : QDialog(owner), m_data(data), m_labelField(labelField), m_title(title), m_fields(ChartValueFields(data)),
      m_types(new QButtonGroup(this)), m_values(new QButtonGroup(this)), m_view(new QChartView(this))
{
    setObjectName(QStringLiteral("FormChart"));
    setWindowTitle(title + QStringLiteral("分析"));
    // The filter goes on the shared dataset, not on a copy, so it must be in place before draw()
    // reads the rows. An empty filter or an inactive dataset leaves the data as it is.
    if (filter && data.isActive())
        data.setFilter(std::move(filter));
    auto *typeBox = new QGroupBox(QStringLiteral("图表类型"), this);
    auto *typeLayout = new QVBoxLayout(typeBox);
    for (int type = Bars; type <= Line; ++type) {
        auto *button = new QRadioButton(QString::fromUtf8(TypeCaptions[type]), typeBox);
        m_types->addButton(button, type);
        typeLayout->addWidget(button);
    }
    m_types->button(Bars)->setChecked(true);
    auto *valueBox = new QGroupBox(QStringLiteral("数据类型"), this);
    auto *valueLayout = new QVBoxLayout(valueBox);
    for (int i = 0; i < m_fields.size(); ++i) {
        auto *button = new QRadioButton(m_fields[i].second, valueBox);
        m_values->addButton(button, i);
        valueLayout->addWidget(button);
        // The first button is the fallback. The group is exclusive, so a later match takes the
        // check over: with valueField third, button 0 is checked first and button 2 then unchecks
        // it. Without decimal fields no button exists and checkedId() stays -1.
        button->setChecked(i == 0 || m_fields[i].first.compare(valueField, Qt::CaseInsensitive) == 0);
    }
    auto *exit = new QPushButton(QStringLiteral("退出[&E]"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto *side = new QVBoxLayout;
    side->addWidget(typeBox);
    side->addWidget(valueBox);
    side->addStretch();
    side->addWidget(exit);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(side);
    m_view->chart()->legend()->hide();
    resize(820, 520);
    // idClicked reports clicks, not setChecked(), so the preselection above draws nothing by
    // itself and the constructor ends with its own draw(). Code that changes a button through
    // setChecked() has to call draw() too.
    connect(m_types, &QButtonGroup::idClicked, this, &TFormChart::draw);
    connect(m_values, &QButtonGroup::idClicked, this, &TFormChart::draw);
    draw();
}

QList<QRadioButton *> TFormChart::valueButtons() const
{
    QList<QRadioButton *> buttons;
    for (QAbstractButton *button : m_values->buttons())
        buttons << static_cast<QRadioButton *>(button);
    return buttons;
}

QRadioButton *TFormChart::typeButton(ChartType type) const
{
    return static_cast<QRadioButton *>(m_types->button(type));
}

void TFormChart::draw()
{
    QChart *chart = m_view->chart();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    // The old series and axes are already gone here, so an inactive dataset or a missing value
    // field leaves an empty plot.
    const int chosen = m_values->checkedId();
    if (!m_data.isActive() || chosen < 0)
        return;
    const auto type = ChartType(m_types->checkedId());
    const int value = m_data.fieldIndex(m_fields[chosen].first);
    const int label = m_data.fieldIndex(m_labelField);
    QStringList labels;
    QList<double> values;
    for (int row = 0; row < m_data.recordCount(); ++row) {
        labels << m_data.valueAt(row, label).toString();
        values << m_data.numberAt(row, value);
    }
    chart->setTitle(m_title + QString::fromUtf8(TypeCaptions[type]) + QStringLiteral("图"));
    if (type == Pie) {
        auto *pie = new QPieSeries(chart);
        for (int i = 0; i < values.size(); ++i)
            pie->append(labels[i], values[i]);
        // Percentages depend on the sum of all slices, so the labels are completed only after the
        // last append: values 30 and 90 give " 25.0%" and " 75.0%" after their names.
        for (QPieSlice *slice : pie->slices()) {
            slice->setLabel(slice->label() + QStringLiteral(" %1%").arg(slice->percentage() * 100, 0, 'f', 1));
            slice->setLabelVisible(true);
        }
        chart->addSeries(pie);
        return;
    }
    auto *categories = new QBarCategoryAxis(chart);
    categories->append(labels);
    auto *numbers = new QValueAxis(chart);
    chart->addAxis(categories, Qt::AlignBottom);
    chart->addAxis(numbers, Qt::AlignLeft);
    QAbstractSeries *series = nullptr;
    if (type == Bars) {
        auto *set = new QBarSet(m_fields[chosen].second);
        set->append(values);
        auto *bars = new QBarSeries(chart);
        bars->append(set);
        bars->setLabelsVisible(true);
        series = bars;
    } else {
        auto *line = new QLineSeries(chart);
        // The row index serves as x because a category axis centres its categories on 0, 1, 2 and
        // so on.
        for (int i = 0; i < values.size(); ++i)
            line->append(i, values[i]);
        line->setPointsVisible(true);
        line->setPointLabelsVisible(true);
        line->setPointLabelsFormat(QStringLiteral("@yPoint"));
        series = line;
    }
    // The series must belong to the chart before attachAxis() can link it to axes of that chart.
    chart->addSeries(series);
    series->attachAxis(categories);
    series->attachAxis(numbers);
    // Zero stays in view and the top is at least 1, so all-zero values still get a usable scale: 5
    // to 40 gives 0 to 40, -3 to 0.5 gives -3 to 1, all zeros give 0 to 1. Without rows both
    // iterators equal end() and must not be dereferenced.
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    if (low != values.end())
        numbers->setRange(qMin(0.0, *low), qMax(*high, 1.0));
}

// The exit button, Escape and the window's close button all arrive here through reject(), which
// makes this the one place to release the filter.
void TFormChart::done(int result)
{
    if (m_data.isActive())
        m_data.clearFilter();
    QDialog::done(result);
}

// The plugin's one entry point: gives 图表 of the report windows this dialog.
extern "C" void kv_chart_register()
{
    // exec() blocks until the dialog closes, so the references into query need to hold only that
    // long. The unique_ptr deletes the dialog on return instead of leaving it to its owner widget.
    // The result is Confirmed however the dialog was closed.
    RegisterPicker(ReportChartWindow, PickerKey<Confirmed, ReportChartQuery>::Function(
                                          [](QWidget *owner, const ReportChartQuery &query) -> std::optional<Confirmed> {
                                              const std::unique_ptr<TFormChart> chart(TFormChart::CreateForData(
                                                  owner, *query.data, query.rows, query.valueField, query.labelField,
                                                  query.title));
                                              chart->exec();
                                              return Confirmed{};
                                          }));
}
