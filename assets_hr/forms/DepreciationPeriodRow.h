#pragma once
// The row 年度： 月份： 过滤(F1)： of the depreciation windows: the period the window lists, which
// starts on ServerToday's month, and the filter of its rows by asset code or name.
#include "platform/db/Dataset.h"

#include <QWidget>

class QLineEdit;
class QSpinBox;

class DepreciationPeriodRow : public QWidget {
    Q_OBJECT
public:
    // The filter applies to the rows; F1 anywhere in the window focuses it.
    DepreciationPeriodRow(QWidget *window, db::Dataset &rows);

    QString period() const;
    // "2024年3月" + what: the title of the export and the printout.
    QString title(const QString &what) const;
    // False, after "请输入年度！" with the year box focused, when no year is typed.
    bool given();

Q_SIGNALS:
    void periodChanged(); // the year left after a change, or another month

private:
    QLineEdit *m_year = nullptr;
    QSpinBox *m_month = nullptr;
    QLineEdit *m_filter = nullptr;
};
