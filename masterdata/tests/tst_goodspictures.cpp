/*
 * Drives the picture window of one goods item and the capture window against a test database, and
 * checks the rules that name, store and delete the pictures. Except for the path rules, a case
 * builds an AccountSet, queues in set.ui() the file or answer the next dialog is to give, clicks a
 * button and then reads SP_PIC and the stored image back. The global PictureStorage decides where
 * a picture goes: at 0 its bytes are in the PIC column, at 1 they are in a file that FileName
 * points to. Cases that depend on it set it through StorageScope, after the AccountSet and before
 * the first picture is loaded.
 */
#include "core/DataModule.h"
#include "core/Settings.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/PictureRules.h"
#include "masterdata/forms/FormShowPicture.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/Screenshots.h"

#include <QLabel>
#include <QTemporaryDir>

namespace {

using windowtests::click;

const QString Goods = QStringLiteral("0101");

// A picture file of that size and format in the folder.
QString imageFile(const QTemporaryDir &dir, const QString &name, QSize size, const char *format)
{
    // The size is what later identifies a picture, since JPEG compression may change its pixels
    // but not its width and height.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = dir.filePath(name);
    // The format is passed explicitly, so the content follows the argument and not the suffix of
    // the name. The file lasts only as long as the caller's QTemporaryDir.
    image.save(path, format, 90);
    return path;
}

// Counts the rows of this item over all slots, so a write to a wrong slot shows up here as well.
int pictureRows(testing::AccountSet &set)
{
    return set.scalar("select count(*) from SP_PIC where SPBM=:bm", {{"bm", Goods}}).toInt();
}

// The stored picture of the slot, as the database or the picture folder holds it.
QImage storedImage(testing::AccountSet &set, int slot)
{
    // The item and the slot number together pick one row of SP_PIC; both queries below share this
    // key.
    const db::Params key{{"bm", Goods}, {"xh", slot}};
    if (PictureStorage == 0)
        return QImage::fromData(set.scalar("select PIC from SP_PIC where SPBM=:bm and XH=:xh", key).toByteArray());
    // In file storage the row has only the name, and PictureFilePath turns it into a path by the
    // same rule that filePath() checks. If nothing readable is found the result is a null QImage,
    // whose size is 0 × 0, so a size comparison fails instead of crashing.
    return QImage(PictureFilePath(Goods, slot, set.scalar("select FileName from SP_PIC where SPBM=:bm and XH=:xh", key).toString()));
}

// Four rows, each database kind with each storage. The enum values are cast to int because a data
// row must match the declared column type exactly.
void addStorageRows()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("storage");
    QTest::newRow("sqlite, in the database") << int(db::SQLite) << 0;
    QTest::newRow("sqlite, as files") << int(db::SQLite) << 1;
    QTest::newRow("postgresql, in the database") << int(db::PostgreSQL) << 0;
    QTest::newRow("postgresql, as files") << int(db::PostgreSQL) << 1;
}

// Sets the storage for one test. The destructor also runs when a failed QVERIFY or QCOMPARE
// returns early, so the next test starts from 0 again; it goes back to 0 and not to an earlier
// value, so scopes must not be nested.
struct StorageScope {
    explicit StorageScope(int storage) { PictureStorage = storage; }
    ~StorageScope() { PictureStorage = 0; }
};

} // namespace

