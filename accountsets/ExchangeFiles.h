#pragma once
// Exchange files: how a head office and its stores exchange data without a standing link. An
// exchange file is an SQLite database (no password: SQLite has none) whose tables bear the names
// of account-set tables, made from the set's own dictionary (GG_TB_ZB, GG_TB_MX) and filled by
// copying rows by column name. The head office writes the base-data file for its stores; a store
// writes its approved documents of a date range into a business-data file, together with its
// identity (GG_XTBL: StoreID, DWMC), so that the head office counts a document once whether it
// came by file or over the link.
//
// An export reads the set in one read transaction (a document approved meanwhile is in the file
// with its lines or not at all), writes a file beside the target and puts it in place only whole,
// after its last table: on any failure, and when killed, the file at the path stays as it was.
// The exports show nothing; they give the memo lines and the failure for the window to show.
#include "core/Dictionary.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

// AppDir + "backup/BaseData.db"; AppDir + "backup/BusinessData" + dept + ".db".
QString DefaultBaseDataFile();
QString DefaultBusinessDataFile(const QString &operatorDept);

// Removes a file at the path and makes an empty exchange file there.
// Failure: "创建数据库失败！原因：" + the reason.
Outcome CreateExchangeFile(const QString &path);
// Opens the connection on an existing exchange file (closing it first).
// Failure: "数据库链接失败！原因：" + the reason.
Outcome OpenExchangeFile(db::Connection &exchange, const QString &path);
// Makes the table in the file: CreateTableSql of its dictionary rows, its not-null columns the key
// (a table without one cannot be made). Failure: "创建" + name + "失败！原因：" + the reason.
Outcome CreateExchangeTable(db::Connection &exchange, const DictTable &table);

struct ExchangeExport {
    QStringList memo;  // the lines of the information box
    QString failure;   // the text to show when the export did not finish; empty when it did
    bool pathChecked = false; // the file box passed its checks: the export began
    bool ok() const { return failure.isEmpty(); }
};

// What the base-data page asks: its ticked tables (names of the listed GG_TB_ZB rows, in list
// order) and whether the price adjustments of the last seven days go too.
struct BaseDataRequest {
    QString path;
    QStringList tables;
    bool priceAdjustments = true;
    QDate today; // ServerToday
};

// What the business-data page asks: its ticked document header tables, the date range, and
// whether the partners registered and the cards issued in the range go too. ratio is [JK] BL:
// below 1 only that share of each table's headers (the earliest by date and number) goes.
struct BusinessDataRequest {
    QString path;
    QStringList tables;
    QDate from, to;
    bool partnersAndCards = true;
    double ratio = 1;
};

// The file box's checks: "[导出数据文件]还没有填写！", "导出数据文件位置[" + folder + "]不存在。请重新设置！".
Outcome CheckExportPath(const QString &path);

ExchangeExport ExportBaseData(db::Connection &set, const BaseDataRequest &request);
ExchangeExport ExportBusinessData(db::Connection &set, const BusinessDataRequest &request);
