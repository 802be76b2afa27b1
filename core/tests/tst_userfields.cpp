/*
 * Runs AddUserFieldColumns on a grid whose dataset has one fixed field, with three field
 * definitions inserted into GG_ZD, and checks the dataset fields and grid columns that result. The
 * test runs once per flag: "0" leaves the checked column editable and "1" makes it read-only.
 */
#include "core/UserFields.h"
#include "testing/AccountSet.h"

#include <QtTest>

class TestUserFields : public QObject {
    Q_OBJECT
private slots:
    void userFieldsJoinTheLines_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::newRow("editable") << "0";
        QTest::newRow("read-only") << "1";
    }
    void userFieldsJoinTheLines()
    {
        QFETCH(QString, flag);
        testing::AccountSet set(db::SQLite);
        set.insert("GG_ZD", {{"XH", 1}, {"MC", "SX_YS"}, {"SM", "颜色"}, {"LX", "字符型"}, {"KD", 20}});
        set.insert("GG_ZD", {{"XH", 2}, {"MC", "SX_ZL"}, {"SM", "重量"}, {"LX", "数值型"}, {"KD", 16}, {"XSW", 3}});
        set.insert("GG_ZD", {{"XH", 3}, {"MC", "SX_RQ"}, {"SM", "日期"}, {"LX", "日期型"}});
        db::Dataset lines;
        lines.addField("SPBM", db::FieldType::String, 20);
        grid::DataGrid grid;
        grid.setDataset(&lines);
        AddUserFieldColumns(grid, flag);
        lines.createDataset();
        // The date row SX_RQ yields no field; the character and numeric rows follow SPBM.
        QCOMPARE(lines.fieldNames(), QStringList({"SPBM", "SX_YS", "SX_ZL"}));
        QCOMPARE(lines.fieldInfo(1).label(), QString("颜色"));
        QCOMPARE(lines.fieldInfo(1).size, 20);
        QCOMPARE(lines.fieldInfo(2).decimals, 3);
        const int column = grid.columnOf("SX_ZL");
        QVERIFY(column >= 0);
        QVERIFY(!grid.isColumnVisible(column));
        QCOMPARE(grid.isColumnReadOnly(column), flag != "0");
        QCOMPARE(grid.columnTitleColor(column) == grid::DataGrid::editableTitleColor(), flag == "0");

        // With flag "0" the column was still editable up to here, so that run shows the effect of
        // this call.
        SetBlueColumnsReadOnly(grid, true);
        QVERIFY(grid.isColumnReadOnly(column));
    }
};

QTEST_MAIN(TestUserFields)
#include "tst_userfields.moc"
