#pragma once
// "分析图": one value column of a report's dataset against its label column, as bars, a pie or a
// line. The report's filter (hiding its total row) holds while the chart is open.
#include "platform/db/Dataset.h"

#include <QDialog>

class QButtonGroup;
class QChartView;
class QRadioButton;

// The decimal fields a chart offers, in field order; cost and margin fields not while costs are
// hidden. Each pair is the field name and its display name without "|".
QList<std::pair<QString, QString>> ChartValueFields(const db::Dataset &dataset);

class TFormChart : public QDialog {
    Q_OBJECT
public:
    enum ChartType { Bars, Pie, Line };
    static TFormChart *CreateForData(QWidget *owner, db::Dataset &data, db::Dataset::RowFilter filter,
                                     const QString &valueField, const QString &labelField, const QString &title);
    TFormChart(QWidget *owner, db::Dataset &data, db::Dataset::RowFilter filter, const QString &valueField,
               const QString &labelField, const QString &title);

    QList<QRadioButton *> valueButtons() const;
    QRadioButton *typeButton(ChartType type) const;
    QChartView *chartView() const { return m_view; }
    void draw();
    void done(int result) override;

private:
    db::Dataset &m_data;
    QString m_labelField;
    QString m_title;
    QList<std::pair<QString, QString>> m_fields;
    QButtonGroup *m_types;
    QButtonGroup *m_values;
    QChartView *m_view;
};
