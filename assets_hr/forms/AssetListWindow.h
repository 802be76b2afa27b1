#pragma once
// The frame of the two asset lists: conditions above a read-only grid, the filter, and the tool
// buttons 汇总 导出 打印 增加 减少 修改 表栏 退出; 增加, 减少, 修改 and a double click open the
// asset card. Export and print do nothing before the first 汇总.
#include "platform/db/Dataset.h"

#include <QStringList>
#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
namespace grid {
class DataGrid;
}

// The category box 资产类别： of the lists: "全部" and the enabled categories, codes as item data.
QComboBox *CategoryChoiceBox(QWidget *parent);

class AssetListWindow : public QWidget {
    Q_OBJECT
public:
    db::Dataset &rows() { return m_rows; }
    grid::DataGrid *grid() const { return m_grid; }
    void summarize(); // 汇总

protected:
    // filterFields: the fields the filter looks into; codeField: the asset code of a row.
    AssetListWindow(QWidget *parent, const QString &objectName, const QString &caption, const QStringList &filterFields,
                    const QString &codeField);
    virtual bool openRows() = 0;
    // Conditions go into this row, before the filter.
    QHBoxLayout *conditionRow() const { return m_conditions; }
    void addColumns(const QList<std::pair<const char *, const char *>> &columns);
    void closeEvent(class QCloseEvent *event) override;

private:
    void openCard(const QString &mode, bool withCode);

    db::Dataset m_rows;
    grid::DataGrid *m_grid = nullptr;
    QHBoxLayout *m_conditions = nullptr;
    QLineEdit *m_filter = nullptr;
    QStringList m_filterFields;
    QString m_codeField;
};
