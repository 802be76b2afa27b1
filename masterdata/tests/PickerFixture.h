#pragma once
// Master data the picker tests share: the column dictionary, goods categories 01 > 0101, 0102
// and 02 with goods 01010001 .. 01010007 in 0101, partner categories and partners of every type,
// and member levels.
#include "core/Registry.h"
#include "core/Settings.h"
#include "core/forms/FormImportData.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"

#include <QApplication>
#include <QDialog>
#include <QMap>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

namespace pickertests {

inline void fillMasterData(testing::AccountSet &set)
{
    VERIFY_OK(StoreDictionary(set.connection(), testing::ShippedDictionary(), "GG_TB_ZB", "GG_TB_MX"));
    for (const auto &[bm, mc, fl] : {std::tuple{"01", "食品", "*"}, {"0101", "饮料", "01"}, {"0102", "零食", "01"}, {"02", "日用", "*"}})
        set.insert("BM_SPLB", {{"BM", bm}, {"MC", mc}, {"FL", fl}, {"QY_FLAG", "T"}});
    for (int i = 1; i <= 7; ++i)
        set.insert("BM_SP", {{"BM", QString("0101%1").arg(i, 4, 10, QChar('0'))}, {"MC", QString("可乐%1").arg(i)},
                             {"JP", QString("KL%1").arg(i)}, {"LB", "0101"}, {"JLDW", "瓶"}, {"QY_FLAG", "T"},
                             {"PFJ", 2.5}, {"LSJ", 3.0}});
    set.insert("BM_SP", {{"BM", "01020001"}, {"MC", "薯片"}, {"JP", "SP"}, {"LB", "0102"}, {"QY_FLAG", "T"}});
    for (int type = 1; type <= 4; ++type)
        set.insert("BM_DWLB", {{"BM", QString(QString::number(type) + "01")}, {"MC", "一类"}, {"FL", "*"}, {"LX", type}, {"QY_FLAG", "T"}});
    const QList<std::tuple<const char *, const char *, int>> partners = {
        {"1010001", "甲供货商", 1}, {"2010001", "乙经销商", 2}, {"3010001", "丙会员", 3}, {"3010002", "丁会员", 3},
        {"4010001", "戊客户", 4}, {"4010002", "己客户", 4}};
    for (const auto &[bm, mc, type] : partners)
        set.insert("BM_WLDW", {{"BM", bm}, {"MC", QString::fromUtf8(mc)}, {"DWLX", type},
                               {"LB", QString(QString::number(type) + "01")}, {"QY_FLAG", "T"}});
}

inline void insertMemberLevels(testing::AccountSet &set)
{
    set.insert("BM_HYJB", {{"BM", "01"}, {"MC", "普通"}, {"JG", "会员价"}, {"ZK", 95}, {"SB_FLAG", "F"}, {"SJ_FLAG", "T"}});
    set.insert("BM_HYJB", {{"BM", "03"}, {"MC", "银卡"}, {"JG", "售价一"}, {"ZK", 98}, {"SB_FLAG", "F"}, {"SJ_FLAG", "F"}});
    set.insert("BM_HYJB", {{"BM", "02"}, {"MC", "新卡"}, {"JG", "零售价"}, {"ZK", 98}, {"SB_FLAG", "T"}, {"SJ_FLAG", "F"}});
}

// Runs `act` on the modal dialog that the next call opens (once it is shown).
inline void onModal(std::function<void(QDialog *)> act)
{
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QFAIL("no modal dialog");
            return;
        }
        act(dialog);
        if (dialog->isVisible()) // a failed check inside act: leave the dialog
            dialog->reject();
    });
}

// The import dialog that the next call opens takes the workbook: the fields of the map ticked and
// tied to their sheet columns (field -> column title), the others not; the import confirmed.
inline void importThroughDialog(testing::AccountSet &set, const QString &path, const QMap<QString, QString> &columns)
{
    onModal([&set, path, columns](QDialog *dialog) {
        set.ui().file(path);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnBrowse"), Qt::LeftButton);
        db::Dataset &mapping = static_cast<TFormImportData *>(dialog)->SQL_Import;
        for (int row = 0; row < mapping.recordCount(); ++row) {
            mapping.setRecNo(row + 1);
            const QString field = mapping.field("ZD").asString().toUpper();
            mapping.field("XZ").setValue(columns.contains(field) ? "T" : "F");
            if (columns.contains(field))
                mapping.field("BL").setValue(columns.value(field));
        }
        mapping.post();
        set.ui().answer(ui::Answer::Yes);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnImport"), Qt::LeftButton);
        dialog->accept();
    });
}

inline QStringList shownCodes(db::Dataset &rows)
{
    QStringList codes;
    for (int r = 0; r < rows.recordCount(); ++r)
        codes << rows.valueAt(r, rows.fieldIndex("BM")).toString();
    return codes;
}

} // namespace pickertests
