#pragma once
// The two read-only attendance queries: 考勤记录 (the records) and 考勤汇总表 (the counts per
// employee). Both take the date range with its presets and the operator's departments.
#include "assets_hr/Attendance.h"
#include "platform/db/Dataset.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QHBoxLayout;
namespace grid { class DataGrid; }

class AttendanceQueryDialog : public QDialog {
    Q_OBJECT
public:
    db::Dataset &rows() { return m_rows; }

protected:
    AttendanceQueryDialog(QWidget *parent, const QString &objectName, const QString &caption);
    // The query of the boxes; a dialog adds its own conditions.
    virtual AttendanceQuery query() const;
    virtual bool openRows(const AttendanceQuery &query) = 0;
    virtual void deptChosen() {}
    void addCondition(const QString &label, QWidget *box);
    void setColumns(const QList<QPair<QString, QString>> &columns); // field, title
    QString chosenDept() const;

    grid::DataGrid *DBGridEh1 = nullptr;

private:
    void summarise();
    void print();

    db::Dataset m_rows;
    QDateEdit *DateEdit1 = nullptr, *DateEdit2 = nullptr;
    QComboBox *ComboBox_BM = nullptr;
    QHBoxLayout *m_conditions = nullptr;
    QDate m_from, m_to; // of the last 汇总
};

class TFormKQ_MXB : public AttendanceQueryDialog {
    Q_OBJECT
public:
    explicit TFormKQ_MXB(QWidget *parent = nullptr);

protected:
    AttendanceQuery query() const override;
    bool openRows(const AttendanceQuery &query) override;
    void deptChosen() override;

private:
    QComboBox *ComboBox_YG = nullptr;
    QComboBox *ComboBox_ZT = nullptr;
};

class TFormKQ_HZB : public AttendanceQueryDialog {
    Q_OBJECT
public:
    explicit TFormKQ_HZB(QWidget *parent = nullptr);

protected:
    bool openRows(const AttendanceQuery &query) override;
};
