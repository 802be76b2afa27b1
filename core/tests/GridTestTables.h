/*
 * Brings a test database to a known set of tables with no rows in them. The dictionary text is
 * parsed into table descriptions, and each one is compared with what the connection reports. A
 * table with all the described columns is emptied, and one that is absent or short of a column is
 * made anew. Running it again is harmless to the structure but deletes the rows each time.
 */
#pragma once
// Tables the list, layout and code tests need, made from dictionary text whenever the account
// database lacks one of them or one of their columns.
#include "core/Dictionary.h"
#include "platform/db/Connection.h"
#include "testing/Compare.h"

#include <QtTest>

namespace gridtests {

// Adjacent literals join into one string, so the line break must be written at the end of each
// line. Every table has at least one column marked F, such as ID and XH in XSD_MX: the not-null
// columns make up the key, and a table without one cannot be created.
inline const char *const Tables =
    "table GG_TB_XS | 0109 | 9 | T | F |  |  |  | 显示小数位\n"
    "  XH | int | F |  | 序号\n  XM | varchar(50) | T |  | 项目\n  XSW | int | T |  | 小数位\n  FW | varchar(255) | T |  | 字段\n"
    "table GG_TB_GS | 0110 | 9 | T | F |  |  |  | 表栏格式\n"
    "  CZYBM | varchar(10) | F |  | 操作员编码\n  BBName | varchar(50) | F |  | 表栏名\n  XH | int | F |  | 栏序号\n"
    "  DisplayName_Old | varchar(50) | T |  | 默认栏名\n  DisplayName_New | varchar(50) | T |  | 自定义栏名\n"
    "  DisplayWidth | int | T |  | 栏宽\n  AllowDisplay | varchar(1) | T |  | 显示\n"
    "table GG_TB_LS | 0111 | 9 | T | F |  |  |  | 锁定栏数\n"
    "  CZYBM | varchar(10) | F |  | 操作员编码\n  BBName | varchar(50) | F |  | 表栏名\n  LS | int | T |  | 锁定栏数\n"
    "table GG_HZ | 0119 | 9 | T | F |  |  |  | 拼音首字\n  HZ | varchar(2) | F |  | 汉字\n  SZM | varchar(1) | T |  | 首字母\n"
    "table BM_SP | 0201 | 1 | T | F |  |  |  | 商品资料\n"
    "  BM | varchar(30) | F |  | 商品编码\n  TM | varchar(50) | T |  | 商品条码\n  MC | varchar(50) | T |  | 商品名称\n"
    "  JP | varchar(50) | T |  | 简拼\n  LB | varchar(10) | T |  | 类别编码\n  JLDW | varchar(10) | T |  | 单位\n"
    "  SX01 | varchar(255) | T |  | 属性一\n  SX02 | varchar(255) | T |  | 属性二\n  SX03 | varchar(255) | T |  | 属性三\n"
    "  HWBH | varchar(10) | T |  | 货位编号\n  JJ | numeric(16,4) | T |  | 进价\n  LSJ | numeric(16,4) | T |  | 零售价\n"
    "  QY_FLAG | varchar(1) | T |  | 启用\n"
    "table BM_SPLB | 0202 | 1 | T | F |  |  |  | 商品类别\n"
    "  BM | varchar(10) | F |  | 类别编码\n  MC | varchar(60) | T |  | 类别名称\n  FL | varchar(10) | T |  | 上级类别\n"
    "  QY_FLAG | varchar(1) | T |  | 启用\n"
    "table BM_DWLB | 0225 | 1 | T | F |  |  |  | 往来单位类别\n"
    "  BM | varchar(10) | F |  | 类别编码\n  MC | varchar(20) | T |  | 类别名称\n  FL | varchar(10) | T |  | 上级类别\n"
    "  LX | int | T |  | 单位类型\n  QY_FLAG | varchar(1) | T |  | 启用\n"
    "table BM_WLDW | 0220 | 1 | T | F |  |  |  | 往来单位\n"
    "  BM | varchar(15) | F |  | 编码\n  MC | varchar(50) | T |  | 名称\n  DZ | varchar(100) | T |  | 地址\n"
    "  DH | varchar(50) | T |  | 电话\n  SJ | varchar(50) | T |  | 手机\n  CZ | varchar(50) | T |  | 传真\n"
    "  JP | varchar(10) | T |  | 简拼\n  LB | varchar(10) | T |  | 类别\n  DWLX | int | T |  | 单位类型\n"
    "table BM_HYJB | 0301 | 1 | T | F |  |  |  | 会员级别\n"
    "  BM | varchar(2) | F |  | 编码\n  JG | varchar(10) | T |  | 价格\n  ZK | numeric(16,4) | T |  | 折扣\n"
    "  SB_FLAG | varchar(1) | T |  | 双倍积分\n  SJ_FLAG | varchar(1) | T |  | 自动升级\n"
    "table XSD_MX | 0401 | 2 | T | F |  |  |  | 销售出库单明细\n"
    "  ID | varchar(30) | F |  | 单号\n  XH | int | F |  | 序号\n  SPBM | varchar(30) | T |  | 商品编码\n";

// Makes every table of the text that the database lacks, or whose columns it does not all
// have, and empties the ones the tests fill.
inline void ensureTables(db::Connection &c)
{
    Dictionary dictionary;
    // The labels are Chinese, so the bytes must be read as UTF-8.
    VERIFY_OK(dictionary.parse(QString::fromUtf8(Tables), "tests"));
    for (const DictTable &table : dictionary.tables()) {
        const QStringList have = c.tableColumns(table.name);
        // PostgreSQL folds unquoted names to lower case, so BBName may come back as bbname.
        // Additional columns in the database do not count against a table.
        const bool complete = std::all_of(table.columns.begin(), table.columns.end(), [&](const DictColumn &column) {
            return have.contains(column.name, Qt::CaseInsensitive);
        });
        if (complete && c.tableExists(table.name)) {
            QVERIFY2(c.exec("delete from " + table.name), qPrintable(c.lastError()));
            continue;
        }
        // A table short of a column is dropped with its rows, because creating it under a name
        // still in use would fail.
        if (c.tableExists(table.name))
            QVERIFY2(c.exec("drop table " + table.name), qPrintable(c.lastError()));
        QVERIFY2(c.exec(CreateTableSql(table, c.kind())), qPrintable(c.lastError()));
        // Follows each create, and so each drop too. Tables that were only emptied skip it, as
        // their columns are unchanged.
        c.invalidateSchema();
    }
}

} // namespace gridtests