class TestGoodsPictures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerMasterData(); }

    // The path of a row's file: FileName, or code-slot.JPG; codes never lead out of the folder.
    void filePath_data()
    {
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("path");
        QTest::newRow("no file name") << Goods << "" << "/app/Picture/0101-2.JPG";
        QTest::newRow("bare name") << Goods << "a.jpg" << "/app/Picture/a.jpg";
        QTest::newRow("full path") << Goods << "/photos/a.jpg" << "/photos/a.jpg";
        // Slashes in a code are escaped, so "../../etc/x" stays one file name inside the folder:
        // "..%2F..%2Fetc%2Fx" plus "-2.JPG".
        QTest::newRow("code climbing out") << "../../etc/x" << "" << "/app/Picture/..%2F..%2Fetc%2Fx-2.JPG";
        // The percent sign is escaped too, as %25; otherwise a code that contains the text "%5C"
        // would give the same name as one with a backslash.
        QTest::newRow("code with backslash") << "a\\b%" << "" << "/app/Picture/a%5Cb%25-2.JPG";
        // An empty path is the refusal: a stored name that is neither bare nor a full path, or
        // that is just "..", leads to no file at all.
        QTest::newRow("relative path") << Goods << "../x.jpg" << "";
        QTest::newRow("windows path") << Goods << "C:\\pic\\x.jpg" << "";
        QTest::newRow("parent folder") << Goods << ".." << "";
    }
    void filePath()
    {
        QFETCH(QString, goods);
        QFETCH(QString, fileName);
        QFETCH(QString, path);
        const QString appDir = AppDir;
        // The expected paths are written for this folder, so the global is replaced for the call
        // and put back after it. The slot is fixed at 2, hence the "-2" in the expected names.
        AppDir = QStringLiteral("/app/");
        QCOMPARE(PictureFilePath(goods, 2, fileName), path);
        AppDir = appDir;
    }

    // The window on both kinds and storages: visiting slots writes nothing; a chosen picture writes
    // its slot alone; an oversized file is stored within the limits; a file that is no image stores
    // nothing; deleting slot 3 selects slot 2, and the pictures come back when the window opens again.
    void window_data() { addStorageRows(); }
    void window()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, storage);
        testing::AccountSet set(kind);
        const StorageScope scope(storage);
        QTemporaryDir outside;
        const QString small = imageFile(outside, "small.jpg", {64, 48}, "JPG");
        const QString large = imageFile(outside, "large.png", {2000, 1000}, "PNG");
        // The suffix says JPEG but the content is text, so a refusal can come only from trying to
        // read the image.
        const QString notImage = outside.filePath("notes.jpg");
        QFile text(notImage);
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a picture") > 0);
        // Closing flushes the text to disk before the window opens the file.
        text.close();
        {
            // The inner block destroys this window before the second one is built, so what the
            // second one shows has to come from storage.
            TFormShowPicture window(nullptr, Goods, {});
            windowtests::showActive(window);
            QCOMPARE(window.windowTitle(), QStringLiteral("商品图片(例)"));
            QCOMPARE(window.currentSlot(), 1);
            QVERIFY(!window.showsPicture());
            window.showSlot(2);
            window.showSlot(3);
            QCOMPARE(pictureRows(set), 0);

            // The file is queued before the click, because the click runs the file dialog and the
            // storing to the end.
            set.ui().file(small);
            click(window, "btChoose");
            QCOMPARE(pictureRows(set), 1);
            // Slot 3 was the one on display, so it alone gets the row and the mark; slot 2 was
            // only visited.
            QVERIFY(window.slotMarked(3));
            QVERIFY(!window.slotMarked(2));
            QVERIFY(window.showsPicture());
            QCOMPARE(storedImage(set, 3).size(), QSize(64, 48));

            window.showSlot(2);
            set.ui().file(large);
            click(window, "btChoose");
            // 2000 × 1000 comes back as 1600 × 800: both sides are scaled by 0.8, so the
            // proportions are kept.
            QCOMPARE(storedImage(set, 2).size(), QSize(1600, 800));
            QVERIFY(testing::SaveScreenshot(window, "FormShowPicture"));

            window.showSlot(4);
            set.ui().file(notImage);
            click(window, "btChoose");
            QVERIFY(set.ui().lastText().contains(PictureUnreadableText));
            // Still the two rows of slots 3 and 2; the refused file added none for slot 4.
            QCOMPARE(pictureRows(set), 2);

            window.showSlot(3);
            set.ui().answer(ui::Answer::Yes);
            click(window, "btDelete");
            QCOMPARE(window.currentSlot(), 2);
            QCOMPARE(pictureRows(set), 1);
            // With file storage a row may point straight at the operator's file, as fileNames()
            // shows for SQLite, so deleting the picture must not delete that file.
            QVERIFY2(QFile::exists(small), "the operator's own file stays");
        }
        TFormShowPicture again(nullptr, Goods, {});
        QVERIFY(again.slotMarked(2));
        QVERIFY(!again.slotMarked(3));
        again.showSlot(2);
        QVERIFY(again.showsPicture());
    }

    // File storage names a chosen file by its full path on the embedded kind; the server kind
    // copies it into the picture folder under its own name, never over another picture.
    void fileNames_data() { testing::addKindRows(); }
    void fileNames()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        const StorageScope scope(1);
        QTemporaryDir outside;
        const QString chosen = imageFile(outside, "photo.jpg", {40, 30}, "JPG");
        QVERIFY(QDir().mkpath(PictureFolder()));
        const QString other = imageFile(outside, "other.jpg", {30, 40}, "JPG");
        // Occupies the name photo.jpg in the picture folder with another image. The two have
        // swapped sides, 30 × 40 here and 40 × 30 for the chosen one, so the size tells later
        // which of them lies there.
        QVERIFY(QFile::copy(other, PictureFolder() + "photo.jpg"));
        Result<GoodsPictures> pictures = LoadGoodsPictures(set.connection(), Goods);
        QVERIFY(pictures.ok());
        VERIFY_OK(StoreChosenPicture(set.connection(), pictures.value(), 1, chosen));
        const QString stored = set.scalar("select FileName from SP_PIC where SPBM=:bm", {{"bm", Goods}}).toString();
        // SQLite keeps the full path of the chosen file. PostgreSQL copies it, and since photo.jpg
        // is taken the copy becomes photo(2).jpg.
        QCOMPARE(stored, kind == db::SQLite ? QFileInfo(chosen).absoluteFilePath() : QStringLiteral("photo(2).jpg"));
        QCOMPARE(QImage(PictureFolder() + "photo.jpg").size(), QSize(30, 40));
        // Deleting removes the copy made in the picture folder but leaves the chosen file. The
        // last check matters for PostgreSQL, as SQLite made no copy.
        VERIFY_OK(DeletePicture(set.connection(), pictures.value(), 1));
        QVERIFY(QFile::exists(chosen));
        QCOMPARE(QFile::exists(PictureFolder() + "photo(2).jpg"), false);
    }

    // The caption shows the department's stock only to an operator holding POS_SEE_KCSL.
    void caption_data()
    {
        QTest::addColumn<QString>("department");
        QTest::addColumn<bool>("mayAsk");
        QTest::addColumn<QString>("caption");
        QTest::newRow("stock") << "01" << true << QStringLiteral("商品图片(例) - 库存数量:7");
        QTest::newRow("none") << "02" << true << QStringLiteral("商品图片(例) - 库存数量:无");
        QTest::newRow("no right") << "01" << false << QStringLiteral("商品图片(例)");
        QTest::newRow("no department") << "%" << true << QStringLiteral("商品图片(例)");
    }
    void caption()
    {
        QFETCH(QString, department);
        QFETCH(bool, mayAsk);
        QFETCH(QString, caption);
        testing::AccountSet set(db::SQLite);
        // Two warehouses of department 01 hold 4 and 3, which the caption adds up to 7. Department
        // 02 has no row and shows 无.
        set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "01"}, {"SPBM", Goods}, {"KCSL", 4}});
        set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "02"}, {"SPBM", Goods}, {"KCSL", 3}});
        // The operator without the right still gets another one, SPTZ, so the plain caption comes
        // from the lack of POS_SEE_KCSL and not from an empty list of rights.
        set.loginEmployee("001", "张三", {}, {}, {}, {}, mayAsk ? "'POS_SEE_KCSL'" : "'SPTZ'");
        QCOMPARE(TFormShowPicture(nullptr, Goods, department).windowTitle(), caption);
    }

    // The stored size, never below 512 × 391; a resize is kept for the next opening.
    void windowSize_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("opened");
        QTest::newRow("nothing stored") << QSize() << QSize(512, 391);
        // Each side is raised on its own: the width 300 becomes 512, while the height 500 is above
        // 391 and stays.
        QTest::newRow("too small") << QSize(300, 500) << QSize(512, 500);
        QTest::newRow("larger") << QSize(800, 600) << QSize(800, 600);
    }
    void windowSize()
    {
        QFETCH(QSize, stored);
        QFETCH(QSize, opened);
        testing::AccountSet set(db::SQLite);
        // An invalid QSize stands for the case where no size was ever stored.
        if (stored.isValid())
            StorePictureWindowSize(stored);
        TFormShowPicture window(nullptr, Goods, {});
        QCOMPARE(window.size(), opened);
        windowtests::showActive(window);
        window.resize(900, 700);
        // The size is read back after reject(), so closing without accepting must keep it too.
        window.reject();
        QCOMPARE(StoredPictureWindowSize(), QSize(900, 700));
    }

    // Without SPTZ the buttons refuse; without a camera "拍摄图片" says so and opens nothing.
    void refusals()
    {
        testing::AccountSet set(db::SQLite);
        TFormShowPicture window(nullptr, Goods, {});
        windowtests::showActive(window);
        // Before loginEmployee the click gets past the check of the right and reaches the camera
        // check.
        click(window, "btCapture");
        QCOMPARE(set.ui().lastText(), NoCameraText);
        QVERIFY(window.findChildren<TFormCapture *>().isEmpty());
        // The window stays open across the login, so the right has to be checked at each click and
        // not only when the window is built.
        set.loginEmployee("001", "张三");
        // Empties the record of shown boxes, so that the count of 2 below covers just the next two
        // clicks.
        set.ui().clear();
        click(window, "btChoose");
        click(window, "btCapture");
        QCOMPARE(set.ui().shown().size(), 2);
        for (const ui::ShownBox &box : set.ui().shown())
            QCOMPARE(box.kind, QStringLiteral("message"));
        // The refusal for the missing right has to come before the camera check; otherwise the
        // last text would be the one about the camera.
        QVERIFY(!set.ui().lastText().contains(NoCameraText));
        QCOMPARE(pictureRows(set), 0);
    }

    // A frame handed to the capture window is saved as a JPEG of the slot: in PIC, or in the file
    // chosen in "保存照片" (its bare name inside the picture folder). Without a camera the video
    // tab says so and 拍照 is off.
    void capture_data()
    {
        QTest::addColumn<int>("storage");
        QTest::newRow("in the database") << 0;
        QTest::newRow("as files") << 1;
    }
    void capture()
    {
        QFETCH(int, storage);
        testing::AccountSet set(db::SQLite);
        const StorageScope scope(storage);
        QVERIFY(QDir().mkpath(PictureFolder()));
        Result<GoodsPictures> pictures = LoadGoodsPictures(set.connection(), Goods);
        QVERIFY(pictures.ok());
        TFormCapture capture(nullptr, pictures.value(), 4);
        windowtests::showActive(capture);
        QVERIFY(!capture.hasCamera());
        // isVisible() is true only when the parents are shown as well, so the window must be on
        // screen before this check.
        QVERIFY(capture.findChild<QLabel *>("Label_NoCamera")->isVisible());
        QVERIFY(!capture.findChild<QToolButton *>("btCapture")->isEnabled());
        // No frame has been taken yet, so saving writes no row.
        click(capture, "btSave");
        QCOMPARE(pictureRows(set), 0);

        QImage frame(320, 240, QImage::Format_RGB32);
        frame.fill(Qt::red);
        // Hands over a frame in place of the camera, which lets the save be checked on a machine
        // without one.
        capture.takeFrame(frame);
        if (storage == 1)
            set.ui().file(PictureFolder() + "0101.jpg");
        click(capture, "btSave");
        QCOMPARE(set.ui().lastText(), QStringLiteral("保存成功！"));
        // The capture window updates the caller's GoodsPictures as well as the database, so its
        // owner sees slot 4 filled without loading again.
        QVERIFY(pictures->hasPicture(4));
        QCOMPARE(storedImage(set, 4).size(), QSize(320, 240));
        if (storage == 1)
            QCOMPARE(set.scalar("select FileName from SP_PIC").toString(), QStringLiteral("0101.jpg"));
    }
};

QTEST_MAIN(TestGoodsPictures)
#include "tst_goodspictures.moc"
