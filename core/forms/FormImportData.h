#pragma once
// The import dialog "导入外部数据": appends the rows of an Excel sheet to a grid's dataset,
// sheet columns mapped to grid columns by a mapping kept per import key in GG_IMPORT. The
// appended rows are not saved here: they wait in the caller's grid until it saves.
#include "platform/db/Dataset.h"
#include "platform/files/RecordSet.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <optional>

class QLineEdit;
class QPushButton;
class QTableView;
namespace db { class DatasetModel; }

// A grid column an import can fill.
struct ImportColumn {
    QString field; // of the grid's dataset
    QString title;
};

// The grid's visible columns in the order they are shown (the grid's model is a DatasetModel).
QList<ImportColumn> ImportColumnsOfGrid(const QTableView &grid);

// Opens the mapping rows of the key (batch mode); a key without rows gets one unselected row
// per column, pending until the mapping is saved.
bool OpenImportMapping(db::Dataset &mapping, const QString &importKey, const QList<ImportColumn> &columns);

// A sheet value as the target field takes it: text is read as a number or a date where the
// field wants one (a number as an Excel day number for a date field, rounded for an integer
// field), numbers, booleans ("T"/"F") and dates become text for a text field; anything else
// is kept. nullopt with the field's error text when the field cannot take the value.
std::optional<QVariant> ImportValue(const db::FieldInfo &field, const QVariant &value, QString *error);

// Which target field (index in `target`) each sheet column (index in `sheet`) fills, from the
// mapping rows that are selected (XZ "T") and name a sheet column (BL); a sheet column mapped
// twice fills the later row's field. Empty when the map is usable; otherwise the message for
// the operator, with the mapping standing at the row at fault.
QString BuildImportColumnMap(db::Dataset &mapping, const files::RecordSet &sheet, const db::Dataset &target,
                             QMap<int, int> &map);

// Appends one posted row to `target` per sheet row from `row` on, with the mapped values;
// `row` ends past the last row imported. At a value a field refuses the row is dropped, the
// rows before it stay, and false comes back with the reason.
bool ImportSheetRows(const files::RecordSet &sheet, int &row, const QMap<int, int> &map, db::Dataset &target,
                     QString *error);

class TFormImportData : public QDialog {
    Q_OBJECT
public:
    // The dialog for the grid, to be shown modally and freed by the caller.
    static TFormImportData *CreateForGrid(QWidget *owner, const QString &importKey, QTableView *grid);

    db::Dataset SQL_Import; // the mapping rows of the key

    void done(int result) override; // closes the sheet and the mapping

private:
    TFormImportData(QWidget *owner, const QString &importKey, QTableView *grid);
    void createControls();
    void setupMappingGrid();
    void browse();        // 浏览...
    void openSheet(const QString &path);
    void closeSheet();
    void selectAll(bool selected); // 全选 / 全撤
    void saveMapping();   // 保存定义
    void clearMapping();  // 清空定义
    void import();        // 导入

    QPointer<QTableView> m_grid;
    db::Dataset *m_target = nullptr;
    files::RecordSet m_sheet;
    bool m_sheetOpen = false;
    int m_sheetRow = 0;       // the next sheet row to import
    QStringList m_sheetColumns; // offered by the drop-down of BL

    QLineEdit *Edit_File = nullptr;
    QPushButton *btnBrowse = nullptr;
    QTableView *MappingGrid = nullptr;
    db::DatasetModel *m_mappingModel = nullptr;
    QPushButton *btnSelectAll = nullptr;
    QPushButton *btnSelectNone = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnImport = nullptr;
    QPushButton *btnExit = nullptr;
};
